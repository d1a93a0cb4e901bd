// Media files kept outside, deleting entries and folders, node fields and re-encoding a library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "../support/LibraryFixture.h"
#include "../support/TestClock.h"
#include "../support/TestSupport.h"
#include "library/Modcrc32.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;

// An unreadable or missing file gives an empty array, so comparing it with expected content fails
// on the comparison instead of stopping the test.
QByteArray readAll(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pattern is fixed, so a second call with the same length rebuilds the same content. (i * 31 +
// 7) alone repeats every 256 bytes; mixing in i >> 8 makes neighbouring 256-byte blocks differ, so
// data shifted by a block is noticed. Byte 0 is 7, which is distinct from the 0 that a locked file
// starts with.
QByteArray media(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 31 + 7) ^ (i >> 8));
    return b;
}

TEST(MediaKeptOutside, LockAndRestoreARealFileByteForByte)
{
    Lib lib(QStringLiteral("media"));
    // Has to exist before the insert, because that call draws the lock bytes that are compared
    // below.
    coffrel::test::SequenceRandom lockBytes({0xA5 / 4294967296.0});  // every byte drawn is 0xA5
    const QByteArray orig = media(10000);
    const QString file = lib.writeFile(QStringLiteral("film.mp4"), orig);
    const qint32 id = lib.book.insertAMediaFile(1, file);
    ASSERT_GT(id, 0);
    QByteArray disk = readAll(file);
    ASSERT_EQ(disk.size(), 10000);
    // The lock covers the first 4096 bytes: a zero at offset 0, then 4095 drawn bytes. From offset
    // 4096 on, the file keeps its own content, and its length stays 10000.
    EXPECT_EQ(disk.at(0), 0);
    EXPECT_EQ(disk.mid(1, 4095), QByteArray(4095, char(0xA5)));
    EXPECT_EQ(disk.mid(4096), orig.mid(4096));
    // 0x420 is 0x400, the bit the media folder test looks for as well, plus 0x20, which a plain
    // text entry also carries.
    EXPECT_EQ(lib.book.attrByid(id), 0x420);
    EXPECT_EQ(lib.book.sizeByid(id), 10000);
    EXPECT_TRUE(lib.book.mediaFileName(id).endsWith(QStringLiteral("film.mp4")));

    // Importing the locked file again would store the lock block as its head: refused.
    EXPECT_EQ(lib.book.insertAMediaFile(1, file), 0);
    EXPECT_EQ(lib.book.insertFile(1, file), 0);

    // Without the second argument, a restored file is put on the relock queue, and closeDB() works
    // through that queue. Passing true, as done after reopening, restores the file but leaves the
    // queue empty, so it stays readable.
    EXPECT_EQ(lib.book.restoreAMedia(id), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(readAll(file), orig);
    EXPECT_EQ(lib.book.mediaRelockQueue(), QList<qint32>{id});
    lib.book.closeDB();
    EXPECT_NE(readAll(file), orig) << "closing locks it again";
    ASSERT_TRUE(lib.book.openDB(lib.path));
    EXPECT_FALSE(lib.book.restoreAMedia(id, true).isEmpty());
    EXPECT_EQ(readAll(file), orig);
    EXPECT_TRUE(lib.book.mediaRelockQueue().isEmpty());
}

TEST(MediaKeptOutside, SmallFilesAreNeverExtendedAndReplacedFilesAreNotTouched)
{
    Lib lib(QStringLiteral("media2"));
    const QByteArray small = media(1000);
    const QString file = lib.writeFile(QStringLiteral("s.mp3"), small);
    // 1000 bytes is less than the 4096-byte lock block, so the lock has to stop at the end of the
    // file. A full block would make it grow.
    const qint32 id = lib.book.insertAMediaFile(1, file);
    ASSERT_GT(id, 0);
    EXPECT_EQ(QFileInfo(file).size(), 1000);
    // The entry was already taken in by the insert, and asking again still reports success without
    // changing the length.
    EXPECT_TRUE(lib.book.encodeAmediaFile(id));
    EXPECT_EQ(QFileInfo(file).size(), 1000);
    // A one-byte file is refused with id 0.
    EXPECT_EQ(lib.book.insertAMediaFile(1, lib.writeFile(QStringLiteral("one.mp3"), "x")), 0);

    // Another file now stands at the path: neither restored into nor locked.
    const QByteArray other = media(3000);
    QFile::remove(file);
    lib.writeFile(QStringLiteral("s.mp3"), other);
    EXPECT_TRUE(lib.book.restoreAMedia(id).isEmpty());
    EXPECT_FALSE(lib.book.encodeAmediaFile(id));
    EXPECT_EQ(readAll(file), other);
}

TEST(MediaKeptOutside, DeletingALockedEntryGivesTheFileItsHeadBack)
{
    Lib lib(QStringLiteral("media3"));
    const QByteArray orig = media(6000);
    const QString d = lib.dir + QStringLiteral("films/");
    QDir().mkpath(d + QStringLiteral("sub"));
    lib.writeFile(QStringLiteral("films/a.avi"), orig);
    lib.writeFile(QStringLiteral("films/sub/b.avi"), orig);
    lib.writeFile(QStringLiteral("films/sub/c.avi"), "1");  // too short: not counted
    // The result counts the files taken in, including those in subfolders: a.avi and sub/b.avi
    // make 2.
    EXPECT_EQ(lib.book.insertAMediaDir(1, d), 2);
    const qint32 folder = lib.book.findPidPath(1, QStringLiteral("films"));
    ASSERT_GT(folder, 0);
    EXPECT_TRUE(lib.book.attrExist(folder, 0x400));
    EXPECT_NE(readAll(d + QStringLiteral("a.avi")), orig);
    // Deleting the folder has to reach sub/b.avi one level down as well. Once the entries are
    // gone, the library can no longer restore the files by id, so the heads must be written back
    // as part of the delete.
    ASSERT_TRUE(lib.book.deletePath(folder));
    EXPECT_EQ(readAll(d + QStringLiteral("a.avi")), orig);
    EXPECT_EQ(readAll(d + QStringLiteral("sub/b.avi")), orig);
    EXPECT_FALSE(lib.book.LXexist(folder));
}

TEST(Deleting, FoldersStayWholeOrGoWhole)
{
    Lib lib(QStringLiteral("delfold"));
    const qint32 f = lib.book.insertPathBT(QStringLiteral("f"), 1);
    // Collects the ids of the whole branch: the folder, two subfolders and six texts, 9 in all.
    QList<qint32> all{f};
    for (const char* sub : {"s1", "s2"}) {
        const qint32 s = lib.book.insertPathBT(QString::fromLatin1(sub), f);
        all << s;
        for (int i = 0; i < 3; ++i)
            all << lib.book.insertText(s, QStringLiteral("e%1").arg(i), QStringLiteral("text"));
    }
    // A password row on the folder (bit 0x1000 with its content row).
    ASSERT_TRUE(
        lib.book.myDB()->execute(QStringLiteral("INSERT INTO nr(id, size, gs, zed) VALUES (?1, 0, '', 0)"), {f}));
    lib.book.addAttr(f, 0x1000);
    // The refusal must leave both halves of the password in place. The bit without its row, or the
    // row without its bit, would be an inconsistent folder.
    EXPECT_FALSE(lib.book.deleteRecPid(f));
    EXPECT_TRUE(lib.book.attrExist(f, 0x1000));
    EXPECT_TRUE(lib.book.NRexist(f)) << "password row kept with its bit";

    const qint32 keep = lib.book.insertText(1, QStringLiteral("keep"), QStringLiteral("k"));
    // Locked, the folder is not deleted; open (its bit cleared behind the library's back) it goes whole.
    EXPECT_FALSE(lib.book.deleteRec(1, QStringLiteral("f"), QString()));
    auto rows = lib.book.myDB()->openQuery(QStringLiteral("SELECT COUNT(*) FROM tree"));
    ASSERT_TRUE(rows && rows->next());
    // The 9 ids of the branch plus the keep entry and the root entry give 11, so the refused
    // delete has not removed part of the branch.
    EXPECT_EQ(rows->value(0).toInt(), all.size() + 2);
    // Ends the open read before the same database is written to.
    rows.reset();
    // 4096 is 0x1000, so the mask clears the password bit and leaves the other attributes alone.
    ASSERT_TRUE(lib.book.myDB()->execute(QStringLiteral("UPDATE tree SET attr = attr & ~4096 WHERE id = ?1"), {f}));
    ASSERT_TRUE(lib.book.deleteRec(1, QStringLiteral("f"), QString()));
    for (qint32 id : all)
        EXPECT_FALSE(lib.book.LXexist(id)) << id;
    auto q = lib.book.myDB()->openQuery(QStringLiteral("SELECT COUNT(*) FROM nr"));
    ASSERT_TRUE(q && q->next());
    // Only the content of the keep entry remains. The six texts and the folder's password row are
    // gone too, so no content row is left without its tree row.
    EXPECT_EQ(q->value(0).toInt(), 1);
    EXPECT_TRUE(lib.book.NRexist(keep));
    EXPECT_TRUE(lib.book.deletePath(keep));
    EXPECT_FALSE(lib.book.LXexist(keep));
}

TEST(NodeFields, AttributesTitlesSizesFormats)
{
    Lib lib(QStringLiteral("fields"));
    const qint32 e = lib.book.insertText(1, QStringLiteral("e"), QStringLiteral("x"));
    EXPECT_EQ(lib.book.addAttr(e, 0x10000), 0x10020);
    // A negative value works as a mask: -65537 is ~0x10000, so 0x10020 becomes 0x20. Passing 0
    // changes nothing and returns the current attributes; it does not clear them.
    EXPECT_EQ(lib.book.changeAttr(e, -65537), 0x20);
    EXPECT_EQ(lib.book.changeAttr(e, 0), 0x20);
    // The bit is flipped, whatever the method's name suggests: 0x20 becomes 0x1020 on the first
    // call and 0x20 again on the second.
    EXPECT_EQ(lib.book.removeAttr(e, 0x1000), 0x1020);
    EXPECT_EQ(lib.book.removeAttr(e, 0x1000), 0x20);
    lib.book.selected(e, true);
    EXPECT_TRUE(lib.book.attrExist(e, 0x10000));
    // The result tells whether the bit was set beforehand, hence true and then false.
    EXPECT_TRUE(lib.book.clearAttrByID(e, 0x10000));
    EXPECT_FALSE(lib.book.clearAttrByID(e, 0x10000));
    EXPECT_EQ(lib.book.addAttr(999, 1), 0);

    // The title is cleaned in the caller's string too: the leading space, tab, CR and LF are
    // dropped, not replaced, which joins the two words. A title that is too long is cut to 70
    // characters and still counts as a success.
    QString t = QStringLiteral(" two\twords\r\n");
    EXPECT_TRUE(lib.book.changeBT(e, t));
    EXPECT_EQ(t, QStringLiteral("twowords"));
    EXPECT_EQ(lib.book.BTByID(e), QStringLiteral("twowords"));
    EXPECT_TRUE(lib.book.changeBT(e, QString(90, QLatin1Char('x'))));
    EXPECT_EQ(lib.book.BTByID(e).size(), 70);
    EXPECT_TRUE(lib.book.changeGS(e, QStringLiteral("HTM")));
    EXPECT_EQ(lib.book.gsByid(e), QStringLiteral("htm"));
    // The stored size is taken as given; the entry's content is a single character.
    EXPECT_TRUE(lib.book.changeSize(e, 77));
    EXPECT_EQ(lib.book.getSize(e), 77);
    for (bool ok : {lib.book.changeBT(999, QStringLiteral("x")), lib.book.changeSize(999, 1),
                    lib.book.changeGS(999, QStringLiteral("x")), lib.book.renamePathBT(999, QStringLiteral("x"))})
        EXPECT_FALSE(ok) << "a missing id is reported";

    // Creates the folder on the first call and returns the existing one on the second, so
    // repeating it makes no duplicate.
    const qint32 s = lib.book.changeToSubPath(1, QStringLiteral("sub"));
    EXPECT_EQ(lib.book.changeToSubPath(1, QStringLiteral("sub")), s);
    EXPECT_TRUE(lib.book.ispath(s));
    EXPECT_FALSE(lib.book.ispath(e));
    const qint32 deep = lib.book.insertText(s, QStringLiteral("d"), QStringLiteral("d"));
    // The path runs from the nearest folder outwards, with the root title last. The root itself
    // has no parent and gives an empty string.
    EXPECT_EQ(lib.book.lxnameByid(deep), QStringLiteral("sub/") + lib.book.BTByID(1));
    EXPECT_EQ(lib.book.lxnameByid(1), QString());
    EXPECT_EQ(lib.book.KeyById(12), QStringLiteral("k12"));
    EXPECT_FALSE(lib.book.isTestPaperLibrary(0));
    EXPECT_TRUE(lib.book.setLibraryType(8192));
    EXPECT_TRUE(lib.book.isTestPaperLibrary(0));
}

TEST(Lookups, ByParentAndTitle)
{
    Lib lib(QStringLiteral("finds"));
    const qint32 p = lib.book.insertPathBT(QStringLiteral("p"), 1);
    const qint32 txt = lib.book.insertText(p, QStringLiteral("a"), QStringLiteral("t"));
    const qint32 dir = lib.book.insertPathBT(QStringLiteral("a"), p);
    EXPECT_EQ(lib.book.findPidBT(p, QStringLiteral("a"), QStringLiteral("txt")), txt);
    // No entry "a" has the format doc, so the lookup falls back to the folder of that title.
    // findNrBT, by contrast, compares the format with case and returns 0.
    EXPECT_EQ(lib.book.findPidBT(p, QStringLiteral("a"), QStringLiteral("doc")), dir);
    EXPECT_EQ(lib.book.findNrBT(p, QStringLiteral("a"), QStringLiteral("TXT")), 0);
    EXPECT_EQ(lib.book.findPidPath(p, QStringLiteral("a")), dir);
    EXPECT_EQ(lib.book.findbtlx2(0, QStringLiteral("a")), txt);
}

TEST(Reencoding, AllOrNothing)
{
    Lib lib(QStringLiteral("reenc"));
    QList<QPair<qint32, QByteArray>> rows;
    for (int n : {10, 300, 9000}) {
        // The copy is taken before the insert, so the later comparison does not depend on what the
        // call does with b.
        QByteArray b = media(n), keep = b;
        qint32 len = n;
        rows.append({lib.book.insertBinData(1, QStringLiteral("b%1").arg(n), b, len, QStringLiteral("txt")), keep});
    }
    // Changing to the encoding already in use is refused.
    EXPECT_FALSE(lib.book.changeALLEnCodeType(lib.book.getEncodeType()));
    ASSERT_TRUE(lib.book.changeALLEnCodeType(2));
    EXPECT_EQ(lib.book.getEncodeType(), 2);
    for (const auto& r : rows)
        EXPECT_EQ(lib.book.nrByid(r.first), r.second);
    // A damaged row stops the run and nothing changes.
    ASSERT_TRUE(
        lib.book.myDB()->execute(QStringLiteral("UPDATE nr SET nr = x'00112233' WHERE id = ?1"), {rows.last().first}));
    QStringList msgs;
    QObject::connect(&lib.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { msgs << m; });
    // The type must still be 2 and the first row must still decode. If rows converted before the
    // damaged one were kept, they would no longer match the library's type.
    EXPECT_FALSE(lib.book.changeALLEnCodeType(4));
    EXPECT_EQ(lib.book.getEncodeType(), 2);
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("修改编码出错：")));
    EXPECT_EQ(lib.book.nrByid(rows.first().first), rows.first().second);
}

// A folder import killed at any moment keeps every file it had reported as imported.
TEST(FolderImport, KilledImportLosesNoReportedEntry)
{
    Lib lib(QStringLiteral("kill"));
    const QString src = lib.dir + QStringLiteral("src/");
    QDir().mkpath(src + QStringLiteral("inner"));
    for (int i = 0; i < 30; ++i)
        lib.writeFile(QStringLiteral("src/%1f%2.bin").arg(i < 15 ? QString() : QStringLiteral("inner/")).arg(i),
                      media(2000 + i * 37));
    // An open database connection must not be carried across fork(), so the parent closes its own
    // and the child opens another.
    lib.book.closeDB();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        ctreebook b;
        // _exit() leaves the child without running the destructors and test framework code it
        // inherited from the parent.
        if (!b.openDB(lib.path))
            _exit(2);
        int reported = 0;
        QObject::connect(&b, &ctreebook::showMsg, [&](qint32, QString& m, bool&) {
            // Sends the bare path, one per line. write() hands it straight to the kernel, so what
            // was reported survives SIGKILL, while buffered output would be lost.
            const QByteArray line = m.mid(QStringLiteral("正在导入文件: ").size()).toUtf8() + "\n";
            if (write(fds[1], line.constData(), size_t(line.size())) < 0)
                _exit(3);
            // Each folder holds 15 of the 30 files, so 20 reported files include at least 5 from
            // each.
            if (++reported == 20)
                kill(getpid(), SIGKILL);
        });
        b.insertOrUpdateDirs(src, QString(), 1);
        _exit(0);
    }
    // As long as the parent holds a write end, read() would not see the end of the data and the
    // loop would hang.
    close(fds[1]);
    QByteArray got;
    char buf[4096];
    ssize_t r;
    // Reads to the end before waiting, so the child cannot block on a full pipe while the parent
    // waits for it.
    while ((r = read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, r);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that finished the import or failed to open the library exits normally and fails
    // here, so the checks below run only after a real kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(lib.book.openDB(lib.path));
    const QStringList reported = QString::fromUtf8(got).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(reported.size(), 20);
    const qint32 top = lib.book.findPidPath(1, QStringLiteral("src"));
    const qint32 inner = lib.book.findPidPath(top, QStringLiteral("inner"));
    for (const QString& p : reported) {
        const QFileInfo fi(p);
        const qint32 pid = fi.path().endsWith(QStringLiteral("inner")) ? inner : top;
        const qint32 id = lib.book.findNrBT(pid, fi.completeBaseName(), QStringLiteral("bin"));
        ASSERT_GT(id, 0) << p.toStdString();
        EXPECT_EQ(lib.book.nrByid(id), readAll(p));
    }
}

}  // namespace
