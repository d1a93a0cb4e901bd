// Clip transitions: where each clip lands per frame, the state carried between frames, and frames that must not
// break (no NaN, no broken context).
#include <gtest/gtest.h>

#include <QRectF>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TestClock.h"
#include "drawing/SurfaceClips.h"

namespace {

// Every pixel a colour of its own: red = x, green = y, blue 0x55, opaque.
uint32_t colourAt(int x, int y)
{
    return 0xFF000055u | uint32_t(x) << 16 | uint32_t(y) << 8;
}

SurfacePtr distinctSurface(int w, int h)
{
    SurfacePtr s = cCairoSurface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->scanLine(y)[x] = colourAt(x, y);
    s->markDirty();
    return s;
}

// A clip set that records every paint: which clip (-1 the source picture), the rectangle at its effective size,
// and the context's transformation at that moment. It paints as well, so a real context sees the frame.
struct Recorder : cSurfaceClips {
    struct Call {
        int k;
        QRectF r;
        cCairoMatrix m;
    };
    mutable std::vector<Call> calls;

    void paintSurface(const ContextPtr& cc, const SurfacePtr& s, double x, double y, double w, double h) const override
    {
        int k = s == srcSrf ? -1 : -2;
        for (size_t i = 0; i < clipList.size(); ++i)
            if (clipList[i].srf == s)
                k = int(i);
        calls.push_back({k, QRectF(x, y, w == 0 ? s->width() : w, h == 0 ? s->height() : h), cc->matrix()});
        cSurfaceClips::paintSurface(cc, s, x, y, w, h);
    }
    std::set<int> drawn() const
    {
        std::set<int> out;
        for (const Call& c : calls)
            out.insert(c.k);
        return out;
    }
};

using coffrel::test::SequenceRandom;

// A 90 x 50 picture cut into 20 x 20 clips: 5 columns, 3 rows, 15 clips; the last column 10 wide, the last row
// 10 high. Clip k is at (20 * (k % 5), 20 * (k / 5)).
struct ClipFixture : ::testing::Test {
    SurfacePtr src = distinctSurface(90, 50);
    SurfacePtr target = cCairoSurface::create(130, 90);
    ContextPtr cc = target->createContext();
    Recorder clips;
    // The program's random source: values in turn, the last one repeated.
    std::optional<SequenceRandom> rnd;

    void SetUp() override
    {
        ASSERT_EQ(clips.clipSrf(src, 20, 20), 15);
        clips.rndClipId(false);
        sequence({0.0});
    }
    void sequence(std::vector<double> v) { rnd.emplace(std::move(v)).holdLast(); }
    bool contextHealthy() const { return cairo_status(cc->cr()) == CAIRO_STATUS_SUCCESS; }
};

}  // namespace

TEST_F(ClipFixture, WhereEachClipLands)
{
    using Frame = std::function<void(Recorder&, const ContextPtr&)>;
    struct Case {
        std::string name;
        std::vector<double> rnd;
        Frame frame;
        size_t call;  // which paint of the frame
        int clip;
        QRectF want;
    } cases[] = {
        {"HV down rid 2", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV(x, 2, true); }, 0, 0, {40, 0, 20, 20}},
        {"HV down wraps", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV(x, 2, true); }, 14, 14, {20, 0, 10, 10}},
        {"HV down 0 in place", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV(x, 0, true); }, 7, 7, {40, 20, 20, 20}},
        {"HV up: 0 at the end", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV(x, 0, false); }, 0, 0, {80, 40, 20, 20}},
        {"HV up rid 0: 5 at 4", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV(x, 0, false); }, 5, 5, {80, 0, 20, 20}},
        {"HV3 waves rows", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV3(x); }, 4, 4, {80, 1, 10, 20}},
        {"HV3 restarts each row", {0.5}, [](auto& c, auto& x) { c.DrawAllClipsHV3(x); }, 5, 5, {0, 28, 20, 20}},
        {"HV33 walks columns", {0.5}, [](auto& c, auto& x) { c.DrawAllClipsHV33(x); }, 1, 5, {8, 20, 20, 20}},
        {"HV34d circle", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV34d(x, 1); }, 1, 1, {30, 0, 20, 20}},
        {"HV34d random x", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV34d(x, 2); }, 0, 0, {2, 0, 20, 20}},
        {"HV34d random y", {0}, [](auto& c, auto& x) { c.DrawAllClipsHV34d(x, 3); }, 0, 0, {0, 2, 20, 20}},
        {"HV34d two sines", {0.5}, [](auto& c, auto& x) { c.DrawAllClipsHV34d(x, 4); }, 0, 0, {4, 6, 20, 20}},
        {"HV34d other kind", {0.7}, [](auto& c, auto& x) { c.DrawAllClipsHV34d(x, 9); }, 6, 6, {20, 20, 20, 20}},
        {"HVTwist circle", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVTwist(x, 0, 1); }, 0, 0, {8, 0, 20, 20}},
        {"HVTwist sine root", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVTwist(x, 0.5, 2); }, 0, 0, {7, 8, 20, 20}},
        {"HVTwist roots", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVTwist(x, 2, 3); }, 0, 0, {16, 16, 20, 20}},
        {"HVPart nominal size", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVPart(x, 0.5, 2); }, 4, 4, {87, 8, 20, 20}},
        {"HVPart no variant 3", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVPart(x, 2, 3); }, 14, 14, {80, 40, 20, 20}},
        {"ShinkHV", {0.1, 0.9, 0.1}, [](auto& c, auto& x) { c.DrawAllClipsShinkHV(x, 0); }, 1, 1, {12, 8, 20, 20}},
        {"HV4 half a clip", {0.5}, [](auto& c, auto& x) { c.DrawAllClipsHV4(x); }, 14, 14, {85, 45, 10, 10}},
        {"HVCircle shifts x", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVCircle(x, 2, 2); }, 1, 3, {35, 0, 20, 20}},
        {"HVCircle shifts y", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVCircle(x, 0, 1); }, 1, 1, {20, 15, 20, -20}},
        {"HVCircle height", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVCircle(x, 0, 3); }, 2, 2, {40, 28, 20, -36}},
        {"HVCircle width", {0}, [](auto& c, auto& x) { c.DrawAllClipsHVCircle(x, 0, 4); }, 2, 2, {68, 0, -36, 20}},
        {"VTwist sways columns", {0}, [](auto& c, auto& x) { c.DrawAllClipsVTwist(x, 2); }, 3, 3, {60, 3, 20, 44}},
        {"VTwist by width", {0}, [](auto& c, auto& x) { c.DrawAllClipsVTwist(x, 1); }, 2, 2, {40, 3, 20, 50}},
        {"HTwist squeezes strips", {0}, [](auto& c, auto& x) { c.DrawAllClipsHTwist(x, 2); }, 0, 0, {2, 0, 86, 20}},
        {"Shink squeezes heights", {0}, [](auto& c, auto& x) { c.DrawAllClipsShink(x, 2); }, 5, 5, {0, 25, 20, 10}},
    };
    for (const Case& c : cases) {
        Recorder& r = clips;
        r.calls.clear();
        r.vTwistPhase = r.hTwistPhase = 0;
        r.shinkStep = 0;
        sequence(c.rnd);
        c.frame(r, cc);
        ASSERT_GT(r.calls.size(), c.call) << c.name;
        EXPECT_EQ(r.calls[c.call].k, c.clip) << c.name;
        EXPECT_EQ(r.calls[c.call].r, c.want) << c.name;
    }
    EXPECT_TRUE(contextHealthy());
}

TEST_F(ClipFixture, OrderListMembersFollowThePlaces)
{
    // The order list as the shuffle leaves it: each place j swaps with place R(r * (n - 1)), ties to even.
    clips.clipSrf(src, 45, 25);  // 4 clips
    sequence({0.5});
    clips.rndClipId(true);
    EXPECT_EQ(clips.clipOrder, (std::vector<qint32>{2, 0, 3, 1}));

    ASSERT_EQ(clips.clipSrf(src, 20, 20), 15);
    clips.clipOrder.assign({14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    clips.DrawAllClipsRnd(cc);
    ASSERT_EQ(clips.calls.size(), 15u);
    EXPECT_EQ(clips.calls[0].k, 14);
    EXPECT_EQ(clips.calls[0].r, QRectF(0, 0, 10, 10));  // the scrambled picture: clip 14 at the first place

    clips.calls.clear();
    clips.DrawOneClip(cc, 3);
    clips.DrawClipsMove(cc, 4);
    ASSERT_EQ(clips.calls.size(), 2u);
    EXPECT_EQ(clips.calls[0].r, QRectF(20, 40, 20, 10));  // clip 11 at its own place
    EXPECT_EQ(clips.calls[1].k, 10);

    // Places outside the order list, and order entries outside the clip list, draw and clear nothing.
    clips.calls.clear();
    clips.clipOrder[2] = 99;
    SurfacePtr before = target->copy();
    for (qint32 rid : {-1, 2, 15, 1000}) {
        clips.DrawOneClip(cc, rid);
        clips.DrawClipsMove(cc, rid);
        clips.DrawClipsMove2(target, rid);
        clips.DrawClipsMoveRound(target, rid);
        clips.clearRectSrfByID(target, rid, 0x0000FF, 255);
        clips.clearRectSrfByID2(cc, rid, 0x0000FF, 1.0);
    }
    EXPECT_TRUE(clips.calls.empty());
    target->flush();
    EXPECT_EQ(std::memcmp(before->data(), target->data(), size_t(target->stride()) * target->height()), 0);
    clips.clipOrder.resize(5);  // a short order list scrambles only its places, and place 2 names no clip
    clips.DrawAllClipsRnd(cc);
    EXPECT_EQ(clips.calls.size(), 4u);
}

TEST_F(ClipFixture, RealContextShowsClipsAtTheirNewPlaces)
{
    // Up with rid 0 on a real context: clip i lands on the place of clip i - 1, clip 0 on the last place.
    SurfacePtr out = cCairoSurface::create(90, 50);
    clips.DrawAllClipsHV(out->createContext(), 0, false);
    out->flush();
    EXPECT_EQ(out->scanLine(40)[80], colourAt(0, 0));    // clip 0's top-left on clip 14's place
    EXPECT_EQ(out->scanLine(0)[80], colourAt(0, 20));    // clip 5 on clip 4's place
    EXPECT_EQ(out->scanLine(25)[27], colourAt(47, 25));  // clip 7 on clip 6's place, pixel for pixel

    SurfacePtr same = cCairoSurface::create(90, 50);
    clips.DrawAllClipsHV(same->createContext(), 0, true);
    same->flush();
    for (int y = 0; y < 50; y += 3)
        for (int x = 0; x < 90; x += 7)
            ASSERT_EQ(same->scanLine(y)[x], colourAt(x, y)) << x << "," << y;

    // A clip's rectangle covered on a context, at half opacity over the picture.
    ContextPtr sc = same->createContext();
    clips.clearRectSrfByID2(sc, 6, 0x0000FF, 0.5);
    same->flush();
    const uint32_t p = same->pixel(25, 25);
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(int((p >> 16) & 255), (255 + 25) / 2, 1);
    EXPECT_EQ(same->scanLine(19)[25], colourAt(25, 19));  // the clip above is untouched
}

TEST_F(ClipFixture, SqueezeAmountSwingsBetweenSixths)
{
    // W / 6 = 15: the amount grows by 6 until it passes 15, falls by 6 until it passes -15, and rises again.
    const std::vector<int> want{6, 12, 18, 12, 6, 0, -6, -12, -18, -12};
    std::vector<int> got;
    sequence({0.5});
    for (size_t f = 0; f < want.size(); ++f) {
        clips.calls.clear();
        clips.DrawAllClipsShink(cc, 1);
        got.push_back(clips.shinkAmount);
        if (f == 0) {
            ASSERT_EQ(clips.calls.size(), 15u);
            EXPECT_EQ(clips.calls[0].r, QRectF(0, -2, 20, 24));  // u = 0 at the wave's start; j = R(-1.5) = -2
            EXPECT_EQ(clips.calls[5].r, QRectF(5, 18, 10, 24));  // u = R(6 sin(5 * 3.14 / 15)) = 5
        }
    }
    EXPECT_EQ(got, want);
    // Height mode turns at H / 6 = 8.33.
    Recorder fresh;
    fresh.clipSrf(src, 20, 20);
    sequence({0.0});
    std::vector<int> h;
    for (int f = 0; f < 4; ++f) {
        fresh.DrawAllClipsShink(cc, 2);
        h.push_back(fresh.shinkAmount);
    }
    EXPECT_EQ(h, (std::vector<int>{6, 12, 6, 0}));
}

TEST_F(ClipFixture, TwistPhasesCarryOverAndWrap)
{
    // 62 frames bring the phase to 6.2; the 63rd passes 6.28 and sets it back to 0 for that very frame.
    for (int f = 0; f < 62; ++f)
        clips.DrawAllClipsHTwist(cc, 4);
    EXPECT_NEAR(clips.hTwistPhase, 6.2, 1e-9);
    clips.calls.clear();
    clips.DrawAllClipsHTwist(cc, 4);
    EXPECT_EQ(clips.hTwistPhase, 0.0);
    ASSERT_EQ(clips.calls.size(), 15u);
    EXPECT_EQ(clips.calls[0].r, QRectF(0, 0, 90, 20));      // e = R(2 * 0^2): strips span the picture
    EXPECT_EQ(clips.calls[10].r, QRectF(77, 40, -64, 10));  // p = 10 * 9.28 / 15 = 6.19: e = 77
    EXPECT_EQ(clips.calls[11].r.x(), 0);                    // past s + 6.28 the wave starts again at s

    // Sway mode: the offset follows the cosine of the running phase, the height grows by the jitter.
    clips.calls.clear();
    sequence({0.99});
    clips.DrawAllClipsHTwist(cc, 1);
    EXPECT_EQ(clips.calls[0].r, QRectF(2, -2, 90, 24));  // R(cos 0.1 * 50 / 30) = 2, j = R(-1.98) = -2
    // The vertical twist keeps a phase of its own.
    EXPECT_EQ(clips.vTwistPhase, 0.0);
}

TEST_F(ClipFixture, TurnsAboutTheTopEdge)
{
    const double a = 0.3;
    clips.DrawAllClipsVTwist2(cc, a);
    ASSERT_EQ(clips.calls.size(), 1u);
    EXPECT_EQ(clips.calls[0].k, -1);
    EXPECT_EQ(clips.calls[0].r, QRectF(-45, 0, 90, 50));
    EXPECT_NEAR(clips.calls[0].m.x0(), 45, 1e-9);
    EXPECT_NEAR(std::atan2(clips.calls[0].m.yx(), clips.calls[0].m.xx()), a, 1e-9);

    // 1000 clips: the angle rises by 0.002 a clip to 0.8 (near clip 400), then falls by 0.002 a clip.
    Recorder many;
    ASSERT_EQ(many.clipSrf(cCairoSurface::create(1000, 2), 1, 2), 1000);
    many.DrawAllClipsVTwist3(cc, 0);
    ASSERT_EQ(many.calls.size(), 1000u);
    auto angle = [&](int k) { return std::atan2(many.calls[size_t(k)].m.yx(), many.calls[size_t(k)].m.xx()); };
    struct {
        int k;
        double want;
    } turns[] = {{0, 0.0}, {200, 0.4}, {400, 0.8}, {600, 0.402}, {800, 0.002}, {999, -0.396}};
    for (const auto& t : turns)
        EXPECT_NEAR(angle(t.k), t.want, 0.0025) << t.k;
    double top = -1;
    for (int k = 0; k < 1000; ++k)
        top = std::max(top, angle(k));
    EXPECT_LT(top, 0.8025);
    EXPECT_NEAR(many.calls[10].m.x0(), 10.5, 1e-9);  // about the point above the clip's centre
    EXPECT_EQ(many.calls[10].r, QRectF(-0.5, 0, 1, 2));
}

TEST_F(ClipFixture, WaterNeverPicksTheEdgeClips)
{
    // Any random values: never a clip of the first row, never clip clipCols (5), never the last clip (14).
    uint64_t state = 12345;
    std::vector<double> any(20000);
    for (double& v : any) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = double(state >> 11) / 9007199254740992.0;
    }
    rnd.emplace(std::move(any));
    for (int f = 0; f < 300; ++f)
        for (qint32 rid : {1, 2, 3})
            clips.DrawAllClipsHVWater(cc, rid);
    const std::set<int> drawn = clips.drawn();
    for (int k : {0, 1, 2, 3, 4, 5, 14})
        EXPECT_FALSE(drawn.count(k)) << k;
    for (int k : {6, 7, 8, 9, 10, 11, 12, 13})
        EXPECT_TRUE(drawn.count(k)) << k;

    // R(0.7 * 15 - 1) + 1 = 11 picks; with r = 0 each lands on clip clipCols + 1, jittered by (3, 2).
    clips.calls.clear();
    sequence({0.0});
    clips.DrawAllClipsHVWater(cc, 1);
    ASSERT_EQ(clips.calls.size(), 11u);
    EXPECT_EQ(clips.calls[0].k, 6);
    EXPECT_EQ(clips.calls[0].r, QRectF(23, 22, 20, 20));
    // Picks that come out on the last clip are skipped, not drawn.
    clips.calls.clear();
    sequence({0.9999});
    clips.DrawAllClipsHVWater(cc, 2);
    EXPECT_TRUE(clips.calls.empty());
}

TEST_F(ClipFixture, NoFrameGoesNaNOrBreaksTheContext)
{
    const double phases[] = {-1.0, -0.003, 0.0, 6.3, 1e12, NAN, INFINITY, -INFINITY};
    for (double t0 : phases) {
        for (int rid : {1, 2, 3}) {
            clips.calls.clear();
            clips.DrawAllClipsHVTwist(cc, t0, rid);
            clips.DrawAllClipsHVPart(cc, t0, rid);
            clips.DrawAllClipsShinkHV(cc, t0, rid);
            clips.DrawAllClipsVTwist3(cc, t0, rid);
            ASSERT_EQ(clips.calls.size(), 60u) << t0;
            for (const Recorder::Call& c : clips.calls) {
                ASSERT_TRUE(std::isfinite(c.r.x()) && std::isfinite(c.r.y())) << t0 << " " << rid;
                ASSERT_TRUE(std::isfinite(c.m.xx()) && std::isfinite(c.m.yx())) << t0 << " " << rid;
            }
            SurfacePtr t = cCairoSurface::create(90, 50);
            clips.DrawAllClipsHVTwistSrf(t, t0, rid);
        }
        ASSERT_TRUE(contextHealthy()) << t0;
        clips.DrawAllClipsVTwist2(cc, t0);
        ASSERT_TRUE(contextHealthy()) << t0;
        clips.DrawSkewXDeg(cc, src, t0, 1, 1);
        ASSERT_TRUE(contextHealthy()) << t0;
    }
    // Swinging about -1, the root variant keeps every clip in place instead of dropping the frame.
    clips.calls.clear();
    clips.DrawAllClipsHVTwist(cc, -1, 3);
    EXPECT_EQ(clips.calls[14].r, QRectF(80, 40, 10, 10));
    // A scale of 0 cannot be drawn (the frame is skipped); a skew of 90 degrees degenerates. Neither breaks the
    // caller's context.
    clips.DrawSkewXDeg(cc, src, 3, 0, 1);
    ASSERT_TRUE(contextHealthy());
    clips.DrawSkewXDeg(cc, src, 100, 1, 1);
    EXPECT_TRUE(contextHealthy());
}

TEST_F(ClipFixture, SkewPaintsThePictureAboutItsCentre)
{
    SurfacePtr s = distinctSurface(20, 20);
    SurfacePtr out = cCairoSurface::create(20, 20);
    clips.DrawSkewXDeg(out->createContext(), s, 10, 1, 1);  // d - 10 = 0: the picture as it is
    out->flush();
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 20; x += 3)
            ASSERT_EQ(out->scanLine(y)[x], colourAt(x, y));

    SurfacePtr skew = cCairoSurface::create(20, 20);
    clips.DrawSkewXDeg(skew->createContext(), s, 55, 1, 1);  // 45 degrees: rows shift by their distance
    skew->flush();
    const uint32_t mid = skew->pixel(10, 10) >> 16 & 255, upper = skew->pixel(10, 4) >> 16 & 255;
    EXPECT_NEAR(int(mid), 10, 1);        // the centre row stays
    EXPECT_NEAR(int(upper), 10 - 6, 1);  // 6 rows up shows 6 columns further left
    EXPECT_EQ(skew->pixel(0, 0), 0u);    // not tiled: beside the picture stays transparent
}

TEST_F(ClipFixture, SurfaceMembersCopyPixels)
{
    // rectSrfFill: negative places become 0 in place, sizes of 0 take the clip's own, clamped to the room.
    struct Fill {
        qint32 x, y, w, h;
        QPoint wantPlace;
        QPoint copied, notCopied;  // target pixels: one that gets clip 6's corner area, one beyond the copy
    } fills[] = {
        {-3, -4, 0, 0, {0, 0}, {19, 19}, {20, 5}},
        {5, 5, 4, 3, {5, 5}, {8, 7}, {9, 5}},
        {85, 45, 30, 30, {85, 45}, {89, 49}, {84, 45}},
    };
    for (const Fill& f : fills) {
        SurfacePtr t = cCairoSurface::create(90, 50);
        qint32 x = f.x, y = f.y;
        cSurfaceClips::rectSrfFill(t, clips.clipList[6], x, y, f.w, f.h);
        EXPECT_EQ(QPoint(x, y), f.wantPlace);
        const QPoint in = f.copied - f.wantPlace;
        EXPECT_EQ(t->scanLine(f.copied.y())[f.copied.x()], colourAt(20 + in.x(), 20 + in.y())) << f.x;
        EXPECT_EQ(t->scanLine(f.notCopied.y())[f.notCopied.x()], 0u) << f.x;
    }

    // Twist into a surface: clip 0 moved by (8, 0); a clip pushed left of the surface starts at its edge.
    SurfacePtr t = cCairoSurface::create(90, 50);
    clips.DrawAllClipsHVTwistSrf(t, 0, 1);
    EXPECT_EQ(t->scanLine(0)[8], colourAt(0, 0));
    SurfacePtr t2 = cCairoSurface::create(90, 50);
    clips.DrawAllClipsHVTwistSrf(t2, M_PI / 1.2, 1);  // dx = -8 for clip 0
    EXPECT_EQ(t2->scanLine(0)[0], colourAt(0, 0));

    // Shear into a surface: place b copies clip (b + n0) mod n down by R(x_b * 70 / W).
    SurfacePtr t3 = cCairoSurface::create(90, 50);
    clips.DrawAllClipsHVRect(t3, 1, 1);
    // Places of one column share their shear, so the last row's copies land last: place 11 (x 20) holds clip 12
    // 16 rows down, place 12 (x 40) clip 13 31 rows down.
    EXPECT_EQ(t3->scanLine(16)[20], colourAt(40, 40));
    EXPECT_EQ(t3->scanLine(31)[40], colourAt(60, 40));
    EXPECT_EQ(t3->scanLine(0)[20], 0u);   // above the shear nothing was written
    EXPECT_EQ(t3->scanLine(40)[80], 0u);  // place 4 would start at row 62: nothing fits

    // Clear a clip's pixels by place: premultiplied colour.
    clips.clearRectSrfByID(t3, 0, 0x0000FF, 128);
    EXPECT_EQ(t3->scanLine(19)[19], 0x80800000u);
    EXPECT_EQ(t3->scanLine(0)[20], 0u);
}

TEST_F(ClipFixture, RoundRevealWritesEachClipOnce)
{
    SurfacePtr t = cCairoSurface::create(90, 50);
    clips.DrawClipsMoveRound(t, 7);  // clips 7, 6 and 8
    for (int k : {6, 7, 8})
        EXPECT_EQ(t->scanLine(clips.clipList[k].y)[clips.clipList[k].x], colourAt(clips.clipList[k].x, 20)) << k;
    EXPECT_EQ(t->scanLine(20)[0], 0u);  // clip 5 untouched
    EXPECT_TRUE(clips.clipList[6].showed && clips.clipList[8].showed);

    // The second call with the same place writes nothing, even where the surface changed meanwhile.
    cSurfaceClips::clearRectSrf(t, 0, 0, 90, 50, 0, 0);
    clips.DrawClipsMoveRound(t, 7);
    for (int y = 0; y < 50; y += 5)
        for (int x = 0; x < 90; x += 5)
            ASSERT_EQ(t->scanLine(y)[x], 0u);
    clips.DrawClipsMoveRound(t, 0);  // clip 0 and its right neighbour only (clip 1)
    EXPECT_EQ(t->scanLine(0)[0], colourAt(0, 0));
    EXPECT_EQ(t->scanLine(0)[20], colourAt(20, 0));

    SurfacePtr m2 = cCairoSurface::create(90, 50);
    clips.DrawClipsMove2(m2, 14);
    EXPECT_EQ(m2->scanLine(49)[89], colourAt(89, 49));
    EXPECT_EQ(m2->scanLine(39)[89], 0u);
}

TEST_F(ClipFixture, TestClipSrfPutsThePictureTogether)
{
    EXPECT_EQ(clips.TestClipSrf(src, 0, 10), src);  // no clips: the very surface
    SurfacePtr back = clips.TestClipSrf(src, 30, 20);
    ASSERT_TRUE(back);
    EXPECT_NE(back, src);
    EXPECT_EQ(clips.clipSrfsCount(), 9);
    back->flush();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 90; x += 11)
            ASSERT_EQ(back->scanLine(y)[x], colourAt(x, y)) << x << "," << y;

    // With no clips at all every transition is a quiet no-op.
    Recorder none;
    none.DrawAllClipsHV(cc, 3, true);
    none.DrawAllClipsShink(cc, 1);
    none.DrawAllClipsHTwist(cc, 1);
    none.DrawAllClipsHVCircle(cc, 2, 1);
    none.DrawAllClipsHVWater(cc, 1);
    none.DrawAllClipsHVRect(target, 0, 1);
    none.DrawAllClipsHV34d(cc, 1);
    EXPECT_TRUE(none.calls.empty());
    EXPECT_EQ(none.shinkStep, 0);
}
