// The text boxes: their item bytes, loading, control points, layout and painting, and the composition object's
// management of its ten boxes.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>

#include "ComposerFixture.h"
#include "TestClock.h"
#include "common/AppGlobals.h"
#include "composer/CImageTextBox.h"
#include "composer/PictureLayerSet.h"
#include "drawing/ColorPack.h"
#include "drawing/ControlPoints.h"
#include "drawing/SurfaceLimit.h"

using namespace composertest;

namespace {
QByteArray itemOf(CImageTextBox& b)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(b.SaveFile(buf));
    return buf.data();
}

QString tagOf(cControlPoints* pts, const CImageTextBox* b)
{
    cControlPoint* p = pts->item(b->myKey());
    return p ? p->tag() : QString();
}

CImageTextBox* boxN(cImageResizer& e, int n)
{
    return static_cast<CImageTextBox*>(e.imageTextBoxN(n));
}

void fill(CImageTextBox* b, const QString& t, double x = 100, double y = 100)
{
    b->setCurrPosX(x);
    b->setCurrPosY(y);
    b->setText(t);
    b->reSetSrf();
}
}  // namespace

TEST(TextBoxItem, FieldsLieWhereTheRecordPutsThem)
{
    CImageTextBox b;
    EXPECT_EQ(itemOf(b).size(), 552);  // empty text and title, font "微软雅黑" (8 bytes)
    b.setForeColor(0x010203);
    b.setCurrPosX(1.5);
    b.setText(QStringLiteral("中a"));  // 3 bytes in code page 936
    b.setTitle(QStringLiteral("t"));
    b.setBorderWidth(7);
    const QByteArray item = itemOf(b);
    ASSERT_EQ(item.size(), CImageTextBox::itemBaseSize + 3 + 1 + 8);
    const char* d = item.constData();
    struct Field {
        int offset;
        qint64 value;
        int bytes;
    } fields[] = {
        {0, 0, 2},                         // shupai
        {6, 0x010203, 4},                  // foreColor
        {22, 6, 4},                        // rowSkip
        {26, 2, 4},                        // colSkip
        {46, 3, 2},                        // text's byte count
        {46 + 2 + 3 + 4, 7, 4},            // borderWidth after the text and borderColor
        {46 + 5 + 4 + 4 + 8 + 2 + 4 + 8, 1, 2},  // title's byte count
    };
    for (const Field& f : fields) {
        const qint64 v = f.bytes == 2 ? qint64(qFromLittleEndian<qint16>(d + f.offset))
                                      : qint64(qFromLittleEndian<qint32>(d + f.offset));
        EXPECT_EQ(v, f.value) << "offset " << f.offset;
    }
    EXPECT_EQ(qFromLittleEndian<double>(d + 30), 1.5);  // currPosX
    // The font colour is written as 0; the item ends with it.
    EXPECT_EQ(qFromLittleEndian<qint32>(d + item.size() - 4), 0);
}

TEST(TextBoxItem, RoundTripsAndKeepsTheNextItemInPlace)
{
    CImageTextBox a, blank, b, c;
    a.setShupai(true);
    a.setBackColor(coffrel::rgbColor(1, 2, 3));
    a.setRowSkip(3);
    a.setText(QStringLiteral("第一行\r\nline two"));
    a.setTitle(QStringLiteral("标题"));
    a.setFontsize(33);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(a.SaveFile(buf));
    ASSERT_TRUE(blank.SaveFile(buf));
    buf.seek(0);
    ASSERT_TRUE(b.loadFile(buf));
    EXPECT_EQ(b.record(), a.record());
    EXPECT_EQ(b.fontsize(), 33.0f);
    EXPECT_TRUE(b.srf());
    // The title surface is built only by setting the title.
    EXPECT_FALSE(b.titleSrf());
    // A box that held a text reads the empty item as empty.
    fill(&c, QStringLiteral("旧的"));
    ASSERT_TRUE(c.loadFile(buf));
    EXPECT_FALSE(c.ok());
    EXPECT_FALSE(c.srf());
    EXPECT_TRUE(buf.atEnd());
    EXPECT_EQ(itemOf(b), itemOf(a));
}

TEST(TextBoxItem, EmptyItemLoadedRemovesTheOldTextAndPoint)
{
    ucCanvasModel canvas;
    canvas.resize(200, 200);
    CImageTextBox shown, empty;
    shown.setControlPoints(canvas.controlPoints());
    fill(&shown, QStringLiteral("旧文字"));
    ASSERT_TRUE(canvas.controlPoints()->exists(shown.myKey()));
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    empty.SaveFile(buf);
    buf.seek(0);
    ASSERT_TRUE(shown.loadFile(buf));
    EXPECT_EQ(shown.text(), QString());
    EXPECT_FALSE(canvas.controlPoints()->exists(shown.myKey()));
}

TEST(TextBoxItem, LoadChecksAndTruncatedItems)
{
    for (auto [width, expected] : {std::pair{101, 6}, {-1, 6}, {100, 100}, {0, 0}}) {
        CImageTextBox a, b;
        a.setText(QStringLiteral("x"));
        a.setBorderWidth(width);
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        a.SaveFile(buf);
        buf.seek(0);
        ASSERT_TRUE(b.loadFile(buf));
        EXPECT_EQ(b.borderWidth(), expected) << width;
    }
    CImageTextBox a, b;
    a.setText(QStringLiteral("一段文字"));
    a.setCurrPosX(std::nan(""));
    QByteArray item = itemOf(a);
    {
        QBuffer buf(&item);
        buf.open(QIODevice::ReadOnly);
        ASSERT_TRUE(b.loadFile(buf));
        EXPECT_EQ(b.currPosX(), 0);  // a position that is no number is not taken
    }
    QByteArray cut = item.left(item.size() - 1);
    QBuffer buf(&cut);
    buf.open(QIODevice::ReadOnly);
    CImageTextBox c;
    EXPECT_FALSE(c.loadFile(buf));
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_FALSE(c.ok());
}

TEST(TextBoxProperties, ZoomRoundingAndClony)
{
    struct {
        double ratio;
        int times;
        float size;
    } zooms[] = {{2, 2, 80}, {10, 1, 100}, {0.1, 1, 6}, {1, 1, 20}};
    for (const auto& z : zooms) {
        CImageTextBox b;
        for (int i = 0; i < z.times; ++i)
            b.setRatio(z.ratio);
        EXPECT_FLOAT_EQ(b.fontsize(), z.size) << z.ratio;
    }
    CImageTextBox b;
    for (auto [in, out] : {std::pair{2.5, 2.0}, {3.5, 4.0}, {-0.5, 0.0}}) {
        b.setRowSkip(in);
        b.setColSkip(in);
        EXPECT_EQ(b.rowSkip(), out);
        EXPECT_EQ(b.colSkip(), out);
    }
    b.setText(QStringLiteral("复制"));
    b.setForeColor(0x123456);
    b.setIdNo(4);
    auto copy = b.clony();
    EXPECT_EQ(copy->record(), b.record());
    EXPECT_NE(copy->myKey(), b.myKey());
    EXPECT_EQ(copy->idNo(), 0);
    EXPECT_TRUE(copy->srf());
}

TEST(TextBoxControlPoint, FollowsTextPositionAndDrags)
{
    ucCanvasModel canvas;
    canvas.resize(300, 300);
    CImageTextBox b(3);
    b.setCurrPosX(40);
    b.setCurrPosY(50);
    b.setControlPoints(canvas.controlPoints());
    EXPECT_FALSE(canvas.controlPoints()->exists(b.myKey()));  // no text, no point
    b.setText(QStringLiteral("a"));
    b.setText(QStringLiteral("b"));
    ASSERT_EQ(canvas.controlPoints()->count(), 1);
    cControlPoint* p = canvas.controlPoints()->item(b.myKey());
    EXPECT_EQ(p->tag(), QStringLiteral("imageText;3"));
    EXPECT_EQ(QPointF(p->x(), p->y()), QPointF(40, 50));
    // A new look shows only on the next point.
    b.setCPColor(0x0000ff);
    EXPECT_NE(canvas.controlPoints()->item(b.myKey())->color(), 0x0000ff);
    b.setText(QString());
    EXPECT_EQ(canvas.controlPoints()->count(), 0);
    b.setText(QStringLiteral("c"));
    EXPECT_EQ(canvas.controlPoints()->item(b.myKey())->color(), 0x0000ff);

    // A listener that moves x to 100 puts the box there; a drag of another point leaves it.
    QObject::connect(&b, &CImageTextBox::cpPositionChanging, [](cControlPoint*, double& x, double&) { x = 100; });
    canvas.mousePress(1, 0, 40, 50);
    canvas.mouseMove(1, 0, 60, 70);
    canvas.mouseRelease(1, 0, 60, 70);
    EXPECT_EQ(b.currPosX(), 100);
    EXPECT_EQ(b.currPosY(), 70);
    cControlPoint* other = canvas.controlPoints()->add(QStringLiteral("other"), 200, 200, 0, 10, 1, true);
    canvas.controlPoints()->dragTo(other, 250, 250);
    EXPECT_EQ(b.currPosX(), 100);
}

TEST(TextBoxControlPoint, LastSecondAcrossMidnight)
{
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 50)));
    CImageTextBox b;
    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(0, 0, 5)));
    EXPECT_EQ(b.lastSecond(), 15);
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

TEST(TextBoxLayout, GapsAddUpInRowsAndColumns)
{
    // Changing a gap by d changes the box by d for every character or line it follows, and the two margins.
    struct Case {
        const char* text;
        bool vertical;
        bool rowGap;
        int steps;  // how many gaps of that kind the box's extent holds
    } cases[] = {
        {"中文字", false, true, 4},   // 3 characters + the right margin (the left one is the row's own start)
        {"Abc", false, true, 4},
        {"中文字", false, false, 3},  // one row: top margin, after the row, bottom margin
        {"中\r\n文\r\n字", false, false, 5},
        {"中文字", true, false, 4},   // one column of 3 characters + the bottom margin
        {"Abc", true, false, 4},
        {"中\r\n文", true, true, 4},  // two columns: left margin, after each, right margin
    };
    for (const Case& c : cases) {
        CImageTextBox a, b;
        a.setShupai(c.vertical);
        b.setShupai(c.vertical);
        if (c.rowGap)
            b.setRowSkip(a.rowSkip() + 5);
        else
            b.setColSkip(a.colSkip() + 5);
        a.setText(QString::fromUtf8(c.text));
        b.setText(QString::fromUtf8(c.text));
        a.reSetSrf();
        b.reSetSrf();
        ASSERT_TRUE(a.srf() && b.srf()) << c.text;
        const int d = c.rowGap ? b.srf()->width() - a.srf()->width() : b.srf()->height() - a.srf()->height();
        EXPECT_EQ(d, 5 * c.steps) << c.text << (c.vertical ? " vertical" : "");
    }
}

TEST(TextBoxLayout, HugeGapsAndFontSizesAreBroughtToTheirBounds)
{
    // Gaps of 10,900 and 6,500 and a 7,000-point font, set or read from an item, made surfaces of gigabytes.
    CImageTextBox set;
    set.setRowSkip(10900);
    set.setColSkip(-6500);
    set.setFontsize(7000);
    EXPECT_EQ(set.rowSkip(), 1000);
    EXPECT_EQ(set.colSkip(), -1000);
    EXPECT_EQ(set.fontsize(), 500.0f);

    CImageTextBox source;
    auto huge = std::make_shared<QFont>(*source.font());
    huge->setPointSizeF(7000);
    source.setFont(huge);
    source.setText(QStringLiteral("第一行文字\r\n第二行文字\r\n第三行"));
    QByteArray item = itemOf(source);
    qToLittleEndian<qint32>(10900, item.data() + 22);  // rowSkip
    qToLittleEndian<qint32>(6500, item.data() + 26);   // colSkip
    QBuffer buf(&item);
    buf.open(QIODevice::ReadOnly);
    CImageTextBox read;
    ASSERT_TRUE(read.loadFile(buf));
    EXPECT_EQ(read.rowSkip(), 1000);
    EXPECT_EQ(read.colSkip(), 1000);
    EXPECT_EQ(read.fontsize(), 500.0f);
    ASSERT_TRUE(read.srf());
    EXPECT_LE(qint64(read.srf()->width()) * read.srf()->height(), coffrel::kMaxSurfacePixels);

    // The shared font the caller made huge is drawn at the bound as well.
    fill(&source, QStringLiteral("字"));
    ASSERT_TRUE(source.srf());
    EXPECT_LT(source.srf()->height(), 1000);
}

TEST(TextBoxLayout, SpacesTrimmingBlankLinesAndTitle)
{
    CImageTextBox b;
    b.setRowSkip(0);
    const SurfacePtr ab = b.textToSrfRow(QStringLiteral("ab"));
    const SurfacePtr spaced = b.textToSrfRow(QStringLiteral("a b"));
    const SurfacePtr space = b.textToSrfRow(QStringLiteral("  "));
    const SurfacePtr zhong = b.textToSrfRow(QStringLiteral("中"));
    const SurfacePtr none = b.textToSrfRow(QString());
    // A row's space advances half its width (two spaces one whole one); a column's its full height.
    EXPECT_NEAR(spaced->width() - ab->width(), space->width() / 2.0, 1.0);
    EXPECT_EQ(none->width(), zhong->width());
    EXPECT_EQ(none->height(), zhong->height());

    // " x " is trimmed; a blank line between two rows is a row the size of "中".
    CImageTextBox one, padded, three;
    one.setText(QStringLiteral("x"));
    padded.setText(QStringLiteral("  x  "));
    three.setText(QStringLiteral("A\r\n\r\nB"));
    one.reSetSrf();
    padded.reSetSrf();
    three.reSetSrf();
    EXPECT_EQ(padded.srf()->width(), one.srf()->width());
    CImageTextBox rows;
    rows.setText(QStringLiteral("A\r\nB"));
    rows.reSetSrf();
    EXPECT_EQ(three.srf()->height() - rows.srf()->height(), b.textToSrfRow(QString())->height() + 2);

    EXPECT_EQ(one.width(), one.srf()->width() + 8);
    one.setTitle(QStringLiteral("标题"));
    ASSERT_TRUE(one.titleSrf());
    EXPECT_EQ(one.height(), one.srf()->height() + 8 + one.titleSrf()->height());
    one.setTitle(QString());
    EXPECT_FALSE(one.titleSrf());
}

// ---------------------------------------------------------------------------------------------------------------
// Painting

TEST(TextBoxPaint, MatchesTheFrameBackgroundAndTextItDescribes)
{
    // The expected picture: the rounded frame and background drawn by bare cairo, the text surface put in the
    // middle; the box's paint must give the same within a tolerance (antialiasing of the frame's curves).
    CImageTextBox b;
    fill(&b, QStringLiteral("文字 Text\r\n第二行"), 160, 90);
    b.setBackColor(coffrel::rgbColor(0, 0, 255));
    b.setAlpha(0.5);
    b.setBorderWidth(6);
    const SurfacePtr got = cCairoSurface::create(320, 180);
    b.draw(got->createContext(), 0.7);  // not rotated: the angle passed is not used

    const SurfacePtr want = cCairoSurface::create(320, 180);
    cairo_t* cr = cairo_create(want->surface());
    const double w = b.srf()->width(), h = b.srf()->height(), bw = 6;
    cairo_translate(cr, 160, 90);
    const double x = -w / 2 - bw, y = -h / 2 - bw, W = w + 2 * bw, H = h + 2 * bw, r = 6;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + W - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + W - r, y + H - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + H - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_line_width(cr, bw);
    cairo_set_source_rgba(cr, 80 / 255.0, 100 / 255.0, 150 / 255.0, 0.8);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_fill(cr);
    // An upright box puts its text on whole pixels.
    cairo_set_source_surface(cr, b.srf()->surface(), std::nearbyint(160 - w / 2) - 160, std::nearbyint(90 - h / 2) - 90);
    cairo_paint(cr);
    cairo_destroy(cr);

    got->flush();
    want->flush();
    double sum = 0;
    int worst = 0;
    for (int yy = 0; yy < 180; ++yy)
        for (int xx = 0; xx < 320; ++xx)
            for (int k = 0; k < 4; ++k) {
                const int d = std::abs(int((got->pixel(xx, yy) >> (8 * k)) & 255) -
                                       int((want->pixel(xx, yy) >> (8 * k)) & 255));
                sum += d;
                worst = std::max(worst, d);
            }
    EXPECT_LT(sum / (320.0 * 180 * 4), 0.5);
    EXPECT_LE(worst, 64);
    // The text is there in its colour, the background around it.
    bool magenta = false;
    for (int yy = 0; yy < 180 && !magenta; ++yy)
        for (int xx = 0; xx < 320 && !magenta; ++xx) {
            const uint32_t p = got->pixel(xx, yy);
            magenta = red(p) > 200 && green(p) < 60 && blue(p) > 200;
        }
    EXPECT_TRUE(magenta);
    EXPECT_GT(blue(got->pixel(160 - int(w / 2) - 2, 90)), 200);
}

TEST(TextBoxPaint, ACallerContextComesBackAsItWas)
{
    // A box whose text surface could not be made paints nothing, and leaves the context as it found it.
    CImageTextBox b;
    b.setText(QStringLiteral("没有表面"));  // text set, surface never rendered
    ASSERT_FALSE(b.srf());
    const SurfacePtr s = cCairoSurface::create(50, 50);
    ContextPtr cc = s->createContext();
    cc->setLineWidth(1.25);
    b.draw(cc, 0);
    EXPECT_EQ(cc->lineWidth(), 1.25);
    EXPECT_EQ(cc->matrix().x0(), 0);
    // Every save was restored: one restore more is refused.
    cairo_restore(cc->cr());
    EXPECT_EQ(cairo_status(cc->cr()), CAIRO_STATUS_INVALID_RESTORE);
}

TEST(TextBoxPaint, ArtTextStaysInsideItsSurfaceInItsColour)
{
    CImageTextBox b;
    b.setText(QStringLiteral("艺术字 Art"));
    b.setForeColor(coffrel::rgbColor(0, 200, 0));
    b.artDraw(0);
    const SurfacePtr s = b.srf();
    ASSERT_TRUE(s);
    s->flush();
    int inked = 0, nearEdge = 0;
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width(); ++x) {
            const uint32_t p = s->pixel(x, y);
            if (alpha(p) > 128) {
                ++inked;
                EXPECT_GT(green(p), 150);
                if (y == 0 || y == s->height() - 1)
                    ++nearEdge;
            }
        }
    EXPECT_GT(inked, 200);
    EXPECT_EQ(nearEdge, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// The composition object's ten boxes

struct TenBoxes : ::testing::Test {
    Rig rig{400, 300};
    void SetUp() override
    {
        coffrel::installPictureLayers(rig.engine);
        rig.showUpright(surfaceOf(halves(200, 100)));
    }
    CImageTextBox* box(int n) { return boxN(rig.engine, n); }
    cControlPoints* points() { return rig.canvas.controlPoints(); }
};

TEST_F(TenBoxes, ToTopAndToBottomSwapPlacesNumbersAndTags)
{
    struct Case {
        bool top;
        int id;
        std::array<int, 10> order;  // which original box stands at each place afterwards
    } cases[] = {
        {true, 3, {1, 2, 10, 4, 5, 6, 7, 8, 9, 3}},
        {true, 9, {1, 2, 3, 4, 5, 6, 7, 8, 10, 9}},
        {true, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {true, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {true, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {false, 5, {5, 2, 3, 4, 1, 6, 7, 8, 9, 10}},
        {false, 10, {10, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
        {false, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {false, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        Rig r(400, 300);
        coffrel::installPictureLayers(r.engine);
        std::array<CImageTextBox*, 10> was{};
        for (int n = 1; n <= 10; ++n) {
            was[size_t(n - 1)] = boxN(r.engine, n);
            fill(boxN(r.engine, n), QString::number(n), 20.0 * n, 50);
        }
        if (c.top)
            r.engine.cimageText_toTop(c.id);
        else
            r.engine.cimageText_toBottom(c.id);
        for (int place = 1; place <= 10; ++place) {
            CImageTextBox* b = boxN(r.engine, place);
            EXPECT_EQ(b, was[size_t(c.order[size_t(place - 1)] - 1)]) << c.id << " place " << place;
            EXPECT_EQ(b->idNo(), place);
            // The point the user clicks names the box at that place.
            EXPECT_EQ(tagOf(r.canvas.controlPoints(), b), QStringLiteral("imageText;%1").arg(place));
        }
    }
}

TEST_F(TenBoxes, NewCurrentAndRemove)
{
    EXPECT_EQ(rig.engine.newITBoxID(), 1);
    fill(box(1), QStringLiteral("一"));
    fill(box(2), QStringLiteral("二"));
    EXPECT_EQ(rig.engine.newITBoxID(), 3);
    for (int n = 3; n <= 10; ++n)
        fill(box(n), QStringLiteral("满"));
    EXPECT_EQ(rig.engine.newITBoxID(), 1);
    EXPECT_TRUE(box(1)->ok());
    for (auto [set, got] : {std::pair{11, 1}, {10, 10}, {0, 0}}) {
        rig.engine.setCurrImageTextBoxID(set);
        EXPECT_EQ(rig.engine.currImageTextBoxID(), got);
    }
    EXPECT_EQ(rig.engine.currImageTextBox(), nullptr);  // 0 names no box
    EXPECT_EQ(rig.engine.imageTextBoxN(11), nullptr);

    box(1)->setForeColor(0x42);
    const QString key = box(1)->myKey();
    rig.engine.removeITBox(1);
    EXPECT_FALSE(box(1)->ok());
    EXPECT_FALSE(points()->exists(key));
    EXPECT_EQ(box(1)->foreColor(), 0x42);
    EXPECT_EQ(rig.engine.currImageTextBoxID(), 2);
}

TEST_F(TenBoxes, TheBlockRoundTripsAndReportsFailingBoxes)
{
    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    ASSERT_TRUE(rig.engine.saveImageTextParamFile(empty));
    EXPECT_EQ(empty.data().size(), 5520);

    fill(box(2), QStringLiteral("第二个"), 120, 80);
    fill(box(7), QStringLiteral("seven"), 300, 200);
    const QString file = coffrel::test::freshDir(QStringLiteral("tb")) + QStringLiteral("boxes.dat");
    ASSERT_TRUE(rig.engine.saveImageTextParamFile(file));

    Rig other(400, 300);
    coffrel::installPictureLayers(other.engine);
    ASSERT_TRUE(other.engine.loadImageTextParamFile(file));
    EXPECT_EQ(boxN(other.engine, 2)->text(), QStringLiteral("第二个"));
    cControlPoint* p = other.canvas.controlPoints()->item(boxN(other.engine, 7)->myKey());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tag(), QStringLiteral("imageText;7"));
    EXPECT_EQ(QPointF(p->x(), p->y()), QPointF(300, 200));
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    other.engine.saveImageTextParamFile(again);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(again.data(), f.readAll());

    // One box that cannot be written: the others still are, and the answer says so.
    auto failing = std::make_unique<FakeTextBox>();
    failing->failSave = true;
    rig.engine.setTextBox(4, std::move(failing));
    QStringList msgs;
    QObject::connect(&rig.engine, &cImageResizer::showMsg, [&](const QString& m) { msgs << m; });
    QBuffer part;
    part.open(QIODevice::WriteOnly);
    EXPECT_FALSE(rig.engine.saveImageTextParamFile(part));
    EXPECT_EQ(part.data().size(), 9 * 552 + 6 + 5);  // box 4 left out, the texts in code page 936
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("saveImageTextParamFile出错：")));

    // A block cut short is refused.
    QByteArray cut = f.readAll();
    f.seek(0);
    cut = f.readAll().left(1000);
    QBuffer cutBuf(&cut);
    cutBuf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(other.engine.loadImageTextParamFile(cutBuf));
}

TEST_F(TenBoxes, ParameterFileSetsLiveInTheProgramFolder)
{
    fill(box(1), QStringLiteral("第一"));
    fill(box(10), QStringLiteral("第十"));
    ASSERT_TRUE(rig.engine.saveImageTextParam(2));
    for (int n = 11; n <= 20; ++n)
        EXPECT_TRUE(QFile::exists(appFolder + QStringLiteral("Coffrelitb%1.cfg").arg(n))) << n;
    EXPECT_FALSE(QFile::exists(appFolder + QStringLiteral("Coffrelitb10.cfg")));
    QFile f11(appFolder + QStringLiteral("Coffrelitb11.cfg"));
    f11.open(QIODevice::ReadOnly);
    EXPECT_EQ(f11.size(), 552 + 4);  // box 1 alone: "第一" takes 4 bytes
    Rig other(400, 300);
    coffrel::installPictureLayers(other.engine);
    ASSERT_TRUE(other.engine.loadImageTextParam(2));
    EXPECT_EQ(boxN(other.engine, 10)->text(), QStringLiteral("第十"));
    // The set load makes no control points.
    EXPECT_FALSE(other.canvas.controlPoints()->exists(boxN(other.engine, 10)->myKey()));
    // A set that was never written is reported.
    EXPECT_FALSE(other.engine.loadImageTextParam(5));
}

TEST_F(TenBoxes, DrawnInNumberOrderOnTheTextLayer)
{
    fill(box(1), QStringLiteral("下"), 200, 150);
    fill(box(2), QStringLiteral("上"), 200, 150);
    box(1)->setBackColor(coffrel::rgbColor(255, 0, 0));
    box(2)->setBackColor(coffrel::rgbColor(0, 0, 255));
    box(1)->setAlpha(1);
    box(2)->setAlpha(1);
    rig.engine.refresh(false);
    const SurfacePtr shown = rig.canvas.composedSurface();
    // Near the box edge, inside the background and outside the glyphs: box 2 covers box 1.
    const int x = 200 - box(2)->srf()->width() / 2 + 1;
    EXPECT_GT(blue(px(shown, x, 150)), 200);
    EXPECT_LT(red(px(shown, x, 150)), 60);

    const SurfacePtr s = cCairoSurface::create(200, 60);
    rig.engine.drawString(s->createContext(), QStringLiteral("字符串"), 5, 5, coffrel::rgbColor(255, 0, 0), true, 20);
    int reds = 0;
    for (int y = 0; y < 60; ++y)
        for (int xx = 0; xx < 200; ++xx)
            reds += red(px(s, xx, y)) > 200 && alpha(px(s, xx, y)) > 200;
    EXPECT_GT(reds, 30);
}
