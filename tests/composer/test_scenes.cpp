// Scenes and picture activities: their codes and dispatch, the timers that arm and run them, the particles they
// keep, the pauses, and frames on pictures and canvases of every size.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cmath>
#include <memory>

#include "ComposerFixture.h"
#include "TestClock.h"
#include "common/ClsGSType.h"
#include "common/Random.h"
#include "drawing/CodeTables.h"
#include "drawing/DrawTimers.h"
#include "drawing/SurfaceProcess.h"

using namespace composertest;
using coffrel::scenes::ActivityFrame;
using coffrel::scenes::SceneKind;

namespace {
struct SceneRig {
    coffrel::test::FakeClock clock;
    std::unique_ptr<Rig> rig;
    QObject owner;

    explicit SceneRig(int W = 320, int H = 240, const QImage& pic = halves(160, 120), int border = 10)
        : rig(std::make_unique<Rig>(W, H))
    {
        engine().setOwner(&owner);
        engine().setBorderWidth(border);
        engine().init(&rig->canvas, PictureSource(pic), QStringLiteral("jpg"));
        engine().refresh(false);
        engine().setDoActiveScene(true);
    }
    cImageResizer& engine() { return rig->engine; }
    ucCanvasModel& canvas() { return rig->canvas; }
    // The activity first: setting activity 0 stops the timers whatever the scene.
    void start(qint32 scene, qint32 activity)
    {
        engine().setBookMarkPicActiveStyle(activity);
        engine().setBookMarkActiveStyle(scene);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine().renderTimer()->tick();
    }
    qint64 drawn() const { return rig->engine.sceneState().framesDrawn; }
};

bool finite(const SceneParticle& p)
{
    for (double v : {p.x, p.y, p.x2, p.y2, p.sizeA, p.sizeB, p.radius, p.angle})
        if (!std::isfinite(v))
            return false;
    return true;
}

// Whether any pixel of the layer is not transparent.
bool inked(const SurfacePtr& s)
{
    s->flush();
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width(); ++x)
            if (s->scanLine(y)[x] >> 24)
                return true;
    return false;
}
}  // namespace

TEST(ComposerScenes, CodeTablesAndMenuKeys)
{
    struct SceneCase {
        qint32 code;
        SceneKind kind;
        bool coloured;
    };
    for (const SceneCase& c : {SceneCase{0, SceneKind::None, false}, {1, SceneKind::RollDecorations, false},
                               {2, SceneKind::Rain, false}, {3, SceneKind::Rain, true}, {4, SceneKind::Snow, false},
                               {5, SceneKind::Snow, true}, {6, SceneKind::Wind, false}, {7, SceneKind::Wind, true},
                               {8, SceneKind::None, false}, {9, SceneKind::Rays, false}, {10, SceneKind::Stars, true},
                               {11, SceneKind::Leaves, false}, {12, SceneKind::None, false},
                               {14, SceneKind::None, false}, {15, SceneKind::Ribbon, false},
                               {16, SceneKind::None, false}, {-1, SceneKind::None, false}}) {
        const auto got = coffrel::scenes::sceneCode(c.code);
        EXPECT_EQ(got.kind, c.kind) << c.code;
        EXPECT_EQ(got.coloured, c.coloured) << c.code;
    }
    struct ActivityCase {
        qint32 code;
        ActivityFrame frame;
        int tileW, tileH;  // on a 120 x 100 picture; 0: no cut
    };
    for (const ActivityCase& c :
         {ActivityCase{0, ActivityFrame::None, 0, 0}, {1, ActivityFrame::Float, 0, 0},
          {5, ActivityFrame::GrowingSegment, 0, 0}, {6, ActivityFrame::FillBlock, 10, 8},
          {7, ActivityFrame::FillBlock, 120, 1}, {8, ActivityFrame::FillBlock, 1, 100},
          {9, ActivityFrame::RollStrips, 120, 1}, {11, ActivityFrame::Unscramble, 12, 10},
          {12, ActivityFrame::FadePicture, 0, 0}, {13, ActivityFrame::Tiles, 4, 3}, {14, ActivityFrame::Tiles, 20, 20},
          {29, ActivityFrame::Tiles, 2, 100}, {32, ActivityFrame::Tiles, 40, 30}, {35, ActivityFrame::Tiles, 0, 0},
          {38, ActivityFrame::Tiles, 0, 0}, {39, ActivityFrame::None, 0, 0}, {40, ActivityFrame::FadeBackground, 0, 0},
          {41, ActivityFrame::FadeDecorations, 0, 0}, {42, ActivityFrame::None, 0, 0},
          {43, ActivityFrame::None, 0, 0}}) {
        const auto a = coffrel::scenes::activityCode(c.code);
        EXPECT_EQ(a.frame, c.frame) << c.code;
        EXPECT_EQ(a.tileW.of(120), c.tileW) << c.code;
        EXPECT_EQ(a.tileH.of(100), c.tileH) << c.code;
    }
    // Divided sides never give tiles of 0 pixels on small pictures.
    for (const auto& a : coffrel::scenes::activityCodes())
        if (a.tileW.kind != coffrel::scenes::TileSide::None) {
            EXPECT_GE(a.tileW.of(1), 1) << a.code;
            EXPECT_GE(a.tileH.of(1), 1) << a.code;
        }

    // The scene menu sets the codes by property name.
    SceneRig r;
    struct KeyCase {
        const char* key;
        qint32 scene, activity, area;
    };
    for (const KeyCase& k : {KeyCase{"场景类型_下雨", 2, 0, 1}, {"场景类型_图片水动", 2, 13, 1},
                             {"场景类型_只在背景上", 2, 13, 2}, {"场景类型_飘带", 15, 13, 2},
                             {"场景类型_图片静止", 15, 0, 2}}) {
        ASSERT_TRUE(modCairo::applySceneCommand(&r.engine(), QString::fromUtf8(k.key))) << k.key;
        EXPECT_EQ(r.engine().bookMarkActiveStyle(), k.scene) << k.key;
        EXPECT_EQ(r.engine().bookMarkPicActiveStyle(), k.activity) << k.key;
        EXPECT_EQ(r.engine().bookMarkActiveInPic(), k.area) << k.key;
    }
    ASSERT_TRUE(modCairo::applySceneCommand(&r.engine(), QStringLiteral("场景类型_随机图片特效")));
    EXPECT_TRUE(r.engine().randomPicActive());
}

TEST(ComposerScenes, TimersArmStartAndStop)
{
    SceneRig r;
    EXPECT_FALSE(r.engine().intervalTimer()->running());
    r.start(2, 0);
    EXPECT_TRUE(r.engine().intervalTimer()->running());
    EXPECT_FALSE(r.engine().moviesIsRunning());
    // The render timer starts at the first one-second event after more than 3 whole seconds.
    r.clock.advance(3000);
    emit r.engine().intervalTimer()->ThatTime();
    EXPECT_FALSE(r.engine().moviesIsRunning());
    r.clock.advance(1000);
    emit r.engine().intervalTimer()->ThatTime();
    EXPECT_TRUE(r.engine().moviesIsRunning());

    // A paused loop restarts on its own; across midnight too (the wall clock jumping back changes nothing).
    r.engine().setTimerLoop();
    EXPECT_FALSE(r.engine().moviesIsRunning());
    r.clock.setNow(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1)));
    r.clock.advance(4000);
    emit r.engine().intervalTimer()->ThatTime();
    EXPECT_TRUE(r.engine().moviesIsRunning());

    // Activity 0 stops both timers though a scene is still set.
    r.engine().setBookMarkPicActiveStyle(0);
    EXPECT_FALSE(r.engine().moviesIsRunning());
    EXPECT_FALSE(r.engine().intervalTimer()->running());
    EXPECT_EQ(r.engine().bookMarkActiveStyle(), 2);
    // A value outside 16 bits is ignored.
    r.engine().setBookMarkPicActiveStyle(70000);
    EXPECT_EQ(r.engine().bookMarkPicActiveStyle(), 0);

    // Frames draw nothing while the owner window is inactive or the canvas hidden.
    r.start(2, 0);
    r.frames(1);
    const qint64 n = r.drawn();
    r.owner.setProperty("isActiveWindow", false);
    r.frames(2);
    r.owner.setProperty("isActiveWindow", true);
    r.owner.setProperty("tag", QStringLiteral("menuing"));
    r.frames(2);
    r.owner.setProperty("tag", QString());
    r.canvas().setVisible(false);
    r.frames(2);
    EXPECT_EQ(r.drawn(), n);
    r.canvas().setVisible(true);
    r.frames(1);
    EXPECT_EQ(r.drawn(), n + 1);
    r.engine().setDoActiveScene(false);
    r.frames(1);
    EXPECT_EQ(r.drawn(), n + 1);
}

TEST(ComposerScenes, NoPictureStoresTheCodeOnly)
{
    Rig rig;
    QObject owner;
    rig.engine.setOwner(&owner);
    rig.engine.setDoActiveScene(true);
    rig.engine.setBookMarkActiveStyle(4);
    rig.engine.setBookMarkPicActiveStyle(6);
    EXPECT_EQ(rig.engine.bookMarkActiveStyle(), 4);
    EXPECT_FALSE(rig.engine.intervalTimer()->running());
    rig.engine.renderTimer()->tick();
    EXPECT_EQ(rig.engine.sceneState().framesDrawn, 0);
}

TEST(ComposerScenes, RandomActivityPicks)
{
    SceneRig r;
    r.start(0, 1);
    r.engine().setRandomPicActive(true);
    {
        // The first frame picks at once and draws no activity: nearest(0 * 37 + 1) = 1 ... nearest(0.99 * 37 + 1).
        coffrel::test::SequenceRandom low({0.0});
        r.frames(1);
        EXPECT_EQ(r.engine().bookMarkPicActiveStyle(), 1);
    }
    for (int i = 0; i < 5; ++i) {
        r.frames(1);  // within 10 seconds: no new pick
        EXPECT_EQ(r.engine().bookMarkPicActiveStyle(), 1);
    }
    coffrel::test::SequenceRandom high({0.9999});
    r.clock.advance(10000);
    r.frames(1);
    EXPECT_EQ(r.engine().bookMarkPicActiveStyle(), 1);  // 10 whole seconds is not more than 10
    r.clock.advance(1000);
    r.frames(1);
    EXPECT_EQ(r.engine().bookMarkPicActiveStyle(), 38);
}

TEST(ComposerScenes, ParticleCountsAndBoundsWithAFixedSeed)
{
    struct Case {
        qint32 scene;
        int least, most;  // count range for a scene area of 700 pixels wide (base 200)
    };
    for (const Case& c : {Case{2, 200, 400}, {3, 200, 400}, {4, 100, 300}, {6, 200, 400}, {7, 200, 400},
                          {9, 300, 500}, {10, 250, 450}, {15, 20, 40}}) {
        SceneRig r(700, 500);
        coffrel::Random seeded(1234u + quint32(c.scene));
        coffrel::setAppRandom(&seeded);
        r.engine().setBookMarkActiveInPic(0);
        r.start(c.scene, 0);
        r.frames(30);
        const SceneState& s = r.engine().sceneState();
        EXPECT_EQ(s.sceneWidth, 700);
        EXPECT_EQ(s.particleBase, 200);
        EXPECT_GE(s.particleCount, c.least) << c.scene;
        EXPECT_LE(s.particleCount, c.most) << c.scene;
        const int first = c.scene == 15 ? 0 : 1, last = c.scene == 15 ? s.particleCount - 1 : s.particleCount;
        for (int i = first; i <= last; ++i) {
            const SceneParticle& p = s.particles[size_t(i)];
            ASSERT_TRUE(finite(p)) << c.scene << " " << i;
            if (c.scene <= 3) {
                EXPECT_GE(p.y, 0);
                EXPECT_LE(p.y, 500 + 22);
                EXPECT_LE(p.x, 701);
            } else if (c.scene <= 5) {
                EXPECT_TRUE(p.inner < p.radius || p.inner == qRound(p.radius / 2)) << i;
                EXPECT_GE(p.x, 0);
            } else if (c.scene <= 7) {
                EXPECT_LE(p.x, 700 + 14);
                EXPECT_LE(p.y, 500 + 22);
            } else if (c.scene <= 10) {
                // The front end stays in the area; one that left restarts within 8 pixels plus its length.
                EXPECT_LE(std::abs(p.x2), 350 + 1e-9);
                EXPECT_LE(std::abs(p.y2), 250 + 1e-9);
            } else {
                EXPECT_LE(p.x, 15 * 19 + 80);
                EXPECT_LE(p.y, 70);
            }
        }
        if (c.scene == 15) {
            EXPECT_EQ(s.particles[size_t(s.particleCount - 1)].x, s.particles[0].x);
        }
        EXPECT_TRUE(inked(r.canvas().layerSurface(ucCanvasModel::SceneLayer))) << c.scene;
        coffrel::setAppRandom(nullptr);
    }
}

TEST(ComposerScenes, BackgroundAreaDrawsBehindThePicture)
{
    SceneRig r;
    r.engine().setBookMarkActiveInPic(2);
    r.start(3, 0);
    r.frames(3);
    EXPECT_FALSE(inked(r.canvas().layerSurface(ucCanvasModel::SceneLayer)));
}

TEST(ComposerScenes, FramesAreNeverReenteredAndNoneRunsAfterTheOwnerIsGone)
{
    auto r = std::make_unique<SceneRig>();
    r->start(2, 6);
    // A handler of the canvas that asks for another frame, and an event posted before the frame: neither runs
    // inside the frame.
    int nested = 0, posted = 0;
    QObject::connect(&r->canvas(), &ucCanvasModel::repainted, &r->owner, [&] {
        ++nested;
        r->engine().renderTimer()->tick();
    });
    QTimer::singleShot(0, &r->owner, [&] { ++posted; });
    r->frames(1);
    EXPECT_EQ(r->drawn(), 1);
    EXPECT_GE(nested, 1);
    EXPECT_EQ(posted, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);

    // The owner window gone: nothing draws.
    {
        auto owner = std::make_unique<QObject>();
        r->engine().setOwner(owner.get());
    }
    r->frames(3);
    EXPECT_EQ(r->drawn(), 1);
    // The canvas gone: nothing draws, nothing breaks.
    r->engine().setOwner(&r->owner);
    QObject::disconnect(&r->canvas(), nullptr, &r->owner, nullptr);
    SceneRig* raw = r.get();
    {
        // The engine goes first (it holds the canvas only weakly), then a running render timer can raise nothing.
        auto engine = std::make_unique<cImageResizer>();
        engine->setOwner(&raw->owner);
        engine->init(&raw->canvas(), PictureSource(halves(80, 60)), QStringLiteral("jpg"));
        engine->setDoActiveScene(true);
        engine->setBookMarkActiveStyle(4);
        engine->renderTimer()->start(1);
        QPointer<PhTimer> timer = engine->renderTimer();
        engine.reset();
        EXPECT_TRUE(timer.isNull());
        QCoreApplication::processEvents();
    }
    r->rig.reset();  // canvas and engine gone with the rig, the owner stays
    QCoreApplication::processEvents();
}

TEST(ComposerScenes, PausesAreTimerStates)
{
    // Code 6 on a 120 x 120 picture: 144 tiles of 10, revealed one a frame, a pause, then covered.
    SceneRig r(400, 300, halves(120, 120), 0);
    {
        coffrel::test::SequenceRandom noShuffle({0.25});
        r.start(0, 6);
    }
    EXPECT_EQ(r.engine().cSrfOp()->clipSrfsCount(), 144);
    r.frames(143);
    EXPECT_FALSE(r.engine().scenePaused());
    EXPECT_EQ(r.engine().sceneState().frameCounter, 143);
    r.frames(1);
    EXPECT_TRUE(r.engine().scenePaused());
    EXPECT_EQ(r.engine().sceneState().activityFlag, 0);
    const qint64 n = r.drawn();
    r.frames(5);
    EXPECT_EQ(r.drawn(), n);
    // The whole picture is shown during the pause (the work surface holds every tile).
    r.clock.advance(2000);
    r.frames(1);
    EXPECT_EQ(r.drawn(), n + 1);
    EXPECT_FALSE(r.engine().scenePaused());

    // The fade: drawn at 1.0 first, turning at once with a pause of a second.
    SceneRig f;
    f.start(0, 12);
    f.frames(1);
    EXPECT_TRUE(f.engine().scenePaused());
    EXPECT_NEAR(f.engine().sceneState().fadeLevel, 1.01, 1e-12);
    EXPECT_NEAR(f.engine().sceneState().activityStep, -0.01, 1e-12);
    f.clock.advance(1000);
    f.frames(1);
    EXPECT_NEAR(f.engine().sceneState().fadeLevel, 1.0, 1e-12);
}

TEST(ComposerScenes, TileActivitiesStepAsTheyShould)
{
    // Code 7 on a picture 100 pixels high: strips of one pixel.
    SceneRig r7(400, 300, halves(200, 100), 0);
    r7.start(0, 7);
    EXPECT_EQ(r7.engine().cSrfOp()->clipSrfsCount(), 100);
    // Code 9: after n frames the strips are back at the start.
    SceneRig r9(400, 300, halves(200, 100), 0);
    r9.start(0, 9);
    r9.frames(100);
    EXPECT_EQ(r9.engine().sceneState().frameCounter, 0);
    // Code 36: the phase turns on the 40th frame; code 28 at 0.32 after 16 frames.
    SceneRig r36;
    r36.start(0, 36);
    r36.frames(39);
    EXPECT_GT(r36.engine().sceneState().activityStep, 0);
    r36.frames(1);
    EXPECT_LT(r36.engine().sceneState().activityStep, 0);
    SceneRig r28;
    r28.start(0, 28);
    r28.frames(16);
    EXPECT_NEAR(r28.engine().sceneState().activityPhase, 0.32, 1e-9);
    EXPECT_LT(r28.engine().sceneState().activityStep, 0);
}

TEST(ComposerScenes, LeavesLoadOnceAndSkipBadFiles)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("leaves"));
    halves(60, 40, Qt::darkRed, Qt::yellow).save(dir + QStringLiteral("/a.png"));
    {
        QFile bad(dir + QStringLiteral("/b.jpg"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
    }
    halves(300, 300, Qt::green, Qt::darkGreen).save(dir + QStringLiteral("/c.png"));
    ClsGSType kinds;  // picture files are known by their kind
    coffrel::setGsType(&kinds);
    SceneRig r;
    r.engine().setBookMarkActiveMultiPicsPath(dir);
    r.start(11, 0);
    const SceneState& s = r.engine().sceneState();
    ASSERT_EQ(s.leafPictures.size(), 2u);
    EXPECT_LE(std::max(s.leafPictures[1]->width(), s.leafPictures[1]->height()), 128);
    EXPECT_GE(s.particleCount, 20);
    EXPECT_LE(s.particleCount, 30);
    for (int i = 1; i <= s.particleCount; ++i) {
        EXPECT_GE(s.particles[size_t(i)].picIndex, 0);
        EXPECT_LT(s.particles[size_t(i)].picIndex, 2);
    }
    r.frames(63);
    EXPECT_TRUE(inked(r.canvas().layerSurface(ucCanvasModel::SceneLayer)));
    for (int i = 1; i <= s.particleCount; ++i)
        EXPECT_NEAR(s.particles[size_t(i)].angle, 0.0, 1e-9);  // past 6.28312 after 63 frames: back at 0
    // A new set-up does not read the folder again; another folder is read.
    halves(50, 50).save(dir + QStringLiteral("/d.png"));
    r.engine().setBookMarkActiveStyle(11);
    EXPECT_EQ(s.leafPictures.size(), 2u);
    r.engine().setBookMarkActiveMultiPicsPath(dir + QStringLiteral("/missing"));
    r.engine().setBookMarkActiveStyle(11);
    EXPECT_TRUE(s.leafPictures.empty());
    r.frames(2);  // nothing to draw, nothing breaks
    coffrel::setGsType(nullptr);
}

TEST(ComposerScenes, DecorationsTurnAndFade)
{
    SceneRig r;
    auto deco = std::make_unique<FakeDecorations>();
    FakeDecorations* d = deco.get();
    r.engine().setDecorations(std::move(deco));
    r.start(1, 0);
    const int before = d->draws;
    r.frames(3);
    EXPECT_EQ(d->draws, before);  // no decorations: nothing drawn
    d->items.resize(1);
    const double a0 = r.engine().sceneState().decorationAngle;
    EXPECT_NEAR(a0, r.engine().currAngle(), 1e-12);
    r.frames(64);
    EXPECT_EQ(d->draws, before + 64);
    // 0.1 a frame, back to 0 once past 6.28.
    double expected = a0;
    for (int i = 0; i < 64; ++i) {
        expected += 0.1;
        if (expected > 6.28)
            expected = 0;
    }
    EXPECT_LT(expected, 1.0);  // it wrapped
    EXPECT_NEAR(r.engine().sceneState().decorationAngle, expected, 1e-9);
    r.start(0, 41);
    r.frames(1);
    EXPECT_EQ(d->draws, before + 64 + 1);  // the fade draws them once a frame at its level
}

// Every scene and activity started on a composed picture runs for some frames, on pictures and canvases from
// 1 x 1 to 1920 x 1080, with every particle and tile inside what it may reach and nothing that is not a number.
struct Size {
    int canvasW, canvasH, picW, picH;
};
class ComposerScenesOnSize : public ::testing::TestWithParam<Size> {};

TEST_P(ComposerScenesOnSize, EveryCodeRuns)
{
    const Size z = GetParam();
    const bool big = z.canvasW > 1000;
    SceneRig r(z.canvasW, z.canvasH, halves(z.picW, z.picH), 4);
    r.engine().setBackFadeSurface(surfaceOf(halves(50, 50, Qt::yellow, Qt::cyan)));
    for (int area : {0, 1, 2}) {
        if (big && area != 1)
            continue;
        r.engine().setBookMarkActiveInPic(qint16(area));
        for (int scene = 0; scene <= 16; ++scene) {
            r.start(scene, 0);
            r.frames(big ? 1 : 3);
            for (const SceneParticle& p : r.engine().sceneState().particles)
                ASSERT_TRUE(finite(p)) << scene;
        }
    }
    for (int activity = 0; activity <= 43; ++activity) {
        r.start(0, activity);
        r.frames(big ? 1 : 4);
        const SceneState& s = r.engine().sceneState();
        ASSERT_TRUE(std::isfinite(s.activityPhase) && std::isfinite(s.activityStep) && std::isfinite(s.fadeLevel))
            << activity;
        const SurfacePtr pic = r.engine().picSurface();
        for (const ClipInfo& c : r.engine().cSrfOp()->clipList) {
            ASSERT_GE(c.w, 1) << activity;
            ASSERT_GE(c.h, 1) << activity;
            ASSERT_LE(c.x + c.w, pic->width()) << activity;
            ASSERT_LE(c.y + c.h, pic->height()) << activity;
        }
        ASSERT_EQ(cairo_status(r.canvas().baseContext()->cr()), CAIRO_STATUS_SUCCESS) << activity;
    }
    EXPECT_GT(r.drawn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComposerScenesOnSize,
                         ::testing::Values(Size{1, 1, 1, 1}, Size{7, 5, 7, 5}, Size{1920, 1080, 1920, 1080},
                                           Size{320, 240, 7, 5}));

namespace {
quint64 fnv(const void* data, size_t n, quint64 h)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The scene and picture layers and every particle after a few frames of one scene or activity, from one seed.
quint64 framesPrint(qint32 scene, qint32 activity, qint16 area)
{
    coffrel::Random seeded(4242u);
    coffrel::setAppRandom(&seeded);
    quint64 h = 1469598103934665603ull;
    {
        SceneRig r(240, 180, halves(120, 90), 6);
        r.engine().setBackFadeSurface(surfaceOf(halves(40, 40, Qt::yellow, Qt::cyan)));
        r.engine().setBookMarkActiveInPic(area);
        r.start(scene, activity);
        r.frames(5);
        for (ucCanvasModel::Layer l : {ucCanvasModel::BaseLayer, ucCanvasModel::SceneLayer}) {
            const SurfacePtr s = r.canvas().layerSurface(l);
            s->flush();
            for (int y = 0; y < s->height(); ++y)
                h = fnv(s->scanLine(y), size_t(s->width()) * 4, h);
        }
        for (const SceneParticle& p : r.engine().sceneState().particles)
            for (double v : {p.x, p.y, p.x2, p.y2, p.sizeA, p.sizeB, p.radius, p.angle})
                h = fnv(&v, sizeof v, h);
    }
    coffrel::setAppRandom(nullptr);
    return h;
}
}  // namespace

// Scenes and activities draw the same frames and keep the same particles for one seed, whatever shape their
// routines take: each case's print was taken from the frames as they were drawn when the routines were last
// reworked (a change of result shows here, and the print is taken anew only for a change that is meant).
TEST(ComposerScenes, FramesForOneSeedStayTheSame)
{
    struct Case {
        qint32 scene, activity;
        qint16 area;
        quint64 print;
    };
    static const Case cases[] = {
        {1, 0, 1, 0x213f154a49ddf346ull},
        {2, 0, 1, 0xa0a331e9ebd6918ull},
        {3, 0, 1, 0xe799d30d28100daull},
        {4, 0, 1, 0xee9d22bd340704afull},
        {5, 0, 1, 0x233d94f6381cbccfull},
        {6, 0, 1, 0x8341c6ac534fa507ull},
        {7, 0, 1, 0xbf0402a861660756ull},
        {8, 0, 1, 0x7e69cd0670c2af86ull},
        {9, 0, 1, 0x525ea4912bc45dc0ull},
        {10, 0, 1, 0x2d230e6f288eb18dull},
        {11, 0, 1, 0x5016b46f03e58373ull},
        {12, 0, 1, 0x7e69cd0670c2af86ull},
        {13, 0, 1, 0x7e69cd0670c2af86ull},
        {14, 0, 1, 0x7e69cd0670c2af86ull},
        {15, 0, 1, 0x8454967702738fadull},
        {16, 0, 1, 0x7e69cd0670c2af86ull},
        {0, 1, 1, 0xc970298306a1ebe8ull},
        {0, 2, 1, 0xa376c3ead17e3645ull},
        {0, 3, 1, 0x97cf7f949ea3ba63ull},
        {0, 4, 1, 0x5b327bb0cc46b6a2ull},
        {0, 5, 1, 0x12154f622b19820full},
        {0, 6, 1, 0x83a8d3721b828587ull},
        {0, 7, 1, 0xe6b03081dd8fa4a2ull},
        {0, 8, 1, 0x576b30bbb40a27cfull},
        {0, 9, 1, 0x98bfd2eaa476d553ull},
        {0, 10, 1, 0x84f87c39860a0ce1ull},
        {0, 11, 1, 0xa43a5f99204aa53eull},
        {0, 12, 1, 0x243c5e49fe4db7e1ull},
        {0, 13, 1, 0xdf459447cddcb9b3ull},
        {0, 14, 1, 0x9fd6ce15fe835c1dull},
        {0, 15, 1, 0x2aab814bcdae66ccull},
        {0, 16, 1, 0xe2f957eba5ca8137ull},
        {0, 17, 1, 0xe99665a602784a1cull},
        {0, 18, 1, 0x2706512e8f043d98ull},
        {0, 19, 1, 0xa9bcc10f181ef77eull},
        {0, 20, 1, 0x941ee230185ab6f3ull},
        {0, 21, 1, 0x332bde125d47875eull},
        {0, 22, 1, 0xcdab7b5a6b3a5563ull},
        {0, 23, 1, 0x42cdbdc8ac7996f6ull},
        {0, 24, 1, 0x95392e997038a36full},
        {0, 25, 1, 0x901ee2f380803a75ull},
        {0, 26, 1, 0xe24e65ae5a5e24e5ull},
        {0, 27, 1, 0xf686fe225f421420ull},
        {0, 28, 1, 0xaa1d8251507630ebull},
        {0, 29, 1, 0x181bccf6e1a6f58full},
        {0, 30, 1, 0x33e46227b056172aull},
        {0, 31, 1, 0x799f5d5d0eae6db9ull},
        {0, 32, 1, 0xd3196de7a926d053ull},
        {0, 33, 1, 0x243c5e49fe4db7e1ull},
        {0, 34, 1, 0x10e0b59620880809ull},
        {0, 35, 1, 0x1fc6db69324c6e9eull},
        {0, 36, 1, 0xd72bc4109145fcf4ull},
        {0, 37, 1, 0xa4ba2c5727cddbedull},
        {0, 38, 1, 0x9c9db71b084646a8ull},
        {0, 39, 1, 0x3f025a9081dedfc7ull},
        {0, 40, 1, 0x3f025a9081dedfc7ull},
        {0, 41, 1, 0x243c5e49fe4db7e1ull},
        {0, 42, 1, 0x3f025a9081dedfc7ull},
        {0, 43, 1, 0x3f025a9081dedfc7ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framesPrint(c.scene, c.activity, c.area), c.print)
            << "scene " << c.scene << " activity " << c.activity << " area " << c.area;
}
