// The pixel engine's neighbourhood filters: blurs and means, relief, edges and contours, and the pencil and
// woodcut sketches. Each works in place on straight colour bytes in the order its rule states, so rules that read
// neighbours already rewritten in the same pass give their own results.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "drawing/SurfaceLimit.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/StraightWavefront.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

using namespace coffrel::spx;

namespace {
inline int lum6(const uint8_t* p)
{
    return static_cast<int>(nearest(0.6 * p[1] + 0.3 * p[2] + 0.1 * p[0]));
}
inline int clampI(int64_t v)
{
    return v > 255 ? 255 : (v <= 0 ? 0 : static_cast<int>(v));
}
// The byte pattern of a row of pixels, repeated for a block of 16 pixels: a row's bytes then go through one loop of
// whole blocks the compiler vectorises, every byte with its channel's constants.
constexpr int kBlockBytes = 64;
struct ChannelPattern {
    int32_t off[kBlockBytes];
    int32_t use[kBlockBytes];  // 1: the channel is rewritten, 0: kept
    ChannelPattern(const int o[3], const bool u[3])
    {
        for (int i = 0; i < kBlockBytes; ++i) {
            const int k = i & 3;
            off[i] = k < 3 ? o[k] : 0;
            use[i] = k < 3 && u[k] ? 1 : 0;
        }
    }
};

// No pixel of [0, n) is transparent.
inline bool noneTransparent(const uint8_t* p, int n)
{
    bool none = true;
    for (int x = 0; x < n; ++x)
        none &= p[4 * x + 3] != 0;
    return none;
}

// A stretch of len pixels from p of a wavefront rule where colour byte c of a pixel becomes finish(part, left, k):
// part = partial(q, k), worked out for a piece of the row at once from the bytes of q's neighbourhood other than
// the left neighbour (above: rewritten; right and below: as they were, since the piece is written only after), and
// left, the rewritten byte to its left, carried in a register. With skipTransparent, pixels of alpha 0 stay.
template <class Partial, class Finish>
COFFREL_PIXEL_LOOP inline void leftChainStretch(uint8_t* p, int len, bool skipTransparent, const Partial& partial,
                                                const Finish& finish)
{
    constexpr int kPiece = 256;
    int32_t part[4 * kPiece];
    int l0 = p[-4], l1 = p[-3], l2 = p[-2];
    for (int x0 = 0; x0 < len; x0 += kPiece) {
        const int m = std::min(kPiece, len - x0);
        uint8_t* q = p + 4 * x0;
        for (int i = 0; i < 4 * m; ++i)
            part[i] = partial(q + i, i & 3);
        for (int x = 0; x < m; ++x) {
            uint8_t* r = q + 4 * x;
            if (skipTransparent && r[3] == 0) {
                l0 = r[0], l1 = r[1], l2 = r[2];
                continue;
            }
            l0 = finish(part[4 * x], l0, 0);
            l1 = finish(part[4 * x + 1], l1, 1);
            l2 = finish(part[4 * x + 2], l2, 2);
            r[0] = static_cast<uint8_t>(l0), r[1] = static_cast<uint8_t>(l1), r[2] = static_cast<uint8_t>(l2);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Blurs and means

namespace {
// len pixels from p of the neighbour blend: every byte becomes (above + below + left + right) / 4, the byte above
// and the left one rewritten. The sum of the other three is made for a piece of the row at once (the piece is
// written only after, so the right neighbour is read as it was); the left byte is carried in a register, so the
// chain from one pixel to the next is an add and a shift.
COFFREL_PIXEL_LOOP void blendStretch(uint8_t* p, ptrdiff_t s, int len)
{
    constexpr int kPiece = 256;
    int32_t part[4 * kPiece];
    int32_t l0 = p[-4], l1 = p[-3], l2 = p[-2], l3 = p[-1];
    for (int x0 = 0; x0 < len; x0 += kPiece) {
        const int m = 4 * std::min(kPiece, len - x0);
        uint8_t* q = p + 4 * x0;
        for (int i = 0; i < m; ++i)
            part[i] = int32_t(q[i - s]) + int32_t(q[i + s]) + int32_t(q[i + 4]);
        for (int i = 0; i < m; i += 4) {
            l0 = (part[i] + l0) >> 2, l1 = (part[i + 1] + l1) >> 2;
            l2 = (part[i + 2] + l2) >> 2, l3 = (part[i + 3] + l3) >> 2;
            q[i] = uint8_t(l0), q[i + 1] = uint8_t(l1), q[i + 2] = uint8_t(l2), q[i + 3] = uint8_t(l3);
        }
    }
}
}  // namespace

void cSurfaceProcess::sub_中和(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    const int st = b.stride();
    // Each pixel reads its upper and left neighbours rewritten and the others as they were, walking down the
    // columns; walking along the rows reads the same.
    forStraightWavefront(b, [&b, st](int r, int c0, int c1) { blendStretch(b.row(r + 1) + 4 * (c0 + 1), st, c1 - c0); });
}

void cSurfaceProcess::srf柔化(SurfacePtr& srcsrf)
{
    Bound probe(srcsrf, false);
    if (!probe)
        return;
    const int W = probe.w(), H = probe.h();
    probe.release();
    SurfacePtr softSrf = adoptSurface(coffrel::allocateImageSurface(W, H));
    SurfacePtr outSrf = adoptSurface(coffrel::allocateImageSurface(W, H));
    if (!softSrf || !outSrf)
        return;
    cairo_surface_t* src = srcsrf->surface();
    cairo_surface_t* soft = softSrf->surface();
    cairo_t* cc = cairo_create(soft);
    for (int off : {-2, 0, 2}) {
        cairo_set_source_surface(cc, src, off, off);
        cairo_paint_with_alpha(cc, 0.8);
    }
    cairo_destroy(cc);
    // The picture in full, the soft copy over it at half opacity, then every second pixel of every second
    // row taken from the soft copy.
    cc = cairo_create(outSrf->surface());
    cairo_set_source_surface(cc, src, 0, 0);
    cairo_paint(cc);
    cairo_set_source_surface(cc, soft, 0, 0);
    cairo_paint_with_alpha(cc, 0.5);
    cairo_destroy(cc);
    {
        Bound o(outSrf, false), sb(softSrf, false);
        if (o && sb)
            for (int y = 0; y < H - 2; y += 2)
                for (int x = 0; x < W - 2; x += 2)
                    o.wrow(y)[x] = sb.wrow(y)[x];
    }
    srcsrf = std::move(outSrf);
}

namespace {
// Bytes [0, bytes) of a row of the 3 x 3 mean where no pixel is transparent: every colour byte becomes the ninth of
// the sum of its channel over the pixel and its eight neighbours (rows r0, r1 and r2 as they were), alpha stays.
COFFREL_PIXEL_LOOP void meanBytes(uint8_t* __restrict out, const uint8_t* __restrict r0, const uint8_t* __restrict r1,
                                  const uint8_t* __restrict r2, int bytes)
{
    int i = 0;
    auto mean = [&](int at) {
        const uint32_t s = uint32_t(r0[at - 4]) + r0[at] + r0[at + 4] + r1[at - 4] + r1[at] + r1[at + 4] + r2[at - 4] +
                           r2[at] + r2[at + 4];
        return static_cast<uint8_t>(s / 9);
    };
    for (; i + kBlockBytes <= bytes; i += kBlockBytes)
        for (int j = 0; j < kBlockBytes; ++j) {
            const uint8_t m = mean(i + j);
            out[i + j] = (j & 3) == 3 ? r1[i + j] : m;
        }
    for (; i < bytes; ++i)
        out[i] = (i & 3) == 3 ? r1[i] : mean(i);
}
}  // namespace

void cSurfaceProcess::sub_柔化(const SurfacePtr& tsrf)
{
    Bound b(tsrf);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    if (W < 5 || H < 5)
        return;
    // The rule reads the picture as it was. Rows run in bands; the two rows at each band edge (the last of
    // one band, the first of the next) are kept first, since a neighbouring band rewrites them.
    const size_t rowBytes = 4 * size_t(W);
    const int per = bandHeight(H, 16);
    const int bands = (H + per - 1) / per;
    std::vector<uint8_t> edges(2 * size_t(bands) * rowBytes);
    auto edgeAbove = [&](int k) { return edges.data() + (2 * size_t(k)) * rowBytes; };  // row k * per - 1
    auto edgeAt = [&](int k) { return edges.data() + (2 * size_t(k) + 1) * rowBytes; };  // row k * per
    for (int k = 1; k < bands; ++k) {
        std::memcpy(edgeAbove(k), b.row(k * per - 1), rowBytes);
        std::memcpy(edgeAt(k), b.row(k * per), rowBytes);
    }
    forBandsOf(H, per, [&](int y0, int y1) {
        const int k = y0 / per;
        const int first = std::max(2, y0), last = std::min(H - 3, y1 - 1);
        if (first > last)
            return;
        // Rows y - 1 and y as they were before being written; row y + 1 is still unwritten, or kept.
        std::vector<uint8_t> keep(2 * rowBytes);
        uint8_t* prev = keep.data();
        uint8_t* cur = prev + rowBytes;
        std::memcpy(prev, first - 1 < y0 ? edgeAbove(k) : b.row(first - 1), rowBytes);
        for (int y = first; y <= last; ++y) {
            std::memcpy(cur, b.row(y), rowBytes);
            const uint8_t* r0 = prev;
            const uint8_t* r1 = cur;
            const uint8_t* r2 = y + 1 == y1 ? edgeAt(k + 1) : b.row(y + 1);
            uint8_t* out = b.row(y);
            if (noneTransparent(r1 + 8, W - 4)) {
                meanBytes(out + 8, r0 + 8, r1 + 8, r2 + 8, 4 * (W - 4));
                std::swap(prev, cur);
                continue;
            }
            for (int x = 2; x <= W - 3; ++x) {
                const int o = 4 * x;
                if (r1[o + 3] == 0)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    const int i = o + c;
                    const int s =
                        r0[i - 4] + r0[i] + r0[i + 4] + r1[i - 4] + r1[i] + r1[i + 4] + r2[i - 4] + r2[i] + r2[i + 4];
                    out[i] = static_cast<uint8_t>(s / 9);
                }
            }
            std::swap(prev, cur);
        }
    });
}

namespace {
// len pixels from p of the blur: each colour byte c becomes nearest((c dc + s) dn), s the sum of the bytes at the
// given offsets (none of them the left neighbour) and, left times, of the byte to its left as just rewritten.
// c dc and every sum are exact in doubles, so adding the left neighbour last gives the same value.
COFFREL_PIXEL_LOOP void blurStretch(uint8_t* p, const ptrdiff_t* offs, int n, int left, int len, double dc,
                                     double dn)
{
    constexpr int kPiece = 256;
    constexpr double kShift = 6755399441055744.0;  // nearest() for these small values: see SurfaceProcessPixels.h
    auto toByte = [](double v) {
        const int t = int((v + kShift) - kShift);
        return static_cast<uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t));
    };
    int32_t sum[4 * kPiece];
    double part[4 * kPiece];
    uint8_t out[4 * kPiece];
    for (int x0 = 0; x0 < len; x0 += kPiece) {
        const int m = 4 * std::min(kPiece, len - x0);
        uint8_t* q = p + 4 * x0;
        for (int i = 0; i < m; ++i)
            sum[i] = 0;
        for (int j = 0; j < n; ++j) {
            const uint8_t* src = q + offs[j];
            for (int i = 0; i < m; ++i)
                sum[i] += src[i];
        }
        if (left == 0) {
            for (int i = 0; i < m; ++i)
                out[i] = toByte((double(q[i]) * dc + double(sum[i])) * dn);
            for (int i = 0; i < m; ++i)
                q[i] = (i & 3) == 3 ? q[i] : out[i];
            continue;
        }
        for (int i = 0; i < m; ++i)
            part[i] = double(q[i]) * dc + double(sum[i]);
        // The left neighbours' results stay in registers, rounded as doubles, from one pixel to the next: the chain
        // from one pixel to the next is an add, a multiply and the rounding. No clamp is needed there: the weights
        // (c, and 1 for each of the n neighbours) make a mean of bytes, at most 255 (dc + n) dn, which the float
        // rounding of dn keeps below 255.5, and never below 0 (Strength is at most 100).
        double l0 = q[-4], l1 = q[-3], l2 = q[-2];
        auto chain = [&](auto next) {
            for (int i = 0; i < m; i += 4) {
                l0 = next(part[i], l0);
                l1 = next(part[i + 1], l1);
                l2 = next(part[i + 2], l2);
                q[i] = static_cast<uint8_t>(l0), q[i + 1] = static_cast<uint8_t>(l1);
                q[i + 2] = static_cast<uint8_t>(l2);
            }
        };
        if (left == 1) {
            chain([dn](double partial, double l) { return ((partial + l) * dn + kShift) - kShift; });
        } else {
            const double lw = left;
            chain([lw, dn](double partial, double l) { return ((partial + lw * l) * dn + kShift) - kShift; });
        }
    }
}
}  // namespace

void cSurfaceProcess::DynamicBlur(const SurfacePtr& tsrf, uint8_t bFormat, uint8_t Strength)
{
    if (bFormat == 0 || Strength == 0 || Strength > 100)
        return;
    Bound b(tsrf, false);
    if (!b)
        return;
    static const int bits[8] = {5, 6, 7, 3, 4, 0, 1, 2};
    static const int ddx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int ddy[8] = {-1, -1, -1, 0, 0, 0, 1, 1};
    const int stride = b.stride();
    std::vector<ptrdiff_t> offs;
    for (int e = 0; e < 8; ++e)
        if (bFormat & (1 << bits[e]))
            offs.push_back(ptrdiff_t(ddy[e]) * stride + 4 * ddx[e]);
    const int n = static_cast<int>(offs.size());
    const float c = static_cast<float>(2.0 * n - (n / (100.0 / Strength)) * 2.0);
    const float norm = static_cast<float>(1.0 / (double(c) + n));
    const double dc = c, dn = norm;
    // Neighbours above and to the left are read rewritten, the others as they were: the left neighbour (which two
    // of the pattern's bits name) is added pixel by pixel, the other neighbours for a stretch of the row at once.
    std::vector<ptrdiff_t> others;
    int left = 0;
    for (ptrdiff_t o : offs) {
        if (o == -4)
            ++left;
        else
            others.push_back(o);
    }
    const int m = static_cast<int>(others.size());
    forStraightWavefront(b, [&b, &others, m, left, dc, dn](int r, int c0, int c1) {
        blurStretch(b.row(r + 1) + 4 * (c0 + 1), others.data(), m, left, c1 - c0, dc, dn);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Relief, edges and contours

void cSurfaceProcess::sub_浮雕(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    // A pixel reads the one below to its right, not yet rewritten in the rule's column order nor in row order.
    forStraightBandsReadingBelow(b, H - 1, [&b, W](int y, const uint8_t* below) {
        const int w = W;
        uint8_t* __restrict p = b.row(y);
        const uint8_t* __restrict q = below + 4;
        // abs(...) lies in [0, 383]: mod 255 is taking 255 away once where it is 255 or more.
        for (int x = 0; x <= w - 2; ++x, p += 4, q += 4)
            for (int k = 0; k < 3; ++k) {
                const int v = std::abs(p[k] + 128 - q[k]);
                p[k] = static_cast<uint8_t>(v >= 255 ? v - 255 : v);
            }
    });
}

namespace {
// Bytes [0, bytes) of a row where every byte of a used channel, c, becomes rule(c, below, off): below is the same
// byte of the pixel below right, off its channel's offset; alpha and the unused channels stay. q (the row below, one
// pixel on) is another row. The rule is worked out for every byte and then picked, and written with picks itself (no
// std::clamp, no std::abs), so the whole blocks vectorise.
template <class Rule>
COFFREL_PIXEL_LOOP inline void belowRightBytes(uint8_t* __restrict p, const uint8_t* __restrict q, int bytes,
                                               const ChannelPattern& pat, const Rule& rule)
{
    int i = 0;
    for (; i + kBlockBytes <= bytes; i += kBlockBytes)
        for (int j = 0; j < kBlockBytes; ++j) {
            const int32_t c = p[i + j];
            const int32_t v = rule(c, int32_t(q[i + j]), pat.off[j]);
            p[i + j] = static_cast<uint8_t>(pat.use[j] ? v : c);
        }
    for (int j = 0; i < bytes; ++i, ++j) {
        const int32_t c = p[i];
        const int32_t v = rule(c, int32_t(q[i]), pat.off[j]);
        p[i] = static_cast<uint8_t>(pat.use[j] ? v : c);
    }
}

// The emboss: clamp(c + factor - c below right).
constexpr auto embossByte = [](int32_t c, int32_t below, int32_t factor) {
    const int32_t v = c + factor - below;
    return v > 255 ? 255 : (v < 0 ? 0 : v);
};

// The engrave: min(255, abs(c below right + off - c)).
constexpr auto engraveByte = [](int32_t c, int32_t below, int32_t off) {
    int32_t v = below + off - c;
    v = v < 0 ? -v : v;
    return v > 255 ? 255 : v;
};
}  // namespace

bool cSurfaceProcess::MakeEmboss(const SurfacePtr& tsrf, int32_t embFactor, bool Extended, int32_t& useGreyscale)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h(), d = Extended ? 1 : 0;
    const int grey = useGreyscale;
    // A pixel reads the next one of its own row or of the row below, neither rewritten yet.
    const bool plusFactor[3] = {true, true, true};
    const int factors[3] = {embFactor, embFactor, embFactor};
    const ChannelPattern pattern(factors, plusFactor);
    forStraightBandsReadingBelow(b, H - d, [&](int y, const uint8_t* below) {
        const uint8_t* qrow = d ? below : b.row(y);
        if (d && grey == 0 && W >= 2 && embFactor > -(1 << 20) && embFactor < (1 << 20)) {
            belowRightBytes(b.row(y), qrow + 4, 4 * (W - 1), pattern, embossByte);
            return;
        }
        for (int x = 0; x <= W - 2; ++x) {
            uint8_t* p = b.row(y) + 4 * x;
            const uint8_t* q = qrow + 4 * (x + 1);
            const int useGreyscale = grey;
            if (useGreyscale == 0) {
                p[2] = clampI(int64_t(p[2]) + embFactor - q[2]);
                p[1] = clampI(int64_t(p[1]) + embFactor - q[1]);
                p[0] = clampI(int64_t(p[0]) + embFactor - q[0]);
            } else if (useGreyscale == -1) {
                const int r = clampI(int64_t(p[2]) + embFactor - q[2]);
                const int g = clampI(int64_t(p[1]) + embFactor - q[1]);
                const int bl = clampI(int64_t(p[0]) + embFactor - q[0]);
                p[0] = p[1] = p[2] = static_cast<uint8_t>((r + g + bl) / 3);
            }
        }
    });
    return true;
}

bool cSurfaceProcess::EdgeEnhance(const SurfacePtr& tsrf, int32_t Factor)
{
    if (Factor == -1)
        return false;  // the rule divides by Factor + 1
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int st = b.stride();
    const int64_t f9 = int64_t(Factor) + 9, f1 = int64_t(Factor) + 1;
    // Neighbours above and to the left are read rewritten, the others as they were.
    // (f9 c - s) / f1 for every colour c and neighbour sum s (at most 8 x 255), from a table.
    const int64_t lowest = std::min<int64_t>(0, f9 * 255) - 8 * 255, highest = std::max<int64_t>(0, f9 * 255);
    std::vector<uint8_t> scaled;
    if (highest - lowest < (int64_t(1) << 20)) {
        scaled.resize(size_t(highest - lowest + 1));
        for (int64_t n = lowest; n <= highest; ++n)
            scaled[size_t(n - lowest)] = static_cast<uint8_t>(clampI(n / f1));
    }
    forStraightWavefront(b, [&b, &scaled, st, f9, f1, lowest](int r, int c0, int c1) {
        const ptrdiff_t S = st;
        const int64_t m = f9, d = f1, lo = lowest;
        const uint8_t* const t = scaled.empty() ? nullptr : scaled.data();
        uint8_t* p = b.row(r + 1) + 4 * (c0 + 1);
        if (t) {
            // The table's index f9 c - s - lowest, the left neighbour taken away last.
            const int32_t mi = int32_t(m), loi = int32_t(lo);
            leftChainStretch(
                p, c1 - c0, true,
                [S, mi, loi](const uint8_t* q, int) {
                    return mi * q[0] - (q[-S - 4] + q[-S] + q[-S + 4] + q[4] + q[S - 4] + q[S] + q[S + 4]) - loi;
                },
                [t](int32_t part, int left, int) { return int(t[part - left]); });
            return;
        }
        for (int x = c0; x < c1; ++x, p += 4) {
            if (p[3] == 0)
                continue;
            int v[3];
            for (int k = 0; k < 3; ++k) {
                const int s = p[k - S - 4] + p[k - S] + p[k - S + 4] + p[k - 4] + p[k + 4] + p[k + S - 4] +
                              p[k + S] + p[k + S + 4];
                v[k] = t ? t[m * p[k] - s - lo] : clampI((m * p[k] - s) / d);
            }
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(v[k]);
        }
    });
    return true;
}

bool cSurfaceProcess::Relief(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int st = b.stride();
    // Neighbours above and to the left are read rewritten, the others as they were.
    forStraightWavefront(b, [&b, st](int r, int c0, int c1) {
        const ptrdiff_t s = st;
        leftChainStretch(
            b.row(r + 1) + 4 * (c0 + 1), c1 - c0, true,
            [s](const uint8_t* q, int) { return 2 * q[-s - 4] + q[-s] - q[s] - q[4] - 2 * q[s + 4] + q[0]; },
            [](int32_t part, int left, int) { return clampI((part + left) / 2 + 50); });
    });
    return true;
}

namespace {
// Engrave-type rule over rows 0 to H - 2 and columns 0 to W - 2: channel k becomes
// clamp(abs(c(x + 1, y + 1) + off[k] - c(x, y))) where use[k] is set.
bool engraveRule(const SurfacePtr& s, const bool use[3], const int off[3])
{
    Bound b(s, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    const bool u0 = use[0], u1 = use[1], u2 = use[2];
    const int o0 = off[0], o1 = off[1], o2 = off[2];
    const ChannelPattern pattern(off, use);
    forStraightBandsReadingBelow(b, H - 1, [&b, &pattern, W, u0, u1, u2, o0, o1, o2](int y, const uint8_t* below) {
        const int w = W;
        const bool us[3] = {u0, u1, u2};
        const int os[3] = {o0, o1, o2};
        uint8_t* __restrict p = b.row(y);
        const uint8_t* __restrict q = below + 4;
        if (w >= 2 && noneTransparent(p, w - 1)) {
            belowRightBytes(p, q, 4 * (w - 1), pattern, engraveByte);
            return;
        }
        if (w >= 2) {
            // Every pixel reads only itself and the row below: the byte loop over the whole row, then the pixels of
            // alpha 0 put back as they were.
            thread_local std::vector<uint32_t> kept;
            kept.assign(reinterpret_cast<const uint32_t*>(p), reinterpret_cast<const uint32_t*>(p) + (w - 1));
            belowRightBytes(p, q, 4 * (w - 1), pattern, engraveByte);
            uint32_t* words = reinterpret_cast<uint32_t*>(p);
            for (int x = 0; x < w - 1; ++x)
                words[x] = (kept[size_t(x)] >> 24) == 0 ? kept[size_t(x)] : words[x];
            return;
        }
        for (int x = 0; x <= w - 2; ++x, p += 4, q += 4) {
            if (p[3] == 0)
                continue;
            for (int k = 0; k < 3; ++k)
                if (us[k])
                    p[k] = static_cast<uint8_t>(clampI(std::abs(q[k] + os[k] - p[k])));
        }
    });
    return true;
}
}  // namespace

bool cSurfaceProcess::Engrave(const SurfacePtr& tsrf)
{
    const bool u[3] = {true, true, true};
    const int o[3] = {128, 128, 128};
    return engraveRule(tsrf, u, o);
}

bool cSurfaceProcess::Emboss(const SurfacePtr& tsrf, int16_t eB, int16_t eG, int16_t eR)
{
    const bool u[3] = {true, true, true};
    const int o[3] = {eB, eG, eR};
    return engraveRule(tsrf, u, o);
}

bool cSurfaceProcess::Contour(const SurfacePtr& tsrf, int32_t Col)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int tint[3] = {(Col >> 16) & 255, (Col >> 8) & 255, Col % 256};  // B, G, R
    const int st = b.stride();
    // Neighbours above and to the left are read rewritten, the others as they were.
    forStraightWavefront(b, [&b, &tint, st](int r, int c0, int c1) {
        const ptrdiff_t S = st;
        const int t0 = tint[0], t1 = tint[1], t2 = tint[2];
        leftChainStretch(
            b.row(r + 1) + 4 * (c0 + 1), c1 - c0, true,
            [S](const uint8_t* q, int) {
                return 8 * q[0] - (q[-S - 4] + q[-S] + q[-S + 4] + q[4] + q[S - 4] + q[S] + q[S + 4]);
            },
            [t0, t1, t2](int32_t part, int left, int k) {
                return clampI(part - left + (k == 0 ? t0 : (k == 1 ? t1 : t2)));
            });
    });
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Sketches

namespace {
// lum6 of n pixels from p into out, without a branch a pixel: the sums lie in [0, 255], where nearest() is adding
// and taking away 1.5 x 2^52.
COFFREL_PIXEL_LOOP void lumRow(const uint8_t* __restrict p, int* __restrict out, int n)
{
    constexpr double kShift = 6755399441055744.0;
    for (int x = 0; x < n; ++x)
        out[x] = int(((0.6 * p[4 * x + 1] + 0.3 * p[4 * x + 2] + 0.1 * p[4 * x]) + kShift) - kShift);
}
// Pixels [0, n) of a pencil or woodcut row: black where the row's lightness plus the given lightness of the row
// below (none: 0) passes the sensitivity, else white; opaque.
COFFREL_PIXEL_LOOP void sketchRow(uint8_t* __restrict p, const int* __restrict own, const int* __restrict below, int n,
                                  int sens)
{
    for (int x = 0; x < n; ++x) {
        const uint8_t v = (own[x] + (below ? below[x] : 0) > sens) ? 0 : 255;
        p[4 * x] = p[4 * x + 1] = p[4 * x + 2] = v;
        p[4 * x + 3] = 255;
    }
}
}  // namespace

namespace {
// The woodcut reads each pixel alone: every row but the last in bands, each pixel black or white by its own
// lightness, from the straight colours (a row with transparency read through a straight copy); the rows come out
// opaque, so there is nothing to premultiply. The last row keeps its pixels, going straight and back as a binding
// of the straight colours takes it.
void woodcut(const SurfacePtr& tsrf, int32_t sens)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    const Rows rows(b);
    const int W = rows.w, H = rows.h;
    if (W <= 0 || H <= 0)
        return;
    forBands(H - 1, [rows, sens](int y0, int y1) {
        std::vector<uint32_t> straight(static_cast<size_t>(rows.w));
        std::vector<int> own(static_cast<size_t>(rows.w));
        for (int y = y0; y < y1; ++y) {
            uint32_t* const p = rows.wrow(y);
            const uint32_t* from = p;
            if (!rowOpaque(p, rows.w)) {
                straightRow(p, straight.data(), rows.w);
                from = straight.data();
            }
            lumRow(reinterpret_cast<const uint8_t*>(from), own.data(), rows.w);
            sketchRow(reinterpret_cast<uint8_t*>(p), own.data(), nullptr, rows.w, sens);
        }
    });
    uint32_t* const last = rows.wrow(H - 1);
    if (!rowOpaque(last, W)) {
        straightRow(last, last, W);
        premulRow(last, last, W);
    }
}
}  // namespace

void cSurfaceProcess::sub_铅笔画与木雕(const SurfacePtr& tsrf, int32_t Sensitivity, bool qb)
{
    if (!qb) {
        woodcut(tsrf, Sensitivity);
        return;
    }
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    const int lastX = qb ? W - 2 : W - 1;
    // A pixel reads the one below to its right, not yet rewritten in the rule's column order nor in row order.
    forStraightBandsReadingBelow(b, H - 1, [&b, W, lastX, qb, Sensitivity](int y, const uint8_t* below) {
        const int n = lastX + 1;
        if (n <= 0)
            return;
        thread_local std::vector<int> own, under;
        own.resize(size_t(W));
        under.resize(size_t(W));
        uint8_t* p = b.row(y);
        lumRow(p, own.data(), n);
        const bool both = qb && below;
        if (both)
            lumRow(below + 4, under.data(), n);
        sketchRow(p, own.data(), both ? under.data() : nullptr, n, Sensitivity);
    });
}
