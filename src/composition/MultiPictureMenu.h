#pragma once
// The multi-picture window's right-click menu "main_picMultimenu": thumbnails, drag modes, the picture items
// with their colour operations and drawing order, the shared background (with the window's filter), frame,
// decoration and text submenus, the window management with the layout file, and the picture save commands.
// Each item carries the key its dispatcher compares exactly ("远景方式拖动" is "透视方式拖动").
#include <QString>
#include <vector>

#include "ui/CanvasMenus.h"

class cPopupMenu6;

namespace coffrel::composition {

inline constexpr const char* multiPictureMenuName = "main_picMultimenu";

// Empties the component, builds the menu and stores it; the menu's name, empty when the component failed.
QString buildMultiPictureMenu(cPopupMenu6* menu);
// The rows of the canvas window's own commands, which CanvasWindow::frameCommand answers: "窗面管理" with the
// layout files, refresh, the popup tips and zoom, then the save submenu and "退出". With pictureBoxes also the
// multi-picture window's rows for its picture boxes, inside "窗面管理", as its menu has them.
std::vector<Modmenus::MenuRow> canvasWindowMenuRows(bool pictureBoxes);

}  // namespace coffrel::composition
