#pragma once
// Drawing onto an image surface in row bands on the pool's threads (drawing/pixels/SurfaceBands.h): each band
// draws through a cairo context of its own over its rows alone, in the coordinates of the whole surface. cairo
// works each pixel of a gradient fill, and of a paint of another surface at a whole-pixel offset, out of that
// pixel's place alone, so such drawing gives the bytes of one drawing over the whole surface (the tests compare
// them); shapes with edges inside the surface are not for it. A surface another band reads is handed to each band
// as rows of its own (cairo's image sources keep a count of their users that threads must not share).
//
// The frame background's 1000 x 1000 random gradient, made at every page turn of the books, takes about 3 ms
// instead of 12 on this machine's shared cores; started as a job, it is drawn while the calling thread frames the
// page.
#include <functional>
#include <memory>

#include "drawing/cCairo.h"

namespace coffrel {

// Rows [y0, y1) of an ARGB32 image surface as a surface of their own over the same pixels (top row y0); null for
// another kind of surface or an empty range. Flush s before drawing on the rows and mark it dirty after.
SurfacePtr surfaceRows(const SurfacePtr& s, int y0, int y1);

// Calls paint(cc, y0, y1) for bands of rows [y0, y1) covering s, on the pool's threads, each with a context over
// those rows whose user space is the whole surface's (row y0 of s is the band's first); bands are at least
// minRows rows. s is flushed first and marked dirty after. False, with nothing drawn, when s is no ARGB32 image
// surface.
bool paintInRowBands(const SurfacePtr& s, const std::function<void(cCairoContext& cc, int y0, int y1)>& paint,
                     int minRows = 16);

// paintInRowBands in bands of exactly `rows` rows (the last may be shorter) however many threads there are, for
// drawing whose pixels may differ in their last bit from one drawing over the whole surface: a picture scaled or
// moved by a fraction of a pixel through a pattern's matrix (cairo fits its fixed-point sampling to each drawing
// at the centre of what it draws, so a band samples up to about 1/10,000 of a pixel away from where the whole
// drawing would, a level or two of a channel at a few pixels). With bands of a fixed height the pixels are the
// same on every machine and on one thread.
bool paintInFixedRowBands(const SurfacePtr& s, const std::function<void(cCairoContext& cc, int y0, int y1)>& paint,
                          int rows);

// paintInRowBands started on the pool's threads and finished later, the caller working meanwhile: finish() draws
// the bands not yet begun on the calling thread and returns the surface once every band is done (marked dirty);
// the destructor waits for the bands too. The job keeps the paint and the surface.
class RowBandJob {
public:
    // Null, with nothing started, when s is no ARGB32 image surface.
    static std::unique_ptr<RowBandJob> start(SurfacePtr s, std::function<void(cCairoContext& cc, int y0, int y1)> paint,
                                             int minRows = 16);
    ~RowBandJob();
    RowBandJob(const RowBandJob&) = delete;
    RowBandJob& operator=(const RowBandJob&) = delete;
    SurfacePtr finish();

private:
    RowBandJob() = default;
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace coffrel
