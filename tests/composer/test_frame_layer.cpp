// The frame layer: its record (bytes, round trips, refused records, load rules), the spline text, the geometry
// of every frame style read back from a recording context, the frame-picture window, curve frames and the
// shadow, and every style on a tiny and a large picture.
#include <QFile>
#include <QtEndian>

#include "ComposerFixture.h"
#include "TestClock.h"
#include "common/Random.h"
#include "composer/CExtPicSrf.h"
#include "common/Provided.h"
#include "composer/RecordIO.h"
#include "drawing/DrawingWindows.h"
#include "drawing/BackSetup.h"

using namespace composertest;
using coffrel::FrameRecording;

namespace {
using Args = std::vector<double>;

QByteArray recordOf(const CExtPicSrf& l)
{
    return coffrel::frameLayerParamsToBytes(l.params());
}

QByteArray fileBytes(const QString& f)
{
    QFile in(f);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool loadRecord(CExtPicSrf& l, const QByteArray& rec)
{
    QBuffer b;
    b.setData(rec);
    b.open(QIODevice::ReadOnly);
    return l.loadFile(b);
}

// One tile for the skin-library styles: 8 x 8 green.
QByteArray tileBytes()
{
    QImage t(8, 8, QImage::Format_ARGB32);
    t.fill(QColor(0, 200, 0));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    t.save(&buf, "PNG");
    return b;
}

FakeSkinLibrary* skinWithTile()
{
    static const QByteArray bytes = tileBytes();
    return new FakeSkinLibrary([](qint32, QByteArray& b, QString& f) {
        b = bytes;
        f = QStringLiteral("png");
        return true;
    });
}

// A frame layer of the given style (its parameter set first, as the menus do).
std::unique_ptr<CExtPicSrf> frameOf(qint32 style, int bw = 25)
{
    auto l = std::make_unique<CExtPicSrf>();
    l->setIsBorder(true);
    l->setBorderWidth(bw);
    if (style == 4 || style == 9 || style == 10)
        l->setPicSrc(FrameSource(qint32(0x3366CC)));
    else if (style >= 12 && style <= 15)
        l->setPicSrc(FrameSource(QVector<qint32>{0xFF, 0xFF00, 0xFF0000}));
    else if (style == 5)
        l->setPicSrc(FrameSource(qint32(7)));
    l->setStyle(style);
    return l;
}
}  // namespace

TEST(FrameLayerRecord, BytesOfAFreshLayerAndRoundTrips)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("frame"));
    CExtPicSrf a;
    const QString f = dir + QStringLiteral("a.cfg");
    // An existing longer file is replaced whole, not written over at its start.
    {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(5000, 'x'));
    }
    ASSERT_TRUE(a.SaveFile(f));
    const QByteArray saved = fileBytes(f);
    EXPECT_EQ(saved.size(), 637);
    EXPECT_TRUE(saved.startsWith(QByteArray("\xC3\xFF\xE5\xD6", 4)));
    EXPECT_EQ(CExtPicSrf::defaultSpline.toUtf8().size(), 107);
    EXPECT_EQ(coffrel::frameLayerBaseSize + 107, saved.size() - 4);

    // Into an open file: no magic, the record alone; every parameter kind comes back byte for byte.
    struct Case {
        const char* what;
        FrameSource src;
    };
    const Case cases[] = {
        {"text", FrameSource(QStringLiteral("相框/a.jpg"))},
        {"number", FrameSource(qint32(0x123456))},
        {"colours", FrameSource(QVector<qint32>{1, 2, 3})},
        {"bytes", FrameSource(PictureSource(QByteArray("\x89PNG-ish", 8)))},
        {"nothing", FrameSource()},
    };
    for (const Case& c : cases) {
        CExtPicSrf l;
        l.setPicSrc(c.src);
        l.setPicFile(QStringLiteral("框.png"));
        l.setSplineStr(QStringLiteral("1.00 2.00 3.00 4.00"));
        l.setBorderWidth(12);
        l.setShadowIt(1);
        QBuffer file;
        file.open(QIODevice::ReadWrite);
        ASSERT_TRUE(l.SaveFile(file)) << c.what;
        file.write("TAIL");
        CExtPicSrf m;
        file.seek(0);
        ASSERT_TRUE(m.loadFile(file)) << c.what;
        EXPECT_EQ(file.read(4), QByteArray("TAIL")) << c.what;
        EXPECT_EQ(recordOf(m), recordOf(l)) << c.what;
        EXPECT_EQ(m.picSrc(), l.picSrc()) << c.what;
    }
}

TEST(FrameLayerRecord, RefusedRecordsLeaveTheLayerAlone)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("refused"));
    CExtPicSrf l;
    l.setBorderWidth(7);
    QStringList msgs;
    QObject::connect(&l, &CExtPicSrf::showMsg, [&](const QString& m) { msgs << m; });
    const QByteArray before = recordOf(l);

    // Wrong magic, too short, missing.
    const QString bad = dir + QStringLiteral("bad.cfg"), shortFile = dir + QStringLiteral("short.cfg");
    {
        QFile o(bad);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(QByteArray(600, '\1'));
        QFile s(shortFile);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("\xC3\xFF", 2);
    }
    for (const QString& f : {bad, shortFile, dir + QStringLiteral("none.cfg")}) {
        msgs.clear();
        EXPECT_FALSE(l.loadFile(f)) << f.toStdString();
        ASSERT_EQ(msgs.size(), 1);
        EXPECT_EQ(msgs[0], QStringLiteral("文件格式不正确。"));
    }

    // Cut short anywhere.
    CExtPicSrf other;
    other.setPicSrc(FrameSource(QVector<qint32>{4, 5, 6}));
    const QByteArray good = recordOf(other);
    for (int cut : {0, 1, 50, 80, 90, int(good.size()) - 1}) {
        QBuffer b;
        b.setData(good.left(cut));
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(l.loadFile(b)) << cut;
        EXPECT_EQ(b.pos(), 0) << cut;
        EXPECT_EQ(recordOf(l), before) << cut;
    }
    ASSERT_FALSE(msgs.isEmpty());
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("装载参数出错：")));

    // An array whose counts do not fit the bytes there are, or with two dimensions, is refused without reading.
    const int tag = 78;
    ASSERT_EQ(qFromLittleEndian<qint16>(good.constData() + tag), 0x2003);
    QByteArray huge = good;
    qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + tag + 4);
    EXPECT_FALSE(loadRecord(l, huge));
    QByteArray negative = good;
    qToLittleEndian<qint32>(-3, negative.data() + tag + 4);
    EXPECT_FALSE(loadRecord(l, negative));
    QByteArray twoDims = good;
    qToLittleEndian<qint16>(2, twoDims.data() + tag + 2);
    EXPECT_FALSE(loadRecord(l, twoDims));
    QByteArray unknownTag = good;
    qToLittleEndian<qint16>(0x4444, unknownTag.data() + tag);
    EXPECT_FALSE(loadRecord(l, unknownTag));
    EXPECT_EQ(recordOf(l), before);
    EXPECT_TRUE(loadRecord(l, good));
}

TEST(FrameLayerRecord, LoadRules)
{
    struct Case {
        const char* what;
        std::function<void(FrameLayerParams&)> set;
        std::function<double(const CExtPicSrf&)> get;
        double want;
    };
    const Case cases[] = {
        {"width 9", [](auto& p) { p.width = 9; }, [](auto& l) { return l.width(); }, 1000},
        {"width 10", [](auto& p) { p.width = 10; }, [](auto& l) { return l.width(); }, 10},
        {"width 10000", [](auto& p) { p.width = 10000; }, [](auto& l) { return l.width(); }, 10000},
        {"height 10001", [](auto& p) { p.height = 10001; }, [](auto& l) { return l.height(); }, 1000},
        {"Alpha 0", [](auto& p) { p.Alpha = 0; }, [](auto& l) { return l.Alpha(); }, 1},
        {"Alpha 1.5", [](auto& p) { p.Alpha = 1.5; }, [](auto& l) { return l.Alpha(); }, 1},
        {"Alpha NaN", [](auto& p) { p.Alpha = NAN; }, [](auto& l) { return l.Alpha(); }, 1},
        {"Alpha 0.5", [](auto& p) { p.Alpha = 0.5; }, [](auto& l) { return l.Alpha(); }, 0.5},
        {"ratio 0", [](auto& p) { p.ratio = 0; }, [](auto& l) { return l.ratio(); }, 1},
        {"ratio 12", [](auto& p) { p.ratio = 12; }, [](auto& l) { return l.ratio(); }, 1},
        {"ratio 10", [](auto& p) { p.ratio = 10; }, [](auto& l) { return l.ratio(); }, 10},
        // The default threshold comes back as saved; other low ones are raised.
        {"borderMColor 240", [](auto& p) { p.borderMColor = 240; }, [](auto& l) { return l.borderMColor(); }, 240},
        {"borderMColor 241", [](auto& p) { p.borderMColor = 241; }, [](auto& l) { return l.borderMColor(); }, 245},
        {"borderMColor 100", [](auto& p) { p.borderMColor = 100; }, [](auto& l) { return l.borderMColor(); }, 245},
        {"borderMColor 250", [](auto& p) { p.borderMColor = 250; }, [](auto& l) { return l.borderMColor(); }, 250},
        {"borderWidth huge", [](auto& p) { p.borderWidth = 1 << 30; }, [](auto& l) { return l.borderWidth(); }, 25},
        {"spline empty", [](auto& p) { p.splineStr.clear(); },
         [](auto& l) { return double(l.splineStr() == CExtPicSrf::defaultSpline); }, 1},
    };
    for (const Case& c : cases) {
        FrameLayerParams p;
        p.style = 3;
        p.splineStr = QStringLiteral("1 2 3 4");
        c.set(p);
        CExtPicSrf l;
        ASSERT_TRUE(loadRecord(l, coffrel::frameLayerParamsToBytes(p))) << c.what;
        EXPECT_DOUBLE_EQ(c.get(l), c.want) << c.what;
    }
    // A reset layer saved and loaded keeps its default threshold.
    CExtPicSrf a, b;
    ASSERT_TRUE(loadRecord(b, recordOf(a)));
    EXPECT_EQ(b.borderMColor(), 240);
    EXPECT_EQ(recordOf(b), recordOf(a));
}

TEST(FrameLayerProperties, WritesAndTheirEffects)
{
    CExtPicSrf l;
    l.setBorderMColor(240);
    EXPECT_EQ(l.borderMColor(), 240);
    l.setBorderMColor(200);
    EXPECT_EQ(l.borderMColor(), 240);
    l.setBorderMColor(241);
    EXPECT_EQ(l.borderMColor(), 241);

    l.setCurveMode(3);
    EXPECT_EQ(l.style(), 11);
    EXPECT_EQ(l.curveMode(), 3);
    l.setCurveMode(40000);
    EXPECT_EQ(l.curveMode(), 3);
    l.setBorderFillType(70000);
    EXPECT_EQ(l.borderFillType(), 0);

    // Colour re-renders only in style 4: a parameter set first, then the style.
    l.setPicSrc(FrameSource(QVector<qint32>{1, 2, 3}));
    l.setStyle(12);
    const SurfacePtr gradient = l.currSrf();
    l.setColor(0x00FF00);
    EXPECT_EQ(l.currSrf(), gradient);
    l.setPicSrc(FrameSource(qint32(0x0000FF)));
    l.setStyle(4);
    EXPECT_EQ(l.color(), 0x0000FF);
    EXPECT_EQ(px(l.currSrf(), 5, 5), 0xFFFF0000u);
    // In style 4 the rendering takes the colour from the parameter again.
    l.setColor(0x00FF00);
    EXPECT_EQ(l.color(), 0x0000FF);
    l.setPicSrc(FrameSource(qint32(0x00FF00)));
    l.setColor(0);
    EXPECT_EQ(px(l.currSrf(), 5, 5), 0xFF00FF00u);

    // A reset keeps the role, curve mode, fill type and shadow, and draws new random colours.
    l.setIsBorder(true);
    l.setBorderFillType(2);
    l.setShadowIt(1);
    const auto colours = l.gradientColor();
    l.resetMPMToZero();
    EXPECT_TRUE(l.isBorder());
    EXPECT_EQ(l.curveMode(), 3);
    EXPECT_EQ(l.borderFillType(), 2);
    EXPECT_EQ(l.shadowIt(), 1);
    EXPECT_EQ(l.style(), 17);
    EXPECT_NE(l.gradientColor(), colours);

    // An empty spline text is stored as it is.
    l.setSplineStr(QString());
    EXPECT_TRUE(l.splineStr().isEmpty());
}

// A reset leaves its random gradient to be drawn when the background is first asked for (or drawn ahead): the
// colours are drawn at the reset (the random source moves on as before), the pixels come from them at the size
// of the reset, what is set meanwhile notwithstanding.
TEST(FrameLayerParams, ResetGradientDrawnWhenFirstAskedFor)
{
    coffrel::Random seeded(77u);
    coffrel::setAppRandom(&seeded);
    CExtPicSrf l;
    const QVector<qint32> drawn = l.gradientColor();
    const SurfacePtr want = l.gradientSrfRect(1000, 1000, 3, false, false);
    // The bytes of one plain fill of the gradient over nothing (the layer fills it in bands).
    const auto plainOf = [](const QVector<qint32>& c) {
        const SurfacePtr s = cCairoSurface::create(1000, 1000);
        cCairo f;
        PatternPtr p = f.createLinearPattern(0, 0, 2, 1000);
        p->addColorStop(0, c[0], 1);
        p->addColorStop(0.5, c[1], 0.98);
        p->addColorStop(1, c[2], 1);
        p->setFilter(2);
        ContextPtr cc = s->createContext();
        cc->rectangle(0, 0, 1000, 1000);
        cc->fill(false, p);
        s->flush();
        return s->image().copy();  // the surface goes with this call; its image() is over its memory
    };
    ASSERT_TRUE(want);
    EXPECT_EQ(want->image(), plainOf(drawn));
    const double next = coffrel::appRandom().next();
    l.setGradientColor({0x102030, 0x405060, 0x708090});
    const SurfacePtr got = l.currSrf();
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->width(), 1000);
    ASSERT_EQ(got->height(), 1000);
    EXPECT_EQ(got->image(), want->image());
    EXPECT_EQ(l.currSrf(), got);  // drawn once

    // The same seed gives the same colours and the same draw after them.
    coffrel::Random again(77u);
    coffrel::setAppRandom(&again);
    CExtPicSrf m;
    EXPECT_EQ(m.gradientColor(), drawn);
    EXPECT_EQ(coffrel::appRandom().next(), next);
    // A background set before it was asked for replaces the gradient left to draw, and the one being drawn ahead.
    EXPECT_TRUE(m.hasSrf());
    m.drawAhead();
    const SurfacePtr mine = m.colorSrf(0x00FF00);
    m.setCurrSrf(mine);
    EXPECT_EQ(m.currSrf(), mine);

    // Drawn ahead on the pool's threads, it has the same pixels.
    coffrel::Random third(77u);
    coffrel::setAppRandom(&third);
    CExtPicSrf n;
    n.drawAhead();
    const SurfacePtr ahead = n.currSrf();
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->image(), want->image());
    EXPECT_EQ(n.currSrf(), ahead);

    // Drawn anew over the gradient let go (a page turn), every pixel is the new gradient's; one still held is
    // left as it was.
    const QImage first = ahead->image().copy();
    const uint8_t* const firstBytes = ahead->data();
    const auto drawnAnew = [&n] {
        n.renderAnew();
        n.drawAhead();
        return n.currSrf();
    };
    const SurfacePtr second = drawnAnew();
    ASSERT_TRUE(second);
    EXPECT_NE(second->data(), firstBytes);
    EXPECT_EQ(ahead->image(), first);
    EXPECT_EQ(second->image(), plainOf(n.gradientColor()));
    const QImage secondImage = second->image().copy();
    const QVector<qint32> secondColours = n.gradientColor();
    SurfacePtr last = second;
    for (int turn = 0; turn < 3; ++turn) {
        last.reset();
        last = drawnAnew();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->image(), plainOf(n.gradientColor())) << turn;
    }
    EXPECT_NE(n.gradientColor(), secondColours);
    EXPECT_EQ(second->image(), secondImage);  // still held by the test: never drawn over
    coffrel::setAppRandom(nullptr);
}

TEST(FrameLayerSpline, DefaultAndBlankRuns)
{
    CExtPicSrf l;
    l.setSplineStr(CExtPicSrf::defaultSpline);
    const auto& p = l.splinePts();
    ASSERT_EQ(p.size(), 18u);  // eight points and the first again
    EXPECT_NEAR(l.splineW(), 604, 1e-9);
    EXPECT_NEAR(l.splineH(), 553.08, 1e-9);
    EXPECT_NEAR(p[0], -301.5, 1e-9);
    EXPECT_NEAR(p[1], 146.27, 1e-9);
    EXPECT_EQ(p[16], p[0]);
    EXPECT_EQ(p[17], p[1]);

    l.setSplineStr(QStringLiteral("1  2   3 4"));
    EXPECT_EQ(l.splinePts().size(), 6u);
    // The largest x starts at 0: all-negative x values give a box from the smallest x to 0.
    l.setSplineStr(QStringLiteral("-10 0 -20 5"));
    EXPECT_NEAR(l.splineW(), 21, 1e-9);
}

TEST(FrameGeometry, BandInnerLineAndPictureOfEveryStyle)
{
    std::unique_ptr<FakeSkinLibrary> skin(skinWithTile());
    const SurfacePtr pic = surfaceOf(halves(200, 200));
    // w = h = 500, bw = 25: the band at (12.5, 12.5) of 475 x 475 with radius 6.25, the inner line at (26, 26) of
    // 448 x 448, the picture into (27, 27, 446, 446).
    const Args bandRect{12.5, 12.5, 475, 475, 6.25}, inner{26, 26, 448, 448}, inPic{27, 27, 446, 446, 1};
    struct Case {
        qint32 style;
        bool band;
        double innerAlpha;  // -1: no inner line
        Args picture;       // empty: no picture
    };
    const Case cases[] = {
        {3, false, -1, {0, 0, 500, 500, 1}},  {4, true, 0.95, inPic},  {5, true, 0.9, inPic},
        {7, true, 0.9, inPic},                {8, true, 0.88, inPic},  {9, true, 0.96, inPic},
        {10, true, 0.96, inPic},              {12, false, 0.96, inPic}, {13, false, 0.96, inPic},
        {14, false, 0.96, inPic},             {15, true, 0.96, inPic}, {16, true, 0.96, inPic},
        {17, false, 0.96, inPic},             {18, true, 0.9, inPic},  {19, false, 0.96, inPic},
        {20, false, 0.96, inPic},             {22, true, 0.95, inPic}, {23, false, -1, {}},
        {0, false, -1, {0, 0, 500, 500, 1}},  {99, false, -1, {0, 0, 500, 500, 1}},
    };
    for (const Case& c : cases) {
        auto l = frameOf(c.style);
        FrameRecording rec;
        l->setRecording(&rec);
        int used = -1;
        const SurfacePtr out = l->getBorderSrf(pic, 500, 500, 0, false, &used);
        ASSERT_TRUE(out) << c.style;
        EXPECT_EQ(used, 25) << c.style;
        EXPECT_EQ(out->width(), 500) << c.style;
        const auto bands = rec.all(QStringLiteral("roundedRect"));
        EXPECT_EQ(bands.size(), c.band ? 1u : 0u) << c.style;
        if (c.band && !bands.empty()) {
            EXPECT_EQ(bands[0], bandRect) << c.style;
        }
        const auto rects = rec.all(QStringLiteral("rectangle"));
        const bool hasInner = std::find(rects.begin(), rects.end(), inner) != rects.end();
        EXPECT_EQ(hasInner, c.innerAlpha >= 0) << c.style;
        if (c.innerAlpha >= 0) {
            const auto colours = rec.all(QStringLiteral("color"));
            ASSERT_FALSE(colours.empty()) << c.style;
            EXPECT_EQ(colours.back()[0], 0) << c.style;  // black
            EXPECT_DOUBLE_EQ(colours.back()[1], c.innerAlpha) << c.style;
        }
        const auto pics = rec.all(QStringLiteral("picture"));
        const bool shown = !pics.empty() && pics.back() == c.picture;
        EXPECT_EQ(shown, !c.picture.empty()) << c.style;
        l->setRecording(nullptr);
    }
}

TEST(FrameGeometry, GradientStripsAndNoFrame)
{
    // Style 12: the right strip at (w - bw, 0) first, then the three turned about their edges' centres.
    auto l = frameOf(12, 20);
    FrameRecording rec;
    l->setRecording(&rec);
    ASSERT_TRUE(l->getBorderSrf(surfaceOf(halves(50, 50)), 300, 200, 0, false));
    const auto pics = rec.all(QStringLiteral("picture"));
    ASSERT_GE(pics.size(), 4u);
    EXPECT_EQ((Args{pics[0][0], pics[0][1]}), (Args{280, 0}));
    const auto turns = rec.all(QStringLiteral("translate"));
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0], (Args{10, 100}));
    EXPECT_EQ(turns[1], (Args{150, 10}));
    EXPECT_EQ(turns[2], (Args{150, 190}));

    // Frame width 0 and borderWidth 0: the picture is fitted into the whole surface, whatever the style.
    auto none = frameOf(4, 0);
    FrameRecording r2;
    none->setRecording(&r2);
    ASSERT_TRUE(none->getBorderSrf(surfaceOf(halves(50, 50)), 300, 200, 0, false));
    EXPECT_EQ(r2.all(QStringLiteral("roundedRect")).size(), 0u);
    EXPECT_EQ(r2.all(QStringLiteral("picture")), (std::vector<Args>{{0, 0, 300, 200, 1}}));
}

TEST(FrameGeometry, ShadowStrips)
{
    auto l = frameOf(3);
    l->setShadowIt(1);
    FrameRecording rec;
    l->setRecording(&rec);
    const SurfacePtr out = l->getBorderSrf(surfaceOf(halves(30, 20)), 300, 200, 0, false);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 306);
    EXPECT_EQ(out->height(), 204);
    EXPECT_EQ(l->currBorderSrf()->width(), 300);  // the frame is kept without its shadow
    const auto rects = rec.all(QStringLiteral("rectangle"));
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Args{300, 8, 6, 196}));
    EXPECT_EQ(rects[1], (Args{12, 200, 294, 4}));
    EXPECT_EQ(px(out, 303, 100), 0xFF1E1E1Eu);
    EXPECT_EQ(alpha(px(out, 303, 2)), 0);
}

TEST(FrameGeometry, FramePictureWindow)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("framepic"));
    // A dark frame picture 400 x 300 with a light window over columns 100-299 and rows 50-249.
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(QColor(40, 40, 40));
    QPainter(&img).fillRect(100, 50, 200, 200, QColor(250, 250, 250));
    const QString bmp = dir + QStringLiteral("frame.bmp"), png = dir + QStringLiteral("frame.PNG");
    ASSERT_TRUE(img.save(bmp, "BMP"));
    ASSERT_TRUE(img.save(png, "PNG"));

    struct Case {
        QString file;
        std::array<float, 4> ratio;
        Args grey, picture;
    };
    const Case cases[] = {
        // left 99 and right 300 are the dark pixels that bound the window.
        {bmp, {0.2475f, 49 / 300.0f, 0.75f, 250 / 300.0f}, {100, 50, 200, 200}, {101, 51, 198, 198, 1}},
        // A png (any case) is all window.
        {png, {0, 0, 1, 1}, {1, 1, 399, 299}, {2, 2, 397, 297, 1}},
    };
    for (const Case& c : cases) {
        auto l = frameOf(3);
        l->setPicSrc(FrameSource(c.file));
        l->setStyle(6);
        EXPECT_EQ(l->PicFile(), c.file);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(l->winRatio()[size_t(i)], c.ratio[size_t(i)]) << i;
        FrameRecording rec;
        l->setRecording(&rec);
        const SurfacePtr out = l->getBorderSrf(surfaceOf(halves(50, 50)), 400, 300, 0, false);
        ASSERT_TRUE(out);
        const auto rects = rec.all(QStringLiteral("rectangle"));
        ASSERT_EQ(rects.size(), 2u);
        EXPECT_EQ(rects[0], (Args{0, 0, 400, 300}));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rects[1][size_t(i)], c.grey[size_t(i)], 1e-4) << i;
        const auto pics = rec.all(QStringLiteral("picture"));
        ASSERT_EQ(pics.size(), 1u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pics[0][size_t(i)], c.picture[size_t(i)], 1e-4) << i;
    }
}

TEST(FrameGeometry, CurveFrames)
{
    struct Case {
        qint16 mode;
        int w, h;
        const char* outline;
        Args first;  // the outer outline's numbers
    };
    // 600 x 400, bw 25: D 600, r1 = 275, r2 = 287.5.
    const Case cases[] = {
        {0, 600, 600, "arc", {0, 0, 275}},
        {1, 600, 400, "ellipse", {0, 0, 287.5, 187.5}},
        {3, 600, 600, "star", {0, 0, 287.5, 5, 143.75}},
        {4, 600, 600, "star", {0, 0, 0.96 * 287.5, 7, 0}},
        {5, 600, 600, "star", {0, 0, 1.2 * 287.5, 6, 143.75}},
        {6, 600, 600, "star", {0, 0, 287.5, 8, 0.8 * 287.5}},
        {7, 600, 600, "star", {0, 0, 1.2 * 287.5, 4, 0}},
        {8, 600, 600, "star", {0, 0, 1.2 * 287.5, 10, 0.4 * 287.5}},
        {2, 600, 600, "curve", {8}},
    };
    for (const Case& c : cases) {
        auto l = frameOf(3);
        l->setCurveMode(c.mode);
        l->setBorderFillType(1);
        FrameRecording rec;
        l->setRecording(&rec);
        const SurfacePtr out = l->getBorderSrf(surfaceOf(halves(100, 100)), 600, 400, 0, false);
        ASSERT_TRUE(out) << c.mode;
        EXPECT_EQ(out->width(), c.w) << c.mode;
        EXPECT_EQ(out->height(), c.h) << c.mode;
        const auto outlines = rec.all(QString::fromLatin1(c.outline));
        ASSERT_EQ(outlines.size(), 2u) << c.mode;  // outer and inner
        ASSERT_EQ(outlines[0].size(), c.first.size()) << c.mode;
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_NEAR(outlines[0][i], c.first[i], 1e-9) << c.mode << " " << i;
        EXPECT_EQ(rec.all(QStringLiteral("curvePicture")).size(), 1u) << c.mode;
    }
    // The picture shows in the circle's opening and not outside the frame.
    auto l = frameOf(3);
    l->setCurveMode(0);
    l->setBorderFillType(1);
    l->setColor(0x00FF00);
    const SurfacePtr out = l->getBorderSrf(surfaceOf(halves(100, 100, Qt::red, Qt::red)), 600, 600, 0, false);
    EXPECT_EQ(px(out, 300, 300), 0xFFFF0000u);
    EXPECT_EQ(alpha(px(out, 2, 2)), 0);
    // A mode with no curve draws nothing of the picture.
    auto nine = frameOf(3);
    nine->setCurveMode(9);
    const SurfacePtr empty = nine->getBorderSrf(surfaceOf(halves(100, 100)), 300, 300, 0, false);
    ASSERT_TRUE(empty);
    EXPECT_EQ(alpha(px(empty, 150, 150)), 0);
}

TEST(FrameStyles, EveryStyleOnATinyAndALargePicture)
{
    std::unique_ptr<FakeSkinLibrary> skin(skinWithTile());
    const SurfacePtr tiny = surfaceOf(halves(2, 2)), large = surfaceOf(halves(2400, 1600));
    for (qint32 style = 0; style <= 24; ++style) {
        for (int shadow : {0, 1}) {
            auto l = frameOf(style);
            l->setShadowIt(shadow);
            EXPECT_TRUE(l->getBorderSrf(tiny, 4, 3, 0, true)) << style;
            EXPECT_TRUE(l->getBorderSrf(nullptr, 1, 1, 0, false)) << style;
            if (shadow == 0)
                EXPECT_TRUE(l->getBorderSrf(large, 2400, 1600, 0, false)) << style;
        }
    }
    for (qint16 mode = 0; mode <= 9; ++mode)
        for (qint16 fill = 0; fill <= 3; ++fill) {
            auto l = frameOf(3);
            l->setCurveMode(mode);
            l->setBorderFillType(fill);
            EXPECT_TRUE(l->getBorderSrf(tiny, 5, 4, 0, true)) << mode;
        }
    // Every background style on a layer one pixel high and on a large one (style 14's bands are then one
    // pixel wide instead of none).
    for (qint32 style = 0; style <= 24; ++style)
        for (auto [w, h] : {std::pair{10, 1}, std::pair{3, 14}, std::pair{2000, 1500}}) {
            CExtPicSrf back;
            back.setWidth(w);
            back.setHeight(h);
            back.setPicSrc(FrameSource(QVector<qint32>{1, 2, 3}));
            back.setStyle(style);
        }
    CExtPicSrf strips;
    strips.setWidth(40);
    strips.setHeight(10);
    EXPECT_TRUE(strips.gradientSrfItalicLine(0, 0, true));
    EXPECT_TRUE(strips.gradientSrfItalicLine(-5, 90, true));
}

TEST(FrameBackground, StylesAndTheirSources)
{
    std::unique_ptr<FakeSkinLibrary> skin(skinWithTile());
    CExtPicSrf b;
    b.setIsBorder(false);
    b.setWidth(40);
    b.setHeight(30);
    QStringList msgs;
    QObject::connect(&b, &CExtPicSrf::showMsg, [&](const QString& m) { msgs << m; });

    b.setPicSrc(FrameSource(qint32(0xFF)));
    b.setStyle(4);
    EXPECT_EQ(px(b.currSrf(), 1, 1), 0xFFFF0000u);
    EXPECT_EQ(b.setSrf()->width(), 40);  // again from the stored parameter
    // A text is no colour: reported, the surface kept.
    const SurfacePtr red = b.currSrf();
    EXPECT_FALSE(b.setSrf(FrameSource(QStringLiteral("red"))));
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("setSrf出错：")));
    EXPECT_EQ(b.currSrf(), red);

    // Colour 999 is a new random colour at each rendering and stays 999.
    coffrel::test::SequenceRandom seq({0.1, 0.9, 0.5, 0.3, 0.7, 0.2});
    b.setPicSrc(FrameSource(qint32(999)));
    b.setStyle(4);
    const uint32_t first = px(b.currSrf(), 0, 0);
    b.setSrf();
    EXPECT_NE(px(b.currSrf(), 0, 0), first);
    EXPECT_EQ(b.color(), 999);

    // The tile covers the background layer from its top-left corner.
    b.setPicSrc(FrameSource(qint32(3)));
    b.setStyle(5);
    EXPECT_EQ(b.picWid(), 3);
    EXPECT_EQ(b.currSrf()->width(), 40);
    EXPECT_EQ(px(b.currSrf(), 39, 29), 0xFF00C800u);

    // Styles that render nothing.
    for (qint32 s : {0, 2, 3, 23, 30}) {
        b.setStyle(s);
        EXPECT_FALSE(b.currSrf()) << s;
    }

    // The radial gradient on a square leaves its corners clear.
    b.setWidth(1000);
    b.setHeight(1000);
    b.setPicSrc(FrameSource(QVector<qint32>{0xFF, 0xFF00, 0xFF0000}));
    b.setStyle(13);
    EXPECT_EQ(alpha(px(b.currSrf(), 0, 0)), 0);
    EXPECT_GT(alpha(px(b.currSrf(), 500, 500)), 0);
    EXPECT_EQ(b.gradientColor(), (QVector<qint32>{0xFF, 0xFF00, 0xFF0000}));

    double w = 100, h = 50;
    CExtPicSrf::countSizeByAngle(w, h, 90);
    EXPECT_NEAR(w, 50, 1e-9);
    EXPECT_NEAR(h, 100, 1e-9);
}

TEST(FrameLayerHooks, CurveEditorAnswerMakesASplineFrame)
{
    CExtPicSrf l;
    struct FixedCurve : coffrel::CurveEditor {
        QString edit(const QString& s) override { return s.isEmpty() ? s : QStringLiteral("1.00 2.00 5.00 9.00"); }
    };
    coffrel::provide<coffrel::CurveEditor>(std::make_unique<FixedCurve>());
    EXPECT_EQ(modCairo::editSplineBorder(&l), QStringLiteral("1.00 2.00 5.00 9.00"));
    coffrel::withdraw<coffrel::CurveEditor>();
    EXPECT_EQ(l.curveMode(), 2);
    EXPECT_EQ(l.style(), 11);
    EXPECT_EQ(l.splinePts().size(), 6u);
}
