#include "common/PoolRanges.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace coffrel {

int poolThreads(int wanted)
{
    const int cores = wanted > 0 ? wanted : std::max(1, QThread::idealThreadCount());
    return std::max(1, std::min(cores, QThreadPool::globalInstance()->maxThreadCount() + 1));
}

namespace {
// Many short ranges: a range a helper has begun cannot be taken by another thread, so on a busy machine the caller may
// wait for one whose thread lost its core; the shorter the ranges, the less of the job that is.
constexpr size_t kRangesPerThread = 8;

// Shrinking ranges: each is the rest of the job shared among this many ranges a thread, so the first ones are a
// thirty-second of the job on eight threads and the last ones near its end as short as the part allows.
constexpr size_t kShrinkShare = 4;
}  // namespace

size_t rangeLength(size_t n, size_t minPer, int threads)
{
    minPer = std::max<size_t>(1, minPer);
    if (n == 0 || threads <= 1 || n < 2 * minPer)
        return std::max<size_t>(1, n);
    const size_t wanted = std::min(size_t(threads) * kRangesPerThread, n / minPer);
    return (n + wanted - 1) / wanted;
}

namespace {
// A job run at once whose rest would take the caller less than this stays on it: a helper's wake costs the caller some
// 17 microseconds, and the first helpers begin tens of microseconds later.
constexpr int kSerialMicroseconds = 100;

// How long a caller spins for the ranges still running on helpers before it sleeps: about the length of a range of
// a 12-megapixel picture's colour rule; a helper that lost its core is waited for asleep.
constexpr int kSpinMicroseconds = 100;

// How long the first helper of a job run at once that woke one took to begin after it was woken: on free cores some
// tens to a few hundred microseconds; this long or longer, the machine's cores may all be taken (a woken thread waits
// for another's time slice to end, milliseconds).
constexpr int64_t kBusyStartMicroseconds = 500;
// How many of the latest such jobs in a row had their first helper begin that late (counted up to
// kLateStartsForBusy). A machine with free cores has a lone late start now and then too: one start in 25 to 70 on
// 16 cores at load 2 to 4, up to 5 ms late, never two in a row in some 1,400 starts. Taken for a busy machine, one
// such start left the next seven jobs on their callers: the Ken Burns show's frames (two jobs each) ran three or
// four in a row on one thread, 23 to 30 ms instead of 7 to 9. On a machine whose cores are all taken nearly every
// start is late, so three in a row come at once there.
std::atomic<int> g_lateStarts{0};
constexpr int kLateStartsForBusy = 3;
// While the cores are all taken, only one job in this many wakes a helper (and times it): waking one costs the
// caller its core now and then (the woken thread may take the caller's), a time slice of milliseconds.
constexpr unsigned kBusyProbeEvery = 8;
std::atomic<unsigned> g_busyJobs{0};

// A helper that begins this late finds the machine's cores taken: it helps only a job whose rest would keep the
// caller alone at least kLateHelpMicroseconds more, since a helper that lost its core once loses it again, and the
// caller then waits for the range it holds a time slice or more (some 20 ms on a machine with two spinning threads
// a core), ten times a short job's own length.
constexpr int64_t kLateHelpMicroseconds = 10000;

int64_t microsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t).count();
}

void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

bool RangeRun::Shared::take(size_t& b, size_t& e)
{
    if (per > 0) {
        if (next.load(std::memory_order_relaxed) >= n)
            return false;  // the end reached: no thread moves the count on past it again
        b = next.fetch_add(per);
        if (b >= n)
            return false;
        e = std::min(n, b + per);
        return true;
    }
    b = next.load(std::memory_order_relaxed);
    do {
        if (b >= n)
            return false;
        const size_t rest = n - b;
        e = b + std::min(rest, std::max(minPer, (rest + share - 1) / share));
    } while (!next.compare_exchange_weak(b, e));
    return true;
}

void RangeRun::Shared::runRange(size_t b, size_t e)
{
    if (!failed.load(std::memory_order_relaxed)) {  // after a failure: counted as done, not begun
        try {
            const auto from = std::chrono::steady_clock::now();
            part(b, e);
            const auto took = std::chrono::steady_clock::now() - from;
            latestPlaceNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count() / int64_t(e - b),
                                std::memory_order_relaxed);
        } catch (...) {
            std::lock_guard<std::mutex> l(m);
            if (!error)
                error = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    }
    if (done.fetch_add(e - b, std::memory_order_acq_rel) + (e - b) == n) {
        // The last range: a caller that gave up spinning sleeps on cv (taking m orders this after its check).
        m.lock();
        m.unlock();
        cv.notify_all();
    }
}

void RangeRun::Shared::work()
{
    for (size_t b, e; take(b, e);)
        runRange(b, e);
}

void RangeRun::Shared::launch(const std::shared_ptr<Shared>& run)
{
    if (run->next.load(std::memory_order_relaxed) >= run->n)
        return;  // the ranges are taken: a helper would find nothing
    if (run->unstarted.fetch_sub(1, std::memory_order_relaxed) <= 0)
        return;
    const auto woken = std::chrono::steady_clock::now();
    QThreadPool::globalInstance()->start([run, woken] {
        const int64_t late = microsSince(woken);
        if (run->timed.exchange(false, std::memory_order_relaxed)) {
            if (late < kBusyStartMicroseconds)
                g_lateStarts.store(0, std::memory_order_relaxed);
            else if (g_lateStarts.load(std::memory_order_relaxed) < kLateStartsForBusy)
                g_lateStarts.fetch_add(1, std::memory_order_relaxed);
        }
        if (late >= kBusyStartMicroseconds && !run->worthALateHelper())
            return;  // nor does it wake more
        launch(run);
        launch(run);
        run->work();
    });
}

bool RangeRun::Shared::worthALateHelper() const
{
    // The pace so far from the places whose ranges are done, or the latest range's when slower (the first places
    // of a job may cost nothing: the empty top of a picture); none done yet (a job beside a caller busy with
    // something else, or ranges that wait for one another), the helper is what the job has.
    const size_t finished = std::min(n, done.load(std::memory_order_relaxed));
    if (finished == 0)
        return true;
    if (next.load(std::memory_order_relaxed) >= n)
        return false;
    const double perPlace = std::max(double(microsSince(begunAt)) / double(finished),
                                     double(latestPlaceNs.load(std::memory_order_relaxed)) / 1000.0);
    return perPlace * double(n - finished) >= double(kLateHelpMicroseconds);
}

RangeRun::RangeRun(size_t n, size_t minPer, Part part)
    : RangeRun(n, rangeLength(n, minPer, poolThreads()), 0, std::move(part))
{
}

RangeRun::RangeRun(size_t n, size_t minPer, Shrinking on, Part part) : m_run(std::make_shared<Shared>())
{
    const int threads = poolThreads(on.threads);
    m_run->part = std::move(part);
    m_run->n = n;
    m_run->per = 0;
    m_run->minPer = std::max<size_t>(1, minPer);
    m_run->share = size_t(threads) * kShrinkShare;
    if (threads > 1 && n >= 2 * m_run->minPer)
        m_helpers = int(std::min<size_t>(size_t(threads), n / m_run->minPer)) - 1;
}

RangeRun::RangeRun(size_t n, size_t per, int threads, Part part) : m_run(std::make_shared<Shared>())
{
    m_run->part = std::move(part);
    m_run->n = n;
    m_run->per = std::max<size_t>(1, per);
    const size_t count = n == 0 ? 0 : (n + m_run->per - 1) / m_run->per;
    if (count > 1)
        m_helpers = int(std::min<size_t>(size_t(poolThreads(threads)), count)) - 1;
}

RangeRun::RangeRun(size_t n, Beside, Part part) : m_run(std::make_shared<Shared>())
{
    m_run->part = std::move(part);
    m_run->n = n;
    m_run->per = 1;
    m_helpers = int(std::min<size_t>(size_t(poolThreads() - 1), n));
}

RangeRun::~RangeRun()
{
    try {
        finish();
    } catch (...) {
    }
}

void RangeRun::start()
{
    if (m_started)
        return;
    m_started = true;
    m_run->begunAt = std::chrono::steady_clock::now();
    m_run->unstarted.store(m_helpers, std::memory_order_relaxed);
    Shared::launch(m_run);
}

void RangeRun::run()
{
    if (m_started || m_helpers == 0) {
        start();
        finish();
        return;
    }
    // Ranges on the calling thread, timed, until the rest at that pace would take longer than waking helpers costs:
    // a job that never gets there (a small picture) stays on it, one whose later ranges cost more still gets help.
    m_started = true;
    Shared& run = *m_run;
    const auto from = std::chrono::steady_clock::now();
    run.begunAt = from;
    size_t ran = 0;
    for (size_t b, e; !run.failed.load(std::memory_order_relaxed) && run.take(b, e);) {
        run.runRange(b, e);
        ran += e - b;
        const auto took = std::chrono::steady_clock::now() - from;
        if (took * (double(run.n - e) / double(ran)) >=
            std::chrono::microseconds(kSerialMicroseconds)) {
            // On a machine whose cores are all taken the rest stays on the caller, but for one job in eight, which
            // wakes one helper and times its start: a helper gets a core only when a time slice ends, the caller
            // does most of the ranges anyway, and it would wait for every range a helper holds when it loses its
            // core again (or lose its own core to the helper it wakes).
            const bool busy = g_lateStarts.load(std::memory_order_relaxed) >= kLateStartsForBusy;
            if (busy && g_busyJobs.fetch_add(1, std::memory_order_relaxed) % kBusyProbeEvery != 0)
                break;  // the rest on the calling thread, as the serial loop would run it
            run.timed.store(true, std::memory_order_relaxed);
            run.unstarted.store(busy ? 1 : m_helpers, std::memory_order_relaxed);
            Shared::launch(m_run);
            break;
        }
    }
    finish();
}

void RangeRun::drop()
{
    // As after a failure: runRange counts a range taken from now on as done without calling the part.
    m_run->failed.store(true, std::memory_order_relaxed);
}

void RangeRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    Shared& run = *m_run;
    run.work();
    // Only ranges already begun by a helper are left; they are running, or their thread is waiting for a core. The
    // caller spins a while rather than sleep, since a sleeping thread woken on a busy machine waits for a core too.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
    for (int i = 0; run.done.load(std::memory_order_acquire) < run.n; ++i) {
        cpuPause();
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) {
            std::unique_lock<std::mutex> l(run.m);
            run.cv.wait(l, [&run] { return run.done.load(std::memory_order_acquire) == run.n; });
            break;
        }
    }
    // A helper that starts only now finds nothing left and never calls the part, whose captures may be gone.
    std::lock_guard<std::mutex> l(run.m);
    if (run.error)
        std::rethrow_exception(std::exchange(run.error, nullptr));
}

void forRanges(size_t n, size_t minPer, const std::function<void(size_t, size_t)>& part)
{
    RangeRun run(n, minPer, part);
    run.run();
}

void forShrinkingRanges(size_t n, size_t minPer, int threads, const std::function<void(size_t, size_t)>& part)
{
    if (n < 2 * std::max<size_t>(1, minPer) || poolThreads(threads) <= 1) {
        if (n > 0)
            part(0, n);  // one range, on the calling thread, with no copy of the part
        return;
    }
    RangeRun run(n, minPer, RangeRun::Shrinking{threads}, part);
    run.run();
}

void forRangesOf(size_t n, size_t per, int threads, const std::function<void(size_t, size_t)>& part)
{
    per = std::max<size_t>(1, per);
    if (n <= per || poolThreads(threads) <= 1) {
        // Serial: the ranges in order on the calling thread, with no copy of the part.
        for (size_t b = 0; b < n; b += per)
            part(b, std::min(n, b + per));
        return;
    }
    RangeRun run(n, per, threads, part);
    run.run();
}

void zeroInParallel(void* p, size_t bytes)
{
    constexpr size_t kBlock = 256 * 1024;
    auto* c = static_cast<char*>(p);
    forRanges((bytes + kBlock - 1) / kBlock, 4, [c, bytes](size_t b, size_t e) {
        const size_t from = b * kBlock, to = std::min(bytes, e * kBlock);
        memset(c + from, 0, to - from);
    });
}

}  // namespace coffrel
