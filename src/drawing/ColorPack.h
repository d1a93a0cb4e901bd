#pragma once
// Packing of colours with alpha into 32-bit ARGB words (alpha bits 24-31, red 16-23, green 8-15, blue 0-7).
// Colour values are 24-bit with red in the low byte (red + 256 * green + 65536 * blue). The words hold straight
// colour; coffrel::premultiply (drawing/pixels/Premultiply.h) converts them before they go into a surface.
#include <QtGlobal>
#include <cstdint>

namespace modGDIPlus {

// 0 when any component lies outside 0-255.
uint32_t argbFromLongs(qint32 alpha, qint32 red, qint32 green, qint32 blue);
uint32_t argbFromBytes(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);
uint32_t argbFromOleColor(uint8_t alpha, qint32 color);
// A colour whose red, green and blue are each limit x a random number in [0, 1) (coffrel::appRandom, single
// precision), rounded half to even.
qint32 randomColor(qint16 limit);

}  // namespace modGDIPlus

namespace coffrel {
// Red, green and blue of a 24-bit colour value (red in the low byte).
inline int colorRed(qint32 c)
{
    return c & 255;
}
inline int colorGreen(qint32 c)
{
    return (c >> 8) & 255;
}
inline int colorBlue(qint32 c)
{
    return (c >> 16) & 255;
}
inline qint32 rgbColor(int r, int g, int b)
{
    return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16);
}
}  // namespace coffrel
