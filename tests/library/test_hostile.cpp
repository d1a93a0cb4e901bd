// Library files from elsewhere and damaged ones: what they name on disk is not written, their catalogue and
// rows cannot make a read go out of bounds, loop or allocate without limit, and one library is used by one
// process at a time. Every hostile file is built here.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "../support/LibraryFixture.h"
#include "../support/NonRegularFiles.h"
#include "../support/TestSupport.h"
#include "FakeControls.h"
#include "common/TextCodec.h"
#include "library/MediaLockRecord.h"
#include "library/Modcrc32.h"
#include "library/clsDAODB.h"

using coffrel::test::TestLibrary;

namespace {

using coffrel::test::readAll;
using coffrel::test::writeFile;

// Every message the library object shows.
struct Shown {
    explicit Shown(ctreebook& b)
    {
        QObject::connect(&b, &ctreebook::showMsg, [this](qint32, QString& m, bool&) { all << m; });
    }
    bool has(const QString& part) const { return all.join(QLatin1Char('\n')).contains(part); }
    QStringList all;
};

// A media entry whose file row names `file`, with `head` stored as its head: what a library made elsewhere
// can hold.
void foreignMedia(TestLibrary& L, qint32 id, const QString& file, const QByteArray& head)
{
    L.add(id, 1, QStringLiteral("film"), false, head, QStringLiteral("txt"), 0x420);
    auto* f = L.book.fileRS();
    ASSERT_TRUE(f->addNew() && f->setValue(QStringLiteral("id"), id) && f->setValue(QStringLiteral("fileName"), file) &&
                f->setValue(QStringLiteral("size"), qint32(QFileInfo(file).size())) && f->update());
}

}  // namespace

// A library names a file of the user that no import of this user locked: reading, opening, restoring, locking
// and deleting its entry never write into the file; reading gives the stored head only.
TEST(HostileMedia, AFileNamedByAForeignLibraryIsNeverWritten)
{
    TestLibrary L(QStringLiteral("hostile_media"));
    const QString mine = L.writeFile(QStringLiteral("mine.txt"), QByteArray(5000, 'u'));
    const QByteArray evil = "EVIL" + QByteArray(996, 'e');
    foreignMedia(L, 2, mine, evil);
    Shown shown(L.book);

    EXPECT_TRUE(L.book.restoreAMedia(2).isEmpty());
    EXPECT_TRUE(shown.has(QStringLiteral("拒绝写入")));
    EXPECT_FALSE(L.book.encodeAmediaFile(2));
    EXPECT_EQ(L.book.getTextNR(2), QString::fromLatin1(evil)) << "the stored head only";
    EXPECT_FALSE(L.book.showShell(2, false));
    EXPECT_EQ(readAll(mine), QByteArray(5000, 'u'));
    EXPECT_TRUE(L.book.deleteNRRecWithBT(2));
    EXPECT_FALSE(L.book.LXexist(2));
    EXPECT_EQ(readAll(mine), QByteArray(5000, 'u'));
}

// A file this user's import locked is written only while it is still that file with its lock block: changed,
// replaced or unknown to this machine's record, it is left alone.
TEST(HostileMedia, OnlyTheLockedFileItselfIsRestored)
{
    TestLibrary L(QStringLiteral("hostile_media_own"));
    QByteArray orig(8000, Qt::Uninitialized);
    for (int i = 0; i < orig.size(); ++i)
        orig[i] = char(i * 7);
    struct Case {
        const char* what;
        std::function<void(const QString& file)> change;
    } cases[] = {
        {"untouched", [](const QString&) {}},
        {"head changed",
         [](const QString& f) {
             QFile x(f);
             x.open(QIODevice::ReadWrite);
             x.write("user edit");
         }},
        {"replaced by another file of that length",
         [&](const QString& f) {
             QFile::remove(f);
             writeFile(f, QByteArray(orig.size(), 'n'));
         }},
        {"not in this machine's record",
         [](const QString&) { QFile::remove(coffrel::library::MediaLockRecord::fileName()); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString file = L.writeFile(QStringLiteral("f%1.avi").arg(n++), orig);
        const qint32 id = L.book.insertAMediaFile(1, file);
        ASSERT_GT(id, 0) << c.what;
        ASSERT_NE(readAll(file), orig);
        c.change(file);
        const QByteArray before = readAll(file);
        Shown shown(L.book);
        const QString restored = L.book.restoreAMedia(id, true);
        if (QLatin1String(c.what) == QLatin1String("untouched")) {
            EXPECT_EQ(restored, file);
            EXPECT_EQ(readAll(file), orig);
            continue;
        }
        EXPECT_TRUE(restored.isEmpty()) << c.what;
        EXPECT_TRUE(shown.has(QStringLiteral("拒绝写入"))) << c.what;
        EXPECT_EQ(readAll(file), before) << c.what;
        EXPECT_FALSE(L.book.encodeAmediaFile(id)) << c.what;
        EXPECT_EQ(readAll(file), before) << c.what;
    }
}

// The catalogue is part of the file: an index naming a field the table lacks fails cleanly (it used to read
// the field list at -1), a damaged primary index makes the library fail to open.
TEST(DamagedLibrary, CatalogueIndexWithAnUnknownFieldIsRefused)
{
    TestLibrary L(QStringLiteral("bad_catalogue"));
    L.add(2, 1, QStringLiteral("f"), true);
    L.add(3, 2, QStringLiteral("e"), false, "abc");
    ASSERT_TRUE(L.book.myDB()->execute(
        QStringLiteral("UPDATE MSysDaoIndexes SET fields = '+nosuch;+id' WHERE tab = 'tree' AND name = 'pid'")));
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_FALSE(L.book.myRS()->setIndex(QStringLiteral("pid")));
    EXPECT_TRUE(L.book.myRS()->lastError().contains(QStringLiteral("nosuch")));
    ctreebook::IdArray ids;
    EXPECT_EQ(L.book.getSubID(1, ids), 0);
    coffrel::test::FakeTreeView tree;
    EXPECT_FALSE(L.book.views().book2TVWsub(&tree, QStringLiteral("1id"), true, 0));
    EXPECT_EQ(L.book.BTByID(3), QStringLiteral("e")) << "the primary key still works";

    ASSERT_TRUE(L.book.myDB()->execute(
        QStringLiteral("UPDATE MSysDaoIndexes SET fields = '+nosuch' WHERE tab = 'tree' AND name = 'primaryKey'")));
    EXPECT_FALSE(L.book.openDB(L.path));
    EXPECT_FALSE(L.book.MSG().isEmpty());
}

// Rows whose keys are no 32-bit integers (a damaged or foreign file) are refused as damage: every walk ends and
// no other row is named by a cut-down id.
TEST(DamagedLibrary, IdsBeyondThirtyTwoBitsEndEveryWalk)
{
    TestLibrary L(QStringLiteral("big_ids"));
    L.add(2, 1, QStringLiteral("f"), true);
    L.add(3, 2, QStringLiteral("e"), false, "abc");
    auto* db = L.book.myDB();
    ASSERT_TRUE(
        db->execute(QStringLiteral("INSERT INTO tree(id, pid, bt, path, size, attr) VALUES "
                                   "(4294967299, 1, 'big', 0, 0, 32), (7, 4294967298, 'orphan', 0, 0, 32), "
                                   "(8, 'x', 'text pid', 1, 0, 16), (9, 2, 'under f', 0, 0, 32)")));
    ASSERT_TRUE(db->execute(
        QStringLiteral("INSERT INTO nr(id, size, gs, zed, nr) VALUES (4294967299, 3, 'txt', 0, x'414243')")));
    QElapsedTimer t;
    t.start();
    ctreebook::IdArray ids;
    EXPECT_EQ(L.book.getSubID(1, ids), 1) << "the folder alone";
    EXPECT_EQ(L.book.getSubID(2, ids), 2);
    ctreebook::IdArray all;
    EXPECT_EQ(L.book.getAllNRSubID(1, all), 2);
    EXPECT_EQ(L.book.getAllNRID(ids), 1);
    coffrel::test::FakeTreeView tree;
    L.book.views().book2TVWzlx(&tree, 0, 0);
    EXPECT_TRUE(L.book.views().book2TVWsub(&tree, QStringLiteral("1id"), true, 0));
    EXPECT_FALSE(tree.hasNode(QStringLiteral("3id")) && tree.hasNode(QStringLiteral("4294967299id")));
    ctreebook::ListView v;
    L.book.searches().search(QStringLiteral("b"), v, 3, 0);
    L.book.searches().search(QStringLiteral("abc"), v, 4, 1);
    EXPECT_EQ(L.book.countPid(1, true, false), 3);
    // Walking the whole tree cursor in its parent order ends.
    auto* rs = L.book.myRS();
    ASSERT_TRUE(rs->setIndex(QStringLiteral("pid")));
    int rows = 0;
    for (bool ok = rs->moveFirst(); ok && rows < 100; ok = rs->moveNext())
        ++rows;
    EXPECT_EQ(rows, 4) << "root, f, e and the entry under f";
    EXPECT_LT(t.elapsed(), 5000);
    const QString out = coffrel::test::freshDir(QStringLiteral("big_ids_out"));
    EXPECT_EQ(L.book.saveToFileLX(1, out), 2);
}

// A damaged b-tree hands rows back out of order (here a content row's stored id is changed to an earlier one on
// disk): a step that does not go further along the order ends the walk instead of going round for ever.
TEST(DamagedLibrary, RowsOutOfOrderOnDiskEndTheWalk)
{
    TestLibrary L(QStringLiteral("out_of_order"));
    for (qint32 id = 2; id <= 6; ++id)
        L.add(id, 1, QStringLiteral("e"), false, "abc");
    int root = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(L.path).constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'nr'", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            root = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    L.book.closeDB();
    ASSERT_GT(root, 0);
    QByteArray file = readAll(L.path);
    const int pageSize = (quint8(file[16]) << 8) | quint8(file[17]);
    const qsizetype page = qsizetype(root - 1) * pageSize;
    ASSERT_EQ(quint8(file[page]), 13) << "one leaf page holds the five rows";
    ASSERT_EQ((quint8(file[page + 3]) << 8) | quint8(file[page + 4]), 5);
    // Each cell: its payload length, then its row id (single bytes here). The fourth row takes the first one's id.
    auto cell = [&](int i) { return page + ((quint8(file[page + 8 + 2 * i]) << 8) | quint8(file[page + 9 + 2 * i])); };
    ASSERT_EQ(quint8(file[cell(3) + 1]), 5);
    file[cell(3) + 1] = char(2);
    writeFile(L.path, file);

    ASSERT_TRUE(L.book.openDB(L.path));
    QElapsedTimer t;
    t.start();
    ctreebook::IdArray ids;
    EXPECT_LE(L.book.getAllNRID(ids), 5);
    auto* nr = L.book.nrRS();
    int rows = 0;
    for (bool ok = nr->moveFirst(); ok && rows < 100; ok = nr->moveNext())
        ++rows;
    EXPECT_LE(rows, 5);
    rows = 0;
    for (bool ok = nr->moveLast(); ok && rows < 100; ok = nr->movePrevious())
        ++rows;
    EXPECT_LE(rows, 5);
    EXPECT_LT(t.elapsed(), 5000);
}

// A row declaring a content size far beyond what its stored bytes can hold is refused before anything is
// allocated for it (2 GB would not even fit a byte array).
TEST(DamagedLibrary, HugeDeclaredSizesAllocateNothing)
{
    TestLibrary L(QStringLiteral("huge_rows"));
    L.add(2, 1, QStringLiteral("zipped"), false, QByteArray(600, 'z'));  // stored compressed
    L.add(3, 1, QStringLiteral("plain"), false, "plain bytes");
    for (qint32 size : {1000000000, 0x7ffffff0})
        for (qint32 id : {2, 3}) {
            ASSERT_TRUE(L.book.myDB()->execute(QStringLiteral("UPDATE nr SET size = ?1 WHERE id = ?2"), {size, id}));
            QByteArray b("kept");
            EXPECT_EQ(L.book.getNR(id, b), 0) << size;
            EXPECT_EQ(b, QByteArray("kept"));
            QString gs;
            bool readed;
            QDateTime dt;
            qint32 pid, crc;
            EXPECT_EQ(L.book.getNRfull(id, b, gs, readed, dt, pid, crc), -1);
            EXPECT_TRUE(L.book.getTextNR(id).isEmpty());
            ctreebook::ListView v;
            EXPECT_EQ(L.book.searches().search(QStringLiteral("z"), v, 4, 1), 0);
            const QString out = coffrel::test::freshDir(QStringLiteral("huge_rows_out"));
            EXPECT_FALSE(L.book.saveToFile(id, out, QString()));
        }
    // The zlib layer itself never reserves more than a stream can expand to.
    CompressZIt z;
    QByteArray small(300, 'q');
    ASSERT_EQ(z.CompressData(small), 0);
    EXPECT_EQ(z.DecompressData(small, 0x7ffffff0), 0);
    EXPECT_EQ(small, QByteArray(300, 'q'));
}

// A parent loop in the folder names of an entry ends the walk with the empty text at once.
TEST(DamagedLibrary, FolderNamesOfAnEntryEndOnALoop)
{
    TestLibrary L(QStringLiteral("lxname_loop"));
    L.add(10, 11, QStringLiteral("a"), true);
    L.add(11, 10, QStringLiteral("b"), true);
    L.add(12, 10, QStringLiteral("e"), false, "x");
    L.add(20, 1, QStringLiteral("top"), true);
    L.add(21, 20, QStringLiteral("sub"), true);
    L.add(22, 21, QStringLiteral("f"), false, "y");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(L.book.lxnameByid(12), QString());
    EXPECT_EQ(L.book.MSG(), QStringLiteral("父类关系出现循环"));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(L.book.lxnameByid(22), QStringLiteral("sub/top/") + L.book.BTByID(1));
}

// Titles and formats of any length (a hostile file holds what it likes) export in one pass, to names the file
// system takes.
TEST(DamagedLibrary, VeryLongTitlesAndFormatsExportAtOnce)
{
    TestLibrary L(QStringLiteral("long_titles"));
    L.add(2, 1, QStringLiteral("t"), false, "content");
    ASSERT_TRUE(L.book.myDB()->execute(QStringLiteral("UPDATE tree SET bt = ?1 WHERE id = 2"),
                                       {QString(100000, QChar(0x6587))}));
    ASSERT_TRUE(L.book.myDB()->execute(QStringLiteral("UPDATE nr SET gs = ?1 WHERE id = 2"),
                                       {QString(100000, QLatin1Char('g'))}));
    const QString out = coffrel::test::freshDir(QStringLiteral("long_titles_out"));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(L.book.saveToFile(2, out, QString()));
    EXPECT_EQ(L.book.saveToFileLX(1, out), 1);
    EXPECT_LT(t.elapsed(), 2000);
    const QStringList names = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1);
    EXPECT_LE(names.first().toUtf8().size(), 255);
    EXPECT_EQ(readAll(out + names.first()), QByteArray("content"));
}

// A folder import does not follow links to folders (a loop 43 levels deep used to be walked) and stores a link
// to a file outside the tree as a link, never as that file's content; a file that fails is not shown or
// counted as imported.
TEST(HostileImport, LinksNeitherLoopNorLeadOutOfTheTree)
{
    TestLibrary L(QStringLiteral("import_links"));
    const QString outside = coffrel::test::freshDir(QStringLiteral("import_outside"));
    writeFile(outside + QStringLiteral("secret.txt"), "outside secret");
    const QString tree = coffrel::test::freshDir(QStringLiteral("import_tree")) + QStringLiteral("top");
    QDir().mkpath(tree + QStringLiteral("/a"));
    writeFile(tree + QStringLiteral("/a/in.txt"), "inside");
    writeFile(tree + QStringLiteral("/empty.txt"), QByteArray());
    ASSERT_EQ(::symlink("..", QFile::encodeName(tree + QStringLiteral("/a/loop")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(tree + QStringLiteral("/away")).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("secret.txt")).constData(),
                        QFile::encodeName(tree + QStringLiteral("/out.txt")).constData()),
              0);
    ASSERT_EQ(::symlink("a/in.txt", QFile::encodeName(tree + QStringLiteral("/near.txt")).constData()), 0);
    Shown shown(L.book);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(L.book.insertOrUpdateDirs(tree, QString(), 1), 3) << "in, out and near; not the empty file";
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(shown.has(QStringLiteral("导入文件失败: ") + tree + QStringLiteral("/empty.txt")));
    EXPECT_FALSE(shown.has(QStringLiteral("正在导入文件: ") + tree + QStringLiteral("/empty.txt")));
    ctreebook::IdArray all;
    const qint32 n = L.book.getAllNRSubID(1, all);
    ASSERT_EQ(n, 3);
    for (qint32 i = 1; i <= n; ++i) {
        const QByteArray content = L.book.nrByid(all[i]);
        EXPECT_FALSE(content.contains("outside secret")) << L.book.BTByID(all[i]).toStdString();
        if (L.book.BTByID(all[i]) == QLatin1String("out"))
            EXPECT_EQ(L.book.gsByid(all[i]), QStringLiteral("lnk"));
        if (L.book.BTByID(all[i]) == QLatin1String("near"))
            EXPECT_EQ(content, QByteArray("inside"));
    }
    EXPECT_EQ(L.book.getIDByPath(QStringLiteral("top/a/loop")), 0);
    EXPECT_EQ(L.book.getIDByPath(QStringLiteral("top/away")), 0);
}

// A FIFO named like a text, a socket and a device are skipped, each named with its kind, and the import goes on
// at once: a FIFO's open waited for a writer for good, /dev/zero read until memory ran out.
TEST(HostileImport, OnlyRegularFilesAreReadAndEveryOtherIsNamed)
{
    TestLibrary L(QStringLiteral("import_special"));
    const QString tree = coffrel::test::freshDir(QStringLiteral("import_special")) + QStringLiteral("top");
    QDir().mkpath(tree);
    writeFile(tree + QStringLiteral("/plain.txt"), "plain");
    coffrel::test::TestFifo fifo(tree + QStringLiteral("/x.txt"));
    ASSERT_TRUE(fifo.ok());
    coffrel::test::TestSocket socket(tree + QStringLiteral("/s.txt"));
    Shown shown(L.book);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(L.book.insertOrUpdateDirs(tree, QString(), 1), 1);
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened";
    EXPECT_TRUE(shown.has(tree + QStringLiteral("/x.txt 不是普通文件 (命名管道)"))) << shown.all.join('\n').toStdString();
    if (socket.ok())
        EXPECT_TRUE(shown.has(tree + QStringLiteral("/s.txt 不是普通文件 (套接字)")));

    // One file at a time, as a drop or the import of selected files brings them.
    shown.all.clear();
    EXPECT_EQ(L.book.insertFile(1, tree + QStringLiteral("/x.txt"), QString(), false), 0);
    EXPECT_EQ(L.book.insertFile(1, QStringLiteral("/dev/null"), QString(), false), 0);
    EXPECT_TRUE(shown.has(QStringLiteral("/dev/null 不是普通文件 (字符设备)")));
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened";
    EXPECT_LT(t.elapsed(), 15000);
    // A link to a FIFO is stored as a link: nothing is read.
    EXPECT_GT(L.book.insertFile(1, tree + QStringLiteral("/x.txt"), QString(), true), 0);
}

// One process per library file: a second program's open is refused with its message and changes nothing; it
// opens once the first lets go. Library objects of one process share the file.
TEST(LibraryInUse, ASecondProcessIsRefused)
{
    TestLibrary L(QStringLiteral("in_use"));
    L.add(2, 1, QStringLiteral("e"), false, "abc");
    L.book.closeDB();
    auto digest = [&] { return QCryptographicHash::hash(readAll(L.path), QCryptographicHash::Sha256); };
    auto probeOpen = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("COFFREL_LOCK_PROBE"), L.path);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LibraryInUse.DISABLED_Probe"),
                                                          QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(p.waitForFinished(coffrel::test::waitMs(60000)));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    ASSERT_TRUE(L.book.openDB(L.path));
    ctreebook second;
    EXPECT_TRUE(second.openDB(L.path)) << "this process shares the file";
    const QByteArray before = digest();
    const QString refused = probeOpen();
    EXPECT_TRUE(refused.contains(QStringLiteral("probe: refused 库文件正在被使用"))) << refused.toStdString();
    EXPECT_EQ(digest(), before);
    second.closeDB();
    EXPECT_TRUE(probeOpen().contains(QStringLiteral("probe: refused"))) << "still held by the first object";
    L.book.closeDB();
    EXPECT_TRUE(probeOpen().contains(QStringLiteral("probe: opened")));
}

TEST(LibraryInUse, DISABLED_Probe)
{
    const QString path = QString::fromLocal8Bit(qgetenv("COFFREL_LOCK_PROBE"));
    if (path.isEmpty())
        return;
    ctreebook b;
    const bool ok = b.openDB(path);
    printf("probe: %s %s\n", ok ? "opened" : "refused", ok ? "" : b.MSG().toUtf8().constData());
    fflush(stdout);
}

// A writer's transaction holds the write lock from its start, before it reads the highest id; a reader's does
// not.
TEST(LibraryInUse, AWriteTransactionTakesTheLockFirst)
{
    TestLibrary L(QStringLiteral("write_lock"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(L.path).constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 0);
    auto otherWrites = [&] {
        const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        return rc == SQLITE_OK;
    };
    {
        coffrel::dao::Transaction read(L.book.myDB(), coffrel::dao::Transaction::Read);
        EXPECT_TRUE(otherWrites());
    }
    {
        coffrel::dao::Transaction write(L.book.myDB());
        ASSERT_TRUE(write.ok());
        EXPECT_FALSE(otherWrites()) << "the write lock is held before anything is read";
    }
    EXPECT_TRUE(otherWrites());
    sqlite3_close(other);
}

// A compaction killed half way leaves its full copy beside the library: the next open removes it. A library
// open in a library object is not compacted under it.
TEST(LibraryInUse, StaleCompactionCopyGoesAtTheNextOpen)
{
    TestLibrary L(QStringLiteral("stale_compact"));
    L.book.closeDB();
    const QString stale = L.path + QStringLiteral(".compact~");
    QFile::copy(L.path, stale);
    ASSERT_TRUE(QFileInfo::exists(stale));
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(coffrel::daoDB()->compactDB(L.path).contains(QStringLiteral("文件正在被使用")));
    L.book.closeDB();
    EXPECT_TRUE(coffrel::daoDB()->compactDB(L.path).contains(QStringLiteral("整理完成")));
}
