// The dictionary: the file the dictionary tool writes, and every lookup the readers make of it.
#include <gtest/gtest.h>

#include <QFile>

#include "TestSupport.h"
#include "app/AppValues.h"
#include "common/AppGlobals.h"
#include "viewers/DictionaryBuilder.h"
#include "viewers/DictionaryLookup.h"

namespace {
QString data(const char* name)
{
    return coffrel::test::dataDir() + QStringLiteral("dict/") + QString::fromUtf8(name);
}

class Dictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = coffrel::test::freshDir(QStringLiteral("dict"));
        coffrel::dictionary::BuildInput in;
        in.unihanFiles << data("Unihan_sample.txt");
        in.radicalsFile = data("radicals_sample.txt");
        in.wordFiles << data("words_sample.u8");
        const auto r = coffrel::dictionary::buildDictionary(in, dir + Mod解释::dictionaryFileName);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.characters, 5);
        EXPECT_EQ(r.idioms, 2);
        Mod解释::openDictionary(dir);
        ASSERT_TRUE(Mod解释::isDictionaryOpen());
        annotationMode = 2;
    }
    void TearDown() override { Mod解释::closeDictionary(); }
};
}  // namespace

TEST_F(Dictionary, LookupsByTheShapeOfTheWord)
{
    struct Case {
        const char* word;
        const char* answer;
    } cases[] = {
        {"apple", "苹果(píng guǒ)；苹(píng)"},  // English: the words and characters that name it
        {"apples", "苹果(píng guǒ)；苹(píng)"},  // "s" dropped
        {"walked", "走(zǒu)"},           // "ed" dropped
        {"going", "去(qù)"},              // "ing" dropped
        {"boxes", "无解释！"},            // one retry only: "boxe"
        {"blessed", "祝福(zhù fú)"},      // "ed" is tried first
        {"xyzzy", "无解释！"},
        {"123", "无解释！"},              // digits count as English
        {"中文", "Zhōng wén，Chinese language"},
        {"一心一意", "(yī xīn yī yì)heart and soul; wholeheartedly"},
        {"中华民国", "Zhōng huá Mín guó，Republic of China"},  // four characters, found in the words
        {"胸有", "无解释！"},
        {"中", "zhōng,zhòng:丨:4:central; center, middle; in the midst of"},
        {"苹", "píng:蘋:apple"},         // absent fields are left out
        {"猫", ""},                       // a character not found: no text at all
        {"  中文  ", "Zhōng wén，Chinese language"},
        {"", ""},
        {"中华人民共和国中华人民共和国中华", ""},  // 16 characters: 32 bytes
    };
    for (const Case& c : cases) {
        const QString w = QString::fromUtf8(c.word);
        EXPECT_EQ(Mod解释::explainWord(w), QString::fromUtf8(c.answer)) << c.word;
    }
    // 15 characters are still looked up.
    EXPECT_EQ(Mod解释::explainWord(QStringLiteral("中华人民共和国中华人民共和国中")), QStringLiteral("无解释！"));
    // The simple mode gives a character's reading alone.
    annotationMode = 1;
    EXPECT_EQ(Mod解释::explainWord(QStringLiteral("中")), QStringLiteral("zhōng,zhòng"));
}

TEST_F(Dictionary, WordAtCaretAndBreaks)
{
    const QString t = QStringLiteral("中文abc，x 1");
    struct Case {
        int caret;
        const char* word;
    } cases[] = {{0, "中"}, {3, "中文abc"}, {2, "中文abc"}, {6, "x"}, {7, ""}, {8, ""}, {9, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Mod解释::wordAtCaret(t, c.caret), QString::fromUtf8(c.word)) << c.caret;
    EXPECT_TRUE(Mod解释::isWordBreak(QChar(u'，')));
    EXPECT_FALSE(Mod解释::isWordBreak(QChar(u'Ａ')));
    EXPECT_TRUE(Mod解释::isWordBreak(QChar(u'[')));
}

TEST_F(Dictionary, ClosedOrMissingDictionaryAnswersNothing)
{
    Mod解释::closeDictionary();
    EXPECT_EQ(Mod解释::explainWord(QStringLiteral("apple")), QString());
    Mod解释::openDictionary(coffrel::test::freshDir(QStringLiteral("nodict")));
    EXPECT_FALSE(Mod解释::isDictionaryOpen());
    EXPECT_FALSE(Mod解释::dictionaryMissingText().isEmpty());
}

TEST(DictionaryFrame, PlacedBesideThePointAndKeptInTheWindow)
{
    const QSize f(200, 100);
    struct Case {
        QPoint mouse;
        int parentWidth;
        QPoint expect;
    } cases[] = {
        {{300, 300}, 800, {200, 180}},  // above the point, centred
        {{300, 10}, 800, {200, 40}},    // too near the top: below it
        {{790, 300}, 800, {590, 180}},  // near the right edge: 10 pixels stay free
        {{100, 300}, 150, {10, 180}},   // wider than the window
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mod解释::framePosition(c.mouse, QPoint(0, 0), f, c.parentWidth), c.expect);
}

TEST(DictionaryTool, TonesAreMarked)
{
    EXPECT_EQ(coffrel::dictionary::markTones(QStringLiteral("zhong1 wen2")), QStringLiteral("zhōng wén"));
    EXPECT_EQ(coffrel::dictionary::markTones(QStringLiteral("lu:4 gou3 he2 zi5")), QStringLiteral("lǜ gǒu hé zi"));
}
