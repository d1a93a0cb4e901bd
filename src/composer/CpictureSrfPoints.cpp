// The framed picture's five control points: creation, saved and live positions, the three pull modes, the
// parallelogram of fixSize and the coordinate helpers.
#include <cmath>

#include "composer/CpictureSrf.h"

void CpictureSrf::onDragEnded()
{
    m_dragAlpha = 0;
}

void CpictureSrf::cornerReaction(int k, double newx, double newy)
{
    // In pull mode 2 each corner moves by itself; in the other modes followCorner adjusts the rest
    // before the signal goes out.
    if (m_p.pullMode != 2)
        followCorner(k, newx, newy);
    emit positionJusted(k);
}

void CpictureSrf::centreReaction(double newx, double newy)
{
    if (!m_picReady)
        return;
    m_p.points[4] = {float(newx), float(newy)};
    if (m_p.pullMode != 2) {
        const QPointF c = liveCentre();
        // The corners move by the step from the live centre to the new one: (100, 100) to (110,
        // 95) carries them by (10, -5).
        carryCorners(newx - c.x(), newy - c.y());
        updateDragAlpha(m_points[4]);
    }
    emit positionJusted(4);
}

void CpictureSrf::updateDragAlpha(const cControlPoint* p)
{
    if (!m_picReady || !p)
        return;
    if (p->pressed()) {
        // Set when a hold begins and cleared on release; drawOn subtracts it from the picture's
        // alpha.
        if (m_dragAlpha == 0)
            m_dragAlpha = 0.3;
    } else {
        m_dragAlpha = 0;
    }
}

double CpictureSrf::lenBy(double rscale, double angle, double& dx, double& dy) const
{
    return coffrel::carriedX(liveCentre(), rscale, angle, dx, dy);
}

void CpictureSrf::DeviceToUserPoint(double& xx, double& yy) const
{
    coffrel::deviceToPicture(m_canvas, liveCentre(), m_currAngle, xx, yy);
}
