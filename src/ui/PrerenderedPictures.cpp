/*
 * Keeps drawn pictures and other drawn bytes in files that are used only while what they depend on
 * is unchanged. Both kinds share one layout: a FileHead, the key, zero padding up to a multiple of
 * 16, then the pixels or the payload. A caller builds a key and passes it to the writer; later a
 * loader goes through the folders in order and takes the first file whose stored key equals the
 * key built now. Keys of things with text take in the fontconfig state and g_fontRules, so font
 * rules must be added before such keys are built.
 */
#include "ui/PrerenderedPictures.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstring>

#include "common/AppGlobals.h"
#include "ui/BuiltinPictures.h"

#ifndef COFFREL_BUILTIN_DRAWING
#define COFFREL_BUILTIN_DRAWING "unknown"
#endif

namespace coffrel {
namespace {
// The two kinds of file differ in this mark, so a picture file is refused where data is expected
// and the other way round.
constexpr char kMagic[8] = {'C', 'F', 'R', 'L', 'A', 'R', 'G', 'B'};
constexpr char kDataMagic[8] = {'C', 'F', 'R', 'L', 'D', 'A', 'T', 'A'};
constexpr qint64 kMaxData = 64 << 20;
constexpr int kMaxSide = 8192;

// Written and read back as raw memory: 8 + 4 * 4 = 24 bytes. Changing a field changes the layout
// of files already made.
struct FileHead {
    char magic[8];
    quint32 width, height, keyLength, reserved;
};

// Rounds head plus key up to the next multiple of 16. A key of 50 bytes gives (24 + 50 + 15) / 16
// * 16 = 80, so 6 zero bytes follow the key.
qint64 pixelOffset(quint32 keyLength)
{
    return (qint64(sizeof(FileHead)) + keyLength + 15) / 16 * 16;
}

QString fileOf(const QString& folder, qint32 id)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + QString::number(id) + QStringLiteral(".argb");
}

// fontconfig's view of the installed fonts: its configuration files and font folders with their times.
QByteArray fontState()
{
    FcConfig* config = FcConfigGetCurrent();
    // Still a usable, non-empty state, so keys can be built without a configuration.
    if (!config)
        return QByteArrayLiteral("none");
    QCryptographicHash h(QCryptographicHash::Sha1);
    auto add = [&h](FcStrList* list) {
        if (!list)
            return;
        while (FcChar8* p = FcStrListNext(list)) {
            // A folder named in the configuration that does not exist holds no fonts.
            const char* path = reinterpret_cast<const char*>(p);
            struct stat st {};
            if (::stat(path, &st) != 0)
                continue;
            const qint64 t[3] = {qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_size)};
            // The extra byte takes in the closing zero, which keeps the end of the path apart from
            // the times and size hashed after it.
            h.addData(QByteArrayView(path, qsizetype(std::strlen(path) + 1)));
            h.addData(QByteArrayView(reinterpret_cast<const char*>(t), sizeof t));
        }
        FcStrListDone(list);
    };
    add(FcConfigGetConfigFiles(config));
    add(FcConfigGetFontDirs(config));
    return h.result().toHex();
}

QStringList g_folders;
QByteArray g_fontRules;
}  // namespace

const QByteArray& installedFontsState()
{
    // Read at the first call and then kept, so fonts installed while the program runs do not
    // change the keys until the next start. The language guards the first call when several
    // threads make it at once.
    static const QByteArray state = fontState();
    return state;
}

void addPrerenderedFontRules(const QByteArray& rules)
{
    // Each call appends 16 hex digits, so the number and order of the calls matter: the build and
    // the program must add the same rules in the same order to get equal keys.
    g_fontRules += QCryptographicHash::hash(rules, QCryptographicHash::Sha1).toHex().left(16);
}

QByteArray prerenderedKey(qint32 id)
{
    QByteArray key = QByteArrayLiteral("coffrel-builtin 1 draw=") + COFFREL_BUILTIN_DRAWING +
                     QByteArrayLiteral(" qt=") + qVersion() + QByteArrayLiteral(" id=") + QByteArray::number(id);
    // Only pictures with text name the fonts; the others stay current when fonts change.
    if (builtinPictureHasText(id)) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return {};
        const QByteArray& fonts = installedFontsState();
        key += QByteArrayLiteral(" font=") + QGuiApplication::font().toString().toUtf8() +
               QByteArrayLiteral(" fonts=") + fonts;
        if (!g_fontRules.isEmpty())
            key += QByteArrayLiteral(" rules=") + g_fontRules;
    }
    return key;
}

bool writePrerendered(const QString& folder, qint32 id, const QImage& img, const QByteArray& key)
{
    // The sides are held to the bound readPrerendered checks, so no file is written that the
    // reader would refuse for its size.
    if (img.isNull() || key.isEmpty() || img.width() > kMaxSide || img.height() > kMaxSide || !QDir().mkpath(folder))
        return false;
    const QImage px = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FileHead head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.width = quint32(px.width());
    head.height = quint32(px.height());
    head.keyLength = quint32(key.size());
    QByteArray out(reinterpret_cast<const char*>(&head), sizeof head);
    out += key;
    out.append(pixelOffset(head.keyLength) - out.size(), '\0');
    // Row by row, because only the width * 4 pixel bytes belong in the file, whatever the image's
    // own row length is.
    for (int y = 0; y < px.height(); ++y)
        out.append(reinterpret_cast<const char*>(px.constScanLine(y)), qsizetype(px.width()) * 4);
    // QSaveFile puts the new file in place only at commit, so a failed write leaves an earlier
    // file as it was.
    QSaveFile f(fileOf(folder, id));
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit();
}

QImage readPrerendered(const QString& folder, qint32 id, const QByteArray& key)
{
    if (key.isEmpty())
        return {};
    QFile f(fileOf(folder, id));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    FileHead head{};
    // The key length must match before the key is read, so a damaged length never decides how much
    // is read.
    if (f.read(reinterpret_cast<char*>(&head), sizeof head) != qint64(sizeof head) ||
        std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 || head.keyLength != quint32(key.size()) ||
        head.width == 0 || head.height == 0 || head.width > kMaxSide || head.height > kMaxSide)
        return {};
    if (f.read(head.keyLength) != key)
        return {};
    const qint64 rowBytes = qint64(head.width) * 4, bytes = rowBytes * head.height;
    // The size must fit exactly: a cut-off file and one with extra bytes are both refused before
    // the image is allocated.
    if (f.size() != pixelOffset(head.keyLength) + bytes || !f.seek(pixelOffset(head.keyLength)))
        return {};
    QImage img(int(head.width), int(head.height), QImage::Format_ARGB32_Premultiplied);
    // The pixels are read as one block, which is right only when the image's rows follow each
    // other without padding.
    if (img.isNull() || img.bytesPerLine() != rowBytes)
        return {};
    if (f.read(reinterpret_cast<char*>(img.bits()), bytes) != bytes)
        return {};
    return img;
}

// Unlike prerenderedKey this names the font state in every case and needs no QGuiApplication; the
// application's font is not added, so a caller that depends on it must put it into `what`.
QByteArray prerenderedTextKey(const QByteArray& what)
{
    const QByteArray& fonts = installedFontsState();
    QByteArray key = QByteArrayLiteral("coffrel-text 1 qt=") + qVersion() + ' ' + what + QByteArrayLiteral(" fonts=") + fonts;
    if (!g_fontRules.isEmpty())
        key += QByteArrayLiteral(" rules=") + g_fontRules;
    return key;
}

bool writePrerenderedData(const QString& folder, const QString& name, const QByteArray& payload,
                          const QByteArray& key)
{
    // An empty payload is refused because the reader takes a width of 0 as damage; a slash in the
    // name would lead out of the folder.
    if (key.isEmpty() || payload.isEmpty() || payload.size() > kMaxData || name.contains(QLatin1Char('/')) || !QDir().mkpath(folder))
        return false;
    FileHead head{};
    std::memcpy(head.magic, kDataMagic, sizeof kDataMagic);
    // Here the width field holds the payload's length in bytes and the height is fixed at 1, both
    // of which the reader checks.
    head.width = quint32(payload.size());
    head.height = 1;
    head.keyLength = quint32(key.size());
    QByteArray out(reinterpret_cast<const char*>(&head), sizeof head);
    out += key;
    out.append(pixelOffset(head.keyLength) - out.size(), '\0');
    out += payload;
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    QSaveFile file(f + name);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.commit();
}

QByteArray readPrerenderedData(const QString& folder, const QString& name, const QByteArray& key)
{
    if (key.isEmpty())
        return {};
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QFile f(path + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    FileHead head{};
    if (f.read(reinterpret_cast<char*>(&head), sizeof head) != qint64(sizeof head) ||
        std::memcmp(head.magic, kDataMagic, sizeof kDataMagic) != 0 || head.keyLength != quint32(key.size()) ||
        head.height != 1 || head.width == 0 || head.width > kMaxData)
        return {};
    if (f.read(head.keyLength) != key)
        return {};
    // As with pictures, the file must end exactly where the payload does.
    if (f.size() != pixelOffset(head.keyLength) + qint64(head.width) || !f.seek(pixelOffset(head.keyLength)))
        return {};
    QByteArray payload = f.read(head.width);
    if (payload.size() != qsizetype(head.width))
        return {};
    return payload;
}

QByteArray loadPrerenderedData(const QString& name, const QByteArray& key)
{
    if (key.isEmpty())
        return {};
    for (const QString& folder : prerenderedFolders()) {
        QByteArray b = readPrerenderedData(folder, name, key);
        if (!b.isNull())
            return b;
    }
    return {};
}

QStringList prerenderedFolders()
{
    if (!g_folders.isEmpty())
        return g_folders;
    // The program's folder is known only once the application object exists; until then there are
    // no default folders.
    if (!QCoreApplication::instance())
        return {};
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/share/coffrel/prerendered/"),
                        sharedDataFolder() + QStringLiteral("prerendered/")};
    // Both paths get the same spelling with one closing slash, so that removeDuplicates recognises
    // the same folder named twice.
    for (QString& f : folders)
        f = QDir::cleanPath(f) + QLatin1Char('/');
    folders.removeDuplicates();
    return folders;
}

void setPrerenderedFolders(const QStringList& folders)
{
    g_folders = folders;
}

QImage loadPrerendered(qint32 id)
{
    // One key serves all folders. An empty one means the picture's dependencies cannot be named
    // yet, and no file is tried.
    const QByteArray key = prerenderedKey(id);
    if (key.isEmpty())
        return {};
    for (const QString& folder : prerenderedFolders()) {
        QImage img = readPrerendered(folder, id, key);
        if (!img.isNull())
            return img;
    }
    return {};
}

}  // namespace coffrel
