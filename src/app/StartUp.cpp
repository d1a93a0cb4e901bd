#include "app/StartUp.h"

#include <QDir>
#include <memory>

#include "app/AppValues.h"
#include "app/CommandLine.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Fail.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "drawing/PictureLoading.h"
#include "drawing/cCairo.h"
#include "library/clsDAODB.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/WindowMemory.h"

namespace coffrel {

namespace {
std::unique_ptr<clsFilePath> g_fp;
std::unique_ptr<cInifile> g_ini;
std::unique_ptr<ClsGSType> g_gs;
std::unique_ptr<cCairo> g_cairo;
qint32 g_gdiToken = 0;
bool g_checker = false, g_publicData = false, g_skinLib = false, g_loaded = false;
std::function<void(const QString&)> g_observer;

bool fail(const QString& why)
{
    logFailure(QStringLiteral("main()错误："), why);
    return false;
}
}  // namespace

void setStepObserver(std::function<void(const QString&)> observer)
{
    g_observer = std::move(observer);
}

void announceStep(const QString& step)
{
    if (g_observer)
        g_observer(step);
}

QString settingsFilePath()
{
    return appFolder + appTitle + QStringLiteral(".ini");
}

bool settingsLoaded()
{
    return g_loaded;
}

bool startUp(const QStringList& arguments)
{
    // The names every window shows and the program folder.
    appTitle = productTitle();
    uiFontName = QStringLiteral("微软雅黑");
    manualFileName = appTitle + QStringLiteral("使用手册.doc");
    productSiteUrl = QString::fromLatin1(defaultProductSiteUrl);
    announceStep(QStringLiteral("appTitle"));
    if (!initAppFolder())
        return fail(QStringLiteral("程序目录无法建立：") + appFolder);
    announceStep(QStringLiteral("appPath"));
    // The file utility and this run's temporary folder come first: everything after may ask for temporary files.
    // Its failures reach the log through fail(); a window that shows them connects to showMsg.
    g_fp = std::make_unique<clsFilePath>();
    setFilePath(g_fp.get());
    announceStep(QStringLiteral("clsFilePath"));
    g_fp->createTmpFilePath();
    announceStep(QStringLiteral("initShareObjects"));
    daoDB();
    g_checker = true;
    announceStep(QStringLiteral("clsDAODB"));
    // The drawing factory, with the Chinese font names mapped to the installed fonts.
    loadFontAliases();
    g_cairo = std::make_unique<cCairo>();
    setCairoFactory(g_cairo.get());
    announceStep(QStringLiteral("drawingFactory"));
    textBackPictureFromLibrary = false;
    annotationMode = 2;
    setLibraryKindWord(QStringLiteral("机密库"));
    wSleep = 6;
    wScaleRate = 1;
    // Defaults of the shared services, then the settings file over them.
    initPublicData();
    resetSystemSettings();
    g_publicData = true;
    announceStep(QStringLiteral("initPublicData"));
    libraryFileFilter = QStringLiteral("机密库文件(cfk) (*.cfk)");
    g_ini = std::make_unique<cInifile>(settingsFilePath());
    setSettings(g_ini.get());
    announceStep(QStringLiteral("cInifile"));
    {
        IniBatch batch(g_ini.get());
        Modini::loadAllSettings(*g_ini);
        announceStep(QStringLiteral("loadAllSettings"));
        // The classifier reads the kind lists just loaded.
        g_gs = std::make_unique<ClsGSType>();
        setGsType(g_gs.get());
        announceStep(QStringLiteral("ClsGSType"));
        Modtree3::loadSystemSettings(*g_ini);
        g_loaded = true;
        announceStep(QStringLiteral("loadSystemSettings"));
    }
    // "wallpaper.dat" opens through the skin-library opener installHooks() set.
    initSkinLib();
    g_skinLib = true;
    announceStep(QStringLiteral("initSkinLib"));
    g_gdiToken = modGDIPlusResize::startGdiPlus();
    announceStep(QStringLiteral("startGdiPlus"));
    ModUI::initCommonControls();
    announceStep(QStringLiteral("initCommonControls"));
    ModUI::parseCommandLine(commandLine, arguments);
    announceStep(QStringLiteral("parseCommandLine"));
    return true;
}

void shutDown()
{
    // The reverse of the start-up: nothing is released before the objects that use it, and the temporary
    // folders are emptied once every library is closed.
    g_loaded = false;
    if (g_gdiToken) {
        modGDIPlusResize::stopGdiPlus(g_gdiToken);
        g_gdiToken = 0;
        announceStep(QStringLiteral("stopGdiPlus"));
    }
    if (g_skinLib) {
        releaseSkinLib();
        g_skinLib = false;
        announceStep(QStringLiteral("release skinLib"));
    }
    if (g_gs) {
        setGsType(nullptr);
        g_gs.reset();
        announceStep(QStringLiteral("release ClsGSType"));
    }
    if (g_ini) {
        setSettings(nullptr);
        g_ini.reset();
        announceStep(QStringLiteral("release cInifile"));
    }
    if (g_publicData) {
        clearWindowMemory();
        g_publicData = false;
        announceStep(QStringLiteral("release collections"));
    }
    if (g_cairo) {
        setCairoFactory(nullptr);
        g_cairo.reset();
        announceStep(QStringLiteral("release drawingFactory"));
    }
    if (g_checker) {
        g_checker = false;
        announceStep(QStringLiteral("release clsDAODB"));
    }
    if (g_fp) {
        g_fp->clearTmpFilePath();
        announceStep(QStringLiteral("clearTmpFilePath"));
        setFilePath(nullptr);
        g_fp.reset();
        announceStep(QStringLiteral("release clsFilePath"));
    }
}

}  // namespace coffrel

namespace ModUI {
bool initCommonControls()
{
    return true;
}
}  // namespace ModUI
