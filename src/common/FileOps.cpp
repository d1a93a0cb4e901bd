/*
 * Moves, copies, deletes, reads and names files through a mix of POSIX calls and Qt classes. Moves
 * try a plain rename first and fall back to copy and delete when errno says that the two paths lie
 * on different file systems. Copies go through a temporary file beside the target, so the target
 * name appears with its contents complete. The whole-file and streaming readers share one opening
 * step that checks the descriptor it got, not just the path. Failures come back as a false, null
 * or -1 result, and the readers can also give a text for the user.
 */
#include "common/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace coffrel::fileops {

namespace {

QByteArray native(const QString& p)
{
    return QFile::encodeName(p);
}

// Uses lstat, so a link whose target is gone still counts as taking up the name.
bool lexists(const QString& p)
{
    struct stat st;
    return ::lstat(native(p).constData(), &st) == 0;
}

// A link to a folder is not a folder here. The recursive functions rely on this to stay inside the
// tree they were given.
bool isRealDir(const QString& p)
{
    struct stat st;
    return ::lstat(native(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// rename(2) that refuses to replace; errno tells why it failed.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = native(from), t = native(to);
#ifdef RENAME_NOREPLACE
    // The kernel checks the target and renames in one step, so no other process can create the
    // name in between.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These three codes mean that the kernel or file system does not support the flag, so the
    // fallback below is tried. Other codes are the real answer, and errno is left as it is because
    // moveNoReplace looks for EXDEV in it.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // A file system without the flag: a hard link is made only when the name is free.
    if (!isRealDir(from)) {
        // link fails with EEXIST when the name is taken, which makes the check and the creation
        // one step. Until the unlink the file has both names.
        if (::link(f.constData(), t.constData()) == 0) {
            ::unlink(f.constData());
            return true;
        }
        // Both answers are final. Other errors, such as a file system without hard links, go on to
        // the look-and-rename below, which folders take as well because they cannot be hard
        // linked.
        if (errno == EEXIST || errno == EXDEV)
            return false;
    }
    if (lexists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

// The temporary file is made in the target's folder so that the final rename stays within one file
// system. On the early returns QTemporaryFile deletes it by itself, and an existing target is
// untouched.
bool copyInto(const QString& from, const QString& to, bool replace)
{
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo dest(to);
    QTemporaryFile tmp(dest.absolutePath() + QStringLiteral("/.") + dest.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return false;
    QByteArray buf;
    for (;;) {
        // Reads blocks of 1 MiB (1 << 20 = 1048576 bytes), so memory use does not grow with the
        // file.
        buf = src.read(1 << 20);
        if (buf.isEmpty())
            break;
        if (tmp.write(buf) != buf.size())
            return false;
    }
    // An empty block means either the end or a read error, and only error() tells them apart. The
    // flush brings out write errors, such as a full disk, before the target name is touched.
    if (src.error() != QFileDevice::NoError || !tmp.flush())
        return false;
    // A temporary file is created private to its owner. The source's permissions are set before
    // the rename, so the target does not show up under its name with the wrong ones.
    tmp.setPermissions(src.permissions());
    tmp.close();
    const bool ok = replace ? ::rename(native(tmp.fileName()).constData(), native(to).constData()) == 0
                            : renameNoReplace(tmp.fileName(), to);
    // After the rename the temporary name no longer belongs to this copy, so the automatic removal
    // is switched off.
    if (ok)
        tmp.setAutoRemove(false);
    return ok;
}

}  // namespace

bool moveNoReplace(const QString& from, const QString& to)
{
    // A missing source fails the rename itself (ENOENT): it is not looked up before, one path look-up less a file.
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (renameNoReplace(from, to))
        return true;
    // errno must still be the one from the rename, so it is tested before the lstat calls, which
    // may change it.
    if (errno != EXDEV || !lexists(from) || lexists(to))
        return false;
    // The target was absent a moment ago, so when the copy fails the partial tree is removed again
    // and the source is kept. The source is deleted after a copy that reported success.
    if (isRealDir(from)) {
        if (!copyTree(from, to, false)) {
            removeTree(to, true);
            return false;
        }
        return removeTree(from, true);
    }
    if (!copyInto(from, to, false))
        return false;
    // When this removal fails the result is false although the copy already stands under the new
    // name, so both files exist.
    return QFile::remove(from);
}

bool moveReplace(const QString& from, const QString& to)
{
    // Folders are refused on both sides. A link to a folder passes as a target, and the rename
    // replaces the link itself, not the folder it points to.
    if (from.isEmpty() || to.isEmpty() || !lexists(from) || isRealDir(from) || isRealDir(to))
        return false;
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    if (!copyInto(from, to, true))
        return false;
    return QFile::remove(from);
}

bool copyFile(const QString& from, const QString& to, bool overwrite)
{
    const QFileInfo src(from);
    if (!src.isFile() || to.isEmpty())
        return false;
    const QFileInfo dst(to);
    // exists() follows links and is false for a broken one, so isSymLink() is asked too. Otherwise
    // a broken link would pass for a free name.
    if (dst.exists() || dst.isSymLink()) {
        if (!overwrite || dst.isDir())
            return false;
        // Canonical paths resolve links, so this also catches a target that is a link to the
        // source. Replacing that link would turn it into a second copy.
        if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
            return true;  // the file onto itself: nothing to do
    }
    return copyInto(from, to, overwrite);
}

bool copyTree(const QString& from, const QString& to, bool overwrite)
{
    if (!isRealDir(from))
        return false;
    const QString srcCanon = QFileInfo(from).canonicalFilePath();
    if (!QDir().mkpath(to))
        return false;
    // Taken after mkpath, because the canonical path of a folder that does not exist is empty. The
    // added "/" in the test matters: for source /a/b it stops /a/b/c but lets the sibling /a/bc
    // through.
    const QString dstCanon = QFileInfo(to).canonicalFilePath();
    if (dstCanon == srcCanon || dstCanon.startsWith(srcCanon + QLatin1Char('/')))
        return false;  // a folder copied into itself would never end
    bool ok = true;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        // In these updates ok stands on the right of &&, so the remaining entries are still copied
        // after one has failed. The result is then false, with the rest of the tree in place.
        if (fi.isDir() && !fi.isSymLink())
            ok = copyTree(fi.filePath(), target, overwrite) && ok;
        else if (fi.isFile())
            ok = copyFile(fi.filePath(), target, overwrite) && ok;
    }
    return ok;
}

bool removeTree(const QString& path, bool force)
{
    if (!isRealDir(path))
        return false;
    // Listing a folder needs its read bit, and deleting entries in it needs write and execute, so
    // force gives the owner all three before the listing is made.
    if (force)
        QFile::setPermissions(
            path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    bool ok = true;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        // isDir() follows links, so a link to a folder has to be excluded here. It is unlinked
        // below, and its target keeps its contents.
        if (fi.isDir() && !fi.isSymLink()) {
            ok = removeTree(fi.filePath(), force) && ok;
        } else if (!force && !fi.isSymLink() && !(fi.permissions() & QFileDevice::WriteOwner)) {
            ok = false;
        } else {
            ok = (::unlink(native(fi.filePath()).constData()) == 0) && ok;
        }
    }
    // Something was kept or could not be deleted, so the folder cannot be empty and rmdir is not
    // tried.
    if (!ok)
        return false;
    return ::rmdir(native(path).constData()) == 0;
}

// keep is compared with the names directly inside path, exactly and with case. An entry of that
// name deeper down is deleted with its subfolder, and the subfolders are removed with force,
// read-only files included.
bool emptyFolder(const QString& path, const QString& keep)
{
    if (!isRealDir(path))
        return false;
    bool ok = true;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.fileName() == keep)
            continue;
        if (fi.isDir() && !fi.isSymLink())
            ok = removeTree(fi.filePath(), true) && ok;
        else
            ok = (::unlink(native(fi.filePath()).constData()) == 0) && ok;
    }
    return ok;
}

bool writeAtomic(const QString& path, const QByteArray& data)
{
    if (path.isEmpty() || isRealDir(path))
        return false;
    // QSaveFile collects the data in a temporary file, and commit() puts it under the real name.
    // Leaving without a commit keeps the old contents.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

namespace {
// The empty text for a regular file doubles as "nothing to report" for notRegularKind. openRegular
// puts the other names in brackets in its messages.
QString kindOfMode(mode_t m)
{
    if (S_ISREG(m))
        return {};
    if (S_ISFIFO(m))
        return QStringLiteral("命名管道");
    if (S_ISSOCK(m))
        return QStringLiteral("套接字");
    if (S_ISCHR(m))
        return QStringLiteral("字符设备");
    if (S_ISBLK(m))
        return QStringLiteral("块设备");
    if (S_ISDIR(m))
        return QStringLiteral("文件夹");
    return QStringLiteral("特殊文件");
}
}  // namespace

QString notRegularKind(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return kindOfMode(st.st_mode);
}

bool mayHoldOtherKinds(const QString& folder)
{
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be listed gives the cautious answer, so the caller still looks at the
    // entries.
    if (!d)
        return true;
    bool other = false;
    while (const struct dirent* e = ::readdir(d)) {
        if (e->d_type == DT_REG || e->d_type == DT_DIR)
            continue;
        // "." and ".." usually come as DT_DIR and are skipped above. Where the file system gives
        // no types they arrive here, and without this test an empty folder would count as holding
        // other kinds.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        other = true;  // DT_UNKNOWN too: the file system names no kinds
        break;
    }
    ::closedir(d);
    return other;
}

namespace {
QString tooLarge(const QString& path, qint64 size, qint64 maxBytes)
{
    // The shift by 20 gives whole MB, rounded down: 629145600 >> 20 = 600. arg() works on the
    // literal before the path is joined on, so a "%1" in a file name stays as it is.
    return path + QStringLiteral(" 太大 (%1 MB, 最多 %2 MB)").arg(size >> 20).arg(maxBytes >> 20);
}

// The path opened for reading when it is a regular file within maxBytes (-1: any size); -1 with why set else.
// looked: the caller found it a regular file, no link, a moment ago: it is opened without looking again (and
// not through a link put in its place meanwhile); by its name in the folder dirFd when that is given.
int openRegular(const QString& path, qint64 maxBytes, struct stat& st, QString* why, bool looked = false,
                int dirFd = -1)
{
    auto refuse = [&](const QString& text) {
        if (why)
            *why = text;
        return -1;
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("没有文件名"));
    const QByteArray native = QFile::encodeName(path);
    if (!looked) {
        // This look comes before the open so that a FIFO or device is refused without being
        // touched, and so that a missing file gets its own message.
        if (::stat(native.constData(), &st) != 0)
            return refuse(path + QStringLiteral(" 不存在"));
        if (!S_ISREG(st.st_mode))
            return refuse(path + QStringLiteral(" 不是普通文件 (") + kindOfMode(st.st_mode) + QStringLiteral(")"));
        if (maxBytes >= 0 && st.st_size > maxBytes)
            return refuse(tooLarge(path, st.st_size, maxBytes));
    }
    // Without O_NONBLOCK a FIFO put in its place since the look would hold the open until a writer comes.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (looked ? O_NOFOLLOW : 0);
    // For the openat call only the part after the last "/" is used: "/a/b/c.txt" gives "c.txt". A
    // path without "/" is used whole, as lastIndexOf returns -1 and mid starts at 0.
    const int fd = looked && dirFd >= 0
                       ? ::openat(dirFd, QFile::encodeName(path.mid(path.lastIndexOf(u'/') + 1)).constData(), flags)
                       : ::open(native.constData(), flags);
    if (fd < 0)
        return refuse(path + QStringLiteral(" 不能打开"));
    // fstat asks about the file that was really opened, so the answer holds even when the name was
    // given to something else after the look.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(path + QStringLiteral(" 不是普通文件 (") + kindOfMode(st.st_mode) + QStringLiteral(")"));
    }
    // Checked again on the open file, which may have grown or been exchanged since the look. With
    // looked set this is the first size check.
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        ::close(fd);
        return refuse(tooLarge(path, st.st_size, maxBytes));
    }
    return fd;
}
}  // namespace

namespace {
bool readWhole(const QString& path, QByteArray& data, QString* why, qint64 maxBytes, bool looked, int dirFd = -1)
{
    struct stat st;
    const int fd = openRegular(path, maxBytes, st, why, looked, dirFd);
    if (fd < 0)
        return false;
    // The size from the open descriptor fixes how much is read. The buffer starts uninitialised,
    // so the truncate after the loop must cut off whatever was not filled.
    QByteArray out(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        // read may deliver less than asked for, so the loop goes on from the bytes already there.
        // An interrupted call is simply repeated.
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            if (why)
                *why = path + QStringLiteral(" 读取出错");
            return false;
        }
        if (n == 0)
            break;  // the file was cut short meanwhile
        got += n;
    }
    ::close(fd);
    out.truncate(got);
    // data is assigned only at this point, so after a failure the caller still has its old
    // contents.
    data = std::move(out);
    return true;
}
}  // namespace

bool readRegularFile(const QString& path, QByteArray& data, QString* why, qint64 maxBytes)
{
    return readWhole(path, data, why, maxBytes, false);
}

bool readLookedAtFile(const QString& path, QByteArray& data, QString* why, int dirFd)
{
    return readWhole(path, data, why, -1, true, dirFd);
}

bool readPictureFile(const QString& path, QByteArray& data, QString* why)
{
    return readRegularFile(path, data, why, kMaxPictureFileBytes);
}

std::unique_ptr<QFile> openRegularFile(const QString& path, qint64 maxBytes, QString* why)
{
    struct stat st;
    const int fd = openRegular(path, maxBytes, st, why);
    if (fd < 0)
        return nullptr;
    // A regular file never blocks; the flag goes so reads behave as on any file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto f = std::make_unique<QFile>(path);
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds. When it fails, the
    // descriptor still has to be closed here.
    if (!f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = path + QStringLiteral(" 不能打开");
        return nullptr;
    }
    return f;
}

bool RegularFileReader::open(const QString& path, QString* why)
{
    // Lets one reader be used for several files in turn: the descriptor of the previous one is
    // released first.
    close();
    m_path = path;
    struct stat st;
    m_fd = openRegular(path, -1, st, why);
    m_size = m_fd >= 0 ? qint64(st.st_size) : 0;
    m_at = 0;
    return m_fd >= 0;
}

qint64 RegularFileReader::read(char* buf, qint64 max, QString* why)
{
    if (m_fd < 0)
        return -1;
    // Caps the request at what is left of the size taken at opening. With size 10, position 8 and
    // max 4 this gives 2, and at position 10 it gives 0, the end mark.
    max = std::min(max, m_size - m_at);
    qint64 got = 0;
    while (got < max) {
        const ssize_t n = ::read(m_fd, buf + got, size_t(max - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (why)
                *why = m_path + QStringLiteral(" 读取出错");
            return -1;
        }
        if (n == 0) {
            // Lowering m_size to the bytes really found makes the next read return 0 and size()
            // report the shorter length.
            m_size = m_at + got;  // the file was cut short meanwhile
            break;
        }
        got += n;
    }
    m_at += got;
    return got;
}

// m_size is left alone, so a file found shorter in an earlier pass keeps that shorter length in
// the next.
bool RegularFileReader::rewind()
{
    if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
    m_at = 0;
    return true;
}

void RegularFileReader::close()
{
    // May be called again at no cost, as open and the destructor do: m_fd is -1 after the first
    // time.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_at = 0;
    m_size = 0;
}

bool moveToTrash(const QString& path)
{
    // Qt 6.4 takes the current folder for the trash when it cannot find or make one: the file would land in
    // "./files". The home trash ($XDG_DATA_HOME/Trash, one folder of mode 0700 made in a data folder that exists,
    // as the trash itself is made) is made sure of first; without it there is no trash at all.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || path.isEmpty())
        return false;
    const QString home = data + QStringLiteral("/Trash");
    // The second isRealDir covers another process making the folder between the first test and
    // mkdir. A link named Trash is refused, since lstat does not see a folder there.
    if (!isRealDir(home) && ::mkdir(native(home).constData(), 0700) != 0 && !isRealDir(home))
        return false;
    return QFile::moveToTrash(path);
}

QStringList filesMatching(const QString& pattern)
{
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString last = pattern.mid(slash + 1);
    if (last.isEmpty())
        return {};
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : pattern.left(slash));
    QDir dir(folder);
    QStringList out;
    for (const QString& n : dir.entryList({last}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                      QDir::NoDotAndDotDot | QDir::CaseSensitive,
                                          QDir::Name))
        out.append(slash < 0 ? n : (slash == 0 ? QStringLiteral("/") : folder + QLatin1Char('/')) + n);
    return out;
}

// The checks run in a fixed order and the first problem found is the one reported. The length
// limit counts encoded bytes, not characters: 85 units can take at most 255 bytes and pass
// unmeasured, while from 86 on the name is encoded and counted.
QString newNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("新名称为空");
    bool control = false;
    for (QChar c : name) {
        if (c == QLatin1Char('/'))
            return QStringLiteral("新名称含有路径分隔符");
        // Only noted here, so that a "/" later in the name is still the problem reported. The
        // range 0x80 to 0x9f holds the second block of control characters.
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0);
    }
    if (control)
        return QStringLiteral("新名称含有控制字符");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("新名称不能是“.”或“..”");
    // A UTF-16 unit takes at most 3 bytes in UTF-8: a short name is not encoded to be measured.
    if (name.size() * 3 > 255 && QFile::encodeName(name).size() > 255)
        return QStringLiteral("名称太长");
    return {};
}

QString newTitleProblem(const QString& title)
{
    if (title.contains(QLatin1Char('\\')))
        return QStringLiteral("新名称含有路径分隔符");
    return newNameProblem(title);
}

// Reads errno as it stands, so it must be called right after the failed call, before another one
// can change it.
QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace coffrel::fileops
