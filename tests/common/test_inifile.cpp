/*
 * Exercises the ini store through its public calls and, where the layout matters, through the raw
 * text on disk. IniTest binds an object to a path in a new folder; tests write through it, then
 * read back through it, through a second object on the same path, or through raw(). The section
 * and key chosen with setSection and setKey are state held in the object, and the enumerate,
 * delete, font and window calls work on them, so they must be set first. IniNumbers needs no file,
 * since the conversions are static.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "TestSupport.h"
#include "common/cInifile.h"

namespace {

class IniTest : public ::testing::Test {
protected:
    // The name is appended directly, so the folder text must end in a separator. No file is
    // created here: FormPositions relies on it being absent until a first write.
    void SetUp() override
    {
        file = coffrel::test::freshDir(QStringLiteral("ini")) + QStringLiteral("Coffrel.ini");
        ini.setPath(file);
    }
    QString raw() const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QString file;
    cInifile ini;
};

TEST_F(IniTest, RoundTripsChineseNamesAndLongValuesWithoutCaseRegard)
{
    struct Case {
        QString section, key, value;
    };
    const QString longValue = QString(300, QLatin1Char('x'));
    const Case cases[] = {
        {QStringLiteral("系统设置"), QStringLiteral("定义文本类型"), QStringLiteral("txt;ini;log")},
        {QStringLiteral("历史保密库表"), QStringLiteral("1"), QStringLiteral("/home/u/书库/私密.cfk")},
        {QStringLiteral("Long"), QStringLiteral("path"), longValue},
        {QStringLiteral("Blanks"), QStringLiteral("key "), QStringLiteral("  padded  ")},
        {QStringLiteral("Blanks"), QStringLiteral("key"), QStringLiteral("plain")},
        {QStringLiteral("Quote"), QStringLiteral("q"), QStringLiteral("\"quoted\"")},
        {QStringLiteral("Empty"), QStringLiteral("e"), QString()},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(ini.write(c.section, c.key, c.value)) << c.section.toStdString();
    // A second object on the same path has to take the values from the file. All writes come
    // before the first read, so an entry damaged by a later write would show.
    cInifile other(file);
    for (const Case& c : cases) {
        // For the Empty case DEF must not appear: a key that is there with no value differs from a
        // missing key, and a null QString compares equal to an empty one.
        EXPECT_EQ(other.read(c.section, c.key, QStringLiteral("DEF")), c.value) << c.key.toStdString();
        EXPECT_EQ(other.read(c.section.toUpper(), c.key.toUpper(), QStringLiteral("DEF")), c.value);
    }
    EXPECT_EQ(other.read(QStringLiteral("系统设置"), QStringLiteral("missing"), QStringLiteral("DEF")),
              QStringLiteral("DEF"));
    EXPECT_EQ(other.read(QStringLiteral("nosection"), QStringLiteral("k"), QStringLiteral("DEF")),
              QStringLiteral("DEF"));
    EXPECT_TRUE(raw().contains(QStringLiteral("[系统设置]")));  // UTF-8 on disk
}

TEST_F(IniTest, NulIsRemovedAndOverwriteKeepsOneKey)
{
    ini.write(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    EXPECT_EQ(ini.read(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("ab"));
    // The names differ from the first write only in case, so this has to replace that entry.
    // Counting equals signs counts entries, as no name or value here holds one.
    ini.write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("c"));
    EXPECT_EQ(raw().count(QStringLiteral("=")), 1);
    EXPECT_EQ(ini.read(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("c"));
}

TEST_F(IniTest, KeysWithBlanksAreWrittenOnceAndHandEditedLinesAreRead)
{
    // Both keys are written three times, with 0, 1 and 2. If a write did not find its earlier line
    // because of the blank, the count would grow past 2.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ini.write(QStringLiteral("s"), QStringLiteral(" lead"), QString::number(i)));
        ASSERT_TRUE(ini.write(QStringLiteral("s"), QStringLiteral("trail "), QString::number(i)));
    }
    EXPECT_EQ(raw().count(QStringLiteral("=")), 2);
    EXPECT_EQ(ini.read(QStringLiteral("s"), QStringLiteral(" lead")), QStringLiteral("2"));
    EXPECT_EQ(ini.read(QStringLiteral("s"), QStringLiteral("trail ")), QStringLiteral("2"));

    // Replaces the whole file behind the object's back; the same object must then give the new
    // content. The bytes are the UTF-8 form of the section name read below, and the blanks around
    // key and value must not count.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[\xe7\xaa\x97\xe5\x8f\xa3]\n  Width = 1234 \n");
    f.close();
    EXPECT_EQ(ini.read(QStringLiteral("窗口"), QStringLiteral("width")), QStringLiteral("1234"));
}

TEST_F(IniTest, EnumeratesAndDeletes)
{
    ini.write(QStringLiteral("a"), QStringLiteral("k1"), QStringLiteral("1"));
    ini.write(QStringLiteral("a"), QStringLiteral("k2"), QStringLiteral("2"));
    ini.write(QStringLiteral("b"), QStringLiteral("k3"), QStringLiteral("3"));
    QStringList keys;
    qint32 n = -1;
    ini.setSection(QStringLiteral("a"));
    ini.EnumerateCurrentSection(keys, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
    ini.EnumerateAllSections(keys, n);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ini.setKey(QStringLiteral("k1"));
    ini.DeleteKey();
    EXPECT_TRUE(ini.Success());
    ini.EnumerateCurrentSection(keys, n);
    EXPECT_EQ(keys, QStringList{QStringLiteral("k2")});
    ini.DeleteSection();
    ini.EnumerateAllSections(keys, n);
    EXPECT_EQ(keys, QStringList{QStringLiteral("b")});
    EXPECT_EQ(ini.read(QStringLiteral("b"), QStringLiteral("k3")), QStringLiteral("3"));
}

// A name with a line break would make lines of its own (a section of an attacker's choosing): it is refused
// and the file stays as it was.
TEST_F(IniTest, NamesThatWouldMakeLinesOfTheirOwnAreRefused)
{
    ASSERT_TRUE(ini.write(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
    const QString before = raw();
    const QStringList sections{QStringLiteral("a\n[系统设置]"), QStringLiteral("a\r\nb"), QStringLiteral("a\rb")};
    for (const QString& s : sections) {
        EXPECT_FALSE(ini.write(s, QStringLiteral("k"), QStringLiteral("v")));
    }
    // Besides line breaks, an equals sign would move the point where key and value part, and a
    // leading bracket or semicolon would turn the line into a section header or a comment.
    const QStringList keys{QStringLiteral("k\n[系统设置]\n内容编码常数"), QStringLiteral("k=v"), QStringLiteral("[x"),
                           QStringLiteral(";c"), QStringLiteral("k\rk")};
    for (const QString& k : keys) {
        EXPECT_FALSE(ini.write(QStringLiteral("s"), k, QStringLiteral("v")));
    }
    EXPECT_EQ(raw(), before);
    EXPECT_EQ(ini.read(QStringLiteral("系统设置"), QStringLiteral("内容编码常数"), QStringLiteral("none")),
              QStringLiteral("none"));
    // Line breaks in values are flattened as before.
    EXPECT_TRUE(ini.write(QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("a\n[x]")));
    EXPECT_EQ(ini.read(QStringLiteral("x"), QStringLiteral("k2"), QStringLiteral("none")), QStringLiteral("none"));
}

TEST(IniNumbers, ConversionsFallBackToDefault)
{
    struct Case {
        const char* text;
        qint32 lng;
        float sng;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The eleven-digit number does
    // not fit qint32, so the integer falls back to 99 while the float keeps it.
    const Case cases[] = {
        {"12", 12, 12.f},    {" -7 ", -7, -7.f}, {"2.5", 2, 2.5f},   {"3.5", 4, 3.5f},
        {"abc", 99, 99.f},   {"", 99, 99.f},     {"FAIL", 99, 99.f}, {"99999999999", 99, 99999999999.f},
        {"1e2", 100, 100.f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cInifile::CLngDefault(QString::fromLatin1(c.text), 99), c.lng) << c.text;
        EXPECT_FLOAT_EQ(cInifile::CSngDefault(QString::fromLatin1(c.text), 99.f), c.sng) << c.text;
    }
}

TEST_F(IniTest, FontRoundTrip)
{
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    f.setBold(true);
    f.setItalic(true);
    ini.setSection(QStringLiteral("字体"));
    // SaveFont stores several entries, yet the key chosen here must still be the current one
    // afterwards.
    ini.setKey(QStringLiteral("keep"));
    ini.SaveFont(f);
    EXPECT_TRUE(ini.Success());
    EXPECT_EQ(ini.Key(), QStringLiteral("keep"));
    EXPECT_EQ(ini.read(QStringLiteral("字体"), QStringLiteral("size")), QStringLiteral("10.5"));
    QFont g;
    ini.setSection(QStringLiteral("字体"));
    ini.loadFont(g);
    EXPECT_EQ(g.family(), QStringLiteral("微软雅黑"));
    EXPECT_DOUBLE_EQ(g.pointSizeF(), 10.5);
    EXPECT_TRUE(g.bold());
    EXPECT_TRUE(g.italic());
    EXPECT_FALSE(g.underline());
}

TEST_F(IniTest, FormPositions)
{
    ini.setSection(QStringLiteral("窗口"));
    FormPosition minimized;
    minimized.minimized = true;
    ini.SaveFormPosition(minimized);
    EXPECT_FALSE(QFile::exists(file));
    FormPosition maxed;
    maxed.maximized = true;
    // For a maximized window the flag is kept but no Left is written; the minimized one above was
    // not stored at all.
    ini.SaveFormPosition(maxed);
    EXPECT_EQ(ini.read(QStringLiteral("窗口"), QStringLiteral("Maximised")), QStringLiteral("1"));
    EXPECT_EQ(ini.read(QStringLiteral("窗口"), QStringLiteral("Left"), QStringLiteral("none")), QStringLiteral("none"));

    const ScreenTwips scr{19200, 14400, 15, 15};  // 1280 x 960 pixels
    // Nothing is stored in this section, so the form keeps its width of 6000 and goes to 60, 60.
    ini.setSection(QStringLiteral("空"));
    FormPosition cur{false, false, 0, 0, 6000, 4000};
    FormPlacement p = ini.LoadFormPosition(cur, scr, 3000, 3000);
    EXPECT_TRUE(p.move);
    EXPECT_EQ(p.left, 60);
    EXPECT_EQ(p.top, 60);
    EXPECT_EQ(p.width, 6000);
    EXPECT_FALSE(p.maximize);

    ini.write(QStringLiteral("宽"), QStringLiteral("Width"), QStringLiteral("100"));
    ini.setSection(QStringLiteral("宽"));
    p = ini.LoadFormPosition(cur, scr, 3000, 3000);
    EXPECT_EQ(p.width, 3000);

    // 40000 is wider than the 19200 of the screen, so the form starts at 60 and gets 19200 - 120 =
    // 19080, leaving 60 on both sides.
    ini.write(QStringLiteral("大"), QStringLiteral("Width"), QStringLiteral("40000"));
    ini.write(QStringLiteral("大"), QStringLiteral("Maximised"), QStringLiteral("1"));
    ini.setSection(QStringLiteral("大"));
    p = ini.LoadFormPosition(cur, scr, 3000, 3000);
    EXPECT_EQ(p.left, 60);
    EXPECT_EQ(p.width, 19200 - 120);
    EXPECT_TRUE(p.maximize);
    // A minimum width of 20000 cannot fit on the screen: no move is given, but the stored
    // maximized flag still comes through.
    p = ini.LoadFormPosition(cur, scr, 20000, 3000);
    EXPECT_FALSE(p.move);
    EXPECT_TRUE(p.maximize);
}

}  // namespace
