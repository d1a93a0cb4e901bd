#pragma once
// The picture browsers' menu "fullpicture_menu": reading modes with the user's reading models, slide shows,
// zoom, the picture, colour-operation, drag, layer and scene submenus, the motion and Ken Burns shows, window
// control, the thumbnails, the filter dialog, layout files, the wallpaper and saving.
#include <QString>

#include "ui/CanvasMenus.h"

class cPopupMenu6;

namespace Modmenus {

inline constexpr const char* fullPictureMenuName = "fullpicture_menu";

// Empties the working menu, adds the browser menu (one "经典模式" item per sub-folder of the program folder's
// "usermodels", keys "txtreadClassicalMode_001" on, a new column every 15) and stores it; the set name, empty
// when the component failed.
QString buildFullPictureMenu(cPopupMenu6* menu);

}  // namespace Modmenus
