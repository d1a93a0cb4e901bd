#include "drawing/pixels/AffinePaint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/PoolRanges.h"
#include "drawing/pixels/SurfaceBands.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define COFFREL_TURNED_VECTORS 1
#endif

namespace coffrel {
namespace {

struct Affine {
    // device -> picture: u = a x + b y + c, v = d x + e y + f
    double a, b, c, d, e, f;
};

bool inverseOf(const cairo_matrix_t& m, Affine& inv)
{
    cairo_matrix_t i = m;
    if (cairo_matrix_invert(&i) != CAIRO_STATUS_SUCCESS)
        return false;
    inv = {i.xx, i.xy, i.x0, i.yx, i.yy, i.y0};
    return std::isfinite(inv.a) && std::isfinite(inv.b) && std::isfinite(inv.c) && std::isfinite(inv.d) &&
           std::isfinite(inv.e) && std::isfinite(inv.f);
}

// The x range where the horizontal line at y crosses 0 <= u <= w, 0 <= v <= h; false when it misses.
bool crossing(const Affine& m, double w, double h, double y, double& lo, double& hi)
{
    lo = -1e18;
    hi = 1e18;
    auto limit = [&](double k, double c0, double size) {
        // 0 <= k x + c0 <= size
        if (std::abs(k) < 1e-15)
            return c0 >= 0 && c0 <= size;
        double x0 = -c0 / k, x1 = (size - c0) / k;
        if (x0 > x1)
            std::swap(x0, x1);
        lo = std::max(lo, x0);
        hi = std::min(hi, x1);
        return true;
    };
    if (!limit(m.a, m.b * y + m.c, w) || !limit(m.d, m.e * y + m.f, h))
        return false;
    return lo <= hi;
}

// The area of the unit pixel at (px, py) that lies inside the picture's rectangle, 0..1.
double coveredArea(const Affine& m, double w, double h, int px, int py)
{
    // The four sides as g(x, y) = k1 x + k2 y + k0 >= 0 inside.
    const double k[4][3] = {{m.a, m.b, m.c}, {-m.a, -m.b, w - m.c}, {m.d, m.e, m.f}, {-m.d, -m.e, h - m.f}};
    // The sides that cross the pixel; a side with the whole pixel outside it leaves nothing.
    int crossing[4], nc = 0;
    for (int i = 0; i < 4; ++i) {
        const double g = k[i][0] * px + k[i][1] * py + k[i][2];
        const double g1 = g + k[i][0], g2 = g + k[i][1], g3 = g1 + k[i][1];
        const double lo = std::min({g, g1, g2, g3}), hi = std::max({g, g1, g2, g3});
        if (hi < 0)
            return 0;
        if (lo < 0)
            crossing[nc++] = i;
    }
    if (nc == 0)
        return 1;
    if (nc == 1) {
        // One side across the pixel (the pixels along a long edge): the area of the half-plane in the unit
        // square in closed form, the second difference of the integral of the ramp over the square's corners.
        const double k1 = k[crossing[0]][0], k2 = k[crossing[0]][1];
        if (std::abs(k1) > 1e-6 && std::abs(k2) > 1e-6) {
            const double c = k1 * px + k2 * py + k[crossing[0]][2];
            auto ramp = [](double t) { return t > 0 ? t * t / 2 : 0.0; };
            const double a = (ramp(c + k1 + k2) - ramp(c + k1) - ramp(c + k2) + ramp(c)) / (k1 * k2);
            return std::clamp(a, 0.0, 1.0);
        }
    }
    // Near a corner (or along a side parallel to the pixel's edges): the pixel's square clipped by each crossing
    // side in turn.
    double xs[12] = {double(px), double(px + 1), double(px + 1), double(px)};
    double ys[12] = {double(py), double(py), double(py + 1), double(py + 1)};
    int n = 4;
    for (int s = 0; s < nc && n > 2; ++s) {
        const double k1 = k[crossing[s]][0], k2 = k[crossing[s]][1], k0 = k[crossing[s]][2];
        double ox[12], oy[12];
        int on = 0;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const double gi = k1 * xs[i] + k2 * ys[i] + k0, gj = k1 * xs[j] + k2 * ys[j] + k0;
            if (gi >= 0) {
                ox[on] = xs[i];
                oy[on++] = ys[i];
            }
            if ((gi >= 0) != (gj >= 0)) {
                const double t = gi / (gi - gj);
                ox[on] = xs[i] + t * (xs[j] - xs[i]);
                oy[on++] = ys[i] + t * (ys[j] - ys[i]);
            }
        }
        n = on;
        std::copy(ox, ox + on, xs);
        std::copy(oy, oy + on, ys);
    }
    if (n < 3)
        return 0;
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        area += xs[i] * ys[j] - xs[j] * ys[i];
    }
    return std::clamp(std::abs(area) / 2, 0.0, 1.0);
}

// a * b / 255 on each byte, rounded as the compositor rounds.
inline uint32_t mulBytes(uint32_t x, uint32_t a)
{
    uint32_t lo = (x & 0x00ff00ffu) * a + 0x00800080u;
    lo = ((lo + ((lo >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t hi = ((x >> 8) & 0x00ff00ffu) * a + 0x00800080u;
    hi = (hi + ((hi >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return lo | hi;
}

// Byte-wise saturating sum.
inline uint32_t addBytes(uint32_t x, uint32_t y)
{
    uint32_t lo = (x & 0x00ff00ffu) + (y & 0x00ff00ffu);
    uint32_t hi = ((x >> 8) & 0x00ff00ffu) + ((y >> 8) & 0x00ff00ffu);
    lo |= 0x01000100u - ((lo >> 8) & 0x00010001u);
    hi |= 0x01000100u - ((hi >> 8) & 0x00010001u);
    return (lo & 0x00ff00ffu) | ((hi & 0x00ff00ffu) << 8);
}

inline void over(uint32_t& d, uint32_t s)
{
    const uint32_t sa = s >> 24;
    if (sa == 255)
        d = s;
    else if (s != 0)
        d = addBytes(s, mulBytes(d, 255 - sa));
}

// A row of samples put over the target at an opacity (255: as they are).
void overRow(uint32_t* d, const uint32_t* s, int n, uint32_t opacity)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), spread = _mm_set1_epi16(0x101);
    const __m128i ff = _mm_set1_epi16(0xff), op = _mm_set1_epi16(short(opacity)),
                  alphaBits = _mm_set1_epi32(int(0xff000000u));
    auto mul = [&](__m128i x, __m128i a) {
        return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(x, a), half), spread);
    };
    auto alphas = [](__m128i x) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (opacity == 255) {
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alphaBits), alphaBits)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
                continue;
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xffff)
                continue;
        }
        __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        if (opacity < 255) {
            slo = mul(slo, op);
            shi = mul(shi, op);
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i dlo = mul(_mm_unpacklo_epi8(dv, zero), _mm_xor_si128(alphas(slo), ff));
        const __m128i dhi = mul(_mm_unpackhi_epi8(dv, zero), _mm_xor_si128(alphas(shi), ff));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_adds_epu8(_mm_packus_epi16(slo, shi), _mm_packus_epi16(dlo, dhi)));
    }
#endif
    for (; i < n; ++i)
        over(d[i], opacity == 255 ? s[i] : mulBytes(s[i], opacity));
}

// The four texels weighed with 7-bit weights, (tl (128 - wx) + tr wx) (128 - wy) + (...) wy, divided by 2^14
// with the remainder dropped: what the image backend's bilinear sampling computes.
[[gnu::always_inline]] inline uint32_t bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int wx, int wy)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i t =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(tl)), _mm_cvtsi32_si128(int(tr))), zero);
    const __m128i b =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(bl)), _mm_cvtsi32_si128(int(br))), zero);
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(short(128 - wy))),
                                    _mm_mullo_epi16(b, _mm_set1_epi16(short(wy))));
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
    const __m128i w = _mm_set_epi16(short(wx), short(128 - wx), short(wx), short(128 - wx), short(wx), short(128 - wx),
                                    short(wx), short(128 - wx));
    __m128i s = _mm_srli_epi32(_mm_madd_epi16(pairs, w), 14);
    s = _mm_packs_epi32(s, s);
    s = _mm_packus_epi16(s, s);
    return uint32_t(_mm_cvtsi128_si32(s));
#else
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t top = ((tl >> sh) & 255) * uint32_t(128 - wx) + ((tr >> sh) & 255) * uint32_t(wx);
        const uint32_t bot = ((bl >> sh) & 255) * uint32_t(128 - wx) + ((br >> sh) & 255) * uint32_t(wx);
        out |= ((top * uint32_t(128 - wy) + bot * uint32_t(wy)) >> 14) << sh;
    }
    return out;
#endif
}

// std::llround (halves away from 0) without the library call, for the magnitudes of 16.16 positions.
inline int64_t roundHalfAway(double v)
{
    int64_t r = int64_t(v);
    const double f = v - double(r);
    if (f >= 0.5)
        ++r;
    else if (f <= -0.5)
        --r;
    return r;
}

struct Picture {
    const uint8_t* data;
    int stride, w, h;
    const uint32_t* row(int y) const { return reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride)); }
};

// The sample at the 16.16 position (fx, fy), the picture's edge pixels repeated outwards.
[[gnu::always_inline]] inline uint32_t sampleAt(const Picture& p, int64_t fx, int64_t fy, bool bilinear_)
{
    if (!bilinear_) {
        const int x = int(std::clamp<int64_t>((fx - 1) >> 16, 0, p.w - 1));
        const int y = int(std::clamp<int64_t>((fy - 1) >> 16, 0, p.h - 1));
        return p.row(y)[x];
    }
    const int64_t x1 = fx - 0x8000, y1 = fy - 0x8000;
    const int wx = int((x1 >> 9) & 0x7f), wy = int((y1 >> 9) & 0x7f);
    const int64_t ix = x1 >> 16, iy = y1 >> 16;
    if (ix >= 0 && iy >= 0 && ix + 1 < p.w && iy + 1 < p.h) {
        const uint32_t* r1 = p.row(int(iy)) + ix;
        const uint32_t* r2 = p.row(int(iy) + 1) + ix;
        return bilinear(r1[0], r1[1], r2[0], r2[1], wx, wy);
    }
    const int xa = int(std::clamp<int64_t>(ix, 0, p.w - 1)), xb = int(std::clamp<int64_t>(ix + 1, 0, p.w - 1));
    const int ya = int(std::clamp<int64_t>(iy, 0, p.h - 1)), yb = int(std::clamp<int64_t>(iy + 1, 0, p.h - 1));
    const uint32_t* r1 = p.row(ya);
    const uint32_t* r2 = p.row(yb);
    return bilinear(r1[xa], r1[xb], r2[xa], r2[xb], wx, wy);
}

// The run of a row's inside pixels as the plain loops take it: each sample at its 16.16 position, then the run put
// over the target.
void plainRun(const Picture& p, int64_t fx, int64_t fy, int64_t ux, int64_t vx, int n, uint32_t* dst,
              uint32_t opacity, bool bilinear_, uint32_t* samples)
{
    for (int i = 0; i < n; ++i, fx += ux, fy += vx)
        samples[i] = sampleAt(p, fx, fy, bilinear_);
    overRow(dst, samples, n, opacity);
}

#if COFFREL_TURNED_VECTORS
// The same run eight pixels at a time (AVX2), lane by lane the plain loops' integer steps:
// the positions in 32-bit lanes (the caller checks that every position of the run fits), the four texels of
// each sample gathered at their clamped places, the weighted sums of each channel in 32 bits (the same integers
// in another order), the run put over the target with the compositor's rounding. Every lane's clamped texel
// places lie inside the picture, so the lanes past the run's end read nothing outside it.
#define COFFREL_TURNED_256 __attribute__((target("avx2")))

// The helpers of the 256-bit loop: v clamped to [0, hi]; x a / 255 on each byte as the compositor rounds it (a in
// both halves of each 32-bit lane); the odd bytes in 16-bit lanes; a column's two texels weighed down it, (top (128 - wy) + bottom wy) per
// channel, at most 255 * 128; a row's two column sums weighed across, left (128 - wx) + right wx in 32 bits, each
// channel's pair interleaved and packed back in place.
[[gnu::always_inline]] COFFREL_TURNED_256 inline __m256i clamp256(__m256i v, __m256i hi)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), hi);
}
[[gnu::always_inline]] COFFREL_TURNED_256 inline __m256i mulBytes256(__m256i x, __m256i a)
{
    const __m256i even = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80), spread = _mm256_set1_epi16(0x101);
    const __m256i lo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(x, even), a), half), spread);
    const __m256i hi =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(x, 8), even), a), half), spread);
    return _mm256_or_si256(lo, _mm256_slli_epi32(hi, 8));
}
[[gnu::always_inline]] COFFREL_TURNED_256 inline __m256i odd256(__m256i v)
{
    return _mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0x00ff00ff));
}
[[gnu::always_inline]] COFFREL_TURNED_256 inline __m256i down256(__m256i t, __m256i b, __m256i wyc, __m256i wy2)
{
    return _mm256_add_epi16(_mm256_mullo_epi16(t, wyc), _mm256_mullo_epi16(b, wy2));
}
[[gnu::always_inline]] COFFREL_TURNED_256 inline __m256i across256(__m256i l, __m256i r, __m256i wlo, __m256i whi)
{
    const __m256i a = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(l, r), wlo), 14);
    const __m256i b = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(l, r), whi), 14);
    return _mm256_packs_epi32(a, b);
}

COFFREL_TURNED_256 void vectorRun256(const Picture& p, int64_t fx, int64_t fy, int64_t ux, int64_t vx, int n,
                                     uint32_t* dst, uint32_t opacity, bool bilinear_, int64_t aheadX, int64_t aheadY)
{
    const __m256i aX = _mm256_set1_epi32(int32_t(aheadX)), aY = _mm256_set1_epi32(int32_t(aheadY));
    alignas(32) int32_t pre[8];
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i X = _mm256_add_epi32(_mm256_set1_epi32(int32_t(fx)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(ux))));
    __m256i Y = _mm256_add_epi32(_mm256_set1_epi32(int32_t(fy)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(vx))));
    const __m256i stepX = _mm256_set1_epi32(int32_t(uint32_t(ux) * 8u));
    const __m256i stepY = _mm256_set1_epi32(int32_t(uint32_t(vx) * 8u));
    const __m256i wMax = _mm256_set1_epi32(p.w - 1), hMax = _mm256_set1_epi32(p.h - 1);
    const __m256i words = _mm256_set1_epi32(p.stride / 4), one = _mm256_set1_epi32(1);
    const __m256i even = _mm256_set1_epi32(0x00ff00ff), w128 = _mm256_set1_epi32(0x00800080);
    const __m256i alphaBits = _mm256_set1_epi32(int(0xff000000u)), op = _mm256_set1_epi16(short(opacity));
    const int* base = reinterpret_cast<const int*>(p.data);
    alignas(32) uint32_t tail[8];
    for (int i = 0; i < n; i += 8, X = _mm256_add_epi32(X, stepX), Y = _mm256_add_epi32(Y, stepY)) {
        __m256i s;
        if (bilinear_) {
            const __m256i x1 = _mm256_sub_epi32(X, _mm256_set1_epi32(0x8000)), y1 = _mm256_sub_epi32(Y, _mm256_set1_epi32(0x8000));
            const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(x1, 9), _mm256_set1_epi32(0x7f));
            const __m256i wy = _mm256_and_si256(_mm256_srli_epi32(y1, 9), _mm256_set1_epi32(0x7f));
            const __m256i ix = _mm256_srai_epi32(x1, 16), iy = _mm256_srai_epi32(y1, 16);
            const __m256i xa = clamp256(ix, wMax), xb = clamp256(_mm256_add_epi32(ix, one), wMax);
            const __m256i ra = _mm256_mullo_epi32(clamp256(iy, hMax), words);
            const __m256i rb = _mm256_mullo_epi32(clamp256(_mm256_add_epi32(iy, one), hMax), words);
            if (aheadX | aheadY) {
                const __m256i px = _mm256_srai_epi32(_mm256_add_epi32(x1, aX), 16);
                const __m256i py = _mm256_srai_epi32(_mm256_add_epi32(y1, aY), 16);
                _mm256_store_si256(reinterpret_cast<__m256i*>(pre),
                                   _mm256_add_epi32(_mm256_mullo_epi32(clamp256(py, hMax), words), clamp256(px, wMax)));
                for (int k = 0; k < 8; ++k)
                    _mm_prefetch(reinterpret_cast<const char*>(base + pre[k]), _MM_HINT_T0);
            }
            const __m256i tl = _mm256_i32gather_epi32(base, _mm256_add_epi32(ra, xa), 4);
            const __m256i tr = _mm256_i32gather_epi32(base, _mm256_add_epi32(ra, xb), 4);
            const __m256i bl = _mm256_i32gather_epi32(base, _mm256_add_epi32(rb, xa), 4);
            const __m256i br = _mm256_i32gather_epi32(base, _mm256_add_epi32(rb, xb), 4);
            const __m256i wy2 = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16)), wyc = _mm256_sub_epi16(w128, wy2);
            const __m256i lE = down256(_mm256_and_si256(tl, even), _mm256_and_si256(bl, even), wyc, wy2);
            const __m256i lO = down256(odd256(tl), odd256(bl), wyc, wy2);
            const __m256i rE = down256(_mm256_and_si256(tr, even), _mm256_and_si256(br, even), wyc, wy2);
            const __m256i rO = down256(odd256(tr), odd256(br), wyc, wy2);
            const __m256i wxp = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(128), wx), _mm256_slli_epi32(wx, 16));
            const __m256i wlo = _mm256_unpacklo_epi32(wxp, wxp), whi = _mm256_unpackhi_epi32(wxp, wxp);
            s = _mm256_or_si256(across256(lE, rE, wlo, whi), _mm256_slli_epi32(across256(lO, rO, wlo, whi), 8));
        } else {
            const __m256i xi = clamp256(_mm256_srai_epi32(_mm256_sub_epi32(X, one), 16), wMax);
            const __m256i yi = clamp256(_mm256_srai_epi32(_mm256_sub_epi32(Y, one), 16), hMax);
            s = _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_mullo_epi32(yi, words), xi), 4);
        }
        uint32_t* d = dst + i;
        if (n - i < 8) {
            // The last few: their samples put over one by one.
            _mm256_store_si256(reinterpret_cast<__m256i*>(tail), s);
            for (int k = 0; k < n - i; ++k)
                over(d[k], opacity == 255 ? tail[k] : mulBytes(tail[k], opacity));
            break;
        }
        if (opacity == 255) {
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaBits), alphaBits)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), s);
                continue;
            }
            if (_mm256_testz_si256(s, s))
                continue;
        } else {
            s = mulBytes256(s, op);
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i ia = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24));
        const __m256i kept = mulBytes256(dv, _mm256_or_si256(ia, _mm256_slli_epi32(ia, 16)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_adds_epu8(s, kept));
    }
}

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

TurnedLoop bestLoop()
{
#if COFFREL_TURNED_VECTORS
    // A 512-bit loop sampled a turned frame some 8 % faster on its own, but the paints around it (a composer's drag
    // step: 7.7-9.6 ms with the 256-bit loop) took 1.7 times as long after it, so the 256-bit loop is the one.
    if (hasAvx2())
        return TurnedLoop::Avx2;
#endif
    return TurnedLoop::Plain;
}

TurnedLoop& loopInUse()
{
    static TurnedLoop loop = bestLoop();
    return loop;
}

// How many rows ahead the vector loops ask for the texels of: the rows below read the texels of this one again,
// shifted by a pixel's step down, and a turned row's next texels lie on many of the picture's rows, where the
// processor's own prefetching, which follows runs of addresses, does not find them in time.
constexpr int kPrefetchRows = 4;

// Positions of a run that the vector loops hold in 32-bit lanes: well inside, so that the offset taken off
// for the bilinear sample cannot wrap either.
constexpr int64_t kLaneLimit = int64_t(1) << 30;
inline bool fitsLanes(int64_t v)
{
    return v > -kLaneLimit && v < kLaneLimit;
}

// The run through the loop in use; the plain loop where its positions or the picture's size leave the lanes.
void sampleRun(const Picture& p, bool lanesHoldPicture, int64_t fx, int64_t fy, int64_t ux, int64_t vx, int64_t uy, int64_t vy, int n,
               uint32_t* dst, uint32_t opacity, bool bilinear_, uint32_t* samples)
{
    if (n <= 0)
        return;
#if COFFREL_TURNED_VECTORS
    const TurnedLoop loop = loopInUse();
    if (loop != TurnedLoop::Plain && lanesHoldPicture) {
        const int64_t lx = fx + int64_t(n - 1) * ux, ly = fy + int64_t(n - 1) * vx;
        if (fitsLanes(fx) && fitsLanes(fy) && fitsLanes(lx) && fitsLanes(ly)) {
            vectorRun256(p, fx, fy, ux, vx, n, dst, opacity, bilinear_, kPrefetchRows * uy, kPrefetchRows * vy);
            return;
        }
    }
#else
    (void)lanesHoldPicture;
#endif
    plainRun(p, fx, fy, ux, vx, n, dst, opacity, bilinear_, samples);
}

bool argbImage(cairo_surface_t* s)
{
    return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
}
}  // namespace

// Device pixels of a turned paint from which its rows are painted in bands on the pool's threads.
constexpr double kBandedPixels = 65536;

bool turnedPaintWorthIt(const cairo_matrix_t& m, int pictureW, int pictureH, double minArea)
{
    const double scale = std::hypot(m.xx, m.yx) * std::hypot(m.xy, m.yy);
    const bool axisAligned =
        (std::abs(m.xy) < 1e-9 && std::abs(m.yx) < 1e-9) || (std::abs(m.xx) < 1e-9 && std::abs(m.yy) < 1e-9);
    const double det = m.xx * m.yy - m.xy * m.yx;
    return !axisAligned && std::abs(det) > 1e-12 && std::isfinite(det) && pictureW > 1 && pictureH > 1 &&
           scale * pictureW * pictureH >= minArea;
}

bool goodSamplesBilinear(const cairo_matrix_t& m)
{
    // The smallest stretch of the matrix (its smaller singular value) against the bound.
    const double t = m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy;
    const double det = m.xx * m.yy - m.xy * m.yx;
    const double smallest2 = (t - std::sqrt(std::max(0.0, t * t - 4 * det * det))) / 2;
    return std::isfinite(smallest2) && smallest2 >= 0.77 * 0.77;
}

namespace {
// One turned paint worked out: the rows to visit and how each is sampled. rows(ya, yb) paints rows [ya, yb) of
// [y0, y1) alone, so bands of rows may go to threads of their own.
struct TurnedRows {
    uint32_t opacity = 255;
    bool bilinear = true;
    Affine inv{};
    Picture pic{};
    uint8_t* out = nullptr;
    int ostride = 0;
    double W = 0, H = 0;
    double cx[4]{}, cy[4]{};
    int y0 = 0, y1 = 0, bx0 = 0, bx1 = 0;
    int64_t ux = 0, vx = 0, uy = 0, vy = 0;
    double xc = 0, yc = 0, eu = 0, ev = 0;
    bool lanesHoldPicture = false;
    int boxWidth = 0;

    void rows(int ya, int yb) const;
};

enum class Prepared { Failed, Nothing, Rows };

// The paint's rows; Failed when the surfaces or the matrix are refused, Nothing when nothing is to be painted.
// The target and the picture are flushed.
Prepared prepareTurned(cairo_surface_t* target, const QRect& clip, cairo_surface_t* picture,
                       const cairo_matrix_t& toDevice, bool bilinear_, double alpha, TurnedRows& t)
{
    t.opacity = uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    t.bilinear = bilinear_;
    if (t.opacity == 0)
        return Prepared::Nothing;
    // A picture painted onto itself is left to cairo, which reads it from a copy.
    if (target == picture || !argbImage(target) || !argbImage(picture))
        return Prepared::Failed;
    if (!inverseOf(toDevice, t.inv))
        return Prepared::Failed;
    cairo_surface_flush(target);
    cairo_surface_flush(picture);
    t.pic = Picture{cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture),
                    cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture)};
    t.out = cairo_image_surface_get_data(target);
    t.ostride = cairo_image_surface_get_stride(target);
    const QRect bounds =
        clip.intersected(QRect(0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)));
    if (!t.pic.data || !t.out || t.pic.w < 1 || t.pic.h < 1)
        return Prepared::Failed;
    t.W = t.pic.w;
    t.H = t.pic.h;

    // The corners in device space: the rows to visit, and the corners that lie inside a row's band.
    const double us[4] = {0, t.W, t.W, 0}, vs[4] = {0, 0, t.H, t.H};
    double ymin = 1e18, ymax = -1e18;
    for (int i = 0; i < 4; ++i) {
        t.cx[i] = toDevice.xx * us[i] + toDevice.xy * vs[i] + toDevice.x0;
        t.cy[i] = toDevice.yx * us[i] + toDevice.yy * vs[i] + toDevice.y0;
        ymin = std::min(ymin, t.cy[i]);
        ymax = std::max(ymax, t.cy[i]);
    }
    if (bounds.isEmpty() || !std::isfinite(ymin) || !std::isfinite(ymax))
        return Prepared::Nothing;
    t.y0 = std::max(bounds.top(), int(std::floor(ymin)));
    t.y1 = std::min(bounds.top() + bounds.height(), int(std::ceil(ymax)));
    t.bx0 = bounds.left();
    t.bx1 = bounds.left() + bounds.width();

    // Whole-pixel steps of the sample position in 16.16 fixed point, and the position itself anchored, as the
    // image backend anchors it, at the centre of the painted box, where it is exact.
    t.ux = std::llround(t.inv.a * 65536.0);
    t.vx = std::llround(t.inv.d * 65536.0);
    t.uy = std::llround(t.inv.b * 65536.0);
    t.vy = std::llround(t.inv.e * 65536.0);
    double xmin = 1e18, xmax = -1e18;
    for (int i = 0; i < 4; ++i) {
        xmin = std::min(xmin, t.cx[i]);
        xmax = std::max(xmax, t.cx[i]);
    }
    const QRect box =
        QRect(QPoint(int(std::floor(xmin)), int(std::floor(ymin))),
              QPoint(int(std::ceil(xmax)) - 1, int(std::ceil(ymax)) - 1))
            .intersected(QRect(0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)));
    t.xc = box.left() + box.width() / 2.0;
    t.yc = box.top() + box.height() / 2.0;
    t.eu = (t.inv.a * t.xc + t.inv.b * t.yc + t.inv.c) * 65536.0;
    t.ev = (t.inv.d * t.xc + t.inv.e * t.yc + t.inv.f) * 65536.0;
    t.boxWidth = box.width();
    // A picture wholly outside the clip (a tile turned off the target) costs nothing more.
    if (!box.intersects(bounds) || t.y0 >= t.y1)
        return Prepared::Nothing;
    // The vector loops index texels in 32-bit lanes.
    t.lanesHoldPicture = t.pic.stride % 4 == 0 && int64_t(t.pic.h) * (t.pic.stride / 4) < (int64_t(1) << 31);
    return Prepared::Rows;
}

void TurnedRows::rows(int ya, int yb) const
{
    std::vector<uint32_t> samples(size_t(std::max(1, bx1 - bx0)));
    // The crossing of a row's bottom edge is the next row's top one.
    double la, ha, lb, hb;
    bool inB = crossing(inv, W, H, ya, lb, hb);
    for (int y = ya; y < yb; ++y) {
        const bool inA = inB;
        la = lb;
        ha = hb;
        inB = crossing(inv, W, H, y + 1, lb, hb);
        double lo = 1e18, hi = -1e18;
        if (inA) {
            lo = std::min(lo, la);
            hi = std::max(hi, ha);
        }
        if (inB) {
            lo = std::min(lo, lb);
            hi = std::max(hi, hb);
        }
        for (int i = 0; i < 4; ++i)
            if (cy[i] > y && cy[i] < y + 1) {
                lo = std::min(lo, cx[i]);
                hi = std::max(hi, cx[i]);
            }
        if (lo > hi)
            continue;
        const int xo0 = std::max(bx0, int(std::floor(lo))), xo1 = std::min(bx1, int(std::ceil(hi)));
        if (xo0 >= xo1)
            continue;
        // Pixels wholly inside: both their top and bottom edges inside the crossing.
        int xi0 = xo1, xi1 = xo1;
        if (inA && inB) {
            const double l = std::max(la, lb), h = std::min(ha, hb);
            if (h - l >= 1) {
                xi0 = std::clamp(int(std::ceil(l)), xo0, xo1);
                xi1 = std::clamp(int(std::floor(h)), xi0, xo1);
            }
        }
        uint32_t* row = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(ostride));
        // The sample position at the centre of pixel x of this row.
        const double dy = y + 0.5 - yc, dx = 0.5 - xc;
        const int64_t fx0 = roundHalfAway(eu + double(ux) * dx + double(uy) * dy);
        const int64_t fy0 = roundHalfAway(ev + double(vx) * dx + double(vy) * dy);
        auto edgePixel = [&](int x) {
            const double area = coveredArea(inv, W, H, x, y);
            uint32_t cov = uint32_t(roundHalfAway(area * 255));
            if (opacity < 255)
                cov = (cov * opacity + 127) / 255;
            if (cov == 0)
                return;
            uint32_t s = sampleAt(pic, fx0 + int64_t(x) * ux, fy0 + int64_t(x) * vx, bilinear);
            if (cov < 255)
                s = mulBytes(s, cov);
            over(row[x], s);
        };
        for (int x = xo0; x < xi0; ++x)
            edgePixel(x);
        sampleRun(pic, lanesHoldPicture, fx0 + int64_t(xi0) * ux, fy0 + int64_t(xi0) * vx, ux, vx, uy, vy, xi1 - xi0,
                  row + xi0, opacity, bilinear, samples.data());
        for (int x = std::max(xi1, xo0); x < xo1; ++x)
            edgePixel(x);
    }
}

// A large paint (a framed picture on a page) goes in bands on the pool's threads; a small one (a tile, a strip)
// stays on the calling thread, where handing it out costs more than it saves.
bool banded(const TurnedRows& t)
{
    return double(t.y1 - t.y0) * double(t.boxWidth) >= kBandedPixels;
}
constexpr int kMinBandRows = 32;
}  // namespace

bool paintTurned(cairo_surface_t* target, const QRect& clip, cairo_surface_t* picture, const cairo_matrix_t& toDevice,
                 bool bilinear_, double alpha)
{
    TurnedRows t;
    switch (prepareTurned(target, clip, picture, toDevice, bilinear_, alpha, t)) {
    case Prepared::Failed:
        return false;
    case Prepared::Nothing:
        return true;
    case Prepared::Rows:
        break;
    }
    if (banded(t))
        spx::forBands(t.y1 - t.y0, [&](int a, int b) { t.rows(t.y0 + a, t.y0 + b); }, kMinBandRows);
    else
        t.rows(t.y0, t.y1);
    cairo_surface_mark_dirty(target);
    return true;
}

struct TurnedPaintJob::State {
    TurnedRows rows;
    cairo_surface_t* target = nullptr;
    cairo_surface_t* picture = nullptr;
    std::unique_ptr<RangeRun> run;
};

std::unique_ptr<TurnedPaintJob> TurnedPaintJob::start(cairo_surface_t* target, const QRect& clip,
                                                      cairo_surface_t* picture, const cairo_matrix_t& toDevice,
                                                      bool bilinear_, double alpha, bool& taken)
{
    auto st = std::make_unique<State>();
    const Prepared p = prepareTurned(target, clip, picture, toDevice, bilinear_, alpha, st->rows);
    taken = p != Prepared::Failed;
    if (p != Prepared::Rows)
        return nullptr;
    const TurnedRows& t = st->rows;
    const int n = t.y1 - t.y0;
    const int per = banded(t) ? spx::bandHeight(n, kMinBandRows) : n;
    if (per >= n || poolThreads(spx::bandThreads()) <= 1) {
        // One band: painted now, as paintTurned paints it.
        t.rows(t.y0, t.y1);
        cairo_surface_mark_dirty(target);
        return nullptr;
    }
    std::unique_ptr<TurnedPaintJob> job(new TurnedPaintJob);
    st->target = cairo_surface_reference(target);
    st->picture = cairo_surface_reference(picture);
    const TurnedRows* rows = &st->rows;
    st->run = std::make_unique<RangeRun>(size_t(n), size_t(per), spx::bandThreads(), [rows](size_t a, size_t b) {
        rows->rows(rows->y0 + int(a), rows->y0 + int(b));
    });
    st->run->start();
    job->m_state = std::move(st);
    return job;
}

TurnedPaintJob::~TurnedPaintJob()
{
    finish();
}

void TurnedPaintJob::finish()
{
    if (!m_state)
        return;
    m_state->run->finish();
    cairo_surface_mark_dirty(m_state->target);
    cairo_surface_destroy(m_state->picture);
    cairo_surface_destroy(m_state->target);
    m_state.reset();
}

bool turnedLoopAvailable(TurnedLoop loop)
{
    switch (loop) {
    case TurnedLoop::Plain:
        return true;
#if COFFREL_TURNED_VECTORS
    case TurnedLoop::Avx2:
        return hasAvx2();
#endif
    default:
        return false;
    }
}

TurnedLoop turnedLoop()
{
    return loopInUse();
}

bool setTurnedLoop(TurnedLoop loop)
{
    if (!turnedLoopAvailable(loop))
        return false;
    loopInUse() = loop;
    return true;
}

}  // namespace coffrel
