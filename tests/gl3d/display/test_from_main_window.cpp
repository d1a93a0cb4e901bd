// The 3D window opened from the main window's picture command on a library entry, as a user does it: it shows
// the entry's picture, plays a movie from a key and, closed, hands the entry shown last back to the tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QTimer>

#include "LibraryFixture.h"
#include "WorkspaceFixture.h"
#include "gl3d/widgets/FormOpenGL.h"
#include "gl3d/widgets/Install.h"
#include "common/Dialogs.h"
#include "drawing/ucCanvasModel.h"
#include "ui/cPopupMenu6.h"
#include "workspace/LibraryPane.h"
#include "workspace/PicturePane.h"
#include "workspace/widgets/Install.h"

using namespace coffrel::workspace;

namespace {

// With COFFREL_SHOTS set, a screenshot of the screen into that folder.
void shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("COFFREL_SHOTS");
    if (!dir.isEmpty())
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                      dir + QStringLiteral("/") + name + QStringLiteral(".png")});
}

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class FromMainWindow : public coffrel::test::WorkspaceShellTest {};

}  // namespace

TEST_F(FromMainWindow, TheCubeCommandShowsTheEntryAndSelectsThePictureShownLast)
{
    coffrel::test::TestLibrary lib(QStringLiteral("cube"));
    lib.add(2, 1, QStringLiteral("相册"), true);
    lib.add(3, 2, QStringLiteral("红"), false, coffrel::test::pngBytes(QColor(200, 40, 40), 400, 300), QStringLiteral("png"));
    lib.add(4, 2, QStringLiteral("蓝"), false, coffrel::test::pngBytes(QColor(40, 60, 200), 300, 400), QStringLiteral("png"));
    lib.add(5, 2, QStringLiteral("绿"), false, coffrel::test::pngBytes(QColor(40, 180, 60), 400, 300), QStringLiteral("png"));
    lib.book.closeDB();
    coffrel::gl3d::install();
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(lib.path));
    ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("2id")));
    ws->pane().nodeClick(QStringLiteral("3id"));

    bool shown = false, played = false, framed = false;
    const QString svg = coffrel::test::freshDir(QStringLiteral("svg")) + QStringLiteral("view.svg");
    QObject guard;  // the timers go with the test: one still due at its end never runs in a later one
    QTimer::singleShot(300, &guard, [&] {
        auto* form = qobject_cast<coffrel::gl3d::FormOpenGL*>(QApplication::activeModalWidget());
        if (!form) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        waitMs(500);
        const SurfacePtr base = form->window().canvas().baseSurface();
        const int cx = base->width() / 2, cy = base->height() / 2;
        shown = (base->pixel(cx, cy) >> 24) > 200 && (base->pixel(cx, cy) & 0xFF0000u) > 0x800000u;
        shot(QStringLiteral("h55-3d-window"));
        form->window().keyCommand(32, 0);  // the next picture (blue)
        form->window().keyCommand(74, 0);  // J: the page turn
        // The frames come from the frame timer; on a loaded machine they come slowly.
        QElapsedTimer waited;
        waited.start();
        while (form->window().renderer().pageAngle() > 170 && waited.elapsed() < coffrel::test::waitMs(30000))
            waitMs(50);
        played = form->window().renderer().moviesIsRunning() && form->window().renderer().pageAngle() <= 170;
        shot(QStringLiteral("h55-3d-pageturn"));
        form->window().keyCommand(81, 0);  // Q stops the movie
        // The frame submenu from the right-click menu: the frame changed.
        const qint32 style = form->window().picture()->frame().style();
        QTimer::singleShot(300, &guard, [&, style] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            for (QAction* a : popup->actions())
                if (a->text() == QStringLiteral("相框") && a->menu()) {
                    popup->setActiveAction(a);
                    waitMs(400);
                    shot(QStringLiteral("h55-3d-frame-menu"));
                    for (QAction* sub : a->menu()->actions())
                        if (sub->text() == QString::fromUtf8(style == 3 ? "彩色随机相框" : "无相框")) {
                            // Chosen as a user does with the keyboard: the item made current, then Enter.
                            a->menu()->setActiveAction(sub);
                            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                            QApplication::sendEvent(a->menu(), &enter);
                            framed = true;
                        }
                }
            if (!framed)
                popup->close();
        });
        form->window().mouseDown(2, 0, 200, 200);
        waitMs(300);
        framed = framed && form->window().picture()->frame().style() != style;
        form->window().showTip(QStringLiteral("小贴士：右键打开菜单。"));
        waitMs(300);
        shot(QStringLiteral("h55-3d-framed-tip"));
        coffrel::Dialogs::queueAnswer(svg);
        form->window().menuCommand(QStringLiteral("svg文件"));
        form->window().keyCommand(81, 0);  // Q closes
    });
    ws->picturePane().openCubeWindow();
    EXPECT_TRUE(shown) << "the entry's picture is rendered into the canvas";
    EXPECT_TRUE(played);
    EXPECT_TRUE(framed) << "the frame submenu's item framed the picture";
    EXPECT_GT(QFileInfo(svg).size(), 0) << "the svg save from the menu key";
    // The page turn asked for the next pictures: the tree selects the one shown last.
    EXPECT_NE(ws->pane().selectedId(), 3);
    closeWindow();
}
