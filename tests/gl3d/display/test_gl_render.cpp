// The renderer on a real OpenGL context (xvfb-run, Mesa): read-back of a rendered picture, texture limits, the
// movie engine's state over its frames, and the 3D window on a folder of pictures.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cmath>

#include <QFile>
#include <QtEndian>
#include "TestClock.h"
#include "SurfaceExtent.h"
#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composition/PicMultiWindow.h"
#include "drawing/ControlPoints.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/CTexture.h"
#include "gl3d/OpenGLMenu.h"
#include "gl3d/OpenGLWindow.h"
#include "ui/MenuLook.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"

using namespace coffrel::gl3d;
using coffrel::test::Extent;
using coffrel::test::opaqueExtent;

namespace {

// A w x h opaque picture: the top half red, the bottom half blue.
SurfacePtr twoColourPicture(int w, int h)
{
    return coffrel::test::halvesPicture(w, h);
}

class GlTest : public testing::Test {
protected:
    void SetUp() override
    {
        canvas.resize(200, 100);
        canvas.prepare();
        ASSERT_TRUE(gl.InitGL(&canvas)) << gl.lastError().toStdString();
    }
    // A supplier of pictures for the movies, counting its answers.
    void supplyPictures(bool answer = true)
    {
        gl.getNextPicSrf = [this, answer](int, SurfacePtr& s) {
            ++supplied;
            if (!answer)
                return false;
            s = twoColourPicture(40 + supplied, 30);
            return true;
        };
    }
    ucCanvasModel canvas;
    CTexture gl;
    int supplied = 0;
};

}  // namespace

TEST_F(GlTest, ARenderedPictureReadsBackUprightWithItsExtentOnATransparentBackground)
{
    struct Case {
        int cw, ch;
        float zoom;
    };
    // A wide and a tall view: the picture keeps its proportions in both (a tall view was squashed before).
    for (const Case& c : {Case{200, 100, 0.9f}, Case{100, 200, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch);
        canvas.resize(c.cw, c.ch);
        gl.zoomRatio = c.zoom;
        unsigned id = 0;
        ASSERT_TRUE(gl.loadTextureSrf(twoColourPicture(100, 50), id, true));
        gl.Render(id, true, false);
        const SurfacePtr base = canvas.baseSurface();
        ASSERT_TRUE(gl.readPixelsToSrf(base));
        EXPECT_EQ(base->pixel(0, 0) >> 24, 0u) << "the background reads back transparent";
        EXPECT_EQ(base->pixel(c.cw - 1, c.ch - 1) >> 24, 0u);
        const Extent e = opaqueExtent(base);
        // The 35-degree perspective at distance 3: half the view's height is 3 tan(17.5 deg) units.
        const double unitsHalfH = 3 * std::tan(17.5 * M_PI / 180);
        const double unitsHalfW = unitsHalfH * c.cw / c.ch;
        const double expectW = c.zoom * 1.0 / unitsHalfW * c.cw;   // quad spans 2 x zoom units
        const double expectH = c.zoom * 0.5 / unitsHalfH * c.ch;
        EXPECT_NEAR(e.width(), expectW, 3);
        EXPECT_NEAR(e.height(), expectH, 3);
        EXPECT_NEAR(double(e.width()) / e.height(), 2.0, 0.15);
        EXPECT_NEAR((e.left + e.right) / 2.0, (c.cw - 1) / 2.0, 1.5);
        // Upright: red above, blue below.
        const int cx = c.cw / 2;
        EXPECT_EQ(base->pixel(cx, e.top + 2) & 0xFFFFFFu, 0xFF0000u);
        EXPECT_EQ(base->pixel(cx, e.bottom - 2) & 0xFFFFFFu, 0x0000FFu);
    }
}

TEST_F(GlTest, TexturesStayWithinTheLimitAndOneCurrentPictureIsKept)
{
    gl.setMaxTextureSize(64);
    unsigned id = 0;
    ASSERT_TRUE(gl.loadTextureSrf(twoColourPicture(200, 100), id, true));
    EXPECT_EQ(gl.picWidth(), 64);
    EXPECT_EQ(gl.picHeight(), 32);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    const int before = gl.liveTextures();
    ASSERT_TRUE(gl.loadTextureSrf(twoColourPicture(20, 10), id, true));
    EXPECT_EQ(gl.liveTextures(), before) << "the previous current picture is deleted";
    unsigned other = 0;
    ASSERT_TRUE(gl.loadTextureSrf(twoColourPicture(30, 10), other, false));
    EXPECT_EQ(gl.picWidth(), 20) << "a texture not kept leaves the current picture";
    EXPECT_EQ(gl.currTextID(), id);
    EXPECT_FALSE(gl.loadTextureSrf(nullptr, other, true));
}

TEST_F(GlTest, APageTurnLastsOneHundredEightyFramesAndThenAsksForTheNextPage)
{
    supplyPictures();
    unsigned id = 0;
    gl.loadTextureSrf(twoColourPicture(80, 60), id, true);
    gl.startMovies(9);
    EXPECT_EQ(gl.pageAngle(), 180.f);
    EXPECT_EQ(gl.nextPageTex(), 0u);
    EXPECT_EQ(gl.fSpinX, 0.f);
    struct Step {
        int frame;
        float angle;
        int asked;
        bool pageBeneath;
    };
    const Step steps[] = {{1, 179, 1, true}, {90, 90, 1, true}, {179, 1, 1, true}, {180, 180, 1, false},
                          {181, 179, 2, true}, {360, 180, 2, false}};
    int frame = 0;
    for (const Step& s : steps) {
        while (frame < s.frame) {
            gl.frameTick();
            ++frame;
        }
        EXPECT_FLOAT_EQ(gl.pageAngle(), s.angle) << "frame " << s.frame;
        EXPECT_EQ(supplied, s.asked) << "frame " << s.frame;
        EXPECT_EQ(gl.nextPageTex() != 0, s.pageBeneath) << "frame " << s.frame;
    }
    // The frame is presented on the canvas: the page quad and the background snapshot leave opaque pixels.
    EXPECT_GT(opaqueExtent(canvas.baseSurface()).width(), 0);
    gl.stopMovies();
    EXPECT_EQ(gl.moviesID(), 0);
}

TEST_F(GlTest, TheMultiPictureRollKeepsItsPictureCountAndANewMovieFreesTheOldTextures)
{
    supplyPictures();
    unsigned id = 0;
    gl.loadTextureSrf(twoColourPicture(80, 60), id, true);
    const int still = gl.liveTextures();
    gl.setMoviesPixCount(11);  // ignored
    EXPECT_EQ(gl.moviesPixCount(), 3);
    gl.setMoviesSubID(3);
    gl.startMovies(18);
    EXPECT_FLOAT_EQ(gl.movieTime(), 0.01f);
    EXPECT_EQ(gl.multiCount(), 3);
    EXPECT_EQ(gl.liveTextures(), still + 3);
    gl.frameTick();
    ASSERT_EQ(gl.multiRotations().size(), 3u);
    EXPECT_FLOAT_EQ(gl.multiRotations()[0][0], 61);
    EXPECT_FLOAT_EQ(gl.multiRotations()[1][1], 121);
    EXPECT_FLOAT_EQ(gl.multiRotations()[2][0], 181);
    // Frames until the radius passes 0.6 and a picture is exchanged: the count stays 3.
    for (int i = 0; i < 80; ++i)
        gl.frameTick();
    EXPECT_GT(supplied, 3);
    EXPECT_EQ(gl.multiCount(), 3);
    EXPECT_EQ(gl.liveTextures(), still + 3);
    // Another roll, a page turn and a sphere started over the playing movie: what it held is freed first.
    gl.startMovies(18);
    EXPECT_EQ(gl.liveTextures(), still + 3);
    gl.frameTick();
    gl.startMovies(9);
    gl.frameTick();
    EXPECT_EQ(gl.multiCount(), 0);
    const int pageTurn = gl.liveTextures();
    gl.startMovies(8);
    EXPECT_TRUE(gl.hasQuadrics());
    EXPECT_LT(gl.liveTextures(), pageTurn) << "the page beneath the turning page is freed";
    gl.startMovies(6);
    EXPECT_FALSE(gl.hasQuadrics());
    EXPECT_TRUE(gl.hasWaveGrid());
    gl.stopMovies();
    EXPECT_FALSE(gl.hasWaveGrid());
}

TEST_F(GlTest, StoppingRestoresTheViewSavedAtTheLastStart)
{
    gl.fSpinX = 20;
    gl.fSpinY = 10;
    gl.stopMovies();  // before any movie: nothing to restore
    EXPECT_EQ(gl.fSpinX, 20.f);
    gl.startMovies(1);
    EXPECT_EQ(gl.fSpinX, 180.f);
    for (int i = 0; i < 5; ++i)
        gl.frameTick();
    EXPECT_EQ(gl.fSpinX, 185.f);
    EXPECT_EQ(gl.fSpinY, 15.f);
    gl.startMovies(8);  // saved view: the playing roll's
    gl.stopMovies();
    EXPECT_EQ(gl.fSpinX, 185.f);
    gl.startMovies(0);  // no movie: the clock runs, nothing is drawn
    gl.frameTick();
    EXPECT_NEAR(gl.movieTime(), 0.05f, 1e-6);
    gl.fSpinX = 3;
    gl.stopMovies();
    gl.stopMovies();
    EXPECT_EQ(gl.fSpinX, 185.f);
    EXPECT_FALSE(gl.moviesIsRunning());
}

TEST_F(GlTest, TheXYTravelFromOutsideItsRangeFetchesNoPictureEachFrame)
{
    supplyPictures();
    unsigned id = 0;
    gl.loadTextureSrf(twoColourPicture(80, 60), id, true);
    gl.PositionTo(180, 50, -3);  // posX 0.8
    gl.startMovies(5);
    gl.setTravelDir(0);
    gl.movieSpeeds[1] = 0.01f;
    for (int i = 0; i < 50; ++i)
        gl.frameTick();
    EXPECT_EQ(supplied, 0);
    EXPECT_NEAR(gl.posX, 0.3f, 1e-3);
    // Travelling on, it turns at -0.5 and fetches one picture there.
    for (int i = 0; i < 85; ++i)
        gl.frameTick();
    EXPECT_EQ(supplied, 1);
    gl.stopMovies();
}

TEST_F(GlTest, AFrameWaitingForAPictureLetsNoEventsRun)
{
    supplyPictures(false);
    unsigned id = 0;
    gl.loadTextureSrf(twoColourPicture(80, 60), id, true);
    bool ran = false;
    QObject guard;  // the timer goes with the test: one still due at its end never writes into a later test's stack
    QTimer::singleShot(0, &guard, [&ran] { ran = true; });
    gl.startMovies(9);
    QElapsedTimer clock;
    clock.start();
    gl.frameTick();  // the page beneath is asked for and does not come
    EXPECT_EQ(supplied, 1);
    EXPECT_FALSE(ran) << "no pending event ran inside the frame";
    EXPECT_LT(clock.elapsed(), 1000);
    // The travels ask again on later frames for a while, then give up.
    coffrel::test::FakeClock fake;
    gl.startMovies(4);
    gl.posZ = -24.95f;
    gl.movieSpeeds[0] = 0.1f;
    const int before = supplied;
    gl.frameTick();  // passes -25: turns, asks
    gl.frameTick();  // asks again
    EXPECT_EQ(supplied, before + 2);
    fake.advance(2500);
    gl.frameTick();  // past the wait: the last ask
    gl.frameTick();
    EXPECT_EQ(supplied, before + 3);
    gl.stopMovies();
}

TEST(GlWindow, ShowsTheFolderPicturesOneAPageAndFeedsTheMovies)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pics"));
    for (int i = 1; i <= 3; ++i) {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 100, 200, 200));
        ASSERT_TRUE(img.save(dir + QStringLiteral("p%1.png").arg(i)));
    }
    // The file kinds, as start-up makes them: a folder's pictures are found by kind.
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    ucCanvasModel canvas;
    canvas.resize(320, 240);
    OpenGLWindow w(canvas);
    w.setSrcPicPath(dir);
    w.setFirstPicFile(dir + QStringLiteral("P2.PNG"));
    ASSERT_TRUE(w.load()) << w.lastError().toStdString();
    ASSERT_EQ(w.picCount(), 3);
    EXPECT_TRUE(w.firstPicFile().isEmpty());
    w.activate();
    EXPECT_EQ(w.picIndex(), 2) << "the start picture is found whatever the case";
    EXPECT_EQ(w.firstPicFile(), dir + QStringLiteral("p2.png"));
    const SurfacePtr base = canvas.baseSurface();
    EXPECT_GT(base->pixel(160, 120) >> 24, 200u) << "the picture is rendered into the canvas";
    w.keyCommand(32, 0);
    EXPECT_EQ(w.picIndex(), 3);
    w.keyCommand(32, 0);
    EXPECT_EQ(w.picIndex(), 3) << "the page walk stops at the last picture";
    w.keyCommand(36, 0);
    w.keyCommand(38, 0);
    EXPECT_EQ(w.picIndex(), 1) << "and at the first";
    w.keyCommand(34, 0);
    EXPECT_EQ(w.picIndex(), 3) << "five on from the first is the last of three";
    w.goBookPage(-1, 0);
    w.goBookPage(5, 0);
    EXPECT_EQ(w.picIndex(), 2) << "no page command, no move";
    w.keyCommand(35, 0);
    EXPECT_EQ(w.picIndex(), 3);
    SurfacePtr s;
    EXPECT_TRUE(w.nextPictureForMovie(1, s));
    EXPECT_EQ(w.picIndex(), 1) << "past the last picture it wraps to the first";
    ASSERT_TRUE(s);
    // A movie from a key plays on the canvas and Esc stops it, back at the view before it.
    w.keyCommand(83, 0);
    EXPECT_TRUE(w.renderer().moviesIsRunning());
    w.renderer().frameTick();
    w.keyCommand(27, 0);
    EXPECT_FALSE(w.renderer().moviesIsRunning());
    EXPECT_EQ(w.renderer().fSpinX, 20.f);
    EXPECT_TRUE(w.menuCommand(QStringLiteral("放大")));
    EXPECT_NEAR(w.renderer().zoomRatio, 0.99f, 1e-5);
    // A text box over the picture, from the input box's answer; a cancelled answer adds none.
    coffrel::Dialogs::queueAnswer(QStringLiteral("立体"));
    EXPECT_TRUE(w.menuCommand(QStringLiteral("添加文字")));
    ASSERT_EQ(w.textBoxCount(), 1);
    EXPECT_EQ(w.currentTextBox()->text(), QStringLiteral("立体"));
    // In the middle of the canvas; the next one copies its settings.
    EXPECT_DOUBLE_EQ(w.currentTextBox()->currPosX(), 160);
    EXPECT_DOUBLE_EQ(w.currentTextBox()->currPosY(), 120);
    coffrel::Dialogs::queueAnswer(QVariant());
    w.menuCommand(QStringLiteral("添加文字"));
    EXPECT_EQ(w.textBoxCount(), 1);
    bool closed = false;
    w.closeWindow = [&closed] { closed = true; };
    w.keyCommand(81, 0);
    EXPECT_TRUE(closed);
    w.unload();
    EXPECT_FALSE(w.loaded());
    coffrel::setGsType(nullptr);
}

TEST(GlWindow, TheSharedPictureCommandsDecorationsTipsAndSaves)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("cmds"));
    for (int i = 1; i <= 2; ++i) {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 120, 200, 200));
        ASSERT_TRUE(img.save(dir + QStringLiteral("p%1.png").arg(i)));
    }
    QImage deco(30, 30, QImage::Format_ARGB32);
    deco.fill(QColor(255, 255, 0));
    ASSERT_TRUE(deco.save(dir + QStringLiteral("deco.png")));
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    ucCanvasModel canvas;
    canvas.resize(320, 240);
    OpenGLWindow w(canvas);
    w.setSrcPicPath(dir);
    ASSERT_TRUE(w.load()) << w.lastError().toStdString();
    w.activate();
    ASSERT_TRUE(w.picture());

    // The menu carries the shared submenus beside the window's own.
    cPopupMenu6 menu;
    ASSERT_FALSE(buildOpenGLMenu(&menu).isEmpty());
    for (const char* key : {"图片显示", "图片颜色操作", "背景", "相框", "图片标签", "是否显示装饰图", "图片文字", "svg文件"})
        EXPECT_GT(menu.indexOfKey(QString::fromUtf8(key)), 0) << key;

    // Frame, picture and colour-operation keys reach the picture item and show at once.
    const qint32 style = w.picture()->frame().style();
    EXPECT_TRUE(w.menuCommand(QString::fromUtf8(style == 3 ? "彩色随机相框" : "无相框")));
    EXPECT_NE(w.picture()->frame().style(), style);
    coffrel::Dialogs::queueAnswer(QStringLiteral("0.5"));
    EXPECT_TRUE(w.menuCommand(QStringLiteral("图片透明度")));
    EXPECT_NEAR(w.picture()->pictureAlpha(), 0.5, 1e-9);
    const quint32 before = canvas.baseSurface()->pixel(160, 120);
    EXPECT_TRUE(w.menuCommand(QStringLiteral("图片红反色")));
    EXPECT_EQ(w.picture()->useMaskPicOP(), 3);
    EXPECT_NE(canvas.baseSurface()->pixel(160, 120), before) << "the recoloured picture is rendered";
    EXPECT_TRUE(w.menuCommand(QStringLiteral("取消颜色操作")));
    EXPECT_EQ(w.picture()->useMaskPicOP(), 0);

    // A decoration goes on the window's own layer at the right edge; the switch hides it; its point deletes it
    // after asking.
    w.decoratorPic(dir + QStringLiteral("deco.png"), QStringLiteral("png"));
    ASSERT_EQ(w.decorations().count(), 1);
    cControlPoint* point = nullptr;
    for (int y = 40; y < 200 && !point; y += 5)
        point = w.decorations().cpByMousePos(260, y);
    ASSERT_TRUE(point) << "placed 60 pixels in from the right edge";
    const auto decorationAlphaAt = [&](double y) {
        const SurfacePtr layer = canvas.layerSurface(ucCanvasModel::DecorationLayer);
        layer->flush();
        return layer->pixel(260, int(y)) >> 24;
    };
    EXPECT_GT(decorationAlphaAt(point->y()), 200u);
    EXPECT_TRUE(w.menuCommand(QStringLiteral("是否显示装饰图")));
    EXPECT_FALSE(w.showDecorations());
    EXPECT_EQ(decorationAlphaAt(point->y()), 0u);
    EXPECT_TRUE(w.menuCommand(QStringLiteral("是否显示装饰图")));
    coffrel::Dialogs::queueAnswer(coffrel::vbNo);
    w.deletePart(point);
    EXPECT_EQ(w.decorations().count(), 1) << "No keeps it";
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    w.deletePart(point);
    EXPECT_EQ(w.decorations().count(), 0);

    // The window's messages pop up as tips; a popup's point takes it away at once.
    w.showTip(QStringLiteral("你好"));
    EXPECT_EQ(w.tips().popups().count(), 1);
    EXPECT_TRUE(w.tips().running());
    w.deletePart(canvas.controlPoints()->item(w.tips().popups().currBoxKey()));
    EXPECT_EQ(w.tips().popups().count(), 0);

    // The shown picture saved as svg; a save that fails says so.
    coffrel::Dialogs::queueAnswer(dir + QStringLiteral("view.svg"));
    EXPECT_TRUE(w.menuCommand(QStringLiteral("svg文件")));
    QFile svg(dir + QStringLiteral("view.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg") && text.contains("width=\"320pt\" height=\"240pt\"")) << text.left(200).toStdString();
    coffrel::Dialogs::queueAnswer(dir + QStringLiteral("none/view.png"));
    EXPECT_TRUE(w.menuCommand(QStringLiteral("保存当前图片")));
    EXPECT_EQ(w.tips().lastTip(), QStringLiteral("保存文件出错！"));
    w.unload();
    coffrel::setGsType(nullptr);
}

// The 3D menu's text submenu is the shared one: every text-box command is there, and it reaches the text box.
TEST(GlWindow, TheTextSubmenuOffersEveryTextBoxCommand)
{
    cPopupMenu6 menu;
    ASSERT_FALSE(buildOpenGLMenu(&menu).isEmpty());
    const int head = menu.indexOfKey(QStringLiteral("图片文字"));
    ASSERT_GT(head, 0);
    QStringList offered;
    for (int i : menu.childrenOf(head))
        offered << menu.item(i)->key;
    QStringList shared;
    for (const Modmenus::MenuRow& r : Modmenus::textBoxMenuRows())
        if (r.level == 2)
            shared << QString::fromUtf8(r.key);
    EXPECT_EQ(offered, shared);
    EXPECT_EQ(offered.count(QString()), 1) << "one separator";
    EXPECT_EQ(offered.size() - 1, 19);
    EXPECT_EQ(menu.item(menu.indexOfKey(QStringLiteral("浏览缩略图")))->textColor, Modmenus::menuHighlightColor);

    const QString dir = coffrel::test::freshDir(QStringLiteral("gltext"));
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(dir + QStringLiteral("p1.png")));
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    ucCanvasModel canvas;
    canvas.resize(320, 240);
    OpenGLWindow w(canvas);
    w.setSrcPicPath(dir);
    ASSERT_TRUE(w.load()) << w.lastError().toStdString();
    w.activate();
    coffrel::Dialogs::queueAnswer(QStringLiteral("立体"));
    EXPECT_TRUE(w.menuCommand(QStringLiteral("添加文字")));
    ASSERT_TRUE(w.currentTextBox());
    coffrel::Dialogs::queueAnswer(QStringLiteral("7"));
    EXPECT_TRUE(w.menuCommand(QStringLiteral("文字边框宽度")));
    EXPECT_EQ(w.currentTextBox()->borderWidth(), 7);
    w.unload();
    coffrel::setGsType(nullptr);
}

namespace {
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// The layout file the 3D window shares with the multi-picture window: each reads the other's, the 3D window
// writes back its one picture, and a damaged file changes nothing.
TEST(GlWindow, ReadsAndWritesTheMultiPictureLayoutFile)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("layout3d"));
    for (int i = 1; i <= 2; ++i) {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 100, 200, 200));
        ASSERT_TRUE(img.save(dir + QStringLiteral("p%1.png").arg(i)));
    }
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    const QString multi = dir + QStringLiteral("multi.cfg");
    {
        ucCanvasModel canvas;
        canvas.resize(320, 240);
        coffrel::composition::PicMultiWindow m(canvas);
        m.setSrcPicPath(dir);
        m.load();
        m.addPicItem(PictureSource(dir + QStringLiteral("p2.png")));
        m.addTextBox(QStringLiteral("多图"));
        m.record().title = QStringLiteral("标题");
        ASSERT_TRUE(m.saveLayoutFile(multi));
    }
    ucCanvasModel canvas;
    canvas.resize(320, 240);
    OpenGLWindow w(canvas);
    w.setSrcPicPath(dir);
    ASSERT_TRUE(w.load()) << w.lastError().toStdString();
    w.activate();
    coffrel::Dialogs::queueAnswer(multi);
    EXPECT_TRUE(w.menuCommand(QStringLiteral("载入布局配置")));
    EXPECT_EQ(w.layoutFile(), multi);
    ASSERT_EQ(w.textBoxCount(), 1);
    EXPECT_EQ(w.currentTextBox() ? w.currentTextBox()->text() : QStringLiteral("多图"), QStringLiteral("多图"));
    EXPECT_EQ(w.record().title, QStringLiteral("标题"));
    EXPECT_EQ(w.pageSize(), 2) << "both items are read; they make the page";
    EXPECT_EQ(viewSettings[23].name, QStringLiteral("背景参数"));
    EXPECT_GE(viewSettings[23].filterThreshold, 1);

    // Written back by the 3D window, one picture item remains; the multi-picture window reads it.
    const QString back = dir + QStringLiteral("3d.cfg");
    coffrel::Dialogs::queueAnswer(back);
    EXPECT_TRUE(w.menuCommand(QStringLiteral("保存布局配置")));
    const QByteArray bytes = fileBytes(back);
    ASSERT_GT(bytes.size(), 8);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 1);
    {
        ucCanvasModel c2;
        c2.resize(320, 240);
        coffrel::composition::PicMultiWindow m(c2);
        m.load();
        ASSERT_TRUE(m.loadLayoutFile(back, true));
        EXPECT_EQ(m.itemCount(), 1);
        EXPECT_EQ(m.textBoxCount(), 1);
    }

    // A damaged layout leaves the picture and the text boxes as they were.
    CpicSrfOpengl* picture = w.picture();
    const QString bad = dir + QStringLiteral("bad.cfg");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() / 2));
    }
    EXPECT_FALSE(w.loadLayoutFile(bad, true));
    EXPECT_EQ(w.picture(), picture);
    EXPECT_EQ(w.textBoxCount(), 1);
    w.unload();
    coffrel::setGsType(nullptr);
}

// A layout kept by a larger window, opened on a smaller canvas: the picture stands whole in the canvas's middle
// with its centre point under it, and stays there with its point through a resize. Where the window knows the
// canvas the layout was kept on, a centre the smaller canvas still holds is placed alike (the middle stays the
// middle).
TEST(GlWindow, ALayoutFromALargerWindowShowsTheWholePictureWithItsPoint)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("larger3d"));
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    ASSERT_TRUE(img.save(dir + QStringLiteral("p1.png")));
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    QString& remembered = systemSettings().layoutFile(LayoutFile::openGL);
    const struct {
        QSize kept, opened;
        bool keptKnown;
    } cases[] = {
        {{1600, 1200}, {800, 600}, false},
        {{3000, 2400}, {1280, 1024}, false},
        {{1600, 1200}, {400, 300}, false},
        {{1592, 960}, {1016, 734}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept.width() << "x" << c.kept.height() << " opened at "
                                        << c.opened.width() << "x" << c.opened.height());
        remembered.clear();
        QFile::remove(appFolder + QStringLiteral("布局配置目录/Vesk立体模式1.cfg"));
        // Where the picture lies in a window of the smaller size opened on no layout: its middle.
        Extent centred;
        {
            ucCanvasModel canvas;
            canvas.resize(c.opened.width(), c.opened.height());
            OpenGLWindow w(canvas);
            w.setSrcPicPath(dir);
            ASSERT_TRUE(w.load()) << w.lastError().toStdString();
            w.activate();
            centred = opaqueExtent(canvas.baseSurface());
            w.unload();
        }
        QFile::remove(appFolder + QStringLiteral("布局配置目录/Vesk立体模式1.cfg"));
        remembered.clear();
        {
            // The larger window closes with its picture in its middle.
            ucCanvasModel canvas;
            canvas.resize(c.kept.width(), c.kept.height());
            OpenGLWindow w(canvas);
            w.setSrcPicPath(dir);
            ASSERT_TRUE(w.load()) << w.lastError().toStdString();
            w.activate();
            w.unload();
        }
        ASSERT_FALSE(remembered.isEmpty());
        ucCanvasModel canvas;
        canvas.resize(c.opened.width(), c.opened.height());
        OpenGLWindow w(canvas);
        w.setSrcPicPath(dir);
        if (c.keptKnown)
            w.setKeptCanvasSize(c.kept);
        ASSERT_TRUE(w.load()) << w.lastError().toStdString();
        w.activate();
        const int W = canvas.canvasWidth(), H = canvas.canvasHeight();
        const Extent e = opaqueExtent(canvas.baseSurface());
        ASSERT_GT(e.width(), W / 4) << "the picture is drawn";
        EXPECT_GT(e.left, 0);
        EXPECT_GT(e.top, 0);
        EXPECT_LT(e.right, W - 1);
        EXPECT_LT(e.bottom, H - 1);
        EXPECT_NEAR(e.left, centred.left, 2) << "where a window of this size puts it";
        EXPECT_NEAR(e.top, centred.top, 2);
        EXPECT_NEAR(e.right, centred.right, 2);
        EXPECT_NEAR(e.bottom, centred.bottom, 2);
        ASSERT_TRUE(w.picture());
        EXPECT_NEAR(w.picture()->centerPointX(), W / 2.0, 1) << "the point under the picture";
        EXPECT_NEAR(w.picture()->centerPointY(), H / 2.0, 1);
        // W: the canvas ten per cent larger; the item is initialised again at the new size (the picture a little
        // larger, tilted the same) about the point it had, which stays.
        const QPointF before(w.picture()->centerPointX(), w.picture()->centerPointY());
        canvas.resize(int(W * 1.1), int(H * 1.1));
        w.resized();
        const Extent after = opaqueExtent(canvas.baseSurface());
        // The drawn picture lies a little off its point by its tilt; it stays about the point.
        EXPECT_NEAR((after.left + after.right) / 2.0, (e.left + e.right) / 2.0, W / 40.0) << "resized";
        EXPECT_NEAR((after.top + after.bottom) / 2.0, (e.top + e.bottom) / 2.0, H / 40.0) << "resized";
        EXPECT_GT(after.left, 0);
        EXPECT_GT(after.top, 0);
        EXPECT_LT(after.right, canvas.canvasWidth() - 1);
        EXPECT_LT(after.bottom, canvas.canvasHeight() - 1);
        EXPECT_EQ(QPointF(w.picture()->centerPointX(), w.picture()->centerPointY()), before);
        w.unload();
    }
    remembered.clear();
    QFile::remove(appFolder + QStringLiteral("布局配置目录/Vesk立体模式1.cfg"));
    coffrel::setGsType(nullptr);
}

// The window keeps its composition between openings: closing writes the layout (the default file when none was
// chosen) and names it in the settings, and the next opening reads it back.
TEST(GlWindow, OpensOnTheLayoutItWasClosedWith)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("reopen3d"));
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(QColor(40, 160, 90));
    ASSERT_TRUE(img.save(dir + QStringLiteral("p1.png")));
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    QString& remembered = systemSettings().layoutFile(LayoutFile::openGL);
    remembered.clear();
    {
        ucCanvasModel canvas;
        canvas.resize(320, 240);
        OpenGLWindow w(canvas);
        w.setSrcPicPath(dir);
        ASSERT_TRUE(w.load()) << w.lastError().toStdString();
        w.activate();
        coffrel::Dialogs::queueAnswer(QStringLiteral("留下的文字"));
        ASSERT_TRUE(w.menuCommand(QStringLiteral("添加文字")));
        w.unload();
    }
    const QString expected = appFolder + QStringLiteral("布局配置目录/Vesk立体模式1.cfg");
    EXPECT_EQ(remembered, expected);
    ASSERT_TRUE(QFile::exists(expected));
    {
        ucCanvasModel canvas;
        canvas.resize(320, 240);
        OpenGLWindow w(canvas);
        w.setSrcPicPath(dir);
        ASSERT_TRUE(w.load()) << w.lastError().toStdString();
        w.activate();
        EXPECT_EQ(w.layoutFile(), expected);
        ASSERT_EQ(w.textBoxCount(), 1);
        EXPECT_TRUE(w.picture());
    }
    remembered.clear();
    QFile::remove(expected);
    coffrel::setGsType(nullptr);
}
