#pragma once
// Pictures and measures for tests that look at what was drawn: a two-colour picture, and the box of a surface's
// opaque pixels.
#include <algorithm>
#include <cstdint>

#include "drawing/cCairo.h"

namespace coffrel::test {

// A w x h opaque picture, the top half of colour top, the bottom half of colour bottom (0xAARRGGBB).
inline SurfacePtr halvesPicture(int w, int h, uint32_t top = 0xFFFF0000u, uint32_t bottom = 0xFF0000FFu)
{
    SurfacePtr s = cCairoSurface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->setPixel(x, y, y < h / 2 ? top : bottom);
    s->markDirty();
    return s;
}

// The box of the pixels more than half opaque; width and height 0 when there is none.
struct Extent {
    int left = -1, right = -1, top = -1, bottom = -1;
    int width() const { return left < 0 ? 0 : right - left + 1; }
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

inline Extent opaqueExtent(const SurfacePtr& s)
{
    Extent e;
    s->flush();
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width(); ++x)
            if ((s->pixel(x, y) >> 24) > 128) {
                if (e.left < 0 || x < e.left)
                    e.left = x;
                e.right = std::max(e.right, x);
                if (e.top < 0)
                    e.top = y;
                e.bottom = y;
            }
    return e;
}

}  // namespace coffrel::test
