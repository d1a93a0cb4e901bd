#pragma once
// The frame-curve editor without its widget: the closed curve of a curve picture frame as control points "spcp0",
// "spcp1", ... on a canvas, drawn as a thick band through them (the curve the frame itself draws), and the spline
// text both read and write: x and y of each point in order, numbers as "#0.00" separated by single blanks.
// FormSpline (composition/widgets) hosts it.
//
// The points are first scattered with the program's one random source (never reseeded), then put at the places the
// text gives.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

#include "drawing/cCairo.h"

class ucCanvasModel;
class cControlPoint;

namespace coffrel::composition {

// The numbers of a spline text as texts (runs of blanks read as one).
QStringList splineParts(const QString& text);
// The text of the points: "x0 y0 x1 y1 ...", each "#0.00".
QString splineText(const std::vector<QPointF>& points);

class SplineEditor {
public:
    static constexpr qint32 endColour = 0x00FF00;
    static constexpr qint32 innerColour = 0xFF0000;

    explicit SplineEditor(ucCanvasModel& canvas) : m_canvas(canvas) {}
    ~SplineEditor();

    // Makes the points of the text (a trailing odd number ignored).
    void load(const QString& splineStr);
    // "增点": a point midway between the last and the first, green, the former last one red.
    void addPoint();
    // "减点": the last point goes (one point stays).
    void removePoint();
    // "返回结果": the text of the points as they stand ("" without points).
    QString result() const;
    // Paints the curve on the canvas's base layer and shows it.
    void draw();

    int count() const { return int(m_points.size()); }
    cControlPoint* point(int i) const { return i >= 0 && i < count() ? m_points[size_t(i)] : nullptr; }
    bool lastFlag(int i) const { return i >= 0 && i < count() && !m_flags[size_t(i)]; }
    std::vector<QPointF> positions() const;

private:
    ucCanvasModel& m_canvas;
    std::vector<cControlPoint*> m_points;
    std::vector<bool> m_flags;  // false marks the last point
    SurfacePtr m_pattern;
};

}  // namespace coffrel::composition
