#pragma once
// The pixel engine's two error-spreading passes that run on every core: the black-and-white dither by error
// diffusion and the scatter of colour to pixels at most a few places right and below. Both work on the
// premultiplied pixels the surface holds, each pixel made straight and back where the pass reads and writes it, so
// no pass of its own converts the picture first. Private to the engine's own files.
#include <cairo.h>

#include <cstdint>

namespace coffrel::spx {

// The dither around the picture's mean grey (palWeight != 0; false when the pixels cannot be bound or the surface is
// empty). Rows run as a wavefront of tiles of 64 rows by 256 lines x + y (forTileWave), two rows at a time (the
// lower three pixels behind, so the processor overlaps their chains of error); the error rows are a ring of 16-bit
// entries each row clears as it fills them, every tile's pixels are made straight and back around its runs, and the
// mean grey is summed straight in one banded read. The result is the serial pass's, on any number of threads.
bool floydSteinbergDither(cairo_surface_t* s, int32_t palWeight);

// Every visible pixel takes the colour of the pixel (x + dx, y + dy) as it was, dx and dy the nearest integers to
// two draws times factor (factor >= 0), each dropped where it would leave columns or rows 1 to the last; invisible
// pixels become 0. In one pass of row bands drawing the serial pass's numbers at their rows: each band's draws are
// counted and its top rows kept once by whichever thread needs them first (alpha never changes, so a band can be
// counted any time), its source rows made straight in a ring of its own.
bool diffuseForward(cairo_surface_t* s, int factor);

}  // namespace coffrel::spx
