#pragma once
// The program's one clock. Dates and times of day come from now(); intervals, timeouts and frame times from
// monotonicMs(), which never goes back (so nothing freezes or jumps across midnight or a clock change).
// Every object reads appClock(); tests install their own with setAppClock and the shared test main
// restores the system clock before each test.
#include <QDateTime>

namespace coffrel {
class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time. The system clock's reads the zone once a millisecond at most: a folder import, which
    // dates every row, spent 6 ms of 52 on the zone (2,000 files of 100 bytes, load 20).
    virtual QDateTime now() const;
    // Milliseconds from an arbitrary fixed start, never decreasing.
    virtual qint64 monotonicMs() const;
};

// The process-wide clock.
Clock& appClock();
// Replaces the process-wide clock (the caller keeps ownership); nullptr restores the system clock.
void setAppClock(Clock* clock);
}  // namespace coffrel
