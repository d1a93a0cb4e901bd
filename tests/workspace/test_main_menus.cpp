/*
 * Drives MainWindowMenus through a fake host and checks where menus open, which command a pick or
 * button runs, and what is reported when nothing can run. The fixture registers recording
 * dispatchers, then build() adds the builders and calls buildMenus(), which gets its popup menu
 * from the host. The host attaches a scripted presenter to that menu: its script decides the picks
 * and its shown list records each opening. Tests must therefore call build() before they touch the
 * presenter or menu(). Outcomes are read from the recorded calls, tags and messages.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <stdexcept>

#include "ScriptedMenu.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"
#include "workspace/MainMenus.h"

using namespace coffrel::workspace;
using coffrel::test::ScriptedPresenter;

namespace {

// Stands in for the main window and keeps what the menus write to it. Each pane has its own
// origin, so a menu placed relative to the wrong pane shows up as a wrong coordinate.
class FakeHost : public MainMenuHost {
public:
    QHash<MenuPane, QPoint> panes{{MenuPane::ViewerContainer, {200, 100}},
                                  {MenuPane::Canvas, {5, 6}},
                                  {MenuPane::LibraryTree, {0, 90}},
                                  {MenuPane::FileArea, {210, 95}},
                                  {MenuPane::FileList, {40, 24}}};
    QString tagText;
    QStringList tags;  // every Tag written, in order
    QStringList messages;
    // Null until createPopupMenu() has made a menu, and it stays null when noMenu is set.
    ScriptedPresenter* presenter = nullptr;
    bool noMenu = false;

    // A pane that is not in the table answers (0, 0).
    QPoint paneOrigin(MenuPane p) const override { return panes.value(p); }
    void setTag(const QString& t) override
    {
        tagText = t;
        tags << t;
    }
    QString tag() const override { return tagText; }
    void showMsg(const QString& text, int) override { messages << text; }
    std::unique_ptr<cPopupMenu6> createPopupMenu() override
    {
        if (noMenu)
            return nullptr;
        auto m = std::make_unique<cPopupMenu6>();
        presenter = coffrel::test::scriptMenu(*m);
        return m;
    }
};

// One dispatcher run. The defaulted comparison covers set, key and index together, so two equal
// calls also agree on the item's position.
struct Call {
    QString set, key;
    int index;
    bool operator==(const Call&) const = default;
};

// A tree menu like the library tree's: the tools submenu holds the hidden "auther_function", the history
// submenu holds one entry per library.
void buildTree(cPopupMenu6& m, int libraries)
{
    m.clearMenu();
    m.addItem(QStringLiteral("去上级目录"), {}, 0, 0, -1, false, true, QStringLiteral("去上级目录"));
    const int hist =
        m.addItem(QStringLiteral("选择保密库打开"), {}, 0, 0, -1, false, true, QStringLiteral("选择保密库打开"));
    QStringList libs;
    // One library gives "/l/1.cfk"; zero leaves the list empty, and the history item then gets no
    // submenu.
    for (int i = 1; i <= libraries; ++i)
        libs << QStringLiteral("/l/%1.cfk").arg(i);
    Modmenus::addHistoryItems(&m, hist, libs, true, true);
    const int tools = m.addItem(QStringLiteral("系统工具"), {}, 0, 0, -1, false, true, QStringLiteral("系统工具"));
    const int hidden =
        m.addItem(QStringLiteral("隐藏功能"), {}, 0, tools, -1, false, true, QStringLiteral("auther_function"));
    m.setItemVisible(hidden, false);
    // Caption and key differ here on purpose for lookups: tests find this item by its key, the
    // last argument.
    m.addItem(QStringLiteral("整理当前保密库"), {}, 0, tools, -1, false, true, QStringLiteral("整理当前书库"));
    // The items are added to the working menu; storing saves them under the set's name so that
    // restoreMenuSet() can bring them back.
    m.storeMenuSet(menuset::tree);
}

// The host is declared before the menus that are built on it, so it is destroyed after them.
class MainMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        menus = std::make_unique<MainWindowMenus>(host);
        for (const QString& set : {menuset::picture, menuset::bookmark, menuset::tree, menuset::search})
            menus->setDispatcher(set, [this](const QString& s, const QString& k, int i) { calls.append({s, k, i}); });
    }
    void build(int libraries = 2)
    {
        // Only the tree and search sets need a builder from here; the picture and bookmark sets
        // are supplied by MainWindowMenus itself. Builders have to be registered before
        // buildMenus() runs them.
        menus->setBuilder(menuset::tree, [libraries](cPopupMenu6& m) { buildTree(m, libraries); });
        menus->setBuilder(menuset::search, [](cPopupMenu6& m) {
            m.clearMenu();
            m.addItem(QStringLiteral("查找标题"), {}, 0, 0, -1, false, true, QStringLiteral("查找标题"));
            m.storeMenuSet(menuset::search);
        });
        menus->buildMenus();
    }
    // Valid only after build(), and only while the menus have a popup object.
    cPopupMenu6& menu() { return *menus->spopMenu(); }
    FakeHost host;
    std::unique_ptr<MainWindowMenus> menus;
    QList<Call> calls;
};

TEST_F(MainMenus, BuildsEverySetItHasABuilderForAndDisablesTheDownloads)
{
    menus->setBuilder(menuset::text, [](cPopupMenu6&) { throw std::runtime_error("broken"); });
    // Set before build(), because the check mark on "图片适合窗口" is expected to follow this answer
    // once the menus are built.
    menus->pictureMenu().targets().stretch = [] { return false; };
    build();
    for (const QString& set : {menuset::picture, menuset::bookmark, menuset::tree, menuset::search})
        EXPECT_TRUE(menu().hasMenuSet(set)) << set.toStdString();
    EXPECT_FALSE(menu().hasMenuSet(menuset::text));  // its builder failed; the later ones still ran
    EXPECT_EQ(menu().look().style, 1);               // the look came first
    // Index lookups work on the current set, so the picture set is restored before its items are
    // examined.
    menu().restoreMenuSet(menuset::picture);
    EXPECT_FALSE(menu().item(menu().indexOfKey(QStringLiteral("下载图片")))->enabled);
    EXPECT_FALSE(menu().itemChecked(menu().indexOfKey(QStringLiteral("图片适合窗口"))));
}

// One pixel is 15 twips, but the sets take their click in different units. For the click (7, 9),
// the bookmark menu adds it as twips to the pane's origin: 200 * 15 + 7 = 3007. The picture menu
// adds it as pixels to two origins before converting: (5 + 7 + 200) * 15 = 3180. The search menu
// uses no origin: 7 * 15 = 105.
TEST_F(MainMenus, MenusOpenAtTheirPanesInTwips)
{
    build();
    struct Case {
        QString set;
        qint64 x, y;
    } cases[] = {
        {menuset::bookmark, 200 * 15 + 7, 100 * 15 + 9},
        {menuset::search, 7 * 15, 9 * 15},
        {menuset::picture, (5 + 7 + 200) * 15, (6 + 9 + 100) * 15},
        {menuset::tree, 0 * 15 + 7, 90 * 15 + 9},
    };
    for (const Case& c : cases) {
        menus->showMenuAt(c.set, 7, 9);
        ASSERT_FALSE(host.presenter->shown.isEmpty());
        EXPECT_EQ(host.presenter->shown.last().setName, c.set);
        EXPECT_EQ(host.presenter->shown.last().x, c.x) << c.set.toStdString();
        EXPECT_EQ(host.presenter->shown.last().y, c.y) << c.set.toStdString();
    }
}

TEST_F(MainMenus, APickRunsTheDispatcherOfTheSetShownAndEndsTheMenuingState)
{
    build();
    // The script is used up in order: the first menu picks this key, the second is closed with an
    // empty pick.
    host.presenter->script = {QStringLiteral("标签改名"), QString()};
    EXPECT_EQ(menus->showMenuAt(menuset::bookmark, 1, 1), QStringLiteral("标签改名"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0],
              (Call{menuset::bookmark, QStringLiteral("标签改名"), menu().indexOfKey(QStringLiteral("标签改名"))}));
    // The tag is set while the menu is open and cleared once it is done, so exactly two writes are
    // expected.
    EXPECT_EQ(host.tags, (QStringList{QStringLiteral("menuing"), QString()}));

    // Closed without a pick: nothing runs and the window is out of its menu again.
    host.tags.clear();
    EXPECT_TRUE(menus->showMenuAt(menuset::picture, 1, 1).isEmpty());
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(host.tags, (QStringList{QStringLiteral("menuing"), QString()}));
}

TEST_F(MainMenus, AKeyReachesTheSameCommandAsItsMenuItem)
{
    build();
    host.presenter->script = {QStringLiteral("查找标题")};
    menus->showMenuAt(menuset::search, 0, 0);
    // By key, while another set is the working one.
    menu().restoreMenuSet(menuset::picture);
    menus->dispatchMenuCommand(menuset::search, QStringLiteral("查找标题"), 0);
    ASSERT_EQ(calls.size(), 2);
    // Equality includes the index, so the key must have been resolved in the search set although
    // the picture set was current.
    EXPECT_EQ(calls[0], calls[1]);
    // A key the set lacks and a set nobody dispatches do nothing.
    menus->dispatchMenuCommand(menuset::search, QStringLiteral("没有"), 0);
    menus->dispatchMenuCommand(QStringLiteral("别的菜单"), QStringLiteral("查找标题"), 0);
    EXPECT_EQ(calls.size(), 2);
    // An unknown key or set is ignored silently, unlike a known command that has nothing to run
    // it.
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(MainMenus, ToolbarButtonsRunTheirCommandsWhateverTheirCase)
{
    build();
    QStringList ran;
    for (const QString& name : menus->commands().names())
        if (name != command::showFolderWindow)
            menus->commands().provide(name, [&ran, name] { ran << name; });
    const std::pair<const char*, const QString*> rows[] = {
        {"open2", &command::openLibrary},
        {"Create2", &command::createLibrary},
        {"path", &command::showFileSystemPane},
        {"UP", &command::gotoUpperNode},
        {"down", &command::gotoNextNode},
        {"fview", &command::viewFullWindow},
        {"search", &command::repeatSearch},
        {"config", &command::showSettingsDialog},
        {"help", &command::showManual},
        {"about", &command::showAbout},
        {"Quit", &command::requestClose},
        {"encode", &command::keepMediaOutside},
        {"decode", &command::restoreMediaCategory},
        {"home", &command::showWebSite},
    };
    for (const auto& [key, name] : rows) {
        // Cleared for each row, so the comparison also fails if a button runs its command twice.
        ran.clear();
        menus->toolbarButtonClick(QString::fromLatin1(key), 0, 0);
        EXPECT_EQ(ran, QStringList{*name}) << key;
    }
    ran.clear();
    menus->toolbarButtonClick(QStringLiteral("nothing"), 0, 0);
    // The click on this button runs a command, but its drop-down part must not.
    menus->toolbarButtonDropDown(QStringLiteral("fview"), 0, 0);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(MainMenus, CommandsNothingRunsFailInTheStatusLine)
{
    build();
    for (const ToolbarButton& b : MainWindowMenus::toolbarButtons()) {
        if (b.key == QStringLiteral("toolmenu") || b.key == QStringLiteral("dblist"))
            continue;  // they open menus
        host.messages.clear();
        menus->toolbarButtonClick(b.key, 0, 0);
        ASSERT_EQ(host.messages.size(), 1) << b.key.toStdString();
        // Just the common ending is compared, because the command name in front of it differs from
        // button to button.
        EXPECT_TRUE(host.messages[0].endsWith(CommandTable::cannotRunText(QString()))) << b.key.toStdString();
    }
    // A menu whose builder has not come yet.
    host.messages.clear();
    // build() registers nothing for this set, and the message names the menu by its title, not by
    // its set name.
    menus->showMenuAt(menuset::fileList, 0, 0);
    EXPECT_EQ(host.messages, QStringList{CommandTable::cannotRunText(QStringLiteral("文件列表菜单"))});
}

TEST_F(MainMenus, ToolAndHistoryButtonsOpenTheirSubmenus)
{
    // One library is enough to give the history item a submenu with a single entry.
    build(1);
    menus->toolbarButtonClick(QStringLiteral("toolmenu"), 30, 40);
    menus->toolsButtonClick(30, 40);
    menus->toolbarButtonDropDown(QStringLiteral("dblist"), 30, 40);
    menus->toolbarButtonClick(QStringLiteral("star"), 30, 40);
    menus->toolbarButtonDropDown(QStringLiteral("search"), 30, 40);
    const auto& shown = host.presenter->shown;
    ASSERT_EQ(shown.size(), 5);
    // The search menu was shown last, so the tree set has to be current again before the two
    // parent indexes are looked up.
    menu().restoreMenuSet(menuset::tree);
    const int tools = menu().indexOfKey(QStringLiteral("系统工具"));
    const int history = menu().indexOfKey(QStringLiteral("选择保密库打开"));
    EXPECT_EQ(shown[0].parent, tools);
    EXPECT_EQ(shown[0].keys, QStringList{QStringLiteral("整理当前书库")});  // the anchor itself stays hidden
    // Button positions arrive in pixels and no pane origin is added: 30 * 15 = 450.
    EXPECT_EQ(shown[0].x, 30 * 15);
    EXPECT_EQ(shown[1].parent, tools);
    EXPECT_EQ(shown[2].parent, history);
    EXPECT_EQ(shown[2].keys, QStringList{QStringLiteral("hispath_01")});
    EXPECT_EQ(shown[3].parent, history);
    EXPECT_EQ(shown[4].setName, menuset::search);
}

TEST_F(MainMenus, NoHistoryMeansNoHistorySubmenuToAnchorOn)
{
    build(0);
    host.tags.clear();
    menus->toolbarButtonClick(QStringLiteral("dblist"), 0, 0);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("子菜单没找到！index=0")});
    EXPECT_TRUE(host.presenter->shown.isEmpty());
    // The missing submenu is noticed before the window enters its menu state, so no tag is left
    // behind.
    EXPECT_TRUE(host.tags.isEmpty());
}

TEST_F(MainMenus, OnlyCtrlShiftInsertInTheTitleBoxShowsTheHiddenTools)
{
    build();
    // Restoring the tree set first means the stored set is read, so a change made only to the
    // working menu would not count.
    const auto hiddenVisible = [&] {
        menu().restoreMenuSet(menuset::tree);
        return menu().item(menu().indexOfKey(QStringLiteral("auther_function")))->visible;
    };
    EXPECT_FALSE(menus->titleKeyDown(45, 1));  // Shift alone
    EXPECT_FALSE(menus->titleKeyDown(45, 7));  // Shift, Ctrl and Alt
    EXPECT_FALSE(menus->titleKeyDown(46, 3));
    EXPECT_FALSE(hiddenVisible());
    // Shift is 1, Ctrl is 2 and Alt is 4, so 3 is exactly Ctrl with Shift. The value must match as
    // a whole: 7 also contains both bits but is refused.
    EXPECT_TRUE(menus->titleKeyDown(45, 3));
    EXPECT_TRUE(menus->authorMenuVisible());
    EXPECT_TRUE(hiddenVisible());
    // The same keys work as a toggle, so a second press hides the tools again.
    menus->titleKeyDown(45, 3);
    EXPECT_FALSE(hiddenVisible());
}

TEST_F(MainMenus, WithoutAMenuObjectNothingIsShownOrRun)
{
    // Must be set before build(), which is when the menus ask the host for their popup object.
    host.noMenu = true;
    build();
    EXPECT_TRUE(menus->showMenuAt(menuset::picture, 0, 0).isEmpty());
    menus->toolsButtonClick(0, 0);
    menus->dispatchMenuCommand(menuset::search, QStringLiteral("查找标题"), 0);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(host.tags.isEmpty());
}

TEST_F(MainMenus, ACommandThatClosesTheWindowMayReleaseTheMenus)
{
    build();
    // The menus are released from inside showMenuAt(), while it is still handling the pick. It
    // must not use the popup after the dispatcher returns, and the key it hands back has to
    // outlive that object.
    menus->setDispatcher(menuset::bookmark, [this](const QString&, const QString&, int) { menus->releaseMenus(); });
    host.presenter->script = {QStringLiteral("标签全选")};
    EXPECT_EQ(menus->showMenuAt(menuset::bookmark, 0, 0), QStringLiteral("标签全选"));
    EXPECT_EQ(menus->spopMenu(), nullptr);
}

}  // namespace
