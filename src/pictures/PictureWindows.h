#pragma once
// What the picture browsing subsystem gives the library workspace: the Ken Burns show of the picture pane
// (cKenBurnsList behind the workspace's SlideShow), registered by the folder's install().
namespace coffrel::pictures {

void installPictureWindows();

}  // namespace coffrel::pictures
