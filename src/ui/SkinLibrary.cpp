#include "ui/SkinLibrary.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMutex>

#include "common/AppGlobals.h"
#include "common/FileOps.h"
#include "common/LogFile.h"
#include "common/PictureReader.h"
#include "ui/BuiltinPictures.h"
#include "ui/ModPublic.h"
#include "ui/UiHooks.h"

qint32 skinPictureCount = 0;
qint32 viewerHostCounter = 0;

namespace coffrel {
namespace {
std::unique_ptr<SkinPictureStore> g_store;

QByteArray png(const QImage& img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

}  // namespace

SkinPictureStore* skinLibrary()
{
    return g_store.get();
}
void setSkinLibrary(std::unique_ptr<SkinPictureStore> store)
{
    g_store = std::move(store);
}

namespace {
// The installed replacement "res/<id>.png" (or .jpg) in the program folder or the shared data folder; empty
// when there is none.
QString installedPictureFile(qint32 id)
{
    for (const QString& root : {appFolder, sharedDataFolder()}) {
        if (root.isEmpty())
            continue;
        for (const char* ext : {".png", ".jpg"}) {
            const QString file = root + QStringLiteral("res/") + QString::number(id) + QLatin1String(ext);
            if (QFileInfo::exists(file))
                return file;
        }
    }
    return {};
}
}  // namespace

QByteArray builtinPicture(qint32 id)
{
    if (const QString file = installedPictureFile(id); !file.isEmpty()) {
        QByteArray bytes;
        if (fileops::readPictureFile(file, bytes))
            return bytes;
    }
    // The drawn pictures are the same every time: each is encoded once.
    static QHash<qint32, QByteArray> cache;
    if (const auto it = cache.constFind(id); it != cache.constEnd())
        return *it;
    const QImage img = builtinImage(id);
    const QByteArray bytes = img.isNull() ? QByteArray() : png(img);
    cache.insert(id, bytes);
    return bytes;
}

QImage builtinImage(qint32 id)
{
    if (const QString file = installedPictureFile(id); !file.isEmpty()) {
        const QImage img = readPicture(file);
        if (!img.isNull())
            return img;
    }
    // Drawn, and kept when it has text. The main window's own picture is made on a thread of its own while
    // other pictures are asked for.
    static QMutex lock;
    static QHash<qint32, QImage> cache;
    {
        QMutexLocker locked(&lock);
        if (const auto it = cache.constFind(id); it != cache.constEnd())
            return *it;
    }
    const QImage img = drawBuiltinPicture(id);
    if (builtinPictureHasText(id)) {
        QMutexLocker locked(&lock);
        cache.insert(id, img);
    }
    return img;
}

QImage builtinPictureDecoded(qint32 id)
{
    if (const QString file = installedPictureFile(id); !file.isEmpty()) {
        PictureReader reader(file);
        reader->setAutoTransform(true);
        return reader.read();
    }
    // PNG keeps straight (not premultiplied) colours in 8 bits: the bytes decode to the drawn picture's colours
    // taken out of and put back into premultiplied form, which is done here without the encoding.
    const QImage img = builtinImage(id);
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        return img;
    return img.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

qint32 randomResPictureId()
{
    return 1500 + randomInRange(1, 59);
}

}  // namespace coffrel

qint32 initSkinLib()
{
    viewerHostCounter = 11;
    skinPictureCount = 0;
    const QString file = appFolder + QStringLiteral("wallpaper.dat");
    const auto& open = coffrel::uiHooks().openSkinLibrary;
    if (open && QFileInfo(file).isFile())
        coffrel::setSkinLibrary(open(file));
    if (SkinPictureStore* s = coffrel::skinLibrary())
        skinPictureCount = s->pictureCount();
    return 0;
}

void releaseSkinLib()
{
    coffrel::setSkinLibrary(nullptr);
}

qint32 randomWallPaperId()
{
    SkinPictureStore* s = coffrel::skinLibrary();
    if (!s)
        return 0;
    const qint32 id = s->randomPictureId(QString());
    return id > 0 ? id : 0;
}

qint32 loadWallPaperData(qint32& id, QByteArray& bytes, bool fromResource)
{
    if (fromResource) {
        bytes = coffrel::builtinPicture(id);
        return bytes.isEmpty() ? 0 : qint32(bytes.size() - 1);
    }
    if (id < 0)
        return 0;
    if (id == 0)
        id = randomWallPaperId();
    SkinPictureStore* s = coffrel::skinLibrary();
    if (id <= 0 || !s)
        return 0;
    const QByteArray b = s->pictureBytes(id);
    if (b.isEmpty())
        return 0;
    bytes = b;
    return qint32(b.size());
}

QByteArray getWallPaperData(qint32 id)
{
    QByteArray b;
    return loadWallPaperData(id, b, false) > 0 ? b : QByteArray();
}
