// What every extraction of the archives folder holds to, on archives made here: a failed write is a failure
// and leaves nothing under the entry's name; the size limit stops window clicks, "extract all", tests and
// the batch's extraction alike and leaves nothing behind; sizes over 2 GB stay whole; names are UTF-8 where
// their bytes are that and GB18030 otherwise, with a readable stand-in for invalid bytes; entries of one name
// (a folder and a file, two rar headers) extract; control characters in names are written as "?" and told; a
// damaged rar tells the rar table's reason.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "../library/FakeControls.h"
#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "archives/ArchiveAccess.h"
#include "archives/ArchiveTree.h"
#include "archives/CTKUnrar.h"
#include "archives/cUnzip.h"
#include "common/AppGlobals.h"
#include "common/TextCodec.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "ui/ArchiveExtract.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {
// Bytes that are never zero, so a copy padded with zeros shows.
QByteArray pattern(qsizetype n)
{
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char('a' + i % 23);
    return b;
}

// A settings file whose "解压大小上限" is `mb`, the program's settings while it lives.
struct LimitSetting {
    explicit LimitSetting(int mb) : ini(freshDir(QStringLiteral("limitini")) + QStringLiteral("Coffrel.ini"))
    {
        ini.write(QStringLiteral("系统设置"), QStringLiteral("解压大小上限"), QString::number(mb));
        setSettings(&ini);
    }
    ~LimitSetting() { setSettings(nullptr); }
    cInifile ini;
};

// Writes a zip with libarchive's writer; `utf8Flag` false writes the names' bytes unmarked.
bool writeLibarchiveZip(const QString& file, const QList<QPair<QString, QByteArray>>& entries, bool utf8Flag)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (!utf8Flag)
        archive_write_set_options(a, "zip:hdrcharset=ISO-8859-1");
    bool ok = archive_write_open_filename(a, QFile::encodeName(file).constData()) == ARCHIVE_OK;
    for (const auto& [name, data] : entries) {
        archive_entry* e = archive_entry_new();
        if (utf8Flag) {
            archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
        } else {
            // Bytes the writer copies as they are: each UTF-8 byte stands as one Latin-1 character.
            const QByteArray bytes = name.toUtf8();
            archive_entry_copy_pathname_w(e, QString::fromLatin1(bytes).toStdWString().c_str());
        }
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        ok = archive_write_header(a, e) == ARCHIVE_OK && ok;
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// The UTF-8 flag (bit 11) of a zip's first local header.
bool firstFlaggedUtf8(const QString& file)
{
    const QByteArray b = readBytes(file);
    return b.size() > 8 && (quint8(b[7]) & 0x08) != 0;
}

QStringList listedPaths(const ArchiveEntryTable& t)
{
    QStringList out;
    for (qint32 i = 1; i <= t.FileCount(); ++i)
        out << t.getPath(i);
    return out;
}
}  // namespace

TEST(ExtractionWrites, AFailedWriteIsAFailureWithItsReasonAndLeavesNothingUnderTheName)
{
    const QString dir = freshDir(QStringLiteral("fsize"));
    const QByteArray big = pattern(3 * 1024 * 1024);
    const QString zip = dir + QStringLiteral("big.zip");
    ASSERT_TRUE(writeZipFile(zip, {zipFile("small.txt", "small"), zipFile("big.bin", big)}));
    const QString rar = dir + QStringLiteral("big.rar");
    ASSERT_TRUE(writeBytes(rar, rarBytes({RarItem{"small.txt", "small"}, RarItem{"big.bin", big}})));

    struct Case {
        const char* what;
        std::function<bool(const QString& out, QString& why)> run;
    };
    const Case cases[] = {
        {"zip, extract all",
         [&](const QString& out, QString& why) {
             cUnzip z;
             z.ZipFile(zip);
             z.UseFolderNames(true);
             z.OverwriteExisting(true);
             z.UnzipFolder(out);
             const bool ok = z.unzipAll();
             why = z.lastError();
             return ok;
         }},
        {"zip, one entry",
         [&](const QString& out, QString& why) {
             cUnzip z;
             z.ZipFile(zip);
             z.OverwriteExisting(true);
             z.UnzipFolder(out);
             const bool ok = z.unzipOne(QStringLiteral("small.txt")) && z.unzipOne(QStringLiteral("big.bin"));
             why = z.lastError();
             return ok;
         }},
        {"rar, extract all",
         [&](const QString& out, QString& why) {
             CTKUnrar r;
             r.ZipFile(rar);
             const bool ok = r.extractRarFiles(rar, out, QString());
             why = r.strLastErrorMsg();
             return ok;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = dir + QStringLiteral("out%1").arg(++n);
        // An older copy of the entry is not replaced by a broken one.
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(writeBytes(out + QStringLiteral("/big.bin"), "older"));
        bool ok = true;
        QString why;
        withFileSizeLimit(1024 * 1024, [&] { ok = c.run(out, why); });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(why.contains(QStringLiteral("写文件错误。")) && why.contains(QStringLiteral("big.bin")))
            << why.toStdString();
        EXPECT_EQ(pathsBelow(out), (QStringList{QStringLiteral("big.bin"), QStringLiteral("small.txt")}))
            << "no temporary file stays";
        EXPECT_EQ(readBytes(out + QStringLiteral("/big.bin")), QByteArray("older"));
        EXPECT_EQ(readBytes(out + QStringLiteral("/small.txt")), QByteArray("small"));
    }
    // Without the limit the same archives extract whole.
    cUnzip z;
    z.ZipFile(zip);
    z.OverwriteExisting(true);
    z.UnzipFolder(dir + QStringLiteral("whole"));
    ASSERT_TRUE(z.unzipAll()) << z.lastError().toStdString();
    EXPECT_EQ(readBytes(dir + QStringLiteral("whole/big.bin")), big);
}

// Each file lands under its name whole, with the entry's time and plain permissions, its folders made on the
// way; an older file of the name is replaced, while a folder of the name, a link or a file on the way stop the
// walk with the reason, nothing written through the link, no file deleted and no temporary file left.
TEST(ExtractionWrites, FilesTakeTheirNamesTimesAndFoldersAndNeverGoThroughALink)
{
    const QString dir = freshDir(QStringLiteral("names"));
    const QString elsewhere = dir + QStringLiteral("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct Case {
        const char* what;
        QList<ZipItem> items;
        bool ok;
        const char* why;       // a part of the reason of a failed walk
        QStringList files;     // every file below the folder after it
    };
    const Case cases[] = {
        {"whole", {zipFile("a.txt", "new a"), zipFile("d/e/c.txt", "c"), zipFile("d/b.txt", "")}, true, "",
         {QStringLiteral("a.txt"), QStringLiteral("d/b.txt"), QStringLiteral("d/e/c.txt")}},
        {"a folder of the name", {zipFile("a.txt", "new a"), zipFile("f.txt", "over a folder")}, false, "f.txt",
         {QStringLiteral("a.txt")}},
        {"a link on the way", {zipFile("a.txt", "new a"), zipFile("link/x.txt", "through")}, false, "link",
         {QStringLiteral("a.txt")}},
        // A file where a folder would be made stays: nothing is deleted to make room.
        {"a file on the way", {zipFile("a.txt", "new a"), zipFile("a.txt/x.txt", "under")}, false, "a.txt",
         {QStringLiteral("a.txt")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = dir + QStringLiteral("out%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/f.txt")));
        ASSERT_TRUE(writeBytes(out + QStringLiteral("/a.txt"), "older"));
        ASSERT_TRUE(QFile::link(elsewhere, out + QStringLiteral("/link")));
        const QString zip = dir + QStringLiteral("case%1.zip").arg(n);
        ASSERT_TRUE(writeZipFile(zip, c.items));
        cUnzip z;
        z.ZipFile(zip);
        z.UseFolderNames(true);
        z.OverwriteExisting(true);
        z.UnzipFolder(out);
        EXPECT_EQ(z.unzipAll(), c.ok) << z.lastError().toStdString();
        EXPECT_TRUE(z.lastError().contains(QString::fromUtf8(c.why))) << z.lastError().toStdString();
        EXPECT_EQ(pathsBelow(out), c.files) << "no temporary file stays, nothing goes through the link";
        EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_TRUE(QFileInfo(out + QStringLiteral("/f.txt")).isDir());
        EXPECT_TRUE(QFileInfo(out + QStringLiteral("/link")).isSymLink());
        EXPECT_EQ(readBytes(out + QStringLiteral("/a.txt")), QByteArray("new a"));
        for (const QString& f : c.files) {
            const QFileInfo fi(out + QLatin1Char('/') + f);
            EXPECT_EQ(fi.lastModified(), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8))) << f.toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(fi.filePath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u & ~unsigned(mask)) << f.toStdString();
        }
    }
    EXPECT_EQ(readBytes(dir + QStringLiteral("out1/d/e/c.txt")), QByteArray("c"));
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("out1/d/b.txt")).size(), 0);
}

TEST(ExtractionLimits, EveryExtractionAndTestStopsAtTheLimitAndLeavesNothingBehind)
{
    useTmpFolder();
    const LimitSetting limit(1);
    const QString dir = freshDir(QStringLiteral("bomb"));
    // 8 MB of zeros packed to a few kilobytes, once declared honestly and once as 100 bytes.
    ZipItem zeros = zipFile("zeros.bin", QByteArray(8 * 1024 * 1024, '\0'));
    zeros.deflate = true;
    const QString bomb = dir + QStringLiteral("bomb.zip");
    ASSERT_TRUE(writeZipFile(bomb, {zipFile("small.txt", "small"), zeros}));
    ASSERT_LT(QFileInfo(bomb).size(), 64 * 1024);
    zeros.declared = 100;
    const QString liar = dir + QStringLiteral("liar.zip");
    ASSERT_TRUE(writeZipFile(liar, {zipFile("small.txt", "small"), zeros}));
    const QString rar = dir + QStringLiteral("big.rar");
    ASSERT_TRUE(writeBytes(rar, rarBytes({RarItem{"small.txt", "small"}, RarItem{"big.bin", pattern(2 * 1024 * 1024)}})));
    const QString stopped = QStringLiteral("解压内容超过上限 1 MB，已停止");

    for (const QString& zip : {bomb, liar}) {
        SCOPED_TRACE(zip.toStdString());
        const QString out = dir + QStringLiteral("out-") + QFileInfo(zip).baseName();
        {  // the batch's extraction and "extract all" of the reader
            cUnzip z;
            z.ZipFile(zip);
            z.UseFolderNames(true);
            z.OverwriteExisting(true);
            z.UnzipFolder(out);
            EXPECT_FALSE(z.unzipAll());
            EXPECT_TRUE(z.lastError().contains(stopped)) << z.lastError().toStdString();
            EXPECT_EQ(pathsBelow(out), QStringList()) << "the small entry before is taken away too";
            z.TestZip(true);
            EXPECT_FALSE(z.unzipAll());
            EXPECT_TRUE(z.lastError().contains(stopped)) << z.lastError().toStdString();
        }
        {  // the archive window: a click on the entry, and the whole archive
            ArchiveWindow<CTreeZip> w;
            ASSERT_EQ(w.t.settvw(zip), QStringLiteral("k"));
            QDir(tmpFolder + QStringLiteral("tmpfile")).removeRecursively();
            EXPECT_EQ(w.t.extractFile(QStringLiteral("zeros.bin"), QString()), QString());
            EXPECT_EQ(w.t.extractFile(QString(), QString()), QString());
            EXPECT_EQ(w.msgs.filter(stopped).size(), 2) << w.msgs.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(pathsBelow(tmpFolder + QStringLiteral("tmpfile")), QStringList());
        }
    }
    CTKUnrar r;
    r.ZipFile(rar);
    EXPECT_FALSE(r.extractRarFiles(rar, dir + QStringLiteral("out-rar"), QString()));
    EXPECT_TRUE(r.strLastErrorMsg().contains(stopped)) << r.strLastErrorMsg().toStdString();
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("out-rar")), QStringList());
    EXPECT_FALSE(r.TestRarFiles(rar, QString()));
    EXPECT_TRUE(r.strLastErrorMsg().contains(stopped)) << r.strLastErrorMsg().toStdString();

    // The rar window's picture folder extracts its entries one walk each: the limit holds over all of them.
    const QString three = dir + QStringLiteral("three.rar");
    ASSERT_TRUE(writeBytes(three, rarBytes({RarItem{"docs\\a.bin", pattern(400 * 1024)}, RarItem{"docs\\b.bin", pattern(400 * 1024)},
                                            RarItem{"docs\\c.bin", pattern(400 * 1024)}})));
    ArchiveWindow<CtreeRAR> w;
    ASSERT_EQ(w.t.settvw(three), QStringLiteral("k"));
    const QString folder = w.t.extractAllFileByPath(QStringLiteral("docs"));
    EXPECT_EQ(pathsBelow(folder), QStringList());
    EXPECT_FALSE(w.msgs.filter(stopped).isEmpty()) << w.msgs.join(QLatin1Char('\n')).toStdString();
}

TEST(ExtractionLimits, SizesOver2GBStayWholeAndAreRefusedBeforeAnythingIsWritten)
{
    const LimitSetting limit(2048);
    const QString dir = freshDir(QStringLiteral("huge"));
    ZipItem huge = zipFile("huge.bin", QByteArray(1000, '\0'));
    huge.deflate = true;
    huge.declared = 2684354560;  // 2.5 GB: -1610612736 as a signed 32-bit number
    const QString zip = dir + QStringLiteral("huge.zip");
    ASSERT_TRUE(writeZipFile(zip, {huge}));
    cUnzip z;
    z.ZipFile(zip);
    z.Directory();
    ASSERT_EQ(z.FileCount(), 1);
    EXPECT_EQ(z.FileSize(1), 2684354560);
    FakeTreeView tree;
    CTreeZip t;
    t.initTVW(&tree, nullptr);
    ASSERT_EQ(t.settvw(zip), QStringLiteral("k"));
    EXPECT_EQ(t.FileSize(QStringLiteral("huge.bin")), 2684354560);
    z.UnzipFolder(dir + QStringLiteral("out"));
    z.OverwriteExisting(true);
    EXPECT_FALSE(z.unzipAll());
    EXPECT_TRUE(z.lastError().contains(QStringLiteral("解压内容超过上限 2048 MB"))) << z.lastError().toStdString();
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("out")), QStringList());
}

TEST(ExtractionNames, EntriesOfOneNameExtract)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("onename"));
    // A zip holding a folder "d/" and a file "d": the file node opens the file.
    const QString zip = dir + QStringLiteral("d.zip");
    ASSERT_TRUE(writeZipFile(zip, {zipFolder("d"), zipFile("d", "the file")}));
    ArchiveWindow<CTreeZip> w;
    ASSERT_EQ(w.t.settvw(zip), QStringLiteral("k"));
    const QString got = w.t.extractFile(QStringLiteral("d"), QString());
    EXPECT_EQ(got, tmpFolder + QStringLiteral("tmpfile/d"));
    EXPECT_EQ(readBytes(got), QByteArray("the file")) << w.msgs.join(QLatin1Char('\n')).toStdString();

    // A rar with two entries of one name lists one row of it and extracts whole.
    const QString rar = dir + QStringLiteral("twice.rar");
    ASSERT_TRUE(writeBytes(rar, rarBytes({RarItem{"a.txt", "first"}, RarItem{"a.txt", "second"},
                                          RarItem{"b.txt", "bee"}})));
    CTKUnrar r;
    ASSERT_TRUE(r.ListRarFiles(rar, QString())) << r.strLastErrorMsg().toStdString();
    EXPECT_EQ(listedPaths(r), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    ASSERT_TRUE(r.extractRarFiles(rar, dir + QStringLiteral("rar"), QString())) << r.strLastErrorMsg().toStdString();
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("rar")), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(readBytes(dir + QStringLiteral("rar/b.txt")), QByteArray("bee"));
}

TEST(ExtractionNames, UnmarkedUtf8NamesAreUtf8AndInvalidBytesHaveAStandIn)
{
    const QString dir = freshDir(QStringLiteral("names"));
    const QString name = QStringLiteral("资料/说明.txt");
    struct Case {
        QString what, zip;
        QString expected;  // the listed path
    };
    QList<Case> cases;
    // Info-ZIP's zip, on files whose names are UTF-8 (as on every Linux system).
    if (!zipTool().isEmpty()) {
        const QString src = dir + QStringLiteral("src/");
        QDir().mkpath(src + QStringLiteral("资料"));
        ASSERT_TRUE(writeBytes(src + name, "text"));
        QProcess p;
        p.setWorkingDirectory(src);
        p.start(zipTool(), {QStringLiteral("-q"), QStringLiteral("-D"), dir + QStringLiteral("infozip.zip"), name});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
        cases.append({QStringLiteral("Info-ZIP"), dir + QStringLiteral("infozip.zip"), name});
    }
    ASSERT_TRUE(writeLibarchiveZip(dir + QStringLiteral("flagged.zip"), {{name, "text"}}, true));
    ASSERT_TRUE(firstFlaggedUtf8(dir + QStringLiteral("flagged.zip")));
    cases.append({QStringLiteral("libarchive, UTF-8 flag"), dir + QStringLiteral("flagged.zip"), name});
    ASSERT_TRUE(writeLibarchiveZip(dir + QStringLiteral("unflagged.zip"), {{name, "text"}}, false));
    ASSERT_FALSE(firstFlaggedUtf8(dir + QStringLiteral("unflagged.zip")));
    cases.append({QStringLiteral("libarchive, no flag"), dir + QStringLiteral("unflagged.zip"), name});
    ASSERT_TRUE(writeZipFile(dir + QStringLiteral("gbk.zip"), {zipFile(toGB(name), "text")}));
    cases.append({QStringLiteral("GBK"), dir + QStringLiteral("gbk.zip"), name});
    // Names invalid in what they declare: marked UTF-8 but not, and unmarked, neither UTF-8 nor GB18030.
    ASSERT_TRUE(writeZipFile(dir + QStringLiteral("badutf8.zip"), {zipFile("bad\xff.txt", "text", true)}));
    cases.append({QStringLiteral("invalid UTF-8"), dir + QStringLiteral("badutf8.zip"), QStringLiteral("bad?.txt")});
    ASSERT_TRUE(writeZipFile(dir + QStringLiteral("badgb.zip"), {zipFile("gb\x81\x7f.txt", "text")}));
    cases.append({QStringLiteral("invalid GB18030"), dir + QStringLiteral("badgb.zip"), QStringLiteral("gb??.txt")});

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        cUnzip z;
        z.ZipFile(c.zip);
        z.Directory();
        const QStringList listed = listedPaths(z);
        ASSERT_FALSE(listed.isEmpty()) << "no name vanishes";
        EXPECT_EQ(listed.last(), c.expected) << listed.join(QLatin1Char('|')).toStdString();
        // The tree shows it, and extraction writes it under that name, with and without its folders.
        FakeTreeView tree;
        CTreeZip t;
        t.initTVW(&tree, nullptr);
        ASSERT_EQ(t.settvw(c.zip), QStringLiteral("k"));
        EXPECT_TRUE(tree.hasNode(t.path2Key(QString(c.expected).replace(QLatin1Char('/'), QLatin1Char('\\')))));
        const QString out = dir + QStringLiteral("out%1").arg(++n);
        z.UnzipFolder(out);
        z.UseFolderNames(true);
        z.OverwriteExisting(true);
        ASSERT_TRUE(z.unzipAll()) << z.lastError().toStdString();
        EXPECT_EQ(readBytes(out + QLatin1Char('/') + c.expected), QByteArray("text"));
        z.UseFolderNames(false);
        ASSERT_TRUE(z.unzipOne(c.expected)) << z.lastError().toStdString();
        EXPECT_EQ(readBytes(out + QLatin1Char('/') + QFileInfo(c.expected).fileName()), QByteArray("text"));
    }
}

TEST(ExtractionReasons, ADamagedRarTellsTheReadersReason)
{
    const QString dir = freshDir(QStringLiteral("truncated"));
    const QByteArray whole = rarBytes({RarItem{"a.txt", pattern(5000)}, RarItem{"b.txt", "bee"}});
    const QString rar = dir + QStringLiteral("cut.rar");
    ASSERT_TRUE(writeBytes(rar, whole.left(whole.size() / 2)));
    CTKUnrar r;
    r.ZipFile(rar);
    struct Case {
        const char* what;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"list", [&] { return r.ListRarFiles(rar, QString()); }},
        {"extract", [&] { return r.extractRarFiles(rar, dir + QStringLiteral("out"), QString()); }},
        {"test", [&] { return r.TestRarFiles(rar, QString()); }},
        {"one entry", [&] { return r.unzip(QStringLiteral("a.txt"), QString()); }},
    };
    r.UnzipFolder(dir + QStringLiteral("one"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.run());
        const QString why = r.strLastErrorMsg();
        EXPECT_TRUE(why.contains(QStringLiteral("卷已经损坏。")) && why.contains(QLatin1String("runcated")))
            << why.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("out/a.txt")));

    // The table's texts for libarchive's reasons.
    EXPECT_EQ(rarReasonText(QStringLiteral("Truncated RAR file data"), 84), QStringLiteral("卷已经损坏。 Truncated RAR file data"));
    EXPECT_TRUE(rarReasonText(QStringLiteral("RAR data CRC mismatch"), 84).startsWith(QStringLiteral("CRC错误")));
    EXPECT_TRUE(rarReasonText(QStringLiteral("Unrecognized archive format"), 84).startsWith(QStringLiteral("文档格式不正确。")));
    EXPECT_EQ(rarReasonText(QString(), 0), QStringLiteral("未知错误。"));
}

// A rar archive cut short anywhere after its archive header (inside the first file header, between headers,
// inside an entry's data) fails every operation as a damaged volume, never as an unknown error, and a test
// or an extraction never passes on what is left.
TEST(ExtractionReasons, ARarCutShortSaysItsVolumeIsDamaged)
{
    const QString dir = freshDir(QStringLiteral("cuts"));
    const QByteArray rar4 = rarBytes({RarItem{"a.txt", pattern(300)}, RarItem{"b.txt", "bee"}});
    const QByteArray rar5 = rar5Bytes({{"a.txt", pattern(300)}, {"b.txt", "bee"}});
    for (const auto& [what, whole] : {std::pair{"RAR 4", rar4}, std::pair{"RAR 5", rar5}}) {
        for (const int cut : {20, 30, 150}) {
            SCOPED_TRACE(std::string(what) + " cut at " + std::to_string(cut));
            const QString rar = dir + QStringLiteral("cut%1.rar").arg(cut);
            ASSERT_TRUE(writeBytes(rar, whole.left(cut)));
            CTKUnrar r;
            r.ZipFile(rar);
            r.UnzipFolder(dir + QStringLiteral("one"));
            const std::function<bool()> runs[] = {
                [&] { return r.ListRarFiles(rar, QString()); },
                [&] { return r.TestRarFiles(rar, QString()); },
                [&] { return r.extractRarFiles(rar, dir + QStringLiteral("all"), QString()); },
                [&] { return r.unzip(QStringLiteral("a.txt"), QString()); },
            };
            for (const auto& run : runs) {
                EXPECT_FALSE(run());
                const QString why = r.strLastErrorMsg();
                EXPECT_TRUE(why.contains(QStringLiteral("卷已经损坏。"))) << why.toStdString();
                EXPECT_FALSE(why.contains(QStringLiteral("未知错误。"))) << why.toStdString();
            }
        }
        const QString rar = dir + QStringLiteral("whole.rar");
        ASSERT_TRUE(writeBytes(rar, whole));
        CTKUnrar r;
        EXPECT_TRUE(r.TestRarFiles(rar, QString())) << r.strLastErrorMsg().toStdString();
    }
}

// A name with a line break, tab, carriage return or ESC is written with "?" in their place, as a byte of no
// character is, by every extraction (the zip and rar readers, and the whole-archive extraction an import uses),
// and the extraction tells which names it wrote so.
TEST(ExtractionNames, ControlCharactersAreWrittenAsStandInsAndTold)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("controls"));
    const QString zip = dir + QStringLiteral("c.zip");
    ASSERT_TRUE(writeZipFile(zip, {zipFile("line\nbreak.txt", "1"), zipFile("tab\tx.txt", "2", true),
                                   zipFile("cr\rx.txt", "3"), zipFile("\xe8\xb5\x84\x1b\xe6\x96\x99.txt", "4", true),
                                   zipFile("plain.txt", "5")}));
    const QString rar = dir + QStringLiteral("c.rar");
    ASSERT_TRUE(writeBytes(rar, rarBytes({RarItem{"line\nbreak.txt", "1"}, RarItem{"plain.txt", "5"}})));
    const QStringList written{QStringLiteral("cr?x.txt"), QStringLiteral("line?break.txt"), QStringLiteral("plain.txt"),
                              QStringLiteral("tab?x.txt"), QStringLiteral("资?料.txt")};
    const QString told = QStringLiteral("4 个文件名含有控制字符(换行、制表、回车、ESC 等)或无法识别的字节，已用“?”代替写出：");

    cUnzip z;
    z.ZipFile(zip);
    z.UnzipFolder(dir + QStringLiteral("zip"));
    z.UseFolderNames(true);
    z.OverwriteExisting(true);
    EXPECT_TRUE(z.unzipAll()) << z.lastError().toStdString();
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("zip")), written);
    EXPECT_TRUE(z.extractNote().startsWith(told)) << z.extractNote().toStdString();
    EXPECT_TRUE(z.extractNote().contains(QStringLiteral("line?break.txt")));
    z.UseFolderNames(false);
    EXPECT_TRUE(z.unzipOne(QStringLiteral("plain.txt")));
    EXPECT_TRUE(z.extractNote().isEmpty());

    CTKUnrar r;
    EXPECT_TRUE(r.extractRarFiles(rar, dir + QStringLiteral("rar"), QString())) << r.strLastErrorMsg().toStdString();
    EXPECT_EQ(pathsBelow(dir + QStringLiteral("rar")), (QStringList{QStringLiteral("line?break.txt"), QStringLiteral("plain.txt")}));
    EXPECT_TRUE(r.extractNote().startsWith(QStringLiteral("1 个文件名"))) << r.extractNote().toStdString();

    const QString folder = archiveExtractFolder(QStringLiteral("controls"));
    const ExtractResult x = extractArchiveEx(zip, folder);
    EXPECT_TRUE(x.ok) << x.why.toStdString();
    EXPECT_EQ(pathsBelow(folder), written);
    QStringList standIns = x.standIns;
    standIns.sort();
    EXPECT_EQ(standIns, written.mid(0, 2) + written.mid(3));
    EXPECT_TRUE(standInNamesText(x.standIns).startsWith(told));

    // The archive window's controller says it in its status line.
    ArchiveWindow<CTreeZip> w;
    ASSERT_EQ(w.t.settvw(zip), QStringLiteral("k"));
    EXPECT_EQ(w.t.extractFile(QString(), dir + QStringLiteral("window")), QStringLiteral("ok"));
    EXPECT_TRUE(!w.msgs.isEmpty() && w.msgs.last().startsWith(told)) << w.msgs.join(QLatin1Char('|')).toStdString();
}
