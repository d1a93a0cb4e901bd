// The text-on-picture item's block, the window's layout file byte for byte, and the window itself: the reading
// position stays with the text, a cancelled prompt changes nothing, an unchanged layout is not rewritten.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <limits>

#include "TestClock.h"
#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/Provided.h"
#include "common/TextCodec.h"
#include "common/cInifile.h"
#include "composer/cDecoratorPic.h"
#include "composition/CImageBookText.h"
#include "composition/TextPictureLayout.h"
#include "composition/widgets/FormSrfText.h"
#include "drawing/ControlPoints.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/WindowMenuProcessor.h"
#include "ui/CanvasMenus.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/cPopupMenu6.h"
#include "viewers/BookWindows.h"

using namespace coffrel::composition;
using coffrel::Dialogs;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint32 int32At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QString bookText(int paragraphs)
{
    QString t;
    for (int i = 0; i < paragraphs; ++i)
        t += QStringLiteral("第%1段　　这一段文字用来翻页，看看每一页从哪里开始。\n").arg(i);
    return t;
}

TEST(TextPictureItem, BlockLayoutAndRoundTrip)
{
    CImageBookText item;
    const QByteArray rec = item.recordBytes();
    ASSERT_EQ(rec.size(), 461);
    EXPECT_EQ(rec.left(9), QByteArray(9, '\0'));  // 5 reserved bytes, two empty texts
    EXPECT_EQ(qFromLittleEndian<quint16>(rec.constData() + 9), 8);
    EXPECT_EQ(rec.mid(11, 8), coffrel::toGB(QStringLiteral("微软雅黑")));
    EXPECT_EQ(qFromLittleEndian<float>(rec.constData() + 19), 13.0f);
    EXPECT_EQ(rec.mid(23, 8), QByteArray(8, '\0'));  // bold, italic, underline, strikethrough
    EXPECT_EQ(int32At(rec, 31), 0);
    EXPECT_EQ(rec.mid(35), QByteArray(22 + 404, '\0'));

    const QString file = coffrel::test::freshDir(QStringLiteral("item")) + QStringLiteral("item.dat");
    cFontSpec f = item.textOprator().font();
    f.name = QStringLiteral("宋体");
    f.size = 17;
    f.bold = true;
    item.textOprator().setFont(f);
    ASSERT_TRUE(item.SaveFile(file));
    const QByteArray bytes = readAll(file);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("CCF603E5"));

    CImageBookText back;
    ASSERT_TRUE(back.loadFile(file));
    EXPECT_EQ(back.textOprator().font().name, QStringLiteral("宋体"));
    EXPECT_EQ(back.textOprator().font().size, 17);
    EXPECT_TRUE(back.textOprator().font().bold);
    // Saving what was loaded gives the same bytes.
    const QString again = file + QStringLiteral(".2");
    ASSERT_TRUE(back.SaveFile(again));
    EXPECT_EQ(readAll(again), bytes);

    // Any other magic: refused with the message, nothing changed.
    QByteArray bad = bytes;
    bad[0] = 0;
    QFile w(again);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(bad);
    w.close();
    CImageBookText other;
    QStringList msgs;
    other.showMsg = [&](const QString& m) { msgs << m; };
    EXPECT_FALSE(other.loadFile(again));
    EXPECT_EQ(msgs, QStringList{QStringLiteral("文件格式不正确。")});
    EXPECT_EQ(other.textOprator().font().name, QStringLiteral("微软雅黑"));

    // The picture state cut short: the block is refused whole, the font read before it is not taken either.
    ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
    w.write(bytes.chopped(5));
    w.close();
    EXPECT_FALSE(other.loadFile(again));
    EXPECT_EQ(other.textFont().name, QStringLiteral("微软雅黑"));
    EXPECT_EQ(other.textOprator().font().name, QStringLiteral("微软雅黑"));
    EXPECT_EQ(other.recordBytes(), rec);
}

TEST(TextPictureItem, SizesTheTextSurfaceToThreeQuartersOfTheCanvas)
{
    struct Case {
        int cw, ch, w, h;
    } cases[] = {{800, 600, 600, 450}, {801, 601, 601, 451}};
    for (const Case& c : cases) {
        ucCanvasModel canvas;
        canvas.resize(c.cw, c.ch);
        CImageBookText item;
        item.imgSizer()->setCanvas(&canvas);
        item.init(&canvas, QString(), QStringLiteral("文字"));
        ASSERT_TRUE(item.textOprator().srf());
        EXPECT_EQ(item.textOprator().srf()->width(), c.w);
        EXPECT_EQ(item.textOprator().srf()->height(), c.h);
    }
}

TEST(TextPictureLayoutFile, BytesOfTheDefaultLayout)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    CImageBookText item;
    item.imgSizer()->setCanvas(&canvas);
    item.init(&canvas, QStringLiteral("书"), QStringLiteral("文字"));
    TextSettingsRecord rec;
    rec.font = CImageBookText::fontRecordOf(item.textOprator().font(), 0);
    rec.foreColor = 0x112233;
    rec.rowSkip = 3;
    rec.colSkip = 4;
    const QByteArray file = buildTextLayout(rec, item, canvas);
    ASSERT_GT(file.size(), 472 + 461);
    QByteArray expect = QByteArray::fromHex("E5A2DBCE");
    expect += QByteArray::fromHex("0800") + coffrel::toGB(QStringLiteral("微软雅黑"));
    expect += QByteArray::fromHex("00005041");  // 13.0f
    expect += QByteArray(8, '\0');
    expect += QByteArray(4, '\0');              // font record colour
    expect += QByteArray::fromHex("33221100");  // text colour
    expect += QByteArray::fromHex("03000000");
    expect += QByteArray::fromHex("04000000");
    expect += QByteArray(4, '\0');  // the position field: never the reader's position
    expect += QByteArray(22 + 404, '\0');
    ASSERT_EQ(expect.size(), 472);
    EXPECT_EQ(file.left(472), expect);
    EXPECT_EQ(file.mid(472, 461), item.recordBytes());

    // Written, read back into fresh parties and written again: the same bytes.
    const QString path = coffrel::test::freshDir(QStringLiteral("layout")) + QStringLiteral("l.cfg");
    bool written = false;
    ASSERT_TRUE(saveTextLayout(path, rec, item, canvas, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(readAll(path), file);
    ucCanvasModel canvas2;
    canvas2.resize(400, 300);
    CImageBookText item2;
    item2.imgSizer()->setCanvas(&canvas2);
    TextSettingsRecord rec2;
    ASSERT_EQ(loadTextLayout(path, rec2, item2, canvas2), LayoutLoad::Loaded);
    EXPECT_EQ(rec2, rec);
    item2.init(&canvas2, QStringLiteral("书"), QStringLiteral("文字"));
    EXPECT_EQ(buildTextLayout(rec2, item2, canvas2), file);

    // Unchanged: not rewritten; changed: replaced by a new file.
    const ino_t before = inodeOf(path);
    ASSERT_TRUE(saveTextLayout(path, rec, item, canvas, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(inodeOf(path), before);
    rec.rowSkip = 9;
    ASSERT_TRUE(saveTextLayout(path, rec, item, canvas, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(int32At(readAll(path), 4 + 26 + 4), 9);

    // A layout that cannot be written leaves the old one as it was.
    const QByteArray kept = readAll(path);
    EXPECT_FALSE(saveTextLayout(path + QStringLiteral("/no/such/dir.cfg"), rec, item, canvas));
    EXPECT_EQ(readAll(path), kept);

    // Another magic is refused; a cut file is damaged.
    QFile cut(path + QStringLiteral(".cut"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(kept.left(600));
    cut.close();
    EXPECT_EQ(loadTextLayout(path + QStringLiteral(".cut"), rec2, item2, canvas2), LayoutLoad::Damaged);
    EXPECT_EQ(loadTextLayout(path + QStringLiteral(".none"), rec2, item2, canvas2), LayoutLoad::Missing);
}

// The two font sizes a layout holds (the page font of its text settings, the item's own) are kept as the text
// boxes keep theirs; a file damaged anywhere, down to a missing last byte, changes none of the parties.
TEST(TextPictureLayoutFile, FontSizesAreBoundedAndADamagedFileChangesNothing)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    CImageBookText item;
    item.imgSizer()->setCanvas(&canvas);
    item.init(&canvas, QStringLiteral("书"), QStringLiteral("文字"));
    TextSettingsRecord rec;
    rec.font = CImageBookText::fontRecordOf(item.textOprator().font(), 0);
    const QByteArray file = buildTextLayout(rec, item, canvas);
    constexpr int recSize = 4 + 2 + 8, itemSize = 472 + 5 + 2 + 2 + 2 + 8;  // after the font names "微软雅黑"
    auto floatAt = [](const QByteArray& b, int at) { return qFromLittleEndian<float>(b.constData() + at); };
    ASSERT_EQ(floatAt(file, recSize), 13.0f);
    ASSERT_EQ(floatAt(file, itemSize), 13.0f);
    const QString dir = coffrel::test::freshDir(QStringLiteral("layout-sizes"));
    const QString path = dir + QStringLiteral("l.cfg");

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float stored, kept;
    } sizes[] = {{7000, 500}, {1e9f, 500}, {inf, 500}, {500, 500}, {12.5f, 12.5f},
                 {nan, 13},   {-5, 13},    {0, 13},    {-inf, 13}};
    for (const auto& c : sizes) {
        QByteArray b = file;
        qToLittleEndian<float>(c.stored, b.data() + recSize);
        qToLittleEndian<float>(c.stored, b.data() + itemSize);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        ucCanvasModel canvas2;
        canvas2.resize(400, 300);
        CImageBookText item2;
        item2.imgSizer()->setCanvas(&canvas2);
        TextSettingsRecord rec2;
        ASSERT_EQ(loadTextLayout(path, rec2, item2, canvas2), LayoutLoad::Loaded) << c.stored;
        EXPECT_EQ(rec2.font.size, c.kept) << c.stored;
        EXPECT_EQ(item2.textFont().size, c.kept) << c.stored;
        EXPECT_EQ(item2.textOprator().font().size, c.kept) << c.stored;
        EXPECT_EQ(CImageBookText::fontSpecOf(FontRecord{QString(), c.stored}).size, c.kept) << c.stored;
    }

    // Parties that differ from the file's in every block: the record, the item's font, the canvas.
    ucCanvasModel canvas3;
    canvas3.resize(400, 300);
    canvas3.setBackColor(0x123456);
    CImageBookText item3;
    item3.imgSizer()->setCanvas(&canvas3);
    item3.init(&canvas3, QStringLiteral("书"), QStringLiteral("文字"));
    item3.textOprator().setFontsize(30);
    TextSettingsRecord rec3;
    rec3.rowSkip = 77;
    const QByteArray state = buildTextLayout(rec3, item3, canvas3);
    ASSERT_NE(state, file);
    for (const qsizetype cut : {file.size() - 1, file.size() - 40, qsizetype(472 + 100), qsizetype(300)}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file.left(cut));
        f.close();
        EXPECT_EQ(loadTextLayout(path, rec3, item3, canvas3), LayoutLoad::Damaged) << cut;
        EXPECT_EQ(rec3.rowSkip, 77) << cut;
        EXPECT_EQ(buildTextLayout(rec3, item3, canvas3), state) << cut;
    }
}

class TextPictureWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::clearAnswers();
        systemSettings().layoutFile(LayoutFile::imageBookText).clear();
    }
    void TearDown() override { Dialogs::clearAnswers(); }
    QString defaultLayout() const { return appFolder + QStringLiteral("布局配置目录/Vesk文本图像模式配置1.cfg"); }
};

TEST_F(TextPictureWindow, TheReadingPositionStaysWithTheText)
{
    qint32 reached = -1;
    {
        FormSrfText w;
        w.setText(bookText(300));
        w.setBookTitle(QStringLiteral("第一本"));
        w.setCurrTextPos(0);
        QObject::connect(&w, &FormSrfText::closedAt, [&](qint32 p) { reached = p; });
        w.resize(800, 600);
        w.show();
        ASSERT_EQ(w.bookText().textOprator().currPageID(), 0);
        w.goBookPage(1, 0);
        w.goBookPage(1, 0);
        EXPECT_EQ(w.bookText().textOprator().currPageID(), 2);
        w.close();
    }
    EXPECT_GT(reached, 0);
    ASSERT_TRUE(QFile::exists(defaultLayout()));
    EXPECT_EQ(systemSettings().layoutFile(LayoutFile::imageBookText), defaultLayout());
    EXPECT_EQ(int32At(readAll(defaultLayout()), 4 + 26 + 12), 0);

    // Another text opens where its opener says, not where the first one was left.
    FormSrfText w2;
    w2.setText(bookText(300));
    w2.setCurrTextPos(0);
    w2.resize(800, 600);
    w2.show();
    EXPECT_EQ(w2.bookText().textOprator().currPageID(), 0);
    // The first text, given back its own position, opens on the page that holds it.
    FormSrfText w3;
    w3.setText(bookText(300));
    w3.setCurrTextPos(reached);
    w3.resize(800, 600);
    w3.show();
    const CtextSurface& t = w3.bookText().textOprator();
    EXPECT_LE(t.pageStart(t.currPageID()), reached);
    EXPECT_GE(t.pageEnd(t.currPageID()), reached);
    w2.close();
    w3.close();
}

TEST_F(TextPictureWindow, GapPromptsTakeOnlyAnswersInRange)
{
    FormSrfText w;
    w.setText(bookText(20));
    w.resize(640, 480);
    w.show();
    CtextSurface& t = w.bookText().textOprator();
    const qint32 row = t.rowSkip();
    struct Case {
        QVariant answer;
        qint32 expect;
    } cases[] = {{QVariant(), row}, {QStringLiteral("25"), row}, {QStringLiteral("7"), 7}, {QStringLiteral("0"), 0}};
    for (const Case& c : cases) {
        Dialogs::queueAnswer(c.answer);
        w.menuKey(QStringLiteral("书页文字行间距"));
        EXPECT_EQ(t.rowSkip(), c.expect) << c.answer.toString().toStdString();
    }
    Dialogs::queueAnswer(QVariant());
    const qint32 col = t.colSkip();
    w.menuKey(QStringLiteral("书页文字列间距"));
    EXPECT_EQ(t.colSkip(), col);
    w.close();
}

TEST_F(TextPictureWindow, EachCloseLeavesALayoutTheNextWindowLoads)
{
    // (A layout whose bytes did not change is not rewritten: TextPictureLayoutFile.BytesOfTheDefaultLayout. The
    // frame background's random colours change as it renders, so here the bytes may differ between closes.)
    auto openAndClose = [](const QString& text) {
        FormSrfText w;
        w.setText(text);
        w.resize(640, 480);
        w.show();
        w.keyCommand(Qt::Key_PageDown, false);
        Dialogs::queueAnswer(QStringLiteral("11"));
        w.menuKey(QStringLiteral("书页文字列间距"));
        w.close();
        return w.bookText().textOprator().colSkip();
    };
    EXPECT_EQ(openAndClose(bookText(50)), 11);
    ucCanvasModel canvas;
    CImageBookText item;
    TextSettingsRecord rec;
    ASSERT_EQ(loadTextLayout(defaultLayout(), rec, item, canvas), LayoutLoad::Loaded);
    EXPECT_EQ(rec.colSkip, 11);
    // The next window starts with the gap of the layout.
    FormSrfText w;
    w.setText(bookText(10));
    w.resize(640, 480);
    w.show();
    EXPECT_EQ(w.bookText().textOprator().colSkip(), 11);
    w.close();
    EXPECT_EQ(loadTextLayout(defaultLayout(), rec, item, canvas), LayoutLoad::Loaded);
}

// A layout cut by one byte, chosen from the menu, is refused with a tip and leaves the window's settings as they are.
TEST_F(TextPictureWindow, ADamagedLayoutFromTheMenuChangesNothing)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("damaged-layout"));
    FormSrfText w;
    w.setText(bookText(20));
    w.resize(640, 480);
    w.show();
    Dialogs::queueAnswer(QStringLiteral("11"));
    w.menuKey(QStringLiteral("书页文字列间距"));
    Dialogs::queueAnswer(dir + QStringLiteral("whole.cfg"));
    w.menuKey(QStringLiteral("保存布局配置"));
    const QByteArray whole = readAll(dir + QStringLiteral("whole.cfg"));
    ASSERT_GT(whole.size(), 472);
    QFile cut(dir + QStringLiteral("cut.cfg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.left(whole.size() - 1));
    cut.close();

    Dialogs::queueAnswer(QStringLiteral("7"));
    w.menuKey(QStringLiteral("书页文字列间距"));
    Dialogs::queueAnswer(cut.fileName());
    w.menuKey(QStringLiteral("载入布局配置"));
    EXPECT_EQ(w.tips().lastTip(), QStringLiteral("配置文件已损坏，未载入。"));
    EXPECT_EQ(w.bookText().textOprator().colSkip(), 7);
    Dialogs::queueAnswer(dir + QStringLiteral("whole.cfg"));
    w.menuKey(QStringLiteral("载入布局配置"));
    EXPECT_EQ(w.bookText().textOprator().colSkip(), 11) << "the whole file loads";
    w.close();
}

TEST_F(TextPictureWindow, MessagesPopUpAsTipsAndTheSavesWriteEachKind)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("tips"));
    FormSrfText w;
    w.setText(bookText(20));
    w.resize(640, 480);
    w.show();
    coffrel::CanvasTips& tips = w.tips();
    EXPECT_TRUE(tips.running()) << "the one-second tip clock runs while the window is open";

    // A layout of another kind is refused with a tip on the canvas, not a tool tip.
    QFile other(dir + QStringLiteral("other.cfg"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray(64, '\x11'));
    other.close();
    Dialogs::queueAnswer(other.fileName());
    w.menuKey(QStringLiteral("载入布局配置"));
    EXPECT_EQ(tips.lastTip(), QStringLiteral("非正确配置文件。"));
    EXPECT_EQ(tips.popups().count(), 1);

    // A double click on the popup's point takes it away at once.
    ucCanvasModel* model = w.canvas()->model();
    cControlPoint* popupPoint = model->controlPoints()->item(tips.popups().currBoxKey());
    ASSERT_TRUE(popupPoint);
    emit model->cpDoubleClicked(popupPoint);
    EXPECT_EQ(tips.popups().count(), 0);

    // Each kind is written; a name without its extension gets the kind's; a failed save says so as a tip.
    struct Case {
        const char* key;
        QString answer, written;
    } cases[] = {
        {"svg文件", dir + QStringLiteral("page.svg"), dir + QStringLiteral("page.svg")},
        {"png文件", dir + QStringLiteral("page"), dir + QStringLiteral("page.png")},
        {"jpg文件", dir + QStringLiteral("page.jpg"), dir + QStringLiteral("page.jpg")},
    };
    for (const Case& c : cases) {
        Dialogs::queueAnswer(c.answer);
        w.menuKey(QString::fromUtf8(c.key));
        EXPECT_GT(QFileInfo(c.written).size(), 0) << c.key;
    }
    const QByteArray svg = readAll(dir + QStringLiteral("page.svg"));
    EXPECT_TRUE(svg.startsWith("<?xml")) << svg.left(40).toStdString();
    const QByteArray size = QStringLiteral("width=\"%1pt\" height=\"%2pt\"")
                                .arg(model->canvasWidth())
                                .arg(model->canvasHeight())
                                .toUtf8();
    EXPECT_TRUE(svg.contains("<svg") && svg.contains(size)) << "a vector page the canvas's size: " << svg.left(300).toStdString();
    Dialogs::queueAnswer(dir + QStringLiteral("no/such/folder/page.png"));
    w.menuKey(QStringLiteral("png文件"));
    EXPECT_EQ(tips.lastTip(), QStringLiteral("保存文件出错！"));
    // A cancelled dialog writes nothing and says nothing.
    Dialogs::queueAnswer(QVariant());
    w.menuKey(QStringLiteral("svg文件"));
    EXPECT_EQ(tips.lastTip(), QStringLiteral("保存文件出错！"));
    w.close();
    EXPECT_FALSE(tips.running());
}

TEST_F(TextPictureWindow, ADecorationsPointTellsHowToRemoveItOnlyInTheFirstTwoMinutes)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("deco"));
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir + QStringLiteral("d.png")));
    FormSrfText w;
    w.setText(bookText(20));
    w.resize(640, 480);
    w.show();
    auto* d = dynamic_cast<cDecoratorPic*>(w.bookText().imgSizer()->decoratePics());
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->add(dir + QStringLiteral("d.png"), QStringLiteral("png"), 100, 100, 1, 0));
    cControlPoint* cp = d->cpByMousePos(100, 100);
    ASSERT_TRUE(cp);
    ucCanvasModel* model = w.canvas()->model();
    const QString hint = QStringLiteral("双击装饰物控制点删除该装饰图片。");
    const QDateTime started(QDate(2026, 3, 1), QTime(9, 0));
    {
        coffrel::test::FakeClock clock(started);
        initPublicData();
    }
    {
        // Three minutes after start-up the hint is no longer given.
        coffrel::test::FakeClock late(started.addSecs(180));
        emit model->cpMouseMove(cp, 0, 0, 100, 100);
        EXPECT_NE(w.canvas()->toolTip(), hint);
    }
    coffrel::test::FakeClock early(started.addSecs(120));
    emit model->cpMouseMove(cp, 0, 0, 100, 100);
    EXPECT_EQ(w.canvas()->toolTip(), hint);
    // The decoration commands work where the mouse went down last, not at a fixed place.
    {
        coffrel::provide<coffrel::PictureMenuProcessors>(std::make_unique<coffrel::pictures::WindowMenuProcessors>());
        FormSrfText w2;
        w2.setText(bookText(20));
        w2.resize(640, 480);
        w2.show();
        auto* d2 = dynamic_cast<cDecoratorPic*>(w2.bookText().imgSizer()->decoratePics());
        ASSERT_TRUE(d2);
        ASSERT_TRUE(d2->add(dir + QStringLiteral("d.png"), QStringLiteral("png"), 420, 120, 1, 0));
        emit w2.canvas()->model()->mouseDownAt(3, 0, 420, 120);
        w2.menuKey(QStringLiteral("删除所选装饰"));
        EXPECT_EQ(d2->count(), 0) << "the decoration under the last mouse-down point is removed";
        w2.close();
        coffrel::withdraw<coffrel::PictureMenuProcessors>();
    }
    // Not over a point of the decorations: nothing is said.
    w.canvas()->setToolTip(QString());
    cControlPoint* other = model->controlPoints()->add(QStringLiteral("elsewhere"), 300, 300);
    emit model->cpMouseMove(other, 0, 0, 300, 300);
    EXPECT_TRUE(w.canvas()->toolTip().isEmpty());
    w.close();
}

int paintedPixels(const SurfacePtr& s)
{
    if (!s)
        return 0;
    const QImage img = s->image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(row[x]) != 0;
    }
    return n;
}

// The book title and the text boxes share the canvas's text layer: drawing the title keeps the boxes.
TEST_F(TextPictureWindow, ATextBoxStaysOnTheCanvasBesideTheTitle)
{
    FormSrfText w;
    w.setText(bookText(20));
    w.setBookTitle(QStringLiteral("书名"));
    w.resize(800, 600);
    w.show();
    ucCanvasModel* model = w.canvas()->model();
    w.bookText().refresh(false);
    const int titleOnly = paintedPixels(model->layerSurface(ucCanvasModel::TextLayer));
    ASSERT_GT(titleOnly, 0) << "the title is drawn";
    Dialogs::queueAnswer(QStringLiteral("一个文字框里的字"));
    w.menuKey(QStringLiteral("添加文字"));
    w.bookText().refresh(false);
    const int withBox = paintedPixels(model->layerSurface(ucCanvasModel::TextLayer));
    EXPECT_GT(withBox, titleOnly + 50) << "the box added is on the text layer after a redraw with the title";
    w.goBookPage(1, 0);
    EXPECT_EQ(paintedPixels(model->layerSurface(ucCanvasModel::TextLayer)), withBox) << "and after turning a page";
    w.close();
}

// In the perspective drag ("远景方式拖动") the picture object paints the page alone; the window draws the text layer
// again for each change, so a box added shows and a drag leaves one title, where the page now is.
TEST_F(TextPictureWindow, InThePerspectiveDragAnAddedBoxShowsAndADragLeavesOneTitle)
{
    FormSrfText w;
    w.setText(bookText(20));
    w.setBookTitle(QStringLiteral("书名"));
    w.resize(800, 600);
    w.show();
    ucCanvasModel* model = w.canvas()->model();
    const auto drag = [model](const cControlPoint* p, double dx, double dy) {
        ASSERT_NE(p, nullptr);
        const double x = p->x(), y = p->y();
        model->mousePress(1, 0, x, y);
        for (int step = 1; step <= 4; ++step)
            model->mouseMove(1, 0, x + dx * step / 4, y + dy * step / 4);
        model->mouseRelease(1, 0, x + dx, y + dy);
    };
    const auto textPixels = [model] { return paintedPixels(model->layerSurface(ucCanvasModel::TextLayer)); };
    // The page's top-left corner pulled down first (a parallel drag), so that the title above it is on the canvas.
    drag(w.bookText().imgSizer()->ctlPoint(0), 30, 130);
    w.menuKey(QStringLiteral("透视方式拖动"));
    ASSERT_EQ(w.bookText().imgSizer()->pullMode(), 2);
    w.bookText().refresh(false);
    const int titleOnly = textPixels();
    ASSERT_GT(titleOnly, 0) << "the title is drawn";

    // The centre dragged: the page is drawn again about it, its top-left corner where it was, the title moved.
    drag(w.bookText().imgSizer()->ctlPoint(4), 80, 60);
    const int afterDrag = textPixels();
    EXPECT_GT(afterDrag, titleOnly * 0.7);
    EXPECT_LT(afterDrag, titleOnly * 1.3) << "one title, not one for each place it was drawn";

    Dialogs::queueAnswer(QStringLiteral("一个文字框里的字"));
    w.menuKey(QStringLiteral("添加文字"));
    EXPECT_GT(textPixels(), afterDrag + 50) << "the box added shows";
    w.close();
}

QStringList keysUnder(cPopupMenu6& m, const QString& key)
{
    QStringList keys;
    for (int i : m.childrenOf(m.indexOfKey(key)))
        if (!m.item(i)->isSeparator())
            keys << m.item(i)->key;
    return keys;
}

// The text-picture menu: the page-text submenu, then the canvas group the book windows end with.
TEST(TextPictureMenu, PageTextFirstThenTheSharedCanvasGroup)
{
    cPopupMenu6 m;
    const QString set = QStringLiteral("ImageBookText");
    ASSERT_EQ(Modmenus::buildTextPictureMenu(&m, set), set);
    ASSERT_TRUE(m.hasMenuSet(set));
    EXPECT_EQ(m.item(1)->caption, QStringLiteral("文本属性"));
    EXPECT_EQ(keysUnder(m, QStringLiteral("文本属性")),
              (QStringList{"书页文本字体", "书页文字颜色", "书页文字行间距", "书页文字列间距"}));
    const int picture = m.indexOfKey(QStringLiteral("图片显示"));
    ASSERT_GT(picture, 0);
    EXPECT_EQ(m.item(picture)->caption, QStringLiteral("文本图片"));
    EXPECT_LE(m.indexOfKey(QStringLiteral("文本图片")), 0) << "the submenu carries the picture submenu's key";
    const QStringList pictureKeys = keysUnder(m, QStringLiteral("图片显示"));
    const QStringList expected = {"图片适合窗口",     "图片透明度",   "相框背景透明度", "图片与背景融合",
                                  "取消叠加",         "取消颜色操作", "图片控制点大小", "图片控制点颜色",
                                  "图片控制点透明度", "图片叠加叠减"};
    for (const QString& k : expected)
        EXPECT_TRUE(pictureKeys.contains(k)) << k.toStdString();
    EXPECT_EQ(pictureKeys.mid(0, expected.size()), expected) << "in menu order";
    EXPECT_GT(m.indexOfKey(QStringLiteral("叠加图片")), picture);
    EXPECT_TRUE(m.item(m.indexOfKey(QStringLiteral("图片适合窗口")))->checked);
    EXPECT_EQ(m.item(m.indexOfKey(QStringLiteral("设置图片过滤参数")))->textColor, Modmenus::menuHighlightColor);
    EXPECT_EQ(keysUnder(m, QStringLiteral("窗面管理")),
              (QStringList{"载入布局配置", "保存布局配置", "jpg文件", "png文件", "svg文件"}));
    for (const char* absent : {"保存当前图片", "pdf文件", "显示弹出信息"})
        EXPECT_LE(m.indexOfKey(QString::fromUtf8(absent)), 0) << absent;
    EXPECT_EQ(m.keyOfItem(m.count()), QStringLiteral("退出"));

    // The text book window's menu ends with the same items, caption for caption and key for key.
    cPopupMenu6 book;
    ASSERT_FALSE(coffrel::books::buildTextBookMenu(&book, QStringLiteral("textbookstylemenu")).isEmpty());
    const int tail = m.count() - m.indexOfKey(QStringLiteral("缩放"));
    const int bookTail = book.count() - book.indexOfKey(QStringLiteral("缩放"));
    ASSERT_EQ(tail, bookTail);
    for (int i = 0; i <= tail; ++i) {
        const PopupMenuItem* a = m.item(m.count() - i);
        const PopupMenuItem* b = book.item(book.count() - i);
        EXPECT_EQ(a->caption, b->caption);
        EXPECT_EQ(a->key, b->key) << a->caption.toStdString();
    }

    // A failing component ends the builder: nothing stored, no name.
    for (int at : {2, 9, m.count()}) {
        cPopupMenu6 failing;
        failing.injectAddItemFailure(at);
        EXPECT_TRUE(Modmenus::buildTextPictureMenu(&failing, set).isEmpty()) << at;
        EXPECT_FALSE(failing.hasMenuSet(set)) << at;
    }
}

// The window's checks are its states: the shape follows "改变窗口样式", U applies the shape the check says, and
// saving a layout from the menu writes the text settings' keys as closing does.
TEST_F(TextPictureWindow, WindowShapeFollowsItsCheckAndSavingWritesTheTextKeys)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("shape"));
    FormSrfText w;
    w.setText(bookText(20));
    w.resize(640, 480);
    w.show();
    cPopupMenu6* menu = w.popupMenu();
    ASSERT_TRUE(menu->hasMenuSet(QStringLiteral("ImageBookText")));
    const auto checked = [&](const char* key) {
        menu->restoreMenuSet(QStringLiteral("ImageBookText"));
        return menu->itemChecked(menu->indexOfKey(QString::fromUtf8(key)));
    };
    w.keyCommand(Qt::Key_U, false);
    EXPECT_TRUE(w.rectShape()) << "U without a toggle: the check is off, the shape rectangular";
    EXPECT_EQ(w.mask().boundingRect(), w.rect());
    w.menuKey(QStringLiteral("改变窗口样式"));
    EXPECT_TRUE(checked("改变窗口样式"));
    EXPECT_FALSE(w.rectShape());
    EXPECT_FALSE(w.mask().contains(QPoint(2, 2))) << "the ellipse leaves the corners out";
    w.keyCommand(Qt::Key_U, false);
    EXPECT_FALSE(w.rectShape()) << "U keeps the shape its check says";
    EXPECT_TRUE(checked("改变窗口样式"));
    w.menuKey(QStringLiteral("改变窗口样式"));
    EXPECT_TRUE(w.rectShape());

    w.keyCommand(Qt::Key_O, false);
    EXPECT_TRUE(checked("本窗口总在最前面"));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w.menuKey(QStringLiteral("本窗口总在最前面"));
    EXPECT_FALSE(checked("本窗口总在最前面"));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    cInifile ini(dir + QStringLiteral("Coffrel.ini"));
    coffrel::setIniForShare(&ini);
    const QString section = QStringLiteral("图像书本模式字体");
    putIniSectionValue(section, QStringLiteral("行间距"), QStringLiteral("-1"));
    Dialogs::queueAnswer(QStringLiteral("9"));
    w.menuKey(QStringLiteral("书页文字列间距"));
    Dialogs::queueAnswer(dir + QStringLiteral("mine.cfg"));
    w.menuKey(QStringLiteral("保存布局配置"));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("mine.cfg")));
    QString written;
    getIniSectionVar(section, QStringLiteral("行间距"), written);
    EXPECT_EQ(written, QStringLiteral("9"));
    w.close();
    coffrel::setIniForShare(nullptr);
}

// A layout folder that cannot be made (a file has its name) is logged; the window shows the text all the same.
TEST_F(TextPictureWindow, ALayoutFolderThatCannotBeMadeIsLogged)
{
    const QString folder = appFolder + QStringLiteral("布局配置目录");
    const QString aside = appFolder + QStringLiteral("layouts-aside");
    QDir().rename(folder, aside);
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QFile::remove(coffrel::logFilePath());
    {
        FormSrfText w;
        w.setText(bookText(20));
        w.resize(640, 480);
        w.show();
        EXPECT_GT(w.bookText().textOprator().pageEnd(0), 0) << "the first page is laid out";
        w.close();
    }
    QFile log(coffrel::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("--Form_Load: ")));
    QFile::remove(folder);
    QDir().rename(aside, folder);
}

}  // namespace
