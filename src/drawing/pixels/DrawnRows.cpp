// The loops on AVX-512. The noise: four pixels at a time, their twelve colour bytes and numbers as sixteen doubles
// (the alpha places given any number and kept). Each value is computed as the plain loop computes it,
// ((d * span) - factor) + v in doubles, and rounded half to even by the conversion to integers, which is
// nearest() for every value below 2^31; with |factor| <= 2^20 the product of a float and span is exact, so no
// contraction could change a result either. The mosaic's rims: four pixels of a rim at a time in the walk's order
// (their numbers one run), each byte c - ((10 d) - 5) in doubles, rounded the same way. The row conversions repeat
// the plain loops' integer and float operations lane by lane.
#include "drawing/pixels/DrawnRows.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12's AVX-512 headers make their "undefined" operands by initialising a variable with itself, which its own
// uninitialised-use warnings then report at every use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "drawing/pixels/Premul512.h"
#define COFFREL_DRAWN_ROWS 1
#endif

namespace coffrel::spx {

#if COFFREL_DRAWN_ROWS
namespace {
#define COFFREL_DRAWN_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

// For the four pixels' visibility bits m: where each place takes its number from (pixel q's colours take the
// numbers of the visible pixels before it), the places that keep their byte, and the numbers taken.
struct FourPixels {
    alignas(64) int32_t from[16][16];
    uint16_t keep[16];
    int taken[16];
    FourPixels()
    {
        for (int m = 0; m < 16; ++m) {
            int r = 0;
            keep[m] = 0;
            for (int q = 0; q < 4; ++q) {
                for (int k = 0; k < 4; ++k)
                    from[m][4 * q + k] = (m >> q & 1) && k < 3 ? 3 * r + k : 0;
                keep[m] |= uint16_t(((m >> q & 1) ? 0x8 : 0xF) << (4 * q));
                r += m >> q & 1;
            }
            taken[m] = 3 * r;
        }
    }
};
const FourPixels kFour;

COFFREL_DRAWN_TARGET inline __m512i noiseValues(__m512 u, __m128i px, __m512d span, __m512d factor)
{
    const __m512i v = _mm512_cvtepu8_epi32(px);
    const __m512d ulo = _mm512_cvtps_pd(_mm512_castps512_ps256(u));
    const __m512d uhi = _mm512_cvtps_pd(_mm512_extractf32x8_ps(u, 1));
    const __m512d vlo = _mm512_cvtepi32_pd(_mm512_castsi512_si256(v));
    const __m512d vhi = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1));
    const __m256i tlo = _mm512_cvtpd_epi32(_mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(ulo, span), factor), vlo));
    const __m256i thi = _mm512_cvtpd_epi32(_mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(uhi, span), factor), vhi));
    return _mm512_max_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(tlo), thi, 1), _mm512_setzero_si512());
}

using words512::straight16;
using words512::premul16;

COFFREL_DRAWN_TARGET RowAlphas alphas512(const uint32_t* p, int n)
{
    const __m512i alpha = _mm512_set1_epi32(int32_t(0xFF000000u));
    __m512i all = _mm512_set1_epi32(-1);
    int visible = 0, x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512i v = _mm512_loadu_si512(p + x);
        all = _mm512_and_si512(all, v);
        visible += __builtin_popcount(unsigned(_mm512_test_epi32_mask(v, alpha)));
    }
    if (x < n) {
        const __mmask16 m = __mmask16((1u << (n - x)) - 1);
        const __m512i v = _mm512_mask_loadu_epi32(_mm512_set1_epi32(-1), m, p + x);
        all = _mm512_and_si512(all, v);
        visible += __builtin_popcount(unsigned(_mm512_test_epi32_mask(v, alpha) & m));
    }
    const bool opaque = _mm512_cmpneq_epi32_mask(_mm512_and_si512(all, alpha), alpha) == 0;
    return {visible, opaque};
}

COFFREL_DRAWN_TARGET void straight512(const uint32_t* src, uint32_t* dst, int n)
{
    int x = 0;
    for (; x + 16 <= n; x += 16)
        _mm512_storeu_si512(dst + x, straight16(_mm512_loadu_si512(src + x)));
    if (x < n) {
        const __mmask16 m = __mmask16((1u << (n - x)) - 1);
        _mm512_mask_storeu_epi32(dst + x, m, straight16(_mm512_maskz_loadu_epi32(m, src + x)));
    }
}

COFFREL_DRAWN_TARGET void premul512(const uint32_t* src, uint32_t* dst, int n)
{
    int x = 0;
    for (; x + 16 <= n; x += 16)
        _mm512_storeu_si512(dst + x, premul16(_mm512_loadu_si512(src + x)));
    if (x < n) {
        const __mmask16 m = __mmask16((1u << (n - x)) - 1);
        _mm512_mask_storeu_epi32(dst + x, m, premul16(_mm512_maskz_loadu_epi32(m, src + x)));
    }
}

COFFREL_DRAWN_TARGET void noise512(uint8_t* p, const float* d, int w, double sp, int f, bool allVisible)
{
    const __m512d span = _mm512_set1_pd(sp), factor = _mm512_set1_pd(double(f));
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x));
        const unsigned m = allVisible ? 15u : unsigned(_mm_test_epi32_mask(px, alpha));
        const __m512 u = _mm512_permutexvar_ps(_mm512_load_si512(kFour.from[m]),
                                               _mm512_maskz_loadu_ps(__mmask16((1u << kFour.taken[m]) - 1), d));
        d += kFour.taken[m];
        const __m128i out = _mm512_cvtusepi32_epi8(noiseValues(u, px, span, factor));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * x), _mm_mask_blend_epi8(kFour.keep[m], out, px));
    }
    if (x < w) {
        const __mmask8 inRow = __mmask8((1u << (w - x)) - 1);
        const __m128i px = _mm_maskz_loadu_epi32(inRow, p + 4 * x);
        const unsigned m = allVisible ? unsigned(inRow) : unsigned(_mm_test_epi32_mask(px, alpha) & inRow);
        const __m512 u = _mm512_permutexvar_ps(_mm512_load_si512(kFour.from[m]),
                                               _mm512_maskz_loadu_ps(__mmask16((1u << kFour.taken[m]) - 1), d));
        const __m128i out = _mm512_cvtusepi32_epi8(noiseValues(u, px, span, factor));
        _mm_mask_storeu_epi32(p + 4 * x, inRow, _mm_mask_blend_epi8(kFour.keep[m], out, px));
    }
}
// Four rim pixels at word offsets at[0..n) of base (n from 1 to 4) with their twelve numbers from d.
COFFREL_DRAWN_TARGET inline void rimFour(uint32_t* base, const int32_t* at, int n, const float* d)
{
    const __mmask16 all = __mmask16((1u << (3 * n)) - 1);
    alignas(16) uint32_t px[4] = {};
    for (int q = 0; q < n; ++q)
        px[q] = base[at[q]];
    const __m128i p = _mm_load_si128(reinterpret_cast<const __m128i*>(px));
    // Numbers for red, green, blue go to bytes 2, 1, 0.
    const __m512i from = _mm512_setr_epi32(2, 1, 0, 0, 5, 4, 3, 0, 8, 7, 6, 0, 11, 10, 9, 0);
    const __m512 u = _mm512_permutexvar_ps(from, _mm512_maskz_loadu_ps(all, d));
    const __m512i v = _mm512_cvtepu8_epi32(p);
    const __m512d ten = _mm512_set1_pd(10.0), five = _mm512_set1_pd(5.0);
    const __m512d jlo = _mm512_sub_pd(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(u)), ten), five);
    const __m512d jhi = _mm512_sub_pd(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(u, 1)), ten), five);
    const __m256i tlo = _mm512_cvtpd_epi32(_mm512_sub_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(v)), jlo));
    const __m256i thi = _mm512_cvtpd_epi32(_mm512_sub_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1)), jhi));
    const __m512i t = _mm512_max_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(tlo), thi, 1), _mm512_setzero_si512());
    const __m128i out = _mm_mask_blend_epi8(0x8888, _mm512_cvtusepi32_epi8(t), p);
    _mm_store_si128(reinterpret_cast<__m128i*>(px), out);
    for (int q = 0; q < n; ++q)
        base[at[q]] = px[q];
}

COFFREL_DRAWN_TARGET void mosaic512(uint32_t* first, int blocks, int br, const int32_t* rim, int rimCount,
                                    const float* d)
{
    for (int k = 0; k < blocks; ++k, first += br, d += 3 * rimCount) {
        int n = 0;
        for (; n + 4 <= rimCount; n += 4)
            rimFour(first, rim + n, 4, d + 3 * n);
        if (n < rimCount)
            rimFour(first, rim + n, rimCount - n, d + 3 * n);
    }
}
}  // namespace

bool drawnRowsAvailable()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return yes;
}

RowAlphas rowAlphas(const uint32_t* p, int n)
{
    return alphas512(p, n);
}

void straightRowVector(const uint32_t* src, uint32_t* dst, int n)
{
    straight512(src, dst, n);
}

void premulRowVector(const uint32_t* src, uint32_t* dst, int n)
{
    premul512(src, dst, n);
}

void noiseRowVector(uint8_t* p, const float* d, int w, double span, int factor, bool allVisible)
{
    noise512(p, d, w, span, factor, allVisible);
}

void mosaicRimsVector(uint32_t* first, int blocks, int br, const int32_t* rim, int rimCount, const float* d)
{
    mosaic512(first, blocks, br, rim, rimCount, d);
}
#else
bool drawnRowsAvailable()
{
    return false;
}

RowAlphas rowAlphas(const uint32_t* p, int n)
{
    RowAlphas r{0, true};
    for (int x = 0; x < n; ++x) {
        r.visible += (p[x] >> 24) != 0;
        r.opaque = r.opaque && (p[x] >> 24) == 255;
    }
    return r;
}

void straightRowVector(const uint32_t*, uint32_t*, int) {}

void premulRowVector(const uint32_t*, uint32_t*, int) {}

void noiseRowVector(uint8_t*, const float*, int, double, int, bool) {}

void mosaicRimsVector(uint32_t*, int, int, const int32_t*, int, const float*) {}
#endif

}  // namespace coffrel::spx
