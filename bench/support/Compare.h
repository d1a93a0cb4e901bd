#pragma once
// Pairs a benchmark with its baseline in the same run. The baseline runs first and records its time per
// iteration and a check value of its result; the measured benchmark then records its own, prints the
// baseline's figure beside its own ("base_ms", "x_base" = baseline time / own time, above 1 is faster) and
// fails when the two results differ ("same" = 1 when they match).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <cstdint>
#include <algorithm>
#include <cstring>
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
};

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

}  // namespace benchpair
