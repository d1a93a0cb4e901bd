#pragma once
// What an archive's own headers tell that libarchive does not give: the stored CRC-32 of each entry's data,
// its packed size, its packing method and version, its attributes, and the archive's comment. Two small
// readers of our own: a zip's end-of-central-directory record and central directory, and the block headers of
// RAR 4 and RAR 5 archives (volumes followed in order). They read headers only (libarchive still reads the
// data) and are bounded: every size and offset is checked against the file's size, the central directory
// read is at most 64 MB, at most kMaxHeaderEntries entries are kept and a comment is read up to
// kMaxCommentBytes. What they cannot read (encrypted RAR headers, a damaged block) ends the reading there:
// the entries before it are kept and `complete` is false.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace coffrel::archives {

constexpr int kMaxHeaderEntries = 1 << 20;
// A rar comment longer than this does not fit the comment buffer (the comment state then says so).
constexpr qint64 kMaxCommentBytes = 16384;

struct HeaderFacts {
    QByteArray name;         // as stored (a RAR 4 name with a Unicode part: its single-byte part)
    bool utf8 = false;       // the name is UTF-8 (zip: flagged; RAR 5: always)
    bool nameKnown = true;   // false: the stored name is not the one a reader shows (RAR 4 Unicode names)
    bool folder = false;
    bool encrypted = false;
    quint32 crc = 0;         // the stored CRC-32 of the unpacked data
    bool hasCrc = false;     // false: nothing to compare the data with (folders, AES-2 zip entries, split parts)
    qint64 packed = 0;       // packed size (all parts of a split rar file)
    qint64 unpacked = 0;
    int method = -1;         // zip: the method number (the real one of an AES entry); rar: 0x30 … 0x35
    quint32 flags = 0;       // zip: the general-purpose flags
    int unpackVersion = 0;   // rar: the version needed to unpack, times ten (RAR 5: 50 or 70)
    quint32 attributes = 0;  // rar: the file attributes; zip: the external attributes
    qint64 at = -1;          // zip: the offset of its central-directory record; rar: of its first header
    qint64 localOffset = -1; // zip: the offset of its local header
};

struct ArchiveFacts {
    QList<HeaderFacts> entries;  // files and folders, in the order of their headers (zip: of the directory)
    bool complete = false;       // every header was read
    // A rar volume ends before its headers say it does: a header or a block's data runs past the file's end,
    // a RAR 5 volume has no end block, a RAR 4 one holds no file header (the file was cut short).
    bool truncated = false;
    // The open state of a rar (0 opened, 12 its archive header is damaged, 13 not a rar archive) or a zip
    // (0 its end record was found, 13 none).
    int openState = 13;
    QByteArray comment;          // the archive's comment as stored
    // 0 none, 1 read, 12 damaged (its CRC does not match), 14 a format not read (a packed rar comment),
    // 20 longer than kMaxCommentBytes.
    int commentState = 0;
    bool commentUtf8 = false;    // RAR 5 comments are UTF-8
};

// The zip's central directory, in directory order; with `commentOnly` its end record alone (the comment).
ArchiveFacts readZipDirectory(const QString& file, bool commentOnly = false);
// One central-directory record at `at` (a zip's file), or an empty list.
ArchiveFacts readZipRecordAt(const QString& file, qint64 at);

// The rar archive's headers over its volumes in order; with `commentOnly` the reading stops at the first file
// header (the comment comes before it).
ArchiveFacts readRarHeaders(const QStringList& volumes, bool commentOnly = false);
// The one RAR 4 file header at `at` of a one-volume archive.
ArchiveFacts readRarHeaderAt(const QString& file, qint64 at);

// The zip directory (`rar` false) or the rar headers of one volume held in memory (the fuzz target's entry).
ArchiveFacts readHeaderBytes(const QByteArray& bytes, bool rar);

// Info-ZIP's name of a zip method ("Stored", "Defl:N", "BZip2", … "Unk:099"); `flags` the general-purpose
// flags (deflate's level).
QString zipMethodText(int method, quint32 flags);
// The space a zip entry saves, in tenths of a percent, rounded (negative when it grew); 0 for an empty entry.
qint32 zipCompressionFactor(qint64 unpacked, qint64 packed);

}  // namespace coffrel::archives
