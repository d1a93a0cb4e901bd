// The 3D window's picture item without OpenGL: its block read back with the item's own limits and centre rule,
// the stored picture name looked for under the picture folder, the copy that tiles draw with, and the edge fade's
// variants.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstring>

#include "TestClock.h"
#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/CpicSrfOpengl.h"

using namespace coffrel::gl3d;

namespace {

// The item's block written and read into a fresh item on the same canvas.
std::unique_ptr<CpicSrfOpengl> throughBlock(CpicSrfOpengl& item)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    EXPECT_TRUE(item.SaveFile(buf));
    buf.seek(0);
    auto back = std::make_unique<CpicSrfOpengl>();
    back->setCanvas(item.canvas());
    EXPECT_TRUE(back->loadFile(buf));
    EXPECT_EQ(buf.pos(), buf.size()) << "the whole block is read";
    return back;
}

QString writePicture(const QString& path, int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
    return path;
}

}  // namespace

TEST(PictureItemBlock, ReadsBackWithTheItemsOwnLimits)
{
    struct Case {
        double zoom, cpAlpha, cpRadius;
        double wantZoom, wantAlpha, wantRadius;
    };
    // The item's own limits are zoom (0, 4], alpha [0.1, 1] else 0.4, radius [8, 100] else 30; the rows at 0.05,
    // 6 and 5 lie inside the composition object's wider limits and outside these.
    const Case cases[] = {
        {0, 0.05, 7.9, 1, 0.4, 30}, {-1, 0.35, 100, 1, 0.35, 100}, {4.5, 1.2, 5, 1, 0.4, 30},
        {4, 0.1, 8, 4, 0.1, 8},     {0.05, 1, 101, 0.05, 1, 30},   {6, 0.09, 30, 1, 0.4, 30},
    };
    ucCanvasModel canvas;
    canvas.resize(800, 600);
    canvas.prepare();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " alpha " << c.cpAlpha << " radius " << c.cpRadius);
        CpicSrfOpengl item;
        item.setCanvas(&canvas);
        item.setZoomRatio(c.zoom);
        item.setCpAlpha(c.cpAlpha);
        item.setCpRadius(c.cpRadius);
        const auto back = throughBlock(item);
        EXPECT_DOUBLE_EQ(back->zoomRatio(), c.wantZoom);
        EXPECT_NEAR(back->cpAlpha(), c.wantAlpha, 1e-6);
        EXPECT_NEAR(back->cpRadius(), c.wantRadius, 1e-4);
    }
}

TEST(PictureItemBlock, TheCentreNearAnEdgeGoesToTheMiddleAndThePictureIsShownAgain)
{
    ucCanvasModel canvas;
    canvas.resize(800, 600);
    canvas.prepare();
    struct Case {
        double x, y, wantX, wantY;
    };
    const Case cases[] = {{10, 300, 400, 300},  {790, 300, 400, 300}, {780, 20, 780, 20},
                          {100, 590, 100, 300}, {100, 10, 100, 300},  {400, 580, 400, 580}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CpicSrfOpengl item;
        item.setCanvas(&canvas);
        item.setCenter(c.x, c.y);
        item.setPicVisible(false);
        const auto back = throughBlock(item);
        EXPECT_DOUBLE_EQ(back->centerPointX(), c.wantX);
        EXPECT_DOUBLE_EQ(back->centerPointY(), c.wantY);
        EXPECT_DOUBLE_EQ(back->ctlpointX(4), c.x) << "the record keeps the stored centre";
        EXPECT_TRUE(back->picVisible());
    }
    // Without a canvas the defaults are corners at 500 and the centre (250, 250).
    CpicSrfOpengl loose;
    EXPECT_DOUBLE_EQ(loose.ctlpointX(4), 250);
    EXPECT_DOUBLE_EQ(loose.ctlpointY(4), 250);
    EXPECT_DOUBLE_EQ(loose.ctlpointX(1), 500);
    EXPECT_DOUBLE_EQ(loose.ctlpointY(2), 500);
}

TEST(PictureItemBlock, AStoredPictureNameIsLookedForInThePictureFolderAndNeverOutsideIt)
{
    const QString pictures = appFolder + QStringLiteral("图片目录/");
    QDir().mkpath(pictures + QStringLiteral("a"));
    const QString inFolder = writePicture(pictures + QStringLiteral("pic.png"), 64, 48, qRgb(200, 0, 0));
    const QString below = writePicture(pictures + QStringLiteral("a/deeper.png"), 64, 48, qRgb(0, 200, 0));
    const QString outsideDir = coffrel::test::freshDir(QStringLiteral("elsewhere"));
    const QString outside = writePicture(outsideDir + QStringLiteral("secret.png"), 64, 48, qRgb(0, 0, 200));
    QFile::remove(pictures + QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(outside, pictures + QStringLiteral("link.png")));
    const QString relativeOutside = QDir::current().relativeFilePath(outside);
    ASSERT_TRUE(relativeOutside.startsWith(QLatin1String("..")) || !QDir::isAbsolutePath(relativeOutside));

    struct Case {
        QString stored, want;
    };
    const Case cases[] = {
        {QStringLiteral("C:\\老地方\\pic.png"), inFolder},
        {QStringLiteral("/gone/away/deeper.png"), below},
        {outside, outside},            // a full path still there is the picture
        {relativeOutside, QString()},  // a relative path leads nowhere
        {QStringLiteral("x/../../secret.png"), QString()},
        {QStringLiteral("pics/.."), QString()},
        {QStringLiteral("link.png"), QString()},  // inside by name, outside in fact
        {QStringLiteral("missing.png"), QString()},
        {QStringLiteral("123"), QStringLiteral("123")},  // a library entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(resolvePictureName(c.stored), c.want);
    }

    // Read from a block: the name found replaces the stored one; one that is not found stays as stored.
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    canvas.prepare();
    CpicSrfOpengl item;
    item.setCanvas(&canvas);
    item.setSrcFname(QStringLiteral("D:\\pictures\\pic.png"));
    EXPECT_EQ(throughBlock(item)->srcFname(), inFolder);
    item.setSrcFname(QStringLiteral("../../secret.png"));
    EXPECT_EQ(throughBlock(item)->srcFname(), QStringLiteral("../../secret.png"));
    QFile::remove(pictures + QStringLiteral("link.png"));
}

TEST(PictureItemBlock, ACopyKeepsTheFrameAndFrameBackgroundRecordsAndThePictureSettings)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    canvas.prepare();
    const QString dir = coffrel::test::freshDir(QStringLiteral("copy"));
    const QString pic = writePicture(dir + QStringLiteral("red.png"), 80, 60, qRgb(255, 0, 0));
    CpicSrfOpengl item;
    item.setCanvas(&canvas);
    item.setPictureAlpha(0.5);  // the frame background shows through
    item.setMaskPicOP(0x123456);
    item.frameBack().setColor(0x00C800);
    item.frameBack().setStyle(4);
    item.frameBack().setAlpha(1);
    item.frame().setColor(0x0000C8);
    item.frame().setStyle(3);
    item.setBorderWidth(12);
    ASSERT_TRUE(item.init(&canvas, PictureSource(pic), QString()));
    item.draw(true);

    const auto copy = item.clony();
    EXPECT_EQ(copy->canvas(), &canvas);
    EXPECT_EQ(copy->frameBack().color(), 0x00C800);
    EXPECT_DOUBLE_EQ(copy->frameBack().Alpha(), 1);
    EXPECT_EQ(copy->frame().color(), 0x0000C8);
    EXPECT_DOUBLE_EQ(copy->borderWidth(), 12);
    EXPECT_EQ(copy->maskPicOP(), 0x123456);
    EXPECT_DOUBLE_EQ(copy->pictureAlpha(), 0.5);
    EXPECT_FALSE(copy->initOK()) << "the copy is not prepared";
    ASSERT_TRUE(copy->init(&canvas, PictureSource(pic), QString()));
    copy->draw(true);
    ASSERT_TRUE(item.mainSrf() && copy->mainSrf());
    EXPECT_EQ(copy->mainSrf()->width(), item.mainSrf()->width());
    // Both layers' whole records, the frame background's colour, alpha and style among them.
    EXPECT_EQ(coffrel::frameLayerParamsToBytes(copy->frameBack().params()),
              coffrel::frameLayerParamsToBytes(item.frameBack().params()));
    EXPECT_EQ(coffrel::frameLayerParamsToBytes(copy->frame().params()),
              coffrel::frameLayerParamsToBytes(item.frame().params()));
}

// An item block whose frame background cannot be read is refused whole: the frame layer read before it is not
// taken either.
TEST(PictureItemBlock, ARefusedFrameBackgroundLeavesTheFrameAsItWas)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    canvas.prepare();
    CpicSrfOpengl item;
    item.setCanvas(&canvas);
    item.frame().setColor(0x0000C8);
    item.setBorderWidth(12);
    const QByteArray frame = coffrel::frameLayerParamsToBytes(item.frame().params());
    CpicSrfOpengl other;
    other.setCanvas(&canvas);
    other.frame().setColor(0x00FF00);
    other.setBorderWidth(40);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(other.SaveFile(out));
    QBuffer in;
    in.setData(out.data().chopped(3));  // the frame background's record cut short
    in.open(QIODevice::ReadOnly);
    EXPECT_FALSE(item.loadFile(in));
    EXPECT_EQ(in.pos(), 0);
    EXPECT_EQ(coffrel::frameLayerParamsToBytes(item.frame().params()), frame);
    EXPECT_DOUBLE_EQ(item.borderWidth(), 12);
}

TEST(PictureItemFade, ASurfaceAndAFileDrawTheirEdgeFadeVariantsWithTheirOwnThresholds)
{
    // One draw of 0.72 lies between the two thresholds of the left-and-right variant: a file picture (0.75)
    // fades its left and right edges, a surface (0.7) its top and bottom ones.
    coffrel::test::SequenceRandom fixed{0.72};
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    canvas.prepare();
    const QString dir = coffrel::test::freshDir(QStringLiteral("fade"));
    const QString pic = writePicture(dir + QStringLiteral("grey.png"), 100, 100, qRgb(128, 128, 128));
    struct Edges {
        unsigned left, top;
    };
    const auto edges = [](const SurfacePtr& s) {
        s->flush();
        return Edges{s->pixel(0, s->height() / 2) >> 24, s->pixel(s->width() / 2, 0) >> 24};
    };

    CpicSrfOpengl fromFile;
    fromFile.setPicBorderHideOut(0.2f);
    ASSERT_TRUE(fromFile.init(&canvas, PictureSource(pic), QString()));
    const Edges f = edges(fromFile.preparedPicture());
    EXPECT_LT(f.left, 128u);
    EXPECT_EQ(f.top, 255u);

    const SurfacePtr surface = modCairo::newColorSurface(0x808080, 1, 100, 100);
    ASSERT_TRUE(surface);
    CpicSrfOpengl fromSurface;
    fromSurface.setPicBorderHideOut(0.2f);
    ASSERT_TRUE(fromSurface.init2(&canvas, surface, false));
    const Edges s = edges(fromSurface.preparedPicture());
    EXPECT_EQ(s.left, 255u);
    EXPECT_LT(s.top, 128u);
}

TEST(PictureItemFade, ASurfaceIsCombinedWithTheSecondPictureAndRefusedBelowTenPixels)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    canvas.prepare();
    const QString dir = coffrel::test::freshDir(QStringLiteral("combine"));
    const QString red = writePicture(dir + QStringLiteral("red.png"), 100, 100, qRgb(255, 0, 0));
    const auto reddish = [](const SurfacePtr& s) {
        s->flush();
        int n = 0;
        for (int y = 0; y < s->height(); ++y)
            for (int x = 0; x < s->width(); ++x) {
                const uint32_t p = s->pixel(x, y);
                n += ((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 40 ? 1 : 0;
            }
        return n;
    };
    struct Case {
        qint32 op;
        bool combined;
    };
    for (const Case& c : {Case{-1, false}, Case{999, true}, Case{2, true}}) {
        SCOPED_TRACE(c.op);
        CpicSrfOpengl item;
        item.setCombinedBackPic(red);
        item.setCombinedPicOP(c.op);
        ASSERT_TRUE(item.init2(&canvas, modCairo::newColorSurface(0x808080, 1, 100, 100), false));
        EXPECT_EQ(reddish(item.preparedPicture()) > 0, c.combined);
    }
    CpicSrfOpengl small;
    EXPECT_FALSE(small.init2(&canvas, modCairo::newColorSurface(0x808080, 1, 9, 40), false));
    EXPECT_FALSE(small.preparedPicture());
    EXPECT_FALSE(small.init2(&canvas, nullptr, false));
}

// The framed picture's paint in row bands gives every pixel cairo's single best-filter paint gives: over a
// picture already there, at a fractional place and scale a hair off its own size, opaque and under an alpha, with
// bands on several threads.
TEST(PictureItemPaint, TheBandedPaintOfTheFramedPictureIsCairosOwnPixelForPixel)
{
    const int threads = coffrel::spx::bandThreads();
    coffrel::spx::setBandThreads(4);
    // A picture with detail at every pixel (grain over gradients), as the frames of photographs have.
    const auto grainy = [](int w, int h, quint32 seed, bool withAlpha) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        quint32 r = seed;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                r = r * 1664525u + 1013904223u;
                const int a = withAlpha ? int(128 + (r >> 25)) : 255;
                const auto c = [&](int v) { return std::min(a, (v * a) / 255); };
                img.setPixel(x, y, qRgba(c((x * 255 / w + int(r >> 28)) & 255), c((y * 255 / h) ^ int(r >> 24 & 31)),
                                         c(int(r >> 16) & 255), a));
            }
        return cCairoSurface::fromImage(img);
    };
    struct Case {
        int w, h;         // the surface painted on
        int fw, fh;       // the framed picture
        double nw, nh;    // the size it is painted at
        double alpha;
    };
    const Case cases[] = {
        {1490, 1117, 1490, 1117, 1489.7237, 1117.2928, 1.0},  // a full-screen 4:3 photograph
        {641, 483, 640, 480, 640.4, 479.6, 1.0},
        {641, 483, 640, 480, 639.7, 480.3, 0.55},
        {300, 200, 301, 199, 300.5, 199.25, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " at " << c.nw << "x" << c.nh << " alpha " << c.alpha);
        const SurfacePtr framed = grainy(c.fw, c.fh, 7, c.alpha < 1);
        const SurfacePtr under = grainy(c.w, c.h, 3, true);
        const SurfacePtr single = under->copy(), banded = under->copy();
        {
            ContextPtr cc = single->createContext();
            cc->translate(c.w / 2.0, c.h / 2.0);
            cc->drawSurface(framed, -c.nw / 2, -c.nh / 2, c.nw, c.nh, 2, c.alpha);
        }
        paintFramedInBands(banded, c.w / 2.0, c.h / 2.0, framed, -c.nw / 2, -c.nh / 2, c.nw, c.nh, c.alpha);
        single->flush();
        banded->flush();
        int differ = 0;
        for (int y = 0; y < c.h; ++y)
            differ += std::memcmp(single->scanLine(y), banded->scanLine(y), size_t(c.w) * 4) != 0 ? 1 : 0;
        EXPECT_EQ(differ, 0) << "rows that differ";
        EXPECT_NE(std::memcmp(under->scanLine(c.h / 2), banded->scanLine(c.h / 2), size_t(c.w) * 4), 0)
            << "the picture was painted";
    }
    coffrel::spx::setBandThreads(threads);
}
