// Preparing and painting a picture: what lands on the canvas, the frame background rule, the perspective paint,
// colour operations and edge fades, and compositing of translucent pictures.
#include "ComposerFixture.h"
#include "drawing/ColorPack.h"
#include "drawing/PictureSource.h"
#include "TestClock.h"

using namespace composertest;

namespace {
// Mean absolute difference per channel between two images of one size (straight colour), and the largest.
void compareImages(const QImage& a, const QImage& b, double& mean, int& worst)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    worst = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            const int d[4] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)};
            for (int k : d) {
                sum += std::abs(k);
                worst = std::max(worst, std::abs(k));
            }
        }
    mean = sum / (4.0 * x.width() * x.height());
}
}  // namespace

TEST(ComposerDraw, UprightPictureMatchesTheExpectedImage)
{
    Rig rig(200, 150);
    rig.engine.setBorderWidth(0);
    rig.showUpright(surfaceOf(halves(100, 50)));
    rig.engine.refresh(false);
    // Fitted twice its size into (0, 25, 200, 100), red left and blue right, nothing around it.
    QImage want(200, 150, QImage::Format_ARGB32);
    want.fill(Qt::transparent);
    QPainter p(&want);
    p.fillRect(0, 25, 100, 100, Qt::red);
    p.fillRect(100, 25, 100, 100, Qt::blue);
    p.end();
    double mean = 0;
    int worst = 0;
    compareImages(rig.canvas.baseSurface()->image(), want, mean, worst);
    EXPECT_LT(mean, 1.5);  // only the edge between the halves may blend
    EXPECT_EQ(rig.engine.currW0(), 200);
    EXPECT_EQ(rig.engine.currH0(), 100);
    EXPECT_EQ(rig.engine.currAngle(), 0);
    EXPECT_EQ(rig.engine.scaleX(), 2);
}

TEST(ComposerDraw, FrameBandAndTurnedPicture)
{
    Rig rig(200, 150);
    rig.engine.setBorderWidth(10);
    rig.engine.border()->setPicSrc(FrameSource(qint32(0x00FF00)));  // a green band
    rig.engine.border()->setStyle(4);
    rig.showUpright(surfaceOf(halves(100, 50, Qt::red, Qt::red)));
    rig.engine.refresh(false);
    const SurfacePtr base = rig.canvas.baseSurface();
    EXPECT_EQ(px(base, 5, 75), 0xFF00FF00u);   // inside the band
    EXPECT_EQ(px(base, 100, 75), 0xFFFF0000u); // the picture inside the frame
    EXPECT_EQ(rig.engine.innerW(), 180);
    EXPECT_EQ(rig.engine.innerX(), 10);
    // Half a turn about the centre by corner 2 keeps it on the same rectangle.
    rig.drag(2, 0, 25);
    rig.engine.refresh(false);
    EXPECT_NEAR(std::abs(rig.engine.currAngle()), M_PI, 1e-9);
    EXPECT_EQ(px(base, 195, 75), 0xFF00FF00u);
    EXPECT_EQ(px(base, 100, 75), 0xFFFF0000u);
}

// Surfaces hold premultiplied colour; a half-transparent picture over the black background gives half the
// colour, never the bright fringe of straight colour painted as premultiplied.
TEST(ComposerDraw, TranslucentPictureCompositesPremultiplied)
{
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(qRgba(255, 255, 255, 128));
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            img.setPixel(x, y, qRgba(255, 0, 0, 64));
    const QString file = coffrel::test::freshDir(QStringLiteral("alpha")) + QStringLiteral("a.png");
    ASSERT_TRUE(img.save(file));

    Rig rig(100, 100);
    rig.engine.setBorderWidth(0);
    rig.engine.setBorderBakAlpha(0);  // no frame background behind it
    rig.engine.absPositionTo(0, 0, 0);
    rig.engine.resetControlPointsPos(true);
    rig.engine.init(&rig.canvas, PictureSource(file), QString());
    ASSERT_TRUE(rig.engine.picHasAlpha());
    rig.engine.refresh(false);
    const QImage shown = rig.canvas.composedImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb white = shown.pixel(25, 50), reddish = shown.pixel(75, 50);
    EXPECT_NEAR(qRed(white), 128, 2);
    EXPECT_NEAR(qGreen(white), 128, 2);
    EXPECT_NEAR(qRed(reddish), 64, 2);
    EXPECT_NEAR(qGreen(reddish), 0, 1);
    EXPECT_EQ(qAlpha(white), 255);
}

TEST(ComposerDraw, FrameBackgroundOnlyWhereThePictureNeedsIt)
{
    struct Case {
        double pictureAlpha;
        bool png;
        bool fixSize;
        bool backShown;
    };
    const Case cases[] = {
        {1.0, false, false, false},  // opaque, nothing to see through
        {0.9, false, false, true},
        {1.0, true, false, true},
        {1.0, false, true, true},
    };
    for (const Case& c : cases) {
        Rig rig(200, 150);
        rig.engine.setBorderWidth(0);
        rig.engine.borderBack()->setPicSrc(FrameSource(coffrel::rgbColor(20, 80, 200)));
        rig.engine.borderBack()->setStyle(4);
        rig.engine.setPictureAlpha(c.pictureAlpha);
        rig.showUpright(surfaceOf(halves(100, 50)), c.png);
        rig.engine.setFixSize(c.fixSize);
        rig.engine.draw(nullptr, true, false);  // frame and background alone
        const uint32_t inside = px(rig.canvas.baseSurface(), 100, 75);
        if (c.backShown)
            EXPECT_EQ(inside, 0xFF1450C8u) << c.pictureAlpha;  // RGB(20, 80, 200)
        else
            EXPECT_EQ(alpha(inside), 0) << c.pictureAlpha;
    }
}

TEST(ComposerDraw, PerspectivePaintFillsTheCornerQuad)
{
    Rig rig(200, 150);
    rig.engine.setPullMode(2);
    rig.engine.setBorderWidth(0);
    rig.engine.init2(surfaceOf(halves(100, 50, Qt::red, Qt::red)), false);
    // A trapezoid: the top edge pulled in.
    double x = 60, y = 25;
    rig.engine.PositionTo(0, x, y);
    x = 140;
    y = 25;
    rig.engine.PositionTo(1, x, y);
    ContextPtr text = rig.canvas.textContext();
    text->setSourceColor(0xFFFFFF);
    text->rectangle(0, 0, 5, 5);
    text->fill();
    rig.engine.refresh(false);
    const SurfacePtr base = rig.canvas.baseSurface();
    EXPECT_EQ(px(base, 100, 30), 0xFFFF0000u);
    EXPECT_EQ(px(base, 5, 120), 0xFFFF0000u);  // bottom corners stay at the fit
    EXPECT_EQ(alpha(px(base, 20, 30)), 0);     // cut away by the pulled-in top
    // The text layer is left as it was.
    EXPECT_EQ(px(rig.canvas.layerSurface(ucCanvasModel::TextLayer), 2, 2), 0xFFFFFFFFu);
}

TEST(ComposerDraw, NothingDrawnWhenHiddenOrNotLoaded)
{
    Rig rig(200, 150);
    ContextPtr base = rig.canvas.baseContext();
    base->setSourceColor(0x00FF00);
    base->paint();
    rig.engine.draw();  // no picture yet
    EXPECT_EQ(px(rig.canvas.baseSurface(), 10, 10), 0xFF00FF00u);
    rig.showUpright(surfaceOf(halves(100, 50)));
    rig.engine.setPicVisible(false);
    rig.engine.draw();
    EXPECT_EQ(px(rig.canvas.baseSurface(), 10, 10), 0xFF00FF00u);
}

TEST(ComposerDraw, SmallSurfacesAreRefused)
{
    Rig rig(200, 150);
    int reports = 0;
    QObject::connect(&rig.engine, &cImageResizer::reportSize, [&](qint32, qint32) { ++reports; });
    rig.engine.init2(surfaceOf(halves(5, 300)), false);
    EXPECT_FALSE(rig.engine.isLoaded());
    EXPECT_EQ(rig.engine.picSurface(), nullptr);
    EXPECT_EQ(reports, 0);
    rig.engine.init2(nullptr, false);
    EXPECT_FALSE(rig.engine.isLoaded());
    rig.engine.init(&rig.canvas, PictureSource(QStringLiteral("/no/such/file.jpg")), QString());
    EXPECT_FALSE(rig.engine.isLoaded());
    EXPECT_EQ(reports, 0);
}

// A colour operation changes the prepared picture, each time it is set; the surface handed in stays as it was.
TEST(ComposerDraw, ColourOperationRunsOnACopyOfTheCallersSurface)
{
    Rig rig(200, 150);
    const SurfacePtr mine = surfaceOf(halves(100, 50, QColor(100, 100, 100), QColor(100, 100, 100)));
    rig.engine.setMaskPicOP(0x0A0A0A);
    rig.engine.setUseMaskPicOP(28);  // add the mask colour; nothing shown yet, nothing changed
    rig.engine.init2(mine, false);
    EXPECT_EQ(red(px(rig.engine.picSurface(), 10, 10)), 110);
    rig.engine.setUseMaskPicOP(28);
    EXPECT_EQ(red(px(rig.engine.picSurface(), 10, 10)), 120);
    EXPECT_EQ(red(px(mine, 10, 10)), 100);
    EXPECT_NE(rig.engine.picSurface(), mine);
}

TEST(ComposerDraw, EdgeFadeWithinItsRange)
{
    struct Case {
        float band;
        bool faded;
    };
    for (const Case c : {Case{0.6f, false}, Case{0.5f, true}, Case{0.1f, true}, Case{0.0f, false}}) {
        coffrel::test::SequenceRandom rnd({0.1});  // below 0.4: all four edges
        Rig rig(200, 150);
        const SurfacePtr mine = surfaceOf(halves(100, 50));
        rig.engine.setPicBorderHideOut(c.band);
        rig.engine.init2(mine, false);
        const int edge = alpha(px(rig.engine.picSurface(), 0, 25));
        if (c.faded)
            EXPECT_LT(edge, 255) << c.band;
        else
            EXPECT_EQ(edge, 255) << c.band;
        EXPECT_EQ(alpha(px(mine, 0, 25)), 255);
        EXPECT_EQ(rig.engine.picSurface() == mine, !c.faded);
    }
}

TEST(ComposerDraw, TextBoxesDrawnInOrderAboveThePicture)
{
    Rig rig(200, 150);
    auto* shown = new FakeTextBox;
    shown->showsText = true;
    auto* empty = new FakeTextBox;
    rig.engine.setTextBox(3, std::unique_ptr<PictureTextBox>(shown));
    rig.engine.setTextBox(5, std::unique_ptr<PictureTextBox>(empty));
    EXPECT_EQ(shown->points, rig.canvas.controlPoints());
    rig.showUpright(surfaceOf(halves(100, 50)));
    rig.engine.refresh(false);
    EXPECT_EQ(shown->draws, 1);
    EXPECT_EQ(empty->draws, 0);
    // Pull mode 2 leaves the text layer alone.
    rig.engine.setPullMode(2);
    rig.engine.refresh(false);
    EXPECT_EQ(shown->draws, 1);
}

TEST(ComposerDraw, PictureFromTheSkinLibraryWithItsFormat)
{
    // A library picture in "jpng" format: its key colour becomes transparent.
    QImage img(60, 60, QImage::Format_RGB32);
    img.fill(QColor(17, 32, 16));
    for (int y = 0; y < 60; ++y)
        for (int x = 30; x < 60; ++x)
            img.setPixel(x, y, qRgb(200, 10, 10));
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    FakeSkinLibrary skin([&](qint32 id, QByteArray& bytes, QString& fmt) {
        if (id != 7)
            return false;
        bytes = png;
        fmt = QStringLiteral("jpng");
        return true;
    });
    Rig rig(200, 150);
    rig.engine.init(&rig.canvas, PictureSource(qint32(7)), QStringLiteral("jpng"));
    ASSERT_TRUE(rig.engine.isLoaded());
    EXPECT_TRUE(rig.engine.picHasAlpha());
    EXPECT_EQ(alpha(px(rig.engine.picSurface(), 5, 5)), 0);
    EXPECT_EQ(px(rig.engine.picSurface(), 50, 5), 0xFFC80A0Au);
    EXPECT_TRUE(rig.engine.srcFname().isEmpty());  // a library picture leaves the name alone
}

// While a corner is held the picture is painted quickly (and from a framed picture of about the right size);
// once it is let go the window's redraw shows exactly what a fresh draw at the new place shows.
TEST(ComposerDraw, DragPreviewGivesWayToTheExactPicture)
{
    QImage fine(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            fine.setPixel(x, y, ((x + y) & 1) ? qRgb(250, 250, 250) : qRgb(10, 40, 90));
    const SurfacePtr pic = surfaceOf(fine);
    auto plainFrame = [](cImageResizer& e) {
        e.setBorderWidth(6);
        e.border()->setPicSrc(FrameSource(qint32(0x808080)));
        e.border()->setStyle(4);
    };
    Rig rig(300, 200);
    plainFrame(rig.engine);
    rig.showUpright(pic);
    QObject::connect(&rig.engine, &cImageResizer::positionJusted, [&] { rig.engine.draw(); });
    QObject::connect(&rig.canvas, &ucCanvasModel::refreshRequest, [&] { rig.engine.refresh(false); });
    cControlPoint* c2 = rig.engine.ctlPoint(2);
    rig.canvas.mousePress(1, 0, c2->x(), c2->y());
    rig.canvas.mouseMove(1, 0, c2->x() + 3, c2->y() - 2);  // a small pull and turn
    const QImage during = rig.canvas.baseSurface()->image().copy();
    rig.canvas.mouseMove(1, 0, c2->x() + 2, c2->y() - 1);
    rig.canvas.mouseRelease(1, 0, c2->x(), c2->y());
    const QImage after = rig.canvas.baseSurface()->image().copy();

    Rig fresh(300, 200);
    plainFrame(fresh.engine);
    fresh.engine.init2(pic, false);
    for (int i = 0; i < 5; ++i)
        fresh.engine.absPositionTo(i, rig.engine.mcpPosX(i), rig.engine.mcpPosY(i));
    fresh.engine.refresh(false);
    double mean = 0;
    int worst = 0;
    compareImages(after, fresh.canvas.baseSurface()->image(), mean, worst);
    EXPECT_EQ(worst, 0);
    EXPECT_NE(during, after);
    EXPECT_EQ(rig.engine.dragAlphaCut(), 0);
}

// A frame-background picture that cannot be read is reported to the owner and keeps the layer's last picture.
TEST(ComposerDraw, UnreadableBackgroundPictureIsReported)
{
    Rig rig;
    QStringList texts;
    QObject::connect(&rig.engine, &cImageResizer::showMsg, [&](const QString& m) { texts << m; });
    const SurfacePtr before = rig.engine.borderBack()->currSrf();
    rig.engine.borderBack()->setPicSrc(FrameSource(PictureSource(QByteArray("no picture in these bytes"))));
    rig.engine.borderBack()->setStyle(7);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("setSrf出错：")));
    EXPECT_EQ(rig.engine.borderBack()->lastError(), texts[0]);
    EXPECT_EQ(rig.engine.borderBack()->currSrf(), before);
}
