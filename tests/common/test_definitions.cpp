/*
 * Checks a text replacer that is fed lines of find text, separator and replacement. setSrcRep()
 * parses the lines into pairs, and replaceStrings() runs the pairs one after another over the
 * text, so a later pair also sees what an earlier one put in. The file test takes such definitions
 * through saving and loading and then applies them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/TextCodec.h"
#include "common/clsStrOP.h"

namespace {

const QString SEP = QStringLiteral("\\#/");
const QString ESC_N = QStringLiteral("\\\\n");  // the three characters \ \ n
const QString ESC_T = QStringLiteral("\\\\t");

TEST(Definitions, ParsingAndApplying)
{
    struct Case {
        const char* what;
        QString definitions;
        QString text;
        QString result;
        int pairs;
    };
    // Worked through: with a to b, then b to c, "aab" turns into "bbb" and then "ccc"; the other
    // way round it turns into "aac" and then "bbc". The trimmed line "x " + SEP + " y" keeps its
    // inner blanks, so only the first x of "x x", the one with a blank after it, is replaced.
    // Escapes are decoded after the trimming, or the tab at the end of a replacement would be
    // lost.
    const Case cases[] = {
        {"later separators belong to the replacement", "a" + SEP + "b" + SEP + "c", "xa", "xb" + SEP + "c", 1},
        {"only the whole line is trimmed", "  x " + SEP + " y  ", "x x", " yx", 1},
        {"a line without separator deletes", "abc", "1abc2abc", "12", 1},
        {"an empty find text changes nothing", SEP + "x", "abc", "abc", 1},
        {"escapes in the find text: empty lines collapse", ESC_N + ESC_N + SEP + ESC_N, "a\r\n\r\nb", "a\r\nb", 1},
        {"multi-line find", "x" + ESC_N + "y" + SEP + "z", "ax\r\nyb", "azb", 1},
        {"a tab at the end survives the trimming", "a" + SEP + "b" + ESC_T, "a", "b\t", 1},
        {"pairs act in order", "a" + SEP + "b\r\nb" + SEP + "c", "aab", "ccc", 2},
        {"the other order", "b" + SEP + "c\r\na" + SEP + "b", "aab", "bbc", 2},
        {"blank lines take no number", "a" + SEP + "1\r\n   \r\n\r\nb" + SEP + "2\r\n", "ab", "12", 2},
        {"case counts", "Index" + SEP + "x", "index Index", "index x", 1},
        {"a lone LF keeps one line", "a" + SEP + "b\nc" + SEP + "d", "a", "b\nc" + SEP + "d", 1},
        {"non-overlapping, left to right", "aa" + SEP + "b", "aaa", "ba", 1},
        {"nothing defined", "\r\n  \r\n", "same", "same", 0},
        {"Chinese text", "甲" + SEP + "乙\r\n丙", "甲丙丁", "乙丁", 2},
    };
    for (const Case& c : cases) {
        clsStrOP op;
        op.setSrcRep(c.definitions);
        EXPECT_EQ(op.findRepStrRow(), QString::number(c.pairs)) << c.what;
        EXPECT_EQ(op.replaceStrings(c.text), c.result) << c.what;
        EXPECT_EQ(op.srcRep(), c.definitions) << c.what;
    }
}

TEST(Definitions, SeparatorChangesApplyToTheNextText)
{
    clsStrOP op;
    EXPECT_EQ(op.splitStr(), SEP);
    op.setSrcRep("a" + SEP + "b");
    // Pairs already parsed stay as they are, so "a" still becomes "b"; the new sign counts from
    // the next setSrcRep().
    op.setSplitStr("=");
    EXPECT_EQ(op.replaceStrings("a"), "b");
    op.setSrcRep("a=c");
    EXPECT_EQ(op.replaceStrings("a"), "c");
    ASSERT_EQ(op.pairs().size(), 1);
    EXPECT_EQ(op.pairs()[0].first, "a");
}

TEST(Definitions, SplitAndInsert)
{
    clsStrOP op;
    QStringList ff;
    // Filled pieces are trimmed and moved to the front, and the result counts them, but the list
    // keeps the length of the raw split, 4 here. Callers must go by the count and not by size().
    EXPECT_EQ(op.splitStrR(" a , , b ,", ",", ff), 2);
    EXPECT_EQ(ff.mid(0, 2), (QStringList{"a", "b"}));
    EXPECT_EQ(ff.size(), 4);
    EXPECT_EQ(op.splitStrR("", ",", ff), 0);

    EXPECT_EQ(op.InsertStr("x1x", "-", "x", true), "-x1-x");
    EXPECT_EQ(op.InsertStr("x1x", "-", "x", false), "x-1x-");
    EXPECT_EQ(op.InsertStr("", "-", "x", true), "-");
    EXPECT_EQ(op.InsertStr("x1x", "-", "", true), "x1x");
}

TEST(DefinitionFiles, SavedWholeInTheStoredCodePageAndReadBack)
{
    const QString dir = coffrel::test::freshDir("defs");
    const QString file = dir + "替换.txt";
    const QString text = "第" + SEP + "卷" + ESC_N + "\r\n旧" + SEP + "新";
    EXPECT_TRUE(clsStrOP::saveDefinitionFile(file, text));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), coffrel::toGB(text + "\r\n"));
    f.close();

    QString back;
    ASSERT_TRUE(clsStrOP::loadDefinitionFile(file, back));
    clsStrOP op;
    op.setSrcRep(back);
    EXPECT_EQ(op.findRepStrRow(), "2");  // the extra line end adds no pair
    EXPECT_EQ(op.replaceStrings("第一旧"), "卷\r\n一新");

    // Replacing an existing file never leaves it half written; a failed write keeps the old file.
    EXPECT_TRUE(clsStrOP::saveDefinitionFile(file, "x" + SEP + "y"));
    ASSERT_TRUE(clsStrOP::loadDefinitionFile(file, back));
    EXPECT_EQ(back, "x" + SEP + "y\r\n");
    EXPECT_FALSE(clsStrOP::saveDefinitionFile(dir + "no/such/folder/f.txt", "z"));
    EXPECT_FALSE(clsStrOP::saveDefinitionFile(dir, "z"));  // a folder cannot be replaced
    ASSERT_TRUE(clsStrOP::loadDefinitionFile(file, back));
    EXPECT_EQ(back, "x" + SEP + "y\r\n");
    // One file left means that neither the replacement nor the failed writes left a temporary file
    // behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1);

    back = "kept";
    EXPECT_FALSE(clsStrOP::loadDefinitionFile(dir + "missing.txt", back));
    EXPECT_EQ(back, "kept");
    EXPECT_EQ(clsStrOP::replacementListFile(), appFolder + "txtrep.txt");
    EXPECT_EQ(clsStrOP::replacementListFile("/w"), "/w/txtrep.txt");
}

}  // namespace
