#include "common/Clock.h"

#include <QElapsedTimer>
#include <limits>

namespace coffrel {
namespace {
Clock* g_clock = nullptr;

Clock& systemClock()
{
    static Clock c;
    return c;
}

const QElapsedTimer& processTimer()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
}  // namespace

QDateTime Clock::now() const
{
    // A local time looks at the time zone each time (the zone file's date: a system call); within one
    // millisecond the answer is the same one.
    thread_local qint64 lastMs = std::numeric_limits<qint64>::min();
    thread_local QDateTime last;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms != lastMs) {
        last = QDateTime::fromMSecsSinceEpoch(ms);
        lastMs = ms;
    }
    return last;
}

qint64 Clock::monotonicMs() const { return processTimer().elapsed(); }

Clock& appClock() { return g_clock ? *g_clock : systemClock(); }

void setAppClock(Clock* clock) { g_clock = clock; }
}  // namespace coffrel
