#pragma once
// Media files kept outside the library: the library holds a file's first bytes (its head) and its path, and
// the file on disk carries a lock block of random bytes in place of its head. Restoring writes the head back;
// a restored file is queued and locked again before its library closes or another one opens.
//
// The path comes from the library file, which may have been made elsewhere: a file is written only when this
// user's own import locked it on this machine (the local record, MediaLockRecord), it is still the same file
// (device, inode, size) and its head is what it should be (the lock block recorded, or the stored head when
// it is restored). Everything else is refused with the reason and the file is left untouched.
#include <QList>
#include <QString>

namespace coffrel::library {

class ContentCodec;
class LibraryTables;

class MediaLock {
public:
    MediaLock(LibraryTables& tables, ContentCodec& codec) : m_tables(tables), m_codec(codec) {}

    // Locks id's file again (a fresh lock block over its head); false with the reason in why.
    bool lock(qint32 id, QString* why = nullptr);
    // Locks a file just imported as entry id and records it; false (file untouched) with the reason.
    bool lockImported(qint32 id, const QString& path, QString* why = nullptr);
    // Writes the stored head back; the path, empty (reason in why) when it was not written. Queued for
    // locking again unless noAgain.
    QString restore(qint32 id, bool noAgain, QString* why = nullptr);
    void queue(qint32 id) { m_queue.append(id); }
    // Locks every queued file again (failures do not stop the others), then empties the queue.
    void relockQueued();
    const QList<qint32>& queued() const { return m_queue; }
    // Before its entry goes or its stored head is replaced: out of the queue, and the true head back on a
    // file this user locked. True also when there is nothing of ours to give back; false (why) only when our
    // locked file could not be written, since the stored head is its only copy.
    bool giveHeadBack(qint32 id, QString* why = nullptr);
    // The local record forgets id's file (its entry is gone).
    void forget(qint32 id);

    // The file of id as recorded in the library; empty when none.
    QString fileName(qint32 id);
    // A file that an import of this user keeps locked now (its head is a lock block).
    static bool isLockedFile(const QString& path);
    // A file locked by an entry of this library: that entry's id, else 0.
    qint32 entryOfFile(const QString& FName);
    // Whether any entry of this library keeps its file outside (entryOfFile is 0 for every file when not).
    bool anyKeptOutside();
    // The recorded size of id's file; when none is recorded, its length on disk, which is then recorded.
    qint32 fileSize(qint32 id);

private:
    enum class Outcome { Written, Nothing, Refused, Failed };
    // The head back on disk (Nothing: it is there already or nothing of ours is there).
    Outcome writeHead(qint32 id, QString* why);
    // The media file of id as the library names it; empty when id is no media entry.
    QString mediaPath(qint32 id);

    LibraryTables& m_tables;
    ContentCodec& m_codec;
    QList<qint32> m_queue;
};

}  // namespace coffrel::library
