/*
 * Covers the text helpers of clsFilePathText: size texts, Chinese numerals in both directions,
 * word and escape handling, text files, stored paths and a digit encoding. Most tests run a table
 * of inputs against expected outputs on one shared object. File tests build their own folders
 * first, then compare both the returned text and what is on disk. Clock and random values are
 * replaced by local objects where a result depends on them, and message boxes are checked through
 * the list that Dialogs::asked returns.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>

#include "TestClock.h"
#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"
#include "common/clsFilePathText.h"

namespace {

clsFilePathText fp;

// Creates the parent folders and overwrites an existing file. A failed ASSERT_TRUE leaves this
// helper but not the calling test, which would go on without the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SizeTexts, RoundUpAtTheUnitBoundaries)
{
    struct Case {
        double n;
        const char* k;
        const char* m;
    };
    // Sizes round up to the next unit: 1024 bytes are 1K, 1025 are 2K, and a single byte already
    // counts as 1M. The last row is the largest qint32.
    const Case cases[] = {
        {0, "0K", "0M"},
        {1, "1K", "1M"},
        {1023, "1K", "1M"},
        {1024, "1K", "1M"},
        {1025, "2K", "1M"},
        {2048, "2K", "1M"},
        {2049, "3K", "1M"},
        {1048576, "1024K", "1M"},
        {1048577, "1025K", "2M"},
        {2097152, "2048K", "2M"},
        {2147483647, "2097152K", "2048M"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fp.lenKstr(qint32(c.n), false), c.k) << c.n;
        EXPECT_EQ(fp.lenMstr(qint32(c.n), false), c.m) << c.n;
    }
    // With true, the unit letter is left off.
    EXPECT_EQ(fp.lenKstr(1025, true), "2");
    EXPECT_EQ(fp.lenMstr(1048577, true), "2");
    // 5e9 doesn't fit in a qint32, hence the version taking a double: 5e9 / 1024 is 4882812.5,
    // rounded up to 4882813.
    EXPECT_EQ(fp.lenKstrDbl(5e9, false), "4882813K");
}

// Each row holds both directions; the rows marked "mended" differ from the classic outputs
// (10 was "十○", 20 "二十○", 100 "一百○", 十万 read as 10010, 一千二 as 1002, 二○○八 as 8).
TEST(ChineseNumerals, BothWays)
{
    struct Case {
        qint64 n;
        const char* text;
    };
    // A gap of zeros inside a number is written as one ○, and zeros at the end are not written:
    // 1005 is 一千○五, 1050 is 一千○五十. Ten to nineteen start with 十, but 110 keeps the 一 before it.
    const Case cases[] = {
        {0, "○"},
        {5, "五"},
        {10, "十"},  // mended
        {12, "十二"},
        {15, "十五"},
        {20, "二十"},   // mended
        {100, "一百"},  // mended
        {105, "一百○五"},
        {110, "一百一十"},
        {321, "三百二十一"},
        {1005, "一千○五"},
        {1050, "一千○五十"},
        {10005, "一万○五"},
        {12345, "一万二千三百四十五"},
        {100000, "十万"},  // mended
        {110000, "十一万"},
        {1000000, "一百万"},
        {100000000, "一亿"},
        {100010000, "一亿○一万"},
        {120000000, "一亿二千万"},
        {1000000000000, "一万亿"},
        {1234567890123456, "一千二百三十四万五千六百七十八亿九千○一十二万三千四百五十六"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fp.NumToChineseNum(QString::number(c.n)), QString::fromUtf8(c.text)) << c.n;
        EXPECT_EQ(fp.ChineseNumToNum2(QString::fromUtf8(c.text)), QString::number(c.n)) << c.text;
    }
}

TEST(ChineseNumerals, OtherSpellingsReadCorrectly)
{
    struct Case {
        const char* text;
        const char* value;
    };
    // A last digit directly after a unit counts in tenths of that unit: 一千二 is 1200 and 一万五 is
    // 15000. A zero in between cancels this, so 一百零五 is 105. Without units, as in 二○○八, the digits
    // are read one by one.
    const Case cases[] = {
        {"一百零五", "105"}, {"壹仟贰佰", "1200"},   {"贰拾", "20"},      {"零", "0"},
        {"一千二", "1200"},  {"二百五", "250"},      {"一万五", "15000"}, {"二○○八", "2008"},
        {"三千", "3000"},    {"一万○五百", "10500"}, {"〇", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fp.ChineseNumToNum2(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ChineseNumerals, WrittenAndReadBackForEveryValueUpToTwentyThousand)
{
    // The assertion stops at the first wrong value, so a broken conversion doesn't print thousands
    // of failures.
    for (qint64 n = 0; n <= 20000; ++n)
        ASSERT_EQ(fp.ChineseNumToNum2(fp.NumToChineseNum(QString::number(n))), QString::number(n)) << n;
    // These values sit around the 万 and 亿 group borders and reach up to the largest one accepted,
    // 9999999999999999.
    for (qint64 n : {99999999LL, 100000001LL, 9999999999999999LL, 1000000000000001LL, 500000000050LL})
        EXPECT_EQ(fp.ChineseNumToNum2(fp.NumToChineseNum(QString::number(n))), QString::number(n)) << n;
}

TEST(ChineseNumerals, DecimalsAndBadInput)
{
    EXPECT_EQ(fp.NumToChineseNum("3.14"), "三点一四");
    EXPECT_EQ(fp.NumToChineseNum("0.5"), "○点五");
    EXPECT_EQ(fp.NumToChineseNum("12a"), "");
    EXPECT_EQ(fp.NumToChineseNum(""), "");
    // Malformed input just returns an empty string; the message is kept for numbers that are too
    // large. This must be checked before the next call, which adds one.
    EXPECT_TRUE(coffrel::Dialogs::asked().isEmpty());
    EXPECT_EQ(fp.NumToChineseNum("10000000000000000"), "");
    ASSERT_EQ(coffrel::Dialogs::asked().size(), 1);
    EXPECT_EQ(coffrel::Dialogs::asked()[0].text, "数目太大，无法换算！请输入一亿亿以下的数字！");
    EXPECT_EQ(coffrel::Dialogs::asked()[0].title, "错误提示");
}

TEST(ChineseNumerals, RunsInTextsBecomeDigits)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Each run of numerals is converted by itself and the text between runs stays, so 第三章第五节 gives
    // 3 and 5 with 章第 between them. A 十 may open a number, while the bare 千 of 千里 is left alone.
    const Case cases[] = {
        {"第十五章", "第15章"},
        {"第三百二十五章", "第325章"},
        {"共三千字", "共3000字"},        // mended: was
                                         // 共3千字
        {"第三章第五节", "第3章第5节"},  // mended: was 第5节, losing 三章第
        {"第一千二百零一回", "第1201回"},
        {"千里之行", "千里之行"},
        {"no numerals", "no numerals"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fp.replaceChineseNUm(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // This tests the characters and not the grammar: 十百 passes although it is no proper number,
    // and an empty text passes because nothing in it fails.
    EXPECT_TRUE(fp.isChineseNum("十百"));
    EXPECT_TRUE(fp.isChineseNum(""));
    EXPECT_FALSE(fp.isChineseNum("万"));
}

TEST(ChineseNumerals, FormalAmountsBecomeExpressions)
{
    // The result is an expression to be calculated, not a number. 元 becomes *1 and 角 becomes *0.1,
    // so this one stands for 1234.5.
    EXPECT_EQ(fp.ChineseNumToNum("壹仟贰佰叁拾肆元伍角"), "1*1000+2*100+3*10+4*1+5*0.1");
    // 亿 and 万 multiply the whole group before them, hence the brackets: (2*1000)*10000 is
    // 20000000.
    EXPECT_EQ(fp.ChineseNumToNum("壹亿贰仟万"), "(1)*100000000+(2*1000)*10000");
    EXPECT_EQ(fp.ChineseNumToNum("叁万元整"), "(3)*10000*1");
    EXPECT_EQ(fp.ChineseNumToNum("整"), "整");
}

TEST(TextHelpers, WordsEscapesAndSuffixes)
{
    struct Case {
        qint32 p;
        const char* word;
        qint32 start;
    };
    // Positions count from 1 in the trimmed text "hello world". 6 is the space and moves on to the
    // next word; 0 and 99 lie outside and fall back to the first and last word. The position is
    // updated to the start of the word found.
    const Case cases[] = {{3, "hello", 1}, {6, "world", 7}, {99, "world", 7}, {0, "hello", 1}, {11, "world", 7}};
    for (const Case& c : cases) {
        qint32 p = c.p;
        EXPECT_EQ(fp.getWordByPos("  hello world ", p), c.word) << c.p;
        EXPECT_EQ(p, c.start) << c.p;
    }
    qint32 p = 4;
    // Full-width punctuation separates words too: 世 is the fourth character, so the position stays
    // 4.
    EXPECT_EQ(fp.getWordByPos("你好，世界。再见", p), "世界");
    EXPECT_EQ(p, 4);

    EXPECT_EQ(fp.convHtmString2unicode("%E4%B8%AD%E6%96%87"), "中文");
    // An incomplete or non-hex escape is left as it stands instead of being dropped.
    EXPECT_EQ(fp.convHtmString2unicode("a%20b%zz%4"), "a b%zz%4");
    EXPECT_TRUE(fp.isUTF8Str("%E4%B8%AD"));
    EXPECT_FALSE(fp.isUTF8Str("50%%"));

    EXPECT_TRUE(fp.instrR("Photo.JPG", ".jpg"));
    EXPECT_TRUE(fp.instrR("x", ""));
    EXPECT_FALSE(fp.instrR("g", ".jpg"));
    EXPECT_TRUE(fp.isNullLine(QString::fromUtf8("  　") + QChar(0)));
    EXPECT_FALSE(fp.isNullLine(" a"));

    EXPECT_EQ(fp.uboundB(QByteArray()), 0);
    // An empty array and an array of one byte both give 0, so the upper bound can't tell a caller
    // whether there is any data.
    EXPECT_EQ(fp.uboundB(QByteArray(1, 'a')), 0);
    EXPECT_EQ(fp.uboundStr({"a", "b", "c"}), 2);
    QList<qint32> a{1, -7, 0};
    fp.encodeL(a);
    EXPECT_NE(a, (QList<qint32>{1, -7, 0}));
    // encodeL works in place and is its own inverse: the second call restores the list.
    fp.encodeL(a);
    EXPECT_EQ(a, (QList<qint32>{1, -7, 0}));
}

TEST(TextHelpers, DateParts)
{
    // The calls without an argument read this fixed time; currSecond below uses the time handed to
    // it instead.
    coffrel::test::FakeClock clock(QDateTime(QDate(2024, 2, 29), QTime(23, 58, 7)));
    EXPECT_EQ(fp.currYear(), 2024);
    EXPECT_EQ(fp.currMonth(), 2);
    EXPECT_EQ(fp.currDay(), 29);
    EXPECT_EQ(fp.currHour(), 23);
    EXPECT_EQ(fp.currSecond(QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3))), 3);
}

TEST(TextFiles, ReadAppendAndDropBlankLines)
{
    const QString dir = coffrel::test::freshDir("txt");
    EXPECT_EQ(fp.getFromTxtFile(dir + "missing.txt"), "");
    // Reading a missing text file creates it, while delAllSpaceLines further down leaves a missing
    // file missing.
    EXPECT_TRUE(QFile::exists(dir + "missing.txt"));

    EXPECT_TRUE(fp.add2TxtFile(dir + "a.txt", "第一行"));
    EXPECT_TRUE(fp.appendToTxtFile(dir + "a.txt", "  "));
    EXPECT_TRUE(fp.appendToTxtFile(dir + "a.txt", "line 3"));
    QFile f(dir + "a.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds GB bytes, and each append adds its own CRLF, even after a line of spaces.
    EXPECT_EQ(f.readAll(), coffrel::toGB("第一行\r\n  \r\nline 3\r\n"));
    EXPECT_EQ(fp.getFromTxtFile(dir + "a.txt"), "第一行\r\n  \r\nline 3\r\n");
    EXPECT_EQ(fp.delAllSpaceLines(dir + "a.txt"), "第一行\r\nline 3\r\n");
    EXPECT_EQ(fp.delAllSpaceLines(dir + "none.txt"), "");
    EXPECT_FALSE(QFile::exists(dir + "none.txt"));

    EXPECT_TRUE(fp.changeFileExt(dir + "a.txt", "log"));
    EXPECT_TRUE(QFile::exists(dir + "a.log"));
    writeFile(dir + "b.txt", "b");
    writeFile(dir + "b.log", "keep");
    // The target name is taken, so the rename is refused and the existing file must keep its
    // content.
    EXPECT_FALSE(fp.changeFileExt(dir + "b.txt", "log"));
    QFile keep(dir + "b.log");
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "keep");
}

TEST(StoredPaths, ReRootedIntoTheProgramFolder)
{
    const QString sub = QStringLiteral("相框图片");
    // The program folder outlasts a single test, so leftovers are removed first; extra subfolders
    // would change the folder count checked below.
    QDir(appFolder + sub).removeRecursively();
    writeFile(appFolder + sub + "/frame1.png", "x");
    writeFile(appFolder + sub + "/deep/er/frame2.png", "y");
    const QString here = coffrel::test::freshDir("stored") + "here.png";
    writeFile(here, "z");

    EXPECT_EQ(fp.justToAppPath("", sub), "");
    EXPECT_EQ(fp.justToAppPath(here, sub), here);
    // A path that no longer exists is looked up by its file name under the given subfolder, at any
    // depth shown here and ignoring case. The result carries the spelling found on disk, as with
    // FRAME2.png and frame2.png.
    EXPECT_EQ(fp.justToAppPath("C:\\old\\相框图片\\frame1.png", sub), appFolder + sub + "/frame1.png");
    EXPECT_EQ(fp.justToAppPath("/gone/FRAME2.png", "/" + sub), appFolder + sub + "/deep/er/frame2.png");
    EXPECT_EQ(fp.justToAppPath("/gone/none.png", sub), "");
    EXPECT_EQ(fp.searchFileInPath(appFolder + sub + "/", "Frame1.PNG"), appFolder + sub + "/frame1.png");

    coffrel::ComboList cmb;
    // The list holds the folder itself, deep and deep/er, which makes three entries.
    EXPECT_EQ(fp.lxToCombo2(cmb, appFolder + sub), 3);
    EXPECT_EQ(cmb.itemText(2), appFolder + sub + "/deep/er");
}

TEST(PasswordText, EncodesToDigitsAndBack)
{
    const QString texts[] = {"a", "密码", "Pass word 123!", "混合 mixed 文字", "😀"};
    for (const QString& s : texts) {
        const QString e = fp.Encode(s);
        // Each GB byte becomes two characters, each written as four digits. So "a" gives 8 digits,
        // and 密码 with its 4 bytes gives 32.
        EXPECT_EQ(e.size(), coffrel::toGB(s).size() * 8) << s.toStdString();
        EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(e).hasMatch());
        for (qsizetype i = 0; i < e.size(); i += 4) {
            // Four digits are the decimal code of an ASCII letter or digit; 0107, for example, is
            // 107, the letter k.
            const QChar c(e.mid(i, 4).toInt());
            EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << e.toStdString();
        }
        EXPECT_EQ(fp.Decode(e), s);
    }
    EXPECT_EQ(fp.Encode(""), "");
    EXPECT_EQ(fp.Decode(""), "");
    EXPECT_EQ(fp.Decode("00330033"), "");  // "!" is no alphabet character
    EXPECT_EQ(fp.Decode("0107"), "");      // half a pair
}

TEST(PasswordText, RandomValuesTravelInTheText)
{
    QStringList seen;
    for (double r : {0.0, 0.3, 0.5, 0.99}) {
        coffrel::test::SequenceRandom rnd({r});
        const QString e = fp.Encode("书库");
        // Decode isn't told which random value was used, yet must read each result back, so the
        // value has to be recoverable from the digits.
        EXPECT_EQ(fp.Decode(e), "书库");
        seen << e;
    }
    seen.removeDuplicates();
    // Three different results out of four are enough, as two of the random values may lead to the
    // same text.
    EXPECT_GE(seen.size(), 3);
}

}  // namespace

namespace {
// fp is the object from the top, since unnamed namespaces in one source file are the same
// namespace. The width is given in twips at 15 to the pixel, so 150 * 15 = 2250 twips must fit
// into 150 pixels. The start of the path stays readable, and an ellipsis replaces the part that is
// cut out.
TEST(TextHelpers, LongPathsShortenedInTheMiddle)
{
    const QFont font(QStringLiteral("微软雅黑"), 10);
    const QString path = QStringLiteral("/home/user/文档/很长很长的文件夹名字/另一层/还有一层/最后的文件.txt");
    const qint32 twips = 150 * 15;
    const QString s = fp.shortedFileName(font, path, twips);
    EXPECT_LT(s.size(), path.size());
    EXPECT_TRUE(s.contains(QChar(0x2026))) << s.toStdString();
    EXPECT_TRUE(s.startsWith(QStringLiteral("/h")));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(s), 150);
    // 3000 twips are 200 pixels, enough for this short path, so it comes back unchanged.
    EXPECT_EQ(fp.shortedFileName(font, QStringLiteral("/a.txt"), 3000), QStringLiteral("/a.txt"));
}
}  // namespace
