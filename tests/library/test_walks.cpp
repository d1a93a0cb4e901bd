// Tree walks of the library object: the id collectors, counts and sizes, parent walks and outlines, read
// flags, the removal of empty folders and marked entries, and parent chains that loop.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "FakeControls.h"
#include "LibraryTestHelpers.h"
#include "library/LibrarySearch.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;
using coffrel::test::addEntriesAtOnce;
using coffrel::test::BulkEntry;

// The pinyin search "zw" (中文) over the whole library, listed into `v`; its count of hits.
qint32 searchZw(ctreebook& book, ctreebook::ListView& v)
{
    QString key = QStringLiteral("zw");
    qint32 pid = 1;
    return book.searches().searchPYCodeToLVW2(key, v, pid);
}

}  // namespace

TEST(LibraryWalks, CollectorsCountsAndSizes)
{
    Lib L(QStringLiteral("walk_collect"));
    // Root 1: entry 2; folder 5 "A" (entry 6); folder 3 "B" (entry 4, folder 7 with entries 8, 9).
    L.add(2, 1, "r", false, "x", "txt");
    L.add(5, 1, "A", true);
    L.add(6, 5, "a1", false, "12345", "jpg");
    L.add(3, 1, "B", true);
    L.add(4, 3, "b1", false, "12", "txt");
    L.add(7, 3, "C", true);
    L.add(8, 7, "c1", false, "1", "txt");
    L.add(9, 7, "c2", false, "123", "jpg");
    ctreebook::IdArray all;
    EXPECT_EQ(L.book.getAllNRSubID(1, all), 5);
    EXPECT_EQ(all.mid(1), (QList<qint32>{2, 4, 8, 9, 6}));
    ctreebook::IdArray txt;
    EXPECT_EQ(L.book.getAllNRSubID(1, txt, QStringLiteral("txt")), 3);
    const struct {
        qint32 pid;
        bool dosubs;
        qint32 size;
    } sizes[] = {{3, true, 6}, {3, false, 2}, {6, false, 5}, {0, true, 0}};
    for (const auto& s : sizes)
        EXPECT_EQ(L.book.sizePid(s.pid, s.dosubs), s.size) << s.pid << " " << s.dosubs;
    EXPECT_EQ(L.book.treeRecCount(), 9);
    ctreebook::IdArray d, f;
    qint32 dn = -1, fn = -1;
    EXPECT_EQ(L.book.getAllSubID(3, d, f, dn, fn), 1);
    EXPECT_EQ(fn, 1);
    EXPECT_EQ(d[1], 7);
    EXPECT_EQ(f[1], 4);
    ctreebook::IdArray none;
    EXPECT_EQ(L.book.getSubID(9, none), 0);
    EXPECT_EQ(none.size(), 201);
    EXPECT_EQ(L.book.getIDByPath(QStringLiteral("B\\C\\c2")), 9);
    const struct {
        bool (ctreebook::*ask)(qint32, qint32);
        const char* name;
        qint32 a, b;
        bool expected;
    } relations[] = {
        {&ctreebook::isMyChild, "isMyChild", 1, 9, true},      {&ctreebook::isMyChild, "isMyChild", 3, 8, true},
        {&ctreebook::isMyChild, "isMyChild", 5, 8, false},     {&ctreebook::isMyBrother, "isMyBrother", 4, 7, true},
        {&ctreebook::isMyBrother, "isMyBrother", 4, 3, false},
    };
    for (const auto& r : relations)
        EXPECT_EQ((L.book.*r.ask)(r.a, r.b), r.expected) << r.name << "(" << r.a << ", " << r.b << ")";
    EXPECT_TRUE(L.book.btExist(3, QStringLiteral("C"), QStringLiteral("jpg")));
    EXPECT_FALSE(L.book.btExist(3, QStringLiteral("b1"), QStringLiteral("jpg")));
    EXPECT_TRUE(L.book.pathExist(3, QStringLiteral("C")));
}

TEST(LibraryWalks, CapacityArrayGrowsInStepsOf200)
{
    Lib L(QStringLiteral("walk_capacity"));
    L.add(2, 1, "F", true);
    for (int i = 0; i < 200; ++i)
        L.add(10 + i, 2, QString::number(i), false, "a");
    ctreebook::IdArray a;
    EXPECT_EQ(L.book.getNRSubID(2, a), 200);
    EXPECT_EQ(a.size() - 1, 400);
    EXPECT_EQ(a[200], 209);
    EXPECT_EQ(a[201], 0);
}

TEST(LibraryWalks, PathsOutlinesAndReadFlags)
{
    Lib L(QStringLiteral("walk_paths"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "e", false, "x");
    L.add(4, 2, "B", true);
    L.add(5, 4, "f", false, "y");
    L.add(6, 1, "top", false, "z");
    const QString root = L.book.getBTByID(1);
    const struct {
        qint32 id;
        bool includeme;
        QString path;
    } paths[] = {
        {6, false, root}, {5, false, QStringLiteral("A/B")}, {5, true, QStringLiteral("A/B/f")}, {1, false, {}}};
    for (const auto& p : paths)
        EXPECT_EQ(L.book.getPPathName(p.id, p.includeme), p.path) << p.id << " " << p.includeme;
    const QString e8(8, QLatin1Char(' ')), e16(16, QLatin1Char(' '));
    EXPECT_EQ(L.book.listLX(2, 0), "A\r\n" + e8 + "e\r\n" + e8 + "B\r\n" + e8 + "B\r\n" + e16 + "f\r\n");
    EXPECT_TRUE(L.book.changeReaded(2, true));
    EXPECT_TRUE(L.book.changeReaded(999, true));
    for (qint32 id : {2, 3, 4, 5}) {
        L.book.myRS()->setIndex(QStringLiteral("primaryKey"));
        L.book.myRS()->seek(QStringLiteral("="), id);
        EXPECT_TRUE(L.book.myRS()->value(QStringLiteral("readed")).toBool()) << id;
    }
    L.book.myRS()->seek(QStringLiteral("="), 6);
    EXPECT_FALSE(L.book.myRS()->value(QStringLiteral("readed")).toBool());
}

TEST(LibraryWalks, CyclicParentChainEndsWithAnError)
{
    Lib L(QStringLiteral("walk_cycle"));
    L.add(10, 11, "x", true);
    L.add(11, 10, "y", true);
    L.add(12, 11, "e", false, "abc");
    L.add(13, 13, "self", true);
    EXPECT_FALSE(L.book.isMyChild(1, 12));
    EXPECT_FALSE(L.book.isMyChild(1, 13));
    EXPECT_EQ(L.book.getPPathName(12, true), QString());
    // Walks down a loop end. A chain that loops hangs below no folder of its own: only the library password
    // (the root's) holds it, and this library has none.
    EXPECT_FALSE(L.book.isFolderLocked(12));
    ctreebook::IdArray ids;
    EXPECT_EQ(L.book.getAllNRSubID(10, ids), 1);
    EXPECT_EQ(L.book.listLX(10, 0), QString());
    EXPECT_TRUE(L.book.changeReaded(10, true));
    EXPECT_EQ(L.book.sizePid(10, true), 3);
    ctreebook::ListView v;
    QString key = QStringLiteral("e");
    qint32 pid = 10;
    EXPECT_EQ(L.book.searches().searchPYCodeToLVW2(key, v, pid), 1);
    const QString out = coffrel::test::freshDir(QStringLiteral("walk_cycle_out"));
    EXPECT_EQ(L.book.saveToFileLX(10, out), 1);
    // With a library password the loop is held by it: nothing escapes until it is typed.
    qint32 root = 1;
    ASSERT_TRUE(L.book.putPasswd(QStringLiteral("lib"), root));
    ASSERT_TRUE(L.book.openDB(L.path));
    for (qint32 id : {10, 12, 13})
        EXPECT_TRUE(L.book.isFolderLocked(id)) << id;
    const QString out2 = coffrel::test::freshDir(QStringLiteral("walk_cycle_out2"));
    EXPECT_EQ(L.book.saveToFileLX(10, out2), 0);
    EXPECT_TRUE(QDir(out2).isEmpty());
    EXPECT_EQ(L.book.getAllNRSubID(10, ids), 1) << "nothing added";
}

TEST(LibraryWalks, EmptyFoldersAndMarkedEntriesAreRemoved)
{
    Lib L(QStringLiteral("walk_delnull"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "B", true);
    L.add(4, 3, "C", true);
    L.add(5, 4, "D", true);
    L.add(6, 1, "K", true);
    L.add(7, 6, "L", true);
    L.add(8, 7, "e", false, "x");
    L.add(9, 6, "m", false, "y", "txt", 32 | 0x10000);
    L.add(10, 7, "n", false, "z", "txt", 32 | 0x10000);
    QStringList msgs;
    QObject::connect(&L.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { msgs << m; });
    EXPECT_TRUE(L.book.delNullPath(2));
    EXPECT_EQ(msgs.size(), 4);
    EXPECT_TRUE(msgs.first().startsWith(QStringLiteral("D")));
    EXPECT_EQ(L.book.getBTByID(2), QString());
    EXPECT_TRUE(L.book.delNullPath(6));
    EXPECT_EQ(L.book.getBTByID(7), QStringLiteral("L"));
    ctreebook::IdArray marked;
    EXPECT_EQ(L.book.getAllNRIDByAttr(1, 0x10000, marked), 2);
    EXPECT_EQ(L.book.deleteAllByAttr(6, 0x10000), 2);
    EXPECT_EQ(L.book.getBTByID(9), QString());
    EXPECT_EQ(L.book.getBTByID(8), QStringLiteral("e"));
}

TEST(LibraryWalks, CountsAndDeletionsEndOnALoopingChain)
{
    Lib L(QStringLiteral("walk_cycle_delete"));
    L.add(10, 11, "x", true);
    L.add(11, 10, "y", true);
    L.add(12, 11, "e", false, "abc");
    EXPECT_EQ(L.book.countPid(10, true, false), 2);  // y and e, each once
    EXPECT_EQ(L.book.countPid(10, true, true), 1);
    EXPECT_TRUE(L.book.deletePath(10));
    for (qint32 id : {10, 11, 12})
        EXPECT_EQ(L.book.getBTByID(id), QString()) << id;
    EXPECT_EQ(L.read(12), QByteArray("<missing>"));
    EXPECT_EQ(L.book.treeRecCount(), 1);
}

TEST(LibraryWalks, SizesCountKeptOutsideMediaAtTheirFileSize)
{
    Lib L(QStringLiteral("walk_media_size"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "t", false, "12345");
    const QString file = coffrel::test::freshDir(QStringLiteral("walk_media_size_files")) + QStringLiteral("m.mp3");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(10000, 'm'));
    f.close();
    const qint32 media = L.book.insertAMediaFile(2, file);
    ASSERT_GT(media, 0);
    EXPECT_EQ(L.book.sizePid(media, false), 10000);
    EXPECT_EQ(L.book.sizePid(2, false), 10005);
    EXPECT_EQ(L.book.sizePid(1, true), 10005);
}

namespace {

// Every statement the library's connection runs while the collector lives, as prepared (parameters unbound).
struct StatementLog {
    explicit StatementLog(sqlite3* db) : db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::traced, this);
    }
    ~StatementLog() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
    static int traced(unsigned, void* self, void* stmt, void*)
    {
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))
            static_cast<StatementLog*>(self)->sql.insert(QString::fromUtf8(sql));
        return 0;
    }
    // The lines of SQLite's query plan for one statement.
    QStringList plan(const QString& statement) const
    {
        QStringList lines;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + statement).toUtf8().constData(), -1, &st, nullptr) !=
            SQLITE_OK)
            return {QStringLiteral("<no plan: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)))};
        while (sqlite3_step(st) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return lines;
    }
    sqlite3* db;
    QSet<QString> sql;
};

}  // namespace

// A look-up by key (a cursor's step or seek, a folder's child rows, a record's facts) is one search of an index
// at any library size: a plan that scans the tree table would walk it from its start on every step.
TEST(LibraryQueryPlans, KeyedLookUpsOfTheTreeSearchAnIndex)
{
    Lib L(QStringLiteral("plans"));
    L.add(2, 1, "A", true);
    L.add(3, 1, "B", true);
    for (qint32 id = 10; id < 40; ++id)
        L.add(id, id % 2 ? 2 : 3, QStringLiteral("e%1").arg(id), false, "x");
    ASSERT_TRUE(L.book.openDB(L.path));
    const QString tree = L.book.myRS()->def().name();
    StatementLog log(L.book.myDB()->handle());

    EXPECT_EQ(L.book.findPidBT(3, QStringLiteral("e20"), QString()), 20);
    EXPECT_EQ(L.book.findPidPath(1, QStringLiteral("B")), 3);
    EXPECT_EQ(L.book.findbtlx2(2, QStringLiteral("nothing")), 0);
    coffrel::test::FakeListView lv;
    EXPECT_EQ(L.book.views().FilesToListView(2, &lv, false), 15);
    ctreebook::Recordset* rs = L.book.myRS();
    ASSERT_TRUE(rs->setIndex(QStringLiteral("pid")));
    ASSERT_TRUE(rs->seek(QStringLiteral(">="), QVariantList{3}));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 10);
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 12);
    ASSERT_TRUE(rs->movePrevious());
    ASSERT_TRUE(rs->movePrevious());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 39);  // the last child of folder 2

    int keyed = 0;
    bool step = false, children = false;
    for (const QString& s : std::as_const(log.sql)) {
        if (!s.contains(QLatin1Char('?')) || !s.contains(tree, Qt::CaseInsensitive))
            continue;
        ++keyed;
        step = step || s.contains(QLatin1String(") > ("));
        children = children || s.contains(QLatin1String("t.pid = ?1"));
        const QStringList plan = log.plan(s);
        bool searched = false;
        for (const QString& line : plan) {
            EXPECT_FALSE(line.startsWith(QLatin1String("SCAN ")) && !line.contains(QLatin1String("subquery")))
                << s.toStdString() << "\n  " << plan.join(QLatin1String("\n  ")).toStdString();
            searched = searched || (line.startsWith(QLatin1String("SEARCH ")) && line.contains(QLatin1String("USING")));
            // Every key here is bounded on one side: a range bounded on both comes from the type guard's
            // constants, and such a search starts at the guard's lowest value, not at the key.
            EXPECT_FALSE(line.contains(QLatin1String(">?")) && line.contains(QLatin1String("<?")))
                << s.toStdString() << "\n  " << plan.join(QLatin1String("\n  ")).toStdString();
        }
        EXPECT_TRUE(searched) << s.toStdString() << "\n  " << plan.join(QLatin1String("\n  ")).toStdString();
    }
    EXPECT_TRUE(step);
    EXPECT_TRUE(children);
    EXPECT_GE(keyed, 4);
}

// The first searches of a large library just opened read no table through on the library's connection before
// their pieces are read on the side connections: the id ranges come from the ends of the b-trees (min() and
// max() in one select scanned the whole tree, and the whole content table, before the pieces began).
TEST(LibraryQueryPlans, SearchesOfALargeLibraryScanNoTableOnTheLibrarysConnection)
{
    Lib L(QStringLiteral("plans_large"));
    L.add(2, 1, "A", true);
    QList<BulkEntry> entries;
    for (int id = 4; id < 40000; ++id)  // ids enough to be read in pieces
        entries.append({id, (id % 10 == 0 ? QStringLiteral("中文 %1") : QStringLiteral("条目 %1")).arg(id).toUtf8()});
    ASSERT_NO_FATAL_FAILURE(addEntriesAtOnce(L, 2, entries));
    L.add(3, 2, "key first", false, "a KEY here");
    L.add(40000, 2, "key last", false, "the KEY again");
    ASSERT_TRUE(L.book.openDB(L.path));
    const QString tree = L.book.myRS()->def().name();
    StatementLog log(L.book.myDB()->handle());

    ctreebook::ListView v;
    EXPECT_EQ(searchZw(L.book, v), 3999);
    EXPECT_EQ(L.book.searches().searchKeyToLVWNR(QStringLiteral("KEY"), v, 1, QStringLiteral("txt")), 2);
    ASSERT_EQ(v.items.size(), 2);
    EXPECT_EQ(v.items[1].text, QStringLiteral("key last"));

    bool ranged = false;
    for (const QString& s : std::as_const(log.sql)) {
        ranged = ranged || s.contains(QLatin1String("max(rowid)"));
        if (s.contains(QLatin1String(" LIMIT ")))
            continue;  // a first row only
        const QStringList plan = log.plan(s);
        for (const QString& line : plan)
            EXPECT_FALSE(line.startsWith(QLatin1String("SCAN ")) && line != QLatin1String("SCAN CONSTANT ROW"))
                << s.toStdString() << "\n  " << plan.join(QLatin1String("\n  ")).toStdString();
    }
    EXPECT_TRUE(ranged);
}

namespace {
// Waits until the titles read ahead are read; false after half a minute.
bool aheadRead(ctreebook& book)
{
    QElapsedTimer t;
    t.start();
    while (book.searches().readingAhead() && t.elapsed() < 30000)
        QThread::msleep(5);
    return !book.searches().readingAhead();
}

// The formats a list's rows get after it (read on the read ahead's thread) given to them once events run, and
// taken into v; false when they did not come by themselves.
bool laterFormatsCame(ctreebook& book, ctreebook::ListView& v)
{
    if (!aheadRead(book))
        return false;
    QElapsedTimer t;
    t.start();
    while (v.later && !v.later->given && t.elapsed() < 30000)
        QCoreApplication::processEvents();
    const bool came = !v.later || v.later->given;
    book.searches().takeLaterFormats(v);
    return came;
}
}  // namespace

// The titles of a large library read ahead serve the first pinyin search, and a change made while they are
// read is not missed: the read is marked with the library's state before it began.
TEST(LibraryPinyin, TitlesReadAheadServeTheFirstSearchAndMissNoLaterChange)
{
    Lib L(QStringLiteral("ahead"));
    L.add(2, 1, "A", true);
    QList<BulkEntry> entries;
    for (int id = 3; id <= 40000; ++id)  // ids enough to be read in pieces
        entries.append({id, (id % 10 == 0 ? QStringLiteral("中文 %1") : QStringLiteral("条目 %1")).arg(id).toUtf8()});
    ASSERT_NO_FATAL_FAILURE(addEntriesAtOnce(L, 2, entries));

    ctreebook::ListView v;
    auto search = [&] { return searchZw(L.book, v); };
    // A search at once stops the read ahead and reads the titles itself; one that comes later takes them.
    L.book.searches().readTitlesAhead();
    EXPECT_EQ(search(), 4000);
    EXPECT_EQ(v.items.first().text, QStringLiteral("中文 10"));
    ASSERT_TRUE(L.book.openDB(L.path));
    L.book.searches().readTitlesAhead();
    ASSERT_TRUE(aheadRead(L.book));
    EXPECT_EQ(search(), 4000);
    EXPECT_EQ(v.items.first().text, QStringLiteral("中文 10"));

    L.book.searches().readTitlesAhead();
    L.add(40001, 2, "中文 新", false, "x");
    EXPECT_EQ(search(), 4001);
    EXPECT_EQ(v.items.last().text, QStringLiteral("中文 新"));

    // Closed while reading ahead: nothing of it outlives the library.
    L.book.searches().readTitlesAhead();
    L.book.closeDB();
    EXPECT_EQ(search(), 0);
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_EQ(search(), 4001);
}

// The titles of a large library read in pieces are the titles as the tree's rows give them: UTF-8 decoded as
// everywhere else (a byte order mark left out, a broken sequence replaced), blanks at either end left out, an
// empty title empty, long ones whole; rows whose parent is not sound are left out as everywhere else.
TEST(LibraryPinyin, TitlesReadInPiecesAreTheStoredTitlesTrimmed)
{
    Lib L(QStringLiteral("titles_in_pieces"));
    L.add(2, 1, "A", true);
    const QByteArray zw = QStringLiteral("中文").toUtf8();
    // Bytes a decoder must mend (overlong or cut-short sequences, encoded surrogates, beyond U+10FFFF) as
    // QString::fromUtf8 mends them, characters beyond 16 bits, blanks beyond ASCII at either end, a NUL inside.
    const QList<QByteArray> odd = {" " + zw + " a\t",
                                   zw + "\xFF\xFE" + "b",
                                   "\xEF\xBB\xBF" + zw,
                                   zw + QStringLiteral("长").repeated(60).toUtf8(),
                                   "\t\n" + zw,
                                   zw + "\xC0\x80" + "c",
                                   zw + "\xE0\x80\xAF",
                                   zw + "\xED\xA0\x80" + "d",
                                   zw + "\xF0\x9F\x98\x80" + "e",
                                   zw + "\xF4\x90\x80\x80",
                                   zw + "\xF5\x80\x80\x80",
                                   zw + "\xE4\xB8",
                                   zw + "\xE4\xB8" + "f",
                                   zw + "\x80" + "g",
                                   "\xE3\x80\x80" + zw + "\xC2\xA0",
                                   "\xE2\x80\x83" + zw + "\xE2\x80\xA8",
                                   zw + QByteArray("h\0i", 3),
                                   zw + QStringLiteral("长").repeated(10).toUtf8() + "\xC3"};
    QList<BulkEntry> entries;
    QHash<qint32, QString> expected;
    for (int id = 3; id <= 40000; ++id) {
        QByteArray bt = "x " + QByteArray::number(id);
        if (id % 1000 == 0 || id > 39990) {
            bt = odd[(id / 1000 + id) % odd.size()];
            expected.insert(id, QString::fromUtf8(bt).trimmed());
        }
        entries.append({id, id == 39999 ? QByteArray() : bt});
    }
    ASSERT_NO_FATAL_FAILURE(addEntriesAtOnce(L, 2, entries));
    sqlite3* db = L.book.myDB()->handle();
    // Entries whose parent is no 32-bit integer (read as a number, each would name folder 2) are not listed.
    ASSERT_EQ(
        sqlite3_exec(db,
                     "INSERT INTO tree(id, pid, bt, path, size, attr) VALUES (40001, 2.5, '中文 real', 0, 1, 32), "
                     "(40002, 4294967298, '中文 wide', 0, 1, 32), (40003, '2x', '中文 text', 0, 1, 32)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    expected.remove(39999);

    ctreebook::ListView v;
    ASSERT_EQ(searchZw(L.book, v), expected.size());
    for (const auto& row : std::as_const(v.items))
        EXPECT_EQ(row.text, expected.value(row.tag.toInt())) << row.tag.toStdString();
}

// The formats read ahead beside the titles are those the search reads for itself: lower case, the empty format
// for an entry without a content row, each on its own entry.
TEST(LibraryPinyin, FormatsReadAheadAreThoseTheSearchReadsItself)
{
    Lib L(QStringLiteral("ahead_formats"));
    L.add(2, 1, "A", true);
    static const char* const formats[] = {"JPG", "txt", "Txt", "pdf"};
    QList<BulkEntry> entries;
    for (int id = 3; id <= 40000; ++id) {
        const QByteArray bt = (id % 10 == 0 ? QStringLiteral("中文 %1") : QStringLiteral("条目 %1")).arg(id).toUtf8();
        if (id % 70 == 0)
            entries.append({id, bt});  // no content row
        else
            entries.append({id, bt, QString::fromLatin1(formats[(id / 10) % 4])});
    }
    ASSERT_NO_FATAL_FAILURE(addEntriesAtOnce(L, 2, entries));

    ctreebook::ListView ahead, own;
    L.book.searches().readTitlesAhead();
    ASSERT_TRUE(aheadRead(L.book));
    ASSERT_EQ(searchZw(L.book, ahead), 4000);
    ctreebook fresh;
    ASSERT_TRUE(fresh.openDB(L.path));
    ASSERT_EQ(searchZw(fresh, own), 4000);
    ASSERT_TRUE(laterFormatsCame(fresh, own));
    QSet<QString> seen;
    for (qsizetype i = 0; i < own.items.size(); ++i) {
        ASSERT_EQ(ahead.items[i].tag, own.items[i].tag);
        EXPECT_EQ(ahead.items[i].sub3, own.items[i].sub3) << own.items[i].tag.toStdString();
        seen.insert(own.items[i].sub3);
    }
    EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("jpg"), QStringLiteral("txt"), QStringLiteral("pdf"), QString()}));
    // The entry of id 70 has no content row; 80 is stored as "JPG", 20 as "Txt", 30 as "pdf".
    auto formatOf = [&](const QString& tag) {
        for (const auto& row : ahead.items)
            if (row.tag == tag)
                return row.sub3;
        return QStringLiteral("<not listed>");
    };
    EXPECT_EQ(formatOf(QStringLiteral("70")), QString());
    EXPECT_EQ(formatOf(QStringLiteral("80")), QStringLiteral("jpg"));
    EXPECT_EQ(formatOf(QStringLiteral("20")), QStringLiteral("txt"));
    EXPECT_EQ(formatOf(QStringLiteral("30")), QStringLiteral("pdf"));
}

// The formats the first search of a large library gives its hits (its first rows' at once, the others' read
// after on the read ahead's thread, row by row or in a pass): the formats read ahead for every entry are the
// reference. Hits dense in one half of the ids (read in a
// pass over the content rows) and sparse in the other (read row by row), formats stored in odd ways (blanks,
// NULL, a number, bytes), and entries without a content row, a long run of them among them.
TEST(LibraryPinyin, FormatsTheFirstSearchReadsOfItsHitsAreThoseReadAhead)
{
    Lib L(QStringLiteral("first_formats"));
    L.add(2, 1, "A", true);
    // Stored as text, as a number, as bytes and as NULL.
    const QVariant formats[] = {QStringLiteral("JPG"), QStringLiteral(" Txt\t"), QVariant(), 7,
                                QByteArray("pdf"),     QStringLiteral(""),       QStringLiteral("Mp3")};
    QList<BulkEntry> entries;
    for (int id = 3; id <= 40000; ++id) {
        const bool hit = id <= 20000 ? id % 2 == 0 : id % 10 == 0;
        const QByteArray bt = (hit ? QStringLiteral("中文 %1") : QStringLiteral("条目 %1")).arg(id).toUtf8();
        if (id % 70 == 0 || (id >= 30000 && id < 30400) || (id >= 9000 && id < 9100))
            entries.append({id, bt});  // no content row
        else
            entries.append({id, bt, formats[(id / 2) % 7]});
    }
    ASSERT_NO_FATAL_FAILURE(addEntriesAtOnce(L, 2, entries));

    ctreebook::ListView ahead, own;
    L.book.searches().readTitlesAhead();
    ASSERT_TRUE(aheadRead(L.book));
    const qint32 hits = searchZw(L.book, ahead);
    ASSERT_EQ(hits, 9999 + 2000);
    ctreebook fresh;
    ASSERT_TRUE(fresh.openDB(L.path));
    ASSERT_EQ(searchZw(fresh, own), hits);
    ASSERT_TRUE(laterFormatsCame(fresh, own));
    QSet<QString> seen;
    for (qsizetype i = 0; i < own.items.size(); ++i) {
        ASSERT_EQ(ahead.items[i].tag, own.items[i].tag);
        EXPECT_EQ(ahead.items[i].sub3, own.items[i].sub3) << own.items[i].tag.toStdString();
        EXPECT_EQ(own.items[i].smallIcon, own.items[i].sub3) << own.items[i].tag.toStdString();
        seen.insert(own.items[i].sub3);
    }
    EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("jpg"), QStringLiteral("txt"), QString(), QStringLiteral("7"),
                                   QStringLiteral("pdf"), QStringLiteral("mp3")}));
}

namespace {
// A large library with 4,000 hits of "zw" among 40,000 entries, their formats of several kinds, some without a
// content row.
void fillFormatsLibrary(Lib& L)
{
    L.add(2, 1, "A", true);
    static const char* const formats[] = {"JPG", "txt", "Pdf", "mp3", "doc"};
    QList<BulkEntry> entries;
    for (int id = 3; id <= 40000; ++id) {
        const QByteArray bt = (id % 10 == 0 ? QStringLiteral("中文 %1") : QStringLiteral("条目 %1")).arg(id).toUtf8();
        if (id % 130 == 0)
            entries.append({id, bt});  // no content row
        else
            entries.append({id, bt, QString::fromLatin1(formats[(id / 10) % 5])});
    }
    ASSERT_NO_FATAL_FAILURE(addEntriesAtOnce(L, 2, entries));
}

// A list view that counts the cells set on many rows at once.
class CountingListView : public coffrel::test::FakeListView {
public:
    int cellSets = 0;
    void setRowCells(int index, const QList<RowCells>& rows) override
    {
        ++cellSets;
        coffrel::test::FakeListView::setRowCells(index, rows);
    }
};
}  // namespace

// The first search of a large library gives the rows a list shows at once their formats before it returns; the
// others get theirs once events run, read on the read ahead's thread, the same as a search reads itself once
// the titles are read ahead; in a list of rows and in a window's list view alike.
TEST(LibraryPinyin, TheFirstSearchGivesItsFirstRowsTheirFormatsAndTheOthersTheirsAfter)
{
    Lib L(QStringLiteral("later_formats"));
    ASSERT_NO_FATAL_FAILURE(fillFormatsLibrary(L));
    ctreebook::ListView ref;
    L.book.searches().readTitlesAhead();
    ASSERT_TRUE(aheadRead(L.book));
    ASSERT_EQ(searchZw(L.book, ref), 4000);
    ASSERT_FALSE(ref.later);  // every format known once the titles were read ahead
    coffrel::test::FakeListView refView;
    ASSERT_EQ(L.book.search(QStringLiteral("zw"), &refView, 6, 1), 4000);

    ctreebook fresh;
    ASSERT_TRUE(fresh.openDB(L.path));
    ctreebook::ListView own;
    ASSERT_EQ(searchZw(fresh, own), 4000);
    ASSERT_TRUE(own.later);
    const qsizetype firstPage = coffrel::library::LibrarySearch::kFirstPage;
    for (qsizetype i = 0; i < firstPage; ++i) {
        ASSERT_EQ(own.items[i].tag, ref.items[i].tag);
        EXPECT_EQ(own.items[i].sub3, ref.items[i].sub3) << own.items[i].tag.toStdString();
        EXPECT_EQ(own.items[i].smallIcon, ref.items[i].smallIcon) << own.items[i].tag.toStdString();
    }
    ASSERT_TRUE(laterFormatsCame(fresh, own));
    ASSERT_EQ(own.items.size(), ref.items.size());
    QSet<QString> seen;
    for (qsizetype i = 0; i < own.items.size(); ++i) {
        ASSERT_EQ(own.items[i].tag, ref.items[i].tag);
        EXPECT_EQ(own.items[i].sub3, ref.items[i].sub3) << own.items[i].tag.toStdString();
        EXPECT_EQ(own.items[i].smallIcon, ref.items[i].smallIcon) << own.items[i].tag.toStdString();
        EXPECT_EQ(own.items[i].largeIcon, ref.items[i].largeIcon) << own.items[i].tag.toStdString();
        seen.insert(own.items[i].sub3);
    }
    EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("jpg"), QStringLiteral("txt"), QStringLiteral("pdf"),
                                   QStringLiteral("mp3"), QStringLiteral("doc"), QString()}));

    // Shown in a window's list view: its rows get their formats and image keys once events run.
    ctreebook shown;
    ASSERT_TRUE(shown.openDB(L.path));
    CountingListView view;
    ASSERT_EQ(shown.search(QStringLiteral("zw"), &view, 6, 1), 4000);
    ASSERT_TRUE(aheadRead(shown));
    QElapsedTimer t;
    t.start();
    while (view.cellSets == 0 && t.elapsed() < 30000)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.cellSets, 1);
    ASSERT_EQ(view.itemCount(), refView.itemCount());
    for (int i = 1; i <= view.itemCount(); ++i) {
        const QString key = refView.itemKey(i);
        ASSERT_EQ(view.itemKey(i), key);
        EXPECT_EQ(view.subItem(key, 3), refView.subItem(key, 3)) << key.toStdString();
        EXPECT_EQ(view.smallIcon(key), refView.smallIcon(key)) << key.toStdString();
        EXPECT_EQ(view.largeIcon(key), refView.largeIcon(key)) << key.toStdString();
    }
}

// Formats read for a list are given to no later one: a search made before they came, or the library closed,
// drops them (the view then keeps the later list as that search made it).
TEST(LibraryPinyin, FormatsOfAnEarlierListGoToNoLaterOne)
{
    Lib L(QStringLiteral("later_formats_dropped"));
    ASSERT_NO_FATAL_FAILURE(fillFormatsLibrary(L));
    L.book.closeDB();
    for (const bool close : {false, true}) {
        ctreebook book;
        ASSERT_TRUE(book.openDB(L.path));
        CountingListView view;
        ASSERT_EQ(book.search(QStringLiteral("zw"), &view, 6, 1), 4000);
        if (close) {
            book.closeDB();
        } else {
            // Entry titles: a short list whose rows stand in the first one too.
            ASSERT_EQ(book.search(QStringLiteral("中文 1000"), &view, 1, 1), 2);
            EXPECT_EQ(view.subItem(QStringLiteral("10000id"), 3), QStringLiteral("jpg"));
        }
        ASSERT_TRUE(aheadRead(book));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QCoreApplication::processEvents();
        EXPECT_EQ(view.cellSets, 0) << "closed " << close;
    }
}

// The first search of a large library lists its hits in the walk's order (sub-folders in id order, depth first;
// each folder's entries in id order) with their paths and sizes, whatever order the ids give them, and so does
// a later one on the titles read ahead: hits enough for the comparison to run in several ranges, and folders
// whose places do not ascend with their entries' ids.
TEST(LibraryPinyin, TheFirstSearchOfALargeLibraryListsItsHitsInTheWalksOrder)
{
    Lib L(QStringLiteral("first_order"));
    L.add(2, 1, "A", true);
    L.add(9, 1, "B", true);
    L.add(7, 2, "C", true);
    L.add(4, 7, "D", true);
    L.add(3, 2, "E", true);
    sqlite3* db = L.book.myDB()->handle();
    ASSERT_EQ(sqlite3_exec(db,
                           "WITH RECURSIVE n(id) AS (SELECT 10 UNION ALL SELECT id + 1 FROM n WHERE id < 40009) "
                           "INSERT INTO tree(id, pid, bt, path, size, attr) SELECT id, "
                           "CASE id % 5 WHEN 0 THEN 2 WHEN 1 THEN 3 WHEN 2 THEN 7 WHEN 3 THEN 4 ELSE 9 END, "
                           "CASE WHEN id % 10 = 1 THEN '条目 ' ELSE '中文 ' END || id, 0, id % 1000, 32 FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::pair<qint32, const char*> walk[] = {{2, "A"}, {3, "A/E"}, {7, "A/C"}, {4, "A/C/D"}, {9, "B"}};
    const qint32 folderOf[] = {2, 3, 7, 4, 9};
    QStringList expected;
    for (const auto& [folder, path] : walk)
        for (int id = 10; id <= 40009; ++id)
            if (folderOf[id % 5] == folder && id % 10 != 1)
                expected << QStringLiteral("%1|中文 %1|%2|%3").arg(id).arg(QString::fromUtf8(path)).arg(id % 1000);
    auto listed = [&](ctreebook& book) {
        ctreebook::ListView v;
        EXPECT_EQ(searchZw(book, v), expected.size());
        QStringList out;
        for (const auto& r : v.items)
            out << QStringList{r.tag, r.text, r.sub1, r.sub2}.join(QLatin1Char('|'));
        return out;
    };
    ctreebook fresh;
    ASSERT_TRUE(fresh.openDB(L.path));
    EXPECT_EQ(listed(fresh), expected);
    ASSERT_TRUE(aheadRead(fresh));
    EXPECT_EQ(listed(fresh), expected);
}
