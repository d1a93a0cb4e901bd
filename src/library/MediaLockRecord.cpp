/*
 * Keeps the record as one JSON array that is read whole for each lookup and written whole for each
 * change. Lookups parse the file without taking the lock, while put and remove hand an edit to
 * change, which loads, edits and saves with the lock held. The cleaned absolute path is the key on
 * both sides, so a put replaces what was stored under it.
 */
#include "library/MediaLockRecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <functional>

#include "common/AppGlobals.h"

namespace coffrel::library {

namespace {
// Works on the text alone: "/a/b/../c.mp4" becomes "/a/c.mp4", but symbolic links are not
// resolved, so two names of one file are two keys.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QList<MediaLockEntry> load()
{
    QList<MediaLockEntry> out;
    QFile f(MediaLockRecord::fileName());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QJsonArray all = QJsonDocument::fromJson(f.readAll()).array();
    for (const QJsonValue& v : all) {
        const QJsonObject o = v.toObject();
        MediaLockEntry e;
        e.path = o.value(QLatin1String("path")).toString();
        e.size = qint64(o.value(QLatin1String("size")).toDouble());
        // Device and inode travel as decimal text because a JSON number is read as a double, exact
        // only up to 2^53, and these may use all 64 bits.
        e.dev = o.value(QLatin1String("dev")).toString().toULongLong();
        e.ino = o.value(QLatin1String("ino")).toString().toULongLong();
        e.lockHash = o.value(QLatin1String("hash")).toString().toLatin1();
        // An entry without a path or hash is skipped, so the next change writes the record without
        // it.
        if (!e.path.isEmpty() && !e.lockHash.isEmpty())
            out.append(e);
    }
    return out;
}

bool save(const QList<MediaLockEntry>& entries)
{
    QJsonArray all;
    for (const MediaLockEntry& e : entries)
        all.append(QJsonObject{{QLatin1String("path"), e.path},
                               {QLatin1String("size"), double(e.size)},
                               {QLatin1String("dev"), QString::number(e.dev)},
                               {QLatin1String("ino"), QString::number(e.ino)},
                               {QLatin1String("hash"), QString::fromLatin1(e.lockHash)}});
    QSaveFile f(MediaLockRecord::fileName());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Set on QSaveFile's temporary file before any byte goes in, so the contents are not readable
    // by others meanwhile.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(all).toJson(QJsonDocument::Compact);
    // After a short write commit is not reached, and the previous record stays as it was.
    return f.write(bytes) == bytes.size() && f.commit();
}

// Read, change and write the record under a lock of its own, so two programs never lose each other's entries.
bool change(const std::function<void(QList<MediaLockEntry>&)>& edit)
{
    // The lock sits on a file beside the record because commit renames a new file over the record,
    // and a lock on the replaced file would no longer keep others out.
    const QByteArray lockName = QFile::encodeName(MediaLockRecord::fileName() + QStringLiteral(".lock"));
    const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::flock(fd, LOCK_EX);
    QList<MediaLockEntry> entries = load();
    edit(entries);
    const bool ok = save(entries);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}
}  // namespace

QString MediaLockRecord::fileName()
{
    return appFolder + QStringLiteral("medialocks.json");
}

QByteArray MediaLockRecord::hashOf(const QByteArray& lockBlock)
{
    return QCryptographicHash::hash(lockBlock, QCryptographicHash::Sha256).toHex();
}

std::optional<MediaLockEntry> MediaLockRecord::find(const QString& path)
{
    const QString key = absolute(path);
    for (const MediaLockEntry& e : load())
        if (e.path == key)
            return e;
    return std::nullopt;
}

bool MediaLockRecord::put(const MediaLockEntry& in)
{
    MediaLockEntry e = in;
    e.path = absolute(in.path);
    return change([&](QList<MediaLockEntry>& all) {
        all.removeIf([&](const MediaLockEntry& x) { return x.path == e.path; });
        all.append(e);
    });
}

bool MediaLockRecord::remove(const QString& path)
{
    const QString key = absolute(path);
    // The result tells whether the record was written, not whether the path was in it.
    return change(
        [&](QList<MediaLockEntry>& all) { all.removeIf([&](const MediaLockEntry& x) { return x.path == key; }); });
}

}  // namespace coffrel::library
