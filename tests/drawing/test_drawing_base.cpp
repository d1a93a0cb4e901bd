// Background set-up from view-settings records, the model background, the frame-curve and popup hooks, window
// activity, timer stopping and the drawing routines on contexts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <vector>

#include "../support/TestSupport.h"
#include "PictureFixture.h"
#include "TestClock.h"
#include "common/LogFile.h"
#include "common/Provided.h"
#include "drawing/BackSetup.h"
#include "drawing/ColorPack.h"
#include "drawing/DrawTimers.h"
#include "drawing/DrawingHooks.h"
#include "drawing/DrawingWindows.h"
#include "drawing/PictureLoading.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairoControl.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/FormHelpers.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"

using fx::pngBytes;
using fx::solidImage;

namespace {

// The directory and name are joined with no separator, so dir must already end in a slash. A
// failed save is recorded as a test failure, yet the path is still returned and the test goes on.
QString writePng(const QString& dir, const QString& name, const QImage& img)
{
    const QString p = dir + name;
    EXPECT_TRUE(img.save(p, "PNG"));
    return p;
}

// Straight RGB of a surface pixel.
uint32_t rgbAt(const SurfacePtr& s, int x, int y)
{
    // The mask drops alpha, so a transparent pixel and an opaque black one both read as 0. Tests
    // that care whether anything was painted compare the whole pixel instead.
    return s->pixel(x, y) & 0xFFFFFFu;
}

// A skin library of one picture, id 7, a 16 x 16 opaque blue PNG.
class OnePictureSkin : public SkinPictureStore {
public:
    qint32 pictureCount() override { return 1; }
    qint32 randomPictureId(const QString&) override { return 7; }
    QByteArray pictureBytes(qint32 id) override
    {
        // Other ids answer with empty bytes, which is how the tests get a skin picture that does
        // not exist, such as id 99 in the fill test.
        return id == 7 ? pngBytes(solidImage(16, 16, qRgb(0, 0, 255))) : QByteArray();
    }
    QString pictureFormat(qint32 id) override { return id == 7 ? QStringLiteral("png") : QString(); }
};

// Installs the library for one test and removes it on leaving the block, also when an ASSERT
// returns early. The end sets no library at all instead of an earlier one, so two of these must
// not be nested.
struct SkinLibraryScope {
    SkinLibraryScope() { coffrel::setSkinLibrary(std::make_unique<OnePictureSkin>()); }
    ~SkinLibraryScope() { coffrel::setSkinLibrary(nullptr); }
};

// Lets a test change one slot of the global viewSettings. The constructor copies the slot and the
// destructor writes the copy back, so later tests meet the old values even after a failed ASSERT.
// The slot number is not checked and must be a valid index.
struct RecordScope {
    int n;
    ViewSettings saved;
    explicit RecordScope(int n) : n(n), saved(viewSettings[size_t(n)]) {}
    ~RecordScope() { viewSettings[size_t(n)] = saved; }
    // Gives the global record itself, not the saved copy: the set-up functions receive just a slot
    // number and read the array, so a change has to land there.
    ViewSettings& r() { return viewSettings[size_t(n)]; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
TEST(BackgroundSetup, PainterTakesTheRecordAndItsWallpaperSource)
{
    SkinLibraryScope skin;
    RecordScope rec(5);
    const QString dir = coffrel::test::freshDir("painter-setup");
    const QString file = writePng(dir, "back.png", solidImage(20, 20, qRgb(0, 255, 0)));

    ViewSettings& r = rec.r();
    // Colours in the records hold red in the lowest byte, while surface pixels are 0xAARRGGBB. The
    // same red therefore reads 0xFFFF0000 from a surface.
    r.backColor = 0x0000FF;  // red
    // The threshold becomes an opacity out of 255: 51 / 255 = 0.2, the bAlpha expected below.
    r.filterThreshold = 51;
    r.filterStartColor = 0x112233;
    r.filterEndColor = 0x445566;
    r.filterDirection = 3;

    cCairoControl p;
    p.resize(20, 10);
    // Starts from a mode other than 0, so that the 0 expected after the set-up shows it was reset
    // there.
    p.setDrawMode(3);
    ASSERT_TRUE(p.ready());

    // Neither skin picture nor back file: colour and gradient are painted at once.
    r.useWallpaper = 0;
    r.backFile = dir + "missing.png";
    ASSERT_TRUE(modCairo::setupCairoControlBack(&p, 5, 0.5));
    EXPECT_EQ(p.drawMode(), 0);
    EXPECT_DOUBLE_EQ(p.bakAlpha(), 0.5);
    EXPECT_EQ(p.backColor(), 0x0000FF);
    EXPECT_DOUBLE_EQ(p.bAlpha(), 0.2);
    EXPECT_EQ(p.bStartColor(), 0x112233);
    EXPECT_EQ(p.bEndColor(), 0x445566);
    // Just the alpha is tested, because the colour here is a mix of the back colour and the
    // gradient at partial opacity.
    EXPECT_GT(p.backSrf()->pixel(5, 5) >> 24, 0u);

    // The skin picture becomes the wallpaper; the owner repaints.
    p.clearCC(p.backCC());
    r.useWallpaper = 1;
    r.wallpaperId = 7;
    // Turns the gradient's opacity to 0, so the wallpaper's pixels can be compared exactly.
    r.filterThreshold = 0;
    ASSERT_TRUE(modCairo::setupCairoControlBack(&p, 5, 1.0));
    // Still empty after the clear: with a wallpaper the set-up stores the source and paints
    // nothing, and the pixels appear with the setupBackCC call that follows.
    EXPECT_EQ(p.backSrf()->pixel(5, 5), 0u);
    p.setupBackCC();
    // The last pixel of the 20 x 10 control lies outside the 16 pixel width of the skin picture,
    // so blue here means the wallpaper covers more than its own size.
    EXPECT_EQ(p.backSrf()->pixel(19, 9), 0xFF0000FFu);

    // An existing back file becomes the wallpaper when no skin picture is used.
    r.useWallpaper = 0;
    r.backFile = file;
    ASSERT_TRUE(modCairo::setupCairoControlBack(&p, 5, 1.0));
    p.setBackShow(true);
    p.setupBackCC();
    EXPECT_EQ(p.backSrf()->pixel(3, 3), 0xFF00FF00u);

    // A missing control and a slot number equal to the slot count are both refused with false.
    EXPECT_FALSE(modCairo::setupCairoControlBack(nullptr, 5, 1.0));
    EXPECT_FALSE(modCairo::setupCairoControlBack(&p, viewSettingsSlots, 1.0));
}

TEST(BackgroundSetup, CanvasTakesTheRecordAndTheSourceOfItsFillKind)
{
    SkinLibraryScope skin;
    // Slot 18 is the record handed to the set-up. Slot 7 is changed as well because fill kind 4
    // takes its colour from there.
    RecordScope rec(18), pictureWindow(7);
    // Fixes the random middle colour of fill kind 12: each component is 255 x 0.5 = 127.5, rounded
    // to 128. The one number serves all three components.
    coffrel::test::SequenceRandom rnd({0.5});
    pictureWindow.r().backColor = 0x123456;

    struct Case {
        int backMode;
        int borderWidth, borderTile;
    } cases[] = {{3, 0, 7}, {4, 2, 0}, {6, 0, 0}, {7, 3, 7}, {12, 0, 0}};
    // The border values cover a tile without a width (kind 3), a width without a tile (kind 4),
    // neither (6 and 12) and both (7). Just the last may load border picture data.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backMode);
        ViewSettings& r = rec.r();
        // The set-up writes 1 into this field, so it is put back to 0 in each round. Otherwise the
        // check on it would pass from the second case on without being written again.
        r.useWallpaper = 0;
        r.canvasBackFlag = 3;
        // 102 / 255 = 0.4, the shade opacity expected below.
        r.filterThreshold = 102;
        r.backColor = 0x00FF00;
        r.filterDirection = 2;
        r.filterStartColor = 0x010203;
        r.filterEndColor = 0x040506;
        r.borderWidth = c.borderWidth;
        r.borderTile = c.borderTile;
        r.backMode = c.backMode;
        // The path need not exist: for kind 6 the canvas is expected to keep the name as it
        // stands, without a check on the disk.
        r.backFile = "/no/such/back.jpg";
        r.wallpaperId = 7;

        // A new canvas for each case, so that no picture, file or gradient of the previous fill
        // kind can be mistaken for this one's.
        ucCanvasModel canvas;
        canvas.resize(40, 30);
        ASSERT_TRUE(modCairo::setupCanvasBack(&canvas, 18, 0.75));
        EXPECT_EQ(canvas.backFlag(), 3);
        EXPECT_DOUBLE_EQ(canvas.backAlpha(), 0.75);
        EXPECT_DOUBLE_EQ(canvas.shadeAlpha(), 0.4);
        EXPECT_EQ(canvas.backColor(), 0x00FF00);
        EXPECT_EQ(canvas.shadeDirection(), 2);
        EXPECT_EQ(canvas.shadeColor(), 0x010203);
        EXPECT_EQ(canvas.shadeEndColor(), 0x040506);
        EXPECT_DOUBLE_EQ(canvas.backBorderWidth(), c.borderWidth);
        EXPECT_EQ(canvas.backFillKind(), c.backMode);
        EXPECT_EQ(r.useWallpaper, 1);
        // The border tile only with a border and a tile.
        EXPECT_EQ(canvas.backBorderPicData().isEmpty(), !(c.borderWidth > 0 && c.borderTile > 0));
        switch (c.backMode) {
            case 4:  // the picture window's colour, whatever the record
                EXPECT_EQ(canvas.backFillSource().toInt(), 0x123456);
                break;
            case 6:
                EXPECT_EQ(canvas.backPicFile(), r.backFile);
                break;
            case 7:
                EXPECT_EQ(canvas.backTileId(), 7);
                EXPECT_EQ(canvas.backPicData(), getWallPaperData(7));
                break;
            case 12: {
                const QVector<qint32> g = canvas.backGradient();
                // The gradient is the record's start colour, a random colour and the record's end
                // colour, in that order.
                EXPECT_EQ(g, (QVector<qint32>{0x010203, coffrel::rgbColor(128, 128, 128), 0x040506}));
                break;
            }
            default:
                // Kind 3 takes neither source, although the record names both a back file and a
                // wallpaper id.
                EXPECT_TRUE(canvas.backPicFile().isEmpty());
                EXPECT_TRUE(canvas.backPicData().isEmpty());
        }
    }
    EXPECT_FALSE(modCairo::setupCanvasBack(nullptr, 18, 1));
}

TEST(PictureSourceTest, SkinIdsLoadFromTheOpenSkinLibraryByDefault)
{
    SkinLibraryScope skin;
    // With this hook cleared, a picture id is looked up in the skin library installed above.
    coffrel::drawingHooks().readSkinRecord = nullptr;
    SurfacePtr s = modCairo::loadPictureSurface(PictureSource(qint32(7)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 16);
    qint32 id = 0;  // a random entry, given back
    // The id goes in by reference: 0 asks for a random entry, and the id chosen by the library, 7
    // here, is written back for the caller.
    ASSERT_TRUE(modCairo::loadRecordSurface(id, 40, 20));
    EXPECT_EQ(id, 7);
}

TEST(BackgroundPainter, PicturesKeepTheirOwnSizeAndDrawFromTheOrigin)
{
    QImage two(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            two.setPixel(x, y, x < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    cCairoControl p;
    p.resize(40, 30);
    p.setBackShow(true);
    p.setBackWallPaper(PictureSource(pngBytes(two)));
    p.setupBackCC();
    // Tiles of 4 pixels: red, red, blue, blue, red, ...
    EXPECT_EQ(rgbAt(p.backSrf(), 1, 1), 0xFF0000u);
    EXPECT_EQ(rgbAt(p.backSrf(), 3, 1), 0x0000FFu);
    // Column 4 starts the second copy across and row 9 lies in the third copy down, so red here
    // shows repetition in both directions.
    EXPECT_EQ(rgbAt(p.backSrf(), 4, 9), 0xFF0000u);

    // drawPic scales to the width from the origin; x, y and the height neither move nor crop it.
    p.clearCC(p.backCC());
    // The 10 x 10 picture grows to 20 x 20 at the origin. Pixel (15, 18) is painted although the
    // height given is 5, and (25, 25) stays empty although it would lie inside a 20 x 20 picture
    // placed at (10, 10).
    p.drawPic(10, 10, 20, 5, PictureSource(pngBytes(solidImage(10, 10, qRgb(0, 255, 0)))), 1.0);
    EXPECT_EQ(rgbAt(p.backSrf(), 1, 1), 0x00FF00u);
    EXPECT_EQ(rgbAt(p.backSrf(), 15, 18), 0x00FF00u);
    EXPECT_EQ(p.backSrf()->pixel(25, 25), 0u);
}

// ---------------------------------------------------------------------------------------------------------------
namespace {
// Keeps what the code under test sets, so a test can read it back. Style and picture changes are
// also written to a log when one is attached, to show their order against other calls.
class FakeFrame : public PictureFrameLayer {
public:
    QString spline = "0 0 1 1";
    qint32 curveMode = 0, style = 0;
    PictureSource pic;
    // Not owned, and null when a test uses the frame without an item.
    std::vector<QString>* log = nullptr;
    QString splineStr() const override { return spline; }
    void setSplineStr(const QString& s) override { spline = s; }
    void setCurveMode(qint32 m) override { curveMode = m; }
    void setStyle(qint32 s) override
    {
        style = s;
        if (log)
            log->push_back("style " + QString::number(s));
    }
    void setPicSrc(const PictureSource& s) override
    {
        pic = s;
        if (log)
            log->push_back("frame");
    }
};

class FakeItem : public FramedPictureItem {
public:
    FakeFrame frame;
    std::vector<QString> log;
    // The frame writes into this item's own log, so both kinds of call end up in one ordered list.
    // The pointer refers to this object, so an item must not be copied or moved.
    FakeItem() { frame.log = &log; }
    PictureFrameLayer* border() override { return &frame; }
    bool setPicSrc(const PictureSource&, double w, double h, const QString& ext) override
    {
        // An empty extension leaves a blank at the end of the entry, which the expected "picture 0
        // 0 " has to include.
        log.push_back(QString("picture %1 %2 %3").arg(w).arg(h).arg(ext));
        return true;
    }
    void refresh() override { log.push_back("refresh"); }
    // Twice as wide as high, so fitting it into a square box gives a result whose height differs
    // from its width.
    SurfacePtr mainSrf() const override { return cCairoSurface::create(400, 200); }
};
}  // namespace

TEST(FrameHooks, SplineEditorAnswerBecomesTheFrameCurveOnlyWhenNotEmpty)
{
    FakeFrame f;
    EXPECT_EQ(modCairo::editSplineBorder(&f), QString());  // no editor installed
    EXPECT_EQ(f.style, 0);

    QString shown;
    QString answer = "10 20 30 40";
    // Holds pointers to the test's variables, since the object itself is handed over to the
    // registry. The test can still change the answer and read what was shown after that.
    struct FakeCurveEditor : coffrel::CurveEditor {
        QString* shown;
        const QString* answer;
        QString edit(const QString& s) override
        {
            *shown = s;
            return *answer;
        }
    };
    auto editor = std::make_unique<FakeCurveEditor>();
    editor->shown = &shown;
    editor->answer = &answer;
    coffrel::provide<coffrel::CurveEditor>(std::move(editor));
    EXPECT_EQ(modCairo::editSplineBorder(&f), "10 20 30 40");
    EXPECT_EQ(shown, "0 0 1 1");
    EXPECT_EQ(f.spline, "10 20 30 40");
    EXPECT_EQ(f.curveMode, 2);
    EXPECT_EQ(f.style, 11);

    // A new frame with its initial values, since the first one already holds the curve, mode and
    // style of the accepted answer.
    FakeFrame g;
    answer.clear();
    EXPECT_EQ(modCairo::editSplineBorder(&g), QString());
    EXPECT_EQ(g.spline, "0 0 1 1");
    EXPECT_EQ(g.curveMode, 0);
    EXPECT_EQ(g.style, 0);
    // The editor points at locals of this test, so it has to be taken out before they go out of
    // scope.
    coffrel::withdraw<coffrel::CurveEditor>();
}

TEST(FrameHooks, BorderedPictureSetsTheFrameFirstAndFitsTheResult)
{
    FakeItem item;
    SurfacePtr s =
        modCairo::borderedPictureSurface(&item, PictureSource("pic.png"), PictureSource(qint32(3)), 200, 200);
    ASSERT_TRUE(s);
    // The item's 400 x 200 surface is scaled by 200 / 400 = 0.5 to fit the 200 x 200 box, giving
    // 200 x 100 with its proportions kept.
    EXPECT_EQ(s->width(), 200);
    EXPECT_EQ(s->height(), 100);
    // The frame's picture and style must be in place before the item takes its picture, and the
    // refresh comes last. The order of these entries is the point of the test.
    EXPECT_EQ(item.log, (std::vector<QString>{"frame", "style 5", "picture 0 0 ", "refresh"}));
    // The second source, an id, went to the frame; the first, a file name, is the picture.
    EXPECT_TRUE(item.frame.pic.isId());
    EXPECT_FALSE(modCairo::borderedPictureSurface(nullptr, {}, {}, 10, 10));
}

// ---------------------------------------------------------------------------------------------------------------
TEST(ModelBackground, ThreePiecesStackAndAMissingFileFallsBackToAnotherExtension)
{
    const QString dir = coffrel::test::freshDir("model-back");
    writePng(dir, "top.png", solidImage(300, 100, qRgb(255, 0, 0)));
    writePng(dir, "mid.png", solidImage(600, 50, qRgb(0, 255, 0)));
    writePng(dir, "bottom.png", solidImage(600, 40, qRgb(0, 0, 255)));

    cCairoControl p;
    p.resize(600, 800);
    int shown = 0;
    QObject::connect(&p, &cCairoControl::refreshed, [&] { ++shown; });
    // "mid.jpg" does not exist: the same title with ".png" is taken.
    p.drawModelBack({dir + "top.png", dir + "mid.jpg", dir + "bottom.png"}, 1.0);
    const SurfacePtr s = p.backSrf();
    EXPECT_EQ(shown, 1);
    // Top piece: full width at half its proportional height (t = 100).
    EXPECT_EQ(rgbAt(s, 300, 50), 0xFF0000u);
    // Middle copies start one pixel above t and reach y = 701.
    EXPECT_EQ(rgbAt(s, 300, 99), 0x00FF00u);
    EXPECT_EQ(rgbAt(s, 300, 400), 0x00FF00u);
    EXPECT_EQ(rgbAt(s, 300, 698), 0x00FF00u);
    // Bottom piece from b = min(720, 700) = 700 to the bottom, full width.
    EXPECT_EQ(rgbAt(s, 300, 705), 0x0000FFu);
    // The picture has 40 rows and starts at 700, so at its own size it would end at 740. Blue at
    // rows 750 and 790 shows that it fills the space down to the bottom.
    EXPECT_EQ(rgbAt(s, 5, 790), 0x0000FFu);
    EXPECT_EQ(rgbAt(s, 594, 750), 0x0000FFu);
}

TEST(ModelBackground, WithoutAMiddlePieceOnlyTheTopIsDrawnOverTheOldBackground)
{
    const QString dir = coffrel::test::freshDir("model-top-only");
    writePng(dir, "top.png", solidImage(300, 100, qRgb(255, 0, 0)));
    // At a width of 600 its height is 1 x 600 / 2000 = 0.3 pixels, which rounds to 0 and leads to
    // the error tested below.
    writePng(dir, "thin.png", solidImage(2000, 1, qRgb(0, 255, 0)));
    cCairoControl p;
    p.resize(600, 800);
    p.setBackColor(0xFF0000);  // blue
    p.setupBackCC();
    p.drawModelBack({dir + "top.png", dir + "none"}, 1.0);
    // Without a middle piece the 300 x 100 top is drawn at its full 600 x 200. Row 150 would lie
    // below it if it were halved to 100 rows as in the three-piece case.
    EXPECT_EQ(rgbAt(p.backSrf(), 300, 150), 0xFF0000u);  // scaled 2x to the width
    EXPECT_EQ(rgbAt(p.backSrf(), 300, 400), 0x0000FFu);  // not cleared

    // A middle piece whose drawn height rounds to 0 ends with the error text.
    QString msg;
    QObject::connect(&p, &cCairoControl::showMsg, [&](const QString& m) { msg = m; });
    p.drawModelBack({dir + "top.png", dir + "thin.png", dir + "top.png"}, 1.0);
    EXPECT_EQ(msg, "drawModelBack error: division by zero");
    // The one failure path: kept as the last error and written to the log as well.
    EXPECT_EQ(p.lastError(), msg);
    QFile log(coffrel::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(msg));
}

// ---------------------------------------------------------------------------------------------------------------
TEST(WindowActivity, ActiveOnlyWhenShownEnabledFocusedAndNotInAMenu)
{
    QWidget w, other;
    EXPECT_FALSE(modCairo::isFormActive(nullptr));
    w.show();
    other.show();
    // Activation is set explicitly, because with two windows open show() alone does not settle
    // which is active.
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(modCairo::isFormActive(&w));

    w.setProperty("Tag", modCairo::menuingTag);
    EXPECT_FALSE(modCairo::isFormActive(&w));
    // Each condition is undone before the next one is tried, so every false below has a single
    // cause.
    w.setProperty("Tag", QString());
    EXPECT_TRUE(modCairo::isFormActive(&w));

    w.setEnabled(false);
    EXPECT_FALSE(modCairo::isFormActive(&w));
    w.setEnabled(true);

    QApplication::setActiveWindow(&other);
    EXPECT_FALSE(modCairo::isFormActive(&w));
    QApplication::setActiveWindow(&w);

    w.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(modCairo::isFormActive(&w));
    w.setWindowState(Qt::WindowNoState);

    w.hide();
    EXPECT_FALSE(modCairo::isFormActive(&w));
}

TEST(SceneTimerStop, NoTimerStoppedTimerAndRunningTimer)
{
    modCairo::stopTimerAndWait(nullptr);

    PhTimer stopped;
    int frames = 0;
    QObject::connect(&stopped, &PhTimer::RenderUpdatedScene, [&](double, double) { ++frames; });
    modCairo::stopTimerAndWait(&stopped);
    EXPECT_FALSE(stopped.running());

    PhTimer t;
    QObject::connect(&t, &PhTimer::RenderUpdatedScene, [&](double, double) { ++frames; });
    t.start(1);
    ASSERT_TRUE(t.running());
    modCairo::stopTimerAndWait(&t);
    EXPECT_FALSE(t.running());
    // Frames may already have been counted between start and stop, so the check compares with the
    // count at this moment, not with 0.
    const int after = frames;
    QElapsedTimer e;
    e.start();
    // No event loop runs in the test, so events are processed by hand for 30 ms. A timer event or
    // queued frame left behind would be delivered here.
    while (e.elapsed() < 30)
        QCoreApplication::processEvents();
    EXPECT_EQ(frames, after);  // no frame once it returned
}

// ---------------------------------------------------------------------------------------------------------------
namespace {
// Writes each call as one line of text, so a test can compare the order and all arguments at once.
// The bold flag prints as 0 or 1.
class FakePopups : public PopupTextLayer {
public:
    std::vector<QString> calls;
    void removeAll() override { calls.push_back("removeAll"); }
    QString addtextsrf(const QString& text, double x, double y, qint32 c, float size, bool bold,
                       const QString& title) override
    {
        calls.push_back(
            QString("add %1 %2 %3 %4 %5 %6 %7").arg(text).arg(x).arg(y).arg(c).arg(size).arg(bold).arg(title));
        return "k1";
    }
    void draw() override { calls.push_back("draw"); }
};
}  // namespace

TEST(PopupText, HiddenCanvasDoesNothingAndZeroPlacesTheBoxNearTheBottomMiddle)
{
    ucCanvas canvas;
    canvas.resize(300, 200);
    FakePopups layer;
    modCairo::showPopupText("hello", &canvas, &layer, 0, 0, "t");
    EXPECT_TRUE(layer.calls.empty());

    canvas.show();
    // The default place is worked out from the canvas size, so the model must know the width
    // before the next call means anything.
    ASSERT_EQ(canvas.model()->canvasWidth(), 300);
    modCairo::showPopupText("hello", &canvas, &layer, 0, 0, "t");
    // With x and y both 0 on the 300 x 200 canvas the box goes to x 300 / 2 = 150 and y 180. Older
    // popups are removed first and drawing comes last.
    EXPECT_EQ(layer.calls, (std::vector<QString>{"removeAll", "add hello 150 180 0 12 0 t", "draw"}));
    EXPECT_TRUE(canvas.model()->pointsShown());

    layer.calls.clear();
    modCairo::showPopupText("x", &canvas, &layer, 40, 0, "");
    ASSERT_EQ(layer.calls.size(), 3u);
    // One coordinate other than 0 is enough to take both as given: y stays 0 here and is not moved
    // to the bottom.
    EXPECT_EQ(layer.calls[1], "add x 40 0 0 12 0 ");
}

TEST(PopupText, WidgetCaptureTakesWhatItShows)
{
    QWidget w;
    w.resize(60, 60);
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    w.setPalette(pal);
    SurfacePtr s = modCairo::surfaceFromDC(&w, 60, 60);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 60);
    // The components 10, 200 and 30 are 0A, C8 and 1E, with full alpha in front. The widget was
    // never shown, so the capture does not depend on it being on screen.
    EXPECT_EQ(s->pixel(30, 30), 0xFF0AC81Eu);
    EXPECT_FALSE(modCairo::surfaceFromDC(nullptr, 60, 60));
}

// ---------------------------------------------------------------------------------------------------------------
namespace {
struct Canvas {
    SurfacePtr s = cCairoSurface::create(100, 100);
    // Created from s, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    ContextPtr cc = s->createContext();
    uint32_t at(int x, int y) const
    {
        // Cairo may still hold drawing back, so it is flushed before the pixel memory is read.
        s->flush();
        return s->pixel(x, y);
    }
};

// Horizontal and vertical centre of the pixels with any alpha.
QPointF inkCentre(const Canvas& c)
{
    // Every pixel with any alpha counts once, however faint it is, so soft glyph edges weigh as
    // much as solid ink.
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (c.at(x, y) >> 24) {
                sx += x;
                sy += y;
                ++n;
            }
    // A blank canvas gives (-1, -1), which is below every lower bound in the alignment test, so
    // text that was not drawn at all fails there.
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}
}  // namespace

TEST(ContextDrawing, TextAlignsAcrossAndDown)
{
    // One alignment value acts on both axes, so a single range per case, start, middle or end of
    // the 100 pixel box, is checked for x and y alike.
    struct Case {
        int alignment;
        double minC, maxC;
    } cases[] = {{0, 0, 30}, {1, 40, 60}, {2, 70, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        Canvas cv;
        modGDIPlusResize::drawTextGdip(cv.cc, 0, 0, 100, 100, "I", c.alignment, 0xFFFF0000u, "DejaVu Sans", 20);
        const QPointF m = inkCentre(cv);
        EXPECT_GE(m.x(), c.minC);
        EXPECT_LE(m.x(), c.maxC);
        EXPECT_GE(m.y(), c.minC);
        EXPECT_LE(m.y(), c.maxC);
    }
}

TEST(ContextDrawing, RandomAndTextureFrames)
{
    // Pen from the first three numbers, highlight (right and bottom edges) from the next three.
    std::vector<float> seq{0.f, 0.f, 0.f, 0.99f, 0.99f, 0.99f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    coffrel::test::SequenceRandom rnd(std::vector<double>(seq.begin(), seq.end()));
    Canvas cv;
    EXPECT_EQ(modGDIPlusResize::drawRandomFrame(cv.cc, 0, 0, 100, 100, 0, 12, 255), 1);
    EXPECT_EQ(cv.at(5, 50), 0xFF007800u);   // pen: red 0, green 120, blue 0, inset by 4
    EXPECT_EQ(cv.at(93, 50), 0xFFFCFEFCu);  // highlight: 252, 254, 252
    EXPECT_EQ(cv.at(50, 50), 0u);           // not filled
    EXPECT_EQ(modGDIPlusResize::randomFrameColor(128) >> 24, 128u);

    Canvas tex;
    EXPECT_EQ(modGDIPlusResize::drawTextureFrame(tex.cc, 10, 10, 90, 90, 6, 1501), 1);
    // The left edge of the frame is opaque while the centre stays empty: the texture goes on the
    // border, not into the area.
    EXPECT_EQ(tex.at(10, 50) >> 24, 255u);
    EXPECT_EQ(tex.at(50, 50), 0u);
    EXPECT_EQ(modGDIPlusResize::drawTextureFrame(tex.cc, 10, 10, 90, 90, 6, 0), 1);  // a random texture
    Canvas none;
    // A texture number that is not there returns 0 and leaves the surface untouched, hence the
    // fresh canvas.
    EXPECT_EQ(modGDIPlusResize::drawTextureFrame(none.cc, 10, 10, 90, 90, 6, 1600), 0);
    EXPECT_EQ(none.at(10, 50), 0u);

    // Texture fills: a texture number fills, any other text does not.
    Canvas filled, unfilled;
    modGDIPlusResize::drawShape(filled.cc, 0, 0, 100, 100, 0, 2, 0, 1, 0, 0, 0, 0, "1502");
    modGDIPlusResize::drawShape(unfilled.cc, 0, 0, 100, 100, 0, 2, 0, 1, 0, 0, 0, 0, "no texture");
    EXPECT_EQ(filled.at(50, 50) >> 24, 255u);
    EXPECT_EQ(unfilled.at(50, 50), 0u);
}

TEST(ContextDrawing, PictureBytesNaturalSizeAndSkinPictureFills)
{
    SkinLibraryScope skin;
    const QByteArray red = pngBytes(solidImage(30, 20, qRgb(255, 0, 0)));

    Canvas cv;
    // Negative sizes ask for the picture's natural size, and the variables are overwritten with
    // the size used, 30 x 20.
    double w = -1, h = -1;
    EXPECT_EQ(modGDIPlusResize::drawImageBytesDC(cv.cc, red, 10, 10, w, h, false), 1);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(cv.at(11, 11), 0xFFFF0000u);
    // The picture spans columns 10 to 39, so column 45 is past its right side although row 25 is
    // within its height.
    EXPECT_EQ(cv.at(45, 25), 0u);
    EXPECT_EQ(modGDIPlusResize::drawImageBytesDC(cv.cc, "no picture", 0, 0, w, h, false), 0);

    // From a file, its name carried as UTF-16 bytes.
    const QString dir = coffrel::test::freshDir("draw-bytes");
    const QString file = writePng(dir, "图.png", solidImage(8, 8, qRgb(0, 255, 0)));
    // UTF-16 takes two bytes for each code unit, so the byte count is twice size(). No terminating
    // zero is included.
    const QByteArray name(reinterpret_cast<const char*>(file.utf16()), file.size() * 2);
    double fw = 50, fh = 50;
    EXPECT_EQ(modGDIPlusResize::drawImageIntoGraphics(cv.cc, name, 50, 50, fw, fh, true), 1);
    // The 8 x 8 picture is scaled to the given 50 x 50 from (50, 50) and so reaches the last
    // pixel. At its natural size it would end at 57.
    EXPECT_EQ(cv.at(99, 99), 0xFF00FF00u);

    // Fitted on the back colour into (0, 0, w, h).
    Canvas fit;
    int bw = 100, bh = 100;
    EXPECT_TRUE(modGDIPlusResize::drawBytesIntoDC(fit.cc, red, bw, bh, 0xFF0000, true));
    EXPECT_EQ(fit.at(50, 5), 0xFF0000FFu);   // back colour above the picture
    EXPECT_EQ(fit.at(50, 50), 0xFFFF0000u);  // 100 x 67 centred

    Canvas tiles;
    EXPECT_EQ(modGDIPlusResize::fillRectWithPicture(tiles.cc, 7, 0, 0, 40, 40), 1);
    // The 16 x 16 skin picture fills the whole 40 x 40 area up to its last pixel, and the next
    // check shows that it stops at the border.
    EXPECT_EQ(tiles.at(39, 39), 0xFF0000FFu);
    EXPECT_EQ(tiles.at(41, 41), 0u);
    EXPECT_EQ(modGDIPlusResize::fillRectWithPicture(tiles.cc, 99, 50, 50, 40, 40), 0);
    EXPECT_EQ(tiles.at(60, 60), 0u);
}

TEST(SurfaceHelpers, NewSurfaceOnPicturePutsTheSourceOverThePicture)
{
    const QString dir = coffrel::test::freshDir("on-picture");
    const QString pic = writePng(dir, "red.png", solidImage(100, 100, qRgb(255, 0, 0)));
    SurfacePtr src = cCairoSurface::create(10, 10);
    src->clear(0xFF0000, 1.0);  // opaque blue
    SurfacePtr s = modCairo::newSurfaceOnPicture(src, 50, 40, pic, 0.5, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 50);
    EXPECT_EQ(s->height(), 40);
    const uint32_t p = s->pixel(25, 20);
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(int((p >> 16) & 255), 128, 2);  // red underneath
    EXPECT_NEAR(int(p & 255), 128, 2);          // blue at half over it
    // A picture that cannot be loaded is no failure: the surface is still made and holds just the
    // source at half opacity, about 128 of 255.
    SurfacePtr bare = modCairo::newSurfaceOnPicture(src, 50, 40, dir + "none.png", 0.5, 0);
    ASSERT_TRUE(bare);
    EXPECT_NEAR(int(bare->pixel(25, 20) >> 24), 128, 2);
}

TEST(ContextDrawing, PathGradientReachesTheSurroundColourAlongTheWholeEdge)
{
    Canvas cv;
    // The four numbers are two corners, not a corner and a size: the area runs from row 20 to row
    // 80, so its centre is at (50, 50). The first colour belongs to the centre and the second to
    // the edge.
    modGDIPlusResize::pathGradientFillRect(cv.cc, 0, 20, 100, 80, 0x0000FF, 0xFF0000, 255);
    const uint32_t centre = cv.at(50, 50), topMiddle = cv.at(50, 20), leftMiddle = cv.at(0, 50);
    EXPECT_GT((centre >> 16) & 255, 240u);  // red at the centre
    // The far corner is read at (99, 79), since the right and bottom limits 100 and 80 are the
    // first positions outside.
    for (uint32_t edge : {topMiddle, leftMiddle, cv.at(99, 79)}) {
        EXPECT_GT(edge & 255, 230u);  // blue on the edge, its middle included
        EXPECT_LT((edge >> 16) & 255, 25u);
    }
    EXPECT_EQ(cv.at(50, 10), 0u);  // nothing outside the rectangle
    // Halfway from the centre to the top edge the two colours meet evenly.
    EXPECT_NEAR(int((cv.at(50, 35) >> 16) & 255), 128, 12);
}
