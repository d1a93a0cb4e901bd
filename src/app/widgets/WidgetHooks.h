#pragma once

namespace coffrel {
// Connects the widget-free layers to what only the widget side can give: the system beep of the library object
// and the skin pictures that the shared windows paint with. Call after startUp(), before the first window.
void installWidgetHooks();
// Takes them away again before shutDown().
void removeWidgetHooks();
}  // namespace coffrel
