#include "drawing/PictureMemory.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace coffrel {
void keepPictureMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef __GLIBC__
        // Blocks up to 32 MB (a 2800 x 2800 surface; the largest the allocator takes from its heap) come from the
        // heap, and the heap is given back only when more than 256 MB of it lies free at its top.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    });
}
}  // namespace coffrel
