#pragma once
// Back pictures built from picture bytes or files: tiled or fitted on a back colour, with the colour-filter
// gradient of a view-settings record. Colours are 24-bit values with red in the low byte.
#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace coffrel {
// The colour-filter gradient: alpha 0-255 (0: none), first and last colour, direction 0-3.
struct Gradient {
    int alpha = 0;
    qint32 colour1 = 0, colour2 = 0;
    int direction = 0;
};
// The filter of view-settings record `part` (0 gives no filter).
Gradient gradientOfPart(int part);

QColor colorFromOle(qint32 c);
qint32 oleFromColor(const QColor& c);

// Draws the picture into w x h: fitted keeping its aspect and centred, or stretched; returns where it went.
QRect drawImageFitted(QPainter& p, const QImage& img, int w, int h, bool keepAspect);
// A rectangle filled with a linear gradient of the two colours at the alpha (direction as the filter).
void gradientFillRect(QPainter& p, const QRect& r, qint32 colour1, qint32 colour2, int alpha, int direction);

// Skin pictures from bytes: tiled when the picture is narrower or lower than the target, else fitted;
// the gradient over it. Null for w or h below 1 or bytes that are no picture.
QImage bytesToBackPicture(const QByteArray& bytes, int w, int h, bool keepAspect, qint32 backColour,
                          const Gradient& g = {});
// Picture files: tiled only when smaller in both directions; no gradient.
QImage fileToBackPicture(const QString& file, int w, int h, bool keepAspect, qint32 backColour);
// The picture fitted or stretched over the back fill (the back tile pattern when one is set), gradient
// under it. w or h of -1 take the picture's size.
QImage bytesToFittedPicture(const QByteArray& bytes, int w, int h, qint32 backColour, bool keepAspect,
                            const Gradient& g = {});
// The picture stretched over w x h on the back colour, gradient over it.
QImage bytesToPictureGradient(const QByteArray& bytes, int w, int h, qint32 backColour, const Gradient& g);

// A pattern brush of the skin picture `id` (0 or less: a random one) at its own size with the filter;
// a no-brush when there is no picture.
QBrush wallPaperBrush(qint32 id, const Gradient& g = {});
}  // namespace coffrel

// The skin picture `id` (0 or less: a random one) as a back picture of width x height on the back colour of
// view-settings record `part` (0: record 7, without a filter), with that record's filter.
QImage getWallPaperPicture(qint32 id, int width, int height, int part);
