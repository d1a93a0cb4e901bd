#pragma once
// The 3D window's right-click menu "main_openGLmenu": the movies, the picture with its colour operations, the
// window background with its filter, the frame, the decorations, the text boxes, the window management and the
// picture save commands, each item with the key its dispatcher
// compares exactly.
#include <QString>

#include "ui/CanvasMenus.h"

class cPopupMenu6;

namespace coffrel::gl3d {

inline constexpr const char* openGLMenuName = "main_openGLmenu";

// Empties the component, builds the menu and stores it; the menu's name, empty when the component failed.
QString buildOpenGLMenu(cPopupMenu6* menu);
// The window's own rows (the shared background submenu not included).
Modmenus::MenuRows openGLMenuRows();

}  // namespace coffrel::gl3d
