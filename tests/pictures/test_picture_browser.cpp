// Both picture browsers, offscreen, over a real library and a real folder: where they start, the keys and the
// wheel, the menu and its check marks, the shows on their timers, drops, the window shape, and what they
// answer when they close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <functional>

#include "GifMaker.h"
#include "LibraryFixture.h"
#include "ManyScanJpeg.h"
#include "PlatformMimeData.h"
#include "ScriptedMenu.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "ThumbnailFixture.h"
#include "app/DesktopWallpaper.h"
#include "app/SystemSettings.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/PictureReader.h"
#include "common/Provided.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/ControlPoints.h"
#include "drawing/DrawTimers.h"
#include "drawing/cCairo.h"
#include "drawing/widgets/FormHelpers.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/BrowserRules.h"
#include "pictures/ThumbnailGrid.h"
#include "pictures/cGif.h"
#include "pictures/cKenBurnsList.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "ui/ModPublic.h"
#include "ui/UiWindows.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/ViewerWindows.h"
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

// The tool strip of both browsers at their opening size (no placement kept), narrower and wider: each slider
// at least 80 pixels wide, no control over another or past the strip, the picture area below the strip; one row
// where the controls fit in it, two where they do not.
TEST(PictureBrowser, TheToolStripFitsItsWidthWithSlidersThatCanBeDragged)
{
    LibraryRig r;
    const QString root = makeFolder(QStringLiteral("strip"), {QStringLiteral("1.png")});
    Formtree图像浏览 library(&r.lib.book, QString(), 0);
    Formtree图像浏览file folder(root, root, QString());
    for (PictureBrowserWindow* w : std::initializer_list<PictureBrowserWindow*>{&library, &folder}) {
        w->show();
        for (const int width : {0, 640, 1400}) {
            if (width > 0)
                w->resize(width, w->height());
            QCoreApplication::processEvents();
            SCOPED_TRACE(testing::Message() << w->objectName().toStdString() << " at " << w->width());
            QWidget* strip = w->toolStrip();
            EXPECT_GE(w->speedSlider()->width(), 80);
            EXPECT_GE(w->thumbSizeSlider()->width(), 80);
            QList<QWidget*> shown;
            for (QWidget* c : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c->isVisible())
                    shown << c;
            EXPECT_GE(shown.size(), 10);
            for (int i = 0; i < shown.size(); ++i) {
                EXPECT_TRUE(strip->rect().contains(shown[i]->geometry())) << shown[i]->metaObject()->className();
                for (int j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << shown[i]->metaObject()->className() << " and " << shown[j]->metaObject()->className();
            }
            EXPECT_GE(w->pictureArea()->y(), strip->geometry().bottom() + 1);
            const int rows = strip->height() > 2 * w->speedSlider()->height() + 8 ? 2 : 1;
            if (width == 640)
                EXPECT_EQ(rows, 2);
            if (width == 1400)
                EXPECT_EQ(rows, 1);
        }
        w->close();
    }
}

// W held in either browser grows the window no larger than the screen's available area and pops up why;
// E then shrinks it at once; the window shape follows.
TEST(PictureBrowser, WHeldStopsAtTheScreenAndEShrinksAtOnce)
{
    LibraryRig r;
    const QString root = makeFolder(QStringLiteral("grow"), {QStringLiteral("1.png")});
    Formtree图像浏览 library(&r.lib.book, QString(), 0);
    Formtree图像浏览file folder(root, root, QString());
    for (PictureBrowserWindow* w : std::initializer_list<PictureBrowserWindow*>{&library, &folder}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        const QRect area = w->screen()->availableGeometry();
        for (int i = 1; i <= 40; ++i) {
            w->handleBrowserKey(87, 0);
            QCoreApplication::processEvents();
            ASSERT_TRUE(area.contains(w->frameGeometry())) << "press " << i << ": " << w->width() << "x" << w->height();
        }
        ASSERT_NE(w->popups()->currITBox(), nullptr);
        EXPECT_EQ(w->popups()->currITBox()->text(), coffrel::windowAtScreenSizeText());
        const QSize most = w->size();
        w->handleBrowserKey(69, 0);
        EXPECT_LT(w->width(), most.width());
        EXPECT_LT(w->height(), most.height());
        w->close();
    }
}

// "jpg压缩" of the folder browser runs the converter's jpg command from the shown picture's folder and shows its
// result; the library browser has no such button.
TEST(PictureBrowser, TheFolderBrowsersJpgButtonRecompressesAFolder)
{
    struct Recording : coffrel::PictureBatchConverter {
        QStringList calls;
        qint32 run(const QString& start, qint32 code, const std::function<void(const QString&)>& showMsg) override
        {
            calls << QStringLiteral("%1|%2").arg(start).arg(code);
            showMsg(QStringLiteral("共处理 3 个文件。"));
            return 3;
        }
    };
    const QString root =
        makeFolder(QStringLiteral("jpgbutton"), {QStringLiteral("a.png"), QStringLiteral("sub/b.png")});
    Formtree图像浏览file w(root + QStringLiteral("/sub"), root + QStringLiteral("/sub"),
                           root + QStringLiteral("/sub/b.png"));
    w.show();
    ASSERT_TRUE(w.compressButton());
    EXPECT_EQ(w.compressButton()->text(), QStringLiteral("jpg压缩"));
    auto owned = std::make_unique<Recording>();
    Recording* conv = owned.get();
    coffrel::provide<coffrel::PictureBatchConverter>(std::move(owned));
    const int before = w.popups()->count();
    w.compressButton()->click();
    EXPECT_EQ(conv->calls, QStringList{root + QStringLiteral("/sub|1")});
    EXPECT_GT(w.popups()->count(), before) << "the result pops up";
    coffrel::withdraw<coffrel::PictureBatchConverter>();
    w.close();

    LibraryRig r;
    Formtree图像浏览 lib(&r.lib.book, QStringLiteral("风景"), 12);
    EXPECT_FALSE(lib.compressButton());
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

TEST(PictureBrowser, ADismissedMenuKeepsTheScenesStillUntilALeftPressAndAShowFromTheMenuTicks)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.show();
    coffrel::test::ScriptedPresenter* menu = coffrel::test::scriptMenu(*w.menu(), {QString()});
    w.openMenuAt(10, 10);
    ASSERT_EQ(menu->shown.size(), 1);
    EXPECT_EQ(menu->shown[0].setName, QStringLiteral("fullpicture_menu"));
    // Dismissed without a pick: the window still reads as menuing, so the scene tick draws nothing, until a
    // left press on the canvas.
    EXPECT_EQ(w.property("Tag").toString(), QStringLiteral("menuing"));
    QApplication::setActiveWindow(&w);
    EXPECT_FALSE(modCairo::isFormActive(&w));
    w.canvas()->model()->mousePress(ucCanvasModel::MiddleButton, 0, 5, 5);  // any other button: the menu again
    EXPECT_EQ(menu->shown.size(), 2);
    EXPECT_EQ(w.property("Tag").toString(), QStringLiteral("menuing"));
    w.canvas()->model()->mousePress(ucCanvasModel::LeftButton, 0, 5, 5);
    w.canvas()->model()->mouseRelease(ucCanvasModel::LeftButton, 0, 5, 5);
    EXPECT_EQ(w.property("Tag").toString(), QString());
    EXPECT_TRUE(modCairo::isFormActive(&w));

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

// The two slide shows from the menu: the ordered one walks the list one picture a step and wraps, the random one
// keeps drawing; each sets the order the keys step in, and its key a second time stops it.
TEST(PictureBrowser, BothSlideShowsStepInTheirOrderAndTheirKeyAgainStopsThem)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.show();
    w.speedSlider()->setValue(0);
    const qint32 n = w.pictureCount();
    ASSERT_GE(n, 3);
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random" : "ordered");
        const QString showKey = random ? QStringLiteral("幻灯演示随机") : QStringLiteral("幻灯演示顺序");
        const qint32 from = w.currIndex();
        w.runMenuKey(showKey);
        ASSERT_TRUE(w.slides().running());
        EXPECT_EQ(w.randomOrder(), random);
        ASSERT_TRUE(waitUntil([&] { return w.slides().steps() >= 4; }, coffrel::test::waitMs(10000)));
        const int steps = w.slides().steps();
        if (random) {
            EXPECT_GE(w.currIndex(), 1);
            EXPECT_LE(w.currIndex(), n);
        } else {
            EXPECT_EQ(w.currIndex(), (from - 1 + steps) % n + 1);
        }
        w.runMenuKey(showKey);
        EXPECT_FALSE(w.slides().running());
    }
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

// Each mode key inverts its mode's check mark and the window follows the mark, there and back.
TEST(PictureBrowser, ModeKeysFlipTheirMarkAndTheWindowFollowsIt)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.resize(500, 350);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    struct Case {
        int keyCode;
        const char* mark;
        std::function<bool()> modeOn;
    };
    const Case cases[] = {
        {70, "全屏幕显示", [&] { return w.isFullScreen(); }},
        {90, "图片适合窗口", [&] { return w.engine().stretch(); }},
        {79, "本窗口总在最前面", [&] { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }},
        {65, "全窗口显示", [&] { return w.windowFlags().testFlag(Qt::FramelessWindowHint); }},
    };
    for (const Case& c : cases) {
        const QString mark = QString::fromUtf8(c.mark);
        const bool before = w.isMenuChecked(mark);
        ASSERT_EQ(c.modeOn(), before) << c.mark;
        for (const bool flipped : {true, false}) {
            w.handleBrowserKey(c.keyCode, 0);
            EXPECT_EQ(w.isMenuChecked(mark), before != flipped) << c.mark;
            EXPECT_EQ(c.modeOn(), before != flipped) << c.mark;
        }
    }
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

// The pane opens beside the picture, never when the window opens; its cells move the browser; the full modes hide
// it and leaving them brings it back as "缩略图" says.
TEST(PictureBrowser, AnotherProgramsDroppedPictureIsReadWithinTheBoundsAndARefusalIsTold)
{
    const QString root = makeFolder(QStringLiteral("dropbytes"), {QStringLiteral("a.png")});
    Formtree图像浏览file w(root, root, QString());
    w.show();
    coffrel::test::PlatformPictureData many(QStringLiteral("image/jpeg"),
                                            coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans + 1));
    EXPECT_EQ(w.dropData(&many), 0);
    EXPECT_EQ(many.qtDecodes, 0);
    ASSERT_NE(w.popups()->currITBox(), nullptr);
    EXPECT_TRUE(w.popups()->currITBox()->text().contains(QStringLiteral("渐进式 JPEG")))
        << w.popups()->currITBox()->text().toStdString();

    QImage green(30, 20, QImage::Format_RGB32);
    green.fill(QColor(10, 200, 30));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    green.save(&buf, "PNG");
    coffrel::test::PlatformPictureData dropped(QStringLiteral("image/png"), png);
    EXPECT_NE(w.dropData(&dropped), 0);
    EXPECT_EQ(dropped.qtDecodes, 0);
    w.close();
}

TEST(PictureBrowser, TheThumbnailPaneOpensBesideThePictureAndItsCellsMoveTheBrowser)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 12);
    w.resize(800, 600);
    w.show();
    EXPECT_FALSE(w.thumbPane()->isVisible());
    EXPECT_EQ(w.pictureArea()->x(), 0);
    EXPECT_EQ(w.thumbSizeSlider()->value(), 70);

    w.handleBrowserKey(80, 0);  // P
    ASSERT_TRUE(w.thumbPane()->isVisible());
    const QRect pane = w.thumbPane()->geometry(), area = w.pictureArea()->geometry();
    EXPECT_GE(area.left(), pane.right());
    EXPECT_EQ(area.right(), w.width() - 1);
    EXPECT_EQ(area.top(), pane.top());
    EXPECT_EQ(w.canvas()->model()->canvasWidth(), area.width());  // the picture is laid out for the narrower area
    EXPECT_EQ(w.thumbCanvas()->model()->canvasWidth(), w.thumbCanvas()->width());
    EXPECT_LT(w.thumbCanvas()->width(), pane.width());  // the page bar stands at the pane's right edge
    ASSERT_EQ(w.thumbGrid().itemCount(), 4);
    cControlPoint* last = w.thumbGrid().pointOf(4);
    ASSERT_NE(last, nullptr);
    w.thumbGrid().cpDoubleClicked(last);
    EXPECT_EQ(w.currIndex(), 4);
    EXPECT_EQ(w.currBookID(), 13);

    w.handleBrowserKey(65, 0);  // A: full window hides the pane
    EXPECT_FALSE(w.thumbPane()->isVisible());
    EXPECT_EQ(w.pictureArea()->geometry(), w.rect());
    w.handleBrowserKey(65, 0);
    EXPECT_TRUE(w.thumbPane()->isVisible());
    EXPECT_EQ(w.pictureArea()->x(), area.x());
    w.handleBrowserKey(80, 0);
    EXPECT_FALSE(w.thumbPane()->isVisible());
    EXPECT_EQ(w.pictureArea()->x(), 0);
    w.close();

    // The folder browser's grid lists the chosen folder; a cell shows its file.
    coffrel::test::PictureGlobals globals;
    const QString root = makeFolder(QStringLiteral("thumbs"), {QStringLiteral("1.png"), QStringLiteral("2.png"),
                                                                QStringLiteral("3.png")});
    Formtree图像浏览file f(root, root, QString());
    f.resize(800, 600);
    f.show();
    f.toggleThumbPane();
    ASSERT_EQ(f.thumbGrid().itemCount(), 3);
    ASSERT_NE(f.thumbGrid().pointOf(3), nullptr);
    f.thumbGrid().cpDoubleClicked(f.thumbGrid().pointOf(3));
    EXPECT_TRUE(f.btId().endsWith(QStringLiteral("/3.png")));
    f.close();
}

// The reading mode paints the user's pictures of the chosen model folder around the canvas, which moves inside
// the margins; a folder without "1.jpg" leaves everything as it was.
TEST(PictureBrowser, TheReadingModePaintsTheModelPicturesAroundTheCanvas)
{
    const QString models = coffrel::test::home() + QStringLiteral("usermodels/");
    const QString full = models + QStringLiteral("纸");
    QDir().mkpath(full);
    QDir().mkpath(models + QStringLiteral("空"));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
        QImage piece(200, 100, QImage::Format_RGB32);
        piece.fill(colours[i]);
        ASSERT_TRUE(piece.save(full + QStringLiteral("/%1.jpg").arg(i + 1), "JPG", 95));
    }
    viewSettings[17].backMode = 0;
    Formtree图像浏览file w(coffrel::test::home().chopped(1), QString(), QString());
    w.resize(600, 500);
    w.show();
    const QRect area = w.pictureArea()->rect();
    EXPECT_EQ(w.canvas()->geometry(), area);

    // The menu lists the model folders in name order.
    const QStringList names = QDir(models).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    w.runMenuKey(classicalModeKey(int(names.indexOf(QStringLiteral("纸"))) + 1));
    EXPECT_EQ(viewSettings[17].backMode, 1);
    const int W = area.width(), H = area.height();
    EXPECT_EQ(w.canvas()->geometry(),
              QRect(int(0.075 * W), int(0.2 * H), int(W - 0.075 * W - 0.054 * W), int(H - 0.3 * H)));
    EXPECT_EQ(w.canvas()->model()->canvasWidth(), w.canvas()->width());
    const QImage back = coffrel::widgetPicture(w.pictureArea());
    ASSERT_EQ(back.size(), area.size());
    auto dominant = [&](int y) {
        const QColor c = back.pixelColor(W / 2, y);
        return c.red() > 200 && c.green() < 80 ? 'r' : c.green() > 200 && c.blue() < 80 && c.red() < 80 ? 'g'
               : c.blue() > 200 && c.red() < 80                                              ? 'b'
                                                                                             : '?';
    };
    EXPECT_EQ(dominant(2), 'r');       // the top piece
    EXPECT_EQ(dominant(H / 2), 'g');   // the middle piece, repeated
    EXPECT_EQ(dominant(H - 2), 'b');   // the bottom piece

    // A model folder without its first picture: the canvas stays where it is.
    const QRect placed = w.canvas()->geometry();
    w.runMenuKey(classicalModeKey(int(names.indexOf(QStringLiteral("空"))) + 1));
    EXPECT_EQ(w.canvas()->geometry(), placed);
    w.runMenuKey(QStringLiteral("textread普通模式"));
    EXPECT_EQ(w.canvas()->geometry(), area);
    EXPECT_EQ(w.canvas()->model()->canvasHeight(), area.height());
    w.close();
    viewSettings[17].backMode = 0;
}

// Small canvas rules: the library browser's canvas dropped inside its own area moves there; the hint over a
// decoration's point comes only in the first two minutes; the folder browser's click shows the points again.
TEST(PictureBrowser, CanvasMovesHintsAndClicksFollowTheirBrowser)
{
    LibraryRig r;
    Formtree图像浏览 lib(&r.lib.book, QStringLiteral("风景"), 0);
    lib.resize(600, 400);
    lib.show();
    EXPECT_FALSE(lib.canvasDropped(lib.pictureArea(), QPoint(30, 40)));
    EXPECT_NE(lib.canvas()->pos(), QPoint(30, 40));
    EXPECT_TRUE(lib.canvasDropped(lib.canvas(), QPoint(30, 40)));
    EXPECT_EQ(lib.canvas()->pos(), QPoint(30, 40));

    // The engine has its text boxes and decorations: "添加文字" adds a box with the answer.
    coffrel::Dialogs::queueAnswer(QStringLiteral("你好"));
    lib.runMenuKey(QStringLiteral("添加文字"));
    auto* box = dynamic_cast<CImageTextBox*>(lib.engine().textBox(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("你好"));

    // A decoration's point gives the hint, and only in the first two minutes.
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 0, 0)));
    startTime = clock.now();
    const QString deco = coffrel::test::freshDir(QStringLiteral("deco")) + QStringLiteral("star.png");
    {
        QFile f(deco);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png(Qt::yellow, 20, 20));
    }
    auto* d = dynamic_cast<cDecoratorPic*>(lib.engine().decoratePics());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->add(deco, QStringLiteral("png"), 60, 60, 1, 0));
    cControlPoint* point = lib.canvas()->model()->controlPoints()->item(d->decorations().back().Key);
    ASSERT_NE(point, nullptr);
    const QString hint = QStringLiteral("双击装饰物控制点删除该装饰图片。");
    clock.setNow(startTime.addSecs(121));
    lib.canvas()->setToolTip(QStringLiteral("湖"));
    lib.pointHover(point);
    EXPECT_EQ(lib.canvas()->toolTip(), QStringLiteral("湖"));
    clock.setNow(startTime.addSecs(120));
    lib.pointHover(point);
    EXPECT_EQ(lib.canvas()->toolTip(), hint);
    lib.close();

    const QString root = makeFolder(QStringLiteral("clicks"), {QStringLiteral("1.png")});
    Formtree图像浏览file f(root, root, QString());
    f.show();
    EXPECT_FALSE(f.canvasDropped(f.canvas(), QPoint(30, 40)));
    f.canvas()->model()->redraw(false);
    f.canvas()->model()->mousePress(ucCanvasModel::LeftButton, 0, 5, 5);
    f.canvas()->model()->mouseRelease(ucCanvasModel::LeftButton, 0, 5, 5);
    EXPECT_TRUE(f.canvas()->model()->pointsShown());
    f.close();
}

// Presses through the window system: on the picture area beside the canvas (where the reading mode or a move
// leaves it uncovered) every button is a press on the canvas, the right one opening the menu under the pointer;
// on the window's own surface only the right one is; a double click beside the canvas toggles full screen.
TEST(PictureBrowser, PressesBesideTheCanvasAreCanvasPresses)
{
    LibraryRig r;
    const QString root = makeFolder(QStringLiteral("presses"), {QStringLiteral("1.png")});
    Formtree图像浏览 lib(&r.lib.book, QStringLiteral("风景"), 0);
    Formtree图像浏览file dir(root, root, QString());
    for (PictureBrowserWindow* w : {static_cast<PictureBrowserWindow*>(&lib), static_cast<PictureBrowserWindow*>(&dir)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->resize(600, 400);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QWindow* win = w->windowHandle();
        w->canvas()->setGeometry(80, 60, 300, 200);
        const QPoint beside = w->pictureArea()->mapTo(w, QPoint(20, 15));
        ASSERT_EQ(w->childAt(beside), w->pictureArea());
        coffrel::test::ScriptedPresenter* menu = coffrel::test::scriptMenu(*w->menu(), {QString(), QString()});

        w->setProperty("Tag", QStringLiteral("menuing"));
        QTest::mouseClick(win, Qt::LeftButton, {}, beside);
        EXPECT_EQ(w->property("Tag").toString(), QString());
        EXPECT_TRUE(menu->shown.isEmpty());
        QTest::mouseClick(win, Qt::RightButton, {}, beside);
        ASSERT_EQ(menu->shown.size(), 1);
        EXPECT_EQ(menu->shown[0].setName, QStringLiteral("fullpicture_menu"));
        EXPECT_EQ(QPoint(int(menu->shown[0].x / 15), int(menu->shown[0].y / 15)), beside);

        // The tool strip's margin is the window's own surface.
        const QPoint strip(1, 1);
        ASSERT_NE(w->childAt(strip), w->pictureArea());
        QTest::mouseClick(win, Qt::LeftButton, {}, strip);
        EXPECT_EQ(menu->shown.size(), 1);
        QTest::mouseClick(win, Qt::RightButton, {}, strip);
        ASSERT_EQ(menu->shown.size(), 2);
        EXPECT_EQ(QPoint(int(menu->shown[1].x / 15), int(menu->shown[1].y / 15)), strip);

        ASSERT_FALSE(w->isMenuChecked(QStringLiteral("全屏幕显示")));
        QTest::mouseDClick(win, Qt::LeftButton, {}, beside);
        EXPECT_TRUE(w->isMenuChecked(QStringLiteral("全屏幕显示")));
        w->handleBrowserKey(27, 0);
        EXPECT_FALSE(w->isMenuChecked(QStringLiteral("全屏幕显示")));
        w->close();
    }
}

// Esc and "退出" leave full screen and full window alike: both marks cleared, the tool strip and the window frame
// back; "退出" closes the window after.
TEST(PictureBrowser, EscAndExitLeaveBothFullModes)
{
    LibraryRig r;
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "exit" : "Esc");
        Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
        w.resize(500, 350);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.runMenuKey(QStringLiteral("全窗口显示"));
        w.runMenuKey(QStringLiteral("全屏幕显示"));
        ASSERT_TRUE(w.isMenuChecked(QStringLiteral("全屏幕显示")));
        ASSERT_TRUE(w.isMenuChecked(QStringLiteral("全窗口显示")));
        ASSERT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        ASSERT_EQ(w.pictureArea()->y(), 0);  // no strip above the picture
        if (byExit)
            w.runMenuKey(QStringLiteral("退出"));
        else
            w.handleBrowserKey(27, 0);
        EXPECT_FALSE(w.isMenuChecked(QStringLiteral("全屏幕显示")));
        EXPECT_FALSE(w.isMenuChecked(QStringLiteral("全窗口显示")));
        EXPECT_FALSE(w.isFullScreen());
        EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_GT(w.pictureArea()->y(), 0);
        EXPECT_EQ(w.isVisible(), !byExit);
        w.close();
    }
}

// A dialog backend that tells the test what it was asked and what the window's Tag read at that moment.
struct WatchingDialogs : coffrel::DialogBackend {
    std::function<void(const coffrel::DialogRequest&)> seen;
    QVariant show(const coffrel::DialogRequest& r) override
    {
        if (seen)
            seen(r);
        return QVariant();
    }
};

QString logSince(qint64 offset)
{
    QFile f(coffrel::logFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(offset);
    return QString::fromUtf8(f.readAll());
}

qint64 logSize()
{
    return QFileInfo(coffrel::logFilePath()).size();
}

// The library browser runs the picked command still menuing (its scenes wait), the folder browser after clearing
// it; both clear it afterwards. "浏览图片文件" opens in the program-wide work folder.
TEST(PictureBrowser, APickedCommandRunsWithTheTagItsBrowserGivesAndTheOpenDialogStartsInTheWorkFolder)
{
    LibraryRig r;
    const QString root = makeFolder(QStringLiteral("tagged"), {QStringLiteral("1.png")});
    systemSettings().currWorkPath = root;
    Formtree图像浏览 lib(&r.lib.book, QStringLiteral("风景"), 0);
    Formtree图像浏览file dir(root, root, QString());
    const struct {
        PictureBrowserWindow* w;
        QString tag;
    } cases[] = {{&lib, QStringLiteral("menuing")}, {&dir, QString()}};
    WatchingDialogs dialogs;
    coffrel::Dialogs::setBackend(&dialogs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w->objectName().toStdString());
        c.w->show();
        QString tagThen = QStringLiteral("?"), dirThen;
        dialogs.seen = [&](const coffrel::DialogRequest& q) {
            tagThen = c.w->property("Tag").toString();
            dirThen = q.dir;
        };
        coffrel::test::scriptMenu(*c.w->menu(), {QStringLiteral("浏览图片文件")});
        c.w->openMenuAt(10, 10);
        EXPECT_EQ(tagThen, c.tag);
        EXPECT_EQ(dirThen, root);
        EXPECT_EQ(c.w->property("Tag").toString(), QString());
        c.w->close();
    }
    coffrel::Dialogs::setBackend(nullptr);
    systemSettings().currWorkPath.clear();
}

// The load, the folder list and the layout write their failures to the log: the caption, "--", the handler's
// name, ": " and the reason; the window goes on.
TEST(PictureBrowser, FailuresOfTheLoadTheListAndTheLayoutAreLoggedWithTheCaption)
{
    const QString root = makeFolder(QStringLiteral("logged"), {QStringLiteral("1.png"), QStringLiteral("sub/2.png")});
    const QString layouts = coffrel::test::home() + QStringLiteral("布局配置目录");
    QDir(layouts).removeRecursively();
    {
        QFile blocker(layouts);  // a file where the layout folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    qint64 at = logSize();
    auto w = std::make_unique<Formtree图像浏览file>(root, root, QString());
    EXPECT_TRUE(logSince(at).contains(QStringLiteral("图片浏览--Form_Load: 不能建立目录 ") + layouts));
    QFile::remove(layouts);
    w->show();
    ASSERT_EQ(w->typeTexts().size(), 2);

    // A folder of the list that is gone: its list is empty and the log names it.
    QDir(root + QStringLiteral("/sub")).removeRecursively();
    const QString caption = w->windowTitle();
    at = logSize();
    w->chooseType(1);
    EXPECT_EQ(w->pictureCount(), 0);
    EXPECT_TRUE(logSince(at).contains(caption + QStringLiteral("--Combo1_Click: 目录不存在或不能读取：") + root +
                                      QStringLiteral("/sub")));

    // A window wider than any drawing surface: the painter cannot be bound, the layout ends and says why.
    at = logSize();
    w->resize(40000, 200);
    EXPECT_TRUE(logSince(at).contains(w->windowTitle() + QStringLiteral("--setPicSize: ")));
    w->resize(600, 400);
    w->close();
}

// A background that cannot be painted is told when the window appears, not lost while it was hidden.
TEST(PictureBrowser, ABackgroundThatCannotBeSetUpIsToldOnceTheCanvasShows)
{
    const QString bad = coffrel::test::freshDir(QStringLiteral("badback")) + QStringLiteral("back.jpg");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    ViewSettings saved = viewSettings[17];
    viewSettings[17].useWallpaper = 0;
    viewSettings[17].backFile = bad;
    const QString root = makeFolder(QStringLiteral("badbackpics"), {QStringLiteral("1.png")});
    Formtree图像浏览file w(root, root, QString());
    EXPECT_EQ(w.popups()->count(), 0);
    w.show();
    ASSERT_NE(w.popups()->currITBox(), nullptr);
    EXPECT_TRUE(w.popups()->currITBox()->text().startsWith(QStringLiteral("初始化背景错误：")));
    w.close();
    viewSettings[17] = saved;
}

// The folder browser paints its canvas only while the canvas is visible; the library browser always.
TEST(PictureBrowser, TheFolderBrowserPaintsOnlyAVisibleCanvas)
{
    LibraryRig r;
    const QString root = makeFolder(QStringLiteral("paint"), {QStringLiteral("1.png")});
    Formtree图像浏览 lib(&r.lib.book, QStringLiteral("风景"), 0);
    Formtree图像浏览file dir(root, root, QString());
    const struct {
        PictureBrowserWindow* w;
        bool painted;
    } cases[] = {{&lib, true}, {&dir, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w->objectName().toStdString());
        c.w->resize(400, 300);
        c.w->show();
        ucCanvasModel* m = c.w->canvas()->model();
        const QPoint mid(m->canvasWidth() / 2, m->canvasHeight() / 2);
        ASSERT_NE(m->baseSurface()->image().pixel(mid), 0u) << "the picture is drawn";
        c.w->canvas()->hide();
        m->clearLayer(ucCanvasModel::BaseLayer);
        emit m->drawRequest(m->baseContext().get());
        EXPECT_EQ(m->baseSurface()->image().pixel(mid) != 0u, c.painted);
        c.w->canvas()->show();
        emit m->drawRequest(m->baseContext().get());
        EXPECT_NE(m->baseSurface()->image().pixel(mid), 0u);
        c.w->close();
    }
}

// Messages of the thumbnail canvas appear on the picture canvas; the popup layer's own go to the message window.
TEST(PictureBrowser, TheThumbnailCanvasAndThePopupLayerAreHeard)
{
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.show();
    emit w.thumbCanvas()->model()->statusMessage(QStringLiteral("缩略图画布出错"));
    ASSERT_NE(w.popups()->currITBox(), nullptr);
    EXPECT_EQ(w.popups()->currITBox()->text(), QStringLiteral("缩略图画布出错"));
    coffrel::Dialogs::clearAsked();
    emit w.popups()->showMsg(QStringLiteral("弹出层出错"));
    const QList<coffrel::DialogRequest> asked = coffrel::Dialogs::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, coffrel::DialogKind::Message);
    EXPECT_EQ(asked[0].text, QStringLiteral("弹出层出错"));
    w.close();
}

// The clock: with tips on, a tip replaces any box on every tenth second; with tips off a box goes at the first
// tick after it is 15 seconds old; while the canvas is hidden nothing happens.
TEST(PictureBrowser, TheClockShowsTipsOnTheTenthSecondAndTakesOldBoxesAway)
{
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 1)));
    LibraryRig r;
    Formtree图像浏览 w(&r.lib.book, QStringLiteral("风景"), 0);
    w.show();
    const qint16 tipsWere = systemSettings().showPopupSrf;
    systemSettings().showPopupSrf = 0;
    w.showPopupMessage(QStringLiteral("你好"));
    ASSERT_EQ(w.popups()->count(), 1);
    clock.advance(15000);  // 10:00:16, 15 seconds old
    w.clockTick();
    EXPECT_EQ(w.popups()->count(), 1);
    clock.advance(1000);
    w.clockTick();
    EXPECT_EQ(w.popups()->count(), 0);

    // Tips on: a message shown at 10:00:19 is replaced by a tip at 10:00:20 (a built-in one: the browsers bind no
    // text of their own to the tip source).
    coffrel::test::SequenceRandom rnd({0.1});
    systemSettings().showPopupSrf = 1;
    clock.setNow(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 19)));
    w.showPopupMessage(QStringLiteral("刚出现"));
    w.clockTick();
    EXPECT_EQ(w.popups()->currITBox()->text(), QStringLiteral("刚出现")) << "not a tenth second";
    clock.advance(1000);
    w.clockTick();
    ASSERT_EQ(w.popups()->count(), 1);
    EXPECT_TRUE(w.popups()->currITBox()->text().startsWith(QStringLiteral("小贴士：")));

    // Hidden: neither tips nor removal.
    systemSettings().showPopupSrf = 0;
    const QString shown = w.popups()->currITBox()->text();
    w.canvas()->hide();
    clock.advance(60000);
    w.clockTick();
    ASSERT_EQ(w.popups()->count(), 1);
    EXPECT_EQ(w.popups()->currITBox()->text(), shown);
    systemSettings().showPopupSrf = tipsWere;
    w.close();
}

// The desktop wallpaper: the folder browser's current file with the picture windows' filter (record 7), a file
// given by name as it is; what the canvas shows can be had as a surface.
TEST(PictureBrowser, TheWallpaperCommandsAndTheCanvasPicture)
{
    const QString root = coffrel::test::freshDir(QStringLiteral("wall"));
    {
        QImage blue(40, 30, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        ASSERT_TRUE(blue.save(root + QStringLiteral("1.png")));
    }
    ViewSettings saved = viewSettings[7];
    viewSettings[7].filterThreshold = 255;
    viewSettings[7].filterStartColor = 0x0000FF;  // red, in the record's colour order
    viewSettings[7].filterEndColor = 0x0000FF;
    Formtree图像浏览file w(root.chopped(1), root.chopped(1), QString());
    w.resize(400, 300);
    w.show();
    QStringList given;
    coffrel::WallpaperSystem sys;
    sys.portal = [&given](const QString& uri) {
        given << uri;
        return true;
    };
    w.setWallpaperSystem(sys);
    const QString written = coffrel::nextWallpaperFile();
    w.runMenuKey(QStringLiteral("设为桌面墙纸"));
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0], QUrl::fromLocalFile(written).toString(QUrl::FullyEncoded));
    const QImage wall(written);
    ASSERT_EQ(wall.size(), QSize(40, 30));
    const QColor c = wall.pixelColor(20, 15);
    EXPECT_GT(c.red(), 200) << "the filter lies over the picture";
    EXPECT_LT(c.blue(), 60);

    // A file by name goes to the desktop unchanged.
    w.wallpaper(root + QStringLiteral("1.png"));
    ASSERT_EQ(given.size(), 2);
    EXPECT_EQ(given[1], QUrl::fromLocalFile(root + QStringLiteral("1.png")).toString(QUrl::FullyEncoded));

    const SurfacePtr shot = w.myPictureSrf();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), w.canvas()->model()->canvasWidth());
    EXPECT_EQ(shot->height(), w.canvas()->model()->canvasHeight());
    w.close();
    viewSettings[7] = saved;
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
