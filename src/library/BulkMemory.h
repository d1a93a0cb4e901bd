#pragma once
// Bulk work of the whole-library searches. Memory for the large in-memory tables (the pinyin search's rows,
// titles and initials): blocks of a few megabytes are mapped on their own and offered to the kernel for huge
// pages; smaller ones come from the ordinary heap. And loops over ranges of a large job that run on the
// program's thread pool, the calling thread taking ranges too.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace coffrel::library {

void* bulkAllocate(size_t bytes);
void bulkFree(void* p, size_t bytes);

template <class T>
struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(bulkAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { bulkFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BulkAllocator<U>&) const
    {
        return true;
    }
};

template <class T>
using BulkVector = std::vector<T, BulkAllocator<T>>;

// part(begin, end) for consecutive ranges covering [0, n), each at least minPer long (all of it on the calling
// thread when n is small or there is one core). start() hands the ranges to the pool's threads and returns;
// finish() takes what is left on the calling thread and returns when every range is done (the destructor
// finishes too). Each range runs exactly once, so a part that writes only its own places gives the same result
// as the serial loop.
class RangeRun {
public:
    RangeRun(size_t n, size_t minPer, std::function<void(size_t, size_t)> part);
    ~RangeRun() { finish(); }
    RangeRun(const RangeRun&) = delete;
    RangeRun& operator=(const RangeRun&) = delete;
    void start();
    void finish();

private:
    struct Shared {
        std::function<void(size_t, size_t)> part;
        size_t n = 0, per = 1, count = 0;
        std::atomic<size_t> next{0};
        std::mutex m;
        std::condition_variable cv;
        size_t done = 0;
        void work();
    };
    std::shared_ptr<Shared> m_run;
    int m_helpers = 0;
    bool m_started = false, m_finished = false;
};

// The same, started and finished at once.
void forRanges(size_t n, size_t minPer, const std::function<void(size_t, size_t)>& part);

// Writes zeros over [p, p + bytes) on the pool's threads: fresh memory's pages are first touched by every
// core at once rather than one after another by the thread that fills it.
void zeroInParallel(void* p, size_t bytes);

}  // namespace coffrel::library
