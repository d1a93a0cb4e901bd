/*
 * Packs two state blocks into one byte string with a magic number and length prefixes, takes such
 * a string apart again, and moves it to and from disk. Saving collects both blocks before the
 * target is opened. Loading reads the whole file, splits it, and asks both parties whether they
 * accept before either is given its block.
 */
#include "drawing/LayoutFile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "common/Fail.h"

namespace modCairo {
namespace {
void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

bool takeBlock(const QByteArray& file, qint64& pos, QByteArray& block)
{
    if (file.size() - pos < 4)
        return false;
    quint32 n = qFromLittleEndian<quint32>(file.constData() + pos);
    pos += 4;
    // The count comes from the file and can be as large as 4294967295, so it is compared in 64
    // bits. Past this check mid() copies exactly n bytes.
    if (qint64(n) > file.size() - pos)
        return false;
    block = file.mid(pos, qsizetype(n));
    pos += n;
    return true;
}
}  // namespace

bool parseLayoutBytes(const QByteArray& file, QByteArray& pictureBlock, QByteArray& canvasBlock)
{
    if (file.size() < 4 || qFromLittleEndian<quint32>(file.constData()) != layoutMagic)
        return false;
    qint64 pos = 4;
    QByteArray pic, canvas;
    // Each call moves pos, so the order here is the file's order. Blocks of 3 and 5 bytes must end
    // at 4 + 4 + 3 + 4 + 5 = 20. The locals keep the caller's arrays unchanged on failure.
    if (!takeBlock(file, pos, pic) || !takeBlock(file, pos, canvas) || pos != file.size())
        return false;
    pictureBlock = std::move(pic);
    canvasBlock = std::move(canvas);
    return true;
}

QByteArray buildLayoutBytes(const QByteArray& pictureBlock, const QByteArray& canvasBlock)
{
    QByteArray out;
    // 12 is the magic number and two counts, four bytes each.
    out.reserve(12 + pictureBlock.size() + canvasBlock.size());
    putU32(out, layoutMagic);
    putU32(out, quint32(pictureBlock.size()));
    out.append(pictureBlock);
    putU32(out, quint32(canvasBlock.size()));
    out.append(canvasBlock);
    return out;
}

bool loadLayoutFile(const QString& path, LayoutBlock* picture, LayoutBlock* canvas)
{
    if (!picture || !canvas)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > layoutMaxBytes)
        return false;
    QByteArray bytes = f.readAll();
    f.close();
    QByteArray pic, cv;
    if (!parseLayoutBytes(bytes, pic, cv))
        return false;
    if (!picture->acceptsBlock(pic)) {
        coffrel::logFailure(QStringLiteral("loadLayoutFile"), QStringLiteral("picture block refused: ") + path);
        return false;
    }
    if (!canvas->acceptsBlock(cv))
        return false;
    return picture->loadBlock(pic) && canvas->loadBlock(cv);
}
}  // namespace modCairo

namespace ModPubDB {
bool saveLayoutFile(const QString& path, LayoutBlock* picture, LayoutBlock* canvas)
{
    if (!picture || !canvas)
        return false;
    QByteArray pic, cv;
    bool picOk = picture->saveBlock(pic);
    bool canvasOk = canvas->saveBlock(cv);
    if (!picOk || !canvasOk || pic.size() > modCairo::layoutMaxBytes || cv.size() > modCairo::layoutMaxBytes)
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes = modCairo::buildLayoutBytes(pic, cv);
    if (f.write(bytes) != bytes.size()) {
        // Dropping the temporary file leaves an existing layout at this path as it was.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
}  // namespace ModPubDB
