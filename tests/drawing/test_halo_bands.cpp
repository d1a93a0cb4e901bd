// The halos (colour operation 59) and the rose and daisy curves (60) drawn in row bands, each band clipped on a
// surface of its own, give the pixels of the one drawing over the whole picture, and take the generator's numbers
// as it does: on pictures of many bands, where most halos and many curves cross a band's edge, opaque and
// translucent, from several starting points of the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SurfaceFixture.h"
#include "common/Random.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;

namespace {

struct Threads {
    explicit Threads(int n) { cSurfaceProcess::setBandThreads(n); }
    ~Threads() { cSurfaceProcess::setBandThreads(0); }
};

// The picture drawn on: every colour byte and, translucent, every alpha.
void paintBackground(Srf& s, bool translucent)
{
    s.fillWith([translucent](int x, int y) {
        const uint32_t a = translucent ? uint32_t(x * 3 + y) % 256 : 255u;
        return argb(a, (x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    });
}

std::vector<uint32_t> halos(uint32_t seed, int threads, bool translucent, double& after)
{
    Threads t(threads);
    coffrel::Random fixed(seed);
    coffrel::setAppRandom(&fixed);
    Srf s(260, 900);
    paintBackground(s, translucent);
    cSurfaceProcess engine;
    engine.changeSrfColor(s.s, 0, 59);
    after = fixed.next();
    coffrel::setAppRandom(nullptr);
    return s.words();
}

TEST(HaloBands, GiveTheWholeDrawingsPixels)
{
    for (uint32_t seed : {1u, 77u, 20261216u})
        for (bool translucent : {false, true}) {
            double afterSerial = 0, afterBands = 0;
            const auto serial = halos(seed, 1, translucent, afterSerial);
            for (int threads : {3, 8}) {
                EXPECT_EQ(serial, halos(seed, threads, translucent, afterBands))
                    << "seed " << seed << ", " << threads << " threads, translucent " << translucent;
                EXPECT_EQ(afterSerial, afterBands) << "seed " << seed;
            }
        }
}

// A random colour of bytes up to 255, as the engine draws one: red, green, blue.
int32_t randomColour()
{
    const auto byte = [] { return int32_t(std::nearbyint(255.0 * double(cSurfaceProcess::rnd()))); };
    const int32_t r = byte();
    const int32_t g = byte();
    const int32_t b = byte();
    return r + 256 * g + 65536 * b;
}

// The curves drawn one by one over the whole picture, each through the engine's own drawing of one curve.
void curvesOneByOne(cSurfaceProcess& e, const SurfacePtr& s, bool daisy)
{
    const double W = s->width(), H = s->height();
    ContextPtr cc = s->createContext();
    for (int i = 0; i < 30; ++i) {
        if (daisy) {
            const double a = 10 + 20.0 * cSurfaceProcess::rnd();
            double b = 5 + 10.0 * cSurfaceProcess::rnd();
            const double cx = a + (W - a) * cSurfaceProcess::rnd();
            const double cy = a + (H - a) * cSurfaceProcess::rnd();
            const double m = 2 + 8.0 * cSurfaceProcess::rnd();
            e.sub_picColorOP_菊花线2(cc, cx, cy, m, a, b, randomColour());
            if (cSurfaceProcess::rnd() > 0.4f) {
                const double m2 = 2 + 5.0 * cSurfaceProcess::rnd();
                const int32_t clr2 = randomColour();
                double b2 = b / 2;
                e.sub_picColorOP_菊花线2(cc, cx, cy, m2, a / 2, b2, clr2);
            }
        } else {
            const double a = 10 + 30.0 * cSurfaceProcess::rnd();
            const double cx = a + (W - a) * cSurfaceProcess::rnd();
            const double cy = a + (H - a) * cSurfaceProcess::rnd();
            const double m = 2 + 10.0 * cSurfaceProcess::rnd();
            e.sub_picColorOP_玫瑰线2(cc, cx, cy, m, a, randomColour());
            if (cSurfaceProcess::rnd() > 0.4f) {
                const double m2 = 3 + 7.0 * cSurfaceProcess::rnd();
                const int32_t clr2 = randomColour();
                e.sub_picColorOP_玫瑰线2(cc, cx, cy, m2, a / 2, clr2);
            }
        }
    }
}

// threads = 0: the one-by-one drawing; else the engine's operation on that many threads.
std::vector<uint32_t> curves(uint32_t seed, int threads, bool daisy, bool translucent, double& after)
{
    Threads t(std::max(1, threads));
    coffrel::Random fixed(seed);
    coffrel::setAppRandom(&fixed);
    Srf s(260, 500);
    paintBackground(s, translucent);
    cSurfaceProcess engine;
    if (threads == 0)
        curvesOneByOne(engine, s.s, daisy);
    else if (daisy)
        engine.sub_picColorOP_菊花线(s.s);
    else
        engine.sub_picColorOP_玫瑰线(s.s);
    after = fixed.next();
    coffrel::setAppRandom(nullptr);
    return s.words();
}

TEST(CurveBands, GiveTheOneByOneDrawingsPixels)
{
    for (bool daisy : {false, true})
        for (uint32_t seed : {3u, 20261216u})
            for (bool translucent : {false, true}) {
                double afterWhole = 0, after = 0;
                const auto whole = curves(seed, 0, daisy, translucent, afterWhole);
                for (int threads : {1, 3, 8}) {
                    EXPECT_EQ(whole, curves(seed, threads, daisy, translucent, after))
                        << "daisy " << daisy << ", seed " << seed << ", " << threads << " threads, translucent "
                        << translucent;
                    EXPECT_EQ(afterWhole, after) << "daisy " << daisy << ", seed " << seed;
                }
            }
}

}  // namespace
