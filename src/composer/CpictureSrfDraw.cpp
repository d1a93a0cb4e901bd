// Painting the framed picture: in perspective mode the picture mapped into its corner quad, otherwise the frame
// background and the framed picture turned, scaled and zoomed about the centre point.
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "composer/CpictureSrf.h"
#include "drawing/pixels/AffinePaint.h"

using coffrel::roundInt;

namespace {
// The turned paint left running on the layer, finished before anything else is put on it.
void settle(std::unique_ptr<coffrel::TurnedPaintJob>* inFlight)
{
    // A null inFlight is a draw outside a page, and an empty pointer means no paint is running.
    // The reset after finish keeps a later call from finishing the same job twice.
    if (inFlight && *inFlight) {
        (*inFlight)->finish();
        inFlight->reset();
    }
}
}  // namespace

// The angle is that of the edge from corner 0 to corner 1. The scale s is the diagonal between
// corners 0 and 2 over m_refDiagonal: an 800 x 600 picture with a reference of 1000 and corners
// 500 apart is shown at 400 x 300. Under fixSize the corners' own edge lengths are the size and s
// is not used. A zero m_refDiagonal gives an infinite or NaN size, which the callers test for.
void CpictureSrf::shownSize(double& angle, double& w, double& h) const
{
    const coffrel::Corners q = liveCorners();
    angle = std::atan2(q[1].y() - q[0].y(), q[1].x() - q[0].x());
    const double s = std::hypot(q[0].x() - q[2].x(), q[0].y() - q[2].y()) / m_refDiagonal;
    if (fixSize()) {
        w = std::hypot(q[0].x() - q[1].x(), q[0].y() - q[1].y());
        h = std::hypot(q[0].x() - q[3].x(), q[0].y() - q[3].y());
    } else {
        w = m_picSurface->width() * s;
        h = m_picSurface->height() * s;
    }
}

void CpictureSrf::draw(const ContextPtr& ccIn, bool /*drawBM*/, bool drawMyPic)
{
    // The null inFlight makes drawOn paint a turned picture before it returns instead of leaving
    // it running.
    drawOn(ccIn ? ccIn : (m_canvas ? m_canvas->baseContext() : nullptr), drawMyPic, nullptr, nullptr);
}

void CpictureSrf::drawOnPage(std::unique_ptr<coffrel::TurnedPaintJob>& inFlight, const FramedAhead* ahead)
{
    if (m_canvas)
        drawOn(m_canvas->baseContext(), true, &inFlight, ahead);
}

bool CpictureSrf::planAhead(int& rw, int& rh, Shown& shown) const
{
    if (!m_picReady || !picVisible() || !m_canvas || !m_picSurface || m_p.pullMode == 2)
        return false;
    // These conditions are the ones under which drawOn paints a frame background; the two lists
    // must stay in step, or a picture would be composed ahead out of its turn.
    const ContextPtr cc = m_canvas->baseContext();
    // A frame background drawn first would make its own draws first.
    if (!cc || m_p.picBorderHideOut > 0 || m_isPng || m_p.pictureAlpha < 1 || fixSize())
        return false;
    if (!m_border->canPaintAhead(m_picSurface))
        return false;
    double angle, w, h;
    shownSize(angle, w, h);
    if (!std::isfinite(w) || !std::isfinite(h))
        return false;
    // Rounded just as drawOn rounds them, since paintFramedAsShown takes the result only for equal
    // rw and rh.
    rw = roundInt(w);
    rh = roundInt(h);
    if (rw < 1 || rh < 1)
        return false;
    // The transformation draw paints through, undone at once.
    const QPointF c = liveCentre();
    // Same steps in the same order as in drawOn: the resulting matrix is later compared for exact
    // equality, so a change to one must be made in the other.
    cc->save();
    cc->translate(c.x(), c.y());
    cc->rotate(angle);
    cc->scale(m_p.zoomRatio, m_p.zoomRatio);
    const bool placed = placeFramed(cc, w, h, rw, rh, shown);
    cc->restore();
    return placed;
}

bool CpictureSrf::canComposeAhead() const
{
    int rw, rh;
    Shown shown;
    return planAhead(rw, rh, shown);
}

std::function<SurfacePtr()> CpictureSrf::composeAhead(FramedAhead& ahead)
{
    int rw, rh;
    Shown shown;
    if (!planAhead(rw, rh, shown))
        return nullptr;
    // drawOn gives the frame layer this size before composing, so it is set here before paintAhead
    // as well.
    m_border->setWidth(rw);
    m_border->setHeight(rh);
    ahead.rw = rw;
    ahead.rh = rh;
    ahead.at = shown.at;
    // Kept so that paintFramedAsShown can tell whether the object still shows the same surface.
    ahead.picture = m_picSurface;
    return m_border->paintAhead(m_picSurface, rw, rh, fixSize(), shown.at);
}

void CpictureSrf::drawOn(const ContextPtr& cc, bool drawMyPic, std::unique_ptr<coffrel::TurnedPaintJob>* inFlight,
                         const FramedAhead* ahead)
{
    const qint32 S = m_border->style();
    if (!m_picReady || !picVisible() || !m_canvas)
        return;
    if (!cc || !m_picSurface)
        return;
    const coffrel::Corners q = liveCorners();

    // The quad is given by the live corners directly, so no transformation is set and the frame
    // layer composes nothing; only its style 4 adds an outline.
    if (m_p.pullMode == 2) {
        settle(inFlight);
        if (!cc->drawSurfaceQuad(m_picSurface, q[0], q[1], q[2], q[3], m_p.pictureAlpha, 4.0, 4.5)) {
            fail(QStringLiteral("Draw error: "), QStringLiteral("四角不成四边形"));
            return;
        }
        if (S == 4) {
            cc->setLineWidth(m_border->borderWidth());
            cc->setStrokeSettings(0, 1, 1);
            cc->moveTo(q[0].x(), q[0].y());
            // Ends on corner 0 again, so the fourth edge is drawn too.
            for (int i : {1, 2, 3, 0})
                cc->lineTo(q[size_t(i)].x(), q[size_t(i)].y());
            cc->setSourceColor(m_border->color(), m_border->Alpha(), m_border->shade());
            cc->stroke(false);
        }
        return;
    }

    double angle, w, h;
    shownSize(angle, w, h);
    if (!std::isfinite(w) || !std::isfinite(h)) {
        fail(QStringLiteral("Draw error: "), QStringLiteral("画面大小不对"));
        return;
    }
    // DeviceToUserPoint turns points back by this angle, so it follows the last draw that got
    // here; pull mode 2 returns earlier and leaves it alone.
    m_currAngle = angle;
    m_currW0 = w;
    m_currH0 = h;
    const QPointF c = liveCentre();
    cc->save();
    // With the origin at the centre point, the rectangle (-w / 2, -h / 2, w, h) is centred on it,
    // and both the turn and the zoom leave that point in place.
    cc->translate(c.x(), c.y());
    cc->rotate(angle);
    cc->scale(m_p.zoomRatio, m_p.zoomRatio);

    if (m_p.picBorderHideOut > 0 || m_isPng || m_p.pictureAlpha < 1 || fixSize()) {
        const double bw = m_border->borderWidth();
        // Inset by the border width on each side: 400 x 300 with a border of 10 gives (-190, -140,
        // 380, 280). A border of half a side or more leaves no positive size, and the background
        // is skipped below.
        const QRectF to(-w / 2 + bw, -h / 2 + bw, w - 2 * bw, h - 2 * bw);
        SurfacePtr back;
        if (m_borderBack->currSrf()) {
            const qint32 bs = m_borderBack->style();
            // For these styles the background is set anew on each draw that reaches this point, so
            // currSrf is read again afterwards.
            if (bs == 16 || bs == 17 || bs == 22)
                m_borderBack->setSrf();
            back = m_borderBack->currSrf();
        } else {
            back = modCairo::newColorSurface(m_borderBack->color(), m_borderBack->Alpha(), 0, 0);
        }
        // Waits until the background surface is ready, so the previous picture's paint can run on
        // while it is made.
        settle(inFlight);
        if (back && to.width() > 0 && to.height() > 0)
            cc->drawSurface(back, to.x(), to.y(), to.width(), to.height(), coffrel::composerFilter,
                            m_borderBack->Alpha(), false);
    }

    bool ok = true;
    if (drawMyPic) {
        const int rw = roundInt(w), rh = roundInt(h);
        m_border->setWidth(rw);
        m_border->setHeight(rh);
        // While a point is held the picture is paler: an alpha of 1 becomes 0.7. The result can
        // fall below 0, as 0.2 - 0.3 does.
        const double a = m_p.pictureAlpha - m_dragAlpha;
        // True means this picture is dealt with, even if its frame could not be made; ok tells
        // which. False falls through to composing at rw x rh. The context is restored before fail
        // is called, so the save above is balanced on the error path too.
        if (rw >= 1 && rh >= 1 && paintFramedAsShown(cc, w, h, rw, rh, a, ok, inFlight, ahead)) {
            cc->restore();
            if (!ok)
                fail(QStringLiteral("Draw error: "), m_border->lastError());
            return;
        }
        SurfacePtr framed = rw >= 1 && rh >= 1 ? m_border->getBorderSrf(m_picSurface, rw, rh, 0, fixSize()) : nullptr;
        // A size that rounds to less than one pixel draws nothing and is not reported as a
        // failure.
        ok = framed || rw < 1 || rh < 1;
        settle(inFlight);
        if (framed) {
            // A curve frame is centred at its surface's own size, whatever w and h are; the other
            // styles are fitted into w x h.
            if (m_border->style() == CExtPicSrf::curveFrameStyle)
                cc->drawSurface(framed, -framed->width() / 2.0, -framed->height() / 2.0, framed->width(),
                                framed->height(), coffrel::composerFilter, a, fixSize());
            else
                cc->drawSurface(framed, -w / 2, -h / 2, w, h, coffrel::composerFilter, a, fixSize());
        }
    }
    cc->restore();
    if (!ok)
        fail(QStringLiteral("Draw error: "), m_border->lastError());
}

// Works from the transformation already on cc, so the caller must have set translation, turn and
// zoom first. It paints nothing and leaves cc as it was.
bool CpictureSrf::placeFramed(const ContextPtr& cc, double w, double h, int rw, int rh, Shown& out) const
{
    if (!m_border->placeable())
        return false;
    // Where the framed picture's own rectangle (0, 0, rw, rh) lands in device pixels: where the paint into
    // (-w / 2, -h / 2, w, h) puts it, fitted keeping its proportions under fixSize as that paint fits it.
    double x = -w / 2, y = -h / 2, nw = w, nh = h;
    if (fixSize()) {
        // The smaller factor keeps the proportions that rounding disturbed: 400.4 x 300.2 with rw
        // x rh of 400 x 300 gives k = 300.2 / 300, and the width left over is split between both
        // sides.
        const double k = std::min(w / rw, h / rh);
        x += (w - rw * k) / 2;
        y += (h - rh * k) / 2;
        nw = rw * k;
        nh = rh * k;
    }
    cairo_t* cr = cc->cr();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_matrix_translate(&m, x, y);
    cairo_matrix_scale(&m, nw / rw, nh / rh);
    // The lengths of the matrix columns are device pixels per framed pixel along each side,
    // whatever the turn. As nw / rw is close to 1, they come mainly from the zoom and the canvas
    // scale. The negated test also turns away NaN.
    const double kx = std::hypot(m.xx, m.yx), ky = std::hypot(m.xy, m.yy);
    if (!(kx > 0 && kx < 1 && ky > 0 && ky < 1))
        return false;

    // What of the device the paint can reach (the target's bounds when nothing clips), and the frame's box.
    double cx0, cy0, cx1, cy1;
    cairo_save(cr);
    // Clip extents are given in user space, so the identity matrix is needed to get them in device
    // pixels, the space of the box below.
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(cr);
    double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
    // The box around all four transformed corners, since under a turn any of them can be the
    // outermost.
    for (auto [u, v] : {std::pair{0, 0}, {rw, 0}, {rw, rh}, {0, rh}}) {
        double px = u, py = v;
        cairo_matrix_transform_point(&m, &px, &py);
        bx0 = std::min(bx0, px);
        by0 = std::min(by0, py);
        bx1 = std::max(bx1, px);
        by1 = std::max(by1, py);
    }
    const double vx0 = std::max(bx0, cx0), vy0 = std::max(by0, cy0), vx1 = std::min(bx1, cx1), vy1 = std::min(by1, cy1);
    // Compared with exact zero: even a slight turn takes the turned path, and so does a mirrored
    // matrix.
    const bool upright = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;

    out.x = x;
    out.y = y;
    out.nw = nw;
    out.nh = nh;
    if (vx1 <= vx0 || vy1 <= vy0) {
        // Off the page: nothing is painted, but the frame is still made (on one pixel it never reaches), so that
        // its random draws come in their turn.
        out.kind = Shown::OffPage;
        // Shifts the frame so that its box starts at (2, 2), outside a one-pixel surface.
        out.at.toPixels = cCairoMatrix(m.xx, m.yx, m.xy, m.yy, m.x0 - bx0 + 2, m.y0 - by0 + 2);
        return true;
    }
    if (upright) {
        // Upright: composed on the device's own pixels over the part that shows, then put in place one to one.
        out.kind = Shown::Upright;
        // Rounded outwards so partly covered pixels are kept: 10.3 to 50.2 becomes 10 to 51, 41
        // pixels wide. Only whole pixels are taken off the matrix origin, so its fraction, here
        // 0.3, stays in the composition.
        out.ix0 = int(std::floor(vx0));
        out.iy0 = int(std::floor(vy0));
        const int ix1 = int(std::ceil(vx1)), iy1 = int(std::ceil(vy1));
        out.at.width = ix1 - out.ix0;
        out.at.height = iy1 - out.iy0;
        out.at.toPixels = cCairoMatrix(m.xx, 0, 0, m.yy, m.x0 - out.ix0, m.y0 - out.iy0);
        return true;
    }
    // Turned: composed upright at the size it is shown, then turned onto the page at about one to one.
    out.kind = Shown::Turned;
    // Rounded up, then the scale is taken from the rounded size so the frame fills the surface
    // exactly: 401 pixels at 0.5 give 201, and a scale of 201 / 401.
    out.at.width = std::max(1, int(std::ceil(kx * rw)));
    out.at.height = std::max(1, int(std::ceil(ky * rh)));
    out.at.toPixels = cCairoMatrix(double(out.at.width) / rw, 0, 0, double(out.at.height) / rh, 0, 0);
    return true;
}

bool CpictureSrf::paintFramedAsShown(const ContextPtr& cc, double w, double h, int rw, int rh, double alpha, bool& ok,
                                     std::unique_ptr<coffrel::TurnedPaintJob>* inFlight, const FramedAhead* ahead)
{
    Shown shown;
    if (!placeFramed(cc, w, h, rw, rh, shown))
        return false;
    const FramePlacement& at = shown.at;
    SurfacePtr framed;
    const auto& t = at.toPixels;
    // Exact comparison works because planAhead and drawOn reach the placement by the same
    // arithmetic. Any difference in size, picture or placement composes the frame here instead.
    if (ahead && ahead->rw == rw && ahead->rh == rh && ahead->picture == m_picSurface && ahead->at.width == at.width &&
        ahead->at.height == at.height && ahead->at.toPixels.raw().xx == t.raw().xx &&
        ahead->at.toPixels.raw().yx == t.raw().yx && ahead->at.toPixels.raw().xy == t.raw().xy &&
        ahead->at.toPixels.raw().yy == t.raw().yy && ahead->at.toPixels.raw().x0 == t.raw().x0 &&
        ahead->at.toPixels.raw().y0 == t.raw().y0) {
        // Composed ahead, its draws made in their turn.
        framed = ahead->framed;
        ok = m_border->takeFramed(framed);
    } else {
        framed = m_border->getBorderSrf(m_picSurface, rw, rh, 0, fixSize(), nullptr, &at);
        ok = framed != nullptr;
    }
    // Still true without a surface, so that drawOn reports the failure through ok and does not
    // compose a second time at full size.
    if (!framed || shown.kind == Shown::OffPage)
        return true;
    cairo_t* cr = cc->cr();
    if (shown.kind == Shown::Upright) {
        // Only now, after composing, so the previous picture's paint could run meanwhile.
        settle(inFlight);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, framed->surface(), shown.ix0, shown.iy0);
        // The path is not part of what cairo_save keeps, so anything left on it would be filled
        // along with the rectangle.
        cairo_new_path(cr);
        cairo_rectangle(cr, shown.ix0, shown.iy0, at.width, at.height);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            // cairo_paint_with_alpha covers the whole clip, so the rectangle has to become the
            // clip first; the restore below lifts it.
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, std::max(alpha, 0.0));
        }
        cairo_restore(cr);
        return true;
    }
    if (inFlight)
        cc->drawSurfaceLeftRunning(framed, shown.x, shown.y, shown.nw, shown.nh, coffrel::composerFilter, alpha,
                                   *inFlight);
    else
        cc->drawSurface(framed, shown.x, shown.y, shown.nw, shown.nh, coffrel::composerFilter, alpha, false);
    return true;
}

void CpictureSrf::refresh(bool)
{
    if (m_canvas)
        draw(m_canvas->baseContext(), true, true);
}

void CpictureSrf::zoom(qint32 sz)
{
    if (!m_picReady || !m_picSurface || !m_canvas)
        return;
    // A larger reference lowers the scale in shownSize: with corners 1000 apart, going from 1000
    // to 1100 shows the picture at about 0.91. For an 800 x 600 picture the redraw range is 250 to
    // 4000. Under fixSize and in pull mode 2 the corners alone give the size.
    m_refDiagonal += sz;
    const double d0 = std::hypot(double(m_picSurface->width()), double(m_picSurface->height()));
    if (d0 / 4 <= m_refDiagonal && m_refDiagonal <= 4 * d0) {
        draw(m_canvas->baseContext(), true, true);
        m_canvas->redraw();
    }
}
