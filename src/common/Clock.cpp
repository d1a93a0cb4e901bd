#include "common/Clock.h"

#include <QElapsedTimer>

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

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

qint64 Clock::monotonicMs() const { return processTimer().elapsed(); }

Clock& appClock() { return g_clock ? *g_clock : systemClock(); }

void setAppClock(Clock* clock) { g_clock = clock; }
}  // namespace coffrel
