/*
 * Keeps reduced pictures in memory by string key and drops the least recently used once their
 * bytes pass a bound. fill() picks the requests that have no entry, decodes them in a parallel run
 * and, once that has finished, puts the results in from the calling thread, so the decoding tasks
 * never touch the map, the use list or the byte total. decode() estimates its memory from the
 * picture's header, takes that much of a shared budget, then decodes, reduces and turns. A failed
 * decode becomes an entry too, with an error and no surface.
 */
#include "pictures/ThumbnailCache.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <vector>

#include "common/PixelBudget.h"
#include "common/PoolRanges.h"
#include "drawing/PictureMemory.h"
#include "drawing/PictureReader.h"
#include "library/ctreebook.h"

namespace coffrel::pictures {

namespace {
// Widened before multiplying: 30000 x 30000 pixels need 3.6 billion bytes, more than an int holds.
qint64 argbBytes(QSize s)
{
    return qint64(s.width()) * qint64(s.height()) * 4;
}

// The bytes one band of reducedInBands holds for a picture of `own` reduced to `to`: its rows in colour.
qint64 bandBytes(QSize own, QSize to)
{
    // The quotient is rounded down and a band can be one row taller: 10 rows reduced to 3 give
    // bands of 3, 3 and 4 rows, within the 3 + 2 allowed here.
    return qint64(own.width()) * 4 * (own.height() / std::max(1, to.height()) + 2);
}

// The picture reduced to `to` (no larger than it) by the mean of the pixels each one covers, a band of the
// picture's rows at a time: only one output row's rows are ever in colour, whatever format it was decoded in.
QImage reducedInBands(const QImage& src, QSize to)
{
    // Capping the output at the source size gives each output pixel at least one source pixel, so
    // the divisor n below is never zero.
    const int W = src.width(), H = src.height(), w = std::min(to.width(), W), h = std::min(to.height(), H);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || W < 1 || H < 1)
        return {};
    // Both formats can be read as QRgb in place; others are converted one band at a time.
    const bool inColour = src.format() == QImage::Format_ARGB32_Premultiplied || src.format() == QImage::Format_RGB32;
    std::vector<int> x0(size_t(w) + 1);
    // Neighbouring spans share a border, so no column is skipped or counted twice: 10 columns to 3
    // gives 0, 3, 6, 10.
    for (int i = 0; i <= w; ++i)
        x0[size_t(i)] = int(qint64(i) * W / w);
    std::vector<quint64> sum(size_t(w) * 4);
    for (int oy = 0; oy < h; ++oy) {
        const int y0 = int(qint64(oy) * H / h), y1 = std::max(y0 + 1, int(qint64(oy + 1) * H / h));
        QImage band;
        if (!inColour) {
            band = src.copy(0, y0, W, y1 - y0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (band.isNull())
                return {};
        }
        std::fill(sum.begin(), sum.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const auto* row =
                reinterpret_cast<const QRgb*>(inColour ? src.constScanLine(y) : band.constScanLine(y - y0));
            for (int ox = 0; ox < w; ++ox) {
                // These totals cover one row of one span, where 32 bits suffice for over 16
                // million pixels; the 64-bit sums gather the rows.
                quint32 a = 0, r = 0, g = 0, b = 0;
                for (int x = x0[size_t(ox)]; x < x0[size_t(ox) + 1]; ++x) {
                    const QRgb p = row[x];
                    a += p >> 24;
                    r += (p >> 16) & 255;
                    g += (p >> 8) & 255;
                    b += p & 255;
                }
                quint64* s = &sum[size_t(ox) * 4];
                s[0] += a;
                s[1] += r;
                s[2] += g;
                s[3] += b;
            }
        }
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int ox = 0; ox < w; ++ox) {
            const quint64 n = quint64(y1 - y0) * quint64(x0[size_t(ox) + 1] - x0[size_t(ox)]);
            const quint64* s = &sum[size_t(ox) * 4];
            // Adding n / 2 rounds to nearest: four pixels summing to 1018 give 255, not 254. The
            // result cannot pass 255, so the shifted channels never overlap.
            const auto mean = [n](quint64 v) { return quint32((v + n / 2) / n); };
            to[ox] = mean(s[0]) << 24 | mean(s[1]) << 16 | mean(s[2]) << 8 | mean(s[3]);
        }
    }
    return out;
}

// The picture turned as its file says it is shown (as QImageReader's automatic transformation turns it).
QImage turned(QImage img, QImageIOHandler::Transformations t)
{
    // The flags combine: a 270 degree turn is mirror, flip and Rotate90 together. The mirroring
    // must come first, since a single mirror followed by a quarter turn differs from the reverse
    // order.
    if (t & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        img = img.mirrored(t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    if (t & QImageIOHandler::TransformationRotate90)
        img = img.transformed(QTransform().rotate(90));
    return img;
}
}  // namespace

// The budget arrives in bytes but is kept in pixels of 4 bytes, at least one; 10 bytes become 2
// pixels, and decodeBudget() then reports 8.
ThumbnailCache::ThumbnailCache(qint64 byteBound, qint64 decodeBudget)
    : m_bound(std::max<qint64>(0, byteBound)),
      m_decodes(std::make_unique<PixelBudget>(std::max<qint64>(1, decodeBudget / 4)))
{
}

ThumbnailCache::~ThumbnailCache() = default;

qint64 ThumbnailCache::decodeBudget() const
{
    return m_decodes->budget() * 4;
}

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

QString ThumbnailCache::fileKey(const QString& path)
{
    // Relative and absolute spellings of a path share one entry. The prefix keeps file keys apart
    // from library entry keys.
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

QString ThumbnailCache::entryKey(const ctreebook* book, qint32 id)
{
    // The library's path is part of the key because the same id can occur in two libraries.
    const QString lib = book ? QFileInfo(book->myDBName()).absoluteFilePath() : QString();
    return QStringLiteral("entry:") + lib + QLatin1Char('#') + QString::number(id);
}

const Thumbnail* ThumbnailCache::find(const QString& key)
{
    auto it = m_items.find(key);
    if (it == m_items.end())
        return nullptr;
    // Splicing moves the list node without invalidating iterators, so the one stored in the entry
    // stays good. Use the returned pointer before the next change to the cache.
    m_uses.splice(m_uses.begin(), m_uses, it->use);
    return &it->thumb;
}

void ThumbnailCache::put(const QString& key, Thumbnail t)
{
    // An older entry under this key goes first, or its bytes and its node in the use list would be
    // left behind.
    remove(key);
    Entry e;
    // Measured before t is moved from. The stride includes row padding; an entry without a surface
    // counts as 0 bytes.
    e.bytes = t.surface ? qint64(t.surface->stride()) * t.surface->height() : 0;
    e.thumb = std::move(t);
    m_uses.push_front(key);
    e.use = m_uses.begin();
    m_bytes += e.bytes;
    m_items.insert(key, std::move(e));
    evict();
}

bool ThumbnailCache::remove(const QString& key)
{
    auto it = m_items.find(key);
    if (it == m_items.end())
        return false;
    // The byte count and list position are read through the iterator, so the map entry is erased
    // last.
    m_bytes -= it->bytes;
    m_uses.erase(it->use);
    m_items.erase(it);
    return true;
}

void ThumbnailCache::clear()
{
    m_items.clear();
    m_uses.clear();
    m_bytes = 0;
}

void ThumbnailCache::setByteBound(qint64 bound)
{
    m_bound = std::max<qint64>(0, bound);
    evict();
}

void ThumbnailCache::evict()
{
    // The one just put stays even when it alone passes the bound.
    while (m_bytes > m_bound && m_uses.size() > 1) {
        // A copy, because remove() takes the key by reference and erases the list node that holds
        // it.
        const QString oldest = m_uses.back();
        remove(oldest);
    }
}

// Without a budget the default limit still applies, but nothing is held.
Thumbnail ThumbnailCache::decode(const ThumbnailRequest& r, QSize box, PixelBudget* budget)
{
    Thumbnail t;
    // Clears everything gathered so far, the original size included, so a failure never carries a
    // half-filled thumbnail.
    const auto refuse = [&t](const QString& why, const QString& mark) {
        t = Thumbnail();
        t.error = why;
        t.mark = mark;
        return t;
    };
    PictureReader picture = r.path.isEmpty() ? PictureReader(r.bytes) : PictureReader(r.path);
    QImageReader& reader = picture.reader();
    reader.setAutoTransform(false);  // the small picture is turned, never the whole one
    const QSize own = reader.size();
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool sideways = turn & QImageIOHandler::TransformationRotate90;
    // The fitted size as shown, and the same in the file's own orientation, which the reader decodes in.
    QSize fit = own;
    if (own.isValid() && !own.isEmpty()) {
        // The box applies to the picture as shown. A file of 4000 x 3000 with a quarter turn is
        // shown as 3000 x 4000; a 200 x 200 box makes that 150 x 200, so fit is 200 x 150. Smaller
        // pictures are not enlarged.
        const QSize shown = sideways ? own.transposed() : own;
        t.original = shown;
        if (box.isValid() && (shown.width() > box.width() || shown.height() > box.height())) {
            // A very long picture could round to nothing: 10000 x 10 in a box of 100 x 100 gives
            // 100 x 0, raised to 100 x 1.
            const QSize small = shown.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            fit = sideways ? small.transposed() : small;
        }
    }
    const bool byReader = fit != own && picture.decodesReduced();
    const qint64 limit = budget ? budget->budget() * 4 : defaultDecodeBudget;
    // When the reader cannot reduce, the whole decode, one band and the small picture exist
    // together. For 4000 x 3000 to 200 x 150 the band adds 352000 bytes and the result 120000.
    qint64 cost = picture.decodeBytes(byReader ? fit : QSize());
    if (cost < 0)
        cost = limit;  // no size in the header: the decode goes alone
    else if (!byReader && fit != own)
        cost += bandBytes(own, fit) + argbBytes(fit);
    if (cost > limit) {
        const QSize shown = t.original;
        refuse(QStringLiteral("解码需要 %1 MB，超过缩略图解码的上限 %2 MB").arg(cost >> 20).arg(limit >> 20),
               QStringLiteral("图片太大"));
        t.original = shown;  // its header was read
        return t;
    }
    std::unique_ptr<PixelBudget::Hold> hold;
    // Rounded up to whole pixels. As cost is at most the limit, the hold never asks for more than
    // the entire budget.
    if (budget)
        hold = std::make_unique<PixelBudget::Hold>(*budget, (cost + 3) / 4);
    if (byReader)
        reader.setScaledSize(fit);
    QImage img = picture.read();
    if (img.isNull())
        return refuse(picture.errorString(), QStringLiteral("不能读取"));
    QSize want = fit;
    if (!own.isValid() || own.isEmpty()) {  // known only now
        want = img.size();
        if (box.isValid() && (want.width() > box.width() || want.height() > box.height()))
            want = want.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    if (img.width() > want.width() || img.height() > want.height()) {
        img = reducedInBands(img, want);
        if (img.isNull())
            return refuse(QStringLiteral("out of memory"), QStringLiteral("不能读取"));
    }
    // The hold covers only the decoding and the reduction, not the turning or the making of the
    // surface.
    hold.reset();
    img = turned(std::move(img), turn);
    if (!t.original.isValid())
        t.original = img.size();
    t.surface = cCairoSurface::fromImage(img);
    if (!t.surface)
        return refuse(QStringLiteral("out of memory"), QStringLiteral("不能读取"));
    return t;
}

int ThumbnailCache::fill(const QList<ThumbnailRequest>& requests, QSize box, const std::function<void()>& meanwhile)
{
    std::vector<const ThumbnailRequest*> todo;
    // The pointers refer into the caller's list, which outlives the run because finish() is called
    // before returning. A key listed twice is decoded twice, and the later result replaces the
    // earlier.
    for (const ThumbnailRequest& r : requests)
        if (!contains(r.key))
            todo.push_back(&r);
    if (todo.empty()) {
        // Called here too, so the caller's work runs once whether or not anything needs decoding.
        if (meanwhile)
            meanwhile();
        return 0;
    }
    keepPictureMemory();  // each photo's file and decode buffers are megabytes
    // Sized in advance so that each task writes only its own slots and needs no lock.
    std::vector<Thumbnail> done(todo.size());
    RangeRun run(todo.size(), 1, m_threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            done[i] = decode(*todo[i], box, m_decodes.get());
    });
    run.start();
    if (meanwhile)
        meanwhile();
    run.finish();
    int failed = 0;
    // Stored in request order, which leaves the last request the most recently used; if the batch
    // passes the bound, its first pictures go before its last.
    for (size_t i = 0; i < todo.size(); ++i) {
        failed += done[i].ok() ? 0 : 1;
        put(todo[i]->key, std::move(done[i]));
    }
    return failed;
}

}  // namespace coffrel::pictures
