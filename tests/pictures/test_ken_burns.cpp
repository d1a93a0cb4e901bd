// The Ken Burns show: one picture's motion and painting, and the show list's ring, ticks, switches and frames
// over pictures of a real library.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>

#include "LibraryFixture.h"
#include "TestClock.h"
#include "drawing/pixels/SurfaceBands.h"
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

// The motion of both phases as a table: the position a step reads is the one for the time before it.
TEST(KenBurnsImage, MotionFormulasAsATable)
{
    struct Row {
        double A, t, x, y, z;
        bool finished;
    };
    // Start (0.2, 0.4, 2.0), end of the first phase (0.6, 0.8, 3.0), then back to (0.5, 0.5, 1.0).
    const Row rows[] = {
        {2.0, 0.0, 0.2, 0.4, 2.0, false},   {2.0, 0.5, 0.3, 0.5, 2.25, false}, {2.0, 2.0, 0.6, 0.8, 3.0, false},
        {2.0, 2.5, 0.575, 0.725, 2.5, false}, {2.0, 4.0, 0.5, 0.5, 1.0, false}, {2.0, 4.05, 0.5, 0.5, 1.0, false},
        {2.0, 7.0, 0.5, 0.5, 1.0, true},    {0.1, 0.05, 0.4, 0.6, 2.5, false},
        // A motion of no length is at its end at once and its run ends like any other.
        {0.0, 0.0, 0.6, 0.8, 3.0, false},   {0.0, 0.06, 0.5, 0.5, 1.0, true},
    };
    for (const Row& r : rows) {
        cKenBurnsImage im;
        im.init(png(40, 30, Qt::red), QStringLiteral("a"), r.A, 0.2, 0.4, 2.0, 0.6, 0.8, 3.0);
        ASSERT_TRUE(im.srface());
        im.NextAnimationStep(r.t);  // reads t = 0, moves the time to r.t
        im.NextAnimationStep(0);    // reads r.t
        EXPECT_NEAR(im.centerx(), r.x, 1e-12) << r.A << " " << r.t;
        EXPECT_NEAR(im.centery(), r.y, 1e-12) << r.A << " " << r.t;
        EXPECT_NEAR(im.cenZoom(), r.z, 1e-12) << r.A << " " << r.t;
        EXPECT_EQ(im.AnimationFinished(), r.finished) << r.A << " " << r.t;
    }
    // copyData takes the caption and the six motion values, not the time, the seconds or the surface.
    cKenBurnsImage from, to;
    from.init(png(8, 8, Qt::red), QStringLiteral("from"), 9, 0.1, 0.2, 1.3, 0.4, 0.5, 1.6);
    to.init(png(4, 4, Qt::blue), QStringLiteral("to"), 2, 0, 0, 1, 0, 0, 1);
    to.copyData(from);
    EXPECT_EQ(to.Caption, QStringLiteral("from"));
    EXPECT_DOUBLE_EQ(to.ZoomPerc2, 1.6);
    EXPECT_DOUBLE_EQ(to.AnimSeconds, 2);
    EXPECT_EQ(to.srface()->width(), 4);
}

// The strip formulas as tables: the fitted zoom, the step per tick, the end tests and the painted rectangle.
TEST(KenBurnsImage, StripFormulasAsTables)
{
    struct Fit {
        int w, h;
        double zoomedW, zoomedH;
    };
    // The longer side goes to the destination's width (1600), whatever the destination's height (900).
    for (const Fit& f : {Fit{1200, 800, 1600, 1066.67}, Fit{800, 1200, 1066.67, 1600}, Fit{400, 100, 1600, 400},
                         Fit{3200, 1800, 1600, 900}}) {
        cKenBurnsImage im;
        im.Init13(1600, 900, png(f.w, f.h, Qt::red), QString(), 3.5, 0, 0, 0, 0, 0, 0);
        EXPECT_NEAR(im.zmWidth(), f.zoomedW, 1.0) << f.w << "x" << f.h;
        EXPECT_NEAR(im.zmHeight(), f.zoomedH, 1.0) << f.w << "x" << f.h;
    }
    struct Step {
        double A;
        const char* letter;
        double dx, dy;
    };
    for (const Step& st : {Step{3.5, "x", 2 + 5 / 3.7, 0}, Step{10, "y", 0, 2 + 5 / 10.2},
                           Step{3.5, "", 2 + 5 / 3.7, 2 + 5 / 3.7}, Step{0, "x", 27, 0}}) {
        cKenBurnsImage im;
        im.Init13(160, 90, png(16, 9, Qt::red), QString(), st.A, 0, 0, 0, 0, 0, 0);
        im.setAnimation13(QString(), 5, 7);
        for (double delta : {0.001, 0.5})  // the step does not depend on the time
            im.NextAnimationStep13(delta, QString::fromLatin1(st.letter));
        EXPECT_NEAR(im.centerx(), 5 + 2 * st.dx, 1e-12) << st.A << st.letter;
        EXPECT_NEAR(im.centery(), 7 + 2 * st.dy, 1e-12) << st.A << st.letter;
        EXPECT_NEAR(im.animTime(), 0.501, 1e-12);
    }
    struct End {
        double x, y;
        const char* letter;
        bool finished;
    };
    for (const End& e : {End{160, 0, "x", true}, End{159.9, 0, "x", false}, End{0, 90, "y", true},
                         End{0, 89, "y", false}, End{0, 5, "x1", true}, End{1, 5, "x1", false}, End{5, -1, "y1", true},
                         End{5, 1, "y1", false}, End{1e9, 1e9, "z", false}}) {
        cKenBurnsImage im;
        im.Init13(160, 90, png(16, 9, Qt::red), QString(), 3.5, 0, 0, 0, 0, 0, 0);
        im.setAnimation13(QString(), e.x, e.y);
        EXPECT_EQ(im.AnimationFinished13(QString::fromLatin1(e.letter)), e.finished) << e.letter << " " << e.x;
    }
    // The rectangle a strip picture paints: as tall as the destination across, as wide as it downwards.
    struct Rect {
        const char* letter;
        QRect painted;
    };
    for (const Rect& r : {Rect{"x", QRect(20, 0, 50, 60)}, Rect{"y", QRect(0, 10, 100, 25)},
                          Rect{"", QRect(20, 10, 50, 25)}}) {
        cKenBurnsImage im;
        im.Init13(100, 60, png(40, 20, Qt::red), QString(), 3.5, 0, 0, 0, 0, 0, 0);
        im.setCenZoom(1.25);
        im.setAnimation13(QString(), 20, 10);
        SurfacePtr dst = cCairoSurface::create(100, 60);
        im.RenderMeTo13(QString::fromLatin1(r.letter), dst->createContext(), 100, 60, 1.0);
        const QImage img = dst->image();
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 128)
                    box |= QRect(x, y, 1, 1);
        EXPECT_EQ(box, r.painted) << r.letter;
    }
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

TEST(KenBurnsList, AFrameIsTheSameOnAnyNumberOfThreadsAndWithinRoundingOfOnePaintOverTheWhole)
{
    // Pictures enlarged several times over a frame of 12 bands, in every Ken Burns mode, with and without a
    // picture behind them; the frame is painted in bands of rows on the pool's threads.
    QImage backPicture(90, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            backPicture.setPixel(x, y, qRgb(x * 2, y * 4, (x * y) % 256));
    for (qint16 mode = 0; mode <= 4; ++mode)
        for (bool behind : {false, true}) {
            ShowRig r(3, "kbbands");
            r.list.setShowMode(mode);
            ASSERT_TRUE(r.list.InitMainSurface(480, 470, true,
                                               behind ? cCairoSurface::fromImage(backPicture) : SurfacePtr()));
            for (int tick = 0; tick < 5; ++tick)
                ASSERT_TRUE(r.list.TimerTrigger(0.05));
            coffrel::spx::setBandThreads(1);
            r.list.RenderCurrentState();
            const QImage oneThread = r.list.mainSurface()->image().copy();
            coffrel::spx::setBandThreads(0);
            r.list.RenderCurrentState();
            EXPECT_EQ(r.list.mainSurface()->image(), oneThread) << mode << behind;
            if (mode != 0 || behind)
                continue;
            // The first mode's two pictures painted once each over the whole frame: the same but where the
            // caption box lies, within rounding.
            SurfacePtr whole = cCairoSurface::create(480, 470);
            for (int pos : {1, 2})
                r.list.item(pos)->RenderMeTo(whole->createContext(), 480, 470, r.list.alpha(pos));
            const QImage a = whole->image();
            int most = 0, differing = 0;
            for (int y = 0; y < 470; ++y)
                for (int x = 0; x < 480; ++x) {
                    if (y >= 470 - 32 && x >= 240 - 102 && x < 240 + 82)
                        continue;  // the caption box
                    const QRgb p = a.pixel(x, y), q = oneThread.pixel(x, y);
                    differing += p != q;
                    most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                }
            EXPECT_LE(most, 3);
            EXPECT_LT(differing, 480 * 470 / 20);
        }
}

// Runs a show as a host does for `ticks` frames of dt seconds: True draws and shows the frame, False switches.
struct ShowRun {
    QStringList messages;
    int switches = 0, frames = 0, drawnFrames = 0;
};
ShowRun runShow(cKenBurnsList& list, int ticks, double dt)
{
    ShowRun run;
    QObject::connect(&list, &cKenBurnsList::showmsg, &list, [&](const QString& m) { run.messages << m; });
    for (int i = 0; i < ticks; ++i) {
        if (list.TimerTrigger(dt)) {
            list.RenderCurrentState();
            ++run.frames;
            // Drawn above the caption box (which ends 30 pixels above the bottom): a picture is on show.
            const QImage f = list.mainSurface()->image();
            int drawn = 0;
            for (int y = 0; y < f.height() - 30; y += 4)
                for (int x = 0; x < f.width(); x += 4)
                    drawn += qAlpha(f.pixel(x, y)) > 0;
            if (drawn > 20)
                ++run.drawnFrames;
        } else {
            list.SwitchToNextImage();
            ++run.switches;
        }
    }
    QObject::disconnect(&list, &cKenBurnsList::showmsg, &list, nullptr);
    return run;
}

// Every mode over one or two pictures, in either order: the ring is whole, the show draws, nothing fails, and the
// strips lay themselves out once rather than on every tick.
TEST(KenBurnsList, OneOrTwoPicturesPlayInEveryModeAndEitherOrder)
{
    coffrel::test::SequenceRandom rnd({0.9, 0.1, 0.6, 0.3, 0.7, 0.2, 0.5});
    for (int n : {1, 2})
        for (bool random : {false, true})
            for (qint16 mode = 0; mode <= 6; ++mode) {
                ShowRig r(n, "kbsmall");
                r.list.setRanit(random);
                r.list.setShowMode(mode);
                r.list.setAnimSec(0.3);
                int entered = 0;
                QObject::connect(&r.list, &cKenBurnsList::currBid, [&](qint32) { ++entered; });
                ASSERT_TRUE(r.list.InitMainSurface(160, 120, true, PictureSource()));
                const ShowRun run = runShow(r.list, 40, 0.02);
                const QString what = QStringLiteral("n=%1 random=%2 mode=%3").arg(n).arg(random).arg(mode);
                EXPECT_EQ(r.list.ringSize(), 3) << what.toStdString();
                EXPECT_TRUE(run.messages.isEmpty()) << what.toStdString() << " " << run.messages.join('|').toStdString();
                EXPECT_GT(run.drawnFrames, 30) << what.toStdString();
                // 40 ticks of 0.02 s: a Ken Burns picture of 0.3 s runs 33 ticks; a strip picture (160 or 120 pixels at
                // 12 a tick) 10 to 14 ticks, after the layout of the first tick.
                EXPECT_LE(entered, mode >= 5 ? 6 : 2) << what.toStdString();
            }
}

// A picture that does not decode and one without content keep their places and draw nothing, and the show goes
// past them, also with motions of no length; the failure is said, not logged on every frame.
TEST(KenBurnsList, UndecodableOrEmptyPicturesAreStepsOfTheShowNotItsEnd)
{
    coffrel::test::TestLibrary lib(QStringLiteral("kbbad"));
    lib.add(2, 1, QStringLiteral("相册"), true);
    lib.add(11, 2, QStringLiteral("good1"), false, png(64, 48, Qt::red), QStringLiteral("png"));
    lib.add(12, 2, QStringLiteral("broken"), false, QByteArray("this is not a picture"), QStringLiteral("png"));
    lib.add(13, 2, QStringLiteral("good2"), false, png(64, 48, Qt::blue), QStringLiteral("png"));
    lib.add(14, 2, QStringLiteral("empty"), false, QByteArray(), QStringLiteral("png"));
    for (double seconds : {0.2, 0.0})
        for (qint16 mode : {0, 3, 5}) {
            ucCanvasModel canvas;
            canvas.resize(160, 120);
            cKenBurnsList list;
            list.setShowMode(mode);
            list.setAnimSec(seconds);
            list.setCbook(&canvas, &lib.book, {11, 12, 13, 14});
            ASSERT_TRUE(list.InitMainSurface(160, 120, true, PictureSource()));
            QStringList current;
            QObject::connect(&list, &cKenBurnsList::currBid, [&](qint32) { current << list.item(2)->Caption; });
            const ShowRun run = runShow(list, 400, 0.05);
            const std::string what = "seconds " + std::to_string(seconds) + " mode " + std::to_string(mode);
            // Round the list more than once: past both bad entries.
            EXPECT_GE(run.switches, mode == 5 ? 2 : 6) << what;
            EXPECT_EQ(list.ringSize(), 3) << what;
            if (seconds > 0)  // pictures of no motion time show for a tick or two each
                EXPECT_GT(run.frames, 3 * run.switches) << what << ": the show plays, it does not switch every tick";
            EXPECT_TRUE(current.contains(QStringLiteral("good2")) || current.contains(QStringLiteral("empty")))
                << what << current.join(',').toStdString();
            for (const QString& m : run.messages)
                EXPECT_TRUE(m.startsWith(QStringLiteral("AddImage error: "))) << what << m.toStdString();
        }
}
}  // namespace
