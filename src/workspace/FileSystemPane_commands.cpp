// The file-system pane's disk commands: new, renamed and deleted folders and files, a new suffix for a
// folder's files, totals and listings, opening a file, and importing an archive into the library.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <memory>

#include "common/AppGlobals.h"
#include "common/Fail.h"
#include "common/FileOps.h"
#include "common/Provided.h"
#include "common/clsFilePath.h"
#include "common/mPrettySort.h"
#include "library/TreeControls.h"
#include "ui/ArchiveExtract.h"
#include "ui/UiWindows.h"
#include "workspace/CommandTable.h"
#include "workspace/FileSystemPane.h"
#include "workspace/FileSystemPaneParts.h"
#include "workspace/LibraryPane.h"
#include "workspace/LibraryWindow.h"
#include "workspace/Prompts.h"

namespace coffrel::workspace {

// ---- Shared helpers -------------------------------------------------------------------------------------

clsFilePath& fsfiles()
{
    return *coffrel::filePath();
}

// Adds a slash only where the folder has none: "/" and "usr" give "/usr", "/home/a" and "b" give
// "/home/a/b". An empty folder would give "/b", a path below the root, so callers rule out an
// empty folder first.
QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QList<DiskEntry> readFolder(const QString& path, bool folders, bool* ok)
{
    QList<DiskEntry> out;
    if (ok)
        *ok = true;
    // An empty path counts as an empty folder, with ok left true.
    if (path.isEmpty())
        return out;
    const QByteArray native = QFile::encodeName(path);
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        // Tells the two ways opendir fails apart: a path that is not there leaves ok true, while
        // one that exists but cannot be opened (no permission, or not a folder) sets it to false.
        if (ok)
            *ok = !QFileInfo::exists(path);
        return out;
    }
    // The descriptor belongs to dir and is closed by closedir, so it must not be closed on its
    // own. It lets each entry be looked up by its bare name.
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        // A name starting with "." is a hidden one on Linux (and "." and ".." are the folder and its parent).
        if (n[0] == '.')
            continue;
        // The entry's kind, when the file system tells it, spares the look-up of what is not wanted.
        if ((folders && e->d_type == DT_REG) || (!folders && e->d_type == DT_DIR))
            continue;
        // Links and entries of unknown kind (DT_LNK, DT_UNKNOWN) pass the quick test above, so
        // only the look-up here settles whether they are folders.
        struct stat st;
        // The first call follows a link to its target. When the target is gone, the second reads
        // the link itself, so a broken link is still listed among the files, with its own size and
        // time. An entry that vanished since readdir fails both and is left out.
        if (::fstatat(fd, n, &st, 0) != 0 && ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // With folders false this keeps everything that is not a directory, so sockets, pipes and
        // devices are listed as files too.
        if (S_ISDIR(st.st_mode) != folders)
            continue;
        out.append({QFile::decodeName(n), qint64(st.st_size), qint64(st.st_mtim.tv_sec)});
    }
    ::closedir(dir);
    return out;
}

// Sorts a separate list of the names, then rebuilds the entries in that order through a
// name-to-index table, so size and time stay with their name.
void sortByName(QList<DiskEntry>& entries)
{
    if (entries.size() < 2)
        return;
    QStringList names;
    names.reserve(entries.size());
    for (const DiskEntry& e : entries)
        names.append(e.name);
    // When the sort reports failure the entries keep the order in which they were read.
    if (!mPrettySort::prettySort(names, 0, names.size() - 1, false, true))
        return;
    // Names are unique within a folder.
    QHash<QString, qsizetype> at;
    at.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        at.insert(entries[i].name, i);
    QList<DiskEntry> sorted;
    sorted.reserve(entries.size());
    // Each entry is moved out of the old list once, which holds because no name occurs twice; a
    // repeated name would fetch an entry already emptied.
    for (const QString& n : names)
        sorted.append(std::move(entries[at.value(n)]));
    entries = std::move(sorted);
}

// Reads the folder twice, once for each kind. The ok result is not asked for, so an unreadable
// folder counts as 0 files and 0 folders.
FolderCounts countFolder(const QString& path)
{
    FolderCounts c;
    c.files = int(readFolder(path, false).size());
    c.folders = int(readFolder(path, true).size());
    return c;
}

// The tests run from the cheapest to the mount table, and the first that applies decides. An empty
// or blank path is refused, because made absolute it would not name a folder the user chose.
bool isProtectedFolder(const QString& pathIn)
{
    if (pathIn.trimmed().isEmpty())
        return true;
    // Cleaning also drops a trailing slash. With it, "/a/link/" would be looked up as the folder
    // the link leads to, and the link test below would miss it.
    const QString path = QDir::cleanPath(QFileInfo(pathIn).absoluteFilePath());
    const QFileInfo fi(path);
    // A link goes to the trash on its own; what it points to stays.
    if (fi.isSymLink())
        return false;
    // Resolves links in the parent folders, so a folder reached by a detour is compared under its
    // real path. The result is empty when nothing exists there, and then there is nothing to
    // protect.
    const QString real = fi.canonicalFilePath();
    if (real.isEmpty())
        return false;
    if (real == QLatin1String("/"))
        return true;
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    // The added slash makes this match whole path parts: with the home "/home/ann", "/home" is
    // refused but "/home/an" is not. "/" needs its own test above, since "/" plus a slash would
    // match no path.
    if (!home.isEmpty() && (real == home || home.startsWith(real + QLatin1Char('/'))))
        return true;
    // A mount point: another device than its parent folder, or listed among the mounted volumes.
    struct stat self, parent;
    // A device number that differs from the parent's marks a mounted file system. An inode equal
    // to the parent's on the same device marks the top, where ".." leads back to itself.
    if (::stat(QFile::encodeName(real).constData(), &self) == 0 &&
        ::stat(QFile::encodeName(real + QStringLiteral("/..")).constData(), &parent) == 0 &&
        (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino))
        return true;
    // Second test for mount points, for those that share their parent's device number and so pass
    // the comparison above.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        QString root = v.rootPath();
        while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        if (root == real)
            return true;
    }
    return false;
}

namespace {
// Brings paths to one form so that they can be compared as text: "/a//" becomes "/a", while "/"
// stays as it is.
QString withoutTrailingSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// exists() follows links and is false for a broken one. The link test adds it, so a broken link
// still counts as an entry that occupies its name.
bool entryExists(const QString& p)
{
    const QFileInfo fi(p);
    return fi.exists() || fi.isSymLink();
}
}  // namespace

// Shared by the rename commands and the suffix change. An unchanged name gives false without a
// message, so callers leave their node or row as it was.
bool FileSystemPane::renameOnDisk(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return false;
    // Refused when anything has that name: checked and taken in one step.
    if (fileops::moveNoReplace(from, to))
        return true;
    // Looked up only after the move failed, to choose the message. It does not guard the move,
    // which makes its own check.
    if (entryExists(to))
        msg(QStringLiteral("改名失败：<") + QFileInfo(to).fileName() + QStringLiteral(">已经存在。"));
    return false;
}

// ---- Folder commands ------------------------------------------------------------------------------------

bool FileSystemPane::insertLocalFolder(const QString& key)
{
    ITreeView& t = tree();
    if (key.isEmpty() || !t.hasNode(key))
        return false;
    // The new folder is made beside the selected one, inside its parent's folder. The root node
    // has no parent and is refused.
    const QString parent = t.parentKey(key);
    if (parent.isEmpty())
        return false;
    QString name = askText(QStringLiteral("请输入目录名"), QStringLiteral("提示"), t.nodeText(key)).trimmed();
    // Either slash separates levels, so "a\b" asks for folder b inside a. A leading slash is
    // refused below, as the name must be relative to the parent.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    // A ".." part could lead out of the parent's folder, so the whole name is refused before
    // anything is created.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String(".."))
            return false;
    const QString path = withoutTrailingSlash(joinPath(t.nodeTag(parent), name));
    // mkpath creates missing levels in between and also succeeds when the folder is already there,
    // which is why the existing nodes are searched next.
    if (!QDir().mkpath(path))
        return false;
    // A folder that was there already keeps its one node.
    const QString top = withoutTrailingSlash(joinPath(t.nodeTag(parent), name.section(QLatin1Char('/'), 0, 0,
                                                                                        QString::SectionSkipEmpty)));
    // For "a/b" below "/home/x", path is "/home/x/a/b" and top is "/home/x/a". A node standing for
    // either one is selected and no second one is added.
    for (QString c = t.firstChild(parent); !c.isEmpty(); c = t.nextSibling(c))
        if (withoutTrailingSlash(t.nodeTag(c)) == path || withoutTrailingSlash(t.nodeTag(c)) == top) {
            t.setSelectedKey(c);
            return true;
        }
    const QString k = addFolderNode(path, parent);
    if (k.isEmpty())
        return false;
    t.setSelectedKey(k);
    return true;
}

void FileSystemPane::insertLocalFolderCommand()
{
    clearStatus();
    const bool ok = insertLocalFolder(tree().selectedKey());
    msg(ok ? QStringLiteral("操作成功.") : QStringLiteral("操作失败."));
}

void FileSystemPane::renameLocalFolder()
{
    ITreeView& t = tree();
    // The disk comes first.
    const QString key = t.selectedKey();
    if (key.isEmpty() || t.parentKey(key).isEmpty())
        return;
    const QString name = askText(QStringLiteral("请输入新目录名"), QStringLiteral("提示"), t.nodeText(key));
    const QString old = withoutTrailingSlash(t.nodeTag(key));
    const QString to = siblingPath(old, name);
    if (to.isEmpty() || !renameOnDisk(old, to))
        return;
    // Reached only after the rename on disk succeeded, so the node never shows a name the folder
    // did not get.
    t.setNodeText(key, name);
    t.setNodeTag(key, to);
}

// The in-place counterpart of renameLocalFolder. It updates only the path in the tag; the node's
// text follows from the true result.
bool FileSystemPane::folderLabelEdited(const QString& newName)
{
    ITreeView& t = tree();
    const QString key = t.selectedKey();
    const QString name = newName.trimmed();
    if (key.isEmpty() || name.isEmpty() || t.parentKey(key).isEmpty())
        return false;
    const QString old = withoutTrailingSlash(t.nodeTag(key));
    const QString to = siblingPath(old, name);
    if (to.isEmpty() || !renameOnDisk(old, to))
        return false;
    t.setNodeTag(key, to);
    return true;
}

void FileSystemPane::changeAllSuffixes()
{
    ITreeView& t = tree();
    const QString key = t.selectedKey();
    if (key.isEmpty())
        return;
    const QString answer = askText(QStringLiteral("请输入新后缀名"), QStringLiteral("提示"), t.nodeText(key));
    if (!answer.isEmpty()) {
        // Everything up to the first dot is dropped, so "txt", ".txt" and "*.txt" all give "txt",
        // and "x.tar.gz" gives "tar.gz".
        const qsizetype dot = answer.indexOf(QLatin1Char('.'));
        const QString suffix = dot < 0 ? answer : answer.mid(dot + 1);
        const QString folder = t.nodeTag(key);
        if (fileops::newNameProblem(suffix).isEmpty()) {
            clsFilePath& fp = fsfiles();
            // readFolder returns a finished list before the first rename, so a file that has its
            // new name is not met again in the loop.
            for (const DiskEntry& e : readFolder(folder, false)) {
                const QString from = joinPath(folder, e.name);
                const QString to = joinPath(folder, fp.getFileTitleName(from) + QLatin1Char('.') + suffix);
                // A file that already has the suffix must be skipped here: renameOnDisk answers
                // false for equal names, which would end the loop.
                if (to == from)
                    continue;
                // The first failure ends the run, for instance when two files lead to the same new
                // name. Files renamed before it keep their new names.
                if (!renameOnDisk(from, to))
                    break;
            }
        }
    }
    clearStatus();
    refreshFolderNode(key);
}

void FileSystemPane::deleteSelectedFolder()
{
    ITreeView& t = tree();
    const QString key = t.selectedKey();
    if (key.isEmpty())
        return;
    Busy busy(m_window);
    const QString path = withoutTrailingSlash(t.nodeTag(key));
    if (!askYes(QStringLiteral("确实要删除目录<") + path + QStringLiteral(">吗？"), QStringLiteral("警告！")))
        return;
    // The root, "/", the home folder and mount points are never deleted; the rest goes to the trash.
    const bool refused = t.parentKey(key).isEmpty() || isProtectedFolder(path);
    // isDir follows links, so a link to a folder passes as well.
    if (!refused && QFileInfo(path).isDir())
        fileops::moveToTrash(path);
    // Success is judged by whether the entry is still on disk, not by the result of the move. A
    // folder that had already disappeared therefore also loses its node and is reported as
    // deleted.
    if (!refused && !entryExists(path)) {
        t.removeNode(key);
        msg(QStringLiteral("目录<") + path + QStringLiteral(">成功删除."));
    } else {
        msg(QStringLiteral("目录<") + path + QStringLiteral(">删除失败！"));
    }
}

void FileSystemPane::showFolderTotals()
{
    const QString folder = selectedFolder();
    if (folder.isEmpty())
        return;
    Busy busy(m_window);
    clsFilePath& fp = fsfiles();
    const qint32 files = fp.pathTotalsubFiles(folder);
    const qint32 folders = fp.pathTotalsubPaths(folder);
    const double size = fp.pathTotalSize(folder);
    msg(QString::number(files) + QStringLiteral("个文件, ") + QString::number(folders) + QStringLiteral("个子目录，") +
        QStringLiteral("总共") + fp.lenKstrDbl(size, false));
}

void FileSystemPane::listSubFolders()
{
    const QString folder = selectedFolder();
    if (folder.isEmpty())
        return;
    QString text;
    // The names come in the order the file system lists them, not in the tree's sorted order.
    for (const DiskEntry& e : readFolder(folder, true))
        text += e.name + QStringLiteral("\r\n");
    m_controls.showTextFile(text);
}

void FileSystemPane::readFolderFiles()
{
    const QString folder = selectedFolder();
    if (folder.isEmpty())
        return;
    // Without the reading windows the command table reports that the command cannot run; before
    // provideCommands has set a table, nothing happens.
    if (coffrel::provided<coffrel::ReadingWindows>())
        ::showFolderWindow(folder, 201);
    else if (m_commands)
        m_commands->cannotRun(QStringLiteral("阅读选定目录下文件"));
}

// ---- File commands --------------------------------------------------------------------------------------

void FileSystemPane::createEmptyFile()
{
    // The current row supplies both the suggested name and, through its path, the folder for the
    // new file. Without a row the command does nothing.
    const QString row = m_controls.currentRowKey();
    if (row.isEmpty())
        return;
    const QString name = askText(QStringLiteral("请输入文件名"), QStringLiteral("提示"), list().itemText(row));
    const QString path = siblingPath(rowPath(row), name);
    if (path.isEmpty())
        return;
    // A file of that name keeps its content.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        f.close();
    refreshFileList();
}

void FileSystemPane::renameSelectedFile()
{
    const QString row = m_controls.currentRowKey();
    if (row.isEmpty())
        return;
    const QString name = askText(QStringLiteral("请输入新文件名"), QStringLiteral("提示"), list().itemText(row));
    const QString from = rowPath(row);
    const QString to = siblingPath(from, name);
    if (!to.isEmpty())
        renameOnDisk(from, to);
    // Fills the list again whether or not the rename worked, so the rows show what is on disk.
    refreshFileList();
}

bool FileSystemPane::fileLabelEdited(const QString& newName)
{
    const QString row = m_controls.currentRowKey();
    const QString name = newName.trimmed();
    if (row.isEmpty() || name.isEmpty())
        return false;
    const QString from = rowPath(row);
    const QString to = siblingPath(from, name);
    if (to.isEmpty() || !renameOnDisk(from, to))
        return false;
    // The list is not refilled after an in-place edit, so the row's stored path has to be changed
    // here to match the file.
    list().setItemTag(row, to);
    return true;
}

void FileSystemPane::deleteSelectedFiles()
{
    const QStringList keys = m_controls.selectedRowKeys();
    if (!askYes(QStringLiteral("确实要删除文件<") + selectedRowTexts().join(QStringLiteral(", ")) + QStringLiteral(">吗？"),
                QStringLiteral("警告！")))
        return;
    QString failed;
    {
        Busy busy(m_window);
        // Only the files the selected rows show, into the trash.
        for (const QString& k : keys) {
            const QString path = rowPath(k);
            // A file that is already gone is passed over and does not count as a failure.
            if (path.isEmpty() || !entryExists(path))
                continue;
            // This command removes no real folder: meeting one stops the run and reports it. A
            // link to a folder is accepted, since only the link is moved.
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
                failed = path;
                break;
            }
            // The first failure ends the loop; files already moved stay in the trash and the
            // remaining ones are untouched.
            if (!fileops::moveToTrash(path)) {
                failed = path;
                break;
            }
        }
    }
    refreshFileList();
    if (!failed.isEmpty())
        msg(QStringLiteral("文件<") + failed + QStringLiteral(">删除失败！"));
}

void FileSystemPane::listFiles()
{
    clearStatus();
    IListView& l = list();
    QString text;
    const int n = l.itemCount();
    // Rows are numbered from 1, so the text follows the list as it is shown, including its current
    // sorting.
    for (int i = 1; i <= n; ++i)
        text += l.itemText(l.itemKey(i)) + QStringLiteral("\r\n");
    // A failure to show the text is reported only when there were rows; an empty list goes on to
    // the count of 0.
    if (!m_controls.showTextFile(text) && n > 0) {
        msg(QStringLiteral("文件列表错误：") + QStringLiteral("无法写出文件列表"));
        return;
    }
    msg(QStringLiteral("共 ") + QString::number(n) + QStringLiteral(" 个文件。"));
}

void FileSystemPane::showFileProperties()
{
    const QString path = currentRowPath();
    if (!path.isEmpty())
        fsfiles().ShowPropertyWindow(path);
}

void FileSystemPane::openSelectedFile()
{
    const QString path = currentRowPath();
    if (!path.isEmpty())
        m_controls.openWithShell(path);
}

void FileSystemPane::importArchiveToCategory()
{
    const QStringList keys = m_controls.selectedRowKeys();
    if (keys.size() != 1 || !m_library)
        return;
    const QString text = list().itemText(keys.first());
    // Only the last suffix counts and case does not matter: "a.b.ZIP" gives "zip".
    const QString ext = QFileInfo(text).suffix().toLower();
    if (ext != QLatin1String("zip") && ext != QLatin1String("rar"))
        return;
    QString archive = rowPath(keys.first());
    // A row without a stored path is located by its text, taken as it is when absolute and
    // otherwise joined to the selected folder.
    if (archive.isEmpty())
        archive = text.startsWith(QLatin1Char('/')) ? text : joinPath(withoutTrailingSlash(selectedFolder()), text);
    // This is the selection in the library tree, not in the folder tree. It is checked before
    // extraction, so no files are unpacked without a place to import them.
    const QString target = m_library->tree().selectedKey();
    if (target.isEmpty()) {
        msg(QStringLiteral("请选择保密库及要导入的类型."));
        return;
    }
    // A folder of its own below the program's "tmp/", emptied before every extraction, so nothing of an
    // earlier run is imported with it.
    const QString folder = withoutTrailingSlash(archiveExtractFolder(fsfiles().getFileTitleName(archive)));
    if (folder.isEmpty()) {
        msg(QStringLiteral("压缩文件<") + archive + QStringLiteral(">无法解压：文件名不能作为目录名。"));
        return;
    }
    // Declared outside the block because the result is needed after the hourglass has ended.
    ExtractResult r;
    {
        Busy busy(m_window);
        msg(QStringLiteral("正在解压<") + archive + QStringLiteral(">......"));
        r = extractArchiveEx(archive, folder);
    }
    // Refused entries are logged before success is checked, so they are recorded for a failed
    // extraction too. They do not by themselves stop the import of the rest.
    if (!r.refused.isEmpty())
        logFailure(QStringLiteral("importArchiveToCategory"),
                   QStringLiteral("拒绝解压 ") + QString::number(r.refused.size()) + QStringLiteral(" 项: ") +
                       r.refused.join(QStringLiteral(", ")));
    if (!r.ok) {
        // What a broken archive left behind is not imported.
        if (QFileInfo(folder).isDir())
            fileops::removeTree(folder, true);
        msg(QStringLiteral("压缩文件<") + archive + QStringLiteral(">解压失败，没有导入。") +
            (r.why.isEmpty() ? QString() : QLatin1Char(' ') + r.why));
        return;
    }
    // An extraction can succeed and still yield no file, for example when every entry was refused;
    // the import is then skipped.
    if (r.extracted == 0) {
        msg(QStringLiteral("压缩文件<") + archive + QStringLiteral(">中没有可以导入的文件。"));
        return;
    }
    m_library->importFolderToNode(target, folder, false, false);
    if (!r.standIns.isEmpty())
        msg(standInNamesText(r.standIns), 2);
    // The message gives only the number of refused entries; their names are in the log entry
    // written above.
    if (!r.refused.isEmpty())
        msg(QStringLiteral("已拒绝压缩文件中 ") + QString::number(r.refused.size()) +
                QStringLiteral(" 个不安全的项目（上级目录、绝对路径或链接）。"),
            2);
}

}  // namespace coffrel::workspace
