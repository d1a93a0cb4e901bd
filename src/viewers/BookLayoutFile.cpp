#include "viewers/BookLayoutFile.h"

#include <QFile>
#include <QtEndian>

#include "composer/RecordIO.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel::books {

namespace {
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
    if (rd.failed())
        return false;
    out = r;
    pos = rd.pos();
    return true;
}

bool writeLayoutFile(const QString& path, LayoutKind kind, const BookLayoutRecord& r,
                     const std::function<bool(QIODevice&)>& writeBook, const ucCanvasModel& canvas)
{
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
    const qint64 next = f.pos() + 1;  // 1-based, as the canvas counts
    f.close();
    if (f.error() != QFileDevice::NoError)
        return false;
    return canvas.writeData(int(next), path) > 0;
}

LayoutRead readLayoutFile(const QString& path, LayoutKind kind, BookLayoutRecord& r,
                          const std::function<bool(QIODevice&)>& readBook, ucCanvasModel& canvas)
{
    QFile f(path);
    if (!f.exists())
        return LayoutRead::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return LayoutRead::Failed;
    const QByteArray magic = f.read(4);
    if (magic.size() != 4 || qFromLittleEndian<quint32>(magic.constData()) != magicOf(kind))
        return LayoutRead::WrongMagic;
    const QByteArray data = peekRest(f, 1 << 20);
    qsizetype pos = 0;
    if (!layoutRecordFromBytes(data, pos, r, kind))
        return LayoutRead::Failed;
    f.seek(4 + pos);
    if (readBook)
        readBook(f);
    const qint64 next = f.pos() + 1;
    f.close();
    if (kind == LayoutKind::PictureBook && (r.number5 <= 0 || r.number5 > 10))
        r.number5 = 1;
    return canvas.readData(int(next), path) > 0 ? LayoutRead::Done : LayoutRead::Failed;
}

}  // namespace coffrel::books
