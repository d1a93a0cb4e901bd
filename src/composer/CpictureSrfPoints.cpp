// The framed picture's five control points: creation, saved and live positions, the three pull modes, the
// parallelogram of fixSize and the coordinate helpers.
#include <cmath>

#include "composer/CpictureSrf.h"

void CpictureSrf::onPointChanging(cControlPoint* p, double& x, double& y)
{
    const int n = pointIndex(p);
    if (n == 4)
        centreReaction(x, y);
    else if (n >= 0)
        cornerReaction(n, x, y);
}

void CpictureSrf::onDragEnded()
{
    m_dragAlpha = 0;
}

void CpictureSrf::cornerReaction(int k, double newx, double newy)
{
    if (m_p.pullMode != 2) {
        if (fixSize()) {
            // The parallelogram is completed from the dragged corner's new place (one rule with the composition
            // object, with no slopes: upright edges are no special case).
            coffrel::Corners c = liveCorners();
            c[size_t(k)] = QPointF(newx, newy);
            const int done = coffrel::keepParallelogram(c, k);
            setLiveCorners(c);
            const QPointF centre = coffrel::cornersMean(c);
            if (m_points[4])
                m_points[4]->setPosition(centre.x(), centre.y());
            m_p.points[size_t(done)] = {float(c[size_t(done)].x()), float(c[size_t(done)].y())};
            m_p.points[4] = {float(centre.x()), float(centre.y())};
        } else {
            ReactToOuterPointChange(m_points[size_t(k)], newx, newy);
            if (cControlPoint* p = m_points[size_t(k)])
                m_p.points[size_t(k)] = {float(p->x()), float(p->y())};
        }
    }
    emit positionJusted(k);
}

void CpictureSrf::centreReaction(double newx, double newy)
{
    if (!m_picReady)
        return;
    m_p.points[4] = {float(newx), float(newy)};
    if (m_p.pullMode != 2) {
        const QPointF c = liveCentre();
        const double dx = newx - c.x(), dy = newy - c.y();
        for (int i = 0; i < 4; ++i)
            if (cControlPoint* p = m_points[size_t(i)])
                p->setPosition(p->x() + dx, p->y() + dy);
        updateDragAlpha(m_points[4]);
    }
    emit positionJusted(4);
}

void CpictureSrf::updateDragAlpha(const cControlPoint* p)
{
    if (!m_picReady || !p)
        return;
    if (p->pressed()) {
        if (m_dragAlpha == 0)
            m_dragAlpha = 0.3;
    } else {
        m_dragAlpha = 0;
    }
}

void CpictureSrf::ReactToOuterPointChange(cControlPoint* p, double newx, double newy)
{
    if (!m_picReady || !p)
        return;
    double scale = 1, angle = 0;
    if (!coffrel::scaleAndTurn(liveCentre(), QPointF(p->x(), p->y()), QPointF(newx, newy), scale, angle))
        return;
    AdjustDependentControlPoints(scale, angle);
    updateDragAlpha(p);
}

void CpictureSrf::AdjustDependentControlPoints(double RadiusScale, double newAngleDelta)
{
    if (m_picReady)
        m_points.turnCorners(RadiusScale, newAngleDelta);
}

double CpictureSrf::lenBy(double rscale, double angle, double& dx, double& dy) const
{
    return coffrel::carriedX(liveCentre(), rscale, angle, dx, dy);
}

void CpictureSrf::DeviceToUserPoint(double& xx, double& yy) const
{
    coffrel::deviceToPicture(m_canvas, liveCentre(), m_currAngle, xx, yy);
}
