/*
 * Splits rows into bands and runs a callback on them from the calling thread and the global pool,
 * returning once the whole range is done. forBands chooses the band height by bandHeight, while
 * forBandsOf takes it from the caller. The threads claim bands from one shared atomic counter, so
 * the callback must bear concurrent calls on disjoint row ranges.
 */
#include "drawing/SurfaceBands.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace coffrel::spx {

namespace {
std::atomic<int> g_threads{0};  // 0: every core

struct BandRun {
    std::function<void(int, int)> band;
    int rows = 0, per = 0, count = 0;
    std::atomic<int> next{0};
    std::mutex m;
    std::condition_variable cv;
    int done = 0;

    // Takes bands until none is left. A helper that starts after the last band was taken calls nothing.
    void work()
    {
        int finished = 0;
        for (int b; (b = next.fetch_add(1)) < count; ++finished) {
            const int y0 = b * per;
            band(y0, std::min(rows, y0 + per));
        }
        if (finished) {
            std::lock_guard<std::mutex> l(m);
            done += finished;
            if (done == count)
                cv.notify_all();
        }
    }
};
}  // namespace

int bandThreads()
{
    const int n = g_threads.load();
    return n > 0 ? n : std::max(1, QThread::idealThreadCount());
}

void setBandThreads(int n)
{
    g_threads.store(std::max(0, n));
}

namespace {
int usableThreads()
{
    // The extra one is the calling thread, which works beside the pool's.
    return std::min(bandThreads(), std::max(1, QThreadPool::globalInstance()->maxThreadCount() + 1));
}
}  // namespace

int bandHeight(int rows, int minRows)
{
    const int threads = usableThreads();
    minRows = std::max(1, minRows);
    if (rows <= 0 || threads <= 1 || rows < 2 * minRows)
        return std::max(1, rows);
    // A few bands per thread even out rows of unequal cost.
    const int wanted = std::min(threads * 4, rows / minRows);
    // Rounded up so the bands cover all rows: 1000 rows, minRows 64 and 4 threads want min(16, 15)
    // = 15 bands of 67.
    return (rows + wanted - 1) / wanted;
}

void forBandsOf(int rows, int per, const std::function<void(int, int)>& band)
{
    if (rows <= 0)
        return;
    per = std::max(1, per);
    const int threads = usableThreads();
    if (threads <= 1 || per >= rows) {
        for (int y0 = 0; y0 < rows; y0 += per)
            band(y0, std::min(rows, y0 + per));
        return;
    }
    // Shared with the helpers, since one may start only after this call has returned.
    auto run = std::make_shared<BandRun>();
    run->band = band;
    run->rows = rows;
    run->per = per;
    run->count = (rows + per - 1) / per;
    const int helpers = std::min(threads, run->count) - 1;
    for (int i = 0; i < helpers; ++i)
        QThreadPool::globalInstance()->start([run] { run->work(); });
    // The caller takes bands too, so the work finishes even if no helper gets a pool thread.
    run->work();
    std::unique_lock<std::mutex> l(run->m);
    run->cv.wait(l, [&] { return run->done == run->count; });
}

void forBands(int rows, const std::function<void(int, int)>& band, int minRows)
{
    forBandsOf(rows, bandHeight(rows, minRows), band);
}

}  // namespace coffrel::spx
