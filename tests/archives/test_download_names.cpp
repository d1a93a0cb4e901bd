// The download window's names, texts and guarded folder emptying.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "archives/DownloadNames.h"
#include "common/AppGlobals.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {

// Leaves a one-byte file at the path, so that later checks find the name taken. The folder must be
// there already, since QFile makes none.
void touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

TEST(DownloadNames, AUrlGivesASafeFileName)
{
    // Pairs of a URL and the name expected for it. The query is cut before the last slash is
    // sought, or "b.jpg?size=large&x=/y" would give "y". Percent codes are decoded before the
    // split, so "..%2F..%2Fetc%2Fpasswd" ends as "passwd" and not as a path leading out of the
    // folder.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("http://h/a/b.jpg"), QStringLiteral("b.jpg")},
        {QStringLiteral("http://h/a/b.jpg?size=large&x=/y"), QStringLiteral("b.jpg")},
        {QStringLiteral("http://h/a/b.jpg#top"), QStringLiteral("b.jpg")},
        {QStringLiteral("http://h/a/"), QStringLiteral("index.html")},
        {QStringLiteral("http://h"), QStringLiteral("index.html")},
        {QStringLiteral("http://h/a/.."), QStringLiteral("index.html")},
        {QStringLiteral("http://h/a/%2E%2E"), QStringLiteral("index.html")},
        {QStringLiteral("http://h/a/..%2F..%2Fetc%2Fpasswd"), QStringLiteral("passwd")},
        {QStringLiteral("http://h/a/x%5C..%5Cy.png"), QStringLiteral("y.png")},
        {QStringLiteral("http://h/%E5%9B%BE%E7%89%87.png"), QStringLiteral("图片.png")},
        {QStringLiteral("http://h/a%0Ab.png"), QStringLiteral("a_b.png")},
        {QStringLiteral("c:\\pics\\b.jpg?x"), QStringLiteral("b.jpg")},
        // A name that would be hidden loses its leading dots; "*" is a character of a name.
        {QStringLiteral("http://h/.bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("http://h/a/..%2E.png"), QStringLiteral("png")},
        {QStringLiteral("http://h/a/...."), QStringLiteral("index.html")},
        {QStringLiteral("http://h/star*.txt"), QStringLiteral("star*.txt")},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(fileNameFromUrl(url), name) << url.toStdString();
    // 300 letters and ".jpg" make 304 bytes. The cut to 200 is taken from the stem, so the
    // extension survives, and it is measured in UTF-8 bytes because Linux file systems limit names
    // in bytes, not characters.
    const QString longName = fileNameFromUrl(QStringLiteral("http://h/") + QString(300, u'a') + QStringLiteral(".jpg"));
    EXPECT_LE(longName.toUtf8().size(), 200);
    EXPECT_TRUE(longName.endsWith(QLatin1String(".jpg")));
}

TEST(DownloadNames, ATakenNameGetsTheFirstFreeCounter)
{
    // Names are joined straight onto this path, which relies on freshDir ending it with a
    // separator.
    const QString dir = freshDir(QStringLiteral("unique"));
    EXPECT_EQ(uniqueFileName(dir + QStringLiteral("b.jpg")), dir + QStringLiteral("b.jpg"));
    touch(dir + QStringLiteral("b.jpg"));
    EXPECT_EQ(uniqueFileName(dir + QStringLiteral("b.jpg")), dir + QStringLiteral("b(0001).jpg"));
    touch(dir + QStringLiteral("b(0001).jpg"));
    EXPECT_EQ(uniqueFileName(dir + QStringLiteral("b.jpg")), dir + QStringLiteral("b(0002).jpg"));
    // A counter already in the name is replaced, not followed by a second one: "b(0001).jpg" is
    // taken, so the answer is "b(0002).jpg" and not "b(0001)(0001).jpg".
    EXPECT_EQ(uniqueFileName(dir + QStringLiteral("b(0001).jpg")), dir + QStringLiteral("b(0002).jpg"));
    touch(dir + QStringLiteral("report(final).PDF"));
    // Text in brackets at the end of the stem gives way to the counter even when it is no number,
    // and the extension of the new name comes out in lower case.
    EXPECT_EQ(uniqueFileName(dir + QStringLiteral("report(final).PDF")), dir + QStringLiteral("report(0001).pdf"));
    touch(dir + QStringLiteral("README"));
    EXPECT_EQ(uniqueFileName(dir + QStringLiteral("README")), dir + QStringLiteral("README(0001)"));
    QDir().mkpath(dir + QStringLiteral("sub"));
    // A folder takes a name just as a file does.
    EXPECT_EQ(uniqueFileName(dir + QStringLiteral("sub")), dir + QStringLiteral("sub(0001)"));
}

TEST(DownloadNames, TextsAndNumberFormats)
{
    EXPECT_EQ(bindStatusText(5), QStringLiteral("正在下载数据..........."));
    EXPECT_EQ(bindStatusText(22), bindStatusText(13));
    // A status without a text of its own shows its number.
    EXPECT_EQ(bindStatusText(99), QStringLiteral("ID:99"));
    // These codes lie above the signed 32-bit range, so the cast turns them negative: 0x800C0006
    // becomes -2146697210.
    EXPECT_EQ(errorDescription(qint32(0x800C0006u)), QStringLiteral("对象没找到"));
    EXPECT_EQ(errorDescription(qint32(0x800C0300u)), QStringLiteral("不能替换 SFP 文件"));
    // A code the table lacks gives an empty text, which a caller has to expect.
    EXPECT_TRUE(errorDescription(qint32(0x800C0012u)).isEmpty());
    EXPECT_EQ(completeText(qint32(0x800C0008u)), QStringLiteral("Download complete 800C0008 : 下载失败"));
    // Two decimals, and no zero before the point for values below one.
    EXPECT_EQ(speedText(0.37), QStringLiteral(".37"));
    EXPECT_EQ(speedText(0), QStringLiteral(".00"));
    EXPECT_EQ(speedText(1234.5), QStringLiteral("1234.50"));
    // Rounded to the nearest whole number, so "100" can show before the transfer is complete.
    EXPECT_EQ(percentText(99.6), QStringLiteral("100"));
    EXPECT_EQ(percentText(0.2), QStringLiteral("0"));
}

TEST(DownloadNames, OnlyAnOrdinaryFolderMayBeEmptied)
{
    const QString dir = freshDir(QStringLiteral("dest"));
    EXPECT_TRUE(mayEmptyFolder(dir));
    // A folder that does not exist yet passes, which lets emptyFolder make it.
    EXPECT_TRUE(mayEmptyFolder(dir + QStringLiteral("not-yet")));
    for (const QString& kept : {QString(), QStringLiteral("relative/pics"), QStringLiteral("/"), QStringLiteral("/tmp"),
                                QStringLiteral("/home"), QDir::homePath(), appFolder,
                                QDir(appFolder).absoluteFilePath(QStringLiteral("..")), dir + QStringLiteral("..")})
        EXPECT_FALSE(mayEmptyFolder(kept)) << kept.toStdString();
    // A link to a kept folder is judged by where it leads.
    QFile::link(appFolder, dir + QStringLiteral("toHome"));
    EXPECT_FALSE(mayEmptyFolder(dir + QStringLiteral("toHome")));
    // emptyFolder refuses by itself, so a caller that skips mayEmptyFolder still cannot empty the
    // program folder.
    EXPECT_FALSE(emptyFolder(appFolder));
    EXPECT_TRUE(QFileInfo::exists(appFolder));
}

TEST(DownloadNames, EmptyingRemovesLinksWithoutFollowingThem)
{
    const QString outside = freshDir(QStringLiteral("outside"));
    touch(outside + QStringLiteral("keep.txt"));
    const QString dir = freshDir(QStringLiteral("pics"));
    touch(dir + QStringLiteral("a.jpg"));
    QDir().mkpath(dir + QStringLiteral("sub/deeper"));
    touch(dir + QStringLiteral("sub/deeper/b.jpg"));
    touch(dir + QStringLiteral(".hidden"));
    QFile::link(outside, dir + QStringLiteral("linkdir"));
    QFile::link(outside + QStringLiteral("keep.txt"), dir + QStringLiteral("linkfile"));
    EXPECT_TRUE(emptyFolder(dir));
    // The filters are named because the default ones pass over hidden entries, and a ".hidden"
    // left behind would go unnoticed.
    EXPECT_TRUE(QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // Both links led here, one through the folder and one straight to the file, so the file's
    // survival shows that only the links were removed.
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("keep.txt")));
    // A missing folder is made.
    EXPECT_TRUE(emptyFolder(dir + QStringLiteral("new")));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("new")).isDir());
}

}  // namespace
