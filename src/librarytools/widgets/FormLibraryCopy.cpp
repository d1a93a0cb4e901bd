/*
 * Builds the two-pane library window and turns presses, menu items, drags and drops into calls on
 * one LibraryCopyPanes object, which does the work on the libraries. A press in a tree makes its
 * pane the current one, and runMenu reads that number to decide where a command applies. Results
 * come back through three callbacks set in the constructor: messages, a busy switch, and a
 * progress report whose return value can stop a copy. That report also pumps events during a copy,
 * so the entry points here test copying() before acting. Callers pass the library through
 * setCtreebook before setSelectedID, which needs it open to navigate.
 */
#include "librarytools/widgets/FormLibraryCopy.h"
#include "common/Fail.h"
#include "librarytools/widgets/FormDuplicates.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>

#include "common/AppGlobals.h"
#include "common/Provided.h"
#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "common/widgets/ComboFill.h"
#include "library/TreeColors.h"
#include "library/ctreebook.h"
#include "workspace/WorkspaceHooks.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/LibraryCopyPanes.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/ShowAboveModal.h"
#include "ui/widgets/SkinBrushes.h"
#include "ui/widgets/cTitleBar.h"

using coffrel::Dialogs;
using coffrel::librarytools::LibraryCopyPanes;

namespace coffrel::librarytools {

// A pane's tree: presses make it the current pane, a right click selects the node under the pointer and pops
// the menu up, drags carry the selected node's key, drops go to the panes' drop routine.
class CopyPaneTree : public QTreeWidget {
public:
    // The window becomes the tree's parent and so owns it; the pointer kept beside it therefore
    // stays valid as long as the tree lives.
    CopyPaneTree(Form书库对拷* window, int pane) : QTreeWidget(window), m_window(window), m_pane(pane)
    {
        setHeaderHidden(true);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }
    // Key of the node last passed over by a drag, used as the drop's target. Moving over empty
    // space leaves it as it was; a right press and a finished drop empty it.
    QString highlighted;

protected:
    // The pane is made current before anything else, so that a menu command chosen next acts on
    // this tree. A right press returns without reaching the base class: the node is selected, but
    // no itemClicked follows and the window's nodeClick does not open it.
    void mousePressEvent(QMouseEvent* e) override
    {
        m_window->setCurrentPane(m_pane);
        if (e->button() == Qt::RightButton) {
            if (QTreeWidgetItem* it = itemAt(e->pos()))
                setCurrentItem(it);
            highlighted.clear();
            // popup returns at once, unlike exec; the chosen item arrives later through its
            // triggered signal and runMenu.
            m_window->pmenu->popup(e->globalPosition().toPoint());
            return;
        }
        QTreeWidget::mousePressEvent(e);
    }
    // Replaces the view's own drag, so Qt neither packs its item data nor removes rows after a
    // move; only the node's key travels, as plain text. An empty key from the panes means there is
    // nothing to drag.
    void startDrag(Qt::DropActions) override
    {
        const QString key = m_window->panes().startDrag(m_pane);
        if (key.isEmpty())
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(key);
        drag->setMimeData(data);
        // exec returns only when the drag is over, so a drop on either tree has already run inside
        // it by the time endDrag is called. The mime data belongs to the drag object, and Qt
        // deletes that itself.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        m_window->panes().endDrag();
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasText() || e->mimeData()->hasUrls())
            e->acceptProposedAction();
        else
            e->ignore();
    }
    // Selecting the node under the pointer is the visible mark of the target. This may change the
    // selection in the tree the drag came from, which does no harm to the drag: its key was fixed
    // in startDrag.
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (QTreeWidgetItem* it = itemAt(e->position().toPoint())) {
            highlighted = QtTreeView::keyOf(it);
            setCurrentItem(it);
        }
        if (e->mimeData()->hasText() || e->mimeData()->hasUrls()) {
            // The action is forced to copy, here and in dropEvent, so that an outside source such
            // as a file manager is not told that its files were moved and may be removed.
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
    // The base class is not called, since it would insert items into the tree by itself; the
    // panes' drop routine decides what changes.
    void dropEvent(QDropEvent* e) override
    {
        QStringList files;
        for (const QUrl& u : e->mimeData()->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
        // Drops can arrive in the middle of a copy because the progress callback processes events;
        // they are refused until it ends.
        if (m_window->panes().copying()) {
            e->ignore();
            return;
        }
        // Local files take precedence over text: with two files dropped the text stays empty,
        // while a dragged node gives no files and a text such as "12id".
        const QString text = files.isEmpty() ? e->mimeData()->text().trimmed() : QString();
        const bool done = m_window->panes().drop(m_pane, highlighted, text, files);
        // Emptied so that a later drop cannot inherit this one's target node.
        highlighted.clear();
        e->setDropAction(Qt::CopyAction);
        if (done)
            e->accept();
        else
            e->ignore();
    }

private:
    Form书库对拷* m_window;
    int m_pane;
};

}  // namespace coffrel::librarytools

using coffrel::librarytools::CopyPaneTree;

namespace {
// Not only a caption: the settings keys of the window position and of both history lists are built
// from this word too, so changing it makes the stored values unreachable.
const QString kindWord = QStringLiteral("机密库");
const QString libraryFilter = QStringLiteral("机密库文件 (*.cfk);;所有文件 (*)");
}  // namespace

// The order matters: the trees exist before the views that wrap them, and the views before the
// panes object that takes them by reference. The callbacks use m_bar and m_cancel, which are
// created further down, so no command may run before the constructor has passed that point.
Form书库对拷::Form书库对拷(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form书库对拷"));
    setWindowTitle(appTitle + QStringLiteral("--") + kindWord + QStringLiteral("对拷"));
    QFont ui(QStringLiteral("微软雅黑"));
    ui.setPointSizeF(10.5);
    setFont(ui);
    resize(900, 620);
    auto* l1 = new QLabel(kindWord + QStringLiteral("1："), this);
    auto* l2 = new QLabel(kindWord + QStringLiteral("2："), this);
    Combo1 = new QComboBox(this);
    Combo2 = new QComboBox(this);
    for (QComboBox* c : {Combo1, Combo2}) {
        c->setEditable(false);
        // The width follows the minimum of 20 characters set next, not the longest entry, so a
        // long library path cannot stretch the window.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(20);
    }
    Command1 = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("打开"), this);
    Command2 = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("打开"), this);
    tree1 = new CopyPaneTree(this, 1);
    tree2 = new CopyPaneTree(this, 2);
    m_view1 = std::make_unique<coffrel::QtTreeView>(tree1);
    m_view2 = std::make_unique<coffrel::QtTreeView>(tree2);
    // m_panes is declared after the views in the class and is therefore destroyed before them,
    // which the references passed here need.
    m_panes = std::make_unique<LibraryCopyPanes>(*m_view1, *m_view2, coffrel::treeBackColor(), folderTreeBackColor);
    m_panes->showMsg = [this](const QString& text, int code) { showMsg(text, code); };
    // Override cursors are a stack in Qt, so each switch on needs its switch off. Switching on
    // does not show the bar; the first progress report does, and a command that reports no
    // progress shows none. Switching off hides it in either case.
    m_panes->busy = [this](bool on) {
        if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return;
        }
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        m_bar->hide();
        m_cancel->hide();
    };
    // Called with the number of the current record and the total; returning false asks the copy to
    // stop. Record 1 starts a new run and forgets any earlier cancel request.
    m_panes->progress = [this](qint32 done, qint32 total) {
        if (done == 1) {
            m_cancelAsked = false;
            // The maximum is at least 1, because a range of 0 to 0 turns a QProgressBar into an
            // endless busy indicator.
            m_bar->setRange(0, qMax(1, total));
            m_bar->show();
            m_cancel->show();
        }
        // The bar moves, and the cancel button can be pressed, every few records.
        if ((done & 15) == 1 || done >= total) {
            // With 40 records this runs at 1, 17, 33 and 40: every sixteenth from the first, and
            // the last.
            m_bar->setValue(qMin(done, qMax(1, total)));
            // Delivers the press on the cancel button, but also any other waiting event; this is
            // why commands, drops and navigation test copying() first.
            QCoreApplication::processEvents();
        }
        return !m_cancelAsked;
    };

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_split = split;
    split->addWidget(tree1);
    split->addWidget(tree2);
    // The window's back picture stays behind the boxes: they keep their own white.
    for (QWidget* box : std::initializer_list<QWidget*>{tree1, tree2}) {
        QPalette pal = box->palette();
        // Setting the brush to its own value looks idle but marks it as explicitly set, so the box
        // no longer inherits this role from the window's palette.
        pal.setBrush(QPalette::Base, pal.base());
        box->setPalette(pal);
    }
    m_back1 = std::make_unique<ClsTvwBack>();
    m_back2 = std::make_unique<ClsTvwBack>();
    // Moving the bar changes the tree widths without resizing the window, so resizeEvent would not
    // repaint the backs.
    connect(split, &QSplitter::splitterMoved, this, [this] {
        rememberSplitter();
        paintBacks();
    });
    attachTitleBar(m_titleBar, this);
    auto* bar = new QWidget(this);
    auto* sb = new QHBoxLayout(bar);
    sb->setContentsMargins(0, 0, 0, 0);
    // Panels 0 to 2 show the messages with codes 1 to 3; the first two, one for each pane, get
    // five times the stretch of the third.
    for (int i = 0; i < 3; ++i) {
        m_panel[i] = new QLabel(bar);
        m_panel[i]->setTextFormat(Qt::PlainText);  // names of entries and libraries
        m_panel[i]->setFrameShape(QFrame::StyledPanel);
        sb->addWidget(m_panel[i], i < 2 ? 5 : 1);
    }
    m_bar = new QProgressBar(bar);
    m_bar->setTextVisible(true);
    m_bar->hide();
    m_cancel = new QPushButton(QIcon::fromTheme(QStringLiteral("process-stop")), QStringLiteral("取消"), bar);
    m_cancel->hide();
    // Only sets a flag; the copy learns of it from the return value of its next progress report.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelAsked = true; });
    sb->addWidget(m_bar, 3);
    sb->addWidget(m_cancel);
    bar->setStyleSheet(QStringLiteral("QLabel { background: #C0FFFF }"));

    auto* menuBar = new QMenuBar(this);
    pmenu = menuBar->addMenu(QStringLiteral("操作"));
    // The name is what runMenu compares, so it must match there exactly, including the one entry
    // without an underscore after "menu". The caption is display text only and differs from the
    // name in several rows. An empty name makes a separator.
    const struct {
        const char* name;
        const char* caption;
        const char* icon;
    } items[] = {
        {"menu_去上级目录", "去上级目录", "go-up"},
        {"menu_去下级目录", "去下级目录", "go-down"},
        {"", "-", ""},
        {"menu_打开书库", "打开旧库", "document-open"},
        {"menu_建立新书库", "建立新库", "document-new"},
        {"menu_创建书类", "创建库类", "folder-new"},
        {"menu_书类改名", "库类改名", "edit-rename"},
        {"menu复制选定对象", "复制对方选定对象(到自己)", "edit-copy"},
        {"menu_移动选定对象", "移动对方选定对象(到自己)", "edit-cut"},
        {"menu_删除选定对象", "删除选定对象", "edit-delete"},
        {"menu_合并到对方书库", "全库合并到对方库", "go-next"},
        {"menu_两库合并到新书库", "两库合并到新库", "list-add"},
        {"menu_批量修改书库内容", "批量修改库内容", "applications-utilities"},
        {"menu_处理多余内容", "处理多余内容", "edit-find"},
        {"", "-", ""},
        {"menu_退出", "退出", "application-exit"},
    };
    for (const auto& it : items) {
        if (!*it.name) {
            pmenu->addSeparator();
            continue;
        }
        QAction* a = pmenu->addAction(QIcon::fromTheme(QString::fromLatin1(it.icon)), QString::fromUtf8(it.caption));
        // The lambda below keeps its own copy of this string, as the table is gone when the
        // constructor returns.
        const QString name = QString::fromUtf8(it.name);
        connect(a, &QAction::triggered, this, [this, name] { runMenu(name); });
    }

    auto* g = new QGridLayout(this);
    g->setMenuBar(menuBar);
    g->addWidget(l1, 0, 0);
    g->addWidget(Combo1, 0, 1);
    g->addWidget(Command1, 0, 2);
    g->addWidget(l2, 0, 3);
    g->addWidget(Combo2, 0, 4);
    g->addWidget(Command2, 0, 5);
    g->addWidget(split, 1, 0, 1, 6);
    g->addWidget(bar, 2, 0, 1, 6);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    g->setRowStretch(1, 1);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Called with false here and with true in done, under the same key.
    formSettings(kindWord + QStringLiteral("对拷窗口定位"), this, false);
    // The history lists.
    cInifile* ini = coffrel::settings();
    // settings() can give null; the histories then start empty, and done skips saving them.
    if (ini) {
        coffrel::ComboBoxItems c1(Combo1), c2(Combo2);
        coffrel::filePath()->comboLoadFromIni(c1, *ini, kindWord + QStringLiteral("对拷库表1"));
        coffrel::filePath()->comboLoadFromIni(c2, *ini, kindWord + QStringLiteral("对拷库表2"));
    }
    connect(Command1, &QPushButton::clicked, this, [this] { chooseLibraryForPane(1); });
    connect(Command2, &QPushButton::clicked, this, [this] { chooseLibraryForPane(2); });
    // activated fires for a choice by the user only, so filling the lists or adding an entry in
    // code opens no library.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this,
            [this](int) { m_panes->openLibraryInPane(Combo1->currentText(), 1); });
    connect(Combo2, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (m_panes->book(2)->isVORNFile(Combo2->currentText()))
            m_panes->openLibraryInPane(Combo2->currentText(), 2);
    });
    for (int p : {1, 2}) {
        QTreeWidget* t = p == 1 ? tree1 : tree2;
        connect(t, &QTreeWidget::itemClicked, this, [this, p](QTreeWidgetItem* it) { nodeClick(p, it); });
        connect(t, &QTreeWidget::itemCollapsed, this, [this, p](QTreeWidgetItem* it) { nodeCollapsed(p, it); });
        // The node's key is turned back into its id, which the pane's library object, if there is
        // one, gets in showShell.
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this, p](QTreeWidgetItem* it) {
            if (ctreebook* b = m_panes->book(p))
                b->showShell(coffrel::idFromKey(coffrel::QtTreeView::keyOf(it)), false, 0);
        });
    }
}

// A window destroyed without having been closed still saves its position and histories through
// done; after a normal close m_saved makes that step idle. Inside a destructor the call reaches
// this class's done, not an override in a derived class.
Form书库对拷::~Form书库对拷()
{
    done(QDialog::Rejected);
    releaseTitleBar(m_titleBar);
}

// A null or unopened book puts a message in panel 1 but is still handed on to the panes. Pane 2 is
// filled afterwards from the current entry of its history, provided that entry passes the library
// file check.
void Form书库对拷::setCtreebook(ctreebook* book)
{
    if (!book || !book->openOK())
        showMsg(QStringLiteral("load出错: ") + QStringLiteral("调用者的书库未打开"), 1);
    m_panes->setCallerBook(book);
    // Pane 2 opens the library of its history list by itself.
    const QString second = Combo2->currentText();
    if (!second.isEmpty() && m_panes->book(2)->isVORNFile(second))
        m_panes->openLibraryInPane(second, 2);
}

// The casts need the full CopyPaneTree class, which the header only declares, so the body has to
// stand here. Any number other than 1 gives pane 2.
QTreeWidget* Form书库对拷::paneTree(int p) const
{
    return p == 1 ? static_cast<QTreeWidget*>(tree1) : static_cast<QTreeWidget*>(tree2);
}

// The remembered key serves a single click. Example: "12id" is collapsed and a click on the first
// node follows, so "12id" is selected again and nothing opens; the next click on the first node
// opens it as usual.
void Form书库对拷::nodeClick(int p, QTreeWidgetItem* item)
{
    QTreeWidget* t = p == 1 ? tree1 : tree2;
    QString& last = m_lastCollapsed[p == 1 ? 0 : 1];
    const bool firstNode = item && t->topLevelItemCount() > 0 && item == t->topLevelItem(0);
    // Copied before the clear, because last is a reference to the stored string. The hasNode test
    // below lets the click through when the collapsed node has since left the tree.
    const QString collapsed = last;
    last.clear();
    coffrel::QtTreeView& view = p == 1 ? *m_view1 : *m_view2;
    if (!collapsed.isEmpty() && firstNode && view.hasNode(collapsed)) {
        view.setSelectedKey(collapsed);
        return;
    }
    if (!item)
        return;
    // The selection comes first, since tvwClick is told only the pane and not the node.
    view.setSelectedKey(coffrel::QtTreeView::keyOf(item));
    m_panes->tvwClick(p);
}

void Form书库对拷::nodeCollapsed(int p, QTreeWidgetItem* item)
{
    QTreeWidget* t = p == 1 ? tree1 : tree2;
    if (!item)
        return;
    coffrel::QtTreeView& view = p == 1 ? *m_view1 : *m_view2;
    const QString key = coffrel::QtTreeView::keyOf(item);
    view.setSelectedKey(key);
    // Remembering the first node itself would make the next click on it count as the echo of a
    // collapse and be swallowed.
    if (t->topLevelItemCount() == 0 || item != t->topLevelItem(0))
        m_lastCollapsed[p == 1 ? 0 : 1] = key;
}

// The bar is placed on the first show, when the layout has given the splitter its real width.
void Form书库对拷::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeSplitter();
}

// Runs once, so showing the window again does not undo a bar the user has moved. The flag also
// lets rememberSplitter start storing.
void Form书库对拷::placeSplitter()
{
    if (m_splitPlaced || !m_split)
        return;
    m_splitPlaced = true;
    placeSplitLeft(this, m_split);
}

// Resize events can come before the bar is placed; storing its position then would overwrite the
// remembered one with the layout's default.
void Form书库对拷::rememberSplitter()
{
    if (m_splitPlaced)
        rememberSplitLeft(this, m_split);
}

void Form书库对拷::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Qt sends ActivationChange on losing activation as well as on gaining it; only the gain
    // counts here.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        returnToSelected();
}

// m_navigating stops re-entry: a prompt opened inside gotoId takes the activation away and gives
// it back, which would start a second navigation within the first. The copying test is needed
// because activation changes are also delivered while a copy pumps events.
void Form书库对拷::returnToSelected()
{
    if (m_selectedID <= 0 || m_navigating || m_panes->copying())
        return;
    // The activation that follows a password prompt the navigation itself refused asks nothing again.
    if (m_navigationRefused) {
        m_navigationRefused = false;
        return;
    }
    m_navigating = true;
    // A refusal makes the next activation pass without navigating: the first activation fails, the
    // second only clears the flag, the third tries again.
    m_navigationRefused = !m_panes->gotoId(1, m_selectedID);
    // Node keys are the id followed by "id", so 12 becomes "12id". The node is selected whenever
    // the tree has it, even if gotoId failed.
    const QString key = QString::number(m_selectedID) + QStringLiteral("id");
    if (m_view1->hasNode(key)) {
        m_view1->ensureNodeVisible(key);
        m_view1->setSelectedKey(key);
    }
    m_navigating = false;
}

// Ids of 0 or below are ignored and keep the earlier one. If pane 1's library is not open yet, the
// id is only stored, and a later activation of the window navigates to it.
void Form书库对拷::setSelectedID(qint32 id)
{
    if (id <= 0)
        return;
    m_selectedID = id;
    if (ctreebook* b = m_panes->book(1); b && b->openOK()) {
        coffrel::ComboBoxItems c1(Combo1);
        coffrel::filePath()->comboAddItem(c1, b->myDBName(), 20, 0);
        m_panes->gotoId(1, id);
    }
}

// Code 99 opens a message box that waits for the user; other codes are clamped to the three
// panels, so 0 writes to the first and 7 to the third.
void Form书库对拷::showMsg(const QString& text, int code)
{
    if (code == 99) {
        Dialogs::msgBox(text, coffrel::vbOKOnly | coffrel::vbInformation, QStringLiteral("提示信息"));
        return;
    }
    const int panel = qBound(1, code, 3);
    m_panel[panel - 1]->setText(text);
    // Painted at once, because a command still running would otherwise hold the new text back
    // until the event loop turns.
    m_panel[panel - 1]->repaint();
}

QString Form书库对拷::panelText(int panel) const
{
    return m_panel[qBound(1, panel, 3) - 1]->text();
}

void Form书库对拷::chooseLibraryForPane(int p)
{
    const QString file = Dialogs::openFileName(QStringLiteral("请选择库文件"), QString(), libraryFilter);
    if (file.isEmpty())
        return;
    // Pane 2's library object checks the file for both panes. A rejected file is reported in the
    // chosen pane's own panel and does not enter its history.
    if (!m_panes->book(2)->isVORNFile(file)) {
        showMsg(file + QStringLiteral(" 不是库文件。"), p);
        return;
    }
    coffrel::ComboBoxItems c(paneCombo(p));
    coffrel::filePath()->comboAddItem(c, file, 20, 0);
    m_panes->openLibraryInPane(file, p);
}

// The tests run from general to specific: a running copy blocks everything, leaving and merging
// both libraries need no current pane, and the remaining commands stop at p == 0. The pane is read
// once at the start, so one command keeps to it throughout, dialogs included.
void Form书库对拷::runMenu(const QString& item)
{
    const int p = m_current;
    LibraryCopyPanes& panes = *m_panes;
    if (panes.copying())
        return;
    if (item == QLatin1String("menu_退出")) {
        // Ends in done, which saves the settings before the dialog closes.
        reject();
        return;
    }
    if (item == QStringLiteral("menu_两库合并到新书库")) {
        // Nothing to merge while neither pane shows a library.
        if (!(panes.book(1) && panes.book(1)->openOK()) && !(panes.book(2) && panes.book(2)->openOK())) {
            showMsg(QStringLiteral("请先选定合并源库。"), 2);
            return;
        }
        const QString file = Dialogs::saveFileName(QStringLiteral("请输入新") + kindWord + QStringLiteral("文件名"),
                                                   QString(), libraryFilter);
        if (file.isEmpty())
            return;
        // A negative result is a failure and leaves the history of pane 2 unchanged.
        if (panes.mergeBothInto(file) >= 0) {
            coffrel::ComboBoxItems c(Combo2);
            coffrel::filePath()->comboAddItem(c, file, 20, 0);
        }
        return;
    }
    // No tree has been pressed yet. Three commands tell the user what to click; the others return
    // silently.
    if (p == 0) {
        if (item == QStringLiteral("menu_合并到对方书库"))
            showMsg(QStringLiteral("请先选定合并的目标库。"), 1);
        else if (item == QStringLiteral("menu_批量修改书库内容") || item == QStringLiteral("menu_处理多余内容"))
            showMsg(QStringLiteral("请点击当前库所在列表。"), 0);
        return;
    }
    if (item == QStringLiteral("menu_去上级目录"))
        panes.up(p);
    else if (item == QStringLiteral("menu_去下级目录"))
        panes.down(p);
    else if (item == QStringLiteral("menu_打开书库"))
        chooseLibraryForPane(p);
    else if (item == QStringLiteral("menu_建立新书库")) {
        const QString file =
            Dialogs::saveFileName(QStringLiteral("请输入") + kindWord + QStringLiteral("文件名"), QString(), libraryFilter);
        // The file enters the history only after the library was created.
        if (!file.isEmpty() && panes.createLibraryInPane(p, file)) {
            coffrel::ComboBoxItems c(paneCombo(p));
            coffrel::filePath()->comboAddItem(c, file, 20, 0);
        }
    } else if (item == QStringLiteral("menu_创建书类")) {
        const QString key = panes.tree(p).selectedKey();
        // The prompt offers the last name entered, or the selected node's caption if there is
        // none. Cancelling or entering nothing empties the stored name, so the next prompt starts
        // from the selected node again.
        if (m_newCategoryName.isEmpty() && !key.isEmpty())
            m_newCategoryName = panes.tree(p).nodeText(key);
        const auto name = Dialogs::inputBox(QStringLiteral("请输入子类名称: "), QStringLiteral("提示"), m_newCategoryName);
        m_newCategoryName = name.value_or(QString());
        if (!m_newCategoryName.isEmpty())
            panes.createCategory(p, m_newCategoryName);
    } else if (item == QStringLiteral("menu_书类改名")) {
        const QString key = panes.tree(p).selectedKey();
        if (key.isEmpty())
            return;
        const auto name =
            Dialogs::inputBox(QStringLiteral("请输入总类名称: "), QStringLiteral("提示"), panes.tree(p).nodeText(key));
        // Cancelling gives no value and an empty entry gives an empty one; both leave the node's
        // name alone.
        if (name && !name->isEmpty())
            panes.renameNode(p, *name);
    } else if (item == QStringLiteral("menu复制选定对象"))
        panes.copyFromOther(p);
    else if (item == QStringLiteral("menu_移动选定对象"))
        panes.moveFromOther(p);
    else if (item == QStringLiteral("menu_删除选定对象"))
        panes.deleteSelected(p);
    else if (item == QStringLiteral("menu_合并到对方书库"))
        panes.mergeIntoOther(p);
    else if (item == QStringLiteral("menu_处理多余内容")) {
        // The duplicate finder has a single window, so one that is already open is reused and
        // given this pane's library.
        Form处理相同内容* w = Form处理相同内容::instance(true);
        w->setCbook(panes.book(p));
        coffrel::showAboveModal(w);
    } else if (item == QStringLiteral("menu_批量修改书库内容")) {
        // The batch editor on the pane's library, at the category selected there.
        if (auto* editor = coffrel::provided<coffrel::workspace::LibraryBatchEditor>())
            editor->open(panes.book(p), panes.selectedId(p));
        else
            showMsg(coffrel::logFailure(QStringLiteral("批量修改书库内容"), QStringLiteral("无法执行")), p);
    }
}

// A new window width shifts the bar as well, so its position is stored again before the backs are
// painted at the new sizes.
void Form书库对拷::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    rememberSplitter();
    paintBacks();
}

// Each tree follows its own settings entry, 12 for the left and 13 for the right, so one can show
// a picture while the other does not. A minimized window is skipped.
void Form书库对拷::paintBacks()
{
    if (isMinimized())
        return;
    // The picture remembered for the window (0: a new random one), and each tree's items floating on its
    // screen part's picture when that part uses one.
    setFormPictureWallPaper(this, getFormWPID(windowNameOf(this)));
    if (viewSettings[12].useWallpaper) {
        qint32 id = viewSettings[12].wallpaperId;
        m_back1->paintTVW(tree1, tree1->width(), tree1->height(), libraryTreeBackColor, id, true);
    }
    if (viewSettings[13].useWallpaper) {
        qint32 id = viewSettings[13].wallpaperId;
        m_back2->paintTVW(tree2, tree2->width(), tree2->height(), folderTreeBackColor, id, true);
    }
}

// Every way of closing passes here: the menu's exit, the window's close button and the destructor.
// During a copy it only raises the cancel flag and leaves the window open.
void Form书库对拷::done(int r)
{
    if (m_panes->copying()) {
        // Closing during a copy cancels it; the window closes once it has taken its records back.
        m_cancelAsked = true;
        return;
    }
    // Saving happens on the first call only, so the destructor's later call does not write again.
    if (!m_saved) {
        m_saved = true;
        formSettings(kindWord + QStringLiteral("对拷窗口定位"), this, true);
        if (cInifile* ini = coffrel::settings()) {
            coffrel::ComboBoxItems c1(Combo1), c2(Combo2);
            coffrel::filePath()->comboSaveToIni(c1, *ini, kindWord + QStringLiteral("对拷库表1"));
            coffrel::filePath()->comboSaveToIni(c2, *ini, kindWord + QStringLiteral("对拷库表2"));
        }
    }
    // A dialog already hidden is not finished a second time, which would emit its finished signal
    // again.
    if (isVisible())
        QDialog::done(r);
}
