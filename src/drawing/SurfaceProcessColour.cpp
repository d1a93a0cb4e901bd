// The pixel engine's set-up, the colour-operation dispatcher with its inline rules, the grid operations,
// the surface utilities and the per-pixel colour filters.
#include <algorithm>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/Random.h"
#include "drawing/SurfaceLimit.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/DiscStamp.h"
#include "drawing/pixels/DrawnRows.h"
#include "drawing/pixels/SurfaceProcessPixels.h"
#include "drawing/pixels/ToneRows.h"

using namespace coffrel::spx;

namespace coffrel {

namespace spx {
constinit const AlphaTables gAlphaTables;

namespace {
COFFREL_PIXEL_LOOP void straightRowPlain(const uint32_t* src, uint32_t* dst, int n)
{
    // The table's floor((255 c + a / 2) / a), clamped to 255, as floor((255 c + a / 2 + 0.5) * (1 / a)) in floats:
    // where the quotient is at most 255 its fraction lies at least 0.5 / a away from a whole number, far beyond
    // the float error, and where the table clamps the product is past 256. Alpha 0 gives the word 0.
    for (int x = 0; x < n; ++x) {
        const uint32_t v = src[x];
        const int a = int(v >> 24);
        const float rc = 1.0f / float(a + (a == 0));
        const float h = float(a >> 1) + 0.5f;
        auto ch = [rc, h](int c) { return uint32_t(std::min(int((float(c * 255) + h) * rc), 255)); };
        const uint32_t w = (uint32_t(a) << 24) | (ch(int(v >> 16) & 255) << 16) | (ch(int(v >> 8) & 255) << 8) |
                           ch(int(v) & 255);
        dst[x] = w & (0u - uint32_t(a != 0));
    }
}

COFFREL_PIXEL_LOOP void premulRowPlain(const uint32_t* src, uint32_t* dst, int n)
{
    // mulAlpha's rounding, which also leaves alpha 255 as it is and makes alpha 0 the word 0.
    for (int x = 0; x < n; ++x) {
        const uint32_t v = src[x];
        const uint32_t a = v >> 24;
        auto ch = [a](uint32_t c) {
            const uint32_t t = c * a + 128;
            return (t + (t >> 8)) >> 8;
        };
        dst[x] = (a << 24) | (ch((v >> 16) & 255) << 16) | (ch((v >> 8) & 255) << 8) | ch(v & 255);
    }
}
}  // namespace

// Every translucent row of a per-pixel rule goes straight and back: on processors with AVX-512 through the same
// arithmetic sixteen words at a time (DrawnRows), twice the lanes of the loops above.
void straightRow(const uint32_t* src, uint32_t* dst, int n)
{
    if (drawnRowsAvailable())
        straightRowVector(src, dst, n);
    else
        straightRowPlain(src, dst, n);
}

void premulRow(const uint32_t* src, uint32_t* dst, int n)
{
    if (drawnRowsAvailable())
        premulRowVector(src, dst, n);
    else
        premulRowPlain(src, dst, n);
}

bool mapChannels(cairo_surface_t* s, bool skipTransparent, const uint8_t* lr, const uint8_t* lg, const uint8_t* lb)
{
    if (toneRowsAvailable()) {
        // Sixteen pixels at a time, made straight, looked up and premultiplied in one pass.
        return forRowsOf(s, [=](uint32_t* p, int n) { channelTablesRow(p, n, skipTransparent, lr, lg, lb); });
    }
    Bound b(s, false);
    if (!b)
        return false;
    struct Tables {
        uint32_t r[256], g[256], b[256];
    } t;
    for (int i = 0; i < 256; ++i)
        t.r[i] = uint32_t(lr[i]) << 16, t.g[i] = uint32_t(lg[i]) << 8, t.b[i] = lb[i];
    const Rows rows(b);
    forBands(rows.h, [rows, skipTransparent, &t](int y0, int y1) {
        const Tables T = t;
        const int W = rows.w;
        std::vector<uint32_t> buf(static_cast<size_t>(W));
        uint32_t* __restrict q = buf.data();
        for (int y = y0; y < y1; ++y) {
            uint32_t* __restrict p = rows.wrow(y);
            if (rowOpaque(p, W)) {
                for (int x = 0; x < W; ++x) {
                    const uint32_t v = p[x];
                    p[x] = 0xFF000000u | T.r[(v >> 16) & 255] | T.g[(v >> 8) & 255] | T.b[v & 255];
                }
                continue;
            }
            straightRow(p, q, W);
            for (int x = 0; x < W; ++x) {
                const uint32_t v = q[x];
                q[x] = (v & 0xFF000000u) | T.r[(v >> 16) & 255] | T.g[(v >> 8) & 255] | T.b[v & 255];
            }
            premulRow(q, q, W);
            if (skipTransparent)
                for (int x = 0; x < W; ++x)
                    p[x] = (p[x] >> 24) != 0 ? q[x] : p[x];
            else
                std::memcpy(p, q, 4 * size_t(W));
        }
    });
    return true;
}
}  // namespace spx
}  // namespace coffrel

void ModParsers::channelWeights(int32_t Formula, float& wR, float& wG, float& wB)
{
    // Red, green and blue of formulas -1 to 8; any other number takes formula 0's.
    static constexpr float kWeights[10][3] = {
        {1.0f, 1.0f, 1.0f},   {0.299f, 0.587f, 0.114f}, {0.213f, 0.715f, 0.072f}, {0.333f, 0.334f, 0.333f},
        {0.8f, 0.1f, 0.1f},   {0.1f, 0.8f, 0.1f},       {0.1f, 0.1f, 0.8f},       {0.45f, 0.45f, 0.1f},
        {0.1f, 0.45f, 0.45f}, {0.45f, 0.1f, 0.45f},
    };
    const float* w = kWeights[(Formula >= -1 && Formula <= 8 ? Formula : 0) + 1];
    wR = w[0], wG = w[1], wB = w[2];
}

// ---------------------------------------------------------------------------------------------------------
// Set-up

cSurfaceProcess::cSurfaceProcess(QObject* parent) : cSurfaceProcessEvents(parent)
{
    m_step = 8;
    fillPalettes();
}

cSurfaceProcess::~cSurfaceProcess() = default;

float cSurfaceProcess::rnd()
{
    return coffrel::appRandom().nextFloat();
}

void cSurfaceProcess::setBandThreads(int n)
{
    coffrel::spx::setBandThreads(n);
}

int cSurfaceProcess::bandThreads()
{
    return coffrel::spx::bandThreads();
}

int32_t cSurfaceProcess::randomColor(int16_t limit)
{
    const int64_t r = nearest(double(limit) * rnd());
    const int64_t g = nearest(double(limit) * rnd());
    const int64_t b = nearest(double(limit) * rnd());
    return static_cast<int32_t>(cap255(r) + 256 * cap255(g) + 65536 * cap255(b));
}

// ---------------------------------------------------------------------------------------------------------
// Dispatch

bool cSurfaceProcess::changeSrfColor(const SurfacePtr& tsrf, int32_t mask, int32_t comm)
{
    if (comm >= 3 && comm <= 27) {
        int16_t sx = 2, sy = 2;
        if (comm == 12 || (comm >= 14 && comm <= 20))
            sx = sy = 3;
        if (comm == 13 || (comm >= 21 && comm <= 27))
            sx = 3, sy = 2;
        return changeSrfColorSpace(tsrf, mask, comm, sx, sy);
    }
    if (comm == 44)
        return changeSrfColorSpaceSquare(tsrf, mask, comm, 2, 2, 0);
    if (comm == 45)
        return changeSrfColorSpaceSquare(tsrf, mask, comm, 2, 2, static_cast<uint32_t>(mask));
    if (comm == 46)
        return changeSrfColorSpaceSquare(tsrf, mask, comm, 3, 3, static_cast<uint32_t>(mask));
    if (runRoutine(tsrf, mask, comm))
        return false;
    return inlinePass(tsrf, mask, comm);
}

bool cSurfaceProcess::runRoutine(const SurfacePtr& tsrf, int32_t mask, int32_t comm)
{
    if (comm < 48 || comm > 117)
        return false;
    switch (comm) {
        case 48:
            sub_垂直反转(tsrf);
            break;
        case 49:
            sub_水平反转(tsrf);
            break;
        case 50:
            sub_中和(tsrf);
            break;
        case 51:
            sub_铅笔画与木雕(tsrf, 128, true);
            break;
        case 52:
            sub_铅笔画与木雕(tsrf, 128, false);
            break;
        case 53:
            sub_浮雕(tsrf);
            break;
        case 54:
            sub_油画滤镜2(tsrf, 6);
            break;
        case 55:
            sub_柔化(tsrf);
            break;
        case 56:
            sub_颜色交换(tsrf);
            break;
        case 57:
            sub_影子(tsrf, 0);
            break;
        case 58:
            sub_addCircleDot(tsrf, 3.0, mask, 0.3, 30.0, 30.0);
            break;
        case 59:
            sub_picColorOP_光晕(tsrf);
            break;
        case 60:
            if (rnd() <= 0.5f)
                sub_picColorOP_菊花线(tsrf);
            else
                sub_picColorOP_玫瑰线(tsrf);
            break;
        case 61:
            sub_authorDesignedTransform(tsrf, mask, 0);
            break;
        case 62:
            MakeGrayScale(tsrf, 1);
            break;
        case 63:
            MakeImageInverse(tsrf);
            break;
        case 64:
            Monochrome(tsrf, 128);
            break;
        case 65:
            DynamicBlur(tsrf, 83, 30);
            break;
        case 66:
            Flame(tsrf);
            break;
        case 67:
            Freeze(tsrf, true);
            break;
        case 68:
            Brown(tsrf);
            break;
        case 69:
            Aqua(tsrf);
            break;
        case 70:
            NightShade(tsrf);
            break;
        case 71:
            PurpleStain(tsrf);
            break;
        case 72:
            Spooky(tsrf);
            break;
        case 73:
            Psycho(tsrf);
            break;
        case 74:
            Sharpen(tsrf);
            break;
        case 75:
            ExchangeRGB(tsrf, 1);
            break;
        case 76:
            FastRot(tsrf);
            break;
        case 77:
            ScanLines(tsrf, 20);
            break;
        case 78: {
            int32_t grey = 0;
            MakeEmboss(tsrf, 130, true, grey);
            break;
        }
        case 79:
            Brightness(tsrf, 30);
            break;
        case 80:
            FilterOutColors(tsrf, true, false, true);
            break;
        case 81:
            sub_颜色纠正(tsrf);
            break;
        case 93: {
            float wave = 3.0f;
            EffectX(tsrf, 4, wave, 1);
            break;
        }
        case 94:
            UnReal(tsrf);
            break;
        case 95:
            Yellow(tsrf);
            break;
        case 96:
            Liquid(tsrf);
            break;
        case 97:
            Fog(tsrf, 80);
            break;
        case 98:
            AddNoise(tsrf, 40);
            break;
        case 99:
            EdgeEnhance(tsrf, 20);
            break;
        case 100:
            Charcoal(tsrf);
            break;
        case 101:
            NearestColorBW(tsrf, 128 + 256 * 128 + 65536 * 128);
            break;
        case 102:
            Relief(tsrf);
            break;
        case 103:
            Diffuse(tsrf, 4);
            break;
        case 104:
            Engrave(tsrf);
            break;
        case 105:
            EmbossHB(tsrf);
            break;
        case 106:
            EmbossHG(tsrf);
            break;
        case 107:
            EmbossHR(tsrf);
            break;
        case 108:
            Emboss(tsrf, 128, 128, 128);
            break;
        case 109:
            KillComp(tsrf, 0);
            break;
        case 110:
            OrderedDither(tsrf);
            break;
        case 111:
            FloydSteinberg(tsrf, 8);
            break;
        case 112:
            Contour(tsrf, 120 + 256 * 100 + 65536 * 80);
            break;
        case 113:
            DarkMoon(tsrf);
            break;
        case 114:
            TotalEclipse(tsrf);
            break;
        case 115:
            PurpleRain(tsrf);
            break;
        case 116:
            BrightenPic(tsrf, 20);
            break;
        case 117:
            Mozaic2(tsrf, 8);
            break;
        default:
            if (comm >= 82 && comm <= 92)
                Effect0(tsrf, static_cast<int16_t>(comm - 82));
            break;
    }
    return true;
}

namespace {
// Rule 41 on n straight words, columns [c0, c0 + span) of them: alpha becomes nearest(0.9 A) and red nearest(0.6 R),
// in whole numbers: (6 R + 5) \ 10 (never a half), and 0.9 A is a half exactly where 9 A ends in 5, which goes to
// the even neighbour.
COFFREL_PIXEL_LOOP void crossRow(uint32_t* __restrict p, int n, uint32_t c0, uint32_t span)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t w = p[x];
        const uint32_t a9 = 9 * (w >> 24), q = a9 / 10, rem = a9 - 10 * q;
        const uint32_t a = q + uint32_t(rem > 5 || (rem == 5 && (q & 1)));
        const uint32_t r = (6 * ((w >> 16) & 255) + 5) / 10;
        p[x] = uint32_t(x) - c0 < span ? (a << 24) | (r << 16) | (w & 0xFFFFu) : w;
    }
}

// Rule 1 with a mask that keeps alpha (its top byte 255) on a row, in pieces of kMapPiece words: while the pieces
// are opaque, each word becomes w & m (which stays opaque) in one read and one write, as a plain loop of the rule
// does it, with the lines a page ahead asked for meanwhile; a piece found translucent on that pass goes straight,
// masked and premultiplied again (an opaque w & m already written comes out as itself), and the pieces after it
// are checked for opacity first, as the general piece loop does, until one is opaque again. A 12-megapixel picture
// on one thread, turn about with the general piece loop on the shared machine (three runs each): opaque, 1.24 to
// 1.35 times as fast as a plain loop of the rule (2.6 to 3.1 ms beside its 3.5 to 3.8), where the general loop,
// which reads every piece twice, was 0.94 to 0.97 times it (4.2 to 4.7 ms); half-transparent, 12.4 ms where the
// general loop took 13.6 to 14.7.
constexpr uintptr_t kMaskPrefetchBytes = 4096;

COFFREL_PIXEL_LOOP void maskRowKeepingAlpha(uint32_t* __restrict p, int n, uint32_t m)
{
    uint32_t buf[kMapPiece];
    bool opaqueRun = true;  // the piece before was opaque, and so most likely is this one
    for (int x0 = 0; x0 < n; x0 += kMapPiece) {
        uint32_t* __restrict q = p + x0;
        const int k = std::min(kMapPiece, n - x0);
        // The lines a page ahead asked for, to be written: the processor's own prefetcher does not run on past a
        // page's end. A prefetch never faults, past the picture's end included.
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(q) + kMaskPrefetchBytes;
        for (uintptr_t line = 0; line < 4 * kMapPiece; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + line), 1, 3);
        if (opaqueRun) {
            uint32_t all = 0xFFFFFFFFu;
            if (k == kMapPiece) {
                for (int x = 0; x < kMapPiece; ++x) {
                    const uint32_t w = q[x];
                    all &= w;
                    q[x] = w & (w >= 0xFF000000u ? m : 0xFFFFFFFFu);
                }
            } else {
                for (int x = 0; x < k; ++x) {
                    const uint32_t w = q[x];
                    all &= w;
                    q[x] = w & (w >= 0xFF000000u ? m : 0xFFFFFFFFu);
                }
            }
            if (all >= 0xFF000000u)
                continue;
            opaqueRun = false;  // the rest of the piece below, its opaque words already done
        } else if (rowOpaque(q, k)) {
            opaqueRun = true;
            for (int x = 0; x < k; ++x)
                q[x] &= m;
            continue;
        }
        straightRow(q, buf, k);
        for (int x = 0; x < k; ++x)
            buf[x] &= m;
        premulRow(buf, q, k);
    }
}

uint8_t scaleByte(int c, double f)
{
    return static_cast<uint8_t>(cap255(nearest(double(c) * f)));
}
}  // namespace

bool cSurfaceProcess::inlinePass(const SurfacePtr& tsrf, int32_t mask, int32_t comm)
{
    const uint32_t m = static_cast<uint32_t>(mask);
    uint8_t lr[256], lg[256], lb[256];
    for (int i = 0; i < 256; ++i)
        lr[i] = lg[i] = lb[i] = static_cast<uint8_t>(i);
    const int mR = (m >> 16) & 255, mG = (m >> 8) & 255, mB = m & 255;
    switch (comm) {
        case 1:
            if ((m >> 24) == 255)
                return forRowsOf(rawOf(tsrf), [m](uint32_t* p, int n) { maskRowKeepingAlpha(p, n, m); });
            return mapPixels(tsrf, false, [m](uint32_t w, int, int) { return w & m; });
        case 2:
            return mapPixels(tsrf, false, [m](uint32_t w, int, int) { return w ^ m; });
        case 28:
            for (int i = 0; i < 256; ++i) {
                lr[i] = std::min(255, i + mR), lg[i] = std::min(255, i + mG), lb[i] = std::min(255, i + mB);
            }
            return mapChannels(tsrf, false, lr, lg, lb);
        case 29:
            for (int i = 0; i < 256; ++i) {
                lr[i] = std::max(0, i - mR), lg[i] = std::max(0, i - mG), lb[i] = std::max(0, i - mB);
            }
            return mapChannels(tsrf, false, lr, lg, lb);
        case 30: {
            const float f = static_cast<float>(double(mask) / 100.0);
            for (int i = 0; i < 256; ++i)
                lr[i] = lg[i] = lb[i] = scaleByte(i, f);
            return mapChannels(tsrf, false, lr, lg, lb);
        }
        case 31:
        case 32:
        case 33:
        case 34: {
            // nearest(s / 3) is (s + 1) \ 3: a third is never a half away from a whole number. The quotient by
            // three as a multiply and a shift (exact below 2^15), in a loop that vectorises.
            const uint32_t keep = comm == 31   ? 0xFF00FFFFu
                                  : comm == 32 ? 0xFFFF00FFu
                                  : comm == 33 ? 0xFFFFFF00u
                                               : 0xFFFFFFFFu;
            return mapPixels(tsrf, false, [keep](uint32_t w, int, int) {
                const uint32_t g = ((((w >> 16) & 255) + ((w >> 8) & 255) + (w & 255) + 1) * 43691u) >> 17;
                return ((w & 0xFF000000u) | (g << 16) | (g << 8) | g) & keep;
            });
        }
        case 35:
        case 36:
        case 37: {
            uint8_t* t = comm == 35 ? lr : comm == 36 ? lg : lb;
            for (int i = 0; i < 256; ++i)
                t[i] = static_cast<uint8_t>(nearest(double(i) * 0.56));
            return mapChannels(tsrf, false, lr, lg, lb);
        }
        case 38:
        case 39:
        case 40: {
            uint8_t* t = comm == 38 ? lr : comm == 39 ? lg : lb;
            for (int i = 0; i < 256; ++i)
                t[i] = scaleByte(i, 1.3f);
            return mapChannels(tsrf, false, lr, lg, lb);
        }
        case 41: {
            Bound probe(tsrf, false);
            if (!probe)
                return false;
            const double W = probe.w(), H = probe.h();
            probe.release();
            // The columns of the cross, found by the rule's own comparisons; a row of the cross's rows changes whole.
            int x0 = 0, x1 = 0;  // columns [x0, x1) lie in the cross
            while (x0 < int(W) && !(0.3 * W < x0))
                ++x0;
            x1 = x0;
            while (x1 < int(W) && x1 < 0.7 * W)
                ++x1;
            const uint32_t c0 = uint32_t(x0), span = uint32_t(x1 - x0);
            Bound b(tsrf, false);
            if (!b)
                return false;
            const Rows rows(b);
            forBands(rows.h, [rows, c0, span, H](int y0, int y1) {
                std::vector<uint32_t> buf(size_t(rows.w));
                for (int y = y0; y < y1; ++y) {
                    const bool rowIn = 0.3 * H < y && y < 0.7 * H;
                    uint32_t* p = rows.wrow(y);
                    uint32_t* q = rowOpaque(p, rows.w) ? p : buf.data();
                    if (q != p)
                        straightRow(p, q, rows.w);
                    crossRow(q, rows.w, rowIn ? 0 : c0, rowIn ? uint32_t(rows.w) : span);
                    premulRow(q, p, rows.w);
                }
            });
            return true;
        }
        case 42:
            return mapPixels(tsrf, false, [m](uint32_t w, int, int) {
                const uint32_t r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255;
                return (r < 130 || g < 130 || b < 130) ? (w & m) : w;
            });
        case 43:
            if (toneRowsAvailable())
                return forRowsOf(rawOf(tsrf), [](uint32_t* p, int n) { vividRow(p, n); });
            return mapPixels(tsrf, false, [](uint32_t w, int, int) -> uint32_t {
                const int r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255;
                if ((b + g + r) / 3 < 80)
                    return 0;
                if (r < 40 || b < 40 || g < 40)
                    return 0;
                auto mid = [](int d) { return d >= 12 && d <= 190; };
                if (!mid(std::abs(r - g)) && !mid(std::abs(g - b)) && !mid(std::abs(r - b)))
                    return 0;
                return w;
            });
        default: {
            Bound b(tsrf, false);
            return static_cast<bool>(b);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Grid operations

namespace {
// The grid points of one row, every step-th word from the first while 4 x <= 4 W - 1 - step: op(word) rewrites each.
template <int step, class Op>
COFFREL_PIXEL_LOOP void gridWords(uint32_t* __restrict p, int W, int stepX, Op op)
{
    const int s = step > 0 ? step : stepX;
    for (int x = 0; 4 * x <= 4 * W - 1 - s; x += s)
        p[x] = op(p[x]);
}

template <class Op>
void gridWordsOf(uint32_t* p, int W, int stepX, Op op)
{
    if (stepX == 2)
        gridWords<2>(p, W, stepX, op);
    else if (stepX == 3)
        gridWords<3>(p, W, stepX, op);
    else
        gridWords<0>(p, W, stepX, op);
}

// One grid row of the colour-space grid operations, at row y: each code's rule on a word, the code chosen once a
// row. Byte k of a word is channel k (0 B, 1 G, 2 R, 3 A).
template <class Rnd>
void gridRow(const Bound& b, int y, int32_t comm, int16_t stepX, int16_t stepY, Rnd& rnd255)
{
    const int W = b.w(), H = b.h();
    uint32_t* const p = b.wrow(y);
    const auto flip = [&](int k) { gridWordsOf(p, W, stepX, [m = 0xFFu << (8 * k)](uint32_t w) { return w ^ m; }); };
    const auto keep = [&](uint32_t m) { gridWordsOf(p, W, stepX, [m](uint32_t w) { return w & m; }); };
    const auto drawn = [&](int k) {
        const uint32_t m = ~(0xFFu << (8 * k));
        gridWordsOf(p, W, stepX, [&rnd255, m, k](uint32_t w) { return (w & m) | (uint32_t(rnd255()) << (8 * k)); });
    };
    const auto faded = [&](int k) {
        const float ratio = static_cast<float>(H - 1 - y) / static_cast<float>(H - 1);
        uint8_t t[256];
        for (int c = 0; c < 256; ++c)
            t[c] = static_cast<uint8_t>(nearest(double(float(c) * ratio)));
        const uint32_t m = ~(0xFFu << (8 * k));
        gridWordsOf(p, W, stepX,
                    [&t, m, k](uint32_t w) { return (w & m) | (uint32_t(t[(w >> (8 * k)) & 255]) << (8 * k)); });
    };
    switch (comm) {
        case 3:
            return flip(2);
        case 4:
            return flip(1);
        case 5:
            return flip(0);
        case 6:
        case 18:
        case 25:
            return drawn(2);
        case 7:
        case 19:
        case 26:
            return drawn(1);
        case 8:
        case 20:
        case 27:
            return drawn(0);
        case 9:
            return faded(2);
        case 10:
            return faded(1);
        case 11:
            return faded(0);
        case 12:
        case 13:
            if (stepX >= 2 && stepY >= 2)
                for (int x = 0; 4 * x <= 4 * W - 1 - stepX; x += stepX) {
                    const int n = std::min(stepX - 1, W - x);
                    std::memset(b.row(y) + 4 * x, 0, 4 * n);
                    std::memset(b.row(y + 1) + 4 * x, 0, 4 * n);
                }
            return;
        case 14:
        case 21:
            return keep(0xFFFF0000u);
        case 15:
        case 22:
            return keep(0xFF00FF00u);
        case 16:
        case 23:
            return keep(0xFF0000FFu);
        case 17:
        case 24:
            gridWordsOf(p, W, stepX, [](uint32_t w) {
                const uint32_t g = ((w & 255) + ((w >> 8) & 255) + ((w >> 16) & 255)) / 3;
                return (w & 0xFF000000u) | (g << 16) | (g << 8) | g;
            });
            return;
        default:
            return;
    }
}
}  // namespace

bool cSurfaceProcess::changeSrfColorSpace(const SurfacePtr& tsrf, int32_t, int32_t comm, int16_t stepX, int16_t stepY)
{
    if (stepX < 1 || stepY < 1)
        return false;  // the grid walk could not advance
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    if (H - 1 - stepY < 0) {
        straightAndBack(b, 0, H);
        return true;
    }
    // The grid rows are independent of one another and run in bands; the random codes draw one number for each
    // grid point, row by row. A grid row writes only its own rows (the row below it too, for 12 and 13): a band
    // makes the rows from its first grid row to the next band's straight, one grid row's rows at a time, works
    // on them and premultiplies them again while they are in the cache, the last band down to the foot of the
    // picture.
    const int gridRows = (H - 1 - stepY) / stepY + 1;
    int across = 0;
    for (int x = 0; 4 * x <= 4 * W - 1 - stepX; x += stepX)
        ++across;
    const bool draws = comm == 6 || comm == 7 || comm == 8 || (comm >= 18 && comm <= 20) || (comm >= 25 && comm <= 27);
    forBandsDrawing(
        gridRows, 4, [&](int r0, int r1) { return draws ? int64_t(r1 - r0) * across : int64_t(0); },
        [&](int r0, int r1, auto& draw) {
            auto rnd255 = [&draw] { return static_cast<uint8_t>(nearest(double(draw()) * 255.0)); };
            // The rows a grid row writes: the clearing codes write the row below it too.
            const int touched = (comm == 12 || comm == 13) && stepX >= 2 && stepY >= 2 ? 2 : 1;
            for (int y = r0 * stepY; y < r1 * stepY; y += stepY) {
                {
                    StraightRows rows(b, y, y + touched);
                    gridRow(b, y, comm, stepX, stepY, rnd255);
                }
                straightAndBack(b, y + touched, std::min(H, y + stepY));
            }
            if (r1 == gridRows)
                straightAndBack(b, r1 * stepY, H);
        });
    return true;
}

bool cSurfaceProcess::changeSrfColorSpaceSquare(const SurfacePtr& tsrf, int32_t, int32_t comm, int16_t stepX,
                                                int16_t stepY, uint32_t scolor)
{
    // The row buffer holds 11 words: the fill uses entries 0 to stepX, the blocks 0 to stepY - 1.
    if (stepX < 1 || stepY < 1 || stepX > 10 || stepY > 11)
        return false;
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    uint32_t buf[11] = {};
    for (int i = 0; i <= stepX; ++i)
        buf[i] = scolor;
    if (comm == 46)
        for (int i = 0; i <= stepX; ++i)
            buf[i] = scolor & 0x1FFFFFFFu;
    if (comm == 44)
        for (int i = 0; i <= stepX; ++i)
            buf[i] = static_cast<uint32_t>(nearest(double(rnd()) * 1073741823.0));
    // The rows of blocks are independent of one another (the numbers are drawn above) and run in bands, each band
    // making its rows straight one row of blocks at a time, the last band down to the foot of the picture.
    const int pitch = 2 * stepY + 2;
    const int blockRows = H - 1 - 2 * stepY >= 0 ? (H - 1 - 2 * stepY) / pitch + 1 : 0;
    if (blockRows == 0) {
        straightAndBack(b, 0, H);
        return true;
    }
    forBands(blockRows, [&](int r0, int r1) {
        for (int y = r0 * pitch; y < r1 * pitch; y += pitch) {
            {
                StraightRows rows(b, y, y + stepY);  // the rows the blocks write
                for (int x = 0; x <= W - 1 - 2 * stepX; x += 2 * stepX + 2)
                    for (int j = 0; j < stepY; ++j) {
                        const int n = std::min<int>(stepY, W - x);
                        std::memcpy(b.wrow(y + j) + x, buf, 4 * n);
                    }
            }
            straightAndBack(b, y + stepY, std::min(H, y + pitch));
        }
        if (r1 == blockRows)
            straightAndBack(b, r1 * pitch, H);
    }, 2);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Surface utilities

void cSurfaceProcess::sub_垂直反转(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    forBands(H / 2, [&](int i0, int i1) {
        std::vector<uint8_t> buf(4 * size_t(W));
        for (int i = i0; i < i1; ++i) {
            std::memcpy(buf.data(), b.row(i), buf.size());
            std::memcpy(b.row(i), b.row(H - 1 - i), buf.size());
            std::memcpy(b.row(H - 1 - i), buf.data(), buf.size());
        }
    });
}

void cSurfaceProcess::sub_水平反转(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    forBands(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::reverse(b.wrow(y), b.wrow(y) + W);
    });
}

void cSurfaceProcess::changeSrfColor23(const SurfacePtr& tsrf)
{
    uint8_t t[256];
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(nearest(double(i) * 0.7));
    mapChannels(tsrf, false, t, t, t);
}

void cSurfaceProcess::sub2_SetColorByAlpha(const SurfacePtr& tsrf)
{
    mapPixels(tsrf, false, [](uint32_t w, int, int) {
        const float f = static_cast<float>(w >> 24) / 255.0f;
        auto m = [f](uint32_t c) { return uint32_t(cap255(nearest(double(c) * double(f)))); };
        return (w & 0xFF000000u) | (m((w >> 16) & 255) << 16) | (m((w >> 8) & 255) << 8) | m(w & 255);
    });
}

void cSurfaceProcess::sub_清除alpha为0L(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    for (int y = 0; y < b.h(); ++y) {
        uint32_t* p = b.wrow(y);
        for (int x = 0; x < b.w(); ++x)
            if ((p[x] >> 24) < 200)
                p[x] = 0;
    }
}

void cSurfaceProcess::clearSrfAlpha(const SurfacePtr& srcsrf, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t a)
{
    Bound b(srcsrf, false);
    if (!b)
        return;
    const int64_t W = b.w(), H = b.h();
    const int64_t x0 = std::max(0, x), y0 = std::max(0, y);
    int64_t cw = w, ch = h;
    if (x0 + cw > W)
        cw = W - x0;
    if (y0 + ch > H)
        ch = H - y0;
    if (cw <= 0 || ch <= 0)
        return;
    const uint32_t v = toPremul(a);
    for (int64_t yy = y0; yy < y0 + ch; ++yy)
        std::fill_n(b.wrow(int(yy)) + x0, cw, v);
}

void cSurfaceProcess::clearCCRect(const ContextPtr& context, double x, double y, double w, double h)
{
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    cairo_rectangle(cc, x, y, w, h);
    cairo_set_line_width(cc, 0.02);
    cairo_set_source_rgba(cc, 180 / 255.0, 180 / 255.0, 180 / 255.0, 0.1);
    cairo_fill(cc);
}

SurfacePtr cSurfaceProcess::getGrientRectSrf(int32_t srcW, int32_t srcH, int32_t bw)
{
    if (srcW <= 0 || srcH <= 0)
        return nullptr;
    cairo_surface_t* s = coffrel::allocateImageSurface(srcW, srcH);
    if (!s)
        return nullptr;
    cairo_t* cc = cairo_create(s);
    auto band = [cc](double x, double y, double w, double h, double x0, double y0, double x1, double y1) {
        cairo_rectangle(cc, x, y, w, h);
        cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
        cairo_pattern_add_color_stop_rgba(g, 0, 20 / 255.0, 20 / 255.0, 20 / 255.0, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, 220 / 255.0, 220 / 255.0, 220 / 255.0, 0.5);
        cairo_set_source(cc, g);
        cairo_fill(cc);
        cairo_pattern_destroy(g);
    };
    band(0, 0, srcW, bw, 0, 0, srcW, bw);
    band(0, srcH - bw, srcW, bw, 0, srcH - bw, srcW, bw);
    band(0, bw, bw, srcH - 2.0 * bw, 0, bw, bw, srcH - 2.0 * bw);
    band(srcW - bw, bw, bw, srcH - 2.0 * bw, 0, bw, bw, srcH - 2.0 * bw);
    cairo_destroy(cc);
    return adoptSurface(s);
}

void cSurfaceProcess::sub_addCircleDot(const SurfacePtr& tsrf, double rc, int32_t fcolor, double Alpha, double sx,
                                       double sy)
{
    Bound b(tsrf, false);
    if (!b || sx <= 0 || sy <= 0)
        return;
    const double W = b.w(), H = b.h();
    b.release();
    // The rows of dots, at the places the serial walk reaches them (sums of sy, in its order).
    std::vector<double> ys;
    for (double y = sy; y <= H; y += sy)
        ys.push_back(y);
    // The pixel rows a dot of row k can touch, its antialiased edge included.
    auto top = [&](size_t k) { return std::floor(ys[k] - std::abs(rc)) - 2; };
    auto bottom = [&](size_t k) { return std::ceil(ys[k] + std::abs(rc)) + 2; };
    bool apart = std::isfinite(rc);
    for (size_t k = 1; k < ys.size() && apart; ++k)
        apart = bottom(k - 1) < top(k);
    const int rows = int(ys.size());
    std::vector<double> xs;
    for (double x = sx; x <= W; x += sx)
        xs.push_back(x);
    // Dots of different rows never share a pixel when the rows stand apart: bands of dot rows then fill the same
    // pixels side by side, each through its own context (cairo objects are not shared between threads), and
    // within a band row after row of dots, in the order of memory: only dots of one row can share a pixel, and
    // they keep the serial walk's order (columns, then rows), so every pixel gets the fills it gets in one walk.
    cairo_surface_t* target = tsrf->surface();
    cairo_surface_flush(target);
    uint8_t* const data = cairo_image_surface_get_data(target);
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    // A dot around a whole pixel corner whose box lies inside the surface is stamped: the bytes cairo's fill would
    // write, by table, where cairo's path of the dot there is the stamp's own moved by whole pixels. A stamp is
    // learnt for enough dots to repay it.
    const std::shared_ptr<const DiscStamp> stamp =
        DiscStamp::forDisc(rc, fcolor, Alpha, double(xs.size()) * double(ys.size()) >= 512);
    std::vector<char> stampX(xs.size(), 0), stampY(ys.size(), 0);
    if (stamp) {
        cairo_surface_t* probe = coffrel::allocateImageSurface(1, 1);
        cairo_t* pc = cairo_create(probe);
        const int h = stamp->half();
        auto fits = [h](double c, int size) { return c == std::floor(c) && c - h >= 0 && c + h <= size; };
        for (size_t i = 0; i < xs.size(); ++i)
            stampX[i] = fits(xs[i], width) && stamp->samePathAt(pc, xs[i], stamp->centreY());
        for (size_t k = 0; k < ys.size(); ++k)
            stampY[k] = fits(ys[k], height) && stamp->samePathAt(pc, stamp->centreX(), ys[k]);
        cairo_destroy(pc);
        cairo_surface_destroy(probe);
    }
    auto stamped = [&](size_t i, size_t k) { return stampX[i] && stampY[k]; };
    const std::vector<DiscStamp::Spot> spots = stamp ? stamp->spots(stride) : std::vector<DiscStamp::Spot>();
    auto stampDot = [&](size_t i, size_t k) {
        DiscStamp::apply(data + ptrdiff_t(ys[k]) * stride + 4 * ptrdiff_t(xs[i]), spots);
    };
    // Dots through cairo, each band's own context made when it first needs one.
    struct Painter {
        uint8_t* data;
        int width, height, stride;
        int32_t fcolor;
        double alpha, rc;
        cairo_surface_t* own = nullptr;
        cairo_t* cc = nullptr;
        void dot(double x, double y)
        {
            if (!cc) {
                own = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
                cc = cairo_create(own);
                cairo_set_source_rgba(cc, (fcolor & 255) / 255.0, ((fcolor >> 8) & 255) / 255.0,
                                      ((fcolor >> 16) & 255) / 255.0, alpha);
            }
            cairo_new_sub_path(cc);
            cairo_arc(cc, x, y, rc, 0, 2 * M_PI);
            cairo_fill(cc);
        }
        ~Painter()
        {
            if (!cc)
                return;
            cairo_destroy(cc);
            cairo_surface_finish(own);
            cairo_surface_destroy(own);
        }
    };
    const Painter painter{data, width, height, stride, fcolor, Alpha, rc};
    auto fill = [&](int k0, int k1) {
        Painter p = painter;
        auto dot = [&](size_t i, size_t k) {
            if (stamped(i, k))
                stampDot(i, k);
            else
                p.dot(xs[i], ys[k]);
        };
        if (apart) {
            for (size_t k = size_t(k0); k < size_t(k1); ++k)
                for (size_t i = 0; i < xs.size(); ++i)
                    dot(i, k);
        } else {
            for (size_t i = 0; i < xs.size(); ++i)
                for (size_t k = size_t(k0); k < size_t(k1); ++k)
                    dot(i, k);
        }
    };
    // The bands are handed out from the bottom up: the last row of dots, where the bottom edge cuts them when the
    // height is a multiple of the spacing, is left to cairo's far slower fills and starts first.
    if (apart)
        forBands(
            rows, [&](int k0, int k1) { fill(rows - k1, rows - k0); }, 2);
    else
        fill(0, rows);
    cairo_surface_mark_dirty(target);
}

// ---------------------------------------------------------------------------------------------------------
// Colour filters

bool cSurfaceProcess::MakeGrayScale(const SurfacePtr& tsrf, int32_t Formula)
{
    if (Formula == -1)
        return false;
    float wR, wG, wB;
    ModParsers::channelWeights(Formula, wR, wG, wB);
    // Each product channel x weight is a multiple of 2^-28 below 2^8 (the weights are floats of at least 2^-4), so
    // the products and their sum are exact in doubles, in any order; the sum is then rounded half to even as the
    // rule asks (adding and taking away 1.5 x 2^52, as nearest() does) and clamped.
    const double dR = wR, dG = wG, dB = wB;
    return mapPixels(tsrf, true, [dR, dG, dB](uint32_t w, int, int) {
        constexpr double kShift = 6755399441055744.0;
        const double sum = double((w >> 16) & 255) * dR + double((w >> 8) & 255) * dG + double(w & 255) * dB;
        const int q = int((sum + kShift) - kShift);
        const uint32_t y = uint32_t(q > 255 ? 255 : q);
        return (w & 0xFF000000u) | (y << 16) | (y << 8) | y;
    });
}

namespace {
// Alpha 255 gives 255 - c, the bits flipped; pixels of alpha 0 stay as they are.
inline uint32_t invertWord(uint32_t v)
{
    const uint32_t a = v >> 24;
    auto inv = [a](uint32_t c) { return c > a ? 0u : a - c; };
    const uint32_t w = (a << 24) | (inv((v >> 16) & 255) << 16) | (inv((v >> 8) & 255) << 8) | inv(v & 255);
    return a == 0 ? v : w;
}

void invertRowPlain(uint32_t* p, int n)
{
    for (int x = 0; x < n; ++x)
        p[x] = invertWord(p[x]);
}

#if defined(__x86_64__) || defined(__i386__)
// Eight words at a time: each colour byte becomes alpha - c saturated at 0 (one byte subtraction against the alpha
// spread over the word), the alpha byte is kept and words of alpha 0 are left whole. The channel-by-channel loop
// above, vectorised by the compiler, took 4.3 ms for 12 megapixels on one thread where a plain loop flipping the
// bits takes 3.6; this takes 3.5, so the negative in bands on a busy machine, where the caller does most bands,
// no longer trails the plain loop by the difference.
__attribute__((target("avx2"))) void invertRowAvx2(uint32_t* p, int n)
{
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u)), zero = _mm256_setzero_si256();
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7,
                                            7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
        const __m256i alpha = _mm256_and_si256(v, alphaBits);
        const __m256i w = _mm256_or_si256(_mm256_subs_epu8(_mm256_shuffle_epi8(v, spread), v), alpha);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x), _mm256_blendv_epi8(w, v, clear));
    }
    for (; x < n; ++x)
        p[x] = invertWord(p[x]);
}
#endif

void invertRow(uint32_t* p, int n)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        invertRowAvx2(p, n);
        return;
    }
#endif
    invertRowPlain(p, n);
}
}  // namespace

bool cSurfaceProcess::MakeImageInverse(const SurfacePtr& tsrf)
{
    // On premultiplied bytes the rule "colour = alpha - colour" is the exact negative, for every alpha.
    Bound b(tsrf, false);
    if (!b)
        return false;
    const Rows rows(b);
    forBands(rows.h, [rows](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            invertRow(rows.wrow(y), rows.w);
    });
    return true;
}

bool cSurfaceProcess::Monochrome(const SurfacePtr& tsrf, uint8_t threshold)
{
    return mapPixels(tsrf, true, [threshold](uint32_t w, int, int) {
        const uint32_t m = (((w >> 16) & 255) + ((w >> 8) & 255) + (w & 255)) / 3;
        return (w & 0xFF000000u) | (m < threshold ? 0u : 0x00FFFFFFu);
    });
}

bool cSurfaceProcess::ShiftColors(const SurfacePtr& tsrf, int32_t addRed, int32_t addGreen, int32_t addBlue)
{
    uint8_t lr[256], lg[256], lb[256];
    for (int i = 0; i < 256; ++i) {
        lr[i] = static_cast<uint8_t>(cap255(int64_t(i) + addRed));
        lg[i] = static_cast<uint8_t>(cap255(int64_t(i) + addGreen));
        lb[i] = static_cast<uint8_t>(cap255(int64_t(i) + addBlue));
    }
    return mapChannels(tsrf, true, lr, lg, lb);
}

void cSurfaceProcess::Brightness(const SurfacePtr& tsrf, int32_t bValue)
{
    ShiftColors(tsrf, bValue, bValue, bValue);
}

void cSurfaceProcess::FilterOutColors(const SurfacePtr& tsrf, bool Red, bool Green, bool Blue)
{
    ShiftColors(tsrf, Red ? 0 : -255, Green ? 0 : -255, Blue ? 0 : -255);
}

namespace {
// Helpers for the per-pixel rules that rewrite red, green and blue from one another.
template <class F>
bool mapRGB(const SurfacePtr& s, bool skipTransparent, F&& f)
{
    return mapPixels(s, skipTransparent, [&f](uint32_t w, int, int) {
        int r = (w >> 16) & 255, g = (w >> 8) & 255, b = w & 255;
        f(r, g, b);
        return (w & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    });
}
int clampI(int64_t v)
{
    return modColor::clampByte(static_cast<int32_t>(std::clamp<int64_t>(v, -1, 256)));
}
}  // namespace

bool cSurfaceProcess::Flame(const SurfacePtr& tsrf)
{
    return mapRGB(tsrf, true, [](int& r, int& g, int& b) {
        const int m = (b + g + r) / 3;
        b = clampI(b - m);
        r = clampI(r + m);
    });
}

namespace {
// nearest(d k / 10) capped at 255, for 0 <= d k + 5 < 43690: the quotient by ten as a multiply and a shift, which
// vectorises. With k = 18 it is nearest(d x 1.8f) and with 12, 14, 16 nearest(d x 1.2), 1.4, 1.6 for every d of
// the rules: those products are never a half away from an integer (the float 1.8 lies 4.8e-8 below 1.8, and
// d k / 10 is a whole number or at least a tenth from a half), so rounding them is adding a half and truncating.
inline int tenthsRounded(int d, int k)
{
    return std::min(int((unsigned(d * k + 5) * 52429u) >> 19), 255);
}
}  // namespace

bool cSurfaceProcess::Freeze(const SurfacePtr& tsrf, bool Strong)
{
    if (Strong)
        return mapRGB(tsrf, true, [](int& r, int& g, int& b) {
            r = tenthsRounded(std::abs(r - g - b), 18);
            g = tenthsRounded(std::abs(g - r - b), 18);
            b = tenthsRounded(std::abs(b - g - r), 18);
        });
    const double f = 1.5;
    // Each differences's magnitude is at most 510: its scaled, rounded and clamped value from a table.
    uint8_t t[511];
    for (int d = 0; d <= 510; ++d)
        t[d] = static_cast<uint8_t>(clampI(nearest(d * f)));
    return mapRGB(tsrf, true, [&t](int& r, int& g, int& b) {
        r = t[std::abs(r - g - b)];
        g = t[std::abs(g - r - b)];
        b = t[std::abs(b - g - r)];
    });
}

bool cSurfaceProcess::Brown(const SurfacePtr& tsrf)
{
    return mapRGB(tsrf, true, [](int& r, int& g, int& b) {
        r = clampI((g * b) / 256);
        g = clampI((r * b) / 256);
        b = clampI((g * r) / 256);
    });
}

bool cSurfaceProcess::Aqua(const SurfacePtr& tsrf)
{
    uint8_t t[256];
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<uint8_t>(c < 128 ? 2 * c : nearest(c / 2.0));
    return mapChannels(tsrf, true, t, t, t);
}

bool cSurfaceProcess::NightShade(const SurfacePtr& tsrf)
{
    uint8_t t[256];
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<uint8_t>(clampI(std::abs(c - 64)));
    return mapChannels(tsrf, true, t, t, t);
}

bool cSurfaceProcess::PurpleStain(const SurfacePtr& tsrf)
{
    // Every sum lies in [0, 382]: clamping is capping at 255, in a loop that vectorises.
    return mapRGB(tsrf, true, [](int& r, int& g, int& b) {
        r = std::min(r / 2 + g, 255);
        g = std::min(g / 2 + b, 255);
        b = std::min(b / 2 + r, 255);
    });
}

bool cSurfaceProcess::Spooky(const SurfacePtr& tsrf)
{
    return mapRGB(tsrf, true, [](int& r, int& g, int& b) {
        g = clampI(g / 2 + r);
        b = clampI(b / 2 + r);
    });
}

bool cSurfaceProcess::Psycho(const SurfacePtr& tsrf)
{
    // The magnitudes stay below 608.
    return mapRGB(tsrf, true, [](int& r, int& g, int& b) {
        r = tenthsRounded(std::abs(r - g - b + 96), 12);
        g = tenthsRounded(std::abs(g - b - r + 64), 14);
        b = tenthsRounded(std::abs(b - g - r + 48), 16);
    });
}

bool cSurfaceProcess::ExchangeRGB(const SurfacePtr& tsrf, int32_t Oper)
{
    if (Oper < 1 || Oper > 3) {
        Bound b(tsrf, false);
        return static_cast<bool>(b);
    }
    return mapRGB(tsrf, false, [Oper](int& r, int& g, int& b) {
        const int R = r, G = g, B = b;
        if (Oper == 1)
            b = G, g = R, r = B;
        if (Oper == 2)
            b = R, g = B, r = G;
        if (Oper == 3)
            b = R, r = B;
    });
}

namespace {
// The census value (5 G + 3 R + 2 B) \ 10 of n straight words, in a loop apart from the counting, which vectorises:
// the quotient by ten as a multiply and a shift (exact below 43690).
COFFREL_PIXEL_LOOP void lightnessRow(const uint32_t* __restrict p, uint8_t* __restrict out, int n)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t w = p[x];
        const uint32_t s = 5 * ((w >> 8) & 255) + 3 * ((w >> 16) & 255) + 2 * (w & 255);
        out[x] = uint8_t((s * 52429u) >> 19);
    }
}
}  // namespace

void cSurfaceProcess::sub_颜色纠正(const SurfacePtr& tsrf)
{
    Bound b(tsrf, false);
    if (!b)
        return;
    const int W = b.w(), H = b.h();
    int64_t count[256] = {};
    std::mutex m;
    // The census of the straight colours: a row with transparency is counted from its straight copy, where a
    // transparent pixel is the word 0.
    forBands(H, [&](int y0, int y1) {
        std::vector<uint32_t> straight(static_cast<size_t>(W));
        std::vector<uint8_t> light(static_cast<size_t>(W));
        // Four counts of every value, neighbouring pixels in different ones: a run of pixels of one value does not
        // wait on its own count from one pixel to the next.
        int32_t mine[4][256] = {};
        int64_t band[256] = {};
        auto empty = [&] {
            for (int v = 0; v < 256; ++v) {
                band[v] += int64_t(mine[0][v]) + mine[1][v] + mine[2][v] + mine[3][v];
                mine[0][v] = mine[1][v] = mine[2][v] = mine[3][v] = 0;
            }
        };
        int64_t held = 0;  // pixels counted in the 32-bit counts, emptied long before one could overflow
        for (int y = y0; y < y1; ++y) {
            if (held + W > (int64_t(1) << 30)) {
                empty();
                held = 0;
            }
            held += W;
            const uint8_t* p = b.row(y);
            if (!rowOpaque(b.wrow(y), W)) {
                straightRow(b.wrow(y), straight.data(), W);
                p = reinterpret_cast<const uint8_t*>(straight.data());
            }
            lightnessRow(reinterpret_cast<const uint32_t*>(p), light.data(), W);
            const uint8_t* l = light.data();
            int x = 0;
            for (; x + 4 <= W; x += 4, l += 4) {
                ++mine[0][l[0]];
                ++mine[1][l[1]];
                ++mine[2][l[2]];
                ++mine[3][l[3]];
            }
            for (; x < W; ++x, ++l)
                ++mine[0][*l];
        }
        empty();
        std::lock_guard<std::mutex> l(m);
        for (int v = 0; v < 256; ++v)
            count[v] += band[v];
    });
    const int64_t N = int64_t(W) * H;
    if (N == 0)
        return;
    const double inv = 1.0 / double(N);
    uint8_t lut[256];
    float cum = static_cast<float>(double(count[0]) * inv);
    lut[0] = 0;
    for (int v = 1; v < 256; ++v) {
        cum = static_cast<float>(double(count[v]) * inv + double(cum));
        lut[v] = static_cast<uint8_t>(cap255(nearest(double(cum) * 255.0)));
    }
    b.release();
    // Every colour through the table, transparent pixels included (0 stays 0), alpha kept.
    mapChannels(tsrf, false, lut, lut, lut);
}
