#include "library/BulkMemory.h"

#include <sys/mman.h>

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace coffrel::library {

namespace {
constexpr size_t kHuge = size_t(2) << 20;  // the x86-64 huge page
constexpr size_t kMapFrom = 2 * kHuge;

size_t mappedSize(size_t bytes)
{
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}
}  // namespace

void* bulkAllocate(size_t bytes)
{
    if (bytes < kMapFrom)
        return ::operator new(bytes);
    const size_t size = mappedSize(bytes);
    // One huge page more than asked, so an aligned start lies inside; the ends beyond it are given back.
    void* got = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED)
        throw std::bad_alloc();
    const auto base = reinterpret_cast<uintptr_t>(got);
    const uintptr_t start = (base + kHuge - 1) & ~uintptr_t(kHuge - 1);
    if (start > base)
        ::munmap(got, start - base);
    if (const uintptr_t tail = base + size + kHuge - (start + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(start + size), tail);
    auto* p = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages the block works the same
#endif
    return p;
}

void bulkFree(void* p, size_t bytes)
{
    if (!p)
        return;
    if (bytes < kMapFrom) {
        ::operator delete(p);
        return;
    }
    ::munmap(p, mappedSize(bytes));
}

void RangeRun::Shared::work()
{
    size_t finished = 0;
    for (size_t k; (k = next.fetch_add(1)) < count; ++finished)
        part(k * per, std::min(n, (k + 1) * per));
    if (finished) {
        std::lock_guard<std::mutex> l(m);
        done += finished;
        if (done == count)
            cv.notify_all();
    }
}

RangeRun::RangeRun(size_t n, size_t minPer, std::function<void(size_t, size_t)> part)
    : m_run(std::make_shared<Shared>())
{
    const int threads =
        std::max(1, std::min(QThread::idealThreadCount(), QThreadPool::globalInstance()->maxThreadCount() + 1));
    minPer = std::max<size_t>(1, minPer);
    m_run->part = std::move(part);
    m_run->n = n;
    if (n == 0) {
        m_run->count = 0;
    } else if (threads <= 1 || n < 2 * minPer) {
        m_run->per = n;
        m_run->count = 1;
    } else {
        // A few ranges a thread even out ranges of unequal cost.
        const size_t wanted = std::min(size_t(threads) * 4, n / minPer);
        m_run->per = (n + wanted - 1) / wanted;
        m_run->count = (n + m_run->per - 1) / m_run->per;
        m_helpers = int(std::min<size_t>(size_t(threads), m_run->count));
    }
}

void RangeRun::start()
{
    if (m_started)
        return;
    m_started = true;
    for (int i = 0; i < m_helpers; ++i)
        QThreadPool::globalInstance()->start([run = m_run] { run->work(); });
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
}

void forRanges(size_t n, size_t minPer, const std::function<void(size_t, size_t)>& part)
{
    RangeRun run(n, minPer, part);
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

}  // namespace coffrel::library
