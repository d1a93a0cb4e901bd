// The clip transitions: one frame per call, drawn from the clips that clipSrf made.
#include <algorithm>
#include <cmath>

#include "drawing/SurfaceClips.h"

namespace {

// Nearest integer, halves to even; a value that is not finite counts as 0 and huge ones are held to a range that
// no pixel offset leaves, so no frame ever works with NaN or an overflowed integer.
qint32 R(double v)
{
    if (!std::isfinite(v))
        return 0;
    return qint32(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

double finiteOr0(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// A phase that moves by its step and turns back when it leaves lo .. hi (it is not reset).
struct Swing {
    double p, s, lo, hi;
    void next()
    {
        p += s;
        if (p < lo || p > hi)
            s = -s;
    }
};

// The phase of the per-call waves: +0.035 a clip, back to 0 past 6.28.
void waveStep(double& p)
{
    p += 0.035;
    if (p > 6.28)
        p = 0;
}

// The clips strip by strip (rows, or columns when byColumns) as far as there are clips, the wave's phase starting
// at a0 in each strip and stepping from clip to clip: visit(clip number, phase).
template <typename Visit>
void alongWaves(qint32 rows, qint32 cols, qint32 n, bool byColumns, double a0, Visit visit)
{
    const qint32 strips = byColumns ? cols : rows, length = byColumns ? rows : cols;
    for (qint32 a = 0; a < strips; ++a) {
        double p = a0;
        for (qint32 b = 0; b < length; ++b) {
            const qint32 k = byColumns ? b * cols + a : a * cols + b;
            if (k >= n)
                break;
            visit(k, p);
            waveStep(p);
        }
    }
}

qint64 wrap(qint64 v, qint64 n)
{
    const qint64 m = v % n;
    return m < 0 ? m + n : m;
}

}  // namespace

void cSurfaceClips::paintSurface(const ContextPtr& cc, const SurfacePtr& s, double x, double y, double w,
                                 double h) const
{
    if (!cc || !s)
        return;
    if (w == 0)
        w = s->width();
    if (h == 0)
        h = s->height();
    cc->drawSurface(s, x, y, w, h, 1, 1.0, false);
}

QPoint cSurfaceClips::twistOffset(int variant, double p)
{
    if (!std::isfinite(p))
        return {};
    const double root = std::sqrt(std::max(0.0, 2 * p));
    switch (variant) {
        case 1:
            return QPoint(R(8 * std::cos(1.2 * p)), R(8 * std::sin(1.2 * p)));
        case 2:
            return QPoint(R(8 * std::sin(2 * p)), R(8 * root));
        case 3:
            return QPoint(R(8 * root), R(8 * root));
        default:
            return {};
    }
}

std::vector<double> cSurfaceClips::twistPhases(double t0, double step, double bound, int count)
{
    std::vector<double> out;
    out.reserve(size_t(std::max(0, count)));
    Swing sw{t0, step, 0.0, bound};
    for (int i = 0; i < count; ++i) {
        out.push_back(sw.p);
        sw.next();
    }
    return out;
}

// ---- order list and single clips ----

void cSurfaceClips::DrawAllClipsHV(const ContextPtr& tCC, qint32 rid, bool down) const
{
    const qint64 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    for (qint64 i = 0; i < n; ++i) {
        const qint64 j = down ? wrap(i + rid, n) : wrap(i + n - 1 - rid, n);
        const ClipInfo& at = clipList[size_t(j)];
        paintSurface(tCC, clipList[size_t(i)].srf, at.x, at.y, 0, 0);
    }
}

void cSurfaceClips::DrawAllClipsRnd(const ContextPtr& tCC) const
{
    if (!tCC)
        return;
    const qint32 n = std::min<qint32>(clipSrfsCount(), qint32(clipOrder.size()));
    for (qint32 i = 0; i < n; ++i) {
        const qint32 k = clipAtPlace(i);
        if (k >= 0)
            paintSurface(tCC, clipList[size_t(k)].srf, clipList[size_t(i)].x, clipList[size_t(i)].y, 0, 0);
    }
}

void cSurfaceClips::DrawOneClip(const ContextPtr& tCC, qint32 rid) const
{
    const qint32 k = clipAtPlace(rid);
    if (!tCC || k < 0)
        return;
    const ClipInfo& c = clipList[size_t(k)];
    paintSurface(tCC, c.srf, c.x, c.y, 0, 0);
}

void cSurfaceClips::DrawClipsMove(const ContextPtr& tCC, qint32 rid) const
{
    DrawOneClip(tCC, rid);
}

void cSurfaceClips::DrawClipsMove2(const SurfacePtr& tsrf, qint32 rid) const
{
    const qint32 k = clipAtPlace(rid);
    if (k >= 0)
        rectSrfRev(tsrf, k);
}

void cSurfaceClips::DrawClipsMoveRound(const SurfacePtr& tsrf, qint32 rid)
{
    const qint32 k = clipAtPlace(rid);
    if (!tsrf || k < 0)
        return;
    const qint32 n = clipSrfsCount();
    auto once = [&](qint32 i) {
        ClipInfo& c = clipList[size_t(i)];
        if (c.showed)
            return;
        rectSrfRev(tsrf, i);
        c.showed = true;
    };
    once(k);
    if (k > 0)
        once(k - 1);
    if (k < n - 1)
        once(k + 1);
}

// ---- per-call waves ----

void cSurfaceClips::DrawAllClipsHV3(const ContextPtr& tCC, qint32) const
{
    const qint32 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    alongWaves(clipRows, clipCols, n, false, 3.14 * clipRnd(), [&](qint32 k, double p) {
        const ClipInfo& c = clipList[size_t(k)];
        paintSurface(tCC, c.srf, c.x, R(c.y + 8 * std::sin(p)), 0, 0);
    });
}

void cSurfaceClips::DrawAllClipsHV33(const ContextPtr& tCC, qint32) const
{
    const qint32 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    alongWaves(clipRows, clipCols, n, true, 3.14 * clipRnd(), [&](qint32 k, double p) {
        const ClipInfo& c = clipList[size_t(k)];
        paintSurface(tCC, c.srf, R(c.x + 8 * std::sin(p)), c.y, 0, 0);
    });
}

void cSurfaceClips::DrawAllClipsHV34d(const ContextPtr& tCC, qint32 opid) const
{
    const qint32 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    const double a0 = 3.14 * clipRnd();
    if (opid < 1 || opid > 4) {
        for (const ClipInfo& c : clipList)
            paintSurface(tCC, c.srf, c.x, c.y, 0, 0);
        return;
    }
    alongWaves(clipRows, clipCols, n, false, a0, [&](qint32 k, double p) {
        const ClipInfo& c = clipList[size_t(k)];
        qint32 x = c.x, y = c.y;
        switch (opid) {
            case 1:
                x = R(c.x + 10 * std::cos(p));
                y = R(c.y + 10 * std::sin(p));
                break;
            case 2:
                x = R(c.x + 2 * (1 - 2 * clipRnd()));
                y = R(c.y + 6 * std::sin(p));
                break;
            case 3:
                x = R(c.x + 6 * std::sin(p));
                y = R(c.y + 2 * (1 - 2 * clipRnd()));
                break;
            default:
                x = R(c.x + 4 * std::sin(p));
                y = R(c.y + 6 * std::sin(p));
                break;
        }
        paintSurface(tCC, c.srf, x, y, 0, 0);
    });
}

// ---- phase-driven displacement ----

void cSurfaceClips::DrawAllClipsHVTwist(const ContextPtr& cc, double t0, int rid) const
{
    if (!cc)
        return;
    Swing sw{t0, 0.006, 0.0, rid == 1 ? 636.282 : 6.282};
    for (const ClipInfo& c : clipList) {
        const QPoint d = twistOffset(rid, sw.p);
        paintSurface(cc, c.srf, c.x + d.x(), c.y + d.y(), c.w, c.h);
        sw.next();
    }
}

void cSurfaceClips::DrawAllClipsHVTwistSrf(const SurfacePtr& tsrf, double t0, qint32 rid) const
{
    if (!tsrf)
        return;
    Swing sw{t0, 0.006, 0.0, rid == 1 ? 636.282 : 6.282};
    for (const ClipInfo& c : clipList) {
        const QPoint d = twistOffset(rid, sw.p);
        qint32 x = c.x + d.x(), y = c.y + d.y();
        rectSrfFill(tsrf, c, x, y, c.w, c.h);
        sw.next();
    }
}

void cSurfaceClips::DrawAllClipsHVPart(const ContextPtr& tCC, double t0, qint32 rid) const
{
    const qint32 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    // Only the circling and the root-and-sine variants belong to this member.
    const int variant = (rid == 1 || rid == 2) ? rid : 0;
    Swing sw{t0, 0.01, 0.0, rid == 1 ? 636.282 : 16.282};
    for (qint32 i = 0; i < clipRows; ++i) {
        for (qint32 j = 0; j < clipCols; ++j) {
            const qint32 k = i * clipCols + j;
            if (k >= n)
                return;
            const ClipInfo& c = clipList[size_t(k)];
            const QPoint d = twistOffset(variant, sw.p);
            paintSurface(tCC, c.srf, c.x + d.x(), c.y + d.y(), clipW, clipH);
            sw.next();
        }
    }
}

void cSurfaceClips::DrawAllClipsShinkHV(const ContextPtr& tCC, double t0, qint32) const
{
    if (!tCC || clipList.empty())
        return;
    const double sx = clipRnd() <= 0.15 ? -1.0 : 1.0;
    const double sy = clipRnd() <= 0.15 ? -1.0 : 1.0;
    Swing sw{t0, 0.008, 0.0, 636.282};
    for (const ClipInfo& c : clipList) {
        const double cp = std::isfinite(sw.p) ? std::cos(sw.p) : 0.0;
        paintSurface(tCC, c.srf, c.x + R(8 * sx * cp), c.y + R(8 * sy * cp), clipW, clipH);
        sw.next();
    }
}

// ---- rotations ----

void cSurfaceClips::DrawAllClipsVTwist2(const ContextPtr& tCC, double t0, qint32) const
{
    if (!tCC || !srcSrf)
        return;
    // A rotation by NaN would leave the caller's context in cairo's error state for good.
    tCC->save();
    tCC->translate(srcW / 2.0, 0);
    tCC->rotate(finiteOr0(t0));
    paintSurface(tCC, srcSrf, -srcW / 2.0, 0, srcW, srcH);
    tCC->restore();
}

void cSurfaceClips::DrawAllClipsVTwist3(const ContextPtr& tCC, double t0, qint32) const
{
    if (!tCC)
        return;
    Swing sw{finiteOr0(t0), 0.002, -0.8, 0.8};
    for (const ClipInfo& c : clipList) {
        tCC->save();
        tCC->translate(c.x + c.w / 2.0, 0);
        tCC->rotate(sw.p);
        paintSurface(tCC, c.srf, -c.w / 2.0, c.y, 0, 0);
        tCC->restore();
        sw.next();
    }
}

// ---- squeezes carried by the object ----

void cSurfaceClips::DrawAllClipsShink(const ContextPtr& tCC, qint32 rid)
{
    const qint32 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    if (shinkStep == 0) {
        shinkStep = 6;
        shinkAmount = 0;
    }
    shinkAmount += shinkStep;
    const double A = shinkAmount;
    if ((rid == 1 && (A > srcW / 6.0 || A < -srcW / 6.0)) || (rid == 2 && (A > srcH / 6.0 || A < -srcH / 6.0)))
        shinkStep = -shinkStep;
    double p = 0;
    const double dp = 3.14 / n;
    for (const ClipInfo& c : clipList) {
        const qint32 u = R(A * std::sin(p));
        const qint32 j = R(-3 * clipRnd());
        if (rid == 1)
            paintSurface(tCC, c.srf, c.x + u, c.y + j, c.w - 2 * u, c.h - 2 * j);
        else if (rid == 2)
            paintSurface(tCC, c.srf, c.x + j, c.y + u, c.w - 2 * j, c.h - 2 * u);
        else
            paintSurface(tCC, c.srf, c.x, c.y, clipW, clipH);
        p += dp;
    }
}

// Strips swayed or squeezed by a wave: horizontal strips by a cosine of the height (variants 1, 2 and 4), vertical
// strips by a sine of the width (variants 1 and 2). The running phase is the object's own, kept from frame to frame.
void cSurfaceClips::drawTwistStrips(const ContextPtr& tCC, qint32 rid, double& phase, bool horizontal)
{
    const qint32 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    phase = finiteOr0(phase) + 0.1;
    if (phase > 6.28)
        phase = 0;
    const double s = phase;
    double p = s;
    const double dp = 9.28 / n;
    // Along: the side the strips run along (the width for horizontal strips); across: the other one.
    const double along = horizontal ? srcW : srcH;
    const double amplitude = horizontal ? srcH : srcW;
    for (const ClipInfo& c : clipList) {
        const qint32 j = R(-2 * clipRnd());
        const double thick = (horizontal ? c.h : c.w) - 2 * j;
        const double wave = horizontal ? std::cos(p) : std::sin(p);
        bool drawn = true;
        double offset = 0, length = along;
        switch (rid) {
            case 1:
                offset = R(wave * amplitude / 30);
                break;
            case 2:
                offset = R(amplitude / 25 * wave);
                length = along - 2 * offset;
                break;
            case 4:
                if (horizontal) {
                    offset = R(2 * p * p);
                    length = along - 2 * offset;
                } else {
                    drawn = false;
                }
                break;
            default:
                drawn = false;
                break;
        }
        if (!drawn)
            paintSurface(tCC, c.srf, horizontal ? 0 : c.x, horizontal ? c.y : 0, clipW, clipH);
        else if (horizontal)
            paintSurface(tCC, c.srf, offset, c.y + j, length, thick);
        else
            paintSurface(tCC, c.srf, c.x + j, offset, thick, length);
        p += dp;
        if (p > s + 6.28)
            p = s;
    }
}

void cSurfaceClips::DrawAllClipsHTwist(const ContextPtr& tCC, qint32 rid)
{
    drawTwistStrips(tCC, rid, hTwistPhase, true);
}

void cSurfaceClips::DrawAllClipsVTwist(const ContextPtr& tCC, qint32 rid)
{
    drawTwistStrips(tCC, rid, vTwistPhase, false);
}

// ---- sweeps by counter ----

void cSurfaceClips::DrawAllClipsHVCircle(const ContextPtr& tCC, qint32 n0, qint32 rid) const
{
    const qint64 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    double p = 0;
    const double dp = 3.14 / double(n);
    qint32 dx = 0, dy = 0;
    double width = srcW - 70, height = srcH - 70;
    if (rid == 1 || rid == 3)
        width = clipW;
    else
        height = clipH;
    for (qint64 g = 0; g < n; ++g) {
        const ClipInfo& c = clipList[size_t(wrap(g + n0, n))];
        const ClipInfo& at = clipList[size_t(g)];
        switch (rid) {
            case 1:
                dy = R(70 * std::sin(p));
                break;
            case 2:
                dx = R(70 * std::sin(p));
                break;
            case 3:
                dy = R(70 * std::sin(p));
                height = c.h - 2 * dy;
                break;
            case 4:
                dx = R(70 * std::sin(p));
                width = c.w - 2 * dx;
                break;
            default:
                break;
        }
        paintSurface(tCC, c.srf, at.x + dx, at.y + dy, width, height);
        p += dp;
    }
}

void cSurfaceClips::DrawAllClipsHVRect(const SurfacePtr& tsrf, qint32 n0, qint32 rid) const
{
    const qint64 n = clipSrfsCount();
    if (!tsrf || n == 0)
        return;
    const float f = rid == 1 ? float(70.0 / srcW) : float(70.0 / srcH);
    qint32 width = srcW - 70, height = srcH - 70;
    qint32 X = 0, Y = 0;
    for (qint64 b = 0; b < n; ++b) {
        const ClipInfo& c = clipList[size_t(wrap(b + n0, n))];
        const ClipInfo& at = clipList[size_t(b)];
        if (rid == 1) {
            X = at.x;
            Y = R(at.x * double(f));
            width = c.w;
        } else if (rid == 2) {
            Y = at.y;
            X = R(at.y * double(f));
            height = c.h;
        }
        qint32 x = X, y = Y;
        rectSrfFill(tsrf, c, x, y, width, height);
    }
}

// ---- random jitter ----

void cSurfaceClips::DrawAllClipsHVWater(const ContextPtr& tCC, qint32 rid) const
{
    const qint32 n = clipSrfsCount();
    if (!tCC || n == 0)
        return;
    qint32 dx = 0, dy = 0;
    const qint32 picks = R(0.7 * n - 1) + 1;
    for (qint32 t = 0; t < picks; ++t) {
        const double rRow = clipRnd();
        const double rCol = clipRnd();
        const qint32 e = R((rRow * (clipRows - 2) + 1) * clipCols + 1 + rCol * (clipCols - 2));
        // The first row, the first clip of the second row and the last clip are never picked.
        if (e >= n - 1 || e < 0)
            continue;
        switch (rid) {
            case 1:
                dx = R(3 - 6 * clipRnd());
                dy = R(2 - 4 * clipRnd());
                break;
            case 2:
                dy = R(3 - 6 * clipRnd());
                break;
            case 3:
                dy = R(1.5 - 3 * clipRnd());
                dx = R(1.5 - 3 * clipRnd());
                break;
            default:
                break;
        }
        const ClipInfo& c = clipList[size_t(e)];
        paintSurface(tCC, c.srf, c.x + dx, c.y + dy, 0, 0);
    }
}

void cSurfaceClips::DrawAllClipsHV4(const ContextPtr& tCC, qint32) const
{
    if (!tCC)
        return;
    for (const ClipInfo& c : clipList) {
        const double x = c.x + (clipW / 2.0) * clipRnd();
        const double y = c.y + (clipH / 2.0) * clipRnd();
        paintSurface(tCC, c.srf, x, y, 0, 0);
    }
}

// ---- matrix skew ----

void cSurfaceClips::DrawSkewXDeg(const ContextPtr& tCC, const SurfacePtr& srf, double d, double sx, double sy) const
{
    if (!tCC || !srf)
        return;
    const double w = srf->width(), h = srf->height();
    cCairoMatrix m;
    m.translate(w / 2, h / 2).scale(sx, sy).skewXDeg(d - 10);
    // A matrix that cannot be inverted (a scale of 0, NaN), or one that stretches the picture beyond what the
    // rasteriser's fixed-point coordinates hold (a skew near a right angle), would put the context into cairo's
    // error state for good: such a frame draws nothing.
    cCairoMatrix check = m;
    if (!check.invert())
        return;
    for (double v : {m.xx(), m.yx(), m.xy(), m.yy()})
        if (!std::isfinite(v) || std::abs(v) > 100)
            return;
    // The picture is painted once, not tiled: outside it the frame stays as it was. At the engine's few degrees
    // of skew bilinear sampling is all the good filter would do, without its kernels.
    PatternPtr pat = srf->createPattern(0);
    pat->setFilter(CAIRO_FILTER_BILINEAR);
    pat->setMatrix(m);
    tCC->save();
    tCC->translate(w / 2, h / 2);
    tCC->setSourcePattern(pat);
    tCC->paint(1.0);
    tCC->restore();
}

// ---- assembling ----

SurfacePtr cSurfaceClips::TestClipSrf(const SurfacePtr& tsrf, qint32 bw, qint32 bh)
{
    if (!tsrf)
        return nullptr;
    if (clipSrf(tsrf, bw, bh) > 0)
        return assembleClips(tsrf->width(), tsrf->height());
    return tsrf;
}
