#include "pictures/ThumbnailCache.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <vector>

#include "common/PoolRanges.h"
#include "drawing/PictureReader.h"
#include "library/ctreebook.h"

namespace coffrel::pictures {

ThumbnailCache::ThumbnailCache(qint64 byteBound) : m_bound(std::max<qint64>(0, byteBound)) {}

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

QString ThumbnailCache::fileKey(const QString& path)
{
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

QString ThumbnailCache::entryKey(const ctreebook* book, qint32 id)
{
    const QString lib = book ? QFileInfo(book->myDBName()).absoluteFilePath() : QString();
    return QStringLiteral("entry:") + lib + QLatin1Char('#') + QString::number(id);
}

const Thumbnail* ThumbnailCache::find(const QString& key)
{
    auto it = m_items.find(key);
    if (it == m_items.end())
        return nullptr;
    m_uses.splice(m_uses.begin(), m_uses, it->use);
    return &it->thumb;
}

void ThumbnailCache::put(const QString& key, Thumbnail t)
{
    remove(key);
    Entry e;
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
        const QString oldest = m_uses.back();
        remove(oldest);
    }
}

Thumbnail ThumbnailCache::decode(const ThumbnailRequest& r, QSize box)
{
    Thumbnail t;
    PictureReader picture = r.path.isEmpty() ? PictureReader(r.bytes) : PictureReader(r.path);
    QImageReader& reader = picture.reader();
    const QSize own = reader.size();
    if (own.isValid() && !own.isEmpty()) {
        t.original = own;
        if (box.isValid() && (own.width() > box.width() || own.height() > box.height()))
            reader.setScaledSize(own.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    const QImage img = picture.read();
    if (img.isNull()) {
        t.original = QSize();
        t.error = picture.errorString();
        return t;
    }
    if (!t.original.isValid())
        t.original = img.size();
    t.surface = cCairoSurface::fromImage(img);
    if (!t.surface)
        t.error = QStringLiteral("out of memory");
    return t;
}

int ThumbnailCache::fill(const QList<ThumbnailRequest>& requests, QSize box)
{
    std::vector<const ThumbnailRequest*> todo;
    for (const ThumbnailRequest& r : requests)
        if (!contains(r.key))
            todo.push_back(&r);
    std::vector<Thumbnail> done(todo.size());
    RangeRun run(todo.size(), 1, 0, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            done[i] = decode(*todo[i], box);
    });
    run.start();
    run.finish();
    int failed = 0;
    for (size_t i = 0; i < todo.size(); ++i) {
        failed += done[i].ok() ? 0 : 1;
        put(todo[i]->key, std::move(done[i]));
    }
    return failed;
}

}  // namespace coffrel::pictures
