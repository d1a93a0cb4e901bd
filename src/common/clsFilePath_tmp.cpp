// Temporary files, the per-run private temporary folder, database values and the file and folder
// operations of the file utility object.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "common/VbString.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/FileOps.h"
#include "common/clsFilePath.h"

// Gives the run a private temporary folder guarded by a file lock, and does checked operations on
// other files and folders. createTmpFilePath sweeps away the folders of ended runs, makes a new
// one and keeps it in tmpFolder with a trailing slash, so names are appended directly. A second
// lock in the program folder's tmp lets runs sharing that folder notice each other. tmpFileName
// creates the folder when it is not there, and clearTmpFilePath releases the locks before it
// deletes. Copies, moves and tree removals are checked here and carried out by coffrel::fileops.
QString tmpFolder;

namespace {

const QString kRunPrefix = QStringLiteral("vorn_tmp-");
const QString kLockName = QStringLiteral(".lock");

// Encodes a path for the system calls. The result is a temporary that lives to the end of the full
// expression, so its constData() may be passed straight to a call but must not be stored.
QByteArray native(const QString& p)
{
    return QFile::encodeName(p);
}

bool realDir(const QString& p)
{
    // lstat examines a link itself, so a symbolic link to a folder, given without a trailing
    // slash, does not count as a folder here.
    struct stat st;
    return ::lstat(native(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A lock held for the whole run on a file inside a folder of ours: while the run lives, nobody else
// takes the folder for left-overs. The system drops the lock when the process ends, however it ends.
class RunLock {
public:
    explicit RunLock(const QString& file)
    {
        // O_CLOEXEC matters for the lock: a child program inheriting the descriptor would share
        // the lock and keep it alive after this process ends. O_NOFOLLOW makes the open fail when
        // the file is a symbolic link.
        m_fd = ::open(native(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // LOCK_NB returns at once instead of waiting for the holder. Without the lock the
        // descriptor is closed again, so a non-negative m_fd means that the lock is held.
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RunLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_fd >= 0; }
    // True when some live run holds the lock file.
    static bool heldByOther(const QString& file)
    {
        // There is no O_CREAT, so asking leaves no new file behind, and a missing lock file counts
        // as not held.
        const int fd = ::open(native(file).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        // The lock belongs to the open file, not to the process, so a RunLock of this same run
        // also reads as held. If the attempt succeeds, closing the descriptor gives the lock back
        // at once.
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return busy;
    }

private:
    int m_fd = -1;
};

// Set once createTmpFilePath has made a folder; a non-null pointer is part of how a repeated call
// is told from the first.
std::unique_ptr<RunLock> g_runLock;  // inside tmpFolder
std::unique_ptr<RunLock> g_appLock;  // inside appFolder + "tmp"
QString g_appLockFile;

// Like realDir, but the folder must also belong to the current user, because the system's
// temporary folder is shared between users.
bool ownedByUs(const QString& p)
{
    struct stat st;
    return ::lstat(native(p).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Removes the per-run folders that runs which have ended left in base.
void sweepLeftovers(const QString& base)
{
    const QFileInfoList list =
        QDir(base).entryInfoList({kRunPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : list) {
        const QString dir = fi.absoluteFilePath();
        // A folder is skipped when it is a link, belongs to another user or has its lock held by a
        // live run. What passes all three tests is removed with everything in it.
        if (fi.isSymLink() || !ownedByUs(dir) || RunLock::heldByOther(dir + QLatin1Char('/') + kLockName))
            continue;
        coffrel::fileops::removeTree(dir, true);
    }
}

QString makePrivateDir(const QString& base)
{
    if (base.isEmpty() || !realDir(base))
        return {};
    // mkdtemp overwrites the six X in place with a unique ending, so the template must be a
    // writable buffer, and the finished name is read back from it. The folder is created with
    // access for its owner only.
    QByteArray tmpl = native(base + QLatin1Char('/') + kRunPrefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(tmpl.data()))
        return {};
    return QFile::decodeName(tmpl);
}

bool makePrivateSub(const QString& p)
{
    if (realDir(p))
        return true;
    // mkdir also fails when the folder has appeared since the first check, so realDir is asked
    // once more. A file or link of that name still gives false.
    return ::mkdir(native(p).constData(), 0700) == 0 || realDir(p);
}

bool parseVbNumber(const QString& s, double& out)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = s.trimmed();
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

QString safeName(QString s)
{
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // A zero character would end the name early once it is passed to a system call as a C string.
    s.remove(QChar(0));
    return s;
}

}  // namespace

QString clsFilePath::getTmpPath()
{
    QString p = justPath(QDir::tempPath());
    return p;
}

QString clsFilePath::GetTmpFile(const QString& gs, const QString& Prefix)
{
    const QString name = GetTempName(Prefix.isEmpty() ? QStringLiteral("vorn") : Prefix);
    if (name.isEmpty())
        return {};
    return gs.isEmpty() ? name : name + QLatin1Char('.') + gs;
}

QString clsFilePath::GetTempName(const QString& TmpFilePrefix)
{
    const QString dir = getTmpPath();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    // Opening the QTemporaryFile creates the file under a unique name. With automatic removal off,
    // the empty file stays on disk and keeps the name taken, and the caller has to delete it.
    QTemporaryFile f(dir + QLatin1Char('/') + safeName(TmpFilePrefix) + QStringLiteral("XXXXXX"));
    f.setAutoRemove(false);
    if (!f.open())
        return {};
    const QString name = f.fileName();
    f.close();
    return name;
}

qint32 clsFilePath::convTnum(const QVariant& s)
{
    if (!s.isValid() || s.isNull())
        return 0;
    double d = 0;
    switch (s.typeId()) {
        case QMetaType::Bool:
            // True is -1, the Visual Basic value, not 1.
            return s.toBool() ? -1 : 0;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            if (!parseVbNumber(s.toString(), d))
                return 0;
            break;
        default: {
            bool ok = false;
            d = s.toDouble(&ok);
            if (!ok)
                return 0;
        }
    }
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The range is tested after rounding, so 2147483647.4 is still accepted while 2147483647.5
    // rounds up out of range and gives 0.
    const double r = std::nearbyint(d);
    if (!std::isfinite(r) || r < double(std::numeric_limits<qint32>::min()) ||
        r > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(r);
}

QString clsFilePath::convTx(const QVariant& s)
{
    if (!s.isValid() || s.isNull())
        return {};
    return coffrel::vbTrim(s.toString());
}

QString clsFilePath::tmpFileName(const QString& gs, const QString& btname)
{
    // The folder may not have been made yet or may have been deleted during the run. If it cannot
    // be made, createTmpFilePath leaves tmpFolder empty, and an empty name is returned.
    if (tmpFolder.isEmpty() || !realDir(tmpFolder))
        createTmpFilePath();
    if (tmpFolder.isEmpty())
        return {};
    const QString base = tmpFolder + QStringLiteral("tmpfile");
    if (!makePrivateSub(base))
        return {};
    // Titles come from library entries: they may name a file, never another folder.
    if (!btname.isEmpty())
        return base + QLatin1Char('/') + safeName(btname) + QLatin1Char('.') + safeName(gs);
    // The counter runs from 1 to 100 and starts over, so the names go from tmp4301 to tmp4400 and
    // then repeat: a caller must be done with a file before a hundred more untitled names are
    // asked for. Nothing is created here, only named.
    m_tmpCounter = m_tmpCounter >= 100 ? 1 : m_tmpCounter + 1;
    QString ext = convTx(gs);
    if (ext.isEmpty())
        ext = QStringLiteral("dat");
    return base + QStringLiteral("/tmp") + QString::number(4300 + m_tmpCounter).rightJustified(4, QLatin1Char('0')) +
           QLatin1Char('.') + safeName(ext);
}

void clsFilePath::createTmpFilePath()
{
    QString failure;
    if (!tmpFolder.isEmpty() && realDir(tmpFolder) && g_runLock) {
        // Called again during the run: start this run's folder afresh.
        if (!coffrel::fileops::emptyFolder(tmpFolder, kLockName))
            failure = QStringLiteral("cannot empty ") + tmpFolder;
    } else {
        g_runLock.reset();
        QString dir;
        const QString sys = getTmpPath();
        if (!sys.isEmpty() && realDir(sys)) {
            sweepLeftovers(sys);
            dir = makePrivateDir(sys);
        }
        if (dir.isEmpty() && !appFolder.isEmpty()) {
            // The system's temporary folder is not usable: fall back to the program folder.
            const QString fallback = appFolder + QStringLiteral("tmp");
            if (QDir().mkpath(fallback)) {
                sweepLeftovers(fallback);
                dir = makePrivateDir(fallback);
            }
        }
        if (dir.isEmpty()) {
            // An empty tmpFolder is the sign of failure that tmpFileName and clearTmpFilePath test
            // for.
            tmpFolder.clear();
            fail(QStringLiteral("createTmpFilePath error"),
                 QStringLiteral("cannot create a temporary folder under ") + sys);
            return;
        }
        tmpFolder = dir + QLatin1Char('/');
        g_runLock = std::make_unique<RunLock>(tmpFolder + kLockName);
        if (!g_runLock->held())
            failure = QStringLiteral("cannot lock ") + tmpFolder;
    }
    // From here each step runs only while failure is empty, so the first problem is the one
    // reported. tmpFolder stays set even then.
    if (failure.isEmpty() && !makePrivateSub(tmpFolder + QStringLiteral("tmp")))
        failure = QStringLiteral("cannot create ") + tmpFolder + QStringLiteral("tmp");
    if (failure.isEmpty() && !makePrivateSub(tmpFolder + QStringLiteral("tmpfile")))
        failure = QStringLiteral("cannot create ") + tmpFolder + QStringLiteral("tmpfile");
    if (failure.isEmpty() && !appFolder.isEmpty()) {
        const QString shared = appFolder + QStringLiteral("tmp");
        if (!QDir().mkpath(shared)) {
            failure = QStringLiteral("cannot create ") + shared;
        } else if (!g_appLock) {
            // The program folder's "tmp" is shared by every run on this program folder; each run
            // registers there so that the last one to end is the one that empties it.
            g_appLockFile = shared + QStringLiteral("/.run-") + QFileInfo(justPath(tmpFolder)).fileName() + kLockName;
            g_appLock = std::make_unique<RunLock>(g_appLockFile);
        }
    }
    if (!failure.isEmpty())
        fail(QStringLiteral("createTmpFilePath error"), failure);
}

void clsFilePath::clearTmpFilePath()
{
    if (!tmpFolder.isEmpty()) {
        const QString mine = justPath(tmpFolder);
        g_runLock.reset();
        // The prefix test keeps the removal to folders named by makePrivateDir, whatever tmpFolder
        // may have been set to.
        if (realDir(mine) && QFileInfo(mine).fileName().startsWith(kRunPrefix))
            coffrel::fileops::removeTree(mine, true);
        tmpFolder.clear();
    }
    if (g_appLock) {
        // This run's own registration has to go before the scan below, which would otherwise find
        // it held and stop. Registrations left by a crashed run do not stop it, since their locks
        // ended with the process.
        g_appLock.reset();
        QFile::remove(g_appLockFile);
    }
    if (appFolder.isEmpty())
        return;
    const QString shared = appFolder + QStringLiteral("tmp");
    if (!realDir(shared))
        return;
    const QFileInfoList locks =
        QDir(shared).entryInfoList({QStringLiteral(".run-*") + kLockName}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& fi : locks)
        if (RunLock::heldByOther(fi.absoluteFilePath()))
            return;  // another run still works in it
    // A run that fell back to the program folder has its private folder in here, and the lock
    // inside it also shows that the run is alive.
    for (const QFileInfo& sub :
         QDir(shared).entryInfoList({kRunPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (RunLock::heldByOther(sub.absoluteFilePath() + QLatin1Char('/') + kLockName))
            return;
    coffrel::fileops::removeTree(shared, true);
}

bool clsFilePath::deletePath(const QString& path, bool force)
{
    const QString d = listFolder(path);
    if (d.isEmpty() || !realDir(d))
        return false;
    coffrel::fileops::removeTree(d, force);
    // The answer comes from looking again, not from the result of removeTree: true means that
    // nothing is left at the path.
    return !QFileInfo::exists(d);
}

QString clsFilePath::parentPath(const QString& path)
{
    const QString d = listFolder(path);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return {};
    const QString abs = QFileInfo(d).absoluteFilePath();
    if (abs == QLatin1String("/"))
        return {};
    return QFileInfo(abs).absolutePath();
}

bool clsFilePath::delFile(const QString& FName, bool force)
{
    if (FName.isEmpty())
        return false;
    // The name of one file or folder as the listing gave it: "*", "?" and "\\" are characters of it, so a real
    // file "*.txt" or "a\\b.txt" goes alone.
    const QString& item = FName;
    const QFileInfo fi(item);
    // exists() follows links, so a link whose target is gone would seem missing; isSymLink lets it
    // be deleted as well.
    if (!fi.exists() && !fi.isSymLink())
        return false;
    if (!force && coffrel::fileops::moveToTrash(item))
        return true;
    // No trash for it (a file system without one, a removable disk): deleted for good only when the user agrees.
    if (!force && coffrel::Dialogs::msgBox(QStringLiteral("无法移到回收站，要永久删除吗？\n") + item,
                                           coffrel::vbYesNo | coffrel::vbExclamation,
                                           QStringLiteral("删除")) != coffrel::vbYes)
        return fail(QStringLiteral("未删除 ") + item + QStringLiteral("："),
                    QStringLiteral("无法移到回收站，没有同意永久删除"));
    // A link to a folder is not descended into: it falls through to unlink, which removes the link
    // and leaves its target alone.
    if (fi.isDir() && !fi.isSymLink())
        return coffrel::fileops::removeTree(item, true) ||
               fail(QStringLiteral("未删除 ") + item + QStringLiteral("："), QStringLiteral("目录中有不能删除的文件"));
    if (::unlink(native(item).constData()) != 0)
        return fail(QStringLiteral("未删除 ") + item + QStringLiteral("："),
                    QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool clsFilePath::copyPath(const QString& orgpath, const QString& newpath1, bool overwritefiles)
{
    const QString src = justPath(orgpath), dst = justPath(newpath1);
    if (src.isEmpty() || dst.isEmpty() || !realDir(src))
        return false;
    // The folder goes below the target under its own name: copying /a/b to /c gives /c/b.
    return coffrel::fileops::copyTree(src, dst + QLatin1Char('/') + QFileInfo(src).fileName(), overwritefiles);
}

bool clsFilePath::moveFileToPath(const QString& FName, const QString& path1)
{
    const QString dst = justPath(path1);
    const QString& item = FName;
    if (dst.isEmpty() || !QFileInfo(dst).isDir() || !QFileInfo::exists(item))
        return false;
    return coffrel::fileops::moveNoReplace(item, dst + QLatin1Char('/') + QFileInfo(item).fileName());
}

bool clsFilePath::renamePath(const QString& olddir, const QString& newdir)
{
    const QString from = justPath(olddir), to = justPath(newdir);
    if (from.isEmpty() || to.isEmpty() || !realDir(from))
        return false;
    return coffrel::fileops::moveNoReplace(from, to);
}

bool clsFilePath::movePath(const QString& olddir, const QString& newdir)
{
    return renamePath(olddir, newdir);
}

bool clsFilePath::renameFile(const QString& oldfname, const QString& newfname)
{
    // An existing folder as the new name is refused. An existing file is not, and is left to
    // moveReplace.
    if (!fileExist(oldfname) || newfname.isEmpty() || pathExist(newfname))
        return false;
    return coffrel::fileops::moveReplace(oldfname, newfname);
}

bool clsFilePath::moveFile(const QString& srcfile, const QString& desFile)
{
    return renameFile(srcfile, desFile);
}

bool clsFilePath::copyFile(const QString& oldfname, const QString& newfname, bool overwritefiles)
{
    if (!fileExist(oldfname) || newfname.isEmpty())
        return false;
    QString dest = newfname;
    if (pathExist(newfname))
        dest = listFolder(newfname) + QLatin1Char('/') + GetFileName(oldfname);
    // Joining a folder that is the root with a slash and a name gives two leading slashes, so
    // "//a.txt" becomes "/a.txt".
    if (dest.startsWith(QStringLiteral("//")))
        dest.remove(0, 1);
    return coffrel::fileops::copyFile(oldfname, dest, overwritefiles);
}

bool clsFilePath::createFilex(const QString& FName)
{
    if (FName.isEmpty())
        return false;
    QFile f(FName);
    // Append mode creates a missing file but keeps the content of an existing one, which WriteOnly
    // alone would truncate.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    f.close();
    return true;
}

bool clsFilePath::createPath(const QString& path)
{
    const QString& s = path;
    const QStringList parts = s.split(QLatin1Char('/'));
    if (parts.isEmpty())
        return false;
    QString cur;
    qsizetype first = 0;
    if (s.startsWith(QLatin1Char('/'))) {
        first = 1;  // the root
    }
    for (qsizetype i = first; i < parts.size(); ++i) {
        const QString piece = parts[i].trimmed();
        if (piece.isEmpty())
            continue;
        // Builds the path one level at a time: "/a/b" is tried as "/a" and "/a/b", while "a/b"
        // starts with "a" and stays relative. Doubled slashes give empty pieces, which are
        // skipped.
        cur = (cur.isEmpty() && first == 0) ? piece : cur + QLatin1Char('/') + piece;
        const QFileInfo fi(cur);
        if (fi.exists() && !fi.isDir())
            return true;  // a file of that name ends the walk
        // A failed mkdir is forgiven when the folder exists by now, for example because another
        // process has just made it.
        if (!fi.exists() && ::mkdir(native(cur).constData(), 0777) != 0 && !QFileInfo(cur).isDir())
            return false;
    }
    return true;
}
