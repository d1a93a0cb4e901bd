#pragma once
// Geometry of a picture's four corner points (0 top left, 1 top right, 2 bottom right, 3 bottom left) and its
// centre, shared by the composition object and the framed picture object.
#include <QPointF>
#include <array>

namespace coffrel {

using Corners = std::array<QPointF, 4>;

// The corner that completes the parallelogram a-b-c-?, opposite b: a + c - b. Works for every shape, turned or
// upright (no slopes, so vertical edges are no special case).
inline QPointF parallelogramCorner(QPointF a, QPointF b, QPointF c)
{
    return a + c - b;
}

// Keeps the quad a parallelogram after corner `dragged` moved (its new place already in `corners`): dragging
// corner 0 or 2 recomputes corner 3, dragging corner 1 or 3 recomputes corner 0. Returns the recomputed corner's
// number, -1 for a number outside 0-3.
int keepParallelogram(Corners& corners, int dragged);

// Mean of the four corners.
QPointF cornersMean(const Corners& corners);

// Each corner turned by `angle` radians (from +x towards +y, clockwise on screen) about `centre` and its distance
// from it multiplied by `scale`.
void turnAbout(Corners& corners, QPointF centre, double scale, double angle);

// The scale and turn that carry point `from` onto point `to` about `centre`; false when `from` or `to` lies on
// the centre (nothing can be carried, or everything would collapse into it) or a result is not a finite number.
bool scaleAndTurn(QPointF centre, QPointF from, QPointF to, double& scale, double& angle);

}  // namespace coffrel
