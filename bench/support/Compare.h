#pragma once
// Pairs a benchmark with its baseline in the same run.
//
// turnAbout() (the form to use): one benchmark row runs the baseline and the project turn about (baseline,
// project, baseline, project ...), each turn timed on its own, so a load that drifts on a shared machine falls
// on both alike; the row's time is the project's median turn (register it with UseManualTime()), beside it
// "base_ms" (the baseline's median turn), "worst_ms" and "base_worst_ms" (the slowest turn of each), "x_base"
// (baseline / project, above 1 is faster) and "same" (1 when the results match; the row fails when they differ).
//
// baseline() / against() (the older form): the baseline runs as a row of its own first and records its time
// per iteration and a check value of its result; the measured row then records its own and prints the
// baseline's figure beside it.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace benchpair {

// Times of one step after another (frames, photos); their median.
struct MedianTimes {
    std::vector<double> ms;
    QElapsedTimer t;
    void start() { t.start(); }
    void stop() { ms.push_back(double(t.nsecsElapsed()) / 1e6); }
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    // The slowest: what a user meets on a bad turn.
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The turn below which a share p (0 to 1) of the turns lie, nearest rank: of 30 turns the 95th percentile is the
// 29th fastest, so one bad turn in 30 is let pass and a second is not.
inline double percentile(std::vector<double> ms, double p)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    const size_t rank = size_t(std::ceil(std::clamp(p, 0.0, 1.0) * double(ms.size())));
    return ms[std::clamp<size_t>(rank, 1, ms.size()) - 1];
}

struct Record {
    double ms = 0;
    quint64 check = 0;
};

inline QHash<QString, Record>& records()
{
    static QHash<QString, Record> r;
    return r;
}

// FNV-1a over bytes, chained from an earlier value.
inline quint64 hashBytes(const void* data, size_t n, quint64 h = 1469598103934665603ull)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Wall time of each timed iteration, summed; the mean in milliseconds.
class Timer {
public:
    void start() { m_t.start(); }
    void stop()
    {
        m_ns += m_t.nsecsElapsed();
        ++m_n;
    }
    double meanMs() const { return m_n ? double(m_ns) / 1e6 / double(m_n) : 0; }

private:
    QElapsedTimer m_t;
    qint64 m_ns = 0;
    qint64 m_n = 0;
};

inline void baseline(benchmark::State& state, const QString& key, double ms, quint64 check)
{
    records()[key] = {ms, check};
    state.counters["check"] = double(check % 1000000007ull);
}

// Compares with the baseline recorded under key; a missing baseline (run filtered out) only prints own time.
inline void against(benchmark::State& state, const QString& key, double ms, quint64 check)
{
    state.counters["check"] = double(check % 1000000007ull);
    const auto it = records().constFind(key);
    if (it == records().constEnd())
        return;
    state.counters["base_ms"] = it->ms;
    state.counters["x_base"] = ms > 0 ? it->ms / ms : 0;
    state.counters["same"] = it->check == check ? 1 : 0;
    if (it->check != check)
        state.SkipWithError("result differs from the baseline's");
}

// The same for a result compared by the caller (pictures equal within rounding): `same` is what it found.
inline void againstCompared(benchmark::State& state, const QString& key, double ms, bool same)
{
    const auto it = records().constFind(key);
    if (it == records().constEnd())
        return;
    state.counters["base_ms"] = it->ms;
    state.counters["x_base"] = ms > 0 ? it->ms / ms : 0;
    state.counters["same"] = same ? 1 : 0;
    if (!same)
        state.SkipWithError("result differs from the baseline's");
}

// The stopwatch of one turn: the turn starts and stops it around the work a user waits for (set-up outside);
// several spans in one turn add up.
class Lap {
public:
    void start() { m_t.start(); }
    void stop() { m_ns += m_t.nsecsElapsed(); }
    double ms() const { return double(m_ns) / 1e6; }

private:
    QElapsedTimer m_t;
    qint64 m_ns = 0;
};

struct Turns {
    double baseMs = 0, ownMs = 0;            // medians
    double baseWorstMs = 0, ownWorstMs = 0;  // the slowest turns
    bool same = true;
    std::vector<double> baseTurns, ownTurns;  // every turn's time, in the order they ran
};

// Runs base(lap) and own(lap) turn about, once each per iteration of the state's loop, and sets the counters
// described above. Each returns its result (a check value, or anything same(a, b) compares: pictures equal
// within rounding), and the results of every pair of turns are compared; turns that return nothing leave the
// comparison to the caller (sameResults()), for results too costly to check every turn. The baseline's median is
// also recorded under key for a later row's against().
template <class Base, class Own, class Same = std::equal_to<>>
Turns turnAbout(benchmark::State& state, const QString& key, Base&& base, Own&& own, Same same = {})
{
    MedianTimes baseTimes, ownTimes;
    Turns t;
    quint64 check = 0;
    constexpr bool kResults = !std::is_void_v<decltype(base(std::declval<Lap&>()))>;
    for (auto _ : state) {
        Lap b, o;
        if constexpr (kResults) {
            auto baseResult = base(b);
            auto ownResult = own(o);
            if (!same(baseResult, ownResult)) {
                if constexpr (std::is_integral_v<decltype(ownResult)>)
                    if (t.same)
                        std::fprintf(stderr, "%s: the baseline's result %llu, the program's %llu\n", qPrintable(key),
                                     (unsigned long long)baseResult, (unsigned long long)ownResult);
                t.same = false;
            }
            if constexpr (std::is_integral_v<decltype(ownResult)>)
                check = quint64(ownResult);
        } else {
            base(b);
            own(o);
        }
        baseTimes.ms.push_back(b.ms());
        ownTimes.ms.push_back(o.ms());
        state.SetIterationTime(o.ms() / 1000.0);
        benchmark::ClobberMemory();
    }
    t.baseMs = baseTimes.median();
    t.ownMs = ownTimes.median();
    t.baseWorstMs = baseTimes.worst();
    t.ownWorstMs = ownTimes.worst();
    records()[key] = {t.baseMs, check};
    t.baseTurns = baseTimes.ms;
    t.ownTurns = ownTimes.ms;
    if (kResults)
        state.counters["check"] = double(check % 1000000007ull);
    state.counters["ms"] = t.ownMs;
    state.counters["base_ms"] = t.baseMs;
    state.counters["worst_ms"] = t.ownWorstMs;
    state.counters["base_worst_ms"] = t.baseWorstMs;
    state.counters["x_base"] = t.ownMs > 0 ? t.baseMs / t.ownMs : 0;
    if (kResults) {
        state.counters["same"] = t.same ? 1 : 0;
        if (!t.same)
            state.SkipWithError("result differs from the baseline's");
    }
    return t;
}

// Says in the row that the project's side may run in row bands on up to `threads` threads and the baseline on
// one, so what x_base shows beyond 1 may be the gain of parallelism rather than of a faster road.
inline void gainIsParallelism(benchmark::State& state, int threads)
{
    state.SetLabel(QStringLiteral("project: row bands on up to %1 threads; baseline: one thread; a gain is parallelism")
                       .arg(threads)
                       .toStdString());
}

// The machine's load over the last minute (/proc/loadavg), to print beside a row's figures; -1 when unknown.
inline double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// The comparison of a turnAbout() whose turns returned nothing: the caller's own check of the two results.
inline void sameResults(benchmark::State& state, bool same, quint64 check = 0)
{
    state.counters["same"] = same ? 1 : 0;
    if (check)
        state.counters["check"] = double(check % 1000000007ull);
    if (!same)
        state.SkipWithError("result differs from the baseline's");
}

}  // namespace benchpair
