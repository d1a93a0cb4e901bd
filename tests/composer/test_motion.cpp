// Motion modes: one step per call, their step sizes, starting values and reversals.
#include "ComposerFixture.h"

using namespace composertest;

namespace {
// A 400 x 300 canvas by default, holding a 100 x 50 picture with no border, so the expected
// positions and lengths below follow from the picture's own size.
struct MotionRig : Rig {
    explicit MotionRig(int W = 400, int H = 300) : Rig(W, H)
    {
        engine.setBorderWidth(0);
        showUpright(surfaceOf(halves(100, 50)));
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.RenderCurrentState();
    }
};
}  // namespace

TEST(ComposerMotion, SpinTurnsByItsStep)
{
    MotionRig rig;
    rig.engine.setShowMode(3);
    rig.steps(1);
    // The step is 10 / 600 + 0.009 = 0.0256667, the same formula as in the check at speed 70. It
    // is written as a float widened to double, because a double literal would differ in the later
    // digits.
    EXPECT_NEAR(rig.engine.currAngle(), double(0.0256667f), 1e-7);
    rig.steps(9);
    EXPECT_NEAR(rig.engine.currAngle(), 10 * double(0.0256667f), 1e-6);
    // A faster speed turns faster.
    rig.engine.setLoopSpeed(70);
    // Taken after the speed change, so the ten slower steps drop out of the difference.
    const double before = rig.engine.currAngle();
    rig.steps(1);
    EXPECT_NEAR(rig.engine.currAngle() - before, double(float(70.0 / 600 + 0.009)), 1e-7);
}

TEST(ComposerMotion, WanderMovesItsTargetAndTurnsRound)
{
    MotionRig rig(150, 300);
    rig.engine.setShowMode(1);
    const QPointF start = rig.corner(0);
    const PictureParams stored = rig.engine.params();
    rig.steps(1);
    EXPECT_NEAR(rig.corner(0).x(), start.x() + 3, 1e-9);
    EXPECT_NEAR(rig.corner(0).y(), start.y() + double(2.9f), 1e-6);
    EXPECT_EQ(rig.engine.params().points, stored.points);  // the record is not updated
    // It turns round past 0.9 W (135) and comes back.
    double maxX = 0;
    // 60 further steps of 3 would cover 180 pixels if nothing turned, enough to pass 135 on this
    // narrow canvas.
    for (int i = 0; i < 60; ++i) {
        rig.steps(1);
        maxX = std::max(maxX, rig.corner(0).x());
    }
    EXPECT_GT(maxX, 135);
    // The turn comes only after the limit is passed, so the overshoot is at most one step: 135 + 3
    // = 138.
    EXPECT_LE(maxX, 138 + 1e-9);
    EXPECT_LT(rig.corner(0).x(), maxX);
}

TEST(ComposerMotion, PulseGrowsFirstThenTurnsRound)
{
    MotionRig rig;
    rig.engine.setShowMode(2);
    const double D0 = std::hypot(100.0, 50.0);
    rig.steps(1);
    // The first step shortens the diagonal: 111.80 - 8.33 = 103.47.
    EXPECT_NEAR(rig.engine.picDiagonal(), D0 - double(float(10.0 / 3 + 5)), 1e-9);
    double least = D0;
    // At 8.33 a step, half the diagonal (55.9) is passed on the seventh step, which leaves the
    // rest of the loop for the turn.
    for (int i = 0; i < 20; ++i) {
        rig.steps(1);
        least = std::min(least, rig.engine.picDiagonal());
    }
    EXPECT_LT(least, D0 / 2);
    EXPECT_GT(rig.engine.picDiagonal(), least);  // growing again
}

TEST(ComposerMotion, DriftsMoveTheCentre)
{
    struct Case {
        int mode;
        double dx, dy;
    };
    for (const Case& c : {Case{4, 3, 0}, Case{5, 0, 3}, Case{6, 3, 2}}) {
        // A new rig for each mode, so that one mode's shift does not add to the next.
        MotionRig rig;
        rig.engine.setShowMode(qint16(c.mode));
        const QPointF centre = rig.corner(4), c0 = rig.corner(0);
        rig.steps(1);
        EXPECT_NEAR(rig.corner(4).x() - centre.x(), c.dx, 1e-9) << c.mode;
        EXPECT_NEAR(rig.corner(4).y() - centre.y(), c.dy, 1e-9) << c.mode;
        EXPECT_EQ(rig.corner(0), c0) << c.mode;  // the corners stay
    }
    // Pull mode 2: the centre moves, the drawn quad does not.
    MotionRig rig;
    rig.engine.setPullMode(2);
    rig.engine.refresh(false);
    // The deep copy keeps its own pixels, so later drawing on the surface cannot change the image
    // compared against.
    const QImage before = rig.canvas.baseSurface()->image().copy();
    rig.engine.setShowMode(4);
    rig.steps(3);
    EXPECT_EQ(rig.canvas.baseSurface()->image(), before);
}

TEST(ComposerMotion, EdgeSlidesKeepTheEdgeLength)
{
    MotionRig rig;
    rig.engine.setShowMode(7);
    const double width = rig.corner(1).x() - rig.corner(0).x();
    const double y1 = rig.corner(1).y();
    rig.steps(5);
    EXPECT_NEAR(rig.corner(1).x() - rig.corner(0).x(), width, 1e-9);
    EXPECT_NEAR(rig.corner(0).x(), 15, 1e-9);  // started at 0: five steps of 3
    EXPECT_EQ(rig.corner(1).y(), y1);
    rig.engine.setShowMode(8);
    // Measured after the mode 7 steps, since the same rig goes on from where they left it.
    const double height = rig.corner(3).y() - rig.corner(0).y();
    rig.steps(2);
    EXPECT_NEAR(rig.corner(3).y() - rig.corner(0).y(), height, 1e-9);
}

TEST(ComposerMotion, ModesThatDoNotDrawAndStopping)
{
    MotionRig rig;
    rig.engine.refresh(false);
    ContextPtr base = rig.canvas.baseContext();
    base->setSourceColor(0x00FF00);
    // Opaque green covers the drawn picture, so a mode that draws would show at pixel (1, 1). It
    // is painted once for all four modes, so a mark left by one also fails those after it.
    base->paint();
    for (qint16 mode : {qint16(9), qint16(10), qint16(999), qint16(0)}) {
        rig.engine.setShowMode(mode);
        rig.steps(3);
        EXPECT_EQ(px(rig.canvas.baseSurface(), 1, 1), 0xFF00FF00u) << mode;
    }
    // Before a picture is prepared nothing happens.
    Rig empty(400, 300);
    empty.engine.setShowMode(3);
    const QPointF c1 = empty.corner(1);
    empty.engine.RenderCurrentState();
    EXPECT_EQ(empty.corner(1), c1);
}

TEST(ComposerMotion, FadeKeepsItsCutAfterStopping)
{
    MotionRig rig;
    rig.engine.setShowMode(11);
    rig.steps(10);
    const double cut = rig.engine.dragAlphaCut();
    // The cut must be above zero here, or the checks that it is kept would prove nothing.
    EXPECT_NEAR(cut, 10 * double(0.0256667f), 1e-5);
    rig.engine.setShowMode(999);
    rig.steps(2);
    EXPECT_EQ(rig.engine.dragAlphaCut(), cut);
    // Not a held point's cut: letting go of a drag keeps it, a plain move clears it.
    rig.canvas.mouseRelease(1, 0, 0, 0);
    EXPECT_EQ(rig.engine.dragAlphaCut(), cut);
    double x = rig.corner(1).x(), y = rig.corner(1).y() + 1;
    rig.engine.PositionTo(1, x, y);
    EXPECT_EQ(rig.engine.dragAlphaCut(), 0);
}
