// The composition object's five control points: creation, stored and live positions, the reactions to drags
// and programmatic moves, and the coordinate operations.
#include <cmath>

#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"

void cImageResizer::cornerReaction(int n, double newx, double newy)
{
    if (m_p.pullMode == 0 || m_p.pullMode == 1) {
        followCorner(n, newx, newy);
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
        carryCorners(dx, dy);
        pressedCheck(m_points[4]);
        if (moviesIsRunning())
            snapshotBackdrop();
    }
    if (m_points[4])
        m_points[4]->setPosition(newx, newy);
    emit positionJusted(4);
    emit centerNewDelta(dx, dy);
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
