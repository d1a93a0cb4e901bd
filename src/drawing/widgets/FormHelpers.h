#pragma once
// Drawing-base routines that need a window: whether a picture window should animate now, the popup text over
// a canvas, and a capture of what a widget shows.
#include <QString>

#include "drawing/LayerHooks.h"
#include "drawing/cCairo.h"

class QWidget;
class ucCanvas;

namespace modCairo {

// The text a picture window keeps in its dynamic property "Tag" while one of its popup menus is open.
inline constexpr const char* menuingTag = "menuing";

// True when the window is the active window, not minimised, enabled and visible, and its "Tag" property is not
// "menuing". False for a null window.
bool isFormActive(QWidget* window);

// Shows one popup text on a visible canvas: the layer is emptied, one box added at (x, y) in black, size 12,
// not bold, with the title, the layer drawn and the canvas redrawn with its control points. x = y = 0 places the
// box at half the drawing width and 20 pixels above the bottom. Nothing happens on a hidden canvas.
void showPopupText(const QString& text, ucCanvas* canvas, PopupTextLayer* layer, double x, double y,
                   const QString& title);

// What the widget shows in (0, 0, width, height), as a new surface (pictures below 48 pixels on a side are
// enlarged four times, as every loaded picture). Null on failure.
SurfacePtr surfaceFromDC(QWidget* widget, int width, int height);

}  // namespace modCairo
