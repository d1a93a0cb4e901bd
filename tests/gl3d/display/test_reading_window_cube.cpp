// The folder reading window hands its folder to the real 3D window: the picture selected is rendered first and,
// when the window closes, the reading window's tree goes to the picture shown last.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <QCursor>
#include <QGuiApplication>

#include "ShellFixture.h"
#include "TestSupport.h"
#include "archives/widgets/FormTreePath.h"
#include "common/Provided.h"
#include "drawing/widgets/ucCanvas.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/widgets/FormOpenGL.h"
#include "gl3d/widgets/Install.h"
#include "library/widgets/QtTreeControls.h"
#include "workspace/WorkspaceHooks.h"

namespace {
class ReadingWindowCube : public coffrel::test::ShellTest {};

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
}  // namespace

TEST_F(ReadingWindowCube, TheCubeCommandShowsTheFolderAndTheTreeFollowsThePictureShownLast)
{
    ASSERT_TRUE(start());
    const QString root = coffrel::test::freshDir(QStringLiteral("cube-folder")) + QStringLiteral("pics");
    QDir().mkpath(root);
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 60, 200), QColor(40, 180, 60)};
    for (int i = 0; i < 3; ++i) {
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(colours[i]);
        ASSERT_TRUE(img.save(root + QStringLiteral("/p%1.png").arg(i + 1)));
    }
    coffrel::gl3d::install();
    coffrel::archives::FormTreePath w;
    w.setCurrWorkDir(root);
    w.load();
    w.show();
    const QString first = w.ctp().path2Key(root + QStringLiteral("/p1.png"));
    ASSERT_FALSE(first.isEmpty());
    w.treeView().setSelectedKey(first);

    bool shown = false;
    QObject guard;  // the timer goes with the test: one still due at its end never runs in a later one
    QTimer::singleShot(300, &guard, [&] {
        auto* form = qobject_cast<coffrel::gl3d::FormOpenGL*>(QApplication::activeModalWidget());
        if (!form) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        waitMs(500);
        const SurfacePtr base = form->window().canvas().baseSurface();
        const quint32 px = base->pixel(base->width() / 2, base->height() / 2);
        shown = (px >> 24) > 200 && (px & 0xFF0000u) > 0x800000u;  // the red picture, selected in the tree
        form->window().keyCommand(32, 0);  // the next picture
        waitMs(200);
        form->window().keyCommand(81, 0);  // Q closes
    });
    w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("立方体显示"));
    EXPECT_TRUE(shown) << "the selected picture is rendered into the 3D window's canvas";
    EXPECT_NE(w.treeView().selectedKey(), first);
    EXPECT_TRUE(w.treeView().nodeText(w.treeView().selectedKey()).endsWith(QStringLiteral(".png")));
}

// The 3D window opened on a picture that is not the folder's first: that picture is the first shown, under the
// hourglass from the command until the canvas has painted it; the next page is read anew, and the hourglass is
// gone once the window shows its picture.
TEST_F(ReadingWindowCube, TheStartPictureShowsFirstUnderTheHourglassAndTheNextPageIsReadAnew)
{
    ASSERT_TRUE(start());
    const QString root = coffrel::test::freshDir(QStringLiteral("cube-start")) + QStringLiteral("pics");
    QDir().mkpath(root);
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 60, 200), QColor(40, 180, 60)};
    for (int i = 0; i < 3; ++i) {
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(colours[i]);
        ASSERT_TRUE(img.save(root + QStringLiteral("/p%1.png").arg(i + 1)));
    }
    coffrel::gl3d::install();
    auto* cube = coffrel::provided<coffrel::workspace::CubeWindow>();
    ASSERT_NE(cube, nullptr);

    // What the cursor was when the window showed and when its canvas first painted a picture.
    struct Watch : QObject {
        bool waitAtShow = false, waitAtFirstPaint = false, painted = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            const QCursor* c = QGuiApplication::overrideCursor();
            const bool wait = c && c->shape() == Qt::WaitCursor;
            if (e->type() == QEvent::Show && qobject_cast<coffrel::gl3d::FormOpenGL*>(o))
                waitAtShow = wait;
            if (e->type() == QEvent::Paint && !painted && qobject_cast<ucCanvas*>(o)) {
                auto* form = qobject_cast<coffrel::gl3d::FormOpenGL*>(static_cast<QWidget*>(o)->window());
                if (form && form->window().canvas().visible()) {
                    painted = true;
                    waitAtFirstPaint = wait;
                }
            }
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);

    const auto centre = [](coffrel::gl3d::FormOpenGL* form) {
        const SurfacePtr base = form->window().canvas().baseSurface();
        base->flush();
        return base->pixel(base->width() / 2, base->height() / 2);
    };
    quint32 first = 0, next = 0;
    bool waitAfter = true;
    QObject guard;
    QTimer::singleShot(300, &guard, [&] {
        auto* form = qobject_cast<coffrel::gl3d::FormOpenGL*>(QApplication::activeModalWidget());
        if (!form) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        waitMs(300);
        first = centre(form);
        waitAfter = form->opening() || QGuiApplication::overrideCursor() != nullptr;
        form->window().keyCommand(32, 0);  // the next picture
        waitMs(200);
        next = centre(form);
        form->window().keyCommand(81, 0);  // Q closes
    });
    const QString shownLast = cube->open(nullptr, root, root + QStringLiteral("/p2.png"));
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.waitAtShow) << "the hourglass shows while the window opens";
    EXPECT_TRUE(watch.waitAtFirstPaint) << "until the first picture is on screen";
    EXPECT_FALSE(waitAfter) << "and goes once it is";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const auto blue = [](quint32 px) { return (px >> 24) > 200 && (px & 0xFFu) > 0x80u && ((px >> 16) & 0xFFu) < 0x80u; };
    const auto green = [](quint32 px) { return (px >> 24) > 200 && ((px >> 8) & 0xFFu) > 0x80u && ((px >> 16) & 0xFFu) < 0x80u; };
    EXPECT_TRUE(blue(first)) << std::hex << first << ": the selected picture, not the folder's first";
    EXPECT_TRUE(green(next)) << std::hex << next << ": the next page is read, not the start page kept";
    EXPECT_TRUE(shownLast.endsWith(QStringLiteral("p3.png"))) << qPrintable(shownLast);
}
