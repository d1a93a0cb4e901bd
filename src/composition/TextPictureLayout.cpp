/*
 * Writes and reads one file made of a magic number, a settings record, a text item's block and the
 * canvas's block. No lengths or offsets are stored between the parts, so each reader must stop
 * exactly where the next part begins, and writer and reader must keep the same order. Saving
 * builds all bytes in memory before it touches the file. Loading tries every part on scratch
 * objects first and then applies them in file order.
 */
#include "composition/TextPictureLayout.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "common/FileOps.h"
#include "composition/CImageBookText.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel::composition {

namespace {
constexpr int reservedTail = 404;
constexpr qint64 maxLayoutBytes = qint64(64) * 1024 * 1024;

void appendInt(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

// The name has a variable length, so it is read first, then 32 fixed bytes: 16 that complete the
// font record and four 32-bit numbers. Name and font bytes are joined again because
// fontRecordFromBytes wants them in one piece. rec is assigned only once the reserved tail has
// been read in full.
bool readRecord(QIODevice& in, TextSettingsRecord& rec)
{
    QString name;
    if (!readText(in, name))
        return false;
    const QByteArray fixed = in.read(16 + 16);
    if (fixed.size() != 32)
        return false;
    QByteArray whole;
    appendText(whole, name);
    whole += fixed.left(16);
    qsizetype pos = 0;
    TextSettingsRecord r;
    if (!coffrel::fontRecordFromBytes(whole, pos, r.font))
        return false;
    r.font.size = CImageBookText::boundedFontSize(r.font.size);
    r.foreColor = qFromLittleEndian<qint32>(fixed.constData() + 16);
    r.rowSkip = qFromLittleEndian<qint32>(fixed.constData() + 20);
    r.colSkip = qFromLittleEndian<qint32>(fixed.constData() + 24);
    // fixed + 28: the position field, not taken (the position is the opener's, per text).
    if (!skipTexts(in, 11) || in.read(reservedTail).size() != reservedTail)
        return false;
    rec = r;
    return true;
}
}  // namespace

// Must mirror readRecord field by field. For a font name of 8 bytes: 10 for the name with its
// count, 16 for the rest of the font, 16 for the four numbers, 22 for eleven empty texts and 404
// reserved, 468 in all.
QByteArray textSettingsBytes(const TextSettingsRecord& rec)
{
    QByteArray out = coffrel::fontRecordToBytes(rec.font);
    appendInt(out, rec.foreColor);
    appendInt(out, rec.rowSkip);
    appendInt(out, rec.colSkip);
    appendInt(out, 0);
    for (int i = 0; i < 11; ++i)
        appendText(out, QString());
    out += QByteArray(reservedTail, '\0');
    return out;
}

QByteArray buildTextLayout(const TextSettingsRecord& rec, CImageBookText& item, ucCanvasModel& canvas)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    char m[4];
    qToLittleEndian<quint32>(textLayoutMagic, m);
    buf.write(m, 4);
    buf.write(textSettingsBytes(rec));
    if (!item.SaveFile(buf))
        return {};
    if (canvas.writeBlock(buf) <= 0)
        return {};
    buf.close();
    return bytes;
}

bool saveTextLayout(const QString& path, const TextSettingsRecord& rec, CImageBookText& item, ucCanvasModel& canvas,
                    bool* written)
{
    if (written)
        *written = false;
    const QByteArray bytes = buildTextLayout(rec, item, canvas);
    if (bytes.isEmpty())
        return false;
    // Equal bytes count as success, but written stays false.
    if (QByteArray old; coffrel::fileops::readRegularFile(path, old, nullptr, bytes.size()) && old == bytes)
        return true;
    // QSaveFile writes to a temporary file and replaces the old one only in commit, so an early
    // return keeps the old layout.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return false;
    if (written)
        *written = true;
    return true;
}

LayoutLoad loadTextLayout(const QString& path, TextSettingsRecord& rec, CImageBookText& item, ucCanvasModel& canvas)
{
    if (!QFile::exists(path))
        return LayoutLoad::Missing;
    QByteArray bytes;
    if (!coffrel::fileops::readRegularFile(path, bytes, nullptr, maxLayoutBytes))
        return LayoutLoad::Damaged;
    // The length is tested first, since the comparison reads four bytes.
    if (bytes.size() < 4 || qFromLittleEndian<quint32>(bytes.constData()) != textLayoutMagic)
        return LayoutLoad::WrongMagic;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    buf.seek(4);
    TextSettingsRecord r;
    if (!readRecord(buf, r))
        return LayoutLoad::Damaged;
    // The whole file is read before anything changes: the item into scratch state, the canvas's block on a
    // canvas of its own. A file damaged anywhere, also in its last byte, changes nothing.
    const coffrel::StagedRead itemRead = item.stageLoad(buf);
    if (!itemRead)
        return LayoutLoad::Damaged;
    // Staging the item has moved the buffer to the end of its block, so what remains belongs to
    // the canvas.
    const QByteArray canvasBlock = bytes.mid(buf.pos());
    {
        QByteArray copy = canvasBlock;
        QBuffer probe(&copy);
        probe.open(QIODevice::ReadOnly);
        ucCanvasModel canvasProbe;
        if (canvasProbe.readBlock(probe) <= 0)
            return LayoutLoad::Damaged;
    }
    // From here on the caller's objects change: the record, then the staged item, then the canvas,
    // which reads its block again from the start because the probe used up its own copy.
    rec = r;
    itemRead();
    QByteArray copy = canvasBlock;
    QBuffer cb(&copy);
    cb.open(QIODevice::ReadOnly);
    if (canvas.readBlock(cb) <= 0)
        return LayoutLoad::Damaged;
    return LayoutLoad::Loaded;
}

}  // namespace coffrel::composition
