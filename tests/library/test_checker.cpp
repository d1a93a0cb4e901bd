// The library checker and compaction, the media re-lock queue, and a writer killed in the middle of work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "../support/TestClock.h"
#include "../support/TestSupport.h"
#include "library/LibraryHooks.h"
#include "library/Modcrc32.h"
#include "library/clsDAODB.h"
#include "library/ctreebook.h"

using namespace coffrel::dao;

namespace {

// A raw entry insert as the import operations do it: tree row and content row in one transaction.
bool insertEntry(Database& db, Recordset& tree, Recordset& nr, int id, const QByteArray& content, int attr = 32)
{
    // Short-circuiting does the work here: the first step that fails skips the rest, and commit is
    // reached only when both rows were written. The crash test depends on this, because it treats
    // a returned true as proof that the tree row and the content row are stored together.
    Transaction t(&db);
    bool ok =
        t.ok() && tree.addNew() && tree.setValue(QStringLiteral("id"), id) && tree.setValue(QStringLiteral("pid"), 1) &&
        tree.setValue(QStringLiteral("bt"), QStringLiteral("e%1").arg(id)) &&
        tree.setValue(QStringLiteral("attr"), attr) && tree.setValue(QStringLiteral("size"), int(content.size())) &&
        tree.update() && nr.addNew() && nr.setValue(QStringLiteral("id"), id) &&
        nr.setValue(QStringLiteral("size"), int(content.size())) && nr.setValue(QStringLiteral("nr"), content) &&
        nr.setValue(QStringLiteral("crc"), getCRC32(content)) && nr.update();
    return ok && t.commit();
}

// Problems are recorded with EXPECT because the ASSERT macros return without a value and so cannot
// be used in a function returning a QString. A caller therefore still gets a path when creation
// failed.
QString newLibrary(const QString& dir, const QString& name)
{
    const QString path = coffrel::test::freshDir(dir) + name;
    ctreebook book;
    EXPECT_TRUE(book.createBookMDB(path));
    EXPECT_TRUE(book.openDB(path));  // adds the root, bookmark and file tables
    return path;
}

// A file that cannot be opened gives empty bytes, so a comparison with non-empty content fails at
// the caller instead of stopping here.
QByteArray fileBytes(const QString& p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(Checker, RecognisesLibrariesOnly)
{
    clsDAODB* c = coffrel::daoDB();
    const QString lib = newLibrary(QStringLiteral("chk"), QStringLiteral("a.cfk"));
    EXPECT_TRUE(c->isVORNFile(lib));
    EXPECT_TRUE(c->isTreeBookDB(lib));
    EXPECT_TRUE(c->dbContainTab(lib, QStringLiteral("NOTE")));
    EXPECT_FALSE(c->dbContainTab(lib, QStringLiteral("zlx")));
    EXPECT_FALSE(c->isDualLXBookDB(lib));
    const QString dir = coffrel::test::freshDir(QStringLiteral("chk2"));
    {
        // This file has a tree table and even the library property on it, yet it must be refused
        // below: a tree table alone does not make a library.
        auto db = Database::create(dir + QStringLiteral("treeonly.mdb"));
        TableDef t(QStringLiteral("tree"));
        t.createField(QStringLiteral("id"), FieldType::Long);
        ASSERT_TRUE(db->appendTable(t));
        ASSERT_TRUE(db->createProperty(QStringLiteral("tree"), QStringLiteral("TamselLibID"), PropType::Long, 2018));
        db->close();
        auto dual = Database::create(dir + QStringLiteral("dual.mdb"));
        for (const QString& n : {QStringLiteral("zlx"), QStringLiteral("lx"), QStringLiteral("分类文章")}) {
            TableDef d(n);
            d.createField(QStringLiteral("id"), FieldType::Long);
            ASSERT_TRUE(dual->appendTable(d));
        }
    }
    EXPECT_FALSE(c->isTreeBookDB(dir + QStringLiteral("treeonly.mdb")));
    EXPECT_FALSE(c->isVORNFile(dir + QStringLiteral("treeonly.mdb")));
    EXPECT_TRUE(c->isDualLXBookDB(dir + QStringLiteral("dual.mdb")));
    EXPECT_FALSE(c->isVORNFile(dir + QStringLiteral("missing.cfk")));
    // For a missing file the result is an empty text, neither the error message nor the completion
    // message.
    EXPECT_EQ(c->compactDB(dir + QStringLiteral("missing.cfk")), QString());
}

TEST(Checker, CompactionWaitsVisiblyOnEveryPathButAMissingFile)
{
    // The hooks write into one list, so the test checks the order of the begin and end calls as
    // well as their number.
    QStringList calls;
    coffrel::LibraryHooks& h = coffrel::libraryHooks();
    h.beginWait = [&](const QString& t) { calls << QStringLiteral("begin ") + t; };
    h.endWait = [&] { calls << QStringLiteral("end"); };
    const QString dir = coffrel::test::freshDir(QStringLiteral("compactwait"));
    EXPECT_EQ(coffrel::daoDB()->compactDB(dir + QStringLiteral("missing.cfk")), QString());
    EXPECT_TRUE(calls.isEmpty());

    const QString junk = dir + QStringLiteral("j.cfk");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 3000 bytes of 'j' lack the header of an SQLite file, which sends compaction down its error
    // path after the wait has begun.
    f.write(QByteArray(3000, 'j'));
    f.close();
    EXPECT_TRUE(coffrel::daoDB()->compactDB(junk).startsWith(QStringLiteral("机密库整理出错: ")));
    const QString lib = newLibrary(QStringLiteral("compactwait2"), QStringLiteral("w.cfk"));
    EXPECT_TRUE(coffrel::daoDB()->compactDB(lib).endsWith(QStringLiteral(" 整理完成。")));
    // The hooks are shared by the whole process and capture the local list by reference. They are
    // cleared before the next ASSERT, which may leave the function early and would otherwise let a
    // later test call into a destroyed list.
    h = coffrel::LibraryHooks{};
    // Two pairs are expected: begin and end for the junk file, then begin and end for the real
    // library. The missing file adds nothing.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("begin 正在整理机密库 -- ") + junk));
    EXPECT_EQ(calls[1], QStringLiteral("end")) << "an error closes the window too";
    EXPECT_TRUE(calls[2].endsWith(QStringLiteral("请等待......")));
    EXPECT_EQ(calls[3], QStringLiteral("end"));
}

TEST(Checker, CompactionKeepsEveryRowAndTheFileSafe)
{
    const QString lib = newLibrary(QStringLiteral("compact"), QStringLiteral("c.cfk"));
    {
        auto db = Database::open(lib);
        auto tree = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
        auto nr = db->openTable(QStringLiteral("nr"), QStringLiteral("primaryKey"));
        // Ids 2 to 59 make 58 entries, 59 tree rows with the root. Each content is filled with its
        // own id as the byte value, so a row that ended up under another id would be noticed.
        for (int id = 2; id < 60; ++id)
            ASSERT_TRUE(insertEntry(*db, *tree, *nr, id, QByteArray(20000, char(id))));
        // Nine content rows (ids 2 to 10) stay and 49 go. SQLite keeps the freed pages inside the
        // file, which gives compaction nearly a megabyte to drop.
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM nr WHERE id > 10")));
        // Moves the pages still waiting in the write-ahead log into the main file and empties the
        // log. Without it the size taken next could miss most of the library.
        ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    }
    const qint64 before = QFileInfo(lib).size();

    // While another connection works on the file, it is not touched.
    {
        auto other = Database::open(lib);
        // The open transaction with a pending write stands for a connection in the middle of work.
        // It is rolled back afterwards, so the changed attr never reaches the library that is
        // compacted later.
        ASSERT_TRUE(other->beginTrans());
        ASSERT_TRUE(other->execute(QStringLiteral("UPDATE tree SET attr=1 WHERE id=2")));
        const QString busy = coffrel::daoDB()->compactDB(lib);
        EXPECT_TRUE(busy.startsWith(QStringLiteral("机密库整理出错: "))) << busy.toStdString();
        ASSERT_TRUE(other->rollback());
    }
    EXPECT_TRUE(coffrel::daoDB()->isVORNFile(lib));
    {
        // An idle open library (another window's) holds the file too.
        ctreebook idle;
        // No transaction is open here; merely having the library open must be enough to refuse
        // compaction.
        ASSERT_TRUE(idle.openDB(lib));
        EXPECT_TRUE(coffrel::daoDB()->compactDB(lib).startsWith(QStringLiteral("机密库整理出错: ")));
    }

    EXPECT_EQ(coffrel::daoDB()->compactDB(lib), QStringLiteral("机密库 ") + lib + QStringLiteral(" 整理完成。"));
    // About 180,000 of the original 1,160,000 content bytes remain, so half the old size is a
    // generous limit that does not depend on exact page counts.
    EXPECT_LT(QFileInfo(lib).size(), before / 2);
    // The working file beside the library must be gone after a successful run.
    EXPECT_FALSE(QFileInfo::exists(lib + QStringLiteral(".compact~")));
    ctreebook book;
    ASSERT_TRUE(book.isVORNFile(lib));
    ASSERT_TRUE(book.openDB(lib));
    // All 59 tree rows survive although 49 of them lost their content row: compaction keeps rows
    // as they are and does not tidy up entries without content.
    EXPECT_EQ(book.myRS()->recordCount(), 59);
    EXPECT_EQ(book.nrRS()->recordCount(), 9);
    ASSERT_TRUE(book.nrRS()->seek(QStringLiteral("="), 7));
    EXPECT_EQ(book.nrRS()->value(QStringLiteral("nr")).toByteArray(), QByteArray(20000, char(7)));
    EXPECT_EQ(book.getEncodeType(), 4);

    // The open library is closed, compacted and opened again under the same names.
    EXPECT_TRUE(compactOpenDB(&book).endsWith(QStringLiteral(" 整理完成。")));
    EXPECT_TRUE(book.openOK());
    EXPECT_EQ(book.myRS()->recordCount(), 59);
    // The book has to be closed first, since even an idle open library makes compaction refuse, as
    // checked above.
    book.closeDB();
    EXPECT_TRUE(coffrel::daoDB()->compactDB2(lib));
    EXPECT_TRUE(coffrel::daoDB()->isVORNFile(lib));

    // Not a database: an error text, the file as it was.
    const QString junk = coffrel::test::freshDir(QStringLiteral("compactjunk")) + QStringLiteral("j.cfk");
    QFile f(junk);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(3000, 'j'));
    f.close();
    EXPECT_TRUE(coffrel::daoDB()->compactDB(junk).startsWith(QStringLiteral("机密库整理出错: ")));
    // The junk file is compared byte for byte, so a failed compaction may not leave a half-written
    // file in its place.
    EXPECT_EQ(fileBytes(junk), QByteArray(3000, 'j'));
}

TEST(MediaRelock, QueuedFilesAreLockedBeforeTheLibraryGoes)
{
    const QString lib = newLibrary(QStringLiteral("media"), QStringLiteral("m.cfk"));
    const QString dir = coffrel::test::freshDir(QStringLiteral("mediafiles"));
    const QByteArray original = QByteArray(5000, 'M');
    // The lock block: one 0 byte, then random bytes.
    const QByteArray lockBlock = QByteArray(1, 0) + QByteArray(4095, 0x5A);
    ctreebook book;
    coffrel::test::SequenceRandom lockBytes({0x5A / 4294967296.0});  // every byte drawn is 0x5A
    ASSERT_TRUE(book.openDB(lib));
    QStringList files;
    QList<qint32> ids;
    for (int i = 0; i < 2; ++i) {
        files << dir + QStringLiteral("v%1.mp4").arg(i);
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();
        // Inserting a media file locks it on disk at once: its first 4096 bytes are replaced,
        // which the check two lines down reads back.
        ids << book.insertAMediaFile(1, files.last());
        ASSERT_NE(ids.last(), 0);
        ASSERT_EQ(fileBytes(files.last()).left(4096), lockBlock);
    }
    // Id 1 is the root, which has no media file to lock.
    EXPECT_FALSE(book.encodeAmediaFile(1)) << "not a media entry";
    // Restoring puts the original head back on disk and returns the path. The file then lies
    // readable until something locks it again.
    ASSERT_EQ(book.restoreAMedia(ids[0]), files[0]);
    EXPECT_EQ(fileBytes(files[0]), original);
    book.queueMediaRelock(0);
    // Opening (this or another library) locks the queued file first.
    ASSERT_TRUE(book.openDB(lib));
    EXPECT_TRUE(book.mediaRelockQueue().isEmpty());
    // The whole file is compared: 4096 lock bytes followed by the untouched last 904 of the 5000.
    EXPECT_EQ(fileBytes(files[0]), lockBlock + original.mid(4096));
    // This time the test makes no queue call of its own between restoring and Initialize, and the
    // file must still be locked again.
    ASSERT_EQ(book.restoreAMedia(ids[1]), files[1]);
    ASSERT_TRUE(book.Initialize());
    EXPECT_EQ(fileBytes(files[1]).left(4096), lockBlock);

    // Another file now at the recorded path is not the file that was locked: it is left alone.
    ASSERT_EQ(book.restoreAMedia(ids[1]), files[1]);
    // The file is removed and written anew under the same path with 5004 bytes instead of 5000.
    // Locking by path alone would overwrite the head of a file the library never took in.
    QFile::remove(files[1]);
    {
        QFile f(files[1]);
        f.open(QIODevice::WriteOnly);
        f.write(original + "more");
    }
    book.closeDB();
    EXPECT_EQ(fileBytes(files[1]), original + "more") << "closing writes no other file";
}

// A writer killed at a random moment: every insert it reported as done is in the library, which opens.
TEST(CrashSafety, KilledWriterLeavesEveryReturnedInsert)
{
    const QString lib = newLibrary(QStringLiteral("crash"), QStringLiteral("k.cfk"));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child opens its own connection after the fork, because an SQLite connection must not be
    // carried across one. It leaves only through _exit or the kill, so it never runs on into the
    // rest of the test program.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        auto db = Database::open(lib);
        if (!db)
            _exit(2);
        auto tree = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
        auto nr = db->openTable(QStringLiteral("nr"), QStringLiteral("primaryKey"));
        for (int id = 2;; ++id) {
            if (!insertEntry(*db, *tree, *nr, id, QByteArray(3000 + id, char(id))))
                _exit(3);
            // The id goes into the pipe only after insertEntry returned true, that is after the
            // commit. An id the parent reads therefore names a finished insert; the reverse need
            // not hold, as the kill may fall between commit and report.
            qint32 done = id;
            if (write(fds[1], &done, sizeof done) != sizeof done)
                _exit(4);
        }
    }
    // The parent must give up its copy of the write end, or the draining loop below would never
    // see the end of the pipe and would hang.
    close(fds[1]);
    qint32 last = 0, got = 0;
    // Waits for 150 reports (ids 2 to 151) so that there is real work to check. The child keeps
    // inserting meanwhile, so the kill can hit any stage of an insert.
    while (got < 150 && read(fds[0], &last, sizeof last) == sizeof last)
        ++got;
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped its end of the pipe is closed, so draining gets the remaining
    // reports and then stops.
    waitpid(child, &status, 0);
    // Drain what was reported before the kill.
    qint32 more = 0;
    while (read(fds[0], &more, sizeof more) == sizeof more)
        last = more;
    close(fds[0]);
    // An early exit shows in the status: on Linux, exit codes 2, 3 and 4 read as 512, 768 and
    // 1024, for a failed open, insert or report.
    ASSERT_GE(got, 150) << "the writer stopped early, status " << status;

    ctreebook book;
    // The writer never closed the library, so this open also has to recover whatever the killed
    // process left in its journal.
    ASSERT_TRUE(book.openDB(lib));
    // The fill byte repeats every 256 ids, but the length does not: id 258 is filled with byte 2
    // like id 2, yet holds 3258 bytes instead of 3002.
    for (qint32 id = 2; id <= last; ++id) {
        ASSERT_TRUE(book.myRS()->seek(QStringLiteral("="), id)) << id;
        ASSERT_FALSE(book.myRS()->noMatch()) << id;
        ASSERT_TRUE(book.nrRS()->seek(QStringLiteral("="), id));
        ASSERT_FALSE(book.nrRS()->noMatch()) << id;
        EXPECT_EQ(book.nrRS()->value(QStringLiteral("nr")).toByteArray(), QByteArray(3000 + id, char(id)));
    }
    // Tree and content rows went in together or not at all.
    EXPECT_EQ(book.myRS()->recordCount(), book.nrRS()->recordCount() + 1);
}

}  // namespace
