// The picture book opened from the main window on the category of the picture shown; the tree goes back to the
// entry the book reports when it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "WorkspaceFixture.h"
#include "common/Dialogs.h"
#include "viewers/widgets/FormBookStylePicture.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"
#include "workspace/widgets/ReaderCommands.h"

using namespace coffrel::workspace;

namespace {

QByteArray png()
{
    return coffrel::test::pngBytes(QColor(20, 120, 220), 40, 60);
}

// The first visible top-level window of type T, once the event loop runs.
template <class T>
T* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Runs `check` on the window of type T as soon as it shows, then closes it.
template <class T>
void whenShown(std::function<void(T&)> check, bool& seen)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check, &seen] {
        if (T* w = shownWindow<T>()) {
            timer->stop();
            timer->deleteLater();
            seen = true;
            check(*w);
            w->close();
        }
    });
    timer->start();
}

class ReaderCommandsTest : public coffrel::test::WorkspaceShellTest {
protected:
    // Root 1; category 2 "文集" with the text entries 3 and 4; category 5 "相册" with three pictures 6-8.
    LibraryWorkspace* openLibrary()
    {
        lib = std::make_unique<coffrel::test::TestLibrary>(QStringLiteral("reader-lib"));
        lib->add(2, 1, QStringLiteral("文集"), true);
        lib->add(3, 2, QStringLiteral("春晓"), false, QByteArray("chun mian bu jue xiao"), QStringLiteral("txt"));
        lib->add(4, 2, QStringLiteral("静夜思"), false, QByteArray("chuang qian ming yue guang"), QStringLiteral("txt"));
        lib->add(5, 1, QStringLiteral("相册"), true);
        for (qint32 id = 6; id <= 8; ++id)
            lib->add(id, 5, QStringLiteral("照片%1").arg(id), false, png(), QStringLiteral("png"));
        lib->book.closeDB();
        EXPECT_TRUE(start());
        w = open();
        auto* ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
        EXPECT_TRUE(ws && ws->openLibrary(lib->path));
        return ws;
    }

    std::unique_ptr<coffrel::test::TestLibrary> lib;
    FormTamsel私密保险库* w = nullptr;
};

}  // namespace

TEST_F(ReaderCommandsTest, ThePictureBookOpensOnTheCategoryOfThePictureShown)
{
    LibraryWorkspace* ws = openLibrary();
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("5id")));
    ws->pane().nodeClick(QStringLiteral("7id"));
    ASSERT_EQ(ws->pane().selectedId(), 7);
    if (!w->Picture1 || !w->Picture1->isVisible())
        GTEST_SKIP() << "the picture canvas does not show a picture entry here";

    bool seen = false;
    qint32 count = 0, spread = -1;
    whenShown<FormBookStylePicture>(
        [&](FormBookStylePicture& b) {
            count = b.controller().book().count();
            spread = b.controller().book().currPage();
        },
        seen);
    ASSERT_TRUE(ws->menus().commands().run(QString::fromUtf8(command::showPictureBookMode)));
    QElapsedTimer waited;
    waited.start();
    while (!seen && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(seen);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(spread, 0);
    EXPECT_EQ(ws->pane().selectedId(), 7) << "the tree goes back to the entry the book was opened at";
}
