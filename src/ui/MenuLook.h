#pragma once
// The program's menu look and the four operations that change a menu set after it was built. All four
// follow one protocol: make the named set the working menu when it is not, change it, store it again.
#include <QString>
#include <QStringList>

#include "ui/FontRecord.h"

class cPopupMenu6;
struct PopupMenuLook;

namespace Modmenus {

// The menu font setting "菜单字体" (its colour is the menu text colour), read through UiHooks::menuFont; without
// it the menu keeps "微软雅黑" 11.
FontRecord menuFontSetting();

// The colour the catalogue builders give to items that open other windows or start shows (24-bit, red in
// the low byte). Set by setPopupMenuStyle on every run.
extern qint32 menuHighlightColor;

// Gives the menu the program's look from the menu font, the menu colour setting and view-settings record 9
// ("菜单"): its skin picture when the record uses one. False when no menu is given.
bool setPopupMenuStyle(cPopupMenu6* menu);

// Refills the submenu with the key in the set from the history list. True unless the component failed;
// a key no item has adds and stores nothing.
bool fillHistoryMenu(cPopupMenu6* menu, const QString& setName, const QString& submenuKey, const QStringList& history,
                     bool columnBreaks, bool titlesOnly);
// Replaces the items of the submenu with one item per history entry: keys "hispath_01"…, item data the
// position, a new column before the 16th, 31st, … entry with column breaks, the file title with titlesOnly.
bool addHistoryItems(cPopupMenu6* menu, int submenuIndex, const QStringList& history, bool columnBreaks,
                     bool titlesOnly);
// The key of the history item at a position from 1: "hispath_" and at least two digits.
QString historyKey(int position);

void setMenuItemChecked(cPopupMenu6* menu, const QString& setName, const QString& key, bool checked);
void setMenuItemEnabled(cPopupMenu6* menu, const QString& setName, const QString& key, bool enabled);
// True when the set holds the key and the item was changed.
bool setMenuItemVisible(cPopupMenu6* menu, const QString& setName, const QString& key, bool visible);

// The style sheet that draws a menu with the look's font and colours. The menu's text colour, the items' own
// text colours and the back picture are the presenter's to add.
QString menuStyleSheet(const PopupMenuLook& look);

}  // namespace Modmenus
