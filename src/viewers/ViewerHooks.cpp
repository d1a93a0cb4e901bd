/*
 * Holds one set of hooks for the process and fills its empty members before storing it, so callers
 * can call each function without testing it first.
 */
#include "viewers/ViewerHooks.h"

#include <QStandardPaths>

#include "common/clsFilePath.h"
#include "ui/ModPublic.h"

namespace coffrel {

namespace {
ViewerHooks withDefaults(ViewerHooks h)
{
    if (!h.openFile)
        h.openFile = [](const QString& path) { return startFileApp(path) > 0; };
    if (!h.openAddress)
        h.openAddress = [](const QString& address) { return clsFilePathShell().openAddress(address); };
    if (!h.officeProgram)
        h.officeProgram = [] {
            QString p = QStandardPaths::findExecutable(QStringLiteral("soffice"));
            if (p.isEmpty())
                p = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
            return p;
        };
    // Zero or a negative limit counts as not set.
    if (h.officeTimeLimitMs <= 0)
        h.officeTimeLimitMs = 120000;
    return h;
}

ViewerHooks& hooks()
{
    static ViewerHooks h = withDefaults({});
    return h;
}
}  // namespace

const ViewerHooks& viewerHooks()
{
    return hooks();
}

void setViewerHooks(ViewerHooks h)
{
    // Assigned in place: a reference taken earlier from viewerHooks() sees the new hooks.
    hooks() = withDefaults(std::move(h));
}

}  // namespace coffrel
