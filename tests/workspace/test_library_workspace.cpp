/*
 * Opens the main window with the library workspace plugged in and checks, in one long pass, that
 * the two are wired together. The fixture installs the workspace before a window exists and clears
 * the factory afterwards. The test then opens a window, inspects its toolbar and bookmark list,
 * and presses buttons. What happened is read from the recorded dialog requests, the status bar,
 * the scripted menu and the window's close state.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>

#include "ScriptedMenu.h"
#include "ShellFixture.h"
#include "app/widgets/MainWindowParts.h"
#include "common/Dialogs.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cstatusbar.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel::workspace;

namespace {

class LibraryWorkspaceTest : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installLibraryWorkspace();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // The factory is global, so it is reset here to keep this workspace out of tests that run
        // later in the same process.
        coffrel::setMainWorkspaceFactory(nullptr);
    }
    QString status(int n = 1)
    {
        // A missing status bar or panel gives an empty string, so a test fails on the comparison
        // instead of crashing.
        QLabel* l = window->statusBar() ? window->statusBar()->panel(n) : nullptr;
        return l ? l->text() : QString();
    }
    QAction* button(const QString& key)
    {
        for (QAction* a : window->Toolbar1->actions())
            if (a->objectName() == key)
                return a;
        return nullptr;
    }
};

TEST_F(LibraryWorkspaceTest, TheMainWindowShowsTheToolbarAndRunsOrNamesEveryCommand)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    // The cast proves that the window took its workspace from the installed factory.
    auto* ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(w->Toolbar1->actions().size(), MainWindowMenus::toolbarButtons().size());
    for (const ToolbarButton& b : MainWindowMenus::toolbarButtons()) {
        ASSERT_NE(button(b.key), nullptr) << b.key.toStdString();
        EXPECT_FALSE(button(b.key)->icon().isNull()) << b.key.toStdString();
    }
    // The menus were built with the window.
    ASSERT_NE(ws->menus().spopMenu(), nullptr);
    EXPECT_TRUE(ws->menus().spopMenu()->hasMenuSet(QStringLiteral("main_picture1menu")));

    // The bookmark list has its three columns: widths in hundredths of a millimetre, the position right-aligned.
    QTreeWidget* marks = w->ListView3;
    ASSERT_EQ(marks->columnCount(), 3);
    const double dpi = marks->logicalDpiX();
    const struct {
        const char* text;
        int width;
        Qt::Alignment align;
    } columns[] = {{"标签名", 3422, Qt::AlignLeft}, {"书籍路径", 9419, Qt::AlignLeft}, {"书内位置", 3968, Qt::AlignRight}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(marks->headerItem()->text(c), QString::fromUtf8(columns[c].text));
        // At 96 dpi a width of 9419 is 9419 * 96 / 2540 = 355.99, which rounds to 356 pixels;
        // truncating would give 355.
        EXPECT_EQ(marks->columnWidth(c), int(std::lround(columns[c].width * dpi / 2540))) << c;
        // The mask drops the vertical flags, so just the horizontal alignment is compared.
        EXPECT_EQ(marks->headerItem()->textAlignment(c) & Qt::AlignHorizontal_Mask, int(columns[c].align)) << c;
    }
    EXPECT_EQ(marks->font().pointSizeF(), 12);

    // "打开保密库" asks for the library file; the title bar's "机密库" is the same command.
    coffrel::Dialogs::clearAsked();
    coffrel::Dialogs::queueAnswer(QVariant());
    button(QStringLiteral("open2"))->trigger();
    coffrel::Dialogs::queueAnswer(QVariant());
    w->Command1->click();
    ASSERT_EQ(coffrel::Dialogs::asked().size(), 2);
    for (const coffrel::DialogRequest& r : coffrel::Dialogs::asked())
        EXPECT_EQ(r.kind, coffrel::DialogKind::OpenFile);
    w->Command5->click();
    EXPECT_EQ(status(), CommandTable::cannotRunText(QStringLiteral("滤色")));
    // "系统工具" shows the tree menu's system tools.
    auto* shown = coffrel::test::scriptMenu(*ws->menus().spopMenu());
    w->Command8->click();
    ASSERT_EQ(shown->shown.size(), 1);
    // Top-level items have parent 0, so any other value means a submenu was opened.
    EXPECT_NE(shown->shown.first().parent, 0);

    // The shell's own commands run from the toolbar; quit closes at the clock's next tick.
    button(QStringLiteral("quit"))->trigger();
    EXPECT_TRUE(w->closeRequested);
    // The tick is called by hand, so the test needs no event loop to see the window unload.
    w->Timer1_Timer();
    EXPECT_TRUE(w->unloaded());
}

}  // namespace
