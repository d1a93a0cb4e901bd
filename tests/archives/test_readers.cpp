// The zip and rar readers on archives made here: names in GBK and UTF-8, folders, empty files, any number of
// selected rows, passwords, hostile names, rar volumes and encrypted rar entries.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "archives/ArchiveAccess.h"
#include "archives/CTKUnrar.h"
#include "archives/cUnzip.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {
// The order of the items is part of the contract: tests address rows by position counted from 1,
// so row 3 is the GBK file and row 6 is zero.txt, and an item put in between shifts the
// expectations. The path is joined by plain concatenation, so dir must end with a slash.
QString mixedZip(const QString& dir)
{
    const QString file = dir + QStringLiteral("mixed.zip");
    const QList<ZipItem> items{
        zipFile("readme.txt", "hello"),
        zipFolder(toGB(QStringLiteral("中文"))),
        zipFile(toGB(QStringLiteral("中文/说明.txt")), "gbk name"),
        zipFile(QStringLiteral("目录/文件.txt").toUtf8(), "utf8 name", true),
        zipFolder("empty"),
        zipFile("zero.txt", QByteArray()),
    };
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a QString.
    EXPECT_TRUE(writeZipFile(file, items));
    return file;
}
}  // namespace

TEST(ZipReader, ListsNamesOfBothCodePagesFoldersAndEmptyFiles)
{
    const QString dir = freshDir(QStringLiteral("zipnames"));
    cUnzip z;
    z.ZipFile(mixedZip(dir));
    z.Directory();
    // Fatal on a wrong count, since the checks below address rows by number.
    ASSERT_EQ(z.FileCount(), 6);
    EXPECT_EQ(z.Filename(1), QStringLiteral("readme.txt"));
    EXPECT_EQ(z.FileDirectory(1), QString());
    EXPECT_EQ(z.FileSize(1), 5);
    EXPECT_TRUE(z.FileIsFolder(2));
    EXPECT_EQ(z.Filename(2), QStringLiteral("中文"));
    EXPECT_EQ(z.FileDirectory(3), QStringLiteral("中文"));
    EXPECT_EQ(z.Filename(3), QStringLiteral("说明.txt"));
    // getPath joins folder and name with a forward slash, so row 3 gives back the whole stored
    // path that Filename and FileDirectory split.
    EXPECT_EQ(z.getPath(3), QStringLiteral("中文/说明.txt"));
    EXPECT_EQ(z.Filename(4), QStringLiteral("文件.txt"));
    EXPECT_EQ(z.FileDirectory(4), QStringLiteral("目录"));
    EXPECT_TRUE(z.FileIsFolder(5));
    EXPECT_EQ(z.FileSize(6), 0);
    EXPECT_FALSE(z.FileIsFolder(6));
    // The items name no date of their own; this one comes from the fixture's ZipItem.
    EXPECT_EQ(z.FileDate(1).date(), QDate(2021, 3, 4));
    // A freshly listed row is already selected, before anything calls the setter.
    EXPECT_TRUE(z.FileSelected(1));

    // Rows outside the table answer empty values instead of failing.
    for (const qint32 i : {0, -1, 7, 1000}) {
        EXPECT_EQ(z.Filename(i), QString());
        EXPECT_EQ(z.FileDirectory(i), QString());
        EXPECT_EQ(z.FileSize(i), 0);
        EXPECT_EQ(z.FilePackedSize(i), 0);
        EXPECT_FALSE(z.FileSelected(i));
        EXPECT_FALSE(z.FileEncrypted(i));
        EXPECT_EQ(z.getPath(i), QString());
        z.FileSelected(i, true);  // nothing happens
    }
    // The setter calls on rows 0, -1, 7 and 1000 must not have grown the table either.
    EXPECT_EQ(z.FileCount(), 6);

    // Listed twice, every entry twice.
    z.Directory();
    // Directory() appends to the table and does not clear it first: 6 rows and 6 more make 12.
    EXPECT_EQ(z.FileCount(), 12);
}

// A zip is listed through small read blocks of its own: headers and names longer than a block, data spanning
// many blocks and several headers within one, and a central directory of many blocks still list whole, with
// each entry's stored facts and its local time.
TEST(ZipReader, ListsHeadersNamesAndDataThatCrossItsReadBlocks)
{
    const QString dir = freshDir(QStringLiteral("zipblocks"));
    QList<ZipItem> items;
    QByteArray noise;
    // 7919 % 26 is 15, so the letters run a, p, e and so on and repeat after 26. The largest
    // product, 29999 * 7919, is about 237 million and still fits an int.
    for (int k = 0; k < 30000; ++k)
        noise += char('a' + (k * 7919 % 26));
    for (int i = 0; i < 60; ++i) {
        // A long name every tenth entry (past 4 KB with its header), the data now large, now a few bytes.
        const QByteArray name = "f" + QByteArray::number(i) + "/" + QByteArray(i % 10 == 3 ? 5000 : 200, 'n') + ".txt";
        // Entry 3 combines the extremes: its name is 3 + 5000 + 4 = 5007 bytes and its data 20003
        // bytes. Entry 4 follows with a short name and the single byte "4", so a large entry is
        // next to a tiny one.
        ZipItem it = zipFile(name, i % 3 == 0 ? noise.left(20000 + i) : QByteArray::number(i));
        // Large data occurs every third entry and deflation every second, so both kinds meet:
        // entry 3 stores its 20003 bytes as they are, while entry 6 deflates 20006.
        it.deflate = i % 2 == 0;
        items << it;
    }
    const QString zip = dir + QStringLiteral("blocks.zip");
    ASSERT_TRUE(writeZipFile(zip, items));
    cUnzip z;
    z.ZipFile(zip);
    z.Directory();
    EXPECT_EQ(z.lastError(), QString());
    ASSERT_EQ(z.FileCount(), items.size());
    for (qint32 i = 1; i <= z.FileCount(); ++i) {
        // Rows count from 1, the list of items from 0.
        const ZipItem& it = items[i - 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(z.getPath(i), QString::fromLatin1(it.name));
        EXPECT_EQ(z.FileSize(i), it.data.size());
        // The cast makes both sides unsigned, so a checksum with its top bit set compares equal
        // and not as a negative number.
        EXPECT_EQ(quint32(z.FileCRC(i)), crcOf(it.data));
        // The expected size of a deflated entry comes from compressing the same data again, so
        // this holds as long as deflateRaw yields the length that the archive writer produced.
        EXPECT_EQ(z.FilePackedSize(i), it.deflate ? deflateRaw(it.data).size() : it.data.size());
        // Zip stores seconds in steps of two, so the expected 8 survives exactly where an odd
        // second would not.
        EXPECT_EQ(z.FileDate(i), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)));
    }
    // The last entry, found by the listing, is read from where it lies.
    z.UnzipFolder(dir + QStringLiteral("out"));
    EXPECT_TRUE(z.unzipOne(z.getPath(z.FileCount())));
    // UseFolderNames was not called, so the file lands without its folder "f59". Its name is 204
    // characters, within the usual limit of 255 bytes for a file name, which the 5000-letter names
    // would exceed.
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("out")), QStringList{z.Filename(z.FileCount())});
}

TEST(ZipReader, ExtractsWithAndWithoutFoldersAndAnyNumberOfSelectedRows)
{
    const QString dir = freshDir(QStringLiteral("zipsel"));
    QList<ZipItem> items;
    // The first arg fills %1 and the second %2: i = 100 gives "d1/f100.txt" and i = 170 gives
    // "d2/f170.txt". The content is the number itself, so a file written from the wrong entry
    // shows.
    for (int i = 0; i < 200; ++i)
        items << zipFile(QStringLiteral("d%1/f%2.txt").arg(i % 3).arg(i).toLatin1(), QByteArray::number(i));
    const QString file = dir + QStringLiteral("many.zip");
    ASSERT_TRUE(writeZipFile(file, items));
    cUnzip z;
    z.ZipFile(file);
    z.Directory();
    ASSERT_EQ(z.FileCount(), 200);
    // Row i holds file i - 1, so rows 1 to 150 select f0 to f149: f100 is in and f170 is out.
    for (qint32 i = 1; i <= 200; ++i)
        z.FileSelected(i, i <= 150);
    z.UseFolderNames(true);
    z.OverwriteExisting(true);
    z.UnzipFolder(dir + QStringLiteral("out"));
    ASSERT_TRUE(z.unzip()) << z.lastError().toStdString();
    const QStringList got = pathsBelow(dir + QStringLiteral("out"));
    EXPECT_EQ(got.size(), 150);
    EXPECT_TRUE(got.contains(QStringLiteral("d1/f100.txt")));
    EXPECT_FALSE(got.contains(QStringLiteral("d2/f170.txt")));
    EXPECT_EQ(readBytes(dir + QStringLiteral("out/d1/f100.txt")), QByteArray("100"));

    // No row selected asks for no name, which asks for every entry.
    for (qint32 i = 1; i <= 200; ++i)
        z.FileSelected(i, false);
    // A new folder keeps the 150 files of the first extraction out of the count of 200.
    z.UnzipFolder(dir + QStringLiteral("none"));
    ASSERT_TRUE(z.unzip()) << z.lastError().toStdString();
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("none")).size(), 200);

    // One entry, without its folders, by a path written with backslashes.
    z.UseFolderNames(false);
    z.UnzipFolder(dir + QStringLiteral("flat"));
    // The stored name is "d0/f3.txt", so the backslash must match a slash. No row is selected at
    // this point: unzipOne goes by the path and not by the selection.
    ASSERT_TRUE(z.unzipOne(QStringLiteral("d0\\f3.txt")));
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("flat")), QStringList{QStringLiteral("f3.txt")});
    // A path that matches no entry is a failure, not a success with nothing written.
    EXPECT_FALSE(z.unzipOne(QStringLiteral("d0/missing.txt")));
}

TEST(ZipReader, AsksForThePasswordAgainAfterAWrongOneAndStopsWhenCancelled)
{
    if (zipTool().isEmpty())
        GTEST_SKIP() << "the zip tool is not installed";
    const QString dir = freshDir(QStringLiteral("zippass"));
    ASSERT_TRUE(writeBytes(dir + QStringLiteral("secret.txt"), QByteArray(5000, 'S')));
    const QString zip = dir + QStringLiteral("locked.zip");
    // The classic zip encryption checks a password by one byte of its random header, so one wrong word in
    // 256 passes that check: the archive is made again until "wrong" is refused there.
    for (int attempt = 0;; ++attempt) {
        // Bounds the loop. With one chance in 256 per archive that "wrong" passes the check, eight
        // in a row point to another cause, and the test fails instead of running for ever.
        ASSERT_LT(attempt, 8);
        // The zip tool updates an archive that exists, so the old one is removed to have the entry
        // encrypted afresh with a new random header.
        QFile::remove(zip);
        QProcess p;
        // Running inside the folder stores the bare name "secret.txt", without any path before it.
        p.setWorkingDirectory(dir);
        p.start(zipTool(), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("open sesame"),
                            QStringLiteral("locked.zip"), QStringLiteral("secret.txt")});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
        cUnzip probe;
        probe.ZipFile(zip);
        probe.TestZip(true);
        // The first request is answered "wrong" and the second is cancelled. A count of 2
        // therefore means that the header check refused "wrong" and asked again, which is the
        // archive needed here. A count of 1 means the word passed the check, and another archive
        // is made.
        int probes = 0;
        probe.onPasswordRequest = [&](QString& pw, bool& cancel) {
            cancel = ++probes > 1;
            pw = QStringLiteral("wrong");
        };
        // The result is ignored: whichever way the probe ends, the number of requests decides.
        probe.unzipAll();
        if (probes == 2)
            break;
    }

    int asked = 0;
    cUnzip z;
    z.ZipFile(zip);
    z.Directory();
    ASSERT_EQ(z.FileCount(), 1);
    EXPECT_TRUE(z.FileEncrypted(1));
    // One answer for each expected question. A third question would call takeFirst on an empty
    // list, which Qt does not allow.
    QStringList answers{QStringLiteral("wrong"), QStringLiteral("open sesame")};
    z.onPasswordRequest = [&](QString& pw, bool& cancel) {
        ++asked;
        pw = answers.takeFirst();
        cancel = false;
    };
    z.OverwriteExisting(true);
    z.UnzipFolder(dir + QStringLiteral("out"));
    ASSERT_TRUE(z.unzipAll()) << z.lastError().toStdString();
    EXPECT_EQ(asked, 2);
    // The content proves that the second word really decrypted the entry, beyond passing the
    // one-byte check.
    EXPECT_EQ(readBytes(dir + QStringLiteral("out/secret.txt")), QByteArray(5000, 'S'));
    // The accepted password is kept: no question the next time.
    z.UnzipFolder(dir + QStringLiteral("again"));
    ASSERT_TRUE(z.unzipAll());
    EXPECT_EQ(asked, 2);

    // A cancelled prompt stops at once and leaves no file.
    cUnzip c;
    // A new reader is needed, as z has kept the accepted password and would not ask. Nothing calls
    // Directory() on it: unzipAll works without a listing.
    c.ZipFile(zip);
    int cancels = 0;
    c.onPasswordRequest = [&](QString&, bool& cancel) {
        ++cancels;
        cancel = true;
    };
    c.UnzipFolder(dir + QStringLiteral("cancelled"));
    EXPECT_FALSE(c.unzipAll());
    // Cancelling must not lead to another question, unlike a wrong word.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(pathsBelow(dir + QStringLiteral("cancelled")).isEmpty());
    // Blanks count as a refusal.
    cUnzip b;
    b.ZipFile(zip);
    b.onPasswordRequest = [](QString& pw, bool& cancel) {
        // The answer is not an empty string and cancel stays false, so the blanks themselves must
        // end the attempt.
        pw = QStringLiteral("   ");
        cancel = false;
    };
    b.UnzipFolder(dir + QStringLiteral("blank"));
    EXPECT_FALSE(b.unzipAll());
    EXPECT_TRUE(pathsBelow(dir + QStringLiteral("blank")).isEmpty());
}

TEST(ZipReader, HostileEntriesNeverLeaveTheFolder)
{
    const QString dir = freshDir(QStringLiteral("hostile"));
    const QString outside = dir + QStringLiteral("outside/");
    QDir().mkpath(outside);
    ZipItem link;
    link.name = "lnk";
    link.data = outside.toUtf8();
    // In octal, 0120000 is the Unix file type of a symbolic link and 0777 its permissions. The
    // data of such an entry is the path it points to, here the outside folder.
    link.unixMode = 0120777;
    // The order matters: the link comes before "lnk/through.txt", so a reader that created it
    // would then write through it into the outside folder. "a/../../evil2.txt" steps into a, back
    // to the target and one level above it, which is where its absence is checked below.
    const QList<ZipItem> items{
        zipFile("../evil.txt", "x"),
        zipFile("a/../../evil2.txt", "x"),
        zipFile((outside + QStringLiteral("abs.txt")).toUtf8(), "x"),
        zipFile("..\\evil3.txt", "x"),
        link,
        zipFile("lnk/through.txt", "x"),
        zipFile("ok/fine.txt", "fine"),
    };
    const QString zip = dir + QStringLiteral("hostile.zip");
    ASSERT_TRUE(writeZipFile(zip, items));
    const QString target = dir + QStringLiteral("target/");
    cUnzip z;
    z.ZipFile(zip);
    z.UseFolderNames(true);
    z.OverwriteExisting(true);
    z.UnzipFolder(target);
    EXPECT_FALSE(z.unzipAll());  // refusals are failures the user hears of
    EXPECT_TRUE(pathsBelow(outside).isEmpty());
    // The parent of the target is where "../evil.txt" would land, and the same goes for the other
    // two names.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("evil2.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("evil3.txt")));
    // isSymLink looks at the path itself, while an existence check would follow the link to its
    // destination.
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("lnk")).isSymLink());
    // The last entry is still extracted, so a refused entry makes the result false without ending
    // the run.
    EXPECT_EQ(readBytes(target + QStringLiteral("ok/fine.txt")), QByteArray("fine"));

    // Without folder names the same entries land flat, still inside.
    cUnzip flat;
    flat.ZipFile(zip);
    flat.OverwriteExisting(true);
    flat.UnzipFolder(dir + QStringLiteral("flat/"));
    // The result is left unchecked; what counts in this mode is where the files land.
    flat.unzipAll();
    EXPECT_TRUE(pathsBelow(outside).isEmpty());
    EXPECT_TRUE(pathsBelow(dir + QStringLiteral("flat/")).contains(QStringLiteral("fine.txt")));
}

// "." is the target folder itself and "./x" lies inside it: extracting every entry, or one, takes them all.
TEST(ZipReader, DotEntriesAreInsideTheTarget)
{
    const QString dir = freshDir(QStringLiteral("dots"));
    const QString zip = dir + QStringLiteral("dots.zip");
    ASSERT_TRUE(writeZipFile(zip, {zipFolder("."), zipFile("./dot.txt", "dot"), zipFile("./sub/./x.txt", "x")}));
    for (const bool folders : {true, false}) {
        SCOPED_TRACE(folders ? "with folders" : "flat");
        const QString out = dir + (folders ? QStringLiteral("kept") : QStringLiteral("flat"));
        cUnzip z;
        z.ZipFile(zip);
        z.Directory();
        z.UseFolderNames(folders);
        z.OverwriteExisting(true);
        z.UnzipFolder(out);
        ASSERT_TRUE(z.unzipAll()) << z.lastError().toStdString();
        // The dots vanish from the paths: "./sub/./x.txt" becomes "sub/x.txt" with folders and
        // "x.txt" without, and "." adds no path of its own.
        EXPECT_EQ(pathsBelow(out), folders ? (QStringList{QStringLiteral("dot.txt"), QStringLiteral("sub/x.txt")})
                                           : (QStringList{QStringLiteral("dot.txt"), QStringLiteral("x.txt")}));
        // Removed so that the file read below can only come from unzipOne.
        QFile::remove(out + QStringLiteral("/dot.txt"));
        ASSERT_TRUE(z.unzipOne(QStringLiteral("./dot.txt"))) << z.lastError().toStdString();
        EXPECT_EQ(readBytes(out + QStringLiteral("/dot.txt")), QByteArray("dot"));
    }
}

// A file named ".zip" that is none (a 7z or tar archive, an empty file) is told in the program's words, when it
// is listed and when it is extracted.
TEST(ZipReader, AFileThatIsNoZipIsToldSo)
{
    const QString dir = freshDir(QStringLiteral("nozip"));
    QByteArray tar;
    {
        // A tar archive is built in memory with libarchive. The library writes into buf and keeps
        // the count in used, so both must outlive the archive object.
        archive* a = archive_write_new();
        archive_write_set_format_pax_restricted(a);
        size_t used = 0;
        QByteArray buf(64 * 1024, '\0');
        archive_write_open_memory(a, buf.data(), size_t(buf.size()), &used);
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, "a.txt");
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size has to be set before the header is written, because a tar header holds it ahead
        // of the data.
        archive_entry_set_size(e, 3);
        archive_write_header(a, e);
        archive_write_data(a, "abc", 3);
        archive_entry_free(e);
        // Closing writes what is still pending and brings used up to date, so the buffer is cut to
        // length after this.
        archive_write_close(a);
        archive_write_free(a);
        tar = buf.left(qsizetype(used));
    }
    // The 7z bytes carry an explicit length of 8, since one of them is zero and would otherwise
    // end the string early. Each message starts with a space because it follows the path of the
    // file.
    const struct {
        const char* name;
        QByteArray bytes;
        QString says;
    } cases[] = {
        {"7z.zip", QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8) + QByteArray(56, '\0'),
         QStringLiteral(" 不是一个 ZIP 文件。")},
        {"tar.zip", tar, QStringLiteral(" 不是一个 ZIP 文件。")},
        {"empty.zip", QByteArray(), QStringLiteral(" 是空文件，不是一个 ZIP 文件。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = dir + QString::fromLatin1(c.name);
        ASSERT_TRUE(writeBytes(zip, c.bytes));
        // A new reader for each case, so no error text of the case before can satisfy the checks.
        cUnzip z;
        z.ZipFile(zip);
        z.Directory();
        EXPECT_EQ(z.FileCount(), 0);
        EXPECT_EQ(z.lastError(), zip + c.says);
        z.UnzipFolder(dir + QStringLiteral("out"));
        EXPECT_FALSE(z.unzipAll());
        // Extracting gives the same words as listing, and not a general failure text.
        EXPECT_EQ(z.lastError(), zip + c.says);
    }
}

TEST(ZipReader, ListsTheZipToolsOwnArchive)
{
    if (zipTool().isEmpty())
        GTEST_SKIP() << "the zip tool is not installed";
    const QString dir = freshDir(QStringLiteral("ziptool"));
    QDir().mkpath(dir + QStringLiteral("src/子目录"));
    ASSERT_TRUE(writeBytes(dir + QStringLiteral("src/子目录/图片.txt"), "abc"));
    ASSERT_TRUE(writeBytes(dir + QStringLiteral("src/top.txt"), "top"));
    QProcess p;
    // Zipping "." from inside src stores paths relative to it. The archive goes one level up,
    // outside the tree being zipped, so it cannot take itself in.
    p.setWorkingDirectory(dir + QStringLiteral("src"));
    p.start(zipTool(), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("../tool.zip"), QStringLiteral(".")});
    ASSERT_TRUE(p.waitForFinished(30000));
    cUnzip z;
    z.ZipFile(dir + QStringLiteral("tool.zip"));
    z.Directory();
    QStringList paths;
    for (qint32 i = 1; i <= z.FileCount(); ++i)
        paths << z.getPath(i);
    // The tool decides the order of the rows and adds rows for folders, so the paths are searched
    // for and not compared as a whole list.
    EXPECT_TRUE(paths.contains(QStringLiteral("子目录/图片.txt"))) << paths.join(',').toStdString();
    EXPECT_TRUE(paths.contains(QStringLiteral("top.txt")));
}

TEST(RarReader, ListsAndExtractsEntriesKeepingTheirFolders)
{
    const QString dir = freshDir(QStringLiteral("rar"));
    const QString rar = dir + QStringLiteral("a.rar");
    RarItem folder;
    folder.name = toGB(QStringLiteral("资料"));
    folder.folder = true;
    // The entry's path is written with a backslash, and the reader must split it there into folder
    // and name.
    RarItem inFolder{toGB(QStringLiteral("资料\\说明.txt")), "inside"};
    RarItem root{"Root.TXT", "root"};
    RarItem zero{"zero.bin", QByteArray()};
    ASSERT_TRUE(writeBytes(rar, rarBytes({folder, inFolder, root, zero})));

    CTKUnrar r;
    QStringList processing;
    // The handler is set before Directory(), since the reader reports each of the four entries
    // while it lists them.
    r.onProcessingFile = [&](const QString& f, double, const QDateTime&, qint16, qint16, qint32, qint32) {
        processing << f;
    };
    r.ZipFile(rar);
    r.Directory();
    ASSERT_EQ(r.FileCount(), 4);
    EXPECT_TRUE(r.FileIsFolder(1));
    EXPECT_EQ(r.Filename(1), QStringLiteral("资料"));
    EXPECT_EQ(r.FileDirectory(2), QStringLiteral("资料"));
    EXPECT_EQ(r.Filename(2), QStringLiteral("说明.txt"));
    EXPECT_EQ(r.FileDirectory(3), QString());  // a root entry after one in a folder
    EXPECT_EQ(r.FileSize(2), 6);
    EXPECT_EQ(r.FileSize(4), 0);
    EXPECT_EQ(r.FilePackedSize(4), 0);
    EXPECT_EQ(processing.size(), 4);
    // Rows 0 and 5 lie just outside the four listed ones and answer zero.
    EXPECT_EQ(r.FileSize(0), 0);
    EXPECT_EQ(r.FileSize(5), 0);

    r.UnzipFolder(dir + QStringLiteral("out\\"));
    // The trailing backslash is dropped when the folder is stored.
    EXPECT_EQ(r.UnzipFolder(), dir + QStringLiteral("out"));
    ASSERT_TRUE(r.unzip(QStringLiteral("资料\\说明.txt"), QString())) << r.strLastErrorMsg().toStdString();
    EXPECT_EQ(readBytes(dir + QStringLiteral("out/资料/说明.txt")), QByteArray("inside"));
    // A path that differs in letter case alone still finds its entry.
    ASSERT_TRUE(r.unzip(QStringLiteral("root.txt"), QString()));
    // The file takes the archive's spelling "Root.TXT", not the "root.txt" that was asked for.
    EXPECT_EQ(readBytes(dir + QStringLiteral("out/Root.TXT")), QByteArray("root"));
    // A name the archive lacks.
    QStringList msgs;
    // This handler stays in place for the rest of the test, so a later message would be checked
    // for the same pid.
    r.onShowmsgA = [&](qint64, const QString& m, qint32 pid) {
        msgs << m;
        EXPECT_EQ(pid, 2);
    };
    EXPECT_FALSE(r.unzip(QStringLiteral("nothere.txt"), QString()));
    EXPECT_EQ(msgs, QStringList{QStringLiteral("未知错误。")});

    EXPECT_TRUE(r.TestRarFiles(rar, QString()));
    r.UnzipFolder(dir + QStringLiteral("all"));
    ASSERT_TRUE(r.unzip(QString(), QString()));
    // An empty name extracts all entries. The folder shows through the file in it, and zero.bin
    // must exist although it has no bytes.
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("all")),
              (QStringList{QStringLiteral("Root.TXT"), QStringLiteral("zero.bin"), QStringLiteral("资料/说明.txt")}));

    // Not a rar archive, and no file at all.
    ASSERT_TRUE(writeBytes(dir + QStringLiteral("fake.rar"), "not an archive"));
    EXPECT_FALSE(r.ListRarFiles(dir + QStringLiteral("fake.rar"), QString()));
    EXPECT_EQ(r.strLastErrorMsg(), dir + QStringLiteral("fake.rar 不是一个 RAR 文件。"));
    EXPECT_FALSE(r.ListRarFiles(dir + QStringLiteral("gone.rar"), QString()));
    // A file that cannot be opened gets a message without its path, while the one for a wrong
    // format begins with it.
    EXPECT_EQ(r.strLastErrorMsg(), QStringLiteral("不能打开文件。"));
}

// Extracting one entry refuses a file that is no rar archive, and a missing file, as listing does.
TEST(RarReader, ExtractingOneEntryRefusesWhatListingRefuses)
{
    const QString dir = freshDir(QStringLiteral("rarrefuse"));
    ASSERT_TRUE(writeBytes(dir + QStringLiteral("fake.rar"), "not an archive"));
    CTKUnrar r;
    r.UnzipFolder(dir + QStringLiteral("out"));
    for (const auto& [file, said] :
         {std::pair{QStringLiteral("fake.rar"), dir + QStringLiteral("fake.rar 不是一个 RAR 文件。")},
          std::pair{QStringLiteral("gone.rar"), QStringLiteral("不能打开文件。")}}) {
        // The same reader takes both files in turn, so the second error has to replace the first.
        r.ZipFile(dir + file);
        EXPECT_FALSE(r.unzip(QStringLiteral("Root.TXT"), QString())) << file.toStdString();
        EXPECT_EQ(r.strLastErrorMsg(), said) << file.toStdString();
    }
}

TEST(RarReader, FindsItsVolumesBeforeOpeningAndAsksForAMissingOne)
{
    const QString dir = freshDir(QStringLiteral("rarvol"));
    QByteArray data;
    // The numbers 0 to 2999 with a blank after each make 13890 bytes. No number repeats, so a part
    // that is lost or read out of order changes the result.
    for (int i = 0; i < 3000; ++i)
        data += QByteArray::number(i) + ' ';
    RarItem big{"big.txt", data};
    const QStringList vols = writeRarVolumes(dir + QStringLiteral("set"), big, 3);
    ASSERT_EQ(vols.size(), 3);
    EXPECT_EQ(rarVolumes(vols[1]), vols);  // from any part, the set from its first
    // Two naming schemes are covered. The old one goes from .rar to .r00 and, past .r99, moves on
    // to the next letter with .s00; the other counts the part number up and keeps its width, 09 to
    // 10.
    EXPECT_EQ(nextRarVolume(QStringLiteral("x.rar")), QStringLiteral("x.r00"));
    EXPECT_EQ(nextRarVolume(QStringLiteral("x.r99")), QStringLiteral("x.s00"));
    EXPECT_EQ(nextRarVolume(QStringLiteral("x.part09.rar")), QStringLiteral("x.part10.rar"));

    CTKUnrar r;
    QStringList announced;
    // Setting cont to true lets the reader go on to the volume it announces. The first volume is
    // opened directly, so two names are expected for three volumes.
    r.onNextVolumne = [&](const QString& f, bool& cont) {
        announced << f;
        cont = true;
    };
    r.ZipFile(vols[0]);
    r.Directory();
    ASSERT_EQ(r.FileCount(), 1);  // one row for a file over three volumes
    EXPECT_EQ(announced, vols.mid(1));
    r.UnzipFolder(dir + QStringLiteral("out"));
    ASSERT_TRUE(r.unzip(QString(), QString())) << r.strLastErrorMsg().toStdString();
    EXPECT_EQ(readBytes(dir + QStringLiteral("out/big.txt")), data);

    // The third volume moved away: asked for, and found where the user points.
    QDir().mkpath(dir + QStringLiteral("elsewhere"));
    const QString moved = dir + QStringLiteral("elsewhere/set.part3.rar");
    ASSERT_TRUE(QFile::rename(vols[2], moved));
    QStringList asked;
    // The handler receives the bare file name and answers with a full path, which need not be in
    // the folder of the other volumes.
    r.onMissingFile = [&](const QString& f, QString& answer) {
        asked << f;
        answer = moved;
    };
    r.UnzipFolder(dir + QStringLiteral("out2"));
    ASSERT_TRUE(r.unzip(QString(), QString())) << r.strLastErrorMsg().toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("set.part3.rar")});
    EXPECT_EQ(readBytes(dir + QStringLiteral("out2/big.txt")), data);
    // Not given: the extraction fails.
    r.onMissingFile = [](const QString&, QString& answer) { answer.clear(); };
    r.UnzipFolder(dir + QStringLiteral("out3"));
    EXPECT_FALSE(r.unzip(QString(), QString()));
}

TEST(RarReader, AnEncryptedEntryIsRefusedAndNoWordOfOurOwnIsEverSent)
{
    const QString dir = freshDir(QStringLiteral("rarenc"));
    RarItem secret{"secret.txt", "garbled"};
    // This marks the entry as encrypted; its data is plain filler that no password is expected to
    // open.
    secret.encrypted = true;
    const QString rar = dir + QStringLiteral("enc.rar");
    ASSERT_TRUE(writeBytes(rar, rarBytes({secret})));
    CTKUnrar r;
    r.ZipFile(rar);
    r.Directory();
    ASSERT_EQ(r.FileCount(), 1);
    EXPECT_TRUE(r.FileEncrypted(1));
    r.UnzipFolder(dir + QStringLiteral("out"));
    EXPECT_FALSE(r.unzip(QStringLiteral("secret.txt"), QString()));
    // The refusal must come without leaving a file behind, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("out/secret.txt")));
    EXPECT_FALSE(r.strLastErrorMsg().isEmpty());

    // A cancelled password prompt answers empty and leaves the password empty: nothing stands in for it.
    r.onMissingPassword = [](QString& pw) { pw.clear(); };
    EXPECT_EQ(r.MissingPassword(), QString());
    // The request counts as made even though the answer was empty.
    EXPECT_TRUE(r.passwordAsked());
    EXPECT_FALSE(r.unzip(QStringLiteral("secret.txt"), QString()));
    // The reader itself puts up no dialog; asking is left to the handlers.
    EXPECT_EQ(Dialogs::asked().size(), 0);
}

TEST(ArchiveBytes, ArbitraryBytesListWithoutHarm)
{
    const QString dir = freshDir(QStringLiteral("bytes"));
    const QString zip = mixedZip(dir);
    const QByteArray good = readBytes(zip);
    EXPECT_EQ(listArchiveBytes(good, ArchiveFormat::Zip), 6);
    // The cuts fall on nothing at all, inside the first entries, at the middle, and 5 bytes before
    // the end, which is within the end record of at least 22 bytes. A damaged archive may list
    // fewer entries, never more than the six it had.
    for (int cut : {0, 10, 30, int(good.size()) / 2, int(good.size()) - 5})
        EXPECT_LE(listArchiveBytes(good.left(cut), ArchiveFormat::Zip), 6);
    EXPECT_EQ(listArchiveBytes(rarBytes({RarItem{"a", "b"}}), ArchiveFormat::Rar), 1);
    // Bytes that are no archive count as zero entries, not as a negative error value.
    EXPECT_EQ(listArchiveBytes("garbage", ArchiveFormat::Rar), 0);
}
