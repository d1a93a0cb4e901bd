#pragma once
// Border fade-outs of a picture: every byte of the chosen pixels scaled by a factor, which on premultiplied
// pixels makes them that much more transparent with their colour unchanged. The pixel engine calls these for its
// border-fade members; each returns true when it processed the picture.
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <functional>

#include "drawing/cCairo.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

namespace coffrel::fades {
// One premultiplied pixel scaled by f (halves to even). A byte that would pass 255 keeps its value together with
// the bytes after it; colour bytes never end above the alpha byte, so the pixel stays a valid premultiplied one.
inline uint32_t scalePixel(uint32_t px, double f)
{
    if (!std::isfinite(f) || f < 0)
        return px;
    uint32_t out = px;
    // Bytes in memory order blue, green, red, alpha.
    for (int shift = 0; shift < 32; shift += 8) {
        const double v = double(coffrel::spx::nearest(double((px >> shift) & 255) * f));
        if (v > 255)
            break;
        out = (out & ~(0xFFu << shift)) | (uint32_t(v) << shift);
    }
    const unsigned a = out >> 24;
    for (int shift = 0; shift < 24; shift += 8)
        if (((out >> shift) & 255) > a)
            out = (out & ~(0xFFu << shift)) | (a << shift);
    return out;
}
// Radial fade: 1 - 0.7 * sqrt(u^2 + v^2) / D, with u, v twice the signed distance from the centre.
double circleFactor(int x, int y, int W, int H);
bool picBorderCircleHideOut(const SurfacePtr& s);
// Bands bh rows high at the top and bottom (A, Y) and bw columns wide at the left and right (A, X), fading to
// transparent at the edge. False and untouched for widths that are negative or at least 0.8 of the side; a zero
// width of a band that is drawn stops at that band's far side with false.
bool picBorderAreaHideOutA(const SurfacePtr& s, qint32 bw, qint32 bh);
bool picBorderAreaHideOutX(const SurfacePtr& s, qint32 bw, qint32 bh);
bool picBorderAreaHideOutY(const SurfacePtr& s, qint32 bw, qint32 bh);

// The factor of pattern mth (1 to 32) at pixel (x, y) of a W x H picture into f; any other method gives 1. False
// (f untouched) where the pattern would divide by zero: the patterns that divide by W - 1 or H - 1 on a picture one
// pixel wide or high. Patterns 2, 3 and 31 may give factors above 1.
bool patternFactor(int mth, int x, int y, int W, int H, double& f);
// Scales every pixel by the factor of pattern mth, row by row. A method outside 1 to 32 changes nothing (true); a
// pattern that divides by zero ends with false and leaves the pixels from there on untouched.
bool picBorderAreaHideOutXY(const SurfacePtr& s, qint16 mth);

// The same pattern on rows [y0, y1) of a W x H picture only, held at rows (one row every stride bytes, the first
// being row y0), on the calling thread; false (nothing scaled) where the pattern divides by zero on this size.
// For a picture made a few rows at a time: the rows get what picBorderAreaHideOutXY gives them.
bool hideOutRows(uint8_t* rows, int stride, qint16 mth, int W, int H, int y0, int y1);

// The factors of pattern mth (1 to 32) for rows [y0, y1) of a W x H picture, each row's W factors handed to
// row(y, f) in turn: what picBorderAreaHideOutXY scales those rows by. False (nothing handed on) for a method
// outside 1 to 32 or where the pattern divides by zero on this size.
using PatternFactorRow = std::function<void(int y, const double* f)>;
bool patternFactorRows(qint16 mth, int W, int H, int y0, int y1, const PatternFactorRow& row);
}  // namespace coffrel::fades
