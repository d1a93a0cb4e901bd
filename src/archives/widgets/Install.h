#pragma once
// The archives folder's one entry point, called by main() with the other folders' installers.
namespace coffrel::archives {
// Plugs the archives folder into the program: the folder and archive reading windows behind ReadingWindows
// (ui/UiWindows.h), the main window's library pane remembered for the imports of a folder window opened as its
// manager, and the download commands (DownloadCommands.h).
void install();
}  // namespace coffrel::archives
