#pragma once
// The one walk over a zip or rar archive through libarchive that the zip and rar readers share: listing,
// testing, extracting chosen entries into a folder (with or without their archive folders) or one entry into
// memory.
//
// Names: a name whose stored bytes are valid UTF-8 is UTF-8 (zip names carrying the UTF-8 flag, and those that
// Info-ZIP and most Linux and macOS tools write without it), every other one GB18030 (code page 936), bytes
// invalid in the encoding taken and control characters (line breaks, tabs, ESC) shown and written as "?"
// (ui/ArchiveExtract.h archiveNameText; an extraction lists the names it wrote so in WalkResult::standIns); rar
// names the same way (RAR 5 names are always UTF-8). libarchive itself reads a "\" of a zip or rar name as "/",
// as the old system's tools wrote it; the safe-name check below then judges the parts. A zip name flagged UTF-8 that is none, which libarchive gives no name, is
// read from the archive's central directory. The walk makes the process's character type UTF-8 when it is
// not (as Qt does), since libarchive converts marked names to it. A rar header of the same name as the one
// before is read by libarchive as that file's next part: it is no entry of its own.
//
// Writing: every file goes to a temporary name in its folder and takes its final name only when it was read
// whole and every write succeeded (ExtractFileWriter); a failed write (disk full, file-size limit) is a
// failure with its reason and stops the walk. Size: a walk unpacks at most the target's limit (the setting
// "解压大小上限" unless given), counted by the sizes the entries declare before they are unpacked and by
// the bytes they really unpack to; at the limit the walk stops with extractLimitText and takes away what it
// made. Failures of rar archives read as the rar table's texts ("卷已经损坏。", "CRC错误", …) with
// libarchive's own text after them.
//
// Safety: an extracted entry never leaves its folder. Every name passes safeArchiveEntryName (relative, no
// "..", no drive), only plain files and folders are written (links, devices and fifos are refused), and
// libarchive's secure flags (ui/ArchiveExtract.h) refuse anything that still would, with the folder as the
// working folder.
//
// Listing: a zip of one file is read through read blocks of 4 KB of the walk's own (libarchive reads 64 KB at
// least from a file it opens itself, and so copies most of an archive whose entries it only seeks past), and no
// entry's date is turned into local time (ArchiveItem::mtime; the entry tables turn it when asked): the listing
// of 10,000 entries of 35 KB each (bench_archive_zip) takes 110 ms instead of 190 (unzip -l: 91 ms).
//
// What libarchive does not give (stored CRCs, packed sizes, methods, rar versions and attributes) is read from
// the archive's own headers (archives/ArchiveHeaders.h) and matched to the entries by path and size; an entry
// without a match keeps them unknown. Every entry tested or extracted has the CRC-32 of its data compared with
// the stored one: a mismatch is a failure ("CRC错误"), and no file of it is left. libarchive does not decrypt
// rar entries: an encrypted rar entry is refused when tested or extracted.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace coffrel::archives {

enum class ArchiveFormat { Zip, Rar };

struct ArchiveItem {
    QString path;      // as stored, "/" separators, a folder without its trailing "/"
    qint64 size = 0;   // unpacked size
    qint64 mtime = 0;  // modification time, seconds since 1970 (the entry tables turn it into local time)
    bool encrypted = false;
    bool folder = false;
    bool standIns = false;  // "?" in `path` stands in for control characters or bytes of no character

    // The method: a zip's Info-ZIP name ("Stored", "Defl:N"), a rar's number as decimal text ("48"); libarchive's
    // name of the format and method ("ZIP 2.0 (deflation)") when the headers were not matched.
    QString method;
    int index = -1;    // its place in the walk (headers counted from 0), what ExtractTarget::lastIndex takes
    // Where it lies in the file (-1: not known): a zip's central-directory record, the first header a rar
    // archive of one volume reads for it.
    qint64 record = -1;
    // From the archive's own headers; `headerKnown` false: none matched, the fields below are 0.
    bool headerKnown = false;
    quint32 crc = 0;
    bool hasCrc = false;     // a CRC the data is checked against
    qint64 packedSize = 0;
    int methodNumber = -1;   // zip: the method; rar: 0x30 … 0x35
    int unpackVersion = 0;   // rar: the version needed to unpack, times ten
    quint32 attributes = 0;  // rar: the file attributes
};

// What the walk asks its owner while the archive is open (every member may be left empty).
struct ArchiveAsk {
    // A password for an encrypted zip entry; nullopt stops (the walk then fails). `again` is true when an
    // answer of this walk was already refused.
    std::function<std::optional<QString>(bool again)> password;
    // An existing file would be replaced: true replaces it, false keeps it (the entry is skipped).
    std::function<bool(const QString& file)> overwrite;
    // An entry begins (index from 0 in archive order); false stops the walk.
    std::function<bool(int index, const ArchiveItem& item)> entryStarted;
    // Bytes of the current entry unpacked so far, after each block; false stops the walk.
    std::function<bool(qint64 done, qint64 size)> progress;
};

struct ArchiveWalk {
    QStringList volumes;  // the archive's files in order (one for an archive that is not split)
    ArchiveFormat format = ArchiveFormat::Zip;
    QStringList passwords;  // tried first, in order
};

struct WalkResult {
    bool ok = false;
    QString why;            // the first failure, for the user; empty on success
    QString failedEntry;    // the entry the first failure is about, when `why` does not name it (a rar's CRC error)
    QStringList refused;    // entries refused for their names or kinds
    int done = 0;           // entries listed, tested or extracted
    QString lastFile;       // the last file written (extraction into a folder)
    // A rar archive whose headers show it cut short (read with the whole walk; ArchiveHeaders.h): the walk may
    // have failed without a reason of libarchive's, or ended early as if at the archive's end.
    bool truncated = false;
    QStringList standIns;   // entries written into the folder under names with "?" stand-ins, as written
};

// Lists every entry, folders included, in archive order.
WalkResult listArchive(const ArchiveWalk& walk, QList<ArchiveItem>& items, const ArchiveAsk& ask = {});

// What an extraction takes and where it goes.
struct ExtractTarget {
    // The entries wanted, by index in archive order; empty: every entry.
    std::function<bool(int index, const ArchiveItem& item)> wanted;
    QString folder;          // destination folder (created when missing); empty with `memory` or `testOnly`
    bool keepFolders = true; // false: every file lands directly in the folder
    bool overwrite = true;   // false: ask.overwrite decides, without it existing files are kept
    bool testOnly = false;   // unpack and check, write nothing
    QByteArray* memory = nullptr;  // the first wanted file's bytes go here instead of a folder
    qint64 limitBytes = 0;   // the most the walk unpacks; 0: extractLimitBytes()
    // The walk ends after the entry of this index (an entry found by the listing); -1: at the archive's end.
    int lastIndex = -1;
    // The entry of index `lastIndex` is read from where the listing found it (ArchiveItem::record), without
    // walking the entries before it: a zip's through that central-directory record alone, a rar's from that
    // header on (a RAR 4 archive of one volume that is not solid). An offset that holds no record, or any other
    // archive, walks from the start. -1: the whole walk.
    qint64 record = -1;
};

WalkResult extractArchive(const ArchiveWalk& walk, const ExtractTarget& target, const ArchiveAsk& ask = {});

// Lists arbitrary bytes as an archive of the format (the fuzz target's entry); the number of entries.
int listArchiveBytes(const QByteArray& bytes, ArchiveFormat format);

// A rar failure for the user: the rar table's text for libarchive's `library` text and error number
// ("卷已经损坏。" for a damaged or truncated archive, "CRC错误", "文档格式不正确。", …, "未知错误。"
// otherwise), then the library's text.
QString rarReasonText(const QString& library, int err);

// libarchive's version text ("libarchive 3.6.2 ...").
QString archiveLibraryVersion();

// "a/b/c.txt" -> folder "a\b", name "c.txt": every "/" read as "\", split at the last "\" beyond the first
// character; a name without one has an empty folder. A trailing separator (a folder entry) is dropped first.
void splitFolderAndName(const QString& path, QString& folder, QString& name);

// The volumes of a rar archive, found on disk before it is opened: "x.part1.rar", "x.part2.rar", … (from any
// part given) or "x.rar", "x.r00", "x.r01", …, as long as they follow each other; the file itself otherwise.
// `acceptVolume` is asked for each volume after the first (false ends the list there).
QStringList rarVolumes(const QString& file, const std::function<bool(const QString&)>& acceptVolume = {});
// The next volume's name after the last of `volumes` (empty when the names do not number volumes).
QString nextRarVolume(const QString& last);

}  // namespace coffrel::archives
