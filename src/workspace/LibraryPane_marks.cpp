// Bookmarks, annotations, the rollback ring, read marks, selection marks and the library search.
#include <QFileInfo>

#include "common/Dialogs.h"
#include "library/TreeColors.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/Prompts.h"

namespace coffrel::workspace {

namespace {
// Clearing, deleting and exporting the chosen entries all pass this one mark. They must keep
// sharing it, or they would work on different sets of entries.
constexpr qint32 kChosenMark = 0x10000;
}

// ---- Bookmarks ------------------------------------------------------------------------------------------

void LibraryPane::showBookmarkList()
{
    if (!m_bookmarkList || !isOpen())
        return;
    Busy busy(*this);
    IListView* list = m_bookmarkList->view();
    // The list is filled before the window shows it, so the user never sees the rows of an earlier
    // call.
    const qint32 n = book()->bookmarkToLVW(list);
    m_window.showBookmarkList();
    msg(QStringLiteral("共找到 ") + QString::number(n) + QStringLiteral(" 条记录。"));
}

void LibraryPane::addBookmarkHere()
{
    const QString name = askText(QStringLiteral("请输入标签名"), QStringLiteral("输入"), m_lastBookmarkName);
    // Stored before it is checked: the next prompt proposes the last answer, and a cancelled or
    // empty prompt clears the proposal.
    m_lastBookmarkName = name;
    if (name.isEmpty() || !isOpen())
        return;
    const qint32 id = selectedId();
    if (id <= 0 || !openFor(id))
        return;
    // A bookmark is the pair of the selected entry's id and the position in the reading window,
    // both taken at this moment.
    const qint32 pos = m_window.readPosition();
    if (book()->addBookmark(id, pos, name, false))
        msg(QStringLiteral("书签<") + name + QStringLiteral(">指定到ID=") + QString::number(id) + QStringLiteral("，pos=") +
            QString::number(pos));
    else
        msg(QStringLiteral("书签<") + name + QStringLiteral(">加入失败！"));
}

void LibraryPane::gotoSelectedBookmark()
{
    if (!m_bookmarkList)
        return;
    const QString row = m_bookmarkList->currentKey();
    IListView* list = m_bookmarkList->view();
    if (row.isEmpty() || !list)
        return;
    // The row's tag carries the id of the bookmarked entry; a tag that isn't a number converts to
    // 0.
    const qint32 id = qint32(list->itemTag(row).toInt());
    msg(list->subItem(row, 1));
    gotoBookID(id, false, true);
}

void LibraryPane::returnFromBookmark()
{
    click(false);
}

void LibraryPane::renameSelectedBookmark()
{
    if (!m_bookmarkList || !isOpen())
        return;
    const QString row = m_bookmarkList->currentKey();
    IListView* list = m_bookmarkList->view();
    if (row.isEmpty() || !list) {
        msg(QStringLiteral("标签改名失败: 没有选定书签"));
        return;
    }
    // The library finds a bookmark by its name, so the text of the row is also its identity. It
    // has to match the stored name, which is why the row is rewritten only after renameBookmark
    // succeeds.
    const QString old = list->itemText(row);
    const QString name = askText(QStringLiteral("请输入新标签名"), QStringLiteral("输入"), old);
    if (name.isEmpty())
        return;
    if (book()->renameBookmark(old, name)) {
        m_bookmarkList->setRowText(row, name);
        msg(QStringLiteral("标签改名成功。"));
    } else {
        msg(QStringLiteral("标签改名失败。"));
    }
}

void LibraryPane::selectAllBookmarks()
{
    if (m_bookmarkList)
        m_bookmarkList->selectAll();
}

void LibraryPane::deleteSelectedBookmarks()
{
    if (!m_bookmarkList || !isOpen())
        return;
    if (!askYes(QStringLiteral("确实要删除所选书签吗？"), QStringLiteral("请确认")))
        return;
    IListView* list = m_bookmarkList->view();
    // Counted before any row is removed. With 10 bookmarks and 3 deleted, the closing message says
    // 3 deleted of 10, not of the 7 left.
    const int m = list->itemCount();
    // The selection is copied first, since removing rows while reading it would change it under
    // the loop.
    const QStringList selected = m_bookmarkList->selectedKeys();
    int deleted = 0;
    // Goes from the last selected key to the first, so that removing a row doesn't move rows above
    // it that are still to be handled.
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
        // The name must be read before removeRow takes the row away; the messages and the deletion
        // both use it.
        const QString name = list->itemText(selected[i]);
        if (book()->delBookmark(name)) {
            msg(QStringLiteral("删除<") + name + QStringLiteral(">成功."));
            m_bookmarkList->removeRow(selected[i]);
            ++deleted;
        } else {
            msg(QStringLiteral("删除<") + name + QStringLiteral(">失败."));
        }
    }
    msg(QStringLiteral("共删除 ") + QString::number(deleted) + QStringLiteral(" 个书签, 总共有 ") + QString::number(m) +
        QStringLiteral(" 个书签。"));
}

void LibraryPane::deleteAllBookmarks()
{
    if (!m_bookmarkList || !isOpen())
        return;
    if (!askYes(QStringLiteral("确实要删除所有书签吗？"), QStringLiteral("请确认")))
        return;
    IListView* list = m_bookmarkList->view();
    const int m = list->itemCount();
    int deleted = 0;
    // Row positions count from 1, so the loop runs from m down to 1 and an empty list skips it.
    for (int i = m; i >= 1; --i) {
        const QString name = list->itemText(list->itemKey(i));
        if (book()->delBookmark(name)) {
            msg(QStringLiteral("删除<") + name + QStringLiteral(">成功."));
            ++deleted;
        } else {
            msg(QStringLiteral("删除<") + name + QStringLiteral(">失败."));
        }
    }
    // No row is removed inside the loop, which keeps the positions valid; the whole list is
    // emptied here at once.
    list->clear();
    msg(QStringLiteral("共删除 ") + QString::number(deleted) + QStringLiteral(" 个书签, 总共有 ") + QString::number(m) +
        QStringLiteral(" 个书签。"));
}

// Returns true when the key was used, so that the caller can treat other keys as usual.
bool LibraryPane::bookmarkKeyDown(int keyCode, int shift)
{
    // The shift mask must be exactly 2, Ctrl alone: code 71 (G) with 2 goes to the bookmark, while
    // the same key with 3, Ctrl and Shift, is not taken. Esc (27), Enter (13) and Delete (46) work
    // with any mask.
    const bool ctrl = shift == 2;
    if (keyCode == 27 || (ctrl && keyCode == 81))
        returnFromBookmark();
    else if ((ctrl && keyCode == 71) || keyCode == 13)
        gotoSelectedBookmark();
    else if (keyCode == 46)
        deleteSelectedBookmarks();
    else if (ctrl && keyCode == 78)
        renameSelectedBookmark();
    else if (ctrl && keyCode == 65)
        selectAllBookmarks();
    else
        return false;
    return true;
}

// ---- Annotations ----------------------------------------------------------------------------------------

qint32 LibraryPane::openSelectedEntry()
{
    // The annotation commands all start here, so a message left by an earlier command is gone
    // before they report their own.
    clearStatus();
    const qint32 id = selectedId();
    // The whole && chain is the condition of the ?:, so the result is the id itself, say 42, or 0
    // when nothing is selected, the library is closed or openFor refuses. Callers stop silently on
    // 0.
    return id > 0 && isOpen() && openFor(id) ? id : 0;
}

void LibraryPane::showTextAnnotation()
{
    const qint32 id = openSelectedEntry();
    if (id <= 0)
        return;
    const QString text = book()->getNode2(id);
    if (text.isEmpty()) {
        msg(QStringLiteral("本条目暂无文本注解。"));
        return;
    }
    // From here on the window shows an annotation and not an entry's own content. It is reset only
    // once there is a text, so an entry without one leaves the display as it was.
    m_entryOnShow = 0;
    m_window.hidePanes();
    m_window.showText(text, 0, 2);
}

void LibraryPane::showFileAnnotation()
{
    const qint32 id = openSelectedEntry();
    if (id <= 0)
        return;
    QByteArray b;
    QString gs;
    const qint32 n = book()->getNode1(id, b, gs);
    if (n == 0) {
        msg(QStringLiteral("本条目暂无文件注解。"));
        return;
    }
    // The window shows files by path, so the annotation's bytes go into a temporary file whose
    // name is formed from the format in gs.
    const QString file = files().tmpFileName(gs);
    // With no name, or nothing written, the method ends before the panes are hidden and the
    // current display stays.
    if (file.isEmpty() || files().saveBinFile(file, b) <= 0)
        return;
    m_entryOnShow = 0;
    m_window.hidePanes();
    m_window.showFile(file, gs);
}

void LibraryPane::gotoAnnotationLink(int n)
{
    const qint32 id = openSelectedEntry();
    if (id <= 0)
        return;
    const qint32 link = book()->getBookLink(id, qint16(n));
    // A link of 0 means that none is set under this number. The menu asks for numbers 1 to 3.
    if (link == 0) {
        msg(QStringLiteral("链接") + QString::number(n) + QStringLiteral(" 没有指定。"));
        return;
    }
    gotoBookID(link, false, true);
    // Written after the jump, so this text is the last one set and not one from the jump itself.
    msg(QStringLiteral("去到链接: ") + book()->getPPathName(link, true));
}

// ---- Rollback -------------------------------------------------------------------------------------------

void LibraryPane::historyBack(bool showit)
{
    // Going back takes two records: the place where the reader is and one before it.
    if (m_ring.filled() < 2)
        return;
    const RollbackRing::Place p = m_ring.stepBack();
    if (p.id <= 0 || !gotoBookID(p.id, showit, false))
        return;
    // Showing the place recorded a visit of its own: the cursor stands on that record now.
    if (m_window.textPaneShown())
        m_window.selectInTextPane(m_ring.current().pos, 6);
}

// ---- Read marks and selection marks ---------------------------------------------------------------------

void LibraryPane::colourSubtree(const QString& key, bool on, qint32 foreColour)
{
    // Works on the nodes that are in the tree. A key not loaded yet is skipped, as are children
    // that haven't been filled in.
    if (!m_tree.hasNode(key))
        return;
    const TreeColorSet& c = treeColors();
    qint32 colour = foreColour;
    // Switching a mark off has no single colour to return to: root, category and entry each have
    // their own, so every node is judged by its tag and foreColour is ignored.
    if (!on) {
        const QString tag = nodeTag(key);
        colour = tag == tagRoot ? c.top : tag == tagCategory ? c.category : c.entry;
    }
    m_tree.setNodeForeColor(key, colour);
    for (QString k = m_tree.firstChild(key); !k.isEmpty(); k = m_tree.nextSibling(k))
        colourSubtree(k, on, foreColour);
}

// Gives the key and not the id, because the callers need both: the id for the library and the key
// for colouring the tree. Empty means nothing selected, no open library or a refused opening.
QString LibraryPane::openSelectedKey()
{
    const QString key = m_tree.selectedKey();
    return !key.isEmpty() && isOpen() && openFor(idFromKey(key)) ? key : QString();
}

qint32 LibraryPane::chosenCategory(const QString& askStart, const QString& askEnd)
{
    const QString key = m_tree.selectedKey();
    // An entry stands for the category that holds it, so the commands on chosen entries work from
    // either kind of node.
    const qint32 cat = key.isEmpty() ? 0 : categoryOf(key);
    if (cat <= 0 || !isOpen()) {
        msg(QStringLiteral("所选内容不存在！请先选择要处理的内容。"));
        return 0;
    }
    // The category is opened before the question is asked, so a refused password ends the command
    // first. An empty askStart leaves the question out.
    if (!openFor(cat) || (!askStart.isEmpty() && !confirm(askStart + book()->BTByID(cat) + askEnd)))
        return 0;
    return cat;
}

bool LibraryPane::setReadMark(bool readed)
{
    const QString key = openSelectedKey();
    if (key.isEmpty())
        return false;
    Busy busy(*this);
    const bool ok = book()->changeReaded(idFromKey(key), readed);
    // The colour follows only when the library has stored the mark, which keeps the tree from
    // showing a state that isn't saved.
    if (ok)
        colourSubtree(key, readed, treeColors().readed);
    return ok;
}

void LibraryPane::markSelected(bool on)
{
    const QString key = openSelectedKey();
    if (key.isEmpty())
        return;
    book()->selected(idFromKey(key), on);
    colourSubtree(key, on, treeColors().selected);
}

void LibraryPane::viewSelectedList()
{
    const qint32 cat = chosenCategory();
    if (cat <= 0 || !m_searchList)
        return;
    Busy busy(*this);
    const qint32 n = book()->attrToLVWNR(cat, m_searchList->view());
    m_window.showSearchList();
    msg(QStringLiteral("共找到 ") + QString::number(n) + QStringLiteral(" 条记录。"));
}

void LibraryPane::clearAllSelected()
{
    const qint32 cat = chosenCategory(QStringLiteral("你确定要清除目录<"), QStringLiteral(">下所有自选标志吗？"));
    if (cat <= 0)
        return;
    Busy busy(*this);
    const qint32 n = book()->clearAllattr(cat, kChosenMark);
    // The 0 isn't used as a colour: with the mark off, each node returns to the colour of its
    // kind.
    colourSubtree(keyOfId(cat), false, 0);
    msg(QStringLiteral("共清除 ") + QString::number(n) + QStringLiteral(" 条记录。"));
}

void LibraryPane::deleteAllSelected()
{
    const qint32 cat = chosenCategory(QStringLiteral("你确定要删除目录<"), QStringLiteral(">下所有自选内容吗？"));
    if (cat <= 0)
        return;
    Busy busy(*this);
    const qint32 n = book()->deleteAllByAttr(cat, kChosenMark);
    // The tree still holds nodes of the deleted entries, so the category's children are read from
    // the library again.
    reloadChildNodes(cat);
    msg(QStringLiteral("共删除 ") + QString::number(n) + QStringLiteral(" 条记录。"));
}

void LibraryPane::exportAllSelected()
{
    const qint32 cat = chosenCategory(QStringLiteral("你确定要导出目录<"), QStringLiteral(">下所有自选内容吗？"));
    if (cat <= 0)
        return;
    const QString folder = Dialogs::folder(QStringLiteral("请选择一个导出内容存放目录"), m_window.workPath());
    // Stays 0 when the folder dialog is cancelled; the message then reports 0 exported entries.
    qint32 n = 0;
    if (!folder.isEmpty()) {
        Busy busy(*this);
        n = book()->ExportAllByAttr(cat, folder, kChosenMark);
    }
    msg(QStringLiteral("共导出 ") + QString::number(n) + QStringLiteral(" 条记录。"));
}

// ---- Library search -------------------------------------------------------------------------------------

void LibraryPane::libSearch(const QString& kindIn)
{
    // An empty argument repeats the last kind of search, and the very first one falls back to
    // titles. The toolbar's repeat command relies on this.
    const QString kind = !kindIn.isEmpty()               ? kindIn
                         : !m_lastSearchKind.isEmpty() ? m_lastSearchKind
                                                       : QStringLiteral("查找标题");
    // Remembered before the checks below, so a search given up at the prompt still sets the kind
    // that is repeated next.
    m_lastSearchKind = kind;
    if (!isOpen() || !m_searchList)
        return;
    // The proposal shows the form the keyword takes: an extension without its dot, a plain number,
    // or a date as year-month-day. The other kinds start from the title on show.
    QString proposed;
    if (kind == QStringLiteral("查找后缀"))
        proposed = QStringLiteral("txt");
    else if (kind == QStringLiteral("查找大小大于") || kind == QStringLiteral("查找大小小于"))
        proposed = QStringLiteral("300000");
    else if (kind == QStringLiteral("查找日期大于"))
        proposed = QStringLiteral("2010-10-01");
    else
        proposed = m_window.titleText().trimmed();
    const QString keyword = askText(QStringLiteral("请输入要查找的关键字："), QStringLiteral("输入关键字"), proposed);
    if (keyword.isEmpty()) {
        msg(QStringLiteral("请在左边输入要查找的关键字."));
        return;
    }
    Busy busy(*this);
    // This replaces whatever the clipboard held, so that the keyword can be pasted into a found
    // text.
    m_window.setClipboardText(keyword);
    // Translates the kind's name to the number that search expects, for example "查找后缀" to 7. The
    // names must match the callers' texts exactly.
    static const QList<QPair<QString, int>> types = {
        {QStringLiteral("查找标题"), 1},     {QStringLiteral("查找类名"), 2},     {QStringLiteral("查找拼音码"), 6},
        {QStringLiteral("查找文本内容"), 5}, {QStringLiteral("查找所有内容"), 4}, {QStringLiteral("查找后缀"), 7},
        {QStringLiteral("查找大小大于"), 8}, {QStringLiteral("查找大小小于"), 9}, {QStringLiteral("查找日期大于"), 10},
    };
    qint32 type = 0;
    for (const auto& t : types)
        if (t.first == kind)
            type = t.second;
    // A kind that isn't in the table leaves type at 0: nothing is searched and the message reports
    // 0.
    qint32 count = 0;
    if (type != 0) {
        // The kinds that look below a category search below the selected node (behind its passwords).
        qint32 pid = 0;
        // These are the searches in all content, in text and by pinyin code. The others pass pid
        // 0, whatever is selected.
        if (type == 4 || type == 5 || type == 6) {
            pid = selectedId();
            if (pid > 0 && !openFor(pid))
                return;
        }
        count = book()->search(keyword, m_searchList->view(), type, pid);
    }
    // Sound and films are stopped before their panes are hidden, or they would go on playing
    // behind the result list.
    m_window.stopVoice();
    m_window.stopMovies();
    m_window.hidePanes();
    m_window.showSearchList();
    msg(QStringLiteral("共找到 ") + QString::number(count) + QStringLiteral(" 条记录。"));
}

}  // namespace coffrel::workspace
