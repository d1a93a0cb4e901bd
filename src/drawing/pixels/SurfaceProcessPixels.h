#pragma once
// Private helpers of the pixel engine: binding a cairo image surface's pixels, straight/premultiplied
// conversion and the rounding used by the rules. Not for use outside the engine's own files.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/Random.h"
#include "drawing/cCairo.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/pixels/SurfaceWavefront.h"

// The pixel loops that are built twice, for every x86-64 processor and for those with AVX2 (twice the lanes, 32-bit
// multiplies), the one for the processor chosen when the program starts. Integer and float results are the same
// either way: no fused multiply-add is enabled.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define COFFREL_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define COFFREL_PIXEL_LOOP
#endif

namespace coffrel::spx {

// The cairo surface a SurfacePtr holds, or null.
inline cairo_surface_t* rawOf(const SurfacePtr& s)
{
    return s ? s->surface() : nullptr;
}

// A SurfacePtr that takes over the caller's reference of a new image surface; null (and the surface released)
// when cairo could not make it.
inline SurfacePtr adoptSurface(cairo_surface_t* s)
{
    if (!s)
        return nullptr;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<cCairoSurface>(s);
}

// Nearest integer, halves to the even neighbour (the default rounding mode). Below 2^51 in size, adding and
// taking away 1.5 x 2^52 leaves exactly that integer, as nearbyint gives it, without a library call.
inline int64_t nearest(double v)
{
    constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
    if (std::abs(v) < 2251799813685248.0)           // 2^51
        return static_cast<int64_t>((v + kShift) - kShift);
    return static_cast<int64_t>(std::nearbyint(v));
}
inline int cap255(int64_t v)
{
    return v > 255 ? 255 : (v < 0 ? 0 : static_cast<int>(v));
}

// Straight <-> premultiplied conversion tables (index alpha * 256 + colour), worked out by the compiler: the
// program's start no longer fills them (about a million instructions before main), and their 128 KB are read
// from the program file where used instead of written into every process.
struct AlphaTables {
    uint8_t unp[256 * 256] = {};
    uint8_t pre[256 * 256] = {};
    constexpr AlphaTables()
    {
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                unp[a * 256 + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
                const int t = c * a + 128;
                pre[a * 256 + c] = static_cast<uint8_t>(((t >> 8) + t) >> 8);
            }
    }
};
extern const AlphaTables gAlphaTables;
inline const AlphaTables& alphaTables()
{
    return gAlphaTables;
}

inline uint32_t toStraight(uint32_t w)
{
    const uint32_t a = w >> 24;
    if (a == 255)
        return w;
    if (a == 0)
        return 0;
    const uint8_t* t = alphaTables().unp + a * 256;
    return (a << 24) | (uint32_t(t[(w >> 16) & 255]) << 16) | (uint32_t(t[(w >> 8) & 255]) << 8) | t[w & 255];
}
inline uint32_t toPremul(uint32_t w)
{
    const uint32_t a = w >> 24;
    if (a == 255)
        return w;
    if (a == 0)
        return 0;
    const uint8_t* t = alphaTables().pre + a * 256;
    return (a << 24) | (uint32_t(t[(w >> 16) & 255]) << 16) | (uint32_t(t[(w >> 8) & 255]) << 8) | t[w & 255];
}

inline uint32_t packARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Whole rows in and out of the straight form: dst[x] = toStraight(src[x]) / toPremul(src[x]) for n words, without
// tables or branches, in loops the compiler vectorises (src may be dst). The results are those of the tables,
// word for word.
void straightRow(const uint32_t* src, uint32_t* dst, int n);
void premulRow(const uint32_t* src, uint32_t* dst, int n);

// Every alpha of the row is 255.
inline bool rowOpaque(const uint32_t* p, int n)
{
    uint32_t all = 0xFFFFFFFFu;
    for (int x = 0; x < n; ++x)
        all &= p[x];
    return (all >> 24) == 255;
}

// Binds the pixels of an ARGB32 image surface. With straight = true the pixels are unpremultiplied in
// place on binding and premultiplied again on release, so the rules work on straight colour bytes.
class Bound {
public:
    explicit Bound(const SurfacePtr& s, bool straight = true) : Bound(rawOf(s), straight) {}
    explicit Bound(cairo_surface_t* s, bool straight = true) : m_s(s), m_straight(straight)
    {
        if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
            return;
        if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
            return;
        if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
            return;
        cairo_surface_flush(s);
        m_data = cairo_image_surface_get_data(s);
        if (!m_data)
            return;
        m_w = cairo_image_surface_get_width(s);
        m_h = cairo_image_surface_get_height(s);
        m_stride = cairo_image_surface_get_stride(s);
        m_ok = true;
        if (m_straight)
            convert(true);
    }
    ~Bound() { release(); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    void release()
    {
        if (!m_ok)
            return;
        if (m_straight)
            convert(false);
        cairo_surface_mark_dirty(m_s);
        m_ok = false;
    }
    explicit operator bool() const { return m_ok; }
    int w() const { return m_w; }
    int h() const { return m_h; }
    int stride() const { return m_stride; }
    uint8_t* row(int y) const { return m_data + static_cast<ptrdiff_t>(y) * m_stride; }
    uint32_t* wrow(int y) const { return reinterpret_cast<uint32_t*>(row(y)); }
    // Byte k (0 B, 1 G, 2 R, 3 A) of pixel (x, y).
    uint8_t& at(int x, int y, int k) const { return row(y)[4 * x + k]; }

private:
    void convert(bool toStraightForm)
    {
        uint8_t* const data = m_data;
        const ptrdiff_t stride = m_stride;
        const int W = m_w;
        forBands(m_h, [data, stride, W, toStraightForm](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uint32_t* p = reinterpret_cast<uint32_t*>(data + y * stride);
                if (rowOpaque(p, W))
                    continue;  // opaque rows are the same in both forms
                if (toStraightForm)
                    straightRow(p, p, W);
                else
                    premulRow(p, p, W);
            }
        });
    }

    cairo_surface_t* m_s;
    bool m_straight;
    bool m_ok = false;
    uint8_t* m_data = nullptr;
    int m_w = 0, m_h = 0, m_stride = 0;
};

// Rows [y0, y1) of a surface bound without conversion made straight for the life of the object and premultiplied
// again at its end, as a Bound with conversion does it for the whole picture: a row whose pixels are all opaque
// is left alone either way.
class StraightRows {
public:
    StraightRows(const Bound& b, int y0, int y1) : m_b(b), m_y0(y0), m_y1(y1)
    {
        for (int y = y0; y < y1; ++y)
            if (!rowOpaque(b.wrow(y), b.w()))
                straightRow(b.wrow(y), b.wrow(y), b.w());
    }
    ~StraightRows()
    {
        for (int y = m_y0; y < m_y1; ++y)
            if (!rowOpaque(m_b.wrow(y), m_b.w()))
                premulRow(m_b.wrow(y), m_b.wrow(y), m_b.w());
    }
    StraightRows(const StraightRows&) = delete;
    StraightRows& operator=(const StraightRows&) = delete;

private:
    const Bound& m_b;
    int m_y0, m_y1;
};

// No colour byte of the row exceeds its alpha. Going straight and back gives such a pixel again exactly (the
// tables' round trip changes only a colour above its alpha), so such a row is the same after it.
COFFREL_PIXEL_LOOP inline bool rowRoundTrips(const uint32_t* __restrict p, int n)
{
    uint32_t over = 0;
    for (int x = 0; x < n; ++x) {
        const uint32_t w = p[x], a = w >> 24;
        over |= uint32_t(((w >> 16) & 255) > a) | uint32_t(((w >> 8) & 255) > a) | uint32_t((w & 255) > a);
    }
    return over == 0;
}

// Rows [y0, y1) made straight and premultiplied again with nothing done between, as a Bound with conversion
// leaves the rows a rule does not touch: only a row with a colour above its alpha changes.
inline void straightAndBack(const Bound& b, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        if (!rowRoundTrips(b.wrow(y), b.w())) {
            straightRow(b.wrow(y), b.wrow(y), b.w());
            premulRow(b.wrow(y), b.wrow(y), b.w());
        }
}

// Row y of a bound surface, for band functions that keep their own copy of what they need (a copy the compiler
// knows no pixel store can change).
struct Rows {
    uint8_t* data;
    ptrdiff_t stride;
    int w, h;
    explicit Rows(const Bound& b) : data(b.row(0)), stride(b.stride()), w(b.w()), h(b.h()) {}
    uint8_t* row(int y) const { return data + y * stride; }
    uint32_t* wrow(int y) const { return reinterpret_cast<uint32_t*>(data + y * stride); }
};

// One row of a per-pixel rule: every pixel read straight, f(word, x, y) returns the new straight word, written
// back premultiplied; with skipTransparent, pixels of alpha 0 are left alone. buf holds kMapPiece words. Each
// word's result depends on that word alone (an opaque word is the same in both forms), so the row is worked on in
// pieces of kMapPiece words, each read once from memory while the rule runs over it, rather than the whole row
// checked for opacity first and then mapped: a half-transparent 12-megapixel picture's mask (rule 1) takes 13.6 ms
// on one thread instead of 15; an opaque one 4.2 to 5.0 ms as before, where a plain loop of the rule takes 4.0 to
// 4.4.
constexpr int kMapPiece = 64;

template <class F>
COFFREL_PIXEL_LOOP inline void mapPiece(uint32_t* __restrict p, uint32_t* __restrict buf, int n, int x0, int y,
                                        bool skipTransparent, const F& f)
{
    if (rowOpaque(p, n)) {
        // Opaque words need no conversion; results that lower alpha are premultiplied below.
        uint32_t alphas = 0xFFFFFFFFu;
        for (int x = 0; x < n; ++x) {
            const uint32_t v = f(p[x], x0 + x, y);
            alphas &= v;
            p[x] = v;
        }
        if ((alphas >> 24) != 255)
            premulRow(p, p, n);
        return;
    }
    straightRow(p, buf, n);
    for (int x = 0; x < n; ++x)
        buf[x] = f(buf[x], x0 + x, y);
    premulRow(buf, buf, n);
    if (skipTransparent)
        for (int x = 0; x < n; ++x)
            p[x] = (p[x] >> 24) != 0 ? buf[x] : p[x];
    else
        std::memcpy(p, buf, 4 * size_t(n));
}

template <class F>
inline void mapRow(uint32_t* __restrict p, uint32_t* __restrict buf, int n, int y, bool skipTransparent, const F& f)
{
    for (int x0 = 0; x0 < n; x0 += kMapPiece)
        mapPiece(p + x0, buf, std::min(kMapPiece, n - x0), x0, y, skipTransparent, f);
}

// One fused pass over the picture in row bands. f must be a pure function of its arguments: rows run in bands
// on several threads (and, with skipTransparent, its result for a transparent pixel is dropped).
template <class F>
bool mapPixels(cairo_surface_t* s, bool skipTransparent, F&& f)
{
    Bound b(s, false);
    if (!b)
        return false;
    using Fn = std::decay_t<F>;
    const Rows rows(b);
    const Fn rule = f;
    forBands(rows.h, [rows, skipTransparent, &rule](int y0, int y1) {
        const Fn fn = rule;
        uint32_t buf[kMapPiece];
        for (int y = y0; y < y1; ++y)
            mapRow(rows.wrow(y), buf, rows.w, y, skipTransparent, fn);
    });
    return true;
}

template <class F>
bool mapPixels(const SurfacePtr& s, bool skipTransparent, F&& f)
{
    return mapPixels(rawOf(s), skipTransparent, std::forward<F>(f));
}

// Per-channel table pass: red, green and blue through their own 256-entry tables, alpha kept.
bool mapChannels(cairo_surface_t* s, bool skipTransparent, const uint8_t* lr, const uint8_t* lg, const uint8_t* lb);
inline bool mapChannels(const SurfacePtr& s, bool skipTransparent, const uint8_t* lr, const uint8_t* lg,
                        const uint8_t* lb)
{
    return mapChannels(rawOf(s), skipTransparent, lr, lg, lb);
}

// Row bands of a pass that draws random numbers, each draw the one the serial pass would make there. draws(y0, y1)
// says how many numbers rows [y0, y1) take (called once per band before any band runs); band(y0, y1, draw) works
// on its rows taking each number as draw() (a float in [0, 1), the generator's nextFloat()). With the program's
// own generator every band draws from a copy moved on past the draws of the bands above it, and the generator ends
// moved on past them all; a stand-in generator is drawn from directly, in one band of every row.
//
// The numbers of the program's generator come through a DrawStream: the generator's sequence in order, made a block
// at a time by copies of it stepped side by side (coffrel::Random::nextFloatsOwn); a run of whole blocks goes
// straight from the generator into the caller's memory.
class DrawStream {
public:
    explicit DrawStream(const coffrel::Random& start) : m_next(start) {}
    float operator()()
    {
        if (m_at == kBlock)
            refill();
        return m_buf[m_at++];
    }
    // The next n numbers into out.
    void take(float* out, int n)
    {
        while (n > 0) {
            if (m_at == kBlock) {
                if (n >= kBlock) {
                    const int whole = n - n % kBlock;
                    m_next.nextFloatsOwn(out, size_t(whole));
                    m_made += quint64(whole);
                    out += whole, n -= whole;
                    continue;
                }
                refill();
            }
            const int k = std::min(n, kBlock - m_at);
            std::memcpy(out, m_buf + m_at, sizeof(float) * size_t(k));
            m_at += k, out += k, n -= k;
        }
    }
    // The numbers taken so far.
    quint64 drawn() const { return m_made - quint64(kBlock - m_at); }

private:
    static constexpr int kBlock = coffrel::Random::kFloatBlock;
    void refill()
    {
        m_next.nextFloatsOwn(m_buf, kBlock);
        m_made += kBlock;
        m_at = 0;
    }
    coffrel::Random m_next;
    int m_at = kBlock;
    quint64 m_made = 0;
    float m_buf[kBlock];
};

inline void takeDraws(DrawStream& draw, float* out, int n)
{
    draw.take(out, n);
}
template <class Draw>
void takeDraws(Draw& draw, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = draw();
}

template <class Draws, class Band>
void forBandsDrawing(int rows, int minRows, Draws&& draws, Band&& band)
{
    coffrel::Random& source = coffrel::appRandom();
    const int per = bandHeight(rows, minRows);
    if (!source.ownSequence()) {
        auto draw = [&source] { return source.nextFloat(); };
        band(0, rows, draw);
        return;
    }
    if (per >= rows) {
        DrawStream draw(source);
        band(0, rows, draw);
        source.skip(draw.drawn());
        return;
    }
    const int bands = (rows + per - 1) / per;
    std::vector<quint64> start(size_t(bands) + 1, 0);
    forBandsOf(rows, per, [&](int y0, int y1) { start[size_t(y0 / per) + 1] = quint64(draws(y0, y1)); });
    for (int k = 0; k < bands; ++k)
        start[size_t(k) + 1] += start[size_t(k)];
    const coffrel::Random base = source;
    forBandsOf(rows, per, [&](int y0, int y1) {
        coffrel::Random r = base;
        r.skip(start[size_t(y0 / per)]);
        DrawStream draw(r);
        band(y0, y1, draw);
    });
    source.skip(start[size_t(bands)]);
}

// Rows [0, rows) in bands for a rule on straight colours where row y reads row y + 1 as it was before the pass:
// row(y, below) rewrites row y, below pointing at row y + 1 as it was (null past the last row of the picture). The
// first row of every band is kept before the bands start, since its band rewrites it. b is bound without
// conversion, and the results are those of a Bound with conversion: every row is made straight just before the
// first piece that reads it (row y + 1 before row y; a band's kept first row by the band above, which reads it)
// and premultiplied again as soon as its own piece is done, so the picture is walked once rather than three
// times; the rows from rows on go straight and back too.
template <class Row>
void forStraightBandsReadingBelow(const Bound& b, int rows, Row&& row)
{
    const int W = b.w(), H = b.h();
    rows = std::min(rows, H);
    if (rows <= 0) {
        straightAndBack(b, 0, H);
        return;
    }
    const size_t rowBytes = 4 * size_t(W);
    const int per = bandHeight(rows, 16);
    const int bands = (rows + per - 1) / per;
    std::vector<uint32_t> kept(size_t(bands) * size_t(W));
    for (int k = 1; k < bands; ++k)
        std::memcpy(kept.data() + size_t(k) * size_t(W), b.row(k * per), rowBytes);
    const auto toStraightRow = [W](uint32_t* p) {
        if (!rowOpaque(p, W))
            straightRow(p, p, W);
    };
    const auto toPremulRow = [W](uint32_t* p) {
        if (!rowOpaque(p, W))
            premulRow(p, p, W);
    };
    forBandsOf(rows, per, [&](int y0, int y1) {
        toStraightRow(b.wrow(y0));
        for (int y = y0; y < y1; ++y) {
            const uint8_t* below = nullptr;
            if (y + 1 < H) {
                uint32_t* next = y + 1 == y1 && y1 < rows ? kept.data() + size_t(y1 / per) * size_t(W) : b.wrow(y + 1);
                toStraightRow(next);
                below = reinterpret_cast<const uint8_t*>(next);
            }
            row(y, below);
            toPremulRow(b.wrow(y));
        }
        if (y1 == rows && rows < H) {
            toPremulRow(b.wrow(rows));  // made straight as the last row's row below
            straightAndBack(b, rows + 1, H);
        }
    });
}

// Rows [0, rows) for a rule that rewrites pixels in place in reading order, where pixel (x, y) may read the
// rewritten pixels of row y - 1 from x - 1 to x + 1 and of its own row to its left, and the pixels as they were of
// row y + 1 from x - 1 to x + 1 and of its own row to its right. part(y, x0, x1) rewrites columns [x0, x1) of row y
// in order; it is called for each row's columns in order, covering [0, cols).
//
// Every pixel of that neighbourhood lies on the pixel's own slanted line x + y = u, or one or two before it (the
// pixels read rewritten) or after it (those read as they were). The rows are cut into tiles of kWaveTileRows rows
// and kWaveTileSpan lines x + y: a tile needs only the tile above it and the one to its left, and tiles run in
// that order on any thread (forTileWave). Every pixel then reads what the serial pass would: the result is the
// same on any number of threads.
constexpr int kWaveTileRows = 32;  // rows of a tile
constexpr int kWaveTileSpan = 64;  // lines x + y of a tile, its width in pixels

// Rows of tiles begun and not yet finished at once, and the rows of a ring of per-row state that rows so far apart
// never share: row y may reuse the slot of row y - wavefrontRingRows() + 1 once it starts.
inline int wavefrontWindow()
{
    return bandThreads() + 2;
}
inline int wavefrontRingRows()
{
    return (wavefrontWindow() + 2) * kWaveTileRows + 2;
}

// forWavefront's walk with tiles of th rows by tw lines x + y, for rules whose pieces suit another tile shape.
template <int th, int tw, class Part>
void forWavefrontTiles(int rows, int cols, Part&& part)
{
    if (rows <= 0 || cols <= 0)
        return;
    if (bandHeight(rows, th) >= rows) {
        for (int y = 0; y < rows; ++y)
            part(y, 0, cols);
        return;
    }
    const int tileRows = (rows + th - 1) / th;
    const int tileCols = (cols + rows - 1 + tw - 1) / tw;  // lines 0 to cols + rows - 2
    forTileWave(tileRows, tileCols, wavefrontWindow(), 0, [&part, rows, cols](int i, int j) {
        const int y1 = std::min(rows, (i + 1) * th);
        for (int y = i * th; y < y1; ++y) {
            const int x0 = std::max(0, j * tw - y), x1 = std::min(cols, (j + 1) * tw - y);
            if (x0 < x1)
                part(y, x0, x1);
        }
    });
}

template <class Part>
void forWavefront(int rows, int cols, Part&& part)
{
    forWavefrontTiles<kWaveTileRows, kWaveTileSpan>(rows, cols, part);
}

}  // namespace coffrel::spx
