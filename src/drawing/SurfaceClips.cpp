/*
 * Cuts a surface into a grid of small surfaces, keeps them with their source positions, and writes
 * or paints them back. clipSrf fills clipList and the grid figures; rndClipId comes after it,
 * since it sizes clipOrder from that list, and clipAtPlace resolves a place through both. The
 * static members work on a single rectangle and need no clip list. Most pixel work goes straight
 * to surface memory between a flush and a dirty mark, while the sized assembly and the context
 * fill draw through a context.
 */
#include "drawing/SurfaceClips.h"

#include <cmath>
#include <cstring>
#include <numeric>

#include "common/Random.h"
#include "drawing/ColorPack.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/Premultiply.h"

namespace {
// Nothing is clamped here: both rectangles must lie inside their surfaces, and the memory must not
// overlap because of memcpy. Rows are copied singly since the two strides may differ.
void copyRows(const SurfacePtr& from, qint32 fx, qint32 fy, const SurfacePtr& to, qint32 tx, qint32 ty, qint32 w,
              qint32 h)
{
    // Pending cairo drawing has to reach memory before the rows are read or overwritten.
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
    // Summed in 64 bits so a large uw cannot overflow. On a surface 100 wide, ux 80 with uw 50
    // leaves 20, and ux 120 leaves -20, which ends in null below.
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
    // A negative corner moves to 0 but the size stays: x0 -10 with w0 50 copies columns 0 to 49.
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
    // The word replaces the pixels without blending, so it must already be premultiplied.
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
    srcW = src ? src->width() : 0;
    srcH = src ? src->height() : 0;
    srcSrf = src;
    if (!src || nw <= 0 || nh <= 0) {
        clipCols = clipRows = 0;
        return 0;
    }
    // Rounded up to count a partial last column or row: 250 across at nw 100 gives 3 columns, the
    // last 50 wide.
    clipRows = srcH / nh + (srcH % nh ? 1 : 0);
    clipCols = srcW / nw + (srcW % nw ? 1 : 0);
    clipList.reserve(size_t(clipRows) * size_t(clipCols));
    for (qint32 y = 0; y <= srcH - 1; y += nh) {
        for (qint32 x = 0; x <= srcW - 1; x += nw) {
            // Fresh copies for each cell, because rectSrf shortens them at the edges and the clip
            // stores the shortened size.
            qint32 w = nw, h = nh;
            if (SurfacePtr c = rectSrf(src, x, y, w, h))
                clipList.push_back(ClipInfo{c, x, y, w, h, false});
        }
    }
    return clipSrfsCount();
}

double cSurfaceClips::clipRnd()
{
    return coffrel::appRandom().next();
}

void cSurfaceClips::rndClipId(bool shuffle)
{
    const qint32 n = clipSrfsCount();
    clipOrder.resize(size_t(n));
    std::iota(clipOrder.begin(), clipOrder.end(), 0);
    if (!shuffle)
        return;
    for (qint32 j = 0; j < n; ++j) {
        // With n 4 the product stays below 3 and rounds to 0 to 3, so both ends can be picked.
        // Swapping keeps each index in the list exactly once.
        const qint32 k = qint32(std::nearbyint(clipRnd() * double(n - 1)));
        if (k != j && k >= 0 && k < n)
            std::swap(clipOrder[size_t(j)], clipOrder[size_t(k)]);
    }
}

qint32 cSurfaceClips::clipAtPlace(qint32 rid) const
{
    // clipSrf leaves clipOrder alone, so an order built for an earlier, longer list may still be
    // here; both the place and the index it yields are checked.
    if (rid < 0 || size_t(rid) >= clipOrder.size())
        return -1;
    const qint32 k = clipOrder[size_t(rid)];
    return (k >= 0 && k < clipSrfsCount() && clipList[size_t(k)].srf) ? k : -1;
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
    // A clip that would cross the right or bottom edge is skipped whole, not cut.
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

SurfacePtr cSurfaceClips::assembleClips(qint32 width, qint32 height) const
{
    SurfacePtr out = cCairoSurface::create(width, height);
    if (!out)
        return nullptr;
    ContextPtr cc = out->createContext();
    if (!cc)
        return nullptr;
    for (const ClipInfo& c : clipList)
        paintSurface(cc, c.srf, c.x, c.y, 0, 0);
    cc.reset();
    out->flush();
    return out;
}

void cSurfaceClips::rectSrfFill(const SurfacePtr& dessrf, const ClipInfo& fillSrf, qint32& desX, qint32& desY,
                                qint32 desw, qint32 desh)
{
    // Corrected before the surfaces are checked, so the caller sees the new position even when
    // nothing is copied.
    if (desX < 0)
        desX = 0;
    if (desY < 0)
        desY = 0;
    if (!dessrf || !fillSrf.srf || !dessrf->data() || !fillSrf.srf->data())
        return;
    const SurfacePtr& from = fillSrf.srf;
    qint64 w = desw > 0 ? desw : from->width();
    qint64 h = desh > 0 ? desh : from->height();
    // The smallest of three limits wins: a clip 100 wide, placed at 200 on a surface 250 wide,
    // copies 50 columns.
    w = std::min<qint64>({w, qint64(dessrf->width()) - desX, from->width()});
    h = std::min<qint64>({h, qint64(dessrf->height()) - desY, from->height()});
    if (w <= 0 || h <= 0)
        return;
    copyRows(from, 0, 0, dessrf, desX, desY, qint32(w), qint32(h));
}

void cSurfaceClips::clearRectSrfByID(const SurfacePtr& tsrf, qint32 rid, qint32 bcolor, quint8 Alpha) const
{
    const qint32 k = clipAtPlace(rid);
    if (k < 0)
        return;
    const ClipInfo& c = clipList[size_t(k)];
    clearRectSrf(tsrf, c.x, c.y, c.w, c.h, bcolor, Alpha);
}

void cSurfaceClips::clearRectSrfByID2(const ContextPtr& tCC, qint32 rid, qint32 bcolor, double Alpha) const
{
    const qint32 k = clipAtPlace(rid);
    if (!tCC || k < 0)
        return;
    const ClipInfo& c = clipList[size_t(k)];
    // Drops a path left by earlier drawing, which fill would otherwise paint too.
    tCC->clearPath();
    tCC->rectangle(c.x, c.y, c.w, c.h);
    tCC->setSourceColor(bcolor, std::isfinite(Alpha) ? Alpha : 1.0, 1.0);
    tCC->fill();
}
