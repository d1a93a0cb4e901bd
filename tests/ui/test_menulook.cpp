/*
 * Tests the functions that dress a popup menu and edit its stored sets. The look is put together
 * from global view settings, the menu background colour, a font hook and the skin library, so the
 * fixture saves and restores these around each test. The set functions work on a menu's working
 * copy and store it again under its name. The tests therefore switch to another set and back
 * before reading results, because an unstored change is lost on that way.
 */
#include <gtest/gtest.h>

#include "FakeSkinStore.h"
#include "ScriptedMenu.h"
#include "ui/MenuLook.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/UiHooks.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"

namespace {

// Keeps the shared menu settings for the length of one test. Tests change the font member and the
// hook returns it when the style is applied, so it can be changed between two calls.
class MenuLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        keepRecord = viewSettings[9];
        keepBack = menuBackColor;
        // The hook captures this fixture, so TearDown has to clear it before the fixture goes
        // away.
        coffrel::uiHooks().menuFont = [this] { return font; };
    }
    void TearDown() override
    {
        viewSettings[9] = keepRecord;
        coffrel::uiHooks().menuFont = nullptr;
        menuBackColor = keepBack;
        // Lets go of the library that a skin test may have installed, so the next test does not
        // find it.
        releaseSkinLib();
    }
    ViewSettings keepRecord;
    FontRecord font;
    qint32 keepBack = 0;
};

TEST_F(MenuLook, NoMenuOnlyResetsTheHighlightColour)
{
    // Starts from another colour, so the reset is visible even though the call itself returns
    // false.
    Modmenus::menuHighlightColor = 0x123456;
    EXPECT_FALSE(Modmenus::setPopupMenuStyle(nullptr));
    EXPECT_EQ(Modmenus::menuHighlightColor, 0xFF0000);
}

TEST_F(MenuLook, TakesTheMenuSettingsAndTheAccentOfThePlainLook)
{
    font = FontRecord{QStringLiteral("Noto Sans CJK SC"), 14, -1, 0, 0, 0, 0x0000C0};
    menuBackColor = 0xFFFF80;
    viewSettings[9].useWallpaper = 0;
    cPopupMenu6 m;
    // A picture is set beforehand to show that the plain look removes it.
    m.setMenuBackPicture(QImage(4, 4, QImage::Format_RGB32));
    ASSERT_TRUE(Modmenus::setPopupMenuStyle(&m));
    const PopupMenuLook& l = m.look();
    EXPECT_EQ(l.style, 1);
    EXPECT_EQ(l.font.family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_DOUBLE_EQ(l.font.pointSizeF(), 14);
    EXPECT_TRUE(l.font.bold());
    EXPECT_EQ(l.backColor, 0xFFFF80);
    // The text colour comes from the font record's colour, not from a setting of its own.
    EXPECT_EQ(l.textColor, 0x0000C0);
    EXPECT_EQ(l.accentColor, 0x3380EE);
    EXPECT_EQ(l.secondAccentColor, 0x00FF00);
    EXPECT_TRUE(l.backPicture.isNull());
    EXPECT_EQ(l.switches, (std::array<bool, 5>{true, true, false, true, false}));

    // An empty font setting keeps the program's menu font.
    font = FontRecord{};
    Modmenus::setPopupMenuStyle(&m);
    // The style is applied again to the same menu, so family and size have to replace the earlier
    // 14-point font.
    EXPECT_EQ(m.look().font.family(), QStringLiteral("微软雅黑"));
    EXPECT_DOUBLE_EQ(m.look().font.pointSizeF(), 11);
}

TEST_F(MenuLook, TheSkinLookPaintsTheMenuPicture)
{
    // Ownership passes to the skin library.
    coffrel::setSkinLibrary(std::make_unique<FakeSkinStore>(2));
    // Here -1 switches the wallpaper on and 0, used further down, switches it off.
    viewSettings[9].useWallpaper = -1;
    viewSettings[9].wallpaperId = 20;
    cPopupMenu6 m;
    ASSERT_TRUE(Modmenus::setPopupMenuStyle(&m));
    EXPECT_EQ(m.look().accentColor, 0x336666);
    EXPECT_GE(m.look().backPicture.width(), 350);  // whole tiles of the skin picture
    EXPECT_GE(m.look().backPicture.height(), 500);

    // The sheet carries the colours with red in the low byte turned round for the style sheet.
    menuBackColor = 0xFFFF80;
    viewSettings[9].useWallpaper = 0;
    Modmenus::setPopupMenuStyle(&m);
    const QString sheet = Modmenus::menuStyleSheet(m.look());
    // 0xFFFF80 has red 80 in its low byte, then green FF and blue FF, which a style sheet writes
    // as #80ffff.
    EXPECT_TRUE(sheet.contains(QStringLiteral("background-color: #80ffff")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("#ee8033")));  // the accent 0x3380EE
    EXPECT_TRUE(sheet.contains(QStringLiteral("微软雅黑")));
}

// A set "tree" with the submenu "history" among other items, stored; the working menu is another set.
void buildTree(cPopupMenu6& m)
{
    // The items get the numbers 1 to 4 in the order they are added. The tests use item 1 for "打开"
    // and expect four items in all.
    m.clearMenu();
    m.addItem(QStringLiteral("打开"), {}, 0, 0, -1, false, true, QStringLiteral("open"));
    // The returned number is the parent for the entry below it.
    const int h = m.addItem(QStringLiteral("选择保密库打开"), {}, 0, 0, -1, false, true, QStringLiteral("history"));
    m.addItem(QStringLiteral("old"), {}, 0, h, -1, false, true, QStringLiteral("hispath_01"));
    m.addItem(QStringLiteral("退出"), {}, 0, 0, -1, false, true, QStringLiteral("quit"));
    m.storeMenuSet(QStringLiteral("tree"));
    // Storing copies the set, so the working menu can be emptied and filled with something else.
    // Leaving "other" active makes the functions under test switch sets themselves.
    m.clearMenu();
    m.addItem(QStringLiteral("别的"), {}, 0, 0, -1, false, true, QStringLiteral("other"));
    m.storeMenuSet(QStringLiteral("other"));
}

// Each title is the file name without folder and extension, so a caption shows whether it was
// shortened.
QStringList paths(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("/home/u/库/第%1个.cfk").arg(i);
    return l;
}

TEST(MenuHistory, EntriesGetPositionKeysDataAndColumnBreaks)
{
    struct Case {
        int entries;
        bool breaks;
        QList<int> barred;  // positions whose caption starts a column
    };
    // A new column starts after every 15 entries, at 16, 31 and 46. Fifteen entries still fit in
    // one, and with breaks off even 46 get no mark.
    const Case cases[] = {{0, true, {}}, {15, true, {}}, {16, true, {16}}, {46, true, {16, 31, 46}}, {46, false, {}}};
    for (const Case& c : cases) {
        cPopupMenu6 m;
        buildTree(m);
        ASSERT_TRUE(Modmenus::fillHistoryMenu(&m, QStringLiteral("tree"), QStringLiteral("history"), paths(c.entries),
                                              c.breaks, true));
        EXPECT_EQ(m.menuSetName(), QStringLiteral("tree"));
        m.restoreMenuSet(QStringLiteral("other"));
        m.restoreMenuSet(QStringLiteral("tree"));  // the refill was stored
        const QList<int> items = m.childrenOf(m.indexOfKey(QStringLiteral("history")));
        // The placeholder from buildTree has to be gone: with no paths the submenu ends up empty.
        ASSERT_EQ(items.size(), c.entries) << c.entries;
        QList<int> barred;
        for (int pos = 1; pos <= c.entries; ++pos) {
            // Positions count from 1 and the list from 0.
            const PopupMenuItem* it = m.item(items[pos - 1]);
            EXPECT_EQ(it->key, Modmenus::historyKey(pos));
            EXPECT_EQ(it->itemData, pos);
            EXPECT_EQ(it->text(), QStringLiteral("第%1个").arg(pos));
            if (it->startsColumn())
                barred << pos;
        }
        EXPECT_EQ(barred, c.barred) << c.entries;
    }
    // Numbers are padded to two digits and simply grow longer from 100 on.
    EXPECT_EQ(Modmenus::historyKey(1), QStringLiteral("hispath_01"));
    EXPECT_EQ(Modmenus::historyKey(100), QStringLiteral("hispath_100"));
}

TEST(MenuHistory, FullPathsWithoutTitlesAndAMissingSubmenu)
{
    cPopupMenu6 m;
    buildTree(m);
    ASSERT_TRUE(
        Modmenus::fillHistoryMenu(&m, QStringLiteral("tree"), QStringLiteral("history"), paths(1), true, false));
    EXPECT_EQ(m.itemCaption(m.indexOfKey(QStringLiteral("hispath_01"))), paths(1)[0]);

    // A key no item has: nothing is added or stored, and still true.
    m.setItemCaption(1, QStringLiteral("changed but not stored"));
    EXPECT_TRUE(
        Modmenus::fillHistoryMenu(&m, QStringLiteral("tree"), QStringLiteral("nosuchkey"), paths(3), true, true));
    // One path took the place of the one placeholder, so the set still has four items.
    EXPECT_EQ(m.count(), 4);
    m.restoreMenuSet(QStringLiteral("tree"));
    // Restoring brings back the old caption, which proves that the call with the unknown key did
    // not store the changed working menu.
    EXPECT_EQ(m.itemCaption(1), QStringLiteral("打开"));
    EXPECT_FALSE(
        Modmenus::fillHistoryMenu(&m, QStringLiteral("nosuchset"), QStringLiteral("history"), paths(1), true, true));
}

TEST(MenuItems, CheckEnableAndShowGoToTheNamedSetAndLeaveItWorking)
{
    cPopupMenu6 m;
    buildTree(m);
    // The working menu is "other" at this point, so the item can only be found after a switch to
    // the named set.
    Modmenus::setMenuItemChecked(&m, QStringLiteral("tree"), QStringLiteral("quit"), true);
    EXPECT_EQ(m.menuSetName(), QStringLiteral("tree"));
    Modmenus::setMenuItemEnabled(&m, QStringLiteral("tree"), QStringLiteral("open"), false);
    EXPECT_TRUE(Modmenus::setMenuItemVisible(&m, QStringLiteral("tree"), QStringLiteral("hispath_01"), false));
    // Going to another set and back throws away the working copy, so the three flags can only come
    // from the stored set.
    m.restoreMenuSet(QStringLiteral("other"));
    m.restoreMenuSet(QStringLiteral("tree"));
    EXPECT_TRUE(m.item(m.indexOfKey(QStringLiteral("quit")))->checked);
    EXPECT_FALSE(m.item(m.indexOfKey(QStringLiteral("open")))->enabled);
    EXPECT_FALSE(m.item(m.indexOfKey(QStringLiteral("hispath_01")))->visible);

    // A key the set does not hold changes and stores nothing.
    m.setItemCaption(1, QStringLiteral("unsaved"));
    // The unsaved caption acts as a marker: had either call stored the set, the restore below
    // would bring it back.
    EXPECT_FALSE(Modmenus::setMenuItemVisible(&m, QStringLiteral("tree"), QStringLiteral("nokey"), true));
    Modmenus::setMenuItemChecked(&m, QStringLiteral("tree"), QStringLiteral("nokey"), true);
    m.restoreMenuSet(QStringLiteral("tree"));
    EXPECT_EQ(m.itemCaption(1), QStringLiteral("打开"));
    EXPECT_FALSE(Modmenus::setMenuItemVisible(&m, QStringLiteral("nosuchset"), QStringLiteral("quit"), true));
}

}  // namespace
