#pragma once
// The one place where the program connects each layer's hook point to what only the layers above can give:
// coffrel::libraryHooks() (library/LibraryHooks.h: the beep, the picture routines), coffrel::uiHooks()
// (ui/UiHooks.h: the skin library as a library file, the skin pictures of the shared windows, the menu font,
// the desktop's file associations)
// and coffrel::drawingHooks() (drawing/DrawingHooks.h); with them every window is kept on the screen as it is
// shown (keepWindowsOnScreen). The program (ModUI::Main) calls installHooks() before startUp() and removeHooks()
// before shutDown().
namespace coffrel {
void installHooks();
// Releases what the hooks opened (the text windows' back-picture library) and clears every hook.
void removeHooks();
}  // namespace coffrel
