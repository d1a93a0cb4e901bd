// The database layer: definitions that persist, table cursors, queries, transactions, broken files.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include "../support/TestClock.h"
#include "../support/TestSupport.h"
#include "library/DaoEngine.h"

using namespace coffrel::dao;

namespace {

TableDef sampleDef()
{
    TableDef def(QStringLiteral("tree"));
    Field& id = def.createField(QStringLiteral("id"), FieldType::Long);
    id.defaultValue = QStringLiteral("0");
    def.createField(QStringLiteral("pid"), FieldType::Long).defaultValue = QStringLiteral("0");
    Field& bt = def.createField(QStringLiteral("bt"), FieldType::Text, 5);
    bt.allowZeroLength = true;
    bt.defaultValue = QStringLiteral("\"\"");
    def.createField(QStringLiteral("path"), FieldType::Boolean);
    def.createField(QStringLiteral("dt"), FieldType::Date).defaultValue = QStringLiteral("Now()");
    def.createField(QStringLiteral("data"), FieldType::LongBinary);
    def.createIndex(QStringLiteral("primaryKey"), QStringLiteral("+id"), true, true);
    def.createIndex(QStringLiteral("pid"), QStringLiteral("+pid;+id"), false, false);
    return def;
}

bool addRow(Recordset& rs, int id, int pid, const QString& bt)
{
    return rs.addNew() && rs.setValue(QStringLiteral("id"), id) && rs.setValue(QStringLiteral("pid"), pid) &&
           rs.setValue(QStringLiteral("bt"), bt) && rs.update();
}

class DaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = coffrel::test::freshDir(QStringLiteral("dao")) + QStringLiteral("t.cfk");
        db = Database::create(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->appendTable(sampleDef()));
    }
    QString path;
    std::unique_ptr<Database> db;
};

TEST_F(DaoTest, DefinitionsAndPropertiesSurviveReopen)
{
    ASSERT_TRUE(db->createProperty(QStringLiteral("tree"), QStringLiteral("TamselLibID"), PropType::Long, 2018));
    EXPECT_FALSE(db->createProperty(QStringLiteral("TREE"), QStringLiteral("tamsellibid"), PropType::Long, 1));
    ASSERT_TRUE(db->setProperty(QStringLiteral("tree"), QStringLiteral("bookType"), PropType::Long, 8192));
    ASSERT_TRUE(db->setProperty(QStringLiteral("tree"), QStringLiteral("BOOKTYPE"), PropType::Long, 16384));
    db.reset();

    db = Database::open(path);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->tableExists(QStringLiteral("TrEe")));
    auto def = db->tableDef(QStringLiteral("tree"));
    ASSERT_TRUE(def);
    ASSERT_EQ(def->fields().size(), 6);
    EXPECT_EQ(def->field(QStringLiteral("BT"))->size, 5);
    EXPECT_TRUE(def->field(QStringLiteral("bt"))->allowZeroLength);
    EXPECT_EQ(def->field(QStringLiteral("dt"))->defaultValue, QStringLiteral("Now()"));
    ASSERT_TRUE(def->index(QStringLiteral("pid")));
    EXPECT_EQ(def->index(QStringLiteral("pid"))->columns(), QStringList({"pid", "id"}));
    EXPECT_EQ(db->property(QStringLiteral("tree"), QStringLiteral("tamselLibID")).toInt(), 2018);
    EXPECT_EQ(db->property(QStringLiteral("tree"), QStringLiteral("bookType")).toInt(), 16384);
    EXPECT_FALSE(db->property(QStringLiteral("tree"), QStringLiteral("missing")).isValid());
    EXPECT_FALSE(db->property(QStringLiteral("nosuch"), QStringLiteral("TamselLibID")).isValid());
    EXPECT_FALSE(db->appendTable(sampleDef())) << "a second table of the same name";

    Field f;
    f.name = QStringLiteral("pycode");
    f.type = FieldType::Text;
    f.size = 10;
    ASSERT_TRUE(db->appendField(QStringLiteral("tree"), f));
    db.reset();
    db = Database::open(path);
    EXPECT_EQ(db->tableDef(QStringLiteral("tree"))->field(QStringLiteral("pycode"))->size, 10);
}

TEST_F(DaoTest, AddNewFillsDefaultsCutsTextAndKeepsValuesExactly)
{
    QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    coffrel::test::FakeClock clock(fixed);
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->eof() && rs->bof());
    ASSERT_TRUE(rs->addNew());
    EXPECT_EQ(rs->value(QStringLiteral("pid")).toInt(), 0);
    EXPECT_EQ(rs->value(QStringLiteral("bt")).toString(), QString());
    rs->setValue(QStringLiteral("id"), 7);
    rs->setValue(QStringLiteral("bt"), QStringLiteral("中文标题很长的"));
    QByteArray blob("\0\1\2binary", 9);
    rs->setValue(QStringLiteral("data"), blob);
    ASSERT_TRUE(rs->update());

    ASSERT_TRUE(rs->seek(QStringLiteral("="), 7));
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value(QStringLiteral("bt")).toString(), QStringLiteral("中文标题很"));
    EXPECT_EQ(rs->value(QStringLiteral("dt")).toDateTime(), fixed);
    EXPECT_EQ(rs->value(QStringLiteral("path")).toBool(), false);
    EXPECT_EQ(rs->value(QStringLiteral("data")).toByteArray(), blob);
    EXPECT_FALSE(rs->value(QStringLiteral("nosuch")).isValid());

    // A Long is 32 bits: a larger value is refused and the row stays as it was.
    ASSERT_TRUE(rs->edit());
    rs->setValue(QStringLiteral("pid"), qlonglong(1) << 33);
    EXPECT_FALSE(rs->update());
    rs->cancelUpdate();
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 7));
    EXPECT_EQ(rs->value(QStringLiteral("pid")).toInt(), 0);
    // A unique index refuses a second row with the same id.
    EXPECT_FALSE(addRow(*rs, 7, 0, QStringLiteral("dup")));
    rs->cancelUpdate();
    EXPECT_EQ(rs->recordCount(), 1);
}

TEST_F(DaoTest, CursorWalksAndSeeksInIndexOrder)
{
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    ASSERT_TRUE(rs);
    // Children of 1: 5, 3, 9 (inserted out of order); children of 2: 4.
    for (auto [id, pid] : {std::pair{1, 0}, {5, 1}, {3, 1}, {4, 2}, {9, 1}})
        ASSERT_TRUE(addRow(*rs, id, pid, QStringLiteral("n%1").arg(id)));
    ASSERT_TRUE(rs->setIndex(QStringLiteral("pid")));
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 1));
    QList<int> kids;
    while (!rs->eof() && rs->value(QStringLiteral("pid")).toInt() == 1) {
        kids << rs->value(QStringLiteral("id")).toInt();
        rs->moveNext();
    }
    EXPECT_EQ(kids, QList<int>({3, 5, 9}));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 4);

    EXPECT_TRUE(rs->seek(QStringLiteral("="), 7));
    EXPECT_TRUE(rs->noMatch());
    EXPECT_FALSE(rs->hasCurrent());
    ASSERT_TRUE(rs->seek(QStringLiteral(">="), QVariantList{1, 4}));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 5);
    ASSERT_TRUE(rs->seek(QStringLiteral(">"), 1));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 4);

    ASSERT_TRUE(rs->setIndex(QStringLiteral("primaryKey")));
    ASSERT_TRUE(rs->moveLast());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 9);
    EXPECT_FALSE(rs->moveNext());
    EXPECT_TRUE(rs->eof());
    ASSERT_TRUE(rs->movePrevious());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 9);
    ASSERT_TRUE(rs->movePrevious());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 5);

    // Deleting leaves no current row; the walk goes on from where it stood.
    ASSERT_TRUE(rs->deleteRow());
    EXPECT_FALSE(rs->hasCurrent());
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 9);
    EXPECT_EQ(rs->recordCount(), 4);

    // An edit that changes the key keeps the cursor on the row.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 3));
    ASSERT_TRUE(rs->edit());
    rs->setValue(QStringLiteral("id"), 30);
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 30);
    qint64 bm = rs->bookmark();
    rs->moveFirst();
    ASSERT_TRUE(rs->setBookmark(bm));
    EXPECT_EQ(rs->value(QStringLiteral("bt")).toString(), QStringLiteral("n3"));
}

TEST_F(DaoTest, QueriesTakeUserValuesOnlyAsParameters)
{
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    ASSERT_TRUE(addRow(*rs, 1, 0, QStringLiteral("Ab1")));
    ASSERT_TRUE(addRow(*rs, 2, 1, QStringLiteral("x'; DROP")));
    ASSERT_TRUE(addRow(*rs, 3, 1, QStringLiteral("报告22")));
    auto ids = [&](const QString& pattern) {
        auto q = db->openQuery(
            QStringLiteral("SELECT [id] FROM [tree] WHERE [bt] LIKE ?1 AND [path]=False ORDER BY id"), {pattern});
        QList<int> out;
        while (q && q->next())
            out << q->value(0).toInt();
        return out;
    };
    EXPECT_EQ(ids(QStringLiteral("*")), QList<int>({1, 2, 3}));
    EXPECT_EQ(ids(QStringLiteral("ab#")), QList<int>({1}));
    EXPECT_EQ(ids(QStringLiteral("x'; D*")), QList<int>({2}));
    EXPECT_EQ(ids(QStringLiteral("*##")), QList<int>({3}));
    EXPECT_EQ(ids(QStringLiteral("[a-c]?#")), QList<int>({1}));
    EXPECT_TRUE(db->tableExists(QStringLiteral("tree")));
    auto typed = db->openQuery(QStringLiteral("SELECT path, id FROM tree WHERE id=?"), {3});
    ASSERT_TRUE(typed && typed->next());
    EXPECT_EQ(typed->value(QStringLiteral("path")).metaType().id(), QMetaType::Bool);
    EXPECT_FALSE(db->openQuery(QStringLiteral("SELECT nonsense FROM")));
}

// The typed reads of a query agree with value()'s conversions for every kind of column and whatever a row
// holds: nulls, numbers beyond 32 bits, text in a number column, reals, blobs, and computed columns.
TEST_F(DaoTest, TypedQueryReadsAgreeWithValue)
{
    const char* rows[] = {
        "(10, NULL, NULL, NULL, NULL, NULL)",
        "(11, 5000000000, '文字 ', 2, '2020-01-02 03:04:05', X'41')",
        "(12, 'x7', 42, 'abc', 'not a date', 'text')",
        "(13, 2.5, X'00FF', -1, NULL, 7)",
        "(14, -2147483648, '', 0, NULL, X'')",
    };
    for (const char* r : rows)
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tree (id, pid, bt, path, dt, data) VALUES ") +
                                QString::fromUtf8(r)))
            << r;
    auto q = db->openQuery(QStringLiteral(
        "SELECT id, pid, bt, path, dt, data, pid + 1, bt || '', 3000000000, NULL FROM tree ORDER BY id"));
    ASSERT_TRUE(q);
    int seen = 0;
    while (q->next()) {
        ++seen;
        for (int c = 0; c < q->columnCount() + 1; ++c) {
            const QVariant v = q->value(c);
            SCOPED_TRACE(testing::Message() << "row " << seen << " column " << c);
            EXPECT_EQ(q->intValue(c), v.toInt());
            EXPECT_EQ(q->int64Value(c), v.toLongLong());
            EXPECT_EQ(q->boolValue(c), v.toBool());
            EXPECT_EQ(q->textValue(c), v.toString());
            EXPECT_EQ(q->textValue(c).isNull(), v.toString().isNull());
        }
    }
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(q->intValue(0), 0);  // past the end, as value()
    EXPECT_TRUE(q->textValue(2).isNull());
}

// The log copied in the background: the database file takes the pages while the connection stays open and
// writes on, every row is kept, and the log is gone once the connection closes.
TEST_F(DaoTest, LogCopiedInTheBackgroundKeepsEveryRowAndGoesAtClose)
{
    ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
    const QByteArray blob(4000, 'x');
    for (int t = 0; t < 10; ++t) {
        ASSERT_TRUE(db->beginTrans());
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tree (id, pid, data) VALUES (?1, 0, ?2)"),
                                    {t * 100 + i + 1, blob}));
        ASSERT_TRUE(db->commitTrans());
    }
    const QString log = path + QStringLiteral("-wal");
    const qint64 before = QFileInfo(path).size();
    ASSERT_GT(QFileInfo(log).size(), qint64(blob.size()) * 1000);
    db->checkpointInBackground();
    db->checkpointInBackground();  // one at a time
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tree (id, pid) VALUES (5000, 0)")));
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(path).size() <= before + qint64(blob.size()) * 1000 && waited.elapsed() < 20000)
        QThread::msleep(10);
    EXPECT_GT(QFileInfo(path).size(), before + qint64(blob.size()) * 1000);
    db->close();
    EXPECT_FALSE(QFileInfo::exists(log));
    db = Database::open(path);
    ASSERT_TRUE(db);
    auto q = db->openQuery(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(data)) FROM tree"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 1001);
    EXPECT_EQ(q->value(1).toLongLong(), qint64(blob.size()) * 1000);
}

// A query's statement is kept for the same SQL again: the next query of that SQL starts from its first row with
// its own parameters, two of the same SQL open at once read independently, one left half-read or open while
// the table is written does not hold the write back, and one that outlives its connection is still safe to end.
// A cursor set again to the index it is on stands on the first row, as on any index change.
TEST_F(DaoTest, QueriesOfTheSameSqlReadIndependentlyAndACursorKeepsItsIndex)
{
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    for (int id = 1; id <= 6; ++id)
        ASSERT_TRUE(addRow(*rs, id, id % 2, QStringLiteral("n%1").arg(id)));
    const QString sql = QStringLiteral("SELECT id FROM tree WHERE pid = ?1 ORDER BY id");
    auto ids = [&](int pid) {
        QList<int> out;
        for (auto q = db->openQuery(sql, {pid}); q && q->next();)
            out << q->value(0).toInt();
        return out;
    };
    {
        auto half = db->openQuery(sql, {1});  // left after its first row
        ASSERT_TRUE(half && half->next());
        EXPECT_EQ(half->value(0).toInt(), 1);
        auto other = db->openQuery(sql, {0});  // the same SQL while the first is open
        ASSERT_TRUE(other && other->next());
        EXPECT_EQ(other->value(0).toInt(), 2);
        ASSERT_TRUE(half->next());
        EXPECT_EQ(half->value(0).toInt(), 3);
    }
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ids(1), QList<int>({1, 3, 5}));
        EXPECT_EQ(ids(0), QList<int>({2, 4, 6}));
    }
    {
        auto open = db->openQuery(sql, {1});
        ASSERT_TRUE(open && open->next());
        Transaction t(db.get());
        ASSERT_TRUE(addRow(*rs, 7, 1, QStringLiteral("n7")));
        ASSERT_TRUE(t.commit());
    }
    EXPECT_EQ(ids(1), QList<int>({1, 3, 5, 7}));

    ASSERT_TRUE(rs->setIndex(QStringLiteral("pid")));
    ASSERT_TRUE(rs->seek(QStringLiteral("="), QVariantList{1, 5}));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 5);
    ASSERT_TRUE(rs->setIndex(QStringLiteral("PID")));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 2) << "the first row of (pid, id)";
    ASSERT_TRUE(rs->seek(QStringLiteral("="), QVariantList{1, 3}));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 3);

    auto outliving = db->openQuery(sql, {1});
    ASSERT_TRUE(outliving && outliving->next());
    rs.reset();
    db->close();
    outliving.reset();
}

TEST(JetLike, Patterns)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"hello", "h*o", true},
        {"hello", "H?LLO", true},
        {"hello", "h?lo", false},
        {"a1", "a#", true},
        {"ab", "a#", false},
        {"abc", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"b", "[abc]", true},
        {"d", "[abc]", false},
        {"d", "[!abc]", true},
        {"m", "[a-z]", true},
        {"*", "[*]", true},
        {"a*b", "a[*]b", true},
        {"axb", "a[*]b", false},
        {"abc", "[a", false},
        {"中文文档", "*文*", true},
        {"aXbXc", "*x*x*", true},
        {"abc", "abcd", false},
        {"ABC", "abc", true},
        // *text* patterns, the searches' form: any case in any script, bytes that only look alike never match.
        {"Ärger AB", "*äRGER*", true},
        {"Émile", "*ÉMI*", true},
        {"x\u212Ay", "*XKY*", true},
        {"xky", "*\u212A*", true},
        {"中文 条目 777", "*条目 777*", true},
        {"中文 条目 7770", "*条目 778*", false},
        {"ABC", "*bc*", true},
        {"ab", "*abc*", false},
        {"", "*a*", false},
        {"中文", "*é*", false},
        {"a中b", "*中B*", true},
        {"a中 b", "*中B*", false},
        {"\xE4\xB8", "*中*", false},
    };
    // The SQL LIKE of a connection answers exactly as the matcher does.
    auto db = Database::create(coffrel::test::freshDir(QStringLiteral("daolike")) + QStringLiteral("t.cfk"));
    ASSERT_TRUE(db);
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text), pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(jetLike(text, pattern), c.match) << c.text << " LIKE " << c.pattern;
        auto q = db->openQuery(QStringLiteral("SELECT ?1 LIKE ?2"), {text, pattern});
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toInt() != 0, c.match) << "SQL: " << c.text << " LIKE " << c.pattern;
    }
    // One pattern over many rows (the parsed pattern is kept between rows).
    auto q = db->openQuery(QStringLiteral("WITH t(x) AS (VALUES ('ab'), ('AB'), ('a b'), (NULL), ('xaBx')) "
                                          "SELECT count(*) FROM t WHERE x LIKE ?1"),
                           {QStringLiteral("*Ab*")});
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 3);
}

TEST_F(DaoTest, RolledBackTransactionLeavesNothing)
{
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    {
        Transaction t(db.get());
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(addRow(*rs, 1, 0, QStringLiteral("a")));
        {
            Transaction inner(db.get());
            ASSERT_TRUE(addRow(*rs, 2, 1, QStringLiteral("b")));
            ASSERT_TRUE(inner.commit());
        }
    }
    EXPECT_EQ(rs->recordCount(), 0);
    {
        Transaction t(db.get());
        ASSERT_TRUE(addRow(*rs, 3, 1, QStringLiteral("c")));
        ASSERT_TRUE(t.commit());
    }
    EXPECT_EQ(rs->recordCount(), 1);
}

TEST(DaoFiles, BrokenFilesFailToOpen)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("daobroken"));
    auto write = [&](const QString& name, const QByteArray& b) {
        QFile f(dir + name);
        f.open(QIODevice::WriteOnly);
        f.write(b);
        return dir + name;
    };
    // A real library cut short, a junk file, an empty file, a foreign SQLite file, a missing file.
    {
        auto db = Database::create(dir + QStringLiteral("good.cfk"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->appendTable(sampleDef()));
        auto rs = db->openTable(QStringLiteral("tree"));
        for (int i = 1; i <= 300; ++i)
            ASSERT_TRUE(addRow(*rs, i, 0, QString(4, QLatin1Char('x'))));
        rs.reset();
        db->close();
    }
    QFile good(dir + QStringLiteral("good.cfk"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray all = good.readAll();
    ASSERT_GT(all.size(), 8192);
    QByteArray junkHeader = all;
    for (int i = 100; i < junkHeader.size(); ++i)
        junkHeader[i] = char(i * 37);
    const QStringList bad = {
        write(QStringLiteral("cut.cfk"), all.left(all.size() / 2)),
        write(QStringLiteral("junk.cfk"), QByteArray(5000, 'j')),
        write(QStringLiteral("empty.cfk"), QByteArray()),
        write(QStringLiteral("scrambled.cfk"), junkHeader),
        write(QStringLiteral("header.cfk"), all.left(100)),
        dir + QStringLiteral("missing.cfk"),
    };
    for (const QString& p : bad) {
        QString err;
        auto db = Database::open(p, &err);
        if (db) {
            // Whatever still opens must fail cleanly on use.
            auto rs = db->openTable(QStringLiteral("tree"));
            if (rs)
                for (int i = 0; i < 400 && rs->moveNext(); ++i)
                    rs->value(QStringLiteral("bt"));
            ADD_FAILURE() << "opened " << p.toStdString();
        } else {
            EXPECT_FALSE(err.isEmpty()) << p.toStdString();
        }
    }
    EXPECT_TRUE(Database::open(dir + QStringLiteral("good.cfk")));
}

}  // namespace

namespace {
TEST_F(DaoTest, DatesSortAndCompareInTimeOrder)
{
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    const QDateTime times[] = {QDateTime(QDate(2023, 12, 31), QTime(23, 0)), QDateTime(QDate(1999, 1, 2), QTime(9, 5)),
                               QDateTime(QDate(2023, 12, 31), QTime(9, 0, 0, 5))};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rs->addNew());
        rs->setValue(QStringLiteral("id"), i + 1);
        rs->setValue(QStringLiteral("dt"), times[i]);
        ASSERT_TRUE(rs->update());
    }
    auto q = db->openQuery(QStringLiteral("SELECT id, dt FROM tree WHERE dt > ?1 ORDER BY dt"),
                           {QDateTime(QDate(2000, 1, 1), QTime(0, 0))});
    QList<int> order;
    while (q && q->next()) {
        order << q->value(0).toInt();
        EXPECT_EQ(q->value(1).toDateTime(), times[order.last() - 1]);
    }
    EXPECT_EQ(order, QList<int>({3, 1}));
    // Editing another field keeps the date exactly.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 3));
    ASSERT_TRUE(rs->edit());
    rs->setValue(QStringLiteral("pid"), 9);
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->value(QStringLiteral("dt")).toDateTime(), times[2]);
}

// Dates are stored as "yyyy-MM-dd HH:mm:ss.zzz" text. Written and read by hand, they must read and write exactly
// as Qt's own parser and formatter do: a stored text reads as Qt reads it (other forms, impossible dates and
// stray characters included), and a date is stored as Qt writes it (years below 1000 padded, milliseconds kept).
TEST_F(DaoTest, StoredDateTextsReadAndWriteAsQtDoes)
{
    const QString form = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    const QString texts[] = {
        QStringLiteral("2024-02-29 23:59:58.123"),
        QStringLiteral("0099-01-02 03:04:05.006"),
        QStringLiteral("1970-01-01 00:00:00.000"),
        QStringLiteral("9999-12-31 23:59:59.999"),
        QStringLiteral("2023-02-29 10:00:00.000"),
        QStringLiteral("2024-13-01 10:00:00.000"),
        QStringLiteral("2024-01-01 24:00:00.000"),
        QStringLiteral("2024-01-01 10:60:00.000"),
        QStringLiteral("0000-01-01 10:00:00.000"),
        QStringLiteral("2024-02-29T23:59:58.123"),
        QStringLiteral("2024-02-29 23:59:58"),
        QStringLiteral("2024-02-29 23:59:58.12x"),
        QStringLiteral("2024/02/29 23:59:58.123"),
        QStringLiteral("２０２４-02-29 23:59:58.123"),
        QStringLiteral(""),
        QStringLiteral("2024-02-29 23:59:58.1234"),
    };
    int id = 0;
    for (const QString& t : texts) {
        ++id;
        ASSERT_TRUE(
            db->execute(QStringLiteral("INSERT INTO tree(id, pid, bt, path, dt) VALUES(?1, 0, '', 0, ?2)"), {id, t}));
        QDateTime want = QDateTime::fromString(t, form);
        if (!want.isValid())
            want = QDateTime::fromString(t, Qt::ISODateWithMs);
        auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
        ASSERT_TRUE(rs->seek(QStringLiteral("="), id));
        const QDateTime got = rs->value(QStringLiteral("dt")).toDateTime();
        EXPECT_EQ(got.isValid(), want.isValid()) << qPrintable(t);
        if (want.isValid())
            EXPECT_EQ(got, want) << qPrintable(t);
    }
    const QDateTime dates[] = {
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)), QDateTime(QDate(5, 6, 7), QTime(8, 9, 10, 11)),
        QDateTime(QDate(999, 12, 31), QTime(0, 0)), QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0))};
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    for (const QDateTime& d : dates) {
        ++id;
        ASSERT_TRUE(rs->addNew());
        rs->setValue(QStringLiteral("id"), id);
        rs->setValue(QStringLiteral("dt"), d);
        ASSERT_TRUE(rs->update());
        auto q = db->openQuery(QStringLiteral("SELECT dt || '' FROM tree WHERE id = ?1"), {id});
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toString(), d.toString(form));
    }
}
}  // namespace

// Fields stored behind a long binary (a content row's format and CRC behind its bytes) are read on demand,
// together with the bytes or with each other; whatever order they are asked for in, after moves, seeks and
// edits, each reads its own row's value, and the bytes read into a caller's buffer are the caller's alone.
TEST(DaoTrailingFields, ReadTheirOwnRowInAnyOrderAndAfterEdits)
{
    const QString path = coffrel::test::freshDir(QStringLiteral("dao-trailing")) + QStringLiteral("t.cfk");
    auto db = Database::create(path);
    ASSERT_TRUE(db);
    TableDef def(QStringLiteral("nr"));
    def.createField(QStringLiteral("id"), FieldType::Long);
    def.createField(QStringLiteral("size"), FieldType::Long);
    def.createField(QStringLiteral("nr"), FieldType::LongBinary);
    def.createField(QStringLiteral("gs"), FieldType::Text, 6).allowZeroLength = true;
    def.createField(QStringLiteral("crc"), FieldType::Long);
    def.createField(QStringLiteral("kind"), FieldType::Long);  // behind the bytes, but indexed
    def.createIndex(QStringLiteral("primaryKey"), QStringLiteral("+id"), true, true);
    def.createIndex(QStringLiteral("kind"), QStringLiteral("+kind;+id"), false, false);
    ASSERT_TRUE(db->appendTable(def));
    auto bytesOf = [](int id) { return QByteArray(id % 2 ? 300000 : 40, char('a' + id)); };  // long rows overflow
    auto rs = db->openTable(QStringLiteral("nr"), QStringLiteral("primaryKey"));
    ASSERT_TRUE(rs);
    for (int id = 1; id <= 6; ++id)
        ASSERT_TRUE(rs->addNew() && rs->setValue(QStringLiteral("id"), id) &&
                    rs->setValue(QStringLiteral("size"), id * 10) && rs->setValue(QStringLiteral("nr"), bytesOf(id)) &&
                    rs->setValue(QStringLiteral("gs"), QStringLiteral("g%1").arg(id)) &&
                    rs->setValue(QStringLiteral("crc"), -id) && rs->setValue(QStringLiteral("kind"), 7 - id) &&
                    rs->update());

    ASSERT_TRUE(rs->moveFirst());
    for (int id = 1; id <= 6; ++id, rs->moveNext()) {
        ASSERT_FALSE(rs->eof());
        if (id % 3 == 0) {  // the bytes first, into a buffer of the caller's
            QByteArray b;
            ASSERT_TRUE(rs->readBinary(QStringLiteral("nr"), b));
            EXPECT_EQ(b, bytesOf(id));
            b[0] = 'X';
        }
        if (id % 2 == 0)
            EXPECT_EQ(rs->value(QStringLiteral("crc")).toInt(), -id);
        EXPECT_EQ(rs->value(QStringLiteral("gs")).toString(), QStringLiteral("g%1").arg(id));
        EXPECT_EQ(rs->value(QStringLiteral("crc")).toInt(), -id);
        EXPECT_EQ(rs->value(QStringLiteral("nr")).toByteArray(), bytesOf(id)) << id;
        EXPECT_EQ(rs->value(QStringLiteral("size")).toInt(), id * 10);
    }

    // An edit of a trailing field alone, then of the bytes alone: each keeps the other.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 3) && !rs->noMatch());
    ASSERT_TRUE(rs->edit() && rs->setValue(QStringLiteral("gs"), QStringLiteral("new")));
    EXPECT_EQ(rs->value(QStringLiteral("gs")).toString(), QStringLiteral("new"));
    EXPECT_EQ(rs->value(QStringLiteral("crc")).toInt(), -3);
    ASSERT_TRUE(rs->update());
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 5) && rs->edit() &&
                rs->setValue(QStringLiteral("nr"), QByteArray(70000, 'z')) && rs->update());
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 3));
    EXPECT_EQ(rs->value(QStringLiteral("nr")).toByteArray(), bytesOf(3));
    EXPECT_EQ(rs->value(QStringLiteral("gs")).toString(), QStringLiteral("new"));
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 5));
    EXPECT_EQ(rs->value(QStringLiteral("gs")).toString(), QStringLiteral("g5"));
    QByteArray b;
    ASSERT_TRUE(rs->readBinary(QStringLiteral("nr"), b));
    EXPECT_EQ(b, QByteArray(70000, 'z'));
    EXPECT_EQ(rs->value(QStringLiteral("crc")).toInt(), -5);

    // An indexed field behind the bytes still orders and seeks.
    ASSERT_TRUE(rs->setIndex(QStringLiteral("kind")));
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 2) && !rs->noMatch());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 5);
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 4);
    EXPECT_EQ(rs->value(QStringLiteral("gs")).toString(), QStringLiteral("g4"));
    rs->moveNext();
    rs->moveNext();
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(rs->value(QStringLiteral("gs")).toString(), QStringLiteral("g2"));
}

namespace {
// The rows of the sample table by id: pid, bt, path and dt, as SQL reads them.
QMap<int, QString> storedRows(Database& d)
{
    QMap<int, QString> out;
    auto q = d.openQuery(QStringLiteral("SELECT id, pid, bt, path, dt FROM tree ORDER BY id"));
    while (q && q->next())
        out[q->value(0).toInt()] =
            QStringLiteral("%1|%2|%3|%4")
                .arg(q->value(1).toInt())
                .arg(q->value(2).toString())
                .arg(q->value(3).toBool())
                .arg(q->value(4).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    return out;
}
}  // namespace

// Rows added and edited with different sets of fields: each write stores its own fields and the defaults of
// the rest (the clock default read at each row), and the cursor, left on the row it wrote, reads it back and
// steps on from it.
TEST_F(DaoTest, EachWriteStoresItsOwnFieldsAndTheCursorReadsTheRowItWrote)
{
    const QDateTime start(QDate(2025, 6, 1), QTime(8, 0));
    coffrel::test::FakeClock clock(start);
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    ASSERT_TRUE(rs);
    struct Write {
        int id;
        bool add;
        QList<QPair<const char*, QVariant>> fields;
        QString row;  // pid|bt|path|dt after the write
    };
    auto at = [&start](int s) { return start.addSecs(s).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); };
    const QList<Write> writes = {
        {1, true, {{"pid", 5}, {"bt", QStringLiteral("a")}}, QStringLiteral("5|a|0|%1").arg(at(0))},
        {2, true, {{"bt", QStringLiteral("b")}}, QStringLiteral("0|b|0|%1").arg(at(1))},
        {3, true, {{"pid", 7}, {"path", true}}, QStringLiteral("7||1|%1").arg(at(2))},
        {1, false, {{"bt", QStringLiteral("c")}}, QStringLiteral("5|c|0|%1").arg(at(0))},
        {2,
         false,
         {{"pid", 9}, {"bt", QStringLiteral("长标题之一二")}},
         QStringLiteral("9|长标题之一|0|%1").arg(at(1))},
        {3, false, {{"pid", 8}}, QStringLiteral("8||1|%1").arg(at(2))},
    };
    QMap<int, QString> want;
    for (const Write& w : writes) {
        SCOPED_TRACE(w.id);
        if (w.add) {
            ASSERT_TRUE(rs->addNew() && rs->setValue(QStringLiteral("id"), w.id));
        } else {
            ASSERT_TRUE(rs->seek(QStringLiteral("="), w.id) && !rs->noMatch() && rs->edit());
        }
        for (const auto& [name, v] : w.fields)
            ASSERT_TRUE(rs->setValue(QString::fromLatin1(name), v));
        ASSERT_TRUE(rs->update());
        want[w.id] = w.row;
        EXPECT_EQ(storedRows(*db).values().join(u'\n').toStdString(), want.values().join(u'\n').toStdString());
        const QString read =
            QStringLiteral("%1|%2|%3|%4")
                .arg(rs->value(QStringLiteral("pid")).toInt())
                .arg(rs->value(QStringLiteral("bt")).toString())
                .arg(rs->value(QStringLiteral("path")).toBool())
                .arg(rs->value(QStringLiteral("dt")).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        EXPECT_EQ(read, w.row) << "the cursor reads the row it wrote";
        EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), w.id);
        clock.advance(1000);
    }
    // Written, not looked at, then a step: it goes on from the row written.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 1) && rs->edit() && rs->setValue(QStringLiteral("pid"), 4) &&
                rs->update());
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 2);
    ASSERT_TRUE(rs->addNew() && rs->setValue(QStringLiteral("id"), 10) && rs->update());
    ASSERT_TRUE(rs->movePrevious());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 3);
}

// A gathered transaction holds no other connection of the thread up: the other's write commits it and goes
// on at once. A commit that fails keeps none of the gathered writes, says why, and leaves the connection free.
TEST_F(DaoTest, GatheredWritesGiveWayToAnotherWriterAndAFailedCommitKeepsNone)
{
    auto rs = db->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    ASSERT_TRUE(rs && db->beginGathered());
    ASSERT_TRUE(addRow(*rs, 1, 0, QStringLiteral("a")));
    ASSERT_TRUE(db->gathered());
    auto other = Database::open(path);
    ASSERT_TRUE(other);
    auto rs2 = other->openTable(QStringLiteral("tree"), QStringLiteral("primaryKey"));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(rs2 && addRow(*rs2, 2, 0, QStringLiteral("b"))) << other->lastError().toStdString();
    EXPECT_LT(t.elapsed(), 1000) << "the other writer did not wait out the lock";
    EXPECT_FALSE(db->gathered());
    EXPECT_TRUE(db->commitGathered()) << "nothing left to commit";
    EXPECT_EQ(storedRows(*other).keys(), (QList<int>{1, 2}));

    // A commit that fails: a deferred constraint broken inside the gathered writes.
    ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA foreign_keys=ON")));
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE p(id INTEGER PRIMARY KEY)")));
    ASSERT_TRUE(
        db->execute(QStringLiteral("CREATE TABLE c(x INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)")));
    ASSERT_TRUE(db->beginGathered());
    ASSERT_TRUE(addRow(*rs, 3, 0, QStringLiteral("c")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO c VALUES (5)")));
    EXPECT_FALSE(db->commitGathered());
    EXPECT_TRUE(db->lastError().contains(QStringLiteral("FOREIGN KEY"))) << db->lastError().toStdString();
    EXPECT_FALSE(db->gathered());
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(storedRows(*other).keys(), (QList<int>{1, 2}));
    ASSERT_TRUE(addRow(*rs, 4, 0, QStringLiteral("d")));
    EXPECT_EQ(storedRows(*other).keys(), (QList<int>{1, 2, 4}));
}
