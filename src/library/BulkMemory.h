#pragma once
// Bulk work of the whole-library searches. Memory for the large in-memory tables (the pinyin search's rows,
// titles and initials): blocks of a few megabytes are mapped on their own and offered to the kernel for huge
// pages; smaller ones come from the ordinary heap.
#include <cstddef>
#include <vector>

#include "common/PoolRanges.h"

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

// The ranges of a large job on the program's thread pool (`common/PoolRanges.h`, the one runner): RangeRun,
// forRanges and zeroInParallel, callable here as before.
using coffrel::forRanges;
using coffrel::forRangesOf;
using coffrel::RangeRun;
using coffrel::zeroInParallel;

}  // namespace coffrel::library
