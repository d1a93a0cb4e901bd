/*
 * Binds a splitter to two panes and a bar in a real window and drives it with synthetic mouse and
 * key events. Press, move and release form one drag. The split is kept as a share of the
 * container's width, so a resize moves it in proportion, and with a settings section it also
 * survives a restart. The tests then check the pane geometry, the minimum widths, tracking,
 * cancelling and refused input.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "ui/widgets/cVSplitter.h"

namespace {

// A window split at x = 100 of 400 by a 4-pixel bar, as an owner binds it.
struct Split {
    // The window owns the panes and the bar as its children. It is declared before the splitter
    // and so destroyed after it, which keeps the widgets alive as long as the splitter exists.
    QWidget win;
    QFrame* left;
    QWidget* right;
    QFrame* bar;
    cVSplitter sp;
    int resizes = 0;

    explicit Split(bool sunkenLeft = false, const QString& section = QString())
    {
        win.resize(400, 300);
        left = new QFrame(&win);
        if (sunkenLeft)
            left->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        right = new QWidget(&win);
        bar = new QFrame(&win);
        // The frame is set so that a test can see the binding remove it. The bar's place has to be
        // set before SetControls, which takes the first split position from it.
        bar->setFrameStyle(QFrame::Box);
        bar->setGeometry(100, 0, 4, 300);
        win.show();
        // Connected before the controls are bound, so the layouts done during setup are counted as
        // well.
        QObject::connect(&sp, &cVSplitterCore::formResize, [this](QWidget*) { ++resizes; });
        sp.setSettingsSection(section);
        EXPECT_TRUE(sp.SetControls(&win, left, right, bar));
        sp.setTOp(0);
        sp.setHeightOffset(0);
        sp.setTrackSplit(false);
    }
    void mouse(QEvent::Type t, int barX)
    {
        // A release reports no button as still held, as a real one does. Positions are relative to
        // the bar, whatever its place in the window.
        QMouseEvent e(t, QPointF(barX, 5), QPointF(barX, 5), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    }
    // Drag from the bar's x offset `from` to container position `to` (offsets are from the bar's left).
    void drag(int from, int to, bool release = true)
    {
        mouse(QEvent::MouseButtonPress, from);
        // The container position is turned into a bar offset: with the bar at 100, a target of 250
        // is sent as 150. The release works it out again, because the bar may have moved
        // meanwhile.
        mouse(QEvent::MouseMove, to - bar->x());
        if (release)
            mouse(QEvent::MouseButtonRelease, to - bar->x());
    }
};

TEST(Splitter, InitialSplitIsTheBarsPlaceAndFollowsAResize)
{
    Split s;
    EXPECT_EQ(s.sp.Left(), 100);
    EXPECT_EQ(s.left->geometry(), QRect(0, 0, 100, 300));
    EXPECT_EQ(s.right->geometry(), QRect(104, 0, 296, 300));
    EXPECT_EQ(s.bar->geometry(), QRect(100, 0, 4, 300));
    EXPECT_EQ(s.bar->frameShape(), QFrame::NoFrame);
    EXPECT_GT(s.resizes, 0);
    // 100 of 400 is a quarter, so a width of 800 puts the split at 200. The right pane gets the
    // rest after the bar: 800 - 204 = 596.
    s.win.resize(800, 200);
    EXPECT_EQ(s.sp.Left(), 200);
    EXPECT_EQ(s.left->geometry(), QRect(0, 0, 200, 200));
    EXPECT_EQ(s.right->geometry(), QRect(204, 0, 596, 200));
}

TEST(Splitter, DraggingIsClampedToTheMinimumPaneWidth)
{
    Split s;
    const int minPane = s.sp.minimumPaneWidth();
    // The minimum comes to 49 pixels. The far end is limited by the right pane in the same way:
    // 400 - 4 - 49 = 347.
    EXPECT_EQ(minPane, (112 - 2 * 5 - 4) / 2);
    s.drag(2, -300);
    EXPECT_EQ(s.sp.Left(), minPane);
    EXPECT_EQ(s.left->width(), minPane);
    s.drag(2, 5000);
    EXPECT_EQ(s.sp.Left(), 400 - 4 - minPane);
}

TEST(Splitter, WithoutTrackingPanesWaitForTheReleaseWithTrackingTheyFollow)
{
    Split s;
    // The drag is left open to look at the state before the release: the panes still stand at 100
    // while the tracking bar shows the future split.
    s.drag(2, 250, false);
    EXPECT_TRUE(s.sp.Splitting());
    EXPECT_EQ(s.left->width(), 100);
    EXPECT_TRUE(s.sp.trackBarVisible());
    EXPECT_EQ(s.sp.trackBarLeft(), 250);
    s.mouse(QEvent::MouseButtonRelease, 250 - s.bar->x());
    EXPECT_FALSE(s.sp.Splitting());
    EXPECT_FALSE(s.sp.trackBarVisible());
    EXPECT_EQ(s.left->width(), 250);

    s.sp.setTrackSplit(true);
    s.drag(1, 150, false);
    EXPECT_EQ(s.left->width(), 150);
    EXPECT_FALSE(s.sp.trackBarVisible());
    s.mouse(QEvent::MouseButtonRelease, 0);
}

TEST(Splitter, EscapeCancelsAtThePressPositionAndAResizeKeepsIt)
{
    for (bool tracking : {false, true}) {
        Split s;
        s.sp.setTrackSplit(tracking);
        s.drag(2, 300, false);  // pressed at 102
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        EXPECT_FALSE(QCoreApplication::sendEvent(&s.win, &esc) && !esc.isAccepted());
        EXPECT_FALSE(s.sp.Splitting());
        // The bar stood at 100 and was pressed 2 pixels in, hence 102. Without tracking the pane
        // keeps its old width of 100 until the next layout, although Left() already gives the new
        // split. The resize doubles 102 to 204.
        EXPECT_EQ(s.sp.Left(), 102);
        EXPECT_EQ(s.left->width(), tracking ? 102 : 100) << tracking;
        s.win.resize(800, 300);
        EXPECT_EQ(s.sp.Left(), 204);
    }
}

TEST(Splitter, InvalidValuesAndShortContainersChangeNothing)
{
    Split s;
    // Negative offsets and a zero width are ignored, so the earlier values stay.
    s.sp.setTOp(-1);
    s.sp.setHeightOffset(-5);
    s.sp.setWidth(0);
    EXPECT_EQ(s.sp.TOp(), 0);
    EXPECT_EQ(s.sp.HeightOffset(), 0);
    EXPECT_EQ(s.sp.width(), 4);
    s.sp.setTOp(20);
    s.sp.setHeightOffset(30);
    // The pane height is what both offsets leave: 300 - 20 - 30 = 250. A window 40 high cannot
    // hold the 50 they take, so the layout below is skipped.
    EXPECT_EQ(s.left->geometry(), QRect(0, 20, 100, 250));
    const QRect before = s.left->geometry();
    s.win.resize(600, 40);  // shorter than top + height offset
    EXPECT_EQ(s.left->geometry(), before);
}

TEST(Splitter, DisabledSplitterMovesNothingButStillDrawsItsTrackingBar)
{
    Split s;
    s.sp.setEnable(false);
    // Taken after setup, whose own layouts have already raised the counter.
    const int before = s.resizes;
    s.win.resize(800, 300);
    s.drag(2, 300, false);
    EXPECT_TRUE(s.sp.trackBarVisible());
    s.mouse(QEvent::MouseButtonRelease, 300 - s.bar->x());
    EXPECT_FALSE(s.sp.trackBarVisible());
    EXPECT_EQ(s.left->width(), 100);
    EXPECT_EQ(s.resizes, before);
}

TEST(Splitter, SunkenLeftPaneOverlapsTheBar)
{
    Split s(true);
    EXPECT_EQ(s.sp.borderOverlap(), 1);
    // Each pane reaches one pixel under the bar: the left one ends at 101 and the right one starts
    // at 103, leaving 400 - 103 = 297.
    EXPECT_EQ(s.left->geometry(), QRect(0, 0, 101, 300));
    EXPECT_EQ(s.right->geometry(), QRect(103, 0, 297, 300));
}

TEST(Splitter, MissingPaneIsRefusedWithAMessage)
{
    QWidget win;
    QFrame bar(&win);
    QWidget right(&win);
    cVSplitterPix sp;
    EXPECT_FALSE(sp.SetControls(&win, nullptr, &right, &bar));
    ASSERT_EQ(coffrel::Dialogs::asked().size(), 1);
    EXPECT_TRUE(coffrel::Dialogs::asked()[0].text.endsWith(" must be a window (have a window handle)."));
}

TEST(Splitter, RatioSurvivesAResizeAndARestart)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("splitter"));
    cInifile ini(dir + QStringLiteral("Coffrel.ini"));
    // The settings pointer is global and refers to a local object, so it is reset at the end of
    // the test.
    coffrel::setSettings(&ini);
    {
        Split s(false, QStringLiteral("目录浏览窗口定位"));
        s.drag(2, 300);  // 300 of 400
        s.win.resize(800, 300);
        EXPECT_EQ(s.sp.Left(), 600);
    }
    {
        Split s(false, QStringLiteral("目录浏览窗口定位"));  // bar designed at 100 again
        // The saved share of three quarters wins over the bar's designed place: 300 of 400, then
        // 750 of 1000.
        EXPECT_EQ(s.sp.Left(), 300);
        s.win.resize(1000, 300);
        EXPECT_EQ(s.sp.Left(), 750);
    }
    {
        Split s;  // without a section nothing is read
        EXPECT_EQ(s.sp.Left(), 100);
    }
    coffrel::setSettings(nullptr);
}

}  // namespace
