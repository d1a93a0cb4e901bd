/*
 * Checks the picture-combining functions of modCairo on small one-colour surfaces, so that the
 * expected value of a pixel can be worked out by hand. Each test builds its inputs, calls the
 * functions and reads single pixels of the surface that comes back. A null surface or an empty
 * text must give a null result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/PictureBlends.h"

namespace {

SurfacePtr solid(int w, int h, uint32_t argb)
{
    SurfacePtr s = cCairoSurface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->setPixel(x, y, argb);
    return s;
}

TEST(PictureBlends, InterleaveGridCopiesBackEveryOtherRun)
{
    SurfacePtr s = solid(5, 5, 0xFFFF0000u), b = solid(5, 5, 0xFF0000FFu);
    SurfacePtr r = modCairo::interleaveGrid(s, b, 1);
    ASSERT_TRUE(r);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // With runs of 1 in a 5 by 5 picture, four pixels are copied back, at 0 and 2 both
            // ways. Row 4 and column 4 are expected to stay blended although they are even.
            const bool copied = (y == 0 || y == 2) && (x == 0 || x == 2);
            const uint32_t p = r->pixel(x, y);
            if (copied)
                EXPECT_EQ(p, 0xFFFF0000u) << x << "," << y;
            else
                EXPECT_TRUE((p & 0xFF) > 100 && ((p >> 16) & 0xFF) > 100) << x << "," << y;  // half and half
        }
    EXPECT_FALSE(modCairo::interleaveGrid(s, nullptr, 1));
}

TEST(PictureBlends, BlendAndCompose)
{
    SurfacePtr a = solid(8, 6, 0xFFC80000u), b = solid(4, 3, 0xFF0000C8u);
    SurfacePtr r = modCairo::blendSurfaces(a, b);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width(), 8);
    EXPECT_EQ(r->height(), 6);
    // Pixel (4, 3) lies outside B's own 4 by 3 pixels, so blue found here shows that B was
    // stretched to A's size.
    const uint32_t p = r->pixel(4, 3);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 130, 3);  // 0.65 of 200
    EXPECT_NEAR(int(p & 0xFF), 90, 3);           // 0.45 of 200
    EXPECT_FALSE(modCairo::blendSurfaces(a, nullptr));

    // Operator source (1): the picture painted second replaces the first, stretched to A's size.
    SurfacePtr c = modCairo::composeSurfaces(a, b, 1, true, 1, 1);
    ASSERT_TRUE(c);
    EXPECT_NEAR(int(c->pixel(4, 3) & 0xFF), 200, 8);
    EXPECT_EQ(int((c->pixel(4, 3) >> 16) & 0xFF), 0);
    c = modCairo::composeSurfaces(a, b, 1, false, 1, 1);
    EXPECT_EQ(c->pixel(4, 3), 0xFFC80000u);
    EXPECT_FALSE(modCairo::composeSurfaces(nullptr, b, 2, true, 1, 1));
}

TEST(PictureBlends, TextToSurfaceTakesTheTextsSize)
{
    SurfacePtr r = modCairo::textToSurface(QStringLiteral("Hi 你好"), nullptr, 0x0000FF);
    ASSERT_TRUE(r);
    // The default font is 32-point bold: the same measure on a context of our own.
    SurfacePtr scratch = cCairoSurface::create(10, 10);
    ContextPtr cc = scratch->createContext();
    cc->selectFont(QStringLiteral("微软雅黑"), 32, 0, true);
    double w = 0, h = 0;
    cc->textExtents(QStringLiteral("Hi 你好"), w, h);
    EXPECT_EQ(r->width(), int(std::nearbyint(w)));
    EXPECT_EQ(r->height(), int(std::nearbyint(h)));
    int red = 0;
    // Half-transparent edge pixels are left out by the alpha limit, and the red test would fail if
    // the colour's bytes were taken in the wrong order.
    for (int y = 0; y < r->height(); ++y)
        for (int x = 0; x < r->width(); ++x)
            red += (r->pixel(x, y) >> 24) > 200 && ((r->pixel(x, y) >> 16) & 0xFF) > 200 ? 1 : 0;
    EXPECT_GT(red, 10);  // red text (red in the low byte) drawn
    EXPECT_FALSE(modCairo::textToSurface(QString(), nullptr, 0));
}

}  // namespace
