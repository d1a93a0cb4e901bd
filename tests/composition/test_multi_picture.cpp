// The multi-picture window on a canvas model: its page walk, its layout file (round trip, damaged and foreign
// files leave the composition as it was, a failed write leaves the old file), its menu; the filter-colour and
// background dialogs offscreen; the frame-curve editor's text and points.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QMap>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QtEndian>
#include <cmath>

#include "ManyScanJpeg.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "common/Random.h"
#include "common/TextCodec.h"
#include "composer/CExtPicSrf.h"
#include "composer/CImageTextBox.h"
#include "composer/CpictureSrf.h"
#include "composition/CanvasLayout.h"
#include "composition/MultiPictureMenu.h"
#include "composition/PicMultiWindow.h"
#include "composition/SplineEditor.h"
#include "composition/widgets/FormPicSelectAlpha.h"
#include "composition/widgets/FormSelectAlpha.h"
#include "drawing/ControlPoints.h"
#include "drawing/ucCanvasModel.h"
#include "common/Provided.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/UiWindows.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"

using namespace coffrel::composition;
using coffrel::Dialogs;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// A folder of n small pictures "p01.png" ... (each a colour of its own).
QString pictureFolder(const QString& name, int n)
{
    const QString dir = coffrel::test::freshDir(name);
    for (int i = 1; i <= n; ++i) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor::fromHsv((i * 33) % 360, 200, 220));
        img.save(dir + QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
    }
    return dir;
}

// jpg and png are pictures (file kind 2), as the start-up's classifier has them.
void installPictureKinds()
{
    static ClsGSType kinds = [] {
        std::array<QString, coffrel::fileKindCount + 1> lists;
        lists[2] = QStringLiteral("jpg;png");
        return ClsGSType(lists);
    }();
    coffrel::setGsType(&kinds);
}

struct Window {
    bool kinds = (installPictureKinds(), true);
    ucCanvasModel canvas;
    PicMultiWindow w{canvas};
    explicit Window(const QString& folder, int items = 4)
    {
        canvas.resize(800, 600);
        canvas.prepare();
        w.setSrcPicPath(folder);
        w.load();
        while (w.itemCount() < items)
            w.addPicItem(PictureSource(w.pictureList().value(0)));
        w.activate();
    }
};

TEST(MultiPictureWindow, PagesWalkWithoutWrapping)
{
    const QString folder = pictureFolder(QStringLiteral("pages"), 10);
    Window win(folder);
    ASSERT_EQ(win.w.picCount(), 10);
    ASSERT_EQ(win.w.itemCount(), 4);
    struct Step {
        int pid, radd, expect;
    };
    // From the first page: the last page is shifted back to end on picture 10.
    const Step steps[] = {{1, 0, 5},    {1, 0, 7},  {1, 0, 7},  {-1, 0, 3}, {-1, 0, 1}, {-1, 0, 1}, {999, 0, 7},
                          {0, 0, 1},    {2, 5, 6},  {2, 5, 7},  {2, -5, 2}, {2, -5, 1}, {5, 0, 1}};
    for (const Step& s : steps) {
        win.w.goBookPage(s.pid, s.radd);
        EXPECT_EQ(win.w.picIndex(), s.expect) << "pid " << s.pid << " radd " << s.radd;
        EXPECT_EQ(win.w.firstPicFile(), win.w.pictureList()[win.w.picIndex() - 1]);
    }
    // Each item shows the page's pictures in order.
    win.w.goBookPage(1, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(win.w.item(i)->srcFname(), win.w.pictureList()[4 + i]) << i;
    // The wheel towards the user is the next page.
    win.w.goBookPage(0, 0);
    win.w.wheel(-120);
    EXPECT_EQ(win.w.picIndex(), 5);
    win.w.wheel(120);
    EXPECT_EQ(win.w.picIndex(), 1);
}

// The keys: Home and End, the arrows and the page keys walk the pages; W and E make the window larger and
// smaller.
TEST(MultiPictureWindow, KeysWalkThePagesAndScaleTheWindow)
{
    const QString folder = pictureFolder(QStringLiteral("keys"), 10);
    Window win(folder);
    QList<int> scaled;
    win.w.scaleWindow = [&scaled](int percent) { scaled << percent; };
    const struct {
        int key, expect;
    } steps[] = {{35, 7}, {36, 1}, {39, 5}, {37, 1}, {40, 5}, {38, 1}, {34, 6}, {33, 1}};
    for (const auto& s : steps) {
        win.w.keyCommand(s.key, 0);
        EXPECT_EQ(win.w.picIndex(), s.expect) << "key " << s.key;
    }
    win.w.keyCommand(87, 0);
    win.w.keyCommand(69, 0);
    EXPECT_EQ(scaled, (QList<int>{10, -10}));
    EXPECT_EQ(win.w.picIndex(), 1);
}

TEST(MultiPictureWindow, StartPictureFewerPicturesAndRandomPages)
{
    const QString folder = pictureFolder(QStringLiteral("start"), 10);
    {
        ucCanvasModel canvas;
        canvas.resize(640, 480);
        installPictureKinds();
        PicMultiWindow w(canvas);
        // Case does not matter; the page starts at the start picture.
        w.setFirstPicFile(folder.toUpper() + QStringLiteral("P04.PNG"));
        w.setSrcPicPath(folder);
        w.load();
        w.activate();
        EXPECT_EQ(w.picIndex(), 4);
    }
    // Two pictures, four items: the first two show them, the others keep theirs; "next" keeps the page.
    const QString two = pictureFolder(QStringLiteral("two"), 2);
    Window small(two);
    EXPECT_EQ(small.w.picIndex(), 1);
    EXPECT_EQ(small.w.item(1)->srcFname(), small.w.pictureList()[1]);
    small.w.goBookPage(1, 0);
    EXPECT_EQ(small.w.picIndex(), 1);

    // Random pages: index round(rnd * 9 + 1) for each item, for every page command.
    Window win(folder);
    coffrel::test::SequenceRandom seq{0.0, 0.5, 0.99, 0.5};
    win.w.menuCommand(QStringLiteral("随机组合"));
    ASSERT_TRUE(win.w.randomMode());
    win.w.goBookPage(-1, 0);
    EXPECT_EQ(win.w.picIndex(), 1);
    const int expect[] = {1, 6, 10, 6};  // 5.5 rounds to the even 6
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(win.w.item(i)->srcFname(), win.w.pictureList()[expect[i] - 1]) << i;
}

TEST(MultiPictureWindow, ItemsAndTextBoxesKeepTheirOrderAndCurrent)
{
    const QString folder = pictureFolder(QStringLiteral("items"), 3);
    Window win(folder, 3);
    // The first activation makes the lowest item current.
    CpictureSrf* first = win.w.item(0);
    ASSERT_EQ(win.w.currentItem(), first);
    win.w.itemToBottom();  // already at the bottom: no change
    EXPECT_EQ(win.w.item(0), first);
    win.w.itemToTop();
    EXPECT_EQ(win.w.item(2), first);
    // Removing the current item (now the last) makes the item now last current.
    CpictureSrf* second = win.w.item(1);
    win.w.removePicItem(first->myKey());
    EXPECT_EQ(win.w.itemCount(), 2);
    EXPECT_EQ(win.w.currentItem(), second);
    win.w.removeLastPicItem();
    win.w.removeLastPicItem();
    EXPECT_EQ(win.w.itemCount(), 0);
    EXPECT_NE(win.w.currentItem(), nullptr);  // kept, no longer drawn

    win.w.addTextBox(QStringLiteral("一"));
    win.w.addTextBox(QStringLiteral("二"));
    win.w.addTextBox(QStringLiteral("三"));
    EXPECT_EQ(win.w.currentTextBox()->text(), QStringLiteral("三"));
    win.w.removeTextBox(win.w.currentTextBox()->myKey());
    EXPECT_EQ(win.w.currentTextBox()->text(), QStringLiteral("二"));
    win.w.removeTextBox(win.w.textBox(0)->myKey());  // another box: the current one stays
    EXPECT_EQ(win.w.currentTextBox()->text(), QStringLiteral("二"));
}

// A redraw puts the text boxes on the text layer and the decorations, while they are shown, on theirs.
TEST(MultiPictureWindow, ARedrawDrawsTheTextBoxesAndTheDecorationsWhileShown)
{
    const QString folder = pictureFolder(QStringLiteral("redraw"), 2);
    QImage deco(40, 40, QImage::Format_ARGB32);
    deco.fill(Qt::red);
    ASSERT_TRUE(deco.save(folder + QStringLiteral("deco.png")));
    Window win(folder, 1);
    win.w.decoratorPic(folder + QStringLiteral("deco.png"), QStringLiteral("png"));
    ASSERT_EQ(win.w.decorations().count(), 1);
    win.w.addTextBox(QStringLiteral("文字"));
    const auto painted = [&](ucCanvasModel::Layer layer) {
        const SurfacePtr s = win.canvas.layerSurface(layer);
        s->flush();
        const QImage img = s->image();
        int n = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_TRUE(win.w.menuCommand(QStringLiteral("刷新窗口")));
    EXPECT_GT(painted(ucCanvasModel::TextLayer), 0);
    EXPECT_GT(painted(ucCanvasModel::DecorationLayer), 0);
    EXPECT_TRUE(win.w.menuCommand(QStringLiteral("是否显示装饰图")));
    EXPECT_FALSE(win.w.showDecorations());
    EXPECT_EQ(painted(ucCanvasModel::DecorationLayer), 0);
    EXPECT_GT(painted(ucCanvasModel::TextLayer), 0);
}

// The shared picture commands reach the current item, the current text box and the window's background; a
// Cancel changes nothing.
TEST(MultiPictureWindow, PictureMenuCommandsReachTheCurrentItemAndTextBox)
{
    const QString folder = pictureFolder(QStringLiteral("menucmds"), 3);
    Window win(folder, 2);
    CpictureSrf* current = win.w.currentItem();
    ASSERT_NE(current, nullptr);
    const qint32 style = current->border()->style();
    EXPECT_TRUE(win.w.menuCommand(QString::fromUtf8(style == 3 ? "彩色随机相框" : "无相框")));
    EXPECT_NE(current->border()->style(), style);

    Dialogs::queueAnswer(QStringLiteral("0.5"));
    EXPECT_TRUE(win.w.menuCommand(QStringLiteral("图片透明度")));
    EXPECT_NEAR(current->pictureAlpha(), 0.5, 1e-9);

    win.w.addTextBox(QStringLiteral("原文"));
    Dialogs::queueAnswer(QStringLiteral("新的文字"));
    EXPECT_TRUE(win.w.menuCommand(QStringLiteral("修改现行文字")));
    EXPECT_EQ(win.w.currentTextBox()->text(), QStringLiteral("新的文字"));
    Dialogs::queueAnswer(QVariant());
    EXPECT_TRUE(win.w.menuCommand(QStringLiteral("修改现行文字")));
    EXPECT_EQ(win.w.currentTextBox()->text(), QStringLiteral("新的文字"));

    EXPECT_TRUE(win.w.menuCommand(QStringLiteral("黑色背景")));
    EXPECT_EQ(win.canvas.backFillColor(), 0);
}

// The canvas asks its window for pictures while it builds a background: the bytes of a skin picture (-999 any
// one), and for -999 a random file of the background picture's folder, else of "背景图片".
TEST(MultiPictureWindow, AnswersTheCanvasPictureRequestsFromTheSkinLibrary)
{
    struct OneSkin : SkinPictureStore {
        QByteArray png = QByteArray("\x89PNG-skin", 9);
        qint32 pictureCount() override { return 1; }
        qint32 randomPictureId(const QString&) override { return 7; }
        QByteArray pictureBytes(qint32 id) override { return id == 7 ? png : QByteArray(); }
        QString pictureFormat(qint32) override { return QStringLiteral("png"); }
    };
    const QByteArray png = OneSkin().png;
    coffrel::setSkinLibrary(std::make_unique<OneSkin>());
    ucCanvasModel canvas;
    canvas.resize(200, 150);
    PicMultiWindow w(canvas);
    ucCanvasModel::Providers& p = canvas.providers();
    ASSERT_TRUE(p.pictureData && p.pictureFile);
    EXPECT_EQ(p.pictureData(-999), png);
    EXPECT_EQ(p.pictureData(7), png);
    EXPECT_TRUE(p.pictureData(8).isEmpty());

    const QString own = coffrel::test::freshDir("multiback");
    QFile(own + "a.jpg").open(QIODevice::WriteOnly);
    QDir().mkpath(appFolder + QStringLiteral("背景图片"));
    QFile(appFolder + QStringLiteral("背景图片/b.jpg")).open(QIODevice::WriteOnly);
    canvas.setBackPicFile(own + "x.jpg");
    EXPECT_EQ(QFileInfo(p.pictureFile(-999)).fileName(), QStringLiteral("a.jpg"));
    canvas.setBackPicFile(own + "missing/x.jpg");
    EXPECT_EQ(QFileInfo(p.pictureFile(-999)).fileName(), QStringLiteral("b.jpg"));
    EXPECT_TRUE(p.pictureFile(3).isEmpty()) << "only -999 is answered";
    coffrel::setSkinLibrary(nullptr);
}

// A page whose framed pictures (of JPEG files: no frame background) are composed side by side on the pool's threads while earlier ones are painted is,
// byte for byte, the page drawn one picture after another with the same random draws: turned and upright
// pictures in the gradient-strip frames, and a page with one frame that cannot be composed ahead (drawn in turn).
TEST(MultiPictureWindow, PageComposedSideBySideIsThePageDrawnInTurn)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("side_by_side"));
    installPictureKinds();
    for (int i = 1; i <= 6; ++i) {
        QImage img(1200, 900, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 50, 200, 220));
        for (int y = 0; y < 900; y += 40)
            for (int x = 0; x < 1200; ++x)
                img.setPixel(x, y, qRgb(255, 255, 255));
        ASSERT_TRUE(img.save(dir + QStringLiteral("p%1.jpg").arg(i), "JPG", 90));
    }
    ucCanvasModel canvas;
    canvas.resize(1280, 960);
    canvas.prepare();
    PicMultiWindow w(canvas);
    w.setSrcPicPath(dir);
    w.load();
    while (w.itemCount() < 6)
        w.addPicItem(PictureSource(dir + QStringLiteral("p1.jpg")));
    for (int i = 0; i < 6; ++i) {
        CpictureSrf* it = w.item(i);
        it->init(&canvas, PictureSource(dir + QStringLiteral("p%1.jpg").arg(i + 1)), QStringLiteral("jpg"));
        it->absPositionTo(4, 220 + (i % 3) * 420, 240 + (i / 3) * 480);
        it->setZoomRatio(0.35);
    }
    // Item 1 turned further; item 2 upright (its corners on a level rectangle about its centre).
    w.item(1)->AdjustDependentControlPoints(1.0, 0.4);
    {
        CpictureSrf* it = w.item(2);
        const double cx = it->mcpPosX(4), cy = it->mcpPosY(4), hw = 600, hh = 450;
        it->absPositionTo(0, cx - hw, cy - hh);
        it->absPositionTo(1, cx + hw, cy - hh);
        it->absPositionTo(2, cx + hw, cy + hh);
        it->absPositionTo(3, cx - hw, cy + hh);
    }
    w.item(3)->border()->setStyle(14);
    w.item(4)->border()->setStyle(20);
    const auto page = [&](bool inTurn) {
        coffrel::Random drawn(77);
        coffrel::setAppRandom(&drawn);
        if (inTurn) {
            modCairo::clearContext(canvas.baseContext());
            for (int i = 0; i < w.itemCount(); ++i)
                w.item(i)->draw();
        } else {
            w.redrawPicItems(false);
        }
        coffrel::setAppRandom(nullptr);
        SurfacePtr base = canvas.baseSurface();
        base->flush();
        return QByteArray(reinterpret_cast<const char*>(base->data()), base->stride() * base->height());
    };
    for (const bool oneInTurn : {false, true}) {
        if (oneInTurn)
            w.item(5)->border()->setStyle(22);
        for (int i = 0; i < w.itemCount(); ++i)
            EXPECT_EQ(w.item(i)->canComposeAhead(), !(oneInTurn && i == 5)) << i;
        const QByteArray sideBySide = page(false), inTurn = page(true);
        EXPECT_TRUE(sideBySide == inTurn) << "one frame drawn in turn: " << oneInTurn;
        EXPECT_NE(sideBySide.count('\0'), sideBySide.size());
    }
    EXPECT_NE(std::abs(std::remainder(w.item(1)->currAngle(), M_PI / 2)), 0.0);
    EXPECT_EQ(w.item(2)->currAngle(), 0.0);
}

TEST(MultiPictureLayout, RoundTripsEveryBlock)
{
    const QString folder = pictureFolder(QStringLiteral("layout"), 4);
    const QString file = coffrel::test::freshDir(QStringLiteral("cfg")) + QStringLiteral("a.cfg");
    ViewSettings saved = viewSettings[24];
    viewSettings[24].filterThreshold = 120;
    viewSettings[24].filterStartColor = 0x123456;
    viewSettings[24].filterDirection = 2;
    viewSettings[24].backFile = QStringLiteral("背景.png");
    {
        Window a(folder, 2);
        a.w.setBookTitle(QStringLiteral("四个汉字"));
        a.w.addTextBox(QStringLiteral("你好"));
        a.w.item(1)->setZoomRatio(1.5);
        ASSERT_TRUE(a.w.saveLayoutFile(file));
    }
    const QByteArray bytes = readAll(file);
    ASSERT_GT(bytes.size(), 8);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("E402ABFE"));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 2);
    // The title: its byte count 8, then its code-page-936 bytes.
    EXPECT_TRUE(bytes.contains(QByteArray("\x08\x00", 2) + coffrel::toGB(QStringLiteral("四个汉字"))));

    viewSettings[24] = ViewSettings{};
    ucCanvasModel canvas;
    canvas.resize(800, 600);
    PicMultiWindow b(canvas);
    b.load();  // one default item
    ASSERT_TRUE(b.loadLayoutFile(file, true));
    EXPECT_EQ(b.itemCount(), 2);
    EXPECT_EQ(b.currentItem(), b.item(0));
    EXPECT_DOUBLE_EQ(b.item(1)->zoomRatio(), 1.5);
    ASSERT_EQ(b.textBoxCount(), 1);
    EXPECT_EQ(b.textBox(0)->text(), QStringLiteral("你好"));
    EXPECT_EQ(b.record().title, QStringLiteral("四个汉字"));
    EXPECT_EQ(viewSettings[24].filterThreshold, 120);
    EXPECT_EQ(viewSettings[24].filterStartColor, 0x123456);
    EXPECT_EQ(viewSettings[24].backFile, QStringLiteral("背景.png"));
    // Without clear the items read are added.
    ASSERT_TRUE(b.loadLayoutFile(file, false));
    EXPECT_EQ(b.itemCount(), 4);
    EXPECT_EQ(b.textBoxCount(), 2);

    // The record alone, with its carried-through fields.
    CanvasWindowRecord r;
    r.texts[10] = QStringLiteral("尾");
    r.values[100] = -7;
    r.font.name = QStringLiteral("宋体");
    const QByteArray rb = canvasWindowRecordToBytes(r);
    EXPECT_EQ(rb.size(), 42 + 3 * 2 + (2 + 4 + 16) + 10 * 2 + (2 + 2) + 404);
    CanvasWindowRecord back;
    qsizetype pos = 0;
    ASSERT_TRUE(canvasWindowRecordFromBytes(rb, pos, back));
    EXPECT_EQ(back, r);
    EXPECT_EQ(pos, rb.size());
    viewSettings[24] = saved;
}

TEST(MultiPictureLayout, DamagedOrForeignFileLeavesTheComposition)
{
    const QString folder = pictureFolder(QStringLiteral("damaged"), 4);
    const QString dir = coffrel::test::freshDir(QStringLiteral("dcfg"));
    const QString good = dir + QStringLiteral("good.cfg");
    {
        Window a(folder, 2);
        a.w.addTextBox(QStringLiteral("盒"));
        ASSERT_TRUE(a.w.saveLayoutFile(good));
    }
    const QByteArray bytes = readAll(good);
    Window win(folder, 3);
    win.w.addTextBox(QStringLiteral("留"));
    const ViewSettings before = viewSettings[24];
    CpictureSrf* current = win.w.currentItem();
    QByteArray foreign = bytes;
    foreign[0] = 'X';
    QByteArray hugeCount = bytes;
    qToLittleEndian<qint32>(40000, hugeCount.data() + 4);
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"cut after the count", bytes.left(8)},
        {"cut inside the first item", bytes.left(200)},
        {"cut inside the canvas block", bytes.left(bytes.size() - 3)},
        {"bytes after the canvas block", bytes + QByteArray(5, '\x01')},
        {"a count above 32767", hugeCount},
        {"another kind of file", foreign},
    };
    for (const auto& c : cases) {
        const QString path = dir + QStringLiteral("bad.cfg");
        writeAll(path, c.file);
        EXPECT_FALSE(win.w.loadLayoutFile(path, true)) << c.what;
        EXPECT_EQ(win.w.itemCount(), 3) << c.what;
        EXPECT_EQ(win.w.currentItem(), current) << c.what;
        ASSERT_EQ(win.w.textBoxCount(), 1) << c.what;
        EXPECT_EQ(win.w.textBox(0)->text(), QStringLiteral("留")) << c.what;
        EXPECT_EQ(viewSettings[24], before) << c.what;
    }
    EXPECT_FALSE(win.w.loadLayoutFile(dir + QStringLiteral("missing.cfg"), true));
    EXPECT_EQ(win.w.itemCount(), 3);
}

// A layout asks for as many picture items and text boxes as its counts say. Up to what a window shows it loads in
// seconds, and the window takes no more; beyond, up to the file format's own maximum, the file is refused from
// its counts at once, with the reason, and the window stays as it was.
TEST(MultiPictureLayout, ManyPartsLoadInSecondsOrAreRefusedAtOnceWithTheReason)
{
    const QString folder = pictureFolder(QStringLiteral("many"), 2);
    const QString dir = coffrel::test::freshDir(QStringLiteral("mcfg"));
    const auto saved = [&](int items, int boxes) {
        Window a(folder, items);
        for (int i = 0; i < boxes; ++i)
            a.w.addTextBox(QStringLiteral("盒"));
        const QString path = dir + QStringLiteral("%1x%2.cfg").arg(items).arg(boxes);
        EXPECT_TRUE(a.w.saveLayoutFile(path));
        return readAll(path);
    };
    // One item and one box; a second item; a second box: the blocks of one item and of one box, and the rest.
    const QByteArray one = saved(1, 1), twoItems = saved(2, 1), twoBoxes = saved(1, 2);
    const qsizetype itemBytes = twoItems.size() - one.size(), boxBytes = twoBoxes.size() - one.size();
    const QByteArray item = one.mid(8, itemBytes), box = one.mid(8 + itemBytes + 4, boxBytes);
    const QByteArray rest = one.mid(8 + itemBytes + 4 + boxBytes);
    const auto layout = [&](qint32 items, qint32 boxes) {
        QByteArray b = one.left(4);
        char n[4];
        qToLittleEndian(items, n);
        b.append(n, 4);
        for (qint32 i = 0; i < items; ++i)
            b += item;
        qToLittleEndian(boxes, n);
        b.append(n, 4);
        for (qint32 i = 0; i < boxes; ++i)
            b += box;
        return b + rest;
    };
    ASSERT_EQ(layout(1, 1), one);

    const struct {
        qint32 items, boxes;
        const char* refusal;  // what the tip names, empty when the file loads
    } cases[] = {
        {32767, 1, "32767 个图片框"},
        {1, 16000, "16000 个文字框"},
        {canvasLayoutMaxCount, canvasLayoutMaxCount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.boxes << " boxes");
        const QString path = dir + QStringLiteral("many.cfg");
        writeAll(path, layout(c.items, c.boxes));
        Window win(folder, 1);
        QStringList tips;
        QObject::connect(&win.w, &CanvasWindow::showMsg, [&](const QString& m) { tips << m; });
        QElapsedTimer clock;
        clock.start();
        const bool loaded = win.w.loadLayoutFile(path, true);
        const qint64 ms = clock.elapsed();
        if (*c.refusal) {
            EXPECT_FALSE(loaded);
            EXPECT_LT(ms, 2000) << "refused from its counts, before anything is read for them";
            ASSERT_EQ(tips.size(), 1);
            EXPECT_TRUE(tips[0].contains(QString::fromUtf8(c.refusal))) << tips[0].toStdString();
            EXPECT_TRUE(tips[0].contains(QStringLiteral("最多显示 %1 个").arg(canvasLayoutMaxCount)));
            EXPECT_EQ(win.w.itemCount(), 1);
            EXPECT_EQ(win.w.textBoxCount(), 0);
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_LT(ms, 20000);
        EXPECT_EQ(win.w.itemCount(), c.items);
        EXPECT_EQ(win.w.textBoxCount(), c.boxes);
        // A window holding all it shows takes no more, and says so.
        win.w.addPicItem(PictureSource(win.w.pictureList().value(0)));
        win.w.addTextBox(QStringLiteral("再一个"));
        EXPECT_EQ(win.w.itemCount(), c.items);
        EXPECT_EQ(win.w.textBoxCount(), c.boxes);
        EXPECT_EQ(tips, (QStringList{QStringLiteral("一个窗口最多显示 %1 个图片框，不能再增加。").arg(c.items),
                                     QStringLiteral("一个窗口最多显示 %1 个文字框，不能再增加。").arg(c.boxes)}));
    }
}

TEST(MultiPictureLayout, AFailedWriteKeepsTheOldFile)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("wcfg"));
    const QString path = dir + QStringLiteral("keep.cfg");
    writeAll(path, "old layout");
    CanvasLayoutSave parts;  // no canvas: its block cannot be written
    EXPECT_FALSE(saveCanvasLayout(path, parts));
    EXPECT_EQ(readAll(path), QByteArray("old layout"));
    ucCanvasModel canvas;
    parts.canvas = &canvas;
    parts.items.push_back([](QIODevice&) { return false; });
    EXPECT_FALSE(saveCanvasLayout(path, parts));
    EXPECT_EQ(readAll(path), QByteArray("old layout"));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).size() == 1);  // no temporary file left
}

TEST(MultiPictureWindow, ClosingWritesTheDefaultLayoutAndTheNextOpeningReadsIt)
{
    const QString folder = pictureFolder(QStringLiteral("closing"), 5);
    systemSettings().layoutFile(LayoutFile::multiPic).clear();
    {
        Window a(folder, 3);
        a.w.unload();
    }
    const QString expected = appFolder + QStringLiteral("布局配置目录/多图组合模式1.cfg");
    EXPECT_EQ(systemSettings().layoutFile(LayoutFile::multiPic), expected);
    ASSERT_TRUE(QFile::exists(expected));
    ucCanvasModel canvas;
    canvas.resize(800, 600);
    PicMultiWindow b(canvas);
    b.setSrcPicPath(folder);
    b.load();
    EXPECT_EQ(b.itemCount(), 3);
    // The next window of this run starts without that layout.
    systemSettings().layoutFile(LayoutFile::multiPic).clear();
    coffrel::setGsType(nullptr);
}

TEST(MultiPictureMenu, CarriesTheKeysItsDispatcherCompares)
{
    cPopupMenu6 menu;
    ASSERT_EQ(buildMultiPictureMenu(&menu), QStringLiteral("main_picMultimenu"));
    for (const char* key : {"浏览缩略图", "透视方式拖动", "添加图片", "相框背景透明度", "所选图片至顶层",
                            "设置图片过滤参数", "载入布局配置", "保存布局配置", "增加一个图片框", "随机组合",
                            "显示弹出信息", "放大", "保存当前图片", "svg文件", "退出系统"})
        EXPECT_GT(menu.indexOfKey(QString::fromUtf8(key)), 0) << key;
    // The window's filter item sits in the background submenu.
    const int back = menu.indexOfKey(QStringLiteral("设置图片过滤参数"));
    EXPECT_GT(back, menu.indexOfKey(QStringLiteral("背景")));
}

// ---- the filter-colour dialog ------------------------------------------------------------------------------

TEST(FilterColourDialog, DirectionStaysInTheRecordsRange)
{
    FormPicSelectAlpha d;
    std::vector<coffrel::PictureFilterValues> got;
    d.changed = [&got](const coffrel::PictureFilterValues& v) { got.push_back(v); };
    d.setParam(QStringLiteral("设置背景滤色参数"), {200, 0x0000FF, 0xFF0000, 3});
    EXPECT_TRUE(got.empty());  // setting the values raises nothing
    EXPECT_EQ(d.directionSlider()->minimum(), 0);
    EXPECT_EQ(d.directionSlider()->maximum(), 3);
    EXPECT_EQ(d.directionSlider()->value(), 3);
    EXPECT_EQ(d.alphaSlider()->value(), 200);
    d.directionSlider()->setValue(6);  // cannot leave 0-3
    EXPECT_TRUE(got.empty());
    d.directionSlider()->setValue(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].direction, 1);
    EXPECT_EQ(got[0].threshold, 200);
    EXPECT_EQ(got[0].startColor, 0x0000FF);
    d.alphaSlider()->setValue(0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].threshold, 0);
    // A direction a record cannot hold is shown as the first.
    d.setParam(QString(), {10, 0, 0, 5});
    EXPECT_EQ(d.directionSlider()->value(), 0);
    EXPECT_EQ(d.values().direction, 0);
}

TEST(FilterColourDialog, ColourPicksAndCancels)
{
    FormPicSelectAlpha d;
    int events = 0;
    d.changed = [&events](const coffrel::PictureFilterValues&) { ++events; };
    d.setParam(QString(), {100, 0x000000, 0x000000, 0});
    Dialogs::queueAnswer(QVariant());  // cancelled
    d.startButton()->click();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(d.values().startColor, 0);
    Dialogs::queueAnswer(QColor(0x11, 0x22, 0x33));
    d.endButton()->click();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(d.values().endColor, 0x332211);  // red in the low byte
}

// ---- the background settings dialog ------------------------------------------------------------------------

TEST(BackgroundSettingsDialog, EditsTheRecordInPlace)
{
    const ViewSettings saved = viewSettings[5];
    viewSettings[5].filterDirection = 5;
    viewSettings[5].useWallpaper = 1;
    viewSettings[5].backMode = 7;
    viewSettings[5].filterThreshold = 40;
    FormSelectAlpha d;
    std::vector<qint32> changed;
    d.changed = [&changed](qint32 r) { changed.push_back(r); };
    d.setPicid(5);
    EXPECT_EQ(d.picid(), 5);
    EXPECT_EQ(d.directionButtons()->checkedId(), 0);  // a stored 5 shows "上至下"
    EXPECT_EQ(d.alphaSlider()->value(), 40);
    EXPECT_TRUE(d.useWallpaperBox()->isChecked());
    EXPECT_TRUE(changed.empty());

    d.useWallpaperBox()->setChecked(false);
    EXPECT_EQ(viewSettings[5].useWallpaper, 0);
    EXPECT_EQ(viewSettings[5].backMode, 4);
    d.useWallpaperBox()->setChecked(true);
    EXPECT_EQ(viewSettings[5].useWallpaper, 1);
    EXPECT_EQ(viewSettings[5].backMode, 4);  // checking sets only the flag

    d.directionButtons()->button(3)->click();
    EXPECT_EQ(viewSettings[5].filterDirection, 3);
    d.alphaSlider()->setValue(90);
    EXPECT_EQ(viewSettings[5].filterThreshold, 90);

    // A typed path counts only with Enter.
    d.fileEdit()->setText(QStringLiteral("/tmp/背景.jpg"));
    EXPECT_NE(viewSettings[5].backFile, QStringLiteral("/tmp/背景.jpg"));
    emit d.fileEdit()->returnPressed();
    EXPECT_EQ(viewSettings[5].backFile, QStringLiteral("/tmp/背景.jpg"));
    EXPECT_EQ(viewSettings[5].backMode, 6);
    EXPECT_EQ(changed, (std::vector<qint32>{5, 5, 5, 5, 5}));

    // The list moves the dialog to another record.
    d.recordList()->setCurrentIndex(6);
    EXPECT_EQ(d.picid(), 7);
    viewSettings[5] = saved;
}

// A colour answered for the start or the end goes into the record in Windows order (red in the low byte) and is
// reported; a cancelled question, or an answer that is no colour, leaves the record as it was.
TEST(BackgroundSettingsDialog, ColourPicksWriteTheRecord)
{
    const ViewSettings saved = viewSettings[5];
    viewSettings[5].filterStartColor = 0x010203;
    viewSettings[5].filterEndColor = 0x040506;
    FormSelectAlpha d;
    std::vector<qint32> changed;
    d.changed = [&changed](qint32 r) { changed.push_back(r); };
    d.setPicid(5);
    QPushButton* end = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("结束颜色："))
            end = b;
    ASSERT_NE(end, nullptr);
    struct Case {
        bool start;
        QVariant answer;
        qint32 startColour, endColour;
        size_t reports;
    };
    for (const Case& c :
         {Case{true, QVariant(), 0x010203, 0x040506, 0}, Case{true, QColor(0x11, 0x22, 0x33), 0x332211, 0x040506, 1},
          Case{false, QVariant::fromValue(QColor()), 0x332211, 0x040506, 1},
          Case{false, QColor(0xAA, 0xBB, 0xCC), 0x332211, 0xCCBBAA, 2}}) {
        Dialogs::queueAnswer(c.answer);
        (c.start ? d.startButton() : end)->click();
        EXPECT_EQ(viewSettings[5].filterStartColor, c.startColour) << c.reports;
        EXPECT_EQ(viewSettings[5].filterEndColor, c.endColour) << c.reports;
        EXPECT_EQ(changed.size(), c.reports);
    }
    viewSettings[5] = saved;
}

// A wallpaper picked for a record changes it only when the id is new; for the picture pane's record the pane's
// back brush takes the id as well.
TEST(BackgroundSettingsDialog, PickedWallpaperReachesThePicturePaneOnlyFromItsRecord)
{
    struct Picker : coffrel::WallpaperPicker {
        qint32 answer = 0;
        std::optional<qint32> pick(qint32, const std::function<void(qint32)>&) override { return answer; }
    };
    auto owned = std::make_unique<Picker>();
    Picker* picker = owned.get();
    coffrel::provide<coffrel::WallpaperPicker>(std::move(owned));
    const ViewSettings saved5 = viewSettings[5], saved7 = viewSettings[7];
    const qint32 savedBrush = pictureBackWallpaperId;
    pictureBackWallpaperId = -1;
    FormSelectAlpha d;
    std::vector<qint32> changed;
    d.changed = [&changed](qint32 r) { changed.push_back(r); };

    struct Case {
        qint32 record, stored, picked;
        bool reported;
        qint32 brush;  // the picture pane's wallpaper id afterwards
    };
    for (const Case& c : {Case{5, 3, 44, true, -1}, Case{7, 3, 3, false, -1}, Case{7, 3, 45, true, 45}}) {
        viewSettings[size_t(c.record)].wallpaperId = c.stored;
        viewSettings[size_t(c.record)].useWallpaper = 0;
        viewSettings[size_t(c.record)].backMode = 4;
        d.setPicid(c.record);
        changed.clear();
        picker->answer = c.picked;
        d.wallpaperButton()->click();
        const ViewSettings& r = viewSettings[size_t(c.record)];
        EXPECT_EQ(r.wallpaperId, c.picked) << c.record;
        EXPECT_EQ(r.backMode, c.reported ? 7 : 4) << c.record;
        EXPECT_EQ(r.useWallpaper, c.reported ? 1 : 0) << c.record;
        EXPECT_EQ(changed, c.reported ? std::vector<qint32>{c.record} : std::vector<qint32>{}) << c.record;
        EXPECT_EQ(pictureBackWallpaperId, c.brush) << c.record;
    }
    viewSettings[5] = saved5;
    viewSettings[7] = saved7;
    pictureBackWallpaperId = savedBrush;
    coffrel::withdraw<coffrel::WallpaperPicker>();
}

// The preview shows the record's wallpaper; a record without one (id 0) shows a random wallpaper of the library.
TEST(BackgroundSettingsDialog, PreviewShowsARandomWallpaperForIdZero)
{
    struct Skins : SkinPictureStore {
        QMap<qint32, QColor> colours{{11, QColor(200, 30, 30)}, {12, QColor(30, 200, 30)}, {13, QColor(30, 30, 200)}};
        qint32 pictureCount() override { return qint32(colours.size()); }
        qint32 randomPictureId(const QString&) override { return colours.keys().at(randomInRange(0, 2)); }
        QByteArray pictureBytes(qint32 id) override
        {
            if (id == 14)  // past the picture reader's bound: shown as no wallpaper
                return coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans + 1);
            if (!colours.contains(id))
                return {};
            QImage img(16, 16, QImage::Format_RGB32);
            img.fill(colours.value(id));
            QByteArray b;
            QBuffer buf(&b);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            return b;
        }
        QString pictureFormat(qint32) override { return QStringLiteral("png"); }
    };
    auto owned = std::make_unique<Skins>();
    const QMap<qint32, QColor> colours = owned->colours;
    coffrel::setSkinLibrary(std::move(owned));
    const ViewSettings saved = viewSettings[5];
    viewSettings[5].filterThreshold = 0;  // no gradient over the wallpaper
    const auto cornerColour = [](FormSelectAlpha& d) { return d.grab().toImage().pixelColor(1, 1); };
    struct Case {
        qint32 stored;
        bool random;
    };
    for (const Case& c : {Case{12, false}, Case{0, true}, Case{99, false}, Case{14, false}}) {
        viewSettings[5].wallpaperId = c.stored;
        FormSelectAlpha d;
        d.resize(400, 300);
        d.setPicid(5);
        const qint32 shown = d.previewWallpaperId();
        if (c.random) {
            EXPECT_TRUE(colours.contains(shown)) << shown;
            EXPECT_EQ(viewSettings[5].wallpaperId, 0) << "the record keeps its id";
        } else {
            EXPECT_EQ(shown, colours.contains(c.stored) ? c.stored : 0) << c.stored;
        }
        if (shown != 0)
            EXPECT_EQ(cornerColour(d), colours.value(shown)) << c.stored;
    }
    viewSettings[5] = saved;
    coffrel::setSkinLibrary(nullptr);
}

// ---- the frame-curve editor --------------------------------------------------------------------------------

const QString defaultCurve = QStringLiteral(
    "44.00 462.45 77.00 195.12 175.00 47.17 566.00 40.14 647.00 214.10 597.00 309.81 558.00 538.10 132.00 592.22");

TEST(FrameCurveEditor, ReadsAndWritesTheSplineText)
{
    ucCanvasModel canvas;
    canvas.resize(700, 650);
    struct Case {
        QString text;
        int points;
        QString result;
    };
    const Case cases[] = {
        {defaultCurve, 8, defaultCurve},
        {QStringLiteral("1 2 3 4 5 6 7"), 3, QStringLiteral("1.00 2.00 3.00 4.00 5.00 6.00")},
        {QStringLiteral("1  2   3    4"), 2, QStringLiteral("1.00 2.00 3.00 4.00")},
        {QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        SplineEditor e(canvas);
        e.load(c.text);
        EXPECT_EQ(e.count(), c.points) << c.text.toStdString();
        EXPECT_EQ(e.result(), c.result) << c.text.toStdString();
        if (c.points > 0) {
            EXPECT_EQ(e.point(0)->color(), SplineEditor::endColour);
            EXPECT_EQ(e.point(c.points - 1)->color(), SplineEditor::endColour);
            EXPECT_TRUE(e.lastFlag(c.points - 1));
        }
    }
}

TEST(FrameCurveEditor, AddsAndRemovesPoints)
{
    ucCanvasModel canvas;
    canvas.resize(700, 650);
    SplineEditor e(canvas);
    e.load(defaultCurve);
    e.addPoint();
    ASSERT_EQ(e.count(), 9);
    EXPECT_DOUBLE_EQ(e.point(8)->x(), (132.0 + 44.0) / 2);
    EXPECT_DOUBLE_EQ(e.point(8)->y(), (592.22 + 462.45) / 2);
    EXPECT_EQ(e.point(8)->color(), SplineEditor::endColour);
    EXPECT_EQ(e.point(7)->color(), SplineEditor::innerColour);
    EXPECT_TRUE(e.lastFlag(8));
    EXPECT_FALSE(e.lastFlag(7));
    e.removePoint();
    EXPECT_EQ(e.count(), 8);
    EXPECT_EQ(e.result(), defaultCurve);

    SplineEditor one(canvas);
    one.load(QStringLiteral("5 6"));
    one.removePoint();
    EXPECT_EQ(one.count(), 1);
}

TEST(FrameCurveEditor, ScattersFromTheProgramsRandomSourceWithoutReseeding)
{
    ucCanvasModel canvas;
    canvas.resize(700, 650);
    {
        // The third number cannot be read: the points keep their scattered places, drawn from the one source.
        coffrel::test::SequenceRandom seq{0.5, 0.25};
        SplineEditor e(canvas);
        e.load(QStringLiteral("x 2 3 4"));
        ASSERT_EQ(e.count(), 2);
        EXPECT_DOUBLE_EQ(e.point(0)->y(), 0.5 * 300 + 100);
        EXPECT_DOUBLE_EQ(e.point(1)->x(), 120);
        EXPECT_DOUBLE_EQ(e.point(1)->y(), 0.25 * 300 + 100);
        EXPECT_FALSE(e.lastFlag(1));
    }
    // Two openings on the program's own generator scatter differently: nothing reseeds it.
    double first = 0, second = 0;
    {
        SplineEditor e(canvas);
        e.load(QStringLiteral("x 0"));
        first = e.point(0)->y();
    }
    {
        SplineEditor e(canvas);
        e.load(QStringLiteral("x 0"));
        second = e.point(0)->y();
    }
    EXPECT_NE(first, second);
}

}  // namespace
