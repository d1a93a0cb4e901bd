/*
 * Builds 32-bit ARGB words from separate components or from a colour value with red in the low
 * byte, and makes random colours; both other packers end in argbFromBytes.
 */
#include "drawing/ColorPack.h"

#include <cmath>

#include "common/Random.h"

namespace modGDIPlus {

uint32_t argbFromLongs(qint32 alpha, qint32 red, qint32 green, qint32 blue)
{
    auto bad = [](qint32 v) { return v < 0 || v > 255; };
    if (bad(alpha) || bad(red) || bad(green) || bad(blue))
        return 0;
    return argbFromBytes(uint8_t(alpha), uint8_t(red), uint8_t(green), uint8_t(blue));
}

uint32_t argbFromBytes(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
{
    return (uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

uint32_t argbFromOleColor(uint8_t alpha, qint32 color)
{
    return argbFromBytes(alpha, uint8_t(color & 255), uint8_t((color / 256) & 255), uint8_t((color / 65536) & 255));
}

qint32 randomColor(qint16 limit)
{
    coffrel::Random& rnd = coffrel::appRandom();
    auto one = [limit, &rnd]() {
        float v = float(limit) * rnd.nextFloat();
        // Rounding can reach the limit itself, so a limit of 256 can give 256, which the mask
        // wraps to 0.
        return int(std::nearbyint(v)) & 255;
    };
    // Separate statements fix the draw order as red, green, blue; the evaluation order of call
    // arguments is unspecified.
    int r = one();
    int g = one();
    int b = one();
    return coffrel::rgbColor(r, g, b);
}

}  // namespace modGDIPlus
