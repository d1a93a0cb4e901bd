#include "drawing/BorderFades.h"

#include <cmath>

namespace coffrel::fades {

uint32_t scalePixel(uint32_t px, double f)
{
    if (!std::isfinite(f) || f < 0)
        return px;
    uint32_t out = px;
    // Bytes in memory order blue, green, red, alpha.
    for (int shift = 0; shift < 32; shift += 8) {
        double v = std::nearbyint(double((px >> shift) & 255) * f);
        if (v > 255)
            break;
        out = (out & ~(0xFFu << shift)) | (uint32_t(v) << shift);
    }
    unsigned a = out >> 24;
    for (int shift = 0; shift < 24; shift += 8)
        if (((out >> shift) & 255) > a)
            out = (out & ~(0xFFu << shift)) | (a << shift);
    return out;
}

double circleFactor(int x, int y, int W, int H)
{
    double D = std::sqrt(double(W) * W + double(H) * H);
    if (D <= 0)
        return 1;
    double u = (W - 1) - 2.0 * x, v = (H - 1) - 2.0 * y;
    return 1 - 0.7 * std::sqrt(u * u + v * v) / D;
}

bool picBorderCircleHideOut(const SurfacePtr& s)
{
    if (!s || !s->data())
        return false;
    s->flush();
    for (int y = 0; y < s->height(); ++y) {
        uint32_t* row = s->scanLine(y);
        for (int x = 0; x < s->width(); ++x)
            row[x] = scalePixel(row[x], circleFactor(x, y, s->width(), s->height()));
    }
    s->markDirty();
    return true;
}

namespace {
bool bands(const SurfacePtr& s, qint32 bw, qint32 bh, bool rows, bool cols)
{
    if (!s || !s->data())
        return false;
    const int W = s->width(), H = s->height();
    if (bw < 0 || bh < 0 || bw >= 0.8 * W || bh >= 0.8 * H)
        return false;
    s->flush();
    auto scaleRow = [&](int y, double f) {
        uint32_t* row = s->scanLine(y);
        for (int x = 0; x < W; ++x)
            row[x] = scalePixel(row[x], f);
    };
    auto scaleCol = [&](int x, double f) {
        for (int y = 0; y < H; ++y)
            s->scanLine(y)[x] = scalePixel(s->scanLine(y)[x], f);
    };
    bool ok = true;
    if (rows) {
        for (int y = 0; y < bh; ++y)
            scaleRow(y, double(y) / bh);
        if (bh == 0)
            ok = false;  // the far band's first factor would be 0 / 0
        else
            for (int y = H - 1; y >= H - 1 - bh; --y)
                scaleRow(y, double(H - 1 - y) / bh);
    }
    if (ok && cols) {
        for (int x = 0; x < bw; ++x)
            scaleCol(x, double(x) / bw);
        if (bw == 0)
            ok = false;
        else
            for (int x = W - 1; x >= W - 1 - bw; --x)
                scaleCol(x, double(W - 1 - x) / bw);
    }
    s->markDirty();
    return ok;
}
}  // namespace

bool picBorderAreaHideOutA(const SurfacePtr& s, qint32 bw, qint32 bh)
{
    return bands(s, bw, bh, true, true);
}
bool picBorderAreaHideOutX(const SurfacePtr& s, qint32 bw, qint32 bh)
{
    return bands(s, bw, bh, false, true);
}
bool picBorderAreaHideOutY(const SurfacePtr& s, qint32 bw, qint32 bh)
{
    return bands(s, bw, bh, true, false);
}

}  // namespace coffrel::fades
