#pragma once
// The canvas's layers composed into the shown picture in one pass over its rows: the bottom layer copied, each
// layer above put over what lies below with the compositor's rounding (the bytes cairo's OVER gives), sixteen
// pixels at a time, row by row, so that the row being composed stays in the cache while each layer is put over it
// instead of the whole picture going through memory once a layer. Runs of sixteen a layer holds nothing in are
// passed over, opaque ones copied. (Reading every layer's sixteen at once, top down to the first opaque one,
// reads less but keeps many streams of memory going at once, which costs more where the layers are not in the
// cache, as on the first frame after a new picture is loaded.)
#include <cstdint>

namespace coffrel {

struct LayerPixels {
    const uint8_t* data;  // premultiplied ARGB32 rows
    int stride;           // bytes from a row to the next
};

// Whether this processor runs composeLayers (AVX-512); without it the caller composes with cairo.
bool layerCompositeAvailable();

// Composes layers[0] (copied) and layers[1..count) (put over, in order) into out, width x height pixels; every
// layer holds at least that many. False, with nothing written, where the processor does not run the loop or
// there is nothing to compose.
bool composeLayers(uint8_t* out, int outStride, const LayerPixels* layers, int count, int width, int height);

}  // namespace coffrel
