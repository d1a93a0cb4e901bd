#pragma once
// Vector loops of the engine's rules that draw random numbers, for processors with AVX-512 (the caller keeps its
// own loop for the others). Not for use outside the engine's own files.
#include <cstdint>

namespace coffrel::spx {

// Whether this processor runs the loops below.
bool drawnRowsAvailable();

// The noise on one row of straight pixels: bytes 0, 1 and 2 (blue, green, red) of each pixel whose alpha is not
// 0 become clamp(nearest(d * span - factor + v)) for v the byte and d its number; the numbers are three for each
// such pixel, in pixel order (3 w when allVisible says every pixel is). Alpha bytes and pixels of alpha 0 stay.
// The same bytes as that rule in doubles, for |factor| up to kNoiseFactorLimit.
constexpr int kNoiseFactorLimit = 1 << 20;
void noiseRowVector(uint8_t* p, const float* d, int w, double span, int factor, bool allVisible);

}  // namespace coffrel::spx
