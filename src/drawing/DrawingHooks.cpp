/*
 * Holds the one shared hook set, created on first use.
 */
#include "drawing/DrawingHooks.h"

namespace coffrel {
DrawingHooks& drawingHooks()
{
    static DrawingHooks hooks;
    return hooks;
}
}  // namespace coffrel
