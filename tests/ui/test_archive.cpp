/*
 * Checks archive extraction, file lists taken from mime data, and the opening of archive bytes
 * held in memory. The extraction tests write an archive into a fresh work folder, ask
 * archiveExtractFolder() for the target, extract there, and then judge both the returned result
 * and what lies on disk. Targets are under "tmp/" of the application folder, which the tests
 * share, so each uses titles of its own. The last test also registers a reading window for the
 * whole program and has to withdraw it before it ends.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <functional>

#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "ui/ArchiveExtract.h"
#include "common/Provided.h"
#include "ui/UiWindows.h"

namespace {
// The fields choose the kind of entry: a set linkTo makes a link whatever data holds, otherwise
// data makes a file, and with both null the entry is a folder. The pointers are borrowed, so the
// strings must live until writeArchive() returns.
struct Entry {
    const char* path;
    const char* data;    // file content; nullptr for a folder or link
    const char* linkTo;  // symlink target
    // Read only when linkTo is set: linkTo then names the target of a hard link instead of a
    // symlink.
    bool hardlink = false;
};

// Writes an archive of the given format with libarchive's writer.
QString writeArchive(const QString& file, const std::vector<Entry>& entries, bool zip)
{
    archive* a = archive_write_new();
    if (zip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(file).constData());
    for (const Entry& e : entries) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname_utf8(en, e.path);
        if (e.linkTo && e.hardlink) {
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_hardlink(en, e.linkTo);
        } else if (e.linkTo) {
            archive_entry_set_filetype(en, AE_IFLNK);
            archive_entry_set_symlink(en, e.linkTo);
        } else if (e.data) {
            archive_entry_set_filetype(en, AE_IFREG);
            // The size goes into the header, so it is set before the header is written. It is
            // measured up to the first zero byte, so an Entry cannot carry content with zero bytes
            // in it.
            archive_entry_set_size(en, la_int64_t(strlen(e.data)));
        } else {
            archive_entry_set_filetype(en, AE_IFDIR);
        }
        // Files with content carry the set-user-id and set-group-id bits (06000) on top of 0755;
        // folders and links have plain 0755.
        archive_entry_set_perm(en, e.data ? 06755 : 0755);
        archive_write_header(a, en);
        if (e.data && !e.linkTo)
            archive_write_data(a, e.data, strlen(e.data));
        archive_entry_free(en);
    }
    // Closing writes the end of the archive, such as zip's central directory, so the file is
    // complete when the caller opens it.
    archive_write_close(a);
    archive_write_free(a);
    return file;
}

// A file that cannot be opened gives a marker instead of empty bytes, so it cannot pass for an
// empty file.
QByteArray readAll(const QString& f)
{
    QFile x(f);
    return x.open(QIODevice::ReadOnly) ? x.readAll() : QByteArray("<missing>");
}
}  // namespace

// One archive mixes entries that must arrive with names and links that point elsewhere: parent
// steps, an absolute path, a symlink with a file beneath it and a hard link. Afterwards the places
// they point to are checked one by one, for tar and then for zip.
TEST(ArchiveExtract, HostileEntriesStayInsideTheFolder)
{
    const QString work = coffrel::test::freshDir(QStringLiteral("hostile"));
    const QString outside = work + QStringLiteral("outside/");
    QDir().mkpath(outside);
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "tar");
        // Both rounds use the same work folder: without these removals a file left by the tar
        // round would be blamed on the zip round.
        QFile::remove(work + QStringLiteral("x"));
        QFile::remove(outside + QStringLiteral("y"));
        const QString abs = work + QStringLiteral("abs.txt");
        QFile::remove(abs);
        // Named variables, because Entry keeps only the raw pointers; the bytes of a temporary
        // would be gone before writeArchive() reads them.
        const QByteArray absUtf8 = abs.toUtf8();
        const QByteArray outUtf8 = QDir::cleanPath(outside).toUtf8();
        const QString arc = writeArchive(work + (zip ? QStringLiteral("h.zip") : QStringLiteral("h.tar")),
                                         {{"good/文件.txt", "内容", nullptr},
                                          {"../x", "escape", nullptr},
                                          {"../../../../../../../../tmp/coffrel-escape", "escape", nullptr},
                                          {absUtf8.constData(), "abs", nullptr},
                                          {"link", nullptr, outUtf8.constData()},
                                          {"link/y", "through link", nullptr},
                                          {"hard", nullptr, "/etc/passwd", true},
                                          {"sub/", nullptr, nullptr},
                                          {"sub/z.txt", "z", nullptr}},
                                         zip);
        const QString folder = coffrel::archiveExtractFolder(QStringLiteral("h"));
        // With an empty folder the paths below would become relative to the current directory, so
        // the test stops here.
        ASSERT_FALSE(folder.isEmpty());
        const coffrel::ExtractResult r = coffrel::extractArchiveEx(arc, folder);
        EXPECT_EQ(readAll(folder + QStringLiteral("good/文件.txt")), QByteArray("内容"));
        EXPECT_EQ(readAll(folder + QStringLiteral("sub/z.txt")), QByteArray("z"));
        EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("x")));
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("x")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/coffrel-escape")));
        EXPECT_FALSE(QFileInfo::exists(abs));
        EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("y")));
        EXPECT_FALSE(QFileInfo(folder + QStringLiteral("link")).isSymLink());
        // A hard link is refused (tar); zip has none and stores an empty file instead.
        const QFileInfo hard(folder + QStringLiteral("hard"));
        EXPECT_TRUE(!hard.exists() || (hard.size() == 0 && !hard.isSymLink()));
        // A minimum: the two parent paths, the absolute path and the symlink make four, and tar's
        // hard link is the fifth. A refusal of "link/y" as well still passes.
        EXPECT_GE(r.refused.size(), zip ? 4 : 5);
        // No set-id bits come through.
        EXPECT_FALSE(QFile::permissions(folder + QStringLiteral("sub/z.txt")) & QFileDevice::ExeOwner);
    }
}

// "." is the extraction folder itself and "./x" lies inside it: both extract, nothing is refused.
TEST(ArchiveExtract, DotEntriesAreInsideTheFolder)
{
    const QString work = coffrel::test::freshDir(QStringLiteral("dots"));
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "tar");
        const QString arc = writeArchive(work + (zip ? QStringLiteral("d.zip") : QStringLiteral("d.tar")),
                                         {{".", nullptr, nullptr},
                                          {"./", nullptr, nullptr},
                                          {"./dot.txt", "dot", nullptr},
                                          {"./sub/./x.txt", "x", nullptr}},
                                         zip);
        const QString folder = coffrel::archiveExtractFolder(QStringLiteral("d"));
        const coffrel::ExtractResult r = coffrel::extractArchiveEx(arc, folder);
        EXPECT_TRUE(r.ok) << r.why.toStdString();
        EXPECT_TRUE(r.refused.isEmpty()) << r.refused.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(readAll(folder + QStringLiteral("dot.txt")), QByteArray("dot"));
        EXPECT_EQ(readAll(folder + QStringLiteral("sub/x.txt")), QByteArray("x"));
    }
    // Each row gives a raw name, whether it is accepted as an entry name, its cleaned form, and
    // whether it means the extraction folder itself. The two answers are separate: "." is not
    // accepted as a name but is the folder, while "./.." and "/." are neither. A backslash counts
    // as a separator here, so ".\x.txt" becomes "x.txt".
    const struct {
        const char* raw;
        bool safe;
        const char* clean;
        bool itself;
    } names[] = {
        {"./x", true, "x", false},          {"a/./b", true, "a/b", false}, {".", false, "", true},
        {"./", false, "", true},            {"./..", false, "", false},    {"/.", false, "", false},
        {".\\x.txt", true, "x.txt", false},
    };
    for (const auto& n : names) {
        QString clean;
        EXPECT_EQ(coffrel::safeArchiveEntryName(QString::fromUtf8(n.raw), clean), n.safe) << n.raw;
        // The cleaned form is compared only for accepted names; for the others this test sets no
        // rule about what is left in it.
        if (n.safe) {
            EXPECT_EQ(clean, QString::fromUtf8(n.clean)) << n.raw;
        }
        EXPECT_EQ(coffrel::archiveEntryIsItsFolder(QString::fromUtf8(n.raw)), n.itself) << n.raw;
    }
}

TEST(ArchiveExtract, FolderIsEmptiedFirstAndOnlyOurOwnFolderIsUsed)
{
    const QString work = coffrel::test::freshDir(QStringLiteral("plain"));
    const QString arc = writeArchive(work + QStringLiteral("p.zip"), {{"a.txt", "A", nullptr}}, true);
    const QString folder = coffrel::archiveExtractFolder(QStringLiteral("书"));
    QDir().mkpath(folder);
    // A leftover from an earlier extraction; opening and closing it is enough to create it, and it
    // must be gone after the next one.
    QFile old(folder + QStringLiteral("old.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    EXPECT_TRUE(extractArchive(arc, folder, QStringLiteral("zip")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("old.txt")));
    EXPECT_EQ(readAll(folder + QStringLiteral("a.txt")), QByteArray("A"));

    // Titles that would name the temporary folder itself or leave it are refused.
    for (const char* t : {"", "  ", "..", ".", "a/b"})
        EXPECT_TRUE(coffrel::archiveExtractFolder(QString::fromUtf8(t)).isEmpty()) << t;
    // "\\" is a character of a Linux name: one folder of that name inside "tmp/".
    EXPECT_EQ(coffrel::archiveExtractFolder(QStringLiteral("..\\x")),
              coffrel::archiveExtractFolder(QStringLiteral("书")).replace(QStringLiteral("书"), QStringLiteral("..\\x")));
    // Folders outside "tmp/", and "tmp/" itself, are never emptied or written.
    QFile keep(work + QStringLiteral("keep.txt"));
    // Serves twice: as a file that must survive the refused extractions, and as the input that is
    // no archive.
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("this is plain text, not an archive");
    keep.close();
    // "tmp/../plain" begins with "tmp/" as text but resolves to the work folder, so comparing the
    // start of the path would not be enough to refuse it.
    for (const QString& f :
         {work, appFolder + QStringLiteral("tmp/"), appFolder + QStringLiteral("tmp/../plain"), QString()})
        EXPECT_FALSE(extractArchive(arc, f)) << f.toStdString();
    // The file lies in the work folder, which two of the four refused paths name, so its survival
    // shows that neither call emptied it.
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));
    // A file that is no archive fails.
    EXPECT_FALSE(extractArchive(keep.fileName(), coffrel::archiveExtractFolder(QStringLiteral("k"))));
}

// A small archive of a huge content stops at the extraction limit, says so, and leaves nothing half unpacked.
TEST(ArchiveExtract, ExtractionStopsAtItsSizeLimit)
{
    const QString work = coffrel::test::freshDir(QStringLiteral("bomb"));
    const QString arc = work + QStringLiteral("bomb.zip");
    {
        // Written by hand because writeArchive() measures content with strlen(), which would take
        // a run of zero bytes as empty.
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_open_filename(a, QFile::encodeName(arc).constData());
        const QByteArray zeros(3 * 1024 * 1024, '\0');
        // The small file goes first, so it comes before the entry that passes the limit; the empty
        // folder checked below means that it is not left behind either.
        for (const char* name : {"small.txt", "zeros.bin"}) {
            archive_entry* en = archive_entry_new();
            archive_entry_set_pathname_utf8(en, name);
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_perm(en, 0644);
            const qsizetype n = name[0] == 's' ? 5 : zeros.size();
            archive_entry_set_size(en, la_int64_t(n));
            archive_write_header(a, en);
            archive_write_data(a, name[0] == 's' ? "small" : zeros.constData(), size_t(n));
            archive_entry_free(en);
        }
        archive_write_close(a);
        archive_write_free(a);
    }
    // The archive is under 100 KB while its content is over 3 MB, so the 1 MB limit below can only
    // be reached by counting unpacked bytes.
    ASSERT_LT(QFileInfo(arc).size(), 100 * 1024);
    const QString folder = coffrel::archiveExtractFolder(QStringLiteral("bomb"));
    const coffrel::ExtractResult stopped = coffrel::extractArchiveEx(arc, folder, QString(), 1024 * 1024);
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.why.contains(QStringLiteral("上限 1 MB"))) << stopped.why.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // The same archive into the same folder with room to spare: 3 MB and five bytes fit in 4 MB,
    // so it was the limit that stopped the first run.
    const coffrel::ExtractResult whole = coffrel::extractArchiveEx(arc, folder, QString(), 4 * 1024 * 1024);
    EXPECT_TRUE(whole.ok);
    EXPECT_TRUE(whole.why.isEmpty());
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("zeros.bin")).size(), 3 * 1024 * 1024);
    // The product is 2147483648, one more than a 32-bit int holds, hence the qint64 on the first
    // factor.
    EXPECT_EQ(coffrel::extractLimitBytes(), qint64(2048) * 1024 * 1024) << "the default without a setting";
}

using coffrel::test::withFileSizeLimit;

// A write that fails (here past the process's file-size limit, with SIGXFSZ ignored, as on a full disk) is a
// failure with its reason, and the folder holds nothing of the archive after it.
TEST(ArchiveExtract, AFailedWriteIsAFailureAndLeavesNothing)
{
    const QString work = coffrel::test::freshDir(QStringLiteral("fsize"));
    // Filled with a letter, not zeros, so that strlen() in writeArchive() sees the full 3 MB.
    const std::string big(3 * 1024 * 1024, 'b');
    const QString arc = writeArchive(work + QStringLiteral("big.zip"),
                                     {{"small.txt", "small", nullptr}, {"big.bin", big.c_str(), nullptr}}, true);
    const QString folder = coffrel::archiveExtractFolder(QStringLiteral("fsize"));
    coffrel::ExtractResult r;
    // The archive is written before and only the extraction runs under the limit. The 5 bytes of
    // small.txt fit in 1 MB and the 3 MB of big.bin do not, so the reason must name big.bin.
    withFileSizeLimit(1024 * 1024, [&] { r = coffrel::extractArchiveEx(arc, folder); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.why.contains(QStringLiteral("写文件错误。big.bin"))) << r.why.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // With the old limit back, the same call succeeds, so the failed run leaves the folder usable.
    const coffrel::ExtractResult whole = coffrel::extractArchiveEx(arc, folder);
    EXPECT_TRUE(whole.ok) << whole.why.toStdString();
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("big.bin")).size(), qint64(big.size()));
}

// Plain text that looks like a path is not taken as a file, and null mime data gives an empty
// list. Of the three URLs the https one is dropped, and the other two keep their order.
TEST(ClipboardFiles, FileListsGiveLocalPathsOnly)
{
    QMimeData none;
    none.setText(QStringLiteral("/just/text"));
    EXPECT_TRUE(coffrel::filesOfMimeData(&none).isEmpty());
    EXPECT_TRUE(coffrel::filesOfMimeData(nullptr).isEmpty());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/数据/图片 一.jpg")), QUrl(QStringLiteral("https://x.org/a")),
                   QUrl::fromLocalFile(QStringLiteral("/b.txt"))});
    EXPECT_EQ(coffrel::filesOfMimeData(&files),
              (QStringList{QStringLiteral("/数据/图片 一.jpg"), QStringLiteral("/b.txt")}));
}

namespace {
// The archive reading window, answered by the test's function.
struct FakeReadingWindows : coffrel::ReadingWindows {
    // Must be set before an archive is shown: calling an empty std::function throws.
    std::function<void(const QString&, qint32, bool)> archive;
    void showFolder(const QString&, qint32) override {}
    void showArchive(const QString& f, qint32 wallpaperId, bool isManager) override { archive(f, wallpaperId, isManager); }
};
}  // namespace

TEST(ArchiveExtract, ArchiveBytesOpenFromATemporaryFileNamedByTheTitle)
{
    QString opened;
    // Starts as true, so the false expected below can only come from the call itself.
    bool manager = true;
    auto windows = std::make_unique<FakeReadingWindows>();
    // Captures this test's locals by reference, so the registered window must not outlive them.
    windows->archive = [&](const QString& f, qint32, bool m) {
        opened = f;
        manager = m;
    };
    coffrel::provide<coffrel::ReadingWindows>(std::move(windows));
    EXPECT_TRUE(showArchiveData(QByteArray("PK\x03\x04"), QStringLiteral("照片"), QStringLiteral("zip"), 0));
    EXPECT_TRUE(opened.endsWith(QStringLiteral("/tmp/tmpfile/照片.zip")));
    EXPECT_FALSE(manager);
    EXPECT_EQ(readAll(opened), QByteArray("PK\x03\x04"));
    // A title is a name, never a path.
    EXPECT_TRUE(showArchiveData(QByteArray("x"), QStringLiteral("../../逃"), QStringLiteral("rar"), 0));
    EXPECT_EQ(QFileInfo(opened).absolutePath() + QLatin1Char('/'), appFolder + QStringLiteral("tmp/tmpfile/"));
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral(".._.._逃.rar"));
    EXPECT_TRUE(showArchiveData(QByteArray("x"), QString(), QString(), 0));
    EXPECT_TRUE(opened.endsWith(QStringLiteral(".dat")));
    // Cleared so that a path found here afterwards would mean a window was opened; it stays empty
    // through the write failure below too.
    opened.clear();
    EXPECT_FALSE(showArchiveData(QByteArray(), QStringLiteral("a"), QStringLiteral("zip"), 0));
    EXPECT_TRUE(opened.isEmpty());
    // A copy that cannot be written whole is neither left under its name nor opened.
    bool shown = true;
    // 256 KB against a limit of 64 KB, so the copy breaks off partway.
    withFileSizeLimit(64 * 1024, [&] {
        shown = showArchiveData(QByteArray(256 * 1024, 'z'), QStringLiteral("大"), QStringLiteral("zip"), 0);
    });
    EXPECT_FALSE(shown);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("tmp/tmpfile/大.zip")));
    // The window's function refers to locals of this test, so it is taken out before they go.
    coffrel::withdraw<coffrel::ReadingWindows>();
}
