/*
 * Shows an already open library as a category tree beside a list of one category's children, so
 * that the user can pick an entry whose id the caller reads afterwards. setCtreebook() has to come
 * first, because loading and navigation do nothing without a library; setSelectedID() then fills
 * the tree and walks it down to the preset. User clicks and that walk share tvwClick(), which
 * checks the password, adds child nodes and refills the list. Once loaded, the dialog puts its own
 * handle into the library object, and done() or the destructor puts the caller's back.
 */
#include "librarytools/widgets/FormLibraryList.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>

#include "app/SystemSettings.h"
#include "app/widgets/WindowLook.h"
#include "common/AppGlobals.h"
#include "common/clsFilePathText.h"
#include "library/TreeColors.h"
#include "library/ctreebook.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/FontRecord.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/SkinBrushes.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/widgets/ListSort.h"

namespace {
// Makes a number that tells one dialog from another; it is not a native window handle. The
// increment comes before the return, so the first dialog gets 0x4C4C0001, and the atomic keeps the
// numbers distinct across threads.
qint32 nextHandle()
{
    static std::atomic<qint32> n{0x4C4C0000};
    return ++n;
}
// Builds the key that tree nodes and list rows share: id 42 becomes "42id". The click handlers
// turn keys back with coffrel::idFromKey(), so the two forms must stay in step.
QString keyOf(qint32 id)
{
    return QString::number(id) + QStringLiteral("id");
}
}  // namespace

Form书库列表::Form书库列表(QWidget* parent) : QDialog(parent), m_handle(nextHandle())
{
    setObjectName(QStringLiteral("Form书库列表"));
    setWindowTitle(appTitle + QStringLiteral("--机密库列表"));
    QFont ui(QStringLiteral("微软雅黑"));
    ui.setPointSizeF(10.5);
    setFont(ui);
    resize(743, 481);
    tvw1 = new QTreeWidget(this);
    tvw1->setHeaderHidden(true);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSortingEnabled(false);
    m_tree = std::make_unique<coffrel::QtTreeView>(tvw1);
    m_list = std::make_unique<coffrel::QtReportView>(ListView1);
    // The tag tells the sort behind columnClick() what kind of value a column holds. The array
    // order fixes the column numbers: the first entry is column 0 in the list and header 1 for
    // columnClick().
    const struct {
        const char* text;
        int width;
        int align;
        const char* tag;
    } cols[] = {{"标题", 229, 0, "str"}, {"大小(K)", 96, 1, "num"}, {"类型", 76, 0, "str"}, {"日期", 136, 0, "date"},
                {"压缩", 53, 0, ""}};
    for (const auto& c : cols) {
        const int i = m_list->addColumn(QString::fromUtf8(c.text), c.width, c.align);
        m_list->setColumnTag(i, QString::fromUtf8(c.tag));
    }
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(false);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->addWidget(tvw1);
    m_split->addWidget(ListView1);
    m_split->setSizes({200, 540});
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        rememberSplitter();
        paintBacks();
    });
    m_treeBack = std::make_unique<ClsTvwBack>();
    // The status bar: two panels on a strip along the bottom, in the settings' colour and font.
    m_picStatus = new QWidget(this);
    m_picStatus->setObjectName(QStringLiteral("PicStatus"));
    m_picStatus->setFixedHeight(27);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(m_split, 1);
    v->addWidget(m_picStatus);
    m_status = coffrel::makeStatusBar(this, m_picStatus, 2);
    status = m_status->panel(1);
    // The list in the list font and colour on the file-list colour, the tree on the library tree's.
    const FontRecord& listFont = systemSettings().listBoxFont;
    coffrel::applyFontRecord(ListView1, listFont);
    coffrel::applyTextColour(ListView1, listFont.colour);
    setCtlBackColor(ListView1->viewport(), fileListBackColor);
    setCtlBackColor(tvw1->viewport(), libraryTreeBackColor);

    // m_picked is set here and not inside tvwClick(), because navigateTo() and the updateParent
    // handler call tvwClick() as well and must not count as a pick by the user.
    connect(tvw1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_picked = true;
        tvwClick(coffrel::QtTreeView::keyOf(item));
    });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_picked = true;
        listClick(coffrel::QtTreeView::keyOf(item));
    });
    // Qt counts header sections from 0, while columnClick() counts from 1.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int section) { columnClick(section + 1); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (m_book)
            m_book->showShell(coffrel::idFromKey(coffrel::QtTreeView::keyOf(item)), true, 0);
    });
}

// Covers a dialog that took over the handle but never ran: setSelectedID() loads before exec(), so
// done() may not have been called. The comparison leaves the handle alone when something else has
// been set since. m_book is a plain pointer, so the library object has to outlive the dialog.
Form书库列表::~Form书库列表()
{
    if (m_book && m_book->ihwnd() == m_handle)
        m_book->setIhwnd(m_callerHandle);
}

// The caller's handle is read here, before load() replaces it with m_handle; read later, it would
// be the dialog's own and could not be given back.
void Form书库列表::setCtreebook(ctreebook* book)
{
    m_book = book;
    m_loaded = false;
    if (!book)
        return;
    m_callerHandle = book->ihwnd();
    // Text and handled travel by reference, so setting handled answers the emitter. Messages
    // carrying another window's handle are left untouched for their own receiver.
    connect(book, &ctreebook::showMsg, this, [this](qint32 hWnd, QString& text, bool& handled) {
        if (hWnd != m_handle)
            return;
        showMsg(text, 1);
        handled = true;
    });
    // Rebuilds one category that is already in the tree; one without a node needs nothing yet. The
    // loop asks for the first child again after each removal, because a removed key cannot lead to
    // its next sibling. The closing tvwClick() refills the list to match.
    connect(book, &ctreebook::updateParent, this, [this](qint32& pid) {
        const QString key = keyOf(pid);
        if (!m_tree->hasNode(key))
            return;
        for (QString k = m_tree->firstChild(key); !k.isEmpty(); k = m_tree->firstChild(key))
            m_tree->removeNode(k);
        m_book->views().book2TVWsub(m_tree.get(), key, false, coffrel::treeBackColor());
        m_tree->setSelectedKey(key);
        tvwClick(key);
    });
}

// Fills the tree once per setCtreebook() call. While the library is not open m_loaded stays false,
// so a later showing or activation tries again.
void Form书库列表::load()
{
    if (m_loaded || !m_book || !m_book->openOK())
        return;
    m_loaded = true;
    m_book->views().book2TVWzlx(m_tree.get(), 0, coffrel::treeBackColor());
    m_book->setIhwnd(m_handle);
}

// m_selected is set before the walk because navigateTo() saves and restores it. An id of 0 or
// below leaves both preset and selection as they were.
void Form书库列表::setSelectedID(qint32 id)
{
    if (id <= 0)
        return;
    m_preset = id;
    m_selected = id;
    load();
    if (m_tree->nodeCount() > 0)
        navigateTo(id);
}

QString Form书库列表::BTselected() const
{
    return m_book && m_selected > 0 ? m_book->BTByID(m_selected) : QString();
}

// The answer is also true when no library is set or a walk is already running, so true means only
// that no category refused. m_navigating blocks a second walk started from inside the first.
bool Form书库列表::navigateTo(qint32 id)
{
    if (!m_book || m_navigating)
        return true;
    m_navigating = true;
    const qint32 keep = m_selected;
    bool refused = false;
    QList<qint32> chain;
    m_book->views().getParentIDs(id, chain);
    // The chain is walked from its end: {30, 20, 10} clicks 10id, 20id, then 30id. Each click has
    // to finish first, since it adds the nodes among which the next key is looked up. A missing
    // key ends the walk but is not a refusal.
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        const QString key = keyOf(chain[i]);
        if (!m_tree->hasNode(key))
            break;
        m_tree->setSelectedKey(key);
        if (!tvwClick(key)) {
            refused = true;
            break;
        }
    }
    // The navigation opens the way; the selection stays the preset it went to.
    m_selected = keep;
    const QString key = keyOf(id);
    // A target with a tree node is selected there; otherwise it is looked up as a row of the list,
    // which the last category opened on the way has just filled.
    if (m_tree->hasNode(key)) {
        m_tree->setSelectedKey(key);
        m_tree->ensureNodeVisible(key);
    } else if (QTreeWidgetItem* row = m_list->item(key)) {
        ListView1->clearSelection();
        ListView1->setCurrentItem(row);
        row->setSelected(true);
        ListView1->scrollToItem(row);
    }
    m_navigating = false;
    return !refused;
}

// Returns false for an empty key, a closed library or a refused password, and navigateTo() stops
// its walk on that.
bool Form书库列表::tvwClick(const QString& key)
{
    showMsg(QString(), 1);
    if (key.isEmpty())
        return false;
    if (!m_book || !m_book->openOK()) {
        showMsg(QStringLiteral("tvwClick: ") + QStringLiteral("书库未打开"), 1);
        return false;
    }
    // Qt stacks override cursors, so each return below this point has to call
    // restoreOverrideCursor(), or the wait cursor stays.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const qint32 id = coffrel::idFromKey(key);
    m_selected = id;
    qint32 size = m_book->sizeByid(id);
    // A stored size of 0 is taken as not yet added up: the total is computed and written back, so
    // later clicks can read it directly. A category whose total really is 0 is added up again at
    // each click.
    if (size == 0) {
        size = m_book->sizePid(id, true);
        m_book->changeSize(id, size);
    }
    bool loaded = false;
    const QString tag = m_tree->nodeTag(key);
    if (tag == QLatin1String("lx") || tag == QLatin1String("zlx")) {
        // No child nodes means that the category has not been opened yet or has no subcategories,
        // and the password check runs. Once children are in the tree, further clicks skip it.
        if (m_tree->firstChild(key).isEmpty() && id > 0) {
            if (!Modmenus::checkLIBpassword(m_book, id, coffrel::workspace::categoryPrompt(m_tree->nodeText(key)))) {
                showMsg(coffrel::workspace::refusedPasswordText(), 1);
                QApplication::restoreOverrideCursor();
                return false;
            }
            loaded = m_book->views().book2TVWsub(m_tree.get(), key, false, coffrel::treeBackColor()) &&
                     !m_tree->firstChild(key).isEmpty();
            m_tree->setNodeExpanded(key, true);
        }
        m_book->views().btToListView(id, m_list.get(), false);
        paintListBack();
    }
    const QString path = m_book->getPPathName(id, true);
    // loaded is true only when this very click brought child nodes in. The line then gains the row
    // count and the size, as in "path/12个(size)", which is why the list has to be filled before
    // this point.
    if (loaded)
        showMsg(path + QStringLiteral("/") + QString::number(m_list->itemCount()) + QStringLiteral("个(") +
                    clsFilePathText().lenKstr(size, false) + QStringLiteral(")"),
                1);
    else
        showMsg(path, 1);
    QApplication::restoreOverrideCursor();
    return true;
}

// A category row is opened through the tree so that both panes agree; tvwClick() then replaces the
// rows, including the one clicked. Other rows change only the selection and the status line.
void Form书库列表::listClick(const QString& key)
{
    if (key.isEmpty() || !m_book)
        return;
    const qint32 id = coffrel::idFromKey(key);
    m_selected = id;
    showMsg(m_book->getPPathName(id, true), 1);
    if (m_list->itemTag(key) == QLatin1String("lx") && m_tree->hasNode(key)) {
        m_tree->setSelectedKey(key);
        m_tree->ensureNodeVisible(key);
        tvwClick(key);
    }
}

// One direction flag serves all columns and flips on each valid click: it starts as false, so a
// first click on column 3 sorts descending and a following click on column 1 sorts ascending. A
// number outside 1 to columnCount() leaves the flag alone.
void Form书库列表::columnClick(int header)
{
    if (header < 1 || header > m_list->columnCount()) {
        showMsg(QStringLiteral("ListView1_ColumnClick: ") + QStringLiteral("没有第 ") + QString::number(header) +
                    QStringLiteral(" 列"),
                1);
        return;
    }
    m_descending = !m_descending;
    coffrel::workspace::sortListViewByColumn(*m_list, header - 1,
                                             m_descending ? coffrel::workspace::SortOrder::Descending
                                                          : coffrel::workspace::SortOrder::Ascending);
}

void Form书库列表::showMsg(const QString& text, int panel)
{
    // The walk down to an entry writes the line without letting events run: a click or a close handled in
    // the middle of it (while the window shows, before exec() has its loop) would be undone by the walk's end
    // or leave a hidden modal window that nothing ends. The text is painted on the next turn of events.
    if (m_navigating) {
        if (QLabel* l = m_status->panel(std::max(panel, 1)))
            l->setText(text);
        return;
    }
    m_status->showMsg(text, std::max(panel, 1));
}

// The remembered placement is applied on the first showing only, and m_placed then tells done()
// that there is a placement to save. load() is repeated for a library that was not open when the
// preset was set.
void Form书库列表::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_placed) {
        m_placed = true;
        formSettings(QStringLiteral("机密库列表窗口定位"), this, false);
    }
    load();
    placeSplitter();
    // The first showing opens the way at once; the activation that comes with it then has nothing to add.
    if (m_preset > 0) {
        m_navigationRefused = !navigateTo(m_preset);
        m_shownNow = true;
    }
}

// The two flags are used up one activation at a time. After a first showing that was refused, the
// first activation clears m_shownNow, the second clears m_navigationRefused, and the third walks
// again.
void Form书库列表::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Each time the window becomes the active one (its first showing, a return from another window) the tree
    // opens down to the preset again; the activation right after a password the navigation itself had
    // refused asks nothing again.
    if (e->type() != QEvent::ActivationChange || !isActiveWindow() || m_preset <= 0 || m_navigating)
        return;
    if (m_shownNow) {
        m_shownNow = false;
        return;
    }
    if (m_navigationRefused) {
        m_navigationRefused = false;
        return;
    }
    load();
    m_navigationRefused = !navigateTo(m_preset);
}

void Form书库列表::placeSplitter()
{
    if (m_splitPlaced)
        return;
    m_splitPlaced = true;
    placeSplitLeft(this, m_split);
}

// Does nothing until placeSplitter() has run, because earlier resize events would overwrite the
// remembered position with the constructor's 200 to 540 split.
void Form书库列表::rememberSplitter()
{
    if (m_splitPlaced)
        rememberSplitLeft(this, m_split);
}

void Form书库列表::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (isMinimized())
        return;
    const int w = contentsRect().width();
    // Integer division: a width of 743 gives the panels 743 and 7.
    m_status->pwidth(1, w);
    m_status->pwidth(2, w / 100);
    rememberSplitter();
    paintBacks();
}

// Skipped while the list is hidden, as in the walk that setSelectedID() makes before the dialog is
// shown.
void Form书库列表::paintListBack()
{
    if (viewSettings[4].useWallpaper && ListView1->isVisible())
        setListviewWallPaper(ListView1, 3, viewSettings[4].wallpaperId, 4);
}

// Runs after each resize and splitter move, because the tree's picture is made for its current
// width and height.
void Form书库列表::paintBacks()
{
    if (isMinimized())
        return;
    paintListBack();
    // The tree's items float on the picture of the library-list screen part when it uses one.
    if (viewSettings[12].useWallpaper) {
        qint32 id = viewSettings[12].wallpaperId;
        m_treeBack->paintTVW(tvw1, tvw1->width(), tvw1->height(), libraryTreeBackColor, id, true);
    }
    coffrel::paintStatusBarBack(m_status.get());
}

// Accepting, rejecting and the window's close button all end here, so the library has the caller's
// handle back before exec() returns. The placement is saved before the base class hides the
// dialog, and only if it was ever shown.
void Form书库列表::done(int r)
{
    if (m_book && m_book->ihwnd() == m_handle)
        m_book->setIhwnd(m_callerHandle);
    if (m_placed)
        formSettings(QStringLiteral("机密库列表窗口定位"), this, true);
    QDialog::done(r);
}
