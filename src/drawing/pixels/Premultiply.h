#pragma once
// Pixel words of drawing surfaces: 32-bit, alpha in the top byte, then red, green, blue (in memory blue, green,
// red, alpha). Surfaces keep their colour multiplied by alpha; every read of a "straight" colour must divide it
// out again and every write must multiply it in. These helpers are the one place that does it.
#include <cstdint>

namespace coffrel {

// Multiplies one 0-255 channel by a 0-255 alpha, rounded to nearest.
inline uint8_t mulAlpha(unsigned c, unsigned a)
{
    unsigned t = c * a + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// Divides one premultiplied channel by its alpha, rounded to nearest and clamped; alpha 0 gives 0.
inline uint8_t divAlpha(unsigned p, unsigned a)
{
    if (a == 0)
        return 0;
    unsigned v = (p * 255 + a / 2) / a;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Straight ARGB word -> premultiplied ARGB word.
inline uint32_t premultiply(uint32_t argb)
{
    unsigned a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    return (uint32_t(a) << 24) | (uint32_t(mulAlpha((argb >> 16) & 255, a)) << 16) |
           (uint32_t(mulAlpha((argb >> 8) & 255, a)) << 8) | mulAlpha(argb & 255, a);
}

// Premultiplied ARGB word -> straight ARGB word.
inline uint32_t unpremultiply(uint32_t argb)
{
    unsigned a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    return (uint32_t(a) << 24) | (uint32_t(divAlpha((argb >> 16) & 255, a)) << 16) |
           (uint32_t(divAlpha((argb >> 8) & 255, a)) << 8) | divAlpha(argb & 255, a);
}

}  // namespace coffrel
