// The pixel engine's neighbourhood, relief, texture, dither and tone filters. Each works in place on
// straight colour bytes in the order its rule states, so rules that read neighbours already rewritten in
// the same pass give their own results.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "drawing/SurfaceLimit.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/DrawnRows.h"
#include "drawing/pixels/StraightWavefront.h"
#include "drawing/pixels/SurfaceDiffusion.h"
#include "drawing/pixels/SurfaceProcessPixels.h"
#include "drawing/pixels/ToneRows.h"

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

// Pixels of rows [y0, y1) that are not transparent.
int64_t countVisible(const Bound& b, int y0, int y1)
{
    int64_t n = 0;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* p = b.wrow(y);
        for (int x = 0; x < b.w(); ++x)
            n += (p[x] >> 24) != 0;
    }
    return n;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Artistic filters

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

void cSurfaceProcess::sub_颜色交换(const SurfacePtr& tsrf)
{
    mapPixels(tsrf, true, [](uint32_t w, int, int) { return (w & 0xFFFF0000u) | ((w & 255) << 8) | ((w >> 8) & 255); });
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

namespace {
void fillSquare(const Bound& b, int x, int y, int h, uint32_t colour)
{
    const int x0 = std::max(0, x), x1 = std::min(b.w(), x + h);
    const int y0 = std::max(0, y), y1 = std::min(b.h(), y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
            b.wrow(yy)[xx] = colour;
}
uint32_t argbFromOle(uint8_t alpha, int32_t ole)
{
    return packARGB(alpha, ole & 255, (ole >> 8) & 255, (ole >> 16) & 255);
}
}  // namespace

void cSurfaceProcess::sub_网格(const SurfacePtr& tsrf, int32_t st, int32_t rgbColor, uint8_t Alpha)
{
    if (st < 2)
        return;
    Bound b(tsrf);
    if (!b)
        return;
    const int W = b.w(), H = b.h(), h = st / 2;
    const uint32_t colour = argbFromOle(Alpha, rgbColor);
    for (int d = 0; d <= H - st; d += st)
        for (int e = h; e <= W - 1 - st; e += st)
            fillSquare(b, e, d, h, colour);
}

void cSurfaceProcess::sub_随机网格(const SurfacePtr& tsrf, int32_t st, int32_t rgbColor, uint8_t Alpha)
{
    if (st < 2)
        return;
    Bound b(tsrf);
    if (!b)
        return;
    const int W = b.w(), H = b.h(), h = st / 2;
    const uint32_t colour = Alpha == 0 ? 0u : argbFromOle(Alpha, rgbColor);
    for (int i = 0; i < 800; ++i) {
        const int y = static_cast<int>(nearest((H - st / 2.0 - 1) * double(rnd())));
        const int x = static_cast<int>(nearest(double(rnd()) * (W - st - 1) + st / 2.0));
        fillSquare(b, x, y, h, colour);
    }
}

void cSurfaceProcess::sub_颜色选取(const SurfacePtr& tsrf)
{
    mapPixels(tsrf, false, [](uint32_t w, int, int) -> uint32_t {
        const uint32_t r = (w >> 16) & 255, g = (w >> 8) & 255, bl = w & 255;
        const uint32_t m = g >= bl ? g : bl;
        return r > m ? w : 0u;
    });
}

void cSurfaceProcess::sub_颜色相似(const SurfacePtr& tsrf, uint8_t r, uint8_t g, uint8_t b, int32_t ff)
{
    mapPixels(tsrf, false, [=](uint32_t w, int, int) -> uint32_t {
        const double dr = double(r) - ((w >> 16) & 255), dg = double(g) - ((w >> 8) & 255), db = double(b) - (w & 255);
        const int64_t d = nearest(std::sqrt(dr * dr + dg * dg + db * db));
        return d < ff ? 0u : w;
    });
}

// ---------------------------------------------------------------------------------------------------------
// Neighbourhood filters and geometry

namespace {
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

namespace {
// Bytes [0, bytes) of an emboss row: every colour byte c becomes clamp(c + factor - c below right), alpha stays; q
// (the row below, one pixel on) is another row.
COFFREL_PIXEL_LOOP void embossBytes(uint8_t* __restrict p, const uint8_t* __restrict q, int bytes,
                                    const ChannelPattern& pat)
{
    int i = 0;
    for (; i + kBlockBytes <= bytes; i += kBlockBytes)
        for (int j = 0; j < kBlockBytes; ++j) {
            const int32_t c = p[i + j];
            int32_t v = c + pat.off[j] - int32_t(q[i + j]);
            v = v > 255 ? 255 : (v < 0 ? 0 : v);
            p[i + j] = static_cast<uint8_t>(pat.use[j] ? v : c);
        }
    for (int j = 0; i < bytes; ++i, ++j) {
        const int32_t c = p[i];
        const int32_t v = std::clamp<int32_t>(c + pat.off[j] - int32_t(q[i]), 0, 255);
        p[i] = static_cast<uint8_t>(pat.use[j] ? v : c);
    }
}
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
            embossBytes(b.row(y), qrow + 4, 4 * (W - 1), pattern);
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

bool cSurfaceProcess::ScanLines(const SurfacePtr& tsrf, uint8_t Percent)
{
    if (Percent == 0)
        return false;
    Bound b(tsrf, false);
    if (!b)
        return false;
    // Percentages of 200 and above round to a step of 0; they clear every line as a step of 1 does.
    const int step = std::max<int>(1, static_cast<int>(nearest(100.0 / Percent)));
    const int lines = b.h() - 2 >= 0 ? (b.h() - 2) / step + 1 : 0;
    forStreamingBands(lines, 4 * size_t(b.w()), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i)
            std::memset(b.row(i * step), 0, 4 * size_t(b.w()));
    });
    return true;
}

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

int32_t cSurfaceProcess::srfPoint(const SurfacePtr& tsrf, int32_t x, int32_t y)
{
    Bound b(tsrf, false);
    if (!b || x < 0 || y < 0 || x >= b.w() || y >= b.h())
        return 0;
    return static_cast<int32_t>(toStraight(b.wrow(y)[x]) & 255);
}

// ---------------------------------------------------------------------------------------------------------
// Relief, edge and texture filters

namespace {
// f(num / den) = nearest(abs(sin(atan(num / den)) * 125 + 20)) for every byte pair, den > 0.
const uint8_t* unrealTable()
{
    static const std::vector<uint8_t> t = [] {
        std::vector<uint8_t> v(256 * 256 + 3, 0);  // three more for the vector loop's reads of four bytes
        for (int n = 0; n < 256; ++n)
            for (int d = 1; d < 256; ++d)
                v[n * 256 + d] =
                    static_cast<uint8_t>(nearest(std::abs(std::sin(std::atan(double(n) / d)) * 125.0 + 20.0)));
        return v;
    }();
    return t.data();
}
}  // namespace

bool cSurfaceProcess::UnReal(const SurfacePtr& tsrf)
{
    const uint8_t* f = unrealTable();
    if (toneRowsAvailable())
        return forRowsOf(rawOf(tsrf), [f](uint32_t* p, int n) { unrealRow(p, n, true, f); });
    return mapPixels(tsrf, true, [f](uint32_t w, int, int) {
        int r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255;
        if (b != 0)
            r = f[g * 256 + b];
        if (b != 0)
            g = f[r * 256 + b];
        if (g != 0)
            b = f[r * 256 + g];
        return (w & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    });
}

namespace {
struct Effect0Tables {
    uint16_t at2[256 * 256 + 1];  // nearest(abs(2 * atan(t) * v)), index t * 256 + v (one more for the vector loop)
    uint16_t sin6[256];           // abs(nearest(v * sin(v)))
    uint16_t sin11[256];          // nearest(abs(sin(v) * 64) + v)
    uint8_t sin6Capped[256], sin11Capped[256];  // the same capped at 255
    Effect0Tables()
    {
        at2[256 * 256] = 0;
        for (int t = 0; t < 256; ++t)
            for (int v = 0; v < 256; ++v)
                at2[t * 256 + v] = static_cast<uint16_t>(nearest(std::abs(2.0 * std::atan(double(t)) * double(v))));
        for (int v = 0; v < 256; ++v) {
            sin6[v] = static_cast<uint16_t>(std::abs(nearest(double(v) * std::sin(double(v)))));
            sin11[v] = static_cast<uint16_t>(nearest(std::abs(std::sin(double(v)) * 64.0) + double(v)));
            sin6Capped[v] = static_cast<uint8_t>(std::min<int>(sin6[v], 255));
            sin11Capped[v] = static_cast<uint8_t>(std::min<int>(sin11[v], 255));
        }
    }
};
const Effect0Tables& effect0Tables()
{
    static const Effect0Tables t;
    return t;
}
}  // namespace

bool cSurfaceProcess::Effect0(const SurfacePtr& tsrf, int16_t Eff)
{
    if (Eff < 0 || Eff > 11) {
        Bound b(tsrf, false);
        return static_cast<bool>(b);
    }
    const Effect0Tables& T = effect0Tables();
    auto pack = [](uint32_t w, int64_t r, int64_t g, int64_t b) {
        return (w & 0xFF000000u) | (uint32_t(cap255(r)) << 16) | (uint32_t(cap255(g)) << 8) | uint32_t(cap255(b));
    };
    // (x + y) / 2 rounded half to even, for byte sums.
    auto half = [](int64_t s) { return (s >> 1) + ((s & 1) && ((s >> 1) & 1)); };
    // The effects of one table for every channel are the channels' table pass; those of the arc tangent's table
    // gather it sixteen pixels at a time where the processor can.
    if (Eff == 6 || Eff == 11) {
        const uint8_t* t = Eff == 6 ? T.sin6Capped : T.sin11Capped;
        return mapChannels(tsrf, true, t, t, t);
    }
    if ((Eff == 0 || Eff == 4 || Eff == 5) && toneRowsAvailable())
        return forRowsOf(rawOf(tsrf), [&T, Eff](uint32_t* p, int n) { atanEffectRow(p, n, true, Eff, T.at2); });
    switch (Eff) {
        case 0:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                const int64_t r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255, t = half(r + g);
                return pack(w, t, t, T.at2[t * 256 + b]);
            });
        case 1:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                const int64_t t = half(((w >> 16) & 255) + ((w >> 8) & 255));
                return pack(w, t, t, w & 255);
            });
        case 2:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                const int64_t t = half(((w >> 16) & 255) + (w & 255));
                return pack(w, t, (w >> 8) & 255, t);
            });
        case 3:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                const int64_t t = half(((w >> 8) & 255) + (w & 255));
                return pack(w, (w >> 16) & 255, t, t);
            });
        case 4:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                const int64_t r = (w >> 16) & 255, t = half(((w >> 8) & 255) + (w & 255));
                return pack(w, T.at2[t * 256 + r], t, t);
            });
        case 5:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                const int64_t g = (w >> 8) & 255, t = half(((w >> 16) & 255) + (w & 255));
                return pack(w, t, T.at2[t * 256 + g], t);
            });
        case 6:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                return pack(w, T.sin6[(w >> 16) & 255], T.sin6[(w >> 8) & 255], T.sin6[w & 255]);
            });
        case 7:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                // nearest((r + g + b) / 12.0), halves to even, in 32-bit lanes without a branch.
                const uint32_t g = (w >> 8) & 255, s = ((w >> 16) & 255) + g + (w & 255), q = s / 12, rem = s - 12 * q;
                const uint32_t m = q + uint32_t(rem > 6) + uint32_t(rem == 6) * (q & 1);
                const uint32_t b2 = g + m + 1, r2 = b2 + m + 1, g2 = r2 + m + 1;
                return (w & 0xFF000000u) | (std::min(r2, 255u) << 16) | (std::min(g2, 255u) << 8) | std::min(b2, 255u);
            });
        case 8:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                return pack(w, (w >> 16) & 255, (w >> 16) & 255, (w >> 8) & 255);
            });
        case 9:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                const int64_t r = half((w >> 16) & 255), b = half((w >> 8) & 255);
                return pack(w, r, r, b);
            });
        case 10:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                return pack(w, (w >> 16) & 255, half((w >> 16) & 255), half((w >> 8) & 255));
            });
        default:
            return mapPixels(tsrf, true, [&](uint32_t w, int, int) {
                return pack(w, T.sin11[(w >> 16) & 255], T.sin11[(w >> 8) & 255], T.sin11[w & 255]);
            });
    }
}

namespace {
// Red, green and blue rewritten from one another on 32-bit channels (the rules' values stay far below 2^31), then
// clamped to bytes: loops the compiler vectorises.
template <class F>
bool rgbRule32(const SurfacePtr& s, F f)
{
    return mapPixels(s, true, [f](uint32_t w, int, int) {
        int32_t r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255;
        f(r, g, b);
        auto c = [](int32_t v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
        return (w & 0xFF000000u) | (c(r) << 16) | (c(g) << 8) | c(b);
    });
}
// nearest(d * d / 125.0): 125 is odd, so the quotient is never a half and rounding is adding 62 first.
inline int32_t sq125(int32_t d)
{
    return int32_t((uint32_t(d * d) + 62u) / 125u);
}
// nearest(x / 256.0) for x >= 0, halves to even.
inline int32_t div256Even(int32_t x)
{
    // One more where the remainder passes 128, or is 128 with q odd: without a branch, so the loops vectorise.
    const int32_t q = x >> 8;
    return q + (((x & 255) + (q & 1) + 127) >> 8);
}
}  // namespace

bool cSurfaceProcess::Yellow(const SurfacePtr& tsrf)
{
    // b <= 520, r <= 2163, g <= 57576: every square stays below 2^23.
    return rgbRule32(tsrf, [](int32_t& r, int32_t& g, int32_t& b) {
        b = sq125(g - r);
        r = sq125(g - b);
        g = sq125(r + b);
    });
}

bool cSurfaceProcess::Liquid(const SurfacePtr& tsrf)
{
    // r <= 520, g <= 2163, b <= 37429: every square stays below 2^23.
    return rgbRule32(tsrf, [](int32_t& r, int32_t& g, int32_t& b) {
        r = sq125(g - b);
        g = sq125(r - b);
        b = sq125(r - g);
    });
}

namespace {
// The fog of one row, by a: every colour byte c becomes min(255, abs(a + c)), alpha kept.
COFFREL_PIXEL_LOOP void fogRow(const uint32_t* src, uint32_t* dst, int n, int a)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t v = src[x];
        auto ch = [a](uint32_t c) { return uint32_t(std::min(255, std::abs(a + int(c)))); };
        dst[x] = (v & 0xFF000000u) | (ch((v >> 16) & 255) << 16) | (ch((v >> 8) & 255) << 8) | ch(v & 255);
    }
}
}  // namespace

bool cSurfaceProcess::Fog(const SurfacePtr& tsrf, int32_t c)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    // One number a row, drawn for every row in order before the rows run in bands.
    // Past -511 and 256 every colour comes out 255 all the same.
    std::vector<int> shift(size_t(b.h()));
    for (int& a : shift)
        a = int(std::clamp<int64_t>(nearest(double(rnd()) * c - 2.0), -511, 256));
    const Rows rows(b);
    // Rows with transparency go straight and back a row at a time. A transparent pixel is left out by the rule;
    // its straight form is the word 0, which comes back 0 whatever the rule made of its colour.
    forBands(rows.h, [rows, &shift](int y0, int y1) {
        std::vector<uint32_t> buf(size_t(rows.w));
        for (int y = y0; y < y1; ++y) {
            uint32_t* p = rows.wrow(y);
            const int a = shift[size_t(y)];
            if (rowOpaque(p, rows.w)) {
                fogRow(p, p, rows.w, a);
                continue;
            }
            straightRow(p, buf.data(), rows.w);
            fogRow(buf.data(), buf.data(), rows.w, a);
            premulRow(buf.data(), p, rows.w);
        }
    });
    return true;
}

namespace {
// The noise on a row of which no pixel is transparent: byte k of pixel x takes number 3 x + k. The sums stay far
// below 2^51, where nearest() is adding and taking away 1.5 x 2^52; no branch a byte.
COFFREL_PIXEL_LOOP void noiseRow(uint8_t* __restrict p, const float* __restrict d, int w, double sp, int f)
{
    constexpr double kShift = 6755399441055744.0;
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
            const double v = double(d[3 * x + k]) * sp - f + p[4 * x + k];
            const int t = int((v + kShift) - kShift);
            p[4 * x + k] = static_cast<uint8_t>(t > 255 ? 255 : (t <= 0 ? 0 : t));
        }
}
// The same where transparent pixels are left alone and take no numbers: pixel x takes those after the visible
// pixels before it (the numbers a transparent pixel would read are never used).
COFFREL_PIXEL_LOOP void noiseRowSkipping(uint8_t* __restrict p, const float* __restrict d, int w, double sp, int f)
{
    constexpr double kShift = 6755399441055744.0;
    int j = 0;
    for (int x = 0; x < w; ++x) {
        const bool visible = p[4 * x + 3] != 0;
        for (int k = 0; k < 3; ++k) {
            const double v = double(d[3 * j + k]) * sp - f + p[4 * x + k];
            const int t = int((v + kShift) - kShift);
            p[4 * x + k] = visible ? static_cast<uint8_t>(t > 255 ? 255 : (t <= 0 ? 0 : t)) : p[4 * x + k];
        }
        j += visible;
    }
}
}  // namespace

bool cSurfaceProcess::AddNoise(const SurfacePtr& tsrf, int32_t Factor)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w();
    const double span = 2.0 * Factor + 1;
    const bool vectorRows = drawnRowsAvailable() && std::abs(int64_t(Factor)) <= kNoiseFactorLimit;
    // What the count of the bands' numbers finds of each row, kept for the rows' pass (rows not counted ahead, as
    // in one band, are looked at there).
    std::vector<RowAlphas> alphas;
    if (vectorRows)
        alphas.assign(size_t(b.h()), RowAlphas{-1, false});
    // Three numbers for each pixel that is not transparent, in pixel order.
    forBandsDrawing(
        b.h(), 8,
        [&](int y0, int y1) {
            if (!vectorRows)
                return 3 * countVisible(b, y0, y1);
            int64_t n = 0;
            for (int y = y0; y < y1; ++y) {
                alphas[size_t(y)] = rowAlphas(b.wrow(y), W);
                n += alphas[size_t(y)].visible;
            }
            return 3 * n;
        },
        [&b, &alphas, W, span, Factor, vectorRows](int y0, int y1, auto& draw) {
            const int w = W, f = Factor;
            const double sp = span;
            std::vector<float> numbers(3 * size_t(w));
            std::vector<uint32_t> buf(static_cast<size_t>(w));
            for (int y = y0; y < y1; ++y) {
                uint32_t* const row = b.wrow(y);
                if (vectorRows) {
                    const RowAlphas seen = alphas[size_t(y)].visible >= 0 ? alphas[size_t(y)] : rowAlphas(row, w);
                    takeDraws(draw, numbers.data(), 3 * seen.visible);
                    // A row with transparency goes straight and back; its transparent pixels come back the word 0.
                    uint32_t* const q = seen.opaque ? row : buf.data();
                    if (!seen.opaque)
                        straightRowVector(row, q, w);
                    noiseRowVector(reinterpret_cast<uint8_t*>(q), numbers.data(), w, sp, f, seen.visible == w);
                    if (!seen.opaque)
                        premulRowVector(q, row, w);
                    continue;
                }
                int visible = 0;
                for (int x = 0; x < w; ++x)
                    visible += (row[x] >> 24) != 0;
                takeDraws(draw, numbers.data(), 3 * visible);
                const float* d = numbers.data();
                const bool opaque = rowOpaque(row, w);
                uint32_t* const q = opaque ? row : buf.data();
                if (!opaque)
                    straightRow(row, q, w);
                uint8_t* p = reinterpret_cast<uint8_t*>(q);
                if (visible == w)
                    noiseRow(p, d, w, sp, f);
                else
                    noiseRowSkipping(p, d, w, sp, f);
                if (!opaque)
                    premulRow(q, row, w);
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

bool cSurfaceProcess::Charcoal(const SurfacePtr& tsrf)
{
    // The products stay below 2^24 (r1 <= 762, g1 <= 3786); a third of a sum is never a half, so rounding it is
    // adding 1 first.
    if (toneRowsAvailable())
        return forRowsOf(rawOf(tsrf), [](uint32_t* p, int n) { charcoalRow(p, n); });
    return rgbRule32(tsrf, [](int32_t& R, int32_t& G, int32_t& B) {
        const int32_t r1 = div256Even(std::abs(R * (R + 2 * G - B)));
        const int32_t g1 = div256Even(std::abs(r1 * (r1 + 2 * B - G)));
        const int32_t b1 = div256Even(std::abs(g1 * (r1 + 2 * B - g1)));
        const int32_t cr = std::min(r1, 255), cg = std::min(g1, 255), cb = std::min(b1, 255);
        R = (cr + cg + cb + 1) / 3;
        G = cg;
        B = cb;
    });
}

bool cSurfaceProcess::NearestColorBW(const SurfacePtr& tsrf, int32_t Col)
{
    const int tR = Col & 255, tG = (Col >> 8) & 255, tB = (Col >> 16) & 255;
    return mapPixels(tsrf, true, [=](uint32_t w, int, int) {
        const int r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255;
        return (w & 0xFF000000u) | ((r < tR && g < tG && b < tB) ? 0u : 0x00FFFFFFu);
    });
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

namespace {
// Bytes [0, bytes) of an engrave row where no pixel is transparent: every used channel c becomes
// min(255, abs(c below right + off - c)), the others stay; q (the row below, one pixel on) is another row.
COFFREL_PIXEL_LOOP void engraveBytes(uint8_t* __restrict p, const uint8_t* __restrict q, int bytes,
                                     const ChannelPattern& pat)
{
    int i = 0;
    for (; i + kBlockBytes <= bytes; i += kBlockBytes)
        for (int j = 0; j < kBlockBytes; ++j) {
            const int32_t c = p[i + j];
            int32_t v = int32_t(q[i + j]) + pat.off[j] - c;
            v = v < 0 ? -v : v;
            v = v > 255 ? 255 : v;
            p[i + j] = static_cast<uint8_t>(pat.use[j] ? v : c);
        }
    for (int j = 0; i < bytes; ++i, ++j) {
        const int32_t c = p[i];
        const int32_t v = std::min<int32_t>(255, std::abs(int32_t(q[i]) + pat.off[j] - c));
        p[i] = static_cast<uint8_t>(pat.use[j] ? v : c);
    }
}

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
            engraveBytes(p, q, 4 * (w - 1), pattern);
            return;
        }
        if (w >= 2) {
            // Every pixel reads only itself and the row below: the byte loop over the whole row, then the pixels of
            // alpha 0 put back as they were.
            thread_local std::vector<uint32_t> kept;
            kept.assign(reinterpret_cast<const uint32_t*>(p), reinterpret_cast<const uint32_t*>(p) + (w - 1));
            engraveBytes(p, q, 4 * (w - 1), pattern);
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

// ---------------------------------------------------------------------------------------------------------
// Dither, contour and tone filters

bool cSurfaceProcess::KillComp(const SurfacePtr& tsrf, int16_t c)
{
    if (c < 0 || c > 3)
        return false;
    // One pass over the rows, each made straight and premultiplied again around the rule (a pixel of alpha 0 is 0
    // in the straight form and stays 0).
    const uint32_t keep = ~(0xFFu << (8 * c));
    return mapPixels(tsrf, false, [keep](uint32_t w, int, int) { return w & (keep | (0u - uint32_t((w >> 24) == 0))); });
}

bool cSurfaceProcess::OrderedDither(const SurfacePtr& tsrf)
{
    static const uint8_t T[4][4] = {{1, 13, 4, 16}, {9, 5, 12, 8}, {3, 15, 2, 14}, {11, 7, 10, 6}};
    if (toneRowsAvailable())
        return forRowsOf(rawOf(tsrf), [](uint32_t* p, int n, int y) { orderedDitherRow(p, n, y, T); });
    uint8_t level[766];
    for (int s = 0; s < 766; ++s)
        level[s] = static_cast<uint8_t>(s / 48 + 1);
    return mapPixels(tsrf, true, [&level](uint32_t w, int x, int y) {
        const int s = ((w >> 16) & 255) + ((w >> 8) & 255) + (w & 255);
        return (w & 0xFF000000u) | (level[s] < T[y & 3][x & 3] ? 0u : 0x00FFFFFFu);
    });
}

bool cSurfaceProcess::FloydSteinberg(const SurfacePtr& tsrf, int32_t PalWeight)
{
    return floydSteinbergDither(rawOf(tsrf), PalWeight);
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

bool cSurfaceProcess::DarkMoon(const SurfacePtr& tsrf)
{
    return mapPixels(tsrf, true, [](uint32_t w, int, int) {
        const uint32_t v = static_cast<uint32_t>(std::abs(int((w >> 16) & 255) - 64));
        return (w & 0xFF000000u) | (v << 16) | (v << 8) | v;
    });
}

bool cSurfaceProcess::TotalEclipse(const SurfacePtr& tsrf)
{
    return mapPixels(tsrf, true, [](uint32_t w, int, int) {
        const uint32_t g = static_cast<uint32_t>(std::abs(int((w >> 8) & 255) - 64));
        const uint32_t r = static_cast<uint32_t>(std::abs(int(g) - 64));
        return (w & 0xFF000000u) | (r << 16) | (g << 8) | g;
    });
}

bool cSurfaceProcess::PurpleRain(const SurfacePtr& tsrf)
{
    // x / 2.0 + y is exactly (x + 2y) / 2, rounded half to even.
    auto half = [](int32_t s) { return (s >> 1) + ((s & 1) & ((s >> 1) & 1)); };
    return rgbRule32(tsrf, [half](int32_t& r, int32_t& g, int32_t& b) {
        const int32_t R = half(r + 2 * g);
        const int32_t G = half(g + 2 * b);
        const int32_t B = half(b + 2 * R);
        r = R, g = G, b = B;
    });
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

bool cSurfaceProcess::BrightenPic(const SurfacePtr& tsrf, int16_t FC)
{
    const int sum = int(FC) + 100;
    if (sum > std::numeric_limits<int16_t>::max())
        return false;
    const float f = static_cast<float>(sum / 100.0);
    if (std::abs(double(f) * 255.0) > 32767.0)
        return false;
    uint8_t L[256];
    for (int i = 0; i < 256; ++i)
        L[i] = static_cast<uint8_t>(cap255(nearest(double(f) * i)));
    return mapChannels(tsrf, true, L, L, L);
}

namespace {
// One rim pixel of a mosaic block: each colour byte moved by its own number d as nearest(c - (10 d - 5)), clamped.
// The sums stay far below 2^51, where nearest() is adding and taking away 1.5 x 2^52.
inline uint8_t rimByte(uint8_t c, float d)
{
    constexpr double kShift = 6755399441055744.0;
    const double v = double(c) - (10.0 * double(d) - 5.0);
    const int t = int((v + kShift) - kShift);
    return static_cast<uint8_t>(t > 255 ? 255 : (t <= 0 ? 0 : t));
}
}  // namespace

bool cSurfaceProcess::Mozaic2(const SurfacePtr& tsrf, int16_t Br)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h(), half = Br / 2;
    // Rows with transparency go straight and back as the rule works on them, and all of them, as a binding of the
    // straight colours does, where no block reaches.
    auto roundTrip = [&b, W](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (!rowOpaque(b.wrow(y), W)) {
                straightRow(b.wrow(y), b.wrow(y), W);
                premulRow(b.wrow(y), b.wrow(y), W);
            }
    };
    if (Br < 1) {
        roundTrip(0, H);
        return true;  // no block fits; a zero size would never advance
    }
    if (H - 1 - Br < 0 || W - 1 - Br < 0) {
        roundTrip(0, H);
        return true;
    }
    // Blocks of one block row are independent of every other: block rows run in bands. Each block draws three
    // numbers for every pixel of its rim, block by block in order, walking its columns and down each column.
    // A block row's numbers are taken at once and its pixels visited row by row: rimAt gives the place of a
    // pixel of the block in that walk (-1 inside the rim, where the block's centre colour goes).
    const int blockRows = (H - 1 - Br) / Br + 1, blocksAcross = (W - 1 - Br) / Br + 1;
    const int64_t inner = int64_t(std::max(0, Br - 2)) * std::max(0, Br - 2);
    const int rim = int(int64_t(Br) * Br - inner);
    const int64_t perBlockRow = int64_t(blocksAcross) * rim * 3;
    std::vector<int> rimAt(size_t(Br) * Br, -1);  // index j * Br + i for column i, row j of the block
    // With the vector loop, the rim's pixels in the walk's order as word offsets from the block's first pixel.
    const bool vectorRims = drawnRowsAvailable();
    std::vector<int32_t> walk;
    for (int i = 0, n = 0; i < Br; ++i)
        for (int j = 0; j < Br; ++j)
            if (i == 0 || i == Br - 1 || j == 0 || j == Br - 1) {
                rimAt[size_t(j) * Br + i] = n++;
                if (vectorRims)
                    walk.push_back(int32_t(j * (b.stride() / 4) + i));
            }
    forBandsDrawing(
        blockRows, 2, [&](int r0, int r1) { return int64_t(r1 - r0) * perBlockRow; },
        [&b, &rimAt, &walk, vectorRims, Br, half, blocksAcross, rim, perBlockRow](int r0, int r1, auto& draw) {
            // Locals the pixel stores cannot be taken to change.
            uint8_t* const data = b.row(0);
            const ptrdiff_t stride = b.stride();
            const int br = Br, hf = half, across = blocksAcross, per = 3 * rim;
            const int* const at = rimAt.data();
            std::vector<float> numbers(static_cast<size_t>(perBlockRow));
            std::vector<uint32_t> centre(static_cast<size_t>(across));
            std::vector<char> translucent(static_cast<size_t>(br));
            const int w = b.w();
            for (int r = r0; r < r1; ++r) {
                const int y0 = r * br;
                for (int j = 0; j < br; ++j) {
                    uint32_t* const row = reinterpret_cast<uint32_t*>(data + (y0 + j) * stride);
                    translucent[size_t(j)] = !rowOpaque(row, w);
                    if (translucent[size_t(j)])
                        (vectorRims ? straightRowVector : straightRow)(row, row, w);
                }
                takeDraws(draw, numbers.data(), int(perBlockRow));
                // A block's centre lies inside the block, so no block before it changes it, and the block reads it
                // before it changes any pixel.
                for (int k = 0; k < across; ++k)
                    centre[size_t(k)] = reinterpret_cast<const uint32_t*>(data + (y0 + hf) * stride)[k * br + hf];
                if (vectorRims) {
                    // The centre's colour inside every rim, alpha kept; then the rims, block by block.
                    for (int j = 1; j < br - 1; ++j) {
                        uint32_t* const row = reinterpret_cast<uint32_t*>(data + (y0 + j) * stride);
                        for (int k = 0; k < across; ++k) {
                            const uint32_t c = centre[size_t(k)] & 0x00FFFFFFu;
                            uint32_t* const q = row + size_t(k) * br;
                            for (int i = 1; i < br - 1; ++i)
                                q[i] = (q[i] & 0xFF000000u) | c;
                        }
                    }
                    mosaicRimsVector(reinterpret_cast<uint32_t*>(data + y0 * stride), across, br, walk.data(), rim,
                                     numbers.data());
                } else {
                auto rimPixel = [](uint8_t* p, const float* e) {  // e: the numbers for red, green, blue
                    p[2] = rimByte(p[2], e[0]);
                    p[1] = rimByte(p[1], e[1]);
                    p[0] = rimByte(p[0], e[2]);
                };
                for (int j = 0; j < br; ++j) {
                    uint8_t* const row = data + (y0 + j) * stride;
                    const int* const rowAt = at + size_t(j) * br;
                    const bool edgeRow = j == 0 || j == br - 1;
                    for (int k = 0; k < across; ++k) {
                        const float* const d = numbers.data() + size_t(k) * per;
                        uint8_t* const p = row + 4 * size_t(k) * br;
                        if (edgeRow) {
                            for (int i = 0; i < br; ++i)
                                rimPixel(p + 4 * i, d + 3 * rowAt[i]);
                            continue;
                        }
                        // A row between the block's first and last: its two ends on the rim, the centre's colour
                        // between them, alpha kept.
                        rimPixel(p, d + 3 * rowAt[0]);
                        const uint32_t c = centre[size_t(k)] & 0x00FFFFFFu;
                        uint32_t* const q = reinterpret_cast<uint32_t*>(p);
                        for (int i = 1; i < br - 1; ++i)
                            q[i] = (q[i] & 0xFF000000u) | c;
                        rimPixel(p + 4 * (br - 1), d + 3 * rowAt[br - 1]);
                    }
                }
                }
                for (int j = 0; j < br; ++j)
                    if (translucent[size_t(j)]) {
                        uint32_t* const row = reinterpret_cast<uint32_t*>(data + (y0 + j) * stride);
                        (vectorRims ? premulRowVector : premulRow)(row, row, w);
                    }
            }
        });
    roundTrip(blockRows * Br, H);
    return true;
}
