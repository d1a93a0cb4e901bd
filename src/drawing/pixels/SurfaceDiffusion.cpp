#include "drawing/pixels/SurfaceDiffusion.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "drawing/pixels/SurfaceProcessPixels.h"

namespace coffrel::spx {

namespace {

// ---- the dither ----

// Tiles of the dither's wavefront: rows of a tile and slanted lines x + y across it. A pixel needs the pixel left of
// it and the one above and to its right, which lies on its own line: a tile needs only the tile above it and the one
// to its left. Large tiles (some hundred microseconds of work) keep a thread on long runs of each row and wait on
// one another seldom, which holds up best where other programs share the cores; a picture of a few thousand pixels
// across still has many tiles to a row, so every thread is busy soon after the first.
constexpr int kDitherTileRows = 64;
constexpr int kDitherTileSpan = 256;

// The sum of grey(red + green + blue) over n pixels; (s * 43691) >> 17 is s \ 3 for every s up to 765.
COFFREL_PIXEL_LOOP int64_t greySum(const uint32_t* p, int n)
{
    int64_t sum = 0;
    for (int at = 0; at < n; at += 4096) {
        const int k = std::min(4096, n - at);
        uint32_t part = 0;  // at most 255 a pixel
        for (int x = at; x < at + k; ++x)
            part += ((((p[x] >> 16) & 255) + ((p[x] >> 8) & 255) + (p[x] & 255)) * 43691u) >> 17;
        sum += part;
    }
    return sum;
}

// What a pixel of value v (its grey plus its weighted error, before the clamp) becomes and the shares of its error it
// passes on: right (s7, the next pixel's carry), below left, below and below right.
struct Fate {
    int16_t out, s3, s5, s1;
};

struct DitherRule {
    int16_t weighted[2 * 256 + 1];  // (e * 10) \ weight for e of -256 to 256, from the middle entry
    std::vector<int16_t> right;     // s7 by v, from v = low
    std::vector<Fate> fates;        // the rest by v, from v = low
    int low = 0;

    DitherRule(int32_t palWeight, int64_t threshold)
    {
        int most = 0;
        for (int e = -256; e <= 256; ++e) {
            const int64_t w = (int64_t(e) * 10) / palWeight;
            weighted[e + 256] = int16_t(w);
            most = std::max(most, int(w < 0 ? -w : w));
        }
        low = -most;
        const int high = 255 + most;
        right.resize(size_t(high - low + 1));
        fates.resize(right.size());
        for (int v = low; v <= high; ++v) {
            const int c = std::clamp(v, 0, 255);
            const int o = c >= threshold ? 255 : 0;
            const int err = c - o;  // -255 to 255; each share truncated toward zero
            right[size_t(v - low)] = int16_t((7 * err) / 16);
            fates[size_t(v - low)] = {int16_t(o), int16_t((3 * err) / 16), int16_t((5 * err) / 16), int16_t(err / 16)};
        }
    }
};

// The ring of error rows: slot y holds what row y - 1 passed down to row y, and row y's carry (its entry at
// carryAt, on a cache line of its own) between the runs of the row. Rows are a whole number of cache lines.
class ErrorRing {
public:
    ErrorRing(int rows, int w) : m_rows(rows), m_pitch((w + 31) / 32 * 32 + 32), m_carryAt(m_pitch - 32)
    {
        m_store.reset(new int16_t[size_t(rows) * size_t(m_pitch) + 32]);
        const uintptr_t at = reinterpret_cast<uintptr_t>(m_store.get());
        m_base = m_store.get() + ((64 - at % 64) % 64) / sizeof(int16_t);
    }
    int16_t* slot(int y) const { return m_base + size_t(y % m_rows) * size_t(m_pitch); }
    int carryAt() const { return m_carryAt; }

private:
    int m_rows, m_pitch, m_carryAt;
    std::unique_ptr<int16_t[]> m_store;
    int16_t* m_base = nullptr;
};

// The run of one row through the dither: its pixel words p[x] (straight), the error entries in[x] the row above
// left, the entries it leaves the row below in out, and the carry from the pixel before.
struct DitherChain {
    uint32_t* p;
    const int16_t* in;
    int16_t* out;
    int32_t carry;
};

struct DitherTables {
    const int16_t* wt;     // by error, -256 to 256
    const int16_t* right;  // s7 by value
    const Fate* fate;      // by value
    int last;              // the row's last pixel
    explicit DitherTables(const DitherRule& r, int w)
        : wt(r.weighted + 256), right(r.right.data() - r.low), fate(r.fates.data() - r.low), last(w - 1)
    {
    }
};

// Pixel x of a chain. out[x] gets its first share from pixel x - 1 (written, not added: the slot still holds an older
// row's entries) and then adds those of pixels x and x + 1, so the sums are the serial pass's. The error a pixel
// receives stays within +-252 (three shares from above and one from the left), its value within the rule's table.
inline void ditherStep(DitherChain& c, int x, const DitherTables& t)
{
    const uint32_t v = c.p[x];
    if ((v >> 24) == 0) {
        // Neither takes nor passes on error.
        c.carry = 0;
        if (x < t.last)
            c.out[x + 1] = 0;
        return;
    }
    const int grey = int(((((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) * 43691u) >> 17);  // the sum \ 3
    const int value = grey + t.wt[c.in[x] + c.carry];
    c.carry = x < t.last ? t.right[value] : 0;
    const Fate f = t.fate[value];
    if (x > 0)
        c.out[x - 1] = int16_t(c.out[x - 1] + f.s3);
    c.out[x] = int16_t(c.out[x] + f.s5);
    if (x < t.last)
        c.out[x + 1] = f.s1;
    c.p[x] = (v & 0xFF000000u) | (uint32_t(f.out) * 0x010101u);
}

// Columns [x0, x1) of row y, ready to run: the pixels straight (in buf, which holds x1 - x0 words, where any of them
// is not opaque), the error slots and the carry of the row's runs so far.
struct DitherRun {
    uint32_t* pixels;  // pixel x0 on the picture
    uint32_t* buf;
    int x0, x1, y;
    bool straightened = false;
    DitherChain chain{};

    DitherRun(uint32_t* row, uint32_t* buffer, int y_, int from, int to, const ErrorRing& ring)
        : pixels(row + from), buf(buffer), x0(from), x1(to), y(y_)
    {
        const int n = x1 - x0;
        uint32_t* words = pixels;
        if (n > 0 && !rowOpaque(pixels, n)) {
            straightRow(pixels, buf, n);
            words = buf;
            straightened = true;
        }
        chain.p = words - x0;
        chain.in = ring.slot(y);
        chain.out = ring.slot(y + 1);
        chain.carry = ring.slot(y)[ring.carryAt()];
        if (x0 == 0 && n > 0) {
            chain.out[0] = 0;
            chain.carry = 0;
        }
    }
    // The pixels back premultiplied, the carry kept for the row's next run.
    void finish(const ErrorRing& ring)
    {
        if (x1 <= x0)
            return;
        if (straightened)
            premulRow(buf, pixels, x1 - x0);
        ring.slot(y)[ring.carryAt()] = int16_t(chain.carry);
    }
};

// Runs of rows y and y + 1 (b null or the run of the row below a's), worked through side by side: the two chains of
// pixels do not depend on each other, so the processor overlaps them. Row y + 1's pixel x needs row y's pixels to
// x + 1 (which a's run holds, or a run before it), so b trails a by three pixels.
void ditherRuns(DitherRun& a, DitherRun* b, const DitherTables& t)
{
    DitherChain ca = a.chain;
    int xa = a.x0;
    if (b && b->x0 < b->x1) {
        DitherChain cb = b->chain;
        int xb = b->x0;
        for (; xa < a.x1 && xa < xb + 3; ++xa)
            ditherStep(ca, xa, t);
        for (; xa < a.x1 && xb < b->x1; ++xa, ++xb) {
            ditherStep(ca, xa, t);
            ditherStep(cb, xb, t);
        }
        for (; xa < a.x1; ++xa)
            ditherStep(ca, xa, t);
        for (; xb < b->x1; ++xb)
            ditherStep(cb, xb, t);
        b->chain = cb;
    }
    for (; xa < a.x1; ++xa)
        ditherStep(ca, xa, t);
    a.chain = ca;
}

// Rows [y0, y1) of a tile (or of the whole picture), two at a time; lines [u0, u1) of x + y, clipped to the row.
void ditherRows(uint32_t* data, ptrdiff_t pitch, int y0, int y1, int u0, int u1, int w, uint32_t* bufA,
                uint32_t* bufB, const ErrorRing& ring, const DitherTables& t)
{
    for (int y = y0; y < y1; y += 2) {
        DitherRun a(data + y * pitch, bufA, y, std::max(0, u0 - y), std::min(w, u1 - y), ring);
        if (y + 1 < y1) {
            DitherRun b(data + (y + 1) * pitch, bufB, y + 1, std::max(0, u0 - y - 1), std::min(w, u1 - y - 1), ring);
            ditherRuns(a, &b, t);
            a.finish(ring);
            b.finish(ring);
        } else {
            ditherRuns(a, nullptr, t);
            a.finish(ring);
        }
    }
}

// ---- the scatter ----

// Rows [y0, y1) of the scatter, the rows below the band as they were in next (null for the last band). The rows a
// pixel takes its colour from (its own and up to factor below) are kept straight in a ring of rows, each made once
// as it comes within reach: an opaque row is read where it lies (it is rewritten only once the rows above it are
// done, in place from the left, where a pixel reads only itself and pixels to its right), any other row is copied
// straight first. A row with a pixel that is not opaque is written straight into a row of its own and then
// premultiplied onto the picture.
template <class Draw>
void scatterBand(const Bound& b, int factor, int y0, int y1, const uint32_t* next, Draw& draw)
{
    const int W = b.w(), H = b.h();
    const int reach = std::min(factor, H - 1) + 1;  // rows y to y + reach - 1
    std::vector<uint32_t> straight(size_t(reach) * size_t(W)), buf(static_cast<size_t>(W));
    std::vector<const uint32_t*> from(static_cast<size_t>(reach));
    std::vector<float> numbers(2 * size_t(W));
    auto enter = [&](int yy) {
        const uint32_t* raw = yy < y1 ? b.wrow(yy) : next + size_t(yy - y1) * size_t(W);
        const size_t k = size_t(yy % reach);
        if (rowOpaque(raw, W)) {
            from[k] = raw;
        } else {
            uint32_t* t = straight.data() + k * size_t(W);
            straightRow(raw, t, W);
            from[k] = t;
        }
    };
    for (int yy = y0; yy < std::min(H, y0 + reach); ++yy)
        enter(yy);
    const double F = factor;
    constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52: nearest() for products below 2^51, as these are
    for (int y = y0; y < y1; ++y) {
        if (y > y0 && y + reach - 1 < H)
            enter(y + reach - 1);
        uint32_t* p = b.wrow(y);
        int visible = 0;
        for (int x = 0; x < W; ++x)
            visible += (p[x] >> 24) != 0;
        takeDraws(draw, numbers.data(), 2 * visible);
        const bool opaque = visible == W && rowOpaque(p, W);
        uint32_t* out = opaque ? p : buf.data();
        const float* d = numbers.data();
        const int own = y % reach;
        const int lastX = W - 1, lastY = H - 1;
        const uint32_t* const* rows = from.data();
        for (int x = 0; x < W; ++x) {
            const uint32_t a = p[x] & 0xFF000000u;
            if (a == 0) {
                out[x] = 0;
                continue;
            }
            int dx = int(int64_t((double(d[0]) * F + kShift) - kShift));
            int dy = int(int64_t((double(d[1]) * F + kShift) - kShift));
            d += 2;
            dx = (x + dx < 1 || x + dx > lastX) ? 0 : dx;
            dy = (y + dy < 1 || y + dy > lastY) ? 0 : dy;
            int k = own + dy;
            k = k >= reach ? k - reach : k;
            out[x] = a | (rows[k][x + dx] & 0x00FFFFFFu);
        }
        if (!opaque)
            premulRow(buf.data(), p, W);
    }
}

}  // namespace

bool floydSteinbergDither(cairo_surface_t* s, int32_t palWeight)
{
    if (palWeight == 0)
        return false;  // the error term divides by the weight
    Bound b(s, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    if (int64_t(W) * H == 0)
        return false;
    // The threshold: the mean grey of the straight colours, transparent pixels (grey 0) included; a 64-bit sum, so
    // a bright picture of many megapixels cannot overflow it.
    std::atomic<int64_t> total{0};
    forBands(H, [&](int y0, int y1) {
        std::vector<uint32_t> buf(static_cast<size_t>(W));
        int64_t sum = 0;
        for (int y = y0; y < y1; ++y) {
            const uint32_t* p = b.wrow(y);
            if (!rowOpaque(p, W)) {
                straightRow(p, buf.data(), W);
                p = buf.data();
            }
            sum += greySum(p, W);
        }
        total += sum;
    });
    const DitherRule rule(palWeight, total.load() / (int64_t(W) * H));
    const DitherTables tables(rule, W);
    uint32_t* const data = b.wrow(0);
    const ptrdiff_t pitch = b.stride() / 4;
    const int th = kDitherTileRows, tw = kDitherTileSpan;
    if (bandHeight(H, th) >= H) {
        // One thread: the rows in order, two at a time, through a ring of four error rows.
        const ErrorRing ring(4, W);
        std::fill_n(ring.slot(0), W, int16_t(0));
        std::vector<uint32_t> bufA(static_cast<size_t>(W)), bufB(static_cast<size_t>(W));
        ditherRows(data, pitch, 0, H, 0, W + H, W, bufA.data(), bufB.data(), ring, tables);
        return true;
    }
    // Rows of tiles under way at once, and a ring of error rows that rows so far apart never share: slot y + 1 is
    // taken by row y once the rows of tiles before its own window are done (a picture of fewer rows has a slot for
    // every row).
    const int window = bandThreads() + 2;
    const ErrorRing ring(std::min((window + 1) * th + 2, H + 1), W);
    std::fill_n(ring.slot(0), W, int16_t(0));
    const int tileRows = (H + th - 1) / th;
    const int tileCols = (W + H - 1 + tw - 1) / tw;  // lines 0 to W + H - 2
    forTileWave(tileRows, tileCols, window, 0, [&](int i, int j) {
        uint32_t bufA[kDitherTileSpan], bufB[kDitherTileSpan];
        ditherRows(data, pitch, i * th, std::min(H, (i + 1) * th), j * tw, (j + 1) * tw, W, bufA, bufB, ring, tables);
    });
    return true;
}

bool diffuseForward(cairo_surface_t* s, int factor)
{
    Bound b(s, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h();
    if (W == 0 || H == 0)
        return true;
    // Bands of at least factor rows: the rows a band reads below itself are the first rows of the next band, kept
    // as they were before that band rewrites them.
    coffrel::Random& source = coffrel::appRandom();
    const int F = factor, per = bandHeight(H, std::max(8, F));
    if (!source.ownSequence()) {
        // A stand-in generator is drawn from directly, in one band.
        auto draw = [&source] { return source.nextFloat(); };
        scatterBand(b, F, 0, H, nullptr, draw);
        return true;
    }
    if (per >= H) {
        DrawStream draw(source);
        scatterBand(b, F, 0, H, nullptr, draw);
        source.skip(draw.drawn());
        return true;
    }
    // One pass of bands, each drawing from a copy of the generator moved on past the draws of the bands above it (two
    // a visible pixel). A band's draws and the rows kept of it are made once, before the band rewrites anything, by
    // whichever thread needs them first: the band itself, the band above (its rows below) or a band further down (its
    // draws). Alpha never changes in the pass, so a band's visible pixels can be counted at any time; nobody waits
    // for a band that has not begun.
    const int bands = (H + per - 1) / per;
    const size_t rowWords = size_t(W);
    // Left as it comes: each band's part is written (and its pages first touched) by the thread that prepares it.
    std::unique_ptr<uint32_t[]> kept(new uint32_t[size_t(bands) * size_t(F) * rowWords]);
    auto keptRows = [&](int k) { return kept.get() + size_t(k) * size_t(F) * rowWords; };
    struct alignas(64) Band {
        std::atomic<int> state{0};  // 0 not prepared, 1 being prepared, 2 prepared
        quint64 draws = 0;
    };
    std::unique_ptr<Band[]> band(new Band[size_t(bands)]);
    auto prepared = [&](int k) -> quint64 {
        Band& d = band[size_t(k)];
        int expected = 0;
        if (d.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
            const int y0 = k * per, y1 = std::min(H, y0 + per);
            for (int i = 0; k > 0 && i < F && y0 + i < H; ++i)
                std::memcpy(keptRows(k) + size_t(i) * rowWords, b.wrow(y0 + i), 4 * rowWords);
            quint64 visible = 0;
            for (int y = y0; y < y1; ++y) {
                const uint32_t* p = b.wrow(y);
                for (int x = 0; x < W; ++x)
                    visible += (p[x] >> 24) != 0;
            }
            d.draws = 2 * visible;
            d.state.store(2, std::memory_order_release);
        } else {
            // Another thread is counting and copying, which waits on nothing.
            while (d.state.load(std::memory_order_acquire) != 2)
                std::this_thread::yield();
        }
        return d.draws;
    };
    const coffrel::Random base = source;
    forBandsOf(H, per, [&](int y0, int y1) {
        const int k = y0 / per;
        prepared(k);
        if (k + 1 < bands)
            prepared(k + 1);
        quint64 start = 0;
        for (int j = 0; j < k; ++j)
            start += prepared(j);
        coffrel::Random r = base;
        r.skip(start);
        DrawStream draw(r);
        scatterBand(b, F, y0, y1, y1 < H ? keptRows(k + 1) : nullptr, draw);
    });
    quint64 total = 0;
    for (int k = 0; k < bands; ++k)
        total += prepared(k);
    source.skip(total);
    return true;
}

}  // namespace coffrel::spx
