// The pixel engine's tone filters: channel swaps and colour masks, tone tables and formulas, thresholds and
// dithers, fog and noise. Each but the Floyd-Steinberg dither (which carries a pixel's error on to its
// neighbours) makes a pixel's colour from its own colour, its place or a random number alone; the colour filters
// of SurfaceProcessColour.cpp (grey, inverse, flame and the like) are of the same kind.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/DrawnRows.h"
#include "drawing/pixels/SurfaceDiffusion.h"
#include "drawing/pixels/SurfaceProcessPixels.h"
#include "drawing/pixels/ToneRows.h"

using namespace coffrel::spx;

// ---------------------------------------------------------------------------------------------------------
// Channels and colour masks

void cSurfaceProcess::sub_颜色交换(const SurfacePtr& tsrf)
{
    mapPixels(tsrf, true, [](uint32_t w, int, int) { return (w & 0xFFFF0000u) | ((w & 255) << 8) | ((w >> 8) & 255); });
}

bool cSurfaceProcess::KillComp(const SurfacePtr& tsrf, int16_t c)
{
    if (c < 0 || c > 3)
        return false;
    // One pass over the rows, each made straight and premultiplied again around the rule (a pixel of alpha 0 is 0
    // in the straight form and stays 0).
    const uint32_t keep = ~(0xFFu << (8 * c));
    return mapPixels(tsrf, false, [keep](uint32_t w, int, int) { return w & (keep | (0u - uint32_t((w >> 24) == 0))); });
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

int32_t cSurfaceProcess::srfPoint(const SurfacePtr& tsrf, int32_t x, int32_t y)
{
    Bound b(tsrf, false);
    if (!b || x < 0 || y < 0 || x >= b.w() || y >= b.h())
        return 0;
    return static_cast<int32_t>(toStraight(b.wrow(y)[x]) & 255);
}

// ---------------------------------------------------------------------------------------------------------
// Tone tables and formulas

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

// ---------------------------------------------------------------------------------------------------------
// Thresholds and dithers

bool cSurfaceProcess::NearestColorBW(const SurfacePtr& tsrf, int32_t Col)
{
    const int tR = Col & 255, tG = (Col >> 8) & 255, tB = (Col >> 16) & 255;
    return mapPixels(tsrf, true, [=](uint32_t w, int, int) {
        const int r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255;
        return (w & 0xFF000000u) | ((r < tR && g < tG && b < tB) ? 0u : 0x00FFFFFFu);
    });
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

// ---------------------------------------------------------------------------------------------------------
// Fog and noise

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
