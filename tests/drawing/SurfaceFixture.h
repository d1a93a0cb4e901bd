#pragma once
// Small cairo surfaces for the pixel-engine tests: pixels are given and read as straight 0xAARRGGBB words.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "TestClock.h"
#include "drawing/cCairo.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

namespace fx {

struct Srf {
    SurfacePtr s;
    // Made by cairo itself, so that a surface of no pixels (0 x 0) exists too.
    Srf(int w, int h, uint32_t straight = 0xFF000000u)
        : s(std::make_shared<cCairoSurface>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)))
    {
        fill(straight);
    }
    Srf(const Srf&) = delete;
    // The cairo surface itself, for tests that draw on it with cairo.
    cairo_surface_t* cs() const { return s->surface(); }
    int w() const { return s->width(); }
    int h() const { return s->height(); }
    uint32_t* raw(int x, int y) const
    {
        s->flush();
        return reinterpret_cast<uint32_t*>(s->data() + y * s->stride()) + x;
    }
    void set(int x, int y, uint32_t straight)
    {
        *raw(x, y) = coffrel::spx::toPremul(straight);
        s->markDirty();
    }
    // Stored (premultiplied) word.
    uint32_t pre(int x, int y) const { return *raw(x, y); }
    // Stored word, unpremultiplied.
    uint32_t get(int x, int y) const { return coffrel::spx::toStraight(*raw(x, y)); }
    void fill(uint32_t straight)
    {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x)
                set(x, y, straight);
    }
    void fillWith(const std::function<uint32_t(int, int)>& f)
    {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x)
                set(x, y, f(x, y));
    }
    std::vector<uint32_t> words() const
    {
        std::vector<uint32_t> v;
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x)
                v.push_back(pre(x, y));
        return v;
    }
};

// A surface cairo made directly (another format, a stride of its own), held as the engine takes it.
inline SurfacePtr adopt(cairo_surface_t* raw)
{
    return std::make_shared<cCairoSurface>(raw);
}

inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t opaque(uint32_t r, uint32_t g, uint32_t b)
{
    return argb(255, r, g, b);
}
inline int R(uint32_t w)
{
    return (w >> 16) & 255;
}
inline int G(uint32_t w)
{
    return (w >> 8) & 255;
}
inline int B(uint32_t w)
{
    return w & 255;
}
inline int A(uint32_t w)
{
    return w >> 24;
}

// The program's random source for the scope: the given values in turn, then the last one again; drawn()
// counts the draws.
struct Seq : coffrel::test::SequenceRandom {
    Seq(std::initializer_list<float> v) : SequenceRandom(std::vector<double>(v.begin(), v.end())) { holdLast(); }
};

}  // namespace fx
