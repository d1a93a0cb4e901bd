#pragma once
// The picture folder's pickers behind the interfaces the layers below declare: the thumbnail window
// (viewers' ThumbnailPicker) and the wallpaper window (ui's WallpaperPicker); and the main window's command
// "浏览缩略图", the thumbnails of the selected node's category with its entry marked.
namespace coffrel::workspace {
class LibraryPane;
class PicturePane;
}  // namespace coffrel::workspace

namespace coffrel::pictures {

void installPickerWindows();
// The command: each double click shows the entry at once (the picture pane's pick mode 1), the entry picked
// last is shown when the window closes.
void showThumbnails(workspace::LibraryPane& library, workspace::PicturePane& pictures);

}  // namespace coffrel::pictures
