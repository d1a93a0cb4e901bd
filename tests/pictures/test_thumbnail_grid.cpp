// The thumbnail grid: its layout and paging as tables, the cells it puts on the canvas, the thumbnails it keeps
// (by whole source, bounded, decoded small from the header on), and its clicks.
#include <gtest/gtest.h>

#include <memory>


#include "LibraryFixture.h"
#include "TestSupport.h"
#include "ThumbnailFixture.h"
#include "drawing/ControlPoints.h"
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
