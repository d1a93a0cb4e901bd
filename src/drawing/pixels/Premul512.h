#pragma once
// Sixteen ARGB32 words made straight or premultiplied again in AVX-512 registers, word for word what the row
// conversions straightRow and premulRow give. Include it only where immintrin.h is available (x86-64 with GCC);
// the functions carry their own target, so callers built for a wider AVX-512 set inline them.
#include <immintrin.h>

namespace coffrel::spx::words512 {

#define COFFREL_PREMUL512_TARGET __attribute__((target("avx512f,avx512bw")))

// straightRow's arithmetic in the same float operations: floor((255 c + a / 2 + 0.5) * (1 / a)), at most 255;
// alpha 0 gives the word 0.
COFFREL_PREMUL512_TARGET inline __m512i straightChannel(__m512i c, __m512 h, __m512 rc)
{
    const __m512 f = _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_slli_epi32(c, 8), c));
    return _mm512_min_epi32(_mm512_cvttps_epi32(_mm512_mul_ps(_mm512_add_ps(f, h), rc)), _mm512_set1_epi32(255));
}

COFFREL_PREMUL512_TARGET inline __m512i straight16(__m512i v)
{
    const __m512i a = _mm512_srli_epi32(v, 24), byte = _mm512_set1_epi32(255);
    const __m512 rc =
        _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_cvtepi32_ps(_mm512_max_epi32(a, _mm512_set1_epi32(1))));
    const __m512 h = _mm512_add_ps(_mm512_cvtepi32_ps(_mm512_srli_epi32(a, 1)), _mm512_set1_ps(0.5f));
    const __m512i r = straightChannel(_mm512_and_si512(_mm512_srli_epi32(v, 16), byte), h, rc);
    const __m512i g = straightChannel(_mm512_and_si512(_mm512_srli_epi32(v, 8), byte), h, rc);
    const __m512i b = straightChannel(_mm512_and_si512(v, byte), h, rc);
    const __m512i w = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(a, 24), _mm512_slli_epi32(r, 16)),
                                      _mm512_or_si512(_mm512_slli_epi32(g, 8), b));
    return _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(a, a), w);
}

// premulRow's (t + (t >> 8)) >> 8 for t = c a + 128, which stays below 2^16: two channels of a word in the 16-bit
// halves at once.
COFFREL_PREMUL512_TARGET inline __m512i premulPair(__m512i c, __m512i a2)
{
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(c, a2), _mm512_set1_epi16(128));
    return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
}

COFFREL_PREMUL512_TARGET inline __m512i premul16(__m512i v)
{
    const __m512i even = _mm512_set1_epi32(0x00FF00FF), a = _mm512_srli_epi32(v, 24);
    const __m512i a2 = _mm512_or_si512(a, _mm512_slli_epi32(a, 16));
    const __m512i br = premulPair(_mm512_and_si512(v, even), a2);
    const __m512i ga = premulPair(_mm512_and_si512(_mm512_srli_epi32(v, 8), even), a2);
    const __m512i w = _mm512_or_si512(br, _mm512_slli_epi32(ga, 8));
    return _mm512_or_si512(_mm512_and_si512(w, _mm512_set1_epi32(0x00FFFFFF)), _mm512_slli_epi32(a, 24));
}

#undef COFFREL_PREMUL512_TARGET

}  // namespace coffrel::spx::words512
