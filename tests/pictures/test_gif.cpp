// The GIF player over GIFs made here: the frame delays it reads (as stored) and plays (a delay of 0 played as the
// browsers do), the frames it draws on the canvas and where, still pictures, failed loads and the end of a show;
// what it reads from a GIF's blocks without decoding, and the bounds on what one GIF may cost.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPolygonF>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GifMaker.h"
#include "ManyScanJpeg.h"
#include "NonRegularFiles.h"
#include "TestClock.h"
#include "common/PictureReader.h"
#include "common/Provided.h"
#include "composer/CExtPicSrf.h"
#include "composer/cImageResizer.h"
#include "drawing/ControlPoints.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/GifBlocks.h"
#include "pictures/PictureWindows.h"
#include "pictures/cGif.h"
#include "viewers/GifPlayer.h"

using coffrel::pictures::GifBlocks;
using coffrel::pictures::readGifBlocks;
using coffrel::test::GifFrame;
using coffrel::test::makeGif;
using coffrel::test::makeGifOfRects;

namespace {

// Lets events run for ms milliseconds.
void letEventsRun(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

QColor spareAt(ucCanvasModel& c, int x, int y)
{
    return QColor::fromRgba(c.layerSurface(ucCanvasModel::SpareLayer)->image().pixel(x, y));
}

TEST(GifPlayer, ReadsTheFrameDelaysAndPlaysEachFrameForItsOwn)
{
    // Delays 10, 20 and 0 hundredths; a loop count of 1, which does not end the show.
    const QByteArray gif = makeGif(40, 30, {{1, 10}, {2, 20}, {3, 0}}, 1);
    {
        // Delays in hundredths become milliseconds as stored, 0 and 1 included; those two (made to mean "as fast
        // as possible") are played for 100 ms, as the web browsers play them, never as a timer of 0 ms.
        cGif probe;
        ASSERT_TRUE(probe.LoadFromData(makeGif(8, 8, {{1, 1}, {2, 2}, {3, 5}, {1, 0}, {2, 150}})));
        EXPECT_EQ(probe.frameDelays(), (QVector<qint32>{10, 20, 50, 0, 1500}));
    }
    ucCanvasModel canvas;
    canvas.resize(40, 30);
    cGif player;
    player.init(&canvas, 0, 0, false);
    ASSERT_TRUE(player.LoadFromData(gif));
    EXPECT_TRUE(player.IsAnimatedGIF());
    EXPECT_EQ(player.FrameCount(), 3);
    EXPECT_EQ(player.frameDelays(), (QVector<qint32>{100, 200, 0}));
    EXPECT_EQ(player.GetLoopCount(), 1);
    EXPECT_EQ(player.width(), 40);
    EXPECT_EQ(player.height(), 30);
    EXPECT_EQ(player.ActiveFramePauseTime(), 100);
    EXPECT_EQ(player.timerInterval(), 100) << "the first frame comes 100 ms after the load";
    EXPECT_EQ(player.framesShown(), 0) << "a load from bytes draws nothing itself";

    // Each tick draws the selected frame and waits that frame's delay; the delay of 0 waits 100 ms, not 0.
    struct Tick {
        QColor drawn;
        qint32 interval, nextPosition;
    };
    const Tick ticks[] = {{Qt::red, 100, 1},
                          {QColor(0, 200, 0), 200, 2},
                          {Qt::blue, 100, 0},
                          {Qt::red, 100, 1},
                          {QColor(0, 200, 0), 200, 2}};
    for (const Tick& t : ticks) {
        player.ThatTime();
        EXPECT_EQ(spareAt(canvas, 30, 20), t.drawn) << t.interval;
        EXPECT_EQ(player.timerInterval(), t.interval);
        EXPECT_EQ(player.FramePosition(), t.nextPosition);
    }
    // The mark in the top-left corner of each frame: drawn at the canvas's corner in the frame's own size.
    EXPECT_EQ(spareAt(canvas, 2, 2), QColor(Qt::blue));
    EXPECT_EQ(canvas.composedImage().pixel(30, 20), spareAt(canvas, 30, 20).rgba()) << "the canvas shows the frame";
    EXPECT_EQ(cGif::playedDelay(0), 100);
    EXPECT_EQ(cGif::playedDelay(10), 100);
    EXPECT_EQ(cGif::playedDelay(20), 20);
    EXPECT_EQ(cGif::playedDelay(70), 70);
}

TEST(GifPlayer, PlaysOnItsOwnTimerUntilStoppedAndTakesItsFrameAway)
{
    ucCanvasModel canvas;
    canvas.resize(40, 30);
    cGif player;
    player.init(&canvas, 0, 0, false);
    ASSERT_TRUE(player.LoadFromData(makeGif(40, 30, {{1, 2}, {2, 2}})));
    EXPECT_TRUE(player.isPlaying());
    QElapsedTimer t;
    t.start();
    while (player.framesShown() < 4 && t.elapsed() < 60000)
        letEventsRun(10);
    EXPECT_GE(player.framesShown(), 4);
    player.stopShow();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.timerInterval(), -1);
    EXPECT_EQ(qAlpha(spareAt(canvas, 20, 15).rgba()), 0);
    const int shown = player.framesShown();
    letEventsRun(300);
    EXPECT_EQ(player.framesShown(), shown);
}

TEST(GifPlayer, PlacesFramesWhereTheFittedPictureLies)
{
    // A picture twice as wide as high.
    const QByteArray gif = makeGif(100, 50, {{1, 5}, {2, 5}});
    struct Row {
        qint32 tw, th;
        bool stretch;
        QRectF rect;
    };
    const Row rows[] = {
        {0, 0, false, QRectF(0, 0, 100, 50)},          // own size at the corner
        {300, 300, false, QRectF(0, 0, 100, 50)},      // stretch off: the target does not matter
        {100, 300, true, QRectF(0, 125, 100, 50)},     // narrower than the picture: the height follows the width
        {600, 300, true, QRectF(0, 0, 600, 300)},      // the same shape
        {300, 100, true, QRectF(50, 0, 200, 100)},     // wider: the width follows the height
        {200, 301, true, QRectF(0, 100.5, 200, 100)},  // offsetY 100: halves to even
    };
    for (const Row& r : rows) {
        cGif player;
        ucCanvasModel canvas;
        canvas.resize(std::max(1, r.tw), std::max(1, r.th));
        player.init(&canvas, r.tw, r.th, r.stretch);
        ASSERT_TRUE(player.LoadFromData(gif));
        EXPECT_EQ(player.frameRect(), r.rect) << r.tw << "x" << r.th << " " << r.stretch;
        EXPECT_EQ(player.offsetY, qint32(std::nearbyint(r.rect.y()))) << r.tw << "x" << r.th;
        EXPECT_EQ(player.offsetX, qint32(std::nearbyint(r.rect.x()))) << r.tw << "x" << r.th;
    }
    // A host that knows where its picture lies places the frames there.
    ucCanvasModel canvas;
    canvas.resize(200, 200);
    cGif player;
    player.init(&canvas, true, [] { return QPolygonF(QRectF(10, 20, 50, 25)); });
    ASSERT_TRUE(player.LoadFromData(gif));
    EXPECT_EQ(player.frameRect(), QRectF(10, 20, 50, 25));
    player.ThatTime();
    EXPECT_EQ(spareAt(canvas, 40, 35), QColor(Qt::red));
    EXPECT_EQ(qAlpha(spareAt(canvas, 70, 35).rgba()), 0);
    // Not fitted, the picture lies where the host put it all the same.
    player.init(&canvas, false, [] { return QPolygonF(QRectF(30, 40, 100, 50)); });
    ASSERT_TRUE(player.LoadFromData(gif));
    EXPECT_EQ(player.frameRect(), QRectF(30, 40, 100, 50));
}

// Whether the centre of pixel (x, y) lies within `slack` pixels of one of the quadrilateral's edges.
bool nearEdge(const QPolygonF& q, int x, int y, double slack)
{
    const QPointF p(x + 0.5, y + 0.5);
    for (int i = 0; i < 4; ++i) {
        const QPointF a = q[i], b = q[(i + 1) % 4], ab = b - a;
        const double t = std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
        const QPointF d = p - (a + t * ab);
        if (std::hypot(d.x(), d.y()) <= slack)
            return true;
    }
    return false;
}

// Whether the centre of pixel (x, y) lies inside the quadrilateral or within `slack` pixels of its edges.
bool nearQuad(const QPolygonF& q, int x, int y, double slack)
{
    return q.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill) || nearEdge(q, x, y, slack);
}

TEST(GifPlayer, TurnsAndPullsFramesWithThePicture)
{
    // Frames drawn as the upright rectangle the corners span covered the canvas round a turned picture.
    const QByteArray gif = makeGif(100, 50, {{1, 5}, {2, 5}});
    auto turned = [](double degrees) {
        const double a = degrees * M_PI / 180, co = std::cos(a), si = std::sin(a);
        auto at = [&](double u, double v) { return QPointF(150 + u * co - v * si, 150 + u * si + v * co); };
        return QPolygonF{at(-50, -25), at(50, -25), at(50, 25), at(-50, 25)};
    };
    struct Row {
        const char* what;
        QPolygonF corners;
    };
    const Row rows[] = {
        {"turned 30 degrees", turned(30)},
        {"turned 135 degrees", turned(135)},
        {"pulled in perspective", QPolygonF{QPointF(110, 100), QPointF(190, 100), QPointF(260, 210), QPointF(40, 210)}},
    };
    for (const Row& r : rows) {
        ucCanvasModel canvas;
        canvas.resize(300, 300);
        cGif player;
        const QPolygonF q = r.corners;
        player.init(&canvas, true, [q] { return q; });
        ASSERT_TRUE(player.LoadFromData(gif)) << r.what;
        EXPECT_EQ(player.frameCorners(), q) << r.what;
        player.ThatTime();
        const QImage img = canvas.layerSurface(ucCanvasModel::SpareLayer)->image();
        int painted = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0) {
                    ++painted;
                    outside += nearQuad(q, x, y, 1.5) ? 0 : 1;
                }
        EXPECT_GT(painted, 3000) << r.what;
        EXPECT_EQ(outside, 0) << r.what << ": drawn outside the picture's corners";
        // The frame's colour near its centre and its mark (its top-left quarter) at the first corner, wherever
        // the picture's top left was turned to.
        const QPointF centre = (q[0] + q[1] + q[2] + q[3]) / 4;
        const QPointF nearFirst = q[0] + (centre - q[0]) * 0.1;
        EXPECT_EQ(spareAt(canvas, int(centre.x()), int(centre.y())), QColor(Qt::red)) << r.what;
        EXPECT_EQ(spareAt(canvas, int(nearFirst.x()), int(nearFirst.y())), QColor(0, 200, 0)) << r.what;
        EXPECT_EQ(player.frameRect(), q.boundingRect()) << r.what;
    }
}

TEST(GifPlayer, FramesCoverWhatThePictureEngineDrewOfTheTurnedPicture)
{
    // The engine draws the GIF's first frame, turned by a corner dragged about the centre; the player, placed
    // where the engine painted, draws its frames over exactly those pixels.
    const QByteArray gif = makeGif(100, 50, {{1, 5}, {2, 5}});
    ucCanvasModel canvas;
    canvas.resize(300, 300);
    cImageResizer engine;
    engine.setCanvas(&canvas);
    engine.resetMPMToZero();
    engine.setBorderWidth(0);
    engine.setBorderBakAlpha(0);
    const QImage first = QImage::fromData(gif, "GIF").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(first.isNull());
    engine.absPositionTo(0, 0, 75);
    engine.resetControlPointsPos(true);
    engine.init2(cCairoSurface::fromImage(first), false);
    // Corner 2 dragged to 0.6 of its distance from the centre, 30 degrees on.
    cControlPoint* p = engine.ctlPoint(2);
    ASSERT_NE(p, nullptr);
    const QPointF c(engine.mcpPosX(0), engine.mcpPosY(0)), v = QPointF(p->x(), p->y()) - c;
    const double a = 30 * M_PI / 180;
    const QPointF to =
        c + 0.6 * QPointF(v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a));
    canvas.mousePress(1, 0, p->x(), p->y());
    canvas.mouseMove(1, 0, to.x(), to.y());
    canvas.mouseRelease(1, 0, to.x(), to.y());
    engine.refresh(false);
    const coffrel::Corners q = engine.paintedCorners();
    const QPolygonF quad{q[0], q[1], q[2], q[3]};
    ASSERT_GT(std::abs(q[1].y() - q[0].y()), 20) << "the picture is turned";

    cGif player;
    player.init(&canvas, true, [&engine] {
        const coffrel::Corners k = engine.paintedCorners();
        return QPolygonF{k[0], k[1], k[2], k[3]};
    });
    ASSERT_TRUE(player.LoadFromData(gif));
    player.ThatTime();
    const QImage still = canvas.baseSurface()->image(), frame = canvas.layerSurface(ucCanvasModel::SpareLayer)->image();
    int both = 0, apart = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool s = qAlpha(still.pixel(x, y)) > 128, f = qAlpha(frame.pixel(x, y)) > 128;
            // Pixels on the edge are sampled by two painters; those off it must agree.
            if (s && f)
                ++both;
            else if (s != f && !nearEdge(quad, x, y, 2))
                ++apart;
        }
    EXPECT_GT(both, 4000);
    EXPECT_EQ(apart, 0) << "pixels off the edge that the frame and the still picture do not share";
    EXPECT_EQ(frame.pixel(int(c.x()), int(c.y())), still.pixel(int(c.x()), int(c.y())));
}

TEST(GifPlayer, StillPicturesAndFailedLoadsDoNotPlay)
{
    ucCanvasModel canvas;
    canvas.resize(20, 20);
    cGif player;
    player.init(&canvas, 0, 0, false);
    EXPECT_FALSE(player.LoadFromData(makeGif(20, 20, {{1, 10}})));
    EXPECT_EQ(player.FrameCount(), 1);
    EXPECT_EQ(player.timerInterval(), -1);
    EXPECT_EQ(player.framesShown(), 0);

    // A failed load leaves a show that plays as it was.
    ASSERT_TRUE(player.LoadFromData(makeGif(20, 20, {{1, 10}, {2, 10}})));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray pngBytes;
    QBuffer buf(&pngBytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    for (const QByteArray& bad : {QByteArray("not a picture"), QByteArray()}) {
        EXPECT_FALSE(player.LoadFromData(bad));
        EXPECT_TRUE(player.isPlaying());
        EXPECT_EQ(player.FrameCount(), 2);
    }
    // A still picture of another kind loads and does not play.
    EXPECT_FALSE(player.LoadFromData(pngBytes));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.IsAnimatedGIF());
    EXPECT_EQ(qAlpha(spareAt(canvas, 2, 2).rgba()), 0);
    // A file's still picture is drawn at once.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("still.png"))));
    EXPECT_FALSE(player.LoadFromFile(dir.filePath(QStringLiteral("still.png"))));
    EXPECT_EQ(spareAt(canvas, 2, 2), QColor(Qt::red));
    EXPECT_EQ(qAlpha(spareAt(canvas, 10, 10).rgba()), 0);

    // After Destroy ticks draw nothing.
    ASSERT_TRUE(player.LoadFromData(makeGif(20, 20, {{1, 10}, {2, 10}})));
    player.Destroy();
    EXPECT_FALSE(player.IsAnimatedGIF());
    player.ThatTime();
    EXPECT_EQ(player.framesShown(), 0);
    EXPECT_FALSE(player.DrawFrameGIF());
}

TEST(GifBlocks, ReadsFramesDelaysAndLoopCountFromTheBlocksAlone)
{
    // The header and the four-colour table of a GIF made here; blocks inserted after them come before frame 1.
    constexpr int kHead = 13 + 12;
    const QByteArray three = makeGif(8, 8, {{1, 3}, {2, 0, 3, 4, 1, 1}, {3, 65535}});
    QByteArray otherBlocks = three;
    otherBlocks.remove(kHead, 8);  // the first frame's control extension: its delay is 0
    // A comment, another application's extension (with what looks like a loop count) and a plain text.
    const char blocks[] =
        "\x21\xFE\x05hello\x00"
        "\x21\xFF\x0BXMP DataXMP\x03\x01\x07\x00\x00"
        "\x21\x01\x0C"
        "0123456789AB"
        "\x02xy\x00";
    otherBlocks.insert(kHead, QByteArray(blocks, sizeof blocks - 1));
    const int thirdFrame = int(three.lastIndexOf("\x21\xF9\x04", -1));
    struct Row {
        const char* what;
        QByteArray bytes;
        QVector<qint32> delays;
        qint32 loops;
        bool hasLoops;
    };
    const Row rows[] = {
        {"stored delays, 0 and the largest kept", three, {30, 0, 655350}, 0, false},
        {"a loop count", makeGif(8, 8, {{1, 2}, {2, 2}}, 5), {20, 20}, 5, true},
        {"a loop count of 0 (for ever)", makeGif(8, 8, {{1, 2}, {2, 2}}, 0), {20, 20}, 0, true},
        {"other extensions stepped over", otherBlocks, {0, 0, 655350}, 0, false},
        {"no trailer", three.left(three.size() - 1), {30, 0, 655350}, 0, false},
        {"cut in the last frame's data", three.left(three.size() - 3), {30, 0}, 0, false},
        {"cut in the last frame's control extension", three.left(thirdFrame + 4), {30, 0}, 0, false},
        {"a block no GIF has", three.left(thirdFrame) + "\x99" + three.mid(thirdFrame), {30, 0}, 0, false},
    };
    for (const Row& r : rows) {
        const GifBlocks g = readGifBlocks(r.bytes);
        EXPECT_TRUE(g.isGif) << r.what;
        EXPECT_TRUE(g.error.isEmpty()) << r.what;
        EXPECT_EQ(g.width, 8) << r.what;
        EXPECT_EQ(g.delaysMs, r.delays) << r.what;
        EXPECT_EQ(g.loopCount, r.loops) << r.what;
        EXPECT_EQ(g.hasLoopCount, r.hasLoops) << r.what;
    }
    EXPECT_EQ(readGifBlocks(three).frameRects,
              (QVector<QRect>{QRect(0, 0, 8, 8), QRect(3, 4, 1, 1), QRect(0, 0, 8, 8)}));
    for (const QByteArray& notGif :
         {QByteArray(), QByteArray("GIF89a\x08\x00"), QByteArray("\x89PNG\r\n\x1a\n0000000")}) {
        const GifBlocks g = readGifBlocks(notGif);
        EXPECT_FALSE(g.isGif);
        EXPECT_EQ(g.frameCount(), 0);
    }
}

// A GIF with a logical screen of 2000 x 2000 and 1,000 frames of one pixel each: the player opened it by decoding
// every frame at the screen's size (over a minute); it now reads the delays from the blocks and decodes the first
// frame only.
TEST(GifPlayer, ALargeScreenOfManySmallFramesOpensAtOnce)
{
    QVector<GifFrame> frames;
    QVector<qint32> delays;
    for (int i = 0; i < 1000; ++i) {
        frames.append({1 + i % 3, i % 7, (i * 37) % 2000, (i * 91) % 2000, 1, 1});
        delays.append((i % 7) * 10);
    }
    frames[0] = {1, 4, 950, 950, 100, 100};  // red round the screen's middle
    delays[0] = 40;
    const QByteArray gif = makeGif(2000, 2000, frames);
    ASSERT_LT(gif.size(), 60000);
    ucCanvasModel canvas;
    canvas.resize(400, 400);
    cGif player;
    player.init(&canvas, 400, 400, true);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(player.LoadFromData(gif));
    const qint64 openMs = t.elapsed();
    EXPECT_LT(openMs, 1000);
    EXPECT_EQ(player.FrameCount(), 1000);
    EXPECT_EQ(player.frameDelays(), delays);
    EXPECT_EQ(player.width(), 2000);
    EXPECT_TRUE(player.isPlaying());
    // It plays: each tick draws the frame it decoded and decodes the next.
    for (int i = 0; i < 3; ++i)
        player.ThatTime();
    EXPECT_EQ(player.framesShown(), 3);
    EXPECT_EQ(player.FramePosition(), 3);
    EXPECT_EQ(spareAt(canvas, 200, 200), QColor(Qt::red));
    EXPECT_TRUE(player.isPlaying());

    // On a screen of 4000 x 4000 a tick of a one-pixel frame took half a second (the whole screen copied,
    // converted and reduced for each); it costs the target's size now. The first frames draw the screen whole.
    QVector<GifFrame> small;
    for (int i = 0; i < 20; ++i)
        small.append({1 + i % 3, 2, (i * 37) % 4000, (i * 91) % 4000, 1, 1});
    player.init(&canvas, 400, 400, true);
    ASSERT_TRUE(player.LoadFromData(makeGif(4000, 4000, small)));
    player.ThatTime();
    player.ThatTime();
    std::vector<qint64> ticks;
    for (int i = 0; i < 9; ++i) {
        t.restart();
        player.ThatTime();
        ticks.push_back(t.elapsed());
    }
    std::sort(ticks.begin(), ticks.end());
    EXPECT_LT(ticks[4], 100) << "the median tick in milliseconds";
    EXPECT_TRUE(player.isPlaying());
}

// Frames that change a small part of the screen are drawn into that part of the picture shown alone: every tick
// must show what drawing the whole frame shows, whatever the frames before were and however they went.
TEST(GifPlayer, FramesDrawnInPartsShowTheWholeFrame)
{
    const QVector<GifFrame> frames = {
        {0, 5},                         // the whole screen
        {1, 5, 100, 80, 40, 30, 1},     // kept
        {2, 5, 130, 100, 40, 30, 2},    // cleared to the background after
        {3, 5, 500, 300, 100, 100, 3},  // at the screen's corner, what was before restored after
        {1, 5, 0, 0, 1, 1, 1},          // one pixel
        {2, 5, 0, 0, 600, 250, 1},      // most of the screen: drawn whole
        {3, 5, 300, 200, 50, 50, 1},
        {2, 5, 590, 300, 10, 10, 1},
        {1, 5, 580, 390, 40, 30, 1},  // over the screen's edge: where the reader puts it is its own affair
    };
    const QByteArray gif = makeGif(600, 400, frames);
    struct Target {
        int w, h;
        bool stretch;
    };
    // Reduced to under half (drawn from the frame's reduction), about the same size, and in its own size.
    for (const Target& t : {Target{250, 250, true}, Target{700, 500, true}, Target{600, 400, false}}) {
        ucCanvasModel canvas;
        canvas.resize(t.w, t.h);
        cGif player;
        player.init(&canvas, t.w, t.h, t.stretch);
        ASSERT_TRUE(player.LoadFromData(gif));
        QByteArray bytes = gif;
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        std::unique_ptr<QImageReader> reader;
        for (int tick = 0; tick < 2 * frames.size(); ++tick) {
            const int n = tick % int(frames.size());
            if (n == 0) {
                buf.seek(0);
                reader = std::make_unique<QImageReader>(&buf);
            }
            const QImage frame = reader->read();
            ASSERT_FALSE(frame.isNull());
            SurfacePtr whole = cCairoSurface::create(t.w, t.h);
            const QRectF r = player.frameRect();
            whole->createContext()->drawSurface(cCairoSurface::fromImage(frame), r.x(), r.y(), r.width(), r.height(),
                                                coffrel::composerFilter, 1.0);
            ASSERT_EQ(player.FramePosition(), n);
            player.ThatTime();
            const QImage shown = canvas.layerSurface(ucCanvasModel::SpareLayer)->image();
            const QImage expected = whole->image();
            int worst = 0;
            for (int y = 0; y < t.h; ++y)
                for (int x = 0; x < t.w; ++x) {
                    const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            EXPECT_LE(worst, 2) << t.w << "x" << t.h << " frame " << n << " tick " << tick;
        }
    }
}

TEST(GifPlayer, TheFrameShownIsTheOneSelectedWhateverWasDecodedBesideIt)
{
    // Frames large enough that the one decoded beside the one shown is often still being read when the next is
    // asked for: red, green, blue, black.
    const QByteArray gif = makeGif(400, 300, {{1, 5}, {2, 5}, {3, 5}, {0, 5}});
    const QColor colours[] = {Qt::red, QColor(0, 200, 0), Qt::blue, Qt::black};
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    cGif player;
    player.init(&canvas, 0, 0, false);
    ASSERT_TRUE(player.LoadFromData(gif));
    const auto shows = [&](int n, const char* what) {
        ASSERT_EQ(player.FramePosition(), n) << what;
        ASSERT_TRUE(player.DrawFrameGIF()) << what;
        EXPECT_EQ(spareAt(canvas, 200, 150), colours[n]) << what;
    };
    shows(0, "loaded");
    // Forward past the frame read beside, on one step, round the wrap, back to an earlier frame, the same again.
    struct Step {
        int select;  // -1: the next frame
        int shown;
        const char* what;
    };
    const Step steps[] = {{2, 2, "a jump forward"},    {-1, 3, "the next"},
                          {-1, 0, "the wrap"},         {-1, 1, "after the wrap"},
                          {0, 0, "back to the first"}, {0, 0, "the same frame again"},
                          {3, 3, "the last"},          {1, 1, "back"},
                          {-1, 2, "on from there"}};
    for (const Step& st : steps) {
        ASSERT_TRUE(st.select < 0 ? player.NextActiveFrame() : player.SelectActiveFrame(st.select)) << st.what;
        shows(st.shown, st.what);
    }
    // Ticks go on through the frames in order.
    for (int k = 0; k < 6; ++k) {
        player.ThatTime();
        EXPECT_EQ(spareAt(canvas, 200, 150), colours[(2 + k) % 4]) << "tick " << k;
    }
    // Another picture loaded, or the player let go of, while a frame is being read beside.
    ASSERT_TRUE(player.LoadFromData(makeGif(400, 300, {{3, 5}, {1, 5}})));
    ASSERT_EQ(player.FramePosition(), 0);
    ASSERT_TRUE(player.DrawFrameGIF());
    EXPECT_EQ(spareAt(canvas, 200, 150), QColor(Qt::blue));
    ASSERT_TRUE(player.NextActiveFrame());
    ASSERT_TRUE(player.DrawFrameGIF());
    EXPECT_EQ(spareAt(canvas, 200, 150), QColor(Qt::red));
    player.Destroy();
    EXPECT_FALSE(player.DrawFrameGIF());
    auto gone = std::make_unique<cGif>();
    ASSERT_TRUE(gone->LoadFromData(gif));
    gone.reset();
}

// A one-bit PNG of w x h (a few KB however large).
QByteArray blankPng(int w, int h)
{
    QImage img(w, h, QImage::Format_Mono);
    img.fill(0);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The player bounds every picture before it decodes a pixel of it: a GIF's screen (a side of 0 is the first
// frame's reach, as Qt's reader fills it), each of its frames and their count, and a picture of another kind by
// what the picture reader finds in its header. Frames of no pixels make a GIF of a 0 x 0 screen whose frame of
// 16,000 x 16,000 Qt decodes into a gigabyte from 28 bytes.
TEST(GifPlayer, APicturePastThePlayersBoundsIsNotPlayedAndSaysWhy)
{
    const qint64 side = 4096;
    ASSERT_EQ(side * side, GifBlocks::kMostScreenPixels);
    QVector<GifFrame> mostFrames(GifBlocks::kMostFrames, GifFrame{1, 2, 0, 0, 1, 1});
    const QByteArray atMost = makeGif(4, 4, mostFrames);
    mostFrames.append(GifFrame{2, 2, 0, 0, 1, 1});
    struct Row {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    const Row rows[] = {
        {"a screen over the bound", makeGif(4097, 4096, {{1, 2, 0, 0, 1, 1}, {2, 2, 0, 0, 1, 1}}),
         QStringLiteral("GIF 动画的画面 4097×4096 超过 16777216 像素，不播放动画")},
        {"too many frames", makeGif(4, 4, mostFrames), QStringLiteral("GIF 动画的帧数超过 32767 帧，不播放动画")},
        {"a frame over the bound on a screen of 0 x 0", makeGifOfRects(0, 0, {QRect(0, 0, 16000, 16000)}),
         QStringLiteral("GIF 动画的第 1 帧 16000×16000 超过 16777216 像素，不播放动画")},
        {"a later frame over the bound on a small screen",
         makeGifOfRects(4, 4, {QRect(0, 0, 4, 4), QRect(0, 0, 4, 4), QRect(0, 0, 4097, 4096)}),
         QStringLiteral("GIF 动画的第 3 帧 4097×4096 超过 16777216 像素，不播放动画")},
        {"a screen side of 0 that the first frame's place takes past the bound",
         makeGifOfRects(0, 4096, {QRect(4096, 0, 1, 1), QRect(0, 0, 1, 1)}),
         QStringLiteral("GIF 动画的画面 4097×4096 超过 16777216 像素，不播放动画")},
        {"another kind of picture over the bound", blankPng(4097, 4096),
         QStringLiteral("图片 4097×4096 超过 16777216 像素，不予解码")},
        {"a progressive JPEG of too many scans", coffrel::test::progressiveJpeg(16, coffrel::kMaxJpegScans + 1),
         QStringLiteral("是扫描多于 100 次的渐进式 JPEG 图片，不予解码")},
    };
    for (const Row& r : rows) {
        ucCanvasModel canvas;
        canvas.resize(20, 20);
        cGif player;
        QStringList said;
        player.onShowMsg = [&said](const QString& text) { said << text; };
        player.init(&canvas, 0, 0, false);
        ASSERT_TRUE(player.LoadFromData(makeGif(20, 20, {{1, 10}, {2, 10}})));
        player.ThatTime();
        // The show playing before is let go of: the host shows the new picture, not the old one's frames.
        EXPECT_FALSE(player.LoadFromData(r.bytes)) << r.what;
        EXPECT_EQ(said, QStringList{r.message}) << r.what;
        EXPECT_FALSE(player.isPlaying()) << r.what;
        EXPECT_EQ(player.FrameCount(), 0) << r.what;
        EXPECT_EQ(qAlpha(spareAt(canvas, 10, 10).rgba()), 0) << r.what;
        EXPECT_FALSE(player.DrawFrameGIF()) << r.what;
    }
    // At the bounds a GIF plays, and another picture loads.
    for (const QByteArray& bytes :
         {makeGif(4096, 4096, {{1, 2, 0, 0, 1, 1}}), makeGifOfRects(0, 0, {QRect(0, 0, 4096, 4096)}),
          makeGifOfRects(0, 4096, {QRect(4095, 0, 1, 1)}), makeGifOfRects(4, 4, {QRect(0, 0, 4096, 4096)})})
        EXPECT_TRUE(readGifBlocks(bytes).error.isEmpty());
    cGif player;
    QStringList said;
    player.onShowMsg = [&said](const QString& text) { said << text; };
    ASSERT_TRUE(player.LoadFromData(atMost));
    EXPECT_EQ(player.FrameCount(), GifBlocks::kMostFrames);
    // A screen of 0 x 0 is the first frame's.
    ASSERT_TRUE(player.LoadFromData(makeGif(0, 0, {{1, 10, 0, 0, 20, 10}, {2, 10, 0, 0, 20, 10}})));
    EXPECT_EQ(QSize(player.width(), player.height()), QSize(20, 10));
    EXPECT_FALSE(player.LoadFromData(blankPng(4096, 4096)));
    EXPECT_EQ(QSize(player.width(), player.height()), QSize(4096, 4096));
    EXPECT_TRUE(said.isEmpty()) << said.join(' ').toStdString();
}

// A clock each read of which moves on by step milliseconds: every tick seems to take at least that long.
class SteppingClock : public coffrel::test::FakeClock {
public:
    qint64 monotonicMs() const override { return m_at += step; }
    qint64 step = 0;

private:
    mutable qint64 m_at = 1000;
};

TEST(GifPlayer, AShowWhoseTicksKeepTakingTooLongStopsOnItsFrame)
{
    ucCanvasModel canvas;
    canvas.resize(20, 20);
    cGif player;
    QStringList said;
    player.onShowMsg = [&said](const QString& text) { said << text; };
    player.init(&canvas, 0, 0, false);
    ASSERT_TRUE(player.LoadFromData(makeGif(20, 20, {{1, 10}, {2, 10}, {3, 10}})));
    SteppingClock clock;
    const qint64 slow = cGif::kSlowestStepMs + 1;
    // Slow ticks stop the show only when they come kSlowStepsToStop in a row.
    for (qint64 step : {slow, slow, qint64(0), slow, slow}) {
        clock.step = step;
        player.ThatTime();
        EXPECT_TRUE(player.isPlaying());
    }
    EXPECT_TRUE(said.isEmpty());
    clock.step = slow;
    player.ThatTime();
    EXPECT_FALSE(player.isPlaying());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("GIF 动画的一帧用时"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("超过 250 毫秒，停止播放"))) << said[0].toStdString();
    // The frame last drawn stays on the canvas until the host stops the show.
    EXPECT_EQ(spareAt(canvas, 15, 15), QColor(Qt::blue));
    player.stopShow();
    EXPECT_EQ(qAlpha(spareAt(canvas, 15, 15).rgba()), 0);
}

TEST(GifPlayer, LoadsFromRegularFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gifPath = dir.filePath(QStringLiteral("动画.gif"));
    {
        QFile f(gifPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(makeGif(20, 20, {{1, 10}, {2, 10}}));
    }
    coffrel::test::TestFifo fifo(dir.filePath(QStringLiteral("fifo.gif")));
    ASSERT_TRUE(fifo.ok());
    cGif player;
    EXPECT_TRUE(player.LoadFromFile(gifPath));
    EXPECT_EQ(player.FrameCount(), 2);
    // A FIFO is not opened (a reader would wait there for a writer), nor a folder; the show goes on.
    for (const QString& notFile : {dir.filePath(QStringLiteral("fifo.gif")), dir.path(), dir.filePath("none.gif")}) {
        EXPECT_FALSE(player.LoadFromFile(notFile)) << notFile.toStdString();
        EXPECT_TRUE(player.isPlaying());
    }
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened";
}

TEST(GifPlayer, TheViewerHostsGetThisPlayer)
{
    coffrel::pictures::installPictureWindows();
    coffrel::GifPlayers* players = coffrel::provided<coffrel::GifPlayers>();
    ASSERT_NE(players, nullptr);
    std::unique_ptr<coffrel::GifPlayer> p = players->make();
    EXPECT_NE(dynamic_cast<cGif*>(p.get()), nullptr);
}

}  // namespace
