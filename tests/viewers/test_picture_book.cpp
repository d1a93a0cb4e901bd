// The page-turning picture book: its pictures from a folder or a library category, the spreads they fall on,
// positioning by entry and file, its cells, its drawing, its parameter file and its window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include "LibraryFixture.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "common/Provided.h"
#include "viewers/ViewerWindows.h"
#include "viewers/BookParams.h"
#include "viewers/cCairoBookStylePicture.h"
#include "viewers/widgets/FormBookStylePicture.h"

namespace {

// The file kinds, as start-up makes them: a folder's pictures are found by kind.
struct Kinds {
    ClsGSType kinds;
    // Registers a pointer to the member, so the object has to outlive every search by kind; the
    // destructor takes the pointer back before the member goes.
    Kinds() { coffrel::setGsType(&kinds); }
    ~Kinds() { coffrel::setGsType(nullptr); }
};

QByteArray png(QRgb colour, int w = 64, int h = 48)
{
    return coffrel::test::pngBytes(QColor::fromRgb(colour), w, h);
}

// A folder of pictures named so that natural order differs from plain text order, and one text file.
QString pictureFolder(const QString& name, int n)
{
    // Static, so the kinds are registered on the first call and stay registered for all later
    // tests, not just for the folder being made.
    static Kinds kinds;
    const QString dir = coffrel::test::freshDir(name);
    for (int i = 1; i <= n; ++i) {
        QFile f(dir + QStringLiteral("p%1.png").arg(i));
        f.open(QIODevice::WriteOnly);
        // The green value varies with the number, (20 * i) % 255: picture 7 gets 140 and picture
        // 11 gets 220.
        f.write(png(qRgb(200, 20 * i % 255, 40)));
    }
    // Lies among the pictures so that a count of n also proves that files of other kinds are left
    // out.
    QFile t(dir + QStringLiteral("notes.txt"));
    t.open(QIODevice::WriteOnly);
    t.write("not a picture");
    return dir;
}

// A library whose category 2 holds n pictures (ids 10, 11, ...), half of them in sub-category 3, and a text.
struct PictureLibrary {
    coffrel::test::TestLibrary lib{QStringLiteral("picbook")};
    QList<qint32> ids;
    explicit PictureLibrary(int n)
    {
        lib.add(2, 1, QStringLiteral("相册"), true);
        lib.add(3, 2, QStringLiteral("旅行"), true);
        lib.add(4, 2, QStringLiteral("说明"), false, QByteArray("text"), QStringLiteral("txt"));
        for (int i = 0; i < n; ++i) {
            const qint32 id = 10 + i;
            // Integer halving: with n = 9, ids 10 to 13 go into category 2 and 14 to 18 into its
            // sub-category 3. A book on category 2 must therefore look below it to reach all nine.
            lib.add(id, i < n / 2 ? 2 : 3, QStringLiteral("图%1").arg(i + 1), false, png(qRgb(230, 30, 30)),
                    QStringLiteral("png"));
        }
    }
};

struct Canvas {
    ucCanvasModel canvas;
    Canvas(int w = 1000, int h = 700) { canvas.resize(w, h); }
};

// A book on its canvas, without a bookmark picture; opened on category 2 of a library or on a folder.
struct BookRig {
    // Declared before the book, which is handed a pointer to this canvas: members are destroyed in
    // reverse order, so the canvas outlasts the book.
    Canvas c;
    cCairoBookStylePicture book;
    // The canvas gets its size before any init, because the book's place is worked out from it:
    // 1000 x 800 gives a book of 900 x 720 at 50, 40.
    explicit BookRig(int w = 1000, int h = 700) : c(w, h) { book.setBookMark(QString()); }
    bool open(ctreebook& lib, const QString& title = QString()) { return book.init(&c.canvas, &lib, 2, title); }
    bool open(const QString& dir, const QString& title = QString()) { return book.InitByPath(&c.canvas, dir, title); }
};

// The window shown on a folder of pictures, its first events run.
void showOnFolder(FormBookStylePicture& w, const QString& dir, int width, int height)
{
    // The path must be set before show(), since the book is made from it once the window is up.
    w.setNrPath(dir);
    w.resize(width, height);
    w.show();
    // The book is made once the window has shown: waited for, however busy the machine.
    QTest::qWaitFor([&] { return w.controller().book().isInitialised(); }, 60000);
}

}  // namespace

TEST(PictureBook, FolderBookTakesThePicturesInNaturalOrder)
{
    BookRig r;
    cCairoBookStylePicture& book = r.book;
    EXPECT_FALSE(r.open(coffrel::test::freshDir(QStringLiteral("empty"))))
        << "a folder without pictures makes no book";

    const QString dir = pictureFolder(QStringLiteral("相片集"), 11);
    ASSERT_TRUE(r.open(dir));
    EXPECT_EQ(book.count(), 11);
    EXPECT_EQ(book.fileAt(0), dir + QStringLiteral("p1.png"));
    EXPECT_EQ(book.fileAt(1), dir + QStringLiteral("p2.png"));
    // Natural order compares the numbers in the names; in plain text order p10.png would follow
    // p1.png at index 1.
    EXPECT_EQ(book.fileAt(9), dir + QStringLiteral("p10.png"));
    EXPECT_EQ(book.bookTitle(), QStringLiteral("相片集"));
    // The same book is opened again: a given title replaces the folder's name, which serves only
    // when no title is passed.
    ASSERT_TRUE(r.open(dir, QStringLiteral("我的")));
    EXPECT_EQ(book.bookTitle(), QStringLiteral("我的"));

    book.goNRPositionF(dir + QStringLiteral("p10.png"));  // n = 1: the 10th picture is on spread 4
    EXPECT_EQ(book.currPage(), 4);
    // The position reads back as the first picture of the spread, not the one asked for: spread 4
    // holds indices 8 and 9, so p9 comes back after going to p10.
    EXPECT_EQ(book.nrPositionF(), dir + QStringLiteral("p9.png"));
    // The capital P matches no file, and a picture that is not found leads to the first spread
    // instead of leaving the book on spread 4.
    book.goNRPositionF(dir + QStringLiteral("P10.png"));  // paths compare exactly
    EXPECT_EQ(book.currPage(), 0);
}

TEST(PictureBook, SpreadsHoldTwicePicturesPerPage)
{
    const QString dir = pictureFolder(QStringLiteral("spreads"), 7);
    BookRig r;
    cCairoBookStylePicture& book = r.book;
    ASSERT_TRUE(r.open(dir));
    using L = QList<qint32>;
    // With n pictures a page, side d (0 left, 1 right) of spread s starts at index (2 * s + d) * n
    // and stops after n pictures or at the last one. For 7 pictures and n = 3, the left of spread
    // 1 starts at 6 and holds one, and the right would start at 9 and is empty. Counts 5 and 7
    // have no cell layout, so their pages hold nothing.
    struct Case {
        qint32 n;
        qint32 spread;
        L left, right;
    } cases[] = {
        {1, 0, L{0}, L{1}},          {1, 3, L{6}, L{}},        {3, 0, L{0, 1, 2}, L{3, 4, 5}},
        {3, 1, L{6}, L{}},           {4, 0, L{0, 1, 2, 3}, L{4, 5, 6}}, {5, 0, L{}, L{}},
        {7, 0, L{}, L{}},            {8, 0, L{0, 1, 2, 3, 4, 5, 6}, L{}},
    };
    for (const Case& k : cases) {
        book.setNPicEachPage(k.n);
        EXPECT_EQ(book.currPage(), 0) << "a new count shows the first spread";
        // The spread is passed in, so pages can be asked for without turning to them.
        EXPECT_EQ(book.picturesOnPage(k.spread, 0), k.left) << k.n << " " << k.spread;
        EXPECT_EQ(book.picturesOnPage(k.spread, 1), k.right) << k.n << " " << k.spread;
    }

    // Four pictures one a page: two spreads; turning past the last does nothing, the end is spread 1.
    const QString four = pictureFolder(QStringLiteral("four"), 4);
    ASSERT_TRUE(r.open(four));
    // The loop above left the count at 8, which would put all four pictures on one spread and
    // leave nothing to turn.
    book.setNPicEachPage(1);
    book.goNextPage();
    EXPECT_EQ(book.currPage(), 1);
    book.goNextPage();
    EXPECT_EQ(book.currPage(), 1);
    // Goes back to the start first; from spread 1 the jump to the end would prove nothing.
    book.gotoHomePage();
    book.gotoEndPage();
    EXPECT_EQ(book.currPage(), 1);
    book.goProviousPage();
    // The second step back starts on spread 0 and must stay there, not go to -1.
    book.goProviousPage();
    EXPECT_EQ(book.currPage(), 0);
}

TEST(PictureBook, CellsOfEachPictureCount)
{
    const QRectF page(10, 20, 200, 300);
    // Counts up to 3 make one column: for n = 2 each cell is (300 - 20) / 2 = 140 high. Counts 4,
    // 6 and 8 make two columns filled row by row, so index 4 of 6 is row 2, left. There 30 is
    // taken off both width and height before sharing, and cells stand 15 apart: the width is (200
    // - 30) / 2 = 85, the right column starts at 10 + 85 + 15 = 110, and four rows are (300 - 30)
    // / 4 = 67.5 high.
    struct Case {
        qint32 n;
        int index;
        QRectF cell;
    } cases[] = {
        {1, 0, {10, 20, 200, 300}},
        // Height shared with 20 between, cells 30 apart: the last one ends 10 below the page.
        {2, 1, {10, 20 + 140 + 30, 200, 140}},
        {3, 2, {10, 20 + 2 * (260.0 / 3 + 30), 200, 260.0 / 3}},
        {4, 3, {10 + 85 + 15, 20 + 135 + 15, 85, 135}},
        {6, 4, {10, 20 + 2 * (90 + 15), 85, 90}},
        {8, 7, {10 + 85 + 15, 20 + 3 * (67.5 + 15), 85, 67.5}},
    };
    for (const Case& c : cases) {
        const QList<QRectF> cells = cCairoBookStylePicture::cellsFor(c.n, page);
        // An assertion that ends the test, because the checks below index into the list and a
        // shorter one would be read past its end.
        ASSERT_EQ(cells.size(), c.n);
        EXPECT_NEAR(cells[c.index].x(), c.cell.x(), 1e-9) << c.n;
        EXPECT_NEAR(cells[c.index].y(), c.cell.y(), 1e-9) << c.n;
        EXPECT_NEAR(cells[c.index].width(), c.cell.width(), 1e-9) << c.n;
        EXPECT_NEAR(cells[c.index].height(), c.cell.height(), 1e-9) << c.n;
    }
    // A count without a layout gives an empty list, not a nearest fit; this agrees with the empty
    // pages that 5 pictures a page gives in the spread test.
    EXPECT_TRUE(cCairoBookStylePicture::cellsFor(5, page).isEmpty());
    EXPECT_TRUE(cCairoBookStylePicture::cellsFor(0, page).isEmpty());
}

TEST(PictureBook, LibraryBookPositionsByEntry)
{
    PictureLibrary pl(9);
    BookRig r;
    cCairoBookStylePicture& book = r.book;
    ASSERT_TRUE(r.open(pl.lib.book));
    EXPECT_EQ(book.count(), 9) << "pictures of sub-categories count, texts do not";
    EXPECT_EQ(book.bookTitle(), QStringLiteral("相册"));
    // The ids are noted in the order the book gives them, so the checks below do not depend on how
    // categories and sub-categories are interleaved.
    QList<qint32> first;
    for (int k = 0; k < book.count(); ++k)
        first.append(book.idAt(k));
    ASSERT_TRUE(r.open(pl.lib.book, QStringLiteral("相册")));
    QList<qint32> again;
    for (int k = 0; k < book.count(); ++k)
        again.append(book.idAt(k));
    // If init added to the earlier list instead of starting afresh, the second reading would hold
    // 18 ids.
    EXPECT_EQ(again, first) << "a second init (a resize) holds every picture once";

    book.setNPicEachPage(2);
    // Two a page makes four a spread: index 3 is still on spread 0 (3 / 4 = 0) and index 4 opens
    // spread 1.
    book.goNRPosition(first[3]);
    EXPECT_EQ(book.currPage(), 0);
    book.goNRPosition(first[4]);
    EXPECT_EQ(book.currPage(), 1);
    EXPECT_EQ(book.nrPosition(), first[4]);
    // Feeding the reported position back must not move the book, which holds because that position
    // is the first entry of the current spread.
    book.goNRPosition(book.nrPosition());
    EXPECT_EQ(book.currPage(), 1);
    book.goNRPosition(4);  // the text entry is not in the book
    EXPECT_EQ(book.currPage(), 0);
    book.gotoEndPage();
    // The last index is 8, and 8 / 4 = 2.
    EXPECT_EQ(book.currPage(), 2);

    // A separate book, so that the failed init does not touch the one tested above; no entry of
    // the library has id 103.
    cCairoBookStylePicture none;
    EXPECT_FALSE(none.init(&r.c.canvas, &pl.lib.book, 3 + 100, QString())) << "a category without pictures";
}

TEST(PictureBook, DrawsPicturesAndNamesOnThePages)
{
    PictureLibrary pl(2);
    BookRig r;
    cCairoBookStylePicture& book = r.book;
    ASSERT_TRUE(r.open(pl.lib.book));
    // No entry has id 0, so this shows the first spread, as with any id that is not in the book.
    book.goNRPosition(0);
    const QImage page = book.pageSurface()->image();
    const QRectF left = book.pageRect(0);
    // The picture keeps its proportions, centred in the page-high cell.
    const QRgb mid = page.pixel(int(left.center().x()), int(left.center().y()));
    // The picture is plain (230, 30, 30). The bounds leave room for scaling and drawing while
    // still telling it from a pale page or dark text.
    EXPECT_GT(qRed(mid), 200);
    EXPECT_LT(qGreen(mid), 60);
    // Its name runs down beside the picture, on the right.
    int dark = 0;
    // Looks at a strip 22 pixels wide, starting 2 pixels right of the page rectangle. The picture
    // itself could not be counted as dark: its red has a qGray of 98, above the limit of 80.
    for (int x = int(left.right()) + 2; x < int(left.right()) + 24; ++x)
        for (int y = int(left.top()); y < int(left.bottom()); ++y)
            if (qGray(page.pixel(x, y)) < 80)
                ++dark;
    EXPECT_GT(dark, 20);
    // The composition object got the page as its picture.
    EXPECT_TRUE(book.imgSizer()->isLoaded());
}

TEST(PictureBook, BookmarkHandleInsideTheBookKeepsItsPlace)
{
    const QString dir = pictureFolder(QStringLiteral("marks"), 2);
    BookRig r(1000, 800);
    cCairoBookStylePicture& book = r.book;
    // Book: left 50, top 40, 900 x 720.
    book.setBookMarkPosX(300);
    book.setBookMarkPosY(200);
    // The place is checked while the book is opened, so the setters come first and the book is
    // opened again for the second pair.
    ASSERT_TRUE(r.open(dir));
    EXPECT_FLOAT_EQ(book.bookMarkPosX(), 300);
    EXPECT_FLOAT_EQ(book.bookMarkPosY(), 200);
    book.setBookMarkPosX(55);   // within 10 of the left edge
    book.setBookMarkPosY(755);  // within 10 of the bottom edge
    ASSERT_TRUE(r.open(dir));
    // The book spans x 50 to 950 and y 40 to 760, so 55 and 755 are each 5 from an edge. Both
    // coordinates are then replaced: x by the middle of the book, 50 + 450 = 500, and y by half
    // the bookmark's height.
    EXPECT_FLOAT_EQ(book.bookMarkPosX(), 500);
    EXPECT_FLOAT_EQ(book.bookMarkPosY(), float(book.params().bookmarkH / 2));
}

TEST(PictureBook, ParameterFileCarriesThePictureCount)
{
    const QString file = coffrel::test::freshDir(QStringLiteral("pbparams")) + QStringLiteral("book.cfg");
    cCairoBookStylePicture a;
    a.setNPicEachPage(6);
    a.setBorderWidth(3);
    a.setBookAlpha(0.75);
    ASSERT_TRUE(a.SaveFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with a four-byte little-endian mark that tells the kinds of book apart; the
    // count follows at offset 4.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData()), coffrel::books::pictureBookMagic);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 6) << "the count comes first";

    cCairoBookStylePicture b;
    ASSERT_TRUE(b.loadFile(file));
    EXPECT_EQ(b.nPicEachPage(), 6);
    EXPECT_DOUBLE_EQ(b.borderWidth(), 3);
    EXPECT_DOUBLE_EQ(b.bookAlpha(), 0.75);

    // A text book's file is refused and says so.
    QFile t(file);
    // ReadWrite keeps the contents, where WriteOnly alone would truncate. Only the first four
    // bytes change, so the refusal rests on the mark and not on a file that is too short.
    ASSERT_TRUE(t.open(QIODevice::ReadWrite));
    char magic[4];
    qToLittleEndian<quint32>(coffrel::books::textBookMagic, magic);
    t.write(magic, 4);
    // Closing writes out the buffered bytes; before that loadFile could still read the old mark
    // and accept the file.
    t.close();
    QString said;
    // The refusal is reported twice, by the return value and by this signal; the window relies on
    // the message to tell the user.
    QObject::connect(&b, &cCairoBookStylePicture::MSG, [&](const QString& m) { said = m; });
    EXPECT_FALSE(b.loadFile(file));
    EXPECT_FALSE(said.isEmpty());
}

TEST(PictureBookWindow, OpensOnAFolderTurnsPagesAndHandsBackThePicture)
{
    const QString dir = pictureFolder(QStringLiteral("窗口"), 6);
    FormBookStylePicture w;
    w.setNrPath(dir);
    w.setBookTitle(QStringLiteral("窗口"));
    // Set before show(), as the opening position is used when the book is made. With one picture a
    // page, p3 has index 2 and falls on spread 2 / 2 = 1.
    w.setNrPositionF(dir + QStringLiteral("p3.png"));
    w.resize(1200, 800);
    w.show();
    auto& ctl = w.controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.book().isInitialised(); }, 60000));
    EXPECT_EQ(ctl.menuName(), QStringLiteral("picturebookstylemenu"));
    ASSERT_TRUE(ctl.menu()->hasMenuSet(ctl.menuName()));
    EXPECT_GT(ctl.menu()->indexOfKey(QStringLiteral("每页图片数")), 0);
    EXPECT_GT(ctl.menu()->indexOfKey(QStringLiteral("设置图片过滤参数")), 0);
    EXPECT_EQ(ctl.book().currPage(), 1) << "opened at the third picture";
    const QString shots = qEnvironmentVariable("COFFREL_SHOT_DIR");
    // A screenshot is kept only when the environment names a folder, so an ordinary run writes
    // none.
    if (!shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/picturebook.png"));

    // Six pictures at one a page make spreads 0 to 2. Code 34 turns forward, a positive wheel step
    // turns back, 36 goes to the first spread and 35 to the last.
    ctl.keyPressed(34, 0);
    EXPECT_EQ(ctl.book().currPage(), 2);
    ctl.wheel(120);
    EXPECT_EQ(ctl.book().currPage(), 1);
    ctl.keyPressed(36, 0);
    EXPECT_EQ(ctl.book().currPage(), 0);
    ctl.keyPressed(35, 0);
    EXPECT_EQ(ctl.book().currPage(), 2);

    // The cases run in order on one window, each starting from the count the last one left. 5 and
    // 7 have no layout and leave 1, 3.6 is rounded to 4, and x is no number, so the 2 before it
    // stays.
    struct Case {
        const char* answer;
        qint32 n;
    } cases[] = {{"5", 1}, {"7", 1}, {"3.6", 4}, {"2", 2}, {"x", 2}};
    for (const Case& c : cases) {
        // Queued before the command runs, because the command asks for the count through a dialog
        // and takes this answer.
        coffrel::Dialogs::queueAnswer(QString::fromUtf8(c.answer));
        ctl.runCommand(QStringLiteral("每页图片数"));
        EXPECT_EQ(ctl.book().nPicEachPage(), c.n) << c.answer;
    }
    ctl.keyPressed(39, 0);  // spread 1 of 2 a page: pictures 5 and 6
    EXPECT_EQ(ctl.book().nrPositionF(), dir + QStringLiteral("p5.png"));
    ctl.keyPressed(27, 0);
    EXPECT_FALSE(w.isVisible());
    // A folder window leaves its own position as the opener set it, although the book inside has
    // moved on to p5. On a category the window hands back an entry instead, as the next test
    // shows.
    EXPECT_EQ(w.nrPositionF(), dir + QStringLiteral("p3.png")) << "the opener reads back what it set";
    EXPECT_TRUE(QFile::exists(ctl.layoutFile()));
}

TEST(PictureBookWindow, OnACategoryHandsBackAnEntryAndLoadsItsLayout)
{
    PictureLibrary pl(5);
    {
        FormBookStylePicture w;
        w.setCbook(&pl.lib.book);
        w.setNrPid(2);
        // Starts from 0, which is no entry, so a result of 1 or more after closing must have come
        // from the book.
        w.setNrPosition(0);
        w.resize(900, 600);
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.controller().book().isInitialised(); }, 60000));
        EXPECT_FALSE(w.controller().book().isFolderBook());
        w.controller().book().setBorderWidth(7);
        // Closing stores the layout, border width included, which the second window below picks up
        // when it opens.
        w.close();
        EXPECT_GE(w.nrPosition(), 1) << "opened on a category, the result is an entry";
    }
    FormBookStylePicture again;
    again.setCbook(&pl.lib.book);
    again.setNrPid(2);
    again.resize(900, 600);
    again.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.controller().book().isInitialised(); }, 60000));
    EXPECT_DOUBLE_EQ(again.controller().book().borderWidth(), 7) << "the layout file came back";

    // A text book's layout file is refused with the window's message and changes nothing.
    const QString other = coffrel::test::freshDir(QStringLiteral("otherlayout")) + QStringLiteral("t.cfg");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    char magic[4];
    qToLittleEndian<quint32>(coffrel::books::textLayoutMagic, magic);
    // The file holds nothing but the mark of a text book's layout, so the mark alone has to bring
    // about the refusal.
    f.write(magic, 4);
    f.close();
    const QString before = again.controller().layoutFile();
    coffrel::Dialogs::queueAnswer(other);
    again.controller().runCommand(QStringLiteral("载入布局配置"));
    EXPECT_EQ(again.controller().lastMessage(), QStringLiteral("非正确配置文件。"));
    // A refused file must not become the current layout file, or the window's next save would go
    // into the text book's layout.
    EXPECT_EQ(again.controller().layoutFile(), before);
}

TEST(PictureBookWindow, TipClockShowsTipsOnTheTenthSecondAndClearsOldMessages)
{
    // Made before the window, so that the message times and the ticks both come from this clock,
    // and destroyed after it.
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 1)));
    const QString dir = pictureFolder(QStringLiteral("tips"), 2);
    FormBookStylePicture w;
    showOnFolder(w, dir, 800, 600);
    auto& ctl = w.controller();
    ctl.tipText = [] { return QStringLiteral("小贴士：翻页用滚轮。"); };

    ctl.showPopupMessage(QStringLiteral("你好"));
    EXPECT_EQ(ctl.popups().count(), 1);
    // A box stays up to and including 15 seconds and goes at 16. Neither 10:00:16 nor 10:00:17 is
    // a tenth second, so no tip disturbs the count.
    clock.advance(15000);  // 10:00:16, 15 seconds old
    ctl.tipTick();
    EXPECT_EQ(ctl.popups().count(), 1);
    clock.advance(1000);  // 16 seconds old
    ctl.tipTick();
    EXPECT_EQ(ctl.popups().count(), 0) << "an old message goes";

    // On a tenth second a tip shows, only with the tips switch on.
    systemSettings().showPopupSrf = 0;
    clock.setNow(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 20)));
    ctl.tipTick();
    EXPECT_EQ(ctl.popups().count(), 0);
    // Same second, same clock: only the switch has changed, so the tip that now appears is due to
    // it.
    systemSettings().showPopupSrf = 1;
    ctl.tipTick();
    EXPECT_EQ(ctl.lastMessage(), QStringLiteral("小贴士：翻页用滚轮。"));
    EXPECT_EQ(ctl.popups().count(), 1);

    // A tenth second with the tips on but no tip to give still takes an old box away in the same tick.
    ctl.tipText = [] { return QString(); };
    // The box is shown at 10:00:20 by the fake clock, and the tip from that second has not been
    // cleared yet; at 10:00:40 both are past the limit.
    ctl.showPopupMessage(QStringLiteral("你好"));
    clock.advance(20000);  // 10:00:40, 20 seconds old
    ctl.tipTick();
    EXPECT_EQ(ctl.popups().count(), 0);
    // The settings are shared by the whole program, so the switch is turned off again for the
    // tests that follow.
    systemSettings().showPopupSrf = 0;
}

TEST(PictureBookWindow, WindowShapeAndOnTopFlipTheirMarks)
{
    const QString dir = pictureFolder(QStringLiteral("shape"), 1);
    FormBookStylePicture w;
    showOnFolder(w, dir, 600, 400);
    auto& ctl = w.controller();
    ctl.runCommand(QStringLiteral("改变窗口样式"));
    EXPECT_TRUE(ctl.isMenuItemChecked(QStringLiteral("改变窗口样式")));
    // An empty mask means a plain rectangular window; a shaped one must have a mask that keeps the
    // middle of the 600 x 400 window.
    EXPECT_FALSE(w.mask().isEmpty());
    EXPECT_FALSE(w.mask().contains(QPoint(2, 2))) << "the corners are cut off";
    EXPECT_TRUE(w.mask().contains(QPoint(300, 200)));
    ctl.runCommand(QStringLiteral("改变窗口样式"));
    EXPECT_FALSE(ctl.isMenuItemChecked(QStringLiteral("改变窗口样式")));
    EXPECT_TRUE(w.mask().isEmpty());

    ctl.runCommand(QStringLiteral("本窗口总在最前面"));
    EXPECT_TRUE(ctl.isMenuItemChecked(QStringLiteral("本窗口总在最前面")));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    ctl.runCommand(QStringLiteral("本窗口总在最前面"));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

namespace {
// A picture-menu processor that takes one key per family and records what it was offered.
struct FakeProcessor : coffrel::PictureMenuProcessor {
    // Points to a list owned by the test, which therefore has to outlive the window holding this
    // processor.
    QStringList* offered;
    bool bound = false;
    explicit FakeProcessor(QStringList* o) : offered(o) {}
    // True only if both canvas and picture exist at the time of the call, which shows that the
    // window binds the processor to a finished composition.
    void init(ucCanvasModel* canvas, cImageResizer*& picture) override { bound = canvas && picture; }
    bool windowBackground(qint32& mode, const QString& key, qint32 record) override
    {
        offered->append(QStringLiteral("background:%1:%2").arg(key).arg(record));
        // Returning true claims the command and ends the round; false passes it on to the next
        // family.
        return key == QStringLiteral("背景颜色");
    }
    bool textBox(cImageResizer*, const QString& key, qint32) override
    {
        offered->append(QStringLiteral("text:") + key);
        return false;
    }
    bool frame(cImageResizer*&, qint32& mode, const QString& key, qint32) override
    {
        offered->append(QStringLiteral("frame:") + key);
        if (key == QStringLiteral("相框宽度")) {
            // The mode is a reference to the window's selection mode, so this value can be read
            // back through selectMode().
            mode = 7;
            return true;
        }
        return false;
    }
    bool decoration(cImageResizer*&, qint32&, const QString& key, qint32, double, double) override
    {
        offered->append(QStringLiteral("decoration:") + key);
        return false;
    }
    bool picture(cImageResizer*&, qint32&, const QString& key) override
    {
        offered->append(QStringLiteral("picture:") + key);
        return false;
    }
};

// The picture windows' tools, answered by the test's functions.
struct FakeProcessors : coffrel::PictureMenuProcessors {
    // Must be set before make() is called, since calling an empty std::function throws.
    std::function<std::unique_ptr<coffrel::PictureMenuProcessor>()> makeOne;
    std::unique_ptr<coffrel::PictureMenuProcessor> make() override { return makeOne(); }
};
struct FakeThumbnails : coffrel::ThumbnailPicker {
    std::function<QString(const QString&, const QString&)> pick;
    QString pickFile(const QString& title, const QString& folder, const std::function<bool(const QString&)>&) override
    {
        return pick(title, folder);
    }
    qint32 pickEntry(ctreebook*, qint32, qint32, const std::function<bool(qint32)>&) override { return 0; }
};
struct FakeFilterDialog : coffrel::FilterColourDialog {
    std::function<bool(const QString&, coffrel::PictureFilterValues&,
                       const std::function<void(const coffrel::PictureFilterValues&)>&)>
        editValues;
    bool edit(qint32, const QString& title, coffrel::PictureFilterValues& v,
              const std::function<void(const coffrel::PictureFilterValues&)>& changed) override
    {
        return editValues(title, v, changed);
    }
};
}  // namespace

TEST(PictureBookWindow, PictureCommandsGoToTheSharedProcessorFirst)
{
    QStringList offered;
    // A plain pointer to a processor that the window owns: valid only while the window in the
    // block below lives.
    FakeProcessor* made = nullptr;
    QString pickedIn;
    coffrel::PictureFilterValues filterSeen;
    auto processors = std::make_unique<FakeProcessors>();
    auto thumbnails = std::make_unique<FakeThumbnails>();
    auto filter = std::make_unique<FakeFilterDialog>();
    processors->makeOne = [&] {
        auto p = std::make_unique<FakeProcessor>(&offered);
        // Taken before the move; the object stays where it is when its ownership passes to the
        // window.
        made = p.get();
        return std::unique_ptr<coffrel::PictureMenuProcessor>(std::move(p));
    };
    thumbnails->pick = [&](const QString&, const QString& folder) {
        pickedIn = folder;
        return QString();
    };
    filter->editValues = [&](const QString&, coffrel::PictureFilterValues& v,
                             const std::function<void(const coffrel::PictureFilterValues&)>& changed) {
        filterSeen = v;
        v.threshold = 77;
        changed(v);
        return true;
    };
    // The tools are provided before the window exists, because it asks for its processor while
    // opening. Their functions refer to this test's locals, so they are withdrawn again before the
    // test ends.
    coffrel::provide<coffrel::PictureMenuProcessors>(std::move(processors));
    coffrel::provide<coffrel::ThumbnailPicker>(std::move(thumbnails));
    coffrel::provide<coffrel::FilterColourDialog>(std::move(filter));
    {
        const QString dir = pictureFolder(QStringLiteral("processor"), 2);
        FormBookStylePicture w;
        showOnFolder(w, dir, 600, 400);
        auto& ctl = w.controller();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->bound);

        ctl.runCommand(QStringLiteral("背景颜色"));
        EXPECT_EQ(offered, QStringList{QStringLiteral("background:背景颜色:20")}) << "the picture book's record is 20";
        offered.clear();
        ctl.runCommand(QStringLiteral("相框宽度"));
        // Background and text decline and the frame family accepts, so decoration and picture are
        // never asked.
        EXPECT_EQ(offered, (QStringList{QStringLiteral("background:相框宽度:20"), QStringLiteral("text:相框宽度"),
                                        QStringLiteral("frame:相框宽度")}));
        EXPECT_EQ(ctl.selectMode(), 7) << "a family may change the selection mode";
        offered.clear();
        coffrel::Dialogs::queueAnswer(QStringLiteral("2"));
        ctl.runCommand(QStringLiteral("每页图片数"));  // offered to every family, then the window's own
        // One entry from each of the five families, all declining; only then does the window
        // handle the command itself.
        EXPECT_EQ(offered.size(), 5);
        EXPECT_EQ(ctl.book().nPicEachPage(), 2);

        ctl.runCommand(QStringLiteral("选择书本图片"));
        EXPECT_TRUE(pickedIn.endsWith(QStringLiteral("bookmodels")));
        // The frame command left the mode at 7; choosing the book's picture sets it to 1.
        EXPECT_EQ(ctl.selectMode(), 1);

        pictureFilter.filterThreshold = 5;
        ctl.runCommand(QStringLiteral("设置图片过滤参数"));
        // The dialog is given the current shared value, 5. The fake changes it to 77, reports that
        // through the callback and accepts, after which the shared settings hold 77.
        EXPECT_EQ(filterSeen.threshold, 5);
        EXPECT_EQ(pictureFilter.filterThreshold, 77);
    }
    // Withdrawn only after the block has closed the window, so nothing it uses disappears while it
    // is still open.
    coffrel::withdraw<coffrel::PictureMenuProcessors>();
    coffrel::withdraw<coffrel::ThumbnailPicker>();
    coffrel::withdraw<coffrel::FilterColourDialog>();
}
