/*
 * Checks how a file extension becomes a kind number and how the semicolon-separated lists behind
 * that answer are copied, replaced and normalised. The lists are global state, and a ClsGSType
 * made without arguments takes them as they stand at that moment. So a test edits the lists or
 * loads settings first and builds the classifier it questions afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "common/ClsGSType.h"
#include "common/FileKindLists.h"
#include "common/cInifile.h"

namespace {

class FileKinds : public ::testing::Test {
protected:
    // Tests write into the shared lists, so they are put back on both sides of a test; a list cut
    // down to "jpg" would otherwise reach the next test's defaults.
    void SetUp() override { coffrel::resetFileKindLists(); }
    void TearDown() override { coffrel::resetFileKindLists(); }
};

TEST_F(FileKinds, DefaultListsFirstKindWins)
{
    const ClsGSType t;
    struct Case {
        QString gs;
        int kind;
    };
    // Case does not matter but a leading space does: "JPG" is kind 2, while " jpg" gets 0, the
    // answer for an unknown or empty extension.
    const Case cases[] = {{"mp3", 4},  {"wav", 4}, {"avi", 4}, {"rm", 6},  {"flv", 6}, {"JPG", 2},
                          {" jpg", 0}, {"", 0},    {"xyz", 0}, {"pcx", 2}, {"url", 9}, {"mht", 8}};
    for (const Case& c : cases)
        EXPECT_EQ(t.gsType(c.gs), c.kind) << c.gs.toStdString();
    EXPECT_TRUE(t.isWMPLiked("mp3"));
    EXPECT_FALSE(t.isRMLiked("mp3"));
    EXPECT_TRUE(t.isRMLiked("rm"));
    EXPECT_TRUE(t.isLinked("LNK"));
    EXPECT_TRUE(t.isBookGS("png", 2));
    EXPECT_FALSE(t.isBookGS("xyz", 0));
}

TEST_F(FileKinds, ListsAreSplitOnceWithEmptyPiecesAndDuplicatesSkipped)
{
    // One slot more than there are kinds, so the index is the kind number itself. "png" stands in
    // lists 2 and 5, and the lower number wins.
    std::array<QString, coffrel::fileKindCount + 1> lists;
    lists[2] = "jpg;;png;";
    lists[5] = "png;swf";
    ClsGSType t(lists);
    EXPECT_EQ(t.gsType("jpg"), 2);
    EXPECT_EQ(t.gsType("png"), 2);
    EXPECT_EQ(t.gsType("swf"), 5);
    EXPECT_EQ(t.gsType(""), 0);

    // Later changes to the global lists do not reach a classifier already made.
    const ClsGSType global;
    coffrel::fileKindLists()[1] = "abc";
    EXPECT_EQ(global.gsType("abc"), 0);
    EXPECT_EQ(ClsGSType().gsType("abc"), 1);
}

TEST_F(FileKinds, GsIsLikedByNumberOrByName)
{
    const ClsGSType t;
    EXPECT_TRUE(t.gsIsLiked("doc", "3"));
    EXPECT_TRUE(t.gsIsLiked(" DOC ", "doc"));
    EXPECT_FALSE(t.gsIsLiked("doc", "2"));
    EXPECT_FALSE(t.gsIsLiked("doc", ""));
    EXPECT_TRUE(t.gsIsLiked("", ""));
    // The text is read as a number without rounding a half up: "3.4" matches kind 3, but "2.5"
    // does not become 3.
    EXPECT_TRUE(t.gsIsLiked("doc", "2.5") == false && t.gsIsLiked("doc", "3.4"));
    EXPECT_FALSE(t.gsIsLiked("xyz", "0"));
}

TEST_F(FileKinds, FileTestsNeedAnExistingFile)
{
    const QString dir = coffrel::test::freshDir("kinds");
    for (const char* n : {"photo.JPG", "a.jpng", "notes.old/readme", "t.txt"}) {
        QString p = dir + n;
        if (p.contains("notes.old"))
            QDir().mkpath(dir + "notes.old");
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    coffrel::fileKindLists()[2] = "jpg";
    const ClsGSType t;
    EXPECT_TRUE(t.isPictureFile(dir + "photo.JPG"));
    EXPECT_TRUE(t.isPictureFile(dir + "a.jpng"));
    EXPECT_FALSE(t.isPictureFile(dir + "missing.jpg"));
    EXPECT_FALSE(t.isPictureFile(dir + "notes.old"));
    EXPECT_TRUE(t.isTextFile(dir + "t.txt"));
    EXPECT_FALSE(t.isTextFile(dir + "notes.old/readme"));
}

TEST_F(FileKinds, SettingsReplaceNonEmptyListsNormalised)
{
    // Masks, commas, blanks and upper case all reduce to lower-case pieces joined by single
    // semicolons.
    EXPECT_EQ(coffrel::normalizeTypeList("  *.JPG, *.Png  gif;;;webp "), "jpg;png;gif;webp");
    EXPECT_EQ(coffrel::normalizeTypeList(""), "");

    cInifile ini(coffrel::test::freshDir("kindini") + "Coffrel.ini");
    ini.write("系统设置", "定义图片类型", "*.WEBP, *.jpg");
    // An empty setting keeps the default: list 1 stays as it was while list 2 is replaced.
    ini.write("系统设置", "定义文本类型", "");
    coffrel::loadFileKindSettings(ini);
    EXPECT_EQ(coffrel::fileKindLists()[2], "webp;jpg");
    EXPECT_EQ(coffrel::fileKindLists()[1], coffrel::defaultFileKindList(1));
    EXPECT_EQ(coffrel::fileKindKeys()[6], "定义realPlayer类型");
    EXPECT_EQ(ClsGSType().gsType("webp"), 2);
}

}  // namespace
