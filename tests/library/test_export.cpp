// Export of entries and folders to disk, and opening an entry with its program: safe names, numbered
// names, every encode type read back, large exports, locked folders, links, and failed writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "LibraryTestHelpers.h"
#include "library/LibraryHooks.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;
using coffrel::test::filesUnder;
using coffrel::test::gb;

}  // namespace

// Entry titles are used as file names, so each one here tries to break a name: parent steps,
// slashes, control characters, outer blanks, a duplicate, an absolute path and an empty title. The
// folder's own title climbs too, which matters for saveToFileLX, since that call makes a folder on
// disk.
TEST(LibraryExport, HostileTitlesStayInsideTheTarget)
{
    Lib L(QStringLiteral("export_hostile"));
    L.add(2, 1, "../up", true);
    const char* titles[] = {"../../evil", "a/b", "..", "x\ty\r\n", " pad ", "same", "same", "/etc/passwd", ""};
    qint32 id = 10;
    for (const char* t : titles)
        L.add(id++, 2, QString::fromLatin1(t), false, QByteArray(t) + "!", "txt");
    // An entry with empty content. It is counted by the exports below but adds no file to the
    // total checked further down.
    L.add(id++, 2, "gone", false, "", "txt");
    const QString base = coffrel::test::freshDir(QStringLiteral("export_hostile_out"));
    const QString out = base + QStringLiteral("target");
    QDir().mkpath(out);
    // A file that was there before the export, with the name that the later entry "keep" would
    // take.
    QFile pre(out + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(pre.open(QIODevice::WriteOnly));
    pre.write("mine");
    pre.close();
    QString p = out;
    // Ten is the nine titles plus "gone": the result counts the entries taken up, not the files
    // written.
    EXPECT_EQ(L.book.saveToFileUnder(2, p, false), 10);
    // A second export beside the first overwrites nothing.
    EXPECT_EQ(L.book.saveToFileUnder(2, p, false), 10);
    L.add(id++, 2, "keep", false, "theirs", "txt");
    EXPECT_EQ(L.book.saveToFileLX(2, out), 11);
    // The listing starts at the parent of the target, so a file that climbed one level would
    // appear here without the "target" prefix.
    const QStringList outside = filesUnder(base);
    for (const QString& f : outside)
        EXPECT_TRUE(f.startsWith(QStringLiteral("target"))) << f.toStdString();
    QStringList inTarget = filesUnder(out);
    // Names without a slash are the direct children of the target: keep.txt, nine files from each
    // of the two flat exports, and the one folder made by saveToFileLX, 20 in all.
    EXPECT_EQ(inTarget.filter(QRegularExpression(QStringLiteral("^[^/]*$"))).size(), 1 + 18 + 1);
    QFile k(out + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), QByteArray("mine"));
    // The tab and the line break in "x\ty\r\n" are dropped, not replaced, which leaves "xy".
    EXPECT_TRUE(inTarget.contains(QStringLiteral("xy.txt")));
    EXPECT_TRUE(inTarget.contains(QStringLiteral("same (2).txt")));
    for (const QString& f : inTarget) {
        QFileInfo fi(out + QLatin1Char('/') + f);
        // filesUnder lists folders as well, and those need their execute bits to be entered, so
        // the check is for plain files.
        if (fi.isFile())
            EXPECT_FALSE(fi.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    }
}

// Compares the three ways out: saveToFileUnder writes a folder's direct entries flat, with numbers
// if asked, saveToFileLX rebuilds the folder tree, and saveToFile writes one entry into a folder.
TEST(LibraryExport, NumberedNamesAndFolders)
{
    Lib L(QStringLiteral("export_numbered"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "abc", false, "1", "txt");
    L.add(4, 2, "007_x", false, "2", "jpg");
    L.add(5, 2, "y_2", false, "3", "doc");
    L.add(6, 2, "d", false, "4", "txt");
    L.add(7, 2, "B", true);
    L.add(8, 7, "f", false, "5", "txt");
    const QString out = coffrel::test::freshDir(QStringLiteral("export_numbered_out"));
    QString p = out + QStringLiteral("seq/");
    // Four, not five: "f" lies in the sub-folder B, and the flat export does not go down into it.
    EXPECT_EQ(L.book.saveToFileUnder(2, p, true), 4);
    // Numbers follow the place in the folder. "abc" is first and gets 001_, "d" is fourth and gets
    // 004_. "007_x" and "y_2" keep their titles as they are but still use up places 2 and 3.
    EXPECT_EQ(filesUnder(p), (QStringList{"001_abc.txt", "004_d.txt", "007_x.jpg", "y_2.doc"}));
    EXPECT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("tree/")), 5);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("tree/A/B/f.txt")));
    // With an empty name the file is called after the entry's title and format, and the missing
    // folder "one" is created.
    EXPECT_TRUE(L.book.saveToFile(8, out + QStringLiteral("one"), QString()));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("one/f.txt")));
}

TEST(LibraryExport, ContentReadsBackExactlyForEveryEncodeType)
{
    QByteArray big;
    for (int i = 0; i < 300000; ++i)
        big += char('a' + (i * 7 + i / 13) % 26);
    // The unsigned factor makes the product wrap modulo 2^32, and the shift picks middle bits of
    // it, so the bytes look random yet are the same on each run.
    QByteArray noise(70000, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    // The stored address is GB encoded and ends at the zero byte. What follows it must not reach
    // the shortcut file, which is written in UTF-8.
    const QByteArray link = gb("http://example.org/页") + QByteArray(1, '\0') + "ignored";
    // The encode type is fixed when the library is made, so each round builds a new library and
    // its own output folder.
    for (qint32 type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        Lib L(QStringLiteral("export_types%1").arg(type), type);
        L.add(2, 1, "F", true);
        L.add(3, 2, "big", false, big, "txt");      // compressed
        L.add(4, 2, "noise", false, noise, "bin");  // too random to shrink much
        L.add(5, 2, "tiny", false, "x", "txt");
        L.add(6, 2, "site", false, link, "url");
        L.add(7, 2, "rowless", true);  // a sub-folder
        L.add(8, 7, "inner", false, big.left(1000), "txt");
        // A tree row without its content row.
        auto* t = L.book.myRS();
        // The row goes straight into the tree table, because L.add would also store content. With
        // path false it stands for an entry, so the export tries it and has to report the failure.
        ASSERT_TRUE(t->addNew());
        t->setValue(QStringLiteral("id"), 9);
        t->setValue(QStringLiteral("pid"), 2);
        t->setValue(QStringLiteral("bt"), QStringLiteral("lost"));
        t->setValue(QStringLiteral("path"), false);
        ASSERT_TRUE(t->update());
        QStringList msgs;
        QObject::connect(&L.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { msgs << m; });
        const QString out = coffrel::test::freshDir(QStringLiteral("export_types_out%1").arg(type));
        // Five entries with content plus "lost": a failed entry is counted as well, and it does
        // not stop the others. The sub-folder itself is not counted.
        EXPECT_EQ(L.book.saveToFileLX(2, out), 6);
        auto file = [&](const QString& name) {
            QFile f(out + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        };
        const std::pair<const char*, QByteArray> files[] = {
            {"F/big.txt", big},
            {"F/noise.bin", noise},
            {"F/tiny.txt", "x"},
            {"F/site.url",
             QByteArray("[InternetShortcut]\r\nURL=") + QStringLiteral("http://example.org/页").toUtf8() + "\r\n"},
            {"F/rowless/inner.txt", big.left(1000)},
        };
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(file(QString::fromLatin1(name)), bytes) << name;
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("F/lost")));
        EXPECT_TRUE(msgs.contains(QStringLiteral("导出 <lost> 失败。 ")));
        QString p = out + QStringLiteral("under");
        // The direct entries 3, 4, 5, 6 and 9. "inner" is in the sub-folder and stays out.
        EXPECT_EQ(L.book.saveToFileUnder(2, p, false), 5);
        EXPECT_EQ(file(QStringLiteral("under/noise.bin")), noise);
    }
}

TEST(LibraryExport, LargeExportsReadBackAndTheLibraryStaysWritable)
{
    // Over 32 MB of plain content makes the export read through a memory map of the library file.
    Lib L(QStringLiteral("export_large"));
    QByteArray big(34 * 1024 * 1024, Qt::Uninitialized);
    // The i / 4096 term shifts the letters once more per 4096 bytes: byte 0 is 'a' and byte 4096
    // is 'd' (4097 % 23 = 3). A block read from the wrong place therefore shows up in the
    // comparison.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i / 4096 + i) % 23);
    L.add(2, 1, "F", true);
    L.add(3, 2, "big", false, big, "txt");
    L.add(4, 2, "small", false, "first", "txt");
    const QString out = coffrel::test::freshDir(QStringLiteral("export_large_out"));
    auto file = [&](const QString& name) {
        QFile f(out + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    ASSERT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("one")), 2);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 34 MB arrays on a mismatch.
    EXPECT_TRUE(file(QStringLiteral("one/F/big.txt")) == big);
    // Rows written after the export are what the next export reads.
    EXPECT_TRUE(L.book.putNR(4, "second"));
    L.add(5, 2, "new", false, big.left(5000), "txt");
    ASSERT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("two")), 3);
    EXPECT_EQ(file(QStringLiteral("two/F/small.txt")), QByteArray("second"));
    EXPECT_EQ(file(QStringLiteral("two/F/new.txt")), big.left(5000));
    EXPECT_TRUE(file(QStringLiteral("two/F/big.txt")) == big);
    // The library's own read must agree with what the second export wrote.
    EXPECT_EQ(Lib::readFrom(L.book, 4), QByteArray("second"));
}

TEST(LibraryExport, LockedFoldersAreLeftOutUntilUnlocked)
{
    Lib L(QStringLiteral("export_locked"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "open", false, "a", "txt");
    L.add(4, 2, "S", true);
    L.add(5, 4, "secret", false, "b", "txt");
    qint32 s = 4;
    ASSERT_TRUE(L.book.putPasswd(QStringLiteral("pw"), s));
    // Opening the library again starts without the password having been given, so folder S is
    // locked from here until checkPasswd.
    ASSERT_TRUE(L.book.openDB(L.path));
    const QString out = coffrel::test::freshDir(QStringLiteral("export_locked_out"));
    EXPECT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("one")), 1);
    // Not even an empty folder S is made, so the export does not show its title.
    EXPECT_EQ(filesUnder(out + QStringLiteral("one")), (QStringList{"F", "F/open.txt"}));
    QString p = out + QStringLiteral("under");
    // Naming the locked folder itself, or an entry inside it, does not get round the lock either.
    EXPECT_EQ(L.book.saveToFileUnder(4, p, false), 0);
    EXPECT_FALSE(L.book.saveToFile(5, out, QString()));
    ASSERT_TRUE(L.book.checkPasswd(s, QStringLiteral("pw")));
    // checkPasswd unlocks for the library object as it is open now, so the same call takes in
    // "secret" without another open.
    EXPECT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("two")), 2);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("two/F/S/secret.txt")));
}

TEST(LibraryExport, NeverWritesThroughLinksAndFailedWritesLeaveNothing)
{
    Lib L(QStringLiteral("export_fail"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "small", false, QByteArray(100, 's'), "txt");
    QByteArray big(50000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 2654435761u) >> 11);
    L.add(4, 2, "big", false, big, "bin");
    const QString base = coffrel::test::freshDir(QStringLiteral("export_fail_out"));
    const QString out = base + QStringLiteral("target");
    QDir().mkpath(out);
    // A link under the entry's own name that points outside the target.
    QFile victim(base + QStringLiteral("victim"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("untouched");
    victim.close();
    ASSERT_TRUE(QFile::link(base + QStringLiteral("victim"), out + QStringLiteral("/small.txt")));
    // This link points at nothing. An existence check that follows links would call the name free,
    // and writing to it would create "nowhere" outside the target.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("nowhere"), out + QStringLiteral("/small (2).txt")));
    // Files may grow to 10000 bytes only: the big entry's write fails part way.
    QString p = out;
    // Starts at -1 so that a callback that never ran cannot pass for an export.
    qint32 n = -1;
    // Only the export runs under the limit. "small" with 100 bytes fits, "big" with 50000 does
    // not.
    coffrel::test::withFileSizeLimit(10000, [&] { n = L.book.saveToFileUnder(2, p, false); });
    EXPECT_EQ(n, 2);
    QFile v(base + QStringLiteral("victim"));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("nowhere")));
    // Both earlier names are taken by links, so the entry moves on to the third.
    QFileInfo written(out + QStringLiteral("/small (3).txt"));
    ASSERT_TRUE(written.isFile());
    EXPECT_EQ(written.size(), 100);
    // Read and write for the owner alone. Qt also reports the User flags, which describe the
    // current user, here the owner.
    EXPECT_EQ(written.permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // QDir::System is needed because Qt lists broken links only with it. No big.bin is there, so
    // the part written before the failure was removed.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"small (2).txt", "small (3).txt", "small.txt"}));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/small (2).txt")).isSymLink());
}

// showShell writes a copy of the entry to disk and hands it to the openFile hook, which stands in
// for the desktop here. What counts is which entries reach the hook, and under which names.
TEST(LibraryOpen, DefaultProgramOnlyAndNoProgramsRun)
{
    Lib L(QStringLiteral("shell"));
    L.add(2, 1, "a", false, "hello", "txt");
    L.add(3, 1, "s", false, "echo hi", "sh");
    L.add(4, 1, "t", false, "#!/bin/sh\nrm -rf ~", "txt");
    L.add(5, 1, "../x", false, "data", "txt");
    QStringList opened;
    coffrel::libraryHooks().openFile = [&](const QString& f) {
        opened << f;
        return true;
    };
    EXPECT_TRUE(L.book.showShell(2, true));
    // Entry 3 is refused for its format, as its text has no interpreter line. Entry 4 has a
    // harmless format but starts with "#!", so its content decides.
    EXPECT_FALSE(L.book.showShell(3, true));
    EXPECT_FALSE(L.book.showShell(4, false));
    EXPECT_TRUE(L.book.showShell(5, true));
    EXPECT_TRUE(L.book.showShell(2, true));
    // The hook is shared by the whole process and refers to the local list, so it is reset before
    // an ASSERT can leave the test.
    coffrel::libraryHooks().openFile = nullptr;
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/a.txt")));
    // Opening the same entry twice gives two copies under different paths.
    EXPECT_NE(opened[0], opened[2]);
    // The copy of "../x" lies in the same folder as that of "a", so the title did not climb out.
    EXPECT_EQ(QFileInfo(opened[1]).absolutePath(), QFileInfo(opened[0]).absolutePath());
    for (const QString& f : opened)
        EXPECT_FALSE(QFileInfo(f).permissions() & QFileDevice::ExeOwner);

    // A format with a line break, and a launcher under a harmless format: the copy is what the desktop would
    // run, so it is not handed on (nor left behind).
    opened.clear();
    // The hook would report success, so a false result below comes from showShell itself.
    coffrel::libraryHooks().openFile = [&](const QString& f) {
        opened << f;
        return true;
    };
    const QByteArray launcher("[Desktop Entry]\nType=Application\nName=x\nExec=xterm\n");
    L.add(6, 1, "l", false, launcher, "desktop\n");
    L.add(7, 1, "m", false, launcher, "dat");
    EXPECT_FALSE(L.book.showShell(6, false));
    EXPECT_FALSE(L.book.showShell(7, false));
    EXPECT_FALSE(L.book.showShell(7, true));
    coffrel::libraryHooks().openFile = nullptr;
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

TEST(LibraryExport, LinksBecomeShortcutsAndExistingFoldersAreWrittenInto)
{
    Lib L(QStringLiteral("export_links"));
    L.add(2, 1, "F", true);
    const QString out = coffrel::test::freshDir(QStringLiteral("export_links_out"));
    const QString target = coffrel::test::freshDir(QStringLiteral("export_links_target")) + QStringLiteral("t.txt");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    // For the format "lnk" the content is the path of the target, GB encoded, and the export makes
    // a symbolic link from it.
    L.add(3, 2, "home", false, coffrel::toGB(target), "lnk");
    L.add(4, 2, "note", false, "text", "txt");
    ASSERT_EQ(L.book.saveToFileLX(2, out), 2);
    const QFileInfo link(out + QStringLiteral("F/home.lnk"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), target);
    // A second export goes into the same folder and overwrites nothing there.
    ASSERT_EQ(L.book.saveToFileLX(2, out), 2);
    // Folder F is reused, not numbered. Only the names inside it get a number, and that holds for
    // links as well as files.
    EXPECT_EQ(filesUnder(out), (QStringList{"F", "F/home (2).lnk", "F/home.lnk", "F/note (2).txt", "F/note.txt"}));
    // A file in the folder's place is left alone: the folder gets a name of its own beside it.
    const QString other = coffrel::test::freshDir(QStringLiteral("export_links_other"));
    QFile blocker(other + QStringLiteral("F"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("mine");
    blocker.close();
    ASSERT_EQ(L.book.saveToFileLX(2, other), 2);
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("F (2)/note.txt")).isFile());
    // Four bytes are the "mine" written above.
    EXPECT_EQ(QFileInfo(other + QStringLiteral("F")).size(), 4);
    // An entry saved under a chosen shortcut name is a shortcut as well.
    EXPECT_TRUE(L.book.saveToFileByID(3, other + QStringLiteral("picked.lnk")));
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("picked.lnk")).isSymLink());
}
