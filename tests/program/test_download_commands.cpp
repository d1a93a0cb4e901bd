// The download commands run from the main window's command table against the real download window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>

#include "../archives/HttpFixture.h"
#include "ShellFixture.h"
#include "TestSupport.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/MainWindowParts.h"
#include "archives/widgets/FormDownload.h"
#include "archives/widgets/Install.h"
#include "common/Dialogs.h"
#include "workspace/widgets/Install.h"
#include "workspace/widgets/LibraryWorkspace.h"

namespace {

class DownloadCommands : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        coffrel::workspace::install();
        coffrel::archives::install();
    }
    void TearDown() override
    {
        // Drops answers a test queued but didn't use, for instance after a failed assertion, so
        // they can't answer a dialog in a later test.
        coffrel::Dialogs::clearAnswers();
        ShellTest::TearDown();
        // The factories outlive the fixture, so they are reset once the base class has torn down.
        coffrel::setMainWorkspaceFactory(nullptr);
        coffrel::setMainViewerHostFactory(nullptr);
        coffrel::setMainPopupLayerFactory(nullptr);
    }
};

TEST_F(DownloadCommands, AProjectSetInTheMainWindowDownloadsThroughItsWindow)
{
    coffrel::test::HttpServer server;
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    coffrel::workspace::CommandTable& table = ws->menus().commands();
    const QString dir = coffrel::test::freshDir(QStringLiteral("pics"));
    // Queued before the command runs, in the order its prompts take them: the number 3, the
    // address, the target folder. The same 3 ends the name of the command run below.
    coffrel::Dialogs::queueAnswer(QStringLiteral("3"));
    coffrel::Dialogs::queueAnswer(server.url(QStringLiteral("/files/one.jpg")));
    coffrel::Dialogs::queueAnswer(dir);
    ASSERT_TRUE(table.run(QStringLiteral("图片下载项目设置")));
    // Stays -1 if the callback never reaches the list, which tells that apart from an empty list
    // (0).
    int rows = -1;
    // Must be scheduled before the command: run() blocks while the modal window is open, and that
    // window's event loop fires this timer.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<coffrel::archives::FormDownload*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        rows = f->list()->topLevelItemCount();
        f->runMenuKey(QStringLiteral("全部开始"));
        // A finished download leaves the list, so an empty list means done; closing the window
        // then lets run() return.
        coffrel::test::waitUntil([&] { return f->list()->topLevelItemCount() == 0; }, coffrel::test::waitMs(20000));
        f->close();
    });
    ASSERT_TRUE(table.run(QStringLiteral("下载网上图片3")));
    EXPECT_EQ(rows, 1);
    QFile got(dir + QStringLiteral("one.jpg"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), coffrel::test::servedBody(server.fileBytes));
}

}  // namespace
