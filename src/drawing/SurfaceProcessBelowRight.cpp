// The pixel engine's rules where a pixel reads only itself and its lower-right neighbour as it was: sharpen and
// the one-channel-kept engraves. They run a row at a time on straight colours, each translucent row converted
// straight and back inside the row pass.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

using namespace coffrel::spx;

namespace {
// Rows 0 to H - 2, columns 0 to W - 2: rule(out, own, below, n) writes out[x] from the straight word own[x] and the
// straight word below[x] of the pixel below to the right as it was, alpha kept, for x in [0, n); out may be own.
// Every other pixel keeps its colours. A translucent row goes straight and back as a whole (its last pixel too),
// and the last row, which the rule leaves, still goes straight and back: storing colours above their alpha does not
// survive the trip, and the results keep what the trip gives. A transparent pixel comes out 0 whatever the rule
// makes of it, so the rule needs no test a pixel.
template <class Rule>
bool belowRightRule(const SurfacePtr& tsrf, Rule rule)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const Rows rows(b);
    const int W = rows.w, H = rows.h;
    if (W <= 0 || H <= 0)
        return true;
    const int ruled = H - 1;
    if (ruled > 0) {
        // Each row reads the row below as it was; the first row of every band is kept before the bands start.
        const int per = bandHeight(ruled, 16);
        const int bands = (ruled + per - 1) / per;
        std::vector<uint32_t> kept(size_t(bands) * size_t(W));
        for (int k = 1; k < bands; ++k)
            std::memcpy(kept.data() + size_t(k) * W, rows.wrow(k * per), 4 * size_t(W));
        forBandsOf(ruled, per, [rows, ruled, per, &kept, &rule](int y0, int y1) {
            const int w = rows.w;
            std::vector<uint32_t> bufA(static_cast<size_t>(w)), bufB(static_cast<size_t>(w));
            uint32_t* ownBuf = bufA.data();
            uint32_t* nextBuf = bufB.data();
            // The straight form of each row is made once: as the row below of one row, then as the next row itself.
            const uint32_t* own = rows.wrow(y0);
            bool ownOpaque = rowOpaque(own, w);
            if (!ownOpaque) {
                straightRow(own, ownBuf, w);
                own = ownBuf;
            }
            for (int y = y0; y < y1; ++y) {
                uint32_t* const p = rows.wrow(y);
                const uint32_t* const raw =
                    y + 1 == y1 && y1 < ruled ? kept.data() + size_t(y1 / per) * size_t(w) : rows.wrow(y + 1);
                const bool belowOpaque = rowOpaque(raw, w);
                const uint32_t* below = raw;
                if (!belowOpaque) {
                    straightRow(raw, nextBuf, w);
                    below = nextBuf;
                }
                rule(p, own, below + 1, w - 1);
                if (!ownOpaque) {
                    p[w - 1] = own[w - 1];
                    premulRow(p, p, w);
                }
                if (below == nextBuf) {
                    std::swap(ownBuf, nextBuf);
                    own = ownBuf;
                } else {
                    own = raw;
                }
                ownOpaque = belowOpaque;
            }
        });
    }
    uint32_t* const last = rows.wrow(H - 1);
    if (!rowOpaque(last, W)) {
        straightRow(last, last, W);
        premulRow(last, last, W);
    }
    return true;
}

// Sharpen: every colour c becomes clamp(2 c - c below right).
COFFREL_PIXEL_LOOP void sharpenRow(uint32_t* out, const uint32_t* own, const uint32_t* __restrict below, int n)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t o = own[x], q = below[x];
        auto ch = [o, q](int s) {
            const int v = 2 * int((o >> s) & 255) - int((q >> s) & 255);
            return uint32_t(std::clamp(v, 0, 255)) << s;
        };
        out[x] = (o & 0xFF000000u) | ch(16) | ch(8) | ch(0);
    }
}

// Engrave with one channel kept (Kept: 0 blue, 1 green, 2 red): every other colour c becomes
// min(255, abs(c below right + 128 - c)).
template <int Kept>
COFFREL_PIXEL_LOOP void engraveKeepingRow(uint32_t* out, const uint32_t* own, const uint32_t* __restrict below, int n)
{
    constexpr int keptShift = 8 * Kept;
    for (int x = 0; x < n; ++x) {
        const uint32_t o = own[x], q = below[x];
        auto ch = [o, q](int s) {
            if (s == keptShift)
                return o & (255u << s);
            const int v = int((q >> s) & 255) + 128 - int((o >> s) & 255);
            return uint32_t(std::min(v < 0 ? -v : v, 255)) << s;
        };
        out[x] = (o & 0xFF000000u) | ch(16) | ch(8) | ch(0);
    }
}
}  // namespace

bool cSurfaceProcess::Sharpen(const SurfacePtr& tsrf)
{
    return belowRightRule(tsrf, sharpenRow);
}

bool cSurfaceProcess::EmbossHB(const SurfacePtr& tsrf)
{
    return belowRightRule(tsrf, engraveKeepingRow<0>);
}

bool cSurfaceProcess::EmbossHG(const SurfacePtr& tsrf)
{
    return belowRightRule(tsrf, engraveKeepingRow<1>);
}

bool cSurfaceProcess::EmbossHR(const SurfacePtr& tsrf)
{
    return belowRightRule(tsrf, engraveKeepingRow<2>);
}
