/*
 * Exercises the canvas model from property to pixel: how its layers stack over the background, how
 * fills, border and shade are painted, how mouse input moves control points, and how settings and
 * pictures reach a file and come back. A typical test sets properties or draws through a layer's
 * context, applies the background or redraws, and then reads single pixels of the composed
 * surface. Signals are logged by lambdas into locals of the test, so the order and number of the
 * model's reports can be checked too. Shorter tests cover adopted images, the widget that shows
 * the model, and its tool tip.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <cmath>
#include <cstring>
#include <vector>

#include "../support/OutsideName.h"
#include "../support/TestSupport.h"
#include "PictureFixture.h"
#include "TestClock.h"
#include "common/AppGlobals.h"
#include "drawing/ColorPack.h"
#include "drawing/cCairo.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/ucCanvas.h"

using fx::chan;
using fx::near;

namespace {

// Straight ARGB word of an opaque 24-bit colour value.
uint32_t opaque(qint32 c)
{
    // The channels are taken out with the colour helpers and not by shifting the value itself, so
    // the tests do not depend on the channel order of a packed colour. The alpha is fixed at 255
    // to match what a fully covered pixel reads back as.
    return 0xff000000u | (uint32_t(coffrel::colorRed(c)) << 16) | (uint32_t(coffrel::colorGreen(c)) << 8) |
           uint32_t(coffrel::colorBlue(c));
}

const qint32 kRed = coffrel::rgbColor(255, 0, 0);
const qint32 kGreen = coffrel::rgbColor(0, 255, 0);
const qint32 kBlue = coffrel::rgbColor(0, 0, 255);

class CanvasTest : public ::testing::Test {
protected:
    // Tests of this fixture start at 100 x 80, so (99, 79) is the last pixel and (50, 40) the
    // middle; the coordinates in the tests rest on that. This first resize happens before a test
    // can connect to a signal, so it is not in their counts.
    void SetUp() override { canvas.resize(100, 80); }
    // Reads the composed result, not a layer. The tests call redraw, resize or
    // applyBackSettings(true) before it, so that their changes have reached that surface.
    uint32_t at(int x, int y) const { return canvas.composedSurface()->pixel(x, y); }
    // One flat colour, so the picture gives the same pixel wherever it is tiled or stretched and
    // can be compared exactly, without regard to scaling filters.
    QByteArray pictureBytes(qint32 colour, int w = 8, int h = 8)
    {
        SurfacePtr s = cCairoSurface::create(w, h);
        s->clear(colour, 1.0);
        return s->contentBytes();
    }
    ucCanvasModel canvas;
};

}  // namespace

// The rectangles are 40 wide and start at x = 0, 20 and 30, so they cover 0-40, 20-60 and 30-70.
// Column 10 has the base alone, 25 has base and scene, 35 has all three, and 90 has none and shows
// the background.
TEST_F(CanvasTest, LayersStackInOrderAndSwapDecoration)
{
    canvas.setBackFillColor(kBlue);
    // With false the test calls redraw itself, after the layers are drawn; tests that pass true
    // read pixels straight away.
    canvas.applyBackSettings(false);
    auto fillRect = [](const ContextPtr& cc, double x, qint32 c) {
        cc->rectangle(x, 0, 40, 40);
        cc->setSourceColor(c);
        cc->fill();
    };
    fillRect(canvas.baseContext(), 0, kRed);
    fillRect(canvas.sceneContext(), 20, kGreen);             // over the picture
    fillRect(canvas.decorationContext(), 30, kBlue + 0x80);  // top of the three
    canvas.redraw();
    EXPECT_EQ(at(10, 10), opaque(kRed));
    EXPECT_EQ(at(25, 10), opaque(kGreen));
    EXPECT_EQ(at(35, 10), opaque(kBlue + 0x80));
    EXPECT_EQ(at(90, 70), opaque(kBlue));  // background
    canvas.setDecoratorLayerSwapped(true);
    canvas.redraw();
    EXPECT_EQ(at(35, 10), opaque(kGreen)) << "swapped decorations lie under the picture";
    // The scene rectangle ends at 60 and the decoration at 70, so column 65 still shows the
    // decoration after the swap.
    EXPECT_EQ(at(65, 10), opaque(kBlue + 0x80));

    // The composed image is the composed surface's memory; a snapshot is a copy.
    EXPECT_EQ(canvas.composedImage().constBits(), canvas.composedSurface()->data());
    // Taken before the scene is cleared. At (25, 10) the snapshot must keep the scene's green,
    // while the canvas itself falls back to the red of the base below.
    SurfacePtr snap = canvas.snapshot();
    canvas.clearLayer(ucCanvasModel::SceneLayer);
    canvas.redraw();
    EXPECT_EQ(snap->pixel(25, 10), opaque(kGreen));
    EXPECT_EQ(at(25, 10), opaque(kRed));
}

// A cleared layer is left out of the composition until something is drawn into it again through a context
// asked for anew, and clearing it again changes nothing.
TEST_F(CanvasTest, AClearedLayerComesBackWhenDrawnAgain)
{
    canvas.setBackFillColor(kBlue);
    canvas.applyBackSettings(false);
    auto fill = [](const ContextPtr& cc, qint32 c) {
        cc->rectangle(0, 0, 40, 40);
        cc->setSourceColor(c);
        cc->fill();
    };
    fill(canvas.textContext(), kRed);
    canvas.redraw();
    EXPECT_EQ(at(10, 10), opaque(kRed));
    canvas.clearLayer(ucCanvasModel::TextLayer);
    canvas.clearLayer(ucCanvasModel::TextLayer);
    canvas.redraw();
    EXPECT_EQ(at(10, 10), opaque(kBlue));
    // The context is asked for again and not kept from before the clearing, because the asking is
    // what brings the layer back into the composition.
    fill(canvas.textContext(), kGreen);
    canvas.redraw();
    EXPECT_EQ(at(10, 10), opaque(kGreen));
    // Its surface handed out counts as drawn into as well.
    canvas.clearLayer(ucCanvasModel::TextLayer);
    fill(canvas.layerSurface(ucCanvasModel::TextLayer)->createContext(), kRed);
    canvas.redraw();
    EXPECT_EQ(at(10, 10), opaque(kRed));
}

// An adopted image is shown as it came (a translucent one stored premultiplied); an image the caller still
// shares stays the caller's when the surface is painted on.
TEST(CairoSurface, AnAdoptedImageShowsItsPixelsAndLeavesASharedImageAlone)
{
    // QImage shares its pixels between copies, so kept and the surface refer to the same memory
    // after the move. Painting must therefore give the surface pixels of its own first, or kept
    // would turn green.
    QImage opaqueImage(40, 30, QImage::Format_RGB32);
    opaqueImage.fill(QColor(200, 10, 20));
    const QImage kept = opaqueImage;
    SurfacePtr s = cCairoSurface::adoptImage(std::move(opaqueImage));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pixel(5, 5), 0xffc80a14u);
    s->clear(0x00ff00, 1.0);
    EXPECT_EQ(kept.pixel(5, 5), qRgb(200, 10, 20));

    QImage translucent(3, 2, QImage::Format_ARGB32);
    translucent.fill(qRgba(200, 100, 0, 128));
    SurfacePtr t = cCairoSurface::adoptImage(std::move(translucent));
    ASSERT_NE(t, nullptr);
    const uint32_t p = t->pixel(1, 1);
    EXPECT_EQ(p >> 24, 128u);
    // Premultiplying loses precision: 200 * 128 / 255 is stored as about 100, and 100 * 255 / 128
    // gives back about 199, hence the tolerance of 2.
    EXPECT_NEAR(double((p >> 16) & 0xff), 200, 2.0);  // read back straight: stored premultiplied
}

// The composed picture holds the bytes cairo's own stacking of the layers gives (the bottom one copied, each above
// put over), with translucent layers over each other, the decorations under or over the picture, an owner's base
// context, and rows whose width is no multiple of the composing loop's step; composed in bands on the pool's
// threads as on the calling thread alone.
TEST(CanvasComposition, TranslucentLayersComposeAsCairoStacksThem)
{
    ucCanvasModel canvas;
    canvas.resize(203, 61);
    canvas.setBackFillKind(ucCanvasModel::FillLinear);
    canvas.setBackGradient({0x202020, 0x604020, 0x202060});
    canvas.applyBackSettings(false);
    using L = ucCanvasModel::Layer;
    const L drawn[] = {L::BaseLayer, L::OverlayLayer, L::SceneLayer, L::TextLayer, L::DecorationLayer, L::PopupLayer,
                       L::SpareLayer};
    int i = 0;
    // Each layer gets its own gradient, rectangle and disc, shifted by i so that they overlap only
    // in part. For i = 1 the rectangle starts at (7, 3) and is 141 x 46; for i = 7 it starts at
    // (49, 21) and is 87 x 22. The last start alpha, 0.15 * 7 = 1.05, is clamped to 1 by cairo,
    // and the last disc, centred at 195 with radius 13, runs past the right edge at 203.
    for (L l : drawn) {
        ContextPtr cc = canvas.layerContext(l);
        ++i;
        cairo_t* cr = cc->cr();
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 203, 61);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.1 * i, 0.9, 0.3, 0.15 * i);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.8, 0.05 * i, 0.6, 1.0);
        cairo_set_source(cr, g);
        cairo_rectangle(cr, 7 * i, 3 * i, 150 - 9 * i, 50 - 4 * i);
        cairo_fill(cr);
        // The context holds its own reference to the pattern once it is the source, so ours can be
        // dropped here.
        cairo_pattern_destroy(g);
        cc->setSourceColor(coffrel::rgbColor(30 * i, 255 - 30 * i, 90), 0.3 + 0.1 * i);
        cc->arc(20 + 25 * i, 30, 6 + i, 0, 2 * M_PI);
        cc->fill();
    }
    // An owner's context in place of the base layer's.
    SurfacePtr ownerBase = cCairoSurface::create(203, 61);
    {
        ContextPtr cc = ownerBase->createContext();
        cc->setSourceColor(coffrel::rgbColor(200, 40, 10), 0.7);
        cc->rectangle(100, 10, 90, 45);
        cc->fill();
    }
    // Builds the expected picture with plain cairo, bottom to top: background, base, overlay,
    // scene, text, popup, spare, with the decorations either just under the base or just over the
    // text. A change of the model's stacking order has to be made here as well.
    auto stacked = [&](bool swapped, const SurfacePtr& base) {
        std::vector<SurfacePtr> order{canvas.backSurface()};
        if (swapped)
            order.push_back(canvas.layerSurface(L::DecorationLayer));
        order.push_back(base);
        for (L l : {L::OverlayLayer, L::SceneLayer, L::TextLayer})
            order.push_back(canvas.layerSurface(l));
        if (!swapped)
            order.push_back(canvas.layerSurface(L::DecorationLayer));
        order.push_back(canvas.layerSurface(L::PopupLayer));
        order.push_back(canvas.layerSurface(L::SpareLayer));
        SurfacePtr out = cCairoSurface::create(203, 61);
        cairo_t* cr = cairo_create(out->surface());
        for (size_t k = 0; k < order.size(); ++k) {
            // The bottom surface is copied with SOURCE; the others are blended with OVER in list
            // order, which matters because they are translucent.
            cairo_set_operator(cr, k == 0 ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
            cairo_set_source_surface(cr, order[k]->surface(), 0, 0);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        out->flush();
        return out;
    };
    // Fetched before any case installs the owner's context, so it is the layer's own surface. The
    // second round of threads starts with a null base context after the owner's case, so it also
    // checks that the own base comes back.
    const SurfacePtr ownBase = canvas.layerSurface(L::BaseLayer);
    struct Case {
        bool swapped, owner;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (int threads : {1, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "swapped " << c.swapped << ", owner's base " << c.owner << ", threads "
                                            << threads);
            coffrel::spx::setBandThreads(threads);
            canvas.setDecoratorLayerSwapped(c.swapped);
            canvas.setBaseContext(c.owner ? ownerBase->createContext() : nullptr);
            canvas.redraw();
            const SurfacePtr want = stacked(c.swapped, c.owner ? ownerBase : ownBase);
            const SurfacePtr got = canvas.composedSurface();
            got->flush();
            // Counts bad rows, so one failure message covers the whole picture. Only 4 * 203 = 812
            // bytes of a row are compared, since whatever a stride adds after them is not picture.
            // The surfaces are flushed first because their memory is read directly.
            int differing = 0;
            for (int y = 0; y < 61; ++y)
                differing += std::memcmp(got->data() + y * got->stride(), want->data() + y * want->stride(), 4 * 203) != 0;
            EXPECT_EQ(differing, 0) << "rows differing from cairo's stacking";
        }
    }
    // The thread count is set through a free function and not on the canvas, so it would outlive
    // this test; 0 is put back for the tests that follow.
    coffrel::spx::setBandThreads(0);
}

TEST_F(CanvasTest, ResizeAsksTheOwnerToDrawAndKeepsContentWhenAsked)
{
    int requests = 0;
    // The context handed to the owner must be the canvas's current base context, the one made for
    // the new size, or the owner would draw where nobody looks.
    QObject::connect(&canvas, &ucCanvasModel::drawRequest, [&](cCairoContext* cc) {
        ++requests;
        EXPECT_EQ(cc, canvas.baseContext().get());
    });
    canvas.baseContext()->rectangle(0, 0, 10, 10);
    canvas.baseContext()->setSourceColor(kRed);
    canvas.baseContext()->fill();
    canvas.resize(120, 90, true);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(canvas.canvasWidth(), 120);
    EXPECT_EQ(canvas.baseSurface()->height(), 90);
    EXPECT_EQ(at(5, 5), opaque(kRed));
    canvas.resize(50, 50, false);
    // Colour 0 is black, the background of a canvas with no settings, so it shows wherever the
    // layers are empty.
    EXPECT_EQ(at(5, 5), opaque(0)) << "without keepContent the layers start empty";
}

// A size past the canvas's pixel budget (a window grown past any screen) shrinks to the budget, keeping its
// proportions, and the canvas says so; a size inside it is taken as it is.
TEST_F(CanvasTest, ASizePastThePixelBudgetShrinksAndIsTold)
{
    QStringList said;
    QObject::connect(&canvas, &ucCanvasModel::statusMessage, [&](const QString& m) { said << m; });
    // 12000 x 6000 is 72 million pixels. With the 40 million that the message names, both sides
    // shrink by the root of 40/72, about 0.745, to roughly 8944 x 4472. The lower bound of 99
    // percent catches a canvas that shrinks further than it has to.
    canvas.resize(12000, 6000);
    const qint64 pixels = qint64(canvas.canvasWidth()) * canvas.canvasHeight();
    EXPECT_LE(pixels, ucCanvasModel::pixelBudget);
    EXPECT_GT(pixels, ucCanvasModel::pixelBudget * 99 / 100);
    EXPECT_NEAR(double(canvas.canvasWidth()) / canvas.canvasHeight(), 2.0, 0.01);
    EXPECT_EQ(canvas.baseSurface()->width(), canvas.canvasWidth());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("画布不能大于4000万像素"))) << said[0].toStdString();
    // 7680 x 4320 is about 33 million pixels, inside the budget, so the size is exact and no
    // second message may arrive.
    canvas.resize(7680, 4320);
    EXPECT_EQ(QSize(canvas.canvasWidth(), canvas.canvasHeight()), QSize(7680, 4320)) << "an 8K screen's canvas";
    EXPECT_EQ(said.size(), 1);
}

// A layer's surface is made when first asked for: asked after the canvas changed size, it is at the new size and
// empty; drawn on, it is composed and keeps its content through a later resize that asks for it.
TEST_F(CanvasTest, ALayerFirstAskedForAfterResizesTakesTheCanvasSize)
{
    // Two resizes pass before any of these layers is asked for, so a surface made for an earlier
    // size would show up as 100 x 80 or 130 x 70.
    canvas.resize(130, 70);
    canvas.resize(60, 50, true);
    using L = ucCanvasModel::Layer;
    for (L l : {L::OverlayLayer, L::SceneLayer, L::DecorationLayer, L::PopupLayer, L::SpareLayer}) {
        const SurfacePtr s = canvas.layerSurface(l);
        ASSERT_TRUE(s) << l;
        EXPECT_EQ(QSize(s->width(), s->height()), QSize(60, 50)) << l;
        EXPECT_EQ(s->pixel(30, 25), 0u) << l;
        // The same pointer must come back: a second surface would lose what was drawn through the
        // first.
        EXPECT_EQ(canvas.layerSurface(l), s) << "made once";
    }
    ContextPtr text = canvas.textContext();
    ASSERT_TRUE(text);
    text->rectangle(0, 0, 10, 10);
    text->setSourceColor(kRed);
    text->fill();
    canvas.redraw();
    EXPECT_EQ(at(5, 5), opaque(kRed));
    canvas.resize(80, 60, true);
    EXPECT_EQ(canvas.layerSurface(L::TextLayer)->width(), 80);
    EXPECT_EQ(at(5, 5), opaque(kRed));
    // (70, 55) lies outside the former 60 x 50, so nothing was kept there and the black background
    // shows.
    EXPECT_EQ(at(70, 55), opaque(0));
}

TEST_F(CanvasTest, ColourAndGradientFills)
{
    // The linear fill runs from top to bottom, the circular one has its first colour in the
    // middle, and the blocks are bands that have reached the second colour by row 9. The tolerance
    // is for the gradients: with three evenly spaced colours on 80 rows a channel changes by about
    // 255 / 40 = 6 per row, so an end row is close to its colour but need not equal it.
    struct Case {
        int kind;
        QVector<qint32> colours;
        QPoint where;
        qint32 expected;
    } cases[] = {
        {ucCanvasModel::FillLinear, {kRed, kGreen, kBlue}, {50, 0}, kRed},
        {ucCanvasModel::FillLinear, {kRed, kGreen, kBlue}, {50, 79}, kBlue},
        {ucCanvasModel::FillCircular, {kRed, kGreen, kBlue}, {50, 40}, kRed},
        {ucCanvasModel::FillBlocks, {kRed, kGreen, kBlue}, {50, 1}, kRed},
        {ucCanvasModel::FillBlocks, {kRed, kGreen, kBlue}, {50, 9}, kGreen},
    };
    for (const Case& c : cases) {
        // The kind is set before the source because the source is a variant whose meaning goes
        // with the kind: a list is a gradient, a number is a colour under FillColor but a picture
        // id under FillTile, and a text is a file name.
        canvas.setBackFillKind(c.kind);
        canvas.setBackFillSource(QVariant::fromValue(c.colours));
        EXPECT_EQ(canvas.backGradient(), c.colours);
        canvas.applyBackSettings(true);
        EXPECT_TRUE(near(at(c.where.x(), c.where.y()), opaque(c.expected), 12))
            << "kind " << c.kind << " at " << c.where.x() << "," << c.where.y() << " " << std::hex
            << at(c.where.x(), c.where.y());
    }
    // A one-colour fill at half alpha over the back colour.
    canvas.setBackFillKind(ucCanvasModel::FillColor);
    canvas.setBackFillSource(kRed);
    EXPECT_EQ(canvas.backFillColor(), kRed);
    canvas.setBackColor(kBlue);
    canvas.setBackAlpha(0.5);
    canvas.applyBackSettings(true);
    // Half of red's 255 and half of blue's 255 are 127.5 each, which may round to 0x7f or 0x80 on
    // the way; a tolerance of 2 takes either.
    EXPECT_TRUE(near(at(50, 40), 0xff800080u, 2)) << std::hex << at(50, 40);
}

TEST_F(CanvasTest, RandomGradientsDrawTheirColours)
{
    // Three draws make one colour in the order red, green, blue: 10/255 scaled by 255 gives 10,
    // then 20 and 30. The sequence has to exist before the settings are applied, since that is
    // when the colours are drawn.
    std::vector<float> seq{1.0f / 255 * 10, 1.0f / 255 * 20, 1.0f / 255 * 30};
    coffrel::test::SequenceRandom rnd(std::vector<double>(seq.begin(), seq.end()));
    canvas.setBackFillKind(ucCanvasModel::FillCircularRandom);
    canvas.applyBackSettings(true);
    const qint32 first = coffrel::rgbColor(10, 20, 30);
    ASSERT_EQ(canvas.backGradient().size(), 3);
    EXPECT_EQ(canvas.backGradient()[0], first);
    EXPECT_TRUE(near(at(50, 40), opaque(first), 3));
}

TEST_F(CanvasTest, PictureFillsAskTheOwnerOrFallBack)
{
    // Tiles come from the owner through its picture-bytes provider.
    int askedId = 0;
    // An empty array stands for "no such picture". Id 7 is one the test sets itself; -999 is the
    // id the canvas asks for when the kind is a random tile, whatever source was set before.
    canvas.providers().pictureData = [&](int id) {
        askedId = id;
        return (id == 7 || id == -999) ? pictureBytes(kGreen) : QByteArray();
    };
    canvas.setBackColor(kBlue);
    canvas.setBackFillKind(ucCanvasModel::FillTile);
    canvas.setBackFillSource(7);
    canvas.applyBackSettings(true);
    EXPECT_EQ(askedId, 7);
    EXPECT_EQ(at(60, 60), opaque(kGreen));
    canvas.setBackFillSource(8);  // the owner has no such picture: the back colour shows
    canvas.applyBackSettings(true);
    EXPECT_EQ(at(60, 60), opaque(kBlue));
    canvas.setBackFillKind(ucCanvasModel::FillRandomTile);
    canvas.applyBackSettings(true);
    EXPECT_EQ(askedId, -999);
    EXPECT_EQ(at(60, 60), opaque(kGreen));

    // A picture file fitted to the canvas; the random picture comes from "背景图片" when nobody answers.
    const QString folder = appFolder + QStringLiteral("背景图片/");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("红.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pictureBytes(kRed, 4, 2));
    // Closed before the canvas reads the file, so that the buffered bytes are on disk.
    f.close();
    canvas.setBackFillKind(ucCanvasModel::FillPictureFile);
    canvas.setBackFillSource(f.fileName());
    canvas.applyBackSettings(true);
    // The picture is 4 x 2, so red in the last corner shows that it was stretched over the whole
    // canvas.
    EXPECT_EQ(at(99, 79), opaque(kRed));
    EXPECT_EQ(canvas.backPictureFile(), f.fileName());
    // A plain colour is applied in between, so the red seen next has to come from the random pick
    // and not from the fill before. The expected file name holds as long as this is the one
    // picture in the folder.
    canvas.setBackFillKind(ucCanvasModel::FillColor);
    canvas.applyBackSettings(true);
    canvas.setBackFillKind(ucCanvasModel::FillRandomPicture);
    canvas.applyBackSettings(true);
    EXPECT_EQ(at(10, 10), opaque(kRed));
    EXPECT_EQ(canvas.backPictureFile(), f.fileName());
    // The folder lies under the program's own folder, which other tests use too, so a picture left
    // here could change their random picks.
    QDir(folder).removeRecursively();
}

TEST_F(CanvasTest, BorderRingAndShade)
{
    canvas.setBackFillColor(kBlue);
    canvas.setBackBorderWidth(5);
    canvas.setBackBorderKind(ucCanvasModel::FillColor);
    canvas.setBackBorderSource(kRed);
    canvas.applyBackSettings(true);
    // A ring of 5 covers columns 0-4 and 95-99 and rows 0-4 and 75-79, so (2, 40) is in its left
    // side and (97, 78) in its lower right corner.
    EXPECT_EQ(at(2, 40), opaque(kRed));
    EXPECT_EQ(at(97, 78), opaque(kRed));
    EXPECT_EQ(at(50, 40), opaque(kBlue));

    canvas.setBackBorderWidth(0);
    canvas.setMakeShade(true);
    canvas.setShadeAlpha(1.0);
    canvas.setShadeColor(0);
    canvas.setShadeEndColor(0xffffff);
    canvas.setShadeDirection(0);  // left to right
    canvas.applyBackSettings(true);
    // The blue fill has no red, so the red channel measures the shade alone. From black to white
    // over 100 columns it is about 6 at column 2 and 249 at column 97. The border was set to 0
    // above because its ring would cover both columns.
    EXPECT_LT(chan(at(2, 40), 16), 20);
    EXPECT_GT(chan(at(97, 40), 16), 235);
}

TEST_F(CanvasTest, DraggingAPointThroughMouseInput)
{
    cControlPoint* p = canvas.controlPoints()->add(QStringLiteral("c"), 50, 40, kRed, 6, 1.0, true);
    // One log for all signals, so that their order is checked and a signal too many fails as well.
    std::vector<std::string> events;
    QObject::connect(&canvas, &ucCanvasModel::cpSelected, [&](cControlPoint* cp) {
        EXPECT_EQ(cp, p);
        events.push_back("selected");
    });
    QObject::connect(&canvas, &ucCanvasModel::mouseDownAt,
                     [&](int b, int, double, double) { events.push_back("down" + std::to_string(b)); });
    QObject::connect(&canvas, &ucCanvasModel::mouseUpAt, [&](int, int, double, double) { events.push_back("up"); });
    // The new place is passed by reference before it is taken over, which lets the owner correct
    // it. Here the mouse asks for y = 60 and the handler puts 40 in its place.
    QObject::connect(canvas.controlPoints(), &cControlPoints::ControlPointPositionChanging,
                     [&](cControlPoint*, double& x, double& y) {
                         events.push_back("changing");
                         y = 40;  // the owner keeps the point on its line
                         (void)x;
                     });
    QObject::connect(&canvas, &ucCanvasModel::cpMouseMove,
                     [&](cControlPoint*, int, int, double, double) { events.push_back("over"); });
    QObject::connect(&canvas, &ucCanvasModel::cpDoubleClicked, [&](cControlPoint*) { events.push_back("cpdbl"); });
    QObject::connect(&canvas, &ucCanvasModel::doubleClicked, [&] { events.push_back("dbl"); });
    QObject::connect(&canvas, &ucCanvasModel::refreshRequest, [&] { events.push_back("refresh"); });

    canvas.mouseMove(0, 0, 51, 41);
    canvas.mousePress(1, 0, 52, 42);  // grabbed 2 pixels right and down of its centre
    EXPECT_TRUE(canvas.isDraggingPoint());
    // The grab offset of (2, 2) is kept during the drag, so the mouse at (72, 62) proposes (70,
    // 60) and the point does not jump to the cursor.
    canvas.mouseMove(1, 0, 72, 62);
    EXPECT_DOUBLE_EQ(p->x(), 70);
    EXPECT_DOUBLE_EQ(p->y(), 40);
    canvas.mouseRelease(1, 0, 72, 62);
    EXPECT_FALSE(canvas.isDraggingPoint());
    canvas.mousePress(2, 0, 70, 40);  // right button on a point: the owner's popup menu
    canvas.mousePress(1, 0, 5, 5);
    canvas.mouseDoubleClick(1, 0, 70, 40);
    canvas.mouseDoubleClick(1, 0, 5, 5);
    // Hovering gives "over"; the left press on the point gives "selected" and no "down1"; the one
    // drag step gives "changing" and then "refresh". The right press on the point and the left
    // press on empty canvas are reported as plain presses, and a double click goes to one of two
    // signals depending on whether it hits a point.
    EXPECT_EQ(events, (std::vector<std::string>{"over", "selected", "changing", "refresh", "up", "down2", "down1",
                                                "cpdbl", "dbl"}));

    // Shown points are drawn over the layers, hidden ones not.
    canvas.redraw(true);
    EXPECT_EQ(chan(at(70, 40), 16), 255);
    canvas.redraw(false);
    EXPECT_EQ(at(70, 40), opaque(0));
}

TEST_F(CanvasTest, SettingsBlockRoundTripsAtAPosition)
{
    const QString file = coffrel::test::freshDir(QStringLiteral("canvasblock")) + QStringLiteral("layout.cfg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("HEADER0123");  // the window's own records
    f.close();
    canvas.setBackFillKind(ucCanvasModel::FillDiagonal);
    canvas.setBackGradient({1, 2, 3});
    canvas.setBackPicFile(QStringLiteral("/pics/背景.jpg"));
    canvas.setBackBorderWidth(3.5);
    canvas.setBackAlpha(0.25);
    canvas.setBackAutoFit(false);
    // The length is given because the data starts with a zero byte, which would end a C string at
    // once.
    canvas.setBackPicData(QByteArray("\x00\x01\x02", 3));
    canvas.setShadeDirection(3);
    canvas.setDecoratorLayerSwapped(true);
    canvas.setBackFlag(1);
    canvas.setBackMode(2);
    // Positions in the file count from 1, so 11 is the byte right after the ten of the header. The
    // return value is the number of bytes written, or 0 on failure.
    const int written = canvas.writeData(11, file);
    ASSERT_GT(written, 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(10) == "HEADER0123");
    EXPECT_EQ(f.size(), 10 + written);
    f.close();

    ucCanvasModel other;
    EXPECT_EQ(other.readData(11, file), written);
    EXPECT_EQ(other.backFillKind(), ucCanvasModel::FillDiagonal);
    EXPECT_EQ(other.backGradient(), (QVector<qint32>{1, 2, 3}));
    EXPECT_EQ(other.backPicFile(), QStringLiteral("/pics/背景.jpg"));
    EXPECT_DOUBLE_EQ(other.backBorderWidth(), 3.5);
    EXPECT_DOUBLE_EQ(other.backAlpha(), 0.25);
    EXPECT_FALSE(other.backAutoFit());
    EXPECT_EQ(other.backPicData(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(other.shadeDirection(), 3);
    EXPECT_TRUE(other.decoratorLayerSwapped());
    EXPECT_EQ(other.backFlag(), 1);
    EXPECT_EQ(other.backMode(), 2);

    // The five failing calls cover a place without a block, a position before the first, a missing
    // file and a write beyond the end; none may disturb the settings already read.
    EXPECT_EQ(other.readData(1, file), 0) << "no block at the start of the file";
    EXPECT_EQ(other.readData(0, file), 0);
    EXPECT_EQ(other.readData(11, file + QStringLiteral(".missing")), 0);
    EXPECT_EQ(canvas.writeData(500, file), 0) << "a block must not leave a hole";
    EXPECT_EQ(other.backFillKind(), ucCanvasModel::FillDiagonal) << "failed reads change nothing";
}

// A damaged layout file: the lengths of the texts and pictures in the block are held to the bytes that are
// there, so a huge declared length fails the read instead of reserving gigabytes.
TEST_F(CanvasTest, SettingsBlockWithHugeLengthsFailsAndChangesNothing)
{
    canvas.setBackPicFile(QStringLiteral("/pics/a.jpg"));
    QByteArray block;
    {
        QBuffer b(&block);
        b.open(QIODevice::WriteOnly);
        ASSERT_GT(canvas.writeBlock(b), 0);
    }
    // magic, version, four numbers, a double, a flag, a double and three numbers come before the first text.
    constexpr int kFirstText = 4 + 4 + 16 + 8 + 1 + 8 + 12;
    // Guards the offset worked out by hand, 53: the four bytes there must hold 11, the length of
    // the path. If the block's layout changes, this stops the test before it overwrites some other
    // field.
    ASSERT_EQ(qFromBigEndian<quint32>(block.constData() + kFirstText), quint32(QByteArray("/pics/a.jpg").size()));
    const QString file = coffrel::test::freshDir(QStringLiteral("canvashuge")) + QStringLiteral("layout.cfg");
    // One gibibyte, a value just under the largest signed 32-bit number, and one that is negative
    // when taken as signed. The last is one below 0xffffffff, which marks a null field.
    for (quint32 huge : {0x40000000u, 0x7ffffff0u, 0xfffffffeu}) {
        for (int field = 0; field < 4; ++field) {
            QByteArray bad = block;
            // The first text's length, or (its bytes skipped) the next field's.
            int at = kFirstText;
            // Walks over the fields before the wanted one, each a big-endian length and its bytes;
            // a null field has the length alone. Field 1, for example, starts at 53 + 4 + 11 = 68.
            for (int i = 0; i < field; ++i)
                at += 4 + int(qFromBigEndian<quint32>(bad.constData() + at) == 0xffffffffu
                                  ? 0
                                  : qFromBigEndian<quint32>(bad.constData() + at));
            qToBigEndian<quint32>(huge, bad.data() + at);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bad);
            f.close();
            ucCanvasModel other;
            // When a later field is the damaged one, the first text is still sound. The old value
            // must stay even then, so the read may take nothing over until the whole block has
            // been parsed.
            other.setBackPicFile(QStringLiteral("kept"));
            EXPECT_EQ(other.readData(1, file), 0) << std::hex << huge << " field " << field;
            EXPECT_EQ(other.backPicFile(), QStringLiteral("kept"));
        }
    }
}

TEST_F(CanvasTest, SavesThePictureInEveryKind)
{
    canvas.setBackFillColor(kGreen);
    canvas.applyBackSettings(true);
    const QString dir = coffrel::test::freshDir(QStringLiteral("canvassave"));
    for (const char* kind : {"png", "jpg", "svg", "pdf", "bmp"}) {
        const QString path = dir + QStringLiteral("out.") + QLatin1String(kind);
        EXPECT_TRUE(canvas.saveAs(QLatin1String(kind), path)) << kind;
        EXPECT_GT(QFileInfo(path).size(), 0) << kind;
    }
    SurfacePtr back = cCairoSurface::fromFile(dir + QStringLiteral("out.png"));
    ASSERT_TRUE(back);
    // PNG is lossless, so its pixel is compared exactly; the JPEG is checked for its size alone.
    EXPECT_EQ(back->pixel(50, 40), opaque(kGreen));
    QFile pdf(dir + QStringLiteral("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    QStringList shown;
    // Connected after the successful saves, so the list holds just what the failing ones report.
    QObject::connect(&canvas, &ucCanvasModel::statusMessage, [&](const QString& m) { shown << m; });
    EXPECT_FALSE(canvas.saveAs(QStringLiteral("xyz"), dir + QStringLiteral("out.xyz")));
    EXPECT_FALSE(canvas.saveAs(QStringLiteral("png"), QStringLiteral("/nonexistent/dir/out.png")));
    EXPECT_FALSE(canvas.saveAs(QStringLiteral("pdf"), QStringLiteral("/nonexistent/dir/out.pdf")));
    // Each failure is shown to the owner with its reason, and kept as the last error.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("saveAs: 不支持的格式 xyz"),
                                  QStringLiteral("saveAs: 无法写入 /nonexistent/dir/out.png"),
                                  QStringLiteral("saveAs: 无法写入 /nonexistent/dir/out.pdf")}));
    EXPECT_EQ(canvas.lastError(), shown.back());
}

TEST_F(CanvasTest, PictureAndTextHelpersDrawOnTheBaseLayer)
{
    EXPECT_TRUE(canvas.drawPicture(pictureBytes(kRed), 10, 10, 20, 20));
    EXPECT_FALSE(canvas.drawPicture(QByteArray("junk"), 0, 0, 10, 10));
    canvas.drawText(QStringLiteral("中"), 70, 30, 0xffffff, true, 14);
    canvas.redraw();
    EXPECT_EQ(at(20, 20), opaque(kRed));
    int inked = 0;
    // Counts bright pixels in a box from 15 left of x = 70 to 15 right of it, so the check does
    // not depend on the font's shapes. The red picture is bright in this channel too, but it ends
    // at x = 30, outside the box.
    for (int y = 30; y < 55; ++y)
        for (int x = 55; x < 85; ++x)
            inked += chan(at(x, y), 16) > 128;
    EXPECT_GT(inked, 10);

    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    canvas.setCanvasPicture(img);
    // (50, 40) lies beyond the 10 x 10 source, so the picture must have been spread over the
    // canvas.
    EXPECT_EQ(canvas.canvasPicture().pixel(50, 40), qRgb(0, 0, 255));
}

TEST(CanvasWidget, ShowsTheModelAndForwardsInput)
{
    ucCanvas w;
    w.resize(64, 48);
    w.show();
    // Qt holds back the resize event of a hidden widget until it is shown, so the events have to
    // run before the model has the widget's size.
    QApplication::processEvents();
    ucCanvasModel* m = w.model();
    EXPECT_EQ(m->canvasWidth(), 64);
    EXPECT_EQ(m->canvasHeight(), 48);
    m->setBackFillColor(coffrel::rgbColor(0, 128, 255));
    m->applyBackSettings(true);
    QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixel(30, 20), qRgb(0, 128, 255));

    int downs = 0, lastButton = 0, lastShift = 0;
    QObject::connect(m, &ucCanvasModel::mouseDownAt, [&](int b, int s, double, double) {
        ++downs;
        lastButton = b;
        lastShift = s;
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::RightButton, Qt::RightButton,
                      Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(&w, &press);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(lastButton, 2);
    // Shift and Ctrl together give 3, each being one bit of the mask. The event is sent and not
    // posted, so the handler has run by the time the counts are read.
    EXPECT_EQ(lastShift, 3);
}

TEST(CanvasTooltip, APicturesTitleIsShownAsWritten)
{
    coffrel::test::OutsideName name;
    ASSERT_TRUE(name.ok());
    ucCanvas w;
    w.resize(120, 80);
    w.show();
    const QString title = coffrel::test::OutsideName::text() + QStringLiteral("(640x480)");
    w.setToolTip(title);
    // Qt renders a tool tip that looks like markup as rich text, so the text actually shown is
    // compared as well as the property.
    EXPECT_EQ(coffrel::test::shownToolTip(&w, QPoint(20, 20)).toStdString(), title.toStdString());
    EXPECT_EQ(w.toolTip(), title);  // what the owner set stays
    // Asked after the tip has been shown; before that the answer would prove nothing.
    EXPECT_FALSE(name.opened());
}
