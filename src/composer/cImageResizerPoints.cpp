// The composition object's five control points: creation, stored and live positions, the reactions to drags
// and programmatic moves, and the coordinate operations.
#include <cmath>

#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"

void cImageResizer::onPointChanging(cControlPoint* p, double& x, double& y)
{
    const int n = pointIndex(p);
    if (n < 0)
        return;
    if (n == 4)
        centreReaction(x, y);
    else
        cornerReaction(n, x, y);
}

void cImageResizer::cornerReaction(int n, double newx, double newy)
{
    if (m_p.pullMode == 0 || m_p.pullMode == 1) {
        if (fixSize()) {
            // The parallelogram is kept from the dragged corner's new place.
            coffrel::Corners c = liveCorners();
            c[size_t(n)] = QPointF(newx, newy);
            const int k = coffrel::keepParallelogram(c, n);
            setLiveCorners(c);
            const QPointF centre = coffrel::cornersMean(c);
            if (m_points[4])
                m_points[4]->setPosition(centre.x(), centre.y());
            m_p.points[size_t(k)] = {float(c[size_t(k)].x()), float(c[size_t(k)].y())};
            m_p.points[4] = {float(centre.x()), float(centre.y())};
        } else {
            ReactToOuterPointChange(m_points[size_t(n)], newx, newy);
            if (cControlPoint* p = m_points[size_t(n)])
                m_p.points[size_t(n)] = {float(p->x()), float(p->y())};
        }
        if (moviesIsRunning())
            snapshotBackdrop();
    }
    // The canvas moves a dragged point only after this notification; the owner redraws on the event below and
    // must find the point where it is going, in every pull mode.
    if (cControlPoint* p = m_points[size_t(n)])
        p->setPosition(newx, newy);
    emit positionJusted(n);
}

void cImageResizer::centreReaction(double newx, double newy)
{
    if (!m_isLoaded)
        return;
    m_p.points[4] = {float(newx), float(newy)};
    const QPointF c = liveCentre();
    const double dx = newx - c.x(), dy = newy - c.y();
    if (m_p.pullMode == 0 || m_p.pullMode == 1) {
        for (int i = 0; i < 4; ++i)
            if (cControlPoint* p = m_points[size_t(i)])
                p->setPosition(p->x() + dx, p->y() + dy);
        pressedCheck(m_points[4]);
        if (moviesIsRunning())
            snapshotBackdrop();
    }
    if (m_points[4])
        m_points[4]->setPosition(newx, newy);
    emit positionJusted(4);
    emit centerNewDelta(dx, dy);
}

void cImageResizer::ReactToOuterPointChange(cControlPoint* p, double newx, double newy)
{
    if (!m_isLoaded || !p)
        return;
    double scale = 1, angle = 0;
    if (!coffrel::scaleAndTurn(liveCentre(), QPointF(p->x(), p->y()), QPointF(newx, newy), scale, angle))
        return;
    AdjustDependentControlPoints(scale, angle);
    pressedCheck(p);
}

void cImageResizer::AdjustDependentControlPoints(double RadiusScale, double newAngleDelta)
{
    if (m_isLoaded)
        m_points.turnCorners(RadiusScale, newAngleDelta);
}

void cImageResizer::pressedCheck(const cControlPoint* p)
{
    if (!m_isLoaded || !p)
        return;
    if (!p->pressed()) {
        m_dragAlphaCut = 0;
        m_cutByHold = false;
    } else if (m_dragAlphaCut == 0) {
        m_dragAlphaCut = 0.3;
        m_cutByHold = true;
    }
}

void cImageResizer::onDragEnded()
{
    if (m_cutByHold) {
        m_dragAlphaCut = 0;
        m_cutByHold = false;
    }
}

double cImageResizer::lenBy(double rscale, double angle, double dx, double dy) const
{
    return coffrel::carriedX(liveCentre(), rscale, angle, dx, dy);
}

qint32 cImageResizer::NewCoord(double& x, double& y) const
{
    const QPointF c = liveCentre();
    cCairoMatrix m;
    m.translate(c.x(), c.y());
    m.rotate(m_currAngle);
    m.scale(m_p.zoomRatio, m_p.zoomRatio);
    m.transformDistance(x, y);
    return 0;
}

qint32 cImageResizer::DeviceToUserPoint(double& xx, double& yy) const
{
    coffrel::deviceToPicture(m_canvas, liveCentre(), m_currAngle, xx, yy);
    return 0;
}

bool cImageResizer::pointInLLeft(float xx, float yy) const
{
    double u = xx, v = yy;
    DeviceToUserPoint(u, v);
    u = -u;
    return m_isLoaded && m_innerW / 4 < u && u < m_innerW / 2 && -m_innerH / 3 < v && v < m_innerH / 3;
}

bool cImageResizer::pointInRRight(float xx, float yy) const
{
    double u = xx, v = yy;
    DeviceToUserPoint(u, v);
    return m_isLoaded && m_innerW / 4 < u && u < m_innerW / 2 && -m_innerH / 3 < v && v < m_innerH / 3;
}
