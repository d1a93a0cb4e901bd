#pragma once
// What the library workspace gives the main window: its panes and commands (LibraryWorkspace), the viewer host
// with the composed picture stage (MediaShowHost) and the popup texts over the canvas (PicturePopupLayer).
namespace coffrel::workspace {

void install();

}  // namespace coffrel::workspace
