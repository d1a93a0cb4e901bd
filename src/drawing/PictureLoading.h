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

// The start-up of picture decoding: Qt's image readers take pictures up to the program's own limit
// (coffrel::setPictureAllocationLimit). The token is 1; stopping does nothing. Kept for the start-up and shut-down
// order.
qint32 startGdiPlus();
void stopGdiPlus(qint32 token);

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
// A picture decoded as loadImageFromBytes / loadImageFromFile decode it (reduced to fit maxW x maxH when larger),
// as a surface of that size: the same pixels, without the image in between. A JPEG is decoded straight into the
// surface, through a decode buffer each thread keeps when the reader smooths libjpeg's reduction down to the fit.
// Null when the picture cannot be read.
SurfacePtr bytesToPictureSurface(const QByteArray& bytes, int maxW = 0, int maxH = 0);
SurfacePtr fileToPictureSurface(const QString& path, int maxW = 0, int maxH = 0);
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
// Path gradient over the rectangle: the centre colour at its centre, the surround colour all along its edge.
void pathGradientFillRect(const ContextPtr& cc, double left, double top, double right, double bottom,
                          qint32 centreColor, qint32 surroundColor, int alpha);
// Rectangle or rounded rectangle: fill kind 0 solid, 2 texture, 3 path gradient, 4 vertical gradient, else none; pen
// kind 0 solid, 2 texture, else none; a non-zero highlight colour retraces the right and bottom edges. A texture
// is a built-in picture number (a text that reads as a number) or the name of an existing picture file; any
// other text gives no fill or no outline. Colours are drawn at `alpha` (0..1).
void drawShape(const ContextPtr& cc, double left, double top, double right, double bottom, double radius, int fillKind,
               double penWidth, int penKind, qint32 penColor, qint32 highlightColor, qint32 fill1, qint32 fill2,
               const QString& fillTexture = QString(), const QString& penTexture = QString(), double alpha = 1.0);

// A random frame colour: red 255 r1, green 135 r2 + 120, blue 255 r3 (rounded), packed with the alpha byte.
uint32_t randomFrameColor(int alpha);
// A frame in four random colours (pen, highlight and two unused fills), inset by a third of the pen width,
// not filled. 1 when drawn, else 0.
qint32 drawRandomFrame(const ContextPtr& cc, double left, double top, double right, double bottom, double radius,
                       double penWidth, int alpha);
// The rectangle outlined with a pen of the built-in texture `resId` (below 1500: a random texture).
// 1 only when the frame was drawn.
qint32 drawTextureFrame(const ContextPtr& cc, double left, double top, double right, double bottom, double penWidth,
                        qint32 resId);
// Bold text of `sizePx` pixels in the ARGB colour, wrapped into the rectangle; alignment 0 near, 1 centre, 2 far,
// applied both across and down.
void drawTextGdip(const ContextPtr& cc, double x, double y, double w, double h, const QString& text, int alignment,
                  uint32_t argb, const QString& family, double sizePx);

// Picture bytes (or, with fromFile, a file name held as UTF-16 bytes) drawn into (x, y, w, h) with the best
// filter; -1 for w or h takes the picture's size and gives it back. 1 when drawn, else 0.
qint32 drawImageIntoGraphics(const ContextPtr& cc, const QByteArray& picture, double x, double y, double& w, double& h,
                             bool fromFile);
inline qint32 drawImageBytesDC(const ContextPtr& cc, const QByteArray& picture, double x, double y, double& w,
                               double& h, bool fromFile)
{
    return drawImageIntoGraphics(cc, picture, x, y, w, h, fromFile);
}
// (0, 0, w, h) filled with the back colour and the picture fitted (or stretched) over it; -1 sizes take the
// picture's. False when the bytes are no picture.
bool drawBytesIntoDC(const ContextPtr& cc, const QByteArray& bytes, int& w, int& h, qint32 backColor, bool keepAspect);
// The same into a new w x h image (the bitmap a device context would have had selected); -1 sizes are written back.
// Null when the bytes are no picture.
QImage bytesToDrawnImage(const QByteArray& bytes, int& w, int& h, qint32 backColor, bool keepAspect);
// The rectangle filled with the skin picture `id` (0 or less: a random one) repeated from the origin. The raster
// operation is accepted for callers; the pattern is always copied. 1 when done, else 0.
qint32 fillRectWithPicture(const ContextPtr& cc, qint32 id, double x, double y, double w, double h, qint32 rop = 0);
// The same with a pattern the caller owns.
qint32 patBltBrush(const ContextPtr& cc, const PatternPtr& brush, double x, double y, double w, double h,
                   qint32 rop = 0);
inline qint32 minLong(qint32 a, qint32 b)
{
    return a < b ? a : b;
}

}  // namespace modGDIPlusResize

namespace ModPubShare {
// The built-in texture `number` (below 1500: a random one of 1501-1559) decoded; null when there is none.
QImage loadResPicture(qint32 number);
}  // namespace ModPubShare
