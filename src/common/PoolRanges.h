#pragma once
// The one runner of parallel loops: a job of n places cut into consecutive ranges that run on the program's one
// thread pool (QThreadPool::globalInstance()) while the calling thread takes ranges too. Each range runs exactly
// once, so a part that writes only its own places gives the same result as the serial loop, whatever the number of
// threads. A part may itself run ranges (the inner job's caller works through it, so nothing waits on a pool thread
// that is not there). The first exception a part throws stops the ranges not yet begun and is thrown again by
// finish() on the calling thread; a job whose helpers never come finishes on the calling thread alone. The
// library's bulk work (`library/BulkMemory.h`) and the drawing layer's row bands (`drawing/pixels/SurfaceBands.h`)
// are both built on it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace coffrel {

// The threads a job can use, the caller's among them: wanted (0 = every core), at most the pool's threads + 1.
int poolThreads(int wanted = 0);

// The length of the ranges for n places on threads threads, each at least minPer long: eight ranges a thread, so
// ranges of unequal cost even out and a helper that loses its core holds up little; n (one range, on the calling
// thread) when n < 2 * minPer or threads <= 1.
size_t rangeLength(size_t n, size_t minPer, int threads);

// part(begin, end) for consecutive ranges covering [0, n). start() hands the ranges to the pool's threads and
// returns (it wakes one thread, which wakes the next ones: waking a sleeping thread costs its waker some 17
// microseconds, and the caller then works at once rather than after waking every helper in turn); finish() takes
// what is left on the calling thread and returns when every range is done (the destructor finishes too, dropping
// an exception nobody asked for with finish()). The caller never waits for a range no thread has begun, only for
// those a helper is running, so on a machine whose cores are all busy the job takes about as long as the serial
// loop, and on free cores a fraction of it. A helper counts each range it finishes at once, and the caller spins
// a little before it sleeps, so the end of a job waits on no lock and no wake of its own. Measured on a 12-megapixel
// picture with two spinning threads a core (15 cores, median of six rows): colour rule 1 (a mask and-ed over the
// pixels) in bands took 0.92 times a plain serial loop instead of 1.18 (about 10.7 ms instead of 11.3), the
// negative 1.10 instead of 1.12; with the cores free both take 0.35 times the loop, as before (1.6 ms against 4.5).
class RangeRun {
public:
    using Part = std::function<void(size_t, size_t)>;
    // Shrinking ranges of at least minPer on at most threads threads (0 = every core): each range is the rest of the
    // job shared among four ranges a thread, so ranges get shorter toward the end and the last ones, which the
    // caller may have to wait for when a helper holding one loses its core, are as short as minPer allows.
    struct Shrinking {
        int threads = 0;
    };
    RangeRun(size_t n, size_t minPer, Shrinking on, Part part);
    // Ranges of at least minPer on every core.
    RangeRun(size_t n, size_t minPer, Part part);
    // Ranges of exactly per places (the last may be shorter) on at most threads threads (0 = every core).
    RangeRun(size_t n, size_t per, int threads, Part part);
    // A job beside the caller, who does other work meanwhile (a picture's next frame decoded while the one before is
    // shown): ranges of one place, every one of which start() may hand to a pool thread; finish() runs on the
    // calling thread only those no helper has begun (all of them when the pool has no thread to give).
    struct Beside {};
    RangeRun(size_t n, Beside, Part part);
    ~RangeRun();
    RangeRun(const RangeRun&) = delete;
    RangeRun& operator=(const RangeRun&) = delete;
    void start();
    void finish();
    // Lets go of the ranges no thread has begun: they never run and count as done, so finish() waits only for those
    // running (a job whose result is no longer wanted).
    void drop();
    // start() and finish() for a caller with nothing else to do meanwhile, except that the caller runs ranges
    // before it wakes a helper, until the rest at their pace would take 100 microseconds or more: a small
    // picture stays on the calling thread. While the first helpers of the last three jobs in a row began only
    // after half a millisecond or more (every core taken; one such start alone is a free machine's hiccup, and
    // taken for a busy machine it drew the Ken Burns show's next three or four frames on one thread, 23 to 30 ms
    // instead of 7 to 9), the job stays on the calling thread too, but for one job in eight, which wakes a
    // single helper to see whether cores have come free. Measured on a 12-megapixel picture with two spinning
    // threads a core (15 cores), the banded rule's time over a plain serial loop's, 30 rows: the negative (rule 63,
    // with its faster row kernel) a median of 0.98 to 0.99 times, no row over 1.2 (before: 1.46, 9 rows of 22 over);
    // the mask (rule 1) 1.03 to 1.05, still 7 rows of 30 over 1.2 (before 6 of 22); with the cores free both still
    // take 0.34 to 0.36 times the loop. With the mask's serial row loop made faster than the plain loop: a median of
    // 0.97, 2 rows of 30 over 1.2 (the negative 1.01, 1 of 30), as many as when no job wakes a helper at all (2 and 1
    // of 20): what is left over 1.2 is how unevenly the busy machine gives out its time slices.
    //
    // A helper of any job that begins 500 microseconds or more after it was woken (the cores are all taken) helps
    // only when the rest of the job would keep the caller alone 10 ms or more at the pace of the ranges done so far,
    // or of the latest when slower (or none is done yet), and wakes no more helpers: a short job is finished by its
    // caller rather than waited on for a range held by a helper that loses its core again, a time slice of some
    // 20 ms. Measured with two spinning threads a core beside the other work of a shared machine (load 34 to 57),
    // five runs of 30 turns each, the 95th percentile of the banded mask and negative over the plain loop's: at most
    // 1.10 (0.76 to 1.10), against at most 1.20 without the rule (0.63 to 1.20, and 1.40 in one earlier run).
    void run();

private:
    struct Shared {
        Part part;
        size_t n = 0;
        size_t per = 1;                 // the length of every range; 0: shrinking ranges
        size_t minPer = 1, share = 1;   // shrinking: max(minPer, the rest / share), the rest at most
        // What every range writes, each on a cache line of its own, away from what every range reads.
        std::atomic<bool> failed{false};
        std::atomic<int> unstarted{0};  // helpers not yet handed to the pool
        // When the job began; a job run at once has its first helper's start timed.
        std::chrono::steady_clock::time_point begunAt;
        std::atomic<bool> timed{false};
        alignas(64) std::atomic<size_t> next{0};  // the first place no range has taken
        alignas(64) std::atomic<size_t> done{0};  // places whose range finished (or was dropped after a failure)
        std::atomic<int64_t> latestPlaceNs{0};     // the time a place took in the range that finished last
        std::mutex m;  // guards error; the last range's thread takes it to wake a sleeping caller
        std::condition_variable cv;
        std::exception_ptr error;
        // The next range [b, e), false when every place is taken.
        bool take(size_t& b, size_t& e);
        void runRange(size_t b, size_t e);
        void work();
        // Hands one more helper to the pool, if one is left to start and ranges are left to take; the helper hands
        // on two more before it works, so the threads wake side by side and the caller waits on none of them.
        static void launch(const std::shared_ptr<Shared>& run);
        // Whether a helper that began late still has enough of the job before it (see launch).
        bool worthALateHelper() const;
    };
    std::shared_ptr<Shared> m_run;
    int m_helpers = 0;
    bool m_started = false, m_finished = false;
};

// The same, run at once (RangeRun::run): ranges of at least minPer on every core.
void forRanges(size_t n, size_t minPer, const std::function<void(size_t, size_t)>& part);
// Shrinking ranges of at least minPer on at most threads threads (0 = every core); one range on the calling thread
// when n < 2 * minPer or one thread.
void forShrinkingRanges(size_t n, size_t minPer, int threads, const std::function<void(size_t, size_t)>& part);
// Ranges of exactly per places on at most threads threads (0 = every core).
void forRangesOf(size_t n, size_t per, int threads, const std::function<void(size_t, size_t)>& part);

// Writes zeros over [p, p + bytes) on the pool's threads: fresh memory's pages are first touched by every core at
// once rather than one after another by the thread that fills it.
void zeroInParallel(void* p, size_t bytes);

}  // namespace coffrel
