/*
 * Exercises the path a picture takes from file, bytes, image or record number to a cairo surface,
 * and what is then done to that surface: fitting, tiling, cropping, recolouring, cutting into
 * clips, fading and painting as a background. Two colour orders meet here: colour arguments hold
 * red in the low byte, while pixel words hold alpha, red, green and blue from the top. Words read
 * through scanLine are the stored, premultiplied ones, and pixel() gives straight colour. Layout
 * files are covered too: a magic, then the picture's block and the canvas's block, each behind its
 * length. Tests that replace a global hook must put it back, because the hook outlives them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <cstring>
#include <set>

#include "../support/TestSupport.h"
#include "PictureFixture.h"
#include "drawing/BorderFades.h"
#include "drawing/ColorPack.h"
#include "drawing/DrawingHooks.h"
#include "drawing/LayoutFile.h"
#include "drawing/PictureLoading.h"
#include "drawing/PictureSource.h"
#include "drawing/SurfaceClips.h"
#include "drawing/cCairoControl.h"
#include "drawing/ucCanvasModel.h"

using fx::pngBytes;
using fx::solidImage;

namespace {

// Saves the image and returns its full path, so the call can stand inside a PictureSource
// argument. A failed save is recorded, but the test runs on.
QString writePng(const QString& dir, const QString& name, const QImage& img)
{
    QString p = dir + "/" + name;
    EXPECT_TRUE(img.save(p, "PNG"));
    return p;
}

// Fills the surface with the raw word exactly as given, with no premultiplying. That lets the
// tests start from words that are not premultiplied, as the one for premultiplySurface does.
SurfacePtr surfaceWith(int w, int h, uint32_t word)
{
    SurfacePtr s = cCairoSurface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->scanLine(y)[x] = word;
    // Cairo has to be told that the pixels were written behind its back, or it may go on using
    // what it held before.
    s->markDirty();
    return s;
}

}  // namespace

TEST(FitAndTile, FittedRectanglesHalvesToEven)
{
    // iw and ih are the picture, w and h the target. 400 x 200 into 300 x 300 is scaled by 0.75 to
    // 300 x 150, which leaves 150 rows, so y is 75. An empty picture must give an empty rectangle
    // instead of dividing by zero.
    struct Case {
        int iw, ih, w, h;
        bool keep;
        QRect want;
    } cases[] = {
        {400, 200, 300, 300, true, QRect(0, 75, 300, 150)},
        {300, 100, 301, 100, true, QRect(0, 0, 300, 100)},   // x = 0.5 -> 0
        {300, 100, 303, 100, true, QRect(2, 0, 300, 100)},   // x = 1.5 -> 2
        {200, 400, 300, 300, true, QRect(75, 0, 150, 300)},  // as high as the target
        {400, 200, 300, 300, false, QRect(0, 0, 300, 300)},  // stretched
        {0, 200, 300, 300, true, QRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modGDIPlusResize::fittedRect(c.iw, c.ih, c.w, c.h, c.keep), c.want) << c.iw << "x" << c.ih;
        // The last rectangle is shared state that each fittedRect call replaces, the empty result
        // included, so it must be read before the next call.
        EXPECT_EQ(modGDIPlusResize::lastDrawnRect(), c.want);
    }
}

TEST(FitAndTile, TilePlansAndTheTwoTilingRules)
{
    // 250 needs three tiles of 100 a side. The bitmap is one pixel larger than the tiles, 3 * 100
    // + 1 = 301, and the tiles run row by row, so index 1 lies to the right of index 0.
    auto p = modGDIPlusResize::tilePlan(100, 100, 250, 250);
    EXPECT_EQ(p.bitmapW, 301);
    EXPECT_EQ(p.bitmapH, 301);
    ASSERT_EQ(p.tiles.size(), 9u);
    EXPECT_EQ(p.tiles[1], QPoint(100, 0));
    EXPECT_EQ(p.tiles[8], QPoint(200, 200));
    // Exactly two tiles a side still make room for three.
    p = modGDIPlusResize::tilePlan(100, 100, 200, 200);
    // Two tiles fill 200 exactly, so four are planned, yet the bitmap keeps the size for three a
    // side. The bitmap's size therefore cannot be used to count the tiles.
    EXPECT_EQ(p.bitmapW, 301);
    EXPECT_EQ(p.tiles.size(), 4u);
    EXPECT_TRUE(modGDIPlusResize::tilePlan(100, 100, 0, 200).tiles.empty());
    // The target is three tiles wide but only half a tile high. This is where the two rules part:
    // pictures from bytes are tiled here and pictures from files are not.
    EXPECT_TRUE(modGDIPlusResize::bytesBackTiles(100, 100, 300, 50));
    EXPECT_FALSE(modGDIPlusResize::fileBackTiles(100, 100, 300, 50));
}

TEST(FitAndTile, FileFittedOntoBackColourAndTiledBackground)
{
    QString dir = coffrel::test::freshDir("fit");
    QString f = writePng(dir, "wide.png", solidImage(400, 200, qRgb(255, 0, 0)));
    // The picture becomes 300 x 150 and starts at row 75, so row 10 below lies in the margin and
    // row 150 in the picture.
    SurfacePtr s = modGDIPlusResize::fileToFittedSurface(f, 300, 300, coffrel::rgbColor(0, 0, 255));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pixel(150, 10) & 0xFFFFFF, 0x0000FFu);  // margin keeps the back colour
    EXPECT_EQ(s->pixel(150, 150) & 0xFFFFFF, 0xFF0000u);
    QString small = writePng(dir, "tile.png", solidImage(100, 100, qRgb(0, 255, 0)));
    SurfacePtr t = modGDIPlusResize::fileToBackSurface(small, 250, 250, true, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 301);
    // Three tiles cover pixels 0 to 299, so 299 is the last green one and 300 is the spare row and
    // column.
    EXPECT_EQ(t->pixel(299, 299) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(t->pixel(300, 300) & 0xFFFFFF, 0u);  // beyond the whole tiles: back fill
}

TEST(FitAndTile, LargePictureIsDecodedAtTheSizeNeeded)
{
    QString dir = coffrel::test::freshDir("scaled");
    QString f = dir + "/big.jpg";
    ASSERT_TRUE(solidImage(2000, 1000, qRgb(10, 200, 30)).save(f, "JPG"));
    // The two numbers are a box and not the final size: 2000 x 1000 keeps its shape and comes out
    // as 400 x 200.
    QImage img = modGDIPlusResize::loadImageFromFile(f, 400, 400);
    EXPECT_EQ(img.size(), QSize(400, 200));
    EXPECT_TRUE(modGDIPlusResize::loadImageFromFile(dir + "/none.jpg").isNull());
}

// A photo with detail everywhere (a gradient and coloured blocks), so that any change of the decoding shows.
QImage detailedPhoto(int w, int h, QImage::Format format)
{
    // Red grows with x, green with y, and blue switches between 0 and 220 in blocks of 23 x 17, so
    // a shift, a swap of axes or a different smoothing alters pixel values. The picture is painted
    // in RGB32 first and converted only at the end.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, ((x / 23 + y / 17) & 1) * 220));
    return img.convertToFormat(format);
}

TEST(FitAndTile, FittedJpegIsTheReaderDecodeAtTheFittedSizeOnTheBackColour)
{
    // The reference: the reader asked for the fitted size, the picture painted on whole pixels over the back
    // colour. The cases take each way a JPEG goes: smoothed from libjpeg's reduction, libjpeg's reduction being
    // the fitted size itself, a grey picture, and a picture stretched (the general way).
    struct Case {
        const char* name;
        // pw and ph are the saved photo, w and h the surface. 800 x 600 into 384 x 216 fits as 288
        // x 216, while 300 x 225 is exactly 3/8 of the photo. The portrait fits as 225 x 300 in a
        // width of 400, so its left edge is 87.5, rounded to the even 88.
        int pw, ph, w, h;
        QImage::Format format;
        bool keepAspect;
    } cases[] = {
        {"smoothed", 800, 600, 384, 216, QImage::Format_RGB32, true},
        {"reduction is the fit", 800, 600, 300, 225, QImage::Format_RGB32, true},
        {"upright portrait", 600, 800, 400, 300, QImage::Format_RGB32, true},
        {"grey", 800, 600, 384, 216, QImage::Format_Grayscale8, true},
        {"stretched", 800, 600, 384, 216, QImage::Format_RGB32, false},
    };
    const QString dir = coffrel::test::freshDir("fitjpeg");
    const qint32 back = coffrel::rgbColor(20, 40, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = dir + "/" + c.name + ".jpg";
        ASSERT_TRUE(detailedPhoto(c.pw, c.ph, c.format).save(f, "JPG", 90));
        QImageReader reader(f);
        const QSize fit = reader.size().scaled(c.w, c.h, Qt::KeepAspectRatio);
        // The size has to be set before read(), so that the reader scales as part of decoding.
        // Scaling a full decode afterwards would give other pixels.
        reader.setScaledSize(fit);
        const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(decoded.isNull());
        QImage expected(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        expected.fill(qRgb(20, 40, 200));
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // With the aspect kept, the rectangle has the size of the fit and only the position is
            // new. In the stretched case it is the whole 384 x 216 and not 288 x 216, so nothing
            // is drawn, and that case is judged by its edges instead.
            const QRect r = modGDIPlusResize::fittedRect(fit.width(), fit.height(), c.w, c.h, c.keepAspect);
            if (r.size() == fit)
                p.drawImage(r.topLeft(), decoded);
        }
        SurfacePtr s = modGDIPlusResize::fileToFittedSurface(f, c.w, c.h, back, c.keepAspect);
        ASSERT_TRUE(s);
        ASSERT_EQ(QSize(s->width(), s->height()), QSize(c.w, c.h));
        if (!c.keepAspect) {
            // Stretched over the whole surface: no back colour at the sides, the picture's right edge at the right.
            EXPECT_NE(s->pixel(0, c.h / 2) & 0xFFFFFF, 0x1428C8u);
            // Stretching resamples the pixels, so the right edge is compared with a tolerance. The
            // reference column is the decode's own last one, since the decode is narrower than the
            // surface.
            EXPECT_NEAR(int(qRed(s->pixel(c.w - 1, 0))), qRed(decoded.pixel(fit.width() - 1, 0)), 8);
            continue;
        }
        const QImage got = s->image();
        // Differences are counted and checked once, so a mismatch gives one failure with its
        // extent and not one for each pixel.
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                differing += got.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(FitAndTile, PictureSurfacesHoldTheReaderDecodeAtTheFittedSize)
{
    // The reference: the picture decoded by the reader functions and copied into a surface. Each way a picture
    // goes: a JPEG smoothed from libjpeg's reduction, one whose reduction is the fit, a grey one, one that
    // already fits (no reduction), and a PNG (the general way).
    struct Case {
        const char* name;
        // Serves both as the format to encode in and, in lower case, as the file's extension.
        const char* format;
        int pw, ph, w, h;
        QImage::Format pixels;
    } cases[] = {
        {"smoothed", "JPG", 800, 600, 384, 216, QImage::Format_RGB32},
        {"reduction is the fit", "JPG", 800, 600, 300, 225, QImage::Format_RGB32},
        {"grey", "JPG", 800, 600, 384, 216, QImage::Format_Grayscale8},
        {"fits already", "JPG", 300, 200, 384, 216, QImage::Format_RGB32},
        {"png", "PNG", 800, 600, 384, 216, QImage::Format_RGB32},
    };
    const QString dir = coffrel::test::freshDir("picsurface");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(detailedPhoto(c.pw, c.ph, c.pixels).save(&buf, c.format, 90));
        const QString f = dir + "/" + c.name + "." + QString::fromLatin1(c.format).toLower();
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        // Closing writes out what QFile still buffers. The surface is loaded from the path below
        // and would otherwise find a short file.
        out.close();
        const QImage expected = modGDIPlusResize::loadImageFromBytes(bytes, c.w, c.h);
        ASSERT_FALSE(expected.isNull());
        // The same picture is loaded from memory and from disk, and both must match the one
        // reference.
        for (SurfacePtr s : {modGDIPlusResize::bytesToPictureSurface(bytes, c.w, c.h),
                             modGDIPlusResize::fileToPictureSurface(f, c.w, c.h)}) {
            ASSERT_TRUE(s);
            ASSERT_EQ(QSize(s->width(), s->height()), expected.size());
            const QImage got = s->image();
            int differing = 0;
            // Rows are compared as raw 32-bit words, alpha included, and only over the picture's
            // width, because the padding at the end of a row is not part of the picture.
            for (int y = 0; y < got.height(); ++y)
                differing += std::memcmp(got.constScanLine(y), expected.constScanLine(y), size_t(got.width()) * 4) != 0;
            EXPECT_EQ(differing, 0);
        }
    }
    EXPECT_FALSE(modGDIPlusResize::bytesToPictureSurface(QByteArray("not a picture"), 100, 100));
    EXPECT_FALSE(modGDIPlusResize::bytesToPictureSurface(QByteArray(), 100, 100));
    EXPECT_FALSE(modGDIPlusResize::fileToPictureSurface(dir + "/none.jpg", 100, 100));
}

TEST(PictureSourceTest, KindsAndLoadability)
{
    QString dir = coffrel::test::freshDir("kinds");
    QString f = writePng(dir, "a.png", solidImage(60, 60, qRgb(1, 2, 3)));
    // A number and a string of digits are the same kind, 5, but only the string counts as
    // loadable.
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource(qint32(12))), 5);
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource("12")), 5);
    EXPECT_FALSE(modCairo::isLoadableSource(PictureSource(qint32(12))));
    EXPECT_TRUE(modCairo::isLoadableSource(PictureSource("12")));
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource(f)), 6);
    // A path with no file behind it gets the same kind, 3, as an empty string and an empty source,
    // so the kind alone does not tell them apart.
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource(dir + "/missing.png")), 3);
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource("")), 3);
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource(QByteArray("xy"))), 7);
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource(QImage(2, 2, QImage::Format_RGB32))), 8);
    EXPECT_EQ(modCairo::pictureSourceKind(PictureSource()), 3);
    // A single byte does not count as a filled array. The bytes given kind 7 above are two long.
    EXPECT_FALSE(modCairo::isNonEmptyArray(PictureSource(QByteArray("x"))));
}

TEST(PictureSourceTest, SmallPicturesEnlargedOnGreyAndMinimumSizes)
{
    QString dir = coffrel::test::freshDir("small");
    // 47 is the largest side that is still enlarged, by four: 47 * 4 = 188. From 48 on the picture
    // keeps its size and its transparency.
    QString f47 = writePng(dir, "p47.png", solidImage(47, 47, qRgba(0, 0, 0, 0)));
    SurfacePtr s = modCairo::loadPictureSurface(PictureSource(f47));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 188);
    EXPECT_EQ(s->pixel(90, 90), 0xFF969696u);  // transparent became opaque grey 150
    QString f48 = writePng(dir, "p48.png", solidImage(48, 48, qRgba(0, 0, 0, 0)));
    s = modCairo::loadPictureSurface(PictureSource(f48));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 48);
    EXPECT_EQ(s->pixel(5, 5) >> 24, 0u);

    // The pictures are 60 high, so a narrow width alone brings on the enlargement by four: 2
    // becomes 8 and 3 becomes 12. The smallest accepted width is 2 for a file but 3 for bytes.
    struct Case {
        int w;
        bool asBytes;
        int want;  // 0 = none
    } cases[] = {{1, false, 0}, {2, false, 8}, {2, true, 0}, {3, true, 12}};
    for (const Case& c : cases) {
        QImage img = solidImage(c.w, 60, qRgb(9, 9, 9));
        PictureSource src =
            c.asBytes ? PictureSource(pngBytes(img)) : PictureSource(writePng(dir, QString("w%1.png").arg(c.w), img));
        SurfacePtr r = modCairo::loadPictureSurface(src);
        EXPECT_EQ(r ? r->width() : 0, c.want) << c.w << (c.asBytes ? " bytes" : " file");
    }
}

TEST(PictureSourceTest, KeyColourPremultiplyAndReplace)
{
    SurfacePtr s = cCairoSurface::create(2, 1);
    s->setPixel(0, 0, 0xFF182717);  // red 24, green 39, blue 23: within 8 of the key
    s->setPixel(1, 0, 0xFF192010);  // red 25: outside
    // The tolerance includes its limit: red 24 still matches and red 25 does not. A match clears
    // the whole word, alpha too, which keeps it valid as a premultiplied pixel.
    modCairo::keyColorToTransparent(s, modCairo::jpngKeyColor, 0, 0, modCairo::jpngTolerance);
    EXPECT_EQ(s->scanLine(0)[0], 0u);
    EXPECT_EQ(s->scanLine(0)[1], 0xFF192010u);

    // Alpha 4 is dropped to nothing, where plain premultiplying would give 0x04040404; alpha 5 is
    // the first one kept. At alpha 128 the channels 255, 128 and 64 become 128, 64 and 32. Opaque
    // words stay as they are.
    struct Case {
        uint32_t in, want;
    } pm[] = {{0x04FFFFFF, 0}, {0x05FF0000, 0x05050000}, {0xFF123456, 0xFF123456}, {0x80FF8040, 0x80804020}};
    for (const Case& c : pm) {
        SurfacePtr p = surfaceWith(1, 1, c.in);
        modCairo::premultiplySurface(p);
        EXPECT_EQ(p->scanLine(0)[0], c.want) << std::hex << c.in;
    }

    SurfacePtr r = surfaceWith(2, 1, 0xFF0000FF);  // blue pixels: colour value 0xFF0000
    // With 255 as the last argument the matching pixels are cleared, and the replacement colour 9
    // does not appear at all. The call with 128 below does paint its colour, with red 255 stored
    // as 128.
    modCairo::replaceSurfaceColor(r, 0xFF0000, 9, 255);
    EXPECT_EQ(r->scanLine(0)[0], 0u);
    r = surfaceWith(2, 1, 0xFF0000FF);
    modCairo::replaceSurfaceColor(r, 0xFF0000, 0x0000FF, 128);  // pure red at half alpha, premultiplied
    EXPECT_EQ(r->scanLine(0)[1], 0x80800000u);
}

TEST(PictureSourceTest, RecordSurfacesThroughTheReaderHook)
{
    QByteArray png = pngBytes(solidImage(100, 50, qRgb(0, 0, 255)));
    // The lambda holds references to this test's locals while the hook is global, so the test has
    // to reset it before it ends.
    coffrel::drawingHooks().readSkinRecord = [&](qint32 id) -> std::optional<coffrel::SkinRecord> {
        // Zero asks for the default record. The id goes back inside the record, which is how the
        // caller's id turns from 0 into 7 below.
        if (id == 0)
            id = 7;
        if (id != 7)
            return std::nullopt;
        // The record says jpg although its bytes are a PNG, and the picture must load all the
        // same: the decoder goes by the bytes.
        return coffrel::SkinRecord{id, png, "jpg"};
    };
    qint32 id = 0;
    // Sizes of zero ask for the picture's own size. With 800 x 600 the 100 x 50 picture is
    // repeated to fill exactly that area, without the spare pixel of a tile plan.
    SurfacePtr s = modCairo::loadRecordSurface(id, 0, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(s->width(), 100);
    s = modCairo::loadRecordSurface(id, 800, 600);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 800);
    EXPECT_EQ(s->pixel(799, 599) & 0xFFFFFF, 0x0000FFu);  // tiled to the corner
    id = 3;
    EXPECT_FALSE(modCairo::loadRecordSurface(id, 0, 0));
    id = -1;
    EXPECT_FALSE(modCairo::loadPictureSurface(PictureSource(id)));
    EXPECT_TRUE(modCairo::loadPictureSurface(PictureSource("7")));
    coffrel::drawingHooks().readSkinRecord = nullptr;
}

TEST(SurfaceHelpers, SizesOfFittedRotatedCroppedAndTrimmed)
{
    // The width is the tighter side: 768 * 500 / 1024 = 375.
    EXPECT_EQ(modCairo::fitSurface(cCairoSurface::create(1024, 768), 500, 500)->height(), 375);
    // The result is a square on the longer side and not the box around the turned picture, which
    // would be about 441 wide at this angle.
    SurfacePtr r = modCairo::rotateSurface(cCairoSurface::create(400, 200), 0.3);
    EXPECT_EQ(r->width(), 400);
    EXPECT_EQ(r->height(), 400);
    SurfacePtr src = surfaceWith(100, 40, 0xFF112233);
    // Both sizes are passed by reference and written back. From x = 90 only 10 of the 100 columns
    // are left, so w becomes 10. A start beyond the left edge is refused and not trimmed.
    qint32 w = 50, h = 10;
    SurfacePtr c = modCairo::cropSurface(src, 90, 0, w, h);
    ASSERT_TRUE(c);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(c->width(), 10);
    EXPECT_FALSE(modCairo::cropSurface(src, -1, 0, w, h));

    // A surface with nothing visible shrinks to one pixel and not to zero, so the caller still
    // gets a surface it can use.
    SurfacePtr t = modCairo::trimTransparentBorder(cCairoSurface::create(30, 30));
    EXPECT_EQ(t->width(), 1);
    SurfacePtr dots = cCairoSurface::create(30, 30);
    dots->setPixel(5, 7, 0xFFFFFFFF);
    dots->setPixel(12, 20, 0xFFFFFFFF);
    t = modCairo::trimTransparentBorder(dots);
    // Both end pixels belong to the result: columns 5 to 12 make 8 and rows 7 to 20 make 14.
    EXPECT_EQ(QSize(t->width(), t->height()), QSize(8, 14));
    EXPECT_EQ(modCairo::newColorSurface(255, 1, 0, 50)->width(), 1000);
}

TEST(SurfaceHelpers, FlipMirrorsTheRightAxis)
{
    SurfacePtr s = cCairoSurface::create(4, 4);
    s->setPixel(0, 0, 0xFFFF0000);
    // Only the pointer is copied. The second flip starts from s again and finds the red pixel
    // still at (0, 0), so flipSurface must put a new surface in the pointer and leave the old one
    // unchanged.
    SurfacePtr v = s;
    modCairo::flipSurface(v, true);
    EXPECT_EQ(v->pixel(0, 3), 0xFFFF0000u);
    SurfacePtr hz = s;
    modCairo::flipSurface(hz, false);
    EXPECT_EQ(hz->pixel(3, 0), 0xFFFF0000u);
    double x = 1, y = 0;
    // Traced for (1, 0): scaling gives (2, 0), the quarter turn (0, 2) and the move (10, 2).
    // Moving before turning would end elsewhere.
    modCairo::transformPoint(x, y, 10, 0, M_PI / 2, 2, 2);  // scaled, turned, then moved
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 2, 1e-9);
}

namespace {
// A layout party that accepts whatever it is given. The loads counter shows whether a refused file
// reached it, which the state alone would not prove.
struct FakeBlock : LayoutBlock {
    QByteArray state;
    bool failSave = false;
    int loads = 0;
    bool saveBlock(QByteArray& out) override
    {
        out.append(state);
        // The bytes are appended even when the save is to fail, so the writer has to heed the
        // result and cannot rely on an empty block.
        return !failSave;
    }
    bool loadBlock(const QByteArray& b) override
    {
        ++loads;
        state = b;
        return true;
    }
};
}  // namespace

TEST(LayoutFileTest, WrittenReadBackAndBadFilesRefused)
{
    QString path = coffrel::test::freshDir("layout") + "/view.cfg";
    FakeBlock pic, canvas;
    pic.state = QByteArray(300, 'p');
    canvas.state = "canvas-state";
    ASSERT_TRUE(ModPubDB::saveLayoutFile(path, &pic, &canvas));
    // A shorter state over the longer file reads back exactly.
    pic.state = "picture";
    // The first save left a block of 300 bytes. If the old file were overwritten without being
    // cut, its tail would follow the new blocks and the file would be refused.
    ASSERT_TRUE(ModPubDB::saveLayoutFile(path, &pic, &canvas));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    EXPECT_EQ(bytes.left(4), QByteArray("\xCB\xE7\xF0\x22", 4));

    FakeBlock pic2, canvas2;
    ASSERT_TRUE(modCairo::loadLayoutFile(path, &pic2, &canvas2));
    EXPECT_EQ(pic2.state, "picture");
    EXPECT_EQ(canvas2.state, "canvas-state");

    QByteArray otherMagic = bytes;
    otherMagic.replace(0, 4, QByteArray("\xD9\xFE\xEE\x33", 4));
    // One byte missing, a file cut off early, a different magic and one byte too many. The lengths
    // have to add up to the file's size exactly.
    for (const QByteArray& bad : {bytes.left(bytes.size() - 1), bytes.left(10), otherMagic, bytes + "x"}) {
        // Each bad file replaces the one before under the same name. Without truncating, a shorter
        // one would keep the tail of a longer one.
        QFile w(path + ".bad");
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bad);
        w.close();
        FakeBlock p3, c3;
        EXPECT_FALSE(modCairo::loadLayoutFile(path + ".bad", &p3, &c3));
        EXPECT_EQ(p3.loads + c3.loads, 0);  // neither party touched
    }
    FakeBlock p4, c4;
    EXPECT_FALSE(modCairo::loadLayoutFile(path + ".missing", &p4, &c4));
}

TEST(LayoutFileTest, FailedPictureBlockIsReportedAndKeepsTheOldFile)
{
    QString path = coffrel::test::freshDir("layoutfail") + "/view.cfg";
    FakeBlock pic, canvas;
    pic.state = "old";
    ASSERT_TRUE(ModPubDB::saveLayoutFile(path, &pic, &canvas));
    pic.state = "new";
    pic.failSave = true;
    // The block did hand over "new", yet loading gives "old". The picture's result must therefore
    // be known before the existing file is replaced.
    EXPECT_FALSE(ModPubDB::saveLayoutFile(path, &pic, &canvas));
    FakeBlock p2, c2;
    ASSERT_TRUE(modCairo::loadLayoutFile(path, &p2, &c2));
    EXPECT_EQ(p2.state, "old");
}

TEST(LayoutFileTest, ARealCanvasSavesAndLoadsItsBackground)
{
    QString path = coffrel::test::freshDir("layoutcanvas") + "/view.cfg";
    FakeBlock pic;
    pic.state = "picture-state";
    ucCanvasModel canvas;
    canvas.resize(40, 30);
    canvas.setBackFillKind(ucCanvasModel::FillLinear);
    canvas.setBackGradient({0x0000ff, 0x00ff00, 0xff0000});
    canvas.setBackBorderWidth(3.5);
    // The name has a letter outside ASCII and the offsets below include a negative number, so a
    // loss of text encoding or of sign would show.
    canvas.setBackPicFile(QStringLiteral("/pictures/湖.jpg"));
    canvas.setMakeShade(true);
    canvas.setShadeDirection(ucCanvasModel::ShadeBottomLeftToTopRight);
    canvas.setOffsets(7, -2);
    canvas.setBackFlag(3);
    ASSERT_TRUE(ModPubDB::saveLayoutFile(path, &pic, &canvas));

    FakeBlock pic2;
    ucCanvasModel loaded;
    loaded.resize(40, 30);
    int repaints = 0;
    // Connected before loading, because the repaint is signalled while the block is being read.
    QObject::connect(&loaded, &ucCanvasModel::repainted, [&] { ++repaints; });
    ASSERT_TRUE(modCairo::loadLayoutFile(path, &pic2, &loaded));
    EXPECT_EQ(pic2.state, "picture-state");
    EXPECT_EQ(loaded.backFillKind(), int(ucCanvasModel::FillLinear));
    EXPECT_EQ(loaded.backGradient(), (QVector<qint32>{0x0000ff, 0x00ff00, 0xff0000}));
    EXPECT_DOUBLE_EQ(loaded.backBorderWidth(), 3.5);
    EXPECT_EQ(loaded.backPicFile(), QStringLiteral("/pictures/湖.jpg"));
    EXPECT_TRUE(loaded.makeShade());
    EXPECT_EQ(loaded.shadeDirection(), int(ucCanvasModel::ShadeBottomLeftToTopRight));
    EXPECT_EQ(loaded.offsetX(), 7);
    EXPECT_EQ(loaded.offsetY(), -2);
    EXPECT_EQ(loaded.backFlag(), 3);
    EXPECT_GT(repaints, 0) << "the loaded background is shown";

    // The canvas's block ahead of the file's end by its 32-bit length: one byte more or less is refused and
    // the canvas keeps what it had.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Four bytes of magic, four of length and the 13 of "picture-state" put the canvas's length at
    // byte 21 and its block at byte 25, from where it runs to the end of the file.
    const qsizetype at = 4 + 4 + pic.state.size();
    const quint32 len = qFromLittleEndian<quint32>(bytes.constData() + at);
    EXPECT_EQ(qsizetype(len), bytes.size() - at - 4);
    const QByteArray block = bytes.mid(at + 4);
    ucCanvasModel untouched;
    // The block has to be checked as a whole before any property is set. The model still has its
    // starting fill and no picture file after both refusals.
    EXPECT_FALSE(untouched.loadBlock(block.chopped(1)));
    EXPECT_FALSE(untouched.loadBlock(block + "x"));
    EXPECT_EQ(untouched.backFillKind(), int(ucCanvasModel::FillColor));
    EXPECT_EQ(untouched.backPicFile(), QString());
}

// A file whose canvas block is refused changes neither party: the picture is not given its block either.
TEST(LayoutFileTest, ARefusedCanvasBlockLeavesThePictureUntouched)
{
    const QString path = coffrel::test::freshDir("layoutrefused") + "/view.cfg";
    FakeBlock pic;
    pic.state = "picture-state";
    ucCanvasModel canvas;
    canvas.resize(40, 30);
    ASSERT_TRUE(ModPubDB::saveLayoutFile(path, &pic, &canvas));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Past the file's magic, the picture's length and state, and the canvas's length: 4 + 4 + 13 +
    // 4 = 25.
    const qsizetype canvasAt = 4 + 4 + pic.state.size() + 4;
    bytes[canvasAt] = char(bytes[canvasAt] ^ 0x5A);  // the canvas block's own magic
    // readAll left the position at the end, so writing without the seek would append a second
    // copy. The size stays the same, which leaves the changed byte as the only reason for refusal.
    f.seek(0);
    f.write(bytes);
    f.close();
    FakeBlock pic2;
    ucCanvasModel canvas2;
    canvas2.resize(40, 30);
    // The picture's block comes first in the file, but it may only be handed over once the
    // canvas's block has been accepted.
    EXPECT_FALSE(modCairo::loadLayoutFile(path, &pic2, &canvas2));
    EXPECT_EQ(pic2.loads, 0);
    EXPECT_TRUE(pic2.state.isEmpty());
}

TEST(ClipGrid, GridOfClipsAndRectangles)
{
    SurfacePtr src = cCairoSurface::create(100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            src->setPixel(x, y, 0xFF000000u | uint32_t(x * 2) << 8 | uint32_t(y * 4));
    cSurfaceClips clips;
    // The last column and row take what is left: 100 is cut into 30, 30, 30 and 10, and 50 into
    // 20, 20 and 10, which gives 4 * 3 = 12 clips. They are numbered row by row, so clip 5 is
    // column 1 of row 1 and starts at (30, 20).
    ASSERT_EQ(clips.clipSrf(src, 30, 20), 12);
    EXPECT_EQ(clips.clipCols, 4);
    EXPECT_EQ(clips.clipRows, 3);
    struct Case {
        int k, x, y, w, h;
    } cases[] = {{0, 0, 0, 30, 20}, {3, 90, 0, 10, 20}, {5, 30, 20, 30, 20}, {11, 90, 40, 10, 10}};
    for (const Case& c : cases) {
        const ClipInfo& ci = clips.clipList[size_t(c.k)];
        EXPECT_EQ(QRect(ci.x, ci.y, ci.w, ci.h), QRect(c.x, c.y, c.w, c.h)) << c.k;
        EXPECT_EQ(ci.srf->width(), c.w);
    }
    SurfacePtr back = clips.assembleClips();
    // Steps of 9 and 7 land in each of the twelve clips, and the green and blue values give each
    // pixel its own colour, so a clip put in the wrong place is noticed.
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 100; x += 9)
            ASSERT_EQ(back->pixel(x, y), src->pixel(x, y));
    EXPECT_EQ(clips.clipSrf(src, 0, 20), 0);

    qint32 w = 50, h = 50;
    // rectSrf trims the size to the picture and writes it back: from x = 80 only 20 columns
    // remain. clipSrfRect below accepts a negative start and keeps the full size asked for.
    SurfacePtr r = cSurfaceClips::rectSrf(src, 80, 0, w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(r->width(), 20);
    EXPECT_FALSE(cSurfaceClips::rectSrf(src, -1, 0, w, h));
    r = cSurfaceClips::clipSrfRect(src, -5, -5, 40, 30);
    EXPECT_EQ(QSize(r->width(), r->height()), QSize(40, 30));
}

TEST(ClipGrid, ClearedRectanglesAndOrderList)
{
    SurfacePtr s = surfaceWith(10, 10, 0xFF102030);
    // The width of 100 is cut at the surface's edge, and the three rows are 2, 3 and 4, so row 5
    // is the first one left alone.
    cSurfaceClips::clearRectSrf(s, 2, 2, 100, 3, 0x0000FF, 0);
    EXPECT_EQ(s->scanLine(3)[5], 0u);
    EXPECT_EQ(s->scanLine(5)[5], 0xFF102030u);
    cSurfaceClips::clearRectSrf(s, 0, 0, 2, 2, 0x0000FF, 255);
    EXPECT_EQ(s->scanLine(1)[1], 0xFFFF0000u);
    cSurfaceClips::clearRectSrf(s, 0, 8, 2, 2, 0x0000FF, 128);  // half alpha stays premultiplied
    EXPECT_EQ(s->scanLine(9)[0], 0x80800000u);

    cSurfaceClips clips;
    clips.clipSrf(surfaceWith(40, 40, 1), 10, 10);
    clips.rndClipId(false);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(clips.clipOrder[size_t(i)], i);
    clips.rndClipId(true);
    // Sixteen different ids with 15 as the largest mean that none was lost or doubled. The order
    // itself is not tested, since a shuffle may by chance leave it unchanged.
    std::set<qint32> seen(clips.clipOrder.begin(), clips.clipOrder.end());
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(*seen.rbegin(), 15);
}

TEST(BackgroundPainter, HalfAlphaPaintsHalfAndUnboundPainterIsQuiet)
{
    cCairoControl cc;
    int readyCount = 0;
    QObject::connect(&cc, &cCairoControl::RefreshContents, [&] { ++readyCount; });
    // A side of zero leaves the painter without a surface: it is not ready and sends no signal.
    // The first real size sends exactly one.
    cc.resize(0, 10);
    EXPECT_FALSE(cc.ready());
    EXPECT_EQ(readyCount, 0);
    cc.resize(20, 10);
    ASSERT_TRUE(cc.ready());
    EXPECT_EQ(readyCount, 1);
    cc.setBackColor(0x0000FF);
    cc.setBakAlpha(0.5);
    EXPECT_DOUBLE_EQ(cc.bakAlpha(), 0.5);
    cc.setupBackCC();
    uint32_t p = cc.backSrf()->pixel(5, 5);
    EXPECT_NEAR(int(p >> 24), 128, 1);
    // pixel() divides the alpha out again, so red reads 255 at half alpha, where the stored word
    // holds about half of that.
    EXPECT_EQ((p >> 16) & 255, 255u);
    // A gradient from black to white top to bottom over an opaque back.
    cc.setBakAlpha(1);
    cc.setBAlpha(1);
    cc.setBStartColor(0);
    cc.setBEndColor(0xFFFFFF);
    cc.setupBackCC();
    // The line runs from (0, 0) to (10, H): darkest at the top-left, lightest at the bottom-right.
    EXPECT_LT(cc.backSrf()->pixel(0, 0) & 255, 20u);
    EXPECT_GT(cc.backSrf()->pixel(19, 9) & 255, 235u);
    cc.setBAlpha(0);
    cc.setupBackCC();
    EXPECT_EQ(cc.backSrf()->pixel(19, 9), 0xFFFF0000u);  // no gradient at all
}

// A wallpaper source that holds something undecodable is a failure; no bytes at all (the wallpaper library has no
// such picture) change nothing and say nothing.
TEST(BackgroundPainter, AWallpaperThatIsNoPictureFailsAndNoBytesAreQuiet)
{
    cCairoControl cc;
    QStringList said;
    QObject::connect(&cc, &cCairoControl::showMsg, [&](const QString& m) { said << m; });
    cc.setBackWallPaper(PictureSource(QByteArray()));
    EXPECT_TRUE(said.isEmpty());
    EXPECT_TRUE(cc.lastError().isEmpty());
    cc.setBackWallPaper(PictureSource(QByteArray("not a picture at all")));
    // The count covers both calls, so the empty bytes before added nothing. It is asserted because
    // the next line reads the first message.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("setBackWallPaper")));
}

TEST(BorderFades, FadeFactorsAndPixelScaling)
{
    using namespace coffrel::fades;
    // The factor is 1 in the middle and falls with the distance from it. At the corner of a 3 x 3
    // picture it is 1 - 0.7 * 2/3, about 0.533.
    struct Case {
        int x, y, W, H;
        double want;
    } cf[] = {{1, 1, 3, 3, 1.0},
              {0, 0, 3, 3, 1 - 0.7 * std::sqrt(8.0) / std::sqrt(18.0)},
              {0, 1, 3, 3, 1 - 1.4 / std::sqrt(18.0)}};
    for (const Case& c : cf)
        EXPECT_NEAR(circleFactor(c.x, c.y, c.W, c.H), c.want, 1e-12) << c.x << "," << c.y;

    // Channels are scaled from blue upwards, and the first one that would pass 255 ends the work.
    // In the second case blue is already 110 when green would reach 275, so green, red and alpha
    // stay, although red alone would have fitted.
    struct Px {
        uint32_t in;
        double f;
        uint32_t want;
    } px[] = {
        {0xFF8040FA, 1.1, 0xFF8040FA},  // blue 250 would pass 255: all four kept
        {0xFF80FA64, 1.1, 0xFF80FA6E},  // blue 100 -> 110, green 250 and the rest kept
        {0x80804020, 0.5, 0x40402010}, {0x80808080, 1.5, 0xC0C0C0C0},
        {0xFFFFFFFF, 0.0, 0u},         {0x10101010, -1.0, 0x10101010},  // no NaN or negative factor reaches a pixel
    };
    for (const Px& p : px)
        EXPECT_EQ(scalePixel(p.in, p.f), p.want) << std::hex << p.in;
}

TEST(BorderFades, BandsFadeToTheEdgesAndRefuseBadWidths)
{
    using namespace coffrel::fades;
    SurfacePtr s = surfaceWith(20, 20, 0xFFFFFFFF);
    // The band covers four rows at the top and four at the bottom, fading to nothing on the
    // outermost row; row 15 is the last untouched one before the lower band.
    ASSERT_TRUE(picBorderAreaHideOutY(s, 0, 4));
    EXPECT_EQ(s->scanLine(0)[10], 0u);
    EXPECT_EQ(s->scanLine(2)[10] >> 24, 128u);  // 255 * 2 / 4 = 127.5 -> 128
    EXPECT_EQ(s->scanLine(15)[10], 0xFFFFFFFFu);
    EXPECT_EQ(s->scanLine(19)[10], 0u);
    EXPECT_EQ(s->scanLine(10)[0], 0xFFFFFFFFu);  // no side bands in Y

    SurfacePtr a = surfaceWith(20, 20, 0xFFFFFFFF);
    // A false result does not mean an untouched picture here: the top row is already cleared when
    // the sides are refused.
    EXPECT_FALSE(picBorderAreaHideOutA(a, 0, 10));  // top and bottom done, then the zero-wide side band stops it
    EXPECT_EQ(a->scanLine(0)[10], 0u);
    SurfacePtr b = surfaceWith(20, 20, 0xFFFFFFFF);
    EXPECT_FALSE(picBorderAreaHideOutA(b, 16, 2));  // 0.8 of the side: untouched
    EXPECT_FALSE(picBorderAreaHideOutY(b, 0, 0));
    EXPECT_EQ(b->scanLine(0)[0], 0xFFFFFFFFu);
    // The refused calls left b fully white, so it serves again. Worked with the formula of the
    // circleFactor cases, the corner comes to about 85 and the pixel at (10, 10) to about 246,
    // close to the limits below.
    ASSERT_TRUE(picBorderCircleHideOut(b));
    EXPECT_LT(b->scanLine(0)[0] >> 24, 90u);
    EXPECT_GT(b->scanLine(10)[10] >> 24, 245u);
}

TEST(ClipGrid, TwistOffsetsNeverNaNAndPhasesTurnBack)
{
    // A phase below zero gives no offset in variants 2 and 3, and so does variant 4 at phase 1.
    // The offset is a whole number of pixels, so a NaN must be ruled out before the conversion.
    struct Case {
        int variant;
        double p;
        QPoint want;
    } cases[] = {
        {1, 0.0, QPoint(8, 0)},    {2, 0.5, QPoint(7, 8)},    {3, 2.0, QPoint(16, 16)},
        {2, -0.004, QPoint(0, 0)}, {3, -0.004, QPoint(0, 0)}, {4, 1.0, QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cSurfaceClips::twistOffset(c.variant, c.p), c.want) << c.variant << " " << c.p;

    // Starting at 0.004 with step 0.006 and bound 0.02: the phase climbs, leaves the bound, swings back below 0.
    auto ph = cSurfaceClips::twistPhases(0.004, 0.006, 0.02, 8);
    std::vector<double> want{0.004, 0.010, 0.016, 0.022, 0.016, 0.010, 0.004, -0.002};
    ASSERT_EQ(ph.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(ph[i], want[i], 1e-12) << i;

    // Drawing at a negative phase puts the clips in place instead of off into NaN.
    SurfacePtr src = surfaceWith(40, 40, 0xFF00FF00);
    cSurfaceClips clips;
    clips.clipSrf(src, 20, 20);
    SurfacePtr out = cCairoSurface::create(40, 40);
    clips.DrawAllClipsHVTwist(out->createContext(), -1.0, 3);
    // The far corner belongs to the last of the four clips, so it is green only if that clip
    // landed at its own place.
    EXPECT_EQ(out->pixel(39, 39), 0xFF00FF00u);
}
