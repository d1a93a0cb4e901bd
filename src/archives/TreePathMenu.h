#pragma once
// The tree menu "treepath_tvwmenu" of the folder and archive reading windows: the commands on the selected
// folder or file, the picture batch tools, the history of main folders (or archives) and, for a window opened
// as the library's manager, the two imports into the open library.
#include <QString>
#include <QStringList>

class cPopupMenu6;

namespace Modmenus {

inline constexpr const char* treePathMenuSet = "treepath_tvwmenu";
// The set name the windows show, refill and dispatch this menu under.
extern QString treePathMenuName;

// Builds the set into the menu (its working menu emptied first) and stores it; the set name, empty when the
// component failed (the set is then not stored).
QString buildTreePathMenu(cPopupMenu6* menu, const QStringList& history, bool withImport);

}  // namespace Modmenus
