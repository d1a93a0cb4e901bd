/*
 * Keeps one shared set of hooks, built on the first call and returned by reference.
 */
#include "ui/UiHooks.h"

namespace coffrel {
UiHooks& uiHooks()
{
    static UiHooks hooks;
    return hooks;
}
}  // namespace coffrel
