// The paged text surface: pages cover the text without gaps or overlaps, every walk forward ends, and the
// characters land where the layout rules put them.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "common/LogFile.h"
#include "composition/CtextSurface.h"

namespace {

QString longText()
{
    QString t;
    for (int i = 0; i < 60; ++i)
        t += QStringLiteral("第%1段　　这是一段用来分页的文字，some latin words too.\r\n").arg(i);
    return t;
}

// Walks every page forward from page 0 and checks the pages tile the text.
void expectPagesTile(CtextSurface& s)
{
    s.gotoFirstPage();
    const qint32 len = qint32(s.text().size());
    qint32 expectStart = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        const qint32 p = s.currPageID();
        ASSERT_EQ(s.pageStart(p), expectStart) << "page " << p;
        ASSERT_GE(s.pageEnd(p), s.pageStart(p)) << "page " << p << " took no position";
        expectStart = s.pageEnd(p) + 1;
        qint32 pid = p;
        if (s.isTextEnd(pid))
            break;
        s.goNextPage(true);
        ASSERT_EQ(s.currPageID(), p + 1);
    }
    EXPECT_EQ(expectStart, len);
}

TEST(PagedText, PagesTileTheTextAtEverySize)
{
    struct Case {
        int w, h;
        float fontSize;
    } cases[] = {{600, 450, 13}, {300, 200, 20}, {40, 30, 20}, {8, 8, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " size " << c.fontSize);
        CtextSurface s;
        s.setFontsize(c.fontSize);
        s.init(c.w, c.h, longText());
        ASSERT_TRUE(s.initialised());
        expectPagesTile(s);
    }
}

TEST(PagedText, SeekingAPositionEndsEvenWhenAPageHoldsNoWholeCharacter)
{
    // The text area is smaller than one character: each page still takes one position.
    CtextSurface s;
    s.setFontsize(40);
    s.init(10, 10, QStringLiteral("一二三四五\n\n六"));
    s.goNRPosition(6);
    EXPECT_GE(s.pageEnd(s.currPageID()), 6);
    s.gotoEndPage();
    qint32 pid = s.currPageID();
    EXPECT_TRUE(s.isTextEnd(pid));
}

TEST(PagedText, NavigationRules)
{
    CtextSurface s;
    s.setFontsize(16);
    s.init(300, 200, longText());
    s.gotoFirstPage();
    s.goNNPage(3);
    EXPECT_EQ(s.currPageID(), 3);
    const qint32 start3 = s.pageStart(3), end3 = s.pageEnd(3);
    // A position on an earlier page keeps the current page; a later one moves to the page holding it.
    s.goNRPosition(5);
    EXPECT_EQ(s.currPageID(), 3);
    s.goNRPosition(end3 + 1);
    EXPECT_EQ(s.currPageID(), 4);
    EXPECT_LE(s.pageStart(4), end3 + 1);
    // Back one page from 4 redraws 3 from its stored start.
    s.goProviousPage(false);
    EXPECT_EQ(s.currPageID(), 3);
    EXPECT_EQ(s.pageStart(3), start3);
    EXPECT_EQ(s.currTextPos(), (start3 + end3) / 2 + 1);
    // Beyond the end: the last page; negative: page 0.
    s.goNNPage(100000);
    qint32 pid = s.currPageID();
    EXPECT_TRUE(s.isTextEnd(pid));
    const qint32 last = s.currPageID();
    s.goNextPage(false);
    EXPECT_EQ(s.currPageID(), last);
    s.goNNPage(-3);
    EXPECT_EQ(s.currPageID(), 0);
    s.goProviousPage(false);
    EXPECT_EQ(s.currPageID(), 0);
    // A smaller surface keeps the page; laying it out again starts after the previous page's end.
    s.goNNPage(2);
    const qint32 end1 = s.pageEnd(1);
    s.init(200, 150);
    EXPECT_EQ(s.currPageID(), 2);
    s.updateCurrPage(false);
    EXPECT_EQ(s.pageStart(2), end1 + 1);
}

TEST(PagedText, EmptyTextIsOnePageOnlyTheLabel)
{
    CtextSurface s;
    s.init(200, 150, QString());
    s.gotoFirstPage();
    qint32 pid = 0;
    EXPECT_TRUE(s.isTextEnd(pid));
    EXPECT_EQ(s.pageEnd(0), -1);
    s.goNextPage(false);
    EXPECT_EQ(s.currPageID(), 0);
    EXPECT_TRUE(s.lastPlaced().empty());
}

TEST(PagedText, CharactersLandWhereTheRulesPutThem)
{
    CtextSurface s;
    s.setFontsize(16);
    s.setRowSkip(5);
    s.init(400, 300, QStringLiteral("A\r\nB　C D"));
    s.gotoFirstPage();
    const auto& placed = s.lastPlaced();
    // A, B, C and D are drawn; the carriage return, the line feed, the ideographic space leave no mark (the
    // blank is drawn but takes only its gap).
    std::vector<qint32> positions;
    for (const auto& p : placed)
        positions.push_back(p.pos);
    EXPECT_EQ(positions, (std::vector<qint32>{0, 3, 5, 6, 7}));
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_DOUBLE_EQ(placed[0].x, s.textLeft() + 5);  // the first character after its gap
    EXPECT_DOUBLE_EQ(placed[0].y, s.textTop());
    EXPECT_GT(placed[1].y, placed[0].y);               // B on the second line
    // B starts at the width of the last measured character (A) plus its gap.
    const SurfacePtr probe = cCairoSurface::create(10, 10);
    const ContextPtr cc = probe->createContext();
    cc->selectFont(s.font().name, s.font().size);
    double wA = 0, hA = 0;
    cc->textExtents(QStringLiteral("A"), wA, hA);
    EXPECT_NEAR(placed[1].x, s.textLeft() + wA + 5, 1e-6);
    // C follows the ideographic space, which keeps its whole width.
    EXPECT_GT(placed[2].x - placed[1].x, 2 * 5.0);
    // The blank adds only its gap: D lies one C-width plus two gaps after C.
    EXPECT_GT(placed[4].x, placed[2].x);
}

}  // namespace

namespace {
QString readLog()
{
    QFile f(coffrel::logFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A page that cannot be drawn (the owner's context has failed) is logged by each step, and the reader stays on
// the page he was on.
TEST(PagedText, AFailedDrawingIsLoggedAndLeavesTheCurrentPage)
{
    const SurfacePtr srf = cCairoSurface::create(300, 200);
    const ContextPtr cc = srf->createContext();
    CtextSurface s;
    s.init(300, 200, longText(), nullptr, cc);
    s.updateCurrPage(false);
    s.goNextPage(false);
    s.goNextPage(false);
    ASSERT_EQ(s.currPageID(), 2);
    QFile::remove(coffrel::logFilePath());
    cairo_restore(cc->cr());  // a restore without a save puts the context in its error state for good
    struct Step {
        std::function<void()> run;
        const char* logged;
    } steps[] = {
        {[&] { s.goNextPage(false); }, "cText--goNextPage error:"},
        {[&] { s.goProviousPage(false); }, "cTextSurface--goProviousPage error:"},
        {[&] { s.updateCurrPage(false); }, "cTextSurface--updateCurrPage error:"},
    };
    for (const Step& st : steps) {
        st.run();
        EXPECT_EQ(s.currPageID(), 2) << st.logged;
        EXPECT_TRUE(readLog().contains(QString::fromUtf8(st.logged))) << st.logged;
    }
    EXPECT_TRUE(readLog().contains(QStringLiteral("cText--DrawPage error:")));
}
}  // namespace
