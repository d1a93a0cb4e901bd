#pragma once
// What the picture browsing subsystem gives the layers below, registered by the folder's install(): the Ken
// Burns show of the picture pane (cKenBurnsList behind the workspace's SlideShow), the picture menu-command
// processor of the picture windows (CpubMenuProcess behind the viewers' PictureMenuProcessors) and the viewer
// hosts' GIF player (cGif behind the viewers' GifPlayers).
namespace coffrel::pictures {

void installPictureWindows();

}  // namespace coffrel::pictures
