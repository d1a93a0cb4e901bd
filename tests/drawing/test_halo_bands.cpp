// The halos (colour operation 59) drawn in row bands, each band clipped on a surface of its own, give the pixels of
// the one drawing over the whole picture, and take the generator's numbers as it does: on pictures of many bands,
// where most halos cross a band's edge, opaque and translucent, from several starting points of the generator.
#include <gtest/gtest.h>

#include "SurfaceFixture.h"
#include "common/Random.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;

namespace {

struct Threads {
    explicit Threads(int n) { cSurfaceProcess::setBandThreads(n); }
    ~Threads() { cSurfaceProcess::setBandThreads(0); }
};

std::vector<uint32_t> halos(uint32_t seed, int threads, bool translucent, double& after)
{
    Threads t(threads);
    coffrel::Random fixed(seed);
    coffrel::setAppRandom(&fixed);
    Srf s(260, 900);
    s.fillWith([translucent](int x, int y) {
        const uint32_t a = translucent ? uint32_t(x * 3 + y) % 256 : 255u;
        return argb(a, (x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    });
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

}  // namespace
