#pragma once
// The submenus every picture window offers for its canvas: the layers (decorations, text boxes, window
// background, picture frame), the colour operations and the animated scenes. Each builder appends to the
// working menu of a popup-menu object; the calling catalogue builder empties the menu before and stores the
// set after. The keys are the command vocabulary of the picture windows: the picture menu-command processor
// knows the layer keys, modCairo's tables the colour-operation and scene keys.
#include <QString>
#include <span>

class cPopupMenu6;

namespace Modmenus {

// One item of a menu table. Level 1 rows go under the parent given to addMenuRows; any other row's parent is
// the nearest row above it whose level is one less. Captions and keys are UTF-8; an empty key marks
// separators and rows the dispatchers never see.
struct MenuRow {
    int level;
    const char* caption;
    const char* key;
    int flags = 0;
    qint32 data = 0;
};
enum MenuRowFlag {
    RowHighlight = 1,  // text in menuHighlightColor
    RowChecked = 2,    // added with its check mark set
};
using MenuRows = std::span<const MenuRow>;

// Adds the rows in order, every item enabled with an empty help text and no icon. The index of the first
// row when every row was added; 0 when the component failed (the rows added so far stay).
int addMenuRows(cPopupMenu6* menu, int parent, MenuRows rows);

// The tables the builders add (for dispatchers that tell keys apart by the submenu that offers them).
MenuRows decorationMenuRows();
MenuRows textBoxMenuRows();
MenuRows backgroundMenuRows();
MenuRows frameMenuRows();
MenuRows colorOpMenuRows();
MenuRows classicColorMenu1Rows();
MenuRows classicColorMenu2Rows();
MenuRows otherColorMenuRows();
MenuRows sceneMenuRows();

// The layer submenus, at the top level; each answers the index of its top item ("装饰图片", "图片文字",
// "背景", "相框"), 0 after a failure.
int addDecorationMenu(cPopupMenu6* menu);
int addTextBoxMenu(cPopupMenu6* menu);
int addBackgroundMenu(cPopupMenu6* menu);
int addFrameMenu(cPopupMenu6* menu);

// The picture commands every picture submenu offers ("图片透明度" ... "填块指定颜色透明") under `parent`, its
// head row; the index of the first, 0 after a failure.
int addPictureCommandMenu(cPopupMenu6* menu, int parent);

// The colour-operation submenus under `parent`: "图片颜色操作" under the catalogue's picture submenu, the
// other three under "图片颜色操作". Each answers the index of its top item, 0 after a failure.
int addColorOpMenu(cPopupMenu6* menu, int parent);
int addClassicColorMenu1(cPopupMenu6* menu, int parent);
int addClassicColorMenu2(cPopupMenu6* menu, int parent);
int addOtherColorMenu(cPopupMenu6* menu, int parent);
// "图片颜色操作" with the three further submenus inside it, in the order every catalogue adds them; the
// index of "图片颜色操作", 0 when it could not be added.
int addColorOpMenus(cPopupMenu6* menu, int parent);

// The scene submenu "动态场景类型" at the top level; the index of its top item, 0 after a failure.
int addSceneMenu(cPopupMenu6* menu);

// The page-text submenu "文本属性" (font, colour and the two gaps of a paged text) at the top level; false
// when the component failed.
bool addTextAttributeMenu(cPopupMenu6* menu);

// The canvas commands the text-picture and book windows share, appended to the working menu: zoom, the picture
// submenu "文本图片" (key "图片显示") with the picture commands and the colour operations, drag modes, the layer
// and scene submenus, window control, the filter dialog, layout files and saving. The working menu is stored
// under `setName`, which is returned; empty when the component failed (the items added so far stay, the set is
// not stored). A failing layer, scene or colour submenu leaves that submenu short and the group goes on.
QString addCommonCanvasMenu(cPopupMenu6* menu, const QString& setName);

// The text-picture window's menu: the working menu emptied, the page-text submenu, then the common canvas
// group stored under `setName`; the set name, empty after a failure.
QString buildTextPictureMenu(cPopupMenu6* menu, const QString& setName);

// The keys of the window's own commands among the text-box submenu's keys.
bool isWindowTextBoxKey(const QString& key);

}  // namespace Modmenus
