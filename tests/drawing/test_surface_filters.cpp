// Artistic, neighbourhood, relief, texture, dither and tone filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/Random.h"

#include "SurfaceFixture.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;
using coffrel::spx::toPremul;

namespace {
uint32_t grey(int v)
{
    return opaque(v, v, v);
}

// One pixel sent through one filter. Both colours are written in straight form, and the expected
// one is premultiplied before it is compared with the stored word.
struct PixelCase {
    const char* name;
    // Filters without a result are wrapped in a lambda that returns true, so the loop can check
    // all cases alike.
    std::function<bool(cSurfaceProcess&, const SurfacePtr&)> run;
    uint32_t in;
    uint32_t out;
};

TEST(ToneFilters, WorkedPixels)
{
    // Some pairs mark a border. Black and white splits at 128: grey 127 turns black, while red 128
    // alone is enough for white. Brightening by 20 takes 100 to 120, caps 255 and leaves 0 at 0,
    // so it scales and does not add. Effects 12 and -1 change nothing and still report success.
    const std::vector<PixelCase> cases = {
        {"unreal", [](auto& e, auto s) { return e.UnReal(s); }, opaque(0, 100, 100), opaque(108, 112, 107)},
        {"unreal b0", [](auto& e, auto s) { return e.UnReal(s); }, opaque(30, 40, 0), opaque(30, 40, 95)},
        {"unreal gb0", [](auto& e, auto s) { return e.UnReal(s); }, opaque(30, 0, 0), opaque(30, 0, 0)},
        {"eff0", [](auto& e, auto s) { return e.Effect0(s, 0); }, grey(10), opaque(10, 10, 29)},
        {"eff1", [](auto& e, auto s) { return e.Effect0(s, 1); }, opaque(101, 100, 7), opaque(100, 100, 7)},
        {"eff7 black", [](auto& e, auto s) { return e.Effect0(s, 7); }, grey(0), opaque(2, 3, 1)},
        {"eff7", [](auto& e, auto s) { return e.Effect0(s, 7); }, opaque(200, 100, 50), opaque(160, 190, 130)},
        {"eff8", [](auto& e, auto s) { return e.Effect0(s, 8); }, opaque(200, 100, 50), opaque(200, 200, 100)},
        {"eff9", [](auto& e, auto s) { return e.Effect0(s, 9); }, opaque(201, 100, 50), opaque(100, 100, 50)},
        {"eff12", [](auto& e, auto s) { return e.Effect0(s, 12); }, opaque(1, 2, 3), opaque(1, 2, 3)},
        {"eff-1", [](auto& e, auto s) { return e.Effect0(s, -1); }, opaque(1, 2, 3), opaque(1, 2, 3)},
        {"yellow", [](auto& e, auto s) { return e.Yellow(s); }, opaque(100, 150, 50), opaque(135, 192, 20)},
        {"liquid", [](auto& e, auto s) { return e.Liquid(s); }, opaque(100, 150, 50), opaque(80, 7, 43)},
        {"charcoal", [](auto& e, auto s) { return e.Charcoal(s); }, opaque(100, 150, 50), opaque(73, 47, 35)},
        {"bw black", [](auto& e, auto s) { return e.NearestColorBW(s, 0x808080); }, grey(127), grey(0)},
        {"bw white", [](auto& e, auto s) { return e.NearestColorBW(s, 0x808080); }, opaque(128, 0, 0), grey(255)},
        {"killcomp", [](auto& e, auto s) { return e.KillComp(s, 0); }, opaque(30, 20, 10), opaque(30, 20, 0)},
        {"darkmoon", [](auto& e, auto s) { return e.DarkMoon(s); }, opaque(255, 0, 0), grey(191)},
        {"eclipse", [](auto& e, auto s) { return e.TotalEclipse(s); }, opaque(0, 255, 0), opaque(127, 191, 191)},
        {"purplerain", [](auto& e, auto s) { return e.PurpleRain(s); }, opaque(1, 0, 0), grey(0)},
        {"purplerain2", [](auto& e, auto s) { return e.PurpleRain(s); }, opaque(200, 100, 50), opaque(200, 100, 225)},
        {"brighten", [](auto& e, auto s) { return e.BrightenPic(s, 20); }, opaque(100, 255, 0), opaque(120, 255, 0)},
        {"brighten-100", [](auto& e, auto s) { return e.BrightenPic(s, -100); }, opaque(100, 255, 9), grey(0)},
        {"ordered", [](auto& e, auto s) { return e.OrderedDither(s); }, grey(0), grey(255)},
        {"floyd 1x1", [](auto& e, auto s) { return e.FloydSteinberg(s, 8); }, grey(40), grey(255)},
        {"woodcut dark",
         [](auto& e, auto s) {
             // The only row of a 1 x 1 picture is also its last one, which this filter leaves as
             // it was, so the dark pixel stays.
             e.sub_铅笔画与木雕(s, 128, false);
             return true;
         },
         grey(1), grey(1)},
        {"swap",
         [](auto& e, auto s) {
             e.sub_颜色交换(s);
             return true;
         },
         opaque(1, 2, 3), opaque(1, 3, 2)},
        {"pick red",
         [](auto& e, auto s) {
             // With green at 200 and blue at 0, red 201 is kept and red 200 is cleared to full
             // transparency in the next case.
             e.sub_颜色选取(s);
             return true;
         },
         opaque(201, 200, 0), opaque(201, 200, 0)},
        {"pick clear",
         [](auto& e, auto s) {
             e.sub_颜色选取(s);
             return true;
         },
         opaque(200, 200, 0), 0},
        {"near clear",
         [](auto& e, auto s) {
             // The channels are 15, 10 and 10 away from the given red, all within 30, so the pixel
             // is cleared. In the next case red is 55 away and the pixel stays.
             e.sub_颜色相似(s, 255, 0, 0, 30);
             return true;
         },
         opaque(240, 10, 10), 0},
        {"near keep",
         [](auto& e, auto s) {
             e.sub_颜色相似(s, 255, 0, 0, 30);
             return true;
         },
         opaque(200, 0, 0), opaque(200, 0, 0)},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps anything one filter might leave behind out of the next.
        cSurfaceProcess e;
        Srf s(1, 1, c.in);
        EXPECT_TRUE(c.run(e, s.s)) << c.name;
        EXPECT_EQ(s.pre(0, 0), toPremul(c.out)) << c.name << std::hex << " got " << s.get(0, 0);
    }
}

TEST(ToneFilters, TransparentSurfacesStayAndBadArgumentsAreRefused)
{
    cSurfaceProcess e;
    Srf s(5, 5, 0);
    // The ten filters run one after another on the same surface, so a single look at the words
    // afterwards covers them all: a pixel with alpha 0 must not gain colour or alpha from any of
    // them.
    for (auto run : std::vector<std::function<bool()>>{
             [&] { return e.UnReal(s.s); }, [&] { return e.Fog(s.s, 80); }, [&] { return e.AddNoise(s.s, 40); },
             [&] { return e.EdgeEnhance(s.s, 20); }, [&] { return e.Relief(s.s); }, [&] { return e.Diffuse(s.s, 4); },
             [&] { return e.Engrave(s.s); }, [&] { return e.Contour(s.s, 0x506478); },
             [&] { return e.OrderedDither(s.s); }, [&] { return e.Sharpen(s.s); }})
        EXPECT_TRUE(run());
    for (uint32_t w : s.words())
        EXPECT_EQ(w, 0u);

    Srf o(4, 4, grey(90));
    const auto before = o.words();
    EXPECT_FALSE(e.EdgeEnhance(o.s, -1));
    EXPECT_FALSE(e.FloydSteinberg(o.s, 0));
    EXPECT_FALSE(e.ScanLines(o.s, 0));
    // The blur gives no result to check, so its refusal shows only in the unchanged words:
    // strengths of 101 and 0 and the selector 0 all do nothing.
    e.DynamicBlur(o.s, 83, 101);
    e.DynamicBlur(o.s, 83, 0);
    e.DynamicBlur(o.s, 0, 30);
    EXPECT_EQ(o.words(), before);
    Srf empty(0, 0);
    EXPECT_FALSE(e.FloydSteinberg(empty.s, 8));
    EXPECT_TRUE(e.Mozaic2(o.s, 0));  // no endless loop
    // A block size that makes no sense counts as success without change, unlike the refusals
    // above, which return false.
    EXPECT_TRUE(e.Mozaic2(o.s, -3));
    EXPECT_EQ(o.words(), before);
}

TEST(ToneFilters, DitherSumsGreyInSixtyFourBits)
{
    // 9 megapixels of white pass 2^31 in a 32-bit grey sum.
    cSurfaceProcess e;
    // The exact sum is 8,999,999 x 255 = 2,294,999,745, above the 2,147,483,647 a signed 32-bit
    // number can hold. One black pixel among the white shows whether the split between dark and
    // light still works.
    Srf s(3000, 3000, grey(255));
    s.set(0, 0, grey(0));
    ASSERT_TRUE(e.FloydSteinberg(s.s, 8));
    EXPECT_EQ(s.get(0, 0), grey(0));
    EXPECT_EQ(s.get(2999, 2999), grey(255));
}

TEST(NeighbourFilters, ReliefReadsRewrittenNeighbours)
{
    cSurfaceProcess e;
    Srf s(6, 5, grey(200));
    ASSERT_TRUE(e.Relief(s.s));
    // Results for the inner pixels, indexed by y - 1 and x - 1. The filter works in place, row by
    // row from the left, so later pixels see results and not the source. Reading the source would
    // give 150 everywhere on this even grey. Instead the first row falls from 150 to 125, 112 and
    // 106. A change of the walk's order or a copy of the source would break these numbers.
    const int inside[3][4] = {{150, 125, 112, 106}, {125, 25, 0, 0}, {112, 0, 0, 0}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // The outermost pixels lack a full set of neighbours and keep their colour.
            const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
            EXPECT_EQ(s.get(x, y), grey(frame ? 200 : inside[y - 1][x - 1])) << x << "," << y;
        }
}

TEST(NeighbourFilters, UniformAreasAndUntouchedBorders)
{
    cSurfaceProcess e;
    {
        Srf s(5, 4, grey(77));
        ASSERT_TRUE(e.EdgeEnhance(s.s, 20));
        for (uint32_t w : s.words())
            EXPECT_EQ(w, grey(77));
    }
    for (int which = 0; which < 2; ++which) {
        Srf s(4, 3, grey(77));
        // On an even colour the difference to the neighbour is 0, which leaves the base of 128.
        // The last column and the last row have no pixel below to the right and keep 77.
        ASSERT_TRUE(which == 0 ? e.Engrave(s.s) : e.Emboss(s.s, 128, 128, 128));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(s.get(x, y), grey(x == 3 || y == 2 ? 77 : 128)) << x << "," << y;
    }
    {
        Srf s(3, 3, opaque(10, 20, 30));
        // This variant leaves green alone, so 20 survives while red and blue become the base of
        // 128.
        ASSERT_TRUE(e.EmbossHG(s.s));
        EXPECT_EQ(s.get(0, 0), opaque(128, 20, 128));
    }
    {
        // Contour: (1, 1) becomes the tint, its right neighbour sees one new neighbour and stays.
        Srf s(5, 4, grey(100));
        // The tint carries red in its low byte, so this sum stands for red 120, green 100 and blue
        // 80.
        ASSERT_TRUE(e.Contour(s.s, 120 + 256 * 100 + 65536 * 80));
        EXPECT_EQ(s.get(1, 1), opaque(120, 100, 80));
        EXPECT_EQ(s.get(0, 0), grey(100));
    }
    {
        Srf s(3, 3, grey(50));
        s.set(1, 1, grey(255));
        Srf t(7, 7, grey(0));
        // One white pixel spreads over the nine around it: 255 / 9 = 28.3, stored as 28. The pixel
        // at (1, 1) is two steps away from the spot and must stay black.
        t.set(3, 3, grey(255));
        e.sub_柔化(t.s);
        for (int y = 2; y <= 4; ++y)
            for (int x = 2; x <= 4; ++x)
                EXPECT_EQ(t.get(x, y), grey(28));
        EXPECT_EQ(t.get(1, 1), grey(0));
        e.sub_中和(s.s);  // the one inner pixel takes the mean of its four neighbours
        EXPECT_EQ(s.get(1, 1), grey(50));
        // Two columns leave no pixel with neighbours on both sides, so nothing may change.
        Srf two(2, 5, grey(9));
        two.set(0, 2, grey(200));
        const auto b2 = two.words();
        e.sub_中和(two.s);
        EXPECT_EQ(two.words(), b2);
    }
    {
        // The softened copy takes the caller's place; the old surface goes when nothing else holds it.
        Srf t(12, 12, grey(0));
        t.set(6, 6, grey(255));
        // A second owner of the old surface. After the call held points to the new one and t.s is
        // the last owner, so the weak pointer expires on the reset only if the engine has kept no
        // reference of its own.
        SurfacePtr held = t.s;
        std::weak_ptr<cCairoSurface> old = held;
        e.srf柔化(held);
        ASSERT_TRUE(held);
        EXPECT_NE(held, t.s);
        EXPECT_EQ(held->width(), 12);
        EXPECT_GT(held->pixel(6, 6) & 0xFF, 0u);
        EXPECT_LT(held->pixel(6, 6) & 0xFF, 255u);  // spread out
        t.s.reset();
        EXPECT_TRUE(old.expired());
        SurfacePtr none;
        e.srf柔化(none);
        EXPECT_FALSE(none);
    }
}

TEST(NeighbourFilters, BlurSelectorsAndSharpen)
{
    cSurfaceProcess e;
    {
        // bFormat 9: the left neighbour twice (n = 2), centre weight 4 * 0.7 = 2.8.
        Srf s(3, 3, grey(0));
        s.set(0, 1, grey(100));
        e.DynamicBlur(s.s, 9, 30);
        EXPECT_EQ(R(s.get(1, 1)), 42);  // (0 * 2.8 + 200) / 4.8 = 41.67
    }
    {
        // bFormat 1 alone uses the left neighbour, not the lower-left one.
        Srf s(3, 3, grey(0));
        // Lit at the lower left only: the centre would rise above 0 if selector 1 read that pixel.
        s.set(0, 2, grey(100));
        e.DynamicBlur(s.s, 1, 30);
        EXPECT_EQ(R(s.get(1, 1)), 0);
    }
    {
        // Each pixel becomes twice itself less the one below to the right: 2 * 100 - 150 = 50 at
        // (0, 0), and 2 * 100 - 100 = 100 at (1, 0). The last column and row have no such pixel
        // and are kept.
        Srf s(3, 2, grey(100));
        s.set(1, 1, grey(150));
        ASSERT_TRUE(e.Sharpen(s.s));
        EXPECT_EQ(s.get(0, 0), grey(50));
        EXPECT_EQ(s.get(1, 0), grey(100));
        EXPECT_EQ(s.get(2, 0), grey(100));
        EXPECT_EQ(s.get(1, 1), grey(150));
    }
    {
        Srf s(3, 2, grey(100));
        // The last argument is taken from a variable, not a literal. With true and 1 the call
        // succeeds without touching a pixel. With false and 0 it embosses, the bottom row
        // included, and an even grey becomes the base of 130 except in the last column.
        int32_t one = 1;
        const auto before = s.words();
        EXPECT_TRUE(e.MakeEmboss(s.s, 130, true, one));
        EXPECT_EQ(s.words(), before);
        int32_t no = 0;
        EXPECT_TRUE(e.MakeEmboss(s.s, 130, false, no));
        EXPECT_EQ(s.get(0, 1), grey(130));
        EXPECT_EQ(s.get(2, 1), grey(100));
    }
}

TEST(NeighbourFilters, ArtisticRules)
{
    cSurfaceProcess e;
    {
        // Light turns black and dark turns white: the weighted lightness is 36 + 90 + 10 = 136,
        // above the limit of 128, while the grey of 100 below it turns white.
        Srf s(1, 2, opaque(120, 150, 100));
        e.sub_铅笔画与木雕(s.s, 128, false);
        EXPECT_EQ(s.get(0, 0), grey(0));
        EXPECT_EQ(s.get(0, 1), opaque(120, 150, 100));  // last row stays
        Srf w(1, 2, grey(100));
        e.sub_铅笔画与木雕(w.s, 128, false);
        EXPECT_EQ(w.get(0, 0), grey(255));
        Srf p(3, 3, grey(70));
        e.sub_铅笔画与木雕(p.s, 128, true);
        EXPECT_EQ(p.get(0, 0), grey(0));  // 70 + 70 > 128
        EXPECT_EQ(p.get(2, 0), grey(70));
        EXPECT_EQ(p.get(0, 2), grey(70));
    }
    {
        // The two pictures hold the largest differences possible, one in each direction. Both come
        // out as middle grey, on either side of 127.5.
        Srf s(2, 2, grey(0));
        s.set(1, 1, grey(255));
        e.sub_浮雕(s.s);
        EXPECT_EQ(s.get(0, 0), grey(127));
        Srf t(2, 2, grey(255));
        t.set(1, 1, grey(0));
        e.sub_浮雕(t.s);
        EXPECT_EQ(t.get(0, 0), grey(128));
    }
    {
        Srf s(12, 12);
        // Every pixel stores its own coordinates, so a result tells where it was copied from. With
        // a step of 6, pixel (4, 1) becomes (1, 1), while columns 9 to 11 are not copied.
        s.fillWith([](int x, int y) { return opaque(x, y, 0); });
        e.sub_油画滤镜2(s.s, 6);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool copied = (y % 6) < 3 && x >= 3 && x <= 5;
                EXPECT_EQ(s.get(x, y), opaque(copied ? x - 3 : x, y, 0)) << x << "," << y;
            }
        e.sub_油画滤镜2(s.s, 0);  // no endless loop
    }
    {
        // Blue stores the column, so the reversed order 4, 3, 2, 1, 0 proves that the row is
        // mirrored in place without reading values already overwritten.
        Srf s(5, 1);
        s.fillWith([](int x, int) { return opaque(9, 9, x); });
        e.sub_影子(s.s, 0);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(B(s.get(x, 0)), 4 - x);
    }
    {
        Srf s(20, 20, grey(50));
        // With every number 0.5 all the squares land on the same spot, so one corner can be
        // checked as untouched. The pixel tested lies one row below the computed start, inside the
        // square.
        Seq q{{0.5f}};
        e.sub_随机网格(s.s, 4, 0, 0);
        EXPECT_EQ(q.drawn(), 1600u);
        EXPECT_EQ(s.pre(10, 9), 0u);  // y = nearest(17 * 0.5) = 8, x = nearest(0.5 * 15 + 2) = 10
        EXPECT_EQ(s.get(0, 0), grey(50));
    }
    {
        // Step 4 on 14 x 8: squares of side 2 at rows 0 and 4 (a row of squares may start a step from the bottom)
        // and columns 2 and 6 (not 10: a square starts more than a step from the right edge); the colour is an OLE
        // one (red in the low byte).
        Srf s(14, 8, grey(50));
        e.sub_网格(s.s, 4, 0x0000FF, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 14; ++x) {
                const bool square = (y % 4) < 2 && (x == 2 || x == 3 || x == 6 || x == 7);
                EXPECT_EQ(s.get(x, y), square ? opaque(255, 0, 0) : grey(50)) << x << "," << y;
            }
        Srf one(6, 6, grey(50));
        e.sub_网格(one.s, 0, 0x0000FF, 255);  // a step under 2 lays nothing (one of 0 would never end)
        EXPECT_EQ(one.words(), Srf(6, 6, grey(50)).words());
    }
}

TEST(NeighbourFilters, RandomFiltersTakeTheirDraws)
{
    cSurfaceProcess e;
    {
        Srf s(4, 3, grey(100));
        Seq q{{0.5f}};
        ASSERT_TRUE(e.Fog(s.s, 80));
        EXPECT_EQ(q.drawn(), 3u);  // one per row
        EXPECT_EQ(s.get(0, 0), grey(138));
    }
    {
        Srf s(2, 1, grey(100));
        // A number r moves a byte by r * 81 - 40, where 81 is 2 * 40 + 1. Blue gets 0 - 40 and
        // becomes 60, green gets 80.919 - 40 and becomes 141, and red gets 40.5 - 40, where 100.5
        // goes to the even 100. Two pixels of three channels make the six draws.
        Seq q{{0.0f, 0.999f, 0.5f}};
        ASSERT_TRUE(e.AddNoise(s.s, 40));
        EXPECT_EQ(q.drawn(), 6u);
        EXPECT_EQ(s.get(0, 0), opaque(100, 141, 60));  // blue, green, red in draw order
    }
    {
        Srf s(5, 5);
        // Coordinates as colours again: with numbers near 1 the offset is 4 both ways, so (0, 0)
        // shows the pixel from (4, 4).
        s.fillWith([](int x, int y) { return opaque(x, y, 0); });
        Seq q{{0.99f}};
        ASSERT_TRUE(e.Diffuse(s.s, 4));
        EXPECT_EQ(s.get(0, 0), opaque(4, 4, 0));
        EXPECT_EQ(s.get(4, 1), opaque(4, 1, 0));  // last column keeps its column, row 1 + 4 is out
    }
    {
        // Jitter of 10 * 0.5 - 5 = 0: borders keep their colour, inner pixels take the block's sample.
        Srf s(100, 100, grey(100));
        s.set(4, 4, grey(7));
        s.set(3, 3, grey(9));
        // Twelve blocks of 8 cover columns 0 to 95, so column 97 lies beyond them and must keep
        // its colour. The grey at (4, 4) is the sample of the first block, and the 9 at (3, 3) is
        // overwritten by it.
        s.set(97, 50, grey(5));
        Seq q{{0.5f}};
        ASSERT_TRUE(e.Mozaic2(s.s, 8));
        EXPECT_EQ(s.get(1, 1), grey(7));
        EXPECT_EQ(s.get(3, 3), grey(7));
        EXPECT_EQ(s.get(0, 0), grey(100));
        EXPECT_EQ(s.get(97, 50), grey(5));
        EXPECT_EQ(q.drawn(), 144u * 28u * 3u);  // 12 x 12 blocks, 28 border pixels each, 3 channels
    }
}

TEST(NeighbourFilters, ScanLinesRotationAndMirrors)
{
    cSurfaceProcess e;
    Srf s(3, 10, grey(9));
    // A strength of 20 clears one row in 100 / 20 = 5, so rows 0 and 5 become transparent.
    ASSERT_TRUE(e.ScanLines(s.s, 20));
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(s.pre(1, y), (y == 0 || y == 5) ? 0u : grey(9)) << y;
    Srf all(2, 4, grey(9));
    ASSERT_TRUE(e.ScanLines(all.s, 250));  // a step of 0 used to loop for ever
    EXPECT_EQ(all.pre(0, 2), 0u);
    EXPECT_EQ(all.pre(0, 3), grey(9));

    Srf r(3, 3);
    r.fillWith([](int x, int y) { return opaque(x, y, 7); });
    const auto before = r.words();
    ASSERT_TRUE(e.FastRot(r.s));
    EXPECT_EQ(r.get(0, 0), opaque(2, 2, 7));
    EXPECT_EQ(r.get(1, 1), opaque(1, 1, 7));
    Srf m(3, 3);
    m.fillWith([](int x, int y) { return opaque(x, y, 7); });
    // Mirroring both ways equals the half turn, so the two results must match word for word. With
    // neither direction asked for, the call refuses. A second half turn brings back the start.
    ASSERT_TRUE(e.MirrorImage(m.s, true, true));
    EXPECT_EQ(m.words(), r.words());
    EXPECT_FALSE(e.MirrorImage(m.s, false, false));
    e.FastRot(r.s);
    EXPECT_EQ(r.words(), before);

    // Only blue stands out here, so 200 shows which channel is returned. Places beyond the left,
    // right and lower edge read as 0.
    Srf p(2, 2, opaque(10, 10, 200));
    EXPECT_EQ(e.srfPoint(p.s, 1, 1), 200);
    EXPECT_EQ(e.srfPoint(p.s, -1, 0), 0);
    EXPECT_EQ(e.srfPoint(p.s, 2, 0), 0);
    EXPECT_EQ(e.srfPoint(p.s, 0, 2), 0);
}

TEST(NeighbourFilters, RowSmearOfEffectX)
{
    cSurfaceProcess e;
    Srf s(4, 2);
    s.fillWith([](int x, int y) { return opaque(10 * x + y, 5, 6); });
    // Passed by reference and divided by ten inside the call, so a caller that reuses the variable
    // passes a smaller wave the next time.
    float wave = 3.0f;
    ASSERT_TRUE(e.EffectX(s.s, 4, wave, 1));
    EXPECT_FLOAT_EQ(wave, 0.3f);
    // d = 4 on both rows (cos of a tiny angle): every byte copied from 4 bytes on, the row first smeared.
    EXPECT_EQ(s.get(3, 0), opaque(0, 5, 6));
    EXPECT_EQ(s.get(0, 1), opaque(1, 5, 6));
}
// The row rules against the pixel walks as the rules state them, on pictures with transparent and translucent
// pixels, over arguments the colour operations do not use: the walk's bytes, every one.
std::vector<uint8_t> straightBytes(const Srf& s)
{
    std::vector<uint8_t> v;
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            // Four bytes a pixel in the order blue, green, red, alpha, row after row without
            // padding. The walks below rely on it when they index with 4 * (y * W + x) + k.
            const uint32_t w = s.get(x, y);
            v.insert(v.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
        }
    return v;
}
// The way back from straightBytes. The vector must hold four bytes for each pixel of the surface.
// Since set takes a straight colour, the result can be compared with a filter's stored words.
void putStraight(Srf& s, const std::vector<uint8_t>& v)
{
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            const uint8_t* p = &v[4 * (size_t(y) * s.w() + x)];
            s.set(x, y, argb(p[3], p[2], p[1], p[0]));
        }
}
void paintMixed(Srf& s)
{
    s.fillWith([](int x, int y) {
        // Mixes the three kinds of alpha in a fixed pattern: (1, 2) gives 5 and is transparent,
        // (3, 0) gives 87, divisible by 3, and is opaque, and (1, 0) gets the translucent 41.
        const uint32_t a = (x + 2 * y) % 5 == 0 ? 0 : (x * 29 + y * 7) % 3 == 0 ? 255 : (x * 41 + y * 13) % 256;
        return argb(a, (x * 37 + y * 11) & 255, (x * 5 + y * 23) & 255, ((x ^ y) * 13) & 255);
    });
}

TEST(RowRules, EffectXMovesEveryByteAsTheWalkDoes)
{
    struct Case {
        int16_t strength;
        float wave;
        int16_t eff;
    };
    // The list reaches the edges of the rule: negative strengths, shifts of 200 bytes that leave a
    // row of 52 bytes altogether, a wave of 0, and an effect of 2, for which the shift stays 0 and
    // only the smear is left.
    const Case cases[] = {{4, 3.0f, 1}, {4, 3.0f, 0}, {-3, 7.0f, 0}, {9, 25.0f, 0}, {-9, 25.0f, 1},
                          {2, 0.0f, 1}, {200, 3.0f, 1}, {-200, 3.0f, 0}, {5, 3.0f, 2}, {1, 40.0f, 0}};
    for (const Case& c : cases) {
        Srf s(13, 40);
        paintMixed(s);
        std::vector<uint8_t> want = straightBytes(s);
        const int W = s.w(), last = 4 * W - 1;
        const float wave = c.wave / 10.0f;
        for (int y = 0; y < s.h(); ++y) {
            // The narrowing to float belongs to the rule. Keeping the angle or the shift in double
            // could tip a value near a half to the other side and pick another source byte.
            const float a = static_cast<float>(double(wave) * y / 180.0 * 3.14);
            float d = 0.0f;
            if (c.eff == 0)
                d = static_cast<float>(std::cos(double(a)) * c.strength);
            if (c.eff == 1)
                d = static_cast<float>(std::abs(std::cos(double(a)) * c.strength));
            uint8_t* p = &want[4 * size_t(y) * W];
            // The row is first filled with one colour, from its first pixel for a shift of 0 or
            // more and from its last for a negative one. Alpha is not part of the fill.
            const uint8_t* src = d >= 0 ? p : p + 4 * (W - 1);
            const uint8_t sb = src[0], sg = src[1], sr = src[2];
            for (int x = 0; x < W; ++x)
                p[4 * x] = sb, p[4 * x + 1] = sg, p[4 * x + 2] = sr;
            // The walk reads the row it is writing, so its order decides the bytes: pixels from
            // the left, red before green before blue. With a shift of 1, red takes the alpha byte
            // after it, green then takes that new red and blue the new green, so all three end up
            // as alpha. Sources outside the row leave the smeared colour.
            for (int x = 0; x < W; ++x)
                for (int k : {2, 1, 0}) {
                    const double from = std::nearbyint(double(d) + 4 * x + k);
                    if (from >= 0 && from <= last)
                        p[4 * x + k] = p[int(from)];
                }
        }
        Srf expected(13, 40);
        putStraight(expected, want);
        cSurfaceProcess e;
        // A copy for each run, because EffectX changes the wave it is given.
        float w = c.wave;
        ASSERT_TRUE(e.EffectX(s.s, c.strength, w, c.eff));
        EXPECT_EQ(s.words(), expected.words()) << c.strength << " " << c.wave << " " << c.eff;
    }
}

TEST(RowRules, NoiseTakesThreeNumbersForEveryVisiblePixelInOrder)
{
    // Widths that end between groups of pixels, pictures long enough to take several blocks of numbers, factors
    // the vector loop takes and one it leaves to the plain loop.
    struct Case {
        int w, h;
        bool mixed;
        int32_t factor;
        quint32 seed;
    };
    for (const Case& c : {Case{23, 19, true, 40, 77u}, Case{101, 90, true, 40, 5u}, Case{101, 90, false, 40, 9u},
                          Case{7, 3, true, 0, 3u}, Case{64, 50, true, -7, 11u}, Case{33, 70, false, 300, 13u},
                          Case{30, 30, true, (1 << 20) + 5, 17u}}) {
        Srf s(c.w, c.h);
        if (c.mixed)
            paintMixed(s);
        else
            s.fillWith([](int x, int y) { return opaque((x * 37) & 255, (y * 5) & 255, ((x ^ y) * 13) & 255); });
        std::vector<uint8_t> want = straightBytes(s);
        coffrel::Random ref(c.seed);
        // The width of the noise: 81 for a factor of 40. A factor of 0 still leaves a width of 1,
        // so numbers above a half lift a byte by one. A factor of -7 gives -13 and runs the range
        // backwards.
        const double span = 2.0 * c.factor + 1;
        for (size_t i = 0; i < want.size(); i += 4) {
            // A transparent pixel takes no number. Taking three for it would shift the numbers of
            // each visible pixel after it.
            if (want[i + 3] == 0)
                continue;
            for (int k = 0; k < 3; ++k) {
                const double v = std::nearbyint(double(ref.nextFloat()) * span - c.factor + want[i + k]);
                want[i + k] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
        }
        Srf expected(c.w, c.h);
        putStraight(expected, want);
        coffrel::Random fixed(c.seed);
        // The program's generator is set by address to this local one, so it has to be put back
        // before the local one goes out of scope. It starts from the same seed as ref, which is
        // what makes the two walks comparable.
        coffrel::setAppRandom(&fixed);
        cSurfaceProcess e;
        ASSERT_TRUE(e.AddNoise(s.s, c.factor));
        coffrel::setAppRandom(nullptr);
        EXPECT_EQ(s.words(), expected.words()) << c.w << " x " << c.h << " factor " << c.factor;
        EXPECT_EQ(fixed.next(), ref.next()) << c.w << " x " << c.h;  // the generator left past every draw
    }
}

TEST(RowRules, MozaicTakesEveryNumberWhereTheWalkDoes)
{
    for (int16_t br : {1, 2, 3, 5, 8, 22}) {
        Srf s(23, 19);
        paintMixed(s);
        std::vector<uint8_t> want = straightBytes(s);
        const int W = s.w(), H = s.h(), half = br / 2;
        coffrel::Random ref(77u);
        // A block starts only where at least one more row and column follow it: at size 3 the last
        // start is row 15 of 19, and row 18 is never reached. At size 22 no block fits, so no
        // number may be drawn at all.
        for (int y0 = 0; y0 <= H - 1 - br; y0 += br)
            for (int x0 = 0; x0 <= W - 1 - br; x0 += br) {
                const uint8_t* c = &want[4 * (size_t(y0 + half) * W + x0 + half)];
                const uint8_t cb = c[0], cg = c[1], cr = c[2];
                // Columns outside, rows inside: the numbers are handed out down each column, and
                // swapping the loops would give them to other pixels.
                for (int x = x0; x < x0 + br; ++x)
                    for (int y = y0; y < y0 + br; ++y) {
                        uint8_t* p = &want[4 * (size_t(y) * W + x)];
                        // Inner pixels take the sample and no number. The rim takes three numbers
                        // for each pixel, transparent ones included, so a block of 3 uses 8 * 3 =
                        // 24. Sizes 1 and 2 are all rim.
                        if (x != x0 && x != x0 + br - 1 && y != y0 && y != y0 + br - 1) {
                            p[0] = cb, p[1] = cg, p[2] = cr;
                            continue;
                        }
                        for (int k : {2, 1, 0}) {
                            // A number of 0 raises the byte by 5 and one near 1 lowers it by
                            // almost 5. Halves go to the even value, and the clamp keeps dark and
                            // bright bytes from wrapping.
                            const double v = std::nearbyint(p[k] - (10.0 * double(ref.nextFloat()) - 5.0));
                            p[k] = uint8_t(std::clamp(v, 0.0, 255.0));
                        }
                    }
            }
        Srf expected(23, 19);
        putStraight(expected, want);
        coffrel::Random fixed(77u);
        coffrel::setAppRandom(&fixed);
        cSurfaceProcess e;
        ASSERT_TRUE(e.Mozaic2(s.s, br));
        coffrel::setAppRandom(nullptr);
        EXPECT_EQ(s.words(), expected.words()) << br;
        EXPECT_EQ(fixed.next(), ref.next()) << br;  // the generator left where the walk leaves it
    }
}
TEST(RowRules, MozaicRowsOutsideTheBlocksGoStraightAndBack)
{
    // A stored colour above its alpha comes back capped at the alpha from the straight form, in the rows no block
    // reaches as in those it does, and when no block fits at all.
    for (int16_t br : {0, 3, 9}) {
        // At size 3 the one column of blocks covers columns 0 to 2 and rows 0 to 5. So (5, 1) lies
        // beside the blocks, (4, 8) below them, and at sizes 0 and 9 there is no block. Red 255
        // over alpha 16 must come back as 16 each time.
        Srf s(6, 9, opaque(1, 2, 3));
        *s.raw(4, 8) = 0x10FF0000u;
        *s.raw(5, 1) = 0x10FF0000u;
        s.s->markDirty();
        cSurfaceProcess e;
        Seq q{{0.5f}};
        ASSERT_TRUE(e.Mozaic2(s.s, br));
        EXPECT_EQ(s.pre(4, 8), 0x10100000u) << br;
        EXPECT_EQ(s.pre(5, 1), 0x10100000u) << br;
    }
}

TEST(RowRules, WoodcutJudgesStraightColoursAndKeepsTheLastRow)
{
    // The translucent pixels separate straight from stored colour: 200 at alpha 100 is stored as
    // about 78, which would fall below 128 and wrongly turn white. The results are opaque whatever
    // the alpha was, even for the transparent pixel, except in the last row.
    Srf s(3, 3);
    s.set(0, 0, argb(100, 200, 200, 200));  // straight lightness 200: black
    s.set(1, 0, argb(100, 40, 40, 40));     // 40: white
    s.set(2, 0, 0);                         // transparent: lightness 0, white
    s.set(0, 1, opaque(120, 150, 100));     // nearest(90 + 36 + 10) = 136: black
    *s.raw(1, 2) = 0x10FF0000u;             // a stored colour above its alpha, in the last row
    s.s->markDirty();
    cSurfaceProcess e;
    e.sub_铅笔画与木雕(s.s, 128, false);
    EXPECT_EQ(s.pre(0, 0), opaque(0, 0, 0));
    EXPECT_EQ(s.pre(1, 0), opaque(255, 255, 255));
    EXPECT_EQ(s.pre(2, 0), opaque(255, 255, 255));
    EXPECT_EQ(s.pre(0, 1), opaque(0, 0, 0));
    EXPECT_EQ(s.pre(1, 2), 0x10100000u);  // kept, as it comes back from the straight form
    EXPECT_EQ(s.pre(0, 2), opaque(0, 0, 0));
}

// The rules that read the pixel below to the right, as they work on the whole picture taken straight and back:
// stored words of every kind (colours above their alpha, transparent words with colour, opaque rows beside
// translucent ones), pictures tall enough for several bands, on one thread and on eight.
TEST(RowRules, BelowRightRulesAsOnTheWholeStraightPicture)
{
    using coffrel::spx::toStraight;
    struct Case {
        const char* name;
        bool (cSurfaceProcess::*run)(const SurfacePtr&);
        int kept;  // the channel left alone (0 blue, 1 green, 2 red), -1 for sharpen
    };
    const Case cases[] = {{"sharpen", &cSurfaceProcess::Sharpen, -1},
                          {"engrave keeping blue", &cSurfaceProcess::EmbossHB, 0},
                          {"engrave keeping green", &cSurfaceProcess::EmbossHG, 1},
                          {"engrave keeping red", &cSurfaceProcess::EmbossHR, 2}};
    const int W = 37, H = 83;
    std::vector<uint32_t> in(size_t(W) * H);
    uint32_t seed = 12345u;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Unsigned arithmetic wraps by definition, so the same words come out on any platform
            // and each rule and thread count starts from the same picture.
            seed = seed * 1664525u + 1013904223u;
            uint32_t w = seed;
            if (y % 3 == 0)
                w |= 0xFF000000u;  // an opaque row
            else if (x % 7 == 0)
                w &= 0x00FFFFFFu;  // transparent, with colour stored
            in[size_t(y) * W + x] = w;
        }
    for (const Case& c : cases) {
        // The rule over rows 0 to H - 2 and columns 0 to W - 2 of the straight picture, transparent pixels left.
        std::vector<uint32_t> want(in.size());
        std::transform(in.begin(), in.end(), want.begin(), toStraight);
        // The rule reads from this untouched copy while it writes to want. A result must not
        // depend on pixels already rewritten, or bands worked at the same time could not agree
        // with it.
        const std::vector<uint32_t> straight = want;
        for (int y = 0; y + 1 < H; ++y)
            for (int x = 0; x + 1 < W; ++x) {
                const uint32_t o = straight[size_t(y) * W + x], q = straight[size_t(y + 1) * W + x + 1];
                if ((o >> 24) == 0)
                    continue;
                uint32_t out = o & 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    const int p = int(o >> (8 * k)) & 255, b = int(q >> (8 * k)) & 255;
                    // Sharpening takes 2 * p - b, so 100 above 150 gives 50, limited at both ends.
                    // Engraving takes the distance of b + 128 from p: b = 0 and p = 255 give 127,
                    // while b = 200 and p = 10 give 318, capped at 255.
                    const int v = c.kept < 0 ? std::clamp(2 * p - b, 0, 255)
                                  : k == c.kept ? p
                                                : std::min(255, std::abs(b + 128 - p));
                    out |= uint32_t(v) << (8 * k);
                }
                want[size_t(y) * W + x] = out;
            }
        // The whole picture goes back, last row and column included, so a stored colour above its
        // alpha is capped even where the rule itself does not reach.
        std::transform(want.begin(), want.end(), want.begin(), toPremul);
        for (int threads : {1, 8}) {
            cSurfaceProcess::setBandThreads(threads);
            Srf s(W, H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    *s.raw(x, y) = in[size_t(y) * W + x];
            s.s->markDirty();
            cSurfaceProcess e;
            EXPECT_TRUE((e.*c.run)(s.s));
            EXPECT_EQ(s.words(), want) << c.name << ", " << threads << " threads";
        }
    }
    // The thread count is static and outlives the engines above, so it is set back for the tests
    // that follow.
    cSurfaceProcess::setBandThreads(0);
}

TEST(RowRules, FogOfAnyStrengthCapsAt255)
{
    // The largest negative number is written as a difference because 2147483648 does not fit an
    // int. Strengths this large could overflow when scaled or added. Both signs have to end at
    // 255, with alpha kept and the transparent pixel left alone.
    for (int32_t c : {2000000000, -2147483647 - 1}) {
        Srf s(3, 2);
        s.set(0, 0, argb(128, 10, 20, 30));
        s.set(1, 0, opaque(1, 2, 3));
        s.set(2, 0, 0);
        s.set(0, 1, opaque(200, 100, 0));
        Seq q{{0.99f, 0.5f}};
        cSurfaceProcess e;
        ASSERT_TRUE(e.Fog(s.s, c));
        EXPECT_EQ(s.get(0, 0), argb(128, 255, 255, 255)) << c;
        EXPECT_EQ(s.get(1, 0), opaque(255, 255, 255)) << c;
        EXPECT_EQ(s.pre(2, 0), 0u) << c;
        EXPECT_EQ(s.get(0, 1), opaque(255, 255, 255)) << c;
    }
}
}  // namespace
