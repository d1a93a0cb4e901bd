/*
 * Builds the library, picture, file-system and text panes over the main window's controls and
 * connects them to one command table and one set of popup menus. The constructor goes from the
 * menus to the library pane and then to the panes that refer to it, since each takes references to
 * objects made before it; the destructor takes them down in an order that respects this. Toolbar
 * buttons, menu items and shortcuts end in the command table or in a pane's menu command method.
 * Most other methods pass the window's calls on to the pane concerned. Menus have a life of their
 * own: buildMenus() hands them to the panes and releaseMenus() takes them back.
 */
#include "workspace/widgets/LibraryWorkspace.h"

#include <cmath>

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QTreeWidget>

#include "app/SystemSettings.h"
#include "app/widgets/MainWindow.h"
#include "common/Provided.h"
#include "library/ctreebook.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/ModPubShareQt.h"
#include "workspace/FileSystemMenus.h"
#include "workspace/FileSystemPane.h"
#include "workspace/LibraryPane.h"
#include "workspace/PicturePane.h"
#include "workspace/TreeMenu.h"
#include "workspace/WorkspaceHooks.h"
#include "workspace/widgets/FileSystemBinding.h"
#include "workspace/widgets/LibraryTreeBinding.h"
#include "workspace/widgets/MainLibraryWindow.h"
#include "workspace/widgets/PicturePaneBinding.h"
#include "workspace/widgets/ReaderCommands.h"
#include "workspace/widgets/TextPaneBinding.h"
#include "workspace/widgets/ViewerDeskBinding.h"

namespace coffrel::workspace {

namespace {
// The top bar's "滤色": the filter colours of the background tiles (they come with the picture pane).
const QString filterColoursCommand = QStringLiteral("chooseFilterColours");

// The bookmark list's columns: the name, the node's category path and the position inside it (right-aligned),
// their widths designed in hundredths of a millimetre; its rows in 微软雅黑 12 pt.
void setUpBookmarkColumns(QtReportView& rows, QTreeWidget* list)
{
    if (!list)
        return;
    const auto width = [list](int hundredthsOfMm) {
        // An inch is 2540 hundredths of a millimetre: at 96 dpi, 3422 becomes 3422 * 96 / 2540 =
        // 129.3, rounded to 129 pixels, and 9419 becomes 356.
        return int(std::lround(hundredthsOfMm * list->logicalDpiX() / 2540.0));
    };
    rows.clearColumns();
    rows.addColumn(QStringLiteral("标签名"), width(3422));
    rows.addColumn(QStringLiteral("书籍路径"), width(9419));
    rows.addColumn(QStringLiteral("书内位置"), width(3968), 1);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSizeF(12);
    list->setFont(font);
}
}  // namespace

LibraryWorkspace::LibraryWorkspace(FormTamsel私密保险库& window) : m_window(window)
{
    MainMenuBinding::Controls c;
    c.client = window.client;
    c.toolbar = window.Toolbar1;
    c.topBar = window.Picture2;
    c.searchButton = window.ComSearch;
    c.toolsButton = window.Command8;
    c.titleBox = window.Text1;
    // The lambdas below keep this plain pointer, so the window has to outlive the bindings and the
    // command table.
    FormTamsel私密保险库* w = &window;
    c.pane = [w](MenuPane p) -> QWidget* {
        switch (p) {
            case MenuPane::ViewerContainer:
                return w->Picture3;
            case MenuPane::Canvas:
                return w->Picture1;
            case MenuPane::LibraryTree:
                return w->tvw1;
            case MenuPane::FileArea:
                return w->picPathArea;
            case MenuPane::FileList:
                return w->ListView1;
        }
        // Reached only by a value outside the listed panes.
        return nullptr;
    };
    c.showMsg = [w](const QString& text, int panel) { w->showMsg(text, panel); };
    // The window hands its toolbar and button clicks to runCommand.
    m_binding = std::make_unique<MainMenuBinding>(c, false);
    m_binding->addToolbarButtons();

    // The table lives inside the menus of m_binding; handlers that run other commands keep a
    // pointer to it, so m_binding must outlast them.
    CommandTable& commands = m_binding->menus().commands();
    commands.provide(command::showManual, [w] { w->showManual(); });
    commands.provide(command::showAbout, [w] { w->showAbout(); });
    commands.provide(command::showSettingsDialog, [w] { w->showSettingsDialog(); });
    commands.provide(command::showWebSite, [w] { w->showWebSite(); });
    // A quit only raises the close flag: the window's clock unloads it at its next tick.
    commands.provide(command::requestClose, [w] { w->closeRequested = true; });
    // Ctrl+Q is the window's, whichever pane has the focus (the bookmark list keeps its own Ctrl+Q).
    m_quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    m_quitKey->setContext(Qt::WindowShortcut);
    QObject::connect(m_quitKey, &QShortcut::activated, m_quitKey,
                     [table = &commands] { table->run(command::requestClose); });
    commands.declare(filterColoursCommand, QStringLiteral("滤色"));
    QObject::connect(&m_binding->menus(), &MainWindowMenus::authorMenuVisibleChanged, m_binding.get(),
                     [w](bool on) { w->authorMenuVisible = on; });

    // The library pane over the tree and the two lists.
    m_libWindow = std::make_unique<MainLibraryWindow>(window);
    // Passed as a function, not as a pointer, so the library window gets whatever menu is current
    // when it asks.
    m_libWindow->setMenu([this] { return m_binding->menus().spopMenu(); });
    m_tree = std::make_unique<LibraryTreeView>(window.tvw1);
    // The views are given the address of the icon list now; loadIconLists() later fills this same
    // object, so it must stay in place as long as the views use it.
    m_tree->setImageList(&m_icons16);
    m_searchRows = std::make_unique<QtListRows>(window.ListView2);
    m_bookmarkRows = std::make_unique<QtListRows>(window.ListView3);
    setUpBookmarkColumns(m_bookmarkRows->report(), window.ListView3);
    for (QtListRows* r : {m_searchRows.get(), m_bookmarkRows.get()}) {
        r->report().setSmallImageList(&m_icons16);
        r->report().setNormalImageList(&m_icons32);
    }
    // The pane keeps working on the library window and the tree view passed here, which is why
    // both are made first.
    m_pane = std::make_unique<LibraryPane>(*m_libWindow, *m_tree);
    m_pane->setLists(m_searchRows.get(), m_bookmarkRows.get());
    m_pane->provideCommands(commands);
    provideReaderCommands(commands, window, *m_pane);
    // The tree menu's system tools that the window itself answers.
    commands.provide(QStringLiteral("建立程序关联"), [w] { w->registerFileAssociation(); });
    commands.provide(QStringLiteral("清除程序关联"), [w] { w->clearFileAssociation(); });
    MainLibraryWindow* lw = m_libWindow.get();
    // The scroll info is looked up each time the command runs, and without it nothing happens. The
    // panes are hidden before the text is shown.
    const auto showTicker = [w, lw](bool tips) {
        if (Cscrollinfo* info = w->scrollInfo()) {
            lw->hidePanes();
            lw->showText(tips ? info->AllAppTips() : info->AllInfo(), 0, 0);
        }
    };
    commands.provide(QStringLiteral("所有贴士"), [showTicker] { showTicker(true); });
    commands.provide(QStringLiteral("所有信息"), [showTicker] { showTicker(false); });
    LibraryTreeBinding::Controls tc{window.tvw1, window.ListView2, window.ListView3};
    m_treeBinding = std::make_unique<LibraryTreeBinding>(*m_pane, m_binding->menus(), tc);
    // The picture pane over the viewer host's canvas.
    m_pictureBinding = std::make_unique<PicturePaneBinding>(window);
    m_picture = std::make_unique<PicturePane>(*m_pane, m_binding->menus(), *m_pictureBinding);
    m_pictureBinding->setPane(m_picture.get());
    m_picture->provideCommands(commands);

    MainWindowMenus& menus = m_binding->menus();
    LibraryPane* pane = m_pane.get();
    // History, author menu flag and toolbar state are read when the builder runs, so the menu
    // shows their values of that moment and not those at start-up.
    menus.setBuilder(menuset::tree, [w](cPopupMenu6& m) {
        Modmenus::buildLibraryTreeMenu(&m, menuset::tree, w->historyList(), w->authorMenuVisible,
                                       systemSettings().toolbarShown);
    });
    // Only the item's key matters to the pane; the other two arguments are ignored.
    menus.setDispatcher(menuset::tree, [pane](const QString&, const QString& key, int) { pane->treeMenuCommand(key); });
    menus.setBuilder(menuset::search, [](cPopupMenu6& m) { Modmenus::buildLibSearchMenu(&m, menuset::search); });

    // The file-system pane over the drive box, the folder tree and the file list.
    QtFileSystemControls::Controls fc{window.picPathArea, window.Drive1, window.tvw2, window.ListView1};
    m_fsControls = std::make_unique<QtFileSystemControls>(fc);
    // The controls cannot switch panes themselves; the library window does it for them.
    m_fsControls->setShowPane([lw = m_libWindow.get()] { lw->showFileSystemPane(); });
    m_fsControls->treeView().setImageList(&m_icons16);
    m_fsControls->listView().setSmallImageList(&m_icons16);
    m_fsControls->listView().setNormalImageList(&m_icons32);
    m_fsPane = std::make_unique<FileSystemPane>(*m_libWindow, *m_fsControls, m_pane.get());
    m_fsPane->provideCommands(commands);
    // Closes the circle between the library window and the file-system pane. The destructor undoes
    // this link before the pane goes.
    m_libWindow->setFileSystemPane(m_fsPane.get());
    m_fsBinding = std::make_unique<FileSystemBinding>(*m_fsPane, *m_fsControls, menus);
    FileSystemPane* fs = m_fsPane.get();
    menus.setBuilder(menuset::folderTree, [](cPopupMenu6& m) { Modmenus::buildFolderTreeMenu(&m, menuset::folderTree); });
    menus.setDispatcher(menuset::folderTree,
                        [fs](const QString&, const QString& key, int) { fs->folderTreeMenuCommand(key); });
    menus.setBuilder(menuset::fileList, [](cPopupMenu6& m) { Modmenus::buildFileListMenu(&m, menuset::fileList); });
    menus.setDispatcher(menuset::fileList, [fs](const QString&, const QString& key, int) { fs->fileListMenuCommand(key); });
    menus.setDispatcher(menuset::search, [pane](const QString&, const QString& key, int) { pane->libSearch(key); });
    if (window.Combo1)
        QObject::connect(window.Combo1, &QComboBox::activated, m_treeBinding.get(),
                         [pane](int index) { pane->openHistoryItem(index + 1); });

    // The text pane's keys, mouse and menu; the viewer switching and the viewing elsewhere.
    m_text = std::make_unique<TextPaneBinding>(window, *m_pane, menus);
    m_viewers = std::make_unique<ViewerDeskBinding>(window, *m_pane);
    // Both pointers refer to parts inside m_viewers and m_text, so the commands below work only
    // while those two exist.
    ViewerSwitch* viewers = &m_viewers->viewers();
    TextPane* text = &m_text->textPane();
    m_libWindow->onEntryShown = [viewers](qint32 id) { viewers->entryShown(id); };
    commands.provide(command::viewFullWindow, [viewers] { viewers->viewFullWindow(); });
    CommandTable* table = &commands;
    // Goes through the table, so the handler is the one registered for that command when the
    // picture window is wanted, not one fixed here.
    viewers->setPictureWindow([table] { table->run(QStringLiteral("全屏浏览")); });
    // The item names are Chinese literals and are read as UTF-8; the viewer names further down are
    // plain ASCII, for which Latin-1 is enough.
    const auto key = [](const char* k) { return QString::fromUtf8(k); };
    commands.provide(key("用操作系统打开"), [viewers] { viewers->openWithSystem(); });
    commands.provide(key("图像模式浏览"), [text] { text->readTextInImageMode(QString()); });
    commands.provide(key("Office文档浏览窗口"), [viewers] { viewers->showOfficeFrame(); });
    commands.provide(key("查找列表窗口"), [viewers] { viewers->showSearchList(); });
    commands.provide(key("设为桌面墙纸"), [viewers] { viewers->setPictureAsWallpaper(); });
    const std::pair<const char*, const char*> viewerItems[] = {
        {"PDF浏览窗口", "pdf1"},      {"文本浏览窗口", "rt1"}, {"图片浏览窗口", "picture1"}, {"realPlayer窗口", "rm1"},
        {"多媒体浏览窗口", "wmp1"}, {"网页浏览窗口", "web1"}, {"Flash窗口", "flash1"},
    };
    for (const auto& [item, viewer] : viewerItems) {
        const QString name = QString::fromLatin1(viewer);
        // The name is copied into the handler, because the loop's own variable is gone long before
        // the command runs.
        commands.provide(key(item), [viewers, name] { viewers->showViewerControl(name); });
    }

    // The commands later folders bring, after the window's own.
    const WorkspaceParts parts{*m_libWindow, *m_pane, *m_fsPane, *m_picture};
    for (WorkspaceCommands* later : providedAll<WorkspaceCommands>())
        later->provide(commands, parts);
}

void LibraryWorkspace::viewersReady()
{
    m_text->attach();
    m_pictureBinding->attach();
}

void LibraryWorkspace::rt1RedrawBack()
{
    m_text->textPane().rt1RedrawBack();
}

void LibraryWorkspace::mousewhell(qint16 delta, qint16 keys)
{
    m_viewers->viewers().mousewhell(delta, keys);
}

LibraryWorkspace::~LibraryWorkspace()
{
    // The shortcut's handler points into the command table of m_binding. It is a child of the
    // window and would otherwise live on after the table is gone.
    delete m_quitKey;
    // Users go before what they use: the picture pane before its binding, the file-system binding
    // before its pane, and the library pane last, since the picture, file-system, text, viewer and
    // tree parts were all given it. The remaining members, among them the menus and the library
    // window, are destroyed after this body.
    m_picture.reset();
    m_pictureBinding.reset();
    m_fsBinding.reset();
    // The library window still holds a pointer to the file-system pane, so it is cleared before
    // that pane is deleted.
    if (m_libWindow)
        m_libWindow->setFileSystemPane(nullptr);
    m_fsPane.reset();
    m_viewers.reset();
    m_text.reset();
    m_treeBinding.reset();
    m_pane.reset();
}

void LibraryWorkspace::buildMenus()
{
    // The menus are built first, so that the pointer fetched below is the one for the finished
    // menu.
    m_binding->menus().buildMenus();
    m_pane->setMenu(m_binding->menus().spopMenu());
    m_fsPane->setMenu(m_binding->menus().spopMenu());
    m_pane->setReplaceList(m_window.replaceText());
}

void LibraryWorkspace::releaseMenus()
{
    // The reverse of buildMenus(): the panes let go of the menu before it is released, so neither
    // is left with a pointer to it.
    m_pane->setMenu(nullptr);
    m_fsPane->setMenu(nullptr);
    m_binding->menus().releaseMenus();
}

bool LibraryWorkspace::setPopupMenuStyle()
{
    return Modmenus::setPopupMenuStyle(m_binding->menus().spopMenu());
}

void LibraryWorkspace::loadIconLists(qint32 iconSize)
{
    ctreebook* b = m_window.cbook();
    // Without a library object there is nothing to load from, and the lists stay as they are.
    if (!b)
        return;
    const qint32 type = m_window.mainSettings().currIconType;
    // Both sizes are loaded whatever was asked for; the size only selects the one in use. Anything
    // but 32 means 16, so a request for 24 also gives 16.
    b->views().addImgList(16, &m_icons16, QString(), type);
    b->views().addImgList(32, &m_icons32, QString(), type);
    b->views().setUseImgSize(iconSize == 32 ? 32 : 16);
}

// The tree argument is not used: the pane already works on the folder tree it was given at
// construction.
void LibraryWorkspace::initFolderTree(QTreeWidget*, const QString& folder)
{
    m_fsPane->initFolderTree(folder);
}

void LibraryWorkspace::setlvw(QTreeWidget*, const QString& folder)
{
    m_fsPane->setlvw(folder);
}

void LibraryWorkspace::setFileListView(int view)
{
    m_fsPane->setFileListView(view);
}

void LibraryWorkspace::sortFileListAscending()
{
    m_fsPane->sortFileListAscending();
}

bool LibraryWorkspace::openLibrary(const QString& path)
{
    // Also called from viewersReady(), so attach() has to bear being called more than once. Here
    // it comes before the library is opened, so the picture pane is attached before any entry is
    // shown.
    m_pictureBinding->attach();
    return m_pane->openLibrary(path);
}

void LibraryWorkspace::tvw1_Click(bool recordVisit)
{
    m_pane->click(recordVisit);
}

void LibraryWorkspace::tvw1_NodeClick(QTreeWidgetItem* node)
{
    // A null node is ignored, so a click that hit no node does not reach the pane.
    if (node)
        m_pane->nodeClick(QtTreeView::keyOf(node));
}

void LibraryWorkspace::gotoAndShowBookID(qint32 id)
{
    m_viewers->viewers().gotoAndShowBookID(id);
}

bool LibraryWorkspace::animationsRunning() const
{
    // The slide show is the one animation counted here, and stopAnimations() stops just that.
    return m_picture->slideShowOn();
}

void LibraryWorkspace::stopAnimations()
{
    m_picture->stopSlideShow();
}

bool LibraryWorkspace::runCommand(const QString& key)
{
    // The top bar's "机密库" and "文件框" run the toolbar's commands of the same name.
    if (key == QLatin1String("Command1"))
        return m_binding->menus().commands().run(command::openLibrary);
    if (key == QLatin1String("Command2"))
        return m_binding->menus().commands().run(command::showFileSystemPane);
    // The constructor only declares this command and its label; the handler is provided elsewhere.
    if (key == QLatin1String("Command5"))
        return m_binding->menus().commands().run(filterColoursCommand);
    // Other keys go to the menu binding, whose answer is returned unchanged.
    return m_binding->runCommand(key);
}

QString LibraryWorkspace::getCurrFullBT() const
{
    const qint32 id = m_pane->selectedId();
    // An id of 0 stands for no selected entry; this and a missing library object both give an
    // empty string.
    if (id == 0 || !m_window.cbook())
        return {};
    return m_window.cbook()->getPPathName(id, true);
}

void installLibraryWorkspace()
{
    // Nothing is built yet: the factory makes a workspace when it is called with a window, and the
    // caller owns the result.
    setMainWorkspaceFactory([](FormTamsel私密保险库& window) { return std::make_unique<LibraryWorkspace>(window); });
}

}  // namespace coffrel::workspace
