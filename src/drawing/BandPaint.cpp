#include "drawing/BandPaint.h"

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
    cairo_surface_t* rows = cairo_image_surface_create_for_data(s->data() + size_t(y0) * size_t(s->stride()),
                                                                CAIRO_FORMAT_ARGB32, s->width(), y1 - y0, s->stride());
    if (cairo_surface_status(rows) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(rows);
        return nullptr;
    }
    return std::make_shared<cCairoSurface>(rows);
}

bool paintInRowBands(const SurfacePtr& s, const std::function<void(cCairoContext& cc, int y0, int y1)>& paint,
                     int minRows)
{
    if (!s || !surfaceRows(s, 0, s->height()))
        return false;
    s->flush();
    spx::forBands(
        s->height(),
        [&](int y0, int y1) {
            SurfacePtr rows = surfaceRows(s, y0, y1);
            ContextPtr cc = rows ? rows->createContext() : nullptr;
            if (!cc)
                return;
            cc->translate(0, -y0);
            paint(*cc, y0, y1);
            cc.reset();
            rows->flush();
        },
        minRows);
    s->markDirty();
    return true;
}

}  // namespace coffrel
