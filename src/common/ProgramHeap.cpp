#include "common/ProgramHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COFFREL_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define COFFREL_OWN_HEAP 0
#endif
#endif
#ifndef COFFREL_OWN_HEAP
#define COFFREL_OWN_HEAP 1
#endif

namespace coffrel {

void keepLargeBlocksInHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

void returnFreedHeapPages()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) && COFFREL_OWN_HEAP
    // The pad is the free top's own size, so that only the free blocks below it are touched.
    malloc_trim(mallinfo2().keepcost);
#endif
}

void prepareProgramHeap()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) && defined(MADV_HUGEPAGE) && COFFREL_OWN_HEAP
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    constexpr int kGrowth = 32 << 20;
    // The picture memory's thresholds, from the start: set later, the blocks the start-up freed meanwhile would
    // have gone back to the system a page at a time.
    keepLargeBlocksInHeap();
    mallopt(M_TOP_PAD, kGrowth);
    // A block the heap's free top cannot hold makes it grow by the block and the growth. The allocator writes the
    // end of the block, which gives the 2 MB around it small pages for good: a long block puts them where the
    // heap's use reaches last.
    const auto before = std::uintptr_t(sbrk(0));
    const std::size_t freeTop = mallinfo2().keepcost;  // the heap's free top, which ends at the break
    void* volatile block = std::malloc(std::size_t(kGrowth) - 2 * kLargePage);
    const auto after = std::uintptr_t(sbrk(0));
    const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
    const bool grown = block && before != std::uintptr_t(-1) && after != std::uintptr_t(-1) && after > from + kLargePage;
    // A hint: refused, nothing changes.
    const bool large = grown && ::madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE) == 0;
    std::free(block);
    // The heap's top below the first large page (at most 2 MB, in small pages) is taken by a block nobody uses, so
    // that what the start-up allocates next begins in large pages; the block is never written, so it costs no
    // memory. Left as it is when the free top is not where it was.
    const std::uintptr_t topStart = before - freeTop;
    if (large && freeTop > 0 && topStart % 16 == 0 && from - topStart >= 4096 && from - topStart <= 2 * kLargePage) {
        static void* unused = nullptr;
        unused = std::malloc(from - topStart - sizeof(std::size_t));
        if (unused != reinterpret_cast<void*>(topStart + 2 * sizeof(std::size_t))) {
            std::free(unused);
            unused = nullptr;
        }
    }
#endif
}

}  // namespace coffrel
