// Copying a category of 10,000 entries (200 MB of content) into another library through the two-library
// window's copy command, beside the library object's own branch copy in the same run (into one transaction
// of the target's, as the command copies), and beside raw SQLite doing the same re-numbered copy (ATTACH, then
// INSERT ... SELECT of the category's tree and content rows under new ids, in one transaction, at the settings
// the program's connection has: WAL, synchronous NORMAL). Each row turn about, baseline first, at least five
// turns (COFFREL_BENCH_TURNS), all on one thread; the median and the worst turn of both sides are printed with
// the machine's load. Both results are checked alike: the records copied and the target's rows and content
// bytes. The command's run also reports how often its progress moved, and a cancelled copy is checked to leave
// both libraries as they were.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "library/ctreebook.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/LibraryCopyPanes.h"
#include "support/Compare.h"

#include <sqlite3.h>

namespace {

constexpr int kEntries = 10000;
constexpr int kBytes = 20000;  // 200 MB in all

int turns()
{
    return qMax(5, qEnvironmentVariableIntValue("COFFREL_BENCH_TURNS"));
}

// The row's figures beside the baseline's, and the machine's load.
void report(benchmark::State& state, const char* what, const char* baseline, const benchpair::Turns& t)
{
    const double load = benchpair::loadAverage();
    state.counters["load"] = load;
    std::printf("%s: median %.1f ms (worst %.1f), %s median %.1f ms (worst %.1f): %.2fx; load %.1f\n", what, t.ownMs,
                t.ownWorstMs, baseline, t.baseMs, t.baseWorstMs, t.baseMs > 0 ? t.ownMs / t.baseMs : 0, load);
}

QTemporaryDir& folder()
{
    static QTemporaryDir d;
    return d;
}

// The source: the root, the category 2 and its entries, their content stored as the library stores it.
const QString& sourcePath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = folder().path() + QStringLiteral("/source.cfk");
    ctreebook maker;
    maker.createBookMDB(path);
    maker.openDB(path);
    auto* tree = maker.myRS();
    auto* nr = maker.nrRS();
    coffrel::dao::Transaction t(maker.myDB());
    tree->addNew();
    tree->setValue(QStringLiteral("id"), 2);
    tree->setValue(QStringLiteral("pid"), 1);
    tree->setValue(QStringLiteral("bt"), QStringLiteral("大类"));
    tree->setValue(QStringLiteral("path"), true);
    tree->setValue(QStringLiteral("attr"), 16);
    tree->update();
    QRandomGenerator g(7);
    QByteArray content(kBytes, Qt::Uninitialized);
    for (int id = 3; id < 3 + kEntries; ++id) {
        g.fillRange(reinterpret_cast<quint32*>(content.data()), kBytes / 4);
        tree->addNew();
        tree->setValue(QStringLiteral("id"), id);
        tree->setValue(QStringLiteral("pid"), 2);
        tree->setValue(QStringLiteral("bt"), QStringLiteral("条目 %1").arg(id));
        tree->setValue(QStringLiteral("size"), kBytes);
        tree->setValue(QStringLiteral("attr"), 32);
        tree->update();
        nr->addNew();
        nr->setValue(QStringLiteral("id"), id);
        nr->setValue(QStringLiteral("size"), kBytes);
        nr->setValue(QStringLiteral("nr"), content);
        nr->setValue(QStringLiteral("gs"), QStringLiteral("bin"));
        nr->update();
    }
    t.commit();
    maker.closeDB();
    return path;
}

// A fresh empty target library, with its root.
QString freshTarget(const char* name)
{
    const QString path = folder().path() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".cfk");
    QFile::remove(path);
    ctreebook maker;
    maker.createBookMDB(path);
    maker.openDB(path);  // the first open gives it its root, as any library has before a copy into it
    maker.closeDB();
    return path;
}

// The target's rows and the bytes of its content, chained with the count copied.
quint64 checkOf(const QString& path, qint32 copied)
{
    ctreebook b;
    b.openDB(path);
    quint64 h = benchpair::hashBytes(&copied, sizeof copied);
    // The rows as the table holds them (their count and how many hang under the copied category), not a count
    // kept beside it.
    qint64 rows[2] = {0, 0};
    if (auto t = b.myDB()->openQuery(QStringLiteral(
            "SELECT count(*), (SELECT count(*) FROM tree WHERE pid = (SELECT id FROM tree WHERE bt = '大类')) FROM tree"));
        t && t->next()) {
        rows[0] = t->value(0).toLongLong();
        rows[1] = t->value(1).toLongLong();
    }
    h = benchpair::hashBytes(rows, sizeof rows, h);
    qint64 bytes = 0;
    auto q = b.myDB()->openQuery(QStringLiteral("SELECT sum(length(nr)) FROM nr"));
    if (q && q->next())
        bytes = q->value(0).toLongLong();
    return benchpair::hashBytes(&bytes, sizeof bytes, h);
}

// The two-library window's copy of category 2 from `src` into a fresh target's root, timed by `lap`, its progress
// told to `progress`; answers the target's check.
quint64 windowCopy(const QString& src, const char* targetName, benchpair::Lap& lap,
                   std::function<bool(qint32, qint32)> progress)
{
    const QString target = freshTarget(targetName);
    ctreebook caller;
    caller.openDB(src);
    QTreeWidget w1, w2;
    coffrel::QtTreeView t1(&w1), t2(&w2);
    coffrel::librarytools::LibraryCopyPanes panes(t1, t2, 0xFFFFFF, 0xFFFFFF);
    panes.setCallerBook(&caller);
    panes.openLibraryInPane(target, 2);
    t1.setSelectedKey(QStringLiteral("2id"));
    t2.setSelectedKey(QStringLiteral("1id"));
    panes.progress = std::move(progress);
    lap.start();
    const qint32 n = panes.copyFromOther(2);
    lap.stop();
    panes.book(2)->closeDB();
    return checkOf(target, n);
}

// The branch copy alone in one transaction (the baseline) and the two-library window's copy, turn about, each
// into a fresh target.
void BM_TwoLibraryWindowCopy(benchmark::State& state)
{
    const QString src = sourcePath();
    qint32 moves = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("copy"),
        [&](benchpair::Lap& lap) {
            const QString target = freshTarget("base");
            ctreebook from, to;
            from.openDB(src);
            to.openDB(target);
            lap.start();
            qint32 n = 0;
            {
                coffrel::dao::Transaction tx(to.myDB());
                n = from.pasteLXTo(2, 1, &to);
                tx.commit();
            }
            lap.stop();
            to.closeDB();
            return checkOf(target, n);
        },
        [&](benchpair::Lap& lap) {
            moves = 0;
            qint32 last = 0;
            return windowCopy(src, "window", lap, [&](qint32 done, qint32 total) {
                if (done * 100 / total != last) {
                    last = done * 100 / total;
                    ++moves;
                }
                return true;
            });
        });
    state.counters["progress_moves"] = moves;
    report(state, "the window's copy of 10,000 entries", "the branch copy", t);
}
BENCHMARK(BM_TwoLibraryWindowCopy)->Unit(benchmark::kMillisecond)->Iterations(turns())->UseManualTime();

// The columns of `table` in the database `db` other than id and pid, joined for a SELECT list.
QByteArray otherColumns(sqlite3* db, const char* table, bool hasPid)
{
    QByteArray cols;
    sqlite3_stmt* q = nullptr;
    const QByteArray sql = QByteArray("PRAGMA main.table_info(") + table + ")";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW) {
            const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
            if (name.compare("id", Qt::CaseInsensitive) == 0 || (hasPid && name.compare("pid", Qt::CaseInsensitive) == 0))
                continue;
            cols += ", [" + name + "]";
        }
    sqlite3_finalize(q);
    return cols;
}

// Raw SQLite's copy of category 2 and its entries under the target's next ids; answers the rows copied.
qint32 rawCopy(const QString& src, const QString& target)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(target.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    const auto exec = [db](const QByteArray& sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; };
    // The program's connection settings (SQLite's default would sync at every commit, the program does not).
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    qint32 copied = 0;
    const QByteArray tree = otherColumns(db, "tree", true), nr = otherColumns(db, "nr", false);
    if (exec("ATTACH " + QByteArray("'") + src.toUtf8().replace("'", "''") + "' AS src") && exec("BEGIN")) {
        sqlite3_stmt* q = nullptr;
        qint64 off = 0;
        if (sqlite3_prepare_v2(db, "SELECT max(id) FROM main.tree", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            off = sqlite3_column_int64(q, 0) + 1 - 2;
        sqlite3_finalize(q);
        const QByteArray o = QByteArray::number(off);
        const bool ok =
            exec("INSERT INTO main.tree([id], [pid]" + tree + ") SELECT [id] + " + o + ", CASE WHEN [id] = 2 THEN 1 ELSE [pid] + " +
                 o + " END" + tree + " FROM src.tree WHERE [id] = 2 OR [pid] = 2 ORDER BY [id]") &&
            (copied = sqlite3_changes(db), true) &&
            exec("INSERT INTO main.nr([id]" + nr + ") SELECT [id] + " + o + nr +
                 " FROM src.nr WHERE [id] IN (SELECT [id] FROM src.tree WHERE [pid] = 2) ORDER BY [id]") &&
            exec("COMMIT");
        if (!ok) {
            exec("ROLLBACK");
            copied = 0;
        }
        exec("DETACH src");
    }
    sqlite3_close(db);
    return copied;
}

// Raw SQLite's re-numbered copy and the two-library window's copy, turn about, each into a fresh target.
void BM_TwoLibraryWindowCopyBesideRawSqlite(benchmark::State& state)
{
    const QString src = sourcePath();
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("copy-raw"),
        [&](benchpair::Lap& lap) {
            const QString target = freshTarget("raw");
            lap.start();
            const qint32 n = rawCopy(src, target);
            lap.stop();
            return checkOf(target, n);
        },
        [&](benchpair::Lap& lap) { return windowCopy(src, "window-raw", lap, [](qint32, qint32) { return true; }); });
    report(state, "the window's copy of 10,000 entries", "raw SQLite", t);
}
BENCHMARK(BM_TwoLibraryWindowCopyBesideRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(turns())->UseManualTime();

// A cancel half way: the command answers 0 and both libraries keep what they had.
void BM_TwoLibraryWindowCancel(benchmark::State& state)
{
    const QString src = sourcePath();
    bool whole = false;
    for (auto _ : state) {
        const QString target = freshTarget("cancel");
        const quint64 sourceBefore = checkOf(src, 0), targetBefore = checkOf(target, 0);
        ctreebook caller;
        caller.openDB(src);
        QTreeWidget w1, w2;
        coffrel::QtTreeView t1(&w1), t2(&w2);
        coffrel::librarytools::LibraryCopyPanes panes(t1, t2, 0xFFFFFF, 0xFFFFFF);
        panes.setCallerBook(&caller);
        panes.openLibraryInPane(target, 2);
        t1.setSelectedKey(QStringLiteral("2id"));
        t2.setSelectedKey(QStringLiteral("1id"));
        panes.progress = [](qint32 done, qint32 total) { return done < total / 2; };
        const qint32 n = panes.copyFromOther(2);
        panes.book(2)->closeDB();
        caller.closeDB();
        whole = n == 0 && checkOf(src, 0) == sourceBefore && checkOf(target, 0) == targetBefore;
    }
    state.counters["both_whole"] = whole ? 1 : 0;
    if (!whole)
        state.SkipWithError("a cancelled copy changed a library");
}
BENCHMARK(BM_TwoLibraryWindowCancel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
