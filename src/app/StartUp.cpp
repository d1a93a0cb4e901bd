#include "app/StartUp.h"

#include <memory>

#include "common/AppGlobals.h"
#include "common/cInifile.h"
#include "common/ClsGSType.h"
#include "common/FileKindLists.h"
#include "common/clsFilePath.h"
#include "drawing/PictureLoading.h"
#include "drawing/cCairo.h"
#include "library/CompressTypes.h"
#include "library/TreeColors.h"
#include "library/clsDAODB.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"

namespace coffrel {

namespace {
std::unique_ptr<clsFilePath> g_fp;
std::unique_ptr<cInifile> g_ini;
std::unique_ptr<ClsGSType> g_gs;
std::unique_ptr<cCairo> g_cairo;
qint32 g_gdiToken = 0;
}  // namespace

QString settingsFilePath()
{
    return appFolder + appTitle + QStringLiteral(".ini");
}

bool startUp()
{
    appTitle = QStringLiteral("Coffrel");
    if (!initAppFolder())
        return false;
    // The file utility and this run's temporary folder come first: everything after may ask for
    // temporary files.
    // Its failures reach the log through fail(); a window that shows them connects to showMsg.
    g_fp = std::make_unique<clsFilePath>();
    setFilePath(g_fp.get());
    g_fp->createTmpFilePath();
    g_ini = std::make_unique<cInifile>(settingsFilePath());
    setSettings(g_ini.get());
    daoDB();  // the global library checker
    // The drawing factory, with the Chinese font names mapped to the installed fonts.
    loadFontAliases();
    g_cairo = std::make_unique<cCairo>();
    setCairoFactory(g_cairo.get());
    g_gdiToken = modGDIPlusResize::startGdiPlus();
    setLibraryKindWord(QStringLiteral("机密库"));
    // System settings: the file-kind lists and the per-format compression flags, then the classifier.
    initPublicData();
    loadFileKindSettings(*g_ini);
    loadCompressTypes(*g_ini);
    loadTreeColors(g_ini.get());
    g_gs = std::make_unique<ClsGSType>();
    setGsType(g_gs.get());
    // Display settings, then the wallpaper library "wallpaper.dat" (opened through the hook installHooks set).
    loadViewSettings(*g_ini);
    loadSharedDisplaySettings(*g_ini);
    initSkinLib();
    return true;
}

void shutDown()
{
    if (g_ini) {
        saveViewSettings(*g_ini);
        saveSharedDisplaySettings(*g_ini);
    }
    releaseSkinLib();
    setGsType(nullptr);
    g_gs.reset();
    if (g_gdiToken) {
        modGDIPlusResize::stopGdiPlus(g_gdiToken);
        g_gdiToken = 0;
    }
    setCairoFactory(nullptr);
    g_cairo.reset();
    setSettings(nullptr);
    g_ini.reset();
    if (g_fp)
        g_fp->clearTmpFilePath();
    setFilePath(nullptr);
    g_fp.reset();
}

}  // namespace coffrel
