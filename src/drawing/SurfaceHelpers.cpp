// Surface helpers: new surfaces filled, scaled, fitted, turned, mirrored, cropped or trimmed.
#include <cmath>
#include <cstring>

#include "drawing/ColorPack.h"
#include "drawing/PictureSource.h"

namespace modCairo {
namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int whole(double v)
{
    return int(std::nearbyint(v));
}

// Stretches the whole source over the area from the origin to (w, h), without keeping its
// proportions. The source's sides are divisors and must not be 0. Save and restore undo the scale
// and the clip, so several layers can be painted on one context.
void paintInto(cairo_t* cr, const SurfacePtr& src, double w, double h, cairo_filter_t filter, double alpha)
{
    cairo_save(cr);
    cairo_scale(cr, w / src->width(), h / src->height());
    cairo_set_source_surface(cr, src->surface(), 0, 0);
    // Filter and extend belong to the current source pattern, so they are set after each new
    // source. Padding repeats the edge pixels, which keeps the filter from mixing transparency
    // into the borders.
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Given in source units because the scale is already in force: 200 x 100 painted to 50 x 50
    // clips 200 x 100 here. Without the clip the padded edges would spread over the rest of the
    // target.
    cairo_rectangle(cr, 0, 0, src->width(), src->height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void setColor(cairo_t* cr, qint32 c, double a)
{
    cairo_set_source_rgba(cr, coffrel::colorRed(c) / 255.0, coffrel::colorGreen(c) / 255.0,
                          coffrel::colorBlue(c) / 255.0, a);
}
}  // namespace

namespace {
// A new width x height surface for a source that has pixels; null for an empty source or size.
SurfacePtr newSurfaceFor(const SurfacePtr& src, double width, double height)
{
    if (!src || src->width() < 1 || src->height() < 1)
        return nullptr;
    return cCairoSurface::create(whole(width), whole(height));
}
}  // namespace

SurfacePtr newSurfaceFrom(const SurfacePtr& src, double width, double height, double alpha, qint16 /*flag*/,
                          qint32 fillColor, double fillAlpha)
{
    SurfacePtr out = newSurfaceFor(src, width, height);
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    // 0 means no fill, so black, which is also 0, cannot be asked for as a background.
    if (fillColor != 0) {
        setColor(cr, fillColor, fillAlpha);
        cairo_paint(cr);
    }
    // Uses the surface's rounded size, not the requested one, so the picture ends exactly at the
    // last pixel.
    paintInto(cr, src, out->width(), out->height(), CAIRO_FILTER_BEST, alpha);
    cairo_destroy(cr);
    return out;
}

SurfacePtr newSurfaceOnPicture(const SurfacePtr& src, double width, double height, const QString& picture, double alpha,
                               qint16 /*flag*/)
{
    SurfacePtr out = newSurfaceFor(src, width, height);
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    // A picture that does not load is no failure: the source is then painted on the bare surface.
    // The background has to come first, as the source is blended over it by alpha.
    if (SurfacePtr pic = loadPictureSurface(PictureSource(picture), width, height))
        paintInto(cr, pic, out->width(), out->height(), CAIRO_FILTER_BILINEAR, 1.0);
    paintInto(cr, src, out->width(), out->height(), CAIRO_FILTER_BEST, alpha);
    cairo_destroy(cr);
    return out;
}

SurfacePtr scaleSurface(const SurfacePtr& s, double factor)
{
    if (!s || factor <= 0)
        return nullptr;
    // Each side is rounded by itself: 101 x 40 at 0.5 gives 50 x 20.
    SurfacePtr out = cCairoSurface::create(whole(s->width() * factor), whole(s->height() * factor));
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    paintInto(cr, s, out->width(), out->height(), CAIRO_FILTER_GOOD, 1.0);
    cairo_destroy(cr);
    return out;
}

SurfacePtr fitSurface(const SurfacePtr& s, double W, double H, double alpha)
{
    if (!s || s->width() < 1 || s->height() < 1)
        return nullptr;
    // The smaller ratio keeps the whole picture inside the box: 400 x 300 into 200 x 200 gives
    // ratios 0.5 and 0.667, hence 200 x 150. The result is not padded to W x H, and small sources
    // are enlarged.
    float rw = float(W / s->width()), rh = float(H / s->height());
    double r = std::min(rw, rh);
    SurfacePtr out = cCairoSurface::create(whole(s->width() * r), whole(s->height() * r));
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    paintInto(cr, s, out->width(), out->height(), CAIRO_FILTER_BEST, alpha);
    cairo_destroy(cr);
    return out;
}

void clearContext(const ContextPtr& cc)
{
    if (!cc)
        return;
    cairo_t* cr = cc->cr();
    // This operator empties the pixels whatever the source colour is, within the context's current
    // clip. Afterwards the operator is OVER, not the one set before, and the source colour stays
    // changed, so callers set their own source before drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.01);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

SurfacePtr rotateSurface(const SurfacePtr& s, double angle)
{
    if (!s || !std::isfinite(angle))
        return nullptr;
    // The result is a square of the longer side, and the source is stretched to fill it. Corners
    // that turn beyond the square are cut off.
    int side = std::max(s->width(), s->height());
    SurfacePtr out = cCairoSurface::create(side, side);
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    // Cairo applies the last transform first: the middle moves to the origin, the turn happens
    // there, and the middle moves back.
    cairo_translate(cr, side / 2.0, side / 2.0);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -side / 2.0, -side / 2.0);
    paintInto(cr, s, side, side, CAIRO_FILTER_BEST, 1.0);
    cairo_destroy(cr);
    return out;
}

SurfacePtr scaleSurfaceAbout(const SurfacePtr& s, double cx, double cy, double sx, double sy)
{
    if (!s)
        return nullptr;
    SurfacePtr out = cCairoSurface::create(s->width(), s->height());
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    cairo_matrix_t m;
    // Maps x to sx * x + (1 - sx) * cx, which leaves cx in place. With sx -1 and cx 50, x 10 lands
    // on 90, a mirror image.
    cairo_matrix_init(&m, sx, 0, 0, sy, (1 - sx) * cx, (1 - sy) * cy);
    cairo_set_matrix(cr, &m);
    cairo_set_source_surface(cr, s->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

SurfacePtr flipSurface(SurfacePtr& s, bool vertical)
{
    if (!s)
        return nullptr;
    SurfacePtr r = vertical ? scaleSurfaceAbout(s, s->width() / 2.0, s->height() / 2.0, 1, -1)
                            : scaleSurfaceAbout(s, s->width() / 2.0, s->height() / 2.0, -1, 1);
    // The caller's own pointer is switched to the flipped surface, and becomes null when that
    // could not be made.
    s = r;
    return r;
}

SurfacePtr cropSurface(const SurfacePtr& s, qint32 x, qint32 y, qint32& w, qint32& h)
{
    if (!s || x < 0 || y < 0 || !s->data())
        return nullptr;
    // w and h are shortened in place, so the caller learns the size really copied.
    if (qint64(x) + w > s->width())
        w = s->width() - x;
    if (qint64(y) + h > s->height())
        h = s->height() - y;
    if (w <= 0 || h <= 0)
        return nullptr;
    SurfacePtr out = cCairoSurface::create(w, h);
    if (!out)
        return nullptr;
    s->flush();
    out->flush();
    for (int i = 0; i < h; ++i)
        std::memcpy(out->scanLine(i), s->scanLine(y + i) + x, size_t(w) * 4);
    out->markDirty();
    return out;
}

// Finds the first and last rows with content, then the outermost columns between them. Content at
// (3, 2) and (7, 5) alone gives a 5 x 4 surface starting at (3, 2).
SurfacePtr trimTransparentBorder(const SurfacePtr& s)
{
    if (!s || !s->data())
        return nullptr;
    s->flush();
    const int W = s->width(), H = s->height();
    int top = 0, bottom = 0, left = 0, right = 0;
    bool any = false;
    for (int y = 0; y < H && !any; ++y)
        for (int x = 0; x < W; ++x)
            if (s->scanLine(y)[x]) {
                top = y;
                any = true;
                break;
            }
    if (any) {
        bottom = top;
        for (int y = H - 1; y >= top; --y) {
            bool hit = false;
            for (int x = 0; x < W && !hit; ++x)
                hit = s->scanLine(y)[x] != 0;
            if (hit) {
                bottom = y;
                break;
            }
        }
        // Start at the opposite edges, so the first pixel found sets both.
        left = W - 1;
        right = 0;
        for (int y = top; y <= bottom; ++y) {
            const uint32_t* row = s->scanLine(y);
            for (int x = 0; x < W; ++x)
                if (row[x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        }
    }
    // With no content all four edges are still 0, so the result is the single top-left pixel, not
    // null.
    qint32 w = right - left + 1, h = bottom - top + 1;
    return cropSurface(s, left, top, w, h);
}

SurfacePtr newColorSurface(qint32 color, double alpha, qint32 width, qint32 height)
{
    // 999 is reserved for a random colour and is never painted as a colour itself.
    if (color == 999)
        color = modGDIPlus::randomColor(255);
    // Each side falls back by itself: 0 x 600 becomes 1000 x 600.
    if (width == 0)
        width = 1000;
    if (height == 0)
        height = 800;
    SurfacePtr out = cCairoSurface::create(width, height);
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    setColor(cr, color, alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

bool transformPoint(double& x, double& y, double tx, double ty, double angle, double sx, double sy)
{
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    // The point is scaled first, then turned, then moved, the reverse of the calls. (1, 0) with
    // scale 2, a quarter turn and a move of (10, 5) becomes (2, 0), (0, 2) and at last (10, 7).
    cairo_matrix_translate(&m, tx, ty);
    cairo_matrix_rotate(&m, angle);
    cairo_matrix_scale(&m, sx, sy);
    cairo_matrix_transform_point(&m, &x, &y);
    return true;
}

}  // namespace modCairo
