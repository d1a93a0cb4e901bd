#pragma once
// The drawing library's two timers, both on the UI thread:
//   PhTimer         the scene (render) timer: RenderUpdatedScene(dt, fps) once a frame while running,
//                   dt the seconds since the previous frame, fps the measured frames per second.
//   cIntervalTimer  ThatTime() after each interval; an interval of -1 (or below 1) stops it.
// Both read the program's monotonic clock (coffrel::appClock().monotonicMs()); tests install a FakeClock and
// may also call PhTimer::tick().
#include <QObject>
#include <QTimer>

class PhTimer : public QObject {
    Q_OBJECT
public:
    explicit PhTimer(QObject* parent = nullptr);

    // Starts the frames; frameMs is the wanted frame spacing (0: as fast as the display wants, about 60 a
    // second). Starting a running timer only changes the spacing.
    void start(int frameMs = 0);
    void stop();
    bool running() const { return m_timer.isActive(); }
    // Frames delivered since start.
    qint64 frameCount() const { return m_frames; }
    double fps() const { return m_fps; }
    // Delivers one frame now (what the timer does on each tick). A frame raised while a handler of the previous
    // one still runs (a handler that lets events run) is dropped.
    void tick();

signals:
    void RenderUpdatedScene(double dt, double fps);

private:
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_windowStart = 0;
    int m_windowFrames = 0;
    qint64 m_frames = 0;
    double m_fps = 0;
    bool m_inFrame = false;
};

class cIntervalTimer : public QObject {
    Q_OBJECT
public:
    // `mode` is accepted for callers that pass one at creation; it changes nothing.
    explicit cIntervalTimer(QObject* parent = nullptr, int mode = 0);

    int interval() const { return m_interval; }
    // Milliseconds between events; -1 (or anything below 1) stops the timer.
    void setInterval(int ms);
    bool running() const { return m_timer.isActive(); }

signals:
    void ThatTime();

private:
    QTimer m_timer;
    int m_interval = -1;
};

namespace modCairo {
// Stops the scene timer before its owner goes away: nothing without a timer; a running timer is stopped, and
// while it still reports running it is stopped again and pending events run (callers must expect re-entrant
// events during the wait). Ends early when the timer is deleted meanwhile.
void stopTimerAndWait(PhTimer* timer);
}  // namespace modCairo
