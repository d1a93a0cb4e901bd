#pragma once
// The drawing context the frame layer paints through: every call goes straight to cairo, and, when a recording
// is attached, is also noted with its numbers (the geometry of bands, inner lines, picture rectangles, windows,
// shadow strips and curves), so the shapes a frame is made of can be read back as a table.
#include <QString>
#include <vector>

#include "drawing/cCairo.h"

namespace coffrel {

struct FrameOp {
    QString name;  // "roundedRect", "rectangle", "stroke", "fill", "picture", "arc", "ellipse", "star", ...
    std::vector<double> args;
};

// What one frame rendering drew, in call order. A surface made for a part of the frame (a strip, a shadow) is
// noted as "surface" with its width and height.
struct FrameRecording {
    std::vector<FrameOp> ops;
    void add(const QString& name, std::vector<double> args) { ops.push_back({name, std::move(args)}); }
    // The arguments of every op of that name, in order.
    std::vector<std::vector<double>> all(const QString& name) const;
    void clear() { ops.clear(); }
};

class FrameContext {
public:
    FrameContext(ContextPtr cc, FrameRecording* rec) : m_cc(std::move(cc)), m_rec(rec) {}
    // A context on the surface (noted as a "surface" of its size).
    static FrameContext on(const SurfacePtr& s, FrameRecording* rec);

    explicit operator bool() const { return m_cc != nullptr; }
    const ContextPtr& cc() const { return m_cc; }
    FrameRecording* recording() const { return m_rec; }

    void save() { m_cc->save(); }
    void restore() { m_cc->restore(); }
    void translate(double dx, double dy);
    void rotateDeg(double deg);
    void setLineWidth(double w);
    void setStrokeSettings(int a, int cap, int join) { m_cc->setStrokeSettings(a, cap, join); }
    void setSourceColor(qint32 color, double alpha, double shade = 1.0);
    void setSourcePattern(const PatternPtr& p) { m_cc->setSourcePattern(p); }
    void clearPath() { m_cc->clearPath(); }

    void roundedRect(double x, double y, double w, double h, double r);
    void rectangle(double x, double y, double w, double h);
    void arc(double xc, double yc, double r, double a1, double a2);
    void ellipse(double cx, double cy, double rx, double ry);
    // Outer radius, tips, twist, inner radius (0: a plain polygon of `points` corners).
    void star(double cx, double cy, double radius, int points, double twist, double innerRadius);
    void curveThrough(const std::vector<QPointF>& pts);

    void stroke(bool keepPath = false, const PatternPtr& p = nullptr);
    void fill(bool keepPath = false, const PatternPtr& p = nullptr);
    // The surface into (x, y, w, h) (0, 0: its own size).
    void picture(const SurfacePtr& s, double x, double y, double w, double h, int filter, double alpha,
                 bool keepAspect);

private:
    ContextPtr m_cc;
    FrameRecording* m_rec;
};

// A new w x h surface (noted when recording); null for a size that cannot be made.
SurfacePtr frameSurface(int w, int h, FrameRecording* rec);

}  // namespace coffrel
