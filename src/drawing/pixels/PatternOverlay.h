#pragma once
// The designed transform's plane of one colour, shaped by a border-fade pattern and laid over a picture, made and
// laid in one pass over the picture's rows: no plane surface is filled, faded and painted. Each pixel gets the
// bytes the three steps give it: the colour pixel scaled by the pattern's factor (fades::scalePixel), then painted
// over the pixel at a constant opacity the way cairo's image paint with an opacity does it (the plane's bytes
// times the opacity byte, rounded; the picture's bytes times 255 minus the result's alpha, rounded; the two
// added, at most 255).
//
// The scaled colour changes only where a byte's product crosses a half, a few hundred factors in all: a table made
// once a call holds what is laid for each range of 2^-17 of factors without such a point, and only pixels in the
// other ranges are worked out on their own. The patterns that take a sine, cosine or arc tangent of an expression
// in both the column and the row work that function out by a polynomial of their own (nearAbsSin etc., error at
// most kNearError against the exact value), each factor with a bound of its own error, and fall back to the
// library's function, through fades::patternFactor, for every pixel where a byte of the scaled colour could lie on
// the other side of a rounding boundary. Every other pattern takes its factors from fades::patternFactorRows (or
// the same expressions in a vector loop) as they are.
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace coffrel::fades {

// What a pixel of the plane is laid with: the colour's pixel as a solid paint at opacity 1 leaves it (premultiplied
// words, alpha in the top byte) and the opacity byte of the paint over the picture.
struct OverlayPaint {
    uint32_t colour = 0;
    unsigned opacity = 255;
    // What the paint lays for each small range of factors before the picture's share, where that is one pixel.
    std::vector<uint32_t> table;
};

// The pixel a solid paint of colour clr (the engine's colour value) at opacity 1 leaves on a fresh surface and the
// opacity byte cairo's image paint of a surface at opacity alpha uses, each read back from a one-pixel paint;
// false when cairo did not paint them the way overlayPatternRows lays pixels (the caller paints through cairo then).
// Fills the paint's table too.
bool overlayPaintOf(qint32 clr, double alpha, OverlayPaint& paint);

// n premultiplied pixels of a plane painted over n of the picture at opacity byte m, as overlayPatternRows lays
// them (for tests against cairo's paint).
void paintOver(uint32_t* dst, const uint32_t* plane, int n, unsigned m);

// Bounds the polynomials keep against the exact functions, for |a| up to kNearMaxArgument (larger arguments and
// NaN are left to the library): |nearAbsSin(a) - |sin a|| and |nearAbsCos(a) - |cos a|| <= kNearError, and the
// same for nearAtan(t) against atan t for t >= 0.
constexpr double kNearError = 1e-11;
constexpr double kNearMaxArgument = 536870912.0;  // 2^29
double nearAbsSin(double a);
double nearAbsCos(double a);
double nearAtan(double t);

// Whether pattern mth works its factors out by the polynomials (the others are exact already).
bool patternNearFactors(int mth);

// Lays the plane of pattern mth over rows [y0, y1) of a W x H picture, held at rows (a row every stride bytes, the
// first being row y0), with the paint overlayPaintOf made. False, with nothing laid, where the pattern divides by
// zero on this size (one pixel wide or high), mth lies outside 1 to 32 or the paint has no table: the caller lays
// the plane through cairo then. Most pixels take what the paint lays from its table; a pixel whose factor lies in
// a range with a rounding boundary in it, or whose near factor may be off by more than the table allows for, is
// worked out on its own, the near factor giving its bytes unless one of them lies within the factor's error bound
// (times the colour byte) plus margin bytes of a rounding boundary, where the library's functions decide. A test
// may pass a margin of half a byte or more to send every pixel the library's way.
constexpr double kNearMargin = 1e-9;
bool overlayPatternRows(uint8_t* rows, int stride, qint16 mth, const OverlayPaint& paint, int W, int H, int y0, int y1,
                        double margin = kNearMargin);

}  // namespace coffrel::fades
