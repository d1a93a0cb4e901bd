// Random::nextFloatsOwn: the generator's numbers a block at a time, made by 32 copies of the generator
// stepped side by side. xorshift64* is a linear map on its 64 bits, so copy c moved on by c 32nds of the
// block (skip) makes exactly the numbers the generator makes there; each step of all of them is a few vector
// instructions, and an 8 x 8 transpose puts every copy's numbers back in the sequence's order.
//
// Every number is the one nextFloatOwn() makes: the 64-bit product, its top 53 bits as a double (exact, below
// 2^53), scaled by 2^-53 (exact), rounded to float by the default rounding, and 1.0 replaced by the float below.
#include "common/Random.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12's AVX-512 headers make their "undefined" operands by initialising a variable with itself, which its own
// uninitialised-use warnings then report at every use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#define COFFREL_RANDOM_LANES 1
#endif

namespace coffrel {
namespace {
constexpr int kLanes = 32;
constexpr int kPart = Random::kFloatBlock / kLanes;  // numbers each copy makes in a block
static_assert(kPart % 8 == 0, "a copy's numbers go out eight at a time");

#if COFFREL_RANDOM_LANES
#define COFFREL_LANES_TARGET __attribute__((target("avx512f,avx512dq,avx512vl")))

typedef unsigned long long U64x8 __attribute__((vector_size(64)));

COFFREL_LANES_TARGET inline U64x8 step(U64x8 x)
{
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x;
}

// The 53-bit integer rounded straight to float, then scaled by 2^-53: the same float as the exact double
// rounded, since the scaling is exact (no number but 0 comes near the smallest normal float).
COFFREL_LANES_TARGET inline __m256 floatsOf(U64x8 x)
{
    const U64x8 top = (x * 2685821657736338717ull) >> 11;
    const __m256 f = _mm256_mul_ps(_mm512_cvtepi64_ps(__m512i(top)), _mm256_set1_ps(0x1p-53f));
    return _mm256_min_ps(f, _mm256_set1_ps(0.99999994f));
}

// r[k][c] becomes r[c][k].
COFFREL_LANES_TARGET inline void transpose8(__m256* r)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// One block: copy c starts at state[c] and writes its kPart numbers to out[c * kPart ...]; state[c] ends
// moved on by kPart. Four groups of eight copies, so that the steps of one group overlap those of the others.
COFFREL_LANES_TARGET void fillBlock(quint64* state, float* out)
{
    U64x8 a[4];
    std::memcpy(a, state, sizeof a);
    for (int i = 0; i < kPart; i += 8) {
        __m256 f[4][8];
        for (int k = 0; k < 8; ++k)
            for (int l = 0; l < 4; ++l) {
                a[l] = step(a[l]);
                f[l][k] = floatsOf(a[l]);
            }
        for (int l = 0; l < 4; ++l) {
            transpose8(f[l]);
            for (int c = 0; c < 8; ++c)
                _mm256_storeu_ps(out + (8 * l + c) * kPart + i, f[l][c]);
        }
    }
    std::memcpy(state, a, sizeof a);
}

bool lanesAvailable()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vl");
    return yes;
}
#endif

// The same block on any processor: eight copies at a time stepped in turn, so that their steps overlap.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
void fillBlockPlain(quint64* state, float* out)
{
    // Eight copies at a time, their states in registers.
    for (int c0 = 0; c0 < kLanes; c0 += 8) {
        quint64 s[8];
        for (int c = 0; c < 8; ++c)
            s[c] = state[c0 + c];
        for (int i = 0; i < kPart; ++i)
#pragma GCC unroll 8
            for (int c = 0; c < 8; ++c) {
                quint64 x = s[c];
                x ^= x >> 12;
                x ^= x << 25;
                x ^= x >> 27;
                s[c] = x;
                const double d = double((x * 2685821657736338717ull) >> 11) * (1.0 / 9007199254740992.0);
                const float f = static_cast<float>(d);
                out[(c0 + c) * kPart + i] = f < 1.0f ? f : 0.99999994f;
            }
        for (int c = 0; c < 8; ++c)
            state[c0 + c] = s[c];
    }
}

// The map of kPart steps as eight tables, one for each byte of the state: the image of a state is the XOR of
// its bytes' entries.
struct PartStep {
    quint64 t[8][256];
    template <class Step>
    explicit PartStep(Step&& imageOfBit)
    {
        quint64 col[64];
        for (int j = 0; j < 64; ++j)
            col[j] = imageOfBit(quint64(1) << j);
        for (int b = 0; b < 8; ++b)
            for (int v = 0; v < 256; ++v) {
                quint64 r = 0;
                for (int i = 0; i < 8; ++i)
                    if (v >> i & 1)
                        r ^= col[8 * b + i];
                t[b][v] = r;
            }
    }
    quint64 operator()(quint64 x) const
    {
        quint64 r = 0;
        for (int b = 0; b < 8; ++b)
            r ^= t[b][(x >> (8 * b)) & 255];
        return r;
    }
};
}  // namespace

void Random::nextFloatsOwn(float* out, size_t n)
{
    if (n >= size_t(kFloatBlock)) {
        static const PartStep part([](quint64 bit) {
            Random r(0u);
            r.m_state = bit;
            r.skip(kPart);
            return r.m_state;
        });
#if COFFREL_RANDOM_LANES
        const bool lanes = lanesAvailable();
#else
        const bool lanes = false;
#endif
        (void)lanes;
        quint64 state[kLanes];
        for (; n >= size_t(kFloatBlock); n -= size_t(kFloatBlock), out += kFloatBlock) {
            state[0] = m_state;
            for (int c = 1; c < kLanes; ++c)
                state[c] = part(state[c - 1]);
#if COFFREL_RANDOM_LANES
            if (lanes)
                fillBlock(state, out);
            else
#endif
                fillBlockPlain(state, out);
            m_state = state[kLanes - 1];  // the last copy ends where the block ends
        }
    }
    for (; n; --n)
        *out++ = nextFloatOwn();
}
}  // namespace coffrel
