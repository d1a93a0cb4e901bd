#pragma once
// Two pictures combined into one surface: the 0.45/0.65 blend, cairo-operator compositions and the grid mix.
// Every routine returns a new surface owned by the caller, or null when a picture is missing; none raises.
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

class ucCanvas;

namespace modCairo {

SurfacePtr blendSurfaces(const SurfacePtr& a, const SurfacePtr& b);
SurfacePtr blendTwoPictures(const PictureSource& src1, const PictureSource& src2, double ignored1 = 0,
                            double ignored2 = 0, const QString& extension = QString());
// Both pictures stretched to A's size; the one painted first goes with operator over, the other with `op`.
SurfacePtr composeSurfaces(const SurfacePtr& a, const SurfacePtr& b, int op, bool aFirst, double alphaA, double alphaB);
SurfacePtr composeTwoPictures(const PictureSource& src1, const PictureSource& src2, int op, bool aFirst,
                              const QString& extension = QString());
SurfacePtr composePictureOnSurface(const SurfacePtr& s, const PictureSource& src, int op, bool aFirst,
                                   const QString& extension = QString());
SurfacePtr mixPictureGrid(const SurfacePtr& s, const PictureSource& src, int step, double ignored = 0,
                          const QString& extension = QString());
// B under a half-transparent S, then runs of `step` pixels of S copied back every 2*step rows and columns.
SurfacePtr interleaveGrid(const SurfacePtr& s, const SurfacePtr& pic, int step);

// The text drawn in `colour` (red in the low byte) on a surface of the text's own size, nearly transparent white
// under it; without a font "微软雅黑", 32 points, bold.
SurfacePtr textToSurface(const QString& text, const cFontSpec* font, qint32 colour, double ignored = 0);

// Called by the picture objects after they draw on a canvas; does nothing for now.
void afterCanvasDraw(const ContextPtr& cc, ucCanvas* canvas);

}  // namespace modCairo
