#pragma once
// Bulk work of the whole-library searches. Memory for large in-memory tables: blocks of a few megabytes are
// mapped on their own and offered to the kernel for huge pages; smaller ones come from the ordinary heap.
// Room (roomAllocate) is mapped on ordinary pages only, never huge ones: a page of it costs memory only once it is
// touched, so room made for the most a job may write and filled in part costs what was written. On huge pages
// the kernel zeroes two megabytes at the first touch of each: the pinyin search's title room of 64 MB at a
// million ids, some 40 per cent of it filled, was zeroed in whole, 490 ms of the first search's threads' time
// (a fifth of it) on this machine, where a huge page's first touch costs some 5 ms a megabyte and an ordinary
// page's 0.6 (load 19).
#include <cstddef>
#include <vector>

#include "common/PoolRanges.h"

namespace coffrel::library {

void* bulkAllocate(size_t bytes);
void bulkFree(void* p, size_t bytes);
void* roomAllocate(size_t bytes);
void roomFree(void* p, size_t bytes);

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

// The ranges of a large job on the program's thread pool (`common/PoolRanges.h`, the one runner): RangeRun,
// forRanges and zeroInParallel, callable here as before.
using coffrel::forRanges;
using coffrel::forRangesOf;
using coffrel::RangeRun;
using coffrel::zeroInParallel;

}  // namespace coffrel::library
