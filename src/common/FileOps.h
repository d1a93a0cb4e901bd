#pragma once
// Low-level file and folder operations with the safety rules the program keeps on Linux: a rename never
// replaces a file unless asked to, a replacement happens in one step (the old file survives a failure),
// and a folder walk never follows a symbolic link out of the folder. A name handed to any operation is the
// name of one file: "*", "?" and "[" are ordinary characters of it. Only filesMatching reads a pattern.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QFile;

namespace coffrel::fileops {
// Renames from to to; fails when to exists (also for folders). Works across file systems.
bool moveNoReplace(const QString& from, const QString& to);
// Renames a file from to to, replacing a file to in one step. Works across file systems.
bool moveReplace(const QString& from, const QString& to);
// Copies a file; with overwrite an existing to is replaced in one step, without it the copy fails.
bool copyFile(const QString& from, const QString& to, bool overwrite);
// Copies the folder from with its contents to the folder to (created when missing).
bool copyTree(const QString& from, const QString& to, bool overwrite);
// Removes a folder with its contents; links are removed, never followed. Without force, read-only files (no
// write bit for their owner) are kept (and the result is false). True when the folder is gone.
bool removeTree(const QString& path, bool force);
// Removes everything inside a folder except the entry named keep.
bool emptyFolder(const QString& path, const QString& keep);
// Writes data to a temporary file beside path and renames it over path.
bool writeAtomic(const QString& path, const QByteArray& data);
// What a path names when it is no regular file ("命名管道", "套接字", "字符设备", "块设备", "文件夹"), for messages;
// empty for a regular file (links followed) or a path that is not there.
QString notRegularKind(const QString& path);
// False when the folder's listing names only regular files and folders (the kinds it names, with no look at
// each entry: a look at each of an import's files to find the FIFOs among them took 3 ms of a 52 ms import of
// 2,000 files of 100 bytes, load 20); true when it names anything else, a link among them, or cannot tell.
bool mayHoldOtherKinds(const QString& folder);
// Reads a regular file whole into data: a FIFO, socket, device or folder is never opened (opening a FIFO waits
// for a writer, a device never ends), and the read stops at the size the file had when it was opened, so a
// file that grows meanwhile cannot make it run on. False, with why set (the path and its kind named), when the
// path is no regular file or cannot be read; an empty file reads as empty data.
// With maxBytes 0 or more, a file larger than that is refused before anything is read (why: its size and the
// limit, in MB).
bool readRegularFile(const QString& path, QByteArray& data, QString* why = nullptr, qint64 maxBytes = -1);
// readRegularFile of a path the caller found a regular file, no link, a moment ago (its lstat): it is opened
// without a look first (and not through a link put in its place meanwhile), and what was opened is checked the
// same way. With dirFd, an open descriptor of the file's folder, it is opened by its name there. A look walks
// the whole path: an import of small files looked at each file three times before (see
// ctreebook_import.cpp, prepareLooked).
bool readLookedAtFile(const QString& path, QByteArray& data, QString* why = nullptr, int dirFd = -1);
// The largest picture file the program reads: pictures are read whole, so a larger one is refused by size.
inline constexpr qint64 kMaxPictureFileBytes = qint64(512) << 20;
// readRegularFile bounded by kMaxPictureFileBytes: the one way a picture file is read whole.
bool readPictureFile(const QString& path, QByteArray& data, QString* why = nullptr);
// The same checks for a reader that streams: the regular file opened for reading (never a FIFO, device or
// folder; with maxBytes 0 or more, no file larger than that), or null with why set.
std::unique_ptr<QFile> openRegularFile(const QString& path, qint64 maxBytes = -1, QString* why = nullptr);

// A regular file read piece by piece, as readRegularFile reads it whole: never a FIFO, socket, device or folder,
// and never past the size the file had when it was opened.
class RegularFileReader {
public:
    RegularFileReader() = default;
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;
    ~RegularFileReader() { close(); }
    // False, with why set as readRegularFile sets it, when the path is no regular file or cannot be opened.
    bool open(const QString& path, QString* why = nullptr);
    // Up to max bytes into buf: their number, 0 at the end, -1 on a read error (why set).
    qint64 read(char* buf, qint64 max, QString* why = nullptr);
    // Back to the first byte.
    bool rewind();
    void close();
    // The size when opened (less when the file was cut short meanwhile and the read came to its end).
    qint64 size() const { return m_size; }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_at = 0;
};
// Moves a file or folder to the desktop's trash (the freedesktop.org trash of its file system, else the home trash);
// false, with nothing moved, when there is no trash to take it (a file system without one, no home trash folder
// that can be made). Every trash move of the program goes through here.
bool moveToTrash(const QString& path);
// The files and folders a pattern names: its last part may hold "*" (any run) and "?" (any one character), matched
// in its folder (the current one for a bare pattern), case-sensitively, hidden names included, in name order;
// the folder part is taken as it stands. The one function that reads a name as a pattern: callers that mean a
// pattern say so by calling it.
QStringList filesMatching(const QString& pattern);
// Why the text cannot be one new file or folder name, empty when it can: "/" ("新名称含有路径分隔符"), NUL or
// another control character, empty, "." or "..", more than 255 bytes ("名称太长"). "\" is a character of a Linux
// name like any other. Every place that makes a new name from what the user typed asks this before the name
// touches the disk.
QString newNameProblem(const QString& name);
// The same for a new title of a library entry or category, which also holds no "\": a library's category paths
// (and the old system's names) take it as a separator.
QString newTitleProblem(const QString& title);
// The system's text for the last failed call (errno), for messages that say why.
QString lastSystemError();
}  // namespace coffrel::fileops
