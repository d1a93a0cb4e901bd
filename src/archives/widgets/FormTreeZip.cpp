/*
 * Shows one zip or rar archive as a tree and extracts its entries on demand. The file's suffix
 * picks one of two readers, and filling, navigating, extracting and totalling go through the one
 * that controller() returns. The readers must exist before the tree is filled, so readSettings()
 * makes them ahead of fillTree(), and openArchive() makes new ones for each switch. Entry paths
 * are joined with "\\" for the readers and turned to "/" for display and disk use. The last node
 * opened is kept in m_currentEntryPath, which is saved on unloading and looked up again at the
 * next start.
 */
#include "archives/widgets/FormTreeZip.h"

#include <QFileInfo>
#include <QTreeWidget>

#include "archives/ReadingRules.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/WaitCursor.h"
#include "common/clsFilePath.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/ArchiveExtract.h"
#include "ui/ModPubShare2.h"

namespace coffrel::archives {

namespace {
QString slashes(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}
QString backslashes(QString p)
{
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}
}  // namespace

FormTreeZip::FormTreeZip(QWidget* parent, ViewerFactory* factory)
    : ReadingWindow({.positionSection = QStringLiteral("压缩浏览窗口定位"),
                     .historySection = QString::fromUtf8(archiveHistorySection),
                     .layout = LayoutFile::zipPath,
                     .defaultLayoutName = QStringLiteral("压缩窗口配置1.cfg"),
                     .layoutLoadTitle = QStringLiteral("请选择压缩窗口窗面配置文件"),
                     .layoutSaveTitle = QStringLiteral("请选择压缩窗口窗面配置文件"),
                     .textEditable = false,
                     .folderWindow = false,
                     .openFailure = QStringLiteral("tvw2Click: ")},
                    parent, factory)
{
    setObjectName(QStringLiteral("FormTreeZip"));
    setWindowTitle(QStringLiteral("压缩文件阅读"));
    setWallpaperResID(200);
}

FormTreeZip::~FormTreeZip()
{
    // Called here because the base destructor could no longer reach this class's writeSettings().
    // It returns at once when closing the window has already unloaded it, or when load() did not
    // run.
    unload();
}

// Null for type 0, and also before createTreeControllers() has run, since the type can be set
// while both pointers are still empty. Callers test the result before using it.
ArchiveTreeBase* FormTreeZip::controller() const
{
    if (m_archiveType == 1)
        return m_zip.get();
    if (m_archiveType == 2)
        return m_rar.get();
    return nullptr;
}

void FormTreeZip::chooseArchiveType()
{
    const QString ext = QFileInfo(m_zipFile).suffix().toLower();
    // Only the suffix counts, in either case: "A.ZIP" gives 1, "b.rar" gives 2, "c.tar.gz" has the
    // suffix "gz" and gives 0. An empty path gives 0 too.
    m_archiveType = m_zipFile.isEmpty() ? 0 : ext == QLatin1String("zip") ? 1 : ext == QLatin1String("rar") ? 2 : 0;
}

void FormTreeZip::createTreeControllers()
{
    // Both readers are replaced together, whichever type is current, so one that controller()
    // picks later is already wired to this tree.
    m_zip = std::make_unique<CTreeZip>();
    m_rar = std::make_unique<CtreeRAR>();
    const qint64 me = qint64(qintptr(this));
    for (ArchiveTreeBase* c : {static_cast<ArchiveTreeBase*>(m_zip.get()), static_cast<ArchiveTreeBase*>(m_rar.get())}) {
        // The readers join an entry's folders with "\\"; the window shows its paths with "/".
        c->onShowmsgA = [this](qint64 hWnd, const QString& text, qint32 kind) {
            // A message is shown only when it carries this window's id, the same number given to
            // both readers through CParent() below.
            if (hWnd == qint64(qintptr(this)))
                showStatus(slashes(text), kind);
        };
        c->initTVW(&treeView(), treeView().imageList());
    }
    m_zip->CParent(me);
    m_rar->CParent(me);
}

void FormTreeZip::readSettings()
{
    const QString section = positionSection();
    // An archive set through setZipFile() wins over the stored one. The program's folder stands in
    // when neither exists.
    if (m_zipFile.isEmpty()) {
        getIniSectionVar(section, QStringLiteral("currWorkPath"), m_zipFile);
        if (m_zipFile.isEmpty())
            m_zipFile = appFolder;
        if (clsFilePath* fp = filePath())
            m_zipFile = fp->justPath(m_zipFile);
    }
    QString doc;
    getIniSectionVar(section, QStringLiteral("currDocPath"), doc);
    m_currentEntryPath = backslashes(doc);
    // Trailing separators go, so "a\\b\\" is remembered as "a\\b" and its last part is a name.
    while (m_currentEntryPath.endsWith(QLatin1Char('\\')))
        m_currentEntryPath.chop(1);
    QString pos;
    getIniSectionVar(section, QStringLiteral("currDocPos"), pos);
    // Only kept here: openRemembered() applies it to the text pane once the viewer exists and the
    // entry has been opened.
    m_docPos = qint32(leadingNumber(pos));
    // Must be done before readSettings() returns, because load() goes on to fillTree(), which
    // finds no controller without it.
    createTreeControllers();
}

void FormTreeZip::writeSettings()
{
    writePlace(QStringLiteral("currWorkPath"), m_zipFile, QStringLiteral("currDocPath"), m_currentEntryPath,
               QStringLiteral("currDocPos"));
}

void FormTreeZip::fillTree()
{
    chooseArchiveType();
    ArchiveTreeBase* c = controller();
    if (!c)
        return;
    // An empty key or a root without children ends the filling here, with nothing selected and the
    // remembered entry left alone.
    const QString root = c->settvw(m_zipFile);
    if (root.isEmpty() || treeView().firstChild(root).isEmpty())
        return;
    selectNode(root);
    treeView().setNodeExpanded(root, true);
    // The entry is only selected now, as the viewer pane is not made yet. The pending flag has
    // firstActivate() open it on a later turn.
    if (!m_currentEntryPath.isEmpty() && gotoPath(m_currentEntryPath, false))
        m_openPending = true;
}

QString FormTreeZip::openArchive(const QString& path)
{
    clsFilePath* fp = filePath();
    m_zipFile = fp ? fp->justPath(path) : path;
    chooseArchiveType();
    if (!controller())
        return {};
    createTreeControllers();
    // The type was chosen from the new path above, so this is the new reader for that suffix. Its
    // root key is the result on success.
    const QString root = controller()->settvw(m_zipFile);
    if (root.isEmpty())
        return {};
    selectNode(root);
    treeView().setNodeExpanded(root, true);
    return root;
}

QString FormTreeZip::nodePath(const QString& key) const
{
    ArchiveTreeBase* c = controller();
    if (!c || key.isEmpty())
        return {};
    // The root is no entry of the archive, so its path is the text its node shows rather than one
    // from Key2path().
    if (key == c->rootKey())
        return treeView().nodeText(key);
    return c->Key2path(key);
}

int FormTreeZip::expandNode(const QString& key)
{
    ArchiveTreeBase* c = controller();
    if (!c || key.isEmpty() || !isFolderKey(key))
        return 0;
    // A folder is filled the first time it is expanded; one that already has children is not
    // listed again.
    if (treeView().firstChild(key).isEmpty())
        c->settvwsub();
    treeView().setNodeExpanded(key, true);
    QTreeWidgetItem* it = treeView().item(key);
    // The number of direct children after the filling, 0 when the folder is empty or its node is
    // gone.
    return it ? it->childCount() : 0;
}

void FormTreeZip::openSelected()
{
    showStatus(QString(), 0);
    WaitCursor busy;
    const QString key = selectedKey();
    ArchiveTreeBase* c = controller();
    if (key.isEmpty() || !c)
        return;
    // Set before the folder test, so a clicked folder is remembered for the next start as well as
    // a file.
    m_currentEntryPath = nodePath(key);
    if (isFolderKey(key))
        return;
    const QString ext = QFileInfo(slashes(m_currentEntryPath)).suffix().toLower();
    const bool archive = ext == QLatin1String("zip") || ext == QLatin1String("rar");
    // An archive opened from this one is read while this window still reads its own copy, which may be of
    // the same name: each opened archive gets a copy of its own.
    const QString copy =
        archive ? c->extractFileApart(m_currentEntryPath) : c->extractFile(m_currentEntryPath, QString());
    if (!copy.isEmpty()) {
        if (archive)
            showArchiveWindow(copy, 200, false);
        else
            showInPane(copy, ext, QFileInfo(slashes(m_currentEntryPath)).fileName());
    }
    // A negative size from the reader is shown as 0.
    showStatus(openedFileText(slashes(m_currentEntryPath), double(std::max<qint64>(0, c->FileSize(m_currentEntryPath))), ext), 0);
}

QString FormTreeZip::keyOfEntry(const QString& path) const
{
    ArchiveTreeBase* c = controller();
    if (!c)
        return {};
    // The path alone does not tell a file from a folder, so the file's key is tried first and the
    // folder's next. An empty result means that the tree has neither node.
    const QString file = c->path2Key(path);
    if (treeView().hasNode(file))
        return file;
    const QString folder = c->folderKey(path);
    return treeView().hasNode(folder) ? folder : QString();
}

bool FormTreeZip::gotoPath(const QString& pathIn, bool show)
{
    WaitCursor busy;
    ArchiveTreeBase* c = controller();
    if (!c)
        return false;
    // Separators are unified first because m_extractedTo is held with "/". With "T/x" extracted
    // from "a/b", the path "T/x/p.jpg" becomes "a/b/p.jpg"; had the whole archive been extracted,
    // it would become "p.jpg".
    QString path = slashes(pathIn);
    // A picture handed back from the extracted folder stands for its entry in the archive.
    if (!m_extractedTo.isEmpty() && path.startsWith(m_extractedTo + QLatin1Char('/')))
        path = (m_extractedFrom.isEmpty() ? QString() : m_extractedFrom + QLatin1Char('/')) +
               path.mid(m_extractedTo.size() + 1);
    QStringList seg;
    const qint32 n = c->pathSegment(backslashes(path), seg);
    QString prefix;
    return walkDown(
        n,
        [&](qint32 i) -> std::optional<QString> {
            // Parts count from 1, and the prefix grows with each: for "a\\b\\c" the nodes looked
            // up are "a", "a\\b" and "a\\b\\c". A prefix without a node ends the walk, and
            // gotoPath() returns false.
            prefix = i == 1 ? seg[i] : prefix + QLatin1Char('\\') + seg[i];
            const QString key = keyOfEntry(prefix);
            if (key.isEmpty())
                return std::nullopt;
            return key;
        },
        show);
}

QString FormTreeZip::pictureFolderOf(const QString& key, QString& file)
{
    ArchiveTreeBase* c = controller();
    if (!c)
        return {};
    // For a file, the folder around it is extracted as a whole, so its neighbours can be browsed
    // too, and the file's own name is added to the result below.
    QString folderKey = key, name;
    if (!isFolderKey(key)) {
        folderKey = treeView().parentKey(key);
        name = treeView().nodeText(key);
    }
    const QString entryFolder = folderKey == c->rootKey() ? QString() : c->Key2path(folderKey);
    const QString t = slashes(c->extractAllFileByPath(entryFolder));
    if (t.isEmpty())
        return {};
    // Both fields change only after an extraction that gave a folder, so a failed one keeps the
    // former mapping for gotoPath(). The trailing "/" goes because gotoPath() adds its own when
    // comparing.
    m_extractedTo = t.endsWith(QLatin1Char('/')) ? t.chopped(1) : t;
    m_extractedFrom = slashes(entryFolder);
    file = name.isEmpty() ? QString() : m_extractedTo + QLatin1Char('/') + name;
    return m_extractedTo;
}

// Extracts the entry at each call and returns the copy's path; a folder, or a window without a
// controller, gives an empty string.
QString FormTreeZip::diskFileOf(const QString& key)
{
    ArchiveTreeBase* c = controller();
    return c && !isFolderKey(key) ? c->extractFile(nodePath(key), QString()) : QString();
}

void FormTreeZip::chooseNew()
{
    const QString f = Dialogs::openFileName(QStringLiteral("请选择要浏览的压缩文件"), m_zipFile,
                                            dialogFilterToQt(QStringLiteral("压缩文件|*.zip;*.rar")));
    if (f.isEmpty())
        return;
    openArchive(f);
    addHistory(m_zipFile);
}

void FormTreeZip::openHistory(int position)
{
    // Positions count from 1. One outside the list gives an empty entry, which ends in the message
    // below like a file that is gone.
    const QString entry = m_history.value(position - 1);
    if (!entry.isEmpty() && QFileInfo(entry).isFile())
        openArchive(entry);
    else
        showStatus(QStringLiteral("压缩文件 ") + entry + QStringLiteral(" 不存在。"), 0);
}

void FormTreeZip::treeMenuCommand(const QString& key)
{
    ArchiveTreeBase* c = controller();
    const QString sel = selectedKey();
    if (!c || sel.isEmpty())
        return;
    // The root stands for the whole archive.
    const QString entry = sel == c->rootKey() ? QString() : nodePath(sel);
    if (key == QLatin1String("total")) {
        if (isFolderKey(sel)) {
            const ArchiveTreeBase::FolderTotals t = c->totalsUnder(entry);
            showStatus(folderTotalsText(t.files, t.folders, double(t.bytes)), 0);
        } else {
            showStatus(QStringLiteral("文件大小=") + kiloText(double(std::max<qint64>(0, c->FileSize(entry)))), 0);
        }
    } else if (key == QLatin1String("list")) {
        if (!isFolderKey(sel)) {
            showStatus(QStringLiteral("所选不是目录。"), 0);
            return;
        }
        // Numbered from 1, as the natural sort takes them.
        QStringList names = c->fileNamesIn(entry);
        // Counted before the blank is put in front: two names then sit at 1 and 2 with n = 2. The
        // blank is taken out again whether or not the sort ran.
        const qint32 n = qint32(names.size());
        names.prepend(QString());
        if (clsFilePath* fp = filePath())
            fp->sortfnamesByStr(names, n);
        names.removeFirst();
        const QString where = treeView().nodeText(c->rootKey()) + (entry.isEmpty() ? QString() : QLatin1Char('/') + entry);
        QString text = slashes(where) + QStringLiteral("\r\n\r\n");
        for (const QString& name : names)
            text += name + QStringLiteral("\r\n");
        showTextInPane(text);
    }
}

}  // namespace coffrel::archives
