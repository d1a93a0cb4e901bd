// The Ken Burns show: one picture's motion and painting, and the show list's ring, ticks, switches and frames
// over pictures of a real library.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "LibraryFixture.h"
#include "TestClock.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/cKenBurnsImage.h"
#include "pictures/cKenBurnsList.h"

namespace {

QByteArray png(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    // A mark in the top-left quarter, so moves and zooms show.
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 4; ++x)
            img.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

TEST(KenBurnsImage, MovesThroughItsTwoPhasesAndEndsNeutral)
{
    cKenBurnsImage im;
    im.init(png(40, 30, Qt::red), QStringLiteral("a"), 2.0, 0.2, 0.4, 2.0, 0.6, 0.8, 3.0);
    ASSERT_TRUE(im.srface());
    EXPECT_DOUBLE_EQ(im.centerx(), 0.2);
    EXPECT_DOUBLE_EQ(im.cenZoom(), 2.0);
    struct Case {
        double t, x, y, z;
    };
    // The position comes from the time before the step: each row steps to t, then one more step reads it.
    for (const Case& c : {Case{1.0, 0.4, 0.6, 2.5}, Case{2.0, 0.6, 0.8, 3.0}, Case{3.0, 0.55, 0.65, 2.0},
                          Case{4.0, 0.5, 0.5, 1.0}, Case{9.0, 0.5, 0.5, 1.0}}) {
        im.ResetAnimation();
        im.NextAnimationStep(c.t);
        im.NextAnimationStep(0);
        EXPECT_NEAR(im.centerx(), c.x, 1e-12) << c.t;
        EXPECT_NEAR(im.centery(), c.y, 1e-12) << c.t;
        EXPECT_NEAR(im.cenZoom(), c.z, 1e-12) << c.t;
    }
    im.ResetAnimation();
    im.NextAnimationStep(4.05);
    EXPECT_FALSE(im.AnimationFinished());
    im.NextAnimationStep(1e-9);
    EXPECT_TRUE(im.AnimationFinished());
}

TEST(KenBurnsImage, AtZoomOneThePictureStaysCentredWhereverItsCentreIs)
{
    const auto render = [](double x, double y, double z) {
        cKenBurnsImage im;
        im.init(png(40, 40, Qt::blue), QString(), 1, 0, 0, 1, 0, 0, 1);
        im.setAnimation(x, y, z);
        SurfacePtr dst = cCairoSurface::create(40, 40);
        im.RenderMeTo(dst->createContext(), 40, 40, 1.0);
        return dst->image().copy();
    };
    EXPECT_EQ(render(0.1, 0.9, 1), render(0.7, 0.2, 1));
    // Zoom 2 on the centre: the middle half fills the destination, the white mark (top-left quarter) is gone.
    const QImage z2 = render(0.5, 0.5, 2);
    EXPECT_EQ(QColor(z2.pixel(2, 2)).blue(), 255);
    EXPECT_EQ(QColor(z2.pixel(2, 2)).red(), 0);
    EXPECT_EQ(QColor(render(0.5, 0.5, 1).pixel(2, 2)), QColor(Qt::white));
}

TEST(KenBurnsImage, StripPicturesFitTheirLongerSideAndStepAFixedLength)
{
    cKenBurnsImage wide, tall;
    wide.Init13(1600, 900, png(1200, 800, Qt::red), QString(), 3.5, 0, 0, 0, 0, 0, 0);
    tall.Init13(1600, 900, png(800, 1200, Qt::red), QString(), 3.5, 0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(wide.cenZoom() * 1200, 1600, 1e-9);
    EXPECT_NEAR(tall.cenZoom() * tall.srface()->height(), 1600, 1e-9);
    wide.setAnimation13(QStringLiteral("x"), 10, 99);
    EXPECT_DOUBLE_EQ(wide.centery(), 0);
    wide.NextAnimationStep13(0.5, QStringLiteral("x"));
    EXPECT_NEAR(wide.centerx(), 10 + 2 + 5 / 3.7, 1e-12);
    wide.setAnimation13(QString(), 3, 4);
    EXPECT_DOUBLE_EQ(wide.centery(), 4);
    wide.setAnimation13(QStringLiteral("x"), 1600, 0);
    EXPECT_TRUE(wide.AnimationFinished13(QStringLiteral("x")));
    EXPECT_FALSE(wide.AnimationFinished13(QStringLiteral("z")));
}

// A library of n pictures in one category (ids 11 …) and a canvas for the show.
struct ShowRig {
    explicit ShowRig(int n, const char* name = "kb")
        : lib(QString::fromLatin1(name))
    {
        lib.add(2, 1, QStringLiteral("相册"), true);
        for (int i = 0; i < n; ++i)
            lib.add(11 + i, 2, QStringLiteral("p%1").arg(i + 1), false, png(64, 48, QColor::fromHsv(i * 50, 200, 200)),
                    QStringLiteral("png"));
        for (int i = 0; i < n; ++i)
            ids.append(11 + i);
        canvas.resize(160, 120);
        list.setCbook(&canvas, &lib.book, ids);
    }
    coffrel::test::TestLibrary lib;
    QList<qint32> ids;
    ucCanvasModel canvas;
    cKenBurnsList list;
};

TEST(KenBurnsList, SequentialOrderRunsRoundTheListAndAnnouncesEachNewPicture)
{
    ShowRig r(5);
    ASSERT_TRUE(r.list.InitMainSurface(160, 120, true, PictureSource()));
    QList<qint32> entered;
    QObject::connect(&r.list, &cKenBurnsList::currBid, [&](qint32 id) { entered.append(id); });
    ASSERT_NE(r.list.item(2), nullptr);  // the first use fills the ring: previous 5, current 1, next 2
    EXPECT_EQ(r.list.item(1)->Caption, QStringLiteral("p5"));
    EXPECT_EQ(r.list.item(2)->Caption, QStringLiteral("p1"));
    EXPECT_EQ(entered.count(), 0);
    QStringList current;
    for (int i = 0; i < 6; ++i) {
        r.list.SwitchToNextImage();
        current << r.list.item(2)->Caption;
    }
    EXPECT_EQ(current, (QStringList{"p2", "p3", "p4", "p5", "p1", "p2"}));
    ASSERT_GE(entered.count(), 1);
    EXPECT_EQ(entered.first(), 13);  // picture 3 enters position 3 at the first switch
}

TEST(KenBurnsList, OneOrTwoPicturesFillTheRingAsTheOrderSays)
{
    ShowRig one(1, "kb1");
    one.list.InitMainSurface(160, 120, true, PictureSource());
    ASSERT_NE(one.list.item(3), nullptr);
    EXPECT_EQ(one.list.ringSize(), 3);
    ShowRig two(2, "kb2");
    two.list.InitMainSurface(160, 120, true, PictureSource());
    EXPECT_EQ(two.list.item(1)->Caption, QStringLiteral("p2"));
    EXPECT_EQ(two.list.item(2)->Caption, QStringLiteral("p1"));
    EXPECT_EQ(two.list.item(3)->Caption, QStringLiteral("p2"));
    two.list.SwitchToNextImage();
    EXPECT_EQ(two.list.item(2)->Caption, QStringLiteral("p2"));
    two.list.SwitchToNextImage();
    EXPECT_EQ(two.list.item(2)->Caption, QStringLiteral("p1"));
}

TEST(KenBurnsList, SpeedAndModeStayInTheirRanges)
{
    cKenBurnsList l;
    l.setAnimSec(9.8);
    l.manimSec_add();
    EXPECT_DOUBLE_EQ(l.animSec(), 10);
    l.setAnimSec(0.3);
    l.manimSec_dec();
    EXPECT_DOUBLE_EQ(l.animSec(), 0.1);
    l.setShowMode(5);
    l.showModeLoop();
    EXPECT_EQ(l.showMode(), 6);
    l.showModeLoop();
    EXPECT_EQ(l.showMode(), 0);
}

TEST(KenBurnsList, ModeThreeFadesTheCurrentPictureInAndTheTickEndsWithItsMotion)
{
    ShowRig r(3, "kb3");
    r.list.setShowMode(3);
    r.list.setAnimSec(1.0);
    r.list.InitMainSurface(160, 120, true, PictureSource());
    r.list.SwitchToNextImage();
    EXPECT_DOUBLE_EQ(r.list.alpha(2), 0.3);
    int ticks = 0;
    while (r.list.alpha(2) < 1 && ticks < 100) {
        ASSERT_TRUE(r.list.TimerTrigger(0.01));
        ++ticks;
    }
    EXPECT_EQ(ticks, 47);
    EXPECT_NEAR(r.list.alpha(2), 1.005, 1e-9);
    // Past two motions and the margin the current picture is done: the host switches.
    bool running = true;
    for (int i = 0; i < 300 && running; ++i)
        running = r.list.TimerTrigger(0.01);
    EXPECT_FALSE(running);
}

TEST(KenBurnsList, AnEmptyListDrawsNothingAndAFrameReachesTheCanvas)
{
    cKenBurnsList empty;
    ucCanvasModel canvas;
    canvas.resize(80, 60);
    empty.setCbook(&canvas, nullptr, {});
    ASSERT_TRUE(empty.InitMainSurface(80, 60, false, PictureSource()));
    empty.mainSurface()->clear(0x00FF00, 1.0);
    EXPECT_FALSE(empty.TimerTrigger(0.1));
    empty.RenderCurrentState();
    EXPECT_EQ(QColor(empty.mainSurface()->image().pixel(5, 5)), QColor(Qt::green));

    ShowRig r(3, "kb4");
    r.list.setShowMode(0);
    ASSERT_TRUE(r.list.InitMainSurface(160, 120, true, PictureSource()));
    ASSERT_TRUE(r.list.TimerTrigger(0.02));
    r.list.RenderCurrentState();
    r.list.refresh(true);
    // The frame lies on the canvas's top layer as the show composed it, pictures and caption box drawn.
    SurfacePtr top = r.canvas.layerSurface(ucCanvasModel::SpareLayer);
    ASSERT_TRUE(top);
    const QImage frame = r.list.mainSurface()->image();
    EXPECT_EQ(top->image(), frame);
    bool drawn = false;
    for (int y = 0; y < frame.height() && !drawn; ++y)
        for (int x = 0; x < frame.width() && !drawn; ++x)
            drawn = qAlpha(frame.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
}

}  // namespace
