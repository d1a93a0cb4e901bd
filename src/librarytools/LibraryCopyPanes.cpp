/*
 * Drives two library panes side by side: each pairs a library object with a tree view, and the
 * commands open, edit, copy, merge, drag and import between them. A command reads the tree's
 * selected key, turns it into a record id, asks for the passwords on the way with unlockNode,
 * changes the library and then redraws the affected part of the tree. Copies and merges run
 * through copyWhole, which holds one transaction on the target and owns the shared counters and
 * cancel flag. Progress comes back through the showMsg signal caught in watch, so a book must be
 * watched, and carry this object's handle, before its copy can be counted or cancelled.
 */
#include "librarytools/LibraryCopyPanes.h"

#include <QFileInfo>
#include <QSet>
#include <atomic>

#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/clsFilePath.h"
#include "common/clsFilePathText.h"
#include "library/CopyStop.h"
#include "library/DaoEngine.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPasswords.h"

namespace coffrel::librarytools {

namespace {
const QString kindWord = QStringLiteral("机密库");

// The counter is atomic and incremented before it is returned, so two windows open at once get
// different handles: the first gets 0x4C430001, the next 0x4C430002.
qint32 nextHandle()
{
    // Handles of their own, far from the main window's, so no message is taken for another window's.
    static std::atomic<qint32> n{0x4C430000};
    return ++n;
}

// Builds the tree key of a record: id 5 gives "5id". It must stay the inverse of idFromKey, which
// turns selected keys back into ids throughout this class.
QString keyOf(qint32 id)
{
    return QString::number(id) + QStringLiteral("id");
}

// Gives one spelling per file so that paths can be compared. canonicalFilePath resolves links but
// returns an empty string for a file that does not exist, so such a path falls back to its
// absolute form; otherwise two different missing files would compare equal.
QString canonical(const QString& file)
{
    const QFileInfo fi(file);
    return fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
}
}  // namespace

// What one pane works on. book is the library shown and may be null or the caller's; own is set
// when the pane has a library object of its own, and only that one is closed and destroyed here.
// The tree belongs to the window and must outlive the pane.
struct LibraryCopyPanes::Pane {
    ctreebook* book = nullptr;
    std::unique_ptr<ctreebook> own;
    ITreeView* tree = nullptr;
    qint32 colour = 0;
};

// Pane 1 has no book until setCallerBook or openLibraryInPane gives it one, so code that reaches
// for book(1) has to expect null.
LibraryCopyPanes::LibraryCopyPanes(ITreeView& tree1, ITreeView& tree2, qint32 colour1, qint32 colour2)
    : m_p1(std::make_unique<Pane>()), m_p2(std::make_unique<Pane>()), m_handle(nextHandle())
{
    m_p1->tree = &tree1;
    m_p1->colour = colour1;
    m_p2->tree = &tree2;
    m_p2->colour = colour2;
    // Pane 2 always works on an object of its own.
    m_p2->own = std::make_unique<ctreebook>();
    m_p2->own->setIhwnd(m_handle);
    m_p2->book = m_p2->own.get();
    watch(m_p2->book, 2);
}

// Defined here, where Pane is a complete type, because the unique_ptr members need that to delete
// it. The caller's book is not closed, just disconnected and given its old handle back; it is used
// through a raw pointer, so it must still exist at this point or have been released with
// setCallerBook(nullptr).
LibraryCopyPanes::~LibraryCopyPanes()
{
    for (Pane* p : {m_p1.get(), m_p2.get()})
        if (p->own)
            p->own->closeDB();
    if (m_caller) {
        disconnect(m_caller, nullptr, this, nullptr);
        m_caller->setIhwnd(m_callerHandle);
    }
}

void LibraryCopyPanes::setCallerBook(ctreebook* book)
{
    // The previous book is released before the new one's handle is saved. If the same book is
    // passed twice, ihwnd() below then reads its original handle and not this window's, which
    // would otherwise be "restored" at the end.
    if (m_caller) {
        disconnect(m_caller, nullptr, this, nullptr);
        m_caller->setIhwnd(m_callerHandle);
    }
    m_caller = book;
    m_p1->book = book;
    // Null is allowed: it detaches the old book and leaves pane 1 without a library.
    if (!book)
        return;
    m_callerHandle = book->ihwnd();
    book->setIhwnd(m_handle);
    watch(book, 1);
    if (book->openOK()) {
        book->views().book2TVWzlx(m_p1->tree, 0, m_p1->colour);
        const QString root = m_p1->tree->nodeCount() > 0 ? keyOf(1) : QString();
        if (!root.isEmpty() && m_p1->tree->hasNode(root)) {
            m_p1->tree->setSelectedKey(root);
            msg(Modmenus::expandSelectedID(book, m_p1->tree, root, true, m_p1->colour), 1);
        }
    }
}

// Connects a book's signals to its pane. The connections live as long as the book and this object,
// so it is called once for each own book when that is created, and once for each caller's book
// when it is set; a second call would count every record twice.
void LibraryCopyPanes::watch(ctreebook* book, int pane)
{
    connect(book, &ctreebook::showMsg, this, [this, pane, book](qint32 hWnd, QString& text, bool& handled) {
        // A book may carry another window's handle; such a message is left unhandled for its real
        // addressee.
        if (hWnd != m_handle)
            return;
        handled = true;
        // A copy has no progress signal of its own: the source book's message for each record,
        // recognised by its opening words, is what gets counted. The text here must therefore
        // match what the book sends. The comparison with the pane's current book keeps out an
        // object the pane no longer shows.
        if (m_copyFrom == pane && book == this->book(pane) && text.startsWith(QStringLiteral("正在转出"))) {
            ++m_copyDone;
            // Once cancelled, the callback is not asked again, though messages still arriving are
            // counted. The property set on the source book is the stop request; copyWhole clears
            // it afterwards.
            if (!m_cancelled && progress && !progress(m_copyDone, m_copyTotal)) {
                m_cancelled = true;
                book->setProperty(library::kStopCopyProperty, true);
            }
            // One text a record would repaint the panel ten thousand times: every 64th shows.
            if ((m_copyDone & 63) != 1)
                return;
        }
        msg(text, pane);
    });
    connect(book, &ctreebook::updateParent, this, [this, pane](qint32& pid) { refreshTreeNode(pane, pid); });
}

LibraryCopyPanes::Pane& LibraryCopyPanes::pane(int p) const
{
    return p == 1 ? *m_p1 : *m_p2;
}

ctreebook* LibraryCopyPanes::book(int p) const
{
    return pane(p).book;
}

ITreeView& LibraryCopyPanes::tree(int p) const
{
    return *pane(p).tree;
}

qint32 LibraryCopyPanes::colour(int p) const
{
    return pane(p).colour;
}

// Returns 0 when nothing is selected; callers treat any id of 0 or below as no record.
qint32 LibraryCopyPanes::selectedId(int p) const
{
    const QString key = pane(p).tree->selectedKey();
    return key.isEmpty() ? 0 : idFromKey(key);
}

bool LibraryCopyPanes::sameFile() const
{
    // Both panes may hold different objects on the same file, so comparing pointers is not enough
    // and the paths are compared too. With either library closed the answer is false.
    ctreebook* a = m_p1->book;
    ctreebook* b = m_p2->book;
    if (!a || !b || !a->openOK() || !b->openOK())
        return false;
    return a == b || canonical(a->myDBName()) == canonical(b->myDBName());
}

// Messages are dropped while no showMsg callback is set. Code 1 or 2 is mostly the pane concerned.
void LibraryCopyPanes::msg(const QString& text, int code)
{
    if (showMsg)
        showMsg(text, code);
}

void LibraryCopyPanes::setBusy(bool on)
{
    if (busy)
        busy(on);
}

// ---- Panes and opening ---------------------------------------------------------------------------------

bool LibraryCopyPanes::openLibraryInPane(const QString& file, int p)
{
    Pane& pn = pane(p);
    // Pane 2 got its object in the constructor, so this creates pane 1's the first time a library
    // is opened there. It is reused afterwards, which keeps it watched exactly once.
    if (!pn.own) {
        pn.own = std::make_unique<ctreebook>();
        pn.own->setIhwnd(m_handle);
        watch(pn.own.get(), p);
    }
    ctreebook* b = pn.own.get();
    // Checked before anything is closed: a path that is not a library leaves the pane's present
    // library and tree as they were.
    if (file.trimmed().isEmpty() || !b->isVORNFile(file)) {
        msg(QStringLiteral("文件 ") + file + QStringLiteral("不是一个库！不能载入."), p);
        return false;
    }
    setBusy(true);
    // From here on the pane shows its own object, even if opening fails: pane 1 does not fall back
    // to the caller's library, but is left with a closed book and an empty tree.
    pn.book = b;
    b->closeDB();
    const bool opened = b->openDB(file);
    // The password is asked for on record 1, the root, and not at all when opening failed. Keeping
    // opened apart from ok lets the message below tell the two failures apart.
    const bool ok = opened && Modmenus::checkLIBpassword(b, 1, QString());
    if (!ok) {
        // A library that cannot be opened (another program holds it, it cannot be read) says why; only a
        // refused password says so.
        msg(opened ? workspace::refusedPasswordText()
                   : QStringLiteral("文件 ") + file + QStringLiteral("不能载入: ") +
                         (b->MSG().isEmpty() ? QStringLiteral("无法打开") : b->MSG()),
            p);
        // Closing here matters after a refused password, when the library is already open: later
        // commands test openOK() and would otherwise work on it.
        b->closeDB();
        pn.tree->setVisible(false);
        pn.tree->clear();
        pn.tree->setVisible(true);
        setBusy(false);
        return false;
    }
    b->views().book2TVWzlx(pn.tree, 0, pn.colour);
    setBusy(false);
    if (pn.tree->nodeCount() > 0) {
        pn.tree->setSelectedKey(keyOf(1));
        tvwClick(p);
    }
    return true;
}

bool LibraryCopyPanes::tvwClick(int p)
{
    Pane& pn = pane(p);
    msg(QString(), p);
    // False means nothing selected, no open library or a refused password; gotoId stops on it. A
    // category whose children are already in the tree passes without a new question.
    const QString key = pn.tree->selectedKey();
    ctreebook* b = pn.book;
    if (key.isEmpty())
        return false;
    if (!b || !b->openOK()) {
        msg(QStringLiteral("tvwClick: ") + QStringLiteral("书库未打开"), 0);
        return false;
    }
    setBusy(true);
    const qint32 id = idFromKey(key);
    const QString tag = pn.tree->nodeTag(key);
    qint32 size = b->sizeByid(id);
    // A stored size of 0 is taken as not yet known: the size is summed up and written back, so
    // later clicks can read it directly.
    if (size == 0) {
        size = b->sizePid(id, true);
        b->changeSize(id, size);
    }
    const clsFilePathText fp;
    QString status;
    if (tag == QLatin1String("lx") || tag == QLatin1String("zlx")) {
        // Having no child nodes stands for "not opened yet". A refusal loads nothing, so the next
        // click asks again, and an empty category goes through this branch on each click.
        if (pn.tree->firstChild(key).isEmpty() && id > 0) {
            if (!Modmenus::checkLIBpassword(b, id, workspace::categoryPrompt(pn.tree->nodeText(key)))) {
                msg(workspace::refusedPasswordText(), p);
                setBusy(false);
                return false;
            }
            b->views().book2TVWsub(pn.tree, key, true, pn.colour);
            pn.tree->setNodeExpanded(key, true);
            // Counted from the tree after loading, giving a status such as path/3个(size). With no
            // children the status stays empty and no text is sent.
            int kids = 0;
            for (QString k = pn.tree->firstChild(key); !k.isEmpty(); k = pn.tree->nextSibling(k))
                ++kids;
            if (kids > 0)
                status = b->getPPathName(id, true) + QStringLiteral("/") + QString::number(kids) +
                         QStringLiteral("个(") + fp.lenKstr(size, false) + QStringLiteral(")");
        }
    } else if (tag == QLatin1String("nr")) {
        status = b->getPPathName(id, true) + QStringLiteral("(") + b->gsByid(id) + QStringLiteral("/") +
                 fp.lenKstr(b->sizeByid(id), false) + QStringLiteral(")");
    }
    if (!status.isEmpty())
        msg(status, p);
    setBusy(false);
    return true;
}

// Walks the chain from its last element to its first, clicking each node. The order is essential:
// a click loads the children among which the next key has to be found. A key missing from the tree
// ends the walk with true, because false is kept for a failed click.
bool LibraryCopyPanes::gotoId(int p, qint32 id)
{
    Pane& pn = pane(p);
    if (!pn.book || !pn.book->openOK() || id <= 0)
        return true;
    QList<qint32> chain;
    if (pn.book->views().getParentIDs(id, chain) <= 0)
        return true;
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        const QString key = keyOf(chain[i]);
        if (!pn.tree->hasNode(key))
            return true;
        pn.tree->setSelectedKey(key);
        if (!tvwClick(p))
            return false;
    }
    pn.tree->ensureNodeVisible(keyOf(id));
    return true;
}

void LibraryCopyPanes::refreshTreeNode(int p, qint32 id)
{
    Pane& pn = pane(p);
    const QString key = keyOf(id);
    // A node that is not in the tree needs no redraw; its children are read when it is first
    // opened.
    if (!pn.book || !pn.tree->hasNode(key))
        return;
    // Asks for the first child afresh each time, since the key just removed can no longer lead to
    // its sibling.
    for (QString k = pn.tree->firstChild(key); !k.isEmpty(); k = pn.tree->firstChild(key))
        pn.tree->removeNode(k);
    pn.book->views().book2TVWsub(pn.tree, key, true, pn.colour);
    pn.tree->setNodeExpanded(key, true);
}

// Returns false silently for a closed library or an id of 0 or below; a message is sent for a
// refused password alone.
bool LibraryCopyPanes::unlockNode(int p, qint32 id)
{
    ctreebook* b = pane(p).book;
    if (!b || !b->openOK() || id <= 0)
        return false;
    if (Modmenus::unlockPath(b, id))
        return true;
    msg(workspace::refusedPasswordText(), p);
    return false;
}

// Returns 0 without a book or for an id of 0 or below, so callers test for a result above 0 before
// using it as a target.
qint32 LibraryCopyPanes::categoryOf(int p, qint32 id) const
{
    ctreebook* b = pane(p).book;
    if (!b || id <= 0)
        return 0;
    return b->ispath(id) ? id : b->pidByID(id);
}

bool LibraryCopyPanes::refusedIntoItself(qint32 source, qint32 target, int panel)
{
    // Ids can be compared only within one file: record 12 of one library has nothing to do with
    // record 12 of another. When both panes show the same file, either book can answer, and book 1
    // does.
    if (!sameFile())
        return false;
    if (source != target && !book(1)->isMyChild(source, target))
        return false;
    msg(QStringLiteral("不能复制到自己或自己的子类！"), panel);
    return true;
}

// ---- Commands ------------------------------------------------------------------------------------------

bool LibraryCopyPanes::selection(int p, QString& key, QString& entryCategory) const
{
    const Pane& pn = pane(p);
    key = pn.tree->selectedKey();
    entryCategory.clear();
    if (key.isEmpty())
        return false;
    if (pn.tree->nodeTag(key) != QLatin1String("nr"))
        return true;
    // A category leaves entryCategory empty and an entry fills it; up and down use that to tell
    // the two apart.
    entryCategory = pn.tree->parentKey(key);
    return !entryCategory.isEmpty();
}

// From an entry, goes to the category holding it and collapses that. From a category, goes to the
// sibling before it; the first sibling and a node without a parent stay where they are.
void LibraryCopyPanes::up(int p)
{
    Pane& pn = pane(p);
    QString key, category;
    if (!selection(p, key, category))
        return;
    if (!category.isEmpty()) {
        pn.tree->setSelectedKey(category);
        pn.tree->setNodeExpanded(category, false);
        pn.tree->ensureNodeVisible(category);
        return;
    }
    // The previous sibling, when there is one.
    const QString parent = pn.tree->parentKey(key);
    if (parent.isEmpty())
        return;
    QString prev;
    // Remembers the last sibling passed before key. With A, B, C and C selected, prev becomes A,
    // then B, and the loop stops at C.
    for (QString k = pn.tree->firstChild(parent); !k.isEmpty() && k != key; k = pn.tree->nextSibling(k))
        prev = k;
    if (!prev.isEmpty()) {
        pn.tree->setSelectedKey(prev);
        pn.tree->ensureNodeVisible(prev);
    }
}

// From an entry, collapses its category and opens the next one with a click, which may ask for a
// password; after the last category its own is selected again. From a category, the selection
// merely moves to the next sibling, without loading it.
void LibraryCopyPanes::down(int p)
{
    Pane& pn = pane(p);
    QString key, category;
    if (!selection(p, key, category))
        return;
    if (!category.isEmpty()) {
        const QString next = pn.tree->nextSibling(category);
        pn.tree->setNodeExpanded(category, false);
        pn.tree->setSelectedKey(next.isEmpty() ? category : next);
        tvwClick(p);
        return;
    }
    const QString next = pn.tree->nextSibling(key);
    if (!next.isEmpty()) {
        pn.tree->setSelectedKey(next);
        pn.tree->ensureNodeVisible(next);
    }
}

bool LibraryCopyPanes::createLibraryInPane(int p, const QString& file)
{
    if (file.isEmpty())
        return false;
    // A separate object creates the file, so the pane keeps its present library when creation
    // fails.
    ctreebook maker;
    if (!maker.createBookMDB(file)) {
        msg(kindWord + QStringLiteral("<") + file + QStringLiteral(">建立失败!"), p);
        return false;
    }
    msg(kindWord + QStringLiteral("<") + file + QStringLiteral(">建立成功!"), p);
    return openLibraryInPane(file, p);
}

bool LibraryCopyPanes::createCategory(int p, const QString& title)
{
    Pane& pn = pane(p);
    const QString key = pn.tree->selectedKey();
    if (title.isEmpty() || key.isEmpty() || !pn.book || !pn.book->openOK())
        return false;
    // A new category goes below a category: for an entry selected, into the entry's category.
    const qint32 parent = categoryOf(p, idFromKey(key));
    if (parent <= 0 || !unlockNode(p, parent))
        return false;
    const qint32 id = pn.book->insertPathBT(title, parent, 16);
    if (id <= 0)
        return false;
    const QString pkey = keyOf(parent);
    // The node can already be there, because watch redraws a parent when the book emits
    // updateParent; adding it again would duplicate the key. The result is true even if no node
    // could be added, since the library has the category by now.
    if (pn.tree->hasNode(keyOf(id)) ||
        pn.book->views().addNode(pn.tree, id, true, pkey, title, false, pn.colour, false))
        pn.tree->setSelectedKey(keyOf(id));
    return true;
}

bool LibraryCopyPanes::renameNode(int p, const QString& newTitle)
{
    Pane& pn = pane(p);
    msg(QString(), 1);
    const QString key = pn.tree->selectedKey();
    if (newTitle.isEmpty() || key.isEmpty())
        return false;
    if (!pn.book || !pn.book->openOK()) {
        msg(QStringLiteral("改名出错：") + QStringLiteral("书库未打开"), p);
        return false;
    }
    // Read before the change, as both messages quote the old title. The tree's text follows only
    // once the library has accepted the new one.
    const QString old = pn.tree->nodeText(key);
    if (!pn.book->renamePathBT(idFromKey(key), newTitle)) {
        msg(QStringLiteral("当前标题<") + old + QStringLiteral(">改名失败."), p);
        return false;
    }
    msg(QStringLiteral("当前标题<") + old + QStringLiteral(">改为<") + newTitle + QStringLiteral(">."), p);
    pn.tree->setNodeText(key, newTitle);
    return true;
}

QString LibraryCopyPanes::copyRefusal(int p) const
{
    const int o = other(p);
    // Both libraries are checked before any selection is used, since categoryOf asks the book
    // about the id. p is the receiving pane and o the one copied from.
    if (!book(p) || !book(p)->openOK())
        return QStringLiteral("本方书库未打开");
    if (!book(o) || !book(o)->openOK())
        return QStringLiteral("对方书库未打开");
    if (selectedId(o) <= 0)
        return QStringLiteral("对方没有选定对象");
    if (categoryOf(p, selectedId(p)) <= 0)
        return QStringLiteral("本方没有选定目标书类");
    return {};
}

qint32 LibraryCopyPanes::copyFromOther(int p)
{
    // Every -1 in this method is returned before anything is written. Once the copy has started, a
    // cancel or a failed commit gives 0.
    if (const QString why = copyRefusal(p); !why.isEmpty()) {
        msg(QStringLiteral("复制出错：") + why, p);
        return -1;
    }
    const int o = other(p);
    ctreebook* own = book(p);
    ctreebook* src = book(o);
    const qint32 source = selectedId(o);
    // With an entry selected, the copy goes into the category that holds it.
    qint32 target = categoryOf(p, selectedId(p));
    if (refusedIntoItself(source, target, p))
        return -1;
    // What is copied and where it goes are opened with their passwords first.
    if (!unlockNode(o, source) || !unlockNode(p, target))
        return -1;
    const qint32 count = copyBranch(o, source, p, target);
    refreshTreeNode(p, target);
    if (m_cancelled)
        msg(QStringLiteral("复制已取消，没有记录被复制。"), p);
    else
        msg(QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 条记录从 ") + src->BTByID(source) +
                QStringLiteral(" 复制到 ") + own->BTByID(target),
            p);
    return count;
}

// Counts with an explicit stack instead of recursion, so a deep tree costs no call depth. Example:
// category 5 holds entries 7 and 8 and category 6, which holds entry 9. Taking 5 gives 1 + 2 = 3
// and stacks 6; taking 6 adds 1 + 1, so the result is 5. A source that is an entry counts as 1.
qint32 LibraryCopyPanes::branchSize(ctreebook* book, qint32 source, bool skipLocked)
{
    qint32 n = 0;
    dao::Transaction reading(book->myDB(), dao::Transaction::Read);  // one snapshot, no lock taken per read
    QList<qint32> todo{source};
    QSet<qint32> seen;
    while (!todo.isEmpty()) {
        const qint32 id = todo.takeLast();
        // A record reached twice counts once, and a loop in the parent links cannot keep the walk
        // going for ever.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (!book->ispath(id)) {
            ++n;
            continue;
        }
        // Skips the locked category together with everything below it, as its children are never
        // stacked.
        if (skipLocked && book->isFolderLocked(id))
            continue;
        ++n;
        ctreebook::IdArray dirs, files;
        qint32 dn = 0, fn = 0;
        book->getAllSubID(id, dirs, files, dn, fn);
        // The arrays are filled from index 1, so dn = 2 means dirs[1] and dirs[2]. Entries need no
        // visit of their own: their number is added as a whole.
        for (qint32 i = 1; i <= dn && i < dirs.size(); ++i)
            todo << dirs[i];
        n += fn;
    }
    reading.commit();
    return n;
}

// work must set m_copyFrom to the source pane before it copies, or watch will not count the
// records. The counters are reset before work runs. m_cancelled keeps its value after the return,
// so that callers can choose their closing message; the next copy resets it.
qint32 LibraryCopyPanes::copyWhole(ctreebook* dst, qint32 total, const std::function<qint32()>& work)
{
    setBusy(true);
    m_copyDone = 0;
    m_copyTotal = total;
    m_cancelled = false;
    qint32 count = 0;
    bool undone = false;
    {
        // One transaction of the target's: a cancel takes back every record written, a process killed half
        // way leaves the target as it was (never a tree row without its content row), and the rows are
        // written without a commit each.
        dao::Transaction tx(dst->myDB());
        count = work();
        // The stop request is cleared on both books, whichever was the source; left set, it would
        // still be there for the next copy.
        for (int p : {1, 2})
            if (book(p))
                book(p)->setProperty(library::kStopCopyProperty, false);
        // No commit is made on this path, so the transaction is rolled back when tx leaves the
        // block. The count must then be 0, as nothing written remains.
        if (m_cancelled) {
            count = 0;
            undone = true;
        } else if (tx.ok() && !tx.commit()) {
            // The failure goes to the pane that shows dst. A library that is in neither pane, such
            // as the new one in mergeBothInto, reports in pane 1.
            msg(logFailure(QStringLiteral("写入 ") + dst->myDBName(), dst->myDB()->lastError()), dst == book(2) ? 2 : 1);
            count = 0;
            undone = true;
        }
    }
    // Placed after the block on purpose: tx has to be destroyed, and the rollback done, before the
    // data is read again.
    if (undone) {
        // The cursors read again what the rolled-back transaction leaves.
        dst->Requery();
    }
    // Ends copying(), so commands held back during the copy may run again.
    m_copyFrom = 0;
    setBusy(false);
    return count;
}

qint32 LibraryCopyPanes::copyBranch(int from, qint32 source, int to, qint32 target)
{
    ctreebook* src = book(from);
    ctreebook* dst = book(to);
    // An error left from earlier work would make moveFromOther believe this copy had failed, and
    // keep the source.
    src->clearError();
    return copyWhole(dst, branchSize(src, source), [&] {
        m_copyFrom = from;
        return src->pasteLXTo(source, target, dst);
    });
}

qint32 LibraryCopyPanes::moveFromOther(int p)
{
    const int o = other(p);
    ctreebook* src = book(o);
    const qint32 source = selectedId(o);
    // Comes before branchSize, which uses src without testing it for null.
    if (const QString why = copyRefusal(p); !why.isEmpty()) {
        msg(QStringLiteral("移动出错：") + why, p);
        return -1;
    }
    // The records the copy must take for the source to go.
    const qint32 expected = branchSize(src, source);
    const qint32 count = copyFromOther(p);
    if (count < 0)
        return count;
    // With 5 records expected and 4 copied the source stays. A cancelled copy returns 0, which is
    // below the expected count of at least 1, so it ends here too.
    if (count < expected || !src->lastError().isEmpty()) {
        msg(QStringLiteral("复制不完整(") + QString::number(count) + QStringLiteral("/") + QString::number(expected) +
                QStringLiteral(")，源对象没有删除。"),
            p);
        return count;
    }
    // deleteSelected still asks the user. Answering no leaves both the copy and the source, and
    // the count is returned either way.
    deleteSelected(o);
    return count;
}

bool LibraryCopyPanes::deleteSelected(int p)
{
    Pane& pn = pane(p);
    const QString key = pn.tree->selectedKey();
    if (key.isEmpty() || !pn.book || !pn.book->openOK())
        return false;
    const qint32 id = idFromKey(key);
    const QString text = pn.tree->nodeText(key);
    msg(QStringLiteral("正在删除<") + text + QStringLiteral("> ......"), p);
    // The passwords come before the question, so nobody confirms a deletion that would then be
    // refused.
    if (id <= 0 || !unlockNode(p, id))
        return false;
    if (Dialogs::msgBox(QStringLiteral("确实要删除<") + text + QStringLiteral(">吗？"), vbYesNo | vbQuestion,
                        QStringLiteral("警告！")) != vbYes) {
        msg(QStringLiteral("<") + text + QStringLiteral(">没有删除。"), p);
        return false;
    }
    setBusy(true);
    const bool ok = pn.book->deletePath(id);
    if (ok) {
        msg(QStringLiteral("<") + text + QStringLiteral(">删除成功！"), p);
        const QString parent = pn.tree->parentKey(key);
        // Neighbours are looked up before the node is removed, while its key is still valid. The
        // selection goes to the next sibling or, after the last one, to the parent.
        QString next = pn.tree->nextSibling(key);
        pn.tree->removeNode(key);
        if (next.isEmpty())
            next = parent;
        if (!next.isEmpty())
            pn.tree->setSelectedKey(next);
    } else {
        msg(QStringLiteral("<") + text + QStringLiteral(">删除失败！"), p);
    }
    setBusy(false);
    return ok;
}

// Returns 0 when either library is not open, and -1 when both are the same file or a root's
// password is refused.
qint32 LibraryCopyPanes::mergeIntoOther(int p)
{
    const int o = other(p);
    ctreebook* own = book(p);
    ctreebook* target = book(o);
    if (!own || !target || !own->openOK() || !target->openOK()) {
        msg(QStringLiteral("共 0 条记录从 ") + (own ? own->myDBName() : QString()) + QStringLiteral(" 移动到 ") +
                (target ? target->myDBName() : QString()),
            p);
        return 0;
    }
    if (sameFile()) {
        msg(QStringLiteral("不能合并到自己！"), p);
        return -1;
    }
    if (!unlockNode(p, 1) || !unlockNode(o, 1))
        return -1;
    // Everything below the root the merge takes: the root itself stays, and so does a protected category.
    const qint32 count = copyWhole(target, branchSize(own, 1, true) - 1, [&] {
        // The current pane is the source here, unlike in copyFromOther, so its book's messages are
        // the ones to count.
        m_copyFrom = p;
        return own->mergeBookTo(target);
    });
    refreshTreeNode(o, 1);
    if (m_cancelled)
        msg(QStringLiteral("合并已取消，没有记录被合并。"), p);
    else
        msg(QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 条记录从 ") + own->myDBName() +
                QStringLiteral(" 移动到 ") + target->myDBName(),
            p);
    return count;
}

qint32 LibraryCopyPanes::mergeBothInto(const QString& file)
{
    if (file.isEmpty())
        return -1;
    // Refuses a path that either pane has open, before createBookMDB can touch that file.
    for (int p : {1, 2})
        if (book(p) && book(p)->openOK() && canonical(book(p)->myDBName()) == canonical(file)) {
            msg(kindWord + QStringLiteral("<") + file + QStringLiteral(">建立失败!"), 1);
            return -1;
        }
    ctreebook made;
    if (!made.createBookMDB(file)) {
        msg(kindWord + QStringLiteral("<") + file + QStringLiteral(">建立失败!"), 1);
        return -1;
    }
    msg(kindWord + QStringLiteral("<") + file + QStringLiteral(">建立成功!"), 1);
    if (!made.openDB(file))
        return -1;
    made.setIhwnd(m_handle);
    QList<int> sources;
    qint32 size = 0;
    // A pane that is closed or whose root password is refused is left out, and the other is still
    // merged. Each root is subtracted: libraries of 11 and 21 records give a total of 30, and the
    // progress runs through both without starting again.
    for (int p : {1, 2})
        if (book(p) && book(p)->openOK() && unlockNode(p, 1)) {
            sources << p;
            size += branchSize(book(p), 1, true) - 1;
        }
    // Both libraries go into the new one in one transaction: it holds both or, cancelled, neither.
    const qint32 total = copyWhole(&made, size, [&] {
        qint32 n = 0;
        for (int p : sources) {
            // Without this test a cancel during the first library would still start the second.
            if (m_cancelled)
                break;
            m_copyFrom = p;
            n += book(p)->mergeBookTo(&made);
        }
        return n;
    });
    made.closeDB();
    if (m_cancelled) {
        msg(QStringLiteral("合并已取消，没有记录被合并。"), 1);
        return 0;
    }
    msg(QStringLiteral("共 ") + QString::number(total) + QStringLiteral(" 条记录合并到新") + kindWord +
            QStringLiteral(" ") + file,
        1);
    return total;
}

// ---- Drag and drop -------------------------------------------------------------------------------------

QString LibraryCopyPanes::startDrag(int p)
{
    // Cleared first, so that a refused drag leaves 0 and not the source of an earlier drag; drop
    // chooses between move, copy and import by this value.
    m_dragSource = 0;
    const QString key = pane(p).tree->selectedKey();
    if (key.isEmpty() || !unlockNode(p, idFromKey(key)))
        return {};
    m_dragSource = p;
    return key;
}

bool LibraryCopyPanes::drop(int p, const QString& targetKey, const QString& text, const QStringList& files)
{
    Pane& pn = pane(p);
    if (targetKey.isEmpty()) {
        msg(QStringLiteral("没有选定拖动目标书项。"), 99);
        return false;
    }
    ctreebook* b = pn.book;
    if (!b || !b->openOK())
        return false;
    if (m_dragSource == p) {
        // A move within the pane.
        const qint32 dragged = idFromKey(text);
        const qint32 oldParent = b->pidByID(dragged);
        qint32 target = idFromKey(targetKey);
        // These checks use the node actually hit, before it is replaced by its category. Moving a
        // category below itself would cut its branch off from the root.
        if (b->isMyBrother(dragged, target) || target == dragged || b->isMyChild(dragged, target)) {
            msg(QStringLiteral("不能复制到自己或自己的子类！"), p);
            return false;
        }
        target = categoryOf(p, target);
        // An entry's category may turn out to be the parent the record already has, in which case
        // there is nothing to move.
        if (target <= 0 || target == oldParent || !unlockNode(p, target))
            return false;
        if (!b->views().changePid(dragged, target)) {
            msg(QStringLiteral("复制项目失败！"), p);
            return false;
        }
        // Both parents are redrawn, one for losing the node and one for gaining it.
        // refreshTreeNode expands what it redraws, so the old parent is collapsed again
        // afterwards.
        refreshTreeNode(p, oldParent);
        pn.tree->setNodeExpanded(keyOf(oldParent), false);
        refreshTreeNode(p, target);
        pn.tree->setSelectedKey(keyOf(oldParent));
        pn.tree->ensureNodeVisible(keyOf(oldParent));
        msg(b->BTByID(dragged) + QStringLiteral(" 复制到 ") + b->BTByID(target), p);
        return true;
    }
    if (m_dragSource == other(p)) {
        // A copy from the other pane.
        ctreebook* src = book(m_dragSource);
        const qint32 source = idFromKey(text);
        const qint32 target = categoryOf(p, idFromKey(targetKey));
        if (!src || !src->openOK() || source <= 0 || target <= 0)
            return false;
        // Only the target is unlocked here: startDrag already asked for the source's passwords.
        if (refusedIntoItself(source, target, p) || !unlockNode(p, target))
            return false;
        const qint32 count = copyBranch(m_dragSource, source, p, target);
        if (count <= 0) {
            msg(QStringLiteral("没有记录被复制或者复制失败！"), p);
            return false;
        }
        refreshTreeNode(p, target);
        pn.tree->setSelectedKey(keyOf(target));
        pn.tree->ensureNodeVisible(keyOf(target));
        msg(QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 条记录从 ") + src->BTByID(source) +
                QStringLiteral(" 复制到 ") + b->BTByID(target),
            p);
        return true;
    }
    // From outside the window.
    clsFilePath* fp = coffrel::filePath();
    if (!files.isEmpty()) {
        QStringList rest;
        bool any = false;
        for (const QString& f : files) {
            // The import stands to the left of ||, so each folder is imported even after an
            // earlier one succeeded. Plain files are collected and handed over in one call.
            if (fp->pathExist(f))
                any = importDroppedFolder(p, targetKey, f) || any;
            else
                rest << f;
        }
        if (!rest.isEmpty())
            any = importDroppedFiles(p, targetKey, rest) || any;
        return any;
    }
    // Reached only without a file list: the text itself may be the path of a folder or a file.
    if (!text.isEmpty()) {
        if (fp->pathExist(text))
            return importDroppedFolder(p, targetKey, text);
        if (fp->fileExist(text))
            return importDroppedFiles(p, targetKey, {text});
    }
    return false;
}

bool LibraryCopyPanes::importDroppedFolder(int p, const QString& key, const QString& path)
{
    Pane& pn = pane(p);
    msg(QString(), 1);
    msg(QString(), 2);
    qint32 parent = idFromKey(key);
    // A key that yields no usable id falls back to record 1, the root.
    if (parent <= 0)
        parent = 1;
    parent = categoryOf(p, parent);
    if (path.isEmpty()) {
        msg(QStringLiteral("请选择目录."), p);
        return true;
    }
    if (!unlockNode(p, parent))
        return false;
    setBusy(true);
    msg(QStringLiteral("正在导入目录<") + path + QStringLiteral(">......"), p);
    // The files done of the whole in the copy's bar; a cancel stops after the file being written.
    bool cancelled = false;
    // The callback holds a reference to the local variable cancelled, so it has to be taken off
    // the book before this method returns. Without a progress callback the import is never
    // cancelled.
    pn.book->importProgress = [this, &cancelled](qint32 done, qint32 total) {
        cancelled = progress && !progress(done, total);
        return !cancelled;
    };
    const qint32 count = pn.book->insertOrUpdateDirs(path, QStringLiteral("*"), parent, false);
    pn.book->importProgress = nullptr;
    const QString name = coffrel::filePath()->GetFileName(path);
    // The import returns a number of files, not the new category, so that is looked up by the
    // folder's name below parent.
    const qint32 id = pn.book->findPidBT(parent, name, QString());
    if (id > 0 && !pn.tree->hasNode(keyOf(id)))
        pn.book->views().addNode(pn.tree, id, true, keyOf(parent), name, false, pn.colour, false);
    msg((cancelled ? QStringLiteral("导入已取消，") : QString()) + QStringLiteral("共导入 ") + QString::number(count) +
            QStringLiteral(" 个文件."),
        p);
    if (id > 0) {
        // Opens the branches down to the new category first, so that its node can be selected.
        gotoId(p, id);
        pn.tree->setSelectedKey(keyOf(id));
        pn.tree->ensureNodeVisible(keyOf(id));
    }
    setBusy(false);
    return true;
}

bool LibraryCopyPanes::importDroppedFiles(int p, const QString& key, const QStringList& paths)
{
    Pane& pn = pane(p);
    msg(QString(), 1);
    msg(QString(), 2);
    if (key.isEmpty()) {
        msg(QStringLiteral("请选择库及要导入的类型."), p);
        return false;
    }
    const qint32 parent = categoryOf(p, idFromKey(key));
    if (parent <= 0 || !unlockNode(p, parent))
        return false;
    setBusy(true);
    qint32 n = 0, last = 0;
    for (const QString& path : paths) {
        msg(QStringLiteral("正在导入文件<") + path + QStringLiteral(">......"), p);
        const qint32 id = pn.book->insertFile(parent, path, QString(), false);
        // An id of 0 means this file was not taken in; the loop carries on with the rest, and the
        // final count leaves it out.
        if (id == 0)
            continue;
        if (!pn.tree->hasNode(keyOf(id)))
            pn.book->views().addNode(pn.tree, id, false, keyOf(parent), coffrel::filePath()->getFileTitleName(path, false),
                             false, pn.colour, false);
        ++n;
        last = id;
    }
    msg(QStringLiteral("共 ") + QString::number(n) + QStringLiteral(" 个文件导入成功."), p);
    // Shows the last file imported; when none was, the tree's selection stays as it is.
    if (last > 0) {
        gotoId(p, last);
        pn.tree->setSelectedKey(keyOf(last));
        pn.tree->ensureNodeVisible(keyOf(last));
    }
    setBusy(false);
    return true;
}

}  // namespace coffrel::librarytools
