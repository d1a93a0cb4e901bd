// The designed transform's one-pass overlay against the three steps it stands for: a plane of the colour painted
// by cairo, faded by the border-fade pattern (the library's sin, cos and atan), painted over the picture by cairo
// at 0.8. Every byte must come out the same, for every pattern, on opaque and translucent pictures of several
// sizes, in bands and on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "SurfaceFixture.h"
#include "drawing/BorderFades.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/PatternOverlay.h"

using namespace fx;
namespace fades = coffrel::fades;

namespace {

// Premultiplied words stored as they are; translucent pictures run through every alpha.
void paintPicture(Srf& s, bool translucent)
{
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            const uint32_t a = translucent ? uint32_t(x * 7 + y * 3) % 256 : 255u;
            const uint32_t r = (x * 37 + y * 11) & 255, g = (x * 5 + y * 23) & 255, b = ((x ^ y) * 13) & 255;
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            *s.raw(x, y) = (a << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b);
        }
    s.s->markDirty();
}

// The three steps, whole-surface, through cairo and the pattern fade.
std::vector<uint32_t> threeSteps(const Srf& picture, int32_t clr, int mth)
{
    const int W = picture.w(), H = picture.h();
    Srf out(W, H);
    std::memcpy(out.s->data(), picture.s->data(), size_t(picture.s->stride()) * size_t(H));
    out.s->markDirty();
    Srf plane(W, H, 0);
    {
        ContextPtr c = plane.s->createContext();
        c->setSourceColor(clr, 1.0);
        c->paint();
    }
    fades::picBorderAreaHideOutXY(plane.s, int16_t(mth));
    {
        ContextPtr c = out.s->createContext();
        c->drawSurface(plane.s, 0, 0, 0, 0, 2, 0.8, false);
    }
    return out.words();
}

std::vector<uint32_t> engineResult(const Srf& picture, int32_t clr, int mth, int threads)
{
    Srf s(picture.w(), picture.h());
    std::memcpy(s.s->data(), picture.s->data(), size_t(picture.s->stride()) * size_t(picture.h()));
    s.s->markDirty();
    cSurfaceProcess::setBandThreads(threads);
    cSurfaceProcess e;
    e.sub_authorDesignedTransform(s.s, clr, int16_t(mth));
    cSurfaceProcess::setBandThreads(0);
    return s.words();
}

// Where two pictures first differ, for the failure message.
std::string firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int W)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            char t[96];
            std::snprintf(t, sizeof t, "(%d, %d): %08x instead of %08x", int(i % size_t(W)), int(i / size_t(W)), a[i],
                          b[i]);
            return t;
        }
    return "";
}

TEST(PatternOverlay, EveryPatternGivesTheThreeStepsBytes)
{
    struct Size {
        int w, h;
    };
    // Odd and even sides (a centre on a pixel or between two), a few rows of many bands, one pixel wide or high
    // (the patterns dividing by W - 1 or H - 1 cannot be drawn there).
    const Size sizes[] = {{131, 97}, {64, 90}, {257, 9}, {1, 7}, {6, 1}, {2, 2}};
    // The bench's colour; one whose bytes pass 255 under the factors above 1 (patterns 2, 3, 31); one dark.
    const int32_t colours[] = {0x3366CC, 0xF0FAFE, 0x030201};
    for (const Size& z : sizes)
        for (bool translucent : {false, true}) {
            Srf picture(z.w, z.h);
            paintPicture(picture, translucent);
            for (int32_t clr : colours)
                for (int mth = 1; mth <= 32; ++mth) {
                    const std::vector<uint32_t> want = threeSteps(picture, clr, mth);
                    for (int threads : {1, 0}) {
                        const std::vector<uint32_t> got = engineResult(picture, clr, mth, threads);
                        ASSERT_EQ(got, want) << "pattern " << mth << ", " << z.w << " x " << z.h
                                             << (translucent ? " translucent" : " opaque") << ", colour " << std::hex
                                             << clr << std::dec << ", threads " << threads << ": "
                                             << firstDifference(got, want, z.w);
                    }
                }
        }
}

TEST(PatternOverlay, LargerPicturesOfThePolynomialPatterns)
{
    // Arguments of the sines in the tens of thousands (products of distances from the centre).
    Srf picture(360, 270);
    paintPicture(picture, true);
    for (int mth = 1; mth <= 32; ++mth) {
        if (!fades::patternNearFactors(mth))
            continue;
        const std::vector<uint32_t> got = engineResult(picture, 0x3366CC, mth, 0);
        ASSERT_EQ(got, threeSteps(picture, 0x3366CC, mth)) << "pattern " << mth;
    }
}

TEST(PatternOverlay, PixelsSentTheExactWayGetTheSameBytes)
{
    // A margin of half a byte sends every pixel the library's way; the default sends almost none. Both must give
    // the three steps' bytes.
    Srf picture(77, 41);
    paintPicture(picture, true);
    fades::OverlayPaint paint;
    ASSERT_TRUE(fades::overlayPaintOf(0x3366CC, 0.8, paint));
    for (int mth = 1; mth <= 32; ++mth) {
        const std::vector<uint32_t> want = threeSteps(picture, 0x3366CC, mth);
        for (double margin : {0.5, fades::kNearMargin}) {
            Srf s(77, 41);
            std::memcpy(s.s->data(), picture.s->data(), size_t(picture.s->stride()) * 41);
            ASSERT_TRUE(fades::overlayPatternRows(s.s->data(), s.s->stride(), int16_t(mth), paint, 77, 41, 0, 41, margin));
            s.s->markDirty();
            ASSERT_EQ(s.words(), want) << "pattern " << mth << ", margin " << margin;
        }
    }
}

TEST(PatternOverlay, PaintsOverAsCairoDoes)
{
    fades::OverlayPaint paint;
    ASSERT_TRUE(fades::overlayPaintOf(0x3366CC, 0.8, paint));
    // Every plane channel under every plane alpha (c <= a) over every picture byte: a row per plane alpha and
    // channel pair, the picture's bytes along it (the same in all four channels, so the alpha channel sees them
    // too).
    const int W = 256;
    std::vector<uint32_t> planes;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c <= a; c += 1 + (a > 64) * 2)
            planes.push_back((a << 24) | (c << 16) | ((a - c) / 2 << 8) | c / 3);
    const int H = int(planes.size());
    Srf plane(W, H, 0), under(W, H, 0);
    std::vector<uint32_t> mine(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y) {
        std::vector<uint32_t> row(size_t(W), planes[size_t(y)]);
        for (int x = 0; x < W; ++x) {
            *plane.raw(x, y) = planes[size_t(y)];
            *under.raw(x, y) = uint32_t(x) * 0x01010101u;
            mine[size_t(y) * W + size_t(x)] = uint32_t(x) * 0x01010101u;
        }
        fades::paintOver(mine.data() + size_t(y) * W, row.data(), W, paint.opacity);
    }
    plane.s->markDirty();
    under.s->markDirty();
    under.s->createContext()->drawSurface(plane.s, 0, 0, 0, 0, 2, 0.8, false);
    const std::vector<uint32_t> cairo = under.words();
    ASSERT_EQ(mine, cairo) << firstDifference(mine, cairo, W);
}

TEST(PatternOverlay, PolynomialsKeepTheirBound)
{
    std::mt19937_64 gen(61);
    std::uniform_real_distribution<double> unit(0, 1);
    double worstSin = 0, worstCos = 0, worstAtan = 0;
    for (int i = 0; i < 400000; ++i) {
        // Magnitudes from 1e-9 to 2^29 alike, either sign, and just beside multiples of pi/2.
        double a = std::exp(std::log(1e-9) + unit(gen) * (std::log(fades::kNearMaxArgument) - std::log(1e-9)));
        if (i % 3 == 1)
            a = std::floor(a / 1.5707963267948966) * 1.5707963267948966 + (unit(gen) - 0.5) * 1e-6;
        if (i % 2)
            a = -a;
        worstSin = std::max(worstSin, std::abs(fades::nearAbsSin(a) - std::abs(std::sin(a))));
        worstCos = std::max(worstCos, std::abs(fades::nearAbsCos(a) - std::abs(std::cos(a))));
        const double t = std::exp(std::log(1e-9) + unit(gen) * (std::log(1e9) - std::log(1e-9)));
        worstAtan = std::max(worstAtan, std::abs(fades::nearAtan(t) - std::atan(t)));
    }
    for (double t : {0.0, 0.41421356237309503, 0.414213562373095, 1.0, 1.0000000000000002, 2.414213562373095}) {
        worstAtan = std::max(worstAtan, std::abs(fades::nearAtan(t) - std::atan(t)));
    }
    // The bound the overlay's error bounds are built on.
    EXPECT_LT(worstSin, fades::kNearError);
    EXPECT_LT(worstCos, fades::kNearError);
    EXPECT_LT(worstAtan, fades::kNearError);
}

}  // namespace
