#include "drawing/LayerComposite.h"

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12's AVX-512 headers make their "undefined" operands by initialising a variable with itself, which its own
// uninitialised-use warnings then report at every use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#define COFFREL_LAYER_VECTORS 1
#endif

namespace coffrel {

#if COFFREL_LAYER_VECTORS
namespace {
#define COFFREL_LAYER_512 __attribute__((target("avx512f,avx512bw")))

// s over d on each byte: s + d (255 - alpha of s) / 255, the product rounded as the compositor rounds it
// ((t + 128) * 257 >> 16 for t the product), the sum saturated.
COFFREL_LAYER_512 [[gnu::always_inline]] inline __m512i over512(__m512i s, __m512i d)
{
    const __m512i even = _mm512_set1_epi32(0x00ff00ff), half = _mm512_set1_epi16(0x80), spread = _mm512_set1_epi16(0x101);
    const __m512i ia = _mm512_sub_epi32(_mm512_set1_epi32(255), _mm512_srli_epi32(s, 24));
    const __m512i a = _mm512_or_si512(ia, _mm512_slli_epi32(ia, 16));
    const __m512i lo = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(d, even), a), half), spread);
    const __m512i hi = _mm512_mulhi_epu16(
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(_mm512_srli_epi32(d, 8), even), a), half), spread);
    return _mm512_adds_epu8(s, _mm512_or_si512(lo, _mm512_slli_epi32(hi, 8)));
}

COFFREL_LAYER_512 void compose512(uint8_t* out, int outStride, const LayerPixels* layers, int count, int width,
                                  int height)
{
    const __m512i alphaBits = _mm512_set1_epi32(int(0xff000000u));
    for (int y = 0; y < height; ++y) {
        uint32_t* o = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(outStride));
        auto row = [&](int k) {
            return reinterpret_cast<const uint32_t*>(layers[k].data + size_t(y) * size_t(layers[k].stride));
        };
        const uint32_t* bottom = row(0);
        int x = 0;
        for (; x + 16 <= width; x += 16)
            _mm512_storeu_si512(o + x, _mm512_loadu_si512(bottom + x));
        if (x < width) {
            const __mmask16 live = __mmask16((1u << (width - x)) - 1);
            _mm512_mask_storeu_epi32(o + x, live, _mm512_maskz_loadu_epi32(live, bottom + x));
        }
        // Each layer over the row, which stays in the cache; only a row's last few pixels go through masks.
        for (int k = 1; k < count; ++k) {
            const uint32_t* l = row(k);
            for (x = 0; x + 16 <= width; x += 16) {
                const __m512i s = _mm512_loadu_si512(l + x);
                if (_mm512_test_epi32_mask(s, s) == 0)
                    continue;
                if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alphaBits), alphaBits) == 0xffff)
                    _mm512_storeu_si512(o + x, s);
                else
                    _mm512_storeu_si512(o + x, over512(s, _mm512_loadu_si512(o + x)));
            }
            if (x < width) {
                const __mmask16 live = __mmask16((1u << (width - x)) - 1);
                const __m512i s = _mm512_maskz_loadu_epi32(live, l + x);
                _mm512_mask_storeu_epi32(o + x, live, over512(s, _mm512_maskz_loadu_epi32(live, o + x)));
            }
        }
    }
}
}  // namespace

bool layerCompositeAvailable()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes;
}

bool composeLayers(uint8_t* out, int outStride, const LayerPixels* layers, int count, int width, int height)
{
    if (!layerCompositeAvailable() || count < 1 || width < 1 || height < 1)
        return false;
    compose512(out, outStride, layers, count, width, height);
    return true;
}
#else
bool layerCompositeAvailable()
{
    return false;
}

bool composeLayers(uint8_t*, int, const LayerPixels*, int, int, int)
{
    return false;
}
#endif

}  // namespace coffrel
