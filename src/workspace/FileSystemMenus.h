#pragma once
// The file-system pane's menus: "tvw2menu" over the folder tree and "filelistmenu" over the file list.
#include <QString>

#include "ui/CanvasMenus.h"

class cPopupMenu6;

namespace Modmenus {

inline constexpr const char* folderTreeMenuName = "tvw2menu";
inline constexpr const char* fileListMenuName = "filelistmenu";
// The file list's archive import, offered only while one zip or rar file is selected.
inline constexpr const char* importArchiveKey = "导入本压缩文件到当前书类";

// Build the set (the working menu is emptied first) and store it: the set name, empty when the component
// failed.
QString buildFolderTreeMenu(cPopupMenu6* menu, const QString& setName);
QString buildFileListMenu(cPopupMenu6* menu, const QString& setName);

MenuRows folderTreeMenuRows();
MenuRows fileListMenuRows();

}  // namespace Modmenus
