// Painting the framed picture: in perspective mode the picture mapped into its corner quad, otherwise the frame
// background and the framed picture turned, scaled and zoomed about the centre point.
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "composer/CpictureSrf.h"

using coffrel::roundInt;

void CpictureSrf::draw(const ContextPtr& ccIn, bool /*drawBM*/, bool drawMyPic)
{
    const qint32 S = m_border->style();
    if (!m_picReady || !picVisible() || !m_canvas)
        return;
    ContextPtr cc = ccIn ? ccIn : m_canvas->baseContext();
    if (!cc || !m_picSurface)
        return;
    const coffrel::Corners q = liveCorners();

    if (m_p.pullMode == 2) {
        if (!cc->drawSurfaceQuad(m_picSurface, q[0], q[1], q[2], q[3], m_p.pictureAlpha, 4.0, 4.5)) {
            fail(QStringLiteral("Draw error: "), QStringLiteral("四角不成四边形"));
            return;
        }
        if (S == 4) {
            cc->setLineWidth(m_border->borderWidth());
            cc->setStrokeSettings(0, 1, 1);
            cc->moveTo(q[0].x(), q[0].y());
            for (int i : {1, 2, 3, 0})
                cc->lineTo(q[size_t(i)].x(), q[size_t(i)].y());
            cc->setSourceColor(m_border->color(), m_border->Alpha(), m_border->shade());
            cc->stroke(false);
        }
        return;
    }

    const double angle = std::atan2(q[1].y() - q[0].y(), q[1].x() - q[0].x());
    const double s = std::hypot(q[0].x() - q[2].x(), q[0].y() - q[2].y()) / m_refDiagonal;
    double w, h;
    if (fixSize()) {
        w = std::hypot(q[0].x() - q[1].x(), q[0].y() - q[1].y());
        h = std::hypot(q[0].x() - q[3].x(), q[0].y() - q[3].y());
    } else {
        w = m_picSurface->width() * s;
        h = m_picSurface->height() * s;
    }
    if (!std::isfinite(w) || !std::isfinite(h)) {
        fail(QStringLiteral("Draw error: "), QStringLiteral("画面大小不对"));
        return;
    }
    m_currAngle = angle;
    m_currW0 = w;
    m_currH0 = h;
    const QPointF c = liveCentre();
    cc->save();
    cc->translate(c.x(), c.y());
    cc->rotate(angle);
    cc->scale(m_p.zoomRatio, m_p.zoomRatio);

    if (m_p.picBorderHideOut > 0 || m_isPng || m_p.pictureAlpha < 1 || fixSize()) {
        const double bw = m_border->borderWidth();
        const QRectF to(-w / 2 + bw, -h / 2 + bw, w - 2 * bw, h - 2 * bw);
        SurfacePtr back;
        if (m_borderBack->currSrf()) {
            const qint32 bs = m_borderBack->style();
            if (bs == 16 || bs == 17 || bs == 22)
                m_borderBack->setSrf();
            back = m_borderBack->currSrf();
        } else {
            back = modCairo::newColorSurface(m_borderBack->color(), m_borderBack->Alpha(), 0, 0);
        }
        if (back && to.width() > 0 && to.height() > 0)
            cc->drawSurface(back, to.x(), to.y(), to.width(), to.height(), coffrel::composerFilter,
                            m_borderBack->Alpha(), false);
    }

    bool ok = true;
    if (drawMyPic) {
        const int rw = roundInt(w), rh = roundInt(h);
        m_border->setWidth(rw);
        m_border->setHeight(rh);
        const double a = m_p.pictureAlpha - m_dragAlpha;
        if (rw >= 1 && rh >= 1 && paintFramedAsShown(cc, w, h, rw, rh, a, ok)) {
            cc->restore();
            if (!ok)
                fail(QStringLiteral("Draw error: "), m_border->lastError());
            return;
        }
        SurfacePtr framed = rw >= 1 && rh >= 1 ? m_border->getBorderSrf(m_picSurface, rw, rh, 0, fixSize()) : nullptr;
        ok = framed || rw < 1 || rh < 1;
        if (framed) {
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

bool CpictureSrf::paintFramedAsShown(const ContextPtr& cc, double w, double h, int rw, int rh, double alpha, bool& ok)
{
    if (!m_border->placeable())
        return false;
    // Where the framed picture's own rectangle (0, 0, rw, rh) lands in device pixels: where the paint into
    // (-w / 2, -h / 2, w, h) puts it, fitted keeping its proportions under fixSize as that paint fits it.
    double x = -w / 2, y = -h / 2, nw = w, nh = h;
    if (fixSize()) {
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
    const double kx = std::hypot(m.xx, m.yx), ky = std::hypot(m.xy, m.yy);
    if (!(kx > 0 && kx < 1 && ky > 0 && ky < 1))
        return false;

    // What of the device the paint can reach (the target's bounds when nothing clips), and the frame's box.
    double cx0, cy0, cx1, cy1;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(cr);
    double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
    for (auto [u, v] : {std::pair{0, 0}, {rw, 0}, {rw, rh}, {0, rh}}) {
        double px = u, py = v;
        cairo_matrix_transform_point(&m, &px, &py);
        bx0 = std::min(bx0, px);
        by0 = std::min(by0, py);
        bx1 = std::max(bx1, px);
        by1 = std::max(by1, py);
    }
    const double vx0 = std::max(bx0, cx0), vy0 = std::max(by0, cy0), vx1 = std::min(bx1, cx1), vy1 = std::min(by1, cy1);
    const bool upright = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;

    FramePlacement at;
    if (vx1 <= vx0 || vy1 <= vy0) {
        // Off the page: nothing is painted, but the frame is still made (on one pixel it never reaches), so that
        // its random draws come in their turn.
        at.toPixels = cCairoMatrix(m.xx, m.yx, m.xy, m.yy, m.x0 - bx0 + 2, m.y0 - by0 + 2);
        ok = m_border->getBorderSrf(m_picSurface, rw, rh, 0, fixSize(), nullptr, &at) != nullptr;
        return true;
    }
    if (upright) {
        // Upright: composed on the device's own pixels over the part that shows, then put in place one to one.
        const int ix0 = int(std::floor(vx0)), iy0 = int(std::floor(vy0));
        const int ix1 = int(std::ceil(vx1)), iy1 = int(std::ceil(vy1));
        at.width = ix1 - ix0;
        at.height = iy1 - iy0;
        at.toPixels = cCairoMatrix(m.xx, 0, 0, m.yy, m.x0 - ix0, m.y0 - iy0);
        const SurfacePtr framed = m_border->getBorderSrf(m_picSurface, rw, rh, 0, fixSize(), nullptr, &at);
        ok = framed != nullptr;
        if (!framed)
            return true;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, framed->surface(), ix0, iy0);
        cairo_new_path(cr);
        cairo_rectangle(cr, ix0, iy0, at.width, at.height);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, std::max(alpha, 0.0));
        }
        cairo_restore(cr);
        return true;
    }
    // Turned: composed upright at the size it is shown, then turned onto the page at about one to one.
    at.width = std::max(1, int(std::ceil(kx * rw)));
    at.height = std::max(1, int(std::ceil(ky * rh)));
    at.toPixels = cCairoMatrix(double(at.width) / rw, 0, 0, double(at.height) / rh, 0, 0);
    const SurfacePtr framed = m_border->getBorderSrf(m_picSurface, rw, rh, 0, fixSize(), nullptr, &at);
    ok = framed != nullptr;
    if (framed)
        cc->drawSurface(framed, x, y, nw, nh, coffrel::composerFilter, alpha, false);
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
    m_refDiagonal += sz;
    const double d0 = std::hypot(double(m_picSurface->width()), double(m_picSurface->height()));
    if (d0 / 4 <= m_refDiagonal && m_refDiagonal <= 4 * d0) {
        draw(m_canvas->baseContext(), true, true);
        m_canvas->redraw();
    }
}
