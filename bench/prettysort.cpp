// Natural sort of folder listings against a plain case-insensitive sort of the same names (the baseline).
#include <benchmark/benchmark.h>

#include <QStringList>
#include <algorithm>

#include "common/mPrettySort.h"

namespace {
QStringList names(int n)
{
    QStringList l;
    l.reserve(n);
    for (int i = 0; i < n; ++i) {
        // 7919 shares no factor with 1000 or 20000, so k takes each value below n once, in
        // scattered order: for n = 1000, i = 1 gives 919, hence 假期9/IMG_919.jpg.
        const int k = (i * 7919) % n;
        l << QStringLiteral("/图片/假期%1/IMG_%2.%3").arg(k % 13).arg(k).arg(k % 3 ? "jpg" : "PNG");
    }
    return l;
}

void BM_PlainCaseInsensitiveSort(benchmark::State& state)
{
    const QStringList src = names(int(state.range(0)));
    for (auto _ : state) {
        // Sorting is in place, so each pass needs the unsorted list again; the data stays shared
        // until begin() detaches it, so that copying is timed too.
        QStringList l = src;
        std::sort(l.begin(), l.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_PlainCaseInsensitiveSort)->Arg(1000)->Arg(20000);

void BM_PrettySort(benchmark::State& state)
{
    const QStringList src = names(int(state.range(0)));
    for (auto _ : state) {
        QStringList l = src;
        // The last argument is an inclusive index, hence size() - 1.
        mPrettySort::prettySort(l, 0, l.size() - 1);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_PrettySort)->Arg(1000)->Arg(20000);
}  // namespace

BENCHMARK_MAIN();
