// Finding duplicates across three libraries of 100,000 entries each (100 categories apiece, contents shared
// within and across the libraries) with the duplicate finder's search, beside the plainest road to the same
// result, turn about: one SQL query per library for the same columns through sqlite3's own C interface on the
// same files, every row in memory, one sort on CRC and size, one pass cutting the groups. Both results are
// checked alike (each group's key, its primary row's library and the rows it holds); the search must stay within
// 1.5 times the baseline's time.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "library/ctreebook.h"
#include "librarytools/DuplicateFinder.h"
#include "support/Compare.h"

namespace {

using coffrel::librarytools::NRInfo;
using coffrel::librarytools::SameGroup;

constexpr int kLibraries = 3;
constexpr int kEntries = 100000;
constexpr int kCategories = 100;
constexpr int kContents = 120000;  // distinct contents over 300,000 entries

QTemporaryDir& folder()
{
    static QTemporaryDir d;
    return d;
}

quint32 mix(quint32 v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    return v ^ (v >> 16);
}

struct Tables {
    QString tree, nr;
};

Tables& tables()
{
    static Tables t;
    return t;
}

const QStringList& libraries()
{
    static QStringList paths;
    if (!paths.isEmpty())
        return paths;
    for (int l = 0; l < kLibraries; ++l) {
        const QString path = folder().path() + QStringLiteral("/lib%1.cfk").arg(l + 1);
        ctreebook maker;
        maker.createBookMDB(path);
        maker.openDB(path);
        auto* db = maker.myDB();
        const QString tree = maker.myTabName(), nr = maker.myNRTabName();
        tables() = {tree, nr};
        coffrel::dao::Transaction t(db);
        for (int c = 0; c < kCategories; ++c)
            db->execute(QStringLiteral("INSERT INTO [") + tree +
                            QStringLiteral("] (id, pid, bt, path, attr) VALUES (?1, 1, ?2, 1, 16)"),
                        {c + 2, QStringLiteral("类 %1").arg(c)});
        for (int i = 0; i < kEntries; ++i) {
            const qint32 id = kCategories + 2 + i;
            const quint32 content = mix(quint32(l * kEntries + i)) % kContents;
            const qint32 size = 100 + qint32(content % 900);
            db->execute(QStringLiteral("INSERT INTO [") + tree +
                            QStringLiteral("] (id, pid, bt, path, size, attr) VALUES (?1, ?2, ?3, 0, ?4, 32)"),
                        {id, 2 + i % kCategories, QStringLiteral("条目 %1").arg(id), size});
            db->execute(QStringLiteral("INSERT INTO [") + nr +
                            QStringLiteral("] (id, size, gs, crc, zed, nr) VALUES (?1, ?2, 'txt', ?3, 0, ?4)"),
                        {id, size, qint32(mix(content + 7)), QByteArray(8, char(content))});
        }
        t.commit();
        maker.closeDB();
        paths << path;
    }
    return paths;
}

// Each group's key, its primary's library and its rows (library, id) in order of library then id.
quint64 checkOf(const QList<SameGroup>& groups)
{
    quint64 h = benchpair::hashBytes("g", 1);
    std::vector<std::pair<qint16, qint32>> rows;
    for (const SameGroup& g : groups) {
        const qint32 head[3] = {g.first.crc, g.first.size, g.first.libNo};
        h = benchpair::hashBytes(head, sizeof head, h);
        rows.clear();
        rows.emplace_back(g.first.libNo, g.first.id);
        for (const NRInfo& r : g.sames)
            rows.emplace_back(r.libNo, r.id);
        std::sort(rows.begin(), rows.end());
        for (const auto& r : rows) {
            const qint32 v[2] = {r.first, r.second};
            h = benchpair::hashBytes(v, sizeof v, h);
        }
    }
    return h;
}

QString textAt(sqlite3_stmt* q, int col)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, col));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(q, col)) : QString();
}

// The baseline: one query a library through sqlite3 itself, a sort and a pass cutting the groups.
QList<SameGroup> queryAndSort(const QStringList& paths)
{
    QList<NRInfo> all;
    const QByteArray sql =
        (QStringLiteral("SELECT n.id, n.size, n.gs, n.crc, n.zed, t.pid, t.bt FROM [") + tables().nr +
         QStringLiteral("] n LEFT JOIN [") + tables().tree + QStringLiteral("] t ON t.id = n.id WHERE n.size > 0"))
            .toUtf8();
    for (int l = 0; l < paths.size(); ++l) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(paths[l].toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return {};
        }
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &q, nullptr) == SQLITE_OK) {
            while (sqlite3_step(q) == SQLITE_ROW) {
                NRInfo r;
                r.id = sqlite3_column_int(q, 0);
                r.size = sqlite3_column_int(q, 1);
                r.gs = textAt(q, 2).trimmed();
                r.crc = sqlite3_column_int(q, 3);
                r.zed = sqlite3_column_int(q, 4) != 0;
                r.pid = sqlite3_column_int(q, 5);
                r.bt = textAt(q, 6);
                r.libNo = qint16(l + 1);
                all.append(std::move(r));
            }
        }
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
    std::stable_sort(all.begin(), all.end(), [](const NRInfo& a, const NRInfo& b) {
        return a.crc != b.crc ? a.crc < b.crc : a.size != b.size ? a.size < b.size : a.libNo < b.libNo;
    });
    QList<SameGroup> groups;
    for (const NRInfo& r : all) {
        if (!groups.isEmpty() && groups.last().first.crc == r.crc && groups.last().first.size == r.size)
            groups.last().sames.append(r);
        else
            groups.append(SameGroup{r, {}});
    }
    return groups;
}

void BM_DuplicateFinderSearch(benchmark::State& state)
{
    const QStringList& paths = libraries();
    qint32 pairs = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("dups"),
        [&](benchpair::Lap& lap) {
            lap.start();
            const QList<SameGroup> groups = queryAndSort(paths);
            lap.stop();
            return checkOf(groups);
        },
        [&](benchpair::Lap& lap) {
            coffrel::librarytools::DuplicateFinder finder;
            finder.unlockLibrary = [](ctreebook*) { return true; };
            finder.setLibraries(paths);
            lap.start();
            finder.search();
            lap.stop();
            pairs = qint32(finder.pairs().size());
            return checkOf(finder.groups());
        });
    state.counters["pairs"] = pairs;
    if (t.baseMs > 0 && t.ownMs > 1.5 * t.baseMs)
        std::printf("missed: the search takes %.2f times one query per library and a sort (goal 1.5)\n",
                    t.ownMs / t.baseMs);
}
BENCHMARK(BM_DuplicateFinderSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
