/*
 * Shows the repeated entries found in a set of libraries as pairs, one row in each of two parallel
 * lists, and lets the user preview, swap, drop or delete them. Most menu items and buttons arrive
 * as key strings at runMenu, which passes the work to DuplicateFinder and redraws from its pairs.
 * Rows stand in the order of those pairs, so a row number doubles as a pair index. The finder's
 * status calls let events run in the middle of a command, which is why commands are locked by
 * setBusy and busy(), and closing is put off until afterCommand.
 */
#include "librarytools/widgets/FormDuplicates.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QTextEdit>
#include <cmath>

#include "app/SystemSettings.h"
#include "app/widgets/WindowLook.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "library/ctreebook.h"
#include "librarytools/DuplicateFinder.h"
#include "librarytools/widgets/EmbeddedViewer.h"
#include "viewers/CMediaShow.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/SkinBrushes.h"

using coffrel::Dialogs;
using namespace coffrel::librarytools;

namespace {

const QString kSection = QStringLiteral("重复处理窗口定位");
const QString libraryFilter = QStringLiteral("机密库文件 (*.cfk);;所有文件 (*)");
// The window deletes itself on close; the QPointer then turns null by itself, so the next
// instance(true) builds a new window instead of returning a dead one.
QPointer<Form处理相同内容> g_instance;

// These texts serve as the entries of Combo1, as menu captions and, behind "menu_", as command
// keys. Their order has to match kModeOf below, because both the combo box and runMenu turn an
// index here into a mode there: "删除大小相同" has index 1 and gives DeleteMode::SameSize.
const QStringList kModes = {QStringLiteral("删除所选"),         QStringLiteral("删除大小相同"),
                            QStringLiteral("删除大小与标题相同"), QStringLiteral("删除大小与格式相同"),
                            QStringLiteral("删除大小标题格式相同"), QStringLiteral("删除所选之父类"),
                            QStringLiteral("删除全部")};
const DeleteMode kModeOf[] = {DeleteMode::Selected,      DeleteMode::SameSize, DeleteMode::SameSizeTitle,
                              DeleteMode::SameSizeFormat, DeleteMode::SameSizeTitleFormat, DeleteMode::Parent,
                              DeleteMode::All};

// The order of the texts is the order of the headings in makeList, and fillLists aligns columns 2
// and 6 (size and CRC) by number, so a new column must be changed in all three places.
QStringList rowTexts(const NRInfo& r)
{
    return {QString::number(r.id),  r.bt,
            QString::number(r.size), r.gs,
            QString::number(r.libNo), r.zed ? QStringLiteral("True") : QStringLiteral("False"),
            QString::number(r.crc), QString::number(r.pid)};
}

// columns is 8 for the left list and 9 for the right, whose extra column shows the pair number.
// The width table holds nine entries, so a larger count would read past its end.
QTreeWidget* makeList(int columns)
{
    auto* t = new QTreeWidget;
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setAllColumnsShowFocus(true);
    QStringList head = {QStringLiteral("ID"),   QStringLiteral("标题"), QStringLiteral("大小"),
                        QStringLiteral("格式"), QStringLiteral("库号"), QStringLiteral("压缩"),
                        QStringLiteral("CRC"),  QStringLiteral("pid")};
    if (columns == 9)
        head << QStringLiteral("idx");
    t->setHeaderLabels(head);
    const int widths[] = {67, 133, 87, 67, 67, 67, 87, 67, 67};
    for (int c = 0; c < columns; ++c)
        t->setColumnWidth(c, widths[c]);
    return t;
}

}  // namespace

// With make false this merely looks: it gives null when no window is open.
Form处理相同内容* Form处理相同内容::instance(bool make)
{
    if (!g_instance && make) {
        // Owned by the main window, not by a dialog that opened it and may go first.
        QWidget* owner = QApplication::activeWindow();
        // Each round climbs to the window that holds the parent, so a dialog opened from another
        // dialog of the main window takes two rounds. With no active window the owner stays null
        // and the new window has no parent.
        while (owner && owner->parentWidget())
            owner = owner->parentWidget()->window();
        g_instance = new Form处理相同内容(owner);
        g_instance->setAttribute(Qt::WA_DeleteOnClose);
    }
    return g_instance;
}

Form处理相同内容::Form处理相同内容(QWidget* parent)
    : QWidget(parent, Qt::Window), m_finder(std::make_unique<DuplicateFinder>())
{
    setObjectName(QStringLiteral("Form处理相同内容"));
    setWindowTitle(QStringLiteral("Coffrel--处理重复内容"));
    resize(899, 667);
    // The finder reports its progress through this callback as a text and a pane number. A report
    // that comes before the status bar is made, near the end of this constructor, shows nothing,
    // because statusMsg tests m_status.
    m_finder->status = [this](const QString& t, int p) { statusMsg(t, p); };

    menuBar = new QMenuBar(this);
    QMenu* m1 = menuBar->addMenu(QStringLiteral("处理内容"));
    deleteMenu = menuBar->addMenu(QStringLiteral("删除操作"));
    listMenu = menuBar->addMenu(QStringLiteral("文件表"));
    QMenu* m3 = listMenu;
    QMenu* m4 = menuBar->addMenu(QStringLiteral("皮肤设置"));
    // The key names the icon, becomes the action's object name and is what runMenu compares, so
    // renaming a key here needs the same change in runMenu. The caption is free to differ:
    // "menu_加入书库" is shown as "加入库".
    auto item = [this](QMenu* m, const QString& key, const QString& caption) {
        QAction* a = m->addAction(coffrel::commandIcon(key), caption);
        a->setObjectName(key);
        connect(a, &QAction::triggered, this, [this, key] { runMenu(key); });
        return a;
    };
    item(m1, QStringLiteral("menu_开始搜索"), QStringLiteral("开始搜索"));
    item(m1, QStringLiteral("menu_交换所选"), QStringLiteral("交换所选"));
    item(m1, QStringLiteral("menu_移去所选"), QStringLiteral("移去所选"));
    item(m1, QStringLiteral("menu_调整内容所在表中位置"), QStringLiteral("调整内容所在表中位置"));
    item(m1, QStringLiteral("menu_保存缓存数据"), QStringLiteral("保存缓存数据"));
    item(m1, QStringLiteral("menu_载入缓存数据"), QStringLiteral("载入缓存数据"));
    m1->addSeparator();
    item(m1, QStringLiteral("menu_中止正在执行的操作"), QStringLiteral("中止正在执行的操作"));
    m1->addSeparator();
    item(m1, QStringLiteral("menu_退出"), QStringLiteral("退出"));
    for (const QString& mode : kModes)
        item(deleteMenu, QStringLiteral("menu_") + mode, mode);
    QMenu* sel = deleteMenu->addMenu(QStringLiteral("选中..."));
    for (const QString& s : {QStringLiteral("选中大小相同"), QStringLiteral("选中大小与格式相同"),
                             QStringLiteral("选中大小与标题相同"), QStringLiteral("选中大小标题格式相同"),
                             QStringLiteral("选中全部")})
        item(sel, QStringLiteral("menu_") + s, s);
    // Left empty here; buildLibDeleteMenu fills it with one action per library and is run again
    // after a search or a loaded cache.
    libDeleteMenu = deleteMenu->addMenu(QStringLiteral("删除指定库"));
    item(m3, QStringLiteral("menu_加入书库"), QStringLiteral("加入库"));
    item(m3, QStringLiteral("menu_移去所选书库"), QStringLiteral("移去所选库"));
    item(m3, QStringLiteral("menu_保存文件表"), QStringLiteral("保存文件表"));
    item(m3, QStringLiteral("menu_载入文件表"), QStringLiteral("载入文件表"));
    item(m4, QStringLiteral("menu_窗口背景皮肤"), QStringLiteral("窗口背景皮肤"));
    item(m4, QStringLiteral("menu_结果表1皮肤"), QStringLiteral("结果表1皮肤"));
    item(m4, QStringLiteral("menu_结果表2皮肤"), QStringLiteral("结果表2皮肤"));

    // Previews.
    auto* previews = new QWidget;
    auto* pg = new QGridLayout(previews);
    pg->setContentsMargins(2, 0, 2, 0);
    pg->addWidget(new QLabel(QStringLiteral("原始的：")), 0, 0);
    pg->addWidget(new QLabel(QStringLiteral("重复的：")), 0, 1);
    // Each side shows its entry in a viewer host of its own, as the main window would.
    for (int i = 0; i < 2; ++i) {
        auto* area = new QWidget;
        area->setMinimumSize(120, 90);
        pg->addWidget(area, 1, i);
        m_preview[i] = std::make_unique<coffrel::librarytools::EmbeddedViewer>(area);
    }

    // The result row of buttons and the lists.
    auto button = [this](const QString& caption, const QString& key) {
        // A button with a key runs that command and joins m_commands, which setBusy greys out
        // during a run. A button without a key is wired by its caller and stays enabled.
        auto* b = new QPushButton(caption);
        if (!key.isEmpty()) {
            connect(b, &QPushButton::clicked, this, [this, key] { runMenu(key); });
            m_commands << b;
        }
        return b;
    };
    auto* results = new QWidget;
    auto* rv = new QVBoxLayout(results);
    rv->setContentsMargins(0, 0, 0, 0);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(new QLabel(QStringLiteral("搜索结果：")));
    rowButtons->addWidget(button(QStringLiteral("开始搜索"), QStringLiteral("menu_开始搜索")));
    Combo1 = new QComboBox;
    Combo1->addItems(kModes);
    Combo1->setMinimumWidth(140);
    rowButtons->addWidget(Combo1);
    rowButtons->addWidget(button(QStringLiteral("交换所选"), QStringLiteral("menu_交换所选")));
    rowButtons->addWidget(button(QStringLiteral("移去所选"), QStringLiteral("menu_移去所选")));
    QPushButton* regroup = button(QStringLiteral("调整"), QStringLiteral("menu_调整内容所在表中位置"));
    regroup->setToolTip(QStringLiteral("将所属书类相同的内容调到相同列表框."));
    rowButtons->addWidget(regroup);
    rowButtons->addWidget(button(QStringLiteral("保存缓存"), QStringLiteral("menu_保存缓存数据")));
    rowButtons->addWidget(button(QStringLiteral("载入缓存"), QStringLiteral("menu_载入缓存数据")));
    QPushButton* stop = button(QStringLiteral("中止执行"), QString());
    // Calls the finder directly. The button was made without a key, so it can still be clicked
    // while a command runs; the click is handled when statusMsg lets events through.
    connect(stop, &QPushButton::clicked, this, [this] { m_finder->abort(); });
    rowButtons->addWidget(stop);
    rowButtons->addStretch(1);
    rv->addLayout(rowButtons);
    auto* lists = new QSplitter(Qt::Horizontal);
    lvw1 = makeList(8);
    lvw2 = makeList(9);
    lists->addWidget(lvw1);
    lists->addWidget(lvw2);
    rv->addWidget(lists, 1);

    // The library list.
    auto* libs = new QWidget;
    auto* lv = new QVBoxLayout(libs);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* libButtons = new QHBoxLayout;
    libButtons->addWidget(new QLabel(QStringLiteral("搜索库：")));
    // The last field is the number moveLines expects: 0 to the top, 1 up, 2 down, 3 to the bottom.
    const struct {
        const char* icon;
        const char* arrow;  // shown where the desktop's theme has no such icon
        const char* tip;
        int how;
    } arrows[] = {{"go-bottom", "⤓", "移到最后", 3}, {"go-down", "↓", "下移", 2}, {"go-up", "↑", "上移", 1},
                  {"go-top", "⤒", "移到最前", 0}};
    for (const auto& a : arrows) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(a.icon));
        auto* b = new QPushButton(icon, icon.isNull() ? QString::fromUtf8(a.arrow) : QString());
        b->setToolTip(QString::fromUtf8(a.tip));
        const int how = a.how;
        connect(b, &QPushButton::clicked, this, [this, how] { moveLines(how); });
        m_commands << b;
        libButtons->addWidget(b);
    }
    libButtons->addSpacing(12);
    libButtons->addWidget(button(QStringLiteral("加入库"), QStringLiteral("menu_加入书库")));
    libButtons->addWidget(button(QStringLiteral("移去库"), QStringLiteral("menu_移去所选书库")));
    libButtons->addWidget(button(QStringLiteral("保存文件表"), QStringLiteral("menu_保存文件表")));
    libButtons->addWidget(button(QStringLiteral("载入文件表"), QStringLiteral("menu_载入文件表")));
    libButtons->addStretch(1);
    lv->addLayout(libButtons);
    List1 = new QListWidget;
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setStyleSheet(QStringLiteral("QListWidget { background: #C0FFFF; }"));
    lv->addWidget(List1);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(previews);
    split->addWidget(results);
    split->addWidget(libs);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 1);

    // The status strip (405 twips); the bar on it is made once the window's layout stands.
    m_picStatus = new QWidget;
    m_picStatus->setObjectName(QStringLiteral("PicStatus"));
    m_picStatus->setFixedHeight(27);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->setMenuBar(menuBar);
    top->addWidget(split, 1);
    top->addWidget(m_picStatus);
    m_status = coffrel::makeStatusBar(this, m_picStatus, 3);

    // activated is sent for a choice made by the user, also when the same entry is picked again,
    // so one mode can be run twice in a row. A currentIndexChanged signal would miss the second
    // pick.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { runDelete(kModeOf[qBound(0, i, int(kModes.size()) - 1)]); });
    connect(lvw1, &QTreeWidget::itemClicked, this, [this] { linkSelection(1); });
    connect(lvw2, &QTreeWidget::itemClicked, this, [this] { linkSelection(2); });
    // A double click previews once: its own side first, then the partner's. Enter is read when the key is
    // released (eventFilter); the lists' "activated" is not used, since Qt sends it beside the double click and,
    // under a style that activates on a single click, for every click.
    for (QTreeWidget* t : {lvw1, lvw2}) {
        const int side = t == lvw1 ? 1 : 2;
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this, side] {
            previewSide(side);
            previewSide(side == 1 ? 2 : 1);
        });
        // This serves movement by keyboard. Clicks are left to itemClicked, hence the test for
        // pressed mouse buttons. The focus test stops an echo: linkSelection sets the current row
        // of the other list, which has no focus, and without the test that change would link back
        // again.
        connect(t, &QTreeWidget::currentItemChanged, this, [this, side, t](QTreeWidgetItem* now) {
            if (now && t->hasFocus() && QApplication::mouseButtons() == Qt::NoButton)
                linkSelection(side);
        });
        t->installEventFilter(this);
    }
    lvw2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvw2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (lvw2->topLevelItemCount() > 0)
            popupMenu(deleteMenu, 1, lvw2->viewport()->mapToGlobal(at));
    });
    List1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(List1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu(listMenu, 2, List1->viewport()->mapToGlobal(at)); });
    applyLook();

    ::formSettings(kSection, this, false);
    applySkins();
    buildLibDeleteMenu();
    m_loaded = true;
}

bool Form处理相同内容::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyRelease && (watched == lvw1 || watched == lvw2)) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Releases made by key repeat are skipped, so holding Enter down previews once, when the
        // key is let go.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !k->isAutoRepeat()) {
            const int side = watched == lvw1 ? 1 : 2;
            // Linking comes first because it makes the partner the current row of the other list,
            // and the second previewSide call reads that current row.
            linkSelection(side);
            previewSide(side);
            previewSide(side == 1 ? 2 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void Form处理相同内容::applySkins()
{
    // The remembered pictures of the window and of both lists; 0 (none remembered) draws a random one.
    const QString name = windowNameOf(this);
    setFormPictureWallPaper(this, getFormWPID(name));
    setListviewWallPaper(lvw1, 3, getRtWPID(name), 0);
    setListviewWallPaper(lvw2, 3, getPicWPID(name), 0);
}

void Form处理相同内容::chooseListSkin(int side)
{
    // Both choices are stored under the window's name, the left list's in rtWPID and the right
    // list's in picWPID, in line with the two getters that applySkins uses. Swapping them in one
    // place would exchange the pictures of the lists.
    const QString name = windowNameOf(this);
    KeyedCollection& remembered = side == 1 ? rtWPID : picWPID;
    const qint32 old = side == 1 ? getRtWPID(name) : getPicWPID(name);
    // A cancelled picker remembers 0: a random picture each time the list is laid out.
    const qint32 id = coffrel::pickWallPaper(old).value_or(0);
    collectionPut(remembered, name, QString::number(id));
    setListviewWallPaper(side == 1 ? lvw1 : lvw2, 3, id, 0);
}

// Defaulted in the source file, where DuplicateFinder and EmbeddedViewer are complete types, as
// deleting them through unique_ptr requires.
Form处理相同内容::~Form处理相同内容() = default;

void Form处理相同内容::applyLook()
{
    const SystemSettings& s = systemSettings();
    for (QTreeWidget* t : {lvw1, lvw2}) {
        setCtlBackColor(t->viewport(), fileListBackColor);
        coffrel::applyTextColour(t, s.fileListFont.colour);
    }
    // A viewer whose textPane() is null has nothing to colour and is passed over.
    for (auto& v : m_preview)
        if (QTextEdit* t = v->textPane()) {
            setCtlBackColor(t->viewport(), textBackColor);
            coffrel::applyTextColour(t, textFont.colour);
        }
    const ViewSettings& menu = viewSettings[9];  // "菜单"
    // The second argument is either a picture number or a colour, and the third says which: true
    // means a plain colour.
    setMenuBack(menuBar, menu.useWallpaper ? menu.wallpaperId : menuBackColor, !menu.useWallpaper);
}

// barIndex is the place of the menu on the bar, counted from 0 in the order the constructor adds
// them: "删除操作" is 1 and "文件表" is 2. Putting a new menu in front of them would shift both numbers
// at the callers.
void Form处理相同内容::popupMenu(QMenu* menu, int barIndex, const QPoint& globalAt)
{
    // The drop-down in the menu skin, as the menu bar shows it.
    setSubMenuSkin(menuBar, barIndex);
    menu->popup(globalAt);
}

void Form处理相同内容::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A resize can arrive before the constructor has made the status bar, and a minimised window
    // has no useful width to divide.
    if (isMinimized() || !m_status)
        return;
    // Panes 6w/7, 6w/7 and 2w/7 of the half width w, halves to even.
    const double w = std::nearbyint((width() - 4) / 2.0);
    // At the starting width of 899, (899 - 4) / 2 is 447.5, which rounds to the even 448. The
    // panes become 384, 384 and 128, together 896.
    m_status->pwidth(1, int(std::nearbyint(6 * w / 7)));
    m_status->pwidth(2, int(std::nearbyint(6 * w / 7)));
    m_status->pwidth(3, int(std::nearbyint(2 * w / 7)));
    coffrel::paintStatusBarBack(m_status.get());
    applySkins();
}

// The book is kept for its format icons, which fillLists asks for; the entries themselves are read
// through the finder. A book that is null or not open leaves the file name empty.
void Form处理相同内容::setCbook(ctreebook* book)
{
    m_hostBook = book;
    // Only the name: the caller may close its object while this window stays open.
    const QString file = book && book->openOK() ? book->myDBName() : QString();
    // The host's library is put in the list just when no host file was known before and the list
    // is still empty. A later call with another library therefore leaves a list the user has
    // arranged as it is.
    if (m_hostFile.isEmpty() && List1->count() == 0 && !file.isEmpty()) {
        m_finder->addLibrary(file);
        finderToList();
    }
    m_hostFile = file;
}

QString Form处理相同内容::panelText(int pane) const
{
    // Panes are counted from 1. A number outside 1 to 3, or a bar not made yet, gives the empty
    // text.
    QLabel* l = pane >= 1 && pane <= 3 && m_status ? m_status->panel(pane) : nullptr;
    return l ? l->text() : QString();
}

// The finder calls this in the middle of its work, so clicks and close requests are handled inside
// the call. Code that runs after it may find m_closeWanted set.
void Form处理相同内容::statusMsg(const QString& text, int pane)
{
    // Pane numbers below 2 all mean the first pane, so 0 and -1 write to pane 1. Numbers above 3
    // are dropped before any event is handled.
    const int p = pane < 2 ? 1 : pane;
    if (p > 3)
        return;
    if (QLabel* l = m_status ? m_status->panel(p) : nullptr)
        l->setText(text);
    // Repaints and the abort button get their turn; the commands wait (setBusy) and closing waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

void Form处理相同内容::setBusy(bool on)
{
    // Calls must come in pairs, since Qt stacks override cursors: each true pushes one and each
    // false pops one. The menus are not greyed here; their actions are stopped by the busy() tests
    // in runMenu and runDelete.
    for (QPushButton* b : m_commands)
        b->setEnabled(!on);
    Combo1->setEnabled(!on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Carries out a close that was asked for during a command, by "退出" or by closeEvent. It stands
// last in runMenu and runDelete, after setBusy(false), so the window goes with the cursor already
// restored.
void Form处理相同内容::afterCommand()
{
    if (m_closeWanted)
        close();
}

// Lines moved or removed in List1 change the widget alone; the finder learns of them here. Any
// step that needs the order the user sees has to call this first.
void Form处理相同内容::listToFinder()
{
    QStringList lines;
    for (int i = 0; i < List1->count(); ++i)
        lines << List1->item(i)->text();
    m_finder->setLibraries(lines);
}

// The list is rebuilt from the finder, so selection marks are lost, and so are edits in List1 that
// listToFinder has not passed on.
void Form处理相同内容::finderToList()
{
    List1->clear();
    List1->addItems(m_finder->libraries());
}

// Rebuilds both lists from the finder's pairs. select is the row to mark afterwards; a negative
// number marks none.
void Form处理相同内容::fillLists(int select)
{
    lvw1->clear();
    lvw2->clear();
    // Sorting stays off because the other methods use the row number as an index into pairs().
    lvw2->setSortingEnabled(false);
    statusMsg(QString(), 3);
    statusMsg(QString(), 1);
    QList<QTreeWidgetItem*> left, right;
    const QList<RowPair>& pairs = m_finder->pairs();
    // The format icons of the caller's library at its small size, each format asked once.
    QHash<QString, QIcon> icons;
    // Without a host book images stays null and the rows simply get empty icons.
    coffrel::IImageList* images = nullptr;
    qint32 small = 0;
    if (m_hostBook) {
        small = m_hostBook->views().imgSmallSize();
        images = m_hostBook->views().getImgList(small);
    }
    const auto iconOf = [&](const QString& gs) {
        if (!images)
            return QIcon();
        // A format seen before is answered from the hash. The callers pass it in lower case, so
        // "JPG" and "jpg" share one entry and one lookup.
        auto it = icons.constFind(gs);
        if (it == icons.constEnd())
            it = icons.insert(gs, images->image(m_hostBook->views().iconIndex(gs, small)));
        return *it;
    };
    left.reserve(pairs.size());
    right.reserve(pairs.size());
    for (const RowPair& p : pairs) {
        auto* a = new QTreeWidgetItem(rowTexts(p.left));
        QStringList rt = rowTexts(p.right);
        rt << QString::number(p.number);
        auto* b = new QTreeWidgetItem(rt);
        // Both rows of a pair carry its key, the pair number followed by "k".
        const QString key = QString::number(p.number) + QStringLiteral("k");
        // linkSelection compares this key to find the partner row, so both items must carry the
        // same text: pair 12 gives "12k" on each side.
        for (QTreeWidgetItem* it : {a, b}) {
            it->setData(0, Qt::UserRole, key);
            it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            it->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
        }
        a->setIcon(0, iconOf(p.left.gs.toLower()));
        b->setIcon(0, iconOf(p.right.gs.toLower()));
        left << a;
        right << b;
    }
    // The items are built without a parent and handed over in one go; from here on the tree
    // widgets own them and delete them on clear().
    lvw1->addTopLevelItems(left);
    lvw2->addTopLevelItems(right);
    // The wanted row may have gone with a deletion. If the last of 10 rows was row 9 and was
    // deleted, 9 rows remain and row 8 is marked. With no rows left select becomes -1 and nothing
    // is marked.
    if (select >= lvw2->topLevelItemCount())
        select = lvw2->topLevelItemCount() - 1;
    if (select >= 0) {
        lvw1->topLevelItem(select)->setSelected(true);
        lvw2->topLevelItem(select)->setSelected(true);
        // The right list also needs a current row, because runDelete passes it to the finder and
        // previewSide shows it. The Select flag adds to the selection instead of replacing it.
        lvw2->setCurrentItem(lvw2->topLevelItem(select), 0, QItemSelectionModel::Select);
        lvw2->scrollToItem(lvw2->topLevelItem(select));
    }
    statusMsg(QStringLiteral("数据准备完成。"), 1);
    statusMsg(QStringLiteral("共%1条.").arg(pairs.size()), 3);
}

// from names the list the user acted in, 1 for the left and 2 for the right. The partner row is
// selected in the other list, and the categories of both entries are written to panes 1 and 2,
// left entry in pane 1.
void Form处理相同内容::linkSelection(int from)
{
    QTreeWidget* own = from == 1 ? lvw1 : lvw2;
    QTreeWidget* other = from == 1 ? lvw2 : lvw1;
    // A click that takes the mark off a row, such as one with Ctrl held, leaves the other list as
    // it was.
    QTreeWidgetItem* it = own->currentItem();
    if (!it || !it->isSelected())
        return;
    const QString failure = from == 1 ? QStringLiteral("lvw1_ItemClick : ") : QStringLiteral("lvw2_ItemClick : ");
    const int row = own->indexOfTopLevelItem(it);
    // The lists can hold more rows than the finder has pairs, so the index is checked before it is
    // used.
    if (row < 0 || row >= m_finder->pairs().size()) {
        statusMsg(failure + QStringLiteral("行不在结果中"), 1);
        return;
    }
    const RowPair& p = m_finder->pairs()[row];
    statusMsg(m_finder->categoryOf(from == 1 ? p.left : p.right), from);
    other->clearSelection();
    // The partner is the other list's row of the same key (at the same place while the pairs stand).
    const QString key = it->data(0, Qt::UserRole).toString();
    QTreeWidgetItem* partner = other->topLevelItem(row);
    if (!partner || partner->data(0, Qt::UserRole).toString() != key) {
        partner = nullptr;
        // Reached when the row at the same place carries another key; the first row with the right
        // key is taken.
        for (int i = 0; i < other->topLevelItemCount() && !partner; ++i)
            if (other->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
                partner = other->topLevelItem(i);
    }
    if (!partner) {
        statusMsg(failure + QStringLiteral("没有键为 ") + key + QStringLiteral(" 的对应行"), 1);
        return;
    }
    // The partner becomes the other list's current row too (its preview shows it).
    other->setCurrentItem(partner, 0, QItemSelectionModel::NoUpdate);
    partner->setSelected(true);
    other->scrollToItem(partner);
    statusMsg(m_finder->categoryOf(from == 1 ? p.right : p.left), from == 1 ? 2 : 1);
}

void Form处理相同内容::previewSide(int side)
{
    QTreeWidget* list = side == 1 ? lvw1 : lvw2;
    QTreeWidgetItem* it = list->currentItem();
    if (!it)
        return;
    const int row = list->indexOfTopLevelItem(it);
    if (row < 0 || row >= m_finder->pairs().size())
        return;
    // r is a copy, so it keeps its values even if the result changes while the content is being
    // read or opened.
    const NRInfo r = side == 1 ? m_finder->pairs()[row].left : m_finder->pairs()[row].right;
    EmbeddedViewer& view = *m_preview[side == 1 ? 0 : 1];
    // Sound from the previous preview is stopped first, so it does not run on under an entry that
    // opens outside or cannot be read. host() can be null, in which case there is nothing to stop.
    if (CMediaShow* host = view.host())
        host->stopVoice();
    if (m_finder->keptOutside(r)) {
        // A medium kept on disk: opened where it lies in the desktop's program; the preview stays stopped.
        if (!m_finder->openOutside(r))
            statusMsg(QStringLiteral("shownr : 不能打开库外媒体文件"), side);
        return;
    }
    QByteArray bytes;
    QString gs;
    // The format handed to the viewer is the one contentOf reports with the bytes, not the one
    // listed in the row.
    if (!m_finder->contentOf(r, bytes, gs)) {
        statusMsg(QStringLiteral("shownr : 内容不能读出"), side);
        return;
    }
    view.showData(bytes, gs, r.bt);
}

void Form处理相同内容::buildLibDeleteMenu()
{
    libDeleteMenu->clear();
    const QStringList libs = m_finder->libraries();
    // Libraries are numbered from 1 in the finder's order, so the first entry passes 1 to
    // runDelete. The numbers hold just for that order, and the menu has to be rebuilt when the
    // order changes. completeBaseName drops the last extension alone: "a.b.cfk" shows as "a.b".
    for (int i = 0; i < libs.size(); ++i) {
        QAction* a = libDeleteMenu->addAction(QStringLiteral("删除<") + QFileInfo(libs[i]).completeBaseName() +
                                              QStringLiteral(">中大小与格式相同"));
        a->setData(i + 1);
        const int libNo = i + 1;
        connect(a, &QAction::triggered, this, [this, libNo] { runDelete(DeleteMode::SameSizeFormat, libNo); });
    }
}

void Form处理相同内容::search()
{
    // The question comes before anything is cleared, since the new search replaces the old result.
    // It is skipped when the result is already saved or has no groups.
    if (m_finder->resultUnsaved() && !m_finder->groups().isEmpty() &&
        Dialogs::msgBox(QStringLiteral("要保存前次搜索结果吗? "), coffrel::vbYesNo, QStringLiteral("提示")) ==
            coffrel::vbYes)
        saveCache();
    lvw1->clear();
    lvw2->clear();
    statusMsg(QString(), 3);
    statusMsg(QString(), 2);
    statusMsg(QString(), 1);
    // The lines as the user sees them go to the finder first; reading them back then shows the
    // list as the finder holds it, and the search works on that same list.
    listToFinder();
    finderToList();
    m_finder->search();
    fillLists();
    // The new list may have other libraries or another order, so the numbered delete actions are
    // made again.
    buildLibDeleteMenu();
}

void Form处理相同内容::saveCache()
{
    statusMsg(QStringLiteral("正在保存缓存数据....."), 1);
    const QString file = Dialogs::saveFileName(QStringLiteral("请选择缓存数据文件名"), appFolder,
                                               QStringLiteral("bin (*.bin)"), QStringLiteral("datacompare.bin"));
    // A cancelled file choice gives an empty name; writeCache is then not called and the failure
    // text is shown.
    const bool ok = !file.isEmpty() && m_finder->writeCache(file);
    statusMsg(ok ? QStringLiteral("正在保存缓存数据成功.") : QStringLiteral("正在保存缓存数据失败."), 1);
}

void Form处理相同内容::loadCache()
{
    statusMsg(QStringLiteral("正在载入缓存数据....."), 1);
    const QString file = Dialogs::openFileName(QStringLiteral("请选择缓存数据文件名"), appFolder,
                                               QStringLiteral("bin (*.bin)"));
    // A cancelled choice does not reach readCache, so the finder and all lists keep their contents
    // and just the error text appears. The branches below deal with a file that was chosen but did
    // not load.
    if (file.isEmpty() || !m_finder->readCache(file)) {
        if (!file.isEmpty() && m_finder->loadRefused()) {
            // The finder said "口令不正确或操作取消!"; the lists stay empty under the cache's libraries.
            lvw1->clear();
            lvw2->clear();
            finderToList();
            return;
        }
        if (!file.isEmpty() && m_finder->pairs().isEmpty()) {
            // A cache without a result still names its libraries: they replace the list.
            lvw1->clear();
            lvw2->clear();
            finderToList();
        }
        statusMsg(QStringLiteral("读入缓存数据出错."), 1);
        return;
    }
    finderToList();
    fillLists();
    // Comes after fillLists, which writes its own text into pane 1 and would otherwise cover this
    // one.
    statusMsg(QStringLiteral(" 载入缓存数据完成."), 1);
    buildLibDeleteMenu();
}

void Form处理相同内容::runDelete(DeleteMode mode, int libNo)
{
    // The combo box and the per-library actions come here without passing runMenu, so the test for
    // a running command is needed here too.
    if (m_finder->busy())
        return;
    // The rows are turned into indexes before the deletion, while they still agree with the
    // finder's pairs.
    QList<int> selected;
    for (QTreeWidgetItem* it : lvw2->selectedItems())
        selected << lvw2->indexOfTopLevelItem(it);
    const int current = lvw2->currentItem() ? lvw2->indexOfTopLevelItem(lvw2->currentItem()) : -1;
    setBusy(true);
    const DeleteSummary s = m_finder->deletePairs(mode, selected, current, libNo);
    setBusy(false);
    // The lists are redrawn just when something was deleted; otherwise the user's selection stays.
    // After "删除所选" the smallest selected row is marked again: with rows 3, 5 and 7 deleted, row 3
    // now holds the pair that followed. The parent mode goes back to the current row, and the
    // other modes mark nothing.
    if (s.deleted > 0)
        fillLists(mode == DeleteMode::Selected && !selected.isEmpty()   ? *std::min_element(selected.begin(), selected.end())
                  : mode == DeleteMode::Parent                          ? current
                                                                        : -1);
    // Written after fillLists, which clears pane 3 and sets panes 1 and 3 itself. When the run did
    // not take place the bar keeps its texts.
    if (s.ran) {
        statusMsg(QStringLiteral("删除完成。") +
                      (s.refused > 0 ? QStringLiteral(" %1 条核对不符, 未删除.").arg(s.refused) : QString()),
                  1);
        statusMsg(QStringLiteral("共删除%1条记录.").arg(s.deleted), 2);
        statusMsg(QStringLiteral("共剩余%1条记录.").arg(s.left), 3);
    }
    afterCommand();
}

void Form处理相同内容::selectAgreeing(bool title, bool format)
{
    const QList<RowPair>& pairs = m_finder->pairs();
    // The loop below uses one index for both lists and the pairs, so all three must have the same
    // length.
    if (lvw1->topLevelItemCount() != pairs.size() || lvw2->topLevelItemCount() != pairs.size()) {
        const QString prefix = title && !format ? QStringLiteral("选中大小与标题相同: ")
                               : format && !title ? QStringLiteral("选中大小与格式相同: ")
                                                  : QStringLiteral("选中大小相同: ");
        statusMsg(prefix + QStringLiteral("结果表与结果不一致"), 1);
        return;
    }
    for (int i = int(pairs.size()) - 1; i >= 0; --i) {
        const RowPair& p = pairs[i];
        // Size is compared in each case; title and format are added by the flags. The comparison
        // minds letter case: two entries of 500 bytes with formats "jpg" and "JPG" agree by size
        // but not by size and format.
        const bool agree = p.left.size == p.right.size && (!title || p.left.bt == p.right.bt) &&
                           (!format || p.left.gs == p.right.gs);
        if (QTreeWidgetItem* a = lvw1->topLevelItem(i))
            a->setSelected(agree);
        if (QTreeWidgetItem* b = lvw2->topLevelItem(i))
            b->setSelected(agree);
    }
    const QString text = title && !format ? QStringLiteral("选中大小与标题相同完成。")
                         : format && !title ? QStringLiteral("选中大小与格式相同完成。")
                                            : QStringLiteral("选中大小相同完成。");
    statusMsg(text, 1);
}

void Form处理相同内容::moveLines(int how)
{
    const int n = List1->count();
    // The text at `from` goes to `to` and takes its selection mark along: `from` loses it, `to` gets it.
    auto swapLines = [this](int from, int to) {
        // Just the texts trade places, since a line is nothing but a path here. The finder gets
        // the new order at the next listToFinder.
        QListWidgetItem* x = List1->item(from);
        QListWidgetItem* y = List1->item(to);
        const QString t = x->text();
        x->setText(y->text());
        y->setText(t);
        x->setSelected(false);
        y->setSelected(true);
    };
    if (how == 1) {
        // Going downwards moves each marked line one step. With A, B, C and the last two marked,
        // the list becomes B, A, C and then B, C, A. In the other direction a line would be met
        // again at its new place and carried to the top.
        for (int i = 1; i < n; ++i)
            if (List1->item(i)->isSelected())
                swapLines(i, i - 1);
    } else if (how == 2) {
        // Runs from the bottom for the same reason: a line moved to i + 1 has already been passed
        // and is not moved twice.
        for (int i = n - 2; i >= 0; --i)
            if (List1->item(i)->isSelected())
                swapLines(i, i + 1);
    } else if (how == 0) {
        // The line changes places with the first one and the lines between stay: A, B, C, D with C
        // marked becomes C, B, A, D.
        for (int i = 1; i < n; ++i)
            if (List1->item(i)->isSelected())
                swapLines(i, 0);
    } else {
        // Only the selected line nearest the bottom moves (the last line itself stays).
        for (int i = n - 1; i >= 0; --i)
            if (List1->item(i)->isSelected()) {
                // This is a swap too: A, B, C, D with B marked becomes A, D, C, B.
                if (i != n - 1)
                    swapLines(i, n - 1);
                break;
            }
    }
}

void Form处理相同内容::runMenu(const QString& key)
{
    if (m_finder->busy())
        return;
    // The key is accepted with or without its five-character prefix, so "menu_退出" and "退出" run the
    // same command.
    const QString k = key.startsWith(QStringLiteral("menu_")) ? key.mid(5) : key;
    const int mode = kModes.indexOf(k);
    // Delete modes leave before setBusy(true), because runDelete does its own setBusy and
    // afterCommand; doing both would push two wait cursors.
    if (mode >= 0) {
        runDelete(kModeOf[mode]);
        return;
    }
    setBusy(true);
    if (k == QStringLiteral("开始搜索")) {
        search();
    } else if (k == QStringLiteral("交换所选")) {
        QList<int> rows;
        for (QTreeWidgetItem* it : lvw2->selectedItems())
            rows << lvw2->indexOfTopLevelItem(it);
        for (int r : rows) {
            if (r < 0 || r >= m_finder->pairs().size()) {
                statusMsg(QStringLiteral("交换出错: ") + QStringLiteral("行不在结果中"), 1);
                continue;
            }
            m_finder->swapPair(r);
        }
        fillLists();
    } else if (k == QStringLiteral("移去所选")) {
        // All rows are collected first and removed in one call, since taking out one pair would
        // shift the indexes of those after it.
        QList<int> rows;
        for (QTreeWidgetItem* it : lvw2->selectedItems())
            rows << lvw2->indexOfTopLevelItem(it);
        m_finder->removePairs(rows);
        fillLists();
        statusMsg(QStringLiteral("共%1条.").arg(m_finder->pairs().size()), 3);
    } else if (k == QStringLiteral("调整内容所在表中位置")) {
        // The lists are redrawn just when regroup reports a change, so an idle run keeps the
        // selection.
        if (m_finder->regroup() > 0)
            fillLists();
    } else if (k == QStringLiteral("保存缓存数据")) {
        saveCache();
    } else if (k == QStringLiteral("载入缓存数据")) {
        loadCache();
    } else if (k == QStringLiteral("中止正在执行的操作")) {
        m_finder->abort();
    } else if (k == QStringLiteral("退出")) {
        // Closing is merely noted; afterCommand does it below, once the buttons and the cursor are
        // restored.
        m_closeWanted = true;
    } else if (k.startsWith(QStringLiteral("选中")) && k != QStringLiteral("选中全部")) {
        // The flags are read from the caption itself: "选中大小与标题相同" gives title alone, "选中大小标题格式相同"
        // gives both, and "选中大小相同" gives neither.
        selectAgreeing(k.contains(QStringLiteral("标题")), k.contains(QStringLiteral("格式")));
    } else if (k == QStringLiteral("选中全部")) {
        if (lvw1->topLevelItemCount() != m_finder->pairs().size())
            statusMsg(QStringLiteral("选中全部: ") + QStringLiteral("结果表与结果不一致"), 1);
        else
            lvw1->selectAll();
    } else if (k == QStringLiteral("加入书库")) {
        const QString file = Dialogs::openFileName(QStringLiteral("请选择库文件名"), m_lastLib, libraryFilter);
        if (!file.isEmpty()) {
            // The window's lines go to the finder before the new file is added, otherwise
            // finderToList would bring back removed lines and undo moves.
            listToFinder();
            // The reason is asked for before the attempt and shown if the library is refused.
            const QString why = m_finder->addProblem(file);
            if (!m_finder->addLibrary(file))
                statusMsg(why, 1);
            finderToList();
            m_lastLib = file;
        }
    } else if (k == QStringLiteral("移去所选书库")) {
        int first = -1;
        // Going from the bottom keeps the rows still to be visited in place. takeItem hands the
        // item over, so it is deleted here, and first ends as the topmost removed row.
        for (int i = List1->count() - 1; i >= 0; --i)
            if (List1->item(i)->isSelected()) {
                delete List1->takeItem(i);
                first = i;
            }
        // Marks the line that moved into the gap: with rows 2 and 4 of five removed, three remain
        // and row 2 is marked. If nothing was selected, row 0 gets the mark.
        if (List1->count() > 0)
            List1->item(first < 0 ? 0 : qMin(first, List1->count() - 1))->setSelected(true);
    } else if (k == QStringLiteral("保存文件表")) {
        const QString file = Dialogs::saveFileName(QStringLiteral("请选择库列表文件名"), appFolder,
                                                   QStringLiteral("txt (*.txt)"), QStringLiteral("mdblist.txt"));
        // The finder writes its own list to the file, so it must first receive the order shown in
        // the window.
        listToFinder();
        if (!file.isEmpty() && m_finder->saveListFile(file))
            statusMsg(QStringLiteral("库列表被保存到文件<") + file + QStringLiteral(">."), 1);
    } else if (k == QStringLiteral("载入文件表")) {
        const QString file = Dialogs::openFileName(QStringLiteral("请选择库列表文件名"), appFolder,
                                                   QStringLiteral("txt (*.txt)"));
        if (!file.isEmpty()) {
            m_finder->loadListFile(file);
            finderToList();
        }
    } else if (k == QStringLiteral("窗口背景皮肤")) {
        ::chooseFormWallPaper(this);
    } else if (k == QStringLiteral("结果表1皮肤")) {
        chooseListSkin(1);
    } else if (k == QStringLiteral("结果表2皮肤")) {
        chooseListSkin(2);
    }
    setBusy(false);
    afterCommand();
}

void Form处理相同内容::closeEvent(QCloseEvent* e)
{
    // A command that lets events run finishes first; the window closes after it.
    if (m_finder->busy()) {
        // The running command is asked to stop and this close is refused. When the command
        // returns, afterCommand calls close() again, and that second pass finds the finder idle
        // and goes through.
        m_finder->abort();
        m_closeWanted = true;
        e->ignore();
        return;
    }
    ::formSettings(kSection, this, true);
    // Last chance to keep an unsaved result: the window is deleted after this close, and the
    // finder with it.
    if (m_finder->resultUnsaved() && !m_finder->groups().isEmpty() &&
        Dialogs::msgBox(QStringLiteral("要保存搜索结果(缓存数据)吗? "), coffrel::vbYesNo, QStringLiteral("提示")) ==
            coffrel::vbYes)
        saveCache();
    m_finder->closeBooks();
    e->accept();
}
