/*
 * Tests the menu model and the way it is shown, without a real window. Items live in one flat list
 * numbered from 1, each holding the number of its parent, with 0 for the top level; removing items
 * therefore has to renumber both. Named sets are copies of that working list. Showing goes through
 * a replaceable presenter, which the tests script or write themselves, and the menu turns its
 * answer into a return value and a Click signal.
 */
#include <gtest/gtest.h>

#include "ScriptedMenu.h"
#include "ui/cPopupMenu6.h"

namespace {
using coffrel::test::scriptMenu;

// "文件" with "新建", "打开" (a submenu with "最近" below it) and "退出" at the top.
void fillSample(cPopupMenu6& m)
{
    m.clearMenu();
    // In the order added: "文件" is 1, "新建" 2, "打开" 3, "最近" 4 with data 7, and "退出" 5. The tests use
    // these numbers directly.
    const int file = m.addItem(QStringLiteral("文件"), {}, 0, 0, -1, false, true, QStringLiteral("file"));
    m.addItem(QStringLiteral("新建"), {}, 0, file, -1, false, true, QStringLiteral("new"));
    const int open = m.addItem(QStringLiteral("打开"), {}, 0, file, -1, false, true, QStringLiteral("open"));
    m.addItem(QStringLiteral("最近"), {}, 7, open, -1, false, true, QStringLiteral("recent"));
    m.addItem(QStringLiteral("退出"), {}, 0, 0, -1, false, true, QStringLiteral("quit"));
}

TEST(PopupMenu, ItemsAreNumberedFromOneAndFoundByKey)
{
    cPopupMenu6 m;
    fillSample(m);
    EXPECT_EQ(m.count(), 5);
    EXPECT_EQ(m.indexOfKey(QStringLiteral("recent")), 4);
    EXPECT_EQ(m.item(4)->parent, 3);
    EXPECT_EQ(m.itemData(4), 7);
    EXPECT_EQ(m.keyOfItem(5), QStringLiteral("quit"));
    EXPECT_LE(m.indexOfKey(QStringLiteral("nothing")), 0);
    EXPECT_LE(m.indexOfKey(QString()), 0);
    // Parent 0 lists only the top level; items 2 to 4 are left out.
    EXPECT_EQ(m.childrenOf(0), (QList<int>{1, 5}));

    // A column mark is no part of the caption; the same key twice finds the first.
    const int col = m.addItem(QStringLiteral("|水彩"), {}, 0, 1, -1, false, true, QStringLiteral("new"));
    EXPECT_EQ(m.itemCaption(col), QStringLiteral("水彩"));
    EXPECT_TRUE(m.item(col)->startsColumn());
    // The new item is number 6 with the same key, yet the lookup still gives 2.
    EXPECT_EQ(m.indexOfKey(QStringLiteral("new")), 2);
}

TEST(PopupMenu, BadIndexesFailWithoutChangingAnything)
{
    cPopupMenu6 m;
    fillSample(m);
    // There is no parent 99, so nothing is added, and 0 is returned, which is not a valid item
    // number.
    EXPECT_EQ(m.addItem(QStringLiteral("x"), {}, 0, 99, -1, false, true, QStringLiteral("x")), 0);
    EXPECT_EQ(m.count(), 5);
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_FALSE(m.setItemChecked(0, true));
    EXPECT_TRUE(m.keyOfItem(6).isEmpty());
    EXPECT_FALSE(m.restoreMenuSet(QStringLiteral("never")));
    EXPECT_EQ(m.count(), 5);
    EXPECT_TRUE(m.menuSetName().isEmpty());
}

TEST(PopupMenu, ClearSubItemsRemovesTheWholeSubtreeAndRenumbers)
{
    cPopupMenu6 m;
    fillSample(m);
    EXPECT_EQ(m.clearSubItems(QStringLiteral("file")), 1);
    // The grandchild "最近" goes too. Three of five items are removed, and "退出" moves from 5 to 2.
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.indexOfKey(QStringLiteral("quit")), 2);
    // New items go below it again and later ones keep pointing at their own parents.
    const int a = m.addItem(QStringLiteral("a"), {}, 0, 1, -1, false, true, QStringLiteral("a"));
    const int b = m.addItem(QStringLiteral("b"), {}, 0, 2, -1, false, true, QStringLiteral("b"));
    EXPECT_EQ(m.clearSubItems(1), 1);
    // Before the second clearing a was 3 and b was 4. With a removed, b becomes 3 and its parent
    // is still 2.
    EXPECT_EQ(m.item(m.indexOfKey(QStringLiteral("b")))->parent, m.indexOfKey(QStringLiteral("quit")));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(m.clearSubItems(QStringLiteral("missing")), 0);
}

TEST(PopupMenu, SetsAreCopiesOfTheWorkingMenu)
{
    cPopupMenu6 m;
    fillSample(m);
    m.storeMenuSet(QStringLiteral("one"));
    m.clearMenu();
    m.addItem(QStringLiteral("only"), {}, 0, 0, -1, false, true, QStringLiteral("only"));
    m.storeMenuSet(QStringLiteral("two"));
    EXPECT_EQ(m.menuSetName(), QStringLiteral("two"));

    ASSERT_TRUE(m.restoreMenuSet(QStringLiteral("one")));
    EXPECT_EQ(m.menuSetName(), QStringLiteral("one"));
    EXPECT_EQ(m.count(), 5);
    // A change lives in the working menu until the set is stored again.
    m.setItemChecked(2, true);
    m.restoreMenuSet(QStringLiteral("one"));
    // The tick was made only in the working menu, so restoring the set wiped it out.
    EXPECT_FALSE(m.itemChecked(2));
    m.setItemChecked(2, true);
    m.setItemCaption(2, QStringLiteral("新建\tCtrl+N"));
    m.storeMenuSet(QStringLiteral("one"));
    // The detour through the other set replaces the working menu, so the values checked next come
    // from the stored copy.
    m.restoreMenuSet(QStringLiteral("two"));
    m.restoreMenuSet(QStringLiteral("one"));
    EXPECT_TRUE(m.itemChecked(2));
    EXPECT_EQ(m.itemCaption(2), QStringLiteral("新建\tCtrl+N"));
    EXPECT_FALSE(m.restoreMenuSet(QStringLiteral("One")));  // names compare exactly
}

TEST(PopupMenu, APickRaisesClickAndADismissalNothing)
{
    cPopupMenu6 m;
    fillSample(m);
    QList<int> clicks;
    QObject::connect(&m, &cPopupMenu6::Click, [&](int i) { clicks.append(i); });
    // One answer for each showing: a key picks that item and an empty text dismisses the menu.
    auto* p = scriptMenu(m, {QStringLiteral("recent"), QString(), QStringLiteral("new")});

    EXPECT_EQ(m.showMenu(150, 300), 4);
    ASSERT_EQ(clicks.size(), 1);
    // Taking the click out leaves the list empty, so the later checks see only new clicks.
    EXPECT_EQ(clicks.takeFirst(), 4);
    EXPECT_EQ(p->shown.last().parent, 0);
    EXPECT_EQ(p->shown.last().x, 150);

    EXPECT_EQ(m.showMenu(0, 0), 0);
    EXPECT_TRUE(clicks.isEmpty());

    // A disabled item cannot be picked.
    m.setItemEnabled(2, false);
    // The script answers with "new", which is item 2 and now disabled, so the result is the same
    // as a dismissal.
    EXPECT_EQ(m.showMenu(0, 0), 0);
    EXPECT_TRUE(clicks.isEmpty());
}

TEST(PopupMenu, ASubMenuIsTheOneHoldingTheAnchorEvenWhenTheAnchorIsHidden)
{
    cPopupMenu6 m;
    fillSample(m);
    auto* p = scriptMenu(m);
    m.setItemVisible(m.indexOfKey(QStringLiteral("new")), false);
    m.showSubMenu(0, 0, m.indexOfKey(QStringLiteral("new")));
    ASSERT_EQ(p->shown.size(), 1);
    // The anchor only tells which level to show, namely the children of item 1. Hidden "new" is
    // left out, "recent" lies one level deeper, and "open" remains.
    EXPECT_EQ(p->shown[0].parent, 1);
    EXPECT_EQ(p->shown[0].keys, QStringList{QStringLiteral("open")});
    EXPECT_EQ(m.showSubMenu(0, 0, 42), 0);
    EXPECT_EQ(p->shown.size(), 1);
}

// A presenter that tries to open the menu again while it is showing.
struct NestingPresenter : PopupMenuPresenter {
    // Starts at -1 so that a nested call returning 0 differs from a presenter that was not called.
    int inner = -1;
    int present(cPopupMenu6& menu, int, qint64, qint64) override
    {
        inner = menu.showMenu(0, 0);
        return 1;
    }
};

TEST(PopupMenu, ASecondShowWhileOneIsOpenShowsNothing)
{
    cPopupMenu6 m;
    fillSample(m);
    EXPECT_EQ(m.showMenu(0, 0), 0);  // no presenter: nothing shown
    auto p = std::make_unique<NestingPresenter>();
    // The menu takes ownership of the presenter, and this plain pointer stays usable as long as
    // the menu keeps it.
    auto* raw = p.get();
    m.setPresenter(std::move(p));
    EXPECT_EQ(m.showMenu(0, 0), 1);
    // The outer showing still returns its pick of 1. Only the nested one is turned away, and the
    // showing state is cleared afterwards.
    EXPECT_EQ(raw->inner, 0);
    EXPECT_FALSE(m.isShowing());
}

}  // namespace
