#pragma once
// The layers a picture window's composition object carries: the decoration layer, wired to the object's
// redraws and messages, and the ten text boxes numbered 1 to 10.
class cImageResizer;

namespace coffrel {
void installPictureLayers(cImageResizer& engine);
}  // namespace coffrel
