#pragma once
// Archives made by the tests themselves: zip files written byte by byte (names in any code page, with or
// without the UTF-8 flag, folders, links and hostile names), RAR 4 archives of stored entries (folders,
// volumes, encrypted entries), and the `zip` tool's own archives where it is installed; what was extracted,
// the program's temporary folder the archive windows extract into, and an archive window's controller on a
// fake tree.
#include <zlib.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "../library/FakeControls.h"
#include "TestSupport.h"
#include "archives/ArchiveTree.h"
#include "common/clsFilePath.h"

namespace coffrel::test {

inline void putLe16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
inline void putLe32(QByteArray& b, quint32 v)
{
    putLe16(b, v & 0xFFFF);
    putLe16(b, v >> 16);
}
inline quint32 crcOf(const QByteArray& b)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}
// 2021-03-04 05:06:08 as an MS-DOS time.
constexpr quint32 kDosTime = (5u << 11) | (6u << 5) | 4u;
constexpr quint32 kDosDate = ((2021u - 1980u) << 9) | (3u << 5) | 4u;

struct ZipItem {
    QByteArray name;  // raw bytes as stored
    QByteArray data;
    bool utf8 = false;    // the UTF-8 flag (bit 11)
    bool folder = false;  // name ends with "/"
    quint32 unixMode = 0; // e.g. 0120777 for a link (its data the target)
    bool deflate = false; // stored deflated (a zip bomb: zeros that pack to almost nothing)
    qint64 declared = -1; // the unpacked size the headers declare (-1: the data's size), up to 4 GB - 1
};

// The bytes deflated as one stream, `windowBits` as zlib takes them: -15 raw, 16 + 15 a gzip stream.
inline QByteArray deflated(const QByteArray& data, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size())) + 32), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Raw deflate of the bytes (what a zip entry of method 8 holds).
inline QByteArray deflateRaw(const QByteArray& data) { return deflated(data, -15); }

// Writes a zip of stored entries to `out` (a device opened for writing); true when written whole.
inline bool writeZip(QIODevice& out, const QList<ZipItem>& items)
{
    QByteArray central;
    quint32 offset = 0;
    for (const ZipItem& it : items) {
        const quint32 crc = crcOf(it.data);
        const quint32 flags = it.utf8 ? 0x800 : 0;
        const QByteArray packed = it.deflate ? deflateRaw(it.data) : it.data;
        const quint32 method = it.deflate ? 8 : 0;
        const quint32 size = it.declared >= 0 ? quint32(it.declared) : quint32(it.data.size());
        QByteArray h;
        putLe32(h, 0x04034b50);
        putLe16(h, 20);
        putLe16(h, flags);
        putLe16(h, method);
        putLe16(h, kDosTime);
        putLe16(h, kDosDate);
        putLe32(h, crc);
        putLe32(h, quint32(packed.size()));
        putLe32(h, size);
        putLe16(h, quint32(it.name.size()));
        putLe16(h, 0);
        h += it.name;
        if (out.write(h) != h.size() || out.write(packed) != packed.size())
            return false;
        QByteArray c;
        putLe32(c, 0x02014b50);
        putLe16(c, it.unixMode ? (3u << 8) | 20u : 20u);
        putLe16(c, 20);
        putLe16(c, flags);
        putLe16(c, method);
        putLe16(c, kDosTime);
        putLe16(c, kDosDate);
        putLe32(c, crc);
        putLe32(c, quint32(packed.size()));
        putLe32(c, size);
        putLe16(c, quint32(it.name.size()));
        putLe16(c, 0);
        putLe16(c, 0);
        putLe16(c, 0);
        putLe16(c, 0);
        putLe32(c, (it.unixMode << 16) | (it.folder ? 0x10u : 0u));
        putLe32(c, offset);
        c += it.name;
        central += c;
        offset += quint32(h.size() + packed.size());
    }
    QByteArray end;
    putLe32(end, 0x06054b50);
    putLe16(end, 0);
    putLe16(end, 0);
    putLe16(end, quint32(items.size()));
    putLe16(end, quint32(items.size()));
    putLe32(end, quint32(central.size()));
    putLe32(end, offset);
    putLe16(end, 0);
    return out.write(central) == central.size() && out.write(end) == end.size();
}

inline bool writeZipFile(const QString& file, const QList<ZipItem>& items)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && writeZip(f, items);
}

inline ZipItem zipFile(const QByteArray& name, const QByteArray& data, bool utf8 = false)
{
    ZipItem it;
    it.name = name;
    it.data = data;
    it.utf8 = utf8;
    return it;
}
inline ZipItem zipFolder(const QByteArray& name)
{
    ZipItem it;
    it.name = name.endsWith('/') ? name : name + '/';
    it.folder = true;
    return it;
}

// ---- RAR 4 --------------------------------------------------------------------------------------------

struct RarItem {
    QByteArray name;  // raw bytes, "\" separators
    QByteArray data;
    bool folder = false;
    bool encrypted = false;
};

inline QByteArray rarBlock(quint8 type, quint32 flags, const QByteArray& rest)
{
    QByteArray body;
    body.append(char(type));
    putLe16(body, flags);
    putLe16(body, quint32(body.size() + 2 + 2 + rest.size()));  // head size with the CRC field
    body += rest;
    QByteArray b;
    putLe16(b, crcOf(body) & 0xFFFF);
    return b + body;
}

inline QByteArray rarFileHeader(const RarItem& it, quint32 flags, const QByteArray& part, quint32 crc,
                                quint8 type = 0x74, quint8 method = 0x30)
{
    QByteArray rest;
    putLe32(rest, quint32(part.size()));
    putLe32(rest, quint32(it.data.size()));
    rest.append(char(2));  // Win32
    putLe32(rest, crc);
    putLe32(rest, (kDosDate << 16) | kDosTime);
    rest.append(char(20));
    rest.append(char(method));  // 0x30: stored
    putLe16(rest, quint32(it.name.size()));
    putLe32(rest, it.folder ? 0x10 : 0x20);
    rest += it.name;
    quint32 f = 0x8000 | flags;
    if (it.folder)
        f |= 0xE0;
    if (it.encrypted)
        f |= 0x04;
    return rarBlock(type, f, rest) + part;
}

inline QByteArray rarArchiveStart(quint32 mainFlags)
{
    QByteArray b("Rar!\x1a\x07\x00", 7);
    b += rarBlock(0x73, mainFlags, QByteArray(6, '\0'));
    return b;
}

// A one-volume archive.
inline QByteArray rarBytes(const QList<RarItem>& items)
{
    QByteArray b = rarArchiveStart(0);
    for (const RarItem& it : items)
        b += rarFileHeader(it, 0, it.data, crcOf(it.data));
    b += rarBlock(0x7B, 0x4000, QByteArray());
    return b;
}

// A one-volume archive whose comment (a "CMT" block of `packed` bytes, `unpacked` long, method 0x30 stored)
// comes before its entries; `crc` the CRC the block declares.
inline QByteArray rarBytesWithComment(const QList<RarItem>& items, const QByteArray& packed, quint32 crc,
                                      quint8 method = 0x30, qint64 unpacked = -1)
{
    QByteArray b = rarArchiveStart(0);
    RarItem cmt{"CMT", unpacked >= 0 ? QByteArray(qsizetype(unpacked), 'c') : packed};
    b += rarFileHeader(cmt, 0, packed, crc, 0x7a, method);
    for (const RarItem& it : items)
        b += rarFileHeader(it, 0, it.data, crcOf(it.data));
    b += rarBlock(0x7B, 0x4000, QByteArray());
    return b;
}

// ---- RAR 5 (stored entries) ---------------------------------------------------------------------------

inline void putVint(QByteArray& b, quint64 v)
{
    do {
        quint8 c = v & 0x7F;
        v >>= 7;
        if (v)
            c |= 0x80;
        b.append(char(c));
    } while (v);
}

// One RAR 5 block: its type, the fields after the flags, and its data area (none without `withData`).
inline QByteArray rar5Block(quint64 type, const QByteArray& fields, const QByteArray& data = {}, bool withData = false)
{
    QByteArray body;
    putVint(body, type);
    putVint(body, withData ? 2 : 0);
    if (withData)
        putVint(body, quint64(data.size()));
    body += fields;
    QByteArray sized;
    putVint(sized, quint64(body.size()));
    sized += body;
    QByteArray b;
    putLe32(b, crcOf(sized));
    return b + sized + data;
}

// A file (type 2) or service (type 3) block of stored data; `crc` the CRC it declares.
inline QByteArray rar5File(const QByteArray& name, const QByteArray& data, quint32 crc, quint64 type = 2)
{
    QByteArray f;
    putVint(f, 0x2 | 0x4);  // a modification time and a CRC follow
    putVint(f, quint64(data.size()));
    putVint(f, 0x20);       // attributes
    putLe32(f, 1614834368); // 2021-03-04
    putLe32(f, crc);
    putVint(f, 0);          // version 0, stored
    putVint(f, 0);          // Windows
    putVint(f, quint64(name.size()));
    f += name;
    return rar5Block(type, f, data, true);
}

// A RAR 5 archive of stored files (name, data), with a comment when `comment` is not empty.
inline QByteArray rar5Bytes(const QList<std::pair<QByteArray, QByteArray>>& files, const QByteArray& comment = {})
{
    QByteArray b("Rar!\x1a\x07\x01\x00", 8);
    QByteArray mainFields;
    putVint(mainFields, 0);
    b += rar5Block(1, mainFields);
    if (!comment.isEmpty())
        b += rar5File("CMT", comment, crcOf(comment), 3);
    for (const auto& [name, data] : files)
        b += rar5File(name, data, crcOf(data));
    QByteArray endFields;
    putVint(endFields, 0);
    b += rar5Block(5, endFields);
    return b;
}

// One file split over `volumes` volumes ("<base>.partN.rar"); the volumes' paths.
inline QStringList writeRarVolumes(const QString& base, const RarItem& it, int volumes)
{
    QStringList out;
    const qsizetype piece = (it.data.size() + volumes - 1) / volumes;
    for (int v = 0; v < volumes; ++v) {
        const QByteArray part = it.data.mid(v * piece, piece);
        quint32 flags = 0;
        if (v > 0)
            flags |= 0x01;
        if (v + 1 < volumes)
            flags |= 0x02;
        // Main header: a volume, new numbering, the first volume marked.
        QByteArray b = rarArchiveStart(0x0001 | 0x0010 | (v == 0 ? 0x0100 : 0));
        b += rarFileHeader(it, flags, part, v + 1 < volumes ? crcOf(part) : crcOf(it.data));
        b += rarBlock(0x7B, 0x4000 | (v + 1 < volumes ? 0x0001 : 0), QByteArray());
        const QString name = base + QStringLiteral(".part%1.rar").arg(v + 1);
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(b) != b.size())
            return {};
        out << name;
    }
    return out;
}

inline bool writeBytes(const QString& file, const QByteArray& b)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}
inline QByteArray readBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The `zip` tool, empty when it is not installed.
inline QString zipTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("zip"));
}

// Every file below dir, hidden and system ones too (a temporary file left by an extraction among them), by its
// path relative to dir, sorted.
inline QStringList pathsBelow(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The program's temporary folder below the test's program folder, for the tree controllers' "tmpfile",
// "tmpzip" and "tmprar".
inline void useTmpFolder()
{
    tmpFolder = home() + QStringLiteral("runtmp/");
    QDir().mkpath(tmpFolder);
}

// An archive window's tree controller (CTreeZip, CtreeRAR) shown on a fake tree, its status-line messages kept.
template <class Controller>
struct ArchiveWindow {
    FakeTreeView tree;
    Controller t;
    QStringList msgs;
    ArchiveWindow()
    {
        t.onShowmsgA = [this](qint64, const QString& m, qint32) { msgs << m; };
        t.initTVW(&tree, nullptr);
    }
};

}  // namespace coffrel::test
