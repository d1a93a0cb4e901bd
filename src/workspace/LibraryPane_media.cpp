// Media files kept outside the library: locking a folder of them into a category, restoring them for good,
// locking one again, and re-encoding the whole library.
#include <QDir>
#include <QFileInfo>

#include "common/Dialogs.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/LibraryPasswords.h"

namespace coffrel::workspace {

void LibraryPane::encodeMediaFolder()
{
    if (!isOpen())
        return;
    const QString folder = Dialogs::folder(QStringLiteral("请选择要保密的影视文件所在目录"), m_window.workPath());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    m_window.setWorkPath(folder);
    // The folder always goes under the root, id 1, whatever node is selected.
    importMediaFolder(keyOfId(1), folder, true);
}

void LibraryPane::importSelectedFolderAsMedia()
{
    importMediaFolder(m_tree.selectedKey(), m_window.selectedFolder(), false);
}

// True means that the target category could be opened, not that files came in: a missing folder
// also gives true, with a message and a count of 0.
bool LibraryPane::importMediaFolder(const QString& key, const QString& folder, bool toRoot)
{
    if (!isOpen())
        return false;
    Busy busy(*this);
    clearStatus();
    ctreebook* b = book();
    qint32 target = toRoot ? 1 : idFromKey(key);
    // No selection, or a key without a usable id, falls back to the root.
    if (target <= 0)
        target = 1;
    // An entry can't hold other entries, so its category becomes the target.
    if (!toRoot && nodeTag(key) == tagEntry)
        target = categoryOf(key);
    if (!openFor(target))
        return false;
    qint32 count = 0, catId = 0;
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        const QString targetKey = keyOfId(target);
        // A target without children in the tree may just not be filled yet. It is filled before
        // the import, because adding the new node alone would make it look complete and hide its
        // older children.
        if (m_tree.hasNode(targetKey) && m_tree.firstChild(targetKey).isEmpty() && !fillUnderPassword(targetKey))
            return false;
        count = b->insertAMediaDir(target, folder);
        // The import returns only a count, so the new category is found by the folder's name.
        // cleanPath drops a final slash: "D:/film/" would give an empty name, "D:/film" gives
        // "film".
        const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
        catId = b->findPidBT(target, name, QString());
        // A folder imported before may already have its node, and a second one with the same key
        // must not be added.
        if (catId > 0 && m_tree.hasNode(targetKey) && !m_tree.hasNode(keyOfId(catId)))
            b->views().addNode(&m_tree, catId, true, targetKey, name, false, back(), false);
    } else {
        msg(QStringLiteral("请选择目录."));
    }
    msg(QStringLiteral("共导入 ") + QString::number(count) + QStringLiteral(" 个文件."));
    if (catId > 0)
        gotoBookID(catId, true, true);
    return true;
}

void LibraryPane::restoreSelectedMedia()
{
    const qint32 id = selectedId();
    if (id != 0 && isOpen() && book()->bookISAMedia(id)) {
        restoreMediaEntries();
        return;
    }
    msg(QStringLiteral("请先在保密库中选定要还原的影视类文档目录。"), 99);
}

void LibraryPane::restoreMediaEntries()
{
    const QString sel = m_tree.selectedKey();
    if (sel.isEmpty() || !isOpen())
        return;
    ctreebook* b = book();
    // A selected entry stands for its category, so the other media files there are restored with
    // it.
    const qint32 id = categoryOf(sel);
    if (!openFor(id))
        return;
    Busy busy(*this);
    QList<qint32> ids;
    if (b->ispath(id)) {
        b->getAllNRSubID2(id, ids);
    } else {
        ids.append(id);
    }
    int restored = 0;
    for (qint32 e : ids) {
        if (!b->bookISAMedia(e))
            continue;
        // Read before the restore, which acts on the entry itself; the messages afterwards still
        // need the title.
        const QString title = b->BTByID(e);
        msg(QStringLiteral("正在还原 ") + title + QStringLiteral(" ......"));
        if (!b->restoreAMedia(e, true).isEmpty()) {
            msg(QStringLiteral("还原 ") + title + QStringLiteral(" 成功。"));
            ++restored;
        } else {
            msg(QStringLiteral("还原 ") + title + QStringLiteral(" 失败。"));
        }
    }
    // The second number counts all the entries looked at, media or not: 2 restored in a category
    // of 5 reads 2/5.
    msg(QStringLiteral("共还原 ") + QString::number(restored) + QStringLiteral("/") + QString::number(ids.size()) +
        QStringLiteral(" 个文件。"));
}

void LibraryPane::encodeAmedia(qint32 id)
{
    if (id != 0 && isOpen() && !book()->ispath(id) && book()->bookISAMedia(id))
        book()->encodeAmediaFile(id);
}

void LibraryPane::reencodeLibrary()
{
    // Every entry is affected, so the root has to be opened first.
    if (!isOpen() || !openFor(1))
        return;
    Busy busy(*this);
    book()->changeALLEnCodeType(2);
}

}  // namespace coffrel::workspace
