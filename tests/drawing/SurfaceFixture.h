#pragma once
// Small cairo surfaces for the pixel-engine tests: pixels are given and read as straight 0xAARRGGBB words.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "TestClock.h"
#include "drawing/SurfaceProcessPixels.h"

namespace fx {

struct Srf {
    cairo_surface_t* s = nullptr;
    Srf(int w, int h, uint32_t straight = 0xFF000000u)
    {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        fill(straight);
    }
    Srf(const Srf&) = delete;
    ~Srf() { cairo_surface_destroy(s); }
    int w() const { return cairo_image_surface_get_width(s); }
    int h() const { return cairo_image_surface_get_height(s); }
    uint32_t* raw(int x, int y) const
    {
        cairo_surface_flush(s);
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s)) + x;
    }
    void set(int x, int y, uint32_t straight)
    {
        *raw(x, y) = coffrel::spx::toPremul(straight);
        cairo_surface_mark_dirty(s);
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
