#pragma once
// Picture loading and resizing shared by the windows: Qt image readers in, cairo surfaces out. Large pictures
// are decoded straight at the size they are needed (the reader's scaled decoding), every resize paints through
// cairo's best filter. Fitting and tiling follow one rule each; the rectangles are exposed for callers and tests.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

#include "drawing/cCairo.h"

namespace modGDIPlusResize {

// Decodes a picture file. With maxW/maxH above 0 a picture larger than that box is decoded already reduced to
// the size that fits it (keeping the aspect), so a 12-megapixel photo never lives at full size. Null on failure.
QImage loadImageFromFile(const QString& path, int maxW = 0, int maxH = 0);
QImage loadImageFromBytes(const QByteArray& bytes, int maxW = 0, int maxH = 0);
// The image stretched to w x h over the back colour (cairo best filter); the old image when that fails.
QImage resizeImage(const QImage& image, int w, int h, qint32 backColor);

// Where a picture iw x ih lands in a target w x h: fitted and centred with keepAspect, else stretched over it.
// Halves round to even. The last result is also kept as lastDrawnRect (left, top, right, bottom).
QRect fittedRect(int iw, int ih, int w, int h, bool keepAspect);
QRect lastDrawnRect();

struct TilePlan {
    int bitmapW = 0, bitmapH = 0;  // one pixel more than the whole tiles in each direction
    std::vector<QPoint> tiles;     // top-left corners, row by row
};
// Tiles of iw x ih over w x h; empty plan for sizes below 1.
TilePlan tilePlan(int iw, int ih, int w, int h);
// Whether the background operations tile: bytes tile when narrower or lower, files only when smaller both ways.
inline bool bytesBackTiles(int iw, int ih, int w, int h)
{
    return iw < w || ih < h;
}
inline bool fileBackTiles(int iw, int ih, int w, int h)
{
    return iw < w && ih < h;
}

// Draws a surface into a target surface: fitted (or stretched) into w x h, cairo best filter.
void drawSurfaceFitted(const ContextPtr& cc, const SurfacePtr& s, int w, int h, bool keepAspect);
// A w x h surface filled with the back colour, the picture file fitted or stretched over it; null on failure.
SurfacePtr fileToFittedSurface(const QString& path, int w, int h, qint32 backColor, bool keepAspect = true);
// A back surface for a picture file: tiled when the picture is smaller both ways, else fitted on the back colour.
SurfacePtr fileToBackSurface(const QString& path, int w, int h, bool keepAspect, qint32 backColor);
// The same for picture bytes: tiled when narrower or lower, then the gradient overlay (alpha 0: none).
SurfacePtr bytesToBackSurface(const QByteArray& bytes, int w, int h, bool keepAspect, qint32 backColor, int gradAlpha,
                              qint32 color1, qint32 color2, int direction);

// Linear gradient over the rectangle: direction 1 left to right, 2 bottom to top, 3 right to left, any other
// value top to bottom. Alpha outside 0..255 draws nothing.
void gradientFillRect(const ContextPtr& cc, double left, double top, double right, double bottom, qint32 color1,
                      qint32 color2, int alpha, int direction);
// Radial gradient from the centre colour to the surround colour over the rectangle.
void pathGradientFillRect(const ContextPtr& cc, double left, double top, double right, double bottom,
                          qint32 centreColor, qint32 surroundColor, int alpha);
// Rectangle or rounded rectangle: fill kind 0 solid, 3 radial, 4 vertical gradient, else none; pen kind 0 solid,
// else none; a non-zero highlight colour retraces the right and bottom edges.
void drawShape(const ContextPtr& cc, double left, double top, double right, double bottom, double radius, int fillKind,
               double penWidth, int penKind, qint32 penColor, qint32 highlightColor, qint32 fill1, qint32 fill2);
inline qint32 minLong(qint32 a, qint32 b)
{
    return a < b ? a : b;
}

}  // namespace modGDIPlusResize
