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

void prepareProgramHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && COFFREL_OWN_HEAP
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    constexpr int kGrowth = 32 << 20;
    // The picture memory's thresholds (drawing/PictureMemory.cpp), from the start: set later, the blocks the
    // start-up freed meanwhile would have gone back to the system a page at a time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, kGrowth);
    // One block the heap's free top cannot hold makes it grow by the block and the growth.
    const auto before = std::uintptr_t(sbrk(0));
    void* volatile block = std::malloc(std::size_t(1) << 20);
    std::free(block);
    const auto after = std::uintptr_t(sbrk(0));
    const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
    if (before != std::uintptr_t(-1) && after != std::uintptr_t(-1) && after > from + kLargePage)
        ::madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);  // a hint: refused, nothing changes
#endif
}

}  // namespace coffrel
