// The name rules of the batch tools, as tables of cases.
#include <gtest/gtest.h>

#include "batch/BatchNames.h"

using namespace coffrel::batch;

namespace {
QString opt(const std::optional<QString>& s)
{
    return s ? *s : QStringLiteral("<none>");
}
}  // namespace

TEST(BatchNames, TypeFiltersAreNormalized)
{
    EXPECT_EQ(normalizeTypeFilter(QStringLiteral(" *.TXT ")), QStringLiteral("txt"));
    EXPECT_EQ(normalizeTypeFilter(QString()), QStringLiteral("*"));
    // The filter is cut after its first dot, not its last, so a type may itself contain a dot.
    EXPECT_EQ(normalizeTypeFilter(QStringLiteral("a.b.c")), QStringLiteral("b.c"));
    EXPECT_EQ(numberAtStart(QStringLiteral(" 2.5abc")), 2);  // halves to even
    // Truncation would also turn 2.5 into 2; 3.5 giving 4 shows that the value is rounded.
    EXPECT_EQ(numberAtStart(QStringLiteral("3.5")), 4);
    EXPECT_EQ(numberAtStart(QStringLiteral("x12")), 0);
}

TEST(BatchNames, TheRealExtensionIsKept)
{
    // The split is at the last dot, except where that dot begins the name, so ".profile" has no
    // extension. The folder keeps its final "/" and the extension its case, because joining the
    // parts must give back the same path.
    struct Case {
        const char* path;
        const char* folder;
        const char* title;
        const char* ext;
    } cases[] = {
        {"/d/a.b.txt", "/d/", "a.b", "txt"},
        {"/d/README", "/d/", "README", ""},
        {"/d/.profile", "/d/", ".profile", ""},
        {"x.TXT", "", "x", "TXT"},
    };
    for (const Case& c : cases) {
        const FileNameParts p = splitFileName(QString::fromUtf8(c.path));
        EXPECT_EQ(p.folder, QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(p.title, QString::fromUtf8(c.title)) << c.path;
        EXPECT_EQ(p.ext, QString::fromUtf8(c.ext)) << c.path;
        EXPECT_EQ(joinFileName(p.folder, p.title, p.ext), QString::fromUtf8(c.path)) << c.path;
    }
}

TEST(BatchNames, DigitRunsArePaddedToTheirWidth)
{
    // The run is read as a number and written anew, so the width is a minimum: "007" at width 2
    // becomes "07", while "12345" at width 4 stays. A title without digits comes back unchanged; a
    // number above 2147483647 is refused.
    struct Case {
        const char* title;
        int width;
        bool first;
        const char* result;
    } cases[] = {
        {"第1卷3", 4, false, "第1卷0003"}, {"第1卷3", 4, true, "第0001卷3"}, {"卷5", 4, true, "卷0005"},
        {"序", 4, false, "序"},            {"a12345", 4, false, "a12345"},  {"卷007", 2, false, "卷07"},
        {"a99999999999", 2, false, "<none>"},
        // The edge of 32 bits, leading zeros beyond it, a zero run at no width.
        {"a2147483647", 2, false, "a2147483647"}, {"a2147483648", 2, false, "<none>"},
        {"b00000000000007x", 2, false, "b07x"},   {"c000", 0, false, "c0"},
    };
    for (const Case& c : cases) {
        const QString t = QString::fromUtf8(c.title);
        EXPECT_EQ(opt(c.first ? padFirstDigitRun(t, c.width) : padLastDigitRun(t, c.width)),
                  QString::fromUtf8(c.result))
            << c.title;
    }
}

TEST(BatchNames, ChineseNumeralsBetweenTheMarksBecomePaddedDigits)
{
    // The padding goes to the last digit run of the converted name, which need not be the numeral
    // between the marks: 第三章 3人 becomes 第3章 003人. A leading 十 counts as 10, so 十二 is 12, while
    // 二○○八 has no units and is read digit by digit. Marks in the wrong order, as in 章节第三, give no
    // result.
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        int width;
        const char* result;
    } cases[] = {
        {"第十二章", "第", "章", 3, "第012章"},
        {"第一百零五章 终", "第", "章", 3, "第105章 终"},
        {"第十章", "第", "章", 3, "第010章"},
        {"第12章", "第", "章", 3, "第012章"},
        {"序章", "第", "章", 3, "<none>"},
        {"第三章 3人", "第", "章", 3, "第3章 003人"},
        {"卷十 第二章", "第", "章", 3, "卷十 第002章"},
        {"十二", "", "", 3, "012"},
        {"章节第三", "第", "章", 3, "<none>"},
        // Large units and the circle zero of years.
        {"第十万章", "第", "章", 3, "第100000章"},
        {"二○○八年", "", "年", 4, "2008年"},
        {"第二○○八期", "第", "期", 4, "第2008期"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opt(chineseNumberName(QString::fromUtf8(c.name), QString::fromUtf8(c.before),
                                        QString::fromUtf8(c.after), c.width)),
                  QString::fromUtf8(c.result))
            << c.name;
}

TEST(BatchNames, CutsAtTheFirstMark)
{
    // Mode 1 keeps the part after the first mark, mode 2 the part before it; `withMark` tells
    // whether the mark goes too. A rest of one character is refused: "a_b_c" in mode 2 would leave
    // "a".
    struct Case {
        const char* title;
        int mode;
        bool withMark;
        const char* result;
    } cases[] = {
        {"第1卷_总序", 1, true, "总序"}, {"第1卷_总序", 1, false, "_总序"}, {"第1卷_总序", 2, true, "第1卷"},
        {"第1卷_总序", 2, false, "第1卷_"}, {"a_b_c", 1, true, "b_c"},      {"a_b_c", 2, true, "<none>"},
        {"x_", 2, true, "<none>"},          {"x_y", 1, true, "<none>"},     {"nomark", 1, true, "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opt(cutAtMark(QString::fromUtf8(c.title), QStringLiteral("_"), c.mode, c.withMark)),
                  QString::fromUtf8(c.result))
            << c.title << " " << c.mode;
    EXPECT_EQ(replaceInName(QStringLiteral("index"), QStringLiteral("Index"), QStringLiteral("x")),
              QStringLiteral("index"));
    EXPECT_EQ(stripTrailingDigits(QStringLiteral("Abc12")), QStringLiteral("Abc"));
    EXPECT_EQ(stripTrailingDigits(QStringLiteral("2011")), QString());
}

TEST(BatchNames, TitlesFromContentBecomeSafeFileNames)
{
    // Separators become "_", control characters vanish and leading dots are stripped:
    // "../../etc/passwd" turns into ".._.._etc_passwd" and then "_.._etc_passwd". A title with
    // nothing left, such as "..", is refused.
    struct Case {
        const char* title;
        const char* result;
    } cases[] = {
        {"第一章/序言", "第一章_序言"}, {"..", "<none>"},          {".", "<none>"},
        {"", "<none>"},                 {"  a\r\nb\t ", "ab"},    {"../../etc/passwd", "_.._etc_passwd"}, {".hidden", "hidden"},
        {"ok", "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opt(safeFileTitle(QString::fromUtf8(c.title), QStringLiteral("txt"))), QString::fromUtf8(c.result))
            << c.title;
    const QString longTitle(300, QChar(0x4e2d));  // 900 bytes in UTF-8
    const auto cut = safeFileTitle(longTitle, QStringLiteral("txt"));
    ASSERT_TRUE(cut.has_value());
    // The 4 bytes are for ".txt". The limit counts UTF-8 bytes, so at three bytes each at most 83
    // of the 300 characters fit.
    EXPECT_LE(cut->toUtf8().size() + 4, 255);
}

TEST(BatchNames, TitlesAreTakenFromLinesAndMarkers)
{
    const QString text = QStringLiteral("第一章\r\n\r\n　　开篇\r\n作者：张三\r\n正文");
    EXPECT_EQ(titleFromLines(text, 2, false, 60), QStringLiteral("　　开篇"));
    // With `true` the lines up to the third are joined by a blank, and two are enough; with
    // `false` the third itself is wanted, and its absence gives an empty title.
    EXPECT_EQ(titleFromLines(QStringLiteral("a\r\nb"), 3, true, 60), QStringLiteral("a b"));
    EXPECT_EQ(titleFromLines(QStringLiteral("a\r\nb"), 3, false, 60), QString());
    EXPECT_EQ(titleAtMark(text, QStringLiteral("作者："), true, 60), QStringLiteral("张三"));
    const QString hundred(100, QLatin1Char('x'));
    EXPECT_EQ(titleFromLines(hundred, 1, false, 60).size(), 60);
    // A limit of 0 means no limit.
    EXPECT_EQ(titleFromLines(hundred, 1, false, 0).size(), 100);
    EXPECT_EQ(titleAtMark(hundred, QStringLiteral("@"), false, 80).size(), 60);
}

// Only blanks are trimmed from a marked title, as the classic run time trims: a tab stays.
TEST(BatchNames, AMarkedTitleLosesOnlyItsBlanks)
{
    EXPECT_EQ(titleAtMark(QStringLiteral("作者：  张三\t \r\n"), QStringLiteral("作者："), true, 60),
              QStringLiteral("张三\t"));
}

TEST(BatchNames, RunningNumbersGoOnAndOffOnce)
{
    QStringList rows;
    for (int i = 0; i < 12; ++i)
        rows << QStringLiteral("t%1").arg(i);
    rows[2] = QStringLiteral("序言");
    // `state` remembers between calls that numbers were added, so it has to stay with its rows. An
    // empty answer means success. The width follows the row count: 12 rows give "03", nine rows
    // give "9".
    QString state;
    EXPECT_TRUE(applySequenceMark(rows, state, 0).isEmpty());
    EXPECT_EQ(rows[2], QStringLiteral("03_序言"));
    EXPECT_EQ(applySequenceMark(rows, state, 1), QStringLiteral("顺序串已经存在。"));
    EXPECT_TRUE(applySequenceMark(rows, state, 2).isEmpty());
    EXPECT_EQ(rows[2], QStringLiteral("序言"));
    EXPECT_EQ(applySequenceMark(rows, state, 2), QStringLiteral("目前无添加顺序。"));
    QStringList nine(9, QStringLiteral("x"));
    QString s2;
    applySequenceMark(nine, s2, 1);
    EXPECT_EQ(nine[8], QStringLiteral("x_9"));
}

TEST(BatchNames, LibraryBlankLineRule)
{
    // The two lengths pin the threshold: a line of 14 blanks is dropped, one of 15 stays. The last
    // line also gains the CR LF it lacked.
    const QString fifteen(15, QLatin1Char(' '));
    const QString fourteen(14, QLatin1Char(' '));
    EXPECT_EQ(dropBlankLinesLibraryRule(QStringLiteral("a\r\n") + fourteen + QStringLiteral("\r\nb")),
              QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(dropBlankLinesLibraryRule(QStringLiteral("a\r\n") + fifteen + QStringLiteral("\r\nb")),
              QStringLiteral("a\r\n") + fifteen + QStringLiteral("\r\nb\r\n"));
}
