#include "drawing/SurfaceClips.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

#include "drawing/ColorPack.h"
#include "drawing/Premultiply.h"

namespace {
void copyRows(const SurfacePtr& from, qint32 fx, qint32 fy, const SurfacePtr& to, qint32 tx, qint32 ty, qint32 w,
              qint32 h)
{
    from->flush();
    to->flush();
    for (qint32 r = 0; r < h; ++r)
        std::memcpy(to->scanLine(ty + r) + tx, from->scanLine(fy + r) + fx, size_t(w) * 4);
    to->markDirty();
}
}  // namespace

SurfacePtr cSurfaceClips::rectSrf(const SurfacePtr& s, qint32 ux, qint32 uy, qint32& uw, qint32& uh)
{
    if (!s || ux < 0 || uy < 0 || !s->data())
        return nullptr;
    if (qint64(ux) + uw > s->width())
        uw = s->width() - ux;
    if (qint64(uy) + uh > s->height())
        uh = s->height() - uy;
    if (uw <= 0 || uh <= 0)
        return nullptr;
    SurfacePtr out = cCairoSurface::create(uw, uh);
    if (!out)
        return nullptr;
    copyRows(s, ux, uy, out, 0, 0, uw, uh);
    return out;
}

SurfacePtr cSurfaceClips::clipSrfRect(const SurfacePtr& s, qint32 x0, qint32 y0, qint32 w0, qint32 h0)
{
    if (!s || !s->data())
        return nullptr;
    qint32 x = std::max(0, x0), y = std::max(0, y0);
    qint32 w = w0 < s->width() - x ? w0 : s->width() - x;
    qint32 h = h0 < s->height() - y ? h0 : s->height() - y;
    if (w <= 0 || h <= 0)
        return nullptr;
    SurfacePtr out = cCairoSurface::create(w, h);
    if (!out)
        return nullptr;
    copyRows(s, x, y, out, 0, 0, w, h);
    return out;
}

void cSurfaceClips::clearRectSrf(const SurfacePtr& s, qint32 ux, qint32 uy, qint32 uw, qint32 uh, qint32 color,
                                 quint8 alpha)
{
    if (!s || ux < 0 || uy < 0 || !s->data())
        return;
    uw = std::min<qint64>(uw, s->width() - qint64(ux));
    uh = std::min<qint64>(uh, s->height() - qint64(uy));
    if (uw <= 0 || uh <= 0)
        return;
    const uint32_t word = alpha ? coffrel::premultiply(modGDIPlus::argbFromOleColor(alpha, color)) : 0u;
    s->flush();
    for (qint32 r = 0; r < uh; ++r) {
        uint32_t* row = s->scanLine(uy + r) + ux;
        std::fill(row, row + uw, word);
    }
    s->markDirty();
}

qint32 cSurfaceClips::clipSrf(const SurfacePtr& src, qint32 nw, qint32 nh)
{
    clipList.clear();
    clipW = nw;
    clipH = nh;
    if (!src || nw <= 0 || nh <= 0)
        return 0;
    srcW = src->width();
    srcH = src->height();
    srcSrf = src;
    clipRows = srcH / nh + (srcH % nh ? 1 : 0);
    clipCols = srcW / nw + (srcW % nw ? 1 : 0);
    clipList.reserve(size_t(clipRows) * size_t(clipCols));
    for (qint32 y = 0; y <= srcH - 1; y += nh) {
        for (qint32 x = 0; x <= srcW - 1; x += nw) {
            qint32 w = nw, h = nh;
            if (SurfacePtr c = rectSrf(src, x, y, w, h))
                clipList.push_back(ClipInfo{c, x, y, w, h, false});
        }
    }
    return clipSrfsCount();
}

void cSurfaceClips::rndClipId(bool shuffle)
{
    clipOrder.resize(clipList.size());
    std::iota(clipOrder.begin(), clipOrder.end(), 0);
    if (!shuffle)
        return;
    std::mt19937 gen(std::random_device{}());
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (size_t i = clipOrder.size(); i > 1; --i) {
        double r = rnd_ ? rnd_() : uni(gen);
        size_t j = std::min(size_t(r * double(i)), i - 1);
        std::swap(clipOrder[i - 1], clipOrder[j]);
    }
}

void cSurfaceClips::setSHowedFlag(bool bf)
{
    for (ClipInfo& c : clipList)
        c.showed = bf;
}

void cSurfaceClips::rectSrfRev(const SurfacePtr& target, qint32 id) const
{
    if (!target || id < 0 || id >= clipSrfsCount() || !target->data())
        return;
    const ClipInfo& c = clipList[size_t(id)];
    if (!c.srf || c.x + c.w > target->width() || c.y + c.h > target->height())
        return;
    copyRows(c.srf, 0, 0, target, c.x, c.y, c.w, c.h);
}

SurfacePtr cSurfaceClips::assembleClips() const
{
    SurfacePtr out = cCairoSurface::create(srcW, srcH);
    if (!out)
        return nullptr;
    for (qint32 i = 0; i < clipSrfsCount(); ++i)
        rectSrfRev(out, i);
    return out;
}

QPoint cSurfaceClips::twistOffset(int variant, double p)
{
    if (!std::isfinite(p))
        return {};
    const double root = std::sqrt(std::max(0.0, 2 * p));
    auto R = [](double v) { return int(std::nearbyint(v)); };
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
    double p = t0, s = step;
    for (int i = 0; i < count; ++i) {
        out.push_back(p);
        p += s;
        if (p < 0 || p > bound)
            s = -s;
    }
    return out;
}

void cSurfaceClips::DrawAllClipsHVTwist(const ContextPtr& cc, double t0, int rid) const
{
    if (!cc)
        return;
    const double bound = rid == 1 ? 636.282 : 6.282;
    std::vector<double> phases = twistPhases(t0, 0.006, bound, clipSrfsCount());
    cairo_t* cr = cc->cr();
    for (qint32 k = 0; k < clipSrfsCount(); ++k) {
        const ClipInfo& c = clipList[size_t(k)];
        if (!c.srf)
            continue;
        QPoint d = twistOffset(rid, phases[size_t(k)]);
        cairo_save(cr);
        cairo_set_source_surface(cr, c.srf->surface(), c.x + d.x(), c.y + d.y());
        cairo_rectangle(cr, c.x + d.x(), c.y + d.y(), c.w, c.h);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}
