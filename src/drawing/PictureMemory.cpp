/*
 * Applies the process-wide heap setting for large blocks exactly once, even when several threads
 * call.
 */
#include "drawing/PictureMemory.h"

#include <mutex>

#include "common/ProgramHeap.h"

namespace coffrel {
void keepPictureMemory()
{
    static std::once_flag once;
    std::call_once(once, [] { keepLargeBlocksInHeap(); });
}
}  // namespace coffrel
