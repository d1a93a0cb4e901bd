#pragma once
// The shift state the key and mouse events hand on: 1 Shift, 2 Ctrl, 4 Alt, added together.
#include <Qt>

namespace coffrel {

inline int shiftState(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace coffrel
