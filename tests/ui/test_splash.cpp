/*
 * Drives the splash window without waiting for real time: paint steps and timer ticks are called
 * directly, while the random source and the clock are replaced by fixed ones. That makes frames
 * repeatable, so they can be compared pixel by pixel or as whole images. The tests cover the
 * border, the message, the clock and the ways to close the window.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>

#include "TestClock.h"
#include "ui/UiHooks.h"
#include "ui/widgets/FormSplash.h"
#include "ui/widgets/SkinPictureSource.h"

namespace {

using coffrel::test::FakeClock;
using coffrel::test::SequenceRandom;

TEST(Splash, PlainBorderWithoutSkinPicturesAndAPictureBandWithThem)
{
    SequenceRandom rnd({0.5});
    FormLoad f;
    f.paintStep();
    const int H = f.height();
    EXPECT_EQ(f.frame().pixelColor(4, H / 2), QColor(200, 160, 200));
    EXPECT_EQ(f.frame().pixelColor(9, H / 2), QColor(200, 160, 200));   // 12 pixels wide
    EXPECT_EQ(f.frame().pixelColor(11, H / 2), QColor(192, 192, 255));  // back colour inside

    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(QColor(10, 200, 30));
    QList<int> asked;
    // The hook records the requested ids and hands out one plain colour, so any pixel of that
    // colour must come from a skin picture. It refers to locals and is cleared before the test
    // ends.
    coffrel::uiHooks().skinPicture = [&](int id) {
        asked.append(id);
        return pic;
    };
    f.setUseWallpaper(true);
    f.setWallpaperId(-1);
    f.paintStep();
    coffrel::uiHooks().skinPicture = nullptr;
    EXPECT_EQ(f.frame().pixelColor(10, H / 2), QColor(10, 200, 30));  // 15 pixels wide
    EXPECT_TRUE(asked.contains(0));                                   // a random border picture
    EXPECT_TRUE(asked.contains(FormLoad::titleFillIds[6]));           // 0.5 * 11 rounds to 6 (half to even)
}

TEST(Splash, EmptyMessageDrawsNoMessage)
{
    // Each run gets the same random value and the same time, so two renderings can differ only
    // through the message. Just the 40 rows from 128 are compared.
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
    EXPECT_EQ(none, render(QString()));
    EXPECT_NE(none, render(QStringLiteral("正在载入数据.....请稍候！")));
}

TEST(Splash, ClockAdvancesOnceASecondAtTenPaintsASecond)
{
    SequenceRandom rnd({0.5});
    // Starting 50 ms before a full second, 25 steps of 100 ms end at 00:00:01.450. The clock
    // therefore passes three second boundaries, midnight among them, and shows four different
    // texts.
    FakeClock clock(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 58, 950)));
    FormLoad f;
    f.Form_Load();
    EXPECT_TRUE(f.timerActive());
    QSet<QString> seen{f.clockText()};
    QImage last;
    int changedFrames = 0;
    for (int i = 0; i < 25; ++i) {
        clock.advance(100);
        f.Timer1_Timer();
        seen.insert(f.clockText());
        // Most ticks fall within the same second; the three changes of second must each alter the
        // frame.
        if (f.frame() != last)
            ++changedFrames;
        last = f.frame();
    }
    EXPECT_EQ(seen, (QSet<QString>{"23:59:58", "23:59:59", "00:00:00", "00:00:01"}));
    EXPECT_GE(changedFrames, 3);
    f.close();
    EXPECT_FALSE(f.timerActive());
}

TEST(Splash, AnyKeyOrADoubleClickClosesIt)
{
    for (int way = 0; way < 2; ++way) {
        SequenceRandom rnd({0.5});
        FormLoad f;
        f.Form_Load();
        ASSERT_TRUE(f.isVisible());
        if (way == 0) {
            QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            QCoreApplication::sendEvent(&f, &k);
        } else {
            QMouseEvent d(QEvent::MouseButtonDblClick, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(&f, &d);
        }
        EXPECT_FALSE(f.isVisible()) << way;
        // Hiding the window is not enough: the timer has to stop too, or ticks would go on for a
        // closed splash.
        EXPECT_FALSE(f.timerActive());
    }
}

}  // namespace
