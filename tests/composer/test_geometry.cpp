// Placing a picture, the control points and their reactions: fit, half sizes, clamps, zoom limits, turning,
// scaling and the parallelogram rule.
#include <QDir>
#include <algorithm>
#include <utility>
#include <vector>

#include "ComposerFixture.h"
#include "composer/CornerGeometry.h"

using namespace composertest;

namespace {
void expectNear(QPointF a, QPointF b, double tol = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
}
}  // namespace

TEST(ComposerDefaults, NewObjectWithoutCanvas)
{
    cImageResizer r;
    EXPECT_EQ(r.pullMode(), 1);
    EXPECT_TRUE(r.stretch());
    EXPECT_EQ(r.pictureAlpha(), 1);
    EXPECT_EQ(r.zoomRatio(), 1);
    EXPECT_EQ(r.CPRedius(), 10);
    EXPECT_EQ(r.CPColor(), 0xFF00);
    EXPECT_FLOAT_EQ(float(r.CPAlpha()), 0.35f);
    EXPECT_EQ(r.combinedPicOP(), -1);
    EXPECT_EQ(r.maskPicOP(), -1);
    EXPECT_EQ(r.bookmarkVisable(), 1);
    EXPECT_EQ(r.loopSpeed(), 10);
    const auto& pts = r.params().points;
    const float want[5][2] = {{30, 30}, {500, 30}, {500, 500}, {30, 500}, {250, 250}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pts[size_t(i)].x, want[i][0]) << i;
        EXPECT_EQ(pts[size_t(i)].y, want[i][1]) << i;
    }
    // Without a canvas CloseAll stops the timers and releases nothing.
    r.CloseAll();
    EXPECT_NE(r.renderTimer(), nullptr);
}

TEST(ComposerDefaults, CanvasGivesPointsTheirPlacesAndKeys)
{
    Rig rig(1000, 800);
    const QPointF want[5] = {{30, 30}, {800, 30}, {800, 640}, {30, 640}, {500, 400}};
    for (int i = 0; i < 5; ++i) {
        cControlPoint* p = rig.engine.ctlPoint(i);
        ASSERT_NE(p, nullptr);
        expectNear(QPointF(p->x(), p->y()), want[i], 1e-3);
        EXPECT_EQ(p->tag(), QStringLiteral("mcc"));
        EXPECT_EQ(p->key(), rig.engine.keyPrefix() + QLatin1Char('_') + QString::number(i));
    }
    EXPECT_EQ(rig.engine.myKey(), rig.engine.ctlPoint(4)->key());
    EXPECT_EQ(rig.engine.ctlPoint(5), nullptr);
    EXPECT_EQ(rig.engine.ctlPoint(-1), nullptr);
    // Two objects on one canvas keep their points apart.
    cImageResizer other;
    other.setCanvas(&rig.canvas);
    EXPECT_NE(other.myKey(), rig.engine.myKey());
    EXPECT_EQ(rig.canvas.controlPoints()->count(), 10);
    other.CloseAll();
    EXPECT_FALSE(rig.canvas.controlPoints()->exists(other.myKey()));
}

TEST(ComposerDefaults, PropertyRules)
{
    Rig rig;
    cImageResizer& r = rig.engine;
    r.setPictureAlpha(0.2);
    EXPECT_EQ(r.pictureAlpha(), 0.4);
    r.setPictureAlpha(0.4);
    EXPECT_EQ(r.pictureAlpha(), 0.4);
    r.setPictureAlpha(0.75);
    EXPECT_EQ(r.pictureAlpha(), 0.75);

    r.init2(surfaceOf(halves(2000, 100)), false);
    EXPECT_LT(r.fitRatio(), 1);
    r.setStretch(false);
    EXPECT_EQ(r.fitRatio(), 1);
    r.setStretch(true);
    EXPECT_EQ(r.fitRatio(), 1);  // until the next picture

    EXPECT_FALSE(r.setPullMode(40000));
    EXPECT_EQ(r.pullMode(), 1);
    EXPECT_TRUE(r.setPullMode(2));
    EXPECT_EQ(r.pullMode(), 2);

    r.setBorderWidth(2.5);
    EXPECT_EQ(r.borderWidth(), 2);  // halves to even
    r.setBorderWidth(3.5);
    EXPECT_EQ(r.borderWidth(), 4);

    // Setting srcFname before a picture is shown only stores it.
    r.setSrcFname(QStringLiteral("/nowhere/x.png"));
    EXPECT_EQ(r.srcFname(), QStringLiteral("/nowhere/x.png"));
    EXPECT_FALSE(r.isLoaded());

    r.setCPRedius(22);
    r.setCPColor(0x123456);
    r.setCPAlpha(0.5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.ctlPoint(i)->radius(), 22);
        EXPECT_EQ(r.ctlPoint(i)->color(), 0x123456);
    }
    // The centre keeps its own look.
    EXPECT_EQ(r.ctlPoint(4)->color(), 0xFF00FF);
    EXPECT_EQ(r.ctlPoint(4)->alpha(), 0);
}

// Fit ratio, half sizes and centre radius: pull mode 2 leaves corners 1-3 where the fit put them.
TEST(ComposerGeometry, FitRatiosAndHalfSizes)
{
    struct Case {
        int w, h;
        bool stretch;
        double fit, hw, hh, radius;
    };
    const Case cases[] = {
        {500, 250, true, 0.5, 125, 62.5, 40},     // landscape, wider than the canvas
        {150, 300, true, 2.0 / 3, 50, 100, 40},   // portrait
        {60, 400, true, 0.5, 15, 100, 30},        // narrow: radius from its half width
        {250, 250, true, 0.8, 100, 100, 40},
        {500, 250, false, 1.0, 250, 125, 40},     // not fitted
    };
    for (const Case& c : cases) {
        Rig rig(250, 200);
        rig.engine.setPullMode(2);
        rig.engine.setStretch(c.stretch);
        rig.engine.init2(surfaceOf(halves(c.w, c.h)), false);
        ASSERT_TRUE(rig.engine.isLoaded()) << c.w;
        EXPECT_NEAR(rig.engine.fitRatio(), c.fit, 1e-12) << c.w << "x" << c.h;
        expectNear(rig.corner(2), QPointF(125 + c.hw, 100 + c.hh));
        expectNear(rig.corner(1), QPointF(125 + c.hw, 100 - c.hh));
        EXPECT_EQ(rig.engine.ctlPoint(4)->radius(), c.radius);
        EXPECT_NEAR(rig.engine.picDiagonal(), std::hypot(c.w, c.h), 1e-9);
    }
}

TEST(ComposerGeometry, TinyPictureFileIsEnlargedBeforeFitting)
{
    const QString file = coffrel::test::freshDir(QStringLiteral("tiny")) + QStringLiteral("t.png");
    ASSERT_TRUE(halves(20, 20).save(file));
    Rig rig(1000, 800);
    rig.engine.setPullMode(2);
    int w = 0, h = 0;
    QObject::connect(&rig.engine, &cImageResizer::reportSize, [&](qint32 a, qint32 b) {
        w = a;
        h = b;
    });
    rig.engine.init(&rig.canvas, PictureSource(file), QString());
    ASSERT_TRUE(rig.engine.isLoaded());
    EXPECT_EQ(w, 80);  // pictures under 48 pixels come four times larger
    EXPECT_EQ(h, 80);
    EXPECT_EQ(rig.engine.fitRatio(), 10);
    EXPECT_EQ(rig.engine.srcFname(), file);
    EXPECT_TRUE(rig.engine.picHasAlpha());
}

TEST(ComposerGeometry, InitPutsCornerZeroOnItsStoredPlace)
{
    Rig rig(800, 600);
    int justed = -1;
    QObject::connect(&rig.engine, &cImageResizer::positionJusted, [&](qint32 p) { justed = p; });
    rig.engine.init2(surfaceOf(halves(400, 300)), false);
    ASSERT_TRUE(rig.engine.isLoaded());
    expectNear(rig.corner(0), QPointF(30, 30));
    EXPECT_EQ(justed, 0);
    // The rectangle turned and scaled about the centre: opposite corners mirror through it.
    expectNear(rig.corner(2), QPointF(770, 570));
    const QPointF c(400, 300);
    EXPECT_NEAR(std::hypot(rig.corner(1).x() - c.x(), rig.corner(1).y() - c.y()),
                std::hypot(370.0, 270.0), 1e-9);
}

// The picture pane's canvas: a picture of another shape than the remembered diagonal spans it turned, and at
// first show it is shrunk about the centre until it is painted whole, frame included; the turn stays.
TEST(ComposerGeometry, FirstShowPaintsThePictureWholeInTheCanvas)
{
    const double W = 625, H = 473;
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{3000, 4000}, {4000, 3000}, {300, 300}, {120, 1000}, {1000, 120}};
    struct Frame {
        qint32 style, width;
        const char* name;
    };
    const Frame frames[] = {{0, 0, "none"}, {12, 20, "gradient"}, {CExtPicSrf::curveFrameStyle, 20, "curve"}};
    const QPointF turns[] = {{30, 30}, {312.5, 20}, {560, 60}};  // the remembered corner 0
    struct Case {
        Shape shape;
        Frame frame;
        QPointF corner0;
        double zoom;
    };
    std::vector<Case> cases;
    for (const Shape& s : shapes)
        for (const Frame& f : frames)
            for (const QPointF& t : turns)
                cases.push_back({s, f, t, 1.0});
    for (const Frame& f : frames)
        cases.push_back({{4000, 3000}, f, turns[0], 1.5});  // fits at its own zoom, not enlarged

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape.w << "x" << c.shape.h << " " << c.frame.name << " corner 0 at ("
                                        << c.corner0.x() << ", " << c.corner0.y() << ") zoom " << c.zoom);
        Rig rig(625, 473);
        rig.engine.border()->setStyle(c.frame.style);
        rig.engine.setBorderWidth(c.frame.width);
        rig.engine.setZoomRatio(c.zoom);
        rig.engine.absPositionTo(0, c.corner0.x(), c.corner0.y());
        rig.engine.resetControlPointsPos(true);
        rig.engine.init2(surfaceOf(halves(c.shape.w, c.shape.h)), false);
        ASSERT_TRUE(rig.engine.isLoaded());
        rig.engine.refresh(false);

        // The painted rectangle as the drawing left it: turned by currAngle about the centre, the framed picture
        // in currW0 x currH0 (the curve frame at its framed surface's size), times the zoom.
        double pw = rig.engine.currW0(), ph = rig.engine.currH0();
        if (c.frame.style == CExtPicSrf::curveFrameStyle) {
            const SurfacePtr framed = rig.engine.border()->currBorderSrf();
            ASSERT_TRUE(framed);
            pw = framed->width();
            ph = framed->height();
        }
        const QPointF centre = rig.corner(4);
        const double a = rig.engine.currAngle(), hx = pw / 2 * c.zoom, hy = ph / 2 * c.zoom;
        double gap = 1e9;  // the painted picture's nearest approach to an edge of the canvas
        for (const auto& [u, v] : {std::pair{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}}) {
            const double x = centre.x() + u * std::cos(a) - v * std::sin(a);
            const double y = centre.y() + u * std::sin(a) + v * std::cos(a);
            EXPECT_GE(x, -1e-6);
            EXPECT_LE(x, W + 1e-6);
            EXPECT_GE(y, -1e-6);
            EXPECT_LE(y, H + 1e-6);
            gap = std::min({gap, x, W - x, y, H - y});
        }
        const QPointF c0 = rig.corner(0);
        const bool moved = std::hypot(c0.x() - c.corner0.x(), c0.y() - c.corner0.y()) > 1e-9;
        if (moved) {
            EXPECT_LT(gap, 1.5);  // shrunk only as far as needed
            // Shrunk about the centre: corner 0 stays on its way to the remembered place.
            EXPECT_NEAR(std::atan2(c0.y() - centre.y(), c0.x() - centre.x()),
                        std::atan2(c.corner0.y() - centre.y(), c.corner0.x() - centre.x()), 1e-9);
        }
    }
}

// A picture that fits the canvas stays on the remembered diagonal, exactly.
TEST(ComposerGeometry, FirstShowLeavesAFittingPictureWhereItIs)
{
    Rig rig(625, 473);
    rig.engine.border()->setStyle(12);
    rig.engine.setBorderWidth(20);
    rig.engine.init2(surfaceOf(halves(4000, 3000)), false);
    ASSERT_TRUE(rig.engine.isLoaded());
    expectNear(rig.corner(0), QPointF(30, 30), 1e-9);
    expectNear(rig.corner(2), QPointF(595, 443), 1e-9);
}

TEST(ComposerGeometry, PositionToClampsToTheCanvas)
{
    struct Case {
        int pid;
        double x, y, wantX, wantY;
    };
    const Case cases[] = {
        {3, -20, 9999, 0, 600},
        {1, 900, -5, 800, 0},
        {2, std::nan(""), 300, 0, 300},
        {0, 800, 600, 800, 600},  // the limits themselves stay
    };
    for (const Case& c : cases) {
        Rig rig(800, 600);
        rig.engine.init2(surfaceOf(halves(400, 300)), false);
        double x = c.x, y = c.y;
        rig.engine.PositionTo(c.pid, x, y);
        EXPECT_EQ(x, c.wantX) << c.pid;
        EXPECT_EQ(y, c.wantY) << c.pid;
        expectNear(rig.corner(c.pid), QPointF(c.wantX, c.wantY), 1e-9);
    }
}

TEST(ComposerGeometry, ZoomStaysWithinItsRange)
{
    Rig rig(400, 300);
    rig.engine.init2(surfaceOf(halves(300, 400)), false);
    const double D = 500;
    rig.engine.zoom(-200);
    rig.engine.zoom(-200);
    EXPECT_EQ(rig.engine.picDiagonal(), D / 4);
    rig.engine.refresh(false);
    EXPECT_GT(rig.engine.currW0(), 0);
    EXPECT_TRUE(std::isfinite(rig.engine.currW0()));
    for (int i = 0; i < 3; ++i)
        rig.engine.zoom(+1000);
    EXPECT_EQ(rig.engine.picDiagonal(), 4 * D);
    rig.engine.zoom(-10);
    EXPECT_EQ(rig.engine.picDiagonal(), 4 * D - 10);
    // A positive step draws the picture smaller inside the same corners.
    const double before = rig.engine.currW0();
    rig.engine.zoom(+10);
    EXPECT_LT(rig.engine.currW0(), before);
}

TEST(ComposerPoints, CornerDragTurnsAndScalesAboutTheCentre)
{
    Rig rig(800, 600);
    rig.engine.init2(surfaceOf(halves(400, 300)), false);
    const QPointF c(400, 300);
    const QPointF c2 = rig.corner(2);
    int justed = -1;
    QObject::connect(&rig.engine, &cImageResizer::positionJusted, [&](qint32 p) { justed = p; });

    // Corner 2 to the other side of the centre: half a turn, same size.
    const QPointF before[4] = {rig.corner(0), rig.corner(1), rig.corner(2), rig.corner(3)};
    rig.drag(2, 2 * c.x() - c2.x(), 2 * c.y() - c2.y());
    EXPECT_EQ(justed, 2);
    for (int i = 0; i < 4; ++i)
        expectNear(rig.corner(i), 2 * c - before[i], 1e-6);
    rig.engine.refresh(false);
    EXPECT_NEAR(std::abs(rig.engine.currAngle() - std::atan2(before[1].y() - before[0].y(),
                                                             before[1].x() - before[0].x())),
                M_PI, 1e-6);

    // Twice the distance: every corner twice as far, angles kept.
    const QPointF now[4] = {rig.corner(0), rig.corner(1), rig.corner(2), rig.corner(3)};
    const QPointF d = rig.corner(1) - c;
    rig.drag(1, c.x() + 2 * d.x(), c.y() + 2 * d.y());
    for (int i = 0; i < 4; ++i)
        expectNear(rig.corner(i), c + 2 * (now[i] - c), 1e-6);
    // The dragged corner's place is stored.
    EXPECT_FLOAT_EQ(rig.engine.params().points[1].x, float(c.x() + 2 * d.x()));
}

TEST(ComposerPoints, HeldPointCutsTheOpacityUntilAPlainMove)
{
    Rig rig(800, 600);
    rig.engine.init2(surfaceOf(halves(400, 300)), false);
    cControlPoint* p = rig.engine.ctlPoint(1);
    rig.canvas.controlPoints()->press(p);
    rig.canvas.controlPoints()->dragTo(p, 700, 100);
    EXPECT_DOUBLE_EQ(rig.engine.dragAlphaCut(), 0.3);
    rig.canvas.controlPoints()->release();
    double x = 710, y = 90;
    rig.engine.PositionTo(1, x, y);
    EXPECT_EQ(rig.engine.dragAlphaCut(), 0);
    // A drag with the mouse: faded while held, whole again once the button is let go.
    double heldCut = -1;
    QObject::connect(&rig.engine, &cImageResizer::positionJusted, [&](qint32) { heldCut = rig.engine.dragAlphaCut(); });
    rig.drag(2, 600, 500);
    EXPECT_DOUBLE_EQ(heldCut, 0.3);
    EXPECT_EQ(rig.engine.dragAlphaCut(), 0);
}

TEST(ComposerPoints, CentreDragMovesThePicture)
{
    Rig rig(800, 600);
    rig.engine.init2(surfaceOf(halves(400, 300)), false);
    const QPointF before = rig.corner(0);
    double dx = 0, dy = 0;
    int justed = -1;
    QObject::connect(&rig.engine, &cImageResizer::centerNewDelta, [&](double a, double b) {
        dx = a;
        dy = b;
    });
    QObject::connect(&rig.engine, &cImageResizer::positionJusted, [&](qint32 p) { justed = p; });
    rig.drag(4, 450, 280);
    EXPECT_EQ(dx, 50);
    EXPECT_EQ(dy, -20);
    EXPECT_EQ(justed, 4);
    expectNear(rig.corner(0), before + QPointF(50, -20));
    EXPECT_EQ(rig.engine.params().points[4].x, 450);

    // Pull mode 2: the centre moves alone, the events still come.
    rig.engine.setPullMode(2);
    const QPointF c0 = rig.corner(0);
    dx = 0;
    justed = -1;
    rig.drag(4, 400, 300);
    EXPECT_EQ(dx, -50);
    EXPECT_EQ(justed, 4);
    expectNear(rig.corner(0), c0);
}

TEST(ComposerPoints, PullModeTwoMovesOneCorner)
{
    Rig rig(800, 600);
    rig.engine.setPullMode(2);
    rig.engine.init2(surfaceOf(halves(400, 300)), false);
    const QPointF c1 = rig.corner(1), c2 = rig.corner(2), c3 = rig.corner(3);
    int justed = -1;
    QPointF atEvent;
    QObject::connect(&rig.engine, &cImageResizer::positionJusted, [&](qint32 p) {
        justed = p;
        atEvent = rig.corner(0);  // an owner redrawing here sees the new place
    });
    rig.drag(0, 120, 90);
    EXPECT_EQ(justed, 0);
    expectNear(atEvent, QPointF(120, 90));
    expectNear(rig.corner(0), QPointF(120, 90));
    expectNear(rig.corner(1), c1);
    expectNear(rig.corner(2), c2);
    expectNear(rig.corner(3), c3);
}

// The corner that keeps a parallelogram, for every dragged corner, on an upright picture (vertical edges, where
// a slope rule divides by zero) and on a turned one.
TEST(ComposerPoints, FixSizeKeepsAParallelogram)
{
    for (bool turned : {false, true}) {
        for (int n = 0; n < 4; ++n) {
            Rig rig(800, 600);
            rig.showUpright(surfaceOf(halves(400, 300)));
            if (turned)
                rig.engine.AdjustDependentControlPoints(1, 0.4);
            rig.engine.setFixSize(true);
            const QPointF target = rig.corner(n) + QPointF(23, -17);
            rig.drag(n, target.x(), target.y());
            coffrel::Corners q{rig.corner(0), rig.corner(1), rig.corner(2), rig.corner(3)};
            expectNear(q[size_t(n)], target);
            expectNear(q[3], q[0] + q[2] - q[1], 1e-9);
            expectNear(rig.corner(4), coffrel::cornersMean(q), 1e-9);
            const int recomputed = (n == 0 || n == 2) ? 3 : 0;
            EXPECT_FLOAT_EQ(rig.engine.params().points[size_t(recomputed)].x, float(q[size_t(recomputed)].x()))
                << "turned " << turned << " corner " << n;
            EXPECT_FLOAT_EQ(rig.engine.params().points[4].y, float(rig.corner(4).y()));
        }
    }
}

TEST(ComposerPoints, ParallelogramCornerTable)
{
    struct Case {
        coffrel::Corners in;
        int dragged;
        QPointF want;
    };
    const Case cases[] = {
        {{QPointF(0, 0), QPointF(10, 0), QPointF(10, 5), QPointF(0, 5)}, 0, QPointF(0, 5)},
        {{QPointF(2, 1), QPointF(10, 0), QPointF(10, 5), QPointF(0, 5)}, 0, QPointF(2, 6)},
        {{QPointF(0, 0), QPointF(10, 0), QPointF(10, 5), QPointF(0, 9)}, 3, QPointF(0, 4)},  // corner 0 recomputed
        {{QPointF(0, 0), QPointF(10, 0), QPointF(10, 5), QPointF(0, 5)}, 7, QPointF(0, 5)},  // no such corner
    };
    for (const Case& c : cases) {
        coffrel::Corners q = c.in;
        const int k = coffrel::keepParallelogram(q, c.dragged);
        if (k < 0) {
            EXPECT_EQ(q, c.in);
            continue;
        }
        expectNear(q[size_t(k)], c.want);
    }
}

TEST(ComposerPoints, ReactionsWaitForAPicture)
{
    Rig rig(800, 600);
    const QPointF c1 = rig.corner(1);
    rig.engine.AdjustDependentControlPoints(2, 1);
    expectNear(rig.corner(1), c1);
    int justed = -1;
    QObject::connect(&rig.engine, &cImageResizer::positionJusted, [&](qint32 p) { justed = p; });
    rig.drag(2, 100, 100);
    EXPECT_EQ(justed, 2);  // the corner event comes in every state
    expectNear(rig.corner(1), c1);
    EXPECT_FALSE(rig.engine.pointInRRight(600, 300));
    // A reaction on the centre itself cannot scale: nothing moves.
    rig.engine.init2(surfaceOf(halves(400, 300)), false);
    const QPointF c0 = rig.corner(0);
    rig.engine.ReactToOuterPointChange(rig.engine.ctlPoint(4), 10, 10);
    expectNear(rig.corner(0), c0);
    // Nor does a corner sent onto the centre: the picture would shrink to a point for good.
    rig.engine.ReactToOuterPointChange(rig.engine.ctlPoint(1), rig.corner(4).x(), rig.corner(4).y());
    expectNear(rig.corner(0), c0);
}

TEST(ComposerPoints, CoordinatesOnThePicturesAxes)
{
    Rig rig(800, 600);
    rig.showUpright(surfaceOf(halves(400, 300)));
    rig.engine.setBorderWidth(0);
    rig.engine.refresh(false);
    double x = 500, y = 350;
    rig.engine.DeviceToUserPoint(x, y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);
    // The picture spans 800 x 600: the right turning zone lies between 200 and 400 from the centre.
    EXPECT_TRUE(rig.engine.pointInRRight(700, 300));
    EXPECT_FALSE(rig.engine.pointInRRight(500, 300));
    EXPECT_TRUE(rig.engine.pointInLLeft(100, 300));
    EXPECT_FALSE(rig.engine.pointInLLeft(700, 300));
    double vx = 1, vy = 0;
    rig.engine.setZoomRatio(2);
    rig.engine.NewCoord(vx, vy);
    EXPECT_NEAR(vx, 2, 1e-12);
    EXPECT_NEAR(vy, 0, 1e-12);
    EXPECT_NEAR(rig.engine.lenBy(2, 0, 10, 0), 420, 1e-12);
}

TEST(ComposerPoints, AbsPositionToMakesAMissingPoint)
{
    Rig rig(800, 600);
    rig.engine.createControlPoints(true);  // corners removed, centre kept
    EXPECT_EQ(rig.engine.ctlPoint(2), nullptr);
    EXPECT_NE(rig.engine.ctlPoint(4), nullptr);
    rig.engine.absPositionTo(2, 55, 66);
    cControlPoint* p = rig.engine.ctlPoint(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x(), 55);
    EXPECT_EQ(p->color(), 0xFF00);
    EXPECT_EQ(p->radius(), 10);
    EXPECT_EQ(p->alpha(), 0.25);
}
