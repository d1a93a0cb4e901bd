#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"
#include "app/StartUp.h"
#include "common/AppGlobals.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "drawing/PictureSource.h"
#include "drawing/SurfaceLimit.h"

#include <QImage>
#include <QImageReader>

namespace {

TEST(StartUp, LetsQtDecodePicturesUpToTheProgramsOwnLimit)
{
    // A 49-megapixel scan's size: 6000 x 6000 pixels take 144 MB, past Qt's own default limit of 128 MB.
    const QString path = coffrel::test::freshDir(QStringLiteral("large")) + QStringLiteral("scan.png");
    {
        QImage scan(6000, 6000, QImage::Format_RGB32);
        scan.fill(0xFF808080u);
        for (int y = 0; y < scan.height(); y += 97)
            scan.setPixel(y % 6000, y, 0xFF000000u);
        ASSERT_TRUE(scan.save(path, "png"));
    }
    QImageReader::setAllocationLimit(128);  // Qt's default, as before start-up (an earlier start in this process raised it)
    EXPECT_TRUE(QImage(path).isNull()) << "Qt's own limit is no longer its default; this test shows nothing";
    ASSERT_TRUE(coffrel::startUp());
    EXPECT_EQ(qint64(QImageReader::allocationLimit()) << 20, coffrel::kMaxSurfacePixels * 4);
    const SurfacePtr s = modCairo::loadPictureSurface(PictureSource(path));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 6000);
    EXPECT_EQ(s->height(), 6000);
    coffrel::shutDown();
}

TEST(StartUp, CreatesTheGlobalsAndTheRunFolderAndClearsThemAtShutDown)
{
    // Outside start-up and shut-down the file utility is the process's own object, never null, and the same one
    // before and after: a window made in either span reaches a live utility.
    clsFilePath* const own = coffrel::filePath();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(coffrel::filePath(), own);
    const QByteArray oldTmp = qgetenv("TMPDIR");
    QString sys = coffrel::test::freshDir(QStringLiteral("systmp"));
    qputenv("TMPDIR", QFile::encodeName(sys));
    ASSERT_TRUE(coffrel::startUp());
    ASSERT_NE(coffrel::filePath(), nullptr);
    EXPECT_NE(coffrel::filePath(), own);
    ASSERT_NE(coffrel::settings(), nullptr);
    EXPECT_EQ(appTitle, QStringLiteral("Coffrel"));
    EXPECT_EQ(coffrel::settings()->path(), appFolder + QStringLiteral("Coffrel.ini"));
    ASSERT_TRUE(tmpFolder.startsWith(sys + QStringLiteral("vorn_tmp-"))) << tmpFolder.toStdString();
    const QString run = tmpFolder;
    EXPECT_TRUE(QFileInfo(run + QStringLiteral("tmpfile")).isDir());
    EXPECT_TRUE(coffrel::filePath()->tmpFileName(QStringLiteral("txt")).startsWith(run));

    coffrel::shutDown();
    EXPECT_EQ(coffrel::filePath(), own);
    EXPECT_EQ(coffrel::settings(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(run));
    EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("tmp")));
    qputenv("TMPDIR", oldTmp);
}

}  // namespace

#include <QApplication>
#include <QDirIterator>
#include <QTimer>

#include "ShellFixture.h"
#include "app/CommandLine.h"
#include "app/widgets/AppMain.h"
#include "common/Dialogs.h"

namespace {

using coffrel::test::ShellTest;

QStringList runFolders(const QString& tmp)
{
    return QDir(tmp).entryList({QStringLiteral("vorn_tmp-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class StartUpOrder : public ShellTest {};

TEST_F(StartUpOrder, StepsRunInOrderAndShutDownReleasesInReverse)
{
    QStringList steps;
    coffrel::setStepObserver([&](const QString& s) { steps << s; });
    ASSERT_TRUE(start({QStringLiteral("/some/lib.cfk")}));
    open();
    closeWindow();
    coffrel::shutDown();
    coffrel::setStepObserver(nullptr);
    const QStringList want = {
        // start-up
        "appTitle", "appPath", "clsFilePath", "initShareObjects", "clsDAODB", "drawingFactory", "initPublicData",
        "cInifile", "loadAllSettings", "ClsGSType", "loadSystemSettings", "initSkinLib", "startGdiPlus",
        "initCommonControls", "parseCommandLine",
        // the main window: load, first activation, unload
        "form_load", "statusBar", "loadMainSettings", "historyList", "cbook", "splitters", "buildMenus", "cmedia",
        "splitter layout", "fonts and colours", "openLibrary", "timers", "form_activate", "form_unload",
        "save settings", "saveMainSettings", "save historyList", "release viewers and splitters",
        "release libraries", "unloaded",
        // shut-down: the last made goes first, the temporary folder once every library is closed
        "stopGdiPlus", "release skinLib", "release ClsGSType", "release cInifile", "release collections",
        "release drawingFactory", "release clsDAODB", "clearTmpFilePath", "release clsFilePath"};
    EXPECT_EQ(steps, want);
    EXPECT_EQ(commandLine.items, QStringList{QStringLiteral("/some/lib.cfk")});
    // A second shut-down, and one after a start-up that never ran, do nothing.
    steps.clear();
    coffrel::setStepObserver([&](const QString& s) { steps << s; });
    coffrel::shutDown();
    coffrel::setStepObserver(nullptr);
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(StartUpOrder, QuickRoadWithoutItsWindowFailsAndEndsWithAnError)
{
    testing::internal::CaptureStderr();
    const int rc = ModUI::Main(*qApp, {QStringLiteral("-x"), QStringLiteral("/a/lib.cfk")}, {{}, true});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, 0);
    EXPECT_NE(QString::fromUtf8(err.c_str()).indexOf(QStringLiteral("选项 -x: 快速添加与导出窗口无法打开")), -1) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(mainWindow, nullptr);
    // Nothing of the settings is written on this road, and the run's folders are gone.
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_TRUE(runFolders(systemTmp).isEmpty());
}

TEST_F(StartUpOrder, WindowRoadShowsTheMainWindowAndSavesWhenItCloses)
{
    bool shown = false;
    ModUI::RunOptions o;
    o.keepDialogBackend = true;
    o.onShown = [&](FormTamsel私密保险库& w) {
        shown = true;
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(mainWindow, &w);
        EXPECT_FALSE(runFolders(systemTmp).isEmpty());
        w.requestClose();
    };
    QTimer guard;  // never hang the test run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::quit(); });
    guard.start(20000);
    EXPECT_EQ(ModUI::Main(*qApp, {QStringLiteral("-a")}, o), 0);  // an option without items: the window road
    EXPECT_TRUE(guard.isActive());
    EXPECT_TRUE(shown);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(readSetting(QStringLiteral("系统设置"), QStringLiteral("工具条显示")), QStringLiteral("1"));
    EXPECT_FALSE(readSetting(QStringLiteral("系统设置"), QStringLiteral("Width")).isEmpty());
    EXPECT_TRUE(runFolders(systemTmp).isEmpty());
}

}  // namespace
