/*
 * Checks a status bar that fills a given box with text panels numbered from 1. init creates the
 * panels and has to come before the calls that address them. The background is either a plain
 * colour or a skin picture obtained through a global hook. The last test paints it from the shared
 * view settings, where a filter may lie over the picture.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "ui/ModPublic.h"
#include "ui/UiHooks.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/SkinPictureSource.h"

namespace {

TEST(StatusBar, PanelsShareTheWidthAndFollowEachOther)
{
    QWidget win;
    QWidget box(&win);
    box.setGeometry(0, 200, 100, 20);
    Cstatusbar sb;
    sb.init(&win, &box, 3);
    ASSERT_EQ(sb.panels(), 3);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NE(sb.panel(i), nullptr);
        EXPECT_EQ(sb.panel(i)->objectName(), QStringLiteral("panel%1").arg(i));
        // A box of 100 gives three panels of 100 / 3 = 33 pixels; the leftover pixel stays unused.
        EXPECT_EQ(sb.panel(i)->geometry(), QRect((i - 1) * 33, 0, 33, 20));
    }
    EXPECT_EQ(sb.panel(0), nullptr);
    EXPECT_EQ(sb.panel(4), nullptr);
    // Widening the first panel moves those after it without shrinking them: the third starts at 50
    // + 33 = 83. The bar's own width remains 100.
    sb.pwidth(1, 50);
    EXPECT_EQ(sb.panel(2)->x(), 50);
    EXPECT_EQ(sb.panel(3)->x(), 83);
    EXPECT_EQ(sb.scaleWidth(), 100);
    EXPECT_EQ(sb.TOp(), 200);
}

TEST(StatusBar, MessagesGoOnlyToExistingPanels)
{
    QWidget win;
    QWidget box(&win);
    box.resize(300, 20);
    Cstatusbar sb;
    sb.init(&win, &box, 3);
    sb.showMsg(QStringLiteral("正在导入"), 2);
    // Numbers 0, 4 and -1 name no panel, so their texts must vanish without touching a neighbour.
    sb.showMsg(QStringLiteral("x"), 0);
    sb.showMsg(QStringLiteral("y"), 4);
    sb.showMsg(QStringLiteral("z"), -1);
    EXPECT_EQ(sb.panel(2)->text(), QStringLiteral("正在导入"));
    EXPECT_TRUE(sb.panel(1)->text().isEmpty());
    EXPECT_TRUE(sb.panel(3)->text().isEmpty());
    QFont f(QStringLiteral("微软雅黑"), 12);
    // Index 0 is no single panel here: the font call with it reaches the third one as well. The
    // colour has red in its low byte.
    sb.setfont(0, f, 0x0000FF);
    EXPECT_EQ(sb.panel(3)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST(StatusBar, RebuildingOnTheSameWindowRemovesTheOldPanels)
{
    QWidget win;
    QWidget box(&win);
    box.resize(200, 20);
    {
        // The inner block ends the first bar's life while the box lives on, so its labels have to
        // be gone by then or they would pile up under the next bar.
        Cstatusbar first;
        first.init(&win, &box, 2);
    }
    EXPECT_TRUE(box.findChildren<QLabel*>().isEmpty());
    Cstatusbar second;
    second.init(&win, &box, 4);
    EXPECT_EQ(box.findChildren<QLabel*>().size(), 4);
    // A second init on the same bar replaces the four panels with one instead of adding to them.
    second.init(&win, &box, 1);
    EXPECT_EQ(box.findChildren<QLabel*>().size(), 1);
}

TEST(StatusBar, BackgroundIsAColourOrTheSkinPicture)
{
    QWidget win;
    QWidget box(&win);
    box.resize(200, 20);
    Cstatusbar sb;
    sb.init(&win, &box, 1);
    sb.drawback(0x00FF00, false);
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0, 255, 0));
    QImage pic(10, 10, QImage::Format_RGB32);
    pic.fill(QColor(1, 2, 3));
    int asked = -1;
    coffrel::uiHooks().skinPicture = [&](int id) {
        asked = id;
        return pic;
    };
    // With true the first argument is a picture id, not a colour. The 10 by 10 picture must come
    // out as a brush image of the full 200 by 20 box.
    sb.drawback(57, true);
    coffrel::uiHooks().skinPicture = nullptr;
    EXPECT_EQ(asked, 57);
    const QBrush b = box.palette().brush(QPalette::Window);
    EXPECT_EQ(b.textureImage().size(), QSize(200, 20));
    EXPECT_EQ(b.textureImage().pixelColor(5, 5), QColor(1, 2, 3));
}

}  // namespace

namespace {
TEST(StatusBar, PaintedByTheStatusBarPart)
{
    QWidget win;
    QWidget box(&win);
    box.resize(100, 10);
    Cstatusbar sb;
    sb.init(&win, &box, 1);
    // The view settings and the colour are globals that other tests use too, so their values are
    // kept and put back at the end.
    const ViewSettings keep = viewSettings[15];
    const qint32 keepColour = statusBarBackColor;
    statusBarBackColor = 0x0000FF;
    viewSettings[15].useWallpaper = 0;
    drawStatusBarBack(&box, &sb);
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(255, 0, 0));
    // With a plain colour no picture may be attached to the box; only its palette changes.
    EXPECT_TRUE(coffrel::widgetPicture(&box).isNull());

    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(QColor(0, 0, 0));
    int asked = -1;
    coffrel::uiHooks().skinPicture = [&](int id) {
        asked = id;
        return pic;
    };
    viewSettings[15].useWallpaper = 1;
    viewSettings[15].wallpaperId = 86;
    // A threshold of 0 leaves the filter out, so the black picture shows unaltered.
    viewSettings[15].filterThreshold = 0;
    drawStatusBarBack(&box, &sb);
    EXPECT_EQ(asked, 86);
    ASSERT_FALSE(coffrel::widgetPicture(&box).isNull());
    EXPECT_EQ(coffrel::widgetPicture(&box).pixelColor(50, 5), QColor(0, 0, 0));

    // A filter lays its gradient over the whole picture: white to white at full strength.
    viewSettings[15].filterThreshold = 255;
    viewSettings[15].filterStartColor = viewSettings[15].filterEndColor = 0xFFFFFF;
    drawStatusBarBack(&box, &sb);
    coffrel::uiHooks().skinPicture = nullptr;
    const QImage shown = coffrel::widgetPicture(&box);
    EXPECT_EQ(shown.size(), QSize(100, 10));
    // The picture beneath is black, so white in two opposite corners shows that the gradient
    // covers it from end to end.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(shown.pixelColor(99, 9), QColor(255, 255, 255));
    viewSettings[15] = keep;
    statusBarBackColor = keepColour;
}
}  // namespace
