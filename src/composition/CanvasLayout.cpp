/*
 * Builds and parses the layout file of a picture window. Saving puts the blocks into memory one
 * after another and then replaces the file in one step; loading walks one buffer in the same
 * order, each block starting where the one before ended. Writer and reader must therefore keep the
 * same order, since a block read too short or too long would misplace what follows. Loading
 * collects its results in new or staged objects and hands them over at the end.
 */
#include "composition/CanvasLayout.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include "common/FileOps.h"
#include "composer/CImageTextBox.h"
#include "composer/RecordIO.h"
#include "composer/cDecoratorPic.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel::composition {

namespace {
constexpr qint64 maxLayoutBytes = qint64(256) * 1024 * 1024;

void putInt(QIODevice& out, qint32 v)
{
    QByteArray b;
    RecordWriter(b).put<qint32>(v);
    out.write(b);
}

// Leaves v as it was when fewer than four bytes remain.
bool readInt(QIODevice& in, qint32& v)
{
    const QByteArray b = in.read(4);
    if (b.size() != 4)
        return false;
    v = qFromLittleEndian<qint32>(b.constData());
    return true;
}

// A record read through `read` from the device's position; the device moved past it only when it was whole.
template <class R, class Read>
bool readRecordAt(QIODevice& in, R& rec, Read read)
{
    // The rest is only looked at, so `pos` counts from the device's present position and the seek
    // adds the two: at 100, a record of 40 bytes leaves the device at 140.
    const QByteArray rest = peekRest(in, maxLayoutBytes);
    qsizetype pos = 0;
    if (!read(rest, pos, rec))
        return false;
    return in.seek(in.pos() + pos);
}
}  // namespace

QByteArray canvasWindowRecordToBytes(const CanvasWindowRecord& rec)
{
    QByteArray out;
    RecordWriter w(out);
    w(rec.showDecorations, rec.pointX, rec.pointY, rec.title, rec.secondText, rec.lastPicFile);
    // The font has a format of its own, so its bytes are appended between the writer's two runs.
    // canvasWindowRecordFromBytes() reads the three parts in this order.
    out += fontRecordToBytes(rec.font);
    w(rec.texts, rec.values);
    return out;
}

bool canvasWindowRecordFromBytes(const QByteArray& data, qsizetype& pos, CanvasWindowRecord& rec)
{
    CanvasWindowRecord r;
    RecordReader head(data, pos);
    head(r.showDecorations, r.pointX, r.pointY, r.title, r.secondText, r.lastPicFile);
    if (head.failed())
        return false;
    // Head, font and tail hand their end position on through `p`; the caller's `pos` and `rec`
    // change only after the tail has been read.
    qsizetype p = head.pos();
    if (!fontRecordFromBytes(data, p, r.font))
        return false;
    RecordReader tail(data, p);
    tail(r.texts, r.values);
    if (tail.failed())
        return false;
    rec = std::move(r);
    pos = tail.pos();
    return true;
}

QByteArray buildCanvasLayout(const CanvasLayoutSave& parts)
{
    // The same limit as in loadCanvasLayout(), so a layout written here is not refused later for
    // its counts.
    if (!parts.canvas || parts.items.size() > size_t(canvasLayoutMaxCount) ||
        parts.boxes.size() > size_t(canvasLayoutMaxCount))
        return {};
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QByteArray magic;
    RecordWriter(magic).put<quint32>(canvasLayoutMagic);
    buf.write(magic);
    putInt(buf, qint32(parts.items.size()));
    // A missing or failing writer makes the whole answer empty, which saveCanvasLayout() takes as
    // failure before it opens the target.
    for (const auto& item : parts.items)
        if (!item || !item(buf))
            return {};
    putInt(buf, qint32(parts.boxes.size()));
    for (CImageTextBox* box : parts.boxes)
        if (!box || !box->SaveFile(buf))
            return {};
    if (parts.decorations) {
        if (!parts.decorations->SaveFile(buf))
            return {};
    } else {
        // The reader expects a decoration block in every file, so an empty layer writes one when
        // the window has none.
        cDecoratorPic none;
        if (!none.SaveFile(buf))
            return {};
    }
    buf.write(canvasWindowRecordToBytes(parts.record));
    buf.write(viewSettingsToBytes(parts.view));
    // The canvas block has to come last: no length stands before it, and the reader takes the
    // remaining bytes as its contents.
    if (parts.canvas->writeBlock(buf) <= 0)
        return {};
    buf.close();
    return bytes;
}

bool saveCanvasLayout(const QString& path, const CanvasLayoutSave& parts)
{
    if (path.isEmpty())
        return false;
    const QByteArray bytes = buildCanvasLayout(parts);
    if (bytes.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

LayoutLoad loadCanvasLayout(const QString& path, const std::function<bool(QIODevice&)>& readItem,
                            cDecoratorPic* decorations, ucCanvasModel* canvas, CanvasLayoutRead& out, QString* why)
{
    // Stores the reason if the caller asked for one and gives the answer to return, for items and
    // text boxes alike.
    const auto tooMany = [why](qint32 n, const char* what) {
        if (why)
            *why = QStringLiteral("布局配置有 %1 个%2，一个窗口最多显示 %3 个，未载入。")
                       .arg(n)
                       .arg(QString::fromUtf8(what))
                       .arg(canvasLayoutMaxCount);
        return LayoutLoad::TooMany;
    };
    if (path.isEmpty() || !QFile::exists(path))
        return LayoutLoad::Missing;
    QByteArray bytes;
    if (!coffrel::fileops::readRegularFile(path, bytes, nullptr, maxLayoutBytes))
        return LayoutLoad::Damaged;
    // The size is tested first because the magic takes four bytes; a shorter file is answered as
    // WrongMagic too.
    if (bytes.size() < 4 || qFromLittleEndian<quint32>(bytes.constData()) != canvasLayoutMagic)
        return LayoutLoad::WrongMagic;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    buf.seek(4);

    CanvasLayoutRead r;
    // A negative count is damage, while one above the limit gets the message with its number.
    if (!readInt(buf, r.itemCount) || r.itemCount < 0)
        return LayoutLoad::Damaged;
    if (r.itemCount > canvasLayoutMaxCount)
        return tooMany(r.itemCount, "图片框");
    // readItem must consume exactly one block, as the next read starts where it leaves the device.
    // With a count of 0 it is not needed.
    for (qint32 i = 0; i < r.itemCount; ++i)
        if (!readItem || !readItem(buf))
            return LayoutLoad::Damaged;
    qint32 boxes = 0;
    if (!readInt(buf, boxes) || boxes < 0)
        return LayoutLoad::Damaged;
    if (boxes > canvasLayoutMaxCount)
        return tooMany(boxes, "文字框");
    for (qint32 i = 0; i < boxes; ++i) {
        // The boxes are numbered from 1 in file order.
        auto box = std::make_unique<CImageTextBox>(i + 1);
        if (!box->loadFile(buf))
            return LayoutLoad::Damaged;
        r.boxes.push_back(std::move(box));
    }
    // The decoration block is read into scratch state (by the window's layer, or one of its own when there is
    // none); the window's layer takes it once all is known good.
    cDecoratorPic scratchLayer;
    const coffrel::StagedRead decorationsRead = (decorations ? decorations : &scratchLayer)->stageLoad(buf);
    if (!decorationsRead)
        return LayoutLoad::Damaged;
    if (!readRecordAt(buf, r.record, canvasWindowRecordFromBytes) || !readRecordAt(buf, r.view, viewSettingsFromBytes))
        return LayoutLoad::Damaged;
    const QByteArray canvasBlock = bytes.mid(buf.pos());
    // This check must stay ahead of decorationsRead(), so that a refused canvas block leaves the
    // window's decorations alone. Without a canvas a temporary one makes the check, so the file is
    // judged the same way.
    if (canvas ? !canvas->acceptsBlock(canvasBlock) : !ucCanvasModel().acceptsBlock(canvasBlock))
        return LayoutLoad::Damaged;
    if (decorations)
        decorationsRead();
    if (canvas && !canvas->loadBlock(canvasBlock))
        return LayoutLoad::Damaged;
    // `out` is filled last; the earlier returns leave it as the caller passed it.
    out = std::move(r);
    return LayoutLoad::Loaded;
}

}  // namespace coffrel::composition
