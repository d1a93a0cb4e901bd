/*
 * Handles the head of a picture-state block, the magic and the parameter record, and prepares the
 * names and defaults that go with it. readMagic moves the file on, while readRecord only peeks: it
 * leaves the file at start and counts pos from there, so the data after the record begins at start
 * + pos.
 */
#include "composer/PictureState.h"

#include <QFile>

#include "composer/FileUtility.h"
#include "composer/RecordIO.h"
#include "drawing/ColorPack.h"
#include "drawing/PictureSource.h"

namespace coffrel::pictureState {

QString saveOp()
{
    return QStringLiteral("saveFile出错：");
}

QString loadOp()
{
    return QStringLiteral("loadFile出错：");
}

// Blanks around the number are allowed: " 101 " is a number, "101.png" and an empty text are not.
bool readsAsNumber(const QString& s)
{
    bool ok = false;
    s.trimmed().toDouble(&ok);
    return ok;
}

QString writeRecord(QIODevice& file, const PictureParams& p)
{
    const QByteArray record = pictureParamsToBytes(p);
    if (file.write(record) != record.size())
        return QStringLiteral("参数记录无法写入：") + file.errorString();
    return {};
}

bool readRecord(QIODevice& file, const std::array<PictureParams::Point, 5>& defaults, PictureParams& p,
                qint64& start, qsizetype& pos, QString& why)
{
    if (!file.isOpen() || !file.isReadable() || file.isSequential()) {
        why = QStringLiteral("文件没有打开读取");
        return false;
    }
    start = file.pos();
    const QByteArray data = peekRest(file, maxBytes);
    pos = 0;
    if (!pictureParamsFromBytes(data, pos, p)) {
        why = QStringLiteral("参数记录不完整或已损坏");
        return false;
    }
    applyLoadChecks(p, defaults);
    return true;
}

bool readMagic(QIODevice& file)
{
    // The reader keeps a reference to its bytes, so they need a named variable that outlives it. A
    // file with fewer than four bytes sets the failed flag.
    QByteArray magic = file.read(4);
    RecordReader r(magic);
    return r.get<quint32>() == pictureStateMagic && !r.failed();
}

void rerootNames(PictureParams& p)
{
    if (p.combinedBackPic.typeId() == QMetaType::QString) {
        const PictureSource r =
            modCairo::resolvePictureSource(PictureSource(p.combinedBackPic.toString()), QStringLiteral("背景图片/"));
        if (r.isString())
            p.combinedBackPic = std::get<QString>(r.value);
    }
    if (!readsAsNumber(p.srcFname))
        p.srcFname = composerFiles().justToAppPath(p.srcFname, QStringLiteral("图片目录/"));
}

bool sourceFileThere(const PictureParams& p)
{
    return !p.srcFname.isEmpty() && !readsAsNumber(p.srcFname) && QFile::exists(p.srcFname);
}

void resetSharedDefaults(PictureParams& p)
{
    p.CPAlpha = 0.35f;
    p.CPRedius = 10;
    p.picBorderHideOut = 0;
    p.fixSize = 0;
    p.zoomRatio = 1;
    p.bookmarkVisable = 1;
    p.maskPicOP = -1;
    p.useMaskPicOP = 0;
    p.picVisible = -1;
    p.pictureAlpha = 1;
    p.combinedPicOP = -1;
    // An empty text rather than an empty variant: it is written as tag 8 and a zero count, 4
    // bytes, where tag 0 alone would take 2.
    p.combinedBackPic = QString();
    p.pullMode = 1;
    p.stretch = -1;
    for (qint32& c : p.colors)
        c = modGDIPlus::randomColor(255);
}

}  // namespace coffrel::pictureState
