// The GIF player over GIFs made here: the frame delays it reads and plays (a delay of 0 played as the browsers
// do), the frames it draws on the canvas and where, still pictures, failed loads and the end of a show.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QCoreApplication>
#include <QThread>

#include "GifMaker.h"
#include "common/Provided.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/PictureWindows.h"
#include "pictures/cGif.h"
#include "viewers/GifPlayer.h"

using coffrel::test::GifFrame;
using coffrel::test::makeGif;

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
        // Delays in hundredths become milliseconds; 0 and 1 (made to mean "as fast as possible") are played for
        // 100 ms, as the web browsers play them, never as a timer of 0 ms.
        cGif probe;
        ASSERT_TRUE(probe.LoadFromData(makeGif(8, 8, {{1, 1}, {2, 2}, {3, 5}, {1, 0}, {2, 150}})));
        EXPECT_EQ(probe.frameDelays(), (QVector<qint32>{100, 20, 50, 100, 1500}));
    }
    ucCanvasModel canvas;
    canvas.resize(40, 30);
    cGif player;
    player.init(&canvas, 0, 0, false);
    ASSERT_TRUE(player.LoadFromData(gif));
    EXPECT_TRUE(player.IsAnimatedGIF());
    EXPECT_EQ(player.FrameCount(), 3);
    EXPECT_EQ(player.frameDelays(), (QVector<qint32>{100, 200, 100}));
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
    const Tick ticks[] = {{Qt::red, 100, 1}, {QColor(0, 200, 0), 200, 2}, {Qt::blue, 100, 0}, {Qt::red, 100, 1},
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
        {0, 0, false, QRectF(0, 0, 100, 50)},         // own size at the corner
        {300, 300, false, QRectF(0, 0, 100, 50)},     // stretch off: the target does not matter
        {100, 300, true, QRectF(0, 125, 100, 50)},    // narrower than the picture: the height follows the width
        {600, 300, true, QRectF(0, 0, 600, 300)},     // the same shape
        {300, 100, true, QRectF(50, 0, 200, 100)},    // wider: the width follows the height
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
    player.init(&canvas, true, [] { return QRectF(10, 20, 50, 25); });
    ASSERT_TRUE(player.LoadFromData(gif));
    EXPECT_EQ(player.frameRect(), QRectF(10, 20, 50, 25));
    player.ThatTime();
    EXPECT_EQ(spareAt(canvas, 40, 35), QColor(Qt::red));
    EXPECT_EQ(qAlpha(spareAt(canvas, 70, 35).rgba()), 0);
    // Not fitted, the picture lies where the host put it all the same.
    player.init(&canvas, false, [] { return QRectF(30, 40, 100, 50); });
    ASSERT_TRUE(player.LoadFromData(gif));
    EXPECT_EQ(player.frameRect(), QRectF(30, 40, 100, 50));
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

    // After Destroy ticks draw nothing.
    ASSERT_TRUE(player.LoadFromData(makeGif(20, 20, {{1, 10}, {2, 10}})));
    player.Destroy();
    EXPECT_FALSE(player.IsAnimatedGIF());
    player.ThatTime();
    EXPECT_EQ(player.framesShown(), 0);
    EXPECT_FALSE(player.DrawFrameGIF());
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
