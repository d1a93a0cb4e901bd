#pragma once
// What one cairo fill of a small disc does to the pixels under it, learned from cairo itself and then applied by
// table look-up: the pattern of dots draws thousands of equal discs, and cairo's cost is nearly all in setting
// up each fill. Private to the pixel engine.
//
// A fill of a solid colour composites OVER through the disc's coverage, and the composite works on each byte of
// a premultiplied pixel alone: the byte written depends only on the byte there and on the pixel's place in the
// disc. So, for each place in the disc's box, a table of the 256 answers of each of the four bytes gives the fill
// exactly. The tables are read from cairo painting the same disc, same colour and alpha, on pixels whose four
// bytes all hold v, for every v; a second pass on pixels of unequal, varied bytes must then come out as the tables
// say (and nothing outside the box may change), or there is no stamp and the caller keeps cairo's fill.
#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace coffrel::spx {

class DiscStamp {
public:
    // The stamp of a disc of radius rc around an integer centre, filled with the OLE colour fcolor at alpha
    // Alpha through a fresh context; null when it cannot be proved (a radius over kMaxRadius or not above 0,
    // an alpha that is not finite, a fill that is not byte-wise). Kept for the next call with the same values;
    // with learn = false only a kept one is given (learning takes about as long as cairo filling 500 dots).
    static std::shared_ptr<const DiscStamp> forDisc(double rc, int32_t fcolor, double Alpha, bool learn = true);
    static constexpr double kMaxRadius = 8.0;

    // Pixels the disc can touch: columns and rows centre - half() to centre + half() - 1.
    int half() const { return m_half; }

    // cairo's path of the disc around (xc, yc), on the context cr (an identity matrix and an empty path), is the
    // stamp's own path moved by whole pixels. cairo makes each x of an arc from the centre's x alone and each y
    // from its y alone, so a column of centres is proved by one call with the stamp's own y and a row of
    // centres by one with its own x. The path is left empty.
    bool samePathAt(cairo_t* cr, double xc, double yc) const;
    double centreX() const { return m_cx; }
    double centreY() const { return m_cy; }

    // The pixels a fill changes, for a surface of the given stride in bytes: each one's place in bytes from the
    // pixel at the disc's centre, and its tables (256 answers for blue, then green, red and alpha).
    struct Spot {
        ptrdiff_t offset;
        const uint8_t* table;
    };
    std::vector<Spot> spots(ptrdiff_t stride) const;

    // The fill of the disc around the pixel corner (xc, yc): centre points at pixel (xc, yc) of the surface the
    // spots were made for, and the whole box lies inside it.
    static void apply(uint8_t* centre, const std::vector<Spot>& spots)
    {
        for (const Spot& s : spots) {
            uint32_t* w = reinterpret_cast<uint32_t*>(centre + s.offset);
            const uint8_t* t = s.table;
            const uint32_t v = *w;
            *w = uint32_t(t[v & 255]) | (uint32_t(t[256 + ((v >> 8) & 255)]) << 8) |
                 (uint32_t(t[512 + ((v >> 16) & 255)]) << 16) | (uint32_t(t[768 + (v >> 24)]) << 24);
        }
    }

private:
    DiscStamp() = default;
    static std::shared_ptr<const DiscStamp> learn(double rc, int32_t fcolor, double Alpha);

    struct Place {
        int dx, dy;
        int table;
    };
    int m_half = 0;
    double m_rc = 0, m_cx = 0, m_cy = 0;
    std::vector<Place> m_places;                      // the box's pixels a fill changes for some byte
    std::vector<std::array<uint8_t, 1024>> m_tables;  // byte 0-3 (blue, green, red, alpha) x value, each distinct
    std::vector<cairo_path_data_t> m_path;            // cairo's path of the disc around (m_cx, m_cy)
};

}  // namespace coffrel::spx
