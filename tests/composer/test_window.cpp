// A window with a canvas widget, offscreen: the composition object shows a picture file on it, and dragging a
// corner point with the mouse turns and scales the picture on screen.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "ComposerFixture.h"
#include "drawing/widgets/ucCanvas.h"

using namespace composertest;

namespace {
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Where the picture's red left half shows in a grab of the canvas: the mean of its red pixels.
QPointF redCentre(const QImage& shot, int& count)
{
    double sx = 0, sy = 0;
    count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
                sx += x;
                sy += y;
                ++count;
            }
        }
    return count ? QPointF(sx / count, sy / count) : QPointF();
}

void keepShot(const QImage& shot, const char* name)
{
    const QString dir = qEnvironmentVariable("COFFREL_TEST_SHOTS");
    if (!dir.isEmpty())
        shot.save(dir + QLatin1Char('/') + QLatin1String(name));
}
}  // namespace

TEST(ComposerWindow, ShowsAPictureAndACornerDragMovesIt)
{
    const QString file = coffrel::test::freshDir(QStringLiteral("window")) + QStringLiteral("photo.jpg");
    ASSERT_TRUE(halves(640, 400).save(file, "JPG", 95));

    QWidget window;
    window.setObjectName(QStringLiteral("FormPictureTest"));
    window.resize(480, 360);
    auto* canvas = new ucCanvas(&window);
    canvas->setGeometry(0, 0, 480, 360);
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(canvas->model()->canvasWidth(), 480);

    cImageResizer engine;
    engine.setOwner(&window);
    engine.setCanvas(canvas->model());
    engine.resetMPMToZero();
    // A grey band, so that only the picture's half counts as red.
    engine.border()->setPicSrc(FrameSource(qint32(0x808080)));
    engine.border()->setStyle(4);
    // The window's part: redraw the composition when a point was moved or a drag ended.
    QObject::connect(&engine, &cImageResizer::positionJusted, &window, [&] { engine.refresh(true); });
    QObject::connect(canvas->model(), &ucCanvasModel::refreshRequest, &window, [&] { engine.refresh(true); });
    engine.init(canvas->model(), PictureSource(file), QString());
    ASSERT_TRUE(engine.isLoaded());
    engine.refresh(true);
    QApplication::processEvents();

    const QImage before = canvas->grab().toImage();
    keepShot(before, "composer-before.png");
    int redBefore = 0;
    const QPointF redAt = redCentre(before, redBefore);
    ASSERT_GT(redBefore, 20000);  // the left half of a picture filling most of the window
    EXPECT_LT(redAt.x(), 240);

    // Drag corner 2 (bottom right) round the centre to its other side: the picture turns half round.
    cControlPoint* c2 = engine.ctlPoint(2);
    const QPointF from(c2->x(), c2->y());
    const QPointF centre(engine.mcpPosX(4), engine.mcpPosY(4));
    const QPointF arm = from - centre;
    mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    QPointF to = from;
    for (int i = 1; i <= 8; ++i) {
        const double a = M_PI * i / 8.0, c = std::cos(a), s = std::sin(a);
        to = centre + QPointF(c * arm.x() - s * arm.y(), s * arm.x() + c * arm.y());
        mouse(canvas, QEvent::MouseMove, to, Qt::LeftButton);
    }
    mouse(canvas, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();

    EXPECT_NEAR(engine.mcpPosX(2), to.x(), 1e-6);
    EXPECT_NEAR(engine.mcpPosY(2), to.y(), 1e-6);
    EXPECT_EQ(engine.dragAlphaCut(), 0);  // whole again once let go
    const QImage after = canvas->grab().toImage();
    keepShot(after, "composer-after.png");
    int redAfter = 0;
    const QPointF redNow = redCentre(after, redAfter);
    EXPECT_NEAR(redAfter, redBefore, redBefore * 0.05);  // same size
    EXPECT_GT(redNow.x(), 240);                          // the red half is on the right now
    EXPECT_NE(before, after);
    engine.CloseAll();
    EXPECT_EQ(canvas->model()->controlPoints()->count(), 0);
}
