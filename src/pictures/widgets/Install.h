#pragma once
// What the picture browsing folder brings: the picture pane's Ken Burns slide show (workspace::SlideShows),
// the picture windows' menu-command processor (PictureMenuProcessors), the thumbnail window (ThumbnailPicker),
// the wallpaper window (WallpaperPicker) and the main window's command "浏览缩略图".
namespace coffrel::pictures {

void install();

}  // namespace coffrel::pictures
