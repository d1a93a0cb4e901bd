/*
 * Exercises the lookup from file names, extensions and numbers to icon indexes, pictures and MIME
 * types. A cVBALSysImageList is given its icon size first, then Create or Clear makes that size
 * take effect, and later lookups by name can add entries to the list. A flag decides whether the
 * disk is consulted or the name alone settles the type. The last test leaves the class aside and
 * compares the free functions for types with QMimeDatabase.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QPainter>

#include "TestSupport.h"
#include "common/SystemImageList.h"

TEST(SystemImageList, NumbersAreIndexesAndNamesAreLookedUpByType)
{
    cVBALSysImageList s;
    EXPECT_EQ(s.himl(), 0);
    EXPECT_EQ(s.imgCount(), 0);
    // A number, even one written as a string, passes through as the index itself, so 5 and "5"
    // both give 5 while the list is still empty.
    EXPECT_EQ(s.ItemIndex(5), 5);
    EXPECT_EQ(s.ItemIndex(QStringLiteral("5")), 5);
    const int txt = s.ItemIndex(QStringLiteral("/no/such/folder/a.txt"));
    EXPECT_GE(txt, 0);
    // The index belongs to the type, not to the file: a different name with the extension in
    // capitals must land on the same entry.
    EXPECT_EQ(s.ItemIndex(QStringLiteral("other.TXT")), txt);
    EXPECT_NE(s.ItemIndex(QStringLiteral("ccc.png")), txt);
    EXPECT_EQ(s.ItemIndex(QStringLiteral("c:\\")), s.ItemIndex(QStringLiteral("/tmp/")));
    EXPECT_EQ(s.ItemIndex(QString()), -1);
    EXPECT_FALSE(s.ItemPicture(QStringLiteral("ccc.abc")).isNull());
    EXPECT_TRUE(s.ItemPicture(-1).isNull());
    EXPECT_TRUE(s.ItemPicture(100000).isNull());

    // With the disk consulted, a file without extension is known by its content.
    const QString dir = coffrel::test::freshDir("sysimg");
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The file gets PNG content but no extension, so the name lookup and the disk lookup must
    // disagree about it.
    img.save(dir + "pic", "PNG");
    EXPECT_NE(s.ItemIndex(dir + "pic", false), s.ItemIndex(QStringLiteral("x.png")));
    EXPECT_EQ(s.ItemIndex(dir + "pic", true), s.ItemIndex(QStringLiteral("x.png")));
    EXPECT_EQ(s.ItemIndex(dir, true), s.ItemIndex(QStringLiteral("c:\\")));
}

TEST(SystemImageList, SizeSelectsTheListAndStripsAreSideBySide)
{
    cVBALSysImageList s;
    s.setIconSizeX(31);
    EXPECT_TRUE(s.Create());
    // 31 lies just below the switch between the lists: it selects list 1, while 32 selects list 0.
    EXPECT_EQ(s.himl(), s.GetSystemImagelist(1));
    s.setIconSizeX(32);
    EXPECT_TRUE(s.Clear());
    EXPECT_EQ(s.himl(), s.GetSystemImagelist(0));
    const int before = s.imgCount();
    s.ItemIndex(QStringLiteral("song.flac"));
    s.ItemIndex(QStringLiteral("other.FLAC"));
    // Two names of one type add a single entry, so the count rises by one and not by two.
    EXPECT_EQ(s.imgCount(), before + 1);

    s.setIconSizeX(16);
    s.setIconSizeY(16);
    s.Create();
    const QImage strip = s.ImagePictureStrip({"a.txt", "b.png", "c.zip"}, Qt::white);
    // Three icons of 16 pixels side by side make a strip 48 wide and 16 high.
    EXPECT_EQ(strip.size(), QSize(48, 16));
    EXPECT_TRUE(s.ImagePictureStrip({}, Qt::white).isNull());
    s.Destroy();
    EXPECT_TRUE(s.ImagePictureStrip({"a.txt"}, Qt::white).isNull());

    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    // Drawing by name still succeeds after Destroy, although the strip just above came back null.
    EXPECT_TRUE(s.DrawImage("a.txt", p, 2, 2));
    EXPECT_FALSE(s.DrawImage(-1, p, 2, 2));
    p.end();
}

// Types by name alone are remembered per name: whatever folder a name comes with, and however often it is asked
// for, the type is the one the database gives for the name.
TEST(SystemImageList, TypesByNameAreTheDatabasesForEveryFolderAndEveryTime)
{
    const QMimeDatabase db;
    const QStringList names = {QStringLiteral("a.txt"),         QStringLiteral("/no/such/folder/a.txt"),
                               QStringLiteral("Makefile"),      QStringLiteral("/src/Makefile"),
                               QStringLiteral("x.Makefile"),    QStringLiteral(".bashrc"),
                               QStringLiteral("book.tar.gz"),   QStringLiteral("book.gz"),
                               QStringLiteral("ccc.PNG"),       QStringLiteral("noextension"),
                               QStringLiteral("/folder.jpg/b"), QStringLiteral("第一章.txt")};
    // The second round asks for the same names again, so an answer that was remembered is compared
    // with the database too.
    for (int round = 0; round < 2; ++round)
        for (const QString& n : names)
            EXPECT_EQ(coffrel::mimeTypeOfName(n).name(), db.mimeTypeForFile(n, QMimeDatabase::MatchExtension).name())
                << n.toStdString() << " round " << round;
    EXPECT_EQ(coffrel::mimeTypeOfExtension(QStringLiteral("txt")).name(), QStringLiteral("text/plain"));
    EXPECT_EQ(coffrel::mimeTypeOfExtension(QStringLiteral("gz")).name(),
              db.mimeTypeForFile(QStringLiteral("x.gz"), QMimeDatabase::MatchExtension).name());
    EXPECT_EQ(coffrel::systemIconTypeOf(QStringLiteral("/no/such/folder/a.txt"), false), QStringLiteral("text/plain"));
    // Drive roots and names ending with a separator are folders.
    const QString folder = QStringLiteral("inode/directory");
    for (const char* n : {"c:", "D:", "c:\\", "z:/", "a/", "b\\"})
        EXPECT_EQ(coffrel::systemIconTypeOf(QString::fromLatin1(n), false), folder) << n;
    // Near misses of a drive root: text after the colon, a digit, two letters, no letter, and no
    // colon.
    for (const char* n : {"c:x", "1:", "cc:", ":", "c"})
        EXPECT_NE(coffrel::systemIconTypeOf(QString::fromLatin1(n), false), folder) << n;
}
