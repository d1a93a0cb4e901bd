// Surface zoom, art text, overlay curves, palettes, colour cube and census.
#include <gtest/gtest.h>

#include <QImage>

#include "SurfaceFixture.h"
#include "common/AppGlobals.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;
using coffrel::spx::toPremul;

namespace {
// A surface the engine made, read back.
struct Owned {
    SurfacePtr s;
    explicit Owned(SurfacePtr p) : s(std::move(p)) {}
    // Flushes first so that drawing still pending reaches the pixels, then returns the stored
    // word, whose colour is premultiplied. Neither the pointer nor x and y are checked, so a test
    // has to make sure of the surface and stay within its size.
    uint32_t pre(int x, int y) const
    {
        s->flush();
        return s->scanLine(y)[x];
    }
    int w() const { return s->width(); }
    int h() const { return s->height(); }
};

// A single colour with one non-zero channel makes both faults visible at once: interpolation
// between equal samples must give back 200, 0, 0, a swapped channel would move the 200, and a
// pixel left unwritten would differ from its neighbours.
TEST(SurfaceZoom, KeepsChannelsAndWritesEveryPixel)
{
    cSurfaceProcess e;
    Srf s(4, 3, opaque(200, 0, 0));
    Owned z(e.er_ZoomSrf(s.s, 8, 6));
    ASSERT_NE(z.s, nullptr);
    ASSERT_EQ(z.w(), 8);
    ASSERT_EQ(z.h(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(z.pre(x, y), opaque(200, 0, 0)) << x << "," << y;
}

TEST(SurfaceZoom, InterpolatesBetweenSamplesAndHandlesDegenerateSizes)
{
    cSurfaceProcess e;
    Srf s(2, 1);
    s.set(0, 0, opaque(0, 0, 0));
    s.set(1, 0, opaque(90, 0, 0));
    Owned z(e.er_ZoomSrf(s.s, 4, 2));
    ASSERT_NE(z.s, nullptr);
    // Samples at columns 0 and 3, ramp of steps 1 / Int(3 + 1) between them.
    const int expect[4] = {0, 22, 45, 90};  // 22.5 goes to the even 22
    // The source has one row, so there is nothing to interpolate downwards and both result rows
    // must carry the same ramp.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(R(z.pre(x, y)), expect[x]) << x << "," << y;
    // The last column lands on the last source sample whatever the width. A width of zero still
    // gives a surface, just an empty one, while a null source gives null, so callers have to tell
    // the two apart.
    Owned one(e.er_ZoomSrf(s.s, 3, 1));
    EXPECT_EQ(one.pre(2, 0), opaque(90, 0, 0));
    Owned zero(e.er_ZoomSrf(s.s, 0, 5));
    ASSERT_NE(zero.s, nullptr);
    EXPECT_EQ(zero.w(), 0);
    EXPECT_EQ(e.er_ZoomSrf(nullptr, 4, 4), nullptr);
    Owned down(e.er_ZoomSrf(s.s, 1, 1));
    EXPECT_EQ(A(down.pre(0, 0)), 255);
}

TEST(ArtText, SameCurveEveryCallAndTheProgramSequenceUntouched)
{
    cSurfaceProcess e;
    // Stands in for the program's random numbers while both shots are drawn. The text must look
    // the same on each call and yet take nothing from this sequence, hence the count of zero
    // afterwards.
    coffrel::test::SequenceRandom program({0.25, 0.5});
    std::vector<uint32_t> shots[2];
    for (auto& shot : shots) {
        Srf s(400, 250, 0);
        ContextPtr cc = s.s->createContext();
        e.drawArtString(cc, QStringLiteral("Coffrel 文字"), 6, 20);
        cc.reset();
        shot = s.words();
    }
    EXPECT_EQ(program.drawn(), 0u);
    EXPECT_EQ(shots[0], shots[1]);
    int green = 0;
    for (uint32_t w : shots[0])
        green += (G(w) > 100 && R(w) == 0) ? 1 : 0;
    // Two blank pictures would also be equal, so the comparison above means something only if
    // enough green was really drawn.
    EXPECT_GT(green, 50);
}

TEST(ArtText, LineAndCircleGuidesFillGreenWithoutAPicture)
{
    cSurfaceProcess e;
    Srf s(300, 120, 0);
    ContextPtr cc = s.s->createContext();
    e.drawArtString3(cc, QStringLiteral("Text"), 40, 10, 80, 0, 0, QVariant(QStringLiteral("/no/such/file.png")));
    // A cairo context keeps its first error, so one look after the drawing covers the calls before
    // it, the failed picture load included. It has to happen before the context is released.
    EXPECT_EQ(cairo_status(cc->cr()), CAIRO_STATUS_SUCCESS);
    cc.reset();
    int left = 0, green = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint32_t w = s.pre(x, y);
            // Faint edge pixels are passed over. Despite its name, left ends up as the rightmost
            // column with solid text, and the row limit of 82 allows two rows beyond the 80 handed
            // in.
            if (A(w) > 128) {
                green += G(w) > 128 && R(w) == 0;
                left = std::max(left, x);
                EXPECT_LT(y, 82) << "text sits on its baseline";
            }
        }
    EXPECT_GT(green, 100);
    EXPECT_LT(left, 200);

    // A picture fill paints with the picture's colour.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    Srf c(200, 200, 0);
    cc = c.s->createContext();
    e.drawArtString2(cc, QStringLiteral("环形文字环形文字"), 24, 100, 100, 70, QVariant(red));
    cc.reset();
    int reds = 0;
    // Counts pixels of full alpha and pure red, so blended edges do not help to reach the limit.
    for (uint32_t w : c.words())
        reds += (A(w) == 255 && R(w) == 255 && G(w) == 0);
    EXPECT_GT(reds, 50);
    EXPECT_EQ(c.pre(100, 100), 0u);  // the circle's centre stays empty
    // An empty text draws nothing.
    Srf n(50, 50, 0);
    cc = n.s->createContext();
    e.drawArtString3(cc, QString(), 20, 5, 30, 0, 0, QVariant());
    cc.reset();
    for (uint32_t w : n.words())
        EXPECT_EQ(w, 0u);
}

TEST(ArtText, AnInstalledFillLoaderGivesTheFillPicture)
{
    cSurfaceProcess e;
    QVariant asked;
    // The loader is handed the caller's value unchanged, here a string that names no file, and the
    // surface it returns becomes the fill. Keeping the value in asked proves that the loader was
    // really consulted.
    e.setFillLoader([&](const QVariant& v) {
        asked = v;
        SurfacePtr blue = cCairoSurface::create(8, 8);
        blue->clear(0xFF0000, 1.0);  // blue (red in the low byte)
        return blue;
    });
    Srf c(200, 200, 0);
    ContextPtr cc = c.s->createContext();
    e.drawArtString2(cc, QStringLiteral("环形文字环形文字"), 24, 100, 100, 70, QVariant(QStringLiteral("蓝")));
    cc.reset();
    EXPECT_EQ(asked.toString(), QStringLiteral("蓝"));
    int blues = 0;
    for (uint32_t w : c.words())
        blues += (A(w) == 255 && B(w) == 255 && R(w) == 0);
    EXPECT_GT(blues, 50);
}

TEST(OverlayCurves, ScattersTakeTheirDrawsAndLeaveOtherPixels)
{
    struct C {
        const char* name;
        void (cSurfaceProcess::*run)(const SurfacePtr&);
        size_t draws;
    };
    // With every draw 0.3 the optional inner shapes are never drawn.
    const std::vector<C> cases = {
        {"halo", &cSurfaceProcess::sub_picColorOP_光晕, 15 * 9},
        {"rose", &cSurfaceProcess::sub_picColorOP_玫瑰线, 30 * 9},
        {"flower", &cSurfaceProcess::sub_picColorOP_菊花线, 30 * 10},
        {"asym", &cSurfaceProcess::sub_picColorOP_非对称菊花线, 24 * 10},
        {"heart", &cSurfaceProcess::sub_picColorOP_心形线, 24 * 8},
    };
    for (const auto& c : cases) {
        cSurfaceProcess e;
        // The one value is repeated for as long as numbers are asked for, which makes the totals
        // exact, such as 15 * 9 = 135 for the halo. It must exist before the curve runs.
        Seq q{{0.3f}};
        Srf s(300, 300, opaque(0, 0, 0));
        (e.*c.run)(s.s);
        EXPECT_EQ(q.drawn(), c.draws) << c.name;
        EXPECT_EQ(s.pre(299, 299), opaque(0, 0, 0)) << c.name;
        int changed = 0;
        for (uint32_t w : s.words())
            changed += w != opaque(0, 0, 0);
        EXPECT_GT(changed, 20) << c.name;
    }
}

TEST(OverlayCurves, ChrysanthemumGrowsItsInnerRadiusAndMultiRoseRuns)
{
    cSurfaceProcess e;
    Srf s(100, 100, 0);
    ContextPtr cc = s.s->createContext();
    // Passed by reference and changed by the call: 315 steps of 0.02 take it from 5 to about 11.3.
    // The tolerance of 0.03 lets one step more or less pass, but not two.
    double b = 5;
    e.sub_picColorOP_菊花线2(cc, 50, 50, 5, 30, b, 0xFF);
    EXPECT_NEAR(b, 5 + 0.02 * 315, 0.03);
    e.sub_picColorOP_菊花线4(cc, 50, 50, 0, 20, 0, 0xFF00);
    e.genCircleGradients(cc, 50, 50, 20);
    cc.reset();
    EXPECT_NE(s.pre(50, 40), 0u);
    Seq q{{0.3f}};
    Srf m(200, 200, 0);
    e.sub_picColorOP_美图线(m.s);
    // Just a lower bound, 224 numbers, since the exact total is not fixed here.
    EXPECT_GT(q.drawn(), 16u * 14u);
}

// ---------------------------------------------------------------------------------------------------------

TEST(Palettes, StripesAndIndexReplacement)
{
    cSurfaceProcess e;
    EXPECT_EQ(e.palettes().size(), 21u);
    int total = 0;
    for (const auto& p : e.palettes())
        total += p.count;
    EXPECT_EQ(total, 97);
    // The index goes in by reference. One from 0 to 20 is kept, and others are replaced by a
    // random index that the caller reads back. The three samples lie at different heights because
    // a stripe runs the whole way down.
    int32_t id = 3;
    Owned s(e.colorBlockSrf(id, 1.0, 300, 100));
    ASSERT_NE(s.s, nullptr);
    EXPECT_EQ(s.pre(50, 50), opaque(170, 138, 87));
    EXPECT_EQ(s.pre(150, 99), opaque(255, 255, 255));
    EXPECT_EQ(s.pre(299, 0), opaque(113, 175, 164));
    {
        // Sides of 0 fall back to 1000 x 800. The block ends this sequence before the next one is
        // made.
        Seq q{{0.975f}};
        id = 21;
        Owned r(e.colorBlockSrf(id, 1.0, 0, 0));
        EXPECT_EQ(id, 20);  // nearest(19.5) = 20
        EXPECT_EQ(r.w(), 1000);
        EXPECT_EQ(r.h(), 800);
    }
    id = -1;
    Seq q{{0.5f}};
    Owned t(e.colorBlockSrf(id, 0.5, 10, 10));
    EXPECT_EQ(id, 10);
    // The last valid index. The sequence of 0.5 is still in place, so a wrong replacement would
    // show up as 10.
    id = 20;
    Owned u(e.colorBlockSrf(id, 1.0, 10, 10));
    EXPECT_EQ(id, 20);
}

TEST(Palettes, ColourCubeAndCensus)
{
    cSurfaceProcess e;
    Srf s(2, 1);
    s.set(0, 0, opaque(255, 130, 20));
    s.set(1, 0, opaque(255, 5, 255));
    const auto before = s.words();
    // Without a cube the adjustment refuses and leaves the pixels alone, so buildColorCube has to
    // come first. Building again replaces the cube: the same input gives blue 20 with 3 and blue
    // 244 with 0.
    EXPECT_FALSE(e.srfRGBJust(s.s));
    EXPECT_EQ(s.words(), before);
    e.buildColorCube(3);
    ASSERT_TRUE(e.srfRGBJust(s.s));
    EXPECT_EQ(s.get(0, 0), opaque(252, 132, 20));
    EXPECT_EQ(s.get(1, 0), opaque(0, 0, 0));
    Srf t(1, 1, opaque(255, 130, 20));
    e.buildColorCube(0);
    e.srfRGBJust(t.s);
    EXPECT_EQ(B(t.get(0, 0)), 244);

    Srf c(2, 1);
    c.set(0, 0, opaque(0, 0, 0));
    c.set(1, 0, opaque(255, 255, 255));
    ASSERT_TRUE(e.srfRGBCount(c.s));
    ASSERT_EQ(e.colorList().size(), 2u);
    // The census has 32 levels a channel, so black falls into the first cell and white into the
    // last, 32767.
    EXPECT_EQ(e.colorCensus()[0], 1);
    EXPECT_EQ(e.colorCensus()[32 * 32 * 32 - 1], 1);
    // Nineteen transparent pixels and one opaque black one are counted together as 20 of one
    // colour. The list is also down from two entries to one, so each census starts afresh.
    Srf one(5, 4, 0);
    one.set(0, 0, opaque(0, 0, 0));
    ASSERT_TRUE(e.srfRGBCount(one.s));
    ASSERT_EQ(e.colorList().size(), 1u);
    EXPECT_EQ(e.colorList()[0].count, 20);
    Srf many(3, 1);
    many.set(0, 0, opaque(255, 0, 0));
    many.set(1, 0, opaque(0, 0, 255));
    many.set(2, 0, opaque(0, 0, 255));
    ASSERT_TRUE(e.srfRGBCount(many.s));
    ASSERT_EQ(e.colorList().size(), 2u);
    // The most frequent colour comes first. Its blue is the level of the cell, 255 / 8 = 31, not
    // the byte.
    EXPECT_EQ(e.colorList()[0].count, 2);
    EXPECT_EQ(e.colorList()[0].b, 31);
}
}  // namespace
