#pragma once
// Media files kept outside the library: the library holds a file's first bytes (its head) and its path, and
// the file on disk carries a lock block of random bytes in place of its head. Restoring writes the head back;
// a restored file is queued and locked again before its library closes or another one opens. Only the file
// that was imported (same path, same length) is ever written.
#include <QList>
#include <QString>

namespace coffrel::library {

class ContentCodec;
class LibraryTables;

class MediaLock {
public:
    MediaLock(LibraryTables& tables, ContentCodec& codec) : m_tables(tables), m_codec(codec) {}

    // Overwrites the first 4096 bytes of id's file with the lock block (a 0, then random bytes).
    bool lock(qint32 id);
    // Writes the stored head back; the path, empty when it could not be written. Queued for locking again
    // unless noAgain.
    QString restore(qint32 id, bool noAgain);
    void queue(qint32 id) { m_queue.append(id); }
    // Locks every queued file again (failures do not stop the others), then empties the queue.
    void relockQueued();
    const QList<qint32>& queued() const { return m_queue; }
    // Before its entry goes: out of the queue, and the true head back on disk (true when nothing is to give
    // back).
    bool releaseBeforeDelete(qint32 id);

    // The file of id as recorded; empty when none.
    QString fileName(qint32 id);
    // The file of id when it still is the file that was imported (path and size); else empty.
    QString checkedPath(qint32 id, qint64* size = nullptr);
    // The head written back; false when it could not be written.
    bool writeHead(qint32 id, QString* path);
    // A file locked by an entry of this library: that entry's id, else 0.
    qint32 entryOfFile(const QString& FName);
    // The recorded size of id's file; when none is recorded, its length on disk, which is then recorded.
    qint32 fileSize(qint32 id);

private:
    LibraryTables& m_tables;
    ContentCodec& m_codec;
    QList<qint32> m_queue;
};

}  // namespace coffrel::library
