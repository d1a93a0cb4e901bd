#include "common/PoolRanges.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstring>

namespace coffrel {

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

void RangeRun::Shared::work()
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
    if (run->unstarted.fetch_sub(1, std::memory_order_relaxed) <= 0)
        return;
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

RangeRun::RangeRun(size_t n, size_t per, int threads, Part part) : m_run(std::make_shared<Shared>())
{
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
    m_run->unstarted.store(m_helpers, std::memory_order_relaxed);
    Shared::launch(m_run);
}

void RangeRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_run->work();
    std::unique_lock<std::mutex> l(m_run->m);
    m_run->cv.wait(l, [this] { return m_run->done == m_run->count; });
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
