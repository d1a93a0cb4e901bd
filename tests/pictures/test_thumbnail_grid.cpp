// The thumbnail grid: its layout and paging as tables, the cells it puts on the canvas, the thumbnails it keeps
// (by whole source, bounded, decoded small from the header on, upright, within a memory budget on any number of
// threads), and its clicks.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QPainter>
#include <QThreadPool>
#include <memory>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "ThumbnailFixture.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureReader.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailGrid.h"

using namespace coffrel;
using namespace coffrel::pictures;

namespace {

// What a grid's signal carried, one value a call.
template <typename T, typename Signal>
std::shared_ptr<QList<T>> record(coffrel::pictures::CthumbCairo& g, Signal s)
{
    auto out = std::make_shared<QList<T>>();
    QObject::connect(&g, s, [out](T v) { out->append(v); });
    return out;
}

TEST(ThumbnailLayout, ColumnsRowsAndPages)
{
    struct Case {
        int W, H;
        double w;
        int items;
        bool ok;
        int columns, rows, totalRows, pages, perPage;
    };
    // cells 84 x 86: 98 pixels across ((W - 4) \ 98), 116 down ((H - 10) \ 116)
    const Case cases[] = {
        {300, 250, 84, 10, true, 3, 2, 4, 2, 6},     // page 1 holds items 7 to 10
        {300, 250, 84, 6, true, 3, 2, 2, 1, 6},      // exactly one page
        {300, 250, 84, 0, true, 3, 2, 0, 0, 6},      // empty: no pages, the bar 0 to 0
        {50, 250, 84, 5, true, 1, 2, 5, 3, 2},       // narrower than a cell: still one column
        {300, 125, 84, 5, false, 0, 0, 0, 0, 0},     // lower than 10 + 116: no row fits
        {1000, 710, 200, 31, true, 4, 3, 8, 3, 12},  // 214 across, 232 down
        {300, 250, 84.5, 10, true, 3, 2, 4, 2, 6},   // 98.5 rounds to 98 (halves to even), 116.5 to 116
    };
    for (const Case& c : cases) {
        ThumbnailLayout l;
        const bool ok = l.compute(c.W, c.H, c.w, c.w + 2, c.items);
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " w " << c.w << " items " << c.items);
        EXPECT_EQ(ok, c.ok);
        if (!ok)
            continue;
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.totalRows, c.totalRows);
        EXPECT_EQ(l.pages, c.pages);
        EXPECT_EQ(l.perPage, c.perPage);
    }
}

TEST(ThumbnailLayout, CellCentresRepeatOnEveryPage)
{
    ThumbnailLayout l;
    ASSERT_TRUE(l.compute(300, 250, 84, 86, 10));
    struct Case {
        int i;
        double x, y;
    };
    const Case cases[] = {
        {0, 52, 53},    // 84 / 2 + 10, 86 / 2 + 10
        {1, 150, 53},   // + 98 across
        {2, 248, 53},
        {3, 52, 169},   // + 116 down
        {5, 248, 169},
        {6, 52, 53},    // page 1 starts at the top left again
        {9, 52, 169},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(l.centre(c.i).x(), c.x) << c.i;
        EXPECT_DOUBLE_EQ(l.centre(c.i).y(), c.y) << c.i;
    }
    EXPECT_EQ(l.pageOf(5), 0);
    EXPECT_EQ(l.pageOf(6), 1);
}

TEST(ThumbnailLayout, CaptionsCutBeforeTheLastBracket)
{
    const std::pair<const char*, const char*> cases[] = {
        {"sunset (2).jpg", "sunset"},
        {"sunset.jpg", "sunset.jpg"},
        {"(1) sea.png", "(1) sea.png"},  // a key beginning with "(" stays whole
        {"a(b)(c).png", "a(b)"},
        {"  pad (x).gif", "pad"},
    };
    for (const auto& [key, caption] : cases)
        EXPECT_EQ(thumbnailCaption(QString::fromUtf8(key)), QString::fromUtf8(caption)) << key;
}

class ThumbnailGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        canvas.resize(300, 250);
        folder = test::freshDir(QStringLiteral("thumbs"));
    }
    // count pictures p01.png ... of 40 x 30 in the folder.
    void pictures(int count)
    {
        for (int i = 1; i <= count; ++i)
            test::writePicture(folder, QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), 40, 30,
                               QColor(i * 20, 0, 0));
    }
    void openGrid(CthumbCairo& g, const QString& f)
    {
        g.setInitID(f);
        g.init(&canvas);
        ASSERT_TRUE(g.setWallPaper(84, 86));
    }
    test::PictureGlobals globals;
    ThumbnailCache cache;
    ucCanvasModel canvas;
    QString folder;
};

TEST_F(ThumbnailGridTest, PagesByBarKeysWheelAndSeeking)
{
    pictures(10);
    CthumbCairo g(nullptr, &cache);
    auto range = record<int>(g, &CthumbCairo::pageRangeChanged);
    openGrid(g, folder);
    ASSERT_EQ(g.itemCount(), 10);
    ASSERT_EQ(range->size(), 1);
    EXPECT_EQ(range->last(), 1);
    EXPECT_EQ(canvas.controlPoints()->count(), 6);

    struct Step {
        int key;  // 0: the wheel toward the user, -1 away
        int page;
    };
    const Step steps[] = {
        {Qt::Key_End, 1},  {Qt::Key_Down, 1}, {Qt::Key_PageDown, 1}, {0, 1},  // the last page stays
        {Qt::Key_Up, 0},   {Qt::Key_Up, 0},   {Qt::Key_PageUp, 0},   {-1, 0},  // page 0 stays
        {Qt::Key_PageDown, 1}, {Qt::Key_Home, 0}, {0, 1}, {-1, 0},
    };
    for (const Step& s : steps) {
        if (s.key == 0)
            g.wheel(-120);
        else if (s.key == -1)
            g.wheel(120);
        else
            canvas.keyDown(s.key, 0);
        EXPECT_EQ(g.currentPage(), s.page) << s.key;
    }
    EXPECT_FALSE(g.setPage(2));
    EXPECT_FALSE(g.setPage(-1));

    // Page 1 holds items 7 to 10 in its first two rows.
    ASSERT_TRUE(g.setPage(1));
    ASSERT_EQ(canvas.controlPoints()->count(), 4);
    cControlPoint* p7 = canvas.controlPoints()->itemAt(0);
    EXPECT_EQ(p7->tag(), QStringLiteral("7_p07.png"));
    EXPECT_DOUBLE_EQ(p7->x(), 52);
    EXPECT_DOUBLE_EQ(canvas.controlPoints()->itemAt(3)->y(), 169);

    // Seeking: position 6 is on page 0, position 7 on page 1; a file not listed moves nothing.
    g.symbolGotoFname(folder + QStringLiteral("P06.PNG"));
    EXPECT_EQ(g.currentPage(), 0);
    ASSERT_NE(g.currentPoint(), nullptr);
    EXPECT_EQ(g.currentPoint()->tag(), QStringLiteral("6_p06.png"));
    g.symbolGotoFname(folder + QStringLiteral("p07.png"));
    EXPECT_EQ(g.currentPage(), 1);
    cControlPoint* before = g.currentPoint();
    g.symbolGotoFname(folder + QStringLiteral("missing.png"));
    EXPECT_EQ(g.NRFname(), folder + QStringLiteral("missing.png"));
    EXPECT_EQ(g.currentPage(), 1);
    EXPECT_EQ(g.currentPoint(), before);
}

TEST_F(ThumbnailGridTest, AnEmptyFolderAndACanvasTooLow)
{
    CthumbCairo g(nullptr, &cache);
    auto range = record<int>(g, &CthumbCairo::pageRangeChanged);
    openGrid(g, folder);
    EXPECT_EQ(g.itemCount(), 0);
    EXPECT_EQ(canvas.controlPoints()->count(), 0);
    EXPECT_EQ(range->last(), 0);

    pictures(3);
    canvas.resize(300, 100);
    auto msgs = record<QString>(g, &CthumbCairo::showMsg);
    g.buildList();
    EXPECT_FALSE(g.setWallPaper(84, 86));
    ASSERT_EQ(msgs->size(), 1);
    EXPECT_TRUE(msgs->last().startsWith(QStringLiteral("建立缩略图错误：")));
}

TEST_F(ThumbnailGridTest, SameNamedPicturesOfTwoFoldersKeepTheirOwnThumbnails)
{
    const QString a = folder + QStringLiteral("a/"), b = folder + QStringLiteral("b/");
    test::writePicture(a, QStringLiteral("same.png"), 40, 30, Qt::red);
    test::writePicture(b, QStringLiteral("same.png"), 40, 30, Qt::blue);
    CthumbCairo g(nullptr, &cache);
    openGrid(g, a);
    ASSERT_TRUE(g.setWallPaper(84, 86));
    openGrid(g, b);
    // The cell of folder b shows b's blue picture, not a's red one kept under the same name.
    const QImage shown = canvas.composedImage();
    const QColor c = shown.pixelColor(52, 53);
    EXPECT_GT(c.blue(), 200);
    EXPECT_LT(c.red(), 60);
    EXPECT_EQ(cache.count(), 2);
    // Going back to a folder draws from what is kept, nothing read again.
    QFile::remove(a + QStringLiteral("same.png"));
    test::writePicture(a, QStringLiteral("same.png"), 40, 30, Qt::green);
    openGrid(g, a);
    EXPECT_GT(canvas.composedImage().pixelColor(52, 53).red(), 200);
}

TEST_F(ThumbnailGridTest, AnUndecodablePictureLeavesTheOthersCachedAndIsTriedOnce)
{
    pictures(4);
    QFile bad(folder + QStringLiteral("p00.png"));  // sorts first
    bad.open(QIODevice::WriteOnly);
    bad.write("not a picture at all");
    bad.close();
    CthumbCairo g(nullptr, &cache);
    auto msgs = record<QString>(g, &CthumbCairo::showMsg);
    openGrid(g, folder);
    ASSERT_EQ(g.itemCount(), 5);
    EXPECT_EQ(cache.count(), 5);
    for (int p = 2; p <= 5; ++p) {
        const Thumbnail* t = cache.find(ThumbnailCache::fileKey(g.item(p).toString()));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->ok()) << p;
    }
    ASSERT_EQ(msgs->size(), 1);
    EXPECT_TRUE(msgs->last().startsWith(QStringLiteral("建立影像列表错误：")));
    EXPECT_EQ(canvas.controlPoints()->count(), 5);
    g.DrawThumb();
    EXPECT_EQ(msgs->size(), 1);  // kept as failed: not read and reported at every drawing
    EXPECT_EQ(g.dimension(1), QSize(0, 0));
}

// A folder that is not there (or cannot be read) is reported by the opening; the grid stays empty.
TEST_F(ThumbnailGridTest, AFolderThatCannotBeReadIsReportedByTheOpening)
{
    CthumbCairo g(nullptr, &cache);
    auto msgs = record<QString>(g, &CthumbCairo::showMsg);
    g.setInitID(folder + QStringLiteral("gone/"));
    g.init(&canvas);
    EXPECT_EQ(g.itemCount(), 0);
    ASSERT_EQ(msgs->size(), 1);
    EXPECT_EQ(msgs->last(), QStringLiteral("Form_Load error: 目录不存在或不能读取：") + folder + QStringLiteral("gone/"));
}

TEST_F(ThumbnailGridTest, ThumbnailsAreDecodedSmallAndSizesReadFromTheHeader)
{
    test::writePicture(folder, QStringLiteral("big.jpg"), 1000, 600, Qt::darkGreen, "JPEG");
    CthumbCairo g(nullptr, &cache);
    g.setOptions({false, false, true});
    openGrid(g, folder);
    const Thumbnail* t = cache.find(ThumbnailCache::fileKey(folder + QStringLiteral("big.jpg")));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->ok());
    EXPECT_EQ(t->surface->width(), 200);
    EXPECT_EQ(t->surface->height(), 120);
    EXPECT_EQ(t->original, QSize(1000, 600));
    EXPECT_EQ(g.dimension(1), QSize(1000, 600));
    EXPECT_EQ(g.toolTipFor(canvas.controlPoints()->itemAt(0)), QStringLiteral("big.jpg(1000x600)"));
}

// A one-bit PNG of side x side: the left half black, the right half white above and black and white columns
// (grey, seen small) below.
QString writeOneBitPng(const QString& path, int side)
{
    QImage img(side, side, QImage::Format_Mono);
    img.setColorCount(2);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    const int half = side / 16;  // bytes of half a row
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        std::memset(row, 0xFF, size_t(half));
        std::memset(row + half, y < side / 2 ? 0x00 : 0xAA, size_t(half));
    }
    img.save(path, "PNG");
    return path;
}

// The canvas pixel at (dx, dy) from the centre of the cell of the zero-based index i.
QColor cellPixel(const CthumbCairo& g, const QImage& shown, int i, int dx, int dy)
{
    const QPointF c = g.layout().centre(i);
    return shown.pixelColor(int(c.x()) + dx, int(c.y()) + dy);
}

// 24 one-bit PNGs of 16,000 x 16,000 (a gigabyte each in colour) on 16 threads: the page keeps within a gigabyte and
// every one is drawn, as it looks.
TEST_F(ThumbnailGridTest, APageOfHugeOneBitPicturesKeepsItsMemoryBoundOnSixteenThreads)
{
    const QString first = writeOneBitPng(folder + QStringLiteral("bits00.png"), 16000);
    ASSERT_LT(QFileInfo(first).size(), 256 * 1024);  // a small file
    for (int i = 1; i < 24; ++i)
        ASSERT_TRUE(QFile::copy(first, folder + QStringLiteral("bits%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    setPictureAllocationLimit();  // as at start-up: a picture of up to a gigabyte in colour is read
    QThreadPool::globalInstance()->setMaxThreadCount(16);
    cache.setThreads(16);
    canvas.resize(4 + 6 * 98, 10 + 4 * 116);  // 6 columns, 4 rows of 84 x 86 cells
    CthumbCairo g(nullptr, &cache);
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    openGrid(g, folder);
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
#if defined(__SANITIZE_ADDRESS__)
    const long slack = 512 * 1024;  // the sanitizer keeps freed blocks (its quarantine) and their shadow resident
#else
    const long slack = 0;
#endif
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 1024 * 1024 + slack) << "KB the page took";
    ASSERT_EQ(g.layout().perPage, 24);
    const QImage shown = canvas.composedImage();
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const Thumbnail* t = cache.find(ThumbnailCache::fileKey(g.item(i + 1).toString()));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->ok()) << t->error.toStdString();
        EXPECT_EQ(t->original, QSize(16000, 16000));
        EXPECT_LT(cellPixel(g, shown, i, -21, 0).value(), 40);    // black
        EXPECT_GT(cellPixel(g, shown, i, 21, -21).value(), 215);  // white
        const int grey = cellPixel(g, shown, i, 21, 21).value();  // the columns' mean, not one of them
        EXPECT_GT(grey, 100);
        EXPECT_LT(grey, 160);
    }
}

// The zero-based index of the item whose file name ends with `name`; -1 when none does.
int cellOf(const CthumbCairo& g, const char* name)
{
    for (int p = 1; p <= g.itemCount(); ++p)
        if (g.item(p).toString().endsWith(QLatin1String(name)))
            return p - 1;
    return -1;
}

// A picture whose decode alone needs more than the budget is not decoded: its cell shows a marked tile, and the
// pictures around it, one-bit and JPEG, are drawn within the budget.
TEST_F(ThumbnailGridTest, APictureTooLargeForTheDecodeBudgetShowsAMarkedTile)
{
    ThumbnailCache small(ThumbnailCache::defaultByteBound, 8 << 20);
    test::writePicture(folder, QStringLiteral("a_colour.png"), 2000, 1500, Qt::darkCyan);  // 12 MB in colour
    writeOneBitPng(folder + QStringLiteral("b_bits.png"), 4000);                           // 2 MB at one bit
    test::writePicture(folder, QStringLiteral("c_photo.jpg"), 3000, 3000, Qt::darkGreen, "JPEG");
    CthumbCairo g(nullptr, &small);
    auto msgs = record<QString>(g, &CthumbCairo::showMsg);
    openGrid(g, folder);
    const Thumbnail* big = small.find(ThumbnailCache::fileKey(folder + QStringLiteral("a_colour.png")));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(big->ok());
    EXPECT_EQ(big->mark, QStringLiteral("图片太大"));
    EXPECT_EQ(g.dimension(1 + cellOf(g, "a_colour.png")), QSize(2000, 1500)) << "its header was read";
    ASSERT_EQ(msgs->size(), 1);
    EXPECT_TRUE(msgs->last().contains(QStringLiteral("超过缩略图解码的上限 8 MB"))) << msgs->last().toStdString();
    for (const char* name : {"b_bits.png", "c_photo.jpg"}) {
        const Thumbnail* t = small.find(ThumbnailCache::fileKey(folder + QLatin1String(name)));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->ok()) << name << " " << t->error.toStdString();
    }
    const QImage shown = canvas.composedImage();
    const auto cell = [&g](const char* name) { return cellOf(g, name); };
    const QColor tile = cellPixel(g, shown, cell("a_colour.png"), 0, -35);  // above its words, between its lines
    EXPECT_GT(tile.red(), 220);
    EXPECT_GT(tile.green(), 220);
    EXPECT_GT(tile.alpha(), 220);
    EXPECT_LT(cellPixel(g, shown, cell("b_bits.png"), -21, 0).value(), 40);  // the one-bit picture's black half
    EXPECT_LT(cellPixel(g, shown, cell("c_photo.jpg"), 0, 0).red(), 40);     // the dark green photo
}

// A JPEG with the left half red and the right half blue, with an EXIF orientation tag.
QByteArray orientedJpeg(int orientation)
{
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QPainter(&img).fillRect(0, 0, 200, 300, Qt::red);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    // APP1: "Exif", a big-endian TIFF header and one directory entry, the orientation (a short).
    QByteArray app1(
        "\xFF\xE1\x00\x22"
        "Exif\0\0"
        "MM\x00\x2A\x00\x00\x00\x08"
        "\x00\x01"
        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
        "\x00\x00\x00\x00",
        36);
    app1[29] = char(orientation);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

TEST_F(ThumbnailGridTest, APhotoTurnedByItsExifTagStandsUpright)
{
    struct Case {
        int orientation;
        QSize shown;
        QPoint red, blue;  // where in the thumbnail, in eighths of its sides
    } cases[] = {
        {1, {400, 300}, {2, 4}, {6, 4}},  // as stored
        {3, {400, 300}, {6, 4}, {2, 4}},  // turned half round
        {6, {300, 400}, {4, 2}, {4, 6}},  // a quarter clockwise: the stored left side on top
        {8, {300, 400}, {4, 6}, {4, 2}},  // a quarter anticlockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString dir = folder + QString::number(c.orientation) + QLatin1Char('/');
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("photo.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(orientedJpeg(c.orientation));
        f.close();
        CthumbCairo g(nullptr, &cache);
        openGrid(g, dir);
        const Thumbnail* t = cache.find(ThumbnailCache::fileKey(f.fileName()));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->ok()) << t->error.toStdString();
        EXPECT_EQ(t->original, c.shown);
        const QImage small = t->surface->image();
        EXPECT_EQ(small.width() > small.height(), c.shown.width() > c.shown.height());
        const auto at = [&small](QPoint p) {
            return small.pixelColor(p.x() * small.width() / 8, p.y() * small.height() / 8);
        };
        EXPECT_GT(at(c.red).red(), 200);
        EXPECT_LT(at(c.red).blue(), 60);
        EXPECT_GT(at(c.blue).blue(), 200);
        EXPECT_LT(at(c.blue).red(), 60);
        cache.clear();
        EXPECT_EQ(g.dimension(1), c.shown) << "read from the header";
    }
}

TEST(ThumbnailCache, KeepsToItsBoundDroppingTheLeastRecentlyUsed)
{
    const qint64 one = 200ll * 4 * 202;  // a 200 x 202 thumbnail
    ThumbnailCache c(3 * one);
    auto thumb = [] {
        Thumbnail t;
        t.surface = cCairoSurface::create(200, 202);
        return t;
    };
    for (int i = 0; i < 3; ++i)
        c.put(QString::number(i), thumb());
    EXPECT_EQ(c.count(), 3);
    ASSERT_NE(c.find(QStringLiteral("0")), nullptr);  // 0 used again: 1 is now the oldest
    c.put(QStringLiteral("3"), thumb());
    EXPECT_EQ(c.count(), 3);
    EXPECT_LE(c.bytes(), c.byteBound());
    EXPECT_TRUE(c.contains(QStringLiteral("0")));
    EXPECT_FALSE(c.contains(QStringLiteral("1")));
    EXPECT_TRUE(c.contains(QStringLiteral("3")));
    c.setByteBound(one);
    EXPECT_EQ(c.count(), 1);
    EXPECT_TRUE(c.contains(QStringLiteral("3")));
    c.clear();
    EXPECT_EQ(c.bytes(), 0);
}

TEST_F(ThumbnailGridTest, LibraryEntriesOfOneTitleAreTwoCellsAndPicksGiveEntryIds)
{
    test::TestLibrary lib(QStringLiteral("thumbs"));
    lib.add(2, 1, QStringLiteral("cat"), true);
    lib.add(3, 2, QStringLiteral("twin"), false, test::pictureBytes(40, 30, Qt::red), QStringLiteral("png"));
    lib.add(4, 2, QStringLiteral("twin"), false, test::pictureBytes(40, 30, Qt::blue), QStringLiteral("png"));
    lib.add(5, 2, QStringLiteral("note"), false, QByteArray("text"), QStringLiteral("txt"));
    CthumbCairo g(nullptr, &cache);
    g.setPicLib(&lib.book);
    g.setInitID(QVariant(qint32(2)));
    g.init(&canvas);
    ASSERT_TRUE(g.setWallPaper(84, 86));
    ASSERT_EQ(g.itemCount(), 2);
    ASSERT_EQ(canvas.controlPoints()->count(), 2);
    EXPECT_EQ(g.ikey(0), QStringLiteral("twin.png"));
    // Each cell shows its own entry's picture.
    const QImage shown = canvas.composedImage();
    EXPECT_GT(shown.pixelColor(52, 53).red(), 200);
    EXPECT_GT(shown.pixelColor(150, 53).blue(), 200);

    auto books = record<qint32>(g, &CthumbCairo::showBookID);
    canvas.mousePress(ucCanvasModel::LeftButton, 0, 150 + 30, 53 + 20);  // anywhere on the second picture
    canvas.mouseRelease(ucCanvasModel::LeftButton, 0, 150 + 30, 53 + 20);
    EXPECT_EQ(g.selectID(), 4);
    EXPECT_EQ(books->size(), 0);
    canvas.mouseDoubleClick(ucCanvasModel::LeftButton, 0, 150, 53);
    ASSERT_EQ(books->size(), 1);
    EXPECT_EQ(books->last(), 4);
    // The entry shown is marked: the grid seeks it and draws its frame yellow.
    g.symbolGotoBID(3);
    EXPECT_EQ(g.currentPoint()->tag(), QStringLiteral("1_twin.png"));
}

TEST_F(ThumbnailGridTest, FolderClicksGivePositionAndPath)
{
    pictures(3);
    CthumbCairo g(nullptr, &cache);
    openGrid(g, folder);
    auto files = record<QString>(g, &CthumbCairo::showFileID);
    canvas.mousePress(ucCanvasModel::LeftButton, 0, 150, 53);
    canvas.mouseRelease(ucCanvasModel::LeftButton, 0, 150, 53);
    EXPECT_EQ(g.selectID(), 2);
    EXPECT_EQ(g.selectFile(), folder + QStringLiteral("p02.png"));
    // A press that moves on does not drag the cell out of its place.
    canvas.mousePress(ucCanvasModel::LeftButton, 0, 52, 53);
    canvas.mouseMove(ucCanvasModel::LeftButton, 0, 90, 90);
    canvas.mouseRelease(ucCanvasModel::LeftButton, 0, 90, 90);
    EXPECT_DOUBLE_EQ(canvas.controlPoints()->itemAt(0)->x(), 52);
    canvas.mouseDoubleClick(ucCanvasModel::LeftButton, 0, 248, 53);
    ASSERT_EQ(files->size(), 1);
    EXPECT_EQ(files->last(), folder + QStringLiteral("p03.png"));
}

}  // namespace
