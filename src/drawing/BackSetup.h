#pragma once
// Copying a view-settings record into a background painter or a canvas, the canvas's picture requests, the
// frame-curve editor for a picture
// frame, and the framed picture surface of a 3D-view item.
#include <QString>

#include "drawing/LayerHooks.h"
#include "drawing/PictureSource.h"

class cCairoControl;
class ucCanvasModel;

namespace modCairo {

// Copies view-settings record n into the painter: colours, gradient, alpha and the wallpaper (the skin picture
// when the record uses one, else its back file when that exists). Without a wallpaper the painter paints its
// colour and gradient at once; with one the owner repaints. False for a missing painter, a record out of range
// or an error (properties written before it stay written).
bool setupCairoControlBack(cCairoControl* painter, int n, double alpha);

// Copies view-settings record n into the canvas's background and repaints it; the background source follows
// the record's fill kind (3 none, 4 record 7's back colour, 6 the back file, 7 the skin picture, 12 the start
// colour, a random colour and the end colour). Leaves the record's use-wallpaper flag at 1.
bool setupCanvasBack(ucCanvasModel* canvas, int n, double alpha);

// Puts view-settings record n's background on the canvas as the composition windows show it: the fill kind (4
// the back colour, 6 the back file fitted, 7 a wallpaper tile, 12 a gradient; any other kind leaves the canvas's
// own fill, or none when `noneOtherwise`), with the record's filter laid over it at its threshold.
void applyWindowBackground(ucCanvasModel& canvas, int n, bool noneOtherwise);

// Answers the canvas's picture requests from the skin library, as every canvas window does: the picture bytes of
// a wallpaper id (-999 a random skin picture), and for -999 a random file of the folder of the canvas's
// background picture, else of "背景图片" in the program folder.
void answerSkinPictureRequests(ucCanvasModel& canvas);

// Opens the frame-curve editor on the layer's curve; a non-empty answer becomes the layer's curve (curve mode 2,
// style 11). Returns the editor's text either way ("" without an editor).
QString editSplineBorder(PictureFrameLayer* layer);

// The item's picture with the frame picture as its frame (style 5), fitted into width x height; null on failure.
SurfacePtr borderedPictureSurface(FramedPictureItem* item, const PictureSource& src, const PictureSource& frame,
                                  double width, double height);

}  // namespace modCairo
