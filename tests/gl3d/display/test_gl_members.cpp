// The renderer's members the window does not use, on a real OpenGL context (xvfb-run, Mesa): picture files into
// the filtered texture set, a picture over a background texture read back, the grey key made transparent, the
// display mode; and the bodies of the body movies drawn where they belong, the page quad without a surface and
// the ordered tiles walking the window's list.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include "TestClock.h"
#include "SurfaceExtent.h"
#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/CTexture.h"
#include "gl3d/ClsGLGate.h"
#include "gl3d/OpenGLWindow.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

using namespace coffrel::gl3d;
using coffrel::test::Extent;
using coffrel::test::halvesPicture;
using coffrel::test::opaqueExtent;

namespace {

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}

// A 24-bit BMP of w x h whose stored pixels are all (b, g, r), rows padded to 4 bytes.
QByteArray bmp24(int w, int h, char b, char g, char r, int bits = 24)
{
    const int row = (w * 3 + 3) / 4 * 4;
    QByteArray f = "BM" + le32(54 + row * h) + le32(0) + le32(54);
    f += le32(40) + le32(w) + le32(h) + le16(1) + le16(bits) + le32(0) + le32(row * h) + le32(2835) + le32(2835) +
         le32(0) + le32(0);
    for (int y = 0; y < h; ++y) {
        QByteArray line;
        for (int x = 0; x < w; ++x)
            line += QByteArray() + b + g + r;
        line.resize(row, '\0');
        f += line;
    }
    return f;
}

// A TGA: colour-map type, image type, w x h at bits, every pixel the bytes px.
QByteArray tga(int mapType, int imageType, int w, int h, int bits, const QByteArray& px)
{
    QByteArray f(12, '\0');
    f[1] = char(mapType);
    f[2] = char(imageType);
    f += le16(w) + le16(h) + QByteArray(1, char(bits)) + QByteArray(1, '\0');
    for (int i = 0; i < w * h; ++i)
        f += px;
    return f;
}

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir + name;
}

class GlMembers : public testing::Test {
protected:
    void SetUp() override
    {
        canvas.resize(200, 100);
        canvas.prepare();
        ASSERT_TRUE(gl.InitGL(&canvas)) << gl.lastError().toStdString();
        coffrel::Dialogs::clearAsked();
    }
    // Texel (0, 0) of level 0 of the texture, as B, G, R, A bytes packed 0xAARRGGBB.
    uint32_t firstTexel(unsigned tex, int& w, int& h)
    {
        gl.makeCurrent();
        glBindTexture(GL_TEXTURE_2D, tex);
        GLint tw = 0, th = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
        w = tw;
        h = th;
        if (tw <= 0 || th <= 0)
            return 0;
        std::vector<uint32_t> px(size_t(tw) * size_t(th));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        return px[0];
    }
    GLint boundTexture()
    {
        GLint n = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &n);
        return n;
    }
    ucCanvasModel canvas;
    CTexture gl;
};

}  // namespace

TEST_F(GlMembers, PictureFilesLoadIntoTheFilteredTextureSetOrAreRefused)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("textures"));
    QImage png(60, 50, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    for (int y = 0; y < 50; ++y)
        for (int x = 30; x < 60; ++x)
            png.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(png.save(dir + QStringLiteral("half.png")));
    QDir().mkpath(dir + QStringLiteral("folder.bmp"));
    QByteArray shortBmp = bmp24(8, 4, 1, 2, 3);
    shortBmp.chop(10);
    const QByteArray hugeTga = tga(0, 2, 4000, 4000, 32, QByteArray());

    struct Case {
        const char* what;
        QString file;
        int type, w, h;
        bool loads;
        int loadedW, loadedH;
        uint32_t texel;  // 0xAARRGGBB of the first stored pixel
        QString message;
    };
    const Case cases[] = {
        {"bmp 24", writeFile(dir, "a.bmp", bmp24(6, 3, 10, 20, 30)), 0, 0, 0, true, 6, 3, 0xFF1E140Au, {}},
        {"bmp 8", writeFile(dir, "p.bmp", bmp24(4, 4, 1, 2, 3, 8)), 0, 0, 0, false, 0, 0, 0, {}},
        {"bmp cut short", writeFile(dir, "s.bmp", shortBmp), 0, 0, 0, false, 0, 0, 0, {}},
        {"a folder", dir + QStringLiteral("folder.bmp"), 0, 0, 0, false, 0, 0, 0, {}},
        {"missing", dir + QStringLiteral("none.tga"), 1, 0, 0, false, 0, 0, 0, {}},
        {"tga 24",
         writeFile(dir, "a.tga", tga(0, 2, 5, 3, 24, QByteArray("\x01\x02\x03", 3))),
         1,
         0,
         0,
         true,
         5,
         3,
         0xFF030201u,
         {}},
        {"tga 32",
         writeFile(dir, "b.tga", tga(0, 2, 4, 2, 32, QByteArray("\x40\x50\x60\x80", 4))),
         1,
         0,
         0,
         true,
         4,
         2,
         0x80605040u,
         {}},
        {"tga mapped", writeFile(dir, "c.tga", tga(1, 1, 4, 2, 24, QByteArray(3, '\0'))), 1, 0, 0, false, 0, 0, 0,
         QStringLiteral("Bad TGA Image Type")},
        {"tga 16", writeFile(dir, "d.tga", tga(0, 2, 4, 2, 16, QByteArray(2, '\0'))), 1, 0, 0, false, 0, 0, 0,
         QStringLiteral("Unsupported bitdepth")},
        {"tga past its end", writeFile(dir, "e.tga", hugeTga), 1, 0, 0, false, 0, 0, 0, {}},
        {"raw",
         writeFile(dir, "r.raw", QByteArray("\x09\x08\x07\xFF", 4).repeated(6)),
         2,
         3,
         2,
         true,
         3,
         2,
         0xFF070809u,
         {}},
        {"raw without a size", dir + QStringLiteral("r.raw"), 2, 0, 2, false, 0, 0, 0, {}},
        {"raw too short", dir + QStringLiteral("r.raw"), 2, 4, 4, false, 0, 0, 0, {}},
        // Painted onto 1024 x 1024 over RGB(0, 110, 200): the clear left half shows that colour.
        {"picture", dir + QStringLiteral("half.png"), 3, 0, 0, true, 1024, 1024, 0xFF006EC8u, {}},
        {"not a picture", writeFile(dir, "x.png", "no picture here"), 3, 0, 0, false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        coffrel::Dialogs::clearAsked();
        const auto before = gl.fileTextures();
        gl.setFilter(2);
        EXPECT_EQ(gl.loadTexture(c.file, c.type, c.w, c.h), c.loads);
        const QList<coffrel::DialogRequest> asked = coffrel::Dialogs::asked();
        if (c.message.isEmpty())
            EXPECT_TRUE(asked.isEmpty());
        else {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0].text, c.message);
        }
        if (!c.loads) {
            EXPECT_EQ(gl.getFilter(), 2) << "nothing loaded, the filter stays";
            EXPECT_EQ(gl.fileTextures(), before) << "the texture set stays";
            continue;
        }
        EXPECT_EQ(gl.getFilter(), 0);
        EXPECT_EQ(gl.loadedWidth(), c.loadedW);
        EXPECT_EQ(gl.loadedHeight(), c.loadedH);
        // Three filtered copies and the spare one, each holding the pixels as stored.
        const GLint filters[3][2] = {
            {GL_NEAREST, GL_NEAREST}, {GL_LINEAR, GL_LINEAR}, {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST}};
        for (int i = 0; i < 3; ++i) {
            int w = 0, h = 0;
            EXPECT_EQ(firstTexel(gl.fileTextures()[size_t(i)], w, h), c.texel) << "texture " << i;
            if (i < 2) {  // the mipmapped one is scaled to powers of two
                EXPECT_EQ(w, c.loadedW);
                EXPECT_EQ(h, c.loadedH);
            }
            GLint mag = 0, min = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
            EXPECT_EQ(mag, filters[i][0]);
            EXPECT_EQ(min, filters[i][1]);
        }
        int w = 0, h = 0;
        EXPECT_EQ(firstTexel(gl.spareTexture(), w, h), c.texel);
        EXPECT_EQ(w, c.loadedW);
    }

    // The filter picks the file texture; the spare texture is the one left bound.
    gl.setFilter(1);
    gl.useTexture();
    EXPECT_EQ(boundTexture(), GLint(gl.spareTexture()));
    gl.unloadTexture();
    EXPECT_EQ(gl.fileTextures()[0], 0u);
    gl.makeCurrent();
    EXPECT_TRUE(glIsTexture(GLuint(gl.spareTexture()))) << "the spare texture stays";
}

TEST_F(GlMembers, BackgroundTexturesPicturesAndTurnsReadBackWhereTheyBelong)
{
    // Background: red over blue; the picture: a small green one.
    unsigned back = 0;
    ASSERT_TRUE(gl.loadTextureSrf(halvesPicture(64, 32, 0xFFFF0000u, 0xFF0000FFu), back, false));
    unsigned pic = 0;
    ASSERT_TRUE(gl.loadTextureSrf(halvesPicture(40, 20, 0xFF00FF00u, 0xFF00FF00u), pic, true));
    gl.fSpinX = 0;
    gl.zoomRatio = 0.5f;
    gl.posX = 0.7f;  // Render2 and Render3 draw at the middle whatever the view's position

    gl.drawBackPix(0, true);  // nothing for texture 0
    gl.drawBackPix(back, true);
    SurfacePtr up = gl.readPixelsAll();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->pixel(100, 5), 0xFFFF0000u) << "the first row at the top";
    EXPECT_EQ(up->pixel(100, 95), 0xFF0000FFu);
    EXPECT_EQ(up->pixel(0, 0) >> 24, 255u) << "over the whole view";
    EXPECT_EQ(up->pixel(199, 99) >> 24, 255u);

    gl.Render2(back, false);
    up = gl.readPixelsAll();
    EXPECT_EQ(up->pixel(100, 50), 0xFF00FF00u) << "the picture in the middle";
    EXPECT_EQ(up->pixel(3, 3), 0xFFFF0000u) << "over the background";
    EXPECT_EQ(up->pixel(3, 96), 0xFF0000FFu);

    unsigned ptid = 0;
    double pw = 0, ph = 0;
    gl.Render3(back, ptid, pw, ph, false);
    EXPECT_EQ(ptid, gl.currTextID());
    EXPECT_EQ(pw, 40);
    EXPECT_EQ(ph, 20);
    up = gl.readPixelsAll();
    EXPECT_EQ(up->pixel(100, 50), 0xFF00FF00u);
    EXPECT_EQ(up->pixel(3, 3), 0xFFFF0000u);
    unsigned none = 0;
    gl.clearScreen();
    gl.Render3(0, none, pw, ph, false);
    EXPECT_EQ(none, 0u) << "nothing without a background";

    // A surface turned and read back bottom row first: without a turn it stands upright, turned 180 degrees
    // about X it stands on its head; the spins stay set.
    gl.posX = 0;
    gl.zoomRatio = 0.9f;
    const SurfacePtr redOverBlue = halvesPicture(40, 20, 0xFFFF0000u, 0xFF0000FFu);
    struct Turn {
        float x;
        uint32_t top, bottom;
    };
    for (const Turn& t : {Turn{0, 0xFFFF0000u, 0xFF0000FFu}, Turn{180, 0xFF0000FFu, 0xFFFF0000u}}) {
        SCOPED_TRACE(t.x);
        const int live = gl.liveTextures();
        const SurfacePtr s = gl.srfRotate(redOverBlue, t.x, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(gl.fSpinX, t.x);
        EXPECT_EQ(gl.liveTextures(), live) << "the turn's texture is deleted";
        const Extent e = opaqueExtent(s);
        ASSERT_GT(e.height(), 10);
        EXPECT_EQ(s->pixel(100, e.top + 2), t.top);
        EXPECT_EQ(s->pixel(100, e.bottom - 2), t.bottom);
    }
    EXPECT_FALSE(gl.srfRotate(nullptr, 0, 0));

    // The grey key RGB(51, 51, 51) reads back fully transparent; other colours stay.
    unsigned grey = 0;
    ASSERT_TRUE(gl.loadTextureSrf(halvesPicture(64, 32, 0xFF333333u, 0xFF343434u), grey, false));
    gl.drawBackPix(grey, true);
    const SurfacePtr keyed = gl.readPixels(0, 0);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->width(), 200);
    EXPECT_EQ(keyed->height(), 100);
    EXPECT_EQ(keyed->pixel(100, 5), 0xFF343434u) << "bottom row first: the background's last rows come first";
    EXPECT_EQ(keyed->pixel(100, 95), 0u);
    const SurfacePtr part = gl.readPixels(50, -1);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 50);
    EXPECT_EQ(part->height(), 100);

    // Red and blue exchanged; the display mode as the screen shows it, and no switch to another one.
    EXPECT_EQ(CTexture::longRev(0x11223344), 0x11443322);
    EXPECT_EQ(CTexture::longRev(0x0000FF), 0xFF0000);
    gl.setLooping(true);
    EXPECT_TRUE(gl.looping());
    gl.SaveDisplaySettings();
    const CTexture::DisplayMode mode = gl.savedDisplayMode();
    EXPECT_GT(mode.width, 0);
    EXPECT_EQ(mode, CTexture::currentDisplayMode());
    EXPECT_TRUE(gl.SetFullscreenMode(mode.width, mode.height, mode.bitsPerPixel));
    EXPECT_FALSE(gl.SetFullscreenMode(mode.width + 1, mode.height, mode.bitsPerPixel));
    coffrel::Dialogs::clearAsked();
    gl.RestoreDisplayMode();
    EXPECT_TRUE(coffrel::Dialogs::asked().isEmpty()) << "the screen still shows the recorded mode";

    // A picture source through the drawing factory becomes the current picture.
    const QString dir = coffrel::test::freshDir(QStringLiteral("sourceA"));
    QImage img(90, 60, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(img.save(dir + QStringLiteral("b.png")));
    unsigned a = 0;
    ASSERT_TRUE(gl.loadTextureA(PictureSource(dir + QStringLiteral("b.png")), a));
    EXPECT_EQ(gl.currTextID(), a);
    EXPECT_EQ(gl.picWidth(), 90);
    EXPECT_FALSE(gl.loadTextureA(PictureSource(dir + QStringLiteral("none.png")), a));
    EXPECT_EQ(gl.currTextID(), a);
}

TEST_F(GlMembers, EachBodyIsDrawnInTheMiddleOverTheBackgroundCarryingThePicture)
{
    // The canvas's background one grey; a picture of one colour, so every textured pixel of a body is that
    // colour (the bodies are not lit) and every other pixel the background's.
    constexpr uint32_t grey = 0xFF404040u, red = 0xFFFF0000u;
    const SurfacePtr back = canvas.backSurface();
    ASSERT_TRUE(back);
    for (int y = 0; y < back->height(); ++y)
        for (int x = 0; x < back->width(); ++x)
            back->setPixel(x, y, grey);
    back->markDirty();
    unsigned id = 0;
    ASSERT_TRUE(gl.loadTextureSrf(halvesPicture(64, 64, red, red), id, true));
    gl.zoomRatio = 0.9f;
    struct Body {
        int code;
        const char* what;
        double w, h, tolerance;
    };
    // Canvas 200 x 100 seen with a 35-degree view: at distance d one unit is 50 / (d tan 17.5) pixels, 52.9 at
    // the body's centre (3), after one frame's turn of a degree or less. Sizes at zoom 0.9:
    const Body bodies[] = {
        {8, "sphere", 78, 78, 3},           // semi-axes 0.72, 0.72: 2 x 0.72 x 52.9 and a little nearer
        {11, "cone", 76, 76, 3},            // its base of radius 0.72 at 3 nearest the view's edge
        {12, "cylinder", 95, 95, 3},        // radius 0.54, its near end 1.2 closer: 2 x 0.54 x 88.1
        {13, "disk", 86, 86, 3},            // radius 0.81 at 3
        {14, "cone on a disk", 86, 86, 3},  // the disk holds the cone of radius 0.7 within it
        {15, "cuboid", 61, 61, 3},          // front face 0.9 square at 2.4: 0.9 x 66.1
        {16, "pyramid", 86, 77, 3},         // base 1.26 x 1.4, height 1.26: its near base edge at 2.3
        {17, "NURBS surface", 115, 100, 25},
    };
    for (const Body& b : bodies) {
        SCOPED_TRACE(b.what);
        gl.startMovies(b.code);
        gl.frameTick();
        const SurfacePtr base = canvas.baseSurface();
        base->flush();
        Extent e;
        int carried = 0, other = 0;
        for (int y = 0; y < base->height(); ++y)
            for (int x = 0; x < base->width(); ++x) {
                const uint32_t p = base->pixel(x, y);
                if (p == grey)
                    continue;
                if (p != red) {
                    ++other;
                    continue;
                }
                ++carried;
                if (e.left < 0 || x < e.left)
                    e.left = x;
                e.right = std::max(e.right, x);
                if (e.top < 0)
                    e.top = y;
                e.bottom = y;
            }
        EXPECT_EQ(other, 0) << "only the background and the picture";
        EXPECT_EQ(base->pixel(0, 0), grey) << "the background snapshot around the body";
        EXPECT_GT(carried, 2000) << "the body carries the picture";
        EXPECT_NEAR(e.width(), b.w, b.tolerance);
        EXPECT_NEAR(e.height(), b.h, b.tolerance);
        if (b.code != 17) {  // the patch's control points lie off its middle
            EXPECT_NEAR((e.left + e.right) / 2.0, 99.5, 3) << "in the middle of the view";
        }
        gl.stopMovies();
    }
}

TEST_F(GlMembers, ThePageQuadWithoutASurfaceLetsItsTextureGo)
{
    ClsGLGate page(gl);
    page.Start(halvesPicture(40, 30, 0xFFFF0000u, 0xFF0000FFu), 1, 0, 0, 0);
    ASSERT_NE(page.texture(), 0u);
    const int live = gl.liveTextures();
    page.Start(nullptr, 1, 0, 0, 0);
    EXPECT_EQ(page.texture(), 0u);
    EXPECT_EQ(gl.liveTextures(), live - 1) << "the previous texture is deleted";
    EXPECT_FLOAT_EQ(extentOf(page.quad()).right, 2) << "the quad keeps its shape";
}

TEST(GlWindowTiles, OrderedTilesWalkTheWindowsListAndRandomOnesLeaveIt)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("tiles"));
    for (int i = 1; i <= 3; ++i) {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 100, 200, 200));
        ASSERT_TRUE(img.save(dir + QStringLiteral("t%1.png").arg(i)));
    }
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    // The window writes its layout when it closes: here it is left behind for no other window.
    QString& remembered = systemSettings().layoutFile(LayoutFile::openGL);
    remembered.clear();
    ucCanvasModel canvas;
    canvas.resize(640, 480);
    OpenGLWindow w(canvas);
    w.setSrcPicPath(dir);
    w.setFirstPicFile(dir + QStringLiteral("t1.png"));
    ASSERT_TRUE(w.load()) << w.lastError().toStdString();
    w.activate();
    ASSERT_EQ(w.picIndex(), 1);
    w.tilePictures(4, false);  // pictures 2, 3, 1, 2
    EXPECT_EQ(w.picIndex(), 2);
    EXPECT_GT(opaqueExtent(canvas.baseSurface()).width(), 150) << "the tiles are drawn on the canvas";
    {
        coffrel::test::SequenceRandom fixed{0.9};
        w.tilePictures(3, true);
    }
    EXPECT_EQ(w.picIndex(), 2) << "random tiles leave the index";
    w.unload();
    if (!remembered.isEmpty())
        QFile::remove(remembered);
    remembered.clear();
    coffrel::setGsType(nullptr);
}
