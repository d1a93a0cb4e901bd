#pragma once
// The one place where the program connects each layer's hook point to what only the layers above can give
// (the skin library as a library file, the skin pictures of the shared windows, the library object's beep
// and its picture routines from the drawing layer). main() calls installHooks() before startUp() and
// removeHooks() after shutDown(); the hook points are coffrel::uiHooks() (ui/UiHooks.h),
// coffrel::drawingHooks() (drawing/DrawingHooks.h) and the library object's own settings.
namespace coffrel {
void installHooks();
// Clears every hook installHooks set.
void removeHooks();
}  // namespace coffrel
