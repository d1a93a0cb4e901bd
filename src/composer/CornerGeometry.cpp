/*
 * Does the point arithmetic for moving a picture's corners: keepParallelogram repairs the shape
 * after one corner moves, and scaleAndTurn yields the scale and angle that turnAbout applies.
 */
#include "composer/CornerGeometry.h"

#include <cmath>

namespace coffrel {

int keepParallelogram(Corners& c, int dragged)
{
    switch (dragged) {
        case 0:
        case 2:
            // Corners (0,0), (10,0) and (10,5) put corner 3 at (0,5).
            c[3] = parallelogramCorner(c[0], c[1], c[2]);
            return 3;
        case 1:
        case 3:
            c[0] = parallelogramCorner(c[1], c[2], c[3]);
            return 0;
        default:
            return -1;
    }
}

QPointF cornersMean(const Corners& c)
{
    return (c[0] + c[1] + c[2] + c[3]) / 4.0;
}

void turnAbout(Corners& corners, QPointF centre, double scale, double angle)
{
    const double cs = std::cos(angle) * scale, sn = std::sin(angle) * scale;
    for (QPointF& p : corners) {
        const double dx = p.x() - centre.x(), dy = p.y() - centre.y();
        p = QPointF(centre.x() + cs * dx - sn * dy, centre.y() + sn * dx + cs * dy);
    }
}

bool scaleAndTurn(QPointF centre, QPointF from, QPointF to, double& scale, double& angle)
{
    const double ox = from.x() - centre.x(), oy = from.y() - centre.y();
    const double nx = to.x() - centre.x(), ny = to.y() - centre.y();
    const double o = std::hypot(ox, oy), n = std::hypot(nx, ny);
    // Onto the centre would shrink every corner into it, from where no drag could bring them back.
    if (!(o > 0) || !(n > 0))
        return false;
    scale = n / o;
    // Not reduced to half a turn: going from 170 to -170 degrees gives -340, which turns the
    // corners just as +20 would.
    angle = std::atan2(ny, nx) - std::atan2(oy, ox);
    return std::isfinite(scale) && std::isfinite(angle);
}

}  // namespace coffrel
