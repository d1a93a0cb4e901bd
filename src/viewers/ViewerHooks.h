#pragma once
// The viewer layer's hook point: how content leaves the program for the desktop and which office converter
// is used. Every member has a working default; tests put their own in place (and setViewerHooks({}) brings the
// defaults back). The windows of later folders come through viewers/ViewerWindows.h.
#include <QString>
#include <functional>

namespace coffrel {

struct ViewerHooks {
    // Opens a file or folder with the desktop's default program; true when the program started.
    std::function<bool(const QString& path)> openFile;
    // Opens a web or mail address in the desktop's program for it; true when it started.
    std::function<bool(const QString& address)> openAddress;
    // The office converter program (LibreOffice's soffice); empty when none is installed.
    std::function<QString()> officeProgram;
    // Longest time an office conversion may take, in milliseconds.
    int officeTimeLimitMs = 120000;
};

// The hooks in force.
const ViewerHooks& viewerHooks();
// Replaces the hooks; members left empty take their defaults.
void setViewerHooks(ViewerHooks hooks);

}  // namespace coffrel
