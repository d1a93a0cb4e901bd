/*
 * Drives the splash form step by step and checks the pixels it paints, the pictures it asks for
 * and when it goes away. Scripted random numbers, a fake clock where time matters and a skin
 * library of one colour make its frames predictable. Frames are produced by calling paintStep,
 * Form_Load or Timer1_Timer directly instead of waiting for a timer. The tests change the global
 * viewSettings[18] and the installed skin library, which the fixture resets after each of them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>

#include "../support/TestSupport.h"
#include "TestClock.h"
#include "common/AppGlobals.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/FormSplash.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"

namespace {

using coffrel::test::FakeClock;
using coffrel::test::SequenceRandom;

// A skin library whose every picture is one plain colour; it counts the ids asked for.
class OneColourStore : public SkinPictureStore {
public:
    explicit OneColourStore(QColor c)
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(c);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    qint32 pictureCount() override { return 500; }
    // The fixed answer lets a test recognise a random choice: it looks for 7 among the ids asked
    // for.
    qint32 randomPictureId(const QString&) override { return 7; }
    QByteArray pictureBytes(qint32 id) override
    {
        // The id is noted before it is checked, so ids that get no picture are recorded too.
        asked->insert(id);
        return id > 0 ? png : QByteArray();
    }
    QString pictureFormat(qint32) override { return QStringLiteral("png"); }
    QByteArray png;
    // The store is moved into the skin library, out of the test's reach. A test copies this
    // pointer first and can read the ids afterwards, even once the store is gone.
    std::shared_ptr<QSet<int>> asked = std::make_shared<QSet<int>>();
};

struct SplashTest : ::testing::Test {
    // The copy is taken when the fixture is constructed, before the test body can change the
    // settings.
    ViewSettings keep = viewSettings[18];
    void TearDown() override
    {
        viewSettings[18] = keep;
        coffrel::setSkinLibrary(nullptr);
    }
};

TEST_F(SplashTest, PlainBorderWithoutSkinPicturesAndAPictureBandWithThem)
{
    SequenceRandom rnd({0.5});
    viewSettings[18].useWallpaper = 0;
    FormLoad f;
    // Form_Load isn't called in this test, so the form and its canvas are given their size by
    // hand.
    f.resize(505, 287);
    f.canvas()->resize(505, 287);
    f.paintStep();
    const int H = f.height();
    EXPECT_EQ(f.frame().pixelColor(4, H / 2), QColor(200, 160, 200));
    EXPECT_EQ(f.frame().pixelColor(9, H / 2), QColor(200, 160, 200));   // 12 pixels wide
    EXPECT_EQ(f.frame().pixelColor(11, H / 2), QColor(192, 192, 255));  // back colour inside

    auto store = std::make_unique<OneColourStore>(QColor(10, 200, 30));
    auto asked = store->asked;
    coffrel::setSkinLibrary(std::move(store));
    viewSettings[18].useWallpaper = 1;
    f.paintStep();
    EXPECT_EQ(f.frame().pixelColor(10, H / 2), QColor(10, 200, 30));  // 15 pixels wide
    EXPECT_TRUE(asked->contains(7));                                  // a random border picture
    EXPECT_TRUE(asked->contains(FormLoad::titleFillIds[6]));          // 0.5 * 11 rounds to 6 (half to even)
}

TEST_F(SplashTest, LoadAppliesTheSplashPartAndShowsTheBuiltInPictures)
{
    SequenceRandom rnd({0.5});
    viewSettings[18].backMode = 4;
    viewSettings[18].wallpaperId = 57;
    viewSettings[18].filterThreshold = 0;
    FormLoad f;
    f.setMessage(QStringLiteral("正在载入数据.....请稍候！"));
    f.Form_Load();
    EXPECT_EQ(f.canvas()->canvasWidth(), f.width());
    // The settings made before the load arrive here: backMode 4 as a tiled fill and wallpaperId 57
    // as its tile.
    EXPECT_EQ(f.canvas()->backFillKind(), int(ucCanvasModel::FillTile));
    EXPECT_EQ(f.canvas()->backTileId(), 57);
    EXPECT_EQ(viewSettings[18].useWallpaper, 1);
    // Neither corner is empty: the pictures 220 and 221 are drawn there even when none is installed.
    const QImage img = f.frame();
    const QImage plain = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.fill(QColor(192, 192, 255));
        return i;
    }();
    auto differs = [&](int x, int y) { return img.pixelColor(x, y) != plain.pixelColor(0, 0); };
    EXPECT_TRUE(differs(68, 60));
    EXPECT_TRUE(differs(f.width() - 69, f.height() - 69));
    f.close();
}

TEST_F(SplashTest, LoadPaintsOneFrameForItsCanvasesSetUp)
{
    // Each frame draws seven numbers, the first picking the title's fill picture: a second frame would ask for
    // the fill the eighth number picks.
    SequenceRandom rnd({0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    auto store = std::make_unique<OneColourStore>(QColor(10, 200, 30));
    auto asked = store->asked;
    coffrel::setSkinLibrary(std::move(store));
    FormLoad f;
    f.Form_Load();
    // The first number gives 0.0 * 11 = 0 and the eighth 1.0 * 11 = 11. Had the load painted
    // twice, fill 11 would have been asked for already.
    EXPECT_TRUE(asked->contains(FormLoad::titleFillIds[0]));
    EXPECT_FALSE(asked->contains(FormLoad::titleFillIds[11]));
    f.Timer1_Timer();
    EXPECT_TRUE(asked->contains(FormLoad::titleFillIds[11])) << "the next frame";
    f.close();
}

TEST_F(SplashTest, PictureRequestsOfTheCanvas)
{
    auto store = std::make_unique<OneColourStore>(Qt::red);
    const QByteArray png = store->png;
    coffrel::setSkinLibrary(std::move(store));
    FormLoad f;
    ucCanvasModel::Providers& p = f.canvas()->providers();
    // The random choice is picture 7, and the store answers every positive id with the same bytes.
    EXPECT_EQ(p.pictureData(-999), png);  // any picture
    EXPECT_EQ(p.pictureData(86), png);
    EXPECT_TRUE(p.pictureData(-5).isEmpty());

    // A random file of the canvas's picture folder, else of "背景图片" in the program folder.
    const QString own = coffrel::test::freshDir("splashpics");
    // The temporary QFile creates the file and closes it at the end of the statement. It stays
    // empty, which is enough because only the path is compared.
    QFile(own + "a.jpg").open(QIODevice::WriteOnly);
    QDir().mkpath(appFolder + QStringLiteral("背景图片"));
    QFile(appFolder + QStringLiteral("背景图片/b.jpg")).open(QIODevice::WriteOnly);
    // Only the folder of this path matters: x.jpg itself doesn't exist. The second path names a
    // folder that doesn't exist either, which brings in the fallback.
    f.canvas()->setBackPicFile(own + "x.jpg");
    EXPECT_EQ(QFileInfo(p.pictureFile(-999)).fileName(), QStringLiteral("a.jpg"));
    f.canvas()->setBackPicFile(own + "missing/x.jpg");
    EXPECT_EQ(QFileInfo(p.pictureFile(-999)).fileName(), QStringLiteral("b.jpg"));
    EXPECT_TRUE(p.pictureFile(3).isEmpty()) << "only -999 is answered";
}

TEST_F(SplashTest, EmptyMessageDrawsNoMessage)
{
    // Random numbers, clock and form are set up anew for each call, so the message is the only
    // thing that differs between two pictures. The strip of 40 rows from row 128 is where the
    // message is looked for.
    auto render = [](const QString& msg) {
        SequenceRandom rnd({0.5});
        FakeClock clock(QDateTime(QDate(2024, 1, 1), QTime(9, 0, 0)));
        FormLoad f;
        f.setMessage(msg);
        f.Form_Load();
        QImage img = f.frame().copy(0, 128, f.width(), 40);
        f.close();
        return img;
    };
    const QImage none = render(QString());
    // Two renderings without a message must be equal first, otherwise the difference checked next
    // would prove nothing.
    EXPECT_EQ(none, render(QString()));
    EXPECT_NE(none, render(QStringLiteral("正在载入数据.....请稍候！")));
}

TEST_F(SplashTest, ClockAdvancesOnceASecondAtTenPaintsASecond)
{
    SequenceRandom rnd({0.5});
    FakeClock clock(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 58, 950)));
    FormLoad f;
    f.Form_Load();
    EXPECT_TRUE(f.timerActive());
    QSet<QString> seen{f.clockText()};
    QImage last;
    int changedFrames = 0;
    // Starting at 23:59:58.950, the first step of 100 ms reaches 59.050, the 11th passes midnight
    // and the 21st reaches 00:00:01.050. The 25 steps end at 00:00:01.450, so four texts are seen,
    // counting the one from the load.
    for (int i = 0; i < 25; ++i) {
        clock.advance(100);
        f.Timer1_Timer();
        seen.insert(f.clockText());
        // The first comparison is with a null image and so counts as a change. With the two later
        // changes of the clock text that makes the three expected below.
        if (f.frame() != last)
            ++changedFrames;
        last = f.frame();
    }
    EXPECT_EQ(seen, (QSet<QString>{"23:59:58", "23:59:59", "00:00:00", "00:00:01"}));
    EXPECT_GE(changedFrames, 3);
    f.close();
    EXPECT_FALSE(f.timerActive());
}

TEST_F(SplashTest, AnyKeyOrADoubleClickClosesIt)
{
    for (int way = 0; way < 3; ++way) {
        SequenceRandom rnd({0.5});
        FormLoad f;
        f.Form_Load();
        ASSERT_TRUE(f.isVisible());
        if (way == 0) {
            QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            // sendEvent delivers the key before it returns, so the form's state can be checked
            // without running an event loop.
            QCoreApplication::sendEvent(&f, &k);
        } else if (way == 1) {
            f.canvas()->keyDown(Qt::Key_Space, 0);  // a key on the canvas
        } else {
            f.canvas()->mouseDoubleClick(1, 0, 20, 20);
        }
        EXPECT_FALSE(f.isVisible()) << way;
        EXPECT_FALSE(f.timerActive());
    }
}

// Released, the shared splash is gone at once, or once its frame is done when released by an event its frame lets
// run; the next call makes a fresh one.
TEST_F(SplashTest, ReleasedSharedInstanceGoesAndComesBackFresh)
{
    SequenceRandom rnd({0.5});
    FormLoad::release();  // nothing to release
    // A QPointer turns null when its object is destroyed, which is how the test tells a deleted
    // form from a hidden one.
    QPointer<FormLoad> first = FormLoad::defaultInstance();
    first->Form_Load();
    ASSERT_TRUE(first->isVisible());
    FormLoad::release();
    EXPECT_TRUE(first.isNull());

    QPointer<FormLoad> second = FormLoad::defaultInstance();
    ASSERT_FALSE(second.isNull());
    second->Form_Load();
    // The release is only queued here and runs when events are next processed, which happens
    // inside the frame painted by the following call.
    QMetaObject::invokeMethod(qApp, [] { FormLoad::release(); }, Qt::QueuedConnection);
    second->Timer1_Timer();
    ASSERT_FALSE(second.isNull());  // its frame was still under way
    EXPECT_FALSE(second->isVisible());
    // No event loop runs in the test, so the postponed deletion has to be carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    QPointer<FormLoad> third = FormLoad::defaultInstance();
    EXPECT_FALSE(third.isNull());
    // Leaves no shared form behind for the tests that follow.
    FormLoad::release();
}

}  // namespace
