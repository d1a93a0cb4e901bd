// The text-on-picture window as the program composes it: the tree's "图像模式浏览" on a library text opens the
// composition folder's window on that text, and closing it brings the reader's position back to the text pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextCursor>
#include <QTextEdit>

#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/MainWindowParts.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"
#include "composition/widgets/FormSrfText.h"
#include "composition/widgets/Install.h"
#include "ui/widgets/Cstatusbar.h"
#include "library/TreeControls.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/Install.h"
#include "workspace/widgets/LibraryWorkspace.h"

namespace {

class TextPictureMode : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        coffrel::workspace::install();
        coffrel::composition::install();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // The factories are global and would outlast this fixture. They are set to null after the
        // base has torn down, so a later test does not start with them.
        coffrel::setMainWorkspaceFactory(nullptr);
        coffrel::setMainViewerHostFactory(nullptr);
        coffrel::setMainPopupLayerFactory(nullptr);
    }
};

TEST_F(TextPictureMode, TheTreeCommandOpensTheWindowOnTheSelectedText)
{
    QString text;
    // 200 numbered lines make the text long enough for the two page turns below to move the
    // position, and make each line distinct when the whole text is compared.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("第%1行，图像模式里一页一页地读。\n").arg(i);
    coffrel::test::TestLibrary lib(QStringLiteral("text-picture"));
    lib.add(2, 1, QStringLiteral("文档"), true);
    lib.add(3, 2, QStringLiteral("长文"), false, coffrel::toGB(text), QStringLiteral("txt"));
    lib.book.closeDB();
    // Started without a library; it is opened through the workspace further down.
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(lib.path));
    // Entry 3 lies under category 2, so the category is filled before the entry's node is clicked.
    ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("2id")));
    ws->pane().nodeClick(coffrel::keyOfId(3));
    ASSERT_TRUE(ws->menus().commands().run(QStringLiteral("图像模式浏览")));
    // The command reports just success, so the window it opened is looked up among the visible
    // top-level windows.
    FormSrfText* form = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FormSrfText*>(t); f && f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    // The entry was stored as GB bytes, so equality also shows that the window decoded them back
    // without loss.
    EXPECT_EQ(form->bookText().textOprator().text(), text);
    // A tip over the page, and the page saved as svg from the window's menu key.
    form->showTip(QStringLiteral("小贴士：滚轮翻页。"));
    EXPECT_EQ(form->tips().popups().count(), 1);
    if (const QString shots = qEnvironmentVariable("COFFREL_SHOTS"); !shots.isEmpty()) {
        QElapsedTimer painted;
        painted.start();
        // Events are handled for 800 ms, in passes of at most about 20 ms, so the window and its
        // tip are painted before the screen is captured.
        while (painted.elapsed() < 800)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), shots + QStringLiteral("/h55-text-picture-tip.png")});
    }
    const QString svg = coffrel::test::freshDir(QStringLiteral("svg")) + QStringLiteral("page.svg");
    // Queued first, since the menu key asks for the file name while it runs.
    coffrel::Dialogs::queueAnswer(svg);
    form->menuKey(QStringLiteral("svg文件"));
    // QFileInfo gives size 0 for a missing file too, so this covers both a file never written and
    // an empty one.
    EXPECT_GT(QFileInfo(svg).size(), 0);
    form->goBookPage(1, 0);
    form->goBookPage(1, 0);
    // Taken before the window closes, for comparison with the text pane afterwards. It must be
    // above 0, or a pane left at its start would pass the last check.
    const qint32 reached = form->bookText().textOprator().currTextPos();
    EXPECT_GT(reached, 0);
    form->close();
    // Lets events queued by the close run before the text pane's cursor is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->rt1->textCursor().selectionStart(), reached);
}

// On a library of pictures the window reads texts only: the command says so on the status bar, on a picture
// and on a category alike, and opens nothing.
TEST_F(TextPictureMode, OnAPictureOrACategoryTheStatusSaysItReadsTextsOnly)
{
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "PNG"));
    coffrel::test::TestLibrary lib(QStringLiteral("pictures"));
    lib.add(2, 1, QStringLiteral("照片"), true);
    lib.add(3, 2, QStringLiteral("一张"), false, png, QStringLiteral("png"));
    lib.book.closeDB();
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(lib.path));
    ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("2id")));
    for (const QString& key : {coffrel::keyOfId(3), QStringLiteral("2id")}) {
        ws->pane().nodeClick(key);
        // Overwrites the panel, so the second key can't pass on the message left by the first.
        w->statusBar()->showMsg(QStringLiteral("-"), 1);
        // The command still counts as run, although it refuses the entry; the refusal shows in the
        // panel's text alone.
        ASSERT_TRUE(ws->menus().commands().run(QStringLiteral("图像模式浏览"))) << key.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->statusBar()->panel(1)->text(), QStringLiteral("本模式只能浏览文本格式内容。"))
            << key.toStdString();
        EXPECT_TRUE(w->statusBar()->panel(1)->isVisible());
        // For a window of another type the cast gives null and the check passes; a hidden
        // FormSrfText is allowed as well.
        for (QWidget* t : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<FormSrfText*>(t) && t->isVisible()) << key.toStdString();
    }
}

}  // namespace
