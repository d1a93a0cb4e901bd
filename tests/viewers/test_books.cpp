// The page-turning text book: pagination, positioning, its parameter record and its PDF export.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <functional>

#include "TestSupport.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/BookParams.h"
#include "viewers/BookPdfExport.h"
#include "viewers/BookWindows.h"
#include "ui/cPopupMenu6.h"
#include "viewers/cCairoBookStyleText.h"

using namespace coffrel::books;

namespace {

QString sampleText(int paragraphs)
{
    QString t;
    for (int i = 0; i < paragraphs; ++i)
        t += QStringLiteral("第%1段：春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。Hello world, a line of text.\r\n").arg(i);
    return t;
}

struct Book {
    ucCanvasModel canvas;
    cCairoBookStyleText book;
    Book(int w, int h, const QString& text)
    {
        canvas.resize(w, h);
        book.setBookMark(QString());  // no bookmark picture in tests
        EXPECT_TRUE(book.init(&canvas, text, QStringLiteral("标题")));
    }
};

// Pages every spread to the end; each page's start follows the previous page's end, and the last page ends on
// the last character.
void expectPaginatedWhole(cCairoBookStyleText& b, int maxSpreads)
{
    b.gotoFirstPage();
    const qint32 n = qint32(b.nr().size());
    qint32 expectStart = 0;
    int spreads = 0;
    for (;;) {
        const qint32 s = b.currPage();
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(b.pageStart(s, p), expectStart) << "spread " << s << " page " << p;
            ASSERT_GE(b.pageEnd(s, p), b.pageStart(s, p) - 1);
            if (expectStart < n)
                ASSERT_GE(b.pageEnd(s, p), b.pageStart(s, p)) << "a page with text left took nothing";
            expectStart = b.pageEnd(s, p) + 1;
        }
        if (b.isTextEnd(s))
            break;
        b.goNextPage(true);
        ASSERT_EQ(b.currPage(), s + 1);
        ASSERT_LT(++spreads, maxSpreads) << "the book never ends";
    }
    EXPECT_EQ(b.pageEnd(b.currPage(), 1), std::max(n - 1, b.pageStart(b.currPage(), 1) - 1));
    EXPECT_GE(expectStart, n);
}

}  // namespace

TEST(TextBook, PaginationCoversEveryCharacterOnceInOrder)
{
    struct Case {
        int w, h;
        int paragraphs;
    } cases[] = {{800, 600, 40}, {1600, 1000, 60}, {400, 300, 10}, {60, 40, 3}, {12, 12, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Book b(c.w, c.h, sampleText(c.paragraphs));
        expectPaginatedWhole(b.book, int(b.book.nr().size()) + 2);
    }
}

TEST(TextBook, TinyCanvasStillEndsAndEveryPageTakesACharacter)
{
    // A page smaller than one character: each page takes one, so the book ends.
    Book b(8, 8, QStringLiteral("一二三\n\n四五"));
    expectPaginatedWhole(b.book, 20);
    EXPECT_EQ(b.book.currPage(), 3);  // 7 characters, 2 a spread (one per page)
}

TEST(TextBook, EmptyTextShowsOneSpreadThatIsTheEnd)
{
    Book b(800, 600, QString());
    b.book.gotoFirstPage();
    EXPECT_TRUE(b.book.isTextEnd(0));
    EXPECT_EQ(b.book.currTextPos(), 0);
    b.book.goNextPage();
    EXPECT_EQ(b.book.currPage(), 0);
    EXPECT_FALSE(b.book.isTextEnd(5));  // beyond the tables
}

TEST(TextBook, PositioningFindsTheSpreadThatHoldsThePosition)
{
    Book b(600, 400, sampleText(80));
    b.book.gotoFirstPage();
    for (int i = 0; i < 4; ++i)
        b.book.goNextPage(true);
    ASSERT_EQ(b.book.currPage(), 4);
    const qint32 inSpread1 = b.book.pageStart(1, 1);
    const qint32 inSpread3 = b.book.pageStart(3, 0) + 1;

    // Back to an earlier spread (after a resize, as the windows do): that spread is shown, not the current one.
    b.canvas.resize(600, 400);
    b.book.init(&b.canvas, QString(), QString());
    b.book.goNRPosition(inSpread1);
    EXPECT_EQ(b.book.currPage(), 1);
    EXPECT_EQ(b.book.currTextPos(), b.book.pageStart(1, 0));

    b.book.goNRPosition(inSpread3);
    EXPECT_EQ(b.book.currPage(), 3);
    b.book.goNRPosition(0);  // redraws the spread on show
    EXPECT_EQ(b.book.currPage(), 3);
    b.book.gotoFirstPage();
    EXPECT_EQ(b.book.currPage(), 0);

    // Going back reuses the starts found on the way; re-drawing a spread lays out the same characters.
    b.book.goNRPosition(inSpread3);
    const qint32 s0 = b.book.pageStart(3, 0), e1 = b.book.pageEnd(3, 1);
    b.book.goProviousPage();
    b.book.goNextPage();
    b.book.updateCurrPage();
    EXPECT_EQ(b.book.pageStart(3, 0), s0);
    EXPECT_EQ(b.book.pageEnd(3, 1), e1);

    b.book.gotoEndPage();
    EXPECT_TRUE(b.book.isTextEnd(b.book.currPage()));
}

TEST(TextBook, DrawsTextOnThePageAndHandsItToTheEngine)
{
    Book b(800, 600, sampleText(5));
    b.book.gotoFirstPage();
    SurfacePtr page = b.book.pageSurface();
    ASSERT_TRUE(page);
    page->flush();
    // The paper is near white; the text area holds darker pixels.
    const QRectF r = b.book.pageRect(0);
    int dark = 0;
    for (int y = int(r.top()); y < int(r.top() + 40); ++y)
        for (int x = int(r.left()); x < int(r.right()); ++x)
            if ((page->pixel(x, y) & 0xFF) < 100)
                ++dark;
    EXPECT_GT(dark, 50);
    EXPECT_TRUE(b.book.imgSizer()->isLoaded());
}

// A spread drawn on the paper kept from the one before has the bytes of the same spread drawn by a book that
// draws it first; a change of the book's opacity or of its picture makes the paper anew.
TEST(TextBook, SpreadsOnTheKeptPaperAreThoseDrawnAfresh)
{
    const QString text = sampleText(60);
    auto pageBytes = [](cCairoBookStyleText& b) {
        const SurfacePtr s = b.pageSurface();
        s->flush();
        return QByteArray(reinterpret_cast<const char*>(s->data()), s->stride() * s->height());
    };
    struct Case {
        const char* name;
        std::function<void(cCairoBookStyleText&)> change;
    } cases[] = {
        {"unchanged", [](cCairoBookStyleText&) {}},
        {"half-transparent book", [](cCairoBookStyleText& b) { b.setBookAlpha(0.5); }},
        {"no book picture", [](cCairoBookStyleText& b) { b.setNoPagePic(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book turned(640, 480, text);
        turned.book.gotoFirstPage();
        turned.book.goNextPage();
        c.change(turned.book);
        turned.book.goNextPage();
        turned.book.goNextPage();
        Book fresh(640, 480, text);
        c.change(fresh.book);
        fresh.book.gotoFirstPage();
        fresh.book.goNextPage(true);
        fresh.book.goNextPage(true);
        fresh.book.goNextPage();
        ASSERT_EQ(fresh.book.currPage(), turned.book.currPage());
        EXPECT_TRUE(pageBytes(turned.book) == pageBytes(fresh.book));
        // Drawn on a surface of the caller's, the spread is painted without the kept paper: the same bytes.
        const SurfacePtr page = turned.book.pageSurface();
        const SurfacePtr own = cCairoSurface::create(page->width(), page->height());
        ASSERT_TRUE(fresh.book.drawPageByPageNo(fresh.book.currPage(), own->createContext(), page->width(),
                                                page->height()));
        own->flush();
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(own->data()), own->stride() * own->height()) ==
                    pageBytes(turned.book));
    }
}

// ---- parameter record -------------------------------------------------------------------------------------------

TEST(BookParams, RecordLayoutAndRoundTrip)
{
    BookParams p;
    resetBookParams(p, false, QSize(1600, 1000));
    const QByteArray bytes = bookParamsToBytes(p, false);
    // Fixed head, then the font name at 178; empty title and sources as zero length / empty variant.
    EXPECT_EQ(qFromLittleEndian<double>(bytes.constData() + 0), 4.0);
    EXPECT_EQ(qFromLittleEndian<double>(bytes.constData() + 106), 0.05);
    EXPECT_EQ(qFromLittleEndian<float>(bytes.constData() + 138 + 8), 1560.f);  // corner 1 x: pixels
    const QByteArray name = QStringLiteral("微软雅黑").toLocal8Bit();
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 178), 8);
    const int afterFont = 178 + 2 + 8 + 4 + 8 + 4;
    EXPECT_EQ(bytes.mid(afterFont, 6), QByteArray(6, '\0'));  // two empty variants, empty title
    EXPECT_EQ(bytes.size(), afterFont + 2 + 2 + 2 + 11 * 2 + 404);
    EXPECT_EQ(bookParamsToBytes(p, true).size(), bytes.size() + 4);

    p.bookTitle = QStringLiteral("中");
    p.bookStyleSrc = QStringLiteral("纸.png");
    p.bookMark = qint32(7);
    p.reservedNumbers[100] = 5;
    qsizetype pos = 0;
    BookParams back;
    ASSERT_TRUE(bookParamsFromBytes(bookParamsToBytes(p, true), pos, back, true));
    EXPECT_EQ(back, p);
    pos = 0;
    EXPECT_FALSE(bookParamsFromBytes(bytes.left(bytes.size() - 1), pos, back, false));
}

TEST(BookParams, LoadedValuesAreBroughtIntoRange)
{
    struct Case {
        double canvasMargin, pageMargin, alpha;
        bool changed;
    } cases[] = {{0.05, 0.1, 1, false}, {0.5, 0.1, 1, true}, {0.05, 0.7, 1, true}, {-1, 0.1, 1, true},
                 {0.05, 0.1, 3, true}};
    for (const Case& c : cases) {
        BookParams p;
        resetBookParams(p, false, QSize(800, 600));
        p.canvasMarginX = p.canvasMarginY = c.canvasMargin;
        p.pageMarginX = c.pageMargin;
        p.bookAlpha = c.alpha;
        EXPECT_EQ(checkBookParams(p, false), c.changed);
        EXPECT_LT(p.canvasMarginX, 0.5);
        EXPECT_GE(p.canvasMarginX, 0);
        EXPECT_LT(p.pageMarginX, 0.5);
        EXPECT_LE(p.bookAlpha, 1);
    }
}

TEST(TextBook, ParameterFileRoundTripAndWrongMagic)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("bookparams"));
    Book a(800, 600, sampleText(3));
    a.book.setRowSkip(7);
    a.book.setBorderWidth(3);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(18);
    a.book.setFont(f);
    ASSERT_TRUE(a.book.SaveFile(dir + QStringLiteral("t.dat")));

    cCairoBookStyleText b;
    ASSERT_TRUE(b.loadFile(dir + QStringLiteral("t.dat")));
    EXPECT_EQ(b.rowSkip(), 7);
    EXPECT_EQ(b.borderWidth(), 3);
    EXPECT_EQ(b.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(b.font().pointSizeF(), 18);

    // A picture book's file is refused with the message, nothing read.
    QFile other(dir + QStringLiteral("p.dat"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    char m[4];
    qToLittleEndian<quint32>(pictureBookMagic, m);
    other.write(m, 4);
    other.write(bookParamsToBytes(BookParams{}, true));
    other.close();
    QStringList msgs;
    QObject::connect(&b, &cCairoBookStyleText::MSG, [&](const QString& s) { msgs << s; });
    EXPECT_FALSE(b.loadFile(dir + QStringLiteral("p.dat")));
    EXPECT_EQ(msgs, QStringList{QStringLiteral("文件格式不正确。")});
    EXPECT_EQ(b.rowSkip(), 7);

    // Margins that leave no page are not taken as they are.
    BookParams bad = a.book.params();
    bad.canvasMarginX = 0.6;
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    buf.write(bookParamsToBytes(bad, false));
    a.book.imgSizer()->SaveFile(buf);
    buf.seek(0);
    ASSERT_TRUE(b.loadFile(buf));
    EXPECT_LT(b.params().canvasMarginX, 0.5);
}

// ---- PDF ----------------------------------------------------------------------------------------------------------

namespace {
QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(coffrel::test::waitMs(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

TEST(TextBookPdf, PagesAreA4AndTheTextReadsBack)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pdf"));
    Book b(800, 600, sampleText(30));
    QStringList progress;
    const PdfResult r = writePdf(b.book, dir + QStringLiteral("book.pdf"), 0,
                                 [&](const QString& s) { progress << s; });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_GT(r.pages, 1);
    EXPECT_EQ(progress.size(), r.pages);
    EXPECT_EQ(progress.first(), QStringLiteral("正在处理第 0 页......"));
    // The screen book is back to normal.
    EXPECT_EQ(b.book.scaleX, 1.0);
    EXPECT_FALSE(b.book.noPagePic());

    QFile f(dir + QStringLiteral("book.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains("/MediaBox [ 0 0 595 842 ]")) << "page size";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    const QString text = runTool(QStringLiteral("pdftotext"), {dir + QStringLiteral("book.pdf"), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("春"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第1"))) << text.right(300).toStdString();
    const QString info = runTool(QStringLiteral("pdfinfo"), {dir + QStringLiteral("book.pdf")});
    EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(r.pages)))) << info.toStdString();
}

TEST(TextBookPdf, OneSpreadTextGivesOnePageAndTinyBooksEnd)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pdf1"));
    Book one(800, 600, QStringLiteral("短文。"));
    PdfResult r = writePdf(one.book, dir + QStringLiteral("one.pdf"), 0);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.pages, 1);

    Book tiny(6, 6, QStringLiteral("一二三四五六七八九十"));
    r = writePdf(tiny.book, dir + QStringLiteral("tiny.pdf"), 0);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.pages, 5);
}

// A 400-point font on a text of 20,000 characters: one character a page, ten thousand spreads, each drawn only
// on its PDF page (the screen book was redrawn and refreshed for every one of them, for over five minutes).
TEST(TextBookPdf, AHugeFontOnALongTextIsWrittenInSeconds)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pdf_huge"));
    QString text;
    while (text.size() < 20000)
        text += QStringLiteral("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。");
    text.truncate(20000);
    Book b(800, 600, text);
    QFont f = b.book.font();
    f.setPointSizeF(400);
    b.book.setFont(f);
    b.book.gotoFirstPage();
    QElapsedTimer t;
    t.start();
    const PdfResult r = writePdf(b.book, dir + QStringLiteral("huge.pdf"), 0);
    const qint64 ms = t.elapsed();
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_GE(r.pages, 9000);
    // Some seconds on a quiet machine; the bound leaves room for a loaded one.
    EXPECT_LT(ms, coffrel::test::waitMs(60000)) << r.pages << " pages";
}

TEST(TextBookPdf, WriteFailuresAreReportedNotAnnouncedAsDone)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pdf2"));
    Book b(800, 600, sampleText(2));
    // A folder that does not exist: a failure, not the "done" message.
    PdfResult r = writePdf(b.book, dir + QStringLiteral("missing/x.pdf"), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.outcome, PdfOutcome::Written);
    // A read-only folder is the locked case (as root every file is writable; skip there).
    QDir().mkpath(dir + QStringLiteral("ro"));
    QFile::setPermissions(dir + QStringLiteral("ro"), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(dir + QStringLiteral("ro")).isWritable())
        return;
    r = writePdf(b.book, dir + QStringLiteral("ro/x.pdf"), 0);
    EXPECT_EQ(r.outcome, PdfOutcome::Locked);
}

// The book windows' menus: their own submenu first, row by row, then the canvas commands; built again under
// the same name they replace the set; a failure in their own rows stores nothing.
TEST(BookMenus, OwnSubmenuFirstThenTheCanvasCommands)
{
    struct Row {
        int level;
        const char* caption;
        const char* key;
    };
    const Row text[] = {{1, "文本参数", ""},      {2, "选择书本样式图片", "选择书本图片"},
                        {2, "选择书签图片", "选择书签图片"}, {2, "-", ""},
                        {2, "字体", "字体"},          {2, "字符间距", "字符间距"},
                        {2, "行间距", "行间距"},      {2, "边界宽度", "边界宽度"},
                        {2, "边界颜色", "边界颜色"},  {2, "书签缩放比率", "书签缩放比率"},
                        {2, "书签透明度", "书签透明度"}, {2, "书页透明度", "书页透明度"},
                        {2, "-", ""},                 {2, "生成PDF文件", "生成PDF文件"},
                        {1, "缩放", "缩放"}};
    const Row picture[] = {{1, "书本参数", ""},           {2, "选择书本样式图片", "选择书本图片"},
                           {2, "选择书签图片", "选择书签图片"}, {2, "-", ""},
                           {2, "每页图片数", "每页图片数"}, {2, "边界宽度", "边界宽度"},
                           {2, "边界颜色", "边界颜色"},     {2, "书签缩放比率", "书签缩放比率"},
                           {2, "书签透明度", "书签透明度"}, {2, "书页透明度", "书页透明度"},
                           {1, "缩放", "缩放"}};
    const auto level = [](cPopupMenu6& m, int i) {
        int n = 1;
        for (int p = m.item(i)->parent; p > 0; p = m.item(p)->parent)
            ++n;
        return n;
    };
    const auto check = [&](auto build, const char* set, const auto& rows) {
        cPopupMenu6 m;
        ASSERT_EQ(build(&m, QString::fromUtf8(set)), QString::fromUtf8(set));
        ASSERT_TRUE(m.hasMenuSet(QString::fromUtf8(set)));
        int i = 1;
        for (const Row& r : rows) {
            ASSERT_LE(i, m.count());
            const PopupMenuItem* it = m.item(i);
            EXPECT_EQ(level(m, i), r.level) << r.caption;
            EXPECT_EQ(it->caption, QString::fromUtf8(r.caption));
            EXPECT_EQ(it->key, QString::fromUtf8(r.key)) << r.caption;
            EXPECT_TRUE(it->helpText.isEmpty() && it->itemData == 0 && it->iconIndex == -1 && !it->checked &&
                        it->enabled)
                << r.caption;
            ++i;
        }
        // The canvas commands follow: the exit is last.
        EXPECT_EQ(m.keyOfItem(m.count()), QStringLiteral("退出"));
        EXPECT_GT(m.indexOfKey(QStringLiteral("图片适合窗口")), i);
        const int n = m.count();
        EXPECT_EQ(build(&m, QString::fromUtf8(set)), QString::fromUtf8(set));
        EXPECT_EQ(m.count(), n) << "built again, the set is replaced, not doubled";

        cPopupMenu6 failing;
        failing.injectAddItemFailure(3);
        EXPECT_TRUE(build(&failing, QString::fromUtf8(set)).isEmpty());
        EXPECT_FALSE(failing.hasMenuSet(QString::fromUtf8(set)));
    };
    check(coffrel::books::buildTextBookMenu, "textbookstylemenu", text);
    check(coffrel::books::buildPictureBookMenu, "picturebookstylemenu", picture);
}
