#pragma once
// The canvas's layers composed into the shown picture in one pass over its rows: the bottom layer copied, each
// layer above put over what lies below with the compositor's rounding (the bytes cairo's OVER gives), sixteen
// pixels of every layer at a time, so each output pixel is written once instead of once a layer. Where a layer
// is opaque across the sixteen, the layers below it are not read; where it holds nothing it is passed over.
#include <cstdint>

namespace coffrel {

struct LayerPixels {
    const uint8_t* data;  // premultiplied ARGB32 rows
    int stride;           // bytes from a row to the next
};

// Whether this processor runs composeLayers (AVX-512); without it the caller composes with cairo.
bool layerCompositeAvailable();

// Composes layers[0] (copied) and layers[1..count) (put over, in order) into out, width x height pixels; every
// layer holds at least that many. count is 1 to 16. False, with nothing written, where the processor does not
// run the loop or count is out of range.
bool composeLayers(uint8_t* out, int outStride, const LayerPixels* layers, int count, int width, int height);

}  // namespace coffrel
