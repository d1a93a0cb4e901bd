#pragma once
// The most a picture surface may be. Every image surface of the program is made by `allocateImageSurface`
// (`cCairoSurface::create` among them), which refuses a larger one before anything is allocated and writes why
// into the log, so a size from a damaged file or a hostile setting never takes the machine's memory.
#include <QString>
#include <cairo.h>

namespace coffrel {
// 1 GiB of ARGB32 pixels.
inline constexpr qint64 kMaxSurfacePixels = qint64(1) << 28;
// The sides cairo's image surfaces take.
inline constexpr int kMaxSurfaceSide = 32767;
// Empty when a surface of width x height may be made, else why not (the size and the limit named).
QString surfaceSizeRefusal(qint64 width, qint64 height);
// A new ARGB32 image surface (a zero side gives cairo's empty one) that the caller owns; null when refused (the
// refusal logged) or when cairo could not make it.
cairo_surface_t* allocateImageSurface(int width, int height);
}  // namespace coffrel
