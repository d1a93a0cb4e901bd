/*
 * Fades pictures by multiplying each pixel by a factor worked out of its place: a circular fade,
 * linear fades along the edges, and 32 numbered patterns. patternAt defines the patterns one pixel
 * at a time. For whole rows, a table picks a template instance for the pattern,
 * patternFactorRowsOf fills a row of factors by the cheapest route that pattern allows, and
 * scaleRow applies them. Patterns 14 and 25 to 28 have their expressions written out a second time
 * for speed, so a change in patternAt must be repeated there. Entry points test pixel (0, 0)
 * first, because the row code ignores patternAt's failure result.
 */
#include "drawing/BorderFades.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <vector>

#include "drawing/pixels/SurfaceProcessPixels.h"

namespace coffrel::fades {

// u and v are twice the signed distance from the centre, so their length over the diagonal runs
// from 0 at the centre to nearly 1 in a corner. For a 101 x 101 picture the centre gives 1, and a
// corner gives 1 - 0.7 * 141.4 / 142.8, about 0.31.
double circleFactor(int x, int y, int W, int H)
{
    double D = std::sqrt(double(W) * W + double(H) * H);
    if (D <= 0)
        return 1;
    double u = (W - 1) - 2.0 * x, v = (H - 1) - 2.0 * y;
    return 1 - 0.7 * std::sqrt(u * u + v * v) / D;
}

bool picBorderCircleHideOut(const SurfacePtr& s)
{
    if (!s || !s->data())
        return false;
    s->flush();
    const int W = s->width(), H = s->height();
    // Each band writes to its own rows alone and the factor depends only on the position, so the
    // bands need no locking and their order does not matter.
    coffrel::spx::forBands(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = s->scanLine(y);
            for (int x = 0; x < W; ++x)
                row[x] = scalePixel(row[x], circleFactor(x, y, W, H));
        }
    });
    s->markDirty();
    return true;
}

namespace {
// Shared body of the three edge fades. Where both directions are asked for, the corner pixels are
// scaled twice and carry the product of the two factors. Both widths are range-checked even when
// only one direction is drawn.
bool bands(const SurfacePtr& s, qint32 bw, qint32 bh, bool rows, bool cols)
{
    if (!s || !s->data())
        return false;
    const int W = s->width(), H = s->height();
    // Staying under 0.8 of the size also keeps the far loops inside the picture, as H - 1 - bh
    // cannot drop below 0. The two opposite bands may still overlap: with H = 10 and bh = 6, row 4
    // is scaled by 4/6 and then by 5/6.
    if (bw < 0 || bh < 0 || bw >= 0.8 * W || bh >= 0.8 * H)
        return false;
    s->flush();
    auto scaleRow = [&](int y, double f) {
        uint32_t* row = s->scanLine(y);
        for (int x = 0; x < W; ++x)
            row[x] = scalePixel(row[x], f);
    };
    auto scaleCol = [&](int x, double f) {
        for (int y = 0; y < H; ++y)
            s->scanLine(y)[x] = scalePixel(s->scanLine(y)[x], f);
    };
    bool ok = true;
    if (rows) {
        // With bh = 4 the rows 0 to 3 get 0, 0.25, 0.5 and 0.75. The far loop runs one row
        // further, to H - 1 - bh, whose factor is 1.
        for (int y = 0; y < bh; ++y)
            scaleRow(y, double(y) / bh);
        if (bh == 0)
            ok = false;  // the far band's first factor would be 0 / 0
        else
            for (int y = H - 1; y >= H - 1 - bh; --y)
                scaleRow(y, double(H - 1 - y) / bh);
    }
    // A zero bh with rows asked for skips the columns as well, so nothing has been scaled when
    // false is returned.
    if (ok && cols) {
        for (int x = 0; x < bw; ++x)
            scaleCol(x, double(x) / bw);
        if (bw == 0)
            ok = false;
        else
            for (int x = W - 1; x >= W - 1 - bw; --x)
                scaleCol(x, double(W - 1 - x) / bw);
    }
    // Reached on failure too, since the rows may already have been scaled when the column width
    // turns out to be 0.
    s->markDirty();
    return ok;
}
}  // namespace

bool picBorderAreaHideOutA(const SurfacePtr& s, qint32 bw, qint32 bh)
{
    return bands(s, bw, bh, true, true);
}
bool picBorderAreaHideOutX(const SurfacePtr& s, qint32 bw, qint32 bh)
{
    return bands(s, bw, bh, false, true);
}
bool picBorderAreaHideOutY(const SurfacePtr& s, qint32 bw, qint32 bh)
{
    return bands(s, bw, bh, true, false);
}

}  // namespace coffrel::fades

namespace coffrel::fades {

namespace {
// What a pattern reads of a pixel's place: per column, per row and per picture, each worked out the one way.
struct PatternColumn {
    double X, u, mx, cx;
};
struct PatternRow {
    double Y, v, my, cy;
};
struct PatternPicture {
    double w1, h1, D;
};
PatternPicture patternPicture(int W, int H)
{
    // The last column and row indexes serve as the extents, so w1 or h1 is 0 for a picture one
    // pixel wide or high. Patterns that divide by them must test for that.
    return {double(W - 1), double(H - 1), std::sqrt(double(W) * W + double(H) * H)};
}
PatternColumn patternColumn(int x, const PatternPicture& p)
{
    const double X = x;
    // cx: the signed distance from the centre, unrounded; mx rounded.
    return {X, p.w1 - 2 * X, std::nearbyint(p.w1 / 2 - X), p.w1 / 2 - X};
}
PatternRow patternRow(int y, const PatternPicture& p)
{
    const double Y = y;
    return {Y, p.h1 - 2 * Y, std::nearbyint(p.h1 / 2 - Y), p.h1 / 2 - Y};
}

// Works out pattern mth's factor for one pixel. False means a divisor made of the picture's size
// is 0, and f is then left unset; zero divisors that depend on the pixel get a fixed factor
// instead. An unlisted number gives 1, which changes nothing.
inline bool patternAt(int mth, const PatternColumn& c, const PatternRow& r, const PatternPicture& p, double& f)
{
    const int x = int(c.X), y = int(r.Y);
    const double X = c.X, Y = r.Y, w1 = p.w1, h1 = p.h1, D = p.D;
    const double u = c.u, v = r.v, mx = c.mx, my = r.my, cx = c.cx, cy = r.cy;
    auto cap = [](double g) { return std::min(g, 1.0); };
    auto absSin = [](double a) { return std::abs(std::sin(a)); };
    double g = 0, d = 0;
    switch (mth) {
        case 1:
            f = 1 - 0.6 * std::sqrt(u * u + v * v) / D;
            return true;
        case 2:
            // The factor can reach 1.1 here, 1.1 in pattern 3 and 1.2 in pattern 31, as these are
            // not capped. scaleRow therefore has to cope with factors above 1.
            f = x == 0 ? 0.44 : 1.1 * absSin(Y / X);
            return true;
        case 3:
            f = y == 0 ? 0.44 : 1.1 * absSin(X / Y);
            return true;
        case 4:
            f = x == 0 ? 0.4 : std::abs(std::cos(Y / X));
            return true;
        case 5:
            // Brightest near the diagonal X = Y, where atan gives 0.785, g is about 0.033 and the
            // factor about 0.967.
            g = y == 0 ? 0.1 : 1.3 * std::abs(0.76 - std::atan(X / Y));
            f = 1 - cap(g);
            return true;
        case 6:
            g = x == 0 ? 0.1 : 1.3 * std::abs(0.76 - std::atan(Y / X));
            f = 1 - cap(g);
            return true;
        case 7:
            // Grows with the distance from the top left pixel, which gets 0.
            f = cap(std::sqrt(X * X + Y * Y) / D);
            return true;
        case 8:
            // As pattern 7, but measured from the middle of the left edge, with the vertical
            // distance doubled through v.
            f = cap(std::sqrt(X * X + v * v) / D);
            return true;
        case 9:
            if ((d = w1 + h1) == 0)
                return false;
            // At a corner |u| is w1 and |v| is h1, giving 0; the centre gives 1.
            f = 1 - (std::abs(u) + std::abs(v)) / d;
            return true;
        case 10:
            if ((d = w1 * h1) == 0)
                return false;
            // The product is 0 along both centre lines, so these stay at 1 right out to the edges
            // and only the corners fall to 0.
            f = 1 - std::abs(u) * std::abs(v) / d;
            return true;
        case 11:
            if (w1 == 0)
                return false;
            f = 1 - std::abs(u) / w1;
            return true;
        case 12:
            if (w1 == 0 || h1 == 0)
                return false;
            // The mean of a horizontal and a vertical fade: the middle of an edge gets 0.5 and a
            // corner 0.
            f = 1 - (std::abs(u) / w1 + std::abs(v) / h1) / 2;
            return true;
        case 13:
            f = cap(1.2 * absSin(X * Y / 100));
            return true;
        case 14:
            // Constant along each diagonal X + Y, with the dark lines about 408 pixels apart (130
            // times pi).
            f = absSin((X + Y) / 130);
            return true;
        case 15:
            f = absSin(u * v / 150);
            return true;
        case 16:
            // 1.57 is close to half of pi, so the sine climbs once from 0 at the centre to almost
            // 1 in the corners, and the factor falls from 1 to nearly 0.
            f = 1 - absSin(1.57 * std::sqrt(u * u + v * v) / D);
            return true;
        case 17:
            if (w1 == 0)
                return false;
            f = absSin(cx * cx * cy / w1);
            return true;
        case 18:
            if (w1 == 0)
                return false;
            f = absSin((cx * cx + cy) / w1);
            return true;
        case 19:
            if (h1 == 0)
                return false;
            f = absSin((cy * cy + cx) / h1);
            return true;
        case 20:
            if ((d = w1 * h1) == 0)
                return false;
            f = 1 - 0.6 * absSin((u * u + v * v) / d);
            return true;
        case 21:
            if ((d = w1 + h1) == 0)
                return false;
            f = 1 - 0.7 * absSin((mx * mx + my * my) / d);
            return true;
        case 22:
            // The added ones keep the divisor from being 0 in the first column and row.
            f = 1 - 0.6 * absSin((mx * mx + my * my) / ((X + 1) * (Y + 1)));
            return true;
        case 23:
            if (h1 == 0)
                return false;
            f = 1 - 0.8 * absSin((mx + my * my) / ((X + 1) * h1));
            return true;
        case 24:
            f = 1 - 0.6 * absSin((mx + my) / (Y + 1));
            return true;
        case 25:
            f = cap(std::abs(std::sin(mx) + std::sin(my)));
            return true;
        case 26:
            f = cap(0.7 * (absSin(0.4 * mx) + absSin(0.4 * my)));
            return true;
        case 27:
            f = cap(0.7 * (absSin(mx * mx) + absSin(my * my)));
            return true;
        case 28:
            f = 1 - cap(0.4 * std::abs(std::sin(mx * mx) + std::sin(my * my)));
            return true;
        case 29:
            f = 1 - 0.5 * absSin(mx * my);
            return true;
        case 30:
            f = absSin(mx * my / (Y + 1));
            return true;
        case 31:
            f = 1.2 * absSin(mx * my / (X + 1));
            return true;
        case 32:
            f = my == 0 ? 0.7 : absSin(mx * mx / my);
            return true;
        default:
            f = 1;
            return true;
    }
}
}  // namespace

// The single-pixel form, which also serves as the size test for the row functions below. It
// rebuilds the picture, column and row values at each call, which the row functions avoid.
bool patternFactor(int mth, int x, int y, int W, int H, double& f)
{
    const PatternPicture p = patternPicture(W, H);
    return patternAt(mth, patternColumn(x, p), patternRow(y, p), p, f);
}

namespace {
// row[x] = scalePixel(row[x], f[x]) for n pixels, without branches in a loop the compiler vectorises where every
// factor is finite and not negative: each byte scaled (products above 512 taken as 512, which rounds above 255 all
// the same), the bytes from the first that passes 255 on kept, the colour capped at the new alpha.
COFFREL_PIXEL_LOOP void scaleRow(uint32_t* __restrict row, const double* __restrict f, int n)
{
    bool usual = true, atMostOne = true;
    for (int x = 0; x < n; ++x) {
        // A NaN fails both comparisons and so sends the row to the plain scalePixel loop. The
        // flags are joined with & and without an early exit, to keep the loop free of branches.
        usual &= (f[x] >= 0.0) & (f[x] <= 1e300);
        atMostOne &= f[x] <= 1.0;
    }
    if (!usual) {
        for (int x = 0; x < n; ++x)
            row[x] = scalePixel(row[x], f[x]);
        return;
    }
    // nearest() of a product in [0, 512]: adding and taking away 1.5 x 2^52 leaves the integer, halves to even.
    constexpr double kShift = 6755399441055744.0;
    // The addition must be done before the subtraction, in double precision. Compiler options that
    // let floating-point terms be regrouped would cancel the two and lose the rounding.
    if (atMostOne) {
        // No byte can pass 255.
        for (int x = 0; x < n; ++x) {
            const uint32_t p = row[x];
            const double k = f[x];
            // Alpha 255 at factor 0.5 is 127.5 and becomes 128, while a colour byte of 5 gives 2.5
            // and becomes 2. Capping the colours at the new alpha keeps the pixel valid as
            // premultiplied ARGB32.
            const uint32_t a = uint32_t(int32_t((double(p >> 24) * k + kShift) - kShift));
            const uint32_t r = std::min(uint32_t(int32_t((double((p >> 16) & 255) * k + kShift) - kShift)), a);
            const uint32_t g = std::min(uint32_t(int32_t((double((p >> 8) & 255) * k + kShift) - kShift)), a);
            const uint32_t b = std::min(uint32_t(int32_t((double(p & 255) * k + kShift) - kShift)), a);
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        return;
    }
    for (int x = 0; x < n; ++x) {
        const uint32_t p = row[x];
        const double k = f[x];
        const uint32_t cb = p & 255, cg = (p >> 8) & 255, cr = (p >> 16) & 255, ca = p >> 24;
        // The cap at 512 keeps the product inside the range the shift rounds correctly and the
        // conversion to int32_t can hold.
        const uint32_t vb = uint32_t(int32_t((std::min(double(cb) * k, 512.0) + kShift) - kShift));
        const uint32_t vg = uint32_t(int32_t((std::min(double(cg) * k, 512.0) + kShift) - kShift));
        const uint32_t vr = uint32_t(int32_t((std::min(double(cr) * k, 512.0) + kShift) - kShift));
        const uint32_t va = uint32_t(int32_t((std::min(double(ca) * k, 512.0) + kShift) - kShift));
        // The flags carry on in the order blue, green, red, alpha. For alpha 255, red 200, green
        // 240, blue 100 and a factor of 1.1, blue becomes 110, green would be 264 and is kept at
        // 240, and red and alpha after it are kept too.
        const bool kb = vb > 255, kg = kb | (vg > 255), kr = kg | (vr > 255), ka = kr | (va > 255);
        const uint32_t a = ka ? ca : va;
        const uint32_t r = std::min(kr ? cr : vr, a), g = std::min(kg ? cg : vg, a), b = std::min(kb ? cb : vb, a);
        row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

// The patterns whose factor at column x is the factor at column W - 1 - x: they read the column only through u, cx or
// mx squared or as a size (u, cx and mx change sign exactly there), so half a row is worked out and mirrored.
constexpr bool mirroredAcross(int m)
{
    // Pattern 19 is left out because it adds cx unsquared, so its two halves differ. A pattern
    // whose use of the column changes must be checked against this list.
    return m == 1 || m == 9 || m == 10 || m == 11 || m == 12 || m == 16 || m == 17 || m == 18 || m == 20 || m == 21;
}
// The patterns whose factor joins a term of the column and a term of the row: each term worked out once.
constexpr bool separable(int m)
{
    return m >= 25 && m <= 28;
}
template <int M>
double columnTerm(double mx)
{
    // Serves the row's term as well, called with my, since these patterns treat both directions
    // alike. Together with joinTerms it must give the same value as patternAt's cases 25 to 28.
    if constexpr (M == 25)
        return std::sin(mx);
    else if constexpr (M == 26)
        return std::abs(std::sin(0.4 * mx));
    else if constexpr (M == 27)
        return std::abs(std::sin(mx * mx));
    else
        return std::sin(mx * mx);
}
template <int M>
double joinTerms(double c, double r)
{
    // Patterns 25 and 28 take the absolute value after adding, so terms of opposite sign cancel;
    // 26 and 27 took it within each term.
    if constexpr (M == 25)
        return std::min(std::abs(c + r), 1.0);
    else if constexpr (M == 26 || M == 27)
        return std::min(0.7 * (c + r), 1.0);
    else
        return 1 - std::min(0.4 * std::abs(c + r), 1.0);
}

// The factors of pattern M for rows [y0, y1), a row at a time into row(y, factors) (the same expressions as
// patternAt, the method fixed).
template <int M, class RowFn>
void patternFactorRowsOf(const PatternPicture& pic, const std::vector<PatternColumn>& cols, int y0, int y1, RowFn&& row)
{
    const int W = int(cols.size());
    // Room kept by each thread from one band to the next: a band's own allocations, freed at its end, had the
    // threads' heaps handing memory back to the system and taking it again (page faults, TLB shootdowns).
    thread_local std::vector<double> fx, terms, diagonal;
    // The buffer is reused for every row, so a row callback must use or copy the factors before it
    // returns.
    fx.resize(size_t(W));
    if constexpr (separable(M)) {
        terms.resize(size_t(W));
        for (int x = 0; x < W; ++x)
            terms[size_t(x)] = columnTerm<M>(cols[size_t(x)].mx);
    }
    // Pattern 14 reads X + Y only: one sine for each diagonal the rows cross.
    if constexpr (M == 14) {
        // Entry s stands for X + Y = y0 + s. The highest one read is W - 1 + (y1 - y0 - 1), which
        // lies inside this size; y1 must not be less than y0.
        diagonal.resize(size_t(W) + size_t(y1 - y0));
        for (size_t s = 0; s < diagonal.size(); ++s)
            diagonal[s] = std::abs(std::sin(double(y0 + int(s)) / 130));
    }
    for (int y = y0; y < y1; ++y) {
        const PatternRow r = patternRow(y, pic);
        if constexpr (separable(M)) {
            const double rt = columnTerm<M>(r.my);
            for (int x = 0; x < W; ++x)
                fx[size_t(x)] = joinTerms<M>(terms[size_t(x)], rt);
        } else if constexpr (M == 14) {
            // With y0 = 10, row 12 starts at entry 2, so column 5 reads entry 7, the sine for 17,
            // which is 5 + 12.
            const double* d = diagonal.data() + (y - y0);
            for (int x = 0; x < W; ++x)
                fx[size_t(x)] = d[x];
        } else if constexpr (mirroredAcross(M)) {
            // Rounding up includes the middle column of an odd width: with W = 5, columns 0 to 2
            // are worked out, and 3 and 4 copy 1 and 0.
            const int half = (W + 1) / 2;
            for (int x = 0; x < half; ++x)
                patternAt(M, cols[size_t(x)], r, pic, fx[size_t(x)]);
            for (int x = half; x < W; ++x)
                fx[size_t(x)] = fx[size_t(W - 1 - x)];
        } else {
            // patternAt's result is dropped here, so a size the pattern cannot handle would leave
            // old numbers in the buffer. The callers have ruled that out beforehand.
            for (int x = 0; x < W; ++x)
                patternAt(M, cols[size_t(x)], r, pic, fx[size_t(x)]);
        }
        row(y, fx.data());
    }
}

// Rows [y0, y1) scaled by pattern M.
template <int M>
void patternRowsOf(uint8_t* rows, int stride, const PatternPicture& pic, const std::vector<PatternColumn>& cols, int y0,
                   int y1)
{
    const int W = int(cols.size());
    patternFactorRowsOf<M>(pic, cols, y0, y1, [&](int y, const double* fx) {
        // rows points at row y0 of the picture, not at row 0, hence the offset y - y0.
        scaleRow(reinterpret_cast<uint32_t*>(rows + size_t(y - y0) * size_t(stride)), fx, W);
    });
}

template <int M>
void factorRowsOf(const PatternPicture& pic, const std::vector<PatternColumn>& cols, int y0, int y1,
                  const PatternFactorRow& row)
{
    patternFactorRowsOf<M>(pic, cols, y0, y1, row);
}

using PatternRowsFn = void (*)(uint8_t*, int, const PatternPicture&, const std::vector<PatternColumn>&, int, int);
template <int... M>
constexpr std::array<PatternRowsFn, sizeof...(M)> patternTable(std::integer_sequence<int, M...>)
{
    // The sequence counts from 0 and the patterns from 1, so entry 0 holds pattern 1 and lookups
    // use mth - 1.
    return {&patternRowsOf<M + 1>...};
}
constexpr auto kPatternRows = patternTable(std::make_integer_sequence<int, 32>());

using FactorRowsFn = void (*)(const PatternPicture&, const std::vector<PatternColumn>&, int, int, const PatternFactorRow&);
template <int... M>
constexpr std::array<FactorRowsFn, sizeof...(M)> factorTable(std::integer_sequence<int, M...>)
{
    return {&factorRowsOf<M + 1>...};
}
constexpr auto kFactorRows = factorTable(std::make_integer_sequence<int, 32>());

void patternRows(uint8_t* rows, int stride, int mth, const PatternPicture& pic, const std::vector<PatternColumn>& cols,
                 int y0, int y1)
{
    // Other numbers would index outside the table; they leave the rows as they are.
    if (mth >= 1 && mth <= 32)
        kPatternRows[size_t(mth - 1)](rows, stride, pic, cols, y0, y1);
}

std::vector<PatternColumn> patternColumns(int W, const PatternPicture& pic)
{
    // A negative width gives an empty list instead of a huge size after the conversion to size_t.
    std::vector<PatternColumn> cols(size_t(std::max(0, W)));
    for (int x = 0; x < W; ++x)
        cols[size_t(x)] = patternColumn(x, pic);
    return cols;
}
}  // namespace

bool picBorderAreaHideOutXY(const SurfacePtr& s, qint16 mth)
{
    if (!s || !s->data())
        return false;
    // An unknown pattern counts as success with the picture unchanged, unlike in
    // patternFactorRows.
    if (mth < 1 || mth > 32)
        return true;
    const int W = s->width(), H = s->height();
    // Whether a pattern can be drawn depends on the size alone: it fails at the first pixel or nowhere.
    double f0 = 1;
    if (W > 0 && H > 0 && !patternFactor(mth, 0, 0, W, H, f0))
        return false;
    s->flush();
    const PatternPicture pic = patternPicture(W, H);
    // Built once before the bands start and only read by them, so all threads can share it.
    const std::vector<PatternColumn> cols = patternColumns(W, pic);
    coffrel::spx::forBands(H, [&](int y0, int y1) {
        patternRows(s->data() + size_t(y0) * size_t(s->stride()), s->stride(), mth, pic, cols, y0, y1);
    });
    s->markDirty();
    return true;
}

// Fades rows the caller holds in memory of its own. W and H are the size of the whole picture, so
// pieces handled separately join up without a seam; rows must point at row y0 and hold y1 - y0
// rows.
bool hideOutRows(uint8_t* rows, int stride, qint16 mth, int W, int H, int y0, int y1)
{
    if (mth < 1 || mth > 32)
        return true;
    double f0 = 1;
    if (W > 0 && H > 0 && !patternFactor(mth, 0, 0, W, H, f0))
        return false;
    const PatternPicture pic = patternPicture(W, H);
    patternRows(rows, stride, mth, pic, patternColumns(W, pic), y0, y1);
    return true;
}

bool patternFactorRows(qint16 mth, int W, int H, int y0, int y1, const PatternFactorRow& row)
{
    // There are no factors to hand out for an unknown pattern, so this is a failure and row is not
    // called.
    if (mth < 1 || mth > 32)
        return false;
    double f0 = 1;
    if (W > 0 && H > 0 && !patternFactor(mth, 0, 0, W, H, f0))
        return false;
    const PatternPicture pic = patternPicture(W, H);
    // Kept by the thread between calls and refilled each time, since the width may differ. The row
    // callback must not call this function again on the same thread, as that would overwrite the
    // columns still being read.
    thread_local std::vector<PatternColumn> cols;
    cols.resize(size_t(std::max(0, W)));
    for (int x = 0; x < W; ++x)
        cols[size_t(x)] = patternColumn(x, pic);
    kFactorRows[size_t(mth - 1)](pic, cols, y0, y1, row);
    return true;
}

}  // namespace coffrel::fades
