/*
 * Wraps QTimer twice: one class delivers frames with the measured elapsed time and rate, the other
 * plain repeated events. Starting an idle frame timer resets the clock readings and counters that
 * tick then advances, and stopTimerAndWait halts it.
 */
#include "drawing/DrawTimers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <algorithm>

#include "common/Clock.h"

PhTimer::PhTimer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PhTimer::tick);
}

void PhTimer::start(int frameMs)
{
    m_timer.setInterval(frameMs > 0 ? frameMs : 16);
    if (m_timer.isActive())
        return;
    m_last = m_windowStart = coffrel::appClock().monotonicMs();
    m_windowFrames = 0;
    m_frames = 0;
    m_fps = 0;
    m_timer.start();
}

void PhTimer::stop()
{
    m_timer.stop();
}

void PhTimer::tick()
{
    // A dropped tick leaves m_last alone, so the next frame's dt covers the skipped time too.
    if (m_inFrame)
        return;
    const qint64 now = coffrel::appClock().monotonicMs();
    const double dt = std::max<qint64>(0, now - m_last) / 1000.0;
    m_last = now;
    ++m_frames;
    ++m_windowFrames;
    // Frames a second over a sliding window of about half a second; before the first window closes, from dt.
    const qint64 span = now - m_windowStart;
    if (span >= 500) {
        // For example, 30 frames over 500 ms give 60.
        m_fps = m_windowFrames * 1000.0 / double(span);
        m_windowStart = now;
        m_windowFrames = 0;
    } else if (m_fps == 0 && dt > 0) {
        m_fps = 1.0 / dt;
    }
    m_inFrame = true;
    emit RenderUpdatedScene(dt, m_fps);
    m_inFrame = false;
}

cIntervalTimer::cIntervalTimer(QObject* parent, int) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &cIntervalTimer::ThatTime);
}

void cIntervalTimer::setInterval(int ms)
{
    // Zero and all negative values are stored as -1.
    m_interval = ms < 1 ? -1 : ms;
    if (m_interval < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(m_interval);
}

namespace modCairo {
void stopTimerAndWait(PhTimer* timer)
{
    // Events run in the loop below may delete the timer; the QPointer then turns null and ends the
    // wait.
    QPointer<PhTimer> t(timer);
    if (!t || !t->running())
        return;
    t->stop();
    while (t && t->running()) {
        t->stop();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
}  // namespace modCairo
