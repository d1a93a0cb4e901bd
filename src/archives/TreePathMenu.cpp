/*
 * Fills the popup menu from constant row tables, with the history entries added between the
 * commands and the optional imports, and stores the result as a named set. The steps run in
 * display order and each one must succeed before the next, so storing comes last and a partly
 * built menu is never stored.
 */
#include "archives/TreePathMenu.h"

#include "ui/CanvasMenus.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"

namespace Modmenus {

QString treePathMenuName = QString::fromUtf8(treePathMenuSet);

namespace {
constexpr MenuRow commandRows[] = {
    {1, "删除选定目录或文件\tCtrl+X", "delete"},
    {1, "更改选定目录或文件名\tCtrl+N", "rename"},
    {1, "列表所选目录所有文件名\tCtrl+L", "list"},
    {1, "查看选定目录总计\tCtrl+T", "total"},
    {1, "更改所有文件后缀\tCtrl+S", "changegs"},
    {1, "批量分解文件\tCtrl+F", "divfile"},
    {1, "图片批量处理工具", "图片批量处理工具"},
    {2, "压缩png文件", "resetPNGfile"},
    {2, "压缩jpg文件", "resetJPGfile"},
    {2, "jpg转换到png", "jpg转换到png"},
    {2, "png转换到jpng", "png转换到jpng"},
    {2, "jpg转换到jpng", "jpg转换到jpng"},
    {2, "png转换到jps", "png转换到jps"},
    {2, "jps转换到png", "jps转换到png"},
    {2, "-", ""},
    {2, "剪除图片下端水印条", "剪除图片下端水印条"},
    {2, "剪除图片上端水印条", "剪除图片上端水印条"},
};
constexpr MenuRow importRows[] = {
    {1, "-", ""},
    {1, "导入选定内容到库选定目录\tCtrl+A", "import1", 0, 8},
    {1, "导入选定内容到库主目录\tCtrl+Z", "importzlx", 0, 9},
};
// This key spells out the set name as a literal, so changing treePathMenuSet does not change it.
constexpr MenuRow quitRow[] = {{1, "退出", "退出treepath_tvwmenu"}};
}  // namespace

QString buildTreePathMenu(cPopupMenu6* menu, const QStringList& history, bool withImport)
{
    // The name is a writable global, so each build resets it before storing under it, even when
    // menu is null.
    treePathMenuName = QString::fromUtf8(treePathMenuSet);
    if (!menu)
        return {};
    menu->clearMenu();
    if (!addMenuRows(menu, 0, commandRows))
        return {};
    const int historyItem = menu->addItem(QStringLiteral("历史浏览主目录"), QString(), 0, 0, -1, false, true,
                                          QStringLiteral("history"));
    // The history entries hang under the item just added, so its id must be positive before it is
    // passed on.
    if (historyItem <= 0 || !addHistoryItems(menu, historyItem, history, true, false))
        return {};
    if (withImport && !addMenuRows(menu, 0, importRows))
        return {};
    if (!addMenuRows(menu, 0, quitRow) || !menu->storeMenuSet(treePathMenuName))
        return {};
    return treePathMenuName;
}

}  // namespace Modmenus
