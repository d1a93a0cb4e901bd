// Moving nodes inside the library tree, importing dropped, pasted and chosen folders and files, and exporting
// categories and entries to disk.
#include <QDir>
#include <QFileInfo>

#include "common/Dialogs.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/Prompts.h"

namespace coffrel::workspace {

clsFilePath& files()
{
    return *coffrel::filePath();
}

namespace {
// A name from the file list: a full path as it is, else a name in the folder.
QString fullPathOf(const QString& name, const QString& folder)
{
    // With the folder "/data//", "a.txt" becomes "/data/a.txt"; with "/" the base is cut to
    // nothing and the result is "/a.txt". A name with a colon as its second character counts as a
    // full path with a drive.
    if (name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return name;
    QString base = folder;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

// cleanPath takes off a trailing slash, without which fileName would be empty: "/data/pics/" gives
// "pics". importFolderToNode uses this name to find the category the import made.
QString folderName(const QString& path)
{
    QString p = QDir::cleanPath(path);
    return QFileInfo(p).fileName();
}
}  // namespace

// ---- Dragging inside the tree ---------------------------------------------------------------------------

QString LibraryPane::startDrag()
{
    // Cleared first, so a start without a selection does not leave an earlier drag marked as
    // running.
    m_dragging = false;
    const QString key = m_tree.selectedKey();
    if (key.isEmpty())
        return {};
    m_dragging = true;
    return key;
}

// Takes three kinds of data: files, a text holding one path, and a node of this tree, whose key is
// in data.text. A finished move returns Copy just as an import does, so the effect does not tell
// the two apart.
DropEffect LibraryPane::drop(const QString& targetKey, const TreeDrop& data)
{
    if (targetKey.isEmpty() || !m_tree.hasNode(targetKey)) {
        msg(QStringLiteral("没有选定拖动目标书项。"), 99);
        return DropEffect::None;
    }
    if (!isOpen())
        return DropEffect::None;
    if (!data.fromThisTree) {
        // Folders and files from elsewhere are imported into the target's category.
        if (!data.files.isEmpty()) {
            // Each folder is imported on its own and asks its own question, and a refusal does not
            // stop the rest. Plain files are collected and go in one call, which gives one summary
            // for all of them.
            QStringList plain;
            for (const QString& p : data.files) {
                if (QFileInfo(p).isDir())
                    importFolderToNode(targetKey, p, false, false);
                else
                    plain.append(p);
            }
            if (!plain.isEmpty())
                importFilesToNode(targetKey, plain, false);
            return DropEffect::Copy;
        }
        if (!data.text.isEmpty()) {
            // Dragged text can carry spaces or a line end around the path, which would keep it
            // from being found. Text that names neither a folder nor a file imports nothing.
            const QString p = data.text.trimmed();
            const QFileInfo fi(p);
            if (fi.isDir())
                importFolderToNode(targetKey, p, false, false);
            else if (fi.isFile())
                importFilesToNode(targetKey, {p}, false);
            return DropEffect::Copy;
        }
        return DropEffect::None;
    }
    // A node of this tree moved under another category.
    ctreebook* b = book();
    const qint32 moved = idFromKey(data.text);
    // Read before changePid, since afterwards the book would name the new parent and the old
    // branch could not be reloaded.
    const qint32 oldParent = b->pidByID(moved);
    qint32 target = idFromKey(targetKey);
    if (moved <= 0 || moved == 1) {
        msg(QStringLiteral("移动项目失败！"));
        return DropEffect::None;
    }
    // A category moved below itself would cut its whole branch off from the root. The tests look
    // at the very node dropped on, before an entry is exchanged for its category.
    if (target == moved || b->isMyChild(moved, target) || b->isMyBrother(moved, target)) {
        msg(QStringLiteral("不能移动到自己同类或自己的子类！"));
        return DropEffect::None;
    }
    // An entry cannot hold other nodes, so a drop on one means the category it lies in.
    if (!b->ispath(target))
        target = b->pidByID(target);
    if (!openFor(moved) || !openFor(target))
        return DropEffect::None;
    if (!b->views().changePid(moved, target)) {
        msg(QStringLiteral("移动项目失败！"));
        return DropEffect::None;
    }
    // Both branches changed, one losing the node and one gaining it. The target comes second, so a
    // target inside the old parent's branch is filled and expanded after that branch was rebuilt.
    reloadChildNodes(oldParent);
    m_tree.setNodeExpanded(keyOfId(oldParent), false);
    reloadChildNodes(target);
    m_tree.setNodeExpanded(keyOfId(target), true);
    if (m_tree.hasNode(data.text)) {
        m_tree.setSelectedKey(data.text);
        m_tree.ensureNodeVisible(data.text);
    }
    msg(b->BTByID(moved) + QStringLiteral(" 移动到 ") + b->BTByID(target));
    m_window.focusTree();
    return DropEffect::Copy;
}

// ---- Pasting and importing ------------------------------------------------------------------------------

void LibraryPane::pasteClipboardFiles()
{
    const QStringList names = m_window.clipboardFiles();
    if (names.isEmpty()) {
        msg(QStringLiteral("剪切板中无内容。"));
        return;
    }
    // Only the first name is tested here, to tell whether the clipboard holds usable paths at all.
    const QFileInfo first(names.first());
    if (!first.exists()) {
        msg(QStringLiteral("剪切板中内容不符合要求。"));
        return;
    }
    // Read once, before the loop: each import ends in gotoBookID, which can move the selection,
    // and the items that follow would then land in another category.
    const QString key = m_tree.selectedKey();
    if (key.isEmpty()) {
        msg(QStringLiteral("请先选中要复制的目标书类。"));
        return;
    }
    // Sums what the imports report: a folder with 12 files and 3 plain files give 15. A folder the
    // user declines adds 0.
    qint32 total = 0;
    QStringList plain;
    for (const QString& p : names) {
        if (QFileInfo(p).isDir())
            total += importFolderToNode(key, p, false, false);
        else
            plain.append(p);
    }
    if (!plain.isEmpty())
        total += importFilesToNode(key, plain, false);
    msg(QStringLiteral("共导入 ") + QString::number(total) + QStringLiteral(" 个文件。"));
}

qint32 LibraryPane::importContent(const QString& path, bool intoRoot, bool asLinks)
{
    const QString key = intoRoot ? keyOfId(1) : m_tree.selectedKey();
    if (QFileInfo(path).isDir())
        return importFolderToNode(key, path, intoRoot, asLinks);
    return importFilesToNode(key, {path}, asLinks);
}

// Imports a folder as a category below the target and returns the number of files. The book does
// the work and reports through importProgress; the tree gets its node afterwards.
qint32 LibraryPane::importFolderToNode(const QString& key, const QString& folder, bool intoRoot, bool asLinks)
{
    if (!isOpen())
        return 0;
    ctreebook* b = book();
    qint32 target = intoRoot ? 1 : idFromKey(key);
    // A key without a valid id falls back to the root. importFolderCommand relies on the root too
    // when it passes an empty key with intoRoot set.
    if (target <= 0)
        target = 1;
    if (!intoRoot && nodeTag(key) == tagEntry)
        target = categoryOf(key);
    if (!openFor(target))
        return 0;
    if (!confirm(QStringLiteral("要导入目录<") + folder + QStringLiteral(">到库类<") + b->getPPathName(target, true) +
                 QStringLiteral(">吗？")))
        return 0;
    Busy busy(*this);
    clearStatus();
    b->setZed(m_window.compressSwitch());
    if (folder.isEmpty()) {
        msg(QStringLiteral("请选择目录."));
        return 0;
    }
    const QString targetKey = keyOfId(target);
    // The target shows all its children before the new one joins them.
    if (m_tree.hasNode(targetKey) && m_tree.firstChild(targetKey).isEmpty() && !fillUnderPassword(targetKey))
        return 0;
    msg(QStringLiteral("正在导入目录<") + folder + QStringLiteral(">......"));
    b->clearError();
    // The bar shows the files done of all the folder holds; a cancel stops after the file being written, and
    // every file imported till then stays.
    bool cancelled = false;
    // The callback's return value tells the book whether to go on. The answer is also kept in
    // cancelled, because the count returned later does not show that the import was cut short.
    b->importProgress = [this, &cancelled](qint32 done, qint32 total) {
        cancelled = !m_window.progress(done, total);
        return !cancelled;
    };
    const qint32 n = b->insertOrUpdateDirs(folder, QStringLiteral("*"), target, asLinks);
    // The callback refers to the local variable cancelled, so it must not stay in the book after
    // this method returns.
    b->importProgress = nullptr;
    m_window.progressEnd();
    const QString name = folderName(folder);
    // The import returns a count and no id, so the category is looked up by the folder's name
    // below the target.
    const qint32 newId = b->findPidBT(target, name, QString());
    // A folder imported again can meet a category that is already in the tree; the last test keeps
    // it from getting a second node.
    if (newId > 0 && m_tree.hasNode(targetKey) && !m_tree.hasNode(keyOfId(newId)))
        b->views().addNode(&m_tree, newId, true, targetKey, name, false, back(), false);
    msg((cancelled ? QStringLiteral("导入已取消，") : QString()) + QStringLiteral("共导入 ") + QString::number(n) +
        QStringLiteral(" 个文件."));
    if (newId > 0)
        gotoBookID(newId, true, true);
    return n;
}

// Imports files into the category of the given node and returns how many succeeded. Names may be
// full paths or bare names from the file list, and unlike a folder import no question is asked
// first.
qint32 LibraryPane::importFilesToNode(const QString& key, const QStringList& names, bool asLinks)
{
    clearStatus();
    if (!isOpen())
        return 0;
    ctreebook* b = book();
    b->setZed(m_window.compressSwitch());
    if (key.isEmpty()) {
        msg(QStringLiteral("请选择保密库及要导入的类型."));
        return 0;
    }
    Busy busy(*this);
    const qint32 target = categoryOf(key);
    if (target <= 0) {
        msg(QStringLiteral("导入失败: "));
        return 0;
    }
    if (!openFor(target))
        return 0;
    const QString targetKey = keyOfId(target);
    if (m_tree.hasNode(targetKey) && m_tree.firstChild(targetKey).isEmpty() && !fillUnderPassword(targetKey))
        return 0;
    const QString base = m_window.selectedFolder();
    qint32 count = 0, last = 0;
    for (const QString& name : names) {
        const QString full = fullPathOf(name, base);
        msg(QStringLiteral("正在导入文件<") + full + QStringLiteral(">......"));
        const qint32 id = b->insertFile(target, full, QString(), asLinks);
        last = id;
        // A file that fails is passed over and the rest go on: of three names with the second
        // failing, the count is 2.
        if (id <= 0)
            continue;
        if (m_tree.hasNode(targetKey) && !m_tree.hasNode(keyOfId(id)))
            b->views().addNode(&m_tree, id, QFileInfo(full).isDir(), targetKey, b->BTByID(id), false, back(), false);
        ++count;
    }
    msg(QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 个文件导入成功."));
    if (last > 0)
        gotoBookID(last, false, true);
    return count;
}

void LibraryPane::importFolderCommand(bool asLinks, bool intoRoot)
{
    const QString key = m_tree.selectedKey();
    const QString folder = m_window.selectedFolder();
    // An empty selection is allowed only for an import into the root, which needs no node.
    if ((key.isEmpty() && !intoRoot) || folder.isEmpty())
        return;
    importFolderToNode(key, folder, intoRoot, asLinks);
}

void LibraryPane::importFilesCommand(bool asLinks)
{
    const QString key = m_tree.selectedKey();
    const QStringList rows = m_window.selectedFileRows();
    if (key.isEmpty() || rows.isEmpty())
        return;
    importFilesToNode(key, rows, asLinks);
}

// ---- Export ---------------------------------------------------------------------------------------------

QString LibraryPane::exportFolder()
{
    const QString folder = m_window.selectedFolder();
    if (!folder.isEmpty())
        return folder;
    // Without a folder chosen in the folder tree the user picks one.
    const QString chosen = Dialogs::folder(QStringLiteral("请选择导出所在目录"), m_window.workPath());
    // A cancelled dialog keeps the old work path, and the empty result makes
    // exportSelectedToFolder stop. A chosen folder is where the dialog starts next time.
    if (!chosen.isEmpty())
        m_window.setWorkPath(chosen);
    return chosen;
}

void LibraryPane::exportSelectedToFolder()
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen())
        return;
    const QString folder = exportFolder();
    if (folder.isEmpty())
        return;
    exportNodeToFolder(key, folder);
}

void LibraryPane::exportNodeToFolder(const QString& key, const QString& folder)
{
    if (!isOpen() || !m_tree.hasNode(key))
        return;
    Busy busy(*this);
    ctreebook* b = book();
    const qint32 id = idFromKey(key);
    if (!openFor(id))
        return;
    if (!confirm(QStringLiteral("要导出库类<") + b->getPPathName(id, true) + QStringLiteral(">到目录<") + folder +
                 QStringLiteral(">吗？")))
        return;
    const QString title = m_tree.nodeText(key);
    if (!QFileInfo(folder).isDir()) {
        msg(QStringLiteral("请先选择导出所在目录."));
        return;
    }
    msg(QStringLiteral("正在导出<") + title + QStringLiteral(">到目录 ") + folder + QStringLiteral(" ......"));
    // Success is judged by lastError below, so an error left from an earlier command would make a
    // good export look failed.
    b->clearError();
    bool ok;
    // The result of saveToFileLX is not used, so for a category the error text alone decides. An
    // entry needs both a true result and no error. A category changes the folder tree on disk and
    // an entry only the file list, hence the different refresh.
    if (isCategoryKey(key)) {
        b->saveToFileLX(id, folder);
        ok = b->lastError().isEmpty();
        m_window.refreshFolderTree();
    } else {
        ok = b->saveToFile(id, folder, QString()) && b->lastError().isEmpty();
        m_window.refreshFileList();
    }
    if (ok)
        msg(QStringLiteral("项目<") + title + QStringLiteral(">被导出到目录 ") + folder + QStringLiteral("完成."));
    else
        msg(QStringLiteral("项目<") + title + QStringLiteral(">导出失败! ") + b->lastError());
}

}  // namespace coffrel::workspace
