#pragma once
// The local record of the media files this user's imports locked on this machine, kept in the program folder
// ("medialocks.json"), never in a library: a library file names its media files by path, and a library made
// elsewhere could name any file. A file is written by a restore or a lock only while it is in this record
// under its path, with the same device, inode and size, and its head is what the record expects.
#include <QByteArray>
#include <QString>
#include <optional>

namespace coffrel::library {

struct MediaLockEntry {
    QString path;  // absolute
    qint64 size = 0;
    quint64 dev = 0, ino = 0;
    QByteArray lockHash;  // SHA-256 of the lock block last written over the head (hex)
};

class MediaLockRecord {
public:
    // The record's file in the program folder.
    static QString fileName();
    static QByteArray hashOf(const QByteArray& lockBlock);
    // The entry of a path (made absolute), if any.
    static std::optional<MediaLockEntry> find(const QString& path);
    // Adds or replaces the entry of e.path; false when the record could not be written.
    static bool put(const MediaLockEntry& e);
    static bool remove(const QString& path);
};

}  // namespace coffrel::library
