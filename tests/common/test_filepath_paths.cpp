/*
 * Checks how clsFilePath takes path strings apart, lists and measures folders, picks files at
 * random and renames them to numbered names. The splitting tests are tables of pure string work
 * and need no files. The others build a small tree first and compare counts and lists worked out
 * from it by hand. In the lists handed back, slot 0 is empty and the entries start at 1, so the
 * returned count is one less than the size.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestClock.h"
#include "TestSupport.h"
#include "common/ClsGSType.h"
#include "common/clsFilePath.h"

namespace {

// The default content is one byte, which the size totals below rely on. A failed ASSERT ends this
// helper only, not the calling test.
void touch(const QString& path, const QByteArray& data = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

TEST(FilePathSplit, PathPartsTable)
{
    clsFilePath fp;
    struct Case {
        const char* in;
        const char* justPath;
        const char* name;
        const char* noExt;
        const char* ext;
        const char* folder;
    };
    // Only "/" separates folders. justPath halves a double slash in a single pass, so "/x///y"
    // still keeps two, and it drops a slash at the end. The extension counts only after the last
    // slash, so "/a.b/readme" has none, and it is returned in lower case.
    const Case cases[] = {
        {"C:/a//b/", "C:/a/b", "b/", "C:/a//b/", "", "C:/a//b/"},
        {"\\\\server\\share", "\\\\server\\share", "\\\\server\\share", "\\\\server\\share", "", ""},  // one name
        {"/", "", "/", "/", "", "/"},
        {"/x///y", "/x//y", "y", "/x///y", "", "/x///"},
        {"x/y.txt", "x/y.txt", "y.txt", "x/y", "txt", "x/"},
        {"/a.b/readme", "/a.b/readme", "readme", "/a.b/readme", "", "/a.b/"},
        {"readme", "readme", "readme", "readme", "", ""},
        {".txt", ".txt", ".txt", "", "", ""},
        {"file.", "file.", "file.", "file", "", ""},
        {"/p/photo.JPG", "/p/photo.JPG", "photo.JPG", "/p/photo", "jpg", "/p/"},
        {"/d/档案.备份.TXT", "/d/档案.备份.TXT", "档案.备份.TXT", "/d/档案.备份", "txt", "/d/"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fp.justPath(in), QString::fromUtf8(c.justPath));
        EXPECT_EQ(fp.GetFileName(in), QString::fromUtf8(c.name));
        EXPECT_EQ(fp.GetFileNameNoEXT(in), QString::fromUtf8(c.noExt));
        EXPECT_EQ(fp.getFileExtName(in), QString::fromUtf8(c.ext));
        EXPECT_EQ(fp.getFilePathName(in), QString::fromUtf8(c.folder));
    }
    // The flag leaves off the slash at the end; a bare file name has no folder and gives an empty
    // string.
    EXPECT_EQ(fp.getFilePathName(QStringLiteral("/a/b.txt"), true), QStringLiteral("/a"));
    EXPECT_EQ(fp.getFilePathName(QStringLiteral("readme.txt"), true), QString());
}

TEST(FilePathSplit, FileTitlesTable)
{
    clsFilePath fp;
    struct Case {
        const char* in;
        bool killnum;
        const char* title;
    };
    // Dots inside the title become underscores. With killnum, leading digits go together with the
    // mark after them: "12.5 abc.txt" loses "12." and leaves "5 abc", while "a_b" stays because it
    // does not start with a digit. In "/a.b/c" the only dot belongs to the folder, and the title
    // is empty.
    const Case cases[] = {
        {"/docs/report.final.txt", false, "report_final"},
        {"/docs/archive.backup", false, "archive_backup"},
        {"12.5 abc.txt", false, "12_5 abc"},
        {"12.5 abc.txt", true, "5 abc"},
        {"/d/01_Preface.txt", true, "Preface"},
        {"/d/a_b.txt", true, "a_b"},
        {"/d/01_.txt", true, ""},
        {"/a.b/c", false, ""},
        {"  /d/  padded.txt  ", false, "padded"},
        {"C:\\书\\第01章.txt", false, "C:\\书\\第01章"},  // one name: "\\" is a character of it
    };
    for (const Case& c : cases)
        EXPECT_EQ(fp.getFileTitleName(QString::fromUtf8(c.in), c.killnum), QString::fromUtf8(c.title)) << c.in;
}

class FilePathListing : public ::testing::Test {
protected:
    // Seven one-byte files lie at the top. The folder "sub.txt" is named like a text file, so code
    // that goes by the name alone would count it as one. Its two files hold 5 and 3 bytes.
    void SetUp() override
    {
        dir = coffrel::test::freshDir(QStringLiteral("listing"));
        for (const char* n : {"b.txt", "A.TXT", "c.jpg", ".hidden", "n1.png", "n22.png", "noext"})
            touch(dir + QString::fromLatin1(n));
        QDir().mkpath(dir + QStringLiteral("sub.txt/deeper"));
        touch(dir + QStringLiteral("sub.txt/inner.txt"), "12345");
        touch(dir + QStringLiteral("sub.txt/deeper/x.bin"), "123");
    }
    QString dir;
    clsFilePath fp;
};

TEST_F(FilePathListing, ListsFilesByExtensionPatternAndKind)
{
    QStringList names{QStringLiteral("untouched")};
    // The extension matches in either case, so A.TXT and b.txt count, but the folder sub.txt does
    // not.
    EXPECT_EQ(fp.getAllFnameInPath(dir, QStringLiteral("txt"), names, false), 2);
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("A.TXT"), QStringLiteral("b.txt")}));
    EXPECT_EQ(fp.getAllFnameInPath(dir, QString(), names, true), 6);  // no dot-files, no folders
    EXPECT_EQ(names[1], dir + QStringLiteral("A.TXT"));

    // When nothing is found, the caller's list is left alone and not emptied.
    names = QStringList{QStringLiteral("kept")};
    EXPECT_EQ(fp.getAllFnameInPath(dir, QStringLiteral("doc"), names, false), 0);
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(fp.getAllFnameInPath(dir + QStringLiteral("missing"), QString(), names, false), 0);

    EXPECT_EQ(fp.AllFiles(dir, names, false), 7);  // dot-files included here
    // "#" stands for one digit and "*" for any rest, so "n#*.png" takes both n1.png and n22.png,
    // while "n##.png" needs two digits.
    EXPECT_EQ(fp.AllFilesLike(dir, names, QStringLiteral("n#*.png"), false), 2);
    EXPECT_EQ(fp.AllFilesLike(dir, names, QStringLiteral("n##.png"), false), 1);
    EXPECT_EQ(names[1], QStringLiteral("n22.png"));
    // Shuts out only b.txt and c.jpg. A.TXT passes because the range a-c is lower case, and
    // .hidden, n1.png, n22.png and noext make up the five.
    EXPECT_EQ(fp.AllFilesLike(dir, names, QStringLiteral("[!a-c]*"), false), 5);
    EXPECT_EQ(fp.AllFilesLike(dir, names, QStringLiteral("?.txt"), false), 1);  // case-sensitive

    // The global classifier decides the kinds: here jpg and png are pictures (kind 2), nothing else has one.
    std::array<QString, coffrel::fileKindCount + 1> lists;
    lists[2] = QStringLiteral("jpg;png");
    ClsGSType kinds(lists);
    coffrel::setGsType(&kinds);
    EXPECT_EQ(fp.AllFilesByGS(dir, names, 2, false), 3);
    EXPECT_EQ(fp.rndFilesByGS(dir, names, 2, 2, true), 2);
    EXPECT_EQ(names, (QStringList{QString(), dir + QStringLiteral("c.jpg"), dir + QStringLiteral("n1.png")}));
    // The global classifier was set by address to a local object, so it has to be cleared before
    // that object goes out of scope.
    coffrel::setGsType(nullptr);

    // Only direct subfolders are listed; "deeper" is one level further down and stays out.
    EXPECT_EQ(fp.getAllPathInPath(dir, names, false), 1);
    EXPECT_EQ(names[1], QStringLiteral("sub.txt"));
}

TEST_F(FilePathListing, CountsSizesAttributesAndExistence)
{
    // The first two counts cover the top level alone, the next two the whole tree: 7 files become
    // 9 and 1 folder becomes 2.
    EXPECT_EQ(fp.subFilecount(dir), 7);
    EXPECT_EQ(fp.subPathCount(dir), 1);
    EXPECT_EQ(fp.pathTotalsubFiles(dir), 9);
    EXPECT_EQ(fp.pathTotalsubPaths(dir), 2);
    EXPECT_DOUBLE_EQ(fp.pathTotalSize(dir), 7 + 5 + 3);
    EXPECT_FALSE(fp.pathIsNull(dir));
    // A folder that does not exist counts as empty, just like one that exists with nothing in it.
    EXPECT_TRUE(fp.pathIsNull(dir + QStringLiteral("sub.txt/none")));
    QDir().mkpath(dir + QStringLiteral("empty"));
    EXPECT_TRUE(fp.pathIsNull(dir + QStringLiteral("empty")));

    EXPECT_FALSE(fp.fileExist(QString()));
    EXPECT_FALSE(fp.pathExist(QString()));
    EXPECT_TRUE(fp.fileOrPathExist(dir + QStringLiteral("sub.txt")));
    EXPECT_FALSE(fp.fileExist(dir + QStringLiteral("sub.txt")));
    EXPECT_EQ(fp.FileSize(dir + QStringLiteral("sub.txt/inner.txt")), 5);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(fp.FileSize(dir + QStringLiteral("gone")), -1);

    const QString ro = dir + QStringLiteral("ro.txt");
    touch(ro);
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    // The value is a sum of bits: the plain files here give 0x20, a missing write permission adds
    // 0x01 and a leading dot adds 0x02. A folder gives 0x10, even with a slash at the end.
    EXPECT_EQ(fp.getFileAttr(ro), 0x20 | 0x01);
    EXPECT_EQ(fp.getFileAttr(dir + QStringLiteral("b.txt")), 0x20);
    EXPECT_EQ(fp.getFileAttr(dir + QStringLiteral(".hidden")), 0x20 | 0x02);
    EXPECT_EQ(fp.getFileAttr(dir + QStringLiteral("sub.txt/")), 0x10);
    EXPECT_EQ(fp.getFileAttr(dir + QStringLiteral("gone")), -1);
}

TEST_F(FilePathListing, RandomPickUsesTheInjectedGenerator)
{
    {
        // The draw is scaled to the seven files in name order: 0.0 picks the first, and 0.999 of 7
        // is 6.99, which cuts down to index 6, the last. Dot-files take part.
        coffrel::test::SequenceRandom rnd({0.0, 0.999});
        EXPECT_EQ(fp.rndFileInPath(dir), dir + QStringLiteral(".hidden"));
        EXPECT_EQ(fp.rndFileInPath(dir), dir + QStringLiteral("noext"));
    }
    EXPECT_EQ(fp.rndFileInPath(dir + QStringLiteral("empty-or-missing")), QString());
}

TEST(FilePathNumbered, RenamesToNumberedNamesWithoutLosingAFile)
{
    clsFilePath fp;
    const QString dir = coffrel::test::freshDir(QStringLiteral("numbered"));
    touch(dir + QStringLiteral("a.TXT"), "a");
    touch(dir + QStringLiteral("b.txt"), "b");
    touch(dir + QStringLiteral("tmpqzt_002.txt"), "old2");  // already holds a name the walk hands out
    const QString renamed = fp.newFileName(dir + QStringLiteral("a.TXT"), 5);
    EXPECT_EQ(renamed, dir + QStringLiteral("tmpqzt_005.txt"));
    // The first a.TXT is now tmpqzt_005.txt, so a second one brings the folder to four files, two
    // of them holding "a".
    touch(dir + QStringLiteral("a.TXT"), "a");

    QStringList names;
    // One file already sits on a target name, tmpqzt_002.txt, and renaming another onto it would
    // destroy its content. The result must be four files numbered without a gap.
    EXPECT_EQ(fp.renameAllFiles(dir, names, false), 4);
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("tmpqzt_001.txt"), QStringLiteral("tmpqzt_002.txt"),
                                  QStringLiteral("tmpqzt_003.txt"), QStringLiteral("tmpqzt_004.txt")}));
    QStringList contents;
    // Starts at 1 to pass over the empty slot; the names come without their folder, so it is put
    // in front.
    for (int i = 1; i <= 4; ++i) {
        QFile f(dir + names[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        contents << QString::fromLatin1(f.readAll());
    }
    // Which file got which number does not matter here, so the contents are compared sorted: each
    // must have survived exactly once.
    contents.sort();
    EXPECT_EQ(contents,
              (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("old2")}));
    // No file may be left under an old or temporary name beside the four numbered ones.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

}  // namespace
