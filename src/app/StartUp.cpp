#include "app/StartUp.h"

#include <memory>

#include "common/AppGlobals.h"
#include "common/LogFile.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"

namespace coffrel {

namespace {
std::unique_ptr<clsFilePath> g_fp;
std::unique_ptr<cInifile> g_ini;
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
    g_fp = std::make_unique<clsFilePath>();
    QObject::connect(g_fp.get(), &clsFilePath::showMsg, [](const QString& msg) { writeLog(msg); });
    setFilePath(g_fp.get());
    g_fp->createTmpFilePath();
    g_ini = std::make_unique<cInifile>(settingsFilePath());
    setSettings(g_ini.get());
    return true;
}

void shutDown()
{
    setSettings(nullptr);
    g_ini.reset();
    if (g_fp)
        g_fp->clearTmpFilePath();
    setFilePath(nullptr);
    g_fp.reset();
}

}  // namespace coffrel
