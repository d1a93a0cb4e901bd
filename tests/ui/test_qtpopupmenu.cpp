/*
 * Checks how a cPopupMenu6 item list is turned into a live Qt menu and how a choice travels back
 * as an item index. Two tests call the presenter's buildMenu directly and inspect the actions or
 * the column panel it returns, without showing a menu. The last test goes through showMenu, which
 * waits for a pick, so its key presses are put on a timer beforehand. The item index, counted from
 * 1 across the whole menu with its submenus, ties the two sides together; 0 means nothing was
 * picked.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWidgetAction>

#include "ui/CanvasMenus.h"
#include "ui/MenuLook.h"
#include "ui/widgets/QtPopupMenu.h"

namespace {

// Searches depth first: an action's own key is compared before its submenu is entered, and a match
// inside a submenu ends the search. Null means that no level holds the key.
QAction* actionByKey(QMenu* m, const QString& key)
{
    for (QAction* a : m->actions()) {
        if (a->objectName() == key)
            return a;
        if (a->menu())
            if (QAction* inner = actionByKey(a->menu(), key))
                return inner;
    }
    return nullptr;
}

TEST(QtPopupMenu, EveryItemBecomesAnActionCarryingItsKey)
{
    cPopupMenu6 m;
    m.addItem(QStringLiteral("-书签定位"), {}, 0, 0, -1, false, true, {});
    m.addItem(QStringLiteral("去到选定书签\tEnter"), {}, 1, 0, -1, true, true, QStringLiteral("go"));
    // The returned index, 3 here, is handed to the next addItem as its parent, which puts "zoom"
    // in this item's submenu. That leaves five top-level actions for six items.
    const int sub = m.addItem(QStringLiteral("图片"), {}, 0, 0, -1, false, false, QStringLiteral("pic"));
    m.addItem(QStringLiteral("放大"), {}, 0, sub, -1, false, true, QStringLiteral("zoom"));
    m.addItem(QStringLiteral("-"), {}, 0, 0, -1, false, true, {});
    const int hidden = m.addItem(QStringLiteral("隐藏"), {}, 0, 0, -1, false, true, QStringLiteral("hidden"));
    m.setItemVisible(hidden, false);
    m.setItemTextColor(2, 0xFF0000);

    QtPopupMenuPresenter p;
    const auto qm = p.buildMenu(m, 0, nullptr);
    const QList<QAction*> acts = qm->actions();
    ASSERT_EQ(acts.size(), 5);
    EXPECT_NE(qobject_cast<QWidgetAction*>(acts[0]), nullptr);  // the titled separator
    EXPECT_EQ(acts[1]->text(), QStringLiteral("去到选定书签\tEnter"));
    EXPECT_EQ(acts[1]->objectName(), QStringLiteral("go"));
    // The action stores the menu's own index, not its place in the list: acts[1] is the second
    // item, so its data is 2.
    EXPECT_EQ(acts[1]->data().toInt(), 2);
    EXPECT_TRUE(acts[1]->isChecked());
    ASSERT_NE(acts[2]->menu(), nullptr);
    EXPECT_FALSE(acts[2]->isEnabled());
    // Numbering does not restart in a submenu: "zoom" is the first entry there but the fourth item
    // added, so it carries 4.
    EXPECT_EQ(actionByKey(qm.get(), QStringLiteral("zoom"))->data().toInt(), 4);
    EXPECT_TRUE(acts[3]->isSeparator());
    EXPECT_FALSE(acts[4]->isVisible());
}

TEST(QtPopupMenu, ColumnMarksBuildAPanelOfColumns)
{
    cPopupMenu6 m;
    const int top = Modmenus::addColorOpMenu(&m, 0);
    Modmenus::addClassicColorMenu1(&m, top);
    QtPopupMenuPresenter p;
    // The second argument names the item whose children are built; 0, as in the test above, builds
    // the top level.
    const auto qm = p.buildMenu(m, m.indexOfKey(QStringLiteral("其他颜色处理1")), nullptr);
    ASSERT_EQ(qm->actions().size(), 1);
    auto* panel = qobject_cast<QWidgetAction*>(qm->actions()[0]);
    ASSERT_NE(panel, nullptr);
    const QList<QPushButton*> cells = panel->defaultWidget()->findChildren<QPushButton*>();
    EXPECT_EQ(cells.size(), 24);  // 25 rows, one of them a separator
    QPushButton* aqua = nullptr;
    for (QPushButton* c : cells)
        if (c->property("key").toString() == QStringLiteral("classical_Aqua"))
            aqua = c;
    ASSERT_NE(aqua, nullptr);
    EXPECT_EQ(aqua->text(), QStringLiteral("水彩"));
    // A cell pick closes the menus and answers the cell's index.
    aqua->click();
    EXPECT_EQ(p.cellPick(), m.indexOfKey(QStringLiteral("classical_Aqua")));
}

TEST(QtPopupMenu, AKeyboardPickComesBackAsTheItemIndex)
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    auto m = newPopupMenu(&owner);
    m->addItem(QStringLiteral("甲"), {}, 0, 0, -1, false, false, QStringLiteral("a"));
    m->addItem(QStringLiteral("乙"), {}, 0, 0, -1, false, true, QStringLiteral("b"));
    QList<int> clicks;
    QObject::connect(m.get(), &cPopupMenu6::Click, [&](int i) { clicks << i; });
    const auto press = [](int key) {
        QWidget* w = QApplication::activePopupWidget();
        ASSERT_NE(w, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
    };
    // showMenu returns only once the menu has closed, so the keys must be scheduled first and are
    // delivered while it is waiting.
    QTimer::singleShot(0, [&] {
        press(Qt::Key_Down);  // the disabled first item is skipped
        press(Qt::Key_Return);
    });
    EXPECT_EQ(m->showMenu(300, 300), 2);
    EXPECT_EQ(clicks, QList<int>{2});

    // Escape answers 0, which cannot be mistaken for an item, and emits no Click, so the list
    // still holds only the earlier pick.
    QTimer::singleShot(0, [&] { press(Qt::Key_Escape); });
    EXPECT_EQ(m->showMenu(0, 0), 0);
    EXPECT_EQ(clicks.size(), 1);
}

}  // namespace
