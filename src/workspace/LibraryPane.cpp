// The library tree pane: opening a library, filling and walking the tree, the library object's events, and
// showing the selected entry.
#include "workspace/LibraryPane.h"

#include <QFileInfo>

#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/clsFilePath.h"
#include "library/LibraryFileLock.h"
#include "library/TreeControls.h"
#include "library/clsDAODB.h"
#include "library/ctreebook.h"
#include "ui/ModPubShare2.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/LibraryPasswords.h"

namespace coffrel::workspace {

// Window and tree are held by reference, so both have to outlive the pane. The library object is
// not stored here: book() asks the window for it at each use.
LibraryPane::LibraryPane(LibraryWindow& window, ITreeView& tree, QObject* parent)
    : QObject(parent), m_window(window), m_tree(tree)
{
}

LibraryPane::~LibraryPane()
{
    // The pre-store library is a second library object owned by the pane, so it is closed here
    // before its pointer is released. The window's own library is not touched.
    if (m_preStore)
        m_preStore->closeDB();
}

void LibraryPane::setLists(ListRows* searchList, ListRows* bookmarkList)
{
    m_searchList = searchList;
    m_bookmarkList = bookmarkList;
}

// False both when the window has no library object and when that object has no library open, so a
// true answer also lets the caller use book() without a null test.
bool LibraryPane::isOpen() const
{
    return book() && book()->openOK();
}

QString LibraryPane::libraryPath() const
{
    return book() ? book()->myDBName() : QString();
}

void LibraryPane::attachBook()
{
    ctreebook* b = book();
    // This runs at every opening. Connecting the same object twice would deliver each of its
    // events twice, hence the comparison. m_attached is a QPointer and turns null when the object
    // dies, so a later object is connected even if it gets the same address.
    if (!b || m_attached == b)
        return;
    m_attached = b;
    connect(b, &ctreebook::showMsg, this, &LibraryPane::bookShowMsg);
    connect(b, &ctreebook::changeSelectID, this, &LibraryPane::bookChangeSelectID);
    connect(b, &ctreebook::updateParent, this, &LibraryPane::bookUpdateParent);
}

void LibraryPane::bookShowMsg(qint32 hWnd, QString& sMsg, bool& handled)
{
    // Only the messages addressed to this window.
    if (!book() || hWnd != book()->ihwnd())
        return;
    msg(sMsg, 1);
    handled = true;
}

void LibraryPane::bookChangeSelectID(QObject* tvw, QString& key, bool& handled)
{
    // An event meant for another tree leaves handled as it came, and so does a key whose node is
    // not in the tree.
    if (tvw != this || !m_tree.hasNode(key))
        return;
    m_tree.setSelectedKey(key);
    m_tree.ensureNodeVisible(key);
    nodeClick(key);
    handled = true;
}

void LibraryPane::bookUpdateParent(qint32& pid)
{
    // A category that has no node yet needs no refresh; its children are read when it is filled.
    if (!m_tree.hasNode(keyOfId(pid)))
        return;
    reloadChildNodes(pid);
    m_window.focusTree();
}

// ---- Helpers ------------------------------------------------------------------------------------------

QString LibraryPane::nodeTag(const QString& key) const
{
    return m_tree.nodeTag(key);
}

bool LibraryPane::isCategoryKey(const QString& key) const
{
    const QString t = nodeTag(key);
    return t == QLatin1String("lx") || t == QLatin1String("zlx");
}

qint32 LibraryPane::selectedId() const
{
    return idFromKey(m_tree.selectedKey());
}

QString LibraryPane::selectedKey() const
{
    return m_tree.selectedKey();
}

// An entry (tag "nr") answers its parent node's id; when the tree gives no parent, the library is
// asked instead. A node with another tag answers its own id. 0 results when there is no library
// object to ask.
qint32 LibraryPane::categoryOf(const QString& key) const
{
    if (nodeTag(key) == QLatin1String("nr")) {
        const QString p = m_tree.parentKey(key);
        if (!p.isEmpty())
            return idFromKey(p);
        return book() ? book()->pidByID(idFromKey(key)) : 0;
    }
    return idFromKey(key);
}

QString LibraryPane::keyOfCategory(const QString& key) const
{
    if (nodeTag(key) == QLatin1String("nr")) {
        const QString p = m_tree.parentKey(key);
        return p.isEmpty() ? keyOfId(categoryOf(key)) : p;
    }
    return key;
}

QStringList LibraryPane::preorderKeys() const
{
    QStringList out;
    // Depth first, a node before its children: a root with children A and B, where A holds a1,
    // gives root, A, a1, B. Only nodes already in the tree are listed, so categories not yet
    // filled contribute just themselves. The std::function is what lets the lambda call itself.
    std::function<void(const QString&)> walk = [&](const QString& k) {
        for (QString c = k; !c.isEmpty(); c = m_tree.nextSibling(c)) {
            out.append(c);
            const QString f = m_tree.firstChild(c);
            if (!f.isEmpty())
                walk(f);
        }
    };
    if (m_tree.hasNode(keyOfId(1)))
        walk(keyOfId(1));
    return out;
}

QString LibraryPane::firstNodeKey() const
{
    // The root is the tree's only top-level node.
    const QString root = keyOfId(1);
    return m_tree.hasNode(root) ? root : QString();
}

// Unlocks the way down to a node without touching the tree, unlike fillUnderPassword, which asks
// for one category and then reads its children into the tree.
bool LibraryPane::openFor(qint32 id)
{
    if (!isOpen() || id <= 0)
        return false;
    if (Modmenus::unlockPath(book(), id))
        return true;
    msg(refusedPasswordText());
    return false;
}

bool LibraryPane::fillUnderPassword(const QString& key)
{
    const qint32 id = idFromKey(key);
    if (!isOpen() || id <= 0)
        return false;
    // The password comes before the fill, so a refused category puts no titles into the tree.
    // Nothing is removed here: fillCategory and click call this only for a node without children,
    // and reloadChildNodes empties the node first.
    if (!Modmenus::checkLIBpassword(book(), id, categoryPrompt(m_tree.nodeText(key)))) {
        msg(refusedPasswordText());
        return false;
    }
    book()->views().book2TVWsub(&m_tree, key, true, back());
    return true;
}

void LibraryPane::clearTree()
{
    // A view empties in one step, no event running meanwhile, so nothing half emptied is ever painted: it needs no
    // hiding (which would also take the keyboard focus off the tree).
    m_tree.clear();
    // Node keys are built from ids, so a key kept from the old tree could match a node of the next
    // library and make nodeClick ignore a real click.
    m_collapsedKey.clear();
    m_entryOnShow = 0;
    ++m_statusSerial;  // no summary of a node that is gone
}

// Gives path(format/size). It uses book() untested, so a library must be open.
QString LibraryPane::statusLineOfEntry(qint32 id) const
{
    return book()->getPPathName(id, true) + QStringLiteral("(") + book()->gsByid(id) + QStringLiteral("/") +
           files().lenKstr(book()->sizeByidNR(id), false) + QStringLiteral(")");
}

// ---- Opening a library -------------------------------------------------------------------------------

bool LibraryPane::openLibrary(const QString& pathIn)
{
    const QString path = pathIn.trimmed();
    if (path.isEmpty() || !book())
        return false;
    // A library that another copy of the program has open is refused at once, in a box, and what is open here
    // stays open. The probe shares the lock with this program's own objects and holds it through the open.
    library::LibraryFileLock probe;
    // Only the in-use answer stops the opening here. With any other result the attempt goes on and
    // the steps below decide.
    if (probe.acquire(path) == library::LibraryFileLock::inUseText()) {
        const QString name = QFileInfo(path).fileName();
        msg(QStringLiteral("保密库<") + name + QStringLiteral(">已在另一个本程序中打开"));
        Dialogs::msgBox(QStringLiteral("保密库<") + path +
                            QStringLiteral(">已在另一个运行中的本程序里打开，不能同时使用。\n请先在那里关闭它再打开。"),
                        vbOKOnly | vbExclamation, QStringLiteral("提示"));
        return false;
    }
    // Connected before the library is opened, so that messages it sends while opening already
    // reach the pane.
    attachBook();
    Busy busy(*this);
    m_window.viewersOff();
    // The check's opening of the file is the library object's too.
    std::unique_ptr<dao::Database> checked = daoDB()->openLibraryFile(path);
    // Up to here the old library is still open and its tree untouched, so a file that fails the
    // check leaves both as they were.
    if (!checked) {
        msg(QStringLiteral("文件 ") + path + QStringLiteral("不是一个保密库！不能载入 "));
        return false;
    }
    // Has to come before the tree is cleared and the library path replaced, while the old
    // library's selection and path can still be read.
    m_window.saveSettings();
    clearTree();
    // The library open so far is closed now; its connection (and the pages it read) is torn down once the
    // next tree shows, or at once when this open fails.
    std::unique_ptr<library::LibraryTables::ClosedConnection> previous = book()->closeDBKeepingConnection();
    m_window.setCurrentLibraryPath(path);
    book()->setMyDBName(path);
    book()->setMyTabName(QStringLiteral("tree"));
    book()->setMyNRTabName(QStringLiteral("nr"));
    if (!book()->openDB(path, QStringLiteral("tree"), QStringLiteral("nr"), std::move(checked))) {
        // A file that looks like a library but cannot be opened: nothing is open.
        msg(QStringLiteral("保密库<") + path + QStringLiteral(">打开失败: ") + book()->MSG(), 2);
        return false;
    }
    m_window.processEvents();
    // Node 1 is the root, and its password guards the whole library. It is asked before anything
    // is read into the tree. The former library is already closed by now, so a refusal leaves none
    // open.
    if (!Modmenus::checkLIBpassword(book(), 1, QString())) {
        msg(refusedPasswordText());
        book()->closeDB();
        clearTree();
        return false;
    }
    book()->views().book2TVWzlx(&m_tree, 0, back());
    m_window.processEvents();
    const QString root = keyOfId(1);
    if (m_tree.nodeCount() > 0 && m_tree.hasNode(root)) {
        // The root's password was accepted above, so its children are read directly;
        // fillUnderPassword would check it again.
        book()->views().book2TVWsub(&m_tree, root, true, back());
        m_tree.setNodeExpanded(root, true);
        m_tree.setSelectedKey(root);
        nodeClick(root);
    }
    addToHistory(path);
    restoreLibraryPlace();
    m_window.showLibraryName(QFileInfo(path).fileName());
    // While the user looks at the tree, a large library's titles are read for the first pinyin search.
    book()->searches().readTitlesAhead();
    // Destroying the old connection is queued, so it happens after this method has returned. The
    // shared_ptr makes the lambda copyable, which a captured unique_ptr would not. If the pane is
    // destroyed first, Qt drops the queued call and the connection is released with it.
    if (previous) {
        QMetaObject::invokeMethod(
            this, [held = std::shared_ptr(std::move(previous))]() mutable { held.reset(); }, Qt::QueuedConnection);
    }
    return true;
}

void LibraryPane::addToHistory(const QString& path)
{
    if (addRecentItem(path, m_window.history(), 45, true) > 0)
        m_window.historyChanged();
}

void LibraryPane::openLibraryCommand()
{
    Busy busy(*this);
    CommonDialog dlg;
    const QString name = files().getAfile(dlg, QStringLiteral("请选择保密库数据库文件"), true, m_window.workPath(),
                                          QStringLiteral("机密库文件(cfk)|*.cfk"));
    if (!name.isEmpty())
        openLibrary(name);
}

bool LibraryPane::openHistoryItem(int position)
{
    const QStringList& h = m_window.history();
    // Positions count from 1, so position 1 reads h.at(0).
    if (position < 1 || position > h.size() || h.at(position - 1).isEmpty())
        return false;
    return openLibrary(h.at(position - 1));
}

bool LibraryPane::openHistoryKey(const QString& key)
{
    const int count = int(m_window.history().size());
    // Two-digit padding makes the text comparison agree with the numeric one: with 7 items the
    // last key is "hispath_07", so "hispath_05" passes and "hispath_08" does not. An empty history
    // gives "hispath_00", below the lowest accepted key, so no key passes.
    const QString last = QStringLiteral("hispath_") + QString::number(count).rightJustified(2, QLatin1Char('0'));
    if (!key.startsWith(QLatin1String("hispath_")) || key < QLatin1String("hispath_01") || key > last)
        return false;
    openHistoryItem(key.right(2).toInt());
    // True says that the key was a history key, not that the library opened.
    return true;
}

void LibraryPane::restoreLibraryPlace()
{
    if (!isOpen())
        return;
    const LibraryWindow::SavedPlace place = m_window.savedPlace(book()->myDBName());
    const qint32 id = idFromKey(place.nodeKey.trimmed());
    if (id <= 0)
        return;
    // Goes the normal way, so locked categories above the saved node ask for their passwords. The
    // node is shown at once, because the read position set below applies to content already in the
    // viewer.
    if (!gotoBookID(id, true, true))
        return;
    const QString key = m_tree.selectedKey();
    // A saved category has no read position to restore.
    if (key.isEmpty() || nodeTag(key) != QLatin1String("nr"))
        return;
    const QString pos = place.position.trimmed();
    if (!pos.isEmpty())
        m_window.setReadPosition(qint32(leadingNumber(pos)));
}

// ---- The tree ------------------------------------------------------------------------------------------

void LibraryPane::nodeClick(const QString& key)
{
    // Example: collapsed() stored the key of category 7 and the tree then reports a click on the
    // root. Category 7 is selected again, the stored key is dropped and nothing is shown. The next
    // click on the root finds no stored key and counts as real.
    if (!m_collapsedKey.isEmpty() && key == firstNodeKey() && key != m_collapsedKey) {
        // The click the tree reports on its first node right after a collapse is not one.
        if (m_tree.hasNode(m_collapsedKey))
            m_tree.setSelectedKey(m_collapsedKey);
        m_collapsedKey.clear();
        return;
    }
    m_collapsedKey.clear();
    m_tree.setSelectedKey(key);
    click(true);
}

void LibraryPane::collapsed(const QString& key)
{
    m_tree.setSelectedKey(key);
    // The click to be ignored lands on the root, so collapsing the root itself is not remembered.
    if (key != firstNodeKey())
        m_collapsedKey = key;
}

void LibraryPane::expanded(const QString& key)
{
    m_tree.setSelectedKey(key);
}

bool LibraryPane::fillCategory(const QString& key)
{
    // Entries and categories that already have children need no filling, so the node may expand
    // without a question.
    if (!isCategoryKey(key) || !m_tree.firstChild(key).isEmpty())
        return true;
    if (!fillUnderPassword(key))
        return false;
    m_tree.setNodeExpanded(key, true);
    return true;
}

void LibraryPane::click(bool record)
{
    clearStatus();
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen())
        return;
    Busy busy(*this);
    // Saves how far the user had read in the node being left. This must precede the push, which
    // changes the ring's current item, and the showing, which changes what the viewer's position
    // refers to. The id comparison keeps the position from going to a different item.
    if (record && m_lastShownId > 0 && m_ring.current().id == m_lastShownId)
        m_ring.updatePosition(m_lastShownId, m_window.readPosition());
    m_window.setTitleText(m_tree.nodeText(key));
    const qint32 id = idFromKey(key);
    // The new place starts at position 0; its real position is filled in when the user leaves it.
    if (record)
        m_ring.push(id, 0);
    ctreebook* b = book();
    const QString tag = nodeTag(key);
    if (tag == QLatin1String("nr")) {
        // An entry keeps its size from its first showing on.
        if (b->sizeByid(id) == 0) {
            // A computed size of 0 is not stored, so such an entry is measured again at its next
            // click.
            if (const qint32 size = b->sizePid(id, true))
                b->changeSize(id, size);
        }
        showSelectedEntry();
        m_lastShownId = id;
        return;
    }
    if (tag == QLatin1String("zlx") || tag == QLatin1String("lx")) {
        m_window.stopMovies();
        // Children are read on the first click only. After a refusal the method ends here:
        // m_lastShownId keeps its old value and no summary is queued.
        if (m_tree.firstChild(key).isEmpty() && id > 0) {
            if (!fillUnderPassword(key))
                return;
            m_tree.setNodeExpanded(key, true);
        }
        if (!m_window.fileSystemPaneVisible()) {
            m_window.hidePanes();
            m_window.stopVoice();
            m_window.showFileSystemPane();
        }
    }
    m_lastShownId = id;
    // Both counters are taken now and compared when the queued call runs. Another click before
    // then raises the serial through clearStatus, so when several categories are passed quickly
    // the outdated summaries are dropped before any counting starts.
    const quint64 serial = m_statusSerial, writes = m_window.statusWrites();
    QMetaObject::invokeMethod(
        this, [this, serial, writes, key] { showNodeSummary(serial, writes, key); }, Qt::QueuedConnection);
}

void LibraryPane::showNodeSummary(quint64 serial, quint64 writes, const QString& key)
{
    // The library may have been closed or the selection moved since the call was queued, so
    // everything the summary relies on is tested again.
    if (serial != m_statusSerial || writes != m_window.statusWrites() || !isOpen() || m_tree.selectedKey() != key)
        return;
    ctreebook* b = book();
    const qint32 id = idFromKey(key);
    // A category's size is summed once, while its stored size is 0, and kept from then on.
    qint32 size = b->sizeByid(id);
    if (size == 0) {
        size = b->sizePid(id, true);
        if (size != 0)
            b->changeSize(id, size);
    }
    // The root's count comes from the library's own record count instead of a walk over the nodes
    // below it.
    const qint32 count = id == 1 ? b->treeRecCount() : b->countPid(id, true, false);
    msg(b->getPPathName(id, true) + QStringLiteral("/") + QString::number(count) + QStringLiteral("个(") +
        files().lenKstr(size, false) + QStringLiteral(")"));
}

bool LibraryPane::gotoBookID(qint32 id, bool showit, bool)
{
    if (id <= 0 || !isOpen())
        return false;
    QList<qint32> chain;
    // An entry inside a locked category has no known way until that category is open: the outermost locked
    // category on the way (its title shows) is reached and asked for first, then the next one inside it.
    for (qint32 last = -1; book()->views().getParentIDs(id, chain) <= 0;) {
        const qint32 lock = book()->lockedFolderAbove(id);
        // Each pass opens one locked category and then looks for the way again. For an entry in
        // locked category 20 inside locked category 9, the first pass opens 9, the second opens
        // 20, and then the way is found. Getting the same category twice means no progress was
        // made, and stopping there prevents an endless loop.
        if (lock <= 0 || lock == last || !gotoBookID(lock, false))
            return false;
        last = lock;
        // Asks only if the category is still locked after it has been reached.
        if (book()->isFolderLocked(lock) && !fillUnderPassword(keyOfId(lock)))
            return false;
    }
    // Walked from the last element to the first, because filling one category puts the next one
    // into the tree. With a chain of 12, 5, 1, node 1 is filled first, then 5, then 12.
    for (qsizetype k = chain.size() - 1; k >= 0; --k) {
        const QString key = keyOfId(chain[k]);
        // Categories that already have children are left as they are, which avoids duplicate nodes
        // and needless password questions.
        if (!m_tree.hasNode(key) || !m_tree.firstChild(key).isEmpty() || !isCategoryKey(key))
            continue;
        if (!fillUnderPassword(key))
            return false;
        m_tree.setNodeExpanded(key, true);
    }
    const QString key = keyOfId(id);
    if (!m_tree.hasNode(key))
        return false;
    m_tree.setSelectedKey(key);
    m_tree.ensureNodeVisible(key);
    if (showit)
        click(true);
    return true;
}

void LibraryPane::gotoUpperNode()
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty())
        return;
    // From an entry the selection goes up to its category, which is folded. Neither branch calls
    // click, so the viewers keep what they show.
    if (nodeTag(key) == QLatin1String("nr")) {
        const QString p = m_tree.parentKey(key);
        if (p.isEmpty())
            return;
        m_tree.setNodeExpanded(p, false);
        m_tree.setSelectedKey(p);
        m_tree.ensureNodeVisible(p);
        return;
    }
    // The previous node on the same level.
    const QString p = m_tree.parentKey(key);
    if (p.isEmpty())
        return;
    QString prev;
    // When the loop ends, prev is the sibling just before the selected node: with A, B, C and C
    // selected it is B. It stays empty for the first sibling, and the selection then does not
    // move.
    for (QString c = m_tree.firstChild(p); !c.isEmpty() && c != key; c = m_tree.nextSibling(c))
        prev = c;
    if (!prev.isEmpty()) {
        m_tree.setSelectedKey(prev);
        m_tree.ensureNodeVisible(prev);
    }
}

void LibraryPane::gotoNextNode()
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty())
        return;
    if (nodeTag(key) == QLatin1String("nr")) {
        const QString cat = m_tree.parentKey(key);
        if (cat.isEmpty())
            return;
        const QString next = m_tree.nextSibling(cat);
        // After the last category of a level there is nowhere further to go, so the entry's own
        // category becomes the target.
        const QString target = next.isEmpty() ? cat : next;
        m_tree.setSelectedKey(target);
        m_tree.ensureNodeVisible(target);
        // Folded only after the selection has left the entry, so the selected node is never hidden
        // by the fold.
        m_tree.setNodeExpanded(cat, false);
        nodeClick(target);
        return;
    }
    const QString next = m_tree.nextSibling(key);
    if (!next.isEmpty()) {
        m_tree.setSelectedKey(next);
        m_tree.ensureNodeVisible(next);
    }
}

bool LibraryPane::afterLabelEdit(const QString& newTitle)
{
    clearStatus();
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || newTitle.isEmpty() || !isOpen())
        return false;
    const qint32 id = idFromKey(key);
    // A title below a locked category cannot be changed until its passwords are given. The false
    // result makes the tree keep the old title.
    if (!openFor(id))
        return false;
    const QString old = m_tree.nodeText(key);
    if (book()->renamePathBT(id, newTitle)) {
        msg(QStringLiteral("当前标题<") + old + QStringLiteral(">改为<") + newTitle + QStringLiteral(">."));
        return true;
    }
    msg(QStringLiteral("当前标题<") + old + QStringLiteral(">改名失败."));
    return false;
}

void LibraryPane::keyUp(int keyCode, int shift)
{
    switch (keyCode) {
        // Down (40) and Up (38) have already moved the selection when the key is released; this
        // shows the node it stopped at.
        case 40:
        case 38:
            if (!m_tree.selectedKey().isEmpty())
                nodeClick(m_tree.selectedKey());
            return;
        case 90:
            if (shift != 0)
                preStoreNode(selectedId());
            return;
        case 46:
            deleteSelectedNode();
            return;
        case 86:
            if (shift != 0)
                pasteClipboardFiles();
            return;
        case 83:
            // Alt alone: Ctrl with Alt gives 6 and does nothing here, whereas the paste and
            // pre-store keys accept any modifier.
            if (shift == 4)
                markSelected(true);
            return;
        case 88:
            if (shift == 4)
                markSelected(false);
            return;
        default:
            return;
    }
}

void LibraryPane::searchResultActivated(const QString& key, const QString& text)
{
    const qint32 id = idFromKey(key);
    msg(text);
    // The node is selected without being shown, so the viewers and the rollback ring stay
    // unchanged while the user steps through results.
    if (!gotoBookID(id, false, true))
        return;
    m_window.focusSearchList();
    msg(book()->getPPathName(id, true));
}

void LibraryPane::reloadChildNodes(qint32 id)
{
    const QString key = keyOfId(id);
    if (!m_tree.hasNode(key))
        return;
    // The first child is fetched anew each time, so no key of a removed node is used to find the
    // next one.
    while (!m_tree.firstChild(key).isEmpty()) {
        const QString c = m_tree.firstChild(key);
        if (c == m_collapsedKey)
            m_collapsedKey.clear();
        m_tree.removeNode(c);
    }
    // After a refusal the category stays empty, and as a node without children it asks again at
    // the next click or expansion.
    if (fillUnderPassword(key))
        m_tree.setNodeExpanded(key, true);
}

// ---- Showing the selected entry ----------------------------------------------------------------------

void LibraryPane::showSelectedEntry()
{
    // Reset before anything can return early, so a save from the text pane cannot reach the
    // previous entry after its content has left the screen. It is set again only once the new
    // entry's own content is shown.
    m_entryOnShow = 0;
    clearStatus();
    m_window.hidePanes();
    m_window.stopVoice();
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || nodeTag(key) != QLatin1String("nr") || !isOpen())
        return;
    Busy busy(*this);
    m_window.setTitleText(m_tree.nodeText(key));
    const qint32 id = idFromKey(key);
    ctreebook* b = book();
    if (!openFor(id))
        return;
    if (b->bookISAMedia(id)) {
        // The file stays on disk: its head is written back and the file is shown from there.
        const QString path = b->restoreAMedia(id, false);
        if (!path.isEmpty()) {
            m_window.showFile(path, b->gsByid(id));
            m_entryOnShow = id;
            m_window.entryShown(id);
        }
        msg(statusLineOfEntry(id));
        return;
    }
    QByteArray bytes;
    QString gs;
    bool readed = false;
    QDateTime dt;
    qint32 pid = 0, crc = 0;
    const qint32 size = b->getNRfull(id, bytes, gs, readed, dt, pid, crc);
    // On -1 no content is shown and only the path is reported. A size of 0 is not a failure, so an
    // empty entry is shown like any other.
    if (size == -1) {
        msg(b->getPPathName(id, true));
        return;
    }
    if (gs == QLatin1String("rar") || gs == QLatin1String("zip")) {
        // For an archive m_entryOnShow stays 0: its contents are browsed, and a save from the text
        // pane must not overwrite it.
        if (!m_window.showArchive(bytes, b->BTByID(id), gs)) {
            msg(coffrel::logFailure(statusLineOfEntry(id) + QLatin1Char(' '),
                                    QStringLiteral("压缩文件浏览窗口无法打开")));
            return;
        }
    } else {
        m_window.showData(bytes, size, gs, m_window.titleText());
        m_entryOnShow = id;
        m_window.entryShown(id);
    }
    msg(statusLineOfEntry(id));
}

}  // namespace coffrel::workspace
