/*
 * Browses a folder tree and opens the chosen file in the reading pane. Nodes are known by keys
 * that m_ctp converts to paths and back, and a folder's contents are listed only when they are
 * first needed. m_currWorkDir is the root of the tree and m_currDocFile the path last selected;
 * both are read from the settings, used by fillTree() and written back by writeSettings(). The
 * menu commands act on the selected node, change the disk first and bring the tree into line only
 * after that.
 */
#include "archives/widgets/FormTreePath.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include "archives/ReadingRules.h"
#include "archives/widgets/ManagerImport.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/FolderPicker.h"
#include "common/Provided.h"
#include "common/StoredPath.h"
#include "common/WaitCursor.h"
#include "common/clsFilePath.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/ArchiveExtract.h"
#include "ui/ModPubShare2.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/ViewerWindows.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::archives {

namespace {
// The folder picture conversions by menu key, as the batch picture converter numbers them; -1 for other keys.
qint32 pictureConversionCode(const QString& key)
{
    // The position in this list is the code given to the converter, so the order must not change:
    // "png转换到jps" is 3.
    static const char* const keys[] = {"resetPNGfile",  "resetJPGfile",       "jps转换到png",
                                       "png转换到jps",  "jpg转换到png",       "png转换到jpng",
                                       "jpg转换到jpng", "剪除图片下端水印条", "剪除图片上端水印条"};
    for (qint32 i = 0; i < qint32(std::size(keys)); ++i)
        if (key == QString::fromUtf8(keys[i]))
            return i;
    return -1;
}

// Prefers the program's shared object and falls back to one of its own. The choice is made at each
// call, so a shared object set later is picked up.
clsFilePath& fp()
{
    static clsFilePath own;
    clsFilePath* g = filePath();
    return g ? *g : own;
}
}  // namespace

FormTreePath::FormTreePath(QWidget* parent, ViewerFactory* factory)
    : ReadingWindow({.positionSection = QStringLiteral("目录浏览窗口定位"),
                     .historySection = QString::fromUtf8(folderHistorySection),
                     .layout = LayoutFile::treePath,
                     .defaultLayoutName = QStringLiteral("目录窗口配置2.cfg"),
                     .layoutLoadTitle = QStringLiteral("请选择目录浏览窗口窗面配置文件"),
                     .layoutSaveTitle = QStringLiteral("请选择目录浏览窗窗口窗面配置文件"),
                     .textEditable = true,
                     .folderWindow = true,
                     .openFailure = QStringLiteral("tvw2Click error: ")},
                    parent, factory)
{
    setObjectName(QStringLiteral("FormTreePath"));
    setWindowTitle(QStringLiteral("常规文件阅读"));
    m_ctp.onShowMsgA = [this](qint64 hWnd, const QString& text, qint32 code) {
        // The callback names the window a message is meant for; it is compared with the value
        // fillTree() gives to CParent().
        if (hWnd == qint64(qintptr(this)))
            showStatus(text, code);
    };
}

FormTreePath::~FormTreePath()
{
    // Done in this destructor because virtual calls still reach this class's overrides here, which
    // they no longer would in the base destructor.
    unload();
}

QString FormTreePath::nodePath(const QString& key) const
{
    // An empty key, as when nothing is selected, gives an empty path without asking m_ctp.
    return key.isEmpty() ? QString() : m_ctp.Key2path(key);
}

void FormTreePath::readSettings()
{
    const QString section = positionSection();
    // The stored root is read only when none has been set yet, so a folder chosen earlier is kept.
    if (m_currWorkDir.isEmpty()) {
        QString root;
        getIniSectionVar(section, QStringLiteral("currRootPath"), root);
        root = coffrel::storedPath(root);
        // A stored folder that has since gone is replaced by the program's picture folder.
        if (root.isEmpty() || !QFileInfo(root).isDir())
            root = appFolder + QStringLiteral("图片目录");
        m_currWorkDir = fp().justPath(root);
    }
    QString doc;
    getIniSectionVar(section, QStringLiteral("currSelectedPath"), doc);
    doc = coffrel::storedPath(doc);
    // A relative document is taken to lie in the picture folder: "a/b.jpg" becomes appFolder +
    // "图片目录/a/b.jpg". An empty one stays empty, meaning no document.
    if (!doc.isEmpty() && QFileInfo(doc).isRelative())
        doc = appFolder + QStringLiteral("图片目录/") + doc;
    m_currDocFile = doc;
    QString pos;
    getIniSectionVar(section, QStringLiteral("currSelectedPos"), pos);
    m_docPos = qint32(leadingNumber(pos));
}

void FormTreePath::writeSettings()
{
    // The three key names have to match those in readSettings(), or the place is lost at the next
    // start.
    writePlace(QStringLiteral("currRootPath"), m_currWorkDir, QStringLiteral("currSelectedPath"), m_currDocFile,
               QStringLiteral("currSelectedPos"));
}

void FormTreePath::fillTree()
{
    m_ctp.CParent(qint64(qintptr(this)));
    m_ctp.initTVW(&treeView(), treeView().imageList());
    const QString root = m_ctp.settvw(m_currWorkDir);
    // With no root node, or a root without children, nothing gets selected.
    if (root.isEmpty() || treeView().firstChild(root).isEmpty())
        return;
    // The last document is only located here; m_openPending leaves the opening for later. If it
    // can't be found, the root is expanded and selected instead.
    if (!m_currDocFile.isEmpty() && gotoPath(m_currDocFile, false)) {
        m_openPending = true;
        return;
    }
    treeView().setNodeExpanded(root, true);
    selectNode(root);
}

void FormTreePath::setRoot(const QString& folder)
{
    m_currWorkDir = fp().justPath(folder);
    // The old document belongs to the old root, and fillTree() would look for it under the new
    // one.
    m_currDocFile.clear();
    const QString root = m_ctp.settvw(m_currWorkDir);
    if (!root.isEmpty()) {
        selectNode(root);
        treeView().setNodeExpanded(root, true);
    }
}

int FormTreePath::expandNode(const QString& key)
{
    if (key.isEmpty() || !treeView().hasNode(key))
        return 0;
    // Lists the folder only while it has no child nodes. Children already present are not compared
    // with the disk; refreshFolderNode() does that.
    if (treeView().firstChild(key).isEmpty() && isFolderKey(key))
        m_ctp.settvwsub(nodePath(key), key);
    treeView().setNodeExpanded(key, true);
    QTreeWidgetItem* it = treeView().item(key);
    // The result is the number of child nodes, 0 for an unknown key.
    return it ? it->childCount() : 0;
}

void FormTreePath::refreshFolderNode(const QString& key)
{
    WaitCursor busy;
    // The old children must go first, because expandNode() lists only a node that has none.
    if (QTreeWidgetItem* it = treeView().item(key))
        removeChildNodes(tree(), it);
    expandNode(key);
}

void FormTreePath::openSelected()
{
    showStatus(QString(), 0);
    WaitCursor busy;
    if (QWidget* f = explanationFrame())
        f->hide();
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    // Folders are remembered as well as files, so either can be found again at the next start.
    m_currDocFile = nodePath(key);
    if (isFolderKey(key)) {
        // Expands only at the first listing, so a folder the user has collapsed stays collapsed
        // when selected again.
        if (treeView().firstChild(key).isEmpty()) {
            m_ctp.settvwsub(m_currDocFile, key);
            treeView().setNodeExpanded(key, true);
        }
        showStatus(folderCountsText(fp().subFilecount(m_currDocFile), fp().subPathCount(m_currDocFile)), 0);
        return;
    }
    // Lower case makes "A.ZIP" count as an archive, which gets a window of its own instead of the
    // pane.
    const QString kind = QFileInfo(m_currDocFile).suffix().toLower();
    if (kind == QLatin1String("zip") || kind == QLatin1String("rar"))
        showArchiveWindow(m_currDocFile, 200, false);
    else
        showInPane(m_currDocFile, kind);
    // A negative size, as from a failed query, is shown as 0.
    showStatus(openedFileText(m_currDocFile, double(std::max<qint64>(0, fp().FileSize(m_currDocFile))), kind), 0);
}

// Walks down from the root, building the path part by part and giving walkDown() one answer for
// each: an empty string to pass on, a key to step to, or nothing to stop. With root "/a/b" and
// path "/a/b/c", "/a" is shorter than the root and passes, then "/a/b" and "/a/b/c" give their
// keys.
bool FormTreePath::gotoPath(const QString& pathIn, bool show)
{
    WaitCursor busy;
    const QString& path = pathIn;
    QStringList seg;
    const qint32 n = m_ctp.pathSegment(path, seg);
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QString prefix;
    // The parts above the root pass; a path beside it or a part without its node ends the walk.
    return walkDown(
        n,
        [&](qint32 i) -> std::optional<QString> {
            // The parts count from 1. Only the first one decides whether the path begins with "/";
            // the later ones are joined with one.
            prefix = (i == 1 ? (absolute ? QStringLiteral("/") : QString()) : prefix + QLatin1Char('/')) + seg[i];
            if (prefix.size() < m_currWorkDir.size())
                return QString();
            if (!prefix.startsWith(m_currWorkDir))
                return std::nullopt;
            const QString key = m_ctp.path2Key(prefix);
            if (!treeView().hasNode(key))
                return std::nullopt;
            return key;
        },
        show);
}

void FormTreePath::chooseNew()
{
    const QString folder = Dialogs::folder(QStringLiteral("请选择书籍所在目录"), m_currWorkDir);
    if (folder.isEmpty())
        return;
    setRoot(folder);
    // Only a folder picked in the dialog is added to the history; openHistory() sets the root
    // without adding it again.
    addHistory(m_currWorkDir);
}

void FormTreePath::openHistory(int position)
{
    // Positions count from 1, and one outside the list gives an empty entry, which is ignored.
    const QString entry = m_history.value(position - 1);
    if (entry.isEmpty())
        return;
    setRoot(entry);
}

// Returns a folder in both cases: the selected one with file empty, or the parent node's path with
// file set to the selected file.
QString FormTreePath::pictureFolderOf(const QString& key, QString& file)
{
    if (isFolderKey(key)) {
        file.clear();
        return nodePath(key);
    }
    file = nodePath(key);
    return nodePath(treeView().parentKey(key));
}

// ---- the tree menu --------------------------------------------------------------------------------------

void FormTreePath::treeMenuCommand(const QString& key)
{
    // Read once, so the whole command works on the node that was selected when it began.
    const QString sel = selectedKey();
    // The folder commands say so on a file node.
    const auto onFolder = [&](void (FormTreePath::*command)()) {
        if (isFolderKey(sel))
            (this->*command)();
        else
            showStatus(QStringLiteral("所选不是目录。"), 0);
    };
    if (key == QLatin1String("delete")) {
        deleteSelected();
    } else if (key == QLatin1String("rename")) {
        renameSelected();
    } else if (key == QLatin1String("list")) {
        onFolder(&FormTreePath::listFolderNames);
    } else if (key == QLatin1String("total")) {
        showTotals();
    } else if (key == QLatin1String("changegs")) {
        onFolder(&FormTreePath::changeExtensions);
    } else if (key == QLatin1String("import1") || key == QLatin1String("importzlx")) {
        // Importing needs the manager and a selected node; without either the command ends
        // silently.
        if (!isManager() || sel.isEmpty())
            return;
        const qint32 n = importIntoLibrary(nodePath(sel), key == QLatin1String("importzlx"));
        showStatus(QStringLiteral("共导入 ") + QString::number(n) + QStringLiteral(" 个文件."), 0);
    } else if (const qint32 code = pictureConversionCode(key); code >= 0) {
        // Codes begin at 0, so the test that leads here must let 0 through for "resetPNGfile".
        convertPictures(sel, code);
    } else if (key == QLatin1String("divfile")) {
        // The splitter on the selected file or folder.
        if (auto* splitter = provided<workspace::TextSplitterWindow>(); splitter && !sel.isEmpty())
            splitter->open(nodePath(sel));
        else if (!splitter)
            showStatus(coffrel::logFailure(QStringLiteral("文本分解"), QStringLiteral("无法打开")), 0);
    }
}

void FormTreePath::convertPictures(const QString& sel, qint32 code)
{
    // The folder question starts at the selected folder, or at the folder holding the selected file.
    if (sel.isEmpty())
        return;
    // The converter is supplied by another part of the program and may be absent; that is logged
    // and shown.
    PictureBatchConverter* converter = provided<PictureBatchConverter>();
    if (!converter) {
        showStatus(coffrel::logFailure(QStringLiteral("图片批量处理工具"), QStringLiteral("无法打开")), 0);
        return;
    }
    const QString path = nodePath(sel);
    // For a file the start is the folder part of its path.
    const QString start = isFolderKey(sel) ? path : QFileInfo(path).absolutePath();
    WaitCursor busy;
    converter->run(start, code, [this](const QString& text) { showStatus(text, 0); });
}

void FormTreePath::deleteSelected()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    WaitCursor busy;
    const QString path = nodePath(key);
    // Closing the box or answering anything but yes leaves the file alone.
    if (Dialogs::msgBox(QStringLiteral("确实要删除<") + path + QStringLiteral(">吗？"), vbYesNo,
                        QStringLiteral("警告！")) != vbYes)
        return;
    // Folders go to the desktop's trash like files: nothing the user deletes here is lost for good.
    const bool ok = fp().delFile(path, false);
    // The node goes only if the call succeeded and the path is really gone, so the tree doesn't
    // hide something still on disk.
    if (ok && !QFileInfo::exists(path)) {
        treeView().removeNode(key);
        showStatus(QStringLiteral("<") + path + QStringLiteral(">成功删除."), 0);
    } else {
        showStatus(QStringLiteral("<") + path + QStringLiteral(">删除失败！"), 0);
    }
}

void FormTreePath::renameSelected()
{
    const QString key = selectedKey();
    // The node with the key "sParentPath" is left out of renaming.
    if (key.isEmpty() || key == QLatin1String("sParentPath"))
        return;
    const std::optional<QString> a =
        Dialogs::inputBox(QStringLiteral("请输入新目录名"), QStringLiteral("提示"), treeView().nodeText(key));
    if (!a || a->trimmed().isEmpty())
        return;
    const QString path = nodePath(key);
    QString why;
    // Turns the answer into a full path beside the old one, or gives the reason why the name can't
    // be used.
    const std::optional<QString> target = renameTarget(path, *a, &why);
    if (!target) {
        showStatus(why + QStringLiteral("：") + a->trimmed(), 0);
        return;
    }
    // An unchanged name is not an error and must return before the test for an existing file,
    // which it would fail.
    if (*target == path)
        return;
    // An existing file or folder of that name is never replaced.
    if (QFileInfo::exists(*target)) {
        showStatus(QStringLiteral("<") + *target + QStringLiteral(">已经存在，不能改名。"), 0);
        return;
    }
    // Asked before the rename, since the old path no longer exists afterwards.
    const bool folder = QFileInfo(path).isDir();
    const bool ok = folder ? fp().renamePath(path, *target) : QFile::rename(path, *target);
    if (!ok) {
        showStatus(QStringLiteral("<") + path + QStringLiteral(">改名失败！"), 0);
        return;
    }
    // The node takes the new name and the key of its new path; a folder's listed children keep theirs.
    QTreeWidgetItem* it = treeView().item(key);
    const QString parent = treeView().parentKey(key);
    const QString newKey = m_ctp.path2Key(*target);
    // If the tree already has a node for the new path, the nodes are left as they are, because
    // keys must be unique.
    if (it && !treeView().hasNode(newKey)) {
        // The selection, tag, picture and position are noted now, because removeNode() takes them
        // away with the old node.
        const bool wasSelected = selectedKey() == key;
        const QString tag = treeView().nodeTag(key);
        const QString image = treeView().nodeImage(key);
        const int row = it->parent() ? it->parent()->indexOfChild(it) : 0;
        // Deleting a tree item deletes its children too, so they are detached first and given to
        // the new node below.
        QList<QTreeWidgetItem*> kids = it->takeChildren();
        treeView().removeNode(key);
        treeView().addNode(parent, newKey, QFileInfo(*target).fileName());
        treeView().setNodeTag(newKey, tag);
        treeView().setNodeImage(newKey, image);
        if (QTreeWidgetItem* n = treeView().item(newKey)) {
            if (QTreeWidgetItem* p = n->parent()) {
                // Puts the new node back in the old one's place: a third child returns to index 2.
                // A top-level node has no parent item and is not moved.
                p->removeChild(n);
                p->insertChild(row, n);
            }
            n->addChildren(kids);
        }
        if (wasSelected)
            treeView().setSelectedKey(newKey);
    }
    // Keeps the remembered document on a path that exists, so that writeSettings() stores the new
    // name.
    if (m_currDocFile == path)
        m_currDocFile = *target;
}

void FormTreePath::changeExtensions()
{
    const QString key = selectedKey();
    if (!isFolderKey(key))
        return;
    const std::optional<QString> a =
        Dialogs::inputBox(QStringLiteral("请输入新后缀名"), QStringLiteral("提示"), treeView().nodeText(key));
    if (!a || a->isEmpty())
        return;
    // An answer with a path separator gives no extension, since it would move the files to another
    // folder.
    const std::optional<QString> ext = extensionOfAnswer(*a);
    if (!ext) {
        showStatus(QStringLiteral("后缀名不能含有“/”或“\\”。"), 0);
        return;
    }
    const QString folder = nodePath(key);
    QStringList files;
    // The names fill places 1 to n of the list, so the loops over it start at 1.
    const qint32 n = fp().AllFiles(folder, files, true);
    int skipped = 0;
    for (qint32 i = 1; i <= n; ++i) {
        const QString f = files.value(i);
        // Only the part after the title changes, so a file stays in its own folder: with "md",
        // "/a/x.txt" becomes "/a/x.md".
        const QString target = QFileInfo(f).absolutePath() + QLatin1Char('/') + fp().getFileTitleName(f, false) +
                               QLatin1Char('.') + *ext;
        // A file that already has the extension is its own target. It is passed over here and not
        // counted as skipped.
        if (target == f)
            continue;
        // A file already carrying the new name is never overwritten: that file is skipped.
        if (QFileInfo::exists(target) || !QFile::rename(f, target))
            ++skipped;
    }
    // With no file skipped, the empty text clears an older message.
    showStatus(skipped ? QString::number(skipped) + QStringLiteral(" 个文件因重名未改。") : QString(), 0);
    // The renamed files have new paths and so new keys, which is why the folder is listed again.
    if (n > 0)
        refreshFolderNode(key);
}

// treeMenuCommand() calls this only for a folder node, so the key isn't tested again.
void FormTreePath::listFolderNames()
{
    const QString folder = nodePath(selectedKey());
    QStringList files;
    const qint32 n = fp().AllFiles(folder, files, false);
    fp().sortfnamesByStr(files, n);
    // The text begins with the folder's path and an empty line, then has one name to a line in
    // sorted order.
    QString text = folder + QStringLiteral("\r\n\r\n");
    for (qint32 i = 1; i <= n; ++i)
        text += files.value(i) + QStringLiteral("\r\n");
    // Shown in the pane itself rather than through an outside program.
    showTextInPane(text);
}

void FormTreePath::showTotals()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    const QString path = nodePath(key);
    // A folder gets its totals of files, folders and size, a file only its size, with a negative
    // result shown as 0.
    if (isFolderKey(key))
        showStatus(folderTotalsText(fp().pathTotalsubFiles(path), fp().pathTotalsubPaths(path), fp().pathTotalSize(path)),
                   0);
    else
        showStatus(QStringLiteral("文件大小=") + kiloText(double(std::max<qint64>(0, fp().FileSize(path)))), 0);
}

}  // namespace coffrel::archives
