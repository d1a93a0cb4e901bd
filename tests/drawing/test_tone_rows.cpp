// The per-pixel tone rules against the rules written out plainly: every stored word read straight by the division
// of the conversion tables, the rule in doubles as it is stated, premultiplied again. The pictures hold every pair
// of alpha and colour byte in each channel, with opaque and translucent pixels side by side in every row, so the
// vector loops' conversions, their groups of opaque pixels and their ends of rows all meet the plain formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "SurfaceFixture.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;

namespace {

// 259 x 256 stored words: alpha (x + y) mod 256, red y, green and blue mixing both; three columns more than 256, so
// rows end inside a group of sixteen. Row y, column x < 256 holds red y under every alpha.
void paintEveryPair(Srf& s)
{
    s.s->flush();
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            const uint32_t a = uint32_t(x + y) & 255, r = uint32_t(y), g = uint32_t(x * 7 + y) & 255,
                           b = uint32_t(255 - y) ^ (uint32_t(x) & 15);
            *s.raw(x, y) = (a << 24) | (r << 16) | (g << 8) | b;
        }
    s.s->markDirty();
}

// A rule of straight colours at column x and row y; false clears the pixel (alpha too).
using Rule = std::function<bool(int& r, int& g, int& b, int x, int y)>;

// The stored words a rule of straight colours leaves: pixels of alpha 0 kept when skipTransparent, else cleared.
std::vector<uint32_t> expected(const std::vector<uint32_t>& before, int W, bool skipTransparent, const Rule& rule)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < before.size(); ++i) {
        const uint32_t w = before[i];
        if ((w >> 24) == 0) {
            out.push_back(skipTransparent ? w : 0u);
            continue;
        }
        const uint32_t s = coffrel::spx::toStraight(w);
        int r = (s >> 16) & 255, g = (s >> 8) & 255, b = s & 255;
        if (!rule(r, g, b, int(i % size_t(W)), int(i / size_t(W)))) {
            out.push_back(0);
            continue;
        }
        out.push_back(
            coffrel::spx::toPremul((s & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b)));
    }
    return out;
}

int clampByte(double v)
{
    return int(std::clamp(v, 0.0, 255.0));
}

struct Case {
    const char* name;
    std::function<void(cSurfaceProcess&, const SurfacePtr&)> run;
    bool skipTransparent;
    Rule rule;
};

TEST(ToneRules, EveryAlphaAndColourAsTheRuleStates)
{
    const double f18 = double(1.8f);
    auto half = [](int s) { return int(std::nearbyint(s / 2.0)); };
    auto at2 = [](int t, int v) { return clampByte(std::nearbyint(std::abs(2.0 * std::atan(double(t)) * v))); };
    const Case cases[] = {
        {"shift colours", [](auto& e, auto s) { e.ShiftColors(s, 40, -70, 0); }, true,
         [](int& r, int& g, int& b, int, int) {
             r = std::min(255, r + 40), g = std::max(0, g - 70), b = b;
             return true;
         }},
        {"add a colour (no alpha test)", [](auto& e, auto s) { e.changeSrfColor(s, int32_t(0xFF80FF40u), 28); }, false,
         [](int& r, int& g, int& b, int, int) {
             r = std::min(255, r + 0x80), g = 255, b = std::min(255, b + 0x40);
             return true;
         }},
        {"freeze", [](auto& e, auto s) { e.Freeze(s, true); }, true,
         [f18](int& r, int& g, int& b, int, int) {
             r = clampByte(std::nearbyint(std::abs(r - g - b) * f18));
             g = clampByte(std::nearbyint(std::abs(g - r - b) * f18));
             b = clampByte(std::nearbyint(std::abs(b - g - r) * f18));
             return true;
         }},
        {"psycho", [](auto& e, auto s) { e.Psycho(s); }, true,
         [](int& r, int& g, int& b, int, int) {
             r = clampByte(std::nearbyint(std::abs(r - g - b + 96) * 1.2));
             g = clampByte(std::nearbyint(std::abs(g - b - r + 64) * 1.4));
             b = clampByte(std::nearbyint(std::abs(b - g - r + 48) * 1.6));
             return true;
         }},
        {"purple stain", [](auto& e, auto s) { e.PurpleStain(s); }, true,
         [](int& r, int& g, int& b, int, int) {
             r = std::min(255, r / 2 + g);
             g = std::min(255, g / 2 + b);
             b = std::min(255, b / 2 + r);
             return true;
         }},
        {"effect 0", [](auto& e, auto s) { e.Effect0(s, 0); }, true,
         [&](int& r, int& g, int& b, int, int) {
             const int t = half(r + g);
             r = g = t, b = at2(t, b);
             return true;
         }},
        {"effect 4", [](auto& e, auto s) { e.Effect0(s, 4); }, true,
         [&](int& r, int& g, int& b, int, int) {
             const int t = half(g + b);
             r = at2(t, r), g = b = t;
             return true;
         }},
        {"effect 5", [](auto& e, auto s) { e.Effect0(s, 5); }, true,
         [&](int& r, int& g, int& b, int, int) {
             const int t = half(r + b);
             g = at2(t, g), r = b = t;
             return true;
         }},
        {"unreal", [](auto& e, auto s) { e.UnReal(s); }, true,
         [](int& r, int& g, int& b, int, int) {
             auto f = [](int n, int d) {
                 return int(std::nearbyint(std::abs(std::sin(std::atan(double(n) / d)) * 125.0 + 20.0)));
             };
             if (b != 0)
                 r = f(g, b), g = f(r, b);
             if (g != 0)
                 b = f(r, g);
             return true;
         }},
        {"effect 6", [](auto& e, auto s) { e.Effect0(s, 6); }, true,
         [](int& r, int& g, int& b, int, int) {
             auto f = [](int v) { return clampByte(std::abs(std::nearbyint(v * std::sin(double(v))))); };
             r = f(r), g = f(g), b = f(b);
             return true;
         }},
        {"effect 7", [](auto& e, auto s) { e.Effect0(s, 7); }, true,
         [](int& r, int& g, int& b, int, int) {
             const int m = int(std::nearbyint((r + g + b) / 12.0));
             b = g + m + 1, r = b + m + 1, g = r + m + 1;
             r = std::min(r, 255), g = std::min(g, 255), b = std::min(b, 255);
             return true;
         }},
        {"charcoal", [](auto& e, auto s) { e.Charcoal(s); }, true,
         [](int& R, int& G, int& B, int, int) {
             auto d = [](double x) { return int(std::nearbyint(x / 256.0)); };
             const int r1 = d(std::abs(R * (R + 2 * G - B))), g1 = d(std::abs(r1 * (r1 + 2 * B - G))),
                       b1 = d(std::abs(g1 * (r1 + 2 * B - g1)));
             const int cr = std::min(r1, 255), cg = std::min(g1, 255), cb = std::min(b1, 255);
             R = int(std::nearbyint((cr + cg + cb) / 3.0)), G = cg, B = cb;
             return true;
         }},
        {"grey (no alpha test)", [](auto& e, auto s) { e.changeSrfColor(s, 0, 34); }, false,
         [](int& r, int& g, int& b, int, int) {
             r = g = b = int(std::nearbyint((b + g + r) / 3.0));
             return true;
         }},
        {"vivid colours kept", [](auto& e, auto s) { e.changeSrfColor(s, 0, 43); }, false,
         [](int& r, int& g, int& b, int, int) {
             auto mid = [](int d) { return d >= 12 && d <= 190; };
             return (b + g + r) / 3 >= 80 && r >= 40 && g >= 40 && b >= 40 &&
                    (mid(std::abs(r - g)) || mid(std::abs(g - b)) || mid(std::abs(r - b)));
         }},
        {"ordered dither", [](auto& e, auto s) { e.OrderedDither(s); }, true,
         [](int& r, int& g, int& b, int x, int y) {
             static const int T[4][4] = {{1, 13, 4, 16}, {9, 5, 12, 8}, {3, 15, 2, 14}, {11, 7, 10, 6}};
             r = g = b = (r + g + b) / 48 + 1 < T[y % 4][x % 4] ? 0 : 255;
             return true;
         }},
    };
    for (const Case& c : cases) {
        Srf s(259, 256);
        paintEveryPair(s);
        const auto want = expected(s.words(), s.w(), c.skipTransparent, c.rule);
        cSurfaceProcess engine;
        c.run(engine, s.s);
        const auto got = s.words();
        ASSERT_EQ(got.size(), want.size());
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i] && wrong++ == 0)
                first = i;
        EXPECT_EQ(wrong, 0u) << c.name << ": first at x " << first % 259 << ", y " << first / 259 << std::hex
                             << ", got " << got[first] << ", want " << want[first];
    }
}

}  // namespace

namespace {
// The translucent cross (41), which lowers alpha too: inside the middle columns or rows (both comparisons strict,
// in doubles) alpha becomes nearest(0.9 A) and red nearest(0.6 R), halves to even (A = 245 gives 220).
TEST(ToneRules, TheCrossAsTheRuleStates)
{
    Srf s(259, 256);
    paintEveryPair(s);
    const auto before = s.words();
    cSurfaceProcess engine;
    ASSERT_TRUE(engine.changeSrfColor(s.s, 0, 41));
    const auto got = s.words();
    const double W = s.w(), H = s.h();
    size_t wrong = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const int x = int(i % 259), y = int(i / 259);
        uint32_t want = before[i];
        if ((0.3 * W < x && x < 0.7 * W) || (0.3 * H < y && y < 0.7 * H)) {
            const uint32_t v = coffrel::spx::toStraight(before[i]);
            const uint32_t a = uint32_t(std::nearbyint((v >> 24) * 0.9)),
                           r = uint32_t(std::nearbyint(((v >> 16) & 255) * 0.6));
            want = coffrel::spx::toPremul((a << 24) | (r << 16) | (v & 0xFFFFu));
        } else if ((want >> 24) != 255) {
            want = coffrel::spx::toPremul(coffrel::spx::toStraight(want));
        }
        wrong += got[i] != want;
    }
    EXPECT_EQ(wrong, 0u);
}
}  // namespace
