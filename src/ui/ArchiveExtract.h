#pragma once
// Whole-archive extraction (zip, rar and whatever else libarchive reads) into a folder of the program's own,
// and the clipboard's file lists.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class QMimeData;
struct archive;
struct archive_entry;

namespace coffrel {
// The folder an archive titled `title` is extracted into: the program folder's "tmp/" followed by the
// title. Empty for a title that is empty or is not a plain folder name ("..", "/" inside; "\" is a character
// of a name).
QString archiveExtractFolder(const QString& title);
// Entries refused while extracting (names escaping the folder, absolute names, links, devices), for callers
// that want to tell the user.
struct ExtractResult {
    bool ok = false;
    int extracted = 0;
    QStringList refused;
    QString why;  // why the extraction stopped early (for the user), empty when it did not
    QStringList standIns;  // entries written under their names with "?" stand-ins (archiveNameText)
};
// The most an extraction writes: the setting "系统设置" / "解压大小上限" in MB (default 2048). An archive that
// would unpack to more is stopped there and its folder emptied.
qint64 extractLimitBytes();

// What every extraction of the program holds to, so no entry lands outside its folder:
// An entry name that stays below the extraction folder ("\\" read as "/"): relative, no drive, no ".."
// part, not empty; `clean` gets it with "/" separators and no empty or "." parts.
bool safeArchiveEntryName(const QString& raw, QString& clean);
// A folder entry that names the extraction folder itself ("." or "./"): nothing to write, nothing refused.
bool archiveEntryIsItsFolder(const QString& raw);
// libarchive's own refusals of names with "..", absolute names and writes through links.
int secureExtractFlags();
// Makes the extraction folder the working folder while it lives, so libarchive's checks judge the entry names
// relative to it; the old working folder comes back at its end.
class ExtractWorkingFolder {
public:
    explicit ExtractWorkingFolder(const QString& dir);
    ~ExtractWorkingFolder();
    ExtractWorkingFolder(const ExtractWorkingFolder&) = delete;
    ExtractWorkingFolder& operator=(const ExtractWorkingFolder&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_old;
    bool m_ok = false;
};
// The text of an entry name as stored: bytes that are valid UTF-8 are UTF-8 (zip and rar tools of Linux and
// macOS write UTF-8 without saying so), all others GB18030 (code page 936). `utf8Declared`: the archive says
// UTF-8, so the bytes are never read as GB18030. Bytes invalid in the encoding taken and control characters
// show as "?", so every name has a readable stand-in.
// `standIns`, when given, tells whether any "?" stands in for something of the stored name.
QString archiveNameText(const QByteArray& raw, bool utf8Declared = false, bool* standIns = nullptr);
// What an extraction tells the user of the entries it wrote with "?" in their names: "N 个文件名含有控制字符
// (换行、制表、回车、ESC 等)或无法识别的字节，已用“?”代替写出：" and the first names as written.
QString standInNamesText(const QStringList& written);
// The message of an extraction stopped at the size limit: "解压内容超过上限 N MB，已停止: " and the archive.
QString extractLimitText(qint64 limitBytes, const QString& archive);

// One file entry written where no half-written or zero-padded copy can stay under its name: only commit()
// gives it its final name, after every write succeeded and the bytes on disk are the bytes read; anything else
// drops what was written.
// Where the file system makes unnamed files (O_TMPFILE) the entry is written into one in its folder, opened
// from the extraction folder one name at a time without following links (a link on the way is refused), and
// linked under its name when whole (an older file of that name is replaced through a rename, a folder is not):
// one directory entry made an entry instead of a temporary name made, renamed and taken away again. 20,000
// small files (bench/archive_zip.cpp): 1,950 ms beside bsdtar's 1,490 ms before (1.31 times), now 1,710 ms
// beside 1,500 ms (1.14 times; processor time 1,330 ms beside 1,300 ms).
// Elsewhere the entry goes through libarchive's disk writer (`disk`, its working folder the extraction folder,
// see ExtractWorkingFolder) under a temporary name beside its final place (".coffrel-<pid>-<n>.part" in the
// same folder), renamed when whole. Either way the file gets the entry's times, permissions 0644 under the
// umask, and the folders on its way are made as needed.
class ExtractFileWriter {
public:
    ExtractFileWriter(archive* disk, const QString& folder);  // folder: the absolute extraction folder
    ~ExtractFileWriter();
    ExtractFileWriter(const ExtractFileWriter&) = delete;
    ExtractFileWriter& operator=(const ExtractFileWriter&) = delete;
    // Starts entry `e` for its final name `clean` (relative to the folder, "/" separators); false with `why`.
    bool begin(archive_entry* e, const QString& clean, QString& why);
    bool write(const void* buf, size_t size, qint64 offset, QString& why);
    // Ends the entry: `bytes` is what was read for it. False (the temporary file removed) with `why`.
    bool commit(qint64 bytes, QString& why);
    // Drops the entry begun, if any.
    void discard();
    bool active() const { return !m_temp.isEmpty() || m_file >= 0; }

private:
    // A name below the folder as the calls take it with dirFd(): relative to the folder held open, or whole.
    QByteArray nameAt(const QString& relative) const;
    int dirFd() const;
    // The folder `sub` below the extraction folder (made when missing), opened O_PATH; -1 with `why`.
    int folderAt(const QString& sub, QString& why);
    bool beginUnnamed(archive_entry* e, const QString& clean, QString& why);
    bool commitUnnamed(qint64 bytes, QString& why);
    archive* m_disk;
    QString m_folder, m_temp, m_final, m_name;
    int m_dir = -1;  // the folder, opened O_PATH; -1 when it could not be
    // The entry being written as an unnamed file: its descriptor, its folder's and its name there.
    int m_file = -1, m_parent = -1;
    QByteArray m_leaf;
    bool m_setTimes = false;
    struct Stamp {
        qint64 sec = 0;
        long nsec = 0;
    };
    Stamp m_times[2];  // access, modification
    bool m_noUnnamed = false;  // the file system makes no unnamed files: libarchive's writer for every entry
    unsigned m_mode = 0644;    // 0644 under the umask
    QHash<QString, int> m_folders;  // folders opened below the extraction folder
};

// Extracts every entry of the archive into `folder` (emptied first; below the program folder's "tmp/"): each
// file through ExtractFileWriter, at most limitBytes (0: extractLimitBytes()) by declared and by unpacked size.
// Any failure (a failed write, the limit, a damaged archive) empties the folder again, with `why` set.
ExtractResult extractArchiveEx(const QString& archive, const QString& folder, const QString& password = QString(),
                               qint64 limitBytes = 0);
}  // namespace coffrel

// Extracts every entry of `archive` into `folder`, which must lie inside the program folder's "tmp/" (and
// not be that folder itself); the folder is emptied first. `kind` ("zip" or another) is informational:
// libarchive recognises the format itself. True when the archive was read to its end.
bool extractArchive(const QString& archive, const QString& folder, const QString& kind = QString());

// The clipboard's file list (text/uri-list of local files).
bool clipboardHasFiles();
int getClipboardFiles(QStringList& names);
namespace coffrel {
// The local file paths of a file list, in order.
QStringList filesOfMimeData(const QMimeData* data);
}  // namespace coffrel

namespace coffrel {
// The temporary file an archive held in memory is written to: the title (made a plain file name) and the
// type in the temporary folder's "tmpfile/".
QString archiveTempFile(const QString& title, const QString& fileType);
}  // namespace coffrel
// Opens the folder reading window on `path` as manager (modal, ReadingWindows in ui/UiWindows.h); returns when it
// closes.
void showFolderWindow(const QString& path, qint32 wallpaperId);
// Opens the archive reading window on the archive file (modal, ReadingWindows).
void showArchiveWindow(const QString& path, qint32 wallpaperId, bool isManager);
// Writes the archive bytes to a temporary file and opens it in the archive reading window; false when the
// file could not be written.
bool showArchiveData(const QByteArray& bytes, const QString& title, const QString& fileType, qint32 wallpaperId);
