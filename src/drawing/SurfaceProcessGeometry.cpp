// The pixel engine's filters that move pixels or their channels: the half turn, the mirrors and the mirrored
// channel, the oil paintings' shifts, the diffusion and the wave.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/SurfaceDiffusion.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

using namespace coffrel::spx;

bool cSurfaceProcess::FastRot(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    forBands(H / 2, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* top = b.wrow(y);
            uint32_t* bot = b.wrow(H - 1 - y);
            for (int x = 0; x < W; ++x)
                std::swap(top[x], bot[W - 1 - x]);
        }
    });
    if (H % 2)
        std::reverse(b.wrow(H / 2), b.wrow(H / 2) + W);
    return true;
}

bool cSurfaceProcess::MirrorImage(const SurfacePtr& tsrf, bool MirrorAxisX, bool MirrorAxisY)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    if (!MirrorAxisX && !MirrorAxisY)
        return false;
    const int W = b.w(), H = b.h();
    std::vector<uint32_t> buf(size_t(W) * H);
    for (int y = 0; y < H; ++y) {
        const uint32_t* src = b.wrow(MirrorAxisY ? H - 1 - y : y);
        uint32_t* dst = &buf[size_t(W) * y];
        if (MirrorAxisX)
            std::reverse_copy(src, src + W, dst);
        else
            std::copy(src, src + W, dst);
    }
    for (int y = 0; y < H; ++y)
        std::memcpy(b.wrow(y), &buf[size_t(W) * y], 4 * size_t(W));
    return true;
}

namespace {
// left[x] and right[n - 1 - x] trade the bits of m where left[x]'s alpha is not 0, for x < n.
COFFREL_PIXEL_LOOP void shadowSwaps(uint32_t* __restrict left, uint32_t* __restrict right, int n, uint32_t m)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t l = left[x], r = right[n - 1 - x];
        const uint32_t d = (l ^ r) & ((l >> 24) != 0 ? m : 0u);
        left[x] = l ^ d;
        right[n - 1 - x] = r ^ d;
    }
}
}  // namespace

void cSurfaceProcess::sub_影子(const SurfacePtr& tsrf, int32_t kc)
{
    if (kc < 0 || kc > 3)
        return;
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    // Every row within itself, made straight and premultiplied again around its swaps while it is in the cache.
    // Pixel x trades channel kc with pixel W - 1 - x where its own alpha is not 0; the pairs are distinct (the
    // middle pixel of an odd row would trade with itself).
    const uint32_t m = 0xFFu << (8 * kc);
    const int half = W / 2;
    forBands(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            StraightRows straight(b, y, y + 1);
            shadowSwaps(b.wrow(y), b.wrow(y) + (W - half), half, m);
        }
    });
}

void cSurfaceProcess::sub_影子2(const SurfacePtr& tsrf, int32_t kc)
{
    if (kc < 0 || kc > 3)
        return;
    Bound b(tsrf);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    std::vector<uint8_t> row(4 * size_t(W));
    for (int y = 0; y < H; ++y) {
        std::memcpy(row.data(), b.row(y), row.size());
        for (int x = 0; x < W; ++x)
            b.at(x, y, kc) = row[4 * (W - 1 - x) + kc];
    }
}

void cSurfaceProcess::sub_油画滤镜(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    for (int x = 1; x <= W - 3; ++x)
        for (int y = 1; y <= H - 3; ++y) {
            const int dx = static_cast<int>(nearest(3.0 * rnd() - 1.0));
            const int dy = static_cast<int>(nearest(3.0 * rnd() - 1.0));
            b.wrow(y)[x] = b.wrow(y + dy)[x + dx];
        }
}

void cSurfaceProcess::sub_油画滤镜2(const SurfacePtr& tsrf, int32_t st)
{
    if (st < 2)
        return;  // the cell walk could not advance
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h(), h = st / 2;
    if (H - st < 0)
        return;
    // Every row moves within itself: the cell rows run in bands.
    forBands((H - st) / st + 1,
             [&](int c0, int c1) {
                 for (int d = c0 * st; d < c1 * st; d += st)
                     for (int e = h; e <= W - 1 - st; e += st)
                         for (int i = 0; i < h; ++i)
                             std::memmove(b.wrow(d + i) + e, b.wrow(d + i) + e - h, 4 * size_t(h));
             },
             2);
}

bool cSurfaceProcess::Diffuse(const SurfacePtr& tsrf, int16_t Factor)
{
    // Each pixel takes one at most Factor to its right and below: one not yet rewritten, so the picture as it was.
    if (Factor >= 0)
        return diffuseForward(rawOf(tsrf), Factor);
    Bound b(tsrf);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    // Offsets up and left read pixels already moved: one pass in order.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &b.at(x, y, 0);
            if (p[3] == 0)
                continue;
            int64_t dx = nearest(double(rnd()) * Factor);
            int64_t dy = nearest(double(rnd()) * Factor);
            if (x + dx < 1 || x + dx > W - 1)
                dx = 0;
            if (y + dy < 1 || y + dy > H - 1)
                dy = 0;
            const uint8_t* q = &b.at(int(x + dx), int(y + dy), 0);
            p[0] = q[0], p[1] = q[1], p[2] = q[2];
        }
    return true;
}

bool cSurfaceProcess::EffectX(const SurfacePtr& tsrf, int16_t Strength, float& Wave, int16_t Eff)
{
    Wave = Wave / 10.0f;
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    if (W == 0)
        return true;
    const int last = 4 * W - 1;
    const float wave = Wave;
    // Every row moves within itself; the shift of a row depends on the row alone. A row with transparency goes
    // straight and back around it.
    forBands(H, [&](int y0, int y1) {
        std::vector<uint32_t> buf(static_cast<size_t>(W));
        for (int y = y0; y < y1; ++y) {
            uint32_t* const row = b.wrow(y);
            const bool opaque = rowOpaque(row, W);
            if (!opaque)
                straightRow(row, buf.data(), W);
            const float a = static_cast<float>(double(wave) * y / 180.0 * 3.14);
            float d = 0.0f;
            if (Eff == 0)
                d = static_cast<float>(std::cos(double(a)) * Strength);
            if (Eff == 1)
                d = static_cast<float>(std::abs(std::cos(double(a)) * Strength));
            uint8_t* p = reinterpret_cast<uint8_t*>(opaque ? row : buf.data());
            const uint8_t* src = d >= 0 ? p : p + 4 * (W - 1);
            const uint8_t sb = src[0], sg = src[1], sr = src[2];
            for (int x = 0; x < W; ++x)
                p[4 * x] = sb, p[4 * x + 1] = sg, p[4 * x + 2] = sr;
            // Byte i reads byte nearest(d + i): d + i is exact, so that is i moved by nearest(d), or, where d lies
            // halfway between two whole numbers, by the one that makes the sum even: one move for the even bytes
            // (blue, red) and one for the odd (green).
            const int sEven = int(nearest(double(d))), sOdd = int(nearest(double(d) + 1.0)) - 1;
            const int s2 = sEven, s1 = sOdd, s0 = sEven;
            // Pixels whose reads all fall inside the row: x in [lo, hi).
            const int lo = std::min(W, std::max(0, (-std::min({s0, s1 + 1, s2 + 2}) + 3) / 4));
            const int room = last - std::max({s0, s1 + 1, s2 + 2});
            const int hi = room < 0 ? lo : std::max(lo, std::min(W, room / 4 + 1));
            auto edge = [p, last, s0, s1, s2](int x) {
                const int i = 4 * x;
                if (i + 2 + s2 >= 0 && i + 2 + s2 <= last)
                    p[i + 2] = p[i + 2 + s2];
                if (i + 1 + s1 >= 0 && i + 1 + s1 <= last)
                    p[i + 1] = p[i + 1 + s1];
                if (i + s0 >= 0 && i + s0 <= last)
                    p[i] = p[i + s0];
            };
            for (int x = 0; x < lo; ++x)
                edge(x);
            for (int x = lo; x < hi; ++x) {
                uint8_t* q = p + 4 * x;
                q[2] = q[2 + s2];
                q[1] = q[1 + s1];
                q[0] = q[s0];
            }
            for (int x = hi; x < W; ++x)
                edge(x);
            if (!opaque)
                premulRow(buf.data(), row, W);
        }
    });
    return true;
}
