#include "drawing/pixels/PatternOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/BorderFades.h"
#include "drawing/cCairo.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

namespace coffrel::fades {

namespace {
// nearest() of a value of at most 2^51 in magnitude: adding and taking away 1.5 x 2^52 leaves the integer, halves
// to even, in a loop the compiler vectorises.
constexpr double kShift = 6755399441055744.0;
inline double roundShift(double v)
{
    return (v + kShift) - kShift;
}

// pi in four parts, the first three of at most 22 significant bits, so k times each is exact for |k| < 2^31.
constexpr double kPiA = 0x1.921fbp+1, kPiB = 0x1.5110bp-21, kPiC = 0x1.184698p-43, kPiD = 0x1.3198a2e037073p-68;
constexpr double kOneOverPi = 0x1.45f306dc9c883p-2;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;

// |sin a| for |a| <= 2^29 (with Cosine, |cos a| as |sin(a + pi/2)|). a = k pi + r with k the nearest integer to
// a / pi (or to a / pi + 1/2; off by at most one, so |r| < pi/2 + 1e-7): a - k P1 is exact where the two lie
// within a factor of two and each step loses at most half an ulp of a value below 4 (the parts' own error, below
// 2^-118 k, is nothing beside that); the quarter turn adds one more rounding. r is within 1e-15. The Taylor polynomial of sin to r^15
// leaves at most 6.1e-12 on |r| <= 1.5708 (the next term's size: the series alternates with falling terms); its
// evaluation adds a few ulps. |sin a| is |sin r|.
template <bool Cosine>
inline double nearAbsSinCos(double a)
{
    const double k = roundShift(a * kOneOverPi + (Cosine ? 0.5 : 0.0));
    const double r0 = (((a - k * kPiA) - k * kPiB) - k * kPiC) - k * kPiD;
    const double r = Cosine ? r0 + kHalfPi : r0;
    const double z = r * r;
    // The series' coefficients after r as two polynomials in z^2 (even and odd powers of z), evaluated side by side.
    const double w = z * z;
    const double e = -1.0 / 6 + w * (-1.0 / 5040 + w * (-1.0 / 39916800 + w * (-1.0 / 1307674368000.0)));
    const double o = 1.0 / 120 + w * (1.0 / 362880 + w * (1.0 / 6227020800));
    return std::abs(r + r * z * (e + z * o));
}

// atan z for 0 <= z <= 1 as z g(z^2), g a polynomial of degree 15 fitted to atan(sqrt q) / sqrt q on [0, 1]
// (Chebyshev fit, its error at most 4.7e-14; the evaluation adds a few ulps). No division, no branch.
constexpr double kAtanFit[16] = {
    -0x1.cb482a6cb5224p-14,
    0x1.05217b419a6d7p-10,
    -0x1.17ce579499acep-8,
    0x1.7bef9c85ccda5p-7,
    -0x1.756cd8238c9c5p-6,
    0x1.22637d152cb30p-5,
    -0x1.81111fde7ae21p-5,
    0x1.d185bc23a2f84p-5,
    -0x1.0ee3841b8af57p-4,
    0x1.3aa7733d3ec56p-4,
    -0x1.744e578217a19p-4,
    0x1.c71b1bf660394p-4,
    -0x1.24923fb1fa2b1p-3,
    0x1.99999952cd8edp-3,
    -0x1.55555554ebae1p-2,
    0x1.ffffffffffe5ap-1};
inline double nearAtanUpToOne(double z)
{
    // kAtanFit[i] is the coefficient of q^(15 - i): the odd powers (even i) and the even ones (odd i) as two
    // polynomials in q^2, two chains of half the length side by side.
    const double q = z * z, s = q * q;
    double o = kAtanFit[0], e = kAtanFit[1];
    for (int i = 2; i < 16; i += 2) {
        o = o * s + kAtanFit[i];
        e = e * s + kAtanFit[i + 1];
    }
    return z * (e + q * o);
}
// atan t for t >= 0, t above 1 through pi/2 - atan(1/t).
inline double nearAtanOf(double t)
{
    const bool inv = t > 1;
    const double a = nearAtanUpToOne(inv ? 1 / t : t);
    return inv ? 0x1.921fb54442d18p+0 - a : a;
}

// What the pattern reads of the columns, each worked out as fades::patternFactor does, one array each, and the
// reciprocals of X and X + 1.
struct Columns {
    std::vector<double> X, u, mx, cx, iX, iX1;
};
struct Picture {
    int W, H;
    double w1, h1, D;
};

// How far a near factor may lie from the exact one: the factor's multiplier (at most 1.3) times the polynomial's
// bound and the argument's own error, ten times over. The near patterns divide by a row's, a column's or the
// picture's constant through its reciprocal: the argument a then carries at most four roundings more than the
// exact quotient, |error| <= 4 x 2^-53 |a|, and sin moves no faster than its argument.
constexpr double kFactorBound = 13;
constexpr double kArgRelError = 5 * 0x1p-53;

// The near factors of pattern M for row y, columns [x0, x1) into f, and into err how far each may lie from the
// exact factor (1 for arguments beyond the polynomials: the pixel goes the exact way).
template <int M>
COFFREL_PIXEL_LOOP void nearRow(const Picture& p, const Columns& c, int y, int x0, int x1, double* __restrict f,
                                double* __restrict err)
{
    const double Y = y, v = p.h1 - 2 * Y, my = std::nearbyint(p.h1 / 2 - Y), cy = p.h1 / 2 - Y;
    const double iY = 1 / Y, iY1 = 1 / (Y + 1), iW1 = 1 / p.w1, iH1 = 1 / p.h1, iD = 1 / p.D;
    const double iWH = 1 / (p.w1 * p.h1), iWpH = 1 / (p.w1 + p.h1), iMy = 1 / my;
    const double* __restrict X = c.X.data();
    const double* __restrict u = c.u.data();
    const double* __restrict mx = c.mx.data();
    const double* __restrict cx = c.cx.data();
    const double* __restrict iX = c.iX.data();
    const double* __restrict iX1 = c.iX1.data();
    const double base = kFactorBound * kNearError;
    for (int x = x0; x < x1; ++x) {
        [[maybe_unused]] double a = 0;
        if constexpr (M == 2 || M == 4)
            a = Y * iX[x];
        else if constexpr (M == 3)
            a = X[x] * iY;
        else if constexpr (M == 13)
            a = X[x] * Y * 0.01;
        else if constexpr (M == 15)
            a = u[x] * v * (1.0 / 150);
        else if constexpr (M == 16)
            a = 1.57 * std::sqrt(u[x] * u[x] + v * v) * iD;
        else if constexpr (M == 17)
            a = cx[x] * cx[x] * cy * iW1;
        else if constexpr (M == 18)
            a = (cx[x] * cx[x] + cy) * iW1;
        else if constexpr (M == 19)
            a = (cy * cy + cx[x]) * iH1;
        else if constexpr (M == 20)
            a = (u[x] * u[x] + v * v) * iWH;
        else if constexpr (M == 21)
            a = (mx[x] * mx[x] + my * my) * iWpH;
        else if constexpr (M == 22)
            a = (mx[x] * mx[x] + my * my) * iX1[x] * iY1;
        else if constexpr (M == 23)
            a = (mx[x] + my * my) * iX1[x] * iH1;
        else if constexpr (M == 24)
            a = (mx[x] + my) * iY1;
        else if constexpr (M == 29)
            a = mx[x] * my;
        else if constexpr (M == 30)
            a = mx[x] * my * iY1;
        else if constexpr (M == 31)
            a = mx[x] * my * iX1[x];
        else if constexpr (M == 32)
            a = mx[x] * mx[x] * iMy;
        if constexpr (M == 5 || M == 6) {
            // atan of X / Y (or Y / X) for t up to 1, pi/2 - atan of its reciprocal above, each quotient through
            // a reciprocal (atan moves slower than its argument: the error stays below 2^-52).
            const double t = M == 5 ? X[x] * iY : Y * iX[x], r = M == 5 ? Y * iX[x] : X[x] * iY;
            const bool inv = t > 1;
            const double z = inv ? r : t;
            const double at1 = nearAtanUpToOne(z);
            const double at = inv ? 0x1.921fb54442d18p+0 - at1 : at1;
            const double g = 1.3 * std::abs(0.76 - at);
            f[x] = 1 - std::min(g, 1.0);
            err[x] = base;
        } else {
            const bool inRange = std::abs(a) <= kNearMaxArgument;
            const double s = nearAbsSinCos<M == 4>(inRange ? a : 0.0);
            err[x] = inRange ? base + kFactorBound * kArgRelError * std::abs(a) : 1.0;
            if constexpr (M == 2 || M == 3)
                f[x] = 1.1 * s;
            else if constexpr (M == 13)
                f[x] = std::min(1.2 * s, 1.0);
            else if constexpr (M == 16)
                f[x] = 1 - s;
            else if constexpr (M == 20 || M == 22 || M == 24)
                f[x] = 1 - 0.6 * s;
            else if constexpr (M == 21)
                f[x] = 1 - 0.7 * s;
            else if constexpr (M == 23)
                f[x] = 1 - 0.8 * s;
            else if constexpr (M == 29)
                f[x] = 1 - 0.5 * s;
            else if constexpr (M == 31)
                f[x] = 1.2 * s;
            else
                f[x] = s;  // 4, 15, 17, 18, 19, 30, 32
        }
    }
}

// The exact factors of the patterns of square roots and quotients (1, 7 to 12) for row y: fades::patternFactor's
// expressions, here in a loop of vector roots and divisions (each correctly rounded, as the library's).
constexpr bool exactInVectors(int m)
{
    return m == 1 || (m >= 7 && m <= 12);
}
template <int M>
COFFREL_PIXEL_LOOP void exactRow(const Picture& p, const Columns& c, int y, double* __restrict f)
{
    const double Y = y, v = p.h1 - 2 * Y, D = p.D, w1 = p.w1, h1 = p.h1;
    const double* __restrict X = c.X.data();
    const double* __restrict u = c.u.data();
    for (int x = 0; x < p.W; ++x) {
        if constexpr (M == 1)
            f[x] = 1 - 0.6 * std::sqrt(u[x] * u[x] + v * v) / D;
        else if constexpr (M == 7)
            f[x] = std::min(std::sqrt(X[x] * X[x] + Y * Y) / D, 1.0);
        else if constexpr (M == 8)
            f[x] = std::min(std::sqrt(X[x] * X[x] + v * v) / D, 1.0);
        else if constexpr (M == 9)
            f[x] = 1 - (std::abs(u[x]) + std::abs(v)) / (w1 + h1);
        else if constexpr (M == 10)
            f[x] = 1 - std::abs(u[x]) * std::abs(v) / (w1 * h1);
        else if constexpr (M == 11)
            f[x] = 1 - std::abs(u[x]) / w1;
        else
            f[x] = 1 - (std::abs(u[x]) / w1 + std::abs(v) / h1) / 2;
    }
}

// The patterns whose factor at column W - 1 - x is the one at x (they read the column through u, cx or mx squared).
constexpr bool mirrored(int m)
{
    return m == 16 || m == 17 || m == 18 || m == 20 || m == 21;
}

// The near factors of row y with their error bounds. The columns and rows the patterns give a constant of their
// own (a zero divisor) go the exact way.
template <int M>
void nearFactors(const Picture& p, const Columns& c, int y, double* f, double* err)
{
    const int W = p.W;
    const double my = std::nearbyint(p.h1 / 2 - y);
    if (((M == 3 || M == 5) && y == 0) || (M == 32 && my == 0)) {
        std::fill(f, f + W, 0.0);
        std::fill(err, err + W, 1.0);
        return;
    }
    int x0 = 0;
    if constexpr (M == 2 || M == 4 || M == 6) {
        if (W > 0) {
            f[0] = 0;
            err[0] = 1;
        }
        x0 = 1;
    }
    if constexpr (mirrored(M)) {
        const int half = (W + 1) / 2;
        nearRow<M>(p, c, y, x0, half, f, err);
        for (int x = half; x < W; ++x) {
            f[x] = f[W - 1 - x];
            err[x] = err[W - 1 - x];
        }
    } else {
        nearRow<M>(p, c, y, x0, W, f, err);
    }
}

using NearFn = void (*)(const Picture&, const Columns&, int, double*, double*);
NearFn nearFactorsOf(int m)
{
    switch (m) {
        case 2: return &nearFactors<2>;
        case 3: return &nearFactors<3>;
        case 4: return &nearFactors<4>;
        case 5: return &nearFactors<5>;
        case 6: return &nearFactors<6>;
        case 13: return &nearFactors<13>;
        case 15: return &nearFactors<15>;
        case 16: return &nearFactors<16>;
        case 17: return &nearFactors<17>;
        case 18: return &nearFactors<18>;
        case 19: return &nearFactors<19>;
        case 20: return &nearFactors<20>;
        case 21: return &nearFactors<21>;
        case 22: return &nearFactors<22>;
        case 23: return &nearFactors<23>;
        case 24: return &nearFactors<24>;
        case 29: return &nearFactors<29>;
        case 30: return &nearFactors<30>;
        case 31: return &nearFactors<31>;
        case 32: return &nearFactors<32>;
        default: return nullptr;
    }
}

// Room kept by each thread from one band to the next (a band's own allocations, freed at its end, had the
// threads' heaps handing memory back to the system and taking it again).
struct Scratch {
    Columns columns;
    std::vector<double> f, err;
    std::vector<uint32_t> laid, share, flag, bucket;
};
Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

inline uint32_t mulByte(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}
// A plane pixel times the paint's opacity byte, channel by channel: what the paint lays before the picture's share.
inline uint32_t inOpacity(uint32_t p, uint32_t m)
{
    return (mulByte(p >> 24, m) << 24) | (mulByte((p >> 16) & 255, m) << 16) | (mulByte((p >> 8) & 255, m) << 8) |
           mulByte(p & 255, m);
}

// The table's buckets: factors k / 2^17 to (k + 1) / 2^17 (f times 2^17 is exact, so the bucket of f is its
// integer part), up to 1.25, above every factor a pattern gives.
constexpr double kBucketScale = 131072;
constexpr int kBuckets = 163840;
constexpr double kTop = kBuckets / kBucketScale;
// A bucket holds the laid pixel only when the scaled colour is the same all through it and kSlack beyond either
// side: near factors off by at most kSlack may take it.
constexpr double kSlack = 1e-7;
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// The table: a scaled byte c f (rounded, product and all) changes only where c f crosses a half, and the product
// then lies within a part in 2^52 of it: f within 1e-12 of (k + 1/2) / c. Buckets reaching within that and kSlack
// of such a point hold no entry; between them every byte, so every pixel, stays as it is, the first factor of a
// run of buckets standing for all.
void fillTable(std::vector<uint32_t>& table, uint32_t colour, uint32_t m)
{
    table.assign(size_t(kBuckets), 0);
    constexpr double kReach = kSlack + 1e-12;
    for (int shift = 0; shift < 32; shift += 8) {
        const double c = (colour >> shift) & 255;
        for (int k = 0; c > 0 && (k + 0.5) / c - kReach < kTop; ++k) {
            const double b = (k + 0.5) / c;
            const int i0 = std::max(0, int(std::floor((b - kReach) * kBucketScale)));
            const int i1 = std::min(kBuckets - 1, int(std::floor((b + kReach) * kBucketScale)));
            for (int i = i0; i <= i1; ++i)
                table[size_t(i)] = kNoEntry;
        }
    }
    uint32_t e = kNoEntry;
    for (int i = 0; i < kBuckets; ++i) {
        if (table[size_t(i)] == kNoEntry) {
            e = kNoEntry;
            continue;
        }
        if (e == kNoEntry)
            e = inOpacity(scalePixel(colour, (i + 0.5) / kBucketScale), m);
        table[size_t(i)] = e;  // an entry that happens to read kNoEntry sends its pixels the slow way: no harm
    }
}

// The table's bucket of each factor, and flag[x] set where it has none to give (a factor outside it or, with Near,
// one whose error passes the table's slack; bucket 0 then).
template <bool Near>
COFFREL_PIXEL_LOOP void bucketsOf(const double* __restrict f, const double* __restrict err, uint32_t* __restrict bucket,
                                  uint32_t* __restrict flag, int n)
{
    for (int x = 0; x < n; ++x) {
        const double k = f[x];
        bool ok = (k >= 0.0) & (k < kTop);
        if constexpr (Near)
            ok &= err[x] <= kSlack;
        const double at = ok ? k * kBucketScale : 0.0;
        bucket[x] = uint32_t(int32_t(at));
        flag[x] = uint32_t(!ok);
    }
}
// The laid pixel of each bucket, flag[x] set where the table has none, and 255 minus its alpha in every byte of
// share[x]; whether any pixel is flagged.
COFFREL_PIXEL_LOOP bool lookUp(const uint32_t* __restrict bucket, const uint32_t* __restrict table,
                               uint32_t* __restrict laid, uint32_t* __restrict share, uint32_t* __restrict flag, int n)
{
    uint32_t any = 0;
    for (int x = 0; x < n; ++x) {
        const uint32_t e = table[bucket[x]];
        const uint32_t bad = flag[x] | uint32_t(e == kNoEntry);
        laid[x] = e;
        share[x] = (255 - (e >> 24)) * 0x01010101u;
        flag[x] = bad;
        any |= bad;
    }
    return any != 0;
}

// The laid pixels painted over the picture's row, byte by byte: the picture's byte times its pixel's share
// (255 minus the laid alpha), rounded, plus the laid byte, at most 255 (the image paint's over).
COFFREL_PIXEL_LOOP void overRow(uint8_t* __restrict dst, const uint8_t* __restrict laid, const uint8_t* __restrict share,
                                int n)
{
    for (int i = 0; i < 4 * n; ++i) {
        const uint16_t t = uint16_t(dst[i] * share[i] + 128);
        const uint16_t v = uint16_t(laid[i] + ((t + (t >> 8)) >> 8));
        dst[i] = uint8_t(std::min<uint16_t>(v, 255));
    }
}
}  // namespace

double nearAbsSin(double a)
{
    return nearAbsSinCos<false>(a);
}
double nearAbsCos(double a)
{
    return nearAbsSinCos<true>(a);
}
double nearAtan(double t)
{
    return nearAtanOf(t);
}

bool overlayPaintOf(qint32 clr, double alpha, OverlayPaint& paint)
{
    SurfacePtr c = cCairoSurface::create(1, 1), plane = cCairoSurface::create(2, 1), under = cCairoSurface::create(2, 1);
    if (!c || !c->data() || !plane || !plane->data() || !under || !under->data())
        return false;
    if (ContextPtr cc = c->createContext()) {
        cc->setSourceColor(clr, 1.0);
        cc->paint();
    } else {
        return false;
    }
    c->flush();
    paint.colour = c->scanLine(0)[0];
    // White at full and at half alpha over a transparent pixel: the first gives the opacity byte, the second checks
    // the rounding of the product.
    plane->flush();
    plane->scanLine(0)[0] = 0xFFFFFFFFu;
    plane->scanLine(0)[1] = 0x80808080u;
    plane->markDirty();
    under->flush();
    under->scanLine(0)[0] = under->scanLine(0)[1] = 0;
    under->markDirty();
    if (ContextPtr uc = under->createContext())
        uc->drawSurface(plane, 0, 0, 0, 0, 2, alpha, false);
    else
        return false;
    under->flush();
    const uint32_t full = under->scanLine(0)[0], half = under->scanLine(0)[1];
    const uint32_t m = full >> 24;
    const uint32_t t = 128 * m + 128, h = (t + (t >> 8)) >> 8;
    paint.opacity = m;
    if (full != m * 0x01010101u || half != h * 0x01010101u)
        return false;
    fillTable(paint.table, paint.colour, m);
    return true;
}

void paintOver(uint32_t* dst, const uint32_t* plane, int n, unsigned m)
{
    std::vector<uint32_t> laid(size_t(std::max(0, n))), share(laid.size());
    for (size_t x = 0; x < laid.size(); ++x) {
        laid[x] = inOpacity(plane[x], m);
        share[x] = (255 - (laid[x] >> 24)) * 0x01010101u;
    }
    overRow(reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(laid.data()),
            reinterpret_cast<const uint8_t*>(share.data()), n);
}

bool patternNearFactors(int mth)
{
    return nearFactorsOf(mth) != nullptr;
}

bool overlayPatternRows(uint8_t* rows, int stride, qint16 mth, const OverlayPaint& paint, int W, int H, int y0, int y1,
                        double margin)
{
    if (mth < 1 || mth > 32)
        return false;
    double f0 = 1;
    if (W > 0 && H > 0 && !patternFactor(mth, 0, 0, W, H, f0))
        return false;
    if (W <= 0 || y1 <= y0)
        return true;
    if (paint.table.size() != size_t(kBuckets))
        return false;
    Scratch& room = scratch();
    room.laid.resize(size_t(W));
    room.flag.resize(size_t(W));
    room.bucket.resize(size_t(W));
    room.share.resize(size_t(W));
    const double cb = paint.colour & 255, cg = (paint.colour >> 8) & 255, cr = (paint.colour >> 16) & 255,
                 ca = paint.colour >> 24;
    // One row of factors into the picture's row y.
    auto lay = [&](int y, const double* f, const double* err, bool near) {
        uint32_t* laid = room.laid.data();
        uint32_t* flag = room.flag.data();
        if (near)
            bucketsOf<true>(f, err, room.bucket.data(), flag, W);
        else
            bucketsOf<false>(f, err, room.bucket.data(), flag, W);
        uint32_t* share = room.share.data();
        bool any = lookUp(room.bucket.data(), paint.table.data(), laid, share, flag, W);
        if (margin >= 0.5) {
            std::fill(flag, flag + W, 1u);
            any = true;
        }
        for (int x0 = 0; any && x0 < W; x0 += 64) {
            // Most blocks of a row hold no flagged pixel.
            const int x1 = std::min(W, x0 + 64);
            unsigned some = 0;
            for (int x = x0; x < x1; ++x)
                some |= flag[x];
            for (int x = x0; some && x < x1; ++x) {
                if (!flag[x])
                    continue;
                double e = f[x];
                if (near) {
                    // The near factor gives the exact bytes unless one lies within its error of a rounding boundary.
                    const double edge = 0.5 - (margin + 255 * err[x]);
                    bool close = !(edge > 0);
                    for (double c : {cb, cg, cr, ca}) {
                        const double t = c * e;
                        close |= std::abs(t - roundShift(t)) >= edge;
                    }
                    if (close)
                        patternFactor(mth, x, y, W, H, e);
                }
                laid[x] = inOpacity(scalePixel(paint.colour, e), paint.opacity);
                share[x] = (255 - (laid[x] >> 24)) * 0x01010101u;
            }
        }
        overRow(rows + size_t(y - y0) * size_t(stride), reinterpret_cast<const uint8_t*>(laid),
                reinterpret_cast<const uint8_t*>(share), W);
    };
    const NearFn near = nearFactorsOf(mth);
    if (near || exactInVectors(mth)) {
        const Picture p{W, H, double(W - 1), double(H - 1), std::sqrt(double(W) * W + double(H) * H)};
        Columns& c = room.columns;
        for (auto* v : {&c.X, &c.u, &c.mx, &c.cx, &c.iX, &c.iX1})
            v->resize(size_t(W));
        for (int x = 0; x < W; ++x) {
            const double X = x;
            c.X[size_t(x)] = X;
            c.u[size_t(x)] = p.w1 - 2 * X;
            c.mx[size_t(x)] = std::nearbyint(p.w1 / 2 - X);
            c.cx[size_t(x)] = p.w1 / 2 - X;
            c.iX[size_t(x)] = 1 / X;
            c.iX1[size_t(x)] = 1 / (X + 1);
        }
        std::vector<double>& f = room.f;
        std::vector<double>& err = room.err;
        f.resize(size_t(W));
        err.resize(size_t(W));
        for (int y = y0; y < y1 && !near; ++y) {
            switch (mth) {
                case 1: exactRow<1>(p, c, y, f.data()); break;
                case 7: exactRow<7>(p, c, y, f.data()); break;
                case 8: exactRow<8>(p, c, y, f.data()); break;
                case 9: exactRow<9>(p, c, y, f.data()); break;
                case 10: exactRow<10>(p, c, y, f.data()); break;
                case 11: exactRow<11>(p, c, y, f.data()); break;
                default: exactRow<12>(p, c, y, f.data()); break;
            }
            lay(y, f.data(), nullptr, false);
        }
        for (int y = y0; y < y1 && near; ++y) {
            near(p, c, y, f.data(), err.data());
            lay(y, f.data(), err.data(), true);
        }
        return true;
    }
    return patternFactorRows(mth, W, H, y0, y1, [&](int y, const double* f) { lay(y, f, nullptr, false); });
}

}  // namespace coffrel::fades
