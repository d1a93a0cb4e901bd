#pragma once
// Test stand-ins for the program's clock and random source, installed for one scope:
//
//     coffrel::test::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));   // installed
//     clock.advance(1500);                                                            // both clocks move
//     coffrel::test::SequenceRandom rnd({0.5, 0.25});                                  // cycles its numbers
#include <QDateTime>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "common/Clock.h"
#include "common/Random.h"

namespace coffrel::test {
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)), qint64 monotonic = 1000)
        : m_now(std::move(start)), m_mono(monotonic)
    {
        setAppClock(this);
    }
    ~FakeClock() override { setAppClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_mono; }
    void setNow(const QDateTime& t) { m_now = t; }
    void setMonotonic(qint64 ms) { m_mono = ms; }
    // Moves the date and the monotonic count on together.
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_mono += ms;
    }

private:
    QDateTime m_now;
    qint64 m_mono;
};

// Gives its numbers in [0, 1) in order and starts again after the last one (or, after holdLast(), keeps giving
// the last one). Installed as the process-wide source unless install is false (then it stands as an object's
// own generator).
class SequenceRandom : public Random {
public:
    SequenceRandom(std::initializer_list<double> values, bool install = true) : m_values(values), m_installed(install)
    {
        if (m_installed)
            setAppRandom(this);
    }
    explicit SequenceRandom(std::vector<double> values, bool install = true)
        : m_values(std::move(values)), m_installed(install)
    {
        if (m_installed)
            setAppRandom(this);
    }
    ~SequenceRandom() override
    {
        if (m_installed)
            setAppRandom(nullptr);
    }
    SequenceRandom(const SequenceRandom&) = delete;
    SequenceRandom& operator=(const SequenceRandom&) = delete;

    double next() override
    {
        if (m_values.empty())
            return 0.0;
        const size_t i = m_holdLast ? std::min(m_pos, m_values.size() - 1) : m_pos % m_values.size();
        ++m_pos;
        return m_values[i];
    }
    // After the last number, that number again and again.
    SequenceRandom& holdLast()
    {
        m_holdLast = true;
        return *this;
    }
    // How many numbers have been drawn.
    size_t drawn() const { return m_pos; }

private:
    std::vector<double> m_values;
    size_t m_pos = 0;
    bool m_installed;
    bool m_holdLast = false;
};
}  // namespace coffrel::test
