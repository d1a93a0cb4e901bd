// Pattern fades and the designed colour transform of the pixel engine.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "SurfaceFixture.h"
#include "drawing/BorderFades.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;

namespace {
using Factor = std::optional<double>;  // nullopt: the pattern divides by zero there

// The factors written out again from their definitions, one at a time. W x H is the picture, (x, y) the pixel.
Factor expected(int m, double x, double y, double W, double H)
{
    const double D = std::hypot(W, H);
    const double u = (W - 1) - 2 * x, v = (H - 1) - 2 * y;
    const double mx = std::nearbyint((W - 1) / 2 - x), my = std::nearbyint((H - 1) / 2 - y);
    const double ax = (W - 1) / 2 - x, ay = (H - 1) / 2 - y;
    auto S = [](double t) { return std::fabs(std::sin(t)); };
    auto lim = [](double t) { return t < 1 ? t : 1.0; };
    auto div = [](double a, double b) -> Factor {
        if (b == 0)
            return std::nullopt;
        return a / b;
    };
    switch (m) {
        case 1:
            return 1 - 0.6 * std::hypot(u, v) / D;
        case 2:
            return x == 0 ? 0.44 : 1.1 * S(y / x);
        case 3:
            return y == 0 ? 0.44 : 1.1 * S(x / y);
        case 4:
            return x == 0 ? 0.4 : std::fabs(std::cos(y / x));
        case 5:
            return 1 - lim(y == 0 ? 0.1 : 1.3 * std::fabs(0.76 - std::atan(x / y)));
        case 6:
            return 1 - lim(x == 0 ? 0.1 : 1.3 * std::fabs(0.76 - std::atan(y / x)));
        case 7:
            return lim(std::hypot(x, y) / D);
        case 8:
            return lim(std::hypot(x, v) / D);
        case 9:
            if (auto q = div(std::fabs(u) + std::fabs(v), (W - 1) + (H - 1)))
                return 1 - *q;
            return {};
        case 10:
            if (auto q = div(std::fabs(u) * std::fabs(v), (W - 1) * (H - 1)))
                return 1 - *q;
            return {};
        case 11:
            if (auto q = div(std::fabs(u), W - 1))
                return 1 - *q;
            return {};
        case 12: {
            auto a = div(std::fabs(u), W - 1), b = div(std::fabs(v), H - 1);
            if (!a || !b)
                return {};
            return 1 - (*a + *b) / 2;
        }
        case 13:
            return lim(1.2 * S(x * y / 100));
        case 14:
            return S((x + y) / 130);
        case 15:
            return S(u * v / 150);
        case 16:
            return 1 - S(1.57 * std::hypot(u, v) / D);
        case 17:
            if (auto q = div(ax * ax * ay, W - 1))
                return S(*q);
            return {};
        case 18:
            if (auto q = div(ax * ax + ay, W - 1))
                return S(*q);
            return {};
        case 19:
            if (auto q = div(ay * ay + ax, H - 1))
                return S(*q);
            return {};
        case 20:
            if (auto q = div(u * u + v * v, (W - 1) * (H - 1)))
                return 1 - 0.6 * S(*q);
            return {};
        case 21:
            if (auto q = div(mx * mx + my * my, (W - 1) + (H - 1)))
                return 1 - 0.7 * S(*q);
            return {};
        case 22:
            return 1 - 0.6 * S((mx * mx + my * my) / ((x + 1) * (y + 1)));
        case 23:
            if (auto q = div(mx + my * my, (x + 1) * (H - 1)))
                return 1 - 0.8 * S(*q);
            return {};
        case 24:
            return 1 - 0.6 * S((mx + my) / (y + 1));
        case 25:
            return lim(std::fabs(std::sin(mx) + std::sin(my)));
        case 26:
            return lim(0.7 * (S(0.4 * mx) + S(0.4 * my)));
        case 27:
            return lim(0.7 * (S(mx * mx) + S(my * my)));
        case 28:
            return 1 - lim(0.4 * std::fabs(std::sin(mx * mx) + std::sin(my * my)));
        case 29:
            return 1 - 0.5 * S(mx * my);
        case 30:
            return S(mx * my / (y + 1));
        case 31:
            return 1.2 * S(mx * my / (x + 1));
        case 32:
            return my == 0 ? 0.7 : S(mx * mx / my);
        default:
            return 1.0;
    }
}

TEST(PatternFades, FactorsFollowTheirFormulasAtChosenPixels)
{
    // Odd and even sizes: the first has a centre row and column, the second rounds (W-1)/2 - x half to even.
    struct Size {
        int W, H;
        std::vector<std::pair<int, int>> px;
    } sizes[] = {
        {101, 61, {{0, 0}, {0, 7}, {9, 0}, {50, 30}, {50, 12}, {17, 43}, {100, 60}, {3, 30}}},
        {100, 60, {{0, 0}, {49, 29}, {48, 30}, {50, 31}, {51, 28}, {99, 59}, {0, 29}, {73, 0}}},
    };
    for (const Size& s : sizes)
        for (int m = 0; m <= 33; ++m)
            for (auto [x, y] : s.px) {
                double f = -7;
                Factor want = expected(m, x, y, s.W, s.H);
                ASSERT_TRUE(want) << m;
                ASSERT_TRUE(coffrel::fades::patternFactor(m, x, y, s.W, s.H, f)) << m;
                EXPECT_NEAR(f, *want, 1e-12) << "method " << m << " at " << x << "," << y << " of " << s.W;
            }
    // The special cases at a zero divisor are taken, not computed.
    double f = 0;
    for (auto [m, x, y, want] : {std::tuple{2, 0, 5, 0.44},
                                 {3, 5, 0, 0.44},
                                 {4, 0, 5, 0.4},
                                 {5, 5, 0, 0.9},
                                 {6, 0, 5, 0.9},
                                 {32, 7, 30, 0.7}}) {
        ASSERT_TRUE(coffrel::fades::patternFactor(m, x, y, 101, 61, f));
        EXPECT_DOUBLE_EQ(f, want) << m;
    }
}

TEST(PatternFades, EveryPixelIsScaledByItsFactor)
{
    cSurfaceProcess e;
    const int W = 13, H = 9;
    for (int m = 0; m <= 33; ++m) {
        Srf s(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                *s.raw(x, y) = 0xC8C8C8C8u;  // premultiplied, every byte 200: factors up to 1.2 stay in range
        s.s->markDirty();
        ASSERT_TRUE(e.picBorderAreaHideOutXY(s.s, int16_t(m))) << m;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t b = uint32_t(std::nearbyint(200 * *expected(m, x, y, W, H)));
                ASSERT_EQ(s.pre(x, y), b * 0x01010101u) << "method " << m << " at " << x << "," << y;
            }
    }
}

// The pattern rows work out each method's factors their own way (half a row mirrored, column and row terms, one
// sine a diagonal) and scale whole rows at once: every pixel must get exactly scalePixel of patternFactor, on
// pictures of odd and even sides large enough for big sine arguments, with bytes that pass 255 (factors above 1)
// and colour above alpha (kept capped).
TEST(PatternFades, RowsMatchTheFactorPixelByPixel)
{
    for (auto [W, H] : {std::pair{161, 90}, {160, 91}})
        for (int m = 1; m <= 32; ++m) {
            Srf s(W, H);
            std::vector<uint32_t> want;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t a = 120 + (x * 7 + y) % 136;
                    uint32_t px = (a << 24) | (((x * 5) % (a + 1)) << 16) | (((y * 3) % (a + 1)) << 8) | ((x ^ y) % (a + 1));
                    if ((x + 3 * y) % 97 == 0)
                        px = 0x40FFA0C0u;  // colour above alpha
                    *s.raw(x, y) = px;
                    double f = 1;
                    ASSERT_TRUE(coffrel::fades::patternFactor(m, x, y, W, H, f));
                    want.push_back(coffrel::fades::scalePixel(px, f));
                }
            s.s->markDirty();
            ASSERT_TRUE(coffrel::fades::picBorderAreaHideOutXY(s.s, int16_t(m)));
            const std::vector<uint32_t> got = s.words();
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "method " << m << " on " << W << "x" << H << " at " << i % W << ","
                                           << i / W;
        }
}

TEST(PatternFades, Method11FadesColumnsTowardsBothSides)
{
    cSurfaceProcess e;
    Srf s(101, 3, opaque(40, 80, 120));
    ASSERT_TRUE(e.picBorderAreaHideOutXY(s.s, 11));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(s.pre(0, y), 0u);
        EXPECT_EQ(s.pre(100, y), 0u);
        EXPECT_EQ(s.get(50, y), opaque(40, 80, 120));
        EXPECT_EQ(s.pre(25, y), argb(128, 20, 40, 60));  // factor 0.5: half as opaque, colour kept
    }
}

TEST(PatternFades, ZeroDivisorsOnOnePixelSidesEndWithFalseUntouched)
{
    cSurfaceProcess e;
    struct Case {
        int m, W, H;
        bool ok;
    } cases[] = {
        {11, 1, 5, false}, {12, 5, 1, false}, {10, 1, 5, false}, {17, 1, 4, false}, {18, 1, 4, false},
        {19, 4, 1, false}, {20, 3, 1, false}, {23, 4, 1, false}, {9, 1, 1, false},  {21, 1, 1, false},
        {9, 1, 5, true},   {21, 5, 1, true},  {1, 1, 1, true},   {32, 1, 1, true},  {11, 2, 1, true},
    };
    for (const Case& c : cases) {
        Srf s(c.W, c.H, argb(200, 100, 100, 100));
        const auto before = s.words();
        EXPECT_EQ(e.picBorderAreaHideOutXY(s.s, int16_t(c.m)), c.ok) << c.m << " " << c.W << "x" << c.H;
        if (!c.ok) {
            EXPECT_EQ(s.words(), before) << c.m;
        }
        for (uint32_t w : s.words())
            for (int k = 0; k < 24; k += 8)
                EXPECT_LE((w >> k) & 255, w >> 24) << c.m;  // still a valid premultiplied pixel
    }
}

TEST(PatternFades, EngineBandsCrossAtTheCorners)
{
    cSurfaceProcess e;
    Srf s(100, 100, argb(200, 255, 255, 255));  // stored as 200 in every byte
    ASSERT_TRUE(e.picBorderAreaHideOutA(s.s, 10, 10));
    for (auto [x, y] : {std::pair{0, 50}, {99, 50}, {50, 0}, {50, 99}})
        EXPECT_EQ(s.pre(x, y), 0u) << x << "," << y;
    EXPECT_EQ(s.pre(5, 50), 0x64646464u);  // one band: 0.5
    EXPECT_EQ(s.pre(5, 5), 0x32323232u);   // both bands: 0.5 * 0.5
    for (auto [x, y] : {std::pair{10, 10}, {89, 89}, {50, 50}, {10, 89}})
        EXPECT_EQ(s.pre(x, y), 0xC8C8C8C8u) << x << "," << y;
    EXPECT_FALSE(e.picBorderAreaHideOutY(s.s, 80, 2));  // a side width of 0.8 refuses even where it is not drawn
    EXPECT_FALSE(e.picBorderAreaHideOutXY(SurfacePtr(), 1));
}

TEST(DesignedTransform, RandomColourAndPatternAreDrawnOnlyWhenAsked)
{
    const float method11 = 10.0f / 31.0f;  // nearest(31 r + 1) = 11
    {
        cSurfaceProcess e;
        Seq q{{0.5f, 0.0f, 1.0f / 255.0f * 200.0f, method11}};  // red 128, green 0, blue 200, then the method
        Srf s(101, 4, opaque(0, 0, 0));
        e.changeSrfColor(s.s, -1, 61);
        EXPECT_EQ(q.drawn(), 4u);
        const uint32_t c = s.get(50, 1);
        EXPECT_NEAR(R(c), 102, 1);
        EXPECT_EQ(G(c), 0);
        EXPECT_NEAR(B(c), 160, 1);
        EXPECT_EQ(s.get(0, 1), opaque(0, 0, 0));
    }
    {
        cSurfaceProcess e;
        Seq q{{0.9f}};
        Srf s(10, 10, opaque(0, 0, 0));
        e.sub_authorDesignedTransform(s.s, 0x00FF00, 32);  // colour and method given: nothing drawn at random
        EXPECT_EQ(q.drawn(), 0u);
        EXPECT_GT(G(s.get(5, 5)), 0);
    }
}

TEST(DesignedTransform, RandomMethodsCoverTheWholeRange)
{
    // nearest(31 r + 1): r = 0 gives 1 and r just below 1 gives 32; both ends are patterns, not a no-op.
    for (float r : {0.0f, 0.999f}) {
        cSurfaceProcess e;
        Seq q{{r}};
        Srf s(9, 9, opaque(255, 255, 255));
        e.sub_authorDesignedTransform(s.s, 0x000000, 0);
        EXPECT_LT(R(s.get(4, 4)), 255) << r;  // black laid over white somewhere
    }
}
}  // namespace
