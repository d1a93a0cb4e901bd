#pragma once
// What the picture browsing subsystem gives the layers below, registered by the folder's install(): the Ken
// Burns show of the picture pane (cKenBurnsList behind the workspace's SlideShow) and the picture menu-command
// processor of the picture windows (CpubMenuProcess behind the viewers' PictureMenuProcessors).
namespace coffrel::pictures {

void installPictureWindows();

}  // namespace coffrel::pictures
