// Category and entry editing (insert, rename, delete, move up, refresh, size, outline, new documents) and
// the entry content commands (replace by a file, find and replace, conversion to code page 936).
#include <QFile>
#include <QFileInfo>

#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/Prompts.h"

// The blank Office documents live in the folder's resources.
static void initBlankDocuments()
{
    // Q_INIT_RESOURCE declares the resource's init function where it is expanded, so it has to
    // stand outside any namespace. This global function exists for that; putBlankOfficeContent
    // calls it from inside coffrel::workspace.
    Q_INIT_RESOURCE(BlankDocuments);
}

namespace coffrel::workspace {

namespace {
void errorBox(const QString& text)
{
    Dialogs::msgBox(text, vbOKOnly | vbCritical, QStringLiteral("提示"));
}
}  // namespace

// ---- Categories and entries -----------------------------------------------------------------------------

void LibraryPane::insertTopCategory()
{
    if (!isOpen())
        return;
    const QString sel = m_tree.selectedKey();
    // The prompt's default is the title given last time and is taken from the selected node only
    // while there is none. The answer overwrites the field, so an empty answer clears it and the
    // next call starts from the selection again.
    if (m_lastTopCategoryTitle.isEmpty() && !sel.isEmpty())
        m_lastTopCategoryTitle = m_tree.nodeText(sel);
    m_lastTopCategoryTitle = askText(QStringLiteral("请输入总类名称: "), QStringLiteral("提示"), m_lastTopCategoryTitle);
    // The new category goes under the root, id 1, so it is the root that has to be opened. An
    // empty answer stops before openFor is asked at all.
    if (m_lastTopCategoryTitle.isEmpty() || !openFor(1))
        return;
    const qint32 id = book()->insertPathBT(m_lastTopCategoryTitle, 1, 16);
    if (id <= 0)
        return;
    // The category is already stored at this point; the tree only follows. If no node is added,
    // the selection stays where it was.
    if (book()->views().addNode(&m_tree, id, true, keyOfId(1), book()->BTByID(id), false, back(), false))
        m_tree.setSelectedKey(keyOfId(id));
}

// Adds a category below the one that keyOfCategory gives for the selected node, so the parent can
// be another node than the selected one. The suggested title still comes from the selected node
// itself.
void LibraryPane::insertSubCategory()
{
    const QString sel = m_tree.selectedKey();
    if (sel.isEmpty() || !isOpen())
        return;
    if (m_lastSubCategoryTitle.isEmpty())
        m_lastSubCategoryTitle = m_tree.nodeText(sel);
    const QString parentKey = keyOfCategory(sel);
    const qint32 parent = idFromKey(parentKey);
    m_lastSubCategoryTitle = askText(QStringLiteral("请输入子类名称: "), QStringLiteral("提示"), m_lastSubCategoryTitle);
    if (m_lastSubCategoryTitle.isEmpty() || !openFor(parent))
        return;
    // A parent without child nodes may simply not be filled yet. It has to be filled before the
    // insert: the new node alone would make firstChild non-empty, and this same test would later
    // take the category for filled and leave its other children out. A refusal here returns before
    // anything is stored.
    if (m_tree.hasNode(parentKey) && m_tree.firstChild(parentKey).isEmpty() && !fillUnderPassword(parentKey))
        return;
    const qint32 id = book()->insertPathBT(m_lastSubCategoryTitle, parent, 16);
    if (id <= 0)
        return;
    if (book()->views().addNode(&m_tree, id, true, parentKey, book()->BTByID(id), false, back(), false)) {
        m_tree.setNodeExpanded(parentKey, true);
        m_tree.setSelectedKey(keyOfId(id));
    }
}

// Works on any selected node, category or entry, because only the id goes to the book.
void LibraryPane::renameNode()
{
    clearStatus();
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen())
        return;
    const qint32 id = idFromKey(key);
    const QString old = m_tree.nodeText(key);
    const QString title = askText(QStringLiteral("请输入总类名称: "), QStringLiteral("提示"), old);
    if (title.isEmpty() || !openFor(id))
        return;
    // The label in the tree changes only after the book reports success, so a failed rename leaves
    // the old title on show.
    if (book()->renamePathBT(id, title)) {
        msg(QStringLiteral("当前标题<") + old + QStringLiteral(">改为<") + title + QStringLiteral(">."));
        // The node shows the title as the library keeps it (cut to the library's title size).
        m_tree.setNodeText(key, title);
    } else {
        msg(QStringLiteral("当前标题<") + old + QStringLiteral(">改名失败."));
    }
}

// Refuses the root, gets the node opened, offers to restore media, asks once or twice, deletes in
// the book and only then touches the tree. Every return before deletePath leaves the entry and its
// node in place, but nothing here undoes a restore that has already run.
void LibraryPane::deleteSelectedNode()
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen())
        return;
    Busy busy(*this);
    ctreebook* b = book();
    const qint32 id = idFromKey(key);
    const QString title = m_tree.nodeText(key);
    if (id <= 0)
        return;
    // The root is the library itself: it is never deleted.
    if (id == 1 || nodeTag(key) == tagRoot || b->pidByID(id) <= 0) {
        // Any one of three signs is enough to refuse: id 1, the root tag, or no parent in the
        // book.
        msg(QStringLiteral("保密库的根目录<") + title + QStringLiteral(">不能删除！"));
        return;
    }
    if (!openFor(id))
        return;
    msg(QStringLiteral("正在删除<") + title + QStringLiteral("> ......"));
    // This question only offers the restore. A no does not stop the deletion; it leads on to the
    // next question.
    if (b->bookISAMedia(id) &&
        askYes(QStringLiteral("所选文档<") + title + QStringLiteral(">是影视类文档，删除前要还原吗？"),
               QStringLiteral("警告！")))
        restoreMediaEntries();
    if (!askYes(QStringLiteral("确实要删除<") + title + QStringLiteral(">吗？"), QStringLiteral("警告！")))
        return;
    // A media file kept outside that is not where it was imported from (a drive not plugged in, a file
    // moved) cannot get its true head back: its entry holds the only copy. Deleting it needs a second yes.
    QList<qint32> entries;
    // A category is spread out into the entries below it and an entry stands for itself, so the
    // check for missing files handles both in one loop.
    if (b->ispath(id))
        b->getAllNRSubID2(id, entries);
    else
        entries.append(id);
    QStringList missing;
    for (qint32 e : std::as_const(entries))
        if (b->bookISAMedia(e) && !QFileInfo(b->mediaFileName(e)).isFile())
            missing.append(b->mediaFileName(e));
    // With three files missing, the question gives the number 3 and names the first one only. With
    // none missing it is not asked.
    if (!missing.isEmpty() &&
        !askYes(QString::number(missing.size()) + QStringLiteral(" 个影视文件不在原处(") + missing.first() +
                    QStringLiteral(" ...)，删除后它们的文件头将无法还原，文件将不能再用。仍要删除吗？"),
                QStringLiteral("警告！")))
        return;
    // The position has to be taken while the node is still in the tree; after removeNode its key
    // can no longer be found.
    const QStringList order = preorderKeys();
    const qsizetype at = order.indexOf(key);
    // The library writes the true heads of media files kept outside back before their entries go (and keeps
    // an entry whose head cannot be written back).
    if (!b->deletePath(id)) {
        msg(QLatin1Char('<') + title + QStringLiteral(">删除失败！"));
        return;
    }
    msg(QLatin1Char('<') + title + QStringLiteral(">删除成功！"));
    // Without this the field would go on naming a node that is no longer in the tree.
    if (key == m_collapsedKey)
        m_collapsedKey.clear();
    m_tree.removeNode(key);
    const QStringList after = preorderKeys();
    if (!after.isEmpty()) {
        // The same index now holds the node that followed the deleted one. Of 6 keys, deleting a
        // leaf at index 3 leaves 5, and min(3, 4) = 3 is its old successor. Deleting the last one,
        // index 5, gives min(5, 4) = 4, the new last node.
        const QString next = after.value(qMin(at, after.size() - 1));
        m_tree.setSelectedKey(next);
    }
}

void LibraryPane::moveNodeUpOneLevel()
{
    clearStatus();
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen())
        return;
    const QString parent = m_tree.parentKey(key);
    if (parent.isEmpty())
        return;  // the root
    const QString grand = m_tree.parentKey(parent);
    // For an entry in category B, which lies in A, the parent is B and the new parent is A. A node
    // directly below the root has no grandparent, so the new parent is 1, the one it already has.
    const qint32 newParent = grand.isEmpty() ? 1 : idFromKey(grand);
    const qint32 id = idFromKey(key);
    // Both ends must be opened, the node that moves and the category that receives it.
    if (!openFor(id) || !openFor(newParent))
        return;
    if (!book()->views().changePid(id, newParent))
        return;
    // Reloading builds the branch anew, so the node is looked up again before it is selected. Its
    // key is made from the id alone and therefore stays the same after the move.
    reloadChildNodes(newParent);
    if (m_tree.hasNode(key)) {
        m_tree.setSelectedKey(key);
        m_tree.ensureNodeVisible(key);
    }
}

void LibraryPane::refreshCategory()
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen() || !openFor(idFromKey(key)))
        return;
    reloadChildNodes(idFromKey(key));
    m_window.focusTree();
}

void LibraryPane::recalcCategorySize()
{
    const qint32 id = selectedId();
    if (id <= 0 || !isOpen() || !openFor(id))
        return;
    const qint32 total = book()->sizePid(id, true);
    if (total != 0)
        book()->changeSize(id, total);
    msg(QStringLiteral("新大小为: ") + files().lenKstr(total, false));
}

void LibraryPane::showCategoryOutline()
{
    const qint32 id = selectedId();
    if (id <= 0 || !isOpen() || !openFor(id))
        return;
    // The outline is shown in the text pane.
    const QString outline = book()->listLX(id, 0);
    // Ids of entries are above 0, so 0 records that the text pane now shows no entry but the
    // outline.
    m_entryOnShow = 0;
    m_window.hidePanes();
    m_window.showText(outline, 0, 0);
}

// Creates an empty entry of the given format in the selected node's category, gives it blank
// content if it is an Office kind, then adds its node and opens it as a click would.
void LibraryPane::newDocumentEntry(const QString& format)
{
    const QString sel = m_tree.selectedKey();
    if (sel.isEmpty() || !isOpen())
        return;
    ctreebook* b = book();
    const QString catKey = keyOfCategory(sel);
    const qint32 pid = idFromKey(catKey);
    if (m_lastDocumentTitle.isEmpty())
        m_lastDocumentTitle = m_tree.nodeText(sel);
    const QString title = askText(QStringLiteral("请输入文档名称"), m_lastDocumentTitle);
    if (title.isEmpty() || !openFor(pid))
        return;
    // Kept only after the title and the category have passed, so a cancelled prompt does not lose
    // the title used before.
    m_lastDocumentTitle = title;
    // The format counts in the test for an entry but not in the one for a category of the same
    // title.
    if (b->btExist(pid, title, format) || b->pathExist(pid, title)) {
        msg(title + QStringLiteral(" 已经存在，不能创建！"));
        return;
    }
    if (m_tree.hasNode(catKey) && m_tree.firstChild(catKey).isEmpty() && !fillUnderPassword(catKey))
        return;
    const qint32 id = b->insertNRBT(title, pid, format, 0);
    if (id <= 0)
        return;
    // The result is not needed: the entry exists already, and without blank content it simply
    // stays as it was inserted.
    if (coffrel::fileKinds().isDocLiked(format))
        putBlankOfficeContent(id, pid, format);
    if (b->views().addNode(&m_tree, id, false, catKey, b->BTByID(id), false, back(), false)) {
        m_tree.setNodeExpanded(catKey, true);
        m_tree.setSelectedKey(keyOfId(id));
        nodeClick(keyOfId(id));
    }
}

// Returns 0 when there is no blank for the format or it cannot be read, otherwise what
// updateBinData returns. The format is compared with its case and is also the resource's file
// name: "doc" opens :/coffrel/blank/doc, while "DOC" gives 0.
qint32 LibraryPane::putBlankOfficeContent(qint32 id, qint32 pid, const QString& format)
{
    if (format != QLatin1String("doc") && format != QLatin1String("xls") && format != QLatin1String("ppt"))
        return 0;
    // Has to run before the open, since a resource path is found only once its resource is
    // registered.
    initBlankDocuments();
    QFile f(QStringLiteral(":/coffrel/blank/") + format);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QByteArray bytes = f.readAll();
    if (bytes.size() <= 1)
        return 0;
    qint32 n = qint32(bytes.size());
    return book()->updateBinData(id, pid, bytes, n, QString());
}

// ---- Entry content --------------------------------------------------------------------------------------

void LibraryPane::replaceEntryContentFromFile()
{
    clearStatus();
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen()) {
        errorBox(QStringLiteral("请选中一个要替换文章的标题!"));
        return;
    }
    // Only an entry has content to replace; a category or the root is turned away here.
    if (nodeTag(key) != tagEntry) {
        errorBox(QStringLiteral("请选中一个要替换文章的标题!(类别不能用文章替换)"));
        return;
    }
    Busy busy(*this);
    const qint32 id = idFromKey(key);
    const QString title = m_tree.nodeText(key);
    const QString parent = m_tree.parentKey(key);
    const qint32 pid = parent.isEmpty() ? 1 : idFromKey(parent);
    const QStringList rows = m_window.selectedFileRows();
    if (rows.isEmpty()) {
        errorBox(QStringLiteral("请选择一个文件!"));
        return;
    }
    if (rows.size() > 1) {
        errorBox(QStringLiteral("只能选择一个文件!"));
        return;
    }
    const QString row = rows.first();
    // "/data/a.txt" and "C:/a.txt" are taken as they are, while "a.txt" gets the selected folder
    // in front. The size test keeps at(1) inside a name of one character.
    const QString path = row.startsWith(QLatin1Char('/')) || (row.size() > 1 && row.at(1) == QLatin1Char(':'))
                             ? row
                             : m_window.selectedFolder() + QLatin1Char('/') + row;
    if (!openFor(id))
        return;
    msg(QStringLiteral("正在替换标题<") + title + QStringLiteral(">的内容为文件<") + path + QStringLiteral(">......"));
    if (book()->updateFile(id, pid, path, QString(), true, false) != 0)
        msg(QLatin1Char('<') + title + QStringLiteral(">的内容替换成功."));
    else
        msg(QLatin1Char('<') + title + QStringLiteral(">的内容替换失败!"));
}

void LibraryPane::replaceInCategory(bool withSubCategories)
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen())
        return;
    const qint32 id = idFromKey(key);
    if (!openFor(id))
        return;
    const QString title = m_tree.nodeText(key);
    Busy busy(*this);
    // True when at least one text was changed; the report counts every text looked at, not only the last
    // one (each entry's own outcome is in the status line as it goes).
    ctreebook::ReplaceTally tally;
    const bool ok = withSubCategories ? book()->replaceStrLXsub(id, m_replaceList, &tally)
                                      : book()->replaceStrLX(id, m_replaceList, &tally);
    // The arg calls bind to the last literal only, so a title that contains "%1" is printed as it
    // is. With 1 text changed of 3 looked at, the message ends in 1/3.
    msg(QStringLiteral("替换 ") + title + (ok ? QStringLiteral("成功!") : QStringLiteral("失败!")) +
        QStringLiteral(" 已替换 %1/%2 个文本。").arg(tally.changed).arg(tally.texts));
}

// Converts an entry inside the library. The kind of the entry is checked first, then its content;
// the bytes read here serve only for that check, as the conversion itself works on the stored
// entry by its id.
void LibraryPane::convertEntryToAnsi(bool fromUtf8)
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen()) {
        msg(QStringLiteral("请选择要转换的主题!"));
        return;
    }
    const qint32 id = idFromKey(key);
    // The tag is tested first, so gsByid is asked about entries only.
    if (nodeTag(key) != tagEntry || !coffrel::fileKinds().isTxtLiked(book()->gsByid(id))) {
        msg(QStringLiteral("只能转换文本文件!"));
        return;
    }
    if (!openFor(id))
        return;
    QByteArray b;
    book()->getNR(id, b);
    clsFilePath& fp = files();
    // Only text that is in the encoding named is converted: code page 936 text would be garbled.
    const bool right = fromUtf8 ? fp.binIsUTF8(b) && !fp.binIsUnicode(b) : fp.binIsUnicode(b);
    // Content that binIsUnicode accepts is refused as UTF-8 even if binIsUTF8 accepts it too, so
    // no content passes for both directions.
    if (!right) {
        msg(QStringLiteral("转换文本失败!") + (fromUtf8 ? QStringLiteral("(内容不是UTF-8文本)")
                                                        : QStringLiteral("(内容不是Unicode文本)")));
        return;
    }
    const bool ok = fromUtf8 ? book()->utf82ansi2(id) : book()->uncode2ansi2(id);
    msg(ok ? QStringLiteral("转换文本成功!") : QStringLiteral("转换文本失败!"));
}

// The same conversion for a .txt file on disk. It is read, checked and converted in memory, and
// the file is overwritten under its own name as the last step, so every earlier return leaves it
// unchanged.
void LibraryPane::convertFileToAnsi(bool fromUtf8)
{
    Busy busy(*this);
    const QString path = m_window.currentFilePath();
    if (path.isEmpty())
        return;
    const QString failed = QStringLiteral("文件<") + path + QStringLiteral(">转换失败！");
    clsFilePath& fp = files();
    if (fp.getFileExtName(path).toLower() != QLatin1String("txt")) {
        msg(failed);
        return;
    }
    QByteArray b;
    if (fp.loadBinFile(path, b) <= 0)
        return;
    const bool right = fromUtf8 ? fp.binIsUTF8(b) && !fp.binIsUnicode(b) : fp.binIsUnicode(b);
    if (!right) {
        msg(failed + (fromUtf8 ? QStringLiteral("(内容不是UTF-8文本)") : QStringLiteral("(内容不是Unicode文本)")));
        return;
    }
    const qint64 n = fromUtf8 ? fp.UTF82ANSI(b) : fp.unicode2ANSI(b);
    if (n <= 0) {
        msg(failed);
        return;
    }
    // The result stands at the start of the buffer and can be shorter than the source: two Chinese
    // characters take 6 bytes in UTF-8 and 4 in code page 936, so n is 4. Any bytes left behind it
    // would be saved as well; if the buffer already has the right length, this changes nothing.
    b.truncate(n);
    if (fp.saveBinFile(path, b) <= 0) {
        msg(failed);
        return;
    }
    m_window.refreshFileList();
    msg(QStringLiteral("文件<") + path + QStringLiteral(">成功转换."));
}

}  // namespace coffrel::workspace
