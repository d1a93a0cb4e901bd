/*
 * Builds the main window's popup menu, shows its sets and routes picks and toolbar buttons to
 * commands. Builders and dispatchers are registered per set name; buildMenus runs the builders
 * against one cPopupMenu6, so they must be in place first. Showing a menu tags the host, clears
 * m_lastPick and opens the popup; its Click signal reaches spopMenu_Click, which records the key
 * and passes the item through runMenuItem to dispatchMenuCommand. That hands it to the set's
 * dispatcher or reports that the command cannot run. Toolbar keys either run a command directly or
 * open one of these menus.
 */
#include "workspace/MainMenus.h"

#include <cmath>
#include <exception>

#include "common/LogFile.h"
#include "common/Provided.h"
#include "ui/ArchiveExtract.h"
#include "ui/MenuLook.h"
#include "ui/UiWindows.h"
#include "ui/cPopupMenu6.h"

namespace coffrel::workspace {

namespace {
// The sets the window builds, in building order, with the words the status line names a missing one by.
struct SetInfo {
    const QString* name;
    const char* title;
};
const SetInfo builtSets[] = {
    {&menuset::picture, "图片菜单"}, {&menuset::text, "文本菜单"},       {&menuset::bookmark, "书签菜单"},
    {&menuset::tree, "保密库菜单"},  {&menuset::folderTree, "目录菜单"}, {&menuset::fileList, "文件列表菜单"},
    {&menuset::search, "查找菜单"},
};

QString setTitle(const QString& name)
{
    for (const SetInfo& s : builtSets)
        if (*s.name == name)
            return QString::fromUtf8(s.title);
    return {};
}

qint64 twips(double v)
{
    return qint64(std::llround(v));
}

const QString authorKey = QStringLiteral("auther_function");
const QString firstHistoryKey = QStringLiteral("hispath_01");
}  // namespace

MainWindowMenus::MainWindowMenus(MainMenuHost& host, QObject* parent) : QObject(parent), m_host(host)
{
    m_commands.setReporter([this](const QString& text) { m_host.showMsg(text, 1); });
    const std::pair<const QString*, const char*> titles[] = {
        {&command::openLibrary, "打开保密库"},
        {&command::createLibrary, "新建保密库"},
        {&command::showFileSystemPane, "文件框"},
        {&command::gotoUpperNode, "去上级目录"},
        {&command::gotoNextNode, "去下一目录"},
        {&command::viewFullWindow, "全屏全窗浏览"},
        {&command::repeatSearch, "查找"},
        {&command::showSettingsDialog, "设置参数"},
        {&command::showManual, "使用手册"},
        {&command::showAbout, "关于本程序"},
        {&command::requestClose, "退出"},
        {&command::keepMediaOutside, "影视文件存于库外"},
        {&command::restoreMediaCategory, "影视文件还原"},
        {&command::showWebSite, "产品网站"},
        {&command::showFolderWindow, "浏览目录"},
    };
    for (const auto& [name, title] : titles)
        m_commands.declare(*name, QString::fromUtf8(title));
    // The folder reading window comes with the archive windows; without them the button's command fails.
    m_commands.provide(command::showFolderWindow, [this] {
        // Looked up at each run, so windows registered after this constructor still count.
        if (coffrel::provided<coffrel::ReadingWindows>())
            ::showFolderWindow(QString(), 201);
        else
            m_commands.cannotRun(m_commands.title(command::showFolderWindow));
    });

    // Picture and bookmark commands are wired up here; the other sets wait for setBuilder and
    // setDispatcher.
    m_builders.insert(menuset::picture, [](cPopupMenu6& m) { Modmenus::buildPictureMenu(&m); });
    m_builders.insert(menuset::bookmark, [](cPopupMenu6& m) { Modmenus::buildBookmarkMenu(&m); });
    m_dispatchers.insert(menuset::picture, [this](const QString& set, const QString& key, int) {
        m_picture.dispatch(m_menu.get(), set, key);
    });
    m_dispatchers.insert(menuset::bookmark,
                         [this](const QString&, const QString& key, int) { m_bookmark.dispatch(key); });
}

MainWindowMenus::~MainWindowMenus() = default;

void MainWindowMenus::setBuilder(const QString& setName, Builder builder)
{
    m_builders.insert(setName, std::move(builder));
}

// A dispatcher is looked up for each command, so one set after buildMenus works at once. A builder
// set that late has to wait for the next buildMenus.
void MainWindowMenus::setDispatcher(const QString& setName, Dispatcher dispatcher)
{
    m_dispatchers.insert(setName, std::move(dispatcher));
}

void MainWindowMenus::buildMenus()
{
    m_menu = m_host.createPopupMenu();
    if (!m_menu)
        return;
    connect(m_menu.get(), &cPopupMenu6::Click, this, &MainWindowMenus::spopMenu_Click);
    if (!Modmenus::setPopupMenuStyle(m_menu.get()))
        return;
    for (const SetInfo& s : builtSets) {
        const Builder build = m_builders.value(*s.name);
        // No builder leaves the set unbuilt; reportIfUnbuilt names it when the user asks for it.
        if (!build)
            continue;
        // One builder that throws is logged and passed over, so the remaining sets are still
        // built.
        try {
            build(*m_menu);
        } catch (const std::exception& e) {
            writeLog(QStringLiteral("buildMenus: ") + *s.name + QStringLiteral(" ") + QString::fromLocal8Bit(e.what()));
        }
    }
    if (m_menu->hasMenuSet(menuset::picture)) {
        Modmenus::setMenuItemEnabled(m_menu.get(), menuset::picture, QStringLiteral("下载图片"), false);
        const auto& stretch = m_picture.targets().stretch;
        if (stretch)
            Modmenus::setMenuItemChecked(m_menu.get(), menuset::picture, QStringLiteral("图片适合窗口"), stretch());
    }
}

// The pointer is emptied at once in both cases, so code running after a nested release sees no
// menu, even while the object waits for deleteLater. m_clickDepth tells whether a Click is still
// on the stack.
void MainWindowMenus::releaseMenus()
{
    if (!m_menu)
        return;
    m_menu->clearMenu();
    m_menu->clearMenuBackPicture();
    // A command run from the menu's own Click may close the window: the object goes once it is back.
    if (m_clickDepth > 0)
        m_menu.release()->deleteLater();
    else
        m_menu.reset();
}

// Restores the set when another one is current. False means there is no menu or the set could not
// be restored, and the menu's items must not be taken for those of setName then.
bool MainWindowMenus::useSet(const QString& setName)
{
    return m_menu && (m_menu->menuSetName() == setName || m_menu->restoreMenuSet(setName));
}

// True means the user was told and the caller should stop. A missing set whose builder is
// registered gives false, as does one with no known title; the caller then stops at useSet without
// a message.
bool MainWindowMenus::reportIfUnbuilt(const QString& setName, const QString& menuTitle)
{
    if (!m_menu || m_menu->hasMenuSet(setName))
        return false;
    const QString title = menuTitle.isEmpty() ? setTitle(setName) : menuTitle;
    if (title.isEmpty() || hasBuilder(setName))
        return false;
    m_commands.cannotRun(title);
    return true;
}

QString MainWindowMenus::keyOf(int index) const
{
    const PopupMenuItem* it = m_menu ? m_menu->item(index) : nullptr;
    return it ? it->key : QString();
}

QString MainWindowMenus::showMenuAt(const QString& setName, int x, int y)
{
    if (!m_menu || reportIfUnbuilt(setName))
        return {};
    const double tx = m_host.twipsPerPixelX(), ty = m_host.twipsPerPixelY();
    const QPoint viewer = m_host.paneOrigin(MenuPane::ViewerContainer);
    // Positions are summed in twips. A set not named below keeps 0, 0.
    double px = 0, py = 0;
    if (setName == menuset::bookmark || setName == menuset::text) {
        // x and y are already twips here and only the pane origin is scaled: origin 200, 15 twips
        // per pixel and x 75 give 3000 + 75 = 3075.
        px = viewer.x() * tx + x;
        py = viewer.y() * ty + y;
    } else if (setName == menuset::search || setName == menuset::tools) {
        px = x * tx;
        py = y * ty;
    } else if (setName == menuset::picture) {
        const QPoint canvas = m_host.paneOrigin(MenuPane::Canvas);
        // All three parts are pixels: canvas 20, x 5 and viewer 200 at 15 twips per pixel give 225
        // * 15 = 3375.
        px = (canvas.x() + x + viewer.x()) * tx;
        py = (canvas.y() + y + viewer.y()) * ty;
    } else if (setName == menuset::tree) {
        const QPoint tree = m_host.paneOrigin(MenuPane::LibraryTree);
        px = tree.x() * tx + x;
        py = tree.y() * ty + y;
    } else if (setName == menuset::folderTree) {
        const QPoint area = m_host.paneOrigin(MenuPane::FileArea);
        px = area.x() * tx + x;
        py = area.y() * ty + y;
    } else if (setName == menuset::fileList) {
        const QPoint area = m_host.paneOrigin(MenuPane::FileArea);
        const QPoint list = m_host.paneOrigin(MenuPane::FileList);
        // The list's origin is relative to the file area, so both origins are scaled and added
        // before x, which is in twips.
        px = list.x() * tx + area.x() * tx + x;
        py = list.y() * ty + area.y() * ty + y;
    }
    if (!useSet(setName))
        return {};
    m_host.setTag(menuingTag());
    // spopMenu_Click fills this while showMenu runs; emptied first, it cannot hand back the key of
    // an earlier pick.
    m_lastPick.clear();
    // The picked command may release the menu during this call, so nothing after it touches
    // m_menu.
    const int picked = m_menu->showMenu(twips(px), twips(py));
    if (picked <= 0) {
        // Closed without a pick: the window is no longer in a menu (scenes and slide shows go on).
        m_host.setTag(QString());
        return {};
    }
    return m_lastPick;
}

QString MainWindowMenus::showSubMenuAt(const QString& setName, const QString& anchorKey, int x, int y)
{
    // The submenus the buttons open are named after what they hold.
    QString title;
    // The title matters when the set is unbuilt: the message then names the submenu and not the
    // whole set. Other anchors fall back on setTitle.
    if (anchorKey == authorKey)
        title = QStringLiteral("系统工具菜单");
    else if (anchorKey == firstHistoryKey)
        title = QStringLiteral("保密库历史菜单");
    if (!m_menu || reportIfUnbuilt(setName, title))
        return {};
    qint64 px = 0, py = 0;
    // Button positions arrive in pixels: 40 at 15 twips per pixel becomes 600. For other sets the
    // position stays 0, 0.
    if (setName == menuset::tree) {
        px = twips(x * m_host.twipsPerPixelX());
        py = twips(y * m_host.twipsPerPixelY());
    }
    if (!useSet(setName))
        return {};
    // Indexes count from 1, so 0 or less means the anchor item is absent from the set.
    const int anchor = m_menu->indexOfKey(anchorKey);
    if (anchor <= 0) {
        m_host.showMsg(QStringLiteral("子菜单没找到！index=") + QString::number(anchor), 1);
        return {};
    }
    m_host.setTag(menuingTag());
    m_lastPick.clear();
    const int picked = m_menu->showSubMenu(px, py, anchor);
    if (picked <= 0) {
        m_host.setTag(QString());
        return {};
    }
    return m_lastPick;
}

void MainWindowMenus::spopMenu_Click(int ItemNumber)
{
    if (m_menu) {
        // Read before the command runs, since the command may release the menu or switch it to
        // another set.
        m_lastPick = keyOf(ItemNumber);
        // A counter and not a flag, because a command can open a menu whose own Click nests inside
        // this one.
        ++m_clickDepth;
        runMenuItem(m_menu->menuSetName(), ItemNumber);
        --m_clickDepth;
    }
    m_host.setTag(QString());
}

void MainWindowMenus::runMenuItem(const QString& setName, int index)
{
    if (index == 0 || !m_menu)
        return;
    dispatchMenuCommand(setName, keyOf(index), index);
}

void MainWindowMenus::dispatchMenuCommand(const QString& setName, const QString& key, int index)
{
    if (!m_menu)
        return;
    // A caller that knows just the key passes 0 or less; the set is made current first, so that
    // the key is looked up among its items. A key that gives index 0 runs nothing.
    if (index <= 0) {
        if (!useSet(setName))
            return;
        index = m_menu->indexOfKey(key);
    }
    if (index == 0)
        return;
    // Held as a copy, so the handler outlives a command that registers another dispatcher for the
    // same set.
    const Dispatcher d = m_dispatchers.value(setName);
    if (d) {
        d(setName, key, index);
        return;
    }
    // A set built by a pane that runs none of its commands.
    if (m_menu->hasMenuSet(setName) && index > 0)
        m_commands.cannotRun(m_menu->item(index) ? m_menu->item(index)->text() : key);
}

// Built once on first use. The keys must match those toolbarButtonClick knows, and the last column
// marks the buttons with a drop-down.
const QList<ToolbarButton>& MainWindowMenus::toolbarButtons()
{
    static const QList<ToolbarButton> buttons = [] {
        const std::tuple<const char*, const char*, bool> rows[] = {
            {"open2", "打开保密库", false},
            {"create2", "新建保密库", false},
            {"path", "显示常规目录与文件浏览窗口", false},
            {"up", "去上级目录", false},
            {"down", "去下一目录", false},
            {"fview", "全屏全窗浏览", false},
            {"search", "查找", true},
            {"dblist", "最近打开的保密库", true},
            {"toolmenu", "系统工具", true},
            {"encode", "影视文件存于库外", false},
            {"decode", "影视文件还原", false},
            {"viewfile", "浏览目录", false},
            {"config", "设置参数", false},
            {"help", "使用手册", false},
            {"home", "产品网站", false},
            {"about", "关于本程序", false},
            {"quit", "退出", false},
        };
        QList<ToolbarButton> l;
        for (const auto& [key, tip, drop] : rows)
            l.append({QString::fromLatin1(key), QString::fromUtf8(tip), drop});
        return l;
    }();
    return buttons;
}

void MainWindowMenus::toolbarButtonClick(const QString& buttonKey, int x, int y)
{
    static const QHash<QString, const QString*> commands = {
        {QStringLiteral("open2"), &command::openLibrary},
        {QStringLiteral("create2"), &command::createLibrary},
        {QStringLiteral("path"), &command::showFileSystemPane},
        {QStringLiteral("up"), &command::gotoUpperNode},
        {QStringLiteral("down"), &command::gotoNextNode},
        {QStringLiteral("fview"), &command::viewFullWindow},
        {QStringLiteral("search"), &command::repeatSearch},
        {QStringLiteral("config"), &command::showSettingsDialog},
        {QStringLiteral("help"), &command::showManual},
        {QStringLiteral("about"), &command::showAbout},
        {QStringLiteral("quit"), &command::requestClose},
        {QStringLiteral("encode"), &command::keepMediaOutside},
        {QStringLiteral("decode"), &command::restoreMediaCategory},
        {QStringLiteral("home"), &command::showWebSite},
        {QStringLiteral("viewfile"), &command::showFolderWindow},
    };
    const QString key = buttonKey.toLower();
    // An unknown key yields a null pointer and falls through to the submenu keys; a key found in
    // neither place does nothing. star acts as dblist.
    if (const QString* name = commands.value(key))
        m_commands.run(*name);
    else if (key == QStringLiteral("toolmenu"))
        showSubMenuAt(menuset::tree, authorKey, x, y);
    else if (key == QStringLiteral("dblist") || key == QStringLiteral("star"))
        showSubMenuAt(menuset::tree, firstHistoryKey, x, y);
}

void MainWindowMenus::toolbarButtonDropDown(const QString& buttonKey, int x, int y)
{
    const QString key = buttonKey.toLower();
    // search alone differs between the two clicks: the button repeats the search, the arrow opens
    // the search menu.
    if (key == QStringLiteral("search"))
        showMenuAt(menuset::search, x, y);
    else if (key == QStringLiteral("toolmenu") || key == QStringLiteral("dblist") || key == QStringLiteral("star"))
        toolbarButtonClick(key, x, y);
}

void MainWindowMenus::searchButtonClick(int x, int y)
{
    showMenuAt(menuset::search, x, y);
}

void MainWindowMenus::toolsButtonClick(int x, int y)
{
    showSubMenuAt(menuset::tree, authorKey, x, y);
}

// Flips the item under authorKey at each hit; true tells the caller the key was used. The flag
// changes first, so menu and signal both carry the new state.
bool MainWindowMenus::titleKeyDown(int keyCode, int shift)
{
    if (keyCode != 45 || shift != 3)
        return false;
    m_authorMenuVisible = !m_authorMenuVisible;
    Modmenus::setMenuItemVisible(m_menu.get(), menuset::tree, authorKey, m_authorMenuVisible);
    emit authorMenuVisibleChanged(m_authorMenuVisible);
    return true;
}

void MainWindowMenus::clearMenuingTag()
{
    m_host.setTag(QString());
}

}  // namespace coffrel::workspace
