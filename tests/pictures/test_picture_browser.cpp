// Both picture browsers, offscreen, over a real library and a real folder: where they start, the keys and the
// wheel, the menu and its check marks, the shows on their timers, drops, the window shape, and what they
// answer when they close.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSlider>
#include <QUrl>

#include "LibraryFixture.h"
#include "ScriptedMenu.h"
#include "GifMaker.h"
#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "composer/cImageResizer.h"
#include "drawing/DrawTimers.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/cGif.h"
#include "pictures/cKenBurnsList.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "ui/UiWindows.h"
#include "workspace/WorkspaceHooks.h"

using namespace coffrel::pictures;
using coffrel::test::waitUntil;

namespace {

QByteArray png(QColor c, int w = 32, int h = 24)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A library: category 风景 (ids 11, 12, 14) with sub-category 山 (13), one text entry.
struct LibraryRig {
    LibraryRig() : lib(QStringLiteral("browser"))
    {
        lib.add(2, 1, QStringLiteral("风景"), true);
        lib.add(3, 2, QStringLiteral("山"), true);
        lib.add(11, 2, QStringLiteral("湖"), false, png(Qt::blue, 40, 30), QStringLiteral("png"));
        lib.add(12, 2, QStringLiteral("林"), false, png(Qt::green), QStringLiteral("png"));
        lib.add(13, 3, QStringLiteral("峰"), false, png(Qt::gray), QStringLiteral("png"));
        lib.add(14, 2, QStringLiteral("海"), false, png(Qt::cyan), QStringLiteral("png"));
        lib.add(20, 2, QStringLiteral("说明"), false, "text", QStringLiteral("txt"));
    }
    coffrel::test::TestLibrary lib;
};

QString makeFolder(const QString& name, const QStringList& files)
{
    const QString root = coffrel::test::freshDir(name);
    for (const QString& f : files) {
        QDir().mkpath(QFileInfo(root + f).path());
        QFile out(root + f);
        out.open(QIODevice::WriteOnly);
        out.write(f.endsWith(QLatin1String(".txt")) ? QByteArray("text") : png(Qt::magenta));
    }
    return root.chopped(1);
}

TEST(PictureBrowser, TheLibraryBrowserStartsOnTheEntryAndWalksItsCategoryWithTheKeys)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 12);
    w.show();
    EXPECT_EQ(w.typeTexts(), (QStringList{QStringLiteral("风景"), QStringLiteral("山"), QStringLiteral("全部内容")}));
    ASSERT_EQ(w.pictureCount(), 4);  // 11, 12, 14 and 13 of the sub-category; the text is not a picture
    EXPECT_EQ(w.currIndex(), 2);
    EXPECT_EQ(w.currBookID(), 12);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图库浏览    2/4"));
    EXPECT_TRUE(w.engine().isLoaded());
    EXPECT_TRUE(w.canvas()->toolTip().startsWith(QStringLiteral("林")));

    w.handleBrowserKey(35, 0);  // End
    EXPECT_EQ(w.currIndex(), 4);
    w.handleBrowserKey(39, 0);  // Right at the last: refused, no wrap
    EXPECT_EQ(w.currIndex(), 4);
    w.handleBrowserKey(82, 0);  // R: sequential order
    EXPECT_FALSE(w.randomOrder());
    w.handleBrowserKey(32, 0);  // Space after the last: the first
    EXPECT_EQ(w.currIndex(), 1);
    w.handleBrowserKey(34, 0);  // Page Down fewer than 15 before the end: nothing
    EXPECT_EQ(w.currIndex(), 1);
    w.handleBrowserKey(77, 0);  // M: the slider up
    EXPECT_EQ(w.speedSlider()->value(), 4);
    w.handleBrowserKey(56, 0);  // digit 8: motion mode 10 on the scene timer
    EXPECT_EQ(w.engine().showMode(), 10);
    EXPECT_TRUE(w.sceneTimer()->running());
    w.handleBrowserKey(90, 1);  // Shift+Z: the shows stop
    EXPECT_FALSE(w.sceneTimer()->running());

    // An entry in no category of the list: nothing is chosen, nothing shows until the user picks a type.
    Formtree图像浏览 none(&r.lib.book, QStringLiteral("不在"), 12);
    EXPECT_EQ(none.pictureCount(), 0);
    // Without a name the first type is chosen.
    Formtree图像浏览 first(&r.lib.book, QString(), 0);
    EXPECT_EQ(first.pictureCount(), 4);
    EXPECT_EQ(first.currIndex(), 1);
    w.close();
    EXPECT_EQ(w.currBookID(), 11);
}

TEST(PictureBrowser, TheFolderBrowserStartsOnTheFileIgnoringCaseAndAnswersTheLastFile)
{
    const QString root = makeFolder(QStringLiteral("pics"), {QStringLiteral("10.jpg"), QStringLiteral("2.png"),
                                                              QStringLiteral("readme.txt"), QStringLiteral("sub/1.png")});
    Formtree图像浏览file w(root, root.toUpper(), root + QStringLiteral("/10.JPG"));
    w.show();
    EXPECT_EQ(w.typeTexts(), (QStringList{root, root + QStringLiteral("/sub")}));
    ASSERT_EQ(w.pictureCount(), 2);
    EXPECT_EQ(w.currIndex(), 2);  // 2.png before 10.jpg
    EXPECT_TRUE(w.engine().stretch());
    w.handleBrowserKey(36, 0);  // Home
    EXPECT_TRUE(w.btId().endsWith(QStringLiteral("/2.png")));
    w.close();
    EXPECT_TRUE(w.btId().endsWith(QStringLiteral("/2.png")));
    // The layout went to the folder browser's default file.
    EXPECT_TRUE(QFileInfo::exists(coffrel::test::home() + QStringLiteral("布局配置目录/全屏模式配置1.cfg")));
}

// An animated GIF plays while it is the picture shown; the next picture, or a Ken Burns show, stops it.
TEST(PictureBrowser, AnAnimatedGifPlaysUntilAnotherPictureIsShown)
{
    const QString root = makeFolder(QStringLiteral("gifs"), {QStringLiteral("2.png")});
    {
        QFile out(root + QStringLiteral("/1.gif"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(coffrel::test::makeGif(40, 30, {{1, 10}, {2, 10}, {3, 10}}));
    }
    Formtree图像浏览file w(root, root, root + QStringLiteral("/1.gif"));
    w.show();
    ASSERT_EQ(w.pictureCount(), 2);
    EXPECT_TRUE(w.gifPlayer().isPlaying());
    EXPECT_EQ(w.gifPlayer().FrameCount(), 3);
    w.handleBrowserKey(35, 0);  // End: 2.png
    EXPECT_TRUE(w.btId().endsWith(QStringLiteral("/2.png")));
    EXPECT_FALSE(w.gifPlayer().isPlaying());
    w.handleBrowserKey(36, 0);  // Home: the GIF again
    EXPECT_TRUE(w.gifPlayer().isPlaying());
    w.close();
}

TEST(PictureBrowser, ListsLongerThanSixteenBitPositionsAreWalkedToTheirEnd)
{
    const QString root = coffrel::test::freshDir(QStringLiteral("many"));
    const int n = 33000;
    for (int i = 1; i <= n; ++i) {
        QFile f(root + QStringLiteral("%1.jpg").arg(i));
        f.open(QIODevice::WriteOnly);
    }
    Formtree图像浏览file w(root.chopped(1), root.chopped(1), QString());
    ASSERT_EQ(w.pictureCount(), n);
    EXPECT_TRUE(w.goTo(n));
    EXPECT_EQ(w.currIndex(), n);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图库浏览    33000/33000"));
    EXPECT_TRUE(w.btId().endsWith(QStringLiteral("/33000.jpg")));
    EXPECT_EQ(w.nextPictureIndex(1), 1);
}

TEST(PictureBrowser, ADismissedMenuLetsTheScenesRunAndAShowFromTheMenuTicks)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.show();
    coffrel::test::ScriptedPresenter* menu = coffrel::test::scriptMenu(*w.menu(), {QString()});
    w.openMenuAt(10, 10);
    ASSERT_EQ(menu->shown.size(), 1);
    EXPECT_EQ(menu->shown[0].setName, QStringLiteral("fullpicture_menu"));
    EXPECT_EQ(w.property("Tag").toString(), QString());

    // A show picked from the menu runs with the menu closed: its steps go on.
    w.speedSlider()->setValue(0);
    menu->script = {QStringLiteral("幻灯演示顺序")};
    w.openMenuAt(10, 10);
    EXPECT_EQ(w.property("Tag").toString(), QString());
    EXPECT_TRUE(w.slides().running());
    ASSERT_TRUE(waitUntil([&] { return w.slides().steps() >= 5; }, coffrel::test::waitMs(10000)));
    // Esc stops it; the picture shown then stays.
    w.handleBrowserKey(27, 0);
    EXPECT_FALSE(w.slides().running());
    // A second S starts and stops.
    w.handleBrowserKey(83, 0);
    EXPECT_TRUE(w.slides().running());
    w.handleBrowserKey(83, 0);
    EXPECT_FALSE(w.slides().running());
    // "退出" while a show runs stops it and keeps the window.
    w.handleBrowserKey(68, 0);
    ASSERT_TRUE(w.slides().running());
    w.runMenuKey(QStringLiteral("退出"));
    EXPECT_FALSE(w.slides().running());
    EXPECT_TRUE(w.isVisible());
    w.runMenuKey(QStringLiteral("退出"));
    EXPECT_FALSE(w.isVisible());
}

TEST(PictureBrowser, ClosingWhileAShowWaitsEndsTheShow)
{
    LibraryRig r;
    int shown = 0;
    {
        auto* w = new Formtree图像浏览(&r.lib.book, QStringLiteral("风景"), 0);
        w->show();
        w->speedSlider()->setValue(1);
        w->slideShowSequential();
        ASSERT_TRUE(w->slides().running());
        shown = w->slides().steps();
        w->close();
        EXPECT_FALSE(w->slides().running());
        delete w;
    }
    // The pause ends after the window went: nothing is called back.
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(shown, 1);
}

TEST(PictureBrowser, CheckMarksAreTheModesAndTheShapeSitsOnTheClientArea)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.resize(400, 300);
    w.show();
    const bool fit = w.engine().stretch();
    EXPECT_EQ(w.isMenuChecked(QStringLiteral("图片适合窗口")), fit);
    w.runMenuKey(QStringLiteral("图片适合窗口"));
    EXPECT_EQ(w.engine().stretch(), !fit);
    w.runMenuKey(QStringLiteral("图片适合窗口"));
    EXPECT_EQ(w.engine().stretch(), fit);
    EXPECT_FALSE(w.isMenuChecked(QStringLiteral("没有的键")));

    w.runMenuKey(QStringLiteral("改变窗口样式"));
    EXPECT_TRUE(w.shapeApplied());
    EXPECT_FALSE(w.shapeRect());
    EXPECT_EQ(w.mask(), QRegion(QRect(3, 3, w.width() - 6, w.height() - 6), QRegion::Ellipse));
    w.runMenuKey(QStringLiteral("改变窗口样式"));
    EXPECT_TRUE(w.shapeRect());
    EXPECT_EQ(w.mask(), QRegion(w.rect()));

    const double zoom = w.engine().zoomRatio();
    for (int i = 0; i < 3; ++i)
        w.handleBrowserKey(107, 0);
    EXPECT_NEAR(w.engine().zoomRatio(), zoom * 1.331, 1e-9);

    const qint16 before = systemSettings().showPopupSrf;
    w.runMenuKey(QStringLiteral("显示弹出信息"));
    w.runMenuKey(QStringLiteral("显示弹出信息"));
    EXPECT_EQ(systemSettings().showPopupSrf, before);
    w.runMenuKey(QStringLiteral("显示弹出信息"));
    EXPECT_EQ(systemSettings().showPopupSrf, before == 0 ? 1 : 0);
    w.close();
}

TEST(PictureBrowser, KenBurnsShowsAndAFailedStartKeepTheSceneTimer)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.show();
    w.startKenBurnsShow(0);
    ASSERT_TRUE(w.kenBurnsActive());
    ASSERT_NE(w.kenBurnsList(), nullptr);
    EXPECT_TRUE(w.sceneTimer()->running());
    // The show's own keys while it runs: M the next show mode; Esc stops the show only.
    w.canvasKeyDown(77, 0);
    EXPECT_EQ(w.kenBurnsList()->showMode(), 1);
    w.canvasKeyDown(27, 0);
    EXPECT_FALSE(w.kenBurnsActive());

    // An empty category starts no show, and the motion modes still run on the scene timer afterwards.
    Formtree图像浏览 empty(&r.lib.book, QStringLiteral("不在"), 0);
    empty.show();
    empty.startKenBurnsShow(0);
    EXPECT_FALSE(empty.kenBurnsActive());
    ASSERT_NE(empty.sceneTimer(), nullptr);
    empty.startMotionMode(2);
    EXPECT_TRUE(empty.sceneTimer()->running());
    empty.close();
    w.close();
}

TEST(PictureBrowser, DropsShowPicturesOnlyAndAFolderStartsItsShow)
{
    const QString root = makeFolder(QStringLiteral("drops"), {QStringLiteral("a.png"), QStringLiteral("b.png"),
                                                               QStringLiteral("c.txt"), QStringLiteral("fake.png")});
    {
        QFile fake(root + QStringLiteral("/c.txt"));
        fake.open(QIODevice::WriteOnly);
        fake.write("not a picture");
    }
    Formtree图像浏览file w(root, root, QString());
    w.show();
    const qint32 atIndex = w.currIndex();
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(root + QStringLiteral("/c.txt"))});
    EXPECT_EQ(w.dropData(&text), 0);
    EXPECT_NE(w.windowTitle(), QStringLiteral("图像文件：") + root + QStringLiteral("/c.txt"));

    QMimeData pic;
    pic.setUrls({QUrl::fromLocalFile(root + QStringLiteral("/b.png")), QUrl::fromLocalFile(root + QStringLiteral("/c.txt"))});
    EXPECT_NE(w.dropData(&pic), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图像文件：") + root + QStringLiteral("/b.png"));
    EXPECT_EQ(w.currIndex(), atIndex);  // the list stays where it was

    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(root)});
    w.speedSlider()->setValue(0);
    EXPECT_NE(w.dropData(&folder), 0);
    EXPECT_TRUE(w.slides().running());
    w.stopShows();
    EXPECT_FALSE(w.slides().running());
    w.close();
}

TEST(PictureBrowser, BothAreProvidedBehindTheirInterfaces)
{
    coffrel::pictures::installPictureBrowsers();
    EXPECT_NE(coffrel::provided<coffrel::workspace::PictureBrowser>(), nullptr);
    EXPECT_NE(coffrel::provided<coffrel::FolderPictureBrowser>(), nullptr);
    coffrel::withdraw<coffrel::workspace::PictureBrowser>();
    coffrel::withdraw<coffrel::FolderPictureBrowser>();
}

}  // namespace
