/*
 * Drives ThatTime from either Qt's event loop or a clock advanced by hand.
 */
#include "ui/IntervalTimer.h"

#include <QPointer>

namespace coffrel {

QtIntervalTimer::QtIntervalTimer(QObject* parent) : IntervalTimer(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::ThatTime);
}

void QtIntervalTimer::setInterval(int ms)
{
    m_interval = ms < 1 ? -1 : ms;
    if (m_interval < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(m_interval);
}

void ManualIntervalTimer::setInterval(int ms)
{
    m_interval = ms < 1 ? -1 : ms;
    m_next = m_now + m_interval;
}

void ManualIntervalTimer::advance(qint64 ms)
{
    const qint64 end = m_now + ms;
    QPointer<ManualIntervalTimer> self(this);
    while (m_interval > 0 && m_next <= end) {
        m_now = m_next;
        // Moved on before the signal, so a slot's setInterval isn't overwritten. At interval 100,
        // advance(250) from 0 fires at 100 and 200.
        m_next += m_interval;
        emit ThatTime();
        // A slot may have deleted the timer.
        if (!self)
            return;
    }
    m_now = end;
}

}  // namespace coffrel
