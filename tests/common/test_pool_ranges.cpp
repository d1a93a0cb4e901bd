// The one runner of parallel loops: every place of a job runs exactly once in ranges within it, whatever the
// range length and thread count; a part may run ranges itself without waiting forever; a part that throws stops
// the ranges not yet begun and its exception reaches the caller.
#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "common/PoolRanges.h"

using namespace coffrel;

namespace {
// Counts how often each of n places ran and checks every range lies within [0, n).
struct Seen {
    size_t n;
    std::unique_ptr<std::atomic<int>[]> at;
    std::atomic<int> outOfBounds{0};
    explicit Seen(size_t size) : n(size), at(std::make_unique<std::atomic<int>[]>(size + 1)) {}
    void mark(size_t b, size_t e)
    {
        if (b >= e || e > n)
            outOfBounds.fetch_add(1);
        for (size_t i = b; i < e && i < n; ++i)
            at[i].fetch_add(1);
    }
    size_t wrong() const
    {
        size_t w = 0;
        for (size_t i = 0; i < n; ++i)
            w += at[i].load() != 1;
        return w;
    }
};

// Every thread of the global pool waiting on a latch, as on a machine that gives the program no thread, until
// release() (or the end of the scope) lets them go and waits for them.
class HeldPool {
public:
    HeldPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int held = pool->maxThreadCount();
        for (int i = 0; i < held; ++i)
            pool->start([this] {
                ++m_holding;
                std::unique_lock<std::mutex> l(m_m);
                m_cv.wait(l, [this] { return m_open; });
            });
        while (m_holding.load() < held)
            std::this_thread::yield();
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;
    void release()
    {
        {
            std::lock_guard<std::mutex> l(m_m);
            if (m_open)
                return;
            m_open = true;
        }
        m_cv.notify_all();
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_open = false;
    std::atomic<int> m_holding{0};
};
}  // namespace

TEST(PoolRanges, EveryPlaceRunsOnceInRangesWithinTheJob)
{
    const size_t sizes[] = {0, 1, 2, 7, 1000, 100003};
    const size_t lengths[] = {1, 3, 64, 5000};
    const int threadCounts[] = {0, 1, 2, 8, 64};
    for (size_t n : sizes)
        for (size_t len : lengths)
            for (int threads : threadCounts)
                for (int form = 0; form < 5; ++form) {
                    Seen seen(n);
                    auto part = [&](size_t b, size_t e) { seen.mark(b, e); };
                    if (form == 0) {
                        forRangesOf(n, len, threads, part);
                    } else if (form == 1) {
                        forRanges(n, len, part);
                    } else if (form == 3) {
                        forShrinkingRanges(n, len, threads, part);
                    } else if (form == 4) {
                        RangeRun run(n, len, RangeRun::Shrinking{threads}, part);
                        run.start();
                    } else {
                        RangeRun run(n, len, threads, part);
                        run.start();  // the destructor finishes it
                    }
                    EXPECT_EQ(seen.wrong(), 0u) << n << " " << len << " " << threads << " " << form;
                    EXPECT_EQ(seen.outOfBounds.load(), 0) << n << " " << len << " " << threads << " " << form;
                }
}

TEST(PoolRanges, RangeLengthsSplitAmongThreadsOrStayWhole)
{
    EXPECT_EQ(rangeLength(0, 8, 8), 1u);
    EXPECT_EQ(rangeLength(100, 8, 1), 100u);  // one thread: one range
    EXPECT_EQ(rangeLength(15, 8, 8), 15u);    // too few places to split
    EXPECT_EQ(rangeLength(3200, 8, 8), 50u);  // eight ranges a thread
    EXPECT_EQ(rangeLength(40, 8, 8), 8u);     // never below the least length
    EXPECT_EQ(poolThreads(1), 1);
    EXPECT_LE(poolThreads(1000), QThreadPool::globalInstance()->maxThreadCount() + 1);
}

TEST(PoolRanges, ShrinkingRangesGetShorterTowardTheEnd)
{
    // Each range's length follows from where it begins (the rest shared among four ranges a thread), whichever
    // thread takes it: long at the start, the least length near the end, the rest of the job last.
    if (poolThreads(4) < 4)
        GTEST_SKIP() << "fewer than four threads";
    const size_t n = 3000, least = 8;
    std::mutex m;
    std::vector<std::pair<size_t, size_t>> ranges;
    forShrinkingRanges(n, least, 4, [&](size_t b, size_t e) {
        std::lock_guard<std::mutex> l(m);
        ranges.emplace_back(b, e);
    });
    std::sort(ranges.begin(), ranges.end());
    ASSERT_GE(ranges.size(), 3u);
    EXPECT_EQ(ranges.front(), std::make_pair(size_t(0), size_t(188)));  // 3000 / 16, rounded up
    size_t at = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].first, at) << i;
        const size_t len = ranges[i].second - ranges[i].first, rest = n - at;
        EXPECT_EQ(len, std::min(rest, std::max(least, (rest + 15) / 16))) << i;
        at = ranges[i].second;
    }
    EXPECT_EQ(at, n);
    EXPECT_EQ(ranges[ranges.size() - 2].second - ranges[ranges.size() - 2].first, least);
    // Too few places for two ranges, or one thread: the whole job at once on the caller.
    for (auto [places, threads] : {std::pair<size_t, int>{15, 4}, {3000, 1}}) {
        std::vector<std::pair<size_t, size_t>> whole;
        forShrinkingRanges(places, least, threads, [&](size_t b, size_t e) { whole.emplace_back(b, e); });
        EXPECT_EQ(whole, (std::vector<std::pair<size_t, size_t>>{{0, places}})) << places << " " << threads;
    }
}

TEST(PoolRanges, PartsRunningRangesThemselvesFinish)
{
    // Every pool thread busy with an outer range that runs an inner job: the inner callers work through their
    // own ranges, so none waits on a thread that never comes.
    const size_t outer = 64, inner = 5000;
    Seen seen(outer * inner);
    forRangesOf(outer, 1, 0, [&](size_t b, size_t e) {
        for (size_t o = b; o < e; ++o) {
            // Helpers asked for at once (a job this small run at once stays on its caller).
            RangeRun run(inner, 100, 0, [&, o](size_t ib, size_t ie) { seen.mark(o * inner + ib, o * inner + ie); });
            run.start();
            run.finish();
        }
    });
    EXPECT_EQ(seen.wrong(), 0u);
    EXPECT_EQ(seen.outOfBounds.load(), 0);
}

TEST(PoolRanges, EveryHelperComes)
{
    // One range for each thread a job may use, each waiting until all have begun: the helpers, woken one by
    // another, must all come (the ranges wait until one deadline, so a missing helper fails rather than hangs).
    const int threads = poolThreads();
    std::atomic<int> begun{0}, metAll{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    RangeRun run(size_t(threads), 1, 0, [&](size_t, size_t) {
        ++begun;
        while (begun.load() < threads && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        metAll += begun.load() == threads;
    });
    run.start();
    run.finish();
    EXPECT_EQ(metAll.load(), threads);
}

TEST(PoolRanges, ASmallJobStaysOnTheCallerAndALongOneGetsHelpers)
{
    // 64 ranges of a few instructions each never wake a helper (waking one costs more than the whole job); ranges
    // of a millisecond are shared, also when the first ranges cost nothing (the caller's pace is watched on). A
    // helper that began late (a shared machine's cores all taken) leaves the next jobs but one in eight to their
    // callers: a long job is run up to eight times, until one is helped.
    if (poolThreads() < 2)
        GTEST_SKIP() << "one thread";
    struct Case {
        int micros;
        size_t cheapFirst;
        bool helped;
    } cases[] = {{0, 0, false}, {1000, 0, true}, {1000, 16, true}};
    for (const Case& c : cases) {
        bool helped = false;
        for (int turn = 0; turn < (c.helped ? 8 : 1) && !helped; ++turn) {
            std::atomic<int> elsewhere{0};
            Seen seen(64);
            const auto caller = std::this_thread::get_id();
            forRangesOf(seen.n, 1, 0, [&](size_t b, size_t e) {
                seen.mark(b, e);
                if (c.micros && b >= c.cheapFirst)
                    std::this_thread::sleep_for(std::chrono::microseconds(c.micros));
                elsewhere += std::this_thread::get_id() != caller;
            });
            EXPECT_EQ(seen.wrong(), 0u) << c.micros << " " << c.cheapFirst;
            helped = elsewhere.load() > 0;
        }
        EXPECT_EQ(helped, c.helped) << c.micros << " " << c.cheapFirst;
    }
}

TEST(PoolRanges, AJobFinishesOnTheCallerWhenEveryPoolThreadIsHeld)
{
    // Every pool thread waits on a latch (the machine gives the program no thread): a job on every core and one
    // asked for eight threads both run whole on the calling thread, promptly, rather than waiting for helpers.
    HeldPool pool;
    for (int threads : {0, 8})
        for (bool started : {false, true}) {  // helpers asked for at once, or after the caller's first range
            Seen seen(200000);
            auto part = [&](size_t b, size_t e) {
                seen.mark(b, e);
                std::this_thread::sleep_for(std::chrono::microseconds(20));  // a job worth helpers
            };
            const auto from = std::chrono::steady_clock::now();
            RangeRun run(seen.n, 1000, threads, part);
            if (started) {
                run.start();
                run.finish();
            } else {
                run.run();
            }
            const auto took = std::chrono::steady_clock::now() - from;
            EXPECT_EQ(seen.wrong(), 0u) << threads << started;
            EXPECT_LT(took, std::chrono::seconds(2)) << threads << started;
        }
    pool.release();
}

TEST(PoolRanges, JobsGetHelpersAgainSoonAfterHelpersStartedLate)
{
    // A job run at once while every pool thread is held: its helper starts only when the pool is let go, tens of
    // milliseconds late, as on a machine whose cores are all taken. Later jobs may stay on the caller, but within
    // eight of them one asks for a helper again. (Whether every job after it is helped depends on how busy the
    // machine running the tests is, so it is not asked here.)
    if (poolThreads() < 2)
        GTEST_SKIP() << "one thread";
    HeldPool pool;
    Seen late(32);
    forRangesOf(late.n, 1, 0, [&](size_t b, size_t e) {
        late.mark(b, e);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_EQ(late.wrong(), 0u);
    pool.release();
    std::vector<bool> helped;
    for (int job = 0; job < 16; ++job) {
        std::atomic<int> elsewhere{0};
        Seen seen(64);
        const auto caller = std::this_thread::get_id();
        forRangesOf(seen.n, 1, 0, [&](size_t b, size_t e) {
            seen.mark(b, e);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            elsewhere += std::this_thread::get_id() != caller;
        });
        EXPECT_EQ(seen.wrong(), 0u) << job;
        helped.push_back(elsewhere.load() > 0);
    }
    const auto first = std::find(helped.begin(), helped.end(), true);
    ASSERT_NE(first, helped.end());
    EXPECT_LT(first - helped.begin(), 8);
}

TEST(PoolRanges, ALoneLateHelperLeavesTheNextJobItsHelpers)
{
    // On free cores a woken helper now and then begins milliseconds late (its core was asleep, or the host ran
    // something else). One such start must not leave the next jobs on their callers: a picture drawn 60 times a
    // second would take three or four frames on one thread. Each round first sees a helper begin promptly (else the
    // machine running the tests is too busy to tell), then a job's helper begins late (every pool thread held until
    // the job is done), and the job after it is still helped.
    if (poolThreads() < 2)
        GTEST_SKIP() << "one thread";
    // A job of some 20 ms on the caller alone; whether a helper ran a range, and how soon after the caller's first
    // range (when the caller wakes the first helper) one began.
    const auto job = [](std::chrono::microseconds* firstHelped) {
        using Clock = std::chrono::steady_clock;
        std::atomic<int> elsewhere{0};
        std::atomic<int64_t> soonest{INT64_MAX}, wokenAt{0};
        Seen seen(64);
        const auto caller = std::this_thread::get_id();
        const auto from = Clock::now();
        const auto since = [from] {
            return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from).count();
        };
        forRangesOf(seen.n, 1, 0, [&](size_t b, size_t e) {
            const bool helper = std::this_thread::get_id() != caller;
            if (helper) {
                ++elsewhere;
                const int64_t at = since();
                for (int64_t s = soonest.load(); at < s && !soonest.compare_exchange_weak(s, at);) {
                }
            }
            seen.mark(b, e);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            if (!helper && b == 0)
                wokenAt = since();
        });
        EXPECT_EQ(seen.wrong(), 0u);
        if (firstHelped)
            *firstHelped = std::chrono::microseconds(soonest.load() - wokenAt.load());
        return elsewhere.load() > 0;
    };
    for (int round = 0; round < 2; ++round) {
        bool prompt = false;
        for (int tries = 0; tries < 20 && !prompt; ++tries) {
            std::chrono::microseconds first{};
            prompt = job(&first) && first < std::chrono::microseconds(400);
        }
        if (!prompt)
            GTEST_SKIP() << "no helper began promptly: the machine is too busy";
        {
            HeldPool pool;
            Seen late(32);
            forRangesOf(late.n, 1, 0, [&](size_t b, size_t e) {
                late.mark(b, e);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            EXPECT_EQ(late.wrong(), 0u);
        }  // the helper begins now, some 30 ms late
        EXPECT_TRUE(job(nullptr)) << "round " << round;
    }
}

TEST(PoolRanges, ACallerWaitingForARunningRangeIsWokenWithItsOutcome)
{
    // The caller's own range ends at once; the helpers' ranges run far longer than the caller spins before it
    // sleeps, so it is woken by the last of them, and sees a throw made meanwhile.
    const int threads = std::min(4, poolThreads());
    if (threads < 2)
        GTEST_SKIP() << "one thread";
    for (bool throws : {false, true}) {
        std::atomic<int> ran{0};
        std::atomic<bool> callerRan{false}, thrown{false};
        const auto caller = std::this_thread::get_id();
        auto part = [&](size_t, size_t) {
            if (std::this_thread::get_id() == caller && !callerRan.exchange(true)) {
                ++ran;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++ran;
            if (throws && !thrown.exchange(true))
                throw std::runtime_error("late");
        };
        const auto from = std::chrono::steady_clock::now();
        RangeRun run(size_t(threads), 1, threads, part);
        run.start();
        if (throws) {
            EXPECT_THROW(run.finish(), std::runtime_error);
        } else {
            EXPECT_NO_THROW(run.finish());
            EXPECT_EQ(ran.load(), threads);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(5)) << throws;
    }
}

TEST(PoolRanges, AThrowingPartStopsTheRestAndReachesTheCaller)
{
    for (int threads : {1, 8}) {
        std::atomic<int> ran{0};
        auto part = [&](size_t b, size_t) {
            ran.fetch_add(1);
            if (b == 0)
                throw std::runtime_error("range 0");
            std::this_thread::sleep_for(std::chrono::microseconds(50));  // the throw comes long before the end
        };
        EXPECT_THROW(forRangesOf(10000, 1, threads, part), std::runtime_error) << threads;
        EXPECT_LT(ran.load(), 10000) << threads;  // the ranges after the throw were not begun

        // Asked for by finish(), thrown there; left to the destructor, dropped.
        RangeRun run(10000, 1, threads, part);
        run.start();
        EXPECT_THROW(run.finish(), std::runtime_error) << threads;
        {
            RangeRun dropped(100, 1, threads, part);
            dropped.start();
        }
    }
}

TEST(PoolRanges, HelpersThatComeLateStillHelpALongJob)
{
    // Every pool thread is held for the job's first 5 ms, so its helpers begin late, as on a machine whose cores
    // are all taken; with some 40 ms of the job still before them they take ranges all the same, also when the
    // job's first places cost nothing (its pace so far then says the rest is short: the latest range's does not).
    if (poolThreads() < 2)
        GTEST_SKIP() << "one thread";
    struct Case {
        size_t cheapFirst;
        int micros;
    } cases[] = {{0, 100}, {300, 400}};
    for (const Case& c : cases) {
        HeldPool pool;
        Seen seen(400);
        std::atomic<int> elsewhere{0};
        const auto caller = std::this_thread::get_id();
        RangeRun run(seen.n, 1, 0, [&](size_t b, size_t e) {
            seen.mark(b, e);
            elsewhere += std::this_thread::get_id() != caller;
            if (b >= c.cheapFirst)
                std::this_thread::sleep_for(std::chrono::microseconds(c.micros));
        });
        std::thread releaser([&pool] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pool.release();
        });
        run.start();
        run.finish();
        releaser.join();
        EXPECT_EQ(seen.wrong(), 0u) << c.cheapFirst;
        EXPECT_GT(elsewhere.load(), 0) << c.cheapFirst;
    }
}

TEST(PoolRanges, AJobBesideTheCallerRunsOnThePoolAndWhatNoneBeganIsDroppedOrRunByTheCaller)
{
    if (poolThreads() < 2)
        GTEST_SKIP() << "one thread";
    const auto caller = std::this_thread::get_id();
    {
        // Started, it runs on a pool thread while the caller does something else; finish() waits for it.
        std::atomic<bool> began{false}, onCaller{false}, ended{false};
        RangeRun job(1, RangeRun::Beside{}, [&](size_t, size_t) {
            began = true;
            onCaller = std::this_thread::get_id() == caller;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended = true;
        });
        job.start();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!began && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(began) << "no pool thread took the job while the caller waited";
        job.drop();  // too late: it has begun, and finishes
        job.finish();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(onCaller);
    }
    // With no pool thread to give, the job waits for finish(), which runs it on the caller, or drop(), which
    // lets it go unrun; either way finish() returns at once.
    for (bool dropped : {false, true}) {
        HeldPool pool;
        Seen seen(3);
        std::atomic<int> elsewhere{0};
        RangeRun job(seen.n, RangeRun::Beside{}, [&](size_t b, size_t e) {
            seen.mark(b, e);
            elsewhere += std::this_thread::get_id() != caller;
        });
        job.start();
        if (dropped)
            job.drop();
        const auto from = std::chrono::steady_clock::now();
        job.finish();
        EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(2)) << dropped;
        EXPECT_EQ(seen.wrong(), dropped ? seen.n : 0u) << dropped;
        EXPECT_EQ(elsewhere.load(), 0) << dropped;
        pool.release();
    }
}

TEST(PoolRanges, FreshMemoryIsZeroedWithinItsBounds)
{
    const size_t n = 5 * 1024 * 1024 + 123;  // several blocks for every thread
    std::vector<unsigned char> buf(n + 2, 0xAB);
    zeroInParallel(buf.data() + 1, n);
    size_t nonZero = 0;
    for (size_t i = 1; i <= n; ++i)
        nonZero += buf[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(buf[0], 0xAB);
    EXPECT_EQ(buf[n + 1], 0xAB);
}
