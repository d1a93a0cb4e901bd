#pragma once
// Vector loops of the engine's rules that draw random numbers, for processors with AVX-512: the caller keeps its own
// loop for the others (rowAlphas alone runs everywhere). Not for use outside the engine's own files.
#include <cstdint>

namespace coffrel::spx {

// Whether this processor runs the loops below.
bool drawnRowsAvailable();

// How many pixels of a row of n words have an alpha that is not 0, and whether every alpha is 255.
struct RowAlphas {
    int visible;
    bool opaque;
};
RowAlphas rowAlphas(const uint32_t* p, int n);

// straightRow and premulRow (SurfaceProcessPixels.h), word for word, sixteen words at a time (src may be dst).
void straightRowVector(const uint32_t* src, uint32_t* dst, int n);
void premulRowVector(const uint32_t* src, uint32_t* dst, int n);

// The noise on one row of straight pixels: bytes 0, 1 and 2 (blue, green, red) of each pixel whose alpha is not
// 0 become clamp(nearest(d * span - factor + v)) for v the byte and d its number; the numbers are three for each
// such pixel, in pixel order (3 w when allVisible says every pixel is). Alpha bytes and pixels of alpha 0 stay.
// The same bytes as that rule in doubles, for |factor| up to kNoiseFactorLimit.
constexpr int kNoiseFactorLimit = 1 << 20;
void noiseRowVector(uint8_t* p, const float* d, int w, double span, int factor, bool allVisible);

// The rims of a row of mosaic blocks of straight pixels: block k's rim pixel n (in the order rim gives, word
// offsets from the block's first pixel) takes numbers 3 n, 3 n + 1, 3 n + 2 of the block's run (which begins at
// d + 3 k * rimCount) for red, green and blue: each byte c becomes clamp(nearest(c - (10 d - 5))). Alpha stays.
void mosaicRimsVector(uint32_t* first, int blocks, int br, const int32_t* rim, int rimCount, const float* d);

}  // namespace coffrel::spx
