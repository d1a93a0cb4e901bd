#pragma once
// Whole-row loops of the per-pixel tone rules on AVX-512, sixteen pixels at a time, and the band frame that runs a
// rule a row at a time: the caller keeps a plain loop for processors without them. Not for use outside the engine's
// own files.
#include <cstdint>
#include <type_traits>

#include "drawing/pixels/SurfaceProcessPixels.h"

namespace coffrel::spx {

// Whether this processor runs the loops below (AVX-512 with its byte permutes).
bool toneRowsAvailable();

// The rows below rewrite n premultiplied words of a row in place, sixteen at a time, each as a per-pixel rule of the
// engine does it: the pixel read straight, the rule applied (keeping alpha, or clearing the whole pixel), the
// result premultiplied again; with
// skipTransparent a pixel of alpha 0 stays as it was. A group of sixteen opaque pixels skips the conversions, which
// leave an opaque pixel as it is.

// Red, green and blue each through its own table of 256 bytes.
void channelTablesRow(uint32_t* p, int n, bool skipTransparent, const uint8_t* lr, const uint8_t* lg,
                      const uint8_t* lb);

// The special effects that take an arc tangent: with t the even-rounded half of the sum of two channels and v the
// third, v becomes at2[t * 256 + v] capped at 255 and the two others t. Effect 0: t of red and green, v blue; 4: t
// of green and blue, v red; 5: t of red and blue, v green. at2 holds 65536 entries and one more, read and not used.
void atanEffectRow(uint32_t* p, int n, bool skipTransparent, int eff, const uint16_t* at2);

// The unreal tone: with f the table of 65536 bytes (one index n * 256 + d, and three more read and not used), red
// becomes f[G * 256 + B] and then green f[R' * 256 + B] where blue is not 0, and blue f[R' * 256 + G'] where the new
// green is not 0.
void unrealRow(uint32_t* p, int n, bool skipTransparent, const uint8_t* f);

// The charcoal tone: r1 = d(abs(R (R + 2 G - B))), g1 = d(abs(r1 (r1 + 2 B - G))), b1 = d(abs(g1 (r1 + 2 B - g1)))
// with d(x) = nearest(x / 256), halves to even; each capped at 255 (cr, cg, cb), then red becomes
// (cr + cg + cb + 1) \ 3, green cg and blue cb.
void charcoalRow(uint32_t* p, int n);

// Colour operation 43: a pixel becomes 0 (transparent black) when B + G + R is below 240, when one of the three is
// below 40, or when none of abs(R - G), abs(G - B), abs(R - B) lies in [12, 190]; the others stay.
void vividRow(uint32_t* p, int n);

// The ordered dither of row y: a pixel becomes black where (B + G + R) \ 48 + 1 is below threshold[y % 4][x % 4],
// else white, alpha kept.
void orderedDitherRow(uint32_t* p, int n, int y, const uint8_t (*threshold)[4]);

// row(p, n) or row(p, n, y) on every row of the surface's pixels in row bands; false when they cannot be bound.
template <class Row>
bool forRowsOf(cairo_surface_t* s, const Row& row)
{
    Bound b(s, false);
    if (!b)
        return false;
    const Rows rows(b);
    forBands(rows.h, [rows, &row](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if constexpr (std::is_invocable_v<const Row&, uint32_t*, int, int>)
                row(rows.wrow(y), rows.w, y);
            else
                row(rows.wrow(y), rows.w);
        }
    });
    return true;
}

}  // namespace coffrel::spx
