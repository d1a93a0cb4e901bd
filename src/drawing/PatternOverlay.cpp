#include "drawing/PatternOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/BorderFades.h"
#include "drawing/SurfaceProcessPixels.h"
#include "drawing/cCairo.h"

namespace coffrel::fades {

namespace {
// nearest() of a value of at most 2^51 in magnitude: adding and taking away 1.5 x 2^52 leaves the integer, halves
// to even, in a loop the compiler vectorises.
constexpr double kShift = 6755399441055744.0;
inline double roundShift(double v)
{
    return (v + kShift) - kShift;
}

// pi / 2 in four parts, the first three of at most 22 significant bits, so k times each is exact for |k| < 2^31.
constexpr double kPio2a = 0x1.921fbp+0, kPio2b = 0x1.5110bp-22, kPio2c = 0x1.184698p-44, kPio2d = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// |sin a| (cosine = false) or |cos a| for |a| <= 2^29. a = k pi/2 + r with k the nearest integer to a 2/pi (off by
// at most one, so |r| < pi/4 + 2e-7): a - k P1 is exact (the two lie within a factor of two) and each later step
// loses at most half an ulp of a value below 1 (the parts' own error, below 2^-119 k, is nothing beside that), r
// is within 4e-16. The Taylor polynomials of sin to r^15 and cos to r^14 leave at most 5e-17 and 1.1e-15 on
// |r| <= 0.7854; their evaluation adds a few ulps. |sin a| is |sin r| for even k and |cos r| for odd k.
template <bool Cosine>
inline double nearAbsSinCos(double a)
{
    const double k = roundShift(a * kTwoOverPi);
    const double r = (((a - k * kPio2a) - k * kPio2b) - k * kPio2c) - k * kPio2d;
    const double z = r * r;
    const double s =
        r + r * z *
                (-1.0 / 6 +
                 z * (1.0 / 120 +
                      z * (-1.0 / 5040 +
                           z * (1.0 / 362880 +
                                z * (-1.0 / 39916800 + z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000.0)))))));
    const double c =
        1 + z * (-0.5 + z * (1.0 / 24 +
                             z * (-1.0 / 720 +
                                  z * (1.0 / 40320 +
                                       z * (-1.0 / 3628800 + z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0)))))));
    const double h = k * 0.5;
    const bool odd = h != roundShift(h);
    return std::abs((odd != Cosine) ? c : s);
}

// atan z for 0 <= z <= 1: above tan(pi/8) through pi/4 + atan((z - 1)/(z + 1)), so the series runs on
// |w| <= 0.41422, to w^31 (what is left: at most 7e-15).
inline double nearAtanUpToOne(double z)
{
    const bool wide = z > 0.41421356237309503;
    const double w = wide ? (z - 1) / (z + 1) : z;
    const double q = w * w;
    double p = 1.0 / 31;
    for (int k = 29; k >= 3; k -= 2)
        p = 1.0 / k - q * p;
    const double at = w - w * q * p;
    return wide ? 0x1.921fb54442d18p-1 + at : at;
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

// How far (in byte units) a byte scaled from a near factor may lie from the exact one: a colour byte (at most
// 255) times the factor's multiplier (at most 1.2) times the polynomial's bound and the argument's own error, with
// room to spare. The near patterns divide by a row's, a column's or the picture's constant through its reciprocal:
// the argument a then carries at most four roundings more than the exact quotient, |error| <= 4 x 2^-53 |a|, and
// sin moves no faster than its argument.
constexpr double kByteBound = 400;
constexpr double kArgRelError = 5 * 0x1p-53;

// The near factors of pattern M for row y, columns [x0, x1) into f, and into tol how near a scaled byte may come
// to a rounding boundary before the pixel goes the exact way (1: always, for arguments beyond the polynomials).
template <int M>
COFFREL_PIXEL_LOOP void nearRow(const Picture& p, const Columns& c, int y, int x0, int x1, double margin,
                                double* __restrict f, double* __restrict tol)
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
    const double base = margin + kByteBound * kNearError;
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
            tol[x] = base;
        } else {
            const bool inRange = std::abs(a) <= kNearMaxArgument;
            const double s = nearAbsSinCos<M == 4>(inRange ? a : 0.0);
            tol[x] = inRange ? base + kByteBound * kArgRelError * std::abs(a) : 1.0;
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

// The exact factors of the patterns that take square roots (1, 7, 8) for row y: fades::patternFactor's expressions,
// here in a loop of vector roots.
template <int M>
COFFREL_PIXEL_LOOP void rootRow(const Picture& p, const Columns& c, int y, double* __restrict f)
{
    const double Y = y, v = p.h1 - 2 * Y, D = p.D;
    const double* __restrict X = c.X.data();
    const double* __restrict u = c.u.data();
    for (int x = 0; x < p.W; ++x) {
        if constexpr (M == 1)
            f[x] = 1 - 0.6 * std::sqrt(u[x] * u[x] + v * v) / D;
        else if constexpr (M == 7)
            f[x] = std::min(std::sqrt(X[x] * X[x] + Y * Y) / D, 1.0);
        else
            f[x] = std::min(std::sqrt(X[x] * X[x] + v * v) / D, 1.0);
    }
}

// The patterns whose factor at column W - 1 - x is the one at x (they read the column through u, cx or mx squared).
constexpr bool mirrored(int m)
{
    return m == 16 || m == 17 || m == 18 || m == 20 || m == 21;
}

// The near factors of row y with their tolerances. The columns and rows the patterns give a constant of their
// own (a zero divisor) go the exact way.
template <int M>
void nearFactors(const Picture& p, const Columns& c, int y, double margin, double* f, double* tol)
{
    const int W = p.W;
    const double my = std::nearbyint(p.h1 / 2 - y);
    if (((M == 3 || M == 5) && y == 0) || (M == 32 && my == 0)) {
        std::fill(tol, tol + W, 1.0);
        return;
    }
    int x0 = 0;
    if constexpr (M == 2 || M == 4 || M == 6) {
        if (W > 0)
            tol[0] = 1;
        x0 = 1;
    }
    if constexpr (mirrored(M)) {
        const int half = (W + 1) / 2;
        nearRow<M>(p, c, y, x0, half, margin, f, tol);
        for (int x = half; x < W; ++x) {
            f[x] = f[W - 1 - x];
            tol[x] = tol[W - 1 - x];
        }
    } else {
        nearRow<M>(p, c, y, x0, W, margin, f, tol);
    }
}

using NearFn = void (*)(const Picture&, const Columns&, int, double, double*, double*);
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

// The bytes of the colour pixel scaled by each factor of a row, before scalePixel's rule for a byte past 255
// (into the four arrays of Bytes), and flag[x] set where the pixel must be worked out again the exact way: a
// factor that is negative or not finite (scalePixel's own rule then) or, with Near, a scaled byte within margin of
// a rounding boundary. Returns whether any pixel was flagged. (Kept apart from the integer steps, the loop stays
// in vector registers.)
struct Bytes {
    std::vector<uint32_t> b, g, r, a, flag;
    void resize(int n)
    {
        for (auto* v : {&b, &g, &r, &a, &flag})
            v->resize(size_t(n));
    }
};
// Room kept by each thread from one band to the next (a band's own allocations, freed at its end, had the
// threads' heaps handing memory back to the system and taking it again).
struct Scratch {
    Bytes bytes;
    Columns columns;
    std::vector<double> f;
    std::vector<double> tol;
};
Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}
template <bool Near>
COFFREL_PIXEL_LOOP bool scaledBytes(const double* __restrict f, const double* __restrict tol, uint32_t* __restrict ob,
                                    uint32_t* __restrict og, uint32_t* __restrict orr, uint32_t* __restrict oa,
                                    uint32_t* __restrict flag, int n, uint32_t colour)
{
    const double cb = colour & 255, cg = (colour >> 8) & 255, cr = (colour >> 16) & 255, ca = colour >> 24;
    unsigned any = 0;
    for (int x = 0; x < n; ++x) {
        const double k = f[x];
        const double tb = std::min(cb * k, 512.0), tg = std::min(cg * k, 512.0), tr = std::min(cr * k, 512.0),
                     ta = std::min(ca * k, 512.0);
        const double rb = roundShift(tb), rg = roundShift(tg), rr = roundShift(tr), ra = roundShift(ta);
        unsigned bad = unsigned(!(k >= 0.0)) | unsigned(!(k <= 1e300));
        if constexpr (Near) {
            const double edge = 0.5 - tol[x];
            bad |= unsigned(std::abs(tb - rb) >= edge) | unsigned(std::abs(tg - rg) >= edge) |
                   unsigned(std::abs(tr - rr) >= edge) | unsigned(std::abs(ta - ra) >= edge);
        }
        // A flagged pixel's bytes are worked out again: whatever the conversions give it here is overwritten.
        ob[x] = uint32_t(int32_t(rb));
        og[x] = uint32_t(int32_t(rg));
        orr[x] = uint32_t(int32_t(rr));
        oa[x] = uint32_t(int32_t(ra));
        flag[x] = bad;
        any |= bad;
    }
    return any != 0;
}

// The scaled colour (scalePixel's rule for a byte past 255: it and the later bytes keep the colour's; the colour
// capped at the alpha) painted over the picture's row at opacity m / 255, as the image paint does it.
COFFREL_PIXEL_LOOP void overRow(uint32_t* __restrict dst, const uint32_t* __restrict pb, const uint32_t* __restrict pg,
                                const uint32_t* __restrict pr, const uint32_t* __restrict pa, int n, uint32_t colour,
                                uint32_t m)
{
    const uint32_t ib = colour & 255, ig = (colour >> 8) & 255, ir = (colour >> 16) & 255, ia = colour >> 24;
    auto mul = [](uint32_t a, uint32_t b) {
        const uint32_t t = a * b + 128;
        return (t + (t >> 8)) >> 8;
    };
    for (int x = 0; x < n; ++x) {
        const uint32_t vb = pb[x], vg = pg[x], vr = pr[x], va = pa[x];
        // o ? old : new, as new + o (old - new) in modular arithmetic, which stays in the vector loop.
        const uint32_t ob = uint32_t(vb > 255), og = ob | uint32_t(vg > 255), orr = og | uint32_t(vr > 255),
                       oa = orr | uint32_t(va > 255);
        const uint32_t a = va + oa * (ia - va);
        const uint32_t r = std::min(vr + orr * (ir - vr), a), g = std::min(vg + og * (ig - vg), a),
                       b = std::min(vb + ob * (ib - vb), a);
        const uint32_t d = dst[x];
        const uint32_t sa = mul(a, m), sr = mul(r, m), sg = mul(g, m), sb = mul(b, m);
        const uint32_t na = 255 - sa;
        const uint32_t xa = std::min(sa + mul(d >> 24, na), 255u), xr = std::min(sr + mul((d >> 16) & 255, na), 255u),
                       xg = std::min(sg + mul((d >> 8) & 255, na), 255u), xb = std::min(sb + mul(d & 255, na), 255u);
        dst[x] = (xa << 24) | (xr << 16) | (xg << 8) | xb;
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
    return full == m * 0x01010101u && half == h * 0x01010101u;
}

void paintOver(uint32_t* dst, const uint32_t* plane, int n, unsigned m)
{
    std::vector<uint32_t> b(size_t(std::max(0, n))), g(b.size()), r(b.size()), a(b.size());
    for (size_t x = 0; x < b.size(); ++x) {
        b[x] = plane[x] & 255;
        g[x] = (plane[x] >> 8) & 255;
        r[x] = (plane[x] >> 16) & 255;
        a[x] = plane[x] >> 24;
    }
    // The colour's own bytes matter only to scaled bytes past 255, which these are not.
    overRow(dst, b.data(), g.data(), r.data(), a.data(), n, 0, m);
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
    Scratch& room = scratch();
    Bytes& bytes = room.bytes;
    bytes.resize(W);
    // One row of factors into the picture's row y.
    auto lay = [&](int y, const double* f, const double* tol, bool near) {
        uint32_t *pb = bytes.b.data(), *pg = bytes.g.data(), *pr = bytes.r.data(), *pa = bytes.a.data();
        const bool any = near ? scaledBytes<true>(f, tol, pb, pg, pr, pa, bytes.flag.data(), W, paint.colour)
                              : scaledBytes<false>(f, tol, pb, pg, pr, pa, bytes.flag.data(), W, paint.colour);
        if (any)
            for (int x = 0; x < W; ++x)
                if (bytes.flag[size_t(x)]) {
                    double e = 1;
                    patternFactor(mth, x, y, W, H, e);
                    const uint32_t px = scalePixel(paint.colour, e);
                    pb[x] = px & 255;
                    pg[x] = (px >> 8) & 255;
                    pr[x] = (px >> 16) & 255;
                    pa[x] = px >> 24;
                }
        overRow(reinterpret_cast<uint32_t*>(rows + size_t(y - y0) * size_t(stride)), pb, pg, pr, pa, W, paint.colour,
                paint.opacity);
    };
    const NearFn near = nearFactorsOf(mth);
    if (near || mth == 1 || mth == 7 || mth == 8) {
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
        std::vector<double>& tol = room.tol;
        f.resize(size_t(W));
        tol.resize(size_t(W));
        for (int y = y0; y < y1 && !near; ++y) {
            if (mth == 1)
                rootRow<1>(p, c, y, f.data());
            else if (mth == 7)
                rootRow<7>(p, c, y, f.data());
            else
                rootRow<8>(p, c, y, f.data());
            lay(y, f.data(), nullptr, false);
        }
        for (int y = y0; y < y1 && near; ++y) {
            near(p, c, y, margin, f.data(), tol.data());
            lay(y, f.data(), tol.data(), true);
        }
        return true;
    }
    return patternFactorRows(mth, W, H, y0, y1, [&](int y, const double* f) { lay(y, f, nullptr, false); });
}

}  // namespace coffrel::fades
