#pragma once
// The library tree's menu "tvw1menu" (every library command, the opened-library history and the system
// tools) and the search menu "libSearchMenu".
#include <QString>
#include <QStringList>

#include "ui/CanvasMenus.h"

class cPopupMenu6;

namespace Modmenus {

inline constexpr const char* treeMenuName = "tvw1menu";
inline constexpr const char* searchMenuName = "libSearchMenu";
// The submenu the opened-library history is filled into.
inline constexpr const char* historySubmenuKey = "选择保密库打开";

// Builds the set (the working menu is emptied first) and stores it: the set name, empty when the component
// failed. The hidden tools show when authorVisible; "使用工具条" carries the toolbar setting's check mark.
QString buildLibraryTreeMenu(cPopupMenu6* menu, const QString& setName, const QStringList& history,
                             bool authorVisible = false, bool toolbarShown = true);
QString buildLibSearchMenu(cPopupMenu6* menu, const QString& setName);

// The tree menu's rows (the history items not included) and the nine search kinds, in menu order.
MenuRows libraryTreeMenuRows();
QStringList librarySearchKinds();

}  // namespace Modmenus
