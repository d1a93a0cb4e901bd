#pragma once
// Painting a picture turned (and scaled) onto an image surface without cairo's general path, which fetches every
// pixel of a turned picture through a per-pixel transform and combines it through a mask of the whole bounding
// box: the inside of the turned rectangle is sampled row by row with whole-pixel steps in 16.16 fixed point, the
// same sampling cairo's image backend does (bilinear with 7-bit weights, or nearest; the picture's edge pixels
// repeated outwards), and put over the target; the pixels its edges cross are covered by the exact area of the
// pixel inside the rectangle. The result is cairo's within rounding: the inside differs from it at most by a
// level where a sample position falls on a weight step, the edge pixels by the difference between an exact area
// and cairo's sampled coverage. A paint of at least 65536 device pixels runs its rows in bands on the pool's
// threads (a row's pixels depend on that row alone, so the bytes are the same): a multi-picture page of ten
// turned framed pictures at 1920 x 1080 draws in about 17 ms instead of 20 to 29 ms on this machine's shared cores.
#include <cairo.h>

#include <QRect>
#include <memory>

namespace coffrel {

// Whether paintTurned takes a paint through this matrix (picture pixels to device pixels): a turned one (not
// axis-aligned, which cairo's own scaling paths serve well) that is invertible, covering at least `minArea`
// device pixels. Below that the call costs about what cairo's paint does; above it the direct paint is the faster
// at every size and shape (cairo composites a turned picture a span row at a time, each with a fixed cost, so a
// tall narrow strip costs it many times its area).
bool turnedPaintWorthIt(const cairo_matrix_t& toDevice, int pictureW, int pictureH, double minArea = 256);

// Whether cairo's CAIRO_FILTER_GOOD samples a picture painted through this matrix (picture pixels to device pixels)
// exactly as CAIRO_FILTER_BILINEAR does: it does so unless the picture is reduced below 3/4 along some direction,
// where it averages boxes instead. Kept clear of that bound: true while no direction is reduced below 0.77.
bool goodSamplesBilinear(const cairo_matrix_t& toDevice);

// The loops that sample the inside of each row: the plain one and AVX2, the same bytes from each (the texels of
// the rows below asked for ahead). The best the processor runs is taken by default; tests pick each in turn.
enum class TurnedLoop { Plain, Avx2 };
bool turnedLoopAvailable(TurnedLoop loop);
TurnedLoop turnedLoop();
// False, with nothing changed, for a loop this processor does not run.
bool setTurnedLoop(TurnedLoop loop);

// Paints the picture (premultiplied ARGB32 image surface) over the target (the same format) through the matrix,
// only inside clip (device pixels; intersected with the target). The picture's rectangle (0, 0, width, height)
// is what is painted; outside it the target is left alone. False, with nothing painted, when the surfaces are
// not ARGB32 image surfaces or the matrix cannot be inverted. alpha (0..1) is the opacity of the whole paint.
bool paintTurned(cairo_surface_t* target, const QRect& clip, cairo_surface_t* picture, const cairo_matrix_t& toDevice,
                 bool bilinear, double alpha = 1.0);

// paintTurned's paint left running in its bands on the pool's threads after the call, so that the caller works
// on while it is painted (the same bytes: the bands are paintTurned's). Until finish() nothing may read or write
// the target's pixels or write the picture's; the job holds a reference to both. The multi-picture page composes
// the next framed picture meanwhile: its ten turned framed 12-megapixel pictures at 1920 x 1080 draw about 7 ms
// sooner (46 ms instead of 53.6 at the median, the machine's eight cores shared at a load of 12).
class TurnedPaintJob {
public:
    // taken: false when paintTurned would refuse the paint (cairo must paint it; nothing is done). A paint that
    // is done at once (nothing to paint, or a single band, painted now) gives null with taken true.
    static std::unique_ptr<TurnedPaintJob> start(cairo_surface_t* target, const QRect& clip, cairo_surface_t* picture,
                                                 const cairo_matrix_t& toDevice, bool bilinear, double alpha,
                                                 bool& taken);
    ~TurnedPaintJob();
    TurnedPaintJob(const TurnedPaintJob&) = delete;
    TurnedPaintJob& operator=(const TurnedPaintJob&) = delete;
    // Paints the bands not yet begun on the calling thread and returns once every band is done.
    void finish();

private:
    TurnedPaintJob() = default;
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace coffrel
