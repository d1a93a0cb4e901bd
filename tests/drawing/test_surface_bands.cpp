// The pixel engine on several threads gives the pixels of its serial path, for every colour operation, on
// opaque and on half-transparent pictures, and draws the same random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

#include "SurfaceFixture.h"
#include "drawing/BandPaint.h"
#include "drawing/BorderFades.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/DrawnRows.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/pixels/SurfaceProcessPixels.h"
#include "drawing/pixels/SurfaceWavefront.h"

using namespace fx;
using coffrel::test::SequenceRandom;

namespace {

// Restores the default thread count however a test ends.
struct Threads {
    explicit Threads(int n) { cSurfaceProcess::setBandThreads(n); }
    ~Threads() { cSurfaceProcess::setBandThreads(0); }
};

// 61 x 150: enough rows for many bands of unequal length; colours vary along both axes.
uint32_t pixelAt(int x, int y, bool translucent)
{
    const uint32_t r = (x * 37 + y * 11) & 255, g = (x * 5 + y * 23) & 255, b = ((x ^ y) * 13) & 255;
    uint32_t a = 255;
    if (translucent) {
        static const uint32_t alphas[] = {0, 1, 64, 128, 200, 254, 255};
        a = alphas[(x + 3 * y) % 7];
    }
    return argb(a, r, g, b);
}

std::vector<uint32_t> runOperation(int code, int32_t mask, bool translucent, int threads, size_t& drawn)
{
    Threads t(threads);
    std::vector<double> seq;
    for (int i = 0; i < 101; ++i)
        seq.push_back(std::fmod(i * 0.618034, 1.0));
    SequenceRandom rnd(seq);
    cSurfaceProcess engine;
    Srf s(61, 150);
    s.fillWith([translucent](int x, int y) { return pixelAt(x, y, translucent); });
    engine.changeSrfColor(s.s, mask, code);
    drawn = rnd.drawn();
    return s.words();
}

class BandsMatchSerial : public ::testing::TestWithParam<bool> {};

TEST_P(BandsMatchSerial, EveryColourOperation)
{
    const bool translucent = GetParam();
    for (int code = 1; code <= 117; ++code) {
        const int32_t mask = (code == 30) ? 80 : (code == 58 || code == 61) ? 0x3366CC : int32_t(0xFF80FF40u);
        size_t drawnSerial = 0, drawnBands = 0;
        const auto serial = runOperation(code, mask, translucent, 1, drawnSerial);
        const auto bands = runOperation(code, mask, translucent, 8, drawnBands);
        EXPECT_EQ(serial, bands) << "code " << code;
        EXPECT_EQ(drawnSerial, drawnBands) << "code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, BandsMatchSerial, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HalfTransparent" : "Opaque"; });

// The program's own generator is split among the bands: every band draws what the serial pass draws at its rows,
// and the generator ends where the serial pass leaves it.
std::vector<uint32_t> runWithOwnGenerator(int code, int32_t mask, bool translucent, int threads, double& after)
{
    Threads t(threads);
    coffrel::Random fixed(20261215u);
    coffrel::setAppRandom(&fixed);
    cSurfaceProcess engine;
    Srf s(61, 150);
    s.fillWith([translucent](int x, int y) { return pixelAt(x, y, translucent); });
    engine.changeSrfColor(s.s, mask, code);
    after = fixed.next();
    coffrel::setAppRandom(nullptr);
    return s.words();
}

TEST_P(BandsMatchSerial, EveryColourOperationWithTheProgramsGenerator)
{
    const bool translucent = GetParam();
    for (int code = 1; code <= 117; ++code) {
        const int32_t mask = (code == 30) ? 80 : (code == 58 || code == 61) ? 0x3366CC : int32_t(0xFF80FF40u);
        double afterSerial = 0, afterBands = 0;
        const auto serial = runWithOwnGenerator(code, mask, translucent, 1, afterSerial);
        const auto bands = runWithOwnGenerator(code, mask, translucent, 8, afterBands);
        EXPECT_EQ(serial, bands) << "code " << code;
        EXPECT_EQ(afterSerial, afterBands) << "code " << code;
    }
}

// Rules that read the pixels they rewrote above and to the left run as a wavefront of tiles; tall, wide and odd
// pictures give many tiles and rows of tiles on each side, so threads wait on one another and the dither's error
// rows are reused. The 3 x 3 rules make their pixels straight and premultiplied again tile by tile: a wide, low
// picture gives many tile boundaries along each row, over several rows of tiles.
TEST(BandsMatchSerial, RulesReadingTheirOwnResults)
{
    const int sizes[][2] = {{45, 900}, {301, 130}, {1000, 67}, {2100, 40}, {2100, 200}};
    for (const auto& size : sizes)
        for (int code : {50, 65, 99, 102, 111, 112}) {
            auto run = [&](int threads) {
                Threads t(threads);
                cSurfaceProcess engine;
                Srf s(size[0], size[1]);
                s.fillWith([](int x, int y) { return pixelAt(x, y, (x / 9 + y / 13) % 3 == 0); });
                engine.changeSrfColor(s.s, 0, code);
                return s.words();
            };
            const auto serial = run(1);
            for (int threads : {2, 3, 8})
                EXPECT_EQ(serial, run(threads))
                    << "code " << code << ", " << threads << " threads, " << size[0] << " x " << size[1];
        }
}

// The wavefront against a serial pass of a rule that reads its whole neighbourhood (the rewritten row above and
// pixel to the left, the row below and the pixel to the right as they were) through a mix no other order gives;
// every row's columns come in order, each once.
TEST(Wavefront, ReadsWhatTheSerialPassReads)
{
    auto mix = [](uint32_t h, uint32_t v) { return (h ^ v) * 0x9E3779B1u + (h >> 15); };
    const int sizes[][2] = {{1, 1}, {7, 200}, {200, 7}, {67, 300}, {333, 97}, {1000, 70}, {64, 64}, {65, 129}};
    for (const auto& size : sizes)
        for (int threads : {1, 2, 3, 8}) {
            const int W = size[0], H = size[1];
            std::vector<uint32_t> start(size_t(W + 2) * (H + 2));
            for (size_t i = 0; i < start.size(); ++i)
                start[i] = uint32_t(i * 2654435761u);
            auto at = [W](std::vector<uint32_t>& p, int x, int y) -> uint32_t& { return p[size_t(y + 1) * (W + 2) + x + 1]; };
            auto pixel = [&](std::vector<uint32_t>& p, int x, int y) {
                uint32_t h = at(p, x, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy)
                            h = mix(h, at(p, x + dx, y + dy));
                at(p, x, y) = h;
            };
            std::vector<uint32_t> serial = start, waved = start;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    pixel(serial, x, y);
            Threads t(threads);
            std::vector<int> next(size_t(H), 0);
            std::atomic<int> outOfOrder{0};
            coffrel::spx::forWavefront(H, W, [&](int y, int x0, int x1) {
                if (x0 != next[size_t(y)] || x1 <= x0 || x1 > W)
                    ++outOfOrder;
                next[size_t(y)] = x1;
                for (int x = x0; x < x1; ++x)
                    pixel(waved, x, y);
            });
            EXPECT_EQ(outOfOrder.load(), 0) << W << " x " << H << ", " << threads << " threads";
            EXPECT_TRUE(std::all_of(next.begin(), next.end(), [W](int n) { return n == W; }));
            EXPECT_EQ(serial, waved) << W << " x " << H << ", " << threads << " threads";
        }
}

// Tiles run once each, after the tile above and the one to the left, with no more rows of tiles under way than the
// window allows.
TEST(Wavefront, TilesWaitForAboveAndLeftWithinTheWindow)
{
    Threads t(8);
    const int R = 40, J = 23, window = 3;
    std::vector<std::atomic<int>> runs(size_t(R) * J);
    std::vector<std::atomic<int>> left(static_cast<size_t>(R));  // tiles of each row not yet done
    for (auto& l : left)
        l = J;
    std::atomic<int> early{0}, crowded{0};
    coffrel::spx::forTileWave(R, J, window, 0, [&](int i, int j) {
        if ((i > 0 && runs[size_t(i - 1) * J + j].load() != 1) || (j > 0 && runs[size_t(i) * J + j - 1].load() != 1))
            ++early;
        int underWay = 0;
        for (int r = 0; r < R; ++r)
            underWay += left[size_t(r)].load() != 0 && (left[size_t(r)].load() != J || r == i);
        if (underWay > window)
            ++crowded;
        for (int spin = 0; spin < 20000; ++spin)  // a tile long enough for the threads to overlap
            asm volatile("" ::: "memory");
        ++runs[size_t(i) * J + j];
        --left[size_t(i)];
    });
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(crowded.load(), 0);
    for (auto& r : runs)
        ASSERT_EQ(r.load(), 1);
}

TEST(BandsMatchSerial, BorderFadePatterns)
{
    for (int mth = 0; mth <= 33; ++mth) {
        std::vector<uint32_t> out[2];
        bool ok[2];
        for (int i = 0; i < 2; ++i) {
            Threads t(i == 0 ? 1 : 8);
            Srf s(61, 150);
            s.fillWith([](int x, int y) { return pixelAt(x, y, true); });
            ok[i] = coffrel::fades::picBorderAreaHideOutXY(s.s, int16_t(mth));
            out[i] = s.words();
        }
        EXPECT_EQ(ok[0], ok[1]) << "pattern " << mth;
        EXPECT_EQ(out[0], out[1]) << "pattern " << mth;
    }
    // A pattern that cannot be drawn on a one-pixel-wide picture fails and leaves it as it was.
    Srf thin(1, 40, opaque(90, 80, 70));
    const auto before = thin.words();
    EXPECT_FALSE(coffrel::fades::picBorderAreaHideOutXY(thin.s, 11));
    EXPECT_EQ(thin.words(), before);
}

TEST(Bands, CoverEveryRowOnce)
{
    Threads t(8);
    for (int rows : {0, 1, 15, 16, 17, 150, 1001}) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
        coffrel::spx::forBands(rows, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                ++seen[size_t(y)];
        });
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(seen[size_t(y)].load(), 1) << rows << " rows, row " << y;
    }
}

TEST(Bands, StreamingJobsStayWholeBelowTheirSize)
{
    // Fewer bytes than the streaming threshold: one band on the calling thread; more: bands covering every row once.
    Threads t(8);
    const size_t rowBytes = 16000;
    const int few = int(coffrel::spx::kSerialStreamBytes / rowBytes) - 1, many = few * 3;
    for (int rows : {0, 1, few, many}) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
        std::atomic<int> bands{0}, elsewhere{0};
        const auto caller = std::this_thread::get_id();
        coffrel::spx::forStreamingBands(rows, rowBytes, [&](int y0, int y1) {
            ++bands;
            elsewhere += std::this_thread::get_id() != caller;
            for (int y = y0; y < y1; ++y)
                ++seen[size_t(y)];
        });
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(seen[size_t(y)].load(), 1) << rows << " rows, row " << y;
        if (rows > 0 && rows <= few) {
            EXPECT_EQ(bands.load(), 1) << rows;
            EXPECT_EQ(elsewhere.load(), 0) << rows;
        }
        if (rows == many)
            EXPECT_GT(bands.load(), 1);
    }
}

TEST(Rounding, NearestMatchesTheRoundingMode)
{
    const double cases[] = {0.0,   -0.0, 0.5,  1.5,   2.5,       -0.5,          -1.5,         -2.5,
                            220.5, 6.4999998, 254.49999999, 1e15 + 0.5, 2251799813685247.5, 2251799813685248.5,
                            4503599627370497.0, -4503599627370497.0, 9.2e18, -9.2e18};
    for (double v : cases)
        EXPECT_EQ(coffrel::spx::nearest(v), static_cast<int64_t>(std::nearbyint(v))) << std::fixed << v;
    for (int i = -100000; i <= 100000; ++i) {
        const double v = i * 0.25 + i * 1e-7;
        ASSERT_EQ(coffrel::spx::nearest(v), static_cast<int64_t>(std::nearbyint(v))) << v;
    }
}

}  // namespace

namespace {
// Whole-row conversion gives the tables' words for every alpha and colour byte, in every channel, valid
// premultiplied colours (at most alpha) and the others alike.
TEST(Rows, ConvertLikeTheTables)
{
    std::vector<uint32_t> in, straight(65536), premul(65536);
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            in.push_back((a << 24) | (c << 16) | (((c * 7 + a) & 255) << 8) | ((255 - c) ^ (a & 15)));
    coffrel::spx::straightRow(in.data(), straight.data(), int(in.size()));
    coffrel::spx::premulRow(in.data(), premul.data(), int(in.size()));
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(straight[i], coffrel::spx::toStraight(in[i])) << std::hex << in[i];
        ASSERT_EQ(premul[i], coffrel::spx::toPremul(in[i])) << std::hex << in[i];
    }
    // In place, and rows of odd lengths.
    std::vector<uint32_t> same(in.begin(), in.begin() + 1001);
    coffrel::spx::straightRow(same.data(), same.data(), 1001);
    EXPECT_TRUE(std::equal(same.begin(), same.end(), straight.begin()));
}

// A row is left as it is, rather than taken straight and back, exactly where the round trip would give it again:
// every alpha with every colour byte in each channel.
TEST(Rows, RoundTripsWhereTheTablesGiveTheWordAgain)
{
    using coffrel::spx::rowRoundTrips;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            for (int k = 0; k < 3; ++k) {
                const uint32_t low = a < 255 ? a : 254;  // the other channels at most alpha
                const uint32_t w = (a << 24) | (low * 0x010101u & ~(0xFFu << (8 * k))) | (c << (8 * k));
                const uint32_t row[3] = {(a << 24), w, 0xFF123456u};
                ASSERT_EQ(rowRoundTrips(row, 3), coffrel::spx::toPremul(coffrel::spx::toStraight(w)) == w)
                    << std::hex << w;
            }
}

// The rules that bind a picture's straight colours but leave rows alone (the grid and block codes between their
// rows, the rules reading the row below on the last row) give those rows as a binding of the whole picture left
// them: a colour above its alpha comes back as the round trip makes it, any other word as it was.
TEST(Rows, RowsARuleLeavesComeBackAsTheWholeBindingLeftThem)
{
    struct Case {
        int code, x, y;
    };
    const int H = 40;
    const Case cases[] = {{3, 1, 1}, {12, 1, 2}, {44, 1, 3}, {53, 1, H - 1}, {104, 2, H - 1}};
    const uint32_t over = 0x80FF2010u, fine = 0x80402010u;  // red above alpha; every colour at most alpha
    for (const Case& c : cases)
        for (int threads : {1, 8}) {
            Threads t(threads);
            Srf s(20, H, argb(128, 200, 100, 50));
            *s.raw(c.x, c.y) = over;
            *s.raw(c.x + 2, c.y) = fine;
            s.s->markDirty();
            cSurfaceProcess engine;
            engine.changeSrfColor(s.s, int32_t(0xFF80FF40u), c.code);
            EXPECT_EQ(s.pre(c.x, c.y), coffrel::spx::toPremul(coffrel::spx::toStraight(over)))
                << "code " << c.code << ", " << threads << " threads";
            EXPECT_EQ(s.pre(c.x + 2, c.y), fine) << "code " << c.code << ", " << threads << " threads";
        }
}

// The vector loops of the rules that draw numbers convert rows word for word as the rows above do, in place and
// with rows ending between groups of sixteen words.
TEST(Rows, VectorConversionGivesTheSameWords)
{
    if (!coffrel::spx::drawnRowsAvailable())
        GTEST_SKIP() << "no AVX-512 on this processor";
    std::vector<uint32_t> in;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            in.push_back((a << 24) | (c << 16) | (((c * 7 + a) & 255) << 8) | ((255 - c) ^ (a & 15)));
    for (int n : {65536, 1001, 15, 1}) {
        std::vector<uint32_t> straight(in.begin(), in.begin() + n), premul(straight);
        std::vector<uint32_t> want(static_cast<size_t>(n));
        coffrel::spx::straightRowVector(straight.data(), straight.data(), n);
        coffrel::spx::straightRow(in.data(), want.data(), n);
        EXPECT_EQ(straight, want) << n;
        coffrel::spx::premulRowVector(premul.data(), premul.data(), n);
        coffrel::spx::premulRow(in.data(), want.data(), n);
        EXPECT_EQ(premul, want) << n;
    }
}
}  // namespace

namespace {
// The blur of every neighbour pattern (with and without the left neighbour, which it reads rewritten) and a few
// strengths, against the rule written out pixel by pixel in reading order.
TEST(DynamicBlur, EveryPatternAsTheRuleReads)
{
    static const int bits[8] = {5, 6, 7, 3, 4, 0, 1, 2};
    static const int ddx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int ddy[8] = {-1, -1, -1, 0, 0, 0, 1, 1};
    const int W = 37, H = 90;
    for (int format : {1, 8, 9, 64, 83, 127, 200, 255})
        for (int strength : {1, 30, 99, 100}) {
            Srf s(W, H);
            s.fillWith([](int x, int y) { return pixelAt(x, y, false); });
            std::vector<uint32_t> want = s.words();
            auto byte = [&](int x, int y, int k) -> uint8_t& {
                return reinterpret_cast<uint8_t*>(&want[size_t(y) * W + x])[k];
            };
            int n = 0;
            for (int e = 0; e < 8; ++e)
                n += (format >> bits[e]) & 1;
            const float c = static_cast<float>(2.0 * n - (n / (100.0 / strength)) * 2.0);
            const double dc = c, dn = static_cast<float>(1.0 / (double(c) + n));
            for (int y = 1; y < H - 1; ++y)
                for (int x = 1; x < W - 1; ++x)
                    for (int k = 0; k < 3; ++k) {
                        int sum = 0;
                        for (int e = 0; e < 8; ++e)
                            if ((format >> bits[e]) & 1)
                                sum += byte(x + ddx[e], y + ddy[e], k);
                        const double v = std::nearbyint((byte(x, y, k) * dc + sum) * dn);
                        byte(x, y, k) = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
                    }
            cSurfaceProcess engine;
            engine.DynamicBlur(s.s, uint8_t(format), uint8_t(strength));
            EXPECT_EQ(s.words(), want) << "pattern " << format << ", strength " << strength;
            // A mean of bytes all 255 stays 255, whatever the rounding of the weights.
            Srf white(9, 9, opaque(255, 255, 255));
            const auto before = white.words();
            engine.DynamicBlur(white.s, uint8_t(format), uint8_t(strength));
            EXPECT_EQ(white.words(), before) << "pattern " << format << ", strength " << strength;
        }
}
}  // namespace

namespace {
// The dither's error rows written out: a spare column on each side and a spare row below.
struct ErrorRows {
    ErrorRows(int w, int h) : W(w), e(size_t(w + 2) * (h + 1), 0) {}
    int64_t& at(int x, int y) { return e[size_t(y) * (W + 2) + x + 1]; }
    // A pixel's error spread 7/16 right and 3/16, 5/16, 1/16 to the row below, each share truncated.
    void spread(int x, int y, int64_t err)
    {
        if (x < W - 1)
            at(x + 1, y) += (7 * err) / 16;
        if (x > 0)
            at(x - 1, y + 1) += (3 * err) / 16;
        at(x, y + 1) += (5 * err) / 16;
        if (x < W - 1)
            at(x + 1, y + 1) += err / 16;
    }
    int W;
    std::vector<int64_t> e;
};

// The dither of a few weights (a large one, a small one making big error terms, a negative one) on one thread and on
// several, against the rule written out pixel by pixel: the error of each pixel spread 7/16 right and 3/16, 5/16,
// 1/16 to the row below, each share truncated.
TEST(FloydSteinberg, EveryWeightAsTheRuleSpreadsIt)
{
    const int W = 70, H = 150;
    for (int weight : {1, 3, -5, 8, 1000})
        for (int threads : {1, 8}) {
            Srf s(W, H);
            s.fillWith([](int x, int y) { return opaque((x * 7 + y) & 255, (x * y) & 255, (y * 5) & 255); });
            std::vector<uint32_t> want = s.words();
            int64_t total = 0;
            for (uint32_t w : want)
                total += ((w & 255) + ((w >> 8) & 255) + ((w >> 16) & 255)) / 3;
            const int64_t threshold = total / (W * H);
            ErrorRows err(W, H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    uint32_t& w = want[size_t(y) * W + x];
                    const int64_t grey = ((w & 255) + ((w >> 8) & 255) + ((w >> 16) & 255)) / 3;
                    const int64_t v = std::clamp<int64_t>(grey + (err.at(x, y) * 10) / weight, 0, 255);
                    const int64_t o = v >= threshold ? 255 : 0;
                    const int64_t e = v - o;
                    w = opaque(int(o), int(o), int(o));
                    err.spread(x, y, e);
                }
            Threads t(threads);
            cSurfaceProcess engine;
            ASSERT_TRUE(engine.FloydSteinberg(s.s, weight));
            EXPECT_EQ(s.words(), want) << "weight " << weight << ", " << threads << " threads";
        }
}
}  // namespace

namespace {
// Raw stored words of a picture with every kind of pixel: opaque runs (whole tiles of the dither), translucent ones,
// and transparent ones holding stray colour bytes (which binding the picture straight clears).
void fillMixed(Srf& s, int seed)
{
    uint32_t h = uint32_t(seed) * 2654435761u + 1;
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            h = h * 1103515245u + 12345u;
            const uint32_t r = (x * 37 + y * 11) & 255, g = (x * 5 + y * 23) & 255, b = (h >> 16) & 255;
            const int zone = (x / 37 + y / 11) % 4;  // 0, 1 opaque; 2 translucent; 3 a few transparent
            uint32_t a = zone < 2 ? 255u : zone == 2 ? (h >> 8) & 255 : ((h >> 8) & 7) == 0 ? 0u : 255u;
            *s.raw(x, y) = a == 0 ? (b << 16) | (r << 8) | g : coffrel::spx::toPremul(argb(a, r, g, b));
        }
    s.s->markDirty();
}

// The dither of pictures with transparency, of several tiles across and enough rows to go round its ring of error
// rows, against the rule on the straight colours: transparent pixels (grey 0 in the mean) take and pass on nothing
// and are cleared.
TEST(FloydSteinberg, TranslucentPicturesAsTheRuleSpreadsTheirStraightGrey)
{
    const int W = 300, H = 800;
    for (int threads : {1, 3, 8}) {
        Srf s(W, H);
        fillMixed(s, 7);
        std::vector<uint32_t> want = s.words();
        for (uint32_t& w : want)
            w = coffrel::spx::toStraight(w);
        auto grey = [](uint32_t w) { return int64_t(((w & 255) + ((w >> 8) & 255) + ((w >> 16) & 255)) / 3); };
        int64_t total = 0;
        for (uint32_t w : want)
            total += grey(w);
        const int64_t threshold = total / (W * H);
        ErrorRows err(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t& w = want[size_t(y) * W + x];
                if ((w >> 24) == 0)
                    continue;
                const int64_t v = std::clamp<int64_t>(grey(w) + (err.at(x, y) * 10) / 8, 0, 255);
                const int64_t o = v >= threshold ? 255 : 0, e = v - o;
                w = (w & 0xFF000000u) | uint32_t(o * 0x010101);
                err.spread(x, y, e);
            }
        for (uint32_t& w : want)
            w = coffrel::spx::toPremul(w);
        Threads t(threads);
        cSurfaceProcess engine;
        ASSERT_TRUE(engine.FloydSteinberg(s.s, 8));
        EXPECT_EQ(s.words(), want) << threads << " threads";
    }
}

// The diffuse against its rule on the straight colours, each visible pixel drawing two numbers in reading order
// from the program's generator: factors of no move, of less and more than a band's least height and past the
// picture, on one thread and on several (bands reading the rows of the next band as they were).
TEST(Diffuse, EveryFactorAsTheRuleMovesStraightColour)
{
    const int W = 53, H = 120;
    for (int factor : {0, 1, 4, 13, 500})
        for (int threads : {1, 8}) {
            Srf s(W, H);
            fillMixed(s, factor);
            std::vector<uint32_t> before = s.words();
            for (uint32_t& w : before)
                w = coffrel::spx::toStraight(w);
            std::vector<uint32_t> want = before;
            coffrel::Random reference(99u + uint32_t(factor));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    uint32_t& w = want[size_t(y) * W + x];
                    if ((w >> 24) == 0)
                        continue;
                    int64_t dx = coffrel::spx::nearest(double(reference.nextFloat()) * factor);
                    int64_t dy = coffrel::spx::nearest(double(reference.nextFloat()) * factor);
                    if (x + dx < 1 || x + dx > W - 1)
                        dx = 0;
                    if (y + dy < 1 || y + dy > H - 1)
                        dy = 0;
                    w = (w & 0xFF000000u) | (before[size_t(y + dy) * W + size_t(x + dx)] & 0x00FFFFFFu);
                }
            for (uint32_t& w : want)
                w = coffrel::spx::toPremul(w);
            Threads t(threads);
            coffrel::Random fixed(99u + uint32_t(factor));
            coffrel::setAppRandom(&fixed);
            cSurfaceProcess engine;
            const bool ok = engine.Diffuse(s.s, int16_t(factor));
            const double next = fixed.nextFloat();
            coffrel::setAppRandom(nullptr);
            ASSERT_TRUE(ok);
            EXPECT_EQ(s.words(), want) << "factor " << factor << ", " << threads << " threads";
            EXPECT_EQ(next, reference.nextFloat()) << "factor " << factor << ", " << threads << " threads";
        }
}
}  // namespace

namespace {
// Grey by every formula against the rule summed exactly in integers of 2^-40 and rounded half to even.
TEST(GreyScale, EveryFormulaRoundsTheExactSum)
{
    for (int formula : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        float w[3];
        ModParsers::channelWeights(formula, w[0], w[1], w[2]);
        Srf s(256, 48);
        s.fillWith([](int x, int y) { return opaque(x, (x * 7 + y * 13) & 255, (y * 29 + x * 3) & 255); });
        std::vector<uint32_t> want = s.words();
        for (uint32_t& v : want) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += static_cast<int64_t>(std::ldexp(double((v >> (16 - 8 * k)) & 255) * w[k], 40));
            int64_t q = sum >> 40;
            const int64_t rem = sum & ((int64_t(1) << 40) - 1), half = int64_t(1) << 39;
            q += rem > half || (rem == half && (q & 1));
            const uint32_t g = uint32_t(std::min<int64_t>(q, 255));
            v = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
        cSurfaceProcess engine;
        engine.MakeGrayScale(s.s, formula);
        EXPECT_EQ(s.words(), want) << "formula " << formula;
    }
}
}  // namespace

// Drawing in row bands gives the bytes of one drawing over the whole surface: linear gradients along and across
// the rows, a turned one and a radial one, padded and repeated, on one, three and every thread, on a height no
// band length divides; the rows handed to a band are the surface's own.
TEST(RowBandPaint, GradientsAsOneFillDrawsThem)
{
    constexpr int W = 301, H = 997;
    struct Case {
        const char* name;
        double x0, y0, r0, x1, y1, r1;  // r1 < 0: linear
        cairo_extend_t extend;
    } cases[] = {
        {"down the rows, slightly across", 0, 0, 0, 2, H, -1, CAIRO_EXTEND_PAD},
        {"along the rows", 0, 0, 0, W, 2, -1, CAIRO_EXTEND_PAD},
        {"turned, repeated", 13, 40, 0, 90, 211, -1, CAIRO_EXTEND_REPEAT},
        {"radial", 150, 500, 10, 160, 480, 400, CAIRO_EXTEND_PAD},
    };
    const auto fill = [](cairo_t* cr, const Case& c) {
        cairo_pattern_t* p = c.r1 < 0 ? cairo_pattern_create_linear(c.x0, c.y0, c.x1, c.y1)
                                      : cairo_pattern_create_radial(c.x0, c.y0, c.r0, c.x1, c.y1, c.r1);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.9, 0.2, 0.1, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 0.1, 0.7, 0.3, 0.98);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.3, 0.95, 1);
        cairo_pattern_set_extend(p, c.extend);
        cairo_pattern_set_filter(p, CAIRO_FILTER_BEST);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, 0, W, H);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    for (const Case& c : cases) {
        Srf want(W, H, 0);
        cairo_t* cr = cairo_create(want.cs());
        fill(cr, c);
        cairo_destroy(cr);
        for (int threads : {1, 3, 0}) {
            SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
            Threads t(threads);
            Srf got(W, H, 0);
            std::atomic<int> bands{0};
            ASSERT_TRUE(coffrel::paintInRowBands(got.s, [&](cCairoContext& cc, int y0, int y1) {
                ++bands;
                EXPECT_EQ(cc.surface()->data(), got.s->data() + size_t(y0) * size_t(got.s->stride()));
                EXPECT_EQ(cc.surface()->height(), y1 - y0);
                fill(cc.cr(), c);
            }));
            if (threads != 1)
                EXPECT_GT(bands.load(), 1);
            EXPECT_EQ(got.words(), want.words());
        }
    }
    EXPECT_FALSE(coffrel::paintInRowBands(nullptr, [](cCairoContext&, int, int) {}));
    EXPECT_EQ(coffrel::surfaceRows(Srf(4, 4).s, 2, 2), nullptr);
}
