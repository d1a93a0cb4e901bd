#pragma once
// What the picture browsing subsystem gives the library workspace: the Ken Burns show of the picture pane
// (cKenBurnsList behind the workspace's SlideShow). Installed from main.cpp.
namespace coffrel::pictures {

void installPictureWindows();

}  // namespace coffrel::pictures
