// The framed picture object: set-up, its colour operation and the caller's surface, drawing in the parallel and
// perspective modes, the control points and the parallelogram of fixSize, the picture-state block and copies,
// and a framed picture on the canvas in every frame style.
#include <QFile>

#include "ComposerFixture.h"
#include "TestClock.h"
#include "composer/CpictureSrf.h"
#include "composer/RecordIO.h"
#include "drawing/SurfaceProcess.h"

using namespace composertest;

namespace {
struct PicRig {
    ucCanvasModel canvas;
    CpictureSrf pic;
    QStringList msgs;
    QList<int> justed;

    explicit PicRig(int W = 800, int H = 600)
    {
        canvas.resize(W, H);
        pic.setCanvas(&canvas);
        QObject::connect(&pic, &CpictureSrf::showMsg, [this](const QString& m) { msgs << m; });
        QObject::connect(&pic, &CpictureSrf::positionJusted, [this](qint32 n) { justed << n; });
    }
    QPointF corner(int i) const { return {pic.mcpPosX(i), pic.mcpPosY(i)}; }
    // Upright and fitted about the centre of the canvas.
    void show(const SurfacePtr& s, bool png = false)
    {
        const double W = canvas.canvasWidth(), H = canvas.canvasHeight();
        const double k = std::min(W / s->width(), H / s->height());
        pic.absPositionTo(4, W / 2, H / 2);
        pic.absPositionTo(0, W / 2 - s->width() * k / 2, H / 2 - s->height() * k / 2);
        pic.resetControlPointsPos(true);
        pic.init2(&canvas, s, png);
    }
    void drag(int n, double x, double y)
    {
        cControlPoint* p = pic.ctlPoint(n);
        ASSERT_NE(p, nullptr);
        canvas.mousePress(1, 0, p->x(), p->y());
        canvas.mouseMove(1, 0, x, y);
        canvas.mouseRelease(1, 0, x, y);
    }
};

QImage imageOf(const SurfacePtr& s)
{
    s->flush();
    return s->image().copy();
}

double dist(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
}  // namespace

TEST(FramedPicture, DefaultsKeysAndProperties)
{
    CpictureSrf p;
    EXPECT_TRUE(p.myKey().startsWith(QStringLiteral("imge881")));
    EXPECT_EQ(p.CPColor(), 0xFF0000);  // blue
    EXPECT_EQ(p.pullMode(), 1);
    EXPECT_TRUE(p.stretch());
    EXPECT_EQ(p.params().points[2].x, 500);  // no canvas yet
    EXPECT_EQ(p.borderBack()->color(), 0xC85014);
    EXPECT_TRUE(p.border()->isBorder());
    EXPECT_FALSE(p.borderBack()->isBorder());
    EXPECT_EQ(p.font().pointSizeF(), 16);
    p.setPictureAlpha(0.2);
    EXPECT_EQ(p.pictureAlpha(), 0.4);
    p.setBorderWidth(2.5);
    EXPECT_EQ(p.borderWidth(), 2);

    PicRig rig(400, 300);
    for (int i = 0; i < 5; ++i) {
        cControlPoint* cp = rig.canvas.controlPoints()->item(rig.pic.myKey() + QStringLiteral("_%1").arg(i));
        ASSERT_NE(cp, nullptr) << i;
        EXPECT_EQ(cp->tag(), QStringLiteral("mcc"));
        EXPECT_EQ(cp, rig.pic.ctlPoint(i));
    }
    rig.pic.resetMPMToZero();
    EXPECT_EQ(rig.corner(2), QPointF(240, 180));
    EXPECT_EQ(rig.corner(4), QPointF(200, 150));
    rig.pic.createControlPoints(true);
    EXPECT_EQ(rig.pic.ctlPoint(0), nullptr);
    EXPECT_NE(rig.pic.ctlPoint(4), nullptr);
    rig.pic.absPositionTo(2, 5, 6);  // a missing point is made green
    EXPECT_EQ(rig.pic.ctlPoint(2)->color(), 0xFF00);
    rig.pic.CloseAll();
    EXPECT_FALSE(rig.canvas.controlPoints()->exists(rig.pic.myKey() + QStringLiteral("_4")));
    QStringList asked;
    QObject::connect(&rig.pic, &CpictureSrf::decoratorPic, [&](const QString& f, const QString&) { asked << f; });
    rig.pic.bookmarkPic(QString(), QStringLiteral("jpg"));
    EXPECT_EQ(asked, QStringList{QString()});
}

TEST(FramedPicture, SetUpRefusals)
{
    PicRig rig;
    int sizes = 0;
    QObject::connect(&rig.pic, &CpictureSrf::reportSize, [&](qint32, qint32) { ++sizes; });
    rig.show(surfaceOf(halves(100, 50)));
    ASSERT_TRUE(rig.pic.picReady());
    EXPECT_EQ(sizes, 1);
    // A source that cannot be loaded drops the picture.
    rig.pic.init(&rig.canvas, PictureSource(QStringLiteral("/no/such/picture.jpg")), QString());
    EXPECT_FALSE(rig.pic.picReady());
    EXPECT_FALSE(rig.pic.picSurface());
    EXPECT_EQ(sizes, 1);
    rig.pic.refresh();
    EXPECT_TRUE(rig.msgs.isEmpty());
    // Nine pixels wide is refused.
    rig.pic.init2(&rig.canvas, surfaceOf(halves(9, 50)), false);
    EXPECT_FALSE(rig.pic.picReady());
    rig.pic.setStretch(false);
    EXPECT_EQ(rig.pic.fitScale(), 1);
}

// The colour operation shows on the picture as prepared: setting it twice equals setting it once, 0 brings the
// plain picture back, and a surface handed in is never changed.
TEST(FramedPicture, ColourOperationDoesNotPileUpAndLeavesTheCallersSurface)
{
    PicRig rig;
    const SurfacePtr mine = surfaceOf(halves(100, 60, QColor(200, 100, 50), QColor(10, 20, 200)));
    const QImage original = imageOf(mine);
    rig.pic.setPicBorderHideOut(0.2f);
    rig.pic.setMaskPicOP(0x808080);
    rig.pic.setUseMaskPicOP(1);
    rig.show(mine);
    ASSERT_TRUE(rig.pic.picReady());
    EXPECT_EQ(imageOf(mine), original);
    const QImage once = imageOf(rig.pic.picSurface());
    EXPECT_NE(once, original);
    rig.pic.setUseMaskPicOP(1);
    EXPECT_EQ(imageOf(rig.pic.picSurface()), once);
    rig.pic.setUseMaskPicOP(0);
    const QImage plain = imageOf(rig.pic.picSurface());
    EXPECT_NE(plain, once);
    EXPECT_EQ(imageOf(mine), original);
}

TEST(FramedPicture, DrawingGeometry)
{
    PicRig rig(600, 400);
    rig.pic.setBorderWidth(0);
    rig.show(surfaceOf(halves(300, 200)));
    rig.pic.refresh();
    EXPECT_NEAR(rig.pic.currW0(), 600, 1e-6);
    EXPECT_NEAR(rig.pic.currH0(), 400, 1e-6);
    EXPECT_NEAR(rig.pic.currAngle(), 0, 1e-12);
    EXPECT_EQ(px(rig.canvas.baseSurface(), 10, 200), 0xFFFF0000u);
    EXPECT_EQ(px(rig.canvas.baseSurface(), 590, 200), 0xFF0000FFu);
    // A larger reference diagonal draws it smaller inside the same corners.
    const double d = rig.pic.refDiagonal();
    rig.pic.zoom(int(d));
    EXPECT_NEAR(rig.pic.currW0(), 600 * d / (d + int(d)), 1e-6);
    const double w1 = rig.pic.currW0();
    EXPECT_EQ(rig.corner(1), QPointF(600, 0));
    // Far beyond four times the diagonal: kept, nothing redrawn.
    rig.pic.zoom(100000);
    EXPECT_EQ(rig.pic.currW0(), w1);

    // fixSize: the picture is stretched to the quad's sides, frame background included.
    PicRig fix(600, 400);
    fix.pic.setBorderWidth(0);
    fix.show(surfaceOf(halves(50, 50)));
    fix.pic.setFixSize(true);
    fix.pic.absPositionTo(0, 100, 100);
    fix.pic.absPositionTo(1, 400, 100);
    fix.pic.absPositionTo(2, 400, 200);
    fix.pic.absPositionTo(3, 100, 200);
    fix.pic.absPositionTo(4, 250, 150);
    fix.pic.refresh();
    EXPECT_NEAR(fix.pic.currW0(), 300, 1e-9);
    EXPECT_NEAR(fix.pic.currH0(), 100, 1e-9);

    // Perspective: the picture fills the quad; style 4 outlines it; the geometry stays.
    PicRig per(400, 400);
    per.pic.setBorderWidth(4);
    per.pic.border()->setPicSrc(FrameSource(qint32(0x00FF00)));
    per.pic.border()->setStyle(4);
    per.show(surfaceOf(halves(100, 100, Qt::red, Qt::red)));
    per.pic.setPullMode(2);
    const double w0 = per.pic.currW0();
    for (auto [i, x, y] : {std::tuple{0, 50.0, 50.0}, {1, 350.0, 80.0}, {2, 330.0, 330.0}, {3, 60.0, 300.0}})
        per.pic.absPositionTo(i, x, y);
    per.canvas.clearLayer(ucCanvasModel::BaseLayer);
    per.pic.refresh();
    EXPECT_EQ(px(per.canvas.baseSurface(), 200, 200), 0xFFFF0000u);
    EXPECT_EQ(px(per.canvas.baseSurface(), 200, 66), 0xFF00FF00u);  // on the outline between corners 0 and 1
    EXPECT_EQ(per.pic.currW0(), w0);
    EXPECT_TRUE(per.msgs.isEmpty());
}

TEST(FramedPicture, FrameBackgroundOnlyWhereThePictureNeedsIt)
{
    struct Case {
        double alpha;
        bool png;
        bool shown;
    };
    for (const Case& c : {Case{1, false, false}, Case{0.8, false, true}, Case{1, true, true}}) {
        PicRig rig(200, 200);
        rig.pic.setBorderWidth(0);
        rig.pic.borderBack()->setPicSrc(FrameSource(qint32(0x00FF00)));
        rig.pic.borderBack()->setStyle(4);
        rig.pic.setPictureAlpha(c.alpha);
        QImage img(100, 100, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter(&img).fillRect(0, 0, 100, 50, Qt::red);
        rig.show(surfaceOf(img), c.png);
        rig.pic.refresh();
        EXPECT_EQ(green(px(rig.canvas.baseSurface(), 100, 150)) > 200, c.shown) << c.alpha << c.png;
        // drawMyPic false paints the background alone.
        rig.canvas.clearLayer(ucCanvasModel::BaseLayer);
        rig.pic.draw(nullptr, true, false);
        EXPECT_EQ(red(px(rig.canvas.baseSurface(), 100, 20)), 0);
    }
}

TEST(FramedPicture, PointsInTheParallelAndPerspectiveModes)
{
    PicRig rig(800, 600);
    rig.show(surfaceOf(halves(200, 100)));
    const QPointF c = rig.corner(4);
    // Corner 2 dragged to twice its distance: every corner doubles its distance from the centre.
    const double before = dist(rig.corner(0), c);
    rig.drag(2, c.x() + 2 * (rig.corner(2).x() - c.x()) * 0.5, c.y() + 2 * (rig.corner(2).y() - c.y()) * 0.5);
    const QPointF far = c + (rig.corner(2) - c) * 1.5;
    rig.drag(2, far.x(), far.y());
    EXPECT_NEAR(dist(rig.corner(0), c), 1.5 * before, 1e-6);
    EXPECT_EQ(rig.justed.last(), 2);
    EXPECT_EQ(rig.pic.params().points[2].x, float(rig.corner(2).x()));
    // A quarter turn of corner 2 about the centre turns the picture a quarter turn.
    rig.pic.refresh();
    const double a0 = rig.pic.currAngle();
    const QPointF r = rig.corner(2) - c;
    rig.drag(2, c.x() - r.y(), c.y() + r.x());
    rig.pic.refresh();
    EXPECT_NEAR(std::remainder(rig.pic.currAngle() - a0 - M_PI / 2, 2 * M_PI), 0, 1e-6);
    EXPECT_EQ(rig.pic.dragAlpha(), 0);

    // PositionTo clamps and hands the clamped values back.
    double x = 850, y = -5;
    rig.pic.PositionTo(1, x, y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(rig.corner(1), QPointF(800, 0));

    // Perspective: a dragged corner moves alone, a centre drag moves no corner, PositionTo raises nothing.
    rig.pic.setPullMode(2);
    const auto corners = std::array{rig.corner(0), rig.corner(1), rig.corner(2), rig.corner(3)};
    rig.drag(4, 300, 300);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.corner(i), corners[size_t(i)]) << i;
    rig.drag(3, 100, 500);
    EXPECT_EQ(rig.corner(3), QPointF(100, 500));
    EXPECT_EQ(rig.corner(0), corners[0]);
    rig.justed.clear();
    double px0 = 10, py0 = 20;
    rig.pic.PositionTo(0, px0, py0);
    EXPECT_TRUE(rig.justed.isEmpty());
    EXPECT_EQ(rig.corner(0), QPointF(10, 20));
}

// fixSize keeps a parallelogram with corner3 = corner0 + corner2 - corner1 from the dragged corner's new place,
// upright or turned (no slopes, so a vertical edge divides nothing by zero).
TEST(FramedPicture, FixSizeKeepsTheParallelogram)
{
    struct Case {
        const char* what;
        double turn;
        int dragged, computed;
    };
    const Case cases[] = {{"upright, corner 0", 0, 0, 3}, {"upright, corner 1", 0, 1, 0},
                          {"turned, corner 2", 0.4, 2, 3}, {"turned, corner 3", 0.4, 3, 0}};
    for (const Case& c : cases) {
        PicRig rig(800, 600);
        rig.show(surfaceOf(halves(200, 100)));
        rig.pic.AdjustDependentControlPoints(1, c.turn);
        rig.pic.setFixSize(true);
        const QPointF to = rig.corner(c.dragged) + QPointF(-30, 17);
        rig.drag(c.dragged, to.x(), to.y());
        coffrel::Corners q{rig.corner(0), rig.corner(1), rig.corner(2), rig.corner(3)};
        EXPECT_EQ(q[size_t(c.dragged)], to) << c.what;
        const QPointF want = c.computed == 3 ? q[0] + q[2] - q[1] : q[1] + q[3] - q[2];
        EXPECT_NEAR(dist(q[size_t(c.computed)], want), 0, 1e-9) << c.what;
        EXPECT_NEAR(dist(rig.corner(4), coffrel::cornersMean(q)), 0, 1e-9) << c.what;
        EXPECT_NEAR(rig.pic.params().points[size_t(c.computed)].x, q[size_t(c.computed)].x(), 1e-3) << c.what;
        EXPECT_NEAR(rig.pic.params().points[4].y, rig.corner(4).y(), 1e-3) << c.what;
        // One routine with the composition object.
        Rig engine(800, 600);
        engine.showUpright(surfaceOf(halves(200, 100)));
        EXPECT_EQ(coffrel::parallelogramCorner(q[0], q[1], q[2]), q[0] + q[2] - q[1]);
    }
}

TEST(FramedPicture, StateBlockRoundTripsAndCopies)
{
    PicRig a(640, 480);
    a.pic.setZoomRatio(2);
    a.pic.setPullMode(2);
    a.pic.setBorderWidth(9);
    a.pic.border()->setShadowIt(1);
    a.pic.borderBack()->setPicSrc(FrameSource(QVector<qint32>{1, 2, 3}));
    a.pic.borderBack()->setStyle(12);
    a.pic.absPositionTo(3, 11, 12);
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    ASSERT_TRUE(a.pic.SaveFile(file));
    const QByteArray block = file.data();
    const int layer = coffrel::frameLayerBaseSize + CExtPicSrf::defaultSpline.size();
    // The font name is 8 bytes; the background's three colours 20 more than an empty text.
    EXPECT_EQ(block.size(), coffrel::pictureParamsBaseSize + 8 + 2 * layer + 20);
    file.write("TAIL");

    PicRig b(640, 480);
    file.seek(0);
    ASSERT_TRUE(b.pic.loadFile(file));
    EXPECT_EQ(file.read(4), QByteArray("TAIL"));
    EXPECT_EQ(b.pic.zoomRatio(), 2);
    EXPECT_EQ(b.pic.borderWidth(), 9);
    EXPECT_EQ(b.pic.borderBack()->style(), 12);
    EXPECT_FALSE(b.pic.borderBack()->isBorder());
    EXPECT_EQ(b.corner(3), QPointF(11, 12));
    QBuffer again;
    again.open(QIODevice::ReadWrite);
    ASSERT_TRUE(b.pic.SaveFile(again));
    EXPECT_EQ(again.data(), block);

    // Cut short: refused, nothing changed, the device where it was.
    const PictureParams before = b.pic.params();
    for (int cut : {10, 600, int(block.size()) - 1}) {
        QBuffer f;
        f.setData(block.left(cut));
        f.open(QIODevice::ReadOnly);
        EXPECT_FALSE(b.pic.loadFile(f)) << cut;
        EXPECT_EQ(f.pos(), 0);
        EXPECT_EQ(b.pic.params(), before);
        EXPECT_EQ(b.pic.borderBack()->style(), 12);
    }
    // A named file: magic first; another magic is refused with the message.
    const QString dir = coffrel::test::freshDir(QStringLiteral("pics"));
    ASSERT_TRUE(a.pic.SaveFile(dir + QStringLiteral("a.dat")));
    QFile in(dir + QStringLiteral("a.dat"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("\xD9\xFE\xEE\x33", 4) + block);
    QFile bad(dir + QStringLiteral("bad.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(700, '\0'));
    bad.close();
    b.msgs.clear();
    EXPECT_FALSE(b.pic.loadFile(dir + QStringLiteral("bad.dat")));
    EXPECT_EQ(b.msgs, QStringList{QStringLiteral("loadFile出错：")});

    // Load clamps of the shared record checks.
    PictureParams p = before;
    p.CPRedius = 150;
    p.CPAlpha = 0.05f;
    p.zoomRatio = 9;
    p.pictureAlpha = 0.05;
    QBuffer clampFile;
    clampFile.open(QIODevice::ReadWrite);
    clampFile.write(coffrel::pictureParamsToBytes(p) + block.mid(coffrel::pictureParamsToBytes(before).size()));
    clampFile.seek(0);
    ASSERT_TRUE(b.pic.loadFile(clampFile));
    EXPECT_EQ(b.pic.CPRedius(), 10);
    EXPECT_FLOAT_EQ(float(b.pic.CPAlpha()), 0.35f);
    EXPECT_EQ(b.pic.zoomRatio(), 1);
    EXPECT_EQ(b.pic.pictureAlpha(), 1);

    // A copy: its own key and points at the same places, no picture.
    a.show(surfaceOf(halves(100, 100)));
    std::unique_ptr<CpictureSrf> copy = a.pic.clony();
    EXPECT_NE(copy->myKey(), a.pic.myKey());
    EXPECT_FALSE(copy->picReady());
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(copy->ctlPoint(i), nullptr);
        EXPECT_NE(copy->ctlPoint(i), a.pic.ctlPoint(i));
        EXPECT_EQ(copy->mcpPosX(i), a.pic.mcpPosX(i)) << i;
    }
}

// The framed picture on the canvas in every frame style: the picture shows inside, the frame around it (every
// style but 3, which has none, and 23, which shows nothing), and nothing fails.
TEST(FramedPicture, ShowsOnTheCanvasInEveryFrameStyle)
{
    std::unique_ptr<FakeSkinLibrary> skin(new FakeSkinLibrary([](qint32, QByteArray& b, QString& f) {
        QImage t(16, 16, QImage::Format_RGB32);
        t.fill(QColor(220, 180, 0));
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        t.save(&buf, "PNG");
        f = QStringLiteral("png");
        return true;
    }));
    const QString dir = coffrel::test::freshDir(QStringLiteral("styles"));
    QImage framePic(300, 200, QImage::Format_RGB32);
    framePic.fill(QColor(90, 40, 20));
    QPainter(&framePic).fillRect(40, 30, 220, 140, Qt::white);
    const QString frameFile = dir + QStringLiteral("frame.jpg");
    ASSERT_TRUE(framePic.save(frameFile, "JPG", 100));

    QImage sheet(7 * 200, 4 * 150, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int n = 0;
    for (qint32 style = 3; style <= 23; ++style, ++n) {
        PicRig rig(200, 150);
        rig.pic.setBorderWidth(12);
        CExtPicSrf* b = rig.pic.border();
        if (style == 4 || style == 9 || style == 10)
            b->setPicSrc(FrameSource(qint32(0x2080E0)));
        else if (style >= 12 && style <= 15)
            b->setPicSrc(FrameSource(QVector<qint32>{0x0000FF, 0x00FFFF, 0xFF0000}));
        else if (style == 5)
            b->setPicSrc(FrameSource(qint32(4)));
        else if (style == 6 || style == 21)
            b->setPicSrc(FrameSource(frameFile));
        else if (style == 7 || style == 8)
            b->setPicSrc(FrameSource(PictureSource(QImage(framePic))));
        else if (style == 11)
            b->setCurveMode(3);
        b->setStyle(style);
        rig.show(surfaceOf(halves(160, 120, QColor(0, 160, 0), QColor(0, 160, 0))));
        rig.pic.refresh();
        const SurfacePtr base = rig.canvas.baseSurface();
        const uint32_t centre = px(base, 100, 75), edge = px(base, 100, 4);
        EXPECT_TRUE(rig.msgs.isEmpty()) << style << " " << rig.msgs.join(QLatin1Char(' ')).toStdString();
        if (style == 23) {
            EXPECT_EQ(alpha(centre), 0) << style;
        } else {
            EXPECT_EQ(centre, 0xFF00A000u) << style;
            if (style != 3 && style != 11)
                EXPECT_NE(edge, 0xFF00A000u) << style;
        }
        painter.drawImage((n % 7) * 200, (n / 7) * 150, imageOf(base));
    }
    painter.end();
    if (qEnvironmentVariableIsSet("COFFREL_SHOW_FRAMES"))
        sheet.save(qEnvironmentVariable("COFFREL_SHOW_FRAMES"));
}

// Shown smaller than its own size, the framed picture is composed at the size it is shown: it looks as the frame
// made at its own size and reduced onto the page does (the same frame, the same random colours, the picture
// sampled at the same quality), upright, turned, in part off the page, with alpha and with fixSize; off the page
// nothing is painted and the frame's random draws still come in their turn.
TEST(FramedPicture, ComposedAtTheSizeItIsShownLooksAsAtItsOwnSize)
{
    // A photo-like picture: a smooth blend with rings over it.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 1200, 128));
    {
        QPainter p(&photo);
        p.setPen(QPen(QColor(255, 255, 255), 16));
        for (int r = 100; r < 800; r += 100)
            p.drawEllipse(QPoint(800, 600), r, r);
    }
    const SurfacePtr picture = surfaceOf(photo);
    const std::vector<double> draws{0.12, 0.83, 0.45, 0.27, 0.66, 0.91, 0.05, 0.38, 0.74, 0.59, 0.21, 0.97, 0.33};

    struct Case {
        const char* what;
        qint32 style;
        double zoom, turn, alpha;
        QPointF centre;
        bool fixSize;
    };
    const Case cases[] = {
        {"upright, random strips", 17, 0.35, 0, 1, {400, 300}, false},
        {"turned, random strips", 17, 0.4, 0.3, 1, {400, 300}, false},
        {"partly off the page", 17, 0.35, 0, 1, {60, 560}, false},
        {"colour band, transparent", 4, 0.5, 0, 0.7, {410.3, 290.6}, false},
        {"curtain band, fixSize", 15, 0.3, 0.2, 1, {400, 300}, true},
    };
    for (const Case& c : cases) {
        PicRig rig(800, 600);
        rig.pic.setBorderWidth(30);
        if (c.style == 4)
            rig.pic.border()->setPicSrc(FrameSource(qint32(0x2080E0)));
        else if (c.style == 15)
            rig.pic.border()->setPicSrc(FrameSource(QVector<qint32>{0x0000FF, 0x00FFFF, 0xFF0000}));
        rig.pic.border()->setStyle(c.style);
        rig.show(picture);
        rig.pic.setZoomRatio(c.zoom);
        rig.pic.setPictureAlpha(c.alpha);
        rig.pic.AdjustDependentControlPoints(1, c.turn);
        rig.pic.setFixSize(c.fixSize);
        const QPointF move = c.centre - rig.corner(4);
        for (int i = 0; i < 5; ++i)
            rig.pic.absPositionTo(i, rig.corner(i).x() + move.x(), rig.corner(i).y() + move.y());
        // The frame background (painted with alpha or fixSize) is not part of this comparison.
        rig.pic.borderBack()->setStyle(3);
        rig.pic.borderBack()->setAlpha(0);

        coffrel::test::SequenceRandom shownDraws(draws);
        rig.pic.refresh();
        ASSERT_TRUE(rig.msgs.isEmpty()) << c.what;
        const QImage shown = imageOf(rig.canvas.baseSurface());
        const int rw = coffrel::roundInt(rig.pic.currW0()), rh = coffrel::roundInt(rig.pic.currH0());
        const SurfacePtr made = rig.pic.border()->currBorderSrf();
        ASSERT_TRUE(made) << c.what;
        EXPECT_LT(made->width(), c.zoom * rw + 2) << c.what;

        // The frame made at its own size with the same draws, painted where the object paints it.
        coffrel::test::SequenceRandom ownDraws(draws);
        const SurfacePtr framed = rig.pic.border()->getBorderSrf(rig.pic.picSurface(), rw, rh, 0, c.fixSize);
        ASSERT_TRUE(framed) << c.what;
        EXPECT_EQ(ownDraws.drawn(), shownDraws.drawn()) << c.what;
        const SurfacePtr page = cCairoSurface::create(800, 600);
        const ContextPtr cc = page->createContext();
        cc->translate(rig.corner(4).x(), rig.corner(4).y());
        cc->rotate(rig.pic.currAngle());
        cc->scale(c.zoom, c.zoom);
        const double w = rig.pic.currW0(), h = rig.pic.currH0();
        cc->drawSurface(framed, -w / 2, -h / 2, w, h, coffrel::composerFilter, c.alpha, c.fixSize);
        const QImage own = imageOf(page);
        // Compared over 3 x 3 boxes, which a sample half a pixel apart does not change but a frame or a picture
        // out of place, another colour or another alpha does.
        const auto box = [](const QImage& img, int x, int y, int shift) {
            int v = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    v += int((img.pixel(x + dx, y + dy) >> shift) & 255);
            return v / 9.0;
        };
        double sum = 0;
        int far = 0, covered = 0;
        for (int y = 1; y < 599; ++y)
            for (int x = 1; x < 799; ++x) {
                if (qAlpha(shown.pixel(x, y)) == 0 && qAlpha(own.pixel(x, y)) == 0)
                    continue;
                ++covered;
                double d = 0;
                for (int shift : {0, 8, 16, 24})
                    d = std::max(d, std::abs(box(shown, x, y, shift) - box(own, x, y, shift)));
                sum += d;
                far += d > 24;
            }
        ASSERT_GT(covered, 10000) << c.what;
        EXPECT_LT(sum / covered, 4.0) << c.what;
        EXPECT_LT(far, covered / 25) << c.what;
    }

    // Off the page: nothing painted, the same draws taken.
    PicRig rig(800, 600);
    rig.show(picture);
    rig.pic.setZoomRatio(0.35);
    coffrel::test::SequenceRandom onPage(draws);
    rig.pic.refresh();
    const size_t taken = onPage.drawn();
    EXPECT_GT(taken, 0u);
    rig.canvas.clearLayer(ucCanvasModel::BaseLayer);
    for (int i = 0; i < 5; ++i)
        rig.pic.absPositionTo(i, rig.corner(i).x() + 3000, rig.corner(i).y());
    coffrel::test::SequenceRandom offPage(draws);
    rig.pic.refresh();
    EXPECT_EQ(offPage.drawn(), taken);
    EXPECT_LE(rig.pic.border()->currBorderSrf()->width(), 1);
    const QImage none = imageOf(rig.canvas.baseSurface());
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 7)
            ASSERT_EQ(qAlpha(none.pixel(x, y)), 0) << x << " " << y;
}
