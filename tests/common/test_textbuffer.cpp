/*
 * Checks how cTextReplace splits a text into rows at CRLF, rewrites it, and cuts it into blocks or
 * chapters. The object keeps a current row that the block, title and segment calls move forward
 * until EOTLine reports the end, and setBuff or resetCurrLine takes it back to the start. Chapters
 * are read by calling a title method and then its matching segment method, with the marker strings
 * set beforehand. The three modes differ in how they find a title: one marker, several markers
 * together, or the line before a marker.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "TestClock.h"
#include "TestSupport.h"
#include "common/TextCodec.h"
#include "common/cTextReplace.h"
#include "common/clsFilePathText.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Puts CRLF after each item, including the last, so a loaded text ends with an empty row. That row
// explains the doubled CRLF at the end of the last segments below.
QString lines(std::initializer_list<const char*> l)
{
    QString s;
    for (const char* x : l)
        s += QString::fromUtf8(x) + CRLF;
    return s;
}

TEST(LineBuffer, LoadingKeepsOrDropsBlankLines)
{
    cTextReplace t;
    t.setBuff("a" + CRLF + "  　" + CRLF + "b");
    EXPECT_EQ(t.rowCount(), 3);
    t.setKeepSpaceRow(false);
    t.setBuff("a" + CRLF + "  　" + CRLF + "b");
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.line(1), "b");
    // Dropping blank rows affects the rows alone; buff still returns the text as it was loaded.
    EXPECT_EQ(t.buff(), "a" + CRLF + "  　" + CRLF + "b");

    t.setKeepSpaceRow(true);
    t.setBuff("x" + CRLF);
    // What follows the final CRLF counts as a row of its own, even when it is empty.
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.line(1), "");
    t.setBuff("");
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.line(0), "");
    EXPECT_TRUE(t.EOTLine());

    t.setBuff("one\ntwo" + CRLF + "three");  // a lone LF does not end a line
    EXPECT_EQ(t.rowCount(), 2);
}

TEST(LineBuffer, NonBlankLinesMarkersAndRandomLines)
{
    cTextReplace t;
    t.setBuff("a" + CRLF + " " + CRLF + "b");
    EXPECT_EQ(t.getline(2, false), "b");
    // The number counts non-blank lines from 1. With true, the lines up to that number are joined
    // by spaces instead of returning just the last of them.
    EXPECT_EQ(t.getline(2, true), "a b");
    EXPECT_EQ(t.getline(3, false), "");
    EXPECT_EQ(t.firstLine(), "a");

    t.setBuff("书名 山居" + CRLF + "作者：张三" + CRLF + "正文");
    // The result starts one character after the start of the marker, not after its end, and stops
    // at the end of the line. For a marker that isn't found, the first line comes back without its
    // first character.
    EXPECT_EQ(t.afterStr("作者："), "者：张三");
    EXPECT_EQ(t.afterStr("不存在"), "名 山居");
    EXPECT_EQ(t.beforeStr("作者"), "书名 山居" + CRLF);
    EXPECT_EQ(t.beforeStr("不存在"), t.buff());
    EXPECT_EQ(t.beforeStr(""), "");

    t.setBuff("  　a,b,c,d");
    // Takes the text before the second comma; the leading spaces, full-width one included, are
    // dropped.
    EXPECT_EQ(t.beforePos(",", 2), "a,b");
    EXPECT_EQ(t.beforePos(",", 0), "");

    t.setBuff("l0" + CRLF + "l1" + CRLF + "l2" + CRLF + "l3");
    struct Case {
        double r;
        const char* line;
    };
    // With four rows, 0.2 * 4 is 0.8 yet row 1 is expected, so the index is not simply truncated.
    // 0.99 falls just past the last row and gives an empty line.
    for (const Case& c : {Case{0.0, "l0"}, Case{0.2, "l1"}, Case{0.7, "l3"}, Case{0.99, ""}}) {
        coffrel::test::SequenceRandom rnd({c.r});
        EXPECT_EQ(t.rndLine(), c.line) << c.r;
    }
    EXPECT_EQ(t.getLines(1, 1), "l1" + CRLF + "l2" + CRLF);
    // A second argument of 0 takes everything from the given row to the end.
    EXPECT_EQ(t.getLines(2, 0), "l2" + CRLF + "l3" + CRLF);
}

TEST(LineBuffer, BlocksBySizeAlwaysMoveOn)
{
    cTextReplace t;
    const QString longLine(1500, QChar(0x4E2D));  // 3000 bytes stored
    t.setBuff("short" + CRLF + longLine + CRLF + "tail" + CRLF + "end");
    qint32 nk = 1;
    QStringList blocks;
    // The guard ends the loop after 10 rounds, so a call that fails to move on shows up in the
    // assertion below instead of hanging the test.
    for (int guard = 0; !t.EOTLine() && guard < 10; ++guard)
        blocks << t.getNextLinesBySize(nk);
    ASSERT_TRUE(t.EOTLine());
    // The long line exceeds the block size by itself, so it is returned whole as its own block.
    // The short line before it is not merged with it.
    EXPECT_EQ(blocks, (QStringList{"short" + CRLF, longLine + CRLF, "tail" + CRLF + "end" + CRLF}));
    EXPECT_EQ(t.getNextLinesBySize(nk), "");

    nk = 0;
    t.resetCurrLine();
    EXPECT_EQ(t.getNextLinesBySize(nk), t.getAllNR());
    // The size is passed by reference: 0 is replaced by 200, which the caller sees afterwards.
    EXPECT_EQ(nk, 200);
}

TEST(LineBuffer, RewritingAndBlankLineRemoval)
{
    cTextReplace t;
    t.setBuff("aXbY");
    // The pairs are applied in order, each to the result of the one before: aXbY becomes abbY,
    // then accY. The last argument is the number of pairs, and the changed text stays in the
    // buffer for the next call.
    EXPECT_EQ(t.replaceStrings({"X", "b"}, {"b", "c"}, 2), "accY");
    EXPECT_EQ(t.delStrings({"Y"}, 1), "acc");
    EXPECT_EQ(t.replaceStrings({"a"}, {}, 1), "acc");  // a missing replacement leaves the text

    const QString twenty(20, QLatin1Char(' '));
    t.setBuff("a" + CRLF + "   " + CRLF + twenty + CRLF + "b");
    // Three spaces are removed as a blank line but twenty are kept. The row count stays 4, so the
    // result is returned without changing the rows.
    EXPECT_EQ(t.justRows(), "a" + CRLF + twenty + CRLF + "b" + CRLF);
    EXPECT_EQ(t.rowCount(), 4);
}

TEST(Chapters, ModeAOverTheShortSample)
{
    cTextReplace t;
    t.setBuff(lines({"第一章", "x", "y", "第二章", "z"}));
    t.setPosStr("第");
    EXPECT_EQ(t.a_getNextBT(), "第一章");
    EXPECT_EQ(t.a_getNextSegment(), "x" + CRLF + "y" + CRLF);
    EXPECT_EQ(t.a_getNextBT(), "第二章");
    EXPECT_EQ(t.a_getNextSegment(), "z" + CRLF + CRLF);
    EXPECT_TRUE(t.EOTLine());
    EXPECT_EQ(t.a_getNextBT(), "");

    // Two titles in a row give an empty chapter, not the rest of the text.
    t.setBuff(lines({"第一章", "第二章", "z"}));
    EXPECT_EQ(t.a_getNextBT(), "第一章");
    // The marker set earlier survives setBuff, so the second title is recognised at once and ends
    // the first segment before it has any line.
    EXPECT_EQ(t.a_getNextSegment(), "");
    EXPECT_EQ(t.a_getNextBT(), "第二章");
    // No title at all: one chapter, the whole text.
    t.setBuff(lines({"甲", "乙"}));
    EXPECT_EQ(t.a_getNextSegment(), t.getAllNR());
    EXPECT_TRUE(t.EOTLine());
}

TEST(Chapters, RealMultiChapterTextByTwoMarkers)
{
    QFile f(coffrel::test::dataDir() + "chapters_gb18030.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    cTextReplace t;
    t.setBuff(coffrel::fromGB(f.readAll()));
    ASSERT_EQ(t.rowCount(), 18);

    // "第" alone also marks "第二天早上"; "第" with "章" marks only the chapter titles.
    t.posStrs({"第", "章"});
    t.setPosStrsnum(2);
    const clsFilePathText fp;
    struct Chapter {
        QString title;
        int lines;
        QString firstLine;
    };
    QList<Chapter> got;
    // Title and segment must be read in this order, since each call continues from the row where
    // the other stopped. The first line becomes a title even without markers.
    while (!t.EOTLine()) {
        const QString title = fp.replaceChineseNUm(t.b_getNextBT());
        const QString body = t.b_getNextSegment();
        QStringList bodyLines = body.split(CRLF);
        // The body ends with CRLF, so split leaves an empty last piece that is not a line.
        bodyLines.removeLast();
        got.append({title, int(bodyLines.size()), bodyLines.value(0).trimmed()});
    }
    // The table accounts for each loaded row: 5 titles and 2 + 3 + 2 + 4 + 2 body lines make 18.
    const QList<Chapter> want = {
        {"山居小记", 2, "作者：林清"},
        {"第1章 初到山中", 3, "春分那天，我搬进了半山腰的一间旧屋。"},
        {"第2章 竹林", 2, "竹林里住着一只灰色的山雀，每天清晨准时歌唱。"},
        {"第3章 雨夜", 4, "夜里下起了大雨，屋顶漏了三处。"},
        {"第10章 下山", 2, "秋天到了，我收拾行李，准备下山。"},
    };
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].title, want[i].title) << i;
        EXPECT_EQ(got[i].lines, want[i].lines) << i;
        EXPECT_EQ(got[i].firstLine, want[i].firstLine) << i;
    }

    // A marker count of 0 finds no title: one chapter holds everything after the first line.
    t.setBuff(t.buff());
    t.setPosStrsnum(0);
    t.b_getNextBT();
    EXPECT_EQ(t.b_getNextSegment().count(CRLF), 17);
}

TEST(Chapters, ModeCTakesTheLineBeforeTheMarker)
{
    cTextReplace t;
    t.setBuff(lines({" 卷首语 ", "======", "正文一", "正文二", "卷二", "======", "正文三"}));
    t.setPosStr("======");
    EXPECT_EQ(t.c_getNextBT(), "卷首语");
    // The segment stops two rows before the end of the marker's reach: 卷二 stands directly above
    // the next marker and is left to be the next title.
    EXPECT_EQ(t.c_getNextSegment(), "正文一" + CRLF + "正文二" + CRLF);
    EXPECT_EQ(t.c_getNextBT(), "卷二");
    EXPECT_EQ(t.c_getNextSegment(), "正文三" + CRLF + CRLF);
    EXPECT_TRUE(t.EOTLine());

    t.setBuff(lines({"", "======", "x"}));
    // A blank line above the marker can't serve as a title, so a made-up one with a number is
    // returned.
    EXPECT_EQ(t.c_getNextBT(), "目录前言0");
}

}  // namespace
