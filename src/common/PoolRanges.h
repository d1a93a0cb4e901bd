#pragma once
// The one runner of parallel loops: a job of n places cut into consecutive ranges that run on the program's one
// thread pool (QThreadPool::globalInstance()) while the calling thread takes ranges too. Each range runs exactly
// once, so a part that writes only its own places gives the same result as the serial loop, whatever the number of
// threads. A part may itself run ranges (the inner job's caller works through it, so nothing waits on a pool thread
// that is not there). The first exception a part throws stops the ranges not yet begun and is thrown again by
// finish() on the calling thread. The library's bulk work (`library/BulkMemory.h`) and the drawing layer's row
// bands (`drawing/pixels/SurfaceBands.h`) are both built on it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace coffrel {

// The threads a job can use, the caller's among them: wanted (0 = every core), at most the pool's threads + 1.
int poolThreads(int wanted = 0);

// The length of the ranges for n places on threads threads, each at least minPer long: a few ranges a thread, so
// ranges of unequal cost even out; n (one range, on the calling thread) when n < 2 * minPer or threads <= 1.
size_t rangeLength(size_t n, size_t minPer, int threads);

// part(begin, end) for consecutive ranges covering [0, n). start() hands the ranges to the pool's threads and
// returns (it wakes one thread, which wakes the next ones: waking a sleeping thread costs its waker some 17
// microseconds, and the caller then works at once rather than after waking every helper in turn); finish() takes what is left on the calling thread and returns when every range is done (the destructor
// finishes too, dropping an exception nobody asked for with finish()).
class RangeRun {
public:
    using Part = std::function<void(size_t, size_t)>;
    // Ranges of at least minPer on every core.
    RangeRun(size_t n, size_t minPer, Part part);
    // Ranges of exactly per places (the last may be shorter) on at most threads threads (0 = every core).
    RangeRun(size_t n, size_t per, int threads, Part part);
    ~RangeRun();
    RangeRun(const RangeRun&) = delete;
    RangeRun& operator=(const RangeRun&) = delete;
    void start();
    void finish();

private:
    struct Shared {
        Part part;
        size_t n = 0, per = 1, count = 0;
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        std::atomic<int> unstarted{0};  // helpers not yet handed to the pool
        std::mutex m;
        std::condition_variable cv;
        size_t done = 0;
        std::exception_ptr error;
        void work();
        // Hands one more helper to the pool, if one is left to start and ranges are left to take; the helper hands
        // on two more before it works, so the threads wake side by side and the caller waits on none of them.
        static void launch(const std::shared_ptr<Shared>& run);
    };
    std::shared_ptr<Shared> m_run;
    int m_helpers = 0;
    bool m_started = false, m_finished = false;
};

// The same, started and finished at once: ranges of at least minPer on every core.
void forRanges(size_t n, size_t minPer, const std::function<void(size_t, size_t)>& part);
// Ranges of exactly per places on at most threads threads (0 = every core).
void forRangesOf(size_t n, size_t per, int threads, const std::function<void(size_t, size_t)>& part);

// Writes zeros over [p, p + bytes) on the pool's threads: fresh memory's pages are first touched by every core at
// once rather than one after another by the thread that fills it.
void zeroInParallel(void* p, size_t bytes);

}  // namespace coffrel
