// The 3D views' geometry and key tables, and what the window does without OpenGL (offscreen).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "TestClock.h"
#include "composition/MultiPictureMenu.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/CTexture.h"
#include "gl3d/OpenGLMenu.h"
#include "gl3d/OpenGLWindow.h"
#include "gl3d/SceneMath.h"
#include "ui/cPopupMenu6.h"

using namespace coffrel::gl3d;

namespace {
const Rnd half = [] { return 0.5; };
}

TEST(PictureQuad, TheLongerSideSpansTwoUnitsCentredOrHinged)
{
    struct Case {
        double w, h;
        bool hinged;
        float left, right, bottom, top;
    };
    const Case cases[] = {
        {400, 300, false, -1, 1, -0.75f, 0.75f},  {300, 400, false, -0.75f, 0.75f, -1, 1},
        {500, 500, false, -1, 1, -1, 1},          {400, 300, true, 0, 2, -0.75f, 0.75f},
        {300, 400, true, 0, 1.5f, -1, 1},         {0, 300, false, -1, 1, -1, 1},
    };
    for (const Case& c : cases) {
        const QuadExtent e = extentOf(pictureQuad(c.w, c.h, c.hinged));
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " hinged " << c.hinged);
        EXPECT_FLOAT_EQ(e.left, c.left);
        EXPECT_FLOAT_EQ(e.right, c.right);
        EXPECT_FLOAT_EQ(e.bottom, c.bottom);
        EXPECT_FLOAT_EQ(e.top, c.top);
    }
    // Texture coordinates follow the corners: s = 1 on the right edge, t = 1 on the top edge.
    const Quad q = pictureQuad(400, 300, false);
    for (const QuadVertex& v : q) {
        EXPECT_EQ(v.s, v.x > 0 ? 1.f : 0.f);
        EXPECT_EQ(v.t, v.y > 0 ? 1.f : 0.f);
    }
}

TEST(Projection, PerspectiveAspectIsWidthOverHeightAndTheBezierRangeKeepsProportions)
{
    EXPECT_NEAR(perspectiveAspect(800, 600), 4.0 / 3, 1e-9);
    // A tall view gets an aspect below 1: its pictures are not squashed.
    EXPECT_NEAR(perspectiveAspect(600, 800), 0.75, 1e-9);
    EXPECT_EQ(perspectiveAspect(500, 500), 1.0);
    EXPECT_EQ(perspectiveAspect(640, 0), 0.0);

    struct Case {
        int w, h;
        double halfX, halfY;
    };
    // 3 units along the shorter side, the longer in proportion (a wide view was squeezed by (W/H)^2 before).
    for (const Case& c : {Case{800, 400, 6, 3}, Case{400, 800, 3, 6}, Case{500, 500, 3, 3}}) {
        const OrthoRange r = bezierRange(c.w, c.h);
        EXPECT_DOUBLE_EQ(r.right, c.halfX) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(r.left, -c.halfX);
        EXPECT_DOUBLE_EQ(r.top, c.halfY);
        EXPECT_DOUBLE_EQ(r.bottom, -c.halfY);
        EXPECT_NEAR((r.right - r.left) / (r.top - r.bottom), double(c.w) / c.h, 1e-12);
    }
}

TEST(Travel, TheBounceTurnsOnlyWhenHeadingOutOfTheRange)
{
    struct Case {
        float value, speed;
        bool reversed;
    };
    // The value falls by the speed each frame.
    const Case cases[] = {
        {0.0f, 0.01f, false},   {-0.5f, 0.01f, false},  {0.5f, -0.01f, false},  // inside or exactly on a bound
        {-0.51f, 0.01f, true},  {0.51f, -0.01f, true},                          // passing out
        {-0.51f, -0.01f, false}, {0.8f, 0.01f, false},                          // outside, already heading in
    };
    for (const Case& c : cases) {
        float speed = c.speed;
        EXPECT_EQ(bounceOutward(c.value, speed, -0.5f, 0.5f), c.reversed) << c.value << " " << c.speed;
        EXPECT_EQ(speed, c.reversed ? -c.speed : c.speed);
    }
    // A picture placed right of the range travels back in: no turn (and no picture fetched) on every frame.
    float pos = 0.8f, speed = 0.01f;
    int turns = 0;
    for (int frame = 0; frame < 100; ++frame) {
        pos -= speed;
        turns += bounceOutward(pos, speed, -0.5f, 0.5f) ? 1 : 0;
    }
    EXPECT_EQ(turns, 0);
    EXPECT_NEAR(pos, -0.2f, 1e-4);
}

TEST(WaveSurface, HeightsAndGridFollowThePicture)
{
    struct Case {
        int m;
        float x, y, t, z;
    };
    const Case cases[] = {
        {0, 3, 4, 0, float(std::cos(5.0))}, {1, 1, 2, 0.5f, float(std::cos(3.5))},
        {4, 2, 9, 0, float(std::cos(2.0))}, {8, 0, 0, 0, -1.f},
        {9, 0, 0, 0, 0.f},                  {17, 1, 1, 0, 0.f},
        {-1, 1, 1, 0, 0.f},
    };
    for (const Case& c : cases) {
        float x = c.x, y = c.y;
        EXPECT_NEAR(waveHeight(x, y, c.m, c.t, half), c.z, 1e-6) << "m " << c.m;
    }
    float x = 2, y = 3;
    waveHeight(x, y, 10, 0, half);
    EXPECT_FLOAT_EQ(x, 2);  // cos(0) = 1
    waveHeight(x, y, 12, 0, half);
    EXPECT_FLOAT_EQ(x, 0);  // sin(0) = 0
    EXPECT_FLOAT_EQ(y, 3);

    WaveGrid g;
    g.reset(40);
    ASSERT_TRUE(buildWaveGrid(g, 500, 500, 0, 0, half));
    EXPECT_NEAR(g.at(40, 0)[0] - g.at(0, 0)[0], 25.1327412, 1e-4);
    EXPECT_NEAR(g.at(0, 40)[1] - g.at(0, 0)[1], 25.1327412, 1e-4);
    EXPECT_NEAR(g.at(20, 20)[1], 1.0, 1e-4);  // centred on (sin 0, cos 0)
    ASSERT_TRUE(buildWaveGrid(g, 100, 200, 0, 0, half));
    EXPECT_NEAR(g.at(40, 0)[0] - g.at(0, 0)[0], 12.5663706, 1e-4);
    EXPECT_NEAR(g.at(0, 40)[1] - g.at(0, 0)[1], 25.1327412, 1e-4);
    const auto before = g.points;
    EXPECT_FALSE(buildWaveGrid(g, 0, 200, 0, 1, half));
    EXPECT_EQ(g.points, before);
}

TEST(BezierSurface, ControlSetsMoveWithTheClockWithoutAddingUp)
{
    const auto a = bezierNet(4, 1.0f, half);
    const auto b = bezierNet(4, 1.05f, half);
    // Point (1, 1) of the fixed net is (-0.5, 1.5, 2): each frame adds that frame's offsets only.
    EXPECT_NEAR(a[15], -0.5 + std::cos(1.0), 1e-6);
    EXPECT_NEAR(b[15], -0.5 + std::cos(1.05), 1e-5);
    EXPECT_NEAR(b[16], 1.5 + std::cos(2.1), 1e-5);
    EXPECT_NEAR(b[17], 2.0 + std::cos(3.15), 1e-5);
    // Set 1: sqrt(i^2 + i^2) / sqrt(18) is i / 3.
    const auto s1 = bezierNet(1, 0, half);
    EXPECT_NEAR(s1[3 * (4 * 3 + 0)], (1.0 + 1.0) * 1.5, 1e-5);
    // Set 5 jumps at random.
    coffrel::test::SequenceRandom r({0.1, 0.9, 0.4, 0.7, 0.2});
    const Rnd app = [] { return coffrel::appRandom().next(); };
    EXPECT_NE(bezierNet(5, 0, app), bezierNet(5, 0, app));
}

TEST(MovieKeys, MenuKeysStartTheirMoviesWithTheirSubIds)
{
    struct Case {
        const char* key;
        int code, sub;
    };
    coffrel::test::SequenceRandom r({0.5});
    const Rnd app = [] { return coffrel::appRandom().next(); };
    const Case cases[] = {
        {"沿xy轴移动04", 5, 3}, {"沿xy轴移动00", 5, 2}, {"多图连滚06", 18, 5}, {"多图连滚00", 18, 2},
        {"图片波动16", 6, 15},  {"图片波动01", 6, 0},   {"图片波动00", 6, 8},  {"沿XY轴滚动", 1, -1},
        {"图片翻页r", 10, -1},  {"长方体滚动", 15, -1}, {"刷新窗口", 0, -1},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(movieCodeOfKey(key), c.code) << c.key;
        if (c.code == 5 || c.code == 18) {
            EXPECT_EQ(movieSubId(key, 6, 5, app), c.sub) << c.key;
        } else if (c.code == 6) {
            EXPECT_EQ(movieSubId(key, 16, 15, app), c.sub) << c.key;
        }
    }
}

TEST(OpenGLMenu, EveryMovieItemNamesAMovieAndTheMenuIsStored)
{
    cPopupMenu6 menu;
    ASSERT_EQ(buildOpenGLMenu(&menu), QString::fromUtf8(openGLMenuName));
    EXPECT_TRUE(menu.hasMenuSet(QString::fromUtf8(openGLMenuName)));
    const QStringList ownKeys = {"浏览缩略图", "图片动作", "停止XY轴滚动", "图片复位", "顺序铺排", "随机铺排"};
    int movies = 0;
    for (const auto& row : openGLMenuRows()) {
        const QString key = QString::fromUtf8(row.key);
        if (key.isEmpty() || ownKeys.contains(key))
            continue;
        EXPECT_GT(movieCodeOfKey(key), 0) << row.key;
        ++movies;
    }
    EXPECT_EQ(movies, 5 + 7 + 7 + 1 + 16 + 1 + 7 + 1);
    EXPECT_GT(menu.indexOfKey(QStringLiteral("设置图片过滤参数")), 0);
    EXPECT_GT(menu.indexOfKey(QStringLiteral("退出系统")), 0);
}

// The canvas window's own commands stand alike in the 3D and the multi-picture menus: the window-management
// submenu (the multi-picture window's picture-frame rows aside), the save submenu and the exit.
TEST(OpenGLMenu, OffersTheCanvasWindowCommandsAsTheMultiPictureMenuDoes)
{
    const auto windowRows = [](cPopupMenu6& m) {
        QStringList rows;
        for (const char* head : {"窗面管理", "图片保存xxx"}) {
            const int at = m.indexOfKey(QString::fromUtf8(head));
            EXPECT_GT(at, 0) << head;
            if (at <= 0)
                continue;
            rows << m.item(at)->caption;
            for (int i : m.childrenOf(at))
                rows << m.item(i)->caption + QLatin1Char('=') + m.item(i)->key;
        }
        const QList<int> top = m.childrenOf(0);
        if (!top.isEmpty())
            rows << m.item(top.last())->caption + QLatin1Char('=') + m.item(top.last())->key;
        return rows;
    };
    cPopupMenu6 gl, multi;
    ASSERT_FALSE(buildOpenGLMenu(&gl).isEmpty());
    ASSERT_FALSE(coffrel::composition::buildMultiPictureMenu(&multi).isEmpty());
    QStringList multiRows = windowRows(multi);
    for (const char* own : {"增加一个图片框", "减少一个图片框", "随机组合", "顺序组合"})
        EXPECT_TRUE(multiRows.removeOne(QString::fromUtf8(own) + QLatin1Char('=') + QString::fromUtf8(own))) << own;
    EXPECT_EQ(windowRows(gl), multiRows);
    EXPECT_EQ(multiRows.last(), QStringLiteral("退出=退出系统"));
}

TEST(OpenGLContext, InitGLReportsThatThereIsNoContext)
{
    // Offscreen Qt offers no OpenGL: the failure is reported, not taken for success.
    ucCanvasModel canvas;
    canvas.resize(64, 48);
    CTexture gl;
    QSignalSpy said(&gl, &CTexture::showMsg);
    EXPECT_FALSE(gl.InitGL(&canvas));
    EXPECT_FALSE(gl.OpenGLOK());
    EXPECT_TRUE(gl.lastError().startsWith(QStringLiteral("InitGL")));
    EXPECT_EQ(said.count(), 1);
    EXPECT_FALSE(gl.InitGL(nullptr));

    // The window does not load on it, and drawing members do nothing.
    OpenGLWindow w(canvas);
    EXPECT_FALSE(w.load());
    EXPECT_FALSE(w.loaded());
    EXPECT_FALSE(w.lastError().isEmpty());
    unsigned id = 0;
    EXPECT_FALSE(gl.loadTextureSrf(cCairoSurface::create(8, 8), id, true));
    gl.startMovies(1);
    gl.frameTick();
    gl.stopMovies();
    EXPECT_EQ(gl.fSpinX, 0.f);
}
