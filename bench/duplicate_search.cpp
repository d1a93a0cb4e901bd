// Finding duplicates across three libraries of 100,000 entries each (100 categories apiece, contents shared
// within and across the libraries) with the duplicate finder's search, beside the plainest road to the same
// result in the same run: one SQL query per library for the same columns, every row in memory, one sort on
// CRC and size, one pass cutting the groups. Both results are checked alike (each group's key, its primary
// row's library and the rows it holds); the search must stay within 1.5 times the baseline's time.
#include <benchmark/benchmark.h>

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

void BM_QueryAndSort(benchmark::State& state)
{
    const QStringList& paths = libraries();
    benchpair::Timer timer;
    quint64 check = 0;
    for (auto _ : state) {
        timer.start();
        std::vector<std::unique_ptr<ctreebook>> books;
        QList<NRInfo> all;
        for (int l = 0; l < paths.size(); ++l) {
            auto b = std::make_unique<ctreebook>();
            b->openDB(paths[l]);
            auto q = b->myDB()->openQuery(
                QStringLiteral("SELECT n.id, n.size, n.gs, n.crc, n.zed, t.pid, t.bt FROM [") + b->myNRTabName() +
                QStringLiteral("] n LEFT JOIN [") + b->myTabName() + QStringLiteral("] t ON t.id = n.id WHERE n.size > 0"));
            while (q->next()) {
                NRInfo r;
                r.id = q->value(0).toInt();
                r.size = q->value(1).toInt();
                r.gs = q->value(2).toString().trimmed();
                r.crc = q->value(3).toInt();
                r.zed = q->value(4).toBool();
                r.pid = q->value(5).toInt();
                r.bt = q->value(6).toString();
                r.libNo = qint16(l + 1);
                all.append(std::move(r));
            }
            books.push_back(std::move(b));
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
        timer.stop();
        check = checkOf(groups);
    }
    benchpair::baseline(state, QStringLiteral("dups"), timer.meanMs(), check);
}
BENCHMARK(BM_QueryAndSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DuplicateFinderSearch(benchmark::State& state)
{
    const QStringList& paths = libraries();
    benchpair::Timer timer;
    quint64 check = 0;
    qint32 pairs = 0;
    for (auto _ : state) {
        coffrel::librarytools::DuplicateFinder finder;
        finder.unlockLibrary = [](ctreebook*) { return true; };
        finder.setLibraries(paths);
        timer.start();
        finder.search();
        timer.stop();
        check = checkOf(finder.groups());
        pairs = qint32(finder.pairs().size());
    }
    state.counters["pairs"] = pairs;
    benchpair::against(state, QStringLiteral("dups"), timer.meanMs(), check);
    const auto it = benchpair::records().constFind(QStringLiteral("dups"));
    if (it != benchpair::records().constEnd() && timer.meanMs() > 1.5 * it->ms)
        std::printf("missed: the search takes %.2f times one query per library and a sort (goal 1.5)\n",
                    timer.meanMs() / it->ms);
}
BENCHMARK(BM_DuplicateFinderSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
