/*
 * Unpacks an archive through libarchive into a folder below the program's own "tmp/" and opens
 * archives and folders in the reading windows. The extraction loop turns each entry's stored name
 * into text, refuses names that lead out of the folder and anything but plain files and folders,
 * and gives a regular file to a writer in the order begin, write, commit. The writer puts a file
 * under its final name only after its size has been checked. Entry names reach the disk writer as
 * relative paths, so the target must be the process's current folder meanwhile. A run stopped by
 * an error or the size limit leaves the folder empty.
 */
#include "ui/ArchiveExtract.h"

#include <archive.h>
#include <archive_entry.h>

#include <QClipboard>
#include <QDir>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>
#include <memory>

#include "common/AppGlobals.h"
#include "common/Fail.h"
#include "common/cInifile.h"
#include "common/Provided.h"
#include "ui/UiWindows.h"

namespace coffrel {

namespace {
// cleanPath drops a trailing slash, so exactly one is added back. The prefix test in
// extractArchiveEx relies on that slash and compares with an absolute path, so appFolder has to be
// absolute and end in a slash itself.
QString tmpRoot()
{
    return QDir::cleanPath(appFolder + QStringLiteral("tmp")) + QLatin1Char('/');
}

// Lets unique_ptr release the reading handle on every early return.
struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
// The disk writer's counterpart; freeing also closes a handle not closed before.
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};
}  // namespace

// Turns a stored name into a relative path with single slashes: "a\.\b//c.txt" gives "a/b/c.txt".
// Absolute names, names with a colon as second character ("C:x") and names with a ".." part are
// refused; clean is set only when the answer is true.
bool safeArchiveEntryName(const QString& raw, QString& clean)
{
    QString n = raw;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || (n.size() > 1 && n[1] == QLatin1Char(':')))
        return false;
    QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));  // "./x" is "x"
    if (parts.isEmpty())
        return false;
    for (const QString& p : parts)
        if (p == QLatin1String("..") || p.contains(QChar(0)))
            return false;
    clean = parts.join(QLatin1Char('/'));
    return true;
}

// True for "." or "./", whose parts are all dots, and false for "./x". safeArchiveEntryName would
// refuse such a name for having no parts left, so the extraction asks here first and does not list
// the entry as refused.
bool archiveEntryIsItsFolder(const QString& raw)
{
    QString n = raw;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !parts.isEmpty() && parts.count(QStringLiteral(".")) == parts.size();
}

// libarchive's own guard behind the name check. It covers what goes through the disk writer, that
// is folders and named temporary files; unnamed files are guarded by folderAt instead.
int secureExtractFlags()
{
    return ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_SECURE_SYMLINKS;
}

// The old folder is read in the initialiser, before the change. The current folder belongs to the
// whole process, so relative paths in other threads resolve below dir while this object lives.
ExtractWorkingFolder::ExtractWorkingFolder(const QString& dir) : m_old(QDir::currentPath())
{
    m_ok = QDir::setCurrent(dir);
}

ExtractWorkingFolder::~ExtractWorkingFolder()
{
    QDir::setCurrent(m_old);
}

// The title becomes a single folder name: " book " gives "tmp/book/". A title that could name
// another place gives an empty string, which extractArchiveEx refuses as a folder.
QString archiveExtractFolder(const QString& titleIn)
{
    const QString title = titleIn.trimmed();
    if (title.isEmpty() || title == QLatin1String(".") || title == QLatin1String("..") ||
        title.contains(QLatin1Char('/')) || title.contains(QChar(0)))
        return {};
    return tmpRoot() + title + QLatin1Char('/');
}

// The setting is in megabytes. A missing, non-numeric, zero or negative value keeps the default,
// 2048 MB or 2147483648 bytes.
qint64 extractLimitBytes()
{
    constexpr qint64 kDefaultMB = 2048;
    qint64 mb = kDefaultMB;
    if (cInifile* ini = settings()) {
        bool ok = false;
        const qint64 v =
            ini->read(QStringLiteral("系统设置"), QStringLiteral("解压大小上限")).trimmed().toLongLong(&ok);
        if (ok && v > 0)
            mb = v;
    }
    return mb * 1024 * 1024;
}

// UTF-8 is tried first because it rejects most text in other encodings: the bytes D6 D0 are
// invalid there and become "中" as GB18030. A name declared as UTF-8 gets no second reading, and
// without a GB18030 decoder the UTF-8 result stands.
QString archiveNameText(const QByteArray& raw, bool utf8Declared, bool* standIns)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(raw);
    if (utf8.hasError() && !utf8Declared) {
        QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
        if (gb.isValid())
            s = gb(raw);
    }
    // What no decoder could read (Qt's and ICU's replacement characters) and control characters, which no
    // name holds, stand as "?".
    bool replaced = false;
    for (QChar& c : s)
        if (c == QChar::ReplacementCharacter || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = QLatin1Char('?');
            replaced = true;
        }
    if (standIns)
        *standIns = replaced;
    return s;
}

// The count covers all names but only five are listed: seven names give "7", five names and " 等".
// An empty list gives an empty text, so a caller can test for that.
QString standInNamesText(const QStringList& written)
{
    if (written.isEmpty())
        return {};
    constexpr qsizetype kShown = 5;
    QString t = QString::number(written.size()) +
                QStringLiteral(" 个文件名含有控制字符(换行、制表、回车、ESC 等)或无法识别的字节，已用“?”代替写出：") +
                written.mid(0, kShown).join(QStringLiteral(", "));
    if (written.size() > kShown)
        t += QStringLiteral(" 等");
    return t;
}

// Whole megabytes, rounded down. The path is appended after arg() has run, so a "%1" in a file
// name is not taken for a placeholder.
QString extractLimitText(qint64 limitBytes, const QString& archive)
{
    return QStringLiteral("解压内容超过上限 %1 MB，已停止: ").arg(limitBytes / (1024 * 1024)) + archive;
}

namespace {
// libarchive may have no message for an error; the errno it kept is then put into words.
QString diskError(archive* a)
{
    const char* e = archive_error_string(a);
    return e ? QString::fromLocal8Bit(e) : QString::fromLocal8Bit(std::strerror(archive_errno(a)));
}
}  // namespace

namespace {
// An unnamed file is given its name through /proc/self/fd (linkat with AT_EMPTY_PATH needs a privilege).
bool procFdLinks()
{
    // Asked once per process; for a directory, X_OK means that names in it may be looked up.
    static const bool ok = ::access("/proc/self/fd", X_OK) == 0;
    return ok;
}

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}
}  // namespace

ExtractFileWriter::ExtractFileWriter(archive* disk, const QString& folder) : m_disk(disk), m_folder(folder)
{
    // The folder held open: each file's checks and rename go from it, not along the whole path again.
    m_dir = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Without the folder's descriptor or a usable /proc, files go the named temporary way from the
    // start.
    m_noUnnamed = m_dir < 0 || !procFdLinks();
    // The umask can only be read by setting it, so it is set and put straight back. It is
    // process-wide: a file another thread creates in between gets 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // A umask of 077 gives 0600, one of 022 gives 0644.
    m_mode = 0644 & ~unsigned(mask);
}

// discard() comes first, as it still needs m_dir to remove a temporary file. It also uses the disk
// writer, so that handle must outlive this object.
ExtractFileWriter::~ExtractFileWriter()
{
    discard();
    for (int fd : std::as_const(m_folders))
        ::close(fd);
    if (m_dir >= 0)
        ::close(m_dir);
}

// Returns a descriptor for a folder below the target, making missing ones on the way: "a/b" first
// asks for "a", which is opened from m_dir. The descriptor stays the writer's; callers must not
// close it. On failure the answer is -1 and why is filled.
int ExtractFileWriter::folderAt(const QString& sub, QString& why)
{
    if (sub.isEmpty())
        return m_dir;
    if (const auto found = m_folders.constFind(sub); found != m_folders.cend())
        return *found;
    // One descriptor a folder, so many folders are opened again rather than held at once.
    if (m_folders.size() >= 256) {
        // Emptied before the parent is asked for, so the descriptor in "above" is still open when
        // it is used below.
        for (int fd : std::as_const(m_folders))
            ::close(fd);
        m_folders.clear();
    }
    const qsizetype slash = sub.lastIndexOf(QLatin1Char('/'));
    const int above = folderAt(slash >= 0 ? sub.left(slash) : QString(), why);
    if (above < 0)
        return -1;
    const QByteArray name = QFile::encodeName(sub.mid(slash + 1));
    // Never through a link: O_NOFOLLOW opens a link itself, which is no folder.
    auto openHere = [&] { return ::openat(above, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); };
    int fd = openHere();
    // EEXIST means that the name appeared between the two calls; the second open then decides
    // whether it is a folder.
    if (fd < 0 && errno == ENOENT && (::mkdirat(above, name.constData(), 0777) == 0 || errno == EEXIST))
        fd = openHere();
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))) {
        ::close(fd);
        fd = -1;
        // Set after close, which may change errno; the message below reads it.
        errno = ENOTDIR;
    }
    if (fd < 0) {
        why = QStringLiteral("创建文件出错。") + sub + QStringLiteral(": ") + systemReason(errno);
        return -1;
    }
    m_folders.insert(sub, fd);
    return fd;
}

// Opens a file without a name in the folder it will end up in, so the later link stays within one
// file system. Until commitUnnamed nothing is visible, and a crash leaves no remains.
bool ExtractFileWriter::beginUnnamed(archive_entry* e, const QString& clean, QString& why)
{
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const int parent = folderAt(slash >= 0 ? clean.left(slash) : QString(), why);
    if (parent < 0)
        return false;
    const int fd = ::openat(parent, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, m_mode);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            m_noUnnamed = true;  // this file system cannot: the named temporary file from now on
            // begin now takes the named way because the flag is set, so the two cannot call each
            // other endlessly.
            return begin(e, clean, why);
        }
        why = QStringLiteral("创建文件出错。") + clean + QStringLiteral(": ") + systemReason(errno);
        return false;
    }
    m_file = fd;
    // Borrowed from folderAt's store. No other folder may be asked for before the commit, since
    // emptying the store would close it.
    m_parent = parent;
    m_name = clean;
    m_final = m_folder + QLatin1Char('/') + clean;
    m_leaf = QFile::encodeName(clean.mid(slash + 1));
    // The entry's times as the disk writer gives them: the access time, when the entry has none, the time of
    // the extraction.
    m_setTimes = archive_entry_mtime_is_set(e) || archive_entry_atime_is_set(e);
    const qint64 now = qint64(::time(nullptr));
    m_times[0] = archive_entry_atime_is_set(e) ? Stamp{archive_entry_atime(e), archive_entry_atime_nsec(e)} : Stamp{now, 0};
    m_times[1] = archive_entry_mtime_is_set(e) ? Stamp{archive_entry_mtime(e), archive_entry_mtime_nsec(e)} : Stamp{now, 0};
    return true;
}

// Size, permissions and times are settled on the descriptor first and the name comes last, so
// nobody sees an unfinished file under it. Each failure fills why and drops the file.
bool ExtractFileWriter::commitUnnamed(qint64 bytes, QString& why)
{
    const int fd = m_file;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) != bytes) {
        why = QStringLiteral("写文件错误。") + m_name + QStringLiteral(": 写入的大小不对");
        discard();
        return false;
    }
    // The mode given at creation can be narrowed by the system, so it is compared and corrected
    // only when it differs.
    if ((st.st_mode & 07777) != m_mode && ::fchmod(fd, m_mode) != 0) {
        why = QStringLiteral("创建文件出错。") + m_name + QStringLiteral(": ") + systemReason(errno);
        discard();
        return false;
    }
    // Done after the last write, since writing would move the modification time again.
    if (m_setTimes) {
        const timespec ts[2] = {{time_t(m_times[0].sec), m_times[0].nsec}, {time_t(m_times[1].sec), m_times[1].nsec}};
        if (::futimens(fd, ts) != 0) {
            why = QStringLiteral("创建文件出错。") + m_name + QStringLiteral(": ") + systemReason(errno);
            discard();
            return false;
        }
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    int err = 0;
    // AT_SYMLINK_FOLLOW makes the link go to the open file rather than to the /proc entry. linkat
    // never replaces an existing name, hence the separate way for EEXIST.
    if (::linkat(AT_FDCWD, self.constData(), m_parent, m_leaf.constData(), AT_SYMLINK_FOLLOW) != 0) {
        err = errno;
        if (err == EEXIST) {
            // An older file of that name: the whole new one is linked beside it and renamed over it (a link of
            // that name is replaced, never what it points to; a folder is not).
            static int counter = 0;
            static const qint64 pid = qint64(::getpid());
            QByteArray temp;
            do {
                // Process id and counter make a name such as ".coffrel-812-1.part"; one already
                // taken just moves the counter on.
                temp = ".coffrel-" + QByteArray::number(pid) + '-' + QByteArray::number(++counter) + ".part";
                err = ::linkat(AT_FDCWD, self.constData(), m_parent, temp.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            } while (err == EEXIST);
            if (err == 0 && ::renameat(m_parent, temp.constData(), m_parent, m_leaf.constData()) != 0) {
                // Kept before unlinkat, which may overwrite errno.
                err = errno;
                ::unlinkat(m_parent, temp.constData(), 0);
            }
        }
    }
    if (err != 0) {
        why = QStringLiteral("创建文件出错。") + m_name + QStringLiteral(": ") + systemReason(err);
        discard();
        return false;
    }
    // Given up before close, because the descriptor is gone even when close reports an error; a
    // later discard() must not close that number again.
    m_file = -1;
    if (::close(fd) != 0) {
        // A write the system reports only now: the file does not stay under its name.
        why = QStringLiteral("文件关闭出错。") + m_name + QStringLiteral(": ") + systemReason(errno);
        ::unlinkat(m_parent, m_leaf.constData(), 0);
        return false;
    }
    return true;
}

// Goes together with dirFd(): a relative name from the open folder, or the full path with AT_FDCWD
// when the folder could not be opened. Using one without the other would point to the wrong place.
QByteArray ExtractFileWriter::nameAt(const QString& relative) const
{
    return QFile::encodeName(m_dir >= 0 ? relative : m_folder + QLatin1Char('/') + relative);
}

int ExtractFileWriter::dirFd() const
{
    return m_dir >= 0 ? m_dir : AT_FDCWD;
}

// Starts a file, dropping one left uncommitted. On the named way the disk writer creates a
// temporary file beside the target: "a/b.txt" is written as "a/.coffrel-812-1.part", so the final
// rename stays in one folder. That path is relative, so the current folder must be the target
// folder.
bool ExtractFileWriter::begin(archive_entry* e, const QString& clean, QString& why)
{
    discard();
    if (!m_noUnnamed)
        return beginUnnamed(e, clean, why);
    static int counter = 0;
    static const qint64 pid = qint64(::getpid());
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash >= 0 ? clean.left(slash + 1) : QString();
    QString temp;
    struct stat seen {};
    do {
        temp = dir + QStringLiteral(".coffrel-%1-%2.part").arg(pid).arg(++counter);
    } while (::fstatat(dirFd(), nameAt(temp).constData(), &seen, AT_SYMLINK_NOFOLLOW) == 0);
    m_name = clean;
    m_final = m_folder + QLatin1Char('/') + clean;
    // Without a size the disk writer takes what comes: what an entry really unpacks to is the caller's to
    // count, and no entry is padded out to a size it declared.
    archive_entry_unset_size(e);
    archive_entry_set_pathname_utf8(e, temp.toUtf8().constData());
    const int r = archive_write_header(m_disk, e);
    // The caller's entry gets its real name back whether or not the header succeeded.
    archive_entry_set_pathname_utf8(e, clean.toUtf8().constData());
    if (r != ARCHIVE_OK) {
        why = QStringLiteral("创建文件出错。") + clean + QStringLiteral(": ") + diskError(m_disk);
        // A warning also refuses the file, but may leave it open in the disk writer; setting
        // m_temp lets discard() finish and remove it.
        if (r >= ARCHIVE_WARN) {
            m_temp = temp;
            discard();
        }
        return false;
    }
    m_temp = temp;
    return true;
}

// Puts a block at its own offset; a gap before it reads as zeros. After a failure the file is
// already discarded, so a following commit has nothing to work on and returns false.
bool ExtractFileWriter::write(const void* buf, size_t size, qint64 offset, QString& why)
{
    if (m_file >= 0) {
        const char* p = static_cast<const char*>(buf);
        // pwrite may take less than asked: if 40000 of 65536 bytes go, the loop continues with
        // 25536 at an offset 40000 further on. An interrupted call is repeated, and one that
        // writes nothing is reported as a full disk.
        while (size > 0) {
            const ssize_t n = ::pwrite(m_file, p, size, off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                why = QStringLiteral("写文件错误。") + m_name + QStringLiteral(": ") +
                      systemReason(n < 0 ? errno : ENOSPC);
                discard();
                return false;
            }
            p += n;
            size -= size_t(n);
            offset += n;
        }
        return true;
    }
    if (m_temp.isEmpty())
        return false;
    // The disk writer answers a failed write(2) (disk full, file-size limit, I/O error) with a warning only.
    const la_ssize_t r = archive_write_data_block(m_disk, buf, size, offset);
    if (r == ARCHIVE_OK)
        return true;
    why = QStringLiteral("写文件错误。") + m_name + QStringLiteral(": ") + diskError(m_disk);
    discard();
    return false;
}

// bytes is what the caller counted while writing; a file of another size is removed rather than
// named. This matters most on the named way, where a mere warning from finishing the entry is let
// through and the size decides.
bool ExtractFileWriter::commit(qint64 bytes, QString& why)
{
    if (m_file >= 0)
        return commitUnnamed(bytes, why);
    if (m_temp.isEmpty())
        return false;
    const int r = archive_write_finish_entry(m_disk);
    const QByteArray tempName = nameAt(m_temp);
    struct stat st {};
    if (r < ARCHIVE_WARN || ::fstatat(dirFd(), tempName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || qint64(st.st_size) != bytes) {
        // Finishing the entry closes the file: a failure there is the close's.
        why = r < ARCHIVE_WARN ? QStringLiteral("文件关闭出错。") + m_name + QStringLiteral(": ") + diskError(m_disk)
                               : QStringLiteral("写文件错误。") + m_name + QStringLiteral(": 写入的大小不对");
        ::unlinkat(dirFd(), tempName.constData(), 0);
        m_temp.clear();
        return false;
    }
    // rename(2) replaces an older file (a link of that name too, never what it points to) and fails on a folder.
    if (::renameat(dirFd(), tempName.constData(), dirFd(), nameAt(m_name).constData()) != 0) {
        why = QStringLiteral("创建文件出错。") + m_name + QStringLiteral(": ") +
              QString::fromLocal8Bit(std::strerror(errno));
        ::unlinkat(dirFd(), tempName.constData(), 0);
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    return true;
}

// May be called at any time; with no file begun it does nothing.
void ExtractFileWriter::discard()
{
    if (m_file >= 0) {
        ::close(m_file);  // an unnamed file goes with its last descriptor
        m_file = -1;
        return;
    }
    if (m_temp.isEmpty())
        return;
    // Finishing the entry closes the disk writer's file before its name is removed and readies the
    // writer for the next header.
    archive_write_finish_entry(m_disk);
    ::unlinkat(dirFd(), nameAt(m_temp).constData(), 0);
    m_temp.clear();
}

// Empties the folder and unpacks the archive into it. An early refusal returns ok false with an
// empty why; later failures mostly bring a reason. Refused entries are listed in the result but do
// not make it fail. A limitBytes of zero or less means the limit from the settings.
ExtractResult extractArchiveEx(const QString& archivePath, const QString& folderIn, const QString& password,
                               qint64 limitBytes)
{
    ExtractResult res;
    const qint64 limit = limitBytes > 0 ? limitBytes : extractLimitBytes();
    qint64 written = 0;
    try {
        if (!QFileInfo(archivePath).isFile())
            return res;
        // Only a folder of our own below "tmp/" is emptied and written into.
        const QString folder = QDir::cleanPath(QFileInfo(folderIn).absoluteFilePath());
        const QString root = tmpRoot();
        // With the root "/app/tmp/", "/app/tmp/../x" is cleaned to "/app/x" and refused,
        // "/app/tmpx" fails on the slash, and "/app/tmp" is the root itself, which must not be
        // emptied.
        if (folderIn.trimmed().isEmpty() || !(folder + QLatin1Char('/')).startsWith(root) ||
            folder + QLatin1Char('/') == root)
            return res;
        const QFileInfo fi(folder);
        // Only the link is removed; going on to removeRecursively could empty the folder it points
        // to.
        if (fi.isSymLink())
            QFile::remove(folder);
        else if (fi.exists() && !QDir(folder).removeRecursively())
            return res;
        if (!QDir().mkpath(folder))
            return res;

        std::unique_ptr<archive, ReadCloser> in(archive_read_new());
        std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
        if (!in || !out)
            return res;
        archive_read_support_filter_all(in.get());
        archive_read_support_format_all(in.get());
        if (!password.isEmpty())
            archive_read_add_passphrase(in.get(), password.toUtf8().constData());
        const int flags = secureExtractFlags() | ARCHIVE_EXTRACT_TIME;
        archive_write_disk_set_options(out.get(), flags);
        archive_write_disk_set_standard_lookup(out.get());
        const QByteArray path = QFile::encodeName(archivePath);
        // Opened before the current folder changes, since a relative archivePath would no longer
        // be found afterwards.
        if (archive_read_open_filename(in.get(), path.constData(), 64 * 1024) != ARCHIVE_OK)
            return res;

        ExtractWorkingFolder wf(folder);
        if (!wf.ok())
            return res;
        bool complete = true;
        // Declared after the disk writer and the working folder, so it is destroyed before them
        // and can still clean up through both.
        ExtractFileWriter writer(out.get(), folder);
        archive_entry* e = nullptr;
        for (;;) {
            const int r = archive_read_next_header(in.get(), &e);
            if (r == ARCHIVE_EOF)
                break;
            // Codes from ARCHIVE_WARN up leave a usable entry; anything lower ends the run as
            // incomplete.
            if (r < ARCHIVE_WARN) {
                complete = false;
                if (const char* why = archive_error_string(in.get()))
                    res.why = QString::fromLocal8Bit(why);
                break;
            }
            const char* utf8 = archive_entry_pathname_utf8(e);
            const char* mbs = archive_entry_pathname(e);
            bool standIns = false;
            // The stored bytes are preferred, so that archiveNameText can choose the encoding;
            // libarchive's UTF-8 form serves only when there are none.
            const QString raw = mbs    ? archiveNameText(QByteArray(mbs), false, &standIns)
                                : utf8 ? archiveNameText(QByteArray(utf8), true, &standIns)
                                       : QString();
            const mode_t type = archive_entry_filetype(e);
            if (type == AE_IFDIR && archiveEntryIsItsFolder(raw))
                continue;  // "." is the folder itself
            QString clean;
            const bool plain = type == AE_IFREG || type == AE_IFDIR;
            // Links, devices and the like are refused along with bad names, so no entry can plant
            // a link that a later one is written through.
            if (!plain || archive_entry_hardlink(e) || archive_entry_symlink(e) || !safeArchiveEntryName(raw, clean)) {
                res.refused.append(raw);
                continue;
            }
            // The size an entry declares counts before anything of it is written.
            const qint64 declared = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
            // Subtracting avoids an overflow that adding a huge declared size could cause; written
            // never exceeds limit here. With a limit of 100 and 60 written, a declared 50 is more
            // than the 40 left and stops the run.
            if (type == AE_IFREG && declared > limit - written) {
                res.why = extractLimitText(limit, archivePath);
                complete = false;
                break;
            }
            archive_entry_set_pathname_utf8(e, clean.toUtf8().constData());
            // Plain permissions only: no set-id bits, always readable and writable by the user.
            archive_entry_set_perm(e, type == AE_IFDIR ? 0755 : 0644);
            if (type == AE_IFDIR) {
                // A folder that cannot be made is only listed as refused, whereas a file that
                // cannot be written ends the run.
                if (archive_write_header(out.get(), e) < ARCHIVE_WARN) {
                    res.refused.append(raw);
                    continue;
                }
                archive_write_finish_entry(out.get());
                ++res.extracted;
                if (standIns)
                    res.standIns.append(clean);
                continue;
            }
            QString why;
            if (!writer.begin(e, clean, why)) {
                res.why = why;
                complete = false;
                break;
            }
            const void* buf;
            size_t size;
            la_int64_t offset;
            qint64 done = 0;
            int rr;
            while ((rr = archive_read_data_block(in.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
                // What the archive unpacks to is counted as it comes: a small archive of a huge content
                // stops at the limit.
                written += qint64(size);
                done += qint64(size);
                if (written > limit) {
                    why = extractLimitText(limit, archivePath);
                    // Any value but ARCHIVE_EOF keeps the commit below from running.
                    rr = ARCHIVE_FATAL;
                    break;
                }
                if (!writer.write(buf, size, offset, why)) {
                    rr = ARCHIVE_FATAL;
                    break;
                }
            }
            // Only a clean end of data leads to the commit; a read warning counts as failure too.
            if (rr == ARCHIVE_EOF && writer.commit(done, why)) {
                ++res.extracted;
                if (standIns)
                    res.standIns.append(clean);
                continue;
            }
            writer.discard();
            // Still empty when the reading failed, not the writing, so the reader's message is
            // used.
            if (why.isEmpty()) {
                const char* e2 = archive_error_string(in.get());
                why = raw + QStringLiteral(": ") + (e2 ? QString::fromLocal8Bit(e2) : QStringLiteral("未知错误。"));
            }
            res.why = why;
            complete = false;
            break;
        }
        // libarchive sets the times of folders only on closing, since each file written into them
        // would change these again.
        archive_write_close(out.get());
        res.ok = complete;
        if (!complete) {
            // Nothing half unpacked stays behind.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            // The counts must match the emptied folder; the refused names stay for the report.
            res.extracted = 0;
            res.standIns.clear();
        }
    } catch (...) {
        res.ok = false;
    }
    return res;
}

// Keeps the order of the URLs and leaves out those that are not local. Nothing is looked up on
// disk, so a path may be a folder or no longer exist.
QStringList filesOfMimeData(const QMimeData* data)
{
    QStringList out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& u : data->urls())
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            out.append(u.toLocalFile());
    return out;
}

}  // namespace coffrel

// The format is recognised from the archive itself, so kind has no effect. Refused entries are
// logged even when the result is true.
bool extractArchive(const QString& archive, const QString& folder, const QString& kind)
{
    Q_UNUSED(kind);
    const coffrel::ExtractResult r = coffrel::extractArchiveEx(archive, folder);
    if (!r.why.isEmpty())
        coffrel::logFailure(QStringLiteral("extractArchive"), r.why);
    if (!r.refused.isEmpty())
        coffrel::logFailure(QStringLiteral("extractArchive"),
                            QStringLiteral("拒绝解压 ") + QString::number(r.refused.size()) + QStringLiteral(" 项: ") +
                                r.refused.join(QStringLiteral(", ")));
    return r.ok;
}

bool clipboardHasFiles()
{
    QClipboard* cb = QGuiApplication::clipboard();
    return cb && !coffrel::filesOfMimeData(cb->mimeData()).isEmpty();
}

// Returns the number of paths; names is left as it was when the answer is 0.
int getClipboardFiles(QStringList& names)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return 0;
    const QStringList f = coffrel::filesOfMimeData(cb->mimeData());
    if (f.isEmpty())
        return 0;
    names = f;
    return int(f.size());
}

namespace coffrel {
// Builds a path in "tmp/tmpfile/" and makes that folder, but not the file: the title "a/b" with
// type "zip" gives "a_b.zip", and an empty type gives "dat".
QString archiveTempFile(const QString& titleIn, const QString& fileType)
{
    static int counter = 4300;
    QString title = titleIn.trimmed();
    // A title from a library is a name, never a path.
    for (QChar& c : title)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    if (title == QLatin1String(".") || title == QLatin1String(".."))
        title.clear();
    QString type = fileType.trimmed();
    type.remove(QLatin1Char('/'));
    type.remove(QLatin1Char('\\'));
    const QString dir = tmpRoot() + QStringLiteral("tmpfile/");
    QDir().mkpath(dir);
    if (title.isEmpty()) {
        // Runs from 4301 to 4400 and starts over, so untitled files reuse their names after a
        // hundred calls.
        counter = counter >= 4400 ? 4301 : counter + 1;
        title = QStringLiteral("tmp") + QString::number(counter);
    }
    return dir + title + QLatin1Char('.') + (type.isEmpty() ? QStringLiteral("dat") : type);
}
}  // namespace coffrel

// Does nothing when no ReadingWindows has been provided; showArchiveWindow behaves the same.
void showFolderWindow(const QString& path, qint32 wallpaperId)
{
    if (coffrel::ReadingWindows* w = coffrel::provided<coffrel::ReadingWindows>())
        w->showFolder(path, wallpaperId);
}

void showArchiveWindow(const QString& path, qint32 wallpaperId, bool isManager)
{
    if (coffrel::ReadingWindows* w = coffrel::provided<coffrel::ReadingWindows>())
        w->showArchive(path, wallpaperId, isManager);
}

// Writes the bytes to a temporary file, as the window takes a path. True means that the file was
// written, not that a window opened; empty data is refused.
bool showArchiveData(const QByteArray& bytes, const QString& title, const QString& fileType, qint32 wallpaperId)
{
    const QString file = coffrel::archiveTempFile(title, fileType);
    if (bytes.isEmpty())
        return false;
    // An older copy goes first (a link of that name too, never what it points to); the new one takes the name
    // only when written whole.
    QFile::remove(file);
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return false;
    showArchiveWindow(file, wallpaperId, false);
    return true;
}
