// The file-system pane: filling the folder tree and the file list, navigation, view and sort, the pane's
// mouse and key events, its menus and its drags. The disk commands are in FileSystemPane_commands.cpp.
#include "workspace/FileSystemPane.h"

#include <time.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <cstdio>

#include "common/FileOps.h"
#include "common/SystemImageList.h"
#include "library/TreeControls.h"
#include "library/clsDAODB.h"
#include "library/ctreebook.h"
#include "ui/MenuLook.h"
#include "ui/ModPublic.h"
#include "workspace/CommandTable.h"
#include "workspace/FileSystemMenus.h"
#include "workspace/FileSystemPaneParts.h"
#include "workspace/LibraryPane.h"
#include "workspace/LibraryWindow.h"
#include "workspace/MainMenus.h"

namespace coffrel::workspace {

namespace {
// The root's key fits the scheme of nextNodeKey: initFolderTree sets the counter to 1, so the
// first folder below the root becomes "2k".
const QString rootKey = QStringLiteral("1k");
const QString folderImage = QStringLiteral("path");

// Takes what follows the last dot, without the dot: "a.tar.GZ" gives "gz" and ".profile" gives
// "profile". A name with no dot, or ending in one, gives an empty string.
QString lowerSuffix(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}
}  // namespace

// ---- Free helpers ---------------------------------------------------------------------------------------

namespace {
// The local time's offset from UTC at a moment, looked up once per quarter hour (offsets change only at
// such boundaries), so a long list does not ask the time zone for every file.
qint64 localOffset(qint64 secs)
{
    thread_local QHash<qint64, qint64> cache;
    // Rounds down for times before 1970 too, where plain division would round toward zero: -1 and
    // -900 fall in bucket -1, -901 in bucket -2.
    const qint64 bucket = secs >= 0 ? secs / 900 : -((-secs + 899) / 900);
    auto it = cache.constFind(bucket);
    if (it != cache.constEnd())
        return *it;
    const time_t t = time_t(secs);
    struct tm local;
    // Stays 0 when the local time cannot be had, so the time is then shown as UTC.
    qint64 offset = 0;
    if (::localtime_r(&t, &local))
        offset = local.tm_gmtoff;
    // Bounds the memory of a long-running thread; dropped entries are simply looked up again.
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(bucket, offset);
    return offset;
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian).
void civilFromDays(qint64 z, int& y, int& m, int& d)
{
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day comes last, so
    // month lengths follow one formula.
    z += 719468;
    // The calendar repeats every 400 years, which is 146097 days; the adjustment for negative
    // values makes this round down, so `doe` stays between 0 and 146096.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. For 1970-01-01, `z` is
    // 719468, `era` 4, `doe` 135080 and `yoe` 369; `doy` is then 306.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 gives `mp` 10, so `d` is 1 and `m` is 1; January and
    // February belong to the next civil year, hence 369 + 1600 + 1 = 1970.
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}
}  // namespace

FileRowCells fileRowCells(qint64 size, qint64 mtimeSecs)
{
    FileRowCells c;
    // Rounds up to whole kilobytes: 0 stays 0, 1 and 1024 give 1, 1025 gives 2.
    const qint64 k = size / 1024 + (size % 1024 ? 1 : 0);
    c.sizeK = QString::number(k);
    const qint64 local = mtimeSecs + localOffset(mtimeSecs);
    // Rounds down, so that `inDay` is never negative: a local time of -1 is day -1 with 86399
    // seconds, shown as 1969/12/31 23:59.
    const qint64 days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const qint64 inDay = local - days * 86400;
    int y, m, d;
    civilFromDays(days, y, m, d);
    char buf[40];
    // Nothing is padded with zeros: time 0 at an offset of eight hours reads "1970/1/1 8:0".
    const int n = std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%d", y, m, d, int(inDay / 3600), int(inDay % 3600 / 60));
    c.date = QString::fromLatin1(buf, n);
    return c;
}

QString siblingPath(const QString& path, const QString& name)
{
    // A name that newNameProblem objects to gives an empty path, which callers must take as a
    // refusal.
    if (!coffrel::fileops::newNameProblem(name).isEmpty())
        return {};
    QString p = path;
    // Trailing slashes would make the last part look empty. "/a/b/" with the name "c" gives
    // "/a/c"; a lone "/" is kept for the test below.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // The root and a bare name without a slash have no parent folder to put the sibling in.
    if (slash < 0 || p == QLatin1String("/"))
        return {};
    return p.left(slash + 1) + name;
}

bool FileSystemControls::fillFileList(const QList<FileRow>& rows)
{
    IListView& l = fileList();
    l.clear();
    int i = 0;
    for (const FileRow& r : rows) {
        // Positions count from 1. A refused row ends the fill, and the rows added before it stay
        // in the list.
        if (!l.addItem(++i, r.key, r.text))
            return false;
        l.setItemTag(r.key, r.tag);
        // The three cells go to sub-items 1 to 3, since the name itself is the item's text.
        for (int c = 0; c < 3; ++c)
            l.setSubItem(r.key, c + 1, r.cells[c]);
        if (!r.smallIcon.isEmpty())
            l.setSmallIcon(r.key, r.smallIcon);
        if (!r.largeIcon.isEmpty())
            l.setLargeIcon(r.key, r.largeIcon);
    }
    return true;
}

bool FileSystemControls::openWithShell(const QString& path)
{
    // True means that the desktop accepted the request, not that a program opened the file. The
    // path is made absolute because a relative one gives no usable file URL.
    return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool FileSystemControls::showTextFile(const QString& text)
{
    return fsfiles().shellShowText(text) != 0;
}

// ---- The pane -------------------------------------------------------------------------------------------

FileSystemPane::FileSystemPane(LibraryWindow& window, FileSystemControls& controls, LibraryPane* library,
                               QObject* parent)
    : QObject(parent), m_window(window), m_controls(controls), m_library(library)
{
    // Each change restarts the running timer, so a burst of changes, such as a large copy, refills
    // the list once, `listRenewMs` after the last of them.
    m_renewList.setSingleShot(true);
    m_renewList.setInterval(listRenewMs);
    connect(&m_watch, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        // A notice for a folder the list has since left is dropped.
        if (folder == m_listed)
            m_renewList.start();
    });
    connect(&m_renewList, &QTimer::timeout, this, [this] {
        // Checked again when the timer fires, because the folder may have been removed during the
        // wait; the rows then stay as they are.
        if (!m_listed.isEmpty() && QFileInfo(m_listed).isDir())
            setlvw(m_listed);
    });
}

FileSystemPane::~FileSystemPane() = default;

ITreeView& FileSystemPane::tree()
{
    return m_controls.folderTree();
}

IListView& FileSystemPane::list()
{
    return m_controls.fileList();
}

void FileSystemPane::msg(const QString& text, int code)
{
    m_window.showMsg(text, code);
}

void FileSystemPane::clearStatus()
{
    m_window.clearStatus();
}

QString FileSystemPane::nextNodeKey()
{
    // Raised before use, so a key is not given out twice until initFolderTree clears the tree and
    // restarts the count.
    ++m_nodeCounter;
    return QString::number(m_nodeCounter) + QLatin1Char('k');
}

QString FileSystemPane::selectedFolder() const
{
    const QString key = m_controls.folderTree().selectedKey();
    // The node's tag holds the full path, its text only the folder's name. Empty when no node is
    // selected.
    return key.isEmpty() ? QString() : m_controls.folderTree().nodeTag(key);
}

QString FileSystemPane::rowPath(const QString& key) const
{
    return key.isEmpty() ? QString() : m_controls.fileList().itemTag(key);
}

QString FileSystemPane::currentRowPath() const
{
    return rowPath(m_controls.currentRowKey());
}

QStringList FileSystemPane::selectedRowTexts() const
{
    QStringList out;
    for (const QString& k : m_controls.selectedRowKeys())
        out.append(m_controls.fileList().itemText(k));
    return out;
}

// ---- Filling --------------------------------------------------------------------------------------------

void FileSystemPane::initFolderTree(const QString& rootPath)
{
    ITreeView& t = tree();
    t.setEnabled(false);
    t.clear();
    t.setEnabled(true);
    // Restarted only once the old nodes are gone; the root takes number 1 itself, so the children
    // must start at 2.
    m_nodeCounter = 1;
    t.addNode(QString(), rootKey, rootPath);
    t.setNodeTag(rootKey, rootPath);
    // A negative colour means that none is set, and the tree's own background stays.
    if (m_controls.folderBackColour() >= 0)
        t.setNodeBackColor(rootKey, m_controls.folderBackColour());
    if (ctreebook* b = m_window.book())
        t.setNodeImage(rootKey, b->views().iconIndex(QStringLiteral("drv"), b->views().imgSmallSize()));
    // Only the first level is read here. Deeper levels are read when showSelectedFolder comes to a
    // node without children, so opening a large drive stays quick.
    settvwsub(rootPath, rootKey);
}

// Adds the subfolders of `path` under node `key`, one level deep and in name order. It does not
// remove children already there, so callers use it on an empty node or clear the node first, as
// refreshFolderNode does.
void FileSystemPane::settvwsub(const QString& path, const QString& key)
{
    Busy busy(m_window);
    bool ok = true;
    QList<DiskEntry> folders = readFolder(path, true, &ok);
    sortByName(folders);
    ITreeView& t = tree();
    if (!t.hasNode(key))
        return;
    QString image;
    if (ctreebook* b = m_window.book())
        image = b->views().iconIndex(folderImage, b->views().imgSmallSize());
    const qint32 back = m_controls.folderBackColour();
    for (const DiskEntry& e : folders) {
        const QString k = nextNodeKey();
        // One refused node ends the fill with a message; the folders added before it remain.
        if (!t.addNode(key, k, e.name)) {
            msg(QStringLiteral("settvwsub: ") + QStringLiteral("无法加入目录 ") + e.name);
            return;
        }
        if (back >= 0)
            t.setNodeBackColor(k, back);
        // The later commands take the folder from this tag, so it must be the full path and be set
        // for each node.
        t.setNodeTag(k, joinPath(path, e.name));
        if (!image.isEmpty())
            t.setNodeImage(k, image);
    }
    // Reported last, so that the folders which could be read are shown even when the reading
    // failed partway.
    if (!ok)
        msg(QStringLiteral("settvwsub: ") + QStringLiteral("无法读取目录 ") + path);
}

// Adds one folder under `key` without reading the disk, and answers the new node's key or an empty
// string when the tree refuses it. "/a/b/" is shown as "b" and tagged "/a/b".
QString FileSystemPane::addFolderNode(const QString& path, const QString& key)
{
    ITreeView& t = tree();
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QString k = nextNodeKey();
    if (!t.addNode(key, k, p.mid(p.lastIndexOf(QLatin1Char('/')) + 1)))
        return {};
    t.setNodeTag(k, p);
    if (m_controls.folderBackColour() >= 0)
        t.setNodeBackColor(k, m_controls.folderBackColour());
    if (ctreebook* b = m_window.book())
        t.setNodeImage(k, b->views().iconIndex(folderImage, b->views().imgSmallSize()));
    return k;
}

void FileSystemPane::setlvw(const QString& path)
{
    // The watch moves only when the folder changes; a refill of the same folder, as the renew
    // timer makes, keeps it running.
    if (path != m_listed) {
        // The test spares the watcher a call with an empty list.
        if (!m_watch.directories().isEmpty())
            m_watch.removePaths(m_watch.directories());
        m_listed = path;
        if (!path.isEmpty() && QFileInfo(path).isDir())
            m_watch.addPath(path);
    }
    bool ok = true;
    QList<DiskEntry> files = readFolder(path, false, &ok);
    sortByName(files);
    ctreebook* b = m_window.book();
    const qint32 small = b ? b->views().imgSmallSize() : 0, large = b ? b->views().imgNormalSize() : 0;
    struct Kind {
        QString type, smallIcon, largeIcon;
    };
    // Type text and icons are worked out once per suffix in each fill, so a thousand files of one
    // kind cost one lookup. Type names outlive the fill in m_typeNames; icons are asked for anew
    // because the icon sizes can change.
    QHash<QString, Kind> kinds;
    static const QMimeDatabase mimes;
    QList<FileRow> rows;
    rows.reserve(files.size());
    // The slash is added only if missing, so the root gives "/name" and not "//name".
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    int i = 0;
    for (const DiskEntry& e : files) {
        const QString ext = lowerSuffix(e.name);
        auto k = kinds.find(ext);
        if (k == kinds.end()) {
            Kind nk;
            auto tn = m_typeNames.constFind(ext);
            if (tn == m_typeNames.constEnd()) {
                QString type = ext.isEmpty() ? QStringLiteral("文件") : coffrel::mimeTypeOfExtension(ext).comment();
                // A suffix known only as general binary data would get the same vague words as
                // many others, so it is named by itself: "xyz" becomes "XYZ 文件".
                if (type.isEmpty() || type == mimes.mimeTypeForName(QStringLiteral("application/octet-stream")).comment())
                    type = ext.toUpper() + QStringLiteral(" 文件");
                tn = m_typeNames.insert(ext, type);
            }
            nk.type = *tn;
            if (b) {
                nk.smallIcon = b->views().iconIndex(ext, small);
                nk.largeIcon = b->views().iconIndex(ext, large);
            }
            k = kinds.insert(ext, nk);
        }
        const FileRowCells cells = fileRowCells(e.size, e.mtime);
        FileRow r;
        // Row keys restart at "1k" with every fill, so a key kept across a refill may name another
        // file; the path in the tag is what identifies the file.
        r.key = QString::number(++i) + QLatin1Char('k');
        r.text = e.name;
        r.tag = folder + e.name;
        r.cells[0] = cells.sizeK;
        r.cells[1] = k->type;
        r.cells[2] = cells.date;
        r.smallIcon = k->smallIcon;
        r.largeIcon = k->largeIcon;
        rows.append(std::move(r));
    }
    // An unreadable folder is reported only if it still exists. With an empty path or a vanished
    // folder the list is just emptied, without a message.
    if (!m_controls.fillFileList(rows))
        msg(QStringLiteral("setlvw: ") + QStringLiteral("无法加入文件"));
    else if (!ok && QFileInfo(path).isDir())
        msg(QStringLiteral("setlvw: ") + QStringLiteral("无法读取目录 ") + path);
}

void FileSystemPane::refreshFileList()
{
    Busy busy(m_window);
    // With no folder selected the path is empty, which empties the list and ends the watch.
    setlvw(selectedFolder());
    m_controls.renewListBackPicture();
}

void FileSystemPane::refreshFolderNode(const QString& key)
{
    Busy busy(m_window);
    ITreeView& t = tree();
    if (key.isEmpty() || !t.hasNode(key))
        return;
    // The first child is asked for afresh each time, since the one just removed has no next
    // sibling to follow. A refused removal must end the loop, or it would try the same node
    // forever.
    for (QString c = t.firstChild(key); !c.isEmpty(); c = t.firstChild(key))
        if (!t.removeNode(c))
            break;
    settvwsub(t.nodeTag(key), key);
    t.setNodeExpanded(key, true);
}

void FileSystemPane::showSelectedFolder()
{
    clearStatus();
    ITreeView& t = tree();
    const QString key = t.selectedKey();
    if (key.isEmpty())
        return;
    const QString path = t.nodeTag(key);
    m_window.setTitleText(path);
    // A node is filled the first time it is shown. A folder without subfolders stays childless and
    // is read again each time, so subfolders created since then appear.
    if (t.firstChild(key).isEmpty()) {
        settvwsub(path, key);
        t.setNodeExpanded(key, true);
    }
    const FolderCounts n = countFolder(path);
    msg(QString::number(n.files) + QStringLiteral("个文件, ") + QString::number(n.folders) + QStringLiteral("个子目录."));
    refreshFileList();
}

// ---- Navigation and view --------------------------------------------------------------------------------

void FileSystemPane::showPane()
{
    m_window.viewersOff();
    m_controls.showPane();
}

void FileSystemPane::driveChanged()
{
    const QString root = m_controls.driveRoot();
    // With no drive root the current tree stays instead of being cleared.
    if (root.isEmpty())
        return;
    initFolderTree(root);
    ITreeView& t = tree();
    if (t.nodeCount() > 0) {
        // The new root is selected before the list is filled, because refreshFileList takes its
        // folder from the selection.
        t.setSelectedKey(rootKey);
        t.setNodeExpanded(rootKey, true);
        refreshFileList();
    }
}

void FileSystemPane::nodeClick(const QString& key)
{
    ITreeView& t = tree();
    if (!t.hasNode(key))
        return;
    // The click the tree reports on its first node right after a collapse is not the user's.
    if (key == rootKey && !m_collapsedKey.isEmpty()) {
        // Puts the selection back on the node just collapsed, if it still exists. The key is then
        // cleared, so only one click is swallowed: after collapsing "5k" the first click on "1k"
        // is ignored and the second one counts.
        if (t.hasNode(m_collapsedKey))
            t.setSelectedKey(m_collapsedKey);
        m_collapsedKey.clear();
        return;
    }
    // A node the user clicks is in view. One clicked for them right after a fill lies in a closed branch: it is
    // brought into view first, so that the selection, and every command after it, is on that node and not on
    // the branch's top.
    t.ensureNodeVisible(key);
    t.setSelectedKey(key);
    showSelectedFolder();
    m_collapsedKey.clear();
}

void FileSystemPane::collapsed(const QString& key)
{
    ITreeView& t = tree();
    if (!t.hasNode(key))
        return;
    t.setSelectedKey(key);
    // The root is left out: a click on it after its own collapse has no other node to go back to.
    if (key != rootKey)
        m_collapsedKey = key;
}

void FileSystemPane::expanded(const QString& key)
{
    if (tree().hasNode(key))
        tree().setSelectedKey(key);
}

void FileSystemPane::gotoPreviousFolder()
{
    ITreeView& t = tree();
    const QString key = t.selectedKey();
    const QString parent = key.isEmpty() ? QString() : t.parentKey(key);
    if (parent.isEmpty())
        return;
    QString prev;
    // Walks from the first child up to the selected one, keeping the last node passed. For the
    // first child nothing was passed and the selection stays; the walk does not go up to the
    // parent.
    for (QString c = t.firstChild(parent); !c.isEmpty() && c != key; c = t.nextSibling(c))
        prev = c;
    if (prev.isEmpty())
        return;
    t.setSelectedKey(prev);
    t.ensureNodeVisible(prev);
}

void FileSystemPane::gotoNextFolder()
{
    ITreeView& t = tree();
    const QString key = t.selectedKey();
    const QString next = key.isEmpty() ? QString() : t.nextSibling(key);
    if (next.isEmpty())
        return;
    t.setSelectedKey(next);
    t.ensureNodeVisible(next);
}

void FileSystemPane::setFileListView(int mode)
{
    // The four modes are those of the `views` table in fileListMenuCommand, 0 for large icons to 3
    // for details; other values change nothing.
    if (mode < 0 || mode > 3)
        return;
    m_controls.setViewMode(mode);
    // Arranged once, or kept arranged while the switch is on.
    m_controls.setAutoArrange(true);
    if (!m_autoArrange)
        m_controls.setAutoArrange(false);
}

void FileSystemPane::toggleAutoArrange()
{
    m_autoArrange = !m_autoArrange;
    m_controls.setAutoArrange(m_autoArrange);
}

void FileSystemPane::sortFileListAscending()
{
    m_sortOrder = SortOrder::Ascending;
    m_controls.sortRows(m_sortColumn, m_sortOrder);
}

void FileSystemPane::sortFileListDescending()
{
    m_sortOrder = SortOrder::Descending;
    m_controls.sortRows(m_sortColumn, m_sortOrder);
}

void FileSystemPane::columnClick(int header)
{
    // Headers count from 1 and m_sortColumn from 0, so header 3 sorts by column 2.
    if (header < 1 || header > list().columnCount()) {
        msg(QStringLiteral("ListView1_ColumnClick: ") + QStringLiteral("没有第 ") + QString::number(header) +
            QStringLiteral(" 列"));
        return;
    }
    // Each click turns the order round, also when it falls on a different column than the last
    // one.
    m_sortOrder = m_sortOrder == SortOrder::Descending ? SortOrder::Ascending : SortOrder::Descending;
    m_sortColumn = header - 1;
    m_controls.sortRows(m_sortColumn, m_sortOrder);
}

void FileSystemPane::selectAllFiles()
{
    m_controls.selectAllRows();
}

void FileSystemPane::listClick()
{
    clearStatus();
    const QString path = currentRowPath();
    if (!path.isEmpty())
        m_window.setTitleText(path);
}

void FileSystemPane::listDoubleClick()
{
    const QString path = currentRowPath();
    if (path.isEmpty())
        return;
    // A file recognised as a library opens in the library pane; everything else goes to the
    // desktop's program, as do library files when there is no library pane.
    if (m_library && clsDAODB().isVORNFile(path))
        m_library->openLibrary(path);
    else
        m_controls.openWithShell(path);
}

bool FileSystemPane::listKeyDown(int keyCode, int shift)
{
    switch (keyCode) {
        case 65:
            // Only the one bit is tested, so a `shift` of 3 passes and 1 does not. Without it the
            // key is answered as not handled and left to the list.
            if (!(shift & 2))
                return false;
            selectAllFiles();
            return true;
        case 8: {
            ITreeView& t = tree();
            const QString key = t.selectedKey();
            const QString parent = key.isEmpty() ? QString() : t.parentKey(key);
            // Moves the tree's selection to the parent folder. At the root nothing moves, but the
            // key still counts as handled.
            if (!parent.isEmpty())
                t.setSelectedKey(parent);
            return true;
        }
        case 13:
            openSelectedFile();
            return true;
        case 46:
            deleteSelectedFiles();
            return true;
        default:
            return false;
    }
}

bool FileSystemPane::treeKeyDown(int keyCode, int)
{
    if (keyCode != 46)
        return false;
    deleteSelectedFolder();
    return true;
}

void FileSystemPane::prepareFileListMenu()
{
    const QStringList texts = selectedRowTexts();
    bool archive = false;
    // With several files selected the import stays off even if all are archives. The suffix is
    // compared in lower case, so "A.ZIP" counts.
    if (texts.size() == 1) {
        const QString ext = lowerSuffix(texts.first());
        archive = ext == QLatin1String("zip") || ext == QLatin1String("rar");
    }
    if (m_menu)
        Modmenus::setMenuItemEnabled(m_menu, menuset::fileList, QString::fromUtf8(Modmenus::importArchiveKey), archive);
}

// ---- Menus ----------------------------------------------------------------------------------------------

namespace {
// Menu keys that run a command of the library pane or of a window still to come, by its command name.
const QHash<QString, QString>& commandOfKey()
{
    // Looked up by the menu row's key, not its caption. A key entered here still needs its command
    // declared or provided in the table, or runCommand answers false without a message.
    static const QHash<QString, QString> m = {
        {QStringLiteral("导入选定目录到当前书类"), QStringLiteral("importFolderToCategory")},
        {QStringLiteral("作为快捷方式导入到选定书类"), QStringLiteral("importFolderAsLinks")},
        {QStringLiteral("作为总目录导入书库"), QStringLiteral("importFolderAsTopCategory")},
        {QStringLiteral("作为影视类文件导入当前类"), QStringLiteral("importFolderAsMedia")},
        {QStringLiteral("批量分解文件"), QStringLiteral("splitFolderFiles")},
        {QStringLiteral("批量处理文件"), QStringLiteral("openBatchFilesWindow")},
        {QStringLiteral("阅读选定目录下文件"), QStringLiteral("readFolderFiles")},
        {QStringLiteral("导入选定文件到当前书类"), QStringLiteral("importSelectedFiles")},
        {QStringLiteral("作为快捷方式导入"), QStringLiteral("importSelectedFilesAsLinks")},
        {QStringLiteral("替换书库当前书本内容"), QStringLiteral("replaceEntryWithFile")},
        {QStringLiteral("转换Unicode到ANSI"), QStringLiteral("fileUnicodeToAnsi")},
        {QStringLiteral("转换utf8到ANSI"), QStringLiteral("fileUtf8ToAnsi")},
        {QStringLiteral("分解文件"), QStringLiteral("splitFile")},
    };
    return m;
}
}  // namespace

bool FileSystemPane::runCommand(const QString& name)
{
    return m_commands && m_commands->run(name);
}

void FileSystemPane::provideCommands(CommandTable& commands)
{
    // Only the address is kept, so the table must live as long as menu commands can arrive; the
    // actions in turn hold this pane and must not run after it is gone.
    m_commands = &commands;
    commands.provide(command::showFileSystemPane, [this] { showPane(); });
    // The windows these open come with the batch tools and the folder browser.
    commands.declare(QStringLiteral("splitFolderFiles"), QStringLiteral("批量分解文件"));
    commands.declare(QStringLiteral("splitFile"), QStringLiteral("分解文件"));
    commands.declare(QStringLiteral("openBatchFilesWindow"), QStringLiteral("批量处理文件"));
    // provide titles a new command by its bare name; the declare after it puts in the proper title
    // and leaves the action in place.
    commands.provide(QStringLiteral("readFolderFiles"), [this] { readFolderFiles(); });
    commands.declare(QStringLiteral("readFolderFiles"), QStringLiteral("阅读选定目录下文件"));
}

void FileSystemPane::folderTreeMenuCommand(const QString& key)
{
    // Keys the pane handles itself are tried first, then the table of named commands. A key found
    // in neither, such as a heading's empty one, does nothing.
    if (key == QStringLiteral("去上级目录"))
        gotoPreviousFolder();
    else if (key == QStringLiteral("去下一目录"))
        gotoNextFolder();
    else if (key == QStringLiteral("刷新当前目录")) {
        clearStatus();
        refreshFolderNode(tree().selectedKey());
    } else if (key == QStringLiteral("本地插入目录"))
        insertLocalFolderCommand();
    else if (key == QStringLiteral("本地目录改名"))
        renameLocalFolder();
    else if (key == QStringLiteral("更改所有后缀"))
        changeAllSuffixes();
    else if (key == QStringLiteral("删除选定目录"))
        deleteSelectedFolder();
    else if (key == QStringLiteral("查看选定目录总计"))
        showFolderTotals();
    else if (key == QStringLiteral("列表当前子目录"))
        listSubFolders();
    else if (const auto it = commandOfKey().constFind(key); it != commandOfKey().constEnd())
        runCommand(*it);
}

void FileSystemPane::fileListMenuCommand(const QString& key)
{
    static const QHash<QString, int> views = {{QStringLiteral("大图标"), 0},
                                              {QStringLiteral("小图标"), 1},
                                              {QStringLiteral("列表"), 2},
                                              {QStringLiteral("详细列表"), 3}};
    // Compared with the constant that also enables and disables the row, so handler and menu
    // cannot drift apart on this key.
    if (key == QString::fromUtf8(Modmenus::importArchiveKey))
        importArchiveToCategory();
    else if (key == QStringLiteral("新建文件"))
        createEmptyFile();
    else if (key == QStringLiteral("文件改名"))
        renameSelectedFile();
    else if (key == QStringLiteral("查看文件信息"))
        showFileProperties();
    else if (key == QStringLiteral("打开文件"))
        openSelectedFile();
    else if (key == QStringLiteral("删除选中的文件"))
        deleteSelectedFiles();
    else if (key == QStringLiteral("文件列表"))
        listFiles();
    else if (key == QStringLiteral("刷新")) {
        // This refresh also clears the status line; "刷新2" below leaves the last message standing.
        clearStatus();
        refreshFileList();
    } else if (key == QStringLiteral("刷新2"))
        refreshFileList();
    else if (views.contains(key))
        setFileListView(views.value(key));
    else if (key == QStringLiteral("升序"))
        sortFileListAscending();
    else if (key == QStringLiteral("降序"))
        sortFileListDescending();
    else if (key == QStringLiteral("自动排列"))
        toggleAutoArrange();
    else if (key == QStringLiteral("全选"))
        selectAllFiles();
    else if (const auto it = commandOfKey().constFind(key); it != commandOfKey().constEnd())
        runCommand(*it);
}

// ---- Drag and drop --------------------------------------------------------------------------------------

QString FileSystemPane::dragSource() const
{
    // A drag running in the library tree outranks the pane's own record, since that drag does not
    // pass through startFolderDrag or startFileDrag.
    if (m_library && m_library->dragging())
        return QStringLiteral("tvw1");
    return m_dragSource;
}

QString FileSystemPane::startFolderDrag()
{
    // Cleared first, so a drag that cannot start does not keep the name of an earlier source.
    m_dragSource.clear();
    const QString path = selectedFolder();
    if (path.isEmpty())
        return {};
    m_dragSource = QStringLiteral("tvw2");
    return path;
}

QStringList FileSystemPane::startFileDrag()
{
    m_dragSource.clear();
    QStringList paths;
    for (const QString& k : m_controls.selectedRowKeys()) {
        const QString p = rowPath(k);
        if (!p.isEmpty())
            paths.append(p);
    }
    // The source is named only when there is something to drag; rows without a path were left out
    // above.
    if (!paths.isEmpty())
        m_dragSource = QStringLiteral("listview1");
    return paths;
}

void FileSystemPane::endDrag()
{
    m_dragSource.clear();
}

DropEffect FileSystemPane::folderDragOver(const QString& key, bool leaving, bool hasText)
{
    // Only drags from the library tree follow a target node; for the rest the answer is Copy
    // without marking one.
    if (dragSource() != QLatin1String("tvw1"))
        return DropEffect::Copy;
    ITreeView& t = tree();
    if (!key.isEmpty() && t.hasNode(key)) {
        if (leaving) {
            m_dropHighlight.clear();
            return DropEffect::None;
        }
        // folderDrop takes its target from here. Moving on to a spot without a node keeps the last
        // one, so a drop there goes to the folder last marked; leaving the tree clears it.
        m_dropHighlight = key;
        t.setSelectedKey(key);
    } else if (leaving) {
        m_dropHighlight.clear();
        return DropEffect::None;
    }
    return hasText ? DropEffect::Copy : DropEffect::None;
}

DropEffect FileSystemPane::folderDrop(const QString& text, bool hasText)
{
    const QString source = dragSource();
    // A folder dragged within this tree is turned away before the target check, so it ends without
    // a message.
    if (source == QLatin1String("tvw2"))
        return DropEffect::None;
    // Other sources get no target and so end in the message below, although folderDragOver
    // answered Copy for them.
    const QString target = source == QLatin1String("tvw1") ? m_dropHighlight : QString();
    // Cleared before the remaining checks, so that no way out leaves a stale target for the next
    // drag.
    m_dropHighlight.clear();
    if (target.isEmpty() || !tree().hasNode(target)) {
        msg(QStringLiteral("没有选定拖动目标书项。"), 99);
        return DropEffect::None;
    }
    if (!hasText || !m_library)
        return DropEffect::None;
    m_library->exportNodeToFolder(text, tree().nodeTag(target));
    return DropEffect::Copy;
}

}  // namespace coffrel::workspace
