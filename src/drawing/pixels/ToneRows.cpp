// The tone rows on AVX-512, one pass over the row: sixteen words are read, made straight, put through the rule,
// premultiplied again and written, all in registers. The conversions are the row conversions' own arithmetic
// (straightRow, premulRow), lane by lane. A table of 256 bytes is looked up for 64 bytes at once by two byte
// permutes over its halves, the index's top bit picking the half; the arc-tangent effects gather their 16-bit table
// entries sixteen at a time, at the plain loop's index.
#include "drawing/pixels/ToneRows.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12's AVX-512 headers make their "undefined" operands by initialising a variable with itself, which its own
// uninitialised-use warnings then report at every use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "drawing/pixels/Premul512.h"
#define COFFREL_TONE_ROWS 1
#endif

namespace coffrel::spx {

#if COFFREL_TONE_ROWS
namespace {
#define COFFREL_TONE_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

using words512::straight16;
using words512::premul16;

// Sixteen premultiplied words through a rule of straight words that keeps alpha or clears the pixel (opaque words
// are the same in both forms).
template <class Rule>
COFFREL_TONE_TARGET inline __m512i throughRule(__m512i v, bool skipTransparent, const Rule& rule)
{
    const __m512i a = _mm512_srli_epi32(v, 24);
    const __mmask16 opaque = _mm512_cmpeq_epi32_mask(a, _mm512_set1_epi32(255));
    if (opaque == 0xFFFF)
        return rule(v);
    const __m512i out = premul16(rule(straight16(v)));
    return skipTransparent ? _mm512_mask_mov_epi32(v, _mm512_test_epi32_mask(a, a), out) : out;
}

template <class Rule>
COFFREL_TONE_TARGET inline void ruleRow(uint32_t* p, int n, bool skipTransparent, const Rule& rule)
{
    int x = 0;
    for (; x + 16 <= n; x += 16)
        _mm512_storeu_si512(p + x, throughRule(_mm512_loadu_si512(p + x), skipTransparent, rule));
    if (x < n) {
        const __mmask16 m = __mmask16((1u << (n - x)) - 1);
        _mm512_mask_storeu_epi32(p + x, m, throughRule(_mm512_maskz_loadu_epi32(m, p + x), skipTransparent, rule));
    }
}

// A table of 256 bytes in four registers.
struct ByteTable {
    __m512i q[4];
};

COFFREL_TONE_TARGET inline ByteTable loadTable(const uint8_t* t)
{
    return {
        {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128), _mm512_loadu_si512(t + 192)}};
}

// t[i] for each of the 64 bytes i of idx.
COFFREL_TONE_TARGET inline __m512i lookUp(const ByteTable& t, __m512i idx)
{
    const __m512i lo = _mm512_permutex2var_epi8(t.q[0], idx, t.q[1]);
    const __m512i hi = _mm512_permutex2var_epi8(t.q[2], idx, t.q[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

constexpr uint64_t kBlueBytes = 0x1111111111111111ull, kGreenBytes = 0x2222222222222222ull,
                   kRedBytes = 0x4444444444444444ull;

struct ChannelRule {
    ByteTable tr, tg, tb;
    bool one;  // one table for all three channels
    COFFREL_TONE_TARGET __m512i operator()(__m512i v) const
    {
        if (one)
            return _mm512_mask_blend_epi8(kBlueBytes | kGreenBytes | kRedBytes, v, lookUp(tr, v));
        v = _mm512_mask_blend_epi8(kRedBytes, v, lookUp(tr, v));
        v = _mm512_mask_blend_epi8(kGreenBytes, v, lookUp(tg, v));
        return _mm512_mask_blend_epi8(kBlueBytes, v, lookUp(tb, v));
    }
};

COFFREL_TONE_TARGET void channels512(uint32_t* p, int n, bool skipTransparent, const uint8_t* lr, const uint8_t* lg,
                                     const uint8_t* lb)
{
    const ChannelRule rule{loadTable(lr), loadTable(lg), loadTable(lb),
                           std::memcmp(lr, lg, 256) == 0 && std::memcmp(lr, lb, 256) == 0};
    ruleRow(p, n, skipTransparent, rule);
}

// The even-rounded half of s: (s >> 1) + 1 where s is odd and s >> 1 is odd.
COFFREL_TONE_TARGET inline __m512i halfEven(__m512i s)
{
    const __m512i h = _mm512_srli_epi32(s, 1);
    return _mm512_add_epi32(h, _mm512_and_si512(_mm512_and_si512(s, h), _mm512_set1_epi32(1)));
}

// Shifts of the two channels halved (c1, c2) and of the one looked up (cv): 16 red, 8 green, 0 blue.
struct AtanRule {
    __m128i c1, c2, cv;
    const uint16_t* at2;
    COFFREL_TONE_TARGET __m512i operator()(__m512i v) const
    {
        const __m512i byte = _mm512_set1_epi32(255);
        const __m512i a = _mm512_and_si512(_mm512_srl_epi32(v, c1), byte);
        const __m512i b = _mm512_and_si512(_mm512_srl_epi32(v, c2), byte);
        const __m512i c = _mm512_and_si512(_mm512_srl_epi32(v, cv), byte);
        const __m512i t = halfEven(_mm512_add_epi32(a, b));
        const __m512i idx = _mm512_add_epi32(_mm512_slli_epi32(t, 8), c);
        const __m512i looked =
            _mm512_min_epi32(_mm512_and_si512(_mm512_i32gather_epi32(idx, at2, 2), _mm512_set1_epi32(0xFFFF)), byte);
        const __m512i pair = _mm512_or_si512(_mm512_sll_epi32(t, c1), _mm512_sll_epi32(t, c2));
        return _mm512_or_si512(_mm512_or_si512(_mm512_and_si512(v, _mm512_set1_epi32(int32_t(0xFF000000u))), pair),
                               _mm512_sll_epi32(looked, cv));
    }
};

COFFREL_TONE_TARGET void atan512(uint32_t* p, int n, bool skipTransparent, int eff, const uint16_t* at2)
{
    const int s1 = eff == 4 ? 8 : 16, s2 = eff == 0 ? 8 : 0, sv = eff == 0 ? 0 : eff == 4 ? 16 : 8;
    const AtanRule rule{_mm_cvtsi32_si128(s1), _mm_cvtsi32_si128(s2), _mm_cvtsi32_si128(sv), at2};
    ruleRow(p, n, skipTransparent, rule);
}
struct UnrealRule {
    const uint8_t* f;
    COFFREL_TONE_TARGET __m512i operator()(__m512i v) const
    {
        const __m512i byte = _mm512_set1_epi32(255);
        const __m512i r = _mm512_and_si512(_mm512_srli_epi32(v, 16), byte);
        const __m512i g = _mm512_and_si512(_mm512_srli_epi32(v, 8), byte);
        const __m512i b = _mm512_and_si512(v, byte);
        auto at = [this, byte](__m512i hi, __m512i lo) COFFREL_TONE_TARGET {
            return _mm512_and_si512(_mm512_i32gather_epi32(_mm512_add_epi32(_mm512_slli_epi32(hi, 8), lo), f, 1), byte);
        };
        const __mmask16 blue = _mm512_test_epi32_mask(b, b);
        const __m512i r1 = _mm512_mask_mov_epi32(r, blue, at(g, b));
        const __m512i g1 = _mm512_mask_mov_epi32(g, blue, at(r1, b));
        const __m512i b1 = _mm512_mask_mov_epi32(b, _mm512_test_epi32_mask(g1, g1), at(r1, g1));
        return _mm512_or_si512(
            _mm512_and_si512(v, _mm512_set1_epi32(int32_t(0xFF000000u))),
            _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(r1, 16), _mm512_slli_epi32(g1, 8)), b1));
    }
};

COFFREL_TONE_TARGET void unreal512(uint32_t* p, int n, bool skipTransparent, const uint8_t* f)
{
    ruleRow(p, n, skipTransparent, UnrealRule{f});
}
struct CharcoalRule {
    // nearest(x / 256) for x >= 0, halves to even.
    COFFREL_TONE_TARGET static __m512i div256Even(__m512i x)
    {
        const __m512i q = _mm512_srli_epi32(x, 8), one = _mm512_set1_epi32(1);
        const __m512i up =
            _mm512_add_epi32(_mm512_add_epi32(_mm512_and_si512(x, _mm512_set1_epi32(255)), _mm512_and_si512(q, one)),
                             _mm512_set1_epi32(127));
        return _mm512_add_epi32(q, _mm512_srli_epi32(up, 8));
    }
    COFFREL_TONE_TARGET __m512i operator()(__m512i v) const
    {
        const __m512i byte = _mm512_set1_epi32(255);
        const __m512i R = _mm512_and_si512(_mm512_srli_epi32(v, 16), byte);
        const __m512i G = _mm512_and_si512(_mm512_srli_epi32(v, 8), byte);
        const __m512i B = _mm512_and_si512(v, byte);
        const __m512i B2 = _mm512_add_epi32(B, B);
        // The products stay below 2^24 in magnitude (r1 <= 762, g1 <= 3786).
        const __m512i r1 = div256Even(
            _mm512_abs_epi32(_mm512_mullo_epi32(R, _mm512_sub_epi32(_mm512_add_epi32(R, _mm512_add_epi32(G, G)), B))));
        const __m512i g1 =
            div256Even(_mm512_abs_epi32(_mm512_mullo_epi32(r1, _mm512_sub_epi32(_mm512_add_epi32(r1, B2), G))));
        const __m512i b1 =
            div256Even(_mm512_abs_epi32(_mm512_mullo_epi32(g1, _mm512_sub_epi32(_mm512_add_epi32(r1, B2), g1))));
        const __m512i cr = _mm512_min_epi32(r1, byte), cg = _mm512_min_epi32(g1, byte), cb = _mm512_min_epi32(b1, byte);
        // (s) \ 3 for s up to 766 as a multiply and a shift.
        const __m512i s = _mm512_add_epi32(_mm512_add_epi32(cr, cg), _mm512_add_epi32(cb, _mm512_set1_epi32(1)));
        const __m512i red = _mm512_srli_epi32(_mm512_mullo_epi32(s, _mm512_set1_epi32(43691)), 17);
        return _mm512_or_si512(
            _mm512_and_si512(v, _mm512_set1_epi32(int32_t(0xFF000000u))),
            _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(red, 16), _mm512_slli_epi32(cg, 8)), cb));
    }
};

COFFREL_TONE_TARGET void charcoal512(uint32_t* p, int n)
{
    ruleRow(p, n, true, CharcoalRule{});
}

struct VividRule {
    COFFREL_TONE_TARGET __m512i operator()(__m512i v) const
    {
        const __m512i byte = _mm512_set1_epi32(255);
        const __m512i r = _mm512_and_si512(_mm512_srli_epi32(v, 16), byte);
        const __m512i g = _mm512_and_si512(_mm512_srli_epi32(v, 8), byte);
        const __m512i b = _mm512_and_si512(v, byte);
        const __mmask16 dark =
            _mm512_cmplt_epi32_mask(_mm512_add_epi32(_mm512_add_epi32(r, g), b), _mm512_set1_epi32(240));
        const __mmask16 faint =
            _mm512_cmplt_epi32_mask(_mm512_min_epi32(_mm512_min_epi32(r, g), b), _mm512_set1_epi32(40));
        const __m512i lo = _mm512_set1_epi32(12), span = _mm512_set1_epi32(178);
        auto mid = [lo, span](__m512i x, __m512i y) COFFREL_TONE_TARGET {
            return _mm512_cmple_epu32_mask(_mm512_sub_epi32(_mm512_abs_epi32(_mm512_sub_epi32(x, y)), lo), span);
        };
        const __mmask16 lively = mid(r, g) | mid(g, b) | mid(r, b);
        return _mm512_maskz_mov_epi32(__mmask16(~(dark | faint) & lively), v);
    }
};

COFFREL_TONE_TARGET void vivid512(uint32_t* p, int n)
{
    ruleRow(p, n, false, VividRule{});
}

struct DitherRule {
    __m512i threshold;  // of lanes 0 to 15, the pattern repeating every four
    COFFREL_TONE_TARGET __m512i operator()(__m512i v) const
    {
        const __m512i byte = _mm512_set1_epi32(255);
        const __m512i s = _mm512_add_epi32(_mm512_add_epi32(_mm512_and_si512(_mm512_srli_epi32(v, 16), byte),
                                                            _mm512_and_si512(_mm512_srli_epi32(v, 8), byte)),
                                           _mm512_and_si512(v, byte));
        // s \ 48 for s up to 765 as a multiply and a shift.
        const __m512i level = _mm512_add_epi32(_mm512_srli_epi32(_mm512_mullo_epi32(s, _mm512_set1_epi32(2731)), 17),
                                               _mm512_set1_epi32(1));
        const __mmask16 black = _mm512_cmplt_epi32_mask(level, threshold);
        const __m512i alpha = _mm512_and_si512(v, _mm512_set1_epi32(int32_t(0xFF000000u)));
        return _mm512_mask_mov_epi32(_mm512_or_si512(alpha, _mm512_set1_epi32(0x00FFFFFF)), black, alpha);
    }
};

COFFREL_TONE_TARGET void dither512(uint32_t* p, int n, int y, const uint8_t (*threshold)[4])
{
    const uint8_t* t = threshold[y & 3];
    const __m512i pattern = _mm512_setr_epi32(t[0], t[1], t[2], t[3], t[0], t[1], t[2], t[3], t[0], t[1], t[2], t[3],
                                              t[0], t[1], t[2], t[3]);
    ruleRow(p, n, true, DitherRule{pattern});
}
}  // namespace

bool toneRowsAvailable()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512vbmi");
    return yes;
}

void channelTablesRow(uint32_t* p, int n, bool skipTransparent, const uint8_t* lr, const uint8_t* lg, const uint8_t* lb)
{
    channels512(p, n, skipTransparent, lr, lg, lb);
}

void atanEffectRow(uint32_t* p, int n, bool skipTransparent, int eff, const uint16_t* at2)
{
    atan512(p, n, skipTransparent, eff, at2);
}
void unrealRow(uint32_t* p, int n, bool skipTransparent, const uint8_t* f)
{
    unreal512(p, n, skipTransparent, f);
}
void charcoalRow(uint32_t* p, int n)
{
    charcoal512(p, n);
}

void vividRow(uint32_t* p, int n)
{
    vivid512(p, n);
}

void orderedDitherRow(uint32_t* p, int n, int y, const uint8_t (*threshold)[4])
{
    dither512(p, n, y, threshold);
}
#else
bool toneRowsAvailable()
{
    return false;
}

void channelTablesRow(uint32_t*, int, bool, const uint8_t*, const uint8_t*, const uint8_t*) {}

void atanEffectRow(uint32_t*, int, bool, int, const uint16_t*) {}

void unrealRow(uint32_t*, int, bool, const uint8_t*) {}

void charcoalRow(uint32_t*, int) {}

void vividRow(uint32_t*, int) {}

void orderedDitherRow(uint32_t*, int, int, const uint8_t (*)[4]) {}
#endif

}  // namespace coffrel::spx
