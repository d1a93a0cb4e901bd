#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <vector>

#include "../support/TestSupport.h"
#include "PictureFixture.h"
#include "TestClock.h"
#include "drawing/ColorPack.h"
#include "drawing/ControlPoints.h"
#include "drawing/DrawTimers.h"
#include "drawing/cCairo.h"
#include "drawing/cImageList.h"
#include "drawing/pixels/AffinePaint.h"
#include "drawing/pixels/Premultiply.h"
#include "drawing/pixels/SurfaceBands.h"

using fx::chan;
using fx::near;

namespace {

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
TEST(ColorPack, PacksComponentsAndRefusesOutOfRange)
{
    EXPECT_EQ(modGDIPlus::argbFromLongs(255, 256, 0, 0), 0u);
    EXPECT_EQ(modGDIPlus::argbFromLongs(-1, 0, 0, 0), 0u);
    EXPECT_EQ(modGDIPlus::argbFromLongs(128, 1, 2, 3), 0x80010203u);
    EXPECT_EQ(modGDIPlus::argbFromBytes(255, 255, 255, 255), 0xffffffffu);
    EXPECT_EQ(modGDIPlus::argbFromOleColor(255, 10 + 256 * 20 + 65536 * 30), 0xff0a141eu);
}

TEST(ColorPack, RandomColorRoundsHalfToEvenInDrawOrder)
{
    // 255 x 0.5 = 127.5 -> 128 (even), 255 x 0.1 = 25.5 -> 26, 255 x 0 = 0; red, green, blue in that order.
    std::vector<float> seq{0.5f, 0.1f, 0.0f};
    coffrel::test::SequenceRandom rnd(std::vector<double>(seq.begin(), seq.end()));
    qint32 c = modGDIPlus::randomColor(255);
    EXPECT_EQ(coffrel::colorRed(c), 128);
    EXPECT_EQ(coffrel::colorGreen(c), std::lround(std::nearbyint(255 * 0.1f)));
    EXPECT_EQ(coffrel::colorBlue(c), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Premultiplied alpha: every straight colour written must come back within the rounding an alpha allows, and
// every premultiplied value must survive a straight round trip exactly.
class PremultipliedRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(PremultipliedRoundTrip, PixelWritesAndReadsRespectAlpha)
{
    const unsigned a = unsigned(GetParam());
    SurfacePtr s = cCairoSurface::create(256, 1);
    ASSERT_TRUE(s);
    for (unsigned c = 0; c < 256; ++c)
        ASSERT_TRUE(s->setPixel(int(c), 0, (a << 24) | (c << 16) | ((255 - c) << 8) | (c / 2)));
    for (unsigned c = 0; c < 256; ++c) {
        uint32_t stored = s->pixelPremultiplied(int(c), 0);
        // What lies in memory is premultiplied: no channel above alpha.
        for (int sh = 0; sh < 24; sh += 8)
            ASSERT_LE(unsigned(chan(stored, sh)), a) << "c=" << c;
        uint32_t back = s->pixel(int(c), 0);
        if (a == 0) {
            EXPECT_EQ(back, 0u);
            continue;
        }
        const int tol = int(std::ceil(255.0 / (2.0 * a)));
        EXPECT_TRUE(near(back, (a << 24) | (c << 16) | ((255 - c) << 8) | (c / 2), tol))
            << std::hex << back << " alpha " << std::dec << a;
        // Premultiplied -> straight -> premultiplied is exact.
        EXPECT_EQ(coffrel::premultiply(back), stored);
    }
}

TEST_P(PremultipliedRoundTrip, CairoPaintReadsBackAsStraightColour)
{
    const int a = GetParam();
    SurfacePtr s = cCairoSurface::create(4, 4);
    ContextPtr cc = s->createContext();
    cc->setOperator(CAIRO_OPERATOR_SOURCE);
    cc->setSourceColor(coffrel::rgbColor(200, 100, 50), a / 255.0);
    cc->paint();
    uint32_t p = s->pixel(1, 1);
    EXPECT_EQ(chan(p, 24), a);
    if (a >= 127) {  // low alphas keep too few bits of colour to compare
        EXPECT_TRUE(near(p, (uint32_t(a) << 24) | (200u << 16) | (100u << 8) | 50u, 2)) << std::hex << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Alphas, PremultipliedRoundTrip, ::testing::Values(0, 1, 127, 255));

// ---------------------------------------------------------------------------------------------------------------
TEST(Surface, CreateCopyAndPictureFiles)
{
    EXPECT_FALSE(cCairoSurface::create(0, 10));
    EXPECT_FALSE(cCairoSurface::fromBytes(QByteArray("not a picture")));
    EXPECT_FALSE(cCairoSurface::fromFile(QStringLiteral("/nonexistent/x.png")));

    SurfacePtr s = cCairoSurface::create(30, 20);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->stride(), 4 * 30);
    EXPECT_EQ(s->pixel(5, 5), 0u);  // transparent
    s->setPixel(3, 4, 0xff102030);
    s->setPixel(29, 19, 0x80ff0000);

    SurfacePtr c = s->copy();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pixel(3, 4), 0xff102030u);
    c->setPixel(3, 4, 0);
    EXPECT_EQ(s->pixel(3, 4), 0xff102030u) << "the copy must not share pixels";

    // The QImage view shares memory with the surface.
    QImage view = s->image();
    EXPECT_EQ(view.constBits(), s->data());
    EXPECT_EQ(view.format(), QImage::Format_ARGB32_Premultiplied);

    const QString dir = coffrel::test::freshDir(QStringLiteral("surface"));
    EXPECT_EQ(s->writeToPNG(dir + QStringLiteral("a.png")), 0);
    EXPECT_GT(s->writeToFile(dir + QStringLiteral("b.png")), 0);
    EXPECT_GT(s->writeToJPG(dir + QStringLiteral("c.jpg"), 90), 0);
    EXPECT_EQ(s->writeToFile(QStringLiteral("/nonexistent/dir/x.png")), 0);
    SurfacePtr r = cCairoSurface::fromFile(dir + QStringLiteral("b.png"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixel(3, 4), 0xff102030u);
    EXPECT_TRUE(near(r->pixel(29, 19), 0x80ff0000u, 1));
    SurfacePtr j = cCairoSurface::fromFile(dir + QStringLiteral("c.jpg"));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->width(), 30);
    SurfacePtr fromBytes = cCairoSurface::fromBytes(s->contentBytes());
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->pixel(3, 4), 0xff102030u);
}

TEST(Surface, PixelBytesWriteThroughAndMarkDirty)
{
    SurfacePtr s = cCairoSurface::create(8, 8);
    {
        cPixelBytes px = s->bindBytes();
        ASSERT_TRUE(px.isBound());
        EXPECT_EQ(px.columns(), 32);
        // Opaque blue at (2, 1): bytes blue, green, red, alpha.
        px(2 * 4 + 0, 1) = 255;
        px(2 * 4 + 3, 1) = 255;
    }
    // Cairo sees the write after the view is released.
    SurfacePtr d = cCairoSurface::create(8, 8);
    ContextPtr cc = d->createContext();
    cc->drawSurface(s, 0, 0);
    EXPECT_EQ(d->pixel(2, 1), 0xff0000ffu);
}

// Clearing a context empties its whole surface whatever the clip, or only the group it draws into; clearing a
// surface to a transparent colour leaves nothing either.
TEST(Surface, ClearEmptiesTheWholeTargetOrTheGroup)
{
    SurfacePtr s = cCairoSurface::create(37, 21);
    ContextPtr cc = s->createContext();
    auto fillAll = [&] {
        cc->setSourceColor(coffrel::rgbColor(10, 200, 30), 0.8);
        cc->paint();
    };
    fillAll();
    cc->rectangle(3, 3, 5, 5);
    cc->clip();
    cc->clear();
    EXPECT_EQ(s->pixel(20, 15), 0u) << "outside the clip";
    EXPECT_EQ(s->pixel(4, 4), 0u);
    cc->resetClip();
    fillAll();
    cairo_push_group(cc->cr());
    cc->clear();
    cairo_pop_group_to_source(cc->cr());
    cc->paint();
    EXPECT_NE(s->pixel(20, 15), 0u) << "a group's clear leaves the surface below";
    s->clear(coffrel::rgbColor(255, 255, 255), 0.0);
    EXPECT_EQ(s->pixel(20, 15), 0u);
    s->clear(coffrel::rgbColor(255, 0, 0), 1.0);
    EXPECT_EQ(s->pixel(20, 15), 0xffff0000u);
}

TEST(Surface, DrawScaledKeepsAspectAndAlpha)
{
    SurfacePtr pic = cCairoSurface::create(20, 10);
    pic->clear(coffrel::rgbColor(255, 0, 0), 1.0);
    SurfacePtr dst = cCairoSurface::create(40, 40);
    ContextPtr cc = dst->createContext();
    cc->drawSurface(pic, 0, 0, 40, 40, 1, 0.5, true);  // fitted: 40 x 20 centred vertically
    EXPECT_EQ(dst->pixel(20, 5), 0u);
    EXPECT_TRUE(near(dst->pixel(20, 20), 0x80ff0000u, 2)) << std::hex << dst->pixel(20, 20);
    EXPECT_EQ(dst->pixel(20, 35), 0u);
}

// ---------------------------------------------------------------------------------------------------------------
// Quadrilateral painting: a picture of four coloured quarters must land where the perspective map puts them.

// A turned picture painted by drawSurface against cairo painting it itself, over a target that already holds
// something: the same picture within rounding, nothing outside it touched.
TEST(Surface, TurnedPaintMatchesCairo)
{
    SurfacePtr pic = cCairoSurface::create(400, 300);
    {
        cairo_t* cr = cairo_create(pic->surface());
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 400, 300);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.9, 0.3, 0.1, 1);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.4, 0.9, 0.6);  // a half-transparent corner
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
        for (int i = 1; i < 30; ++i) {
            cairo_arc(cr, 200, 150, 7.0 * i, 0, 2 * M_PI);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        pic->markDirty();
    }
    struct Case {
        double angle, scale;
        int filter;
        QRect clip;  // empty: none
        double alpha;
    } cases[] = {
        {0.3, 1.0, CAIRO_FILTER_BILINEAR, {}, 1.0},
        {-1.2, 0.8, CAIRO_FILTER_BILINEAR, {}, 1.0},
        {2.5, 1.3, CAIRO_FILTER_BILINEAR, QRect(60, 40, 300, 250), 1.0},
        {0.01, 1.0, CAIRO_FILTER_NEAREST, {}, 1.0},
        {0.7, 1.1, CAIRO_FILTER_NEAREST, QRect(100, 0, 200, 480), 0.7},
        {-0.4, 0.9, CAIRO_FILTER_BILINEAR, {}, 0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        auto background = [](cairo_t* cr) {
            cairo_set_source_rgba(cr, 0.2, 0.5, 0.2, 0.5);
            cairo_paint(cr);
        };
        auto place = [&](cairo_t* cr) {
            if (!c.clip.isEmpty()) {
                cairo_rectangle(cr, c.clip.x(), c.clip.y(), c.clip.width(), c.clip.height());
                cairo_clip(cr);
            }
            cairo_translate(cr, 320, 240);
            cairo_rotate(cr, c.angle);
            cairo_scale(cr, c.scale, c.scale);
        };
        SurfacePtr ours = cCairoSurface::create(640, 480);
        {
            ContextPtr cc = ours->createContext();
            background(cc->cr());
            place(cc->cr());
            cc->drawSurface(pic, -200, -150, 400, 300, c.filter, c.alpha);
        }
        SurfacePtr theirs = cCairoSurface::create(640, 480);
        {
            cairo_t* cr = cairo_create(theirs->surface());
            background(cr);
            place(cr);
            cairo_translate(cr, -200, -150);
            cairo_set_source_surface(cr, pic->surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), cairo_filter_t(c.filter));
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, 400, 300);
            if (c.alpha >= 1) {
                cairo_fill(cr);
            } else {
                cairo_clip(cr);
                cairo_paint_with_alpha(cr, c.alpha);
            }
            cairo_destroy(cr);
        }
        ours->flush();
        theirs->flush();
        double sum = 0;
        int off = 0, worst = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t a = ours->pixel(x, y), b = theirs->pixel(x, y);
                int d = 0;
                for (int sh = 0; sh < 32; sh += 8)
                    d = std::max(d, std::abs(int((a >> sh) & 255) - int((b >> sh) & 255)));
                sum += d;
                worst = std::max(worst, d);
                off += d > 2;
            }
        EXPECT_LT(sum / (640.0 * 480.0), 0.1);
        // Nearest sampling takes the neighbouring texel where a sample position lies on a texel's border.
        const int allowed = c.filter == CAIRO_FILTER_NEAREST ? 640 * 480 / 100 : 640 * 480 / 500;
        EXPECT_LT(off, allowed) << "pixels more than two levels apart; the largest difference " << worst;
    }
}

namespace {
// How far two surfaces of one size are apart, channel by channel.
struct Apart {
    double mean = 0;
    int off = 0;    // pixels more than two levels apart
    int worst = 0;  // the largest difference
};
Apart apart(const SurfacePtr& a, const SurfacePtr& b)
{
    a->flush();
    b->flush();
    Apart r;
    for (int y = 0; y < a->height(); ++y)
        for (int x = 0; x < a->width(); ++x) {
            const uint32_t p = a->pixel(x, y), q = b->pixel(x, y);
            int d = 0;
            for (int sh = 0; sh < 32; sh += 8)
                d = std::max(d, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
            r.mean += d;
            r.worst = std::max(r.worst, d);
            r.off += d > 2;
        }
    r.mean /= double(a->width()) * a->height();
    return r;
}

// A picture with detail in every direction and a translucent end.
SurfacePtr detailedPicture(int w, int h)
{
    SurfacePtr pic = cCairoSurface::create(w, h);
    cairo_t* cr = cairo_create(pic->surface());
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.9, 0.3, 0.1, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.4, 0.9, 0.6);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    for (int i = 0; i < w + h; i += 7) {
        cairo_move_to(cr, i, 0);
        cairo_line_to(cr, i - h, h);
    }
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_destroy(cr);
    pic->markDirty();
    return pic;
}
}  // namespace

// cairo's good filter samples as its bilinear one unless the picture is reduced below 3/4 somewhere: the direct
// paint takes it only where the two give the same bytes.
TEST(Surface, GoodFilterCountsAsBilinearWhereCairoSamplesSo)
{
    SurfacePtr pic = detailedPicture(60, 40);
    struct Case {
        double angle, sx, sy;
        bool bilinear;  // expected of goodSamplesBilinear
    } cases[] = {
        {0.25, 1, 1, true},    {-0.41, 1, 1, true},  {2.0, 0.8, 0.8, true}, {0.3, 2, 1.5, true},
        {0.1, 1, 0.78, true},  {0.3, 0.6, 0.6, false}, {0.25, 0.5, 1, false}, {1.0, 1, 0.74, false},
        {0.2, 0.76, 0.76, false},  // between the bound kept and cairo's own: left to cairo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.sx << " x " << c.sy);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, 80, 60);
        cairo_matrix_rotate(&m, c.angle);
        cairo_matrix_scale(&m, c.sx, c.sy);
        EXPECT_EQ(coffrel::goodSamplesBilinear(m), c.bilinear);
        auto paint = [&](cairo_filter_t f) {
            SurfacePtr t = cCairoSurface::create(160, 120);
            cairo_t* cr = cairo_create(t->surface());
            cairo_set_matrix(cr, &m);
            cairo_set_source_surface(cr, pic->surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), f);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, 60, 40);
            cairo_fill(cr);
            cairo_destroy(cr);
            return t;
        };
        if (c.bilinear)
            EXPECT_EQ(apart(paint(CAIRO_FILTER_GOOD), paint(CAIRO_FILTER_BILINEAR)).worst, 0);
    }
}

// The vector loops of the turned paint against its plain loop: the same bytes at every angle, scale and opacity,
// over a target that already holds something, with pictures reduced (the canvas's case) or enlarged (samples near
// the picture's edges, where texels are clamped), nearest or bilinear, clipped or not; and a large paint's rows
// in bands on the pool's threads the bytes of the calling thread alone.
TEST(Surface, TurnedPaintLoopsGiveThePlainLoopsBytes)
{
    struct Case {
        int w, h;
        double angle, scale;
        bool bilinear;
        double alpha;
        QRect clip;
    } cases[] = {
        {400, 300, 0.3, 0.72, true, 1.0, {}},           // the canvas's turned picture, from its reduction
        {400, 300, 0.785, 0.72, true, 1.0, {}},         // half a right angle: every lane on a row of its own
        {400, 300, 1.5, 0.6, true, 1.0, {}},            // almost upright
        {400, 300, -2.9, 1.0, true, 0.6, {}},           // turned past a right angle, translucent
        {37, 23, 0.2, 9.0, true, 1.0, {}},              // enlarged: most samples share texels, edges clamped
        {37, 23, -1.1, 7.5, true, 0.35, {40, 30, 300, 260}},
        {400, 300, 0.05, 1.3, false, 1.0, {}},          // nearest
        {64, 48, 2.2, 4.0, false, 0.8, {}},
        {400, 300, 0.0003, 0.9, true, 1.0, {10, 0, 333, 400}},  // barely turned, rows of a few texels' rows
        // Steps of a quarter or half a texel, pixel centres on quarters of texels: samples fall on texels' borders.
        {64, 48, 0, 0, false, 1.0, {}},
        {64, 48, 0, 0, true, 0.5, {}},
    };
    const std::vector<coffrel::TurnedLoop> vectors = {coffrel::TurnedLoop::Avx2};
    int compared = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.angle << " scale " << c.scale);
        SurfacePtr pic = detailedPicture(c.w, c.h);
        cairo_matrix_t m;
        if (c.scale == 0) {
            cairo_matrix_init(&m, 0.5, -0.25, 0.25, 0.5, -115.375, -21.125);  // device to picture here
            cairo_matrix_invert(&m);
        } else {
            cairo_matrix_init_translate(&m, 200.3, 190.6);
            cairo_matrix_rotate(&m, c.angle);
            cairo_matrix_scale(&m, c.scale, c.scale);
            cairo_matrix_translate(&m, -c.w / 2.0, -c.h / 2.0);
        }
        auto paint = [&](coffrel::TurnedLoop loop) {
            EXPECT_TRUE(coffrel::setTurnedLoop(loop));
            SurfacePtr t = cCairoSurface::create(400, 380);
            cairo_t* cr = cairo_create(t->surface());
            cairo_set_source_rgba(cr, 0.2, 0.5, 0.2, 0.5);
            cairo_paint(cr);
            cairo_destroy(cr);
            const QRect clip = c.clip.isEmpty() ? QRect(0, 0, 400, 380) : c.clip;
            EXPECT_TRUE(coffrel::paintTurned(t->surface(), clip, pic->surface(), m, c.bilinear, c.alpha));
            t->flush();
            return t;
        };
        const coffrel::TurnedLoop chosen = coffrel::turnedLoop();
        const SurfacePtr plain = paint(coffrel::TurnedLoop::Plain);
        for (coffrel::TurnedLoop loop : vectors) {
            if (!coffrel::turnedLoopAvailable(loop))
                continue;
            const SurfacePtr v = paint(loop);
            ++compared;
            int differing = 0;
            for (int y = 0; y < 380; ++y)
                differing += std::memcmp(plain->data() + y * plain->stride(), v->data() + y * v->stride(), 4 * 400) != 0;
            EXPECT_EQ(differing, 0) << "rows differing from the plain loop's, loop " << int(loop);
        }
        coffrel::setTurnedLoop(chosen);
        coffrel::spx::setBandThreads(1);
        const SurfacePtr alone = paint(chosen);
        coffrel::spx::setBandThreads(4);
        const SurfacePtr banded = paint(chosen);
        coffrel::spx::setBandThreads(0);
        EXPECT_EQ(std::memcmp(alone->data(), banded->data(), size_t(alone->stride()) * 380), 0) << "bands";
    }
    if (compared == 0)
        GTEST_SKIP() << "this processor runs neither vector loop";
}

// Tiles turned about a point of their top edge, as the tile activities paint them, small or narrow, by
// drawSurface against cairo painting them itself: the same within rounding.
TEST(Surface, TurnedTilesMatchCairo)
{
    struct Case {
        int w, h;
        double angle, scale;
        int filter;
        double alpha;
        double x;  // the turning point on the target's top edge
    } cases[] = {
        {16, 300, 0.25, 1.0, CAIRO_FILTER_GOOD, 1.0, 150},      // a strip of the swinging picture
        {16, 300, -0.41, 1.0, CAIRO_FILTER_GOOD, 1.0, 150},     // turned the other way, further
        {16, 300, 0.35, 1.0, CAIRO_FILTER_GOOD, 1.0, 4},        // partly off the target's left side
        {300, 16, 0.01, 1.0, CAIRO_FILTER_GOOD, 1.0, 150},      // almost level: its long sides cross whole rows
        {3, 120, 0.5, 1.0, CAIRO_FILTER_BILINEAR, 1.0, 150},    // three pixels wide
        {20, 20, 0.7, 1.0, CAIRO_FILTER_BILINEAR, 1.0, 150},    // just above the smallest taken
        {40, 30, 2.0, 1.3, CAIRO_FILTER_GOOD, 0.6, 150},        // enlarged, translucent
        {16, 300, 0.3, 0.6, CAIRO_FILTER_GOOD, 1.0, 150},       // reduced: cairo's box filter, left to cairo
        {16, 300, 0.2, 1.0, CAIRO_FILTER_NEAREST, 1.0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.angle << " filter " << c.filter);
        SurfacePtr pic = detailedPicture(c.w, c.h);
        auto background = [](cairo_t* cr) {
            cairo_set_source_rgba(cr, 0.2, 0.5, 0.2, 0.5);
            cairo_paint(cr);
        };
        auto place = [&](cairo_t* cr) {
            cairo_translate(cr, c.x, 0);
            cairo_rotate(cr, c.angle);
            cairo_scale(cr, c.scale, c.scale);
        };
        SurfacePtr ours = cCairoSurface::create(300, 340);
        {
            ContextPtr cc = ours->createContext();
            background(cc->cr());
            place(cc->cr());
            cc->drawSurface(pic, -c.w / 2.0, 10, c.w, c.h, c.filter, c.alpha);
        }
        SurfacePtr theirs = cCairoSurface::create(300, 340);
        {
            cairo_t* cr = cairo_create(theirs->surface());
            background(cr);
            place(cr);
            cairo_translate(cr, -c.w / 2.0, 10);
            cairo_set_source_surface(cr, pic->surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), cairo_filter_t(c.filter));
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, c.w, c.h);
            if (c.alpha >= 1) {
                cairo_fill(cr);
            } else {
                cairo_clip(cr);
                cairo_paint_with_alpha(cr, c.alpha);
            }
            cairo_destroy(cr);
        }
        const Apart d = apart(ours, theirs);
        EXPECT_LT(d.mean, 0.1);
        if (c.scale < 0.77) {
            EXPECT_EQ(d.worst, 0);
        } else if (c.filter == CAIRO_FILTER_NEAREST) {
            // Nearest sampling takes the neighbouring texel where a sample position lies on a texel's border.
            EXPECT_LT(d.off, 300 * 340 / 100);
        } else {
            // Inside, a level at most; the pixels the sides cross hold their exact covered area where cairo
            // samples the coverage on 15 rows a pixel, up to about a fifteenth apart on a side near level.
            const double perimeter = 2 * (c.w + c.h) * c.scale;
            EXPECT_LT(d.off, 0.7 * perimeter) << "the largest difference " << d.worst;
            EXPECT_LE(d.worst, 24);
        }
    }
}

class QuadPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        pic = cCairoSurface::create(64, 64);
        ContextPtr cc = pic->createContext();
        const qint32 colours[4] = {coffrel::rgbColor(255, 0, 0), coffrel::rgbColor(0, 255, 0),
                                   coffrel::rgbColor(0, 0, 255), coffrel::rgbColor(255, 255, 255)};
        for (int i = 0; i < 4; ++i) {
            cc->rectangle((i % 2) * 32, (i / 2) * 32, 32, 32);
            cc->setSourceColor(colours[i]);
            cc->fill();
        }
    }
    SurfacePtr pic;
    const uint32_t red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, white = 0xffffffff;
};

TEST_F(QuadPaint, AxisAlignedQuadEqualsScaledPicture)
{
    SurfacePtr dst = cCairoSurface::create(100, 100);
    ContextPtr cc = dst->createContext();
    ASSERT_TRUE(cc->drawSurfaceQuad(pic, {10, 20}, {90, 20}, {90, 80}, {10, 80}));
    EXPECT_EQ(dst->pixel(5, 5), 0u);  // outside untouched
    EXPECT_EQ(dst->pixel(95, 50), 0u);
    EXPECT_TRUE(near(dst->pixel(20, 30), red, 2));
    EXPECT_TRUE(near(dst->pixel(80, 30), green, 2));
    EXPECT_TRUE(near(dst->pixel(20, 70), blue, 2));
    EXPECT_TRUE(near(dst->pixel(80, 70), white, 2));
}

TEST_F(QuadPaint, PerspectiveTrapezoidFollowsTheProjectiveMap)
{
    SurfacePtr dst = cCairoSurface::create(200, 120);
    ContextPtr cc = dst->createContext();
    cc->translate(5, 5);  // corners are in user space
    // Narrow top edge, wide bottom edge.
    const QPointF tl(70, 10), tr(120, 10), br(190, 110), bl(0, 110);
    ASSERT_TRUE(cc->drawSurfaceQuad(pic, tl, tr, br, bl));
    // Under perspective the picture's centre lands where the diagonals cross, not at the mean of the corners.
    auto cross = [](QPointF a, QPointF b, QPointF c, QPointF d) {
        double t = ((c.x() - a.x()) * (d.y() - c.y()) - (c.y() - a.y()) * (d.x() - c.x())) /
                   ((b.x() - a.x()) * (d.y() - c.y()) - (b.y() - a.y()) * (d.x() - c.x()));
        return a + (b - a) * t;
    };
    QPointF centre = cross(tl, br, tr, bl) + QPointF(5, 5);
    // Just around the centre the four quarters meet.
    EXPECT_TRUE(near(dst->pixel(int(centre.x()) - 3, int(centre.y()) - 3), red, 3));
    EXPECT_TRUE(near(dst->pixel(int(centre.x()) + 3, int(centre.y()) - 3), green, 3));
    EXPECT_TRUE(near(dst->pixel(int(centre.x()) - 3, int(centre.y()) + 3), blue, 3));
    EXPECT_TRUE(near(dst->pixel(int(centre.x()) + 3, int(centre.y()) + 3), white, 3));
    // Outside the trapezoid's slanted sides nothing is painted.
    EXPECT_EQ(dst->pixel(10, 30), 0u);
    EXPECT_EQ(dst->pixel(190, 30), 0u);
}

TEST_F(QuadPaint, AlphaAndDegenerateCorners)
{
    SurfacePtr dst = cCairoSurface::create(50, 50);
    ContextPtr cc = dst->createContext();
    ASSERT_TRUE(cc->drawSurfaceQuad(pic, {0, 0}, {50, 0}, {50, 50}, {0, 50}, 0.5));
    EXPECT_TRUE(near(dst->pixel(10, 10), 0x80ff0000u, 2)) << std::hex << dst->pixel(10, 10);
    EXPECT_FALSE(cc->drawSurfaceQuad(pic, {0, 0}, {0, 0}, {0, 0}, {0, 0}));
    EXPECT_FALSE(cc->drawSurfaceQuad(nullptr, {0, 0}, {50, 0}, {50, 50}, {0, 50}));
}

// ---------------------------------------------------------------------------------------------------------------
static void expectChineseFamiliesResolveToCjkFonts()
{
    struct Case {
        const char* family;
        const char* expected;
    } cases[] = {{"微软雅黑", "Noto Sans CJK SC"}, {"宋体", "Noto Serif CJK SC"}, {"SimSun", "Noto Serif CJK SC"}};
    for (const Case& c : cases) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(c.family));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* m = FcFontMatch(nullptr, pat, &res);
        ASSERT_TRUE(m);
        FcChar8* fam = nullptr;
        FcPatternGetString(m, FC_FAMILY, 0, &fam);
        EXPECT_STREQ(reinterpret_cast<const char*>(fam), c.expected) << c.family;
        FcPatternDestroy(m);
        FcPatternDestroy(pat);
    }
}

TEST(Text, ChineseFamiliesResolveToCjkFonts)
{
    ASSERT_TRUE(coffrel::loadFontAliases());
    expectChineseFamiliesResolveToCjkFonts();
}

TEST(Text, AliasesLoadedAheadOnTheirOwnThreadAreThereWhenAsked)
{
    // The program's main() starts them first thing; the first caller waits for that thread.
    coffrel::preloadFontAliases();
    coffrel::preloadFontAliases();
    ASSERT_TRUE(coffrel::loadFontAliases());
    expectChineseFamiliesResolveToCjkFonts();
    EXPECT_TRUE(coffrel::loadFontAliases());
}

TEST(Text, ChineseMetricsAndRendering)
{
    SurfacePtr s = cCairoSurface::create(400, 200);
    ContextPtr cc = s->createContext();
    cc->selectFont(QStringLiteral("微软雅黑"), 20, coffrel::rgbColor(0, 0, 0));
    const double em = 20 * 96.0 / 72.0;  // 26.7 pixels
    double w4 = 0, h4 = 0, w8 = 0, h8 = 0;
    double baseline = cc->textExtents(QStringLiteral("中文测试"), w4, h4);
    cc->textExtents(QStringLiteral("中文测试中文测试"), w8, h8);
    // CJK glyphs are one em wide each.
    EXPECT_NEAR(w4, 4 * em, 2.0);
    EXPECT_NEAR(w8, 2 * w4, 1.0);
    EXPECT_GT(h4, em);
    EXPECT_LT(h4, 2 * em);
    EXPECT_GT(baseline, 0);
    EXPECT_LT(baseline, h4);
    EXPECT_NEAR(cc->fontHeight(), h4, 1.0);
    // Mixed Latin and Chinese measure more than the Chinese part.
    double wm = 0, hm = 0;
    cc->textExtents(QStringLiteral("AB中文测试"), wm, hm);
    EXPECT_GT(wm, w4 + 10);

    cc->showText(10, 10, QStringLiteral("中文"));
    int inked = 0;
    for (int y = 10; y < 10 + int(h4); ++y)
        for (int x = 10; x < 10 + int(w4 / 2); ++x)
            inked += (s->pixel(x, y) >> 24) > 128;
    EXPECT_GT(inked, 50);
    EXPECT_EQ(s->pixel(10 + int(w4 / 2) + 20, 20), 0u) << "painted beyond the text";

    // Wrapped into a box two characters wide, the four characters take two lines.
    double oneLine = cc->drawText(0, 100, 400, 0, QStringLiteral("中文测试"));
    double wrapped = cc->drawText(0, 100, 2 * em + 2, 0, QStringLiteral("中文测试"));
    EXPECT_NEAR(wrapped, 2 * oneLine, 2.0);
    double single = cc->drawText(0, 100, 2 * em + 2, 0, QStringLiteral("中文测试"), true);
    EXPECT_NEAR(single, oneLine, 1.0);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Path, LengthAndWarpAlongAGuide)
{
    SurfacePtr s = cCairoSurface::create(10, 10);
    ContextPtr cc = s->createContext();
    cc->rectangle(0, 0, 30, 40);
    PathPtr rect = cc->copyPath(true);
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->length(), 140.0, 1e-9);

    cc->clearPath();
    cc->moveTo(100, 50);
    cc->lineTo(100, 150);  // a guide going down
    PathPtr guide = cc->copyPath(true);
    cc->clearPath();
    cc->moveTo(10, 0);
    PathPtr p = cc->copyPath();
    ASSERT_TRUE(p->warpAlong(*guide, 2.0));
    // x 10 x scale 2 = 20 along the guide; y 0 on it.
    EXPECT_NEAR(p->path()->data[1].point.x, 100.0, 1e-9);
    EXPECT_NEAR(p->path()->data[1].point.y, 70.0, 1e-9);
    cc->clearPath();
    PathPtr empty = cc->copyPath(true);
    EXPECT_FALSE(p->warpAlong(*empty));
}

TEST(PatternAndMatrix, StopsExtendAndTransforms)
{
    cCairo f;
    PatternPtr g = f.createLinearPattern(0, 0, 100, 0);
    g->addColorRamp(0, 1.0, coffrel::rgbColor(255, 255, 255), 1.0, 5);
    EXPECT_EQ(g->colorStopCount(), 5);
    g->setExtend(1);
    EXPECT_EQ(g->extend(), 1);
    SurfacePtr s = cCairoSurface::create(100, 2);
    ContextPtr cc = s->createContext();
    cc->paint(1.0, g);
    EXPECT_LT(chan(s->pixel(5, 0), 16), chan(s->pixel(95, 0), 16));

    cCairoMatrix m = f.createIdentityMatrix();
    m.translate(10, 20).rotateDeg(90);
    double x = 1, y = 0;
    m.transformPoint(x, y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 21, 1e-9);
    EXPECT_DOUBLE_EQ(m.x0(), 10);
    EXPECT_NEAR(f.calcArc(1, 0), M_PI / 2, 1e-12);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Collection, KeysOrderAndRemoval)
{
    cCollection<int> c;
    EXPECT_TRUE(c.add(1, QStringLiteral("a")));
    EXPECT_TRUE(c.add(3, QStringLiteral("c")));
    EXPECT_TRUE(c.add(2, QStringLiteral("b"), QStringLiteral("c")));             // before c
    EXPECT_TRUE(c.add(4, QStringLiteral("d"), QString(), QStringLiteral("c")));  // after c
    EXPECT_FALSE(c.add(9, QStringLiteral("A")));                                 // keys ignore case
    EXPECT_FALSE(c.add(9, QStringLiteral("x"), QStringLiteral("missing")));
    EXPECT_EQ(c.keys(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(c.itemAt(1), 2);
    EXPECT_EQ(c.item(QStringLiteral("C")), 3);
    EXPECT_FALSE(c.remove(QStringLiteral("nope")));
    EXPECT_TRUE(c.remove(QStringLiteral("b")));
    EXPECT_EQ(c.indexOf(QStringLiteral("c")), 1);
    c.removeAll();
    EXPECT_EQ(c.count(), 0);
}

// Adding at the end and removing cost what one item costs, whatever the count (a canvas of a large layout holds
// tens of thousands of control points); after removals the indexes are those of the items left, in order.
TEST(Collection, ManyItemsComeAndGoInTheTimeEachTakes)
{
    constexpr int n = 20000;
    const auto key = [](int i) { return QStringLiteral("K%1").arg(i); };
    cCollection<int> c;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(c.add(i, key(i)));
    for (int i = 0; i < n; i += 2)
        ASSERT_TRUE(c.remove(key(i)));
    ASSERT_EQ(c.count(), n / 2);
    for (int j : {0, 1, 777, n / 2 - 1}) {
        EXPECT_EQ(c.itemAt(j), 2 * j + 1);
        EXPECT_EQ(c.keyAt(j), key(2 * j + 1));
        EXPECT_EQ(c.indexOf(key(2 * j + 1).toLower()), j);
    }
    EXPECT_EQ(c.indexOf(key(0)), -1);
    EXPECT_EQ(c.item(key(4)), 0);  // gone: the default value
    EXPECT_TRUE(c.add(-3, QStringLiteral("before3"), key(3)));
    EXPECT_EQ(c.indexOf(QStringLiteral("before3")), 1);
    EXPECT_EQ(c.indexOf(key(3)), 2);
    for (int i = 1; i < n; i += 2)
        ASSERT_TRUE(c.remove(key(i)));
    EXPECT_EQ(c.keys(), QStringList{QStringLiteral("before3")});
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(ImageList, SharedStoreScalesPictures)
{
    cCairo f;
    SurfacePtr pic = cCairoSurface::create(40, 20);
    pic->clear(coffrel::rgbColor(0, 0, 255), 1.0);
    QByteArray png = pic->contentBytes();
    cImageList& store = f.imageList();
    store.clear();
    ASSERT_TRUE(store.addImage(QStringLiteral("k1"), png, 10, 10));
    EXPECT_EQ(&store, &cCairo().imageList());
    SurfacePtr k1 = store.item(QStringLiteral("K1"));
    ASSERT_TRUE(k1);
    EXPECT_EQ(k1->width(), 10);
    EXPECT_EQ(k1->height(), 5);
    ASSERT_TRUE(store.addIcon(QStringLiteral("i"), png, 16, 16));
    EXPECT_EQ(store.item(QStringLiteral("i"))->height(), 16);
    EXPECT_FALSE(store.addImage(QStringLiteral("bad"), QByteArray("xx")));
    EXPECT_FALSE(store.exists(QStringLiteral("bad")));
    store.clear();
    EXPECT_FALSE(store.exists(QStringLiteral("k1")));
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Timers, SceneTimerReportsElapsedSecondsAndFps)
{
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0)), 1000);
    PhTimer t;
    std::vector<std::pair<double, double>> frames;
    QObject::connect(&t, &PhTimer::RenderUpdatedScene, [&](double dt, double fps) { frames.push_back({dt, fps}); });
    t.start(0);
    EXPECT_TRUE(t.running());
    for (int i = 0; i < 40; ++i) {
        clock.advance(20);
        t.tick();
    }
    t.stop();
    EXPECT_FALSE(t.running());
    ASSERT_EQ(frames.size(), 40u);
    EXPECT_DOUBLE_EQ(frames[0].first, 0.02);
    EXPECT_NEAR(frames.back().second, 50.0, 0.5);
}

TEST(Timers, SceneTimerDropsReentrantFrames)
{
    PhTimer t;
    int depth = 0, calls = 0;
    QObject::connect(&t, &PhTimer::RenderUpdatedScene, [&](double, double) {
        ++calls;
        if (depth++ == 0)
            t.tick();  // a handler that lets events run
        --depth;
    });
    t.tick();
    EXPECT_EQ(calls, 1);
}

TEST(Timers, IntervalTimerFiresAndStopsAtMinusOne)
{
    cIntervalTimer t(nullptr, 2);
    int fired = 0;
    QEventLoop loop;
    QObject::connect(&t, &cIntervalTimer::ThatTime, [&] {
        if (++fired == 2)
            loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    t.setInterval(5);
    EXPECT_TRUE(t.running());
    loop.exec();
    EXPECT_EQ(fired, 2);
    t.setInterval(-1);
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.interval(), -1);
    t.setInterval(0);
    EXPECT_FALSE(t.running());
}

// ---------------------------------------------------------------------------------------------------------------
TEST(ControlPoints, DragRaisesBothEventsAndTakesHandlerValues)
{
    cControlPoints pts;
    cControlPoint* p = pts.add(QStringLiteral("c1"), 10, 10, 0xff, 5, 1.0, true);
    p->setTag(QStringLiteral("imageText;3"));
    EXPECT_EQ(p->kind(), QStringLiteral("imageText"));
    EXPECT_EQ(p->tagField(1), QStringLiteral("3"));
    EXPECT_EQ(pts.add(QStringLiteral("C1"), 1, 2), p) << "an existing key gives back its point";

    std::vector<QString> order;
    QObject::connect(p, &cControlPoint::PositionChanging, [&](double& x, double&) {
        order.push_back(QStringLiteral("point"));
        x = std::min(x, 50.0);  // the owner keeps the point left of 50
    });
    QObject::connect(&pts, &cControlPoints::ControlPointPositionChanging, [&](cControlPoint* cp, double& x, double& y) {
        order.push_back(QStringLiteral("list"));
        EXPECT_EQ(cp, p);
        EXPECT_DOUBLE_EQ(x, 50.0);
        y += 1;
    });
    EXPECT_EQ(pts.hitTest(2, 2), p);
    EXPECT_EQ(pts.hitTest(30, 30), nullptr);
    pts.press(p);
    EXPECT_TRUE(p->pressed());
    pts.dragTo(p, 80, 40);
    EXPECT_EQ(order, (std::vector<QString>{"point", "list"}));
    EXPECT_DOUBLE_EQ(p->x(), 50.0);
    EXPECT_DOUBLE_EQ(p->y(), 41.0);
    pts.release();
    EXPECT_FALSE(p->pressed());

    pts.remove(QStringLiteral("missing"));
    pts.remove(QStringLiteral("c1"));
    EXPECT_FALSE(pts.exists(QStringLiteral("c1")));
    EXPECT_EQ(pts.count(), 0);
}

TEST(ControlPoints, HandlerRemovingThePointStopsTheMove)
{
    cControlPoints pts;
    cControlPoint* p = pts.add(QStringLiteral("x"), 10, 10);
    QObject::connect(p, &cControlPoint::PositionChanging, [&](double&, double&) { pts.remove(QStringLiteral("x")); });
    int listCalls = 0;
    QObject::connect(&pts, &cControlPoints::ControlPointPositionChanging,
                     [&](cControlPoint*, double&, double&) { ++listCalls; });
    pts.press(p);
    pts.dragTo(p, 30, 30);
    EXPECT_EQ(listCalls, 0);
    EXPECT_FALSE(pts.isDraggingPoint());
}

// ---------------------------------------------------------------------------------------------------------------
// Heavy reductions sample a box-filtered copy; it must follow every change of the picture.
TEST(Surface, ReducedPaintAveragesAndFollowsChanges)
{
    SurfacePtr pic = cCairoSurface::create(256, 256);
    {
        cPixelBytes px = pic->bindBytes();  // one-pixel black and white checkerboard
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                for (int b = 0; b < 4; ++b)
                    px(x * 4 + b, y) = ((x + y) % 2 == 0 || b == 3) ? 255 : 0;
    }
    SurfacePtr dst = cCairoSurface::create(32, 32);
    ContextPtr cc = dst->createContext();
    cc->drawSurface(pic, 0, 0, 32, 32, 1);
    EXPECT_NEAR(chan(dst->pixel(16, 16), 16), 128, 3) << "a reduction averages instead of aliasing";

    ContextPtr pc = pic->createContext();  // drawn on through cairo
    pc->setSourceColor(coffrel::rgbColor(255, 0, 0));
    pc->paint();
    cc->drawSurface(pic, 0, 0, 32, 32, 1);
    EXPECT_TRUE(near(dst->pixel(16, 16), 0xffff0000u, 2)) << std::hex << dst->pixel(16, 16);

    {
        cPixelBytes px = pic->bindBytes();  // written through the byte view
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                px(x * 4 + 0, y) = 255;
                px(x * 4 + 2, y) = 0;
            }
    }
    cc->drawSurface(pic, 0, 0, 32, 32, 1);
    EXPECT_TRUE(near(dst->pixel(16, 16), 0xff0000ffu, 2)) << std::hex << dst->pixel(16, 16);
    ASSERT_TRUE(cc->drawSurfaceQuad(pic, {0, 0}, {32, 0}, {32, 32}, {0, 32}));
    EXPECT_TRUE(near(dst->pixel(16, 16), 0xff0000ffu, 2));
}

// A reduction is the rounded mean of each 2 x 2 block of premultiplied channels (past an odd edge the last row
// or column is dropped, a one-pixel side repeats itself), whether a large picture got it as it was copied in or
// a small one gets it at its first reduced paint; levels below come from the level above.
TEST(Surface, ReductionsAreTheRoundedMeanOfEachBlockHoweverMade)
{
    const auto reference = [](const QImage& src) {
        QImage out(std::max(1, src.width() / 2), std::max(1, src.height() / 2), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const int x1 = std::min(2 * x + 1, src.width() - 1), y1 = std::min(2 * y + 1, src.height() - 1);
                const QRgb p[4] = {src.pixel(2 * x, 2 * y), src.pixel(x1, 2 * y), src.pixel(2 * x, y1), src.pixel(x1, y1)};
                uint32_t word = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    int sum = 2;
                    for (QRgb v : p)
                        sum += int((v >> shift) & 255);
                    word |= uint32_t(sum >> 2) << shift;
                }
                out.setPixel(x, y, word);
            }
        return out;
    };
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {
        {"wider than the copy limit, odd both ways", 3843, 5},
        {"higher than the copy limit", 6, 2163},
        {"one pixel wide and high", 1, 2170},
        {"small: made at the first reduced paint", 9, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(c.w, c.h, QImage::Format_ARGB32);
        uint32_t seed = 12345;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                seed = seed * 1103515245u + 12345u;
                img.setPixel(x, y, (seed >> 3) ^ (seed << 7));  // every alpha, translucent ones included
            }
        QImage expected = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        SurfacePtr s = cCairoSurface::fromImage(img);
        ASSERT_TRUE(s);
        for (int level = 1; level <= 2; ++level) {
            expected = reference(expected);
            SurfacePtr r = s->reduced(level);
            ASSERT_TRUE(r);
            ASSERT_EQ(QSize(r->width(), r->height()), expected.size());
            int differing = 0;
            for (int y = 0; y < r->height(); ++y)
                for (int x = 0; x < r->width(); ++x)
                    differing += r->scanLine(y)[x] != expected.pixel(x, y);
            EXPECT_EQ(differing, 0) << "level " << level;
        }
    }
}
