// Opening a library of 100,000 entries and seeking random ids through the table cursor, each measured
// beside plain sqlite3 doing the same work on the same file: opening reads the schema and the first tree
// row (it counts no rows), a seek reads the same fields. Each checks its result against the baseline's.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "library/ctreebook.h"
#include "support/Compare.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kSeeks = 10000;

const QString& libraryPath()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.path() + QStringLiteral("/bench.cfk");
    ctreebook maker;
    maker.createBookMDB(path);
    maker.openDB(path);
    auto* db = maker.myDB();
    auto* tree = maker.myRS();
    auto* nr = maker.nrRS();
    coffrel::dao::Transaction t(db);
    const QByteArray content(200, 'c');
    for (int id = 2; id <= kEntries + 1; ++id) {
        tree->addNew();
        tree->setValue(QStringLiteral("id"), id);
        tree->setValue(QStringLiteral("pid"), 1 + id / 1000);
        tree->setValue(QStringLiteral("bt"), QStringLiteral("条目 %1").arg(id));
        tree->setValue(QStringLiteral("size"), 200);
        tree->update();
        nr->addNew();
        nr->setValue(QStringLiteral("id"), id);
        nr->setValue(QStringLiteral("size"), 200);
        nr->setValue(QStringLiteral("nr"), content);
        nr->setValue(QStringLiteral("gs"), QStringLiteral("txt"));
        nr->update();
    }
    t.commit();
    maker.closeDB();
    return path;
}

const std::vector<int>& randomIds()
{
    static std::vector<int> ids = [] {
        std::vector<int> v(kSeeks);
        QRandomGenerator g(42);
        for (int& id : v)
            id = 2 + int(g.bounded(kEntries));
        return v;
    }();
    return ids;
}

// The raw open (the file, its two tables present, the first row of the tree) and the library's open, turn about.
void BM_OpenLibrary(benchmark::State& state)
{
    const QString path = libraryPath();
    const QByteArray rawPath = path.toUtf8();
    benchpair::turnAbout(
        state, QStringLiteral("open"),
        [&](benchpair::Lap& lap) {
            lap.start();
            sqlite3* db = nullptr;
            sqlite3_open_v2(rawPath.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('tree','nr')",
                               -1, &st, nullptr);
            sqlite3_step(st);
            const int tables = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            sqlite3_prepare_v2(db, "SELECT id FROM tree ORDER BY id LIMIT 1", -1, &st, nullptr);
            const bool row = sqlite3_step(st) == SQLITE_ROW;
            benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
            sqlite3_finalize(st);
            sqlite3_close(db);
            lap.stop();
            return quint64(tables == 2 && row ? 1 : 0);
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            ctreebook book;
            const bool ok = book.openDB(path);
            benchmark::DoNotOptimize(ok);
            book.closeDB();
            lap.stop();
            return quint64(ok ? 1 : 0);
        });
}
BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond)->UseManualTime();

// Lookups by id through a prepared sqlite3 statement and through the library's cursor, turn about. The library
// holds its file for itself while open, so each turn opens its own connection first (untimed): both sides start
// from a fresh connection's empty page cache.
void BM_CursorSeek(benchmark::State& state)
{
    const auto& ids = randomIds();
    const QByteArray path = libraryPath().toUtf8();
    benchpair::turnAbout(
        state, QStringLiteral("seek"),
        [&](benchpair::Lap& lap) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT rowid, id, pid, bt, path, size, attr, dt, readed FROM tree WHERE id=?", -1,
                               &st, nullptr);
            lap.start();
            qint64 sum = 0;
            for (int id : ids) {
                sqlite3_bind_int(st, 1, id);
                if (sqlite3_step(st) == SQLITE_ROW) {
                    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
                    sum += sqlite3_column_int(st, 2) + QString::fromUtf8(p, sqlite3_column_bytes(st, 3)).size();
                }
                sqlite3_reset(st);
            }
            benchmark::DoNotOptimize(sum);
            lap.stop();
            sqlite3_finalize(st);
            sqlite3_close(db);
            return quint64(sum);
        },
        [&](benchpair::Lap& lap) {
            ctreebook book;
            book.openDB(libraryPath());
            auto* rs = book.myRS();
            rs->setIndex(QStringLiteral("primaryKey"));
            lap.start();
            qint64 sum = 0;
            for (int id : ids) {
                rs->seek(QStringLiteral("="), id);
                sum += rs->value(QStringLiteral("pid")).toInt() + rs->value(QStringLiteral("bt")).toString().size();
            }
            benchmark::DoNotOptimize(sum);
            lap.stop();
            book.closeDB();
            return quint64(sum);
        });
    state.SetItemsProcessed(state.iterations() * kSeeks);
}
BENCHMARK(BM_CursorSeek)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
