// An animated GIF in the main window's picture pane as the program composes it: the pane's engine frames and
// turns the picture, and the GIF player draws its frames where the engine painted it, turned with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "../pictures/GifMaker.h"
#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "app/widgets/MainWindow.h"
#include "composer/cImageResizer.h"
#include "drawing/ControlPoints.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/cGif.h"
#include "pictures/widgets/Install.h"
#include "viewers/CMediaShow.h"
#include "workspace/ComposedPictureStage.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/Install.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"

namespace {

class GifInPane : public coffrel::test::ShellTest {};

// Corners go in by index without closing the ring, so nearQuad reaches the last edge, 3 to 0, by
// wrapping its index.
QPolygonF quadOf(const coffrel::Corners& q)
{
    return QPolygonF{q[0], q[1], q[2], q[3]};
}

// Whether the centre of pixel (x, y) lies inside the quadrilateral or within 1.5 pixels of its edges.
bool nearQuad(const QPolygonF& q, int x, int y)
{
    const QPointF p(x + 0.5, y + 0.5);
    if (q.containsPoint(p, Qt::OddEvenFill))
        return true;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = q[i], b = q[(i + 1) % 4], ab = b - a;
        // t is where p projects onto the edge, held to 0..1 so that past a corner the distance
        // runs to the corner itself. For a=(0,0), b=(10,0), p=(12,0.5), t is cut from 1.2 to 1 and
        // the distance is about 2.06, so p is not near. The edge must have some length, as its
        // square is the divisor.
        const double t = std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
        const QPointF d = p - (a + t * ab);
        if (std::hypot(d.x(), d.y()) <= 1.5)
            return true;
    }
    return false;
}

TEST_F(GifInPane, FramesAreDrawnWhereThePanePaintedTheTurnedPicture)
{
    coffrel::test::TestLibrary lib(QStringLiteral("gif-lib"));
    lib.add(2, 1, QStringLiteral("动画"), true);
    lib.add(3, 2, QStringLiteral("转"), false, coffrel::test::makeGif(120, 80, {{1, 5}, {2, 5}}),
            QStringLiteral("gif"));
    const QString path = lib.path;
    // The fixture gives up its own handle before the program is started on the same file.
    lib.book.closeDB();
    ASSERT_TRUE(start({path}));
    coffrel::workspace::install();
    coffrel::pictures::install();
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->pane().gotoBookID(3, true, true));
    auto* host = dynamic_cast<coffrel::workspace::MediaShowHost*>(w->cmedia());
    ASSERT_NE(host, nullptr);
    auto* stage = dynamic_cast<coffrel::workspace::ComposedPictureStage*>(host->media().mimgSizer());
    auto* player = dynamic_cast<cGif*>(host->media().gifPlayer());
    ASSERT_TRUE(stage && player);
    EXPECT_TRUE(player->isPlaying());
    cImageResizer& engine = stage->engine();
    ucCanvasModel* canvas = engine.canvas();
    ASSERT_NE(canvas, nullptr);
    // Turned on: corner 2 dragged 40 degrees about the centre, at 0.7 of its distance.
    cControlPoint* p = engine.ctlPoint(2);
    ASSERT_NE(p, nullptr);
    const QPointF c(engine.mcpPosX(0), engine.mcpPosY(0)), v = QPointF(p->x(), p->y()) - c;
    const double a = 40 * M_PI / 180;
    // A plain rotation of v about c, then shrunk: v=(100,0) gives about (53.6, 45.0) from the
    // centre. With y growing downwards this turns clockwise on the screen.
    const QPointF to =
        c + 0.7 * QPointF(v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a));
    // The press lands exactly on the control point, so the move that follows drags that corner.
    canvas->mousePress(1, 0, p->x(), p->y());
    canvas->mouseMove(1, 0, to.x(), to.y());
    canvas->mouseRelease(1, 0, to.x(), to.y());
    engine.refresh(false);
    const QPolygonF quad = quadOf(engine.paintedCorners());
    // In an upright picture corners 0 and 1 share one y. Without a real turn the checks below
    // would say nothing about following it.
    ASSERT_GT(std::abs(quad[1].y() - quad[0].y()), 10) << "the picture is turned";
    EXPECT_EQ(player->frameCorners(), quad) << "the player takes the corners the engine painted";

    // The player is stepped directly, without waiting on the event loop, and the layer is read
    // straight after.
    player->ThatTime();
    const QImage frame = canvas->layerSurface(ucCanvasModel::SpareLayer)->image();
    int painted = 0, outside = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) > 0) {
                ++painted;
                outside += nearQuad(quad, x, y) ? 0 : 1;
            }
    // Guards the next check: an empty layer would also have no pixel outside.
    EXPECT_GT(painted, 1000);
    EXPECT_EQ(outside, 0) << "frame pixels outside the turned picture";
}

}  // namespace
