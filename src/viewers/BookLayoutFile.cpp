/*
 * Writes and reads a book window's layout as one file whose blocks follow each other without
 * lengths or offsets between them, so each reader has to stop exactly where its block ends.
 * Writing passes the open file from the record to writeBook, then gives the canvas a path and a
 * position. Reading takes the file into memory, stages the record and the book, tries the canvas
 * block on a probe, and then applies the three in that order.
 */
#include "viewers/BookLayoutFile.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include "composer/RecordIO.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel::books {

namespace {
// A layout file is a few kilobytes; far more is no file of ours.
constexpr qint64 maxLayoutBytes = qint64(64) * 1024 * 1024;

quint32 magicOf(LayoutKind k)
{
    return k == LayoutKind::PictureBook ? pictureLayoutMagic : textLayoutMagic;
}
}  // namespace

QByteArray layoutRecordToBytes(const BookLayoutRecord& r, LayoutKind kind)
{
    QByteArray out = fontRecordToBytes(r.font);
    RecordWriter w(out);
    w.putString(r.reservedText);
    w.putString(r.title);
    w.put<qint32>(r.position);
    // Written for the picture book alone; layoutRecordFromBytes must make the same choice, or the
    // fields after it shift.
    if (kind == LayoutKind::PictureBook)
        w.put<qint32>(r.number5);
    for (const QString& s : r.texts)
        w.putString(s);
    for (qint32 n : r.numbers)
        w.put<qint32>(n);
    return out;
}

bool layoutRecordFromBytes(const QByteArray& data, qsizetype& pos, BookLayoutRecord& out, LayoutKind kind)
{
    // Works on copies, so out and pos change on success only. A text book's record keeps the
    // number5 the caller passed in.
    BookLayoutRecord r = out;
    qsizetype p = pos;
    if (!fontRecordFromBytes(data, p, r.font))
        return false;
    RecordReader rd(data, p);
    r.reservedText = rd.getString();
    r.title = rd.getString();
    r.position = rd.get<qint32>();
    if (kind == LayoutKind::PictureBook)
        r.number5 = rd.get<qint32>();
    for (QString& s : r.texts)
        s = rd.getString();
    for (qint32& n : r.numbers)
        n = rd.get<qint32>();
    // One check after the last field covers the reads above.
    if (rd.failed())
        return false;
    out = r;
    pos = rd.pos();
    return true;
}

bool writeLayoutFile(const QString& path, LayoutKind kind, const BookLayoutRecord& r,
                     const std::function<bool(QIODevice&)>& writeBook, const ucCanvasModel& canvas)
{
    // ReadWrite does not truncate, so a longer old file would leave its tail behind the new
    // blocks.
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    char m[4];
    qToLittleEndian<quint32>(magicOf(kind), m);
    QByteArray block(m, 4);
    block += layoutRecordToBytes(r, kind);
    if (f.write(block) != block.size())
        return false;
    if (writeBook)
        writeBook(f);
    // After 1200 bytes pos() is 1200 and the canvas starts at 1201.
    const qint64 next = f.pos() + 1;  // 1-based, as the canvas counts
    // The canvas gets the path, not this object, so buffered bytes must be written out first.
    f.close();
    if (f.error() != QFileDevice::NoError)
        return false;
    return canvas.writeData(int(next), path) > 0;
}

LayoutRead readLayoutFile(const QString& path, LayoutKind kind, BookLayoutRecord& r,
                          const std::function<StagedRead(QIODevice&)>& stageBook, ucCanvasModel& canvas)
{
    QFile f(path);
    if (!f.exists())
        return LayoutRead::Missing;
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxLayoutBytes)
        return LayoutRead::Failed;
    QByteArray bytes = f.readAll();
    f.close();
    if (bytes.size() < 4 || qFromLittleEndian<quint32>(bytes.constData()) != magicOf(kind))
        return LayoutRead::WrongMagic;
    // Every block is read into scratch state first (the canvas's on a canvas of its own): a file refused in any
    // of them changes neither the record, nor the book, nor the canvas.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    qsizetype pos = 4;
    BookLayoutRecord read = r;
    // The record was parsed from the bytes directly, so the buffer has to be moved past it for
    // stageBook.
    if (!layoutRecordFromBytes(bytes, pos, read, kind) || !buf.seek(pos))
        return LayoutRead::Failed;
    StagedRead book;
    if (stageBook) {
        book = stageBook(buf);
        if (!book)
            return LayoutRead::Failed;
    }
    // Starts where stageBook left the buffer, or right after the record when there is no book
    // block.
    const QByteArray canvasBlock = bytes.mid(buf.pos());
    const auto readCanvas = [&canvasBlock](ucCanvasModel& c) {
        // The block is read twice, by the probe and by the real canvas, so each call gets a buffer
        // of its own at position 0.
        QByteArray copy = canvasBlock;
        QBuffer cb(&copy);
        cb.open(QIODevice::ReadOnly);
        return c.readBlock(cb) > 0;
    };
    if (ucCanvasModel probe; !readCanvas(probe))
        return LayoutRead::Failed;
    // 0 and 11 both become 1, while 10 stays.
    if (kind == LayoutKind::PictureBook && (read.number5 <= 0 || read.number5 > 10))
        read.number5 = 1;
    r = read;
    if (book)
        book();
    return readCanvas(canvas) ? LayoutRead::Done : LayoutRead::Failed;
}

}  // namespace coffrel::books
