/*
 * Finds out, by running cairo, how filling one disc changes each byte of each pixel, and keeps
 * that as 256-entry lookup tables with their places around the disc's centre. forDisc answers from
 * a small mutex-guarded cache and calls learn on a miss. learn builds the tables from one set of
 * fills, tests them against a second, and records the disc's path. A stamp holds for one sub-pixel
 * position, so samePathAt must confirm a new centre before spots' offsets and tables stand in for
 * a cairo fill there.
 */
#include "drawing/pixels/DiscStamp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "drawing/pixels/SurfaceBands.h"

namespace coffrel::spx {

namespace {

// Varied bytes for the second pass: every byte value in every channel, neighbours unlike one another.
uint32_t mixed(uint32_t k, uint32_t i)
{
    uint64_t z = (uint64_t(k) << 32 | i) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t(z ^ (z >> 31));
}

void addDisc(cairo_t* cr, double xc, double yc, double rc)
{
    // Without a new sub-path cairo would draw a line from the current point to the start of the
    // arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, xc, yc, rc, 0, 2 * M_PI);
}

}  // namespace

std::shared_ptr<const DiscStamp> DiscStamp::forDisc(double rc, int32_t fcolor, double Alpha, bool learn)
{
    // Written as a negation so that a NaN radius is refused too. A NaN Alpha would never equal
    // itself in the cache and would be learnt again on every call.
    if (!(rc > 0 && rc <= kMaxRadius) || !std::isfinite(Alpha))
        return nullptr;
    struct Kept {
        double rc;
        int32_t fcolor;
        double alpha;
        std::shared_ptr<const DiscStamp> stamp;  // null: learnt not to be byte-wise
    };
    static std::mutex guard;
    static std::vector<Kept> kept;
    {
        // Held for the lookup only, so learning does not block other callers. Two threads may then
        // learn the same disc and both add it; the lookup returns the first entry.
        std::lock_guard<std::mutex> lock(guard);
        for (const Kept& k : kept)
            if (k.rc == rc && k.fcolor == fcolor && k.alpha == Alpha)
                return k.stamp;
    }
    // Null here means only that nothing is known yet, while a null from the cache means the disc
    // was tried and refused.
    if (!learn)
        return nullptr;
    std::shared_ptr<const DiscStamp> stamp = DiscStamp::learn(rc, fcolor, Alpha);
    std::lock_guard<std::mutex> lock(guard);
    // Drops the entry added earliest, however recently it was used; callers still holding that
    // stamp keep it alive through their shared_ptr.
    if (kept.size() >= 8)
        kept.erase(kept.begin());
    kept.push_back({rc, fcolor, Alpha, stamp});
    return stamp;
}

namespace {

// A square of B x B pixels with a context of its own, the disc's colour set, and the disc's centre in its middle.
class Sheet {
public:
    Sheet(int B, double rc, int32_t fcolor, double Alpha) : m_px(size_t(B) * size_t(B)), m_c(B / 2), m_rc(rc)
    {
        m_srf = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(m_px.data()), CAIRO_FORMAT_ARGB32, B, B,
                                                    4 * B);
        m_cr = cairo_create(m_srf);
        // Red is the low byte of fcolor: 0xFF8000 gives red 0, green 128/255 and blue 1.
        cairo_set_source_rgba(m_cr, (fcolor & 255) / 255.0, ((fcolor >> 8) & 255) / 255.0,
                              ((fcolor >> 16) & 255) / 255.0, Alpha);
    }
    ~Sheet()
    {
        cairo_destroy(m_cr);
        cairo_surface_finish(m_srf);
        cairo_surface_destroy(m_srf);
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // The surface draws straight into this vector's memory, so callers may change its values but
    // must not resize it.
    std::vector<uint32_t>& px() { return m_px; }
    cairo_t* cr() const { return m_cr; }
    double centre() const { return m_c; }
    // A cairo context keeps its first error, so one check after a run of fills covers them all.
    bool ok() const { return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS; }
    // One fill of the disc, as the pattern of dots does it, on the pixels as they are.
    void fill()
    {
        // The pixels are written behind cairo's back, hence mark_dirty before the fill and flush
        // before they are read again.
        cairo_surface_mark_dirty(m_srf);
        addDisc(m_cr, m_c, m_c, m_rc);
        cairo_fill(m_cr);
        cairo_surface_flush(m_srf);
    }

private:
    std::vector<uint32_t> m_px;
    double m_c, m_rc;
    cairo_surface_t* m_srf;
    cairo_t* m_cr;
};

}  // namespace

// For rc = 2.5, h is 4, S is 8 and B is 12: the centre lies at 6 and the disc spans 3.5 to 8.5,
// inside the box from 2 to 10.
std::shared_ptr<const DiscStamp> DiscStamp::learn(double rc, int32_t fcolor, double Alpha)
{
    // The disc's box of S x S pixels in the middle of the sheet, in a ring of two pixels that must stay.
    const int h = int(std::ceil(rc)) + 1, S = 2 * h, M = 2, B = S + 2 * M;
    const int n = B * B;
    auto inBox = [&](int i) {
        const int x = i % B, y = i / B;
        return x >= M && x < M + S && y >= M && y < M + S;
    };
    auto boxIndex = [&](int i) { return (i / B - M) * S + (i % B - M); };
    std::atomic<bool> ok{true};
    // First pass, the values shared out among the bands: the four bytes of every pixel hold v.
    std::vector<std::array<uint8_t, 1024>> out(size_t(S) * S);
    // Each band has its own Sheet and writes only the table entries of its own values v, so the
    // bands share out without a lock.
    forBands(
        256,
        [&](int v0, int v1) {
            Sheet sheet(B, rc, fcolor, Alpha);
            std::vector<uint32_t>& px = sheet.px();
            for (int v = v0; v < v1 && ok; ++v) {
                const uint32_t word = uint32_t(v) * 0x01010101u;
                std::fill(px.begin(), px.end(), word);
                sheet.fill();
                for (int i = 0; i < n; ++i) {
                    if (!inBox(i)) {
                        if (px[size_t(i)] != word)
                            ok = false;
                        continue;
                    }
                    auto& t = out[size_t(boxIndex(i))];
                    // Channel ch starts at ch * 256, counted from the word's low byte: v = 10 in
                    // channel 2 goes to entry 522.
                    for (int ch = 0; ch < 4; ++ch)
                        t[size_t(ch * 256 + v)] = uint8_t(px[size_t(i)] >> (8 * ch));
                }
            }
            // A failed context stops drawing, and its untouched pixels would otherwise pass for a
            // disc that changes nothing.
            if (!sheet.ok())
                ok = false;
        },
        32);
    if (!ok)
        return nullptr;
    std::shared_ptr<DiscStamp> stamp(new DiscStamp);
    stamp->m_half = h;
    stamp->m_rc = rc;
    stamp->m_cx = stamp->m_cy = M + h;
    std::array<uint8_t, 1024> same;
    for (int i = 0; i < 1024; ++i)
        same[size_t(i)] = uint8_t(i & 255);
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            const auto& t = out[size_t(j * S + i)];
            // Pixels the fill leaves as they were get no place, so the stamp skips them.
            if (t == same)
                continue;
            // Pixels with equal tables share one. Places keep an index because inserting may move
            // the tables in memory.
            auto at = std::find(stamp->m_tables.begin(), stamp->m_tables.end(), t);
            if (at == stamp->m_tables.end())
                at = stamp->m_tables.insert(stamp->m_tables.end(), t);
            stamp->m_places.push_back({i - h, j - h, int(at - stamp->m_tables.begin())});
        }
    // Second pass: unequal bytes in every pixel, every value in every byte; the tables must say what cairo does.
    const std::vector<Spot> spots = stamp->spots(4 * B);
    // The first pass gave all four channels the same value, so it could not show one channel's
    // result depending on another's; these mixed pixels do.
    forBands(
        256,
        [&](int k0, int k1) {
            Sheet sheet(B, rc, fcolor, Alpha);
            std::vector<uint32_t>& px = sheet.px();
            std::vector<uint32_t> want(px.size());
            // Byte offset of the pixel right and below the centre, from which the spots count: for
            // B = 12 it is (6 * 12 + 6) * 4 = 312.
            const ptrdiff_t centre = (ptrdiff_t(sheet.centre()) * B + ptrdiff_t(sheet.centre())) * 4;
            for (int k = k0; k < k1 && ok; ++k) {
                for (int i = 0; i < n; ++i)
                    px[size_t(i)] = want[size_t(i)] = mixed(uint32_t(k), uint32_t(i));
                sheet.fill();
                apply(reinterpret_cast<uint8_t*>(want.data()) + centre, spots);
                if (px != want)
                    ok = false;
            }
            if (!sheet.ok())
                ok = false;
        },
        32);
    if (!ok)
        return nullptr;
    Sheet sheet(B, rc, fcolor, Alpha);
    cairo_new_path(sheet.cr());
    addDisc(sheet.cr(), sheet.centre(), sheet.centre(), rc);
    cairo_path_t* path = cairo_copy_path(sheet.cr());
    const bool made = path && path->status == CAIRO_STATUS_SUCCESS && path->num_data > 0;
    if (made)
        stamp->m_path.assign(path->data, path->data + path->num_data);
    cairo_path_destroy(path);
    return made ? stamp : nullptr;
}

// Offsets are in bytes from the centre pixel and may be negative: dx = 2, dy = -1 at stride 48
// gives -40. The table pointers point into this stamp, which must outlive them.
std::vector<DiscStamp::Spot> DiscStamp::spots(ptrdiff_t stride) const
{
    std::vector<Spot> out;
    out.reserve(m_places.size());
    for (const Place& p : m_places)
        out.push_back({p.dy * stride + 4 * ptrdiff_t(p.dx), m_tables[size_t(p.table)].data()});
    return out;
}

// Replaces the current path of cr and leaves it empty. With m_cx = 6, xc = 106 is a move of 100
// and goes on to the path comparison, while 106.5 is refused because the edge coverage would
// differ.
bool DiscStamp::samePathAt(cairo_t* cr, double xc, double yc) const
{
    const double mx = xc - m_cx, my = yc - m_cy;
    if (mx != std::floor(mx) || my != std::floor(my))
        return false;
    cairo_new_path(cr);
    addDisc(cr, xc, yc, m_rc);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    // Equal element counts keep the indexing of m_path below within its bounds.
    bool same = path && path->status == CAIRO_STATUS_SUCCESS && size_t(path->num_data) == m_path.size();
    // Points of cairo's paths are whole multiples of 1/256 and the moves whole numbers: the sums are exact.
    for (int i = 0; same && i < path->num_data;) {
        const cairo_path_data_t& head = path->data[i];
        const cairo_path_data_t& want = m_path[size_t(i)];
        // A length of at least 1 makes the loop advance, and the end check keeps the point reads
        // inside the path.
        same = head.header.type == want.header.type && head.header.length == want.header.length &&
               head.header.length >= 1 && i + head.header.length <= path->num_data;
        for (int j = 1; same && j < head.header.length; ++j)
            same = path->data[i + j].point.x == m_path[size_t(i + j)].point.x + mx &&
                   path->data[i + j].point.y == m_path[size_t(i + j)].point.y + my;
        i += head.header.length;
    }
    cairo_path_destroy(path);
    return same;
}

}  // namespace coffrel::spx
