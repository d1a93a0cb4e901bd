#pragma once
// An interval timer that raises ThatTime once per interval; an interval of -1 stops it. The clock behind
// it is replaceable: the Qt timer for the program, a manual clock that tests advance by hand.
#include <QObject>
#include <QTimer>

namespace coffrel {

class IntervalTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Milliseconds between ThatTime events; -1 (or any value below 1) stops the timer.
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
signals:
    void ThatTime();
};

class QtIntervalTimer : public IntervalTimer {
    Q_OBJECT
public:
    explicit QtIntervalTimer(QObject* parent = nullptr);
    void setInterval(int ms) override;
    int interval() const override { return m_interval; }

private:
    QTimer m_timer;
    int m_interval = -1;
};

// A timer on a clock that only moves when advance() is called.
class ManualIntervalTimer : public IntervalTimer {
    Q_OBJECT
public:
    using IntervalTimer::IntervalTimer;
    void setInterval(int ms) override;
    int interval() const override { return m_interval; }
    // Moves the clock on by `ms`, raising ThatTime for every interval that ends on the way.
    void advance(qint64 ms);
    qint64 now() const { return m_now; }

private:
    int m_interval = -1;
    qint64 m_now = 0, m_next = 0;
};

}  // namespace coffrel
