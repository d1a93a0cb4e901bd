/*
 * Combines two pictures into a new surface with cairo: by weighted addition, by a chosen operator
 * and order, or by copying runs of one over a mix of both. It also draws text on a surface
 * measured to fit it. The functions that take picture sources load them and pass them to those
 * that work on surfaces. The first picture or the given surface sets the result's size, and
 * unusable input gives null.
 */
#include "drawing/PictureBlends.h"

#include <cairo.h>
#include <cmath>
#include <cstring>

namespace {

// Paints `s` stretched over (0, 0, w, h) with the best filter.
void paintStretched(cairo_t* cr, const SurfacePtr& s, double w, double h, double alpha)
{
    // The scale must be set before the source, because cairo fixes a source to the coordinates in
    // force when it is set: a surface 100 wide painted to w = 400 is scaled by 4. The filter
    // belongs to that source, so it follows. Callers pass surfaces with nonzero sides, as these
    // are divisors. The restore keeps the scale from reaching the next paint.
    cairo_save(cr);
    cairo_scale(cr, w / s->width(), h / s->height());
    cairo_set_source_surface(cr, s->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

bool usable(const SurfacePtr& s)
{
    return s && s->width() > 0 && s->height() > 0;
}

}  // namespace

namespace modCairo {

SurfacePtr blendSurfaces(const SurfacePtr& a, const SurfacePtr& b)
{
    if (!usable(a) || !usable(b))
        return nullptr;
    SurfacePtr b2 = (b->width() == a->width() && b->height() == a->height())
                        ? b
                        : newSurfaceFrom(b, a->width(), a->height(), 1, 0, 0, 0);
    SurfacePtr r = cCairoSurface::create(a->width(), a->height());
    if (!usable(b2) || !r)
        return nullptr;
    cairo_t* cr = cairo_create(r->surface());
    // On a clear target, opaque channels of 100 in a and 200 in b give about 65 + 90 = 155. The
    // weights add up to 1.10, so ADD stops bright pairs at full value.
    paintStretched(cr, b2, b2->width(), b2->height(), 0.45);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    paintStretched(cr, a, a->width(), a->height(), 0.65);
    cairo_destroy(cr);
    return r;
}

SurfacePtr blendTwoPictures(const PictureSource& src1, const PictureSource& src2, double, double,
                            const QString& extension)
{
    SurfacePtr a = loadPictureSurface(src1, 1024, 768, extension);
    if (!usable(a))
        return nullptr;
    // a is loaded first because its size is requested for b; blendSurfaces refits b if it still
    // differs.
    SurfacePtr b = loadPictureSurface(src2, a->width(), a->height(), extension);
    return b ? blendSurfaces(a, b) : nullptr;
}

SurfacePtr composeSurfaces(const SurfacePtr& a, const SurfacePtr& b, int op, bool aFirst, double alphaA, double alphaB)
{
    if (!usable(a) || !usable(b))
        return nullptr;
    const double w = a->width(), h = a->height();
    SurfacePtr r = cCairoSurface::create(a->width(), a->height());
    if (!r)
        return nullptr;
    cairo_t* cr = cairo_create(r->surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The lower layer goes down with OVER, so op governs only how the second meets it. Each alpha
    // stays with its own surface: with aFirst false, b is painted at alphaB and then a at alphaA.
    // op is cast unchecked and must be a cairo_operator_t value.
    paintStretched(cr, aFirst ? a : b, w, h, aFirst ? alphaA : alphaB);
    cairo_set_operator(cr, cairo_operator_t(op));
    paintStretched(cr, aFirst ? b : a, w, h, aFirst ? alphaB : alphaA);
    cairo_destroy(cr);
    return r;
}

SurfacePtr composeTwoPictures(const PictureSource& src1, const PictureSource& src2, int op, bool aFirst,
                              const QString& extension)
{
    SurfacePtr a = loadPictureSurface(src1, 1024, 768, extension);
    if (!usable(a))
        return nullptr;
    SurfacePtr b = loadPictureSurface(src2, a->width(), a->height(), extension);
    // A b that failed to load is turned away by composeSurfaces, which returns null.
    return composeSurfaces(a, b, op, aFirst, 1, 1);
}

SurfacePtr composePictureOnSurface(const SurfacePtr& s, const PictureSource& src, int op, bool aFirst,
                                   const QString& extension)
{
    if (!usable(s))
        return nullptr;
    SurfacePtr b = loadPictureSurface(src, s->width(), s->height(), extension);
    return composeSurfaces(s, b, op, aFirst, 1, 1);
}

SurfacePtr mixPictureGrid(const SurfacePtr& s, const PictureSource& src, int step, double, const QString& extension)
{
    if (!usable(s))
        return nullptr;
    SurfacePtr b = loadPictureSurface(src, s->width(), s->height(), extension);
    if (!b || b->width() < 10 || b->height() < 10)
        return nullptr;
    return interleaveGrid(s, b, step);
}

SurfacePtr interleaveGrid(const SurfacePtr& s, const SurfacePtr& pic, int step)
{
    if (!usable(s) || !usable(pic) || step < 1)
        return nullptr;
    SurfacePtr r = cCairoSurface::create(s->width(), s->height());
    SurfacePtr c = s->copy();
    if (!r || !c)
        return nullptr;
    cairo_t* cr = cairo_create(r->surface());
    paintStretched(cr, pic, r->width(), r->height(), 1.0);
    // Half opacity over the stretched picture gives the mean for opaque pixels: 200 over 100
    // becomes about 150.
    paintStretched(cr, c, r->width(), r->height(), 0.5);
    cairo_destroy(cr);
    // Pixels are read and written directly below, so cairo's pending drawing is flushed first and
    // r is marked dirty afterwards.
    r->flush();
    c->flush();
    const int n = step, w = c->width(), h = c->height();
    // A step of at least 1 keeps both loops advancing. With w = 10 and n = 2, x takes 0 and 4,
    // copying pixels 0-1 and 4-5 at four bytes each, so a run stays inside the row.
    for (int y = 0; y <= h - 2 * n - 1; y += 2 * n)
        for (int x = 0; x <= w - 2 * n - 1; x += 2 * n)
            std::memcpy(r->scanLine(y) + x, c->scanLine(y) + x, size_t(n) * 4);
    r->markDirty();
    return r;
}

SurfacePtr textToSurface(const QString& text, const cFontSpec* font, qint32 colour, double)
{
    cFontSpec f;
    if (font)
        f = *font;
    else {
        f.size = 32;
        f.bold = true;
    }
    const auto select = [&](const ContextPtr& cc) {
        cc->selectFont(f.name, f.size, colour, f.bold, f.italic, f.underline, f.strikethrough);
    };
    double w = 0, h = 0;
    {
        // The text is measured on a scratch context because the result's size must be known before
        // it is created. The font is selected again on the final context, so both use the same
        // settings.
        SurfacePtr scratch = cCairoSurface::create(1300, 500);
        if (!scratch)
            return nullptr;
        ContextPtr cc = scratch->createContext();
        select(cc);
        cc->textExtents(text, w, h);
    }
    SurfacePtr r = cCairoSurface::create(int(std::nearbyint(w)), int(std::nearbyint(h)));
    if (!r)
        return nullptr;
    ContextPtr cc = r->createContext();
    cc->setSourceColor(0xFFFFFF, 0.01);
    cc->paint();
    select(cc);
    cc->showText(0, 0, text);
    return r;
}

void afterCanvasDraw(const ContextPtr&, ucCanvas*) {}

}  // namespace modCairo
