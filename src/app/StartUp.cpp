#include "app/StartUp.h"

#include <memory>

#include "common/AppGlobals.h"
#include "common/cInifile.h"

namespace coffrel {

namespace {
std::unique_ptr<cInifile> g_ini;
}

QString settingsFilePath() { return appFolder + appTitle + QStringLiteral(".ini"); }

bool startUp()
{
    appTitle = QStringLiteral("Coffrel");
    if (!initAppFolder())
        return false;
    g_ini = std::make_unique<cInifile>(settingsFilePath());
    setSettings(g_ini.get());
    return true;
}

void shutDown()
{
    setSettings(nullptr);
    g_ini.reset();
}

}  // namespace coffrel
