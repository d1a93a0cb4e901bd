// The pattern of dots gives, byte for byte, what cairo's own fills of the dots give, one after another: on
// opaque, translucent, fully transparent and arbitrary bytes, with dots cut by the edges, dots sharing pixels,
// dots off whole pixels and radii too large to stamp, on one thread and on several.
#include <gtest/gtest.h>

#include <cmath>

#include "SurfaceFixture.h"
#include "common/Random.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/DiscStamp.h"

using namespace fx;
using coffrel::spx::DiscStamp;

namespace {

struct Threads {
    explicit Threads(int n) { cSurfaceProcess::setBandThreads(n); }
    ~Threads() { cSurfaceProcess::setBandThreads(0); }
};

enum class Picture { Opaque, Translucent, Transparent, AnyBytes };

// Stored words as they are: premultiplied for the first three kinds; any bytes at all for the last (colour bytes
// above their alpha, which the fill handles byte by byte like any other).
void paint(Srf& s, Picture kind, quint32 seed)
{
    coffrel::Random rnd(seed);
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            const quint32 w = rnd.generate();
            uint32_t a = 255;
            if (kind == Picture::Translucent)
                a = (x + y) % 5 == 0 ? 255 : (x + 2 * y) % 7 == 0 ? 0 : w >> 24;
            else if (kind == Picture::Transparent)
                a = 0;
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            *s.raw(x, y) = kind == Picture::AnyBytes
                               ? w
                               : (a << 24) | (pre((w >> 16) & 255) << 16) | (pre((w >> 8) & 255) << 8) | pre(w & 255);
        }
    s.s->markDirty();
}

// The dots as plain cairo fills in the walk's order, through a context of their own on the surface's pixels.
void cairoDots(Srf& s, double rc, int32_t fcolor, double alpha, double sx, double sy)
{
    cairo_surface_t* t = s.cs();
    cairo_surface_flush(t);
    cairo_surface_t* own = cairo_image_surface_create_for_data(cairo_image_surface_get_data(t), CAIRO_FORMAT_ARGB32,
                                                               s.w(), s.h(), cairo_image_surface_get_stride(t));
    cairo_t* cc = cairo_create(own);
    cairo_set_source_rgba(cc, (fcolor & 255) / 255.0, ((fcolor >> 8) & 255) / 255.0, ((fcolor >> 16) & 255) / 255.0,
                          alpha);
    for (double x = sx; x <= s.w(); x += sx)
        for (double y = sy; y <= s.h(); y += sy) {
            cairo_new_sub_path(cc);
            cairo_arc(cc, x, y, rc, 0, 2 * M_PI);
            cairo_fill(cc);
        }
    cairo_destroy(cc);
    cairo_surface_finish(own);
    cairo_surface_destroy(own);
    cairo_surface_mark_dirty(t);
}

struct Dots {
    int w, h;
    double rc, sx, sy;
};

struct Colour {
    int32_t fcolor;
    double alpha;
};

void expectLikeCairo(const std::vector<Dots>& cases, const std::vector<Colour>& colours)
{
    cSurfaceProcess engine;
    const Picture kinds[] = {Picture::Opaque, Picture::Translucent, Picture::Transparent, Picture::AnyBytes};
    quint32 seed = 1;
    for (const Colour& c : colours)
        for (const Dots& d : cases) {
            // Learnt beforehand, so that the stamp serves these few dots as it serves a photo's thousands.
            const bool stampable = d.rc > 0 && d.rc <= DiscStamp::kMaxRadius;
            EXPECT_EQ(DiscStamp::forDisc(d.rc, c.fcolor, c.alpha) != nullptr, stampable) << d.rc;
            for (Picture kind : kinds) {
                ++seed;
                Srf want(d.w, d.h);
                paint(want, kind, seed);
                cairoDots(want, d.rc, c.fcolor, c.alpha, d.sx, d.sy);
                for (int threads : {1, 8}) {
                    Threads t(threads);
                    Srf got(d.w, d.h);
                    paint(got, kind, seed);
                    engine.sub_addCircleDot(got.s, d.rc, c.fcolor, c.alpha, d.sx, d.sy);
                    ASSERT_EQ(got.words(), want.words())
                        << d.w << "x" << d.h << " r " << d.rc << " every " << d.sx << "," << d.sy << " colour "
                        << std::hex << c.fcolor << std::dec << " alpha " << c.alpha << " picture " << int(kind)
                        << " threads " << threads;
                }
            }
        }
}

// Dots stamped inside, cut by every edge (x = W and y = H included), on surfaces from 1 x 1 up.
TEST(CircleDots, SameBytesAsCairoFills)
{
    const std::vector<Dots> cases = {
        {60, 59, 3.0, 30.0, 30.0}, {90, 90, 3.0, 30.0, 30.0}, {33, 97, 3.0, 30.0, 30.0}, {131, 97, 3.0, 30.0, 30.0},
        {1, 1, 3.0, 30.0, 30.0},   {7, 7, 1.0, 3.0, 3.0},     {40, 23, 1.5, 4.0, 5.0},   {64, 48, 2.5, 7.0, 9.0},
        {80, 80, 8.0, 25.0, 25.0}, {5, 60, 0.5, 2.0, 2.0},
    };
    expectLikeCairo(cases, {{0x3366CC, 0.3}, {0xFFFFFF, 1.0}, {0x000000, 0.5}, {0x80FF40, 0.01}, {0xABCDEF, 0.0}});
}

// Dots sharing pixels across and down (cairo's bytes change with the order of the fills), dots off whole pixels,
// too large to stamp, of no radius or of a negative one.
TEST(CircleDots, SameBytesAsCairoFillsWhereOrderOrPlaceCounts)
{
    const std::vector<Dots> cases = {
        {60, 40, 3.0, 5.0, 30.0},   {40, 60, 3.0, 30.0, 5.0},   {50, 50, 6.0, 5.0, 5.0},
        {40, 40, 3.0, 4.0, 4.0},    {70, 70, 3.0, 30.5, 29.75}, {61, 61, 2.0, 2.5, 10.0},
        {90, 90, 10.0, 30.0, 30.0}, {30, 30, 0.0, 10.0, 10.0},  {30, 30, -2.0, 10.0, 10.0},
    };
    expectLikeCairo(cases, {{0x3366CC, 0.3}, {0x123456, 1.0}});
}

// The stamp serves a dot only where cairo's path of it is the stamp's own moved by whole pixels: far out on a
// large surface as well, never off whole pixels.
TEST(CircleDots, StampOnlyWherePathsAgree)
{
    const auto stamp = DiscStamp::forDisc(3.0, 0x3366CC, 0.3);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(DiscStamp::forDisc(3.0, 0x3366CC, 0.3), stamp);  // learnt once
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(probe);
    for (double c : {30.0, 3990.0, 12000.0})
        EXPECT_TRUE(stamp->samePathAt(cr, c, stamp->centreY()) && stamp->samePathAt(cr, stamp->centreX(), c)) << c;
    EXPECT_FALSE(stamp->samePathAt(cr, 30.5, stamp->centreY()));
    EXPECT_FALSE(stamp->samePathAt(cr, stamp->centreX(), 29.75));
    cairo_destroy(cr);
    cairo_surface_destroy(probe);

    EXPECT_EQ(DiscStamp::forDisc(DiscStamp::kMaxRadius + 0.5, 0x3366CC, 0.3), nullptr);
    EXPECT_EQ(DiscStamp::forDisc(0.0, 0x3366CC, 0.3), nullptr);
    EXPECT_EQ(DiscStamp::forDisc(3.0, 0x3366CC, std::nan("")), nullptr);
}

// Operation 58 on a larger picture: 600 dots, enough for the operation to learn its stamp itself, the last row
// and column of them cut by the edges, as cairo fills them.
TEST(CircleDots, OperationLikeCairoOnALargerPicture)
{
    cSurfaceProcess engine;
    for (Picture kind : {Picture::Opaque, Picture::Translucent}) {
        Srf want(901, 601), got(901, 601);
        paint(want, kind, 58);
        paint(got, kind, 58);
        cairoDots(want, 3.0, 0x3366CC, 0.3, 30.0, 30.0);
        engine.changeSrfColor(got.s, 0x3366CC, 58);
        EXPECT_EQ(got.words(), want.words()) << int(kind);
    }
    EXPECT_NE(DiscStamp::forDisc(3.0, 0x3366CC, 0.3, false), nullptr);
}

}  // namespace
