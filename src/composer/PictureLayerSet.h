#pragma once
// The layers a picture window's composition object carries: the decoration layer, wired to the object's
// redraws and messages, and the ten text boxes numbered 1 to 10.
class cImageResizer;

namespace coffrel {
// Both layers.
void installPictureLayers(cImageResizer& engine);
// One of them (a copy of an object takes the layers the original has).
void installDecorationLayer(cImageResizer& engine);
void installTextBoxes(cImageResizer& engine);
}  // namespace coffrel
