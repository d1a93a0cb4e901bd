// Drawing contexts: paths, paints, pango text and the perspective quad painter.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "drawing/cCairo.h"
#include "drawing/pixels/AffinePaint.h"

namespace {
// Takes the byte at bit offset shift and maps 0..255 to 0..1 before scaling. The clamp lets a
// factor above 1 brighten without leaving cairo's range: byte 128 with factor 1.5 gives 0.753,
// byte 255 stays at 1.0.
double ch(qint32 c, int shift, double factor)
{
    return std::clamp(((c >> shift) & 255) / 255.0 * factor, 0.0, 1.0);
}
}  // namespace

// The cairo_t reference passes to this object, which destroys it in the destructor, so the caller
// must not destroy it as well. A null target is accepted, but drawSurfaceQuad then refuses to
// draw.
cCairoContext::cCairoContext(cairo_t* adopt, SurfacePtr target) : m_cr(adopt), m_target(std::move(target)) {}

cCairoContext::~cCairoContext()
{
    // The layout exists only once some text has been measured or drawn, hence the test.
    if (m_layout)
        g_object_unref(static_cast<PangoLayout*>(m_layout));
    cairo_destroy(m_cr);
}

void cCairoContext::save()
{
    cairo_save(m_cr);
}
void cCairoContext::restore()
{
    cairo_restore(m_cr);
}
void cCairoContext::rotateDeg(double degrees)
{
    cairo_rotate(m_cr, degrees * M_PI / 180.0);
}

cCairoMatrix cCairoContext::matrix() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    return cCairoMatrix(m);
}

// Red sits in the lowest byte, then green, then blue, so 0x0000FF is pure red. shade scales the
// three colour channels and leaves alpha alone.
void cCairoContext::setSourceColor(qint32 color, double alpha, double shade)
{
    cairo_set_source_rgba(m_cr, ch(color, 0, shade), ch(color, 8, shade), ch(color, 16, shade),
                          std::clamp(alpha, 0.0, 1.0));
}

void cCairoContext::setSourcePattern(const PatternPtr& p)
{
    // A null pattern leaves the current source as it was.
    if (p)
        cairo_set_source(m_cr, p->pattern());
}

void cCairoContext::setSourceSurface(const SurfacePtr& s, double x, double y)
{
    if (s)
        cairo_set_source_surface(m_cr, s->surface(), x, y);
}

void cCairoContext::paint(double alpha, const PatternPtr& p)
{
    // The pattern stays the context's source after the call, as it does in fill and stroke;
    // callers that need the old source back must wrap the call in save and restore.
    if (p)
        cairo_set_source(m_cr, p->pattern());
    if (alpha >= 1.0)
        cairo_paint(m_cr);
    else
        cairo_paint_with_alpha(m_cr, std::max(alpha, 0.0));
}

void cCairoContext::fill(bool keepPath, const PatternPtr& p)
{
    if (p)
        cairo_set_source(m_cr, p->pattern());
    keepPath ? cairo_fill_preserve(m_cr) : cairo_fill(m_cr);
}

void cCairoContext::stroke(bool keepPath, const PatternPtr& p)
{
    if (p)
        cairo_set_source(m_cr, p->pattern());
    keepPath ? cairo_stroke_preserve(m_cr) : cairo_stroke(m_cr);
}

void cCairoContext::clip(bool keepPath)
{
    keepPath ? cairo_clip_preserve(m_cr) : cairo_clip(m_cr);
}

void cCairoContext::clear()
{
    // The whole target, whatever the clip: on an image surface drawn directly, its memory zeroed.
    cairo_surface_t* target = cairo_get_target(m_cr);
    // While a group is pushed, drawing goes to the group's surface, so zeroing the target's memory
    // would wipe the wrong pixels. When zeroPixels declines, the cairo route below does the work.
    if (cairo_get_group_target(m_cr) == target && cCairoSurface::zeroPixels(target))
        return;
    // The clip and the operator are part of the saved state, so the caller gets both back after
    // the clear.
    cairo_save(m_cr);
    cairo_reset_clip(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void cCairoContext::segment(double x1, double y1, double x2, double y2)
{
    cairo_move_to(m_cr, x1, y1);
    cairo_line_to(m_cr, x2, y2);
}

// Bits of mask choose the rounded corners: 1 top left, 2 top right, 4 bottom right, 8 bottom left.
// A mask of 3 rounds only the upper two. The outline is added to the current path and runs
// clockwise on screen from the top edge.
void cCairoContext::roundedRect(double x, double y, double w, double h, double r, int mask)
{
    // A negative size means the rectangle extends the other way: x = 10 with w = -4 becomes x = 6
    // with w = 4. The corner arithmetic below needs positive sizes.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    // Two corners on one side may not overlap, so the radius stops at half the shorter side: a 100
    // by 20 box with r = 30 gets 10.
    r = std::clamp(r, 0.0, std::min(w, h) / 2.0);
    auto corner = [mask, r](int bit) { return (mask & bit) ? r : 0.0; };
    double tl = corner(1), tr = corner(2), br = corner(4), bl = corner(8);
    cairo_new_sub_path(m_cr);
    cairo_move_to(m_cr, x + tl, y);
    cairo_line_to(m_cr, x + w - tr, y);
    // With a zero radius the preceding line already ends exactly in the corner, so no arc is
    // needed. The other three corners work the same way.
    if (tr > 0)
        cairo_arc(m_cr, x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cairo_line_to(m_cr, x + w, y + h - br);
    if (br > 0)
        cairo_arc(m_cr, x + w - br, y + h - br, br, 0, M_PI / 2);
    cairo_line_to(m_cr, x + bl, y + h);
    if (bl > 0)
        cairo_arc(m_cr, x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cairo_line_to(m_cr, x, y + tl);
    if (tl > 0)
        cairo_arc(m_cr, x + tl, y + tl, tl, M_PI, 1.5 * M_PI);
    cairo_close_path(m_cr);
}

void cCairoContext::ellipse(double cx, double cy, double rx, double ry)
{
    // A zero scale would make the matrix singular and put the whole cairo context into an error
    // state.
    if (rx <= 0 || ry <= 0)
        return;
    // Only the matrix is undone by the restore; the path survives it. The unit circle is therefore
    // stretched into an ellipse while a later stroke keeps an even pen width.
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    // Without a fresh sub-path cairo_arc would draw a line from the current point to the start of
    // the circle.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(m_cr);
    cairo_restore(m_cr);
}

// Places 2 * points vertices at equal angles, alternating between radius and radius * inner, so
// inner is a ratio and not a length. With 5 points the step is 36 degrees, and with no twist the
// first tip points straight up.
void cCairoContext::star(double cx, double cy, double radius, int points, double twist, double inner)
{
    if (points < 2 || radius <= 0)
        return;
    const double step = M_PI / points;
    double a = -M_PI / 2 + twist;
    cairo_new_sub_path(m_cr);
    for (int i = 0; i < points * 2; ++i) {
        double r = (i % 2 == 0) ? radius : radius * inner;
        double ang = a + i * step;
        double x = cx + r * std::cos(ang), y = cy + r * std::sin(ang);
        i == 0 ? cairo_move_to(m_cr, x, y) : cairo_line_to(m_cr, x, y);
    }
    cairo_close_path(m_cr);
}

// Turns each span between neighbouring points into one cubic Bezier whose tangents follow the
// points on either side. For the open run (0,0), (3,0), (6,3) at tension 0.5, the second span has
// controls (4, 0.5) and (5.5, 2.5).
void cCairoContext::curveThrough(const std::vector<QPointF>& pts, bool closed, double tension)
{
    const size_t n = pts.size();
    if (n < 2)
        return;
    auto at = [&](long i) -> const QPointF& {
        // A closed curve wraps its index; adding n before the second modulo handles -1, which
        // becomes 3 when n is 4. An open curve repeats its end point as the absent neighbour.
        if (closed)
            return pts[size_t((i % long(n) + long(n)) % long(n))];
        return pts[size_t(std::clamp(i, 0L, long(n) - 1))];
    };
    const double k = tension / 3.0 * 2.0;  // 0.5 gives the classic Catmull-Rom (1/6 of the neighbour span)
    cairo_move_to(m_cr, pts[0].x(), pts[0].y());
    // A closed curve has one more span, leading from the last point back to the first.
    const long segs = closed ? long(n) : long(n) - 1;
    for (long i = 0; i < segs; ++i) {
        QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        QPointF c1 = p1 + (p2 - p0) * (k / 2.0);
        QPointF c2 = p2 - (p3 - p1) * (k / 2.0);
        cairo_curve_to(m_cr, c1.x(), c1.y(), c2.x(), c2.y(), p2.x(), p2.y());
    }
    if (closed)
        cairo_close_path(m_cr);
}

void cCairoContext::setStrokeSettings(int antialias, int cap, int join)
{
    setAntialias(antialias);
    setLineCap(cap);
    setLineJoin(join);
}

void cCairoContext::setDash(const std::vector<double>& dashes, double offset)
{
    // A count of zero switches dashing off, so an empty list restores solid lines.
    cairo_set_dash(m_cr, dashes.empty() ? nullptr : dashes.data(), int(dashes.size()), offset);
}

PathPtr cCairoContext::copyPath(bool flatten, double tolerance)
{
    // The tolerance is context state that also governs later fills and strokes, so it is put back
    // right after the copy. It affects the result only when flattening.
    double old = cairo_get_tolerance(m_cr);
    if (tolerance > 0)
        cairo_set_tolerance(m_cr, tolerance);
    cairo_path_t* p = flatten ? cairo_copy_path_flat(m_cr) : cairo_copy_path(m_cr);
    cairo_set_tolerance(m_cr, old);
    // Cairo reports failure through the status of the returned path, and such a path still has to
    // be destroyed.
    if (!p || p->status != CAIRO_STATUS_SUCCESS) {
        if (p)
            cairo_path_destroy(p);
        return nullptr;
    }
    return std::make_shared<cCairoPath>(p);
}

// The points are taken in user space, so if the matrix has changed since copyPath, the shape lands
// in a different place on the target.
void cCairoContext::appendPath(const cCairoPath& path)
{
    if (path.path() && path.path()->num_data > 0)
        cairo_append_path(m_cr, path.path());
}

// ---------------------------------------------------------------------------------------------------------------
// Text

void cCairoContext::selectFont(const QString& name, double size, qint32 color, bool bold, bool italic, bool underline,
                               bool strikethrough)
{
    // Nothing reaches pango here; the dirty flag makes layoutFor apply the font at the next use of
    // text. The colour is not part of the layout and is read at drawing time by showText and
    // drawText.
    m_font.name = name.isEmpty() ? QStringLiteral("微软雅黑") : name;
    m_font.size = size > 0 ? size : 12.0;
    m_font.color = color;
    m_font.bold = bold;
    m_font.italic = italic;
    m_font.underline = underline;
    m_font.strikethrough = strikethrough;
    m_fontDirty = true;
}

// Returns the one layout this context owns, loaded with the text and the current font. The next
// call overwrites its contents, so finish with one text before asking for another, and never unref
// the result.
void* cCairoContext::layoutFor(const QString& text)
{
    if (!m_layout) {
        // The alias rules have to be in the font configuration before the first layout looks up a
        // family.
        coffrel::loadFontAliases();
        PangoLayout* l = pango_cairo_create_layout(m_cr);
        m_layout = l;
        // A new layout has no font of its own yet, even if selectFont was last applied long ago.
        m_fontDirty = true;
    }
    PangoLayout* l = static_cast<PangoLayout*>(m_layout);
    // The layout follows the context's current transformation.
    pango_cairo_update_layout(m_cr, l);
    // Building the description is skipped while the font is unchanged. For scale, 12 points become
    // 16 pixels, passed on as 16384 pango units.
    if (m_fontDirty) {
        PangoFontDescription* d = pango_font_description_new();
        QByteArray fam = m_font.name.toUtf8();
        pango_font_description_set_family(d, fam.constData());
        // Sizes are points at 96 dots an inch: pango's default resolution for cairo contexts.
        pango_font_description_set_absolute_size(d, m_font.size * 96.0 / 72.0 * PANGO_SCALE);
        pango_font_description_set_weight(d, m_font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, m_font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        // A fresh list replaces the former one, so an underline or strikethrough switched off in
        // selectFont really disappears.
        PangoAttrList* attrs = pango_attr_list_new();
        if (m_font.underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (m_font.strikethrough)
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
        m_fontDirty = false;
    }
    QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(l, utf8.constData(), utf8.size());
    // drawText changes width, height, ellipsis and alignment on this shared layout. Without these
    // resets, a later textExtents or showText would still wrap or shorten its text.
    pango_layout_set_width(l, -1);
    pango_layout_set_height(l, -1);
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(l, PANGO_ALIGN_LEFT);
    return l;
}

double cCairoContext::fontHeight()
{
    // The sample combines a tall letter, a descender and a CJK glyph, so the height covers both
    // scripts. The result is in whole pixels, whereas textExtents keeps fractions.
    PangoLayout* l = static_cast<PangoLayout*>(layoutFor(QStringLiteral("Ag国")));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(l, nullptr, &logical);
    return logical.height;
}

double cCairoContext::textExtents(const QString& text, double& width, double& height)
{
    PangoLayout* l = static_cast<PangoLayout*>(layoutFor(text));
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    width = double(logical.width) / PANGO_SCALE;
    height = double(logical.height) / PANGO_SCALE;
    // The return value is the distance from the top of the layout down to the first line's
    // baseline. Callers need it to align text by baseline, since the drawing methods place the top
    // left corner.
    return double(pango_layout_get_baseline(l)) / PANGO_SCALE;
}

// x and y give the top left corner of the layout, not the baseline.
void cCairoContext::showText(double x, double y, const QString& text, double alpha)
{
    if (text.isEmpty())
        return;
    PangoLayout* l = static_cast<PangoLayout*>(layoutFor(text));
    // Protects the caller's source from the font colour. The path is not part of the saved state,
    // so the current point does not return to where it was.
    cairo_save(m_cr);
    setSourceColor(m_font.color, alpha);
    cairo_move_to(m_cr, x, y);
    pango_cairo_show_layout(m_cr, l);
    cairo_restore(m_cr);
}

void cCairoContext::textPath(double x, double y, const QString& text)
{
    if (text.isEmpty())
        return;
    PangoLayout* l = static_cast<PangoLayout*>(layoutFor(text));
    cairo_move_to(m_cr, x, y);
    // Adds the glyph outlines to the current path and paints nothing; a following fill, stroke or
    // clip uses them.
    pango_cairo_layout_path(m_cr, l);
}

// Lays the text out within width w, then draws it from the top of the box. With h <= 0 and several
// lines allowed, the text wraps as far down as it needs, with neither ellipsis nor clip.
double cCairoContext::drawText(double x, double y, double w, double h, const QString& text, bool singleLine,
                               int alignment, double alpha)
{
    if (text.isEmpty() || w <= 0)
        return 0;
    PangoLayout* l = static_cast<PangoLayout*>(layoutFor(text));
    pango_layout_set_width(l, int(w * PANGO_SCALE));
    if (singleLine) {
        pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(l, 0);  // one line
    } else if (h > 0) {
        // A positive height makes pango end the last line that fits with an ellipsis instead of
        // dropping the rest silently.
        pango_layout_set_height(l, int(h * PANGO_SCALE));
        pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_alignment(l, alignment == 1   ? PANGO_ALIGN_RIGHT
                                  : alignment == 2 ? PANGO_ALIGN_CENTER
                                                   : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(l, nullptr, &logical);
    cairo_save(m_cr);
    // cairo_clip consumes the current path, so a path the caller has begun does not survive a call
    // with a positive h.
    if (h > 0) {
        cairo_rectangle(m_cr, x, y, w, h);
        cairo_clip(m_cr);
    }
    setSourceColor(m_font.color, alpha);
    cairo_move_to(m_cr, x, y);
    pango_cairo_show_layout(m_cr, l);
    cairo_restore(m_cr);
    // This is the height of the laid-out text, not of the clipped box; it can exceed h, because
    // pango keeps at least one line.
    return logical.height;
}

// ---------------------------------------------------------------------------------------------------------------
// Surfaces

void cCairoContext::drawSurface(const SurfacePtr& s, double x, double y, double w, double h, int filter, double alpha,
                                bool keepAspect)
{
    drawSurfaceImpl(s, x, y, w, h, filter, alpha, keepAspect, nullptr);
}

void cCairoContext::drawSurfaceLeftRunning(const SurfacePtr& s, double x, double y, double w, double h, int filter,
                                           double alpha, std::unique_ptr<coffrel::TurnedPaintJob>& later)
{
    // The earlier job has to complete before its slot is reused, and before the new picture is
    // drawn, so that overlapping pictures land in call order.
    if (later) {
        later->finish();
        later.reset();
    }
    drawSurfaceImpl(s, x, y, w, h, filter, alpha, false, &later);
}

void cCairoContext::drawSurfaceImpl(const SurfacePtr& s, double x, double y, double w, double h, int filter,
                                    double alpha, bool keepAspect, std::unique_ptr<coffrel::TurnedPaintJob>* later)
{
    if (!s)
        return;
    double sw = s->width(), sh = s->height();
    // Two zeros mean natural size; a single zero is derived from the other side. A 200 by 100
    // picture with w = 50 and h = 0 gets h = 25.
    if (w == 0 && h == 0) {
        w = sw;
        h = sh;
    } else {
        if (w == 0)
            w = sw * (h / sh);
        if (h == 0)
            h = sh * (w / sw);
    }
    if (keepAspect) {
        // Fits the picture inside the box and centres it: 200 by 100 in a 100 by 100 box gives k =
        // 0.5, a size of 100 by 50 and y moved down by 25. copysign keeps the mirroring that a
        // negative size asks for.
        double k = std::min(std::abs(w) / sw, std::abs(h) / sh);
        double nw = std::copysign(sw * k, w), nh = std::copysign(sh * k, h);
        x += (w - nw) / 2;
        y += (h - nh) / 2;
        w = nw;
        h = nh;
    }
    if (w == 0 || h == 0)
        return;
    filter = std::clamp(filter, 0, 4);
    // Much smaller than its own size: sample a box-filtered reduction with a bilinear filter.
    SurfacePtr src = s;
    if (filter == CAIRO_FILTER_GOOD || filter == CAIRO_FILTER_BEST || filter == CAIRO_FILTER_BILINEAR) {
        // The two vectors are one picture pixel's step along each axis, carried into device space,
        // so their lengths include any scale or rotation already on the context. The larger one
        // decides, which avoids blurring the less reduced axis.
        double dx = w / sw, dy = 0, ex = 0, ey = h / sh;
        cairo_user_to_device_distance(m_cr, &dx, &dy);
        cairo_user_to_device_distance(m_cr, &ex, &ey);
        const double k = std::max(std::hypot(dx, dy), std::hypot(ex, ey));
        if (k > 0 && k < 0.5) {
            // Rounding down keeps the reduction at or above the drawn size: k = 0.2 gives log2(5)
            // = 2.32, so level 2. If no reduction is available, the full picture is used with its
            // original filter.
            const int level = int(std::floor(std::log2(1.0 / k)));
            if (SurfacePtr r = s->reduced(level)) {
                src = r;
                filter = CAIRO_FILTER_BILINEAR;
            }
        }
    }
    cairo_save(m_cr);
    cairo_translate(m_cr, x, y);
    cairo_scale(m_cr, w / sw, h / sh);
    // Stretches the reduction back to the full picture's extent, so one drawing rectangle serves
    // both. The factor comes from the real sizes and so absorbs any rounding in the reduced ones.
    if (src != s)
        cairo_scale(m_cr, sw / src->width(), sh / src->height());
    cairo_set_source_surface(m_cr, src->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), cairo_filter_t(filter));
    // Pad keeps the picture's own edge pixels at its border instead of fading them into transparency.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    // Drops whatever path the caller had; otherwise it would be filled together with the picture's
    // rectangle.
    cairo_new_path(m_cr);
    // True means the picture has been dealt with, either painted or handed to a job, so cairo must
    // not paint it a second time.
    if (paintTurnedDirectly(src, filter, std::min(alpha, 1.0), later)) {
        cairo_restore(m_cr);
        return;
    }
    cairo_rectangle(m_cr, 0, 0, src->width(), src->height());
    if (alpha >= 1.0) {
        // Filling the picture's rectangle needs no clip mask, which a turned rectangle would otherwise cost.
        cairo_fill(m_cr);
    } else {
        // A paint is unbounded and the pad extend would smear the edge pixels over the whole clip,
        // so the picture's rectangle has to limit it.
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, std::max(alpha, 0.0));
    }
    cairo_restore(m_cr);
}

bool cCairoContext::paintTurnedDirectly(const SurfacePtr& src, int filter, double alpha,
                                        std::unique_ptr<coffrel::TurnedPaintJob>* later)
{
    // A turned picture painted onto an image surface with nothing but a whole-pixel clip: the direct painter does
    // cairo's work without its per-pixel transform, its composite of every span row and its mask of the bounding
    // box. CAIRO_FILTER_GOOD is taken where cairo samples it bilinearly.
    if (filter != CAIRO_FILTER_BILINEAR && filter != CAIRO_FILTER_NEAREST && filter != CAIRO_FILTER_GOOD)
        return false;
    cairo_surface_t* target = cairo_get_target(m_cr);
    // The direct painter works on the target's own pixels, which matches cairo's result only for
    // OVER with antialiased edges, on an image surface and with no group pushed.
    if (cairo_get_operator(m_cr) != CAIRO_OPERATOR_OVER || cairo_get_antialias(m_cr) == CAIRO_ANTIALIAS_NONE ||
        cairo_get_group_target(m_cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double ox = 0, oy = 0, sx = 1, sy = 1;
    // The matrix read below does not include the surface's device offset and scale, so a surface
    // that uses either is left to cairo.
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (ox != 0 || oy != 0 || sx != 1 || sy != 1)
        return false;
    cairo_matrix_t toDevice;
    cairo_get_matrix(m_cr, &toDevice);
    if (!coffrel::turnedPaintWorthIt(toDevice, src->width(), src->height()))
        return false;
    if (filter == CAIRO_FILTER_GOOD && !coffrel::goodSamplesBilinear(toDevice))
        return false;
    // The clip in device pixels: one whole-pixel rectangle (the whole surface when nothing clips).
    cairo_save(m_cr);
    // Cairo reports the clip in user coordinates; under the identity matrix these are device
    // pixels.
    cairo_identity_matrix(m_cr);
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(m_cr);
    cairo_restore(m_cr);
    QRect clip;
    bool whole = false;
    // A clip that is not made of rectangles yields an error status and an empty one yields no
    // rectangles. Both leave whole false, as does an edge at, say, 10.5, and cairo paints instead.
    if (clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles == 1) {
        const cairo_rectangle_t& r = clips->rectangles[0];
        whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                r.height == std::floor(r.height);
        clip = QRect(int(r.x), int(r.y), int(r.width), int(r.height));
    }
    // The list has to be destroyed even when it carries an error status.
    cairo_rectangle_list_destroy(clips);
    if (!whole)
        return false;
    if (later) {
        // The taken flag, not the job pointer, tells drawSurfaceImpl whether to skip its own
        // painting.
        bool taken = false;
        *later = coffrel::TurnedPaintJob::start(target, clip, src->surface(), toDevice, filter != CAIRO_FILTER_NEAREST,
                                                alpha, taken);
        return taken;
    }
    return coffrel::paintTurned(target, clip, src->surface(), toDevice, filter != CAIRO_FILTER_NEAREST, alpha);
}

namespace {
// A projective map from the unit square to a quadrilateral (Heckbert's square-to-quad form).
struct Homography {
    double a, b, c, d, e, f, g, h;  // x = (a u + b v + c) / (g u + h v + 1), y = (d u + e v + f) / (...)
};

bool squareToQuad(const QPointF q[4], Homography& m)
{
    // q: (0,0) -> q0, (1,0) -> q1, (1,1) -> q2, (0,1) -> q3
    double x0 = q[0].x(), y0 = q[0].y(), x1 = q[1].x(), y1 = q[1].y();
    double x2 = q[2].x(), y2 = q[2].y(), x3 = q[3].x(), y3 = q[3].y();
    // Both sums vanish exactly when the quad is a parallelogram. The map is then affine and g and
    // h are zero.
    double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    if (std::abs(sx) < 1e-12 && std::abs(sy) < 1e-12) {
        m = {x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0, 0};
    } else {
        double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        // Zero when q1, q2 and q3 lie on one line, where no such map exists. For (0,0), (4,0),
        // (3,2), (1,2) it is -4, giving g = 0 and h = 1; the corner (1,1) then maps to (6/2, 4/2)
        // = (3,2).
        double den = dx1 * dy2 - dx2 * dy1;
        if (std::abs(den) < 1e-12)
            return false;
        double g = (sx * dy2 - dx2 * sy) / den;
        double h = (dx1 * sy - sx * dy1) / den;
        m = {x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h};
    }
    return true;
}

// The inverse map, quadrilateral -> unit square, as a 3x3 matrix (adjugate).
struct Inverse {
    double m[9];
};

// The adjugate is not divided by the determinant, because the caller divides u and v by w and a
// common factor cancels. A determinant near zero means the quad has collapsed and cannot be
// inverted.
bool invert(const Homography& H, Inverse& inv)
{
    double a = H.a, b = H.b, c = H.c, d = H.d, e = H.e, f = H.f, g = H.g, h = H.h;
    // Matrix [[a b c][d e f][g h 1]]
    double A = e - f * h, B = c * h - b, C = b * f - c * e;
    double D = f * g - d, E = a - c * g, F = c * d - a * f;
    double G = d * h - e * g, Hh = b * g - a * h, I = a * e - b * d;
    double det = a * A + b * D + c * G;
    if (std::abs(det) < 1e-12)
        return false;
    inv = {{A, B, C, D, E, F, G, Hh, I}};
    return true;
}
}  // namespace

// Warps the picture into a four-cornered shape by walking the target's pixels and looking each one
// up through the inverse map. False means the quad could not be drawn; a quad wholly outside the
// target still returns true.
bool cCairoContext::drawSurfaceQuad(const SurfacePtr& s, QPointF tl, QPointF tr, QPointF br, QPointF bl, double alpha,
                                    double quality, double /*reserved*/)
{
    if (!s || !m_target || alpha <= 0)
        return false;
    // Corners in device pixels of the target.
    QPointF q[4] = {tl, tr, br, bl};
    for (QPointF& p : q) {
        double x = p.x(), y = p.y();
        cairo_user_to_device(m_cr, &x, &y);
        p = QPointF(x, y);
    }
    Homography H;
    Inverse inv;
    if (!squareToQuad(q, H) || !invert(H, inv))
        return false;
    // Bounding box, clipped to the target.
    double minx = q[0].x(), maxx = minx, miny = q[0].y(), maxy = miny;
    for (const QPointF& p : q) {
        minx = std::min(minx, p.x());
        maxx = std::max(maxx, p.x());
        miny = std::min(miny, p.y());
        maxy = std::max(maxy, p.y());
    }
    int x0 = std::max(0, int(std::floor(minx))), y0 = std::max(0, int(std::floor(miny)));
    int x1 = std::min(m_target->width(), int(std::ceil(maxx))), y1 = std::min(m_target->height(), int(std::ceil(maxy)));
    if (x1 <= x0 || y1 <= y0)
        return true;  // nothing visible
    // Only the visible part of the bounding box gets a buffer. Pixels outside the quad are never
    // written below, so the result relies on create returning transparent ones.
    SurfacePtr tmp = cCairoSurface::create(x1 - x0, y1 - y0);
    if (!tmp)
        return false;

    // A quad much smaller than the picture samples a box-filtered reduction of it.
    SurfacePtr pic = s;
    {
        // The shoelace sum is twice the signed area, negative for a mirrored quad. The root of the
        // area ratio is the average linear scale: 100 by 100 from a 400 by 400 picture gives 0.25,
        // hence level 2.
        double area = 0;
        for (int i = 0; i < 4; ++i)
            area += q[i].x() * q[(i + 1) % 4].y() - q[(i + 1) % 4].x() * q[i].y();
        const double k = std::sqrt(std::abs(area) / 2.0 / (double(s->width()) * s->height()));
        if (k > 0 && k < 0.5)
            if (SurfacePtr r = s->reduced(int(std::floor(std::log2(1.0 / k)))))
                pic = r;
    }
    // Pending cairo drawing must reach memory before the pixels are read directly.
    pic->flush();
    const int sw = pic->width(), sh = pic->height();
    const uint8_t* src = pic->data();
    const int sstride = pic->stride();
    const bool nearest = quality < 1.0;
    auto texel = [&](int x, int y) -> uint32_t {
        // Neighbours beyond the border repeat the edge pixel, so interpolation there neither reads
        // outside the buffer nor fades out.
        x = std::clamp(x, 0, sw - 1);
        y = std::clamp(y, 0, sh - 1);
        return reinterpret_cast<const uint32_t*>(src + size_t(y) * size_t(sstride))[x];
    };
    for (int py = y0; py < y1; ++py) {
        uint32_t* out = tmp->scanLine(py - y0);
        const double dy = py + 0.5;
        for (int px = x0; px < x1; ++px) {
            const double dx = px + 0.5;
            double w = inv.m[6] * dx + inv.m[7] * dy + inv.m[8];
            // Such a pixel lies on the line that the inverse map sends to infinity, and dividing
            // would blow up.
            if (std::abs(w) < 1e-15)
                continue;
            double u = (inv.m[0] * dx + inv.m[1] * dy + inv.m[2]) / w;
            double v = (inv.m[3] * dx + inv.m[4] * dy + inv.m[5]) / w;
            if (u < 0 || u > 1 || v < 0 || v > 1)
                continue;
            // Texel centres sit at half positions. With sw = 4, u = 0.5 gives sx = 1.5, midway
            // between texels 1 and 2.
            double sx = u * sw - 0.5, sy = v * sh - 0.5;
            if (nearest) {
                out[px - x0] = texel(int(std::lround(sx)), int(std::lround(sy)));
                continue;
            }
            // floor, unlike a cast, rounds -0.5 down to -1, which keeps the fraction in 0..1 at
            // the left and top borders.
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            double fx = sx - ix, fy = sy - iy;
            uint32_t p00 = texel(ix, iy), p10 = texel(ix + 1, iy), p01 = texel(ix, iy + 1), p11 = texel(ix + 1, iy + 1);
            // Interpolating premultiplied channels keeps transparent texels from bleeding their colour.
            const int wx = int(fx * 256), wy = int(fy * 256);
            uint32_t r = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int c00 = (p00 >> shift) & 255, c10 = (p10 >> shift) & 255;
                int c01 = (p01 >> shift) & 255, c11 = (p11 >> shift) & 255;
                // Weights are in 256ths in each direction, so the product carries 16 fraction bits
                // and still fits an int. Values 100 and 200 with wx = 128 and wy = 0 give 38400,
                // then 150 after the shift; 32768 rounds to nearest.
                int top = c00 * (256 - wx) + c10 * wx;
                int bot = c01 * (256 - wx) + c11 * wx;
                int c = (top * (256 - wy) + bot * wy + 32768) >> 16;
                r |= uint32_t(std::min(c, 255)) << shift;
            }
            out[px - x0] = r;
        }
    }
    // Cairo has to be told that the pixels were changed behind its back before it samples them.
    tmp->markDirty();
    // Paint through cairo so the clip, the operator and the alpha apply as to any other paint.
    cairo_save(m_cr);
    // The buffer is already in device pixels, so the user matrix must not transform it again.
    cairo_identity_matrix(m_cr);
    cairo_set_source_surface(m_cr, tmp->surface(), x0, y0);
    if (alpha >= 1.0)
        cairo_paint(m_cr);
    else
        cairo_paint_with_alpha(m_cr, alpha);
    cairo_restore(m_cr);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Fonts

namespace coffrel {
namespace {
// Guards starting and joining the preload thread. The loading itself never takes it, so joining
// while holding it cannot deadlock.
std::mutex g_preloadMutex;
// Joined at the latest when the program ends (a start-up that stops early never asks for the aliases).
struct Preload {
    std::thread thread;
    ~Preload()
    {
        // Destroying a std::thread that is still joinable would terminate the program.
        if (thread.joinable())
            thread.join();
    }
} g_preload;

// The thread preloadFontAliases started, joined by the first other thread that needs the aliases.
void joinFontPreload()
{
    std::lock_guard<std::mutex> lock(g_preloadMutex);
    // The id test keeps the preload thread from trying to join itself, and joinable lets later
    // callers pass straight through.
    if (g_preload.thread.joinable() && g_preload.thread.get_id() != std::this_thread::get_id())
        g_preload.thread.join();
}

// Written only inside the call_once and read after passing it, so it needs no lock of its own. It
// stays false if loading fails, and no later call tries again.
bool g_aliasesLoaded = false;
std::once_flag g_aliasesOnce;

void loadAliasesOnce()
{
    // A second thread arriving here waits until the first has finished, so nobody goes on with
    // half-loaded rules. Each rule replaces the requested family outright instead of adding a
    // fallback.
    std::call_once(g_aliasesOnce, [] {
        // The system names fonts of Chinese Windows; they resolve to the CJK fonts installed here, Latin glyphs
        // included, so that a string measures the same whichever of its characters it holds.
        static const char* conf = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern"><test name="family"><string>微软雅黑</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Sans CJK SC</string></edit></match>
  <match target="pattern"><test name="family"><string>Microsoft YaHei</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Sans CJK SC</string></edit></match>
  <match target="pattern"><test name="family"><string>黑体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Sans CJK SC</string></edit></match>
  <match target="pattern"><test name="family"><string>SimHei</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Sans CJK SC</string></edit></match>
  <match target="pattern"><test name="family"><string>宋体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Serif CJK SC</string></edit></match>
  <match target="pattern"><test name="family"><string>SimSun</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Serif CJK SC</string></edit></match>
  <match target="pattern"><test name="family"><string>新宋体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Serif CJK SC</string></edit></match>
  <match target="pattern"><test name="family"><string>楷体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Noto Serif CJK SC</string></edit></match>
</fontconfig>
)";
        // The rules join the configuration in use (Qt's font database shares it), so nothing that already
        // holds fonts of it is invalidated.
        if (!FcInit())
            return;
        // The configuration is borrowed from fontconfig without a reference, so it must not be
        // destroyed here.
        FcConfig* cfg = FcConfigGetCurrent();
        if (!cfg || !FcConfigParseAndLoadFromMemory(cfg, reinterpret_cast<const FcChar8*>(conf), FcTrue))
            return;
        // Every layout of this layer is made after this point, so pango's caches see the rules from the start.
        g_aliasesLoaded = true;
    });
}
}  // namespace

void preloadFontAliases()
{
    std::lock_guard<std::mutex> lock(g_preloadMutex);
    // A repeated call while the thread is unjoined does nothing. After a join, another call starts
    // a new thread, which finds the once flag set and ends at once.
    if (!g_preload.thread.joinable())
        g_preload.thread = std::thread(loadAliasesOnce);
}

bool loadFontAliases()
{
    // Either loads the rules on this thread or waits for the preload to finish, and only then
    // joins that thread. The result tells whether the rules were accepted.
    loadAliasesOnce();
    joinFontPreload();
    return g_aliasesLoaded;
}
}  // namespace coffrel
