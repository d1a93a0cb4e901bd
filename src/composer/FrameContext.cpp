/*
 * Forwards the frame layer's drawing calls to a cairo context and, when a FrameRecording is
 * attached, appends each noted call to its ops. The note is made before the drawing, so it holds
 * the caller's numbers in the coordinates current at that moment, not device pixels. The recording
 * is a plain pointer that is not owned, so it must outlive the contexts using it. State set
 * without a note, such as the line width, shows up only through the call that uses it.
 */
#include "composer/FrameContext.h"

#include <cmath>

namespace coffrel {

std::vector<std::vector<double>> FrameRecording::all(const QString& name) const
{
    std::vector<std::vector<double>> out;
    for (const FrameOp& op : ops)
        if (op.name == name)
            out.push_back(op.args);
    return out;
}

SurfacePtr frameSurface(int w, int h, FrameRecording* rec)
{
    // Noted before the surface is made, so a size that cannot be made is in the recording too.
    if (rec)
        rec->add(QStringLiteral("surface"), {double(w), double(h)});
    return cCairoSurface::create(w, h);
}

FrameContext FrameContext::on(const SurfacePtr& s, FrameRecording* rec)
{
    // A null surface gives an empty context. The drawing methods use m_cc unchecked, so callers
    // test the result with operator bool first.
    return FrameContext(s ? s->createContext() : nullptr, rec);
}

void FrameContext::translate(double dx, double dy)
{
    if (m_rec)
        m_rec->add(QStringLiteral("translate"), {dx, dy});
    m_cc->translate(dx, dy);
}

void FrameContext::rotateDeg(double deg)
{
    if (m_rec)
        m_rec->add(QStringLiteral("rotate"), {deg});
    m_cc->rotateDeg(deg);
}

void FrameContext::setLineWidth(double w)
{
    m_cc->setLineWidth(w);
}

void FrameContext::setSourceColor(qint32 color, double alpha, double shade)
{
    if (m_rec)
        m_rec->add(QStringLiteral("color"), {double(color), alpha, shade});
    m_cc->setSourceColor(color, alpha, shade);
}

void FrameContext::roundedRect(double x, double y, double w, double h, double r)
{
    if (m_rec)
        m_rec->add(QStringLiteral("roundedRect"), {x, y, w, h, r});
    m_cc->roundedRect(x, y, w, h, r, 15);
}

void FrameContext::rectangle(double x, double y, double w, double h)
{
    if (m_rec)
        m_rec->add(QStringLiteral("rectangle"), {x, y, w, h});
    m_cc->rectangle(x, y, w, h);
}

void FrameContext::arc(double xc, double yc, double r, double a1, double a2)
{
    if (m_rec)
        m_rec->add(QStringLiteral("arc"), {xc, yc, r});
    // Without a new sub-path cairo would join the current point to the start of the arc with a
    // line.
    m_cc->newSubPath();
    m_cc->arc(xc, yc, r, a1, a2);
}

void FrameContext::ellipse(double cx, double cy, double rx, double ry)
{
    if (m_rec)
        m_rec->add(QStringLiteral("ellipse"), {cx, cy, rx, ry});
    m_cc->ellipse(cx, cy, rx, ry);
}

void FrameContext::star(double cx, double cy, double radius, int points, double twist, double innerRadius)
{
    if (m_rec)
        m_rec->add(QStringLiteral("star"), {cx, cy, radius, double(points), innerRadius});
    // The star is already noted but not drawn; this also keeps the division below away from zero.
    if (radius <= 0)
        return;
    // Without an inner radius the in-between corners lie on the edges of the plain polygon.
    const double inner = innerRadius > 0 ? innerRadius / radius : std::cos(M_PI / std::max(points, 2));
    // The inner radius is passed as a share of the outer one: 20 of 50 is 0.4. A plain polygon of
    // 4 corners gets cos(45°), about 0.71.
    m_cc->star(cx, cy, radius, points, twist, inner);
}

void FrameContext::curveThrough(const std::vector<QPointF>& pts)
{
    if (m_rec)
        m_rec->add(QStringLiteral("curve"), {double(pts.size())});
    m_cc->curveThrough(pts, true);
}

void FrameContext::stroke(bool keepPath, const PatternPtr& p)
{
    // Reads the width from the context, so the note has the one in force at this stroke.
    if (m_rec)
        m_rec->add(QStringLiteral("stroke"), {m_cc->lineWidth()});
    m_cc->stroke(keepPath, p);
}

void FrameContext::fill(bool keepPath, const PatternPtr& p)
{
    if (m_rec)
        m_rec->add(QStringLiteral("fill"), {});
    m_cc->fill(keepPath, p);
}

void FrameContext::picture(const SurfacePtr& s, double x, double y, double w, double h, int filter, double alpha,
                           bool keepAspect)
{
    // Noted even when the surface is null and nothing is drawn.
    if (m_rec)
        m_rec->add(QStringLiteral("picture"), {x, y, w, h, alpha});
    if (s)
        m_cc->drawSurface(s, x, y, w, h, filter, alpha, keepAspect);
}

}  // namespace coffrel
