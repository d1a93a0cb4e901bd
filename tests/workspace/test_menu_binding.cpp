/*
 * These tests drive the main menu binding through real Qt widgets, with no main program behind
 * them. A fixture builds a small window and hands its widgets to the binding, which reports back
 * through a message callback that collects texts in a list. The tests then trigger actions, click
 * buttons and send events, and compare the collected messages or the menu state. The fixture must
 * be created before the binding and so outlives it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/cPopupMenu6.h"
#include "workspace/widgets/MainMenuBinding.h"

using namespace coffrel::workspace;

namespace {

// The top widget must stay the first member: the others are created in declaration order with it
// as direct or indirect parent, and it deletes them.
struct Window {
    QWidget top;
    QWidget* client = new QWidget(&top);
    QToolBar* toolbar = new QToolBar(client);
    QWidget* bar = new QWidget(client);
    QPushButton* search = new QPushButton(QStringLiteral("查找"), bar);
    QPushButton* tools = new QPushButton(QStringLiteral("工具"), bar);
    QLineEdit* title = new QLineEdit(bar);
    QStringList messages;

    Window()
    {
        top.resize(800, 400);
        client->setGeometry(0, 0, 800, 400);
        toolbar->setGeometry(0, 30, 800, 28);
        bar->setGeometry(0, 60, 800, 24);
        tools->setGeometry(300, 0, 50, 24);
        search->setGeometry(700, 0, 60, 24);
        top.show();
    }
    MainMenuBinding::Controls controls()
    {
        MainMenuBinding::Controls c;
        c.client = client;
        c.toolbar = toolbar;
        c.topBar = bar;
        c.searchButton = search;
        c.toolsButton = tools;
        c.titleBox = title;
        // The callback captures this fixture by address, so the fixture must not be copied or
        // moved while a binding uses it. The number passed along is dropped.
        c.showMsg = [this](const QString& t, int) { messages << t; };
        return c;
    }
};

// Returns null when no action has the key, so callers assert before using a result that might be
// missing.
QAction* action(QToolBar* t, const QString& key)
{
    for (QAction* a : t->actions())
        if (a->objectName() == key)
            return a;
    return nullptr;
}

TEST(MenuBinding, ToolbarButtonsCarryTheirKeysAndRunTheirCommands)
{
    Window w;
    MainMenuBinding b(w.controls());
    b.addToolbarButtons();
    b.menus().buildMenus();
    QStringList ran;
    // Only the close command gets a handler; "open2" below has none and therefore ends in a
    // message.
    b.menus().commands().provide(command::requestClose, [&] { ran << QStringLiteral("quit"); });
    ASSERT_NE(action(w.toolbar, QStringLiteral("quit")), nullptr);
    action(w.toolbar, QStringLiteral("quit"))->trigger();
    EXPECT_EQ(ran, QStringList{QStringLiteral("quit")});
    action(w.toolbar, QStringLiteral("open2"))->trigger();
    EXPECT_EQ(w.messages, QStringList{CommandTable::cannotRunText(QStringLiteral("打开保密库"))});

    // The top bar's buttons and the toolbar's drop-down arrow open the menus (not built yet here).
    w.messages.clear();
    w.search->click();
    auto* tb = qobject_cast<QToolButton*>(w.toolbar->widgetForAction(action(w.toolbar, QStringLiteral("search"))));
    ASSERT_NE(tb, nullptr);
    // The press lands two pixels from the right edge, on the arrow: x is 38 for a button 40 wide.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(tb->width() - 2, 5),
                      tb->mapToGlobal(QPointF(tb->width() - 2, 5)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tb, &press);
    w.tools->click();
    const QString search = CommandTable::cannotRunText(QStringLiteral("查找菜单"));
    // Order matters: search button, toolbar arrow, then tools button.
    EXPECT_EQ(w.messages, (QStringList{search, search, CommandTable::cannotRunText(QStringLiteral("系统工具菜单"))}));
    EXPECT_FALSE(b.runCommand(QStringLiteral("Command1")));
}

TEST(MenuBinding, TitleBoxKeyAndTagGoThroughTheWindow)
{
    Window w;
    MainMenuBinding b(w.controls());
    b.menus().buildMenus();
    // Shift+Insert without Ctrl must leave the author menu hidden.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier);
    QApplication::sendEvent(w.title, &plain);
    EXPECT_FALSE(b.menus().authorMenuVisible());
    QKeyEvent both(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(w.title, &both);
    EXPECT_TRUE(b.menus().authorMenuVisible());

    // The tag is kept as a property of the top-level window, though the binding was given only the
    // client widget.
    b.setTag(QStringLiteral("menuing"));
    EXPECT_EQ(w.top.property("Tag").toString(), QStringLiteral("menuing"));
    b.menus().clearMenuingTag();
    EXPECT_TRUE(b.tag().isEmpty());
    EXPECT_NE(b.menus().spopMenu()->presenter(), nullptr);
}

}  // namespace
