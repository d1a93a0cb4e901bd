#include "common/PoolRanges.h"

#include <fcntl.h>
#include <unistd.h>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace coffrel {

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The threads of the whole machine that are running or ready to run now: the fourth field of /proc/loadavg
// ("running/total"), read at most once in 10 ms (a read costs some microseconds); -1 when it cannot be read.
int runnableNow()
{
    static std::atomic<qint64> readAt{std::numeric_limits<qint64>::min() / 2};
    static std::atomic<int> last{-1};
    const qint64 now = steadyNs();
    if (now - readAt.load(std::memory_order_relaxed) < 10'000'000)
        return last.load(std::memory_order_relaxed);
    readAt.store(now, std::memory_order_relaxed);
    int running = -1;
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[128];
        const ssize_t got = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        if (got > 0) {
            buf[got] = 0;
            running = runnableInLoadavg(buf);
        }
    }
    last.store(running, std::memory_order_relaxed);
    return running;
}

// How long a caller on a busy machine last waited, its own ranges done, for ranges pool threads had begun (a
// running mean of the last few such waits): the price of bringing helpers in there.
std::atomic<long long> g_busyWaitNs{10'000'000};

}  // namespace

long long busyWaitNs()
{
    return g_busyWaitNs.load(std::memory_order_relaxed);
}

int runnableInLoadavg(const char* text)
{
    // "0.50 0.40 0.30 3/512 12345": the fourth field's number before the slash.
    const char* p = text;
    for (int field = 0; field < 3; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '9')
        return -1;
    char* end = nullptr;
    const long running = std::strtol(p, &end, 10);
    return end && *end == '/' && running >= 0 && running < 1'000'000 ? int(running) : -1;
}

int idleCores()
{
    const int cores = std::max(1, QThread::idealThreadCount());
    const int running = runnableNow();
    if (running < 0)
        return cores;                                    // not known: as if the machine were free
    return std::clamp(cores - (running - 1), 0, cores);  // the asking thread is among the running ones
}

int poolThreads(int wanted)
{
    const int cores = wanted > 0 ? wanted : std::max(1, QThread::idealThreadCount());
    return std::max(1, std::min(cores, QThreadPool::globalInstance()->maxThreadCount() + 1));
}

size_t rangeLength(size_t n, size_t minPer, int threads)
{
    minPer = std::max<size_t>(1, minPer);
    if (n == 0 || threads <= 1 || n < 2 * minPer)
        return std::max<size_t>(1, n);
    const size_t wanted = std::min(size_t(threads) * 4, n / minPer);
    return (n + wanted - 1) / wanted;
}

void RangeRun::Shared::work(RangeRun* caller)
{
    size_t finished = 0;
    for (size_t k; (k = next.fetch_add(1)) < count; ++finished) {
        if (failed.load(std::memory_order_relaxed))
            continue;  // counted as done, not begun
        try {
            part(k * per, std::min(n, (k + 1) * per));
        } catch (...) {
            std::lock_guard<std::mutex> l(m);
            if (!error)
                error = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
        if (caller)
            caller->afterOwnRange(finished + 1);
    }
    if (finished) {
        std::lock_guard<std::mutex> l(m);
        done += finished;
        if (done == count)
            cv.notify_all();
    }
}

void RangeRun::Shared::launch(const std::shared_ptr<Shared>& run)
{
    if (run->next.load(std::memory_order_relaxed) >= run->count)
        return;  // the ranges are taken: a helper would find nothing
    int left = run->unstarted.load(std::memory_order_relaxed);
    do {
        if (left <= 0)
            return;
    } while (!run->unstarted.compare_exchange_weak(left, left - 1, std::memory_order_relaxed));
    QThreadPool::globalInstance()->start([run] {
        launch(run);
        launch(run);
        run->work();
    });
}

RangeRun::RangeRun(size_t n, size_t minPer, Part part)
    : RangeRun(n, rangeLength(n, minPer, poolThreads()), 0, std::move(part))
{
}

void RangeRun::afterOwnRange(size_t ownRanges)
{
    if (m_deferred <= 0)
        return;
    const size_t taken = std::min(m_run->count, m_run->next.load(std::memory_order_relaxed));
    const size_t left = m_run->count - taken;
    if (left == 0)
        return;
    // The serial time still ahead, from the caller's own pace so far.
    const double ahead = double(steadyNs() - m_workFrom) / double(ownRanges) * double(left);
    if (ahead < double(std::max(kLeastLongWorkNs, kWaitsAhead * busyWaitNs())))
        return;
    m_run->unstarted.fetch_add(std::exchange(m_deferred, 0), std::memory_order_relaxed);
    Shared::launch(m_run);
}

RangeRun::RangeRun(size_t n, size_t per, int threads, Part part) : m_run(std::make_shared<Shared>())
{
    m_adaptive = threads <= 0;
    m_run->part = std::move(part);
    m_run->n = n;
    m_run->per = std::max<size_t>(1, per);
    m_run->count = n == 0 ? 0 : (n + m_run->per - 1) / m_run->per;
    if (m_run->count > 1)
        m_helpers = int(std::min<size_t>(size_t(poolThreads(threads)), m_run->count)) - 1;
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
    int now = m_helpers;
    if (m_adaptive && now > 0)
        now = std::min(now, idleCores());
    m_deferred = m_helpers - now;
    m_busy = now < m_helpers;
    m_run->unstarted.store(now, std::memory_order_relaxed);
    Shared::launch(m_run);
}

void RangeRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_workFrom = steadyNs();
    m_run->work(m_deferred > 0 ? this : nullptr);
    const bool helped = m_busy && m_helpers - m_deferred > 0;  // helpers came on a busy machine
    const long long waitFrom = helped ? steadyNs() : 0;
    std::unique_lock<std::mutex> l(m_run->m);
    m_run->cv.wait(l, [this] { return m_run->done == m_run->count; });
    if (helped) {
        const long long waited = steadyNs() - waitFrom;
        const long long was = g_busyWaitNs.load(std::memory_order_relaxed);
        g_busyWaitNs.store((3 * was + waited) / 4, std::memory_order_relaxed);
    }
    // A helper that starts only now finds nothing left and never calls the part, whose captures may be gone.
    if (m_run->error)
        std::rethrow_exception(std::exchange(m_run->error, nullptr));
}

void forRanges(size_t n, size_t minPer, const std::function<void(size_t, size_t)>& part)
{
    RangeRun run(n, minPer, part);
    run.start();
    run.finish();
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
    run.start();
    run.finish();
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
