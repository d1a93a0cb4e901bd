// Colour-operation dispatch, inline rules, grid operations, surface utilities and colour filters.
#include <gtest/gtest.h>

#include "SurfaceFixture.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;
using coffrel::spx::toPremul;

namespace {
// One worked pixel for an inline rule. The colours in and out are straight, not multiplied by
// alpha. What mask means depends on the code: bits to keep for code 1, bits to flip for code 2, a
// percentage for code 30.
struct InlineCase {
    int code;
    int32_t mask;
    uint32_t in;
    uint32_t out;
};

class InlineRules : public ::testing::TestWithParam<InlineCase> {};

// The surface holds premultiplied words, so the straight expected colour goes through toPremul
// before it is compared. Codes 0, 47, -5 and 118 must leave the pixel as it is and still return
// true, so true does not prove that a rule changed anything.
TEST_P(InlineRules, OnePixel)
{
    const InlineCase c = GetParam();
    cSurfaceProcess e;
    Srf s(1, 1, c.in);
    EXPECT_TRUE(e.changeSrfColor(s.s, c.mask, c.code));
    EXPECT_EQ(s.pre(0, 0), toPremul(c.out)) << "code " << c.code << std::hex << " got " << s.pre(0, 0);
}

// Results stay within 0 to 255: code 28 takes red 100 + 200 to 255, and code 30 at 150 percent
// takes 200 to 255 but 50 to 75. Code 34 writes the truncated mean, (31 + 20 + 10) / 3 = 20, to
// all three channels; 31, 32 and 33 write the same mean but set red, green or blue to 0. Code 2
// flips the straight colour, so at alpha 64 magenta becomes green and alpha stays 64.
INSTANTIATE_TEST_SUITE_P(
    Codes, InlineRules,
    ::testing::Values(
        InlineCase{1, int32_t(0xFFFF0000u), opaque(51, 102, 153), opaque(51, 0, 0)},
        InlineCase{2, 0x00FFFFFF, opaque(51, 102, 153), opaque(204, 153, 102)},
        InlineCase{28, 200 << 16, opaque(100, 10, 10), opaque(255, 10, 10)},
        InlineCase{29, 200, opaque(10, 10, 100), opaque(10, 10, 0)},
        InlineCase{30, 80, opaque(200, 100, 50), opaque(160, 80, 40)},
        InlineCase{30, 150, opaque(200, 100, 50), opaque(255, 150, 75)},
        InlineCase{34, 0, opaque(31, 20, 10), opaque(20, 20, 20)},
        InlineCase{31, 0, opaque(31, 20, 10), opaque(0, 20, 20)},
        InlineCase{32, 0, opaque(31, 20, 10), opaque(20, 0, 20)},
        InlineCase{33, 0, opaque(31, 20, 10), opaque(20, 20, 0)},
        InlineCase{35, 0, opaque(100, 100, 100), opaque(56, 100, 100)},
        InlineCase{37, 0, opaque(100, 100, 100), opaque(100, 100, 56)},
        InlineCase{38, 0, opaque(5, 5, 5), opaque(6, 5, 5)}, InlineCase{39, 0, opaque(5, 250, 5), opaque(5, 255, 5)},
        InlineCase{42, int32_t(0xFF00FF00u), opaque(200, 129, 200), argb(255, 0, 129, 0)},
        InlineCase{42, int32_t(0xFF00FF00u), opaque(130, 130, 130), opaque(130, 130, 130)},
        InlineCase{43, 0, opaque(100, 100, 100), 0}, InlineCase{43, 0, opaque(30, 200, 200), 0},
        InlineCase{43, 0, opaque(200, 90, 60), opaque(200, 90, 60)}, InlineCase{0, 0, opaque(1, 2, 3), opaque(1, 2, 3)},
        InlineCase{47, 0, opaque(1, 2, 3), opaque(1, 2, 3)}, InlineCase{-5, 0, opaque(1, 2, 3), opaque(1, 2, 3)},
        InlineCase{118, 0, opaque(1, 2, 3), opaque(1, 2, 3)},
        // Translucent pixels follow the same rules on their straight colour.
        InlineCase{34, 0, argb(128, 90, 30, 0), argb(128, 40, 40, 40)},
        InlineCase{2, 0x00FFFFFF, argb(64, 255, 0, 255), argb(64, 0, 255, 0)}));

TEST(ColourDispatch, CrossBandOfCode41)
{
    cSurfaceProcess e;
    Srf s(10, 10, opaque(100, 50, 50));
    ASSERT_TRUE(e.changeSrfColor(s.s, 0, 41));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The band is the union of columns 4 to 6 and rows 4 to 6, 30 + 30 - 9 = 51 pixels.
            // Where the two arms cross, the change must be applied once: those nine pixels have
            // the same expected value as the rest of the band.
            const bool band = (x >= 4 && x <= 6) || (y >= 4 && y <= 6);
            EXPECT_EQ(s.pre(x, y), toPremul(band ? argb(230, 60, 50, 50) : opaque(100, 50, 50))) << x << "," << y;
        }
}

// False has two meanings here. Code 63 returns it after inverting the picture (10 becomes 245, 200
// becomes 55), whereas a null surface or one in the wrong format is turned away. A caller cannot
// read false as "nothing happened".
TEST(ColourDispatch, NamedRoutinesReportFalseAndRefusedSurfacesChangeNothing)
{
    cSurfaceProcess e;
    Srf s(4, 4, opaque(10, 200, 30));
    EXPECT_FALSE(e.changeSrfColor(s.s, 0, 63));
    EXPECT_EQ(s.get(0, 0), opaque(245, 55, 225));
    EXPECT_FALSE(e.changeSrfColor(nullptr, 0, 34));
    // RGB24 has four bytes per pixel like ARGB32, but its top byte is undefined, so rules that
    // rely on alpha cannot work on it. An inline code (34) and a grid code (3) must both refuse
    // it.
    SurfacePtr rgb = adopt(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2));
    EXPECT_FALSE(e.changeSrfColor(rgb, 0, 34));
    EXPECT_FALSE(e.changeSrfColor(rgb, 0, 3));
}

TEST(ColourDispatch, Code60DrawsOnceAndPicksTheCurveByHalf)
{
    // The curve is picked by one draw before the loop, and 0.5 itself still belongs to the flower.
    // 0.5000001f rounds to a float just above 0.5 and gives the rose. The totals are 1 + 30 * 10 =
    // 301 draws and 1 + 30 * 9 = 271, so an added or dropped draw shows up in the count.
    for (float first : {0.5f, 0.5000001f}) {
        cSurfaceProcess e;
        Seq q{{first, 0.3f}};
        Srf s(50, 50);
        e.changeSrfColor(s.s, 0, 60);
        // 30 shapes, the inner one never drawn (0.3 <= 0.4): flower 5 + 3 + 1 (alpha) + 1, rose 4 + 3 + 1 + 1.
        EXPECT_EQ(q.drawn(), 1u + 30u * (first <= 0.5f ? 10u : 9u));
    }
}

TEST(ColourDispatch, RowsLongerThanTheWidthAreWalkedByStride)
{
    // A row takes 4 * 5 + 12 = 32 bytes, 8 words, of which the last 3 are padding. The filler word
    // in them shows whether an operation strays past the width or treats the rows as one unbroken
    // run.
    const int W = 5, H = 3, stride = 4 * W + 12;
    std::vector<uint32_t> mem(stride / 4 * H, 0xDEADBEEFu);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            mem[y * stride / 4 + x] = opaque(x, y, 0);
    // Cairo draws straight into mem and does not own it, so the vector has to outlive the surface.
    SurfacePtr s = adopt(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(mem.data()),
                                                             CAIRO_FORMAT_ARGB32, W, H, stride));
    cSurfaceProcess e;
    e.changeSrfColor(s, 0, 49);
    EXPECT_TRUE(e.changeSrfColor(s, 0x00FFFFFF, 2));
    // Taken together, code 49, the colour flip and FastRot leave the columns in place, turn the
    // rows upside down and invert the colour. Word (0, 0) ends up with what was (0, 2, 0) in the
    // bottom row, inverted to (255, 253, 255).
    e.FastRot(s);
    // Our reference to the surface is dropped before the memory is read directly, so the checks
    // look at plain words and not at a surface still in use.
    s.reset();
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(mem[y * stride / 4 + x], opaque(255 - x, 255 - (H - 1 - y), 255));
        for (int x = W; x < stride / 4; ++x)
            EXPECT_EQ(mem[y * stride / 4 + x], 0xDEADBEEFu);
    }
}

// A smoke run over 123 codes and four sizes, from an empty surface to one larger than the grid
// steps. No picture is compared; what must hold is the premultiplied invariant that no colour
// channel exceeds its alpha. Cairo's blending relies on it.
TEST(ColourDispatch, EveryCodeRunsOnEverySize)
{
    cSurfaceProcess e;
    for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {7, 3}, {300, 200}}) {
        for (int code = -2; code <= 120; ++code) {
            Srf s(w, h);
            s.fillWith(
                [](int x, int y) { return argb((x * 37 + y) & 255, (x * 7) & 255, (y * 13) & 255, (x ^ y) & 255); });
            e.changeSrfColor(s.s, code == 58 || code == 61 ? -1 : 80, code);
            // Sampling every seventh row and fifth column keeps the run short: 29 * 60 = 1740
            // pixels at 300 x 200. For the 0 x 0 surface the loops are empty, and the call itself
            // is the test.
            for (int y = 0; y < h; y += 7)
                for (int x = 0; x < w; x += 5) {
                    const uint32_t p = s.pre(x, y);
                    ASSERT_LE(R(p), A(p)) << "code " << code;
                    ASSERT_LE(G(p), A(p)) << "code " << code;
                    ASSERT_LE(B(p), A(p)) << "code " << code;
                }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

TEST(GridOps, InvertRedOnEvenGridPoints)
{
    cSurfaceProcess e;
    Srf s(7, 7, opaque(10, 20, 30));
    ASSERT_TRUE(e.changeSrfColor(s.s, 0, 3));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            // Rows 0, 2 and 4 are hit but the last row, 6, is not, although it is even. Column 6,
            // also the last, is hit. The row walk stops before the bottom edge while the column
            // walk runs up to the right edge.
            const bool grid = y % 2 == 0 && y <= 4 && x % 2 == 0;
            EXPECT_EQ(s.get(x, y), opaque(grid ? 245 : 10, 20, 30)) << x << "," << y;
        }
}

TEST(GridOps, FadeHolesGreyAndShortSurfaces)
{
    cSurfaceProcess e;
    {
        Srf s(3, 11, opaque(100, 0, 0));
        ASSERT_TRUE(e.changeSrfColor(s.s, 0, 9));
        EXPECT_EQ(R(s.get(0, 0)), 100);
        // Row 8 keeps a fifth of its red, 100 down to 20, while row 0 and the last row, 10, keep
        // all of it.
        EXPECT_EQ(R(s.get(0, 8)), 20);
        EXPECT_EQ(R(s.get(0, 10)), 100);
    }
    {
        Srf s(4, 4, opaque(1, 1, 1));
        ASSERT_TRUE(e.changeSrfColor(s.s, 0, 12));
        // Cells start at x = 0 and 3 on row 0; the run at x = 3 is cut to one pixel by the edge.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // A hole is two pixels wide and two high. The one at x = 0 takes columns 0 and 1,
                // column 2 is the gap, and the one at x = 3 has a single column left. Rows 2 and 3
                // stay whole.
                const bool hole = y <= 1 && x != 2;
                EXPECT_EQ(s.get(x, y), hole ? 0u : opaque(1, 1, 1)) << x << "," << y;
            }
    }
    {
        Srf s(1, 1, opaque(32, 20, 10));
        Srf t(4, 4, opaque(32, 20, 10));
        // Code 17 writes the truncated mean, (32 + 20 + 10) / 3 = 20, at a grid point and leaves
        // its right-hand neighbour alone.
        ASSERT_TRUE(e.changeSrfColor(t.s, 0, 17));
        EXPECT_EQ(t.get(0, 0), opaque(20, 20, 20));
        EXPECT_EQ(t.get(1, 0), opaque(32, 20, 10));
        // With two rows there is nothing for code 3 to invert, not even at (0, 0), which it does
        // hit on the 7 x 7 surface. That still counts as success.
        Srf low(5, 2, opaque(9, 9, 9));
        EXPECT_TRUE(e.changeSrfColor(low.s, 0, 3));
        EXPECT_EQ(low.get(0, 0), opaque(9, 9, 9));
    }
}

TEST(GridOps, SquareBlocksAndBufferBounds)
{
    cSurfaceProcess e;
    Srf s(16, 16, opaque(0, 0, 0));
    ASSERT_TRUE(e.changeSrfColor(s.s, int32_t(opaque(51, 102, 153)), 46));
    // The mask carries alpha 255, yet the blocks come out at alpha 31. The block word replaces the
    // opaque black: had it been blended over it, alpha would have stayed 255.
    const uint32_t block = toPremul(argb(31, 51, 102, 153));
    EXPECT_EQ(s.pre(0, 0), block);
    EXPECT_EQ(s.pre(2, 2), block);
    EXPECT_EQ(s.pre(3, 0), opaque(0, 0, 0));
    EXPECT_EQ(s.pre(8, 8), block);

    Seq q{{0.25f, 0.75f}};
    Srf r(14, 14, opaque(0, 0, 0));
    ASSERT_TRUE(e.changeSrfColor(r.s, 0, 44));
    // Three draws serve the whole surface, so the block words are drawn once and reused. That is
    // why the block at (6, 6) repeats the one at (0, 0) word for word.
    EXPECT_EQ(q.drawn(), 3u);
    EXPECT_EQ(r.pre(0, 0), r.pre(6, 6));
    EXPECT_EQ(r.pre(1, 0), r.pre(7, 6));
    EXPECT_EQ(A(r.pre(0, 0)), 16);  // nearest(0.25 * 0x3FFFFFFF) = 0x10000000

    // The fill uses entries up to stepX, the blocks entries up to stepY - 1: both must fit 11 words.
    Srf b(40, 40);
    // The two limits differ by one. stepX = 11 would reach entry 11, the twelfth word, so 10 is
    // its largest value; stepY = 12 would reach the same entry, so 11 still passes, as the last
    // call shows. A step of 0 is refused as well, since a walk with it would never advance.
    EXPECT_FALSE(e.changeSrfColorSpaceSquare(b.s, 0, 45, 11, 2, 1));
    EXPECT_FALSE(e.changeSrfColorSpaceSquare(b.s, 0, 45, 2, 12, 1));
    EXPECT_FALSE(e.changeSrfColorSpaceSquare(b.s, 0, 45, 0, 2, 1));
    EXPECT_FALSE(e.changeSrfColorSpace(b.s, 0, 3, 0, 2));
    EXPECT_TRUE(e.changeSrfColorSpaceSquare(b.s, 0, 45, 2, 11, 0xFF0000FFu));
}

// ---------------------------------------------------------------------------------------------------------

TEST(SurfaceUtilities, MirrorsAndRectangleClear)
{
    cSurfaceProcess e;
    // One row has nothing to swap, an even count pairs up fully, and an odd count has a middle row
    // that stays. With h = 5, row 1 receives the value 3 and row 2 keeps 2.
    for (int h : {1, 4, 5}) {
        Srf s(2, h);
        s.fillWith([](int, int y) { return opaque(y, 0, 0); });
        e.sub_垂直反转(s.s);
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(R(s.get(0, y)), h - 1 - y);
    }
    Srf m(4, 1);
    m.fillWith([](int x, int) { return opaque(x, 0, 0); });
    e.sub_水平反转(m.s);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(R(m.get(x, 0)), 3 - x);

    Srf c(40, 10, opaque(9, 9, 9));
    // The rectangle starts left of the surface and ends at -10 + 50 = 40, so column 39 is the last
    // one covered. Clipping the left side must shorten the width too and not shift the rectangle
    // to the right.
    e.clearSrfAlpha(c.s, -10, 2, 50, 5, 0);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(c.get(39, y), (y >= 2 && y < 7) ? 0u : opaque(9, 9, 9)) << y;
    // Rows 8 to 12 are asked for and cut to 8 and 9. The last argument is the word written, so the
    // routine fills with a colour as well as clearing.
    e.clearSrfAlpha(c.s, 0, 8, 3, 5, opaque(1, 2, 3));
    EXPECT_EQ(c.get(2, 9), opaque(1, 2, 3));
    EXPECT_EQ(c.get(3, 9), opaque(9, 9, 9));
    const auto before = c.words();
    // An empty width, and a rectangle that begins just past the right edge, must both leave the
    // surface untouched.
    e.clearSrfAlpha(c.s, 0, 0, 0, 5, 0);
    e.clearSrfAlpha(c.s, 40, 0, 5, 5, 0);
    EXPECT_EQ(c.words(), before);
}

TEST(SurfaceUtilities, AlphaRulesAndDarken)
{
    cSurfaceProcess e;
    Srf s(2, 1);
    s.set(0, 0, argb(200, 1, 1, 1));
    s.set(1, 0, argb(199, 1, 1, 1));
    // Alpha 200 is the lowest value kept. At 199 the entire word becomes 0, colour included, which
    // keeps it valid as a premultiplied pixel.
    e.sub_清除alpha为0L(s.s);
    EXPECT_EQ(A(s.pre(0, 0)), 200);
    EXPECT_EQ(s.pre(1, 0), 0u);

    Srf d(1, 1, opaque(255, 5, 100));
    e.changeSrfColor23(d.s);
    // The expected values fit a factor of 0.7 with halves going to the even number: 178.5 gives
    // 178, 3.5 gives 4, and 100 gives 70.
    EXPECT_EQ(d.get(0, 0), opaque(178, 4, 70));

    Srf a(1, 1, argb(128, 50, 100, 200));
    e.sub2_SetColorByAlpha(a.s);
    // The straight colour itself is scaled by alpha: 200 * 128 / 255 is about 100. Storing it
    // premultiplied then scales it a second time, hence toPremul on values already reduced.
    EXPECT_EQ(a.pre(0, 0), toPremul(argb(128, 25, 50, 100)));
}

TEST(SurfaceUtilities, DotsAndGradientFrame)
{
    cSurfaceProcess e;
    Srf s(60, 59, opaque(0, 0, 0));
    e.sub_addCircleDot(s.s, 3.0, 0xFFFFFF, 1.0, 30.0, 30.0);
    EXPECT_GT(R(s.get(30, 30)), 200);
    EXPECT_GT(R(s.get(59, 30)), 100);
    EXPECT_EQ(R(s.get(30, 57)), 0);
    SurfacePtr g = e.getGrientRectSrf(100, 80, 10);
    ASSERT_NE(g, nullptr);
    Srf probe(1, 1);
    // Cairo may hold back drawing, so the surface has to be flushed before its rows are read
    // directly.
    g->flush();
    auto px = [g](int x, int y) { return g->scanLine(y)[x]; };
    EXPECT_EQ(px(50, 40), 0u);
    // With a frame width of 10, (10, 10) is the first pixel inside the corner and must be empty,
    // while (95, 5) lies within the frame.
    EXPECT_EQ(px(10, 10), 0u);
    EXPECT_NE(px(95, 5), 0u);
}

// ---------------------------------------------------------------------------------------------------------

struct FilterCase {
    const char* name;
    // A common signature lets one loop run filters with different parameters. The lambdas that do
    // not pass on a filter's own result return true so that they fit the table.
    std::function<bool(cSurfaceProcess&, const SurfacePtr&)> run;
    uint32_t in;
    uint32_t out;
};

TEST(ColourFilters, WorkedPixels)
{
    // Some of the arithmetic: mono compares the mean with 128, so 127, 128, 129 (mean 128) turns
    // white and 127, 128, 128 (mean 127.67) turns black. Aqua doubles 127 to 254 but halves 128 to
    // 64; halves go to the even number, 65.5 to 66 and 64.5 to 64. Night takes the distance from
    // 64, so 0 gives 64 and 255 gives 191.
    const std::vector<FilterCase> cases = {
        {"grey", [](auto& e, auto s) { return e.MakeGrayScale(s, 1); }, opaque(100, 200, 50), opaque(168, 168, 168)},
        {"inverse", [](auto& e, auto s) { return e.MakeImageInverse(s); }, opaque(10, 20, 30), opaque(245, 235, 225)},
        {"mono", [](auto& e, auto s) { return e.Monochrome(s, 128); }, opaque(127, 128, 129), opaque(255, 255, 255)},
        {"mono0", [](auto& e, auto s) { return e.Monochrome(s, 128); }, opaque(127, 128, 128), opaque(0, 0, 0)},
        {"shift", [](auto& e, auto s) { return e.ShiftColors(s, 10, -300, 5); }, opaque(250, 20, 3), opaque(255, 0, 8)},
        {"flame", [](auto& e, auto s) { return e.Flame(s); }, opaque(100, 50, 30), opaque(160, 50, 0)},
        {"freeze1", [](auto& e, auto s) { return e.Freeze(s, false); }, opaque(11, 10, 0), opaque(2, 12, 21)},
        {"brown", [](auto& e, auto s) { return e.Brown(s); }, opaque(10, 200, 100), opaque(78, 30, 9)},
        {"aqua", [](auto& e, auto s) { return e.Aqua(s); }, opaque(127, 128, 131), opaque(254, 64, 66)},
        {"aqua2", [](auto& e, auto s) { return e.Aqua(s); }, opaque(129, 130, 0), opaque(64, 65, 0)},
        {"night", [](auto& e, auto s) { return e.NightShade(s); }, opaque(0, 64, 255), opaque(64, 0, 191)},
        {"purple", [](auto& e, auto s) { return e.PurpleStain(s); }, opaque(100, 200, 50), opaque(250, 150, 255)},
        {"spooky", [](auto& e, auto s) { return e.Spooky(s); }, opaque(100, 200, 50), opaque(100, 200, 125)},
        {"psycho", [](auto& e, auto s) { return e.Psycho(s); }, opaque(0, 0, 0), opaque(115, 71, 221)},
        {"xchg1", [](auto& e, auto s) { return e.ExchangeRGB(s, 1); }, opaque(1, 2, 3), opaque(3, 1, 2)},
        {"xchg2", [](auto& e, auto s) { return e.ExchangeRGB(s, 2); }, opaque(1, 2, 3), opaque(2, 3, 1)},
        {"xchg3", [](auto& e, auto s) { return e.ExchangeRGB(s, 3); }, opaque(1, 2, 3), opaque(3, 2, 1)},
        {"xchg4", [](auto& e, auto s) { return e.ExchangeRGB(s, 4); }, opaque(1, 2, 3), opaque(1, 2, 3)},
        {"filter",
         [](auto& e, auto s) {
             e.FilterOutColors(s, true, false, true);
             return true;
         },
         opaque(1, 2, 3), opaque(1, 0, 3)},
        {"bright",
         [](auto& e, auto s) {
             e.Brightness(s, 30);
             return true;
         },
         opaque(1, 230, 3), opaque(31, 255, 33)},
        // Soft edges: the negative of a half-transparent white is a half-transparent black.
        {"inverse soft", [](auto& e, auto s) { return e.MakeImageInverse(s); }, argb(128, 255, 255, 255),
         argb(128, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps anything one filter leaves in it away from the next.
        cSurfaceProcess e;
        Srf s(1, 1, c.in);
        EXPECT_TRUE(c.run(e, s.s)) << c.name;
        EXPECT_EQ(s.pre(0, 0), toPremul(c.out)) << c.name << std::hex << " got " << s.get(0, 0);
    }
}

TEST(ColourFilters, TransparentPixelsAndRefusals)
{
    cSurfaceProcess e;
    Srf s(3, 3, 0);
    // An unknown grey formula is refused, whereas the calls below succeed on a transparent surface
    // without giving it any colour.
    EXPECT_FALSE(e.MakeGrayScale(s.s, -1));
    EXPECT_TRUE(e.Monochrome(s.s, 0));
    EXPECT_TRUE(e.Flame(s.s));
    EXPECT_TRUE(e.ExchangeRGB(s.s, 1));
    e.sub_颜色纠正(s.s);
    for (uint32_t w : s.words())
        EXPECT_EQ(w, 0u);
    // After black and white, the negative still covers every pixel (it used to stop at the first soft one).
    Srf soft(2, 1);
    soft.set(0, 0, argb(100, 200, 200, 200));
    soft.set(1, 0, opaque(200, 200, 200));
    // The threshold must look at the straight colour. 200 is above 128, so the soft pixel turns
    // white, stored as 100 in each channel at alpha 100, and its negative is 100 - 100 = 0. The
    // stored value, about 78, would have fallen below the threshold and given the opposite result.
    e.Monochrome(soft.s, 128);
    EXPECT_TRUE(e.MakeImageInverse(soft.s));
    EXPECT_EQ(soft.pre(0, 0), argb(100, 0, 0, 0));
    EXPECT_EQ(soft.pre(1, 0), opaque(0, 0, 0));
}

TEST(ColourFilters, NegativeOfStoredWordsOfEveryKind)
{
    // Stored words as they come (a colour above its alpha, colour under alpha 0 included), each at every column
    // of a row long enough to be worked on several words at a time with a rest at its end: the same word gives the
    // same negative wherever it stands.
    const struct {
        // The negative is alpha minus the stored channel, held at 0: in 0x80402010 the channels
        // become 80 - 40, 80 - 20 and 80 - 10 in hex, and FF under alpha 80 becomes 0. A word with
        // alpha 0 is passed through unchanged, colour bits and all.
        uint32_t stored, negative;
    } cases[] = {
        {0xFF000000u, 0xFFFFFFFFu}, {0xFF12AB00u, 0xFFED54FFu}, {0x80402010u, 0x80406070u},
        {0x80FF1080u, 0x80007000u}, {0x10203040u, 0x10000000u}, {0x01000001u, 0x01010100u},
        {0x00123456u, 0x00123456u}, {0x00000000u, 0x00000000u},
    };
    cSurfaceProcess e;
    const int w = 21;
    for (const auto& c : cases)
        for (int at = 0; at < w; ++at) {
            Srf s(w, 1);
            for (int x = 0; x < w; ++x)
                *s.raw(x, 0) = x == at ? c.stored : 0xFF102030u;
            // The words were written behind cairo's back, without premultiplying them, so cairo
            // must be told that its view of the pixels is out of date.
            s.s->markDirty();
            ASSERT_TRUE(e.MakeImageInverse(s.s));
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(s.pre(x, 0), x == at ? c.negative : 0xFFEFDFCFu) << std::hex << c.stored << " " << at;
        }
}

TEST(ColourFilters, PerPixelRulesGiveEachWordWhatItGivesAlone)
{
    // A row of opaque words with translucent and transparent ones among them, in pieces a pass works on at once
    // and across their edges: every word comes out as it does in a picture of that word alone, for rules that keep
    // alpha, lower it (the mask's alpha below 255) or leave transparent pixels alone (black and white). The row
    // ends in opaque pieces after translucent ones.
    const int w = 200;
    auto stored = [](int x) -> uint32_t {
        // Columns 63 and 64 sit on either side of a multiple of 64, and 129 lies just after
        // another one, so odd words fall at both ends of such pieces.
        if (x == 63 || x == 64 || x == 129)
            return 0x80402010u;
        if (x == 100)
            return 0x00000000u;
        // The largest product, 199 * 0x010305, still fits in 24 bits, so the pattern never spills
        // into the alpha byte.
        return 0xFF000000u | uint32_t(x * 0x010305u);
    };
    const struct {
        const char* name;
        int32_t mask, code;
    } cases[] = {{"and", int32_t(0xFF80FF40u), 1}, {"and lowering alpha", 0x7FF0F0F0, 1}, {"xor", 0x00FF00FF, 2},
                 {"black and white", 0, 64}};
    cSurfaceProcess e;
    for (const auto& c : cases) {
        Srf row(w, 1);
        for (int x = 0; x < w; ++x)
            *row.raw(x, 0) = stored(x);
        row.s->markDirty();
        e.changeSrfColor(row.s, c.mask, c.code);
        for (int x = 0; x < w; ++x) {
            // The reference result comes from the same rule on a 1 x 1 surface, where there are no
            // neighbours to affect it. Agreement shows that position does not matter; whether the
            // rule is right is checked by the worked pixels elsewhere.
            Srf alone(1, 1);
            *alone.raw(0, 0) = stored(x);
            alone.s->markDirty();
            e.changeSrfColor(alone.s, c.mask, c.code);
            ASSERT_EQ(row.pre(x, 0), alone.pre(0, 0)) << c.name << " " << x;
        }
    }
}

TEST(ColourFilters, HistogramEqualisationCountsTransparentPixels)
{
    cSurfaceProcess e;
    Srf s(2, 1);
    s.set(0, 0, opaque(100, 100, 100));
    s.set(1, 0, opaque(200, 200, 200));
    e.sub_颜色纠正(s.s);
    EXPECT_EQ(s.get(0, 0), opaque(128, 128, 128));  // cum(100) = 0.5 -> 127.5 -> 128
    EXPECT_EQ(s.get(1, 0), opaque(255, 255, 255));
    // The two transparent pixels count as value 0, so three of four pixels lie at or below 100,
    // which gives the 0.75 used below. Leaving them out would give 0.5 and 128, as in the first
    // picture.
    Srf t(4, 1, 0);
    t.set(0, 0, opaque(100, 100, 100));
    t.set(1, 0, opaque(200, 200, 200));
    e.sub_颜色纠正(t.s);
    EXPECT_EQ(t.get(0, 0), opaque(191, 191, 191));  // 0.75 * 255 = 191.25
}
}  // namespace

namespace {
TEST(ColourDispatch, Code61LaysAFadedColourOverThePicture)
{
    cSurfaceProcess e;
    Seq q{{10.0f / 31.0f}};  // fade pattern nearest(31 r + 1) = 11: opaque in the middle column, clear at the sides
    Srf s(101, 20, opaque(0, 0, 0));
    // The colour argument of code 61 has red in its low byte: 0x0000FF paints red. The masks of
    // the inline rules have red in bits 16 to 23 instead, so the two must not be mixed up.
    EXPECT_FALSE(e.changeSrfColor(s.s, 0x0000FF, 61));  // codes 48 and above report false after running
    EXPECT_EQ(s.get(50, 10), opaque(204, 0, 0));        // red at 0.8 over black
    EXPECT_EQ(s.get(50, 0), opaque(204, 0, 0));
    EXPECT_EQ(s.get(0, 10), opaque(0, 0, 0));
    EXPECT_EQ(s.get(100, 19), opaque(0, 0, 0));
    EXPECT_EQ(q.drawn(), 1u);  // the pattern only: the colour was given
}
}  // namespace

namespace {
TEST(ColourFilters, GreyFormulasRoundTheExactWeightedSum)
{
    cSurfaceProcess e;
    for (int formula : {0, 1, 2, 3, 6, 8}) {
        float wR, wG, wB;
        ModParsers::channelWeights(formula, wR, wG, wB);
        Srf s(256, 16);
        s.fillWith([](int x, int y) { return opaque(x, (x * 7 + y * 31) & 255, (x * 13 + y * 5) & 255); });
        std::vector<uint32_t> in;
        // The input is read back before the conversion, because MakeGrayScale overwrites the
        // surface. Rows are appended in order, so entry i belongs to column i % 256 and row i /
        // 256.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 256; ++x)
                in.push_back(s.get(x, y));
        ASSERT_TRUE(e.MakeGrayScale(s.s, formula));
        for (int i = 0; i < 256 * 16; ++i) {
            const double v = double(G(in[i])) * wG + double(B(in[i])) * wB + double(R(in[i])) * wR;
            // nearbyint sends halves to the even number in the default rounding mode, and the
            // engine has to agree with that on all 4096 pixels. The cap at 255 covers a sum that
            // would round higher.
            const int g = std::min(255, int(std::nearbyint(v)));
            ASSERT_EQ(s.get(i % 256, i / 256), opaque(g, g, g)) << formula << " " << i;
        }
    }
}
}  // namespace
