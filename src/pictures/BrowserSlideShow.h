#pragma once
// The picture browsers' slide show as a timer state machine: idle, or running with one pause at a time on a
// single-shot timer (the pause in milliseconds is asked afresh before each one, from the speed slider). Each
// step asks the owner to show the next picture; a stop request ends the show after the pause of the picture
// shown now, a stop ends it at once. Nothing runs after stop() or the object's end, so a window that closes
// while a show waits is never called back.
#include <QObject>
#include <QTimer>
#include <functional>

namespace coffrel::pictures {

class BrowserSlideShow : public QObject {
    Q_OBJECT
public:
    explicit BrowserSlideShow(QObject* parent = nullptr);
    ~BrowserSlideShow() override;

    // Starts a show: step() runs at once, then after every pause until the show ends. A step that answers
    // false (nothing could be shown: an empty list) ends the show.
    void start(std::function<bool()> step, std::function<int()> pauseMs);
    // Ends the show now; `ended` is not told when no show ran.
    void stop();
    // The show ends when its current pause is over.
    void requestStop() { m_stopRequested = true; }
    void clearStopRequest() { m_stopRequested = false; }
    bool running() const { return m_running; }
    bool stopRequested() const { return m_stopRequested; }
    int steps() const { return m_steps; }

    // Told once each time a show ends, for whatever reason.
    std::function<void()> ended;

private:
    void next();
    void finish();

    QTimer m_timer;
    std::function<bool()> m_step;
    std::function<int()> m_pause;
    bool m_running = false;
    bool m_stopRequested = false;
    int m_steps = 0;
};

}  // namespace coffrel::pictures
