#pragma once
// Low-level file and folder operations with the safety rules the program keeps on Linux: a rename never
// replaces a file unless asked to, a replacement happens in one step (the old file survives a failure),
// and a folder walk never follows a symbolic link out of the folder.
#include <QByteArray>
#include <QString>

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
// Reads a regular file whole into data: a FIFO, socket, device or folder is never opened (opening a FIFO waits
// for a writer, a device never ends), and the read stops at the size the file had when it was opened, so a
// file that grows meanwhile cannot make it run on. False, with why set (the path and its kind named), when the
// path is no regular file or cannot be read; an empty file reads as empty data.
bool readRegularFile(const QString& path, QByteArray& data, QString* why = nullptr);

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
}  // namespace coffrel::fileops
