// Painting the framed picture: in perspective mode the picture mapped into its corner quad, otherwise the frame
// background and the framed picture turned, scaled and zoomed about the centre point.
#include <QRectF>
#include <cmath>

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
        SurfacePtr framed = rw >= 1 && rh >= 1 ? m_border->getBorderSrf(m_picSurface, rw, rh, 0, fixSize()) : nullptr;
        ok = framed || rw < 1 || rh < 1;
        if (framed) {
            const double a = m_p.pictureAlpha - m_dragAlpha;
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
