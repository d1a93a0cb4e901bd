/*
 * Swaps the process-wide clock and random source for test doubles and checks what appClock() and
 * appRandom() then hand out. The generator tests start two sources from one seed, move them on by
 * different routes (single draws, a skip, a block fill) and compare the numbers that follow, so a
 * wrong inner state shows as well as a wrong output. The last test follows failures from fail() to
 * the stored message, the raised text and the log file.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QFile>
#include <QThread>

#include "TestClock.h"
#include "common/Fail.h"
#include "common/LogFile.h"

namespace {
class Service : public coffrel::FailReporter {
public:
    QStringList shown;
    // The value of fail() takes the type the method returns, so a failing call ends as 0 here and
    // as an empty string in title().
    qint32 count(bool ok) { return ok ? 7 : fail(QStringLiteral("count"), QStringLiteral("无数据")); }
    // The label brings its own full-width colon, so the message becomes "DrawThumb error：x"; the
    // plain label "count" gets ": " put after it.
    QString title() { return fail(QStringLiteral("DrawThumb error："), QStringLiteral("x")); }

protected:
    void reportFailure(const QString& text) override { shown << text; }
};
}  // namespace

TEST(ClockRandom, FakesReplaceTheProcessSourcesForTheirScope)
{
    // One second before midnight, so the advance of 2000 ms must carry into the next day:
    // 2026-03-05 00:00:01.
    const QDateTime t(QDate(2026, 3, 4), QTime(23, 59, 59));
    {
        coffrel::test::FakeClock clock(t, 5000);
        EXPECT_EQ(coffrel::appClock().now(), t);
        clock.advance(2000);
        EXPECT_EQ(coffrel::appClock().now(), t.addSecs(2));
        EXPECT_EQ(coffrel::appClock().monotonicMs(), 7000);
    }
    EXPECT_NE(coffrel::appClock().now(), t.addSecs(2));
    const qint64 a = coffrel::appClock().monotonicMs();
    EXPECT_GE(coffrel::appClock().monotonicMs(), a);

    coffrel::test::SequenceRandom rnd({0.5, 0.999999999, 0.0});
    // 0.5 of the 32-bit range: 0.5 * 2^32 = 0x80000000.
    EXPECT_EQ(coffrel::appRandom().generate(), 0x80000000u);
    // As a float 0.999999999 would round to 1.0f, so nextFloat() has to hold the result below 1
    // itself.
    EXPECT_LT(coffrel::appRandom().nextFloat(), 1.0f);
    EXPECT_EQ(coffrel::appRandom().bounded(10), 0);
    EXPECT_EQ(coffrel::appRandom().bounded(10), 5);  // the sequence starts again
}

// The system clock's local time goes on with the system's, millisecond by millisecond, on every thread.
TEST(ClockRandom, TheSystemClockKeepsUpWithTheSystemTime)
{
    const coffrel::Clock& c = coffrel::appClock();
    for (int i = 0; i < 3; ++i) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime t = c.now();
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_LE(before, t);
        EXPECT_LE(t, after);
        EXPECT_EQ(t.timeSpec(), Qt::LocalTime);
        QThread::msleep(2);
    }
    QDateTime onOther;
    // join() comes before onOther is read, so the two threads never touch it together.
    std::thread([&] { onOther = c.now(); }).join();
    EXPECT_LE(qAbs(onOther.msecsTo(QDateTime::currentDateTime())), 1000);
}

TEST(ClockRandom, SeededSourcesRepeat)
{
    coffrel::Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        const double v = a.next();
        EXPECT_EQ(v, b.next());
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
    for (int i = 0; i < 1000; ++i) {
        const qint32 k = a.bounded(3);
        EXPECT_TRUE(k >= 0 && k < 3);
    }
}

TEST(ClockRandom, SkippingMovesTheSequenceOnAsDrawingWould)
{
    // 0 must leave the state alone; 63, 64 and 65 lie on both sides of a power of two, and the
    // large counts cover long jumps.
    for (quint64 n : {0ull, 1ull, 2ull, 63ull, 64ull, 65ull, 1000ull, 123457ull}) {
        coffrel::Random drawn(7), skipped(7);
        for (quint64 i = 0; i < n; ++i)
            drawn.next();
        skipped.skip(n);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(drawn.next(), skipped.nextOwn()) << n << " draws";
        EXPECT_EQ(drawn.nextFloat(), skipped.nextFloatOwn()) << n << " draws";
    }
    // A stand-in's numbers are its own: it cannot be split.
    coffrel::test::SequenceRandom rnd({0.5}, false);
    EXPECT_FALSE(static_cast<coffrel::Random&>(rnd).ownSequence());
    EXPECT_TRUE(coffrel::Random(1).ownSequence());
}

TEST(ClockRandom, RunsOfNumbersAreTheSequenceInOrder)
{
    // Whole blocks come from copies of the generator stepped side by side, the rest one by one: the same numbers
    // and the generator left where as many single draws leave it.
    const size_t block = coffrel::Random::kFloatBlock;
    // The sizes give an empty run, one of 5 numbers, exactly one block, and three blocks with 77
    // numbers more.
    for (quint32 seed : {1u, 77u, 20261215u})
        for (size_t n : {size_t(0), size_t(5), block, 3 * block + 77}) {
            coffrel::Random run(seed), single(seed);
            std::vector<float> got(n);
            run.nextFloatsOwn(got.data(), n);
            size_t differ = 0;
            for (size_t i = 0; i < n; ++i)
                differ += got[i] != single.nextFloatOwn();
            EXPECT_EQ(differ, 0u) << seed << " " << n;
            EXPECT_EQ(run.nextOwn(), single.nextOwn()) << seed << " " << n;
        }
}

TEST(Fail, SetsTheMessageRaisesItLogsItAndGivesTheFailureResult)
{
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    // An old log could hold the same texts, so it goes first and a match below must come from this
    // run.
    QFile::remove(coffrel::logFilePath());
    Service s;
    EXPECT_EQ(s.count(true), 7);
    EXPECT_TRUE(s.lastError().isEmpty());
    EXPECT_EQ(s.count(false), 0);
    EXPECT_EQ(s.lastError(), QStringLiteral("count: 无数据"));
    EXPECT_EQ(s.title(), QString());
    EXPECT_EQ(s.shown, (QStringList{QStringLiteral("count: 无数据"), QStringLiteral("DrawThumb error：x")}));
    QFile log(coffrel::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("count: 无数据")));
    EXPECT_TRUE(text.contains(QStringLiteral("DrawThumb error：x")));
}
