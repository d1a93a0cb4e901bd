/*
 * Splits a surface into bands of rows and lets a caller's paint function draw each band through a
 * cairo context of its own, at once or as a job finished later. surfaceRows makes the view of a
 * band, paintBand draws through it, and the entry points differ in how bands are cut and who
 * waits. The whole surface is flushed before the bands and marked dirty after them, since they
 * write to its memory without its own cairo surface knowing.
 */
#include "drawing/BandPaint.h"

#include "common/PoolRanges.h"
#include "drawing/pixels/SurfaceBands.h"

namespace coffrel {

SurfacePtr surfaceRows(const SurfacePtr& s, int y0, int y1)
{
    if (!s || y0 < 0 || y1 > s->height() || y1 <= y0)
        return nullptr;
    cairo_surface_t* raw = s->surface();
    if (cairo_surface_get_type(raw) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(raw) != CAIRO_FORMAT_ARGB32 || !s->data())
        return nullptr;
    // The view borrows the pixels and does not keep s alive, so s must outlive it.
    cairo_surface_t* rows = cairo_image_surface_create_for_data(s->data() + size_t(y0) * size_t(s->stride()),
                                                                CAIRO_FORMAT_ARGB32, s->width(), y1 - y0, s->stride());
    // cairo reports failure through an error surface, not a null pointer.
    if (cairo_surface_status(rows) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(rows);
        return nullptr;
    }
    return std::make_shared<cCairoSurface>(rows);
}

namespace {
void paintBand(const SurfacePtr& s, const std::function<void(cCairoContext& cc, int y0, int y1)>& paint, int y0, int y1)
{
    SurfacePtr rows = surfaceRows(s, y0, y1);
    ContextPtr cc = rows ? rows->createContext() : nullptr;
    if (!cc)
        return;
    // In a band starting at row 32, a point drawn at y = 40 lands on row 8 of the view.
    cc->translate(0, -y0);
    paint(*cc, y0, y1);
    cc.reset();
    rows->flush();
}
}  // namespace

bool paintInRowBands(const SurfacePtr& s, const std::function<void(cCairoContext& cc, int y0, int y1)>& paint,
                     int minRows)
{
    // Making a view of all rows is a trial: it refuses a wrong format or a height of 0 before any
    // band starts.
    if (!s || !surfaceRows(s, 0, s->height()))
        return false;
    s->flush();
    spx::forBands(s->height(), [&](int y0, int y1) { paintBand(s, paint, y0, y1); }, minRows);
    s->markDirty();
    return true;
}

bool paintInFixedRowBands(const SurfacePtr& s, const std::function<void(cCairoContext& cc, int y0, int y1)>& paint,
                          int rows)
{
    if (!s || !surfaceRows(s, 0, s->height()))
        return false;
    s->flush();
    spx::forBandsOf(s->height(), std::max(1, rows), [&](int y0, int y1) { paintBand(s, paint, y0, y1); });
    s->markDirty();
    return true;
}

struct RowBandJob::State {
    SurfacePtr surface;
    std::function<void(cCairoContext& cc, int y0, int y1)> paint;
    // Declared last and so destroyed first, while the surface and paint its bands use still exist.
    std::unique_ptr<RangeRun> run;
};

std::unique_ptr<RowBandJob> RowBandJob::start(SurfacePtr s, std::function<void(cCairoContext& cc, int y0, int y1)> paint,
                                              int minRows)
{
    if (!s || !surfaceRows(s, 0, s->height()))
        return nullptr;
    s->flush();
    std::unique_ptr<RowBandJob> job(new RowBandJob);
    auto state = std::make_shared<State>();
    state->surface = std::move(s);
    state->paint = std::move(paint);
    const int rows = state->surface->height();
    // Every band is done before the job lets the state go (finish waits for them).
    State* st = state.get();
    // The bands capture a plain pointer, because a shared one held by the state's own run would be
    // a cycle that keeps the state alive.
    state->run = std::make_unique<RangeRun>(size_t(rows), size_t(spx::bandHeight(rows, minRows)), spx::bandThreads(),
                                            [st](size_t y0, size_t y1) {
                                                paintBand(st->surface, st->paint, int(y0), int(y1));
                                            });
    state->run->start();
    job->m_state = std::move(state);
    return job;
}

RowBandJob::~RowBandJob()
{
    finish();
}

SurfacePtr RowBandJob::finish()
{
    if (!m_state)
        return nullptr;
    // Dropping the run lets a second call, such as the destructor's after an explicit finish, skip
    // the waiting.
    if (m_state->run) {
        m_state->run->finish();
        m_state->run.reset();
        m_state->surface->markDirty();
    }
    return m_state->surface;
}

}  // namespace coffrel
