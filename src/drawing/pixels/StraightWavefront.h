#pragma once
// The wavefront of a 3 x 3 rule on straight colours in one pass: each pixel goes straight just before the pass
// first reads it and premultiplied again once the pass is done with it, inside the same tiles, so the picture is
// walked once (no passes before and after) and each conversion works on pixels the tile is about to use.
#include <algorithm>

#include "drawing/pixels/SurfaceProcessPixels.h"
#include "drawing/pixels/SurfaceWavefront.h"

namespace coffrel::spx {

// The tiles of the straight wavefront: rows of a tile and slanted lines x + y of a tile (its width in pixels). A
// tile of 8192 pixels (some 10 to 30 microseconds) pays for its hand-over to the row below. Its shape sets the
// longest chain of tiles one after another, about height x span + (width + height) x rows pixels: taller and
// narrower tiles keep that chain well below a share of the picture's work for each thread, so a thread that is late
// or put aside by a busy machine holds up fewer of the others (flat tiles of 16 x 512 left no slack on a picture of
// a few thousand pixels each way).
constexpr int kStraightTileRows = 64;
constexpr int kStraightTileSpan = 128;

// The inner pixels of a bound (not straight) ARGB32 surface, rows and columns 1 to size - 2, for a rule that
// rewrites pixel (x, y) in reading order from the 3 x 3 pixels around it: those above and to its left as rewritten,
// the others as they were, all straight. part(r, c0, c1) rewrites pixels x = c0 + 1 to c1 of row r + 1 (the
// pixels of area row r, columns [c0, c1)) in order, on straight colours; it is called for each area row's columns
// in order, covering [0, width - 2).
//
// Every pixel of the picture goes straight, through the pass, and premultiplied again exactly once, with the words
// the whole-picture conversions before and after the pass give (the row conversions are the tables' word for word,
// and opaque words are the same in both forms). Area row r reads rows r to r + 2 at columns [c0, c1 + 2): it is the
// first to read row r + 2 (rows 0 to 2 for r = 0), so it makes those columns straight first; it is the last to
// read row r (and, being the last area row, rows r + 1 and r + 2), so it premultiplies its columns [c0, c1) after
// (the last columns with the row's last piece). A picture without inner pixels only goes straight and back.
template <class Part>
void forStraightWavefront(const Bound& b, Part&& part)
{
    const int W = b.w(), H = b.h();
    auto straight = [&b](int y, int x0, int x1) {
        uint32_t* p = b.wrow(y) + x0;
        if (x1 > x0 && !rowOpaque(p, x1 - x0))
            straightRow(p, p, x1 - x0);
    };
    auto premultiplied = [&b](int y, int x0, int x1) {
        uint32_t* p = b.wrow(y) + x0;
        if (x1 > x0 && !rowOpaque(p, x1 - x0))
            premulRow(p, p, x1 - x0);
    };
    const int rows = H - 2, cols = W - 2;
    if (rows <= 0 || cols <= 0) {
        for (int y = 0; y < H; ++y) {
            straight(y, 0, W);
            premultiplied(y, 0, W);
        }
        return;
    }
    auto piece = [&](int r, int c0, int c1) {
        const int from = c0 == 0 ? 0 : c0 + 2, to = c1 + 2;
        if (r == 0) {
            straight(0, from, to);
            straight(1, from, to);
        }
        straight(r + 2, from, to);
        part(r, c0, c1);
        const int done = c1 == cols ? W : c1;
        premultiplied(r, c0, done);
        if (r == rows - 1) {
            premultiplied(r + 1, c0, done);
            premultiplied(r + 2, c0, done);
        }
    };
    forWavefrontTiles<kStraightTileRows, kStraightTileSpan>(rows, cols, piece);
}

}  // namespace coffrel::spx
