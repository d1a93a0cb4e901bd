#include "drawing/DrawTimers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <algorithm>

#include "common/Clock.h"

PhTimer::PhTimer(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PhTimer::tick);
}

void PhTimer::start(int frameMs)
{
    timer_.setInterval(frameMs > 0 ? frameMs : 16);
    if (timer_.isActive())
        return;
    last_ = windowStart_ = coffrel::appClock().monotonicMs();
    windowFrames_ = 0;
    frames_ = 0;
    fps_ = 0;
    timer_.start();
}

void PhTimer::stop()
{
    timer_.stop();
}

void PhTimer::tick()
{
    if (inFrame_)
        return;
    const qint64 now = coffrel::appClock().monotonicMs();
    const double dt = std::max<qint64>(0, now - last_) / 1000.0;
    last_ = now;
    ++frames_;
    ++windowFrames_;
    // Frames a second over a sliding window of about half a second; before the first window closes, from dt.
    const qint64 span = now - windowStart_;
    if (span >= 500) {
        fps_ = windowFrames_ * 1000.0 / double(span);
        windowStart_ = now;
        windowFrames_ = 0;
    } else if (fps_ == 0 && dt > 0) {
        fps_ = 1.0 / dt;
    }
    inFrame_ = true;
    emit RenderUpdatedScene(dt, fps_);
    inFrame_ = false;
}

cIntervalTimer::cIntervalTimer(QObject* parent, int) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &cIntervalTimer::ThatTime);
}

void cIntervalTimer::setInterval(int ms)
{
    interval_ = ms < 1 ? -1 : ms;
    if (interval_ < 0) {
        timer_.stop();
        return;
    }
    timer_.start(interval_);
}

namespace modCairo {
void stopTimerAndWait(PhTimer* timer)
{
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
