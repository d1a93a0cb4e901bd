#include "library/BulkMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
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

void* roomAllocate(size_t bytes)
{
    if (bytes < kMapFrom)
        return ::operator new(bytes);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
    ::madvise(p, bytes, MADV_NOHUGEPAGE);  // also where the kernel gives huge pages unasked
#endif
    return p;
}

void roomFree(void* p, size_t bytes)
{
    if (!p)
        return;
    if (bytes < kMapFrom) {
        ::operator delete(p);
        return;
    }
    ::munmap(p, bytes);
}

}  // namespace coffrel::library
