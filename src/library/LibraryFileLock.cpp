#include "library/LibraryFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>

namespace coffrel::library {

namespace {
struct Held {
    int fd = -1;
    int users = 0;
};

using Key = QPair<quint64, quint64>;

// Never destroyed: a library object that lives until the program's exit (a static one) still lets go of its
// lock after the other statics are gone.
QHash<Key, Held>& registry()
{
    static auto* held = new QHash<Key, Held>;
    return *held;
}

bool identify(const QString& path, Key& key)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    key = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}
}  // namespace

QString LibraryFileLock::inUseText()
{
    return QStringLiteral("库文件正在被使用");
}

QString LibraryFileLock::acquire(const QString& path)
{
    release();
    Key key;
    if (!identify(path, key))
        return QStringLiteral("文件不存在: ") + path;
    auto& reg = registry();
    auto it = reg.find(key);
    if (it == reg.end()) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("无法打开文件 ") + path;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return inUseText();
        }
        // The name may have been given to another file between the look-up and the open.
        struct stat st;
        if (::fstat(fd, &st) != 0 || quint64(st.st_dev) != key.first || quint64(st.st_ino) != key.second) {
            ::close(fd);
            return inUseText();
        }
        it = reg.insert(key, Held{fd, 0});
    }
    ++it->users;
    m_held = true;
    m_dev = key.first;
    m_ino = key.second;
    return QString();
}

void LibraryFileLock::takeFrom(LibraryFileLock& other)
{
    if (&other == this)
        return;
    release();
    m_held = other.m_held;
    m_dev = other.m_dev;
    m_ino = other.m_ino;
    other.m_held = false;
}

void LibraryFileLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    auto& reg = registry();
    auto it = reg.find({m_dev, m_ino});
    if (it == reg.end())
        return;
    if (--it->users <= 0) {
        ::flock(it->fd, LOCK_UN);
        ::close(it->fd);
        reg.erase(it);
    }
}

bool LibraryFileLock::inUse(const QString& path)
{
    Key key;
    if (!identify(path, key))
        return false;
    if (registry().contains(key))
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);  // closing lets a lock taken just now go again
    return !free;
}

}  // namespace coffrel::library
