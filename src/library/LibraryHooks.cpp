/*
 * Keeps the one hooks object the whole process shares, made on first call.
 */
#include "library/LibraryHooks.h"

namespace coffrel {

LibraryHooks& libraryHooks()
{
    static LibraryHooks hooks;
    return hooks;
}

}  // namespace coffrel
