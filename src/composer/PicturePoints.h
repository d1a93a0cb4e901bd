#pragma once
// The five control points of a picture object on its canvas (0-3 the corners as in CornerGeometry.h, 4 the
// centre): creating them, their saved and live places and the moves by code. Shared by the composition object
// and the framed picture object, which keep only their own reactions to a move.
#include <QPointF>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

#include "composer/CornerGeometry.h"
#include "composer/PictureParams.h"
#include "drawing/ControlPoints.h"

class ucCanvasModel;

namespace coffrel {

class PicturePoints {
public:
    using KeyOf = std::function<QString(int)>;
    // Reacts to point n being sent to (x, y), as a drag would.
    using Reaction = std::function<void(int n, double x, double y)>;

    QPointer<cControlPoint>& operator[](size_t n) { return m_points[n]; }
    const QPointer<cControlPoint>& operator[](size_t n) const { return m_points[n]; }
    // Point pos (0-4), nullptr outside that range or when it is not there.
    cControlPoint* at(int pos) const;
    // The number of p among the five, -1 when it is none of them.
    int indexOf(const cControlPoint* p) const;
    double x(int n) const;  // 0 when point n is not there
    double y(int n) const;
    Corners corners() const;
    void setCorners(const Corners& c);  // corners that are not there are left out
    QPointF centre() const;
    // Every corner turned by angle about the centre, its distance from it scaled by scale.
    void turnCorners(double scale, double angle);

    // The centre point (made anew) and, unless removeit, the four corners in the parameters' colour, radius and
    // alpha, all at (0, 0); with removeit the corners are removed.
    void create(ucCanvasModel* canvas, const KeyOf& key, const PictureParams& p, bool removeit);
    // Point pid (0-4) placed at (x, y); a missing one is made first.
    void place(ucCanvasModel* canvas, const KeyOf& key, int pid, double x, double y);
    // toMPM: the live places saved into p.points; else every point placed at its saved place.
    void resetPositions(ucCanvasModel* canvas, const KeyOf& key, PictureParams& p, bool toMPM);
    // Point pid sent to (x, y), clamped to the canvas (the clamped place is handed back): pull mode 2 only moves
    // the point, the others react as a drag would and the point ends where it was sent. The canvas redraws.
    // The canvas is redrawn afterwards unless redraw is false (the caller draws the picture next).
    void moveTo(ucCanvasModel* canvas, int pullMode, int pid, double& x, double& y, const Reaction& react,
                bool redraw = true);
    // The five points taken off the canvas.
    void removeAll(ucCanvasModel* canvas, const KeyOf& key);
    // The corners take the parameters' alpha, colour and radius.
    void applyLook(const PictureParams& p);

private:
    std::array<QPointer<cControlPoint>, 5> m_points;
};

// (dx, dy) carried through the turn by angle and scale rscale about centre, moved to it; the new x (0 when not
// finite). dx and dy hold the carried point after.
double carriedX(QPointF centre, double rscale, double angle, double& dx, double& dy);
// A canvas point into the picture's own coordinates: centre at the origin, turned back by angle. False when the
// canvas has no scene context (the point is left as it is).
bool deviceToPicture(ucCanvasModel* canvas, QPointF centre, double angle, double& x, double& y);

}  // namespace coffrel
