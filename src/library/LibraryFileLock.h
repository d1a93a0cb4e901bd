#pragma once
// One process per library file. The first library object of this process that opens a file takes an exclusive
// lock on the file (flock on a descriptor of its own; SQLite's byte-range locks are a different kind and do not
// meet it); further objects of this process share that lock, and a second process is refused until the last
// object here lets go. Files are told apart by device and inode, so two names of one file are one file.
#include <QString>

namespace coffrel::library {

class LibraryFileLock {
public:
    // The message a refused open answers.
    static QString inUseText();

    LibraryFileLock() = default;
    ~LibraryFileLock() { release(); }
    LibraryFileLock(const LibraryFileLock&) = delete;
    LibraryFileLock& operator=(const LibraryFileLock&) = delete;

    // Takes (or shares) the lock of the file at path: empty on success, else the reason. A lock already held
    // by this object is let go first.
    QString acquire(const QString& path);
    void release();
    // Takes over what `other` holds (letting go of its own first); `other` then holds nothing.
    void takeFrom(LibraryFileLock& other);
    bool held() const { return m_held; }

    // Whether any library object, of this process or another, has the file open now.
    static bool inUse(const QString& path);

private:
    bool m_held = false;
    quint64 m_dev = 0, m_ino = 0;
};

}  // namespace coffrel::library
