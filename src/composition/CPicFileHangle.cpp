/*
 * Converts the pictures of a folder in bulk. A command code picks a converter, which hands walk()
 * a lambda that turns one file into its result and answers whether it was written. walk() runs
 * that lambda over the matching files on the global thread pool, where the workers share one job
 * record and a pixel budget that limits what is decoded at the same time. Results are encoded in
 * memory and put in place through writeWhole(). The calling thread stays in walk() until the last
 * file is reported but lets events run, so m_running refuses a second batch started from one of
 * them.
 */
#include "composition/CPicFileHangle.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QThreadPool>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "common/Dialogs.h"
#include "common/FileOps.h"
#include "common/FolderPicker.h"
#include "common/WaitCursor.h"
#include "common/clsFilePath.h"
#include "composition/JpsFormat.h"
#include "common/PixelBudget.h"
#include "drawing/PictureReader.h"
#include "ui/ModPubShare2.h"

namespace {

using coffrel::filePath;

// Pictures narrower or lower than this are not converted.
constexpr int minSide = 5;

// A picture file decoded at its own size as straight ARGB32; null when unreadable or too small.
QImage loadStraight(const QString& path)
{
    coffrel::PictureReader reader(path);
    // An orientation tag is not applied, so rows and columns are those stored in the file; a strip
    // cut off the top is cut from the first stored rows.
    reader->setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull() || img.width() < minSide || img.height() < minSide)
        return {};
    // The callers go through scan lines as 32-bit words with alpha in the top byte, so other
    // layouts, such as 24-bit or paletted ones, are converted first.
    if (img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_ARGB32);
    return img;
}

// Writes bytes whole to a temporary file beside `target` and renames it over the target.
bool writeWhole(const QString& target, const QByteArray& bytes)
{
    // encodePicture() answers an empty array when it fails; refusing it here keeps the old file
    // from being replaced by an empty one.
    if (bytes.isEmpty())
        return false;
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write, for example on a full disk, drops the temporary file and leaves the target as
    // it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Encodes into memory, empty on failure. The quality -1 leaves the writer at its own default.
QByteArray encodePicture(const QImage& img, const char* format, int quality = -1)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    if (quality >= 0)
        w.setQuality(quality);
    if (!w.write(img))
        return {};
    return out;
}

// Encoding is over before the target is opened, so a picture can be written back over the file it
// was decoded from.
bool writePicture(const QImage& img, const QString& target, const char* format, int quality = -1)
{
    return writeWhole(target, encodePicture(img, format, quality));
}

QString withExt(const QString& path, const QString& ext)
{
    return filePath()->GetFileNameNoEXT(path) + QLatin1Char('.') + ext;
}

// The smallest rectangle holding every pixel that is not 0 in all four bytes; the picture when none is.
QImage cropVisible(const QImage& img)
{
    // The bounds start inverted, so the first visible pixel sets all four, and a bottom still at
    // -1 tells that there was none.
    int top = img.height(), bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The whole word is tested, not alpha alone: a pixel of alpha 0 that kept a colour
            // counts as visible. Callers that clear pixels therefore set all four bytes to 0.
            if (line[x] == 0)
                continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (bottom < 0)
        return img;
    // Both edges belong to the rectangle, hence the + 1: left 2 and right 5 give a width of 4.
    return img.copy(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

CPicFileHangle::CPicFileHangle() : m_budget(std::make_shared<coffrel::PixelBudget>(kPixelBudget)) {}
CPicFileHangle::~CPicFileHangle() = default;

// Ignored while a batch runs: its workers hold the present budget, and peakPixels() would
// otherwise read a different one.
void CPicFileHangle::setPixelBudget(qint64 pixels)
{
    if (!m_running)
        m_budget = std::make_shared<coffrel::PixelBudget>(pixels);
}

qint64 CPicFileHangle::peakPixels() const
{
    return m_budget->peak();
}

// Finds the size without decoding the pixels, so that a worker can reserve its share of the budget
// first.
qint64 CPicFileHangle::picturePixels(const QString& file, qint64 unknown)
{
    if (file.endsWith(QLatin1String(".jps"), Qt::CaseInsensitive)) {
        // The size from the header alone (the decoder checks the rest before it allocates anything).
        std::unique_ptr<QFile> f = coffrel::fileops::openRegularFile(file);
        // A file that cannot be opened gives an empty head and so ends as 0, like one shorter than
        // the header.
        const QByteArray head = f ? f->read(coffrel::jps::headerBytes) : QByteArray();
        if (head.size() < coffrel::jps::headerBytes ||
            qFromLittleEndian<quint32>(head.constData()) != coffrel::jps::magic)
            return 0;  // refused before anything is decoded
        // The sides are widened to 64 bits before they are multiplied: 50000 x 50000 is
        // 2,500,000,000, more than a signed 32-bit number holds.
        const qint64 w = qFromLittleEndian<qint32>(head.constData() + 12);
        const qint64 h = qFromLittleEndian<qint32>(head.constData() + 16);
        return w > 0 && h > 0 && w <= coffrel::jps::maxSide && h <= coffrel::jps::maxSide ? w * h : 0;
    }
    const QSize size = coffrel::PictureReader(file)->size();
    return size.isValid() ? qint64(size.width()) * size.height() : unknown;
}

// The grouping has to match the source extension each converter passes to walk(); the default
// serves the jpg commands 1, 4, 6, 7 and 8.
QString CPicFileHangle::folderTitle(qint32 cmd)
{
    switch (cmd) {
    case 0:
    case 3:
    case 5:
        return QStringLiteral("请选择一个包含png图片的目录");
    case 2:
        return QStringLiteral("请选择一个包含jps图片的目录");
    default:
        return QStringLiteral("请选择一个包含jpg图片的目录");
    }
}

// Answers -1 without a message when a batch is already running, as well as when no folder is
// picked. An unknown command touches no file and reports 0.
qint32 CPicFileHangle::sub_图片批处理(const QString& srcpath, const QString& title, qint32 cmd)
{
    if (m_running)
        return -1;
    const QString picked = ::selectFolder(0, title, srcpath);
    if (picked.isEmpty())
        return -1;
    const QString folder = filePath()->justPath(picked);
    qint32 n = 0;
    switch (cmd) {
    case 0: n = resetPNG0(folder); break;
    case 1: n = resetJPG0(folder, 82); break;
    case 2: n = resetJPS2PNG(folder, QStringLiteral("png")); break;
    case 3: n = resetPNG2JPS(folder, QStringLiteral("jps")); break;
    case 4: n = resetJPG2PNG1(folder); break;
    case 5: n = resetPNG2JPNG(folder, QStringLiteral("jpng"), 100); break;
    case 6: {
        // A cancelled colour question touches no file; the count 0 is reported.
        const QVariant c = coffrel::Dialogs::colour(QStringLiteral("请选择作为透明色的颜色"), QColor(255, 255, 255));
        if (c.isValid()) {
            const QColor q = c.value<QColor>();
            // The colour is packed with red in the lowest byte, then green, then blue: red 255,
            // green 128, blue 0 gives 0x0080FF.
            n = resetJPG2JPNG(folder, qint32(q.red() | (q.green() << 8) | (q.blue() << 16)), QStringLiteral("jpng"),
                              100);
        }
        break;
    }
    case 7:
    case 8: {
        // Both strip commands ask the same question; only the last argument of cutStrip() tells
        // them apart. A cancelled or empty answer cuts nothing, and the count 0 is reported.
        const std::optional<QString> a = coffrel::Dialogs::inputBox(QStringLiteral("请输入要剪去的高度(像素单位)"),
                                                                    QStringLiteral("请输入"), QStringLiteral("28"));
        if (a && !a->isEmpty())
            n = cutStrip(folder, stripRows(*a), cmd == 8);
        break;
    }
    default: break;
    }
    if (showMsg)
        showMsg(QStringLiteral("共处理 ") + QString::number(n) + QStringLiteral(" 个文件。"));
    return n;
}

qint32 CPicFileHangle::stripRows(const QString& answer)
{
    // In the default rounding mode halves go to the even neighbour: 28.5 gives 28 and 29.5 gives
    // 30.
    return qint32(std::nearbyint(coffrel::leadingNumber(answer)));
}

void CPicFileHangle::resetSrfAlpha(QImage& picture)
{
    if (picture.isNull())
        return;
    // The loop needs straight colours. A picture already premultiplied is converted back here, or
    // its colours would be multiplied by alpha twice.
    if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const quint32 p = line[x], a = p >> 24;
            if (a < 10) {
                // Colour is cleared along with alpha, which lets cropVisible() take the pixel as
                // empty.
                line[x] = 0;
            } else if (a < 255) {
                // A channel of 200 at alpha 128 becomes 200 * 128 / 255 = 100.4, stored as 100.
                // Opaque pixels skip this, as their factor would be 1.
                const float r = float(a) / 255.0f;
                auto mul = [r](quint32 c) { return quint32(std::nearbyint(float(c) * r)); };
                line[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
            }
        }
    }
    // The pixels are premultiplied now; the PNG writer takes them as such.
    picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

SurfacePtr CPicFileHangle::JPStoSrf(const QString& path)
{
    // decode() checks the header against the file before it allocates anything for the pixels.
    QByteArray all;
    if (!coffrel::fileops::readPictureFile(path, all))
        return nullptr;
    const QImage img = coffrel::jps::decode(all);
    if (img.isNull())
        return nullptr;
    return cCairoSurface::fromImage(img);
}

// ---- the walk ---------------------------------------------------------------------------------------------

qint32 CPicFileHangle::walk(const QString& folder, const QString& sourceExt,
                            const std::function<bool(const QString& file)>& work)
{
    QStringList files;
    filePath()->getAllFnameInPath(folder, sourceExt, files, true);
    // The list is 1-based (element 0 unused) when the folder has files.
    std::vector<QString> list;
    // Only non-empty names are kept, so the indexes of the workers and of the reporting loop count
    // from 0.
    for (const QString& f : files)
        if (!f.isEmpty())
            list.push_back(f);
    // A call that arrives from the event loop below while a batch is under way ends here with 0.
    if (list.empty() || m_running)
        return 0;
    m_running = true;
    coffrel::WaitCursor wait;

    // The state of one batch. It is held by shared_ptr because a helper may still be on its way
    // out when walk() has already returned.
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        size_t done = 0;
        // Guarded by m; written[i] has a meaning only once finished[i] is set.
        std::vector<char> finished, written;
        std::atomic<size_t> next{0};
    };
    auto sh = std::make_shared<Shared>();
    sh->finished.assign(list.size(), 0);
    sh->written.assign(list.size(), 0);
    const size_t n = list.size();
    // Everything is captured by value, the list, the work function and the budget pointer
    // included, so no helper refers to a local of this call.
    auto worker = [sh, n, list, work, budget = m_budget] {
        for (;;) {
            // Each index is handed out once. With 3 files the helpers draw 0, 1 and 2, and a draw
            // of 3 or more ends a helper.
            const size_t i = sh->next.fetch_add(1);
            if (i >= n)
                return;
            bool ok = false;
            // An exception, such as a failed allocation, counts as a file not written. If it got
            // past this point, finished[i] would stay 0 and the reporting loop could not end.
            try {
                // The picture's pixels are held from before it is decoded until its result is written.
                coffrel::PixelBudget::Hold hold(*budget, picturePixels(list[i], budget->budget()));
                ok = work(list[i]);
            } catch (...) {
                ok = false;
            }
            // Both flags change under one lock, so a reader that sees a file finished also sees
            // its right result.
            std::lock_guard<std::mutex> lock(sh->m);
            sh->written[i] = ok ? 1 : 0;
            sh->finished[i] = 1;
            ++sh->done;
            sh->cv.notify_all();
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    // The smaller of thread count and file count, but at least one: 8 threads and 3 files start 3
    // helpers.
    const int helpers = std::max(1, std::min<int>(pool->maxThreadCount(), int(n)));
    for (int t = 0; t < helpers; ++t)
        pool->start(worker);

    // The calling thread reports the files in their order as they are done and lets window events run.
    size_t reported = 0;
    qint32 count = 0;
    while (reported < n) {
        {
            std::unique_lock<std::mutex> lock(sh->m);
            // Waits for the next file in order, but 40 ms at most, so that events keep running
            // while a large picture is in work.
            sh->cv.wait_for(lock, std::chrono::milliseconds(40), [&] { return sh->finished[reported] != 0; });
        }
        // Reports the unbroken run of finished files. If files 1 and 2 are done before file 0,
        // nothing is shown until 0 is done, then all three follow at once.
        for (;;) {
            bool ready = false, ok = false;
            {
                // The lock covers only the copying of the flags; showMsg runs without it, so a
                // slow callback does not hold up the workers.
                std::lock_guard<std::mutex> lock(sh->m);
                if (reported < n && sh->finished[reported]) {
                    ready = true;
                    ok = sh->written[reported];
                }
            }
            if (!ready)
                break;
            if (showMsg) {
                // An exception from the callback is dropped: leaving the loop through it would
                // skip the reset of m_running, and later batches would be refused.
                try {
                    showMsg(QStringLiteral("正在处理 ") + filePath()->GetFileName(list[reported]) +
                            QStringLiteral(" ......"));
                } catch (...) {
                }
            }
            if (ok)
                ++count;
            ++reported;
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    m_running = false;
    return count;
}

// ---- the commands ----------------------------------------------------------------------------------------

qint32 CPicFileHangle::resetPNG0(const QString& path)
{
    return walk(path, QStringLiteral("png"), [](const QString& file) {
        QImage img = loadStraight(file);
        if (img.isNull())
            return false;
        // This must come before the crop: faint pixels of alpha 1 to 9 become 0 only here, and
        // until then they would widen the visible rectangle.
        resetSrfAlpha(img);
        return writePicture(cropVisible(img), file, "png");
    });
}

// Recompresses files of more than 62400 bytes whose sides both exceed 150 pixels. The others stay
// as they are and are not counted, a 400 x 150 picture for instance.
qint32 CPicFileHangle::resetJPG0(const QString& path, qint32 pcent)
{
    return walk(path, QStringLiteral("jpg"), [pcent](const QString& file) {
        if (QFileInfo(file).size() <= 62400)
            return false;
        coffrel::PictureReader reader(file);
        reader->setAutoTransform(false);
        const QSize sz = reader->size();
        // A size known from the header saves the decoding; where it gives none, the same test is
        // made on the decoded picture.
        if (sz.isValid() && (sz.width() <= 150 || sz.height() <= 150))
            return false;
        const QImage img = reader.read();
        if (img.isNull() || img.width() <= 150 || img.height() <= 150)
            return false;
        return writePicture(img, file, "jpg", pcent);
    });
}

qint32 CPicFileHangle::resetJPG2PNG1(const QString& path)
{
    return walk(path, QStringLiteral("jpg"), [](const QString& file) {
        QImage img = loadStraight(file);
        if (img.isNull())
            return false;
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const quint32 p = line[x];
                // All three channels must be 9 or less: (9, 9, 9) is cleared, (10, 0, 0) stays.
                // The word becomes 0, alpha included, so the crop can trim dark borders.
                if (((p >> 16) & 0xFF) <= 9 && ((p >> 8) & 0xFF) <= 9 && (p & 0xFF) <= 9)
                    line[x] = 0;
            }
        }
        return writePicture(cropVisible(img), withExt(file, QStringLiteral("png")), "png");
    });
}

qint32 CPicFileHangle::resetPNG2JPNG(const QString& path, const QString& ext, qint32 qualityPercent)
{
    return walk(path, QStringLiteral("png"), [ext, qualityPercent](const QString& file) {
        QImage img = loadStraight(file);
        if (img.isNull())
            return false;
        coffrel::jps::replaceColor(img, 0, coffrel::jps::jpngKeyColor, 255);
        // JPEG holds no alpha, so the key colour has to be in the pixels before they are made
        // opaque. The format comes from the "jpg" argument, not from the target's extension.
        return writePicture(img.convertToFormat(QImage::Format_RGB32), withExt(file, ext), "jpg", qualityPercent);
    });
}

qint32 CPicFileHangle::resetJPG2JPNG(const QString& path, qint32 scolor, const QString& ext, qint32 qualityPercent)
{
    return walk(path, QStringLiteral("jpg"), [scolor, ext, qualityPercent](const QString& file) {
        QImage img = loadStraight(file);
        if (img.isNull())
            return false;
        // The caller's colour takes the place that black has in resetPNG2JPNG(); the key colour
        // put in is the same, so both commands write files with one key.
        coffrel::jps::replaceColor(img, quint32(scolor), coffrel::jps::jpngKeyColor, 255);
        return writePicture(img.convertToFormat(QImage::Format_RGB32), withExt(file, ext), "jpg", qualityPercent);
    });
}

qint32 CPicFileHangle::resetJPS2PNG(const QString& path, const QString& ext)
{
    return walk(path, QStringLiteral("jps"), [ext](const QString& file) {
        QByteArray bytes;
        if (!coffrel::fileops::readPictureFile(file, bytes))
            return false;
        const QImage img = coffrel::jps::decode(bytes);
        if (img.isNull())
            return false;
        // The old file of that name goes only when the new one is complete (renamed over it).
        return writePicture(img, withExt(file, ext), "png");
    });
}

qint32 CPicFileHangle::resetPNG2JPS(const QString& path, const QString& ext)
{
    return walk(path, QStringLiteral("png"), [ext](const QString& file) {
        const QImage img = loadStraight(file);
        if (img.isNull())
            return false;
        // The encoder gets straight colours, as resetSrfAlpha() is not called here. Should it
        // answer no bytes, writeWhole() refuses them and an earlier result stays.
        return writeWhole(withExt(file, ext), coffrel::jps::encode(img));
    });
}

qint32 CPicFileHangle::cutStrip(const QString& path, qint32 rows, bool fromTop)
{
    return walk(path, QStringLiteral("jpg"), [rows, fromTop](const QString& file) {
        const QImage img = loadStraight(file);
        if (img.isNull())
            return false;
        // A negative number of rows counts as 0, which keeps the full height.
        const int b = std::max(0, rows);
        if (b >= img.height())
            return false;
        // For a height of 100 and a strip of 28, the top cut keeps rows 28 to 99 and the bottom
        // cut rows 0 to 71, 72 rows either way.
        const QImage kept = img.copy(0, fromTop ? b : 0, img.width(), img.height() - b);
        return writePicture(kept.convertToFormat(QImage::Format_RGB32), file, "jpg", 82);
    });
}
