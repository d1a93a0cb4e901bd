/*
 * Holds the fixed rows of the picture window's menu as tables and assembles the menu from them and
 * from shared submenu builders. buildMultiPictureMenu clears the menu, adds the head rows, hangs
 * further rows under the picture and background entries, appends the window rows and stores the
 * result under a name. canvasWindowMenuRows hands out the window rows alone, with or without the
 * picture-box commands.
 */
#include "composition/MultiPictureMenu.h"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "ui/cPopupMenu6.h"

namespace coffrel::composition {

namespace {
using Modmenus::MenuRow;

constexpr MenuRow headRows[] = {
    {1, "浏览缩略图", "浏览缩略图", Modmenus::RowHighlight},
    {1, "图片拖动方式", "图片拖动方式"},
    {2, "平行方式拖动", "平行方式拖动"},
    {2, "远景方式拖动", "透视方式拖动"},
    {2, "无拖动", "无拖动"},
    {1, "图片", "图片显示"},
};

constexpr MenuRow pictureRows[] = {
    {1, "添加图片", "添加图片"},
};

constexpr MenuRow orderRows[] = {
    {1, "-", ""},
    {1, "所选图片至顶层", "所选图片至顶层"},
    {1, "所选图片至底层", "所选图片至底层"},
};

constexpr MenuRow filterRow[] = {
    {1, "设置背景滤色参数", "设置图片过滤参数"},
};

constexpr MenuRow windowRows[] = {
    {1, "窗面管理", "窗面管理"},
    {2, "载入布局配置", "载入布局配置"},
    {2, "保存布局配置", "保存布局配置"},
    {2, "-", ""},
    {2, "增加一个图片框", "增加一个图片框"},
    {2, "减少一个图片框", "减少一个图片框"},
    {2, "随机组合", "随机组合"},
    {2, "顺序组合", "顺序组合"},
    {2, "刷新窗口", "刷新窗口"},
    {2, "显示隐藏弹出信息", "显示弹出信息"},
    {2, "-", ""},
    {2, "放大(+)", "放大"},
    {2, "缩小(-)", "缩小"},
    {1, "图片保存", "图片保存xxx"},
    {2, "图片另存为 ...", "保存当前图片"},
    {2, "图片保存为jpg文件", "jpg文件"},
    {2, "图片保存为png文件", "png文件"},
    {2, "svg文件", "svg文件"},
    {1, "退出", "退出系统"},
};
// The picture-box rows among windowRows: the window's own, after the layout files.
constexpr std::ptrdiff_t pictureBoxRowsAt = 4, pictureBoxRowCount = 4;
// The block is cut out by index, so inserting or moving rows ahead of it would remove the wrong
// commands. This stops the build if the first or last row of the block (indexes 4 and 7) is no
// longer the expected one.
static_assert(std::string_view(windowRows[pictureBoxRowsAt].key) == "增加一个图片框" &&
              std::string_view(windowRows[pictureBoxRowsAt + pictureBoxRowCount - 1].key) == "顺序组合");
}  // namespace

// Works on a copy, so the table stays whole: 19 rows, or 15 without the picture boxes.
std::vector<Modmenus::MenuRow> canvasWindowMenuRows(bool pictureBoxes)
{
    std::vector<MenuRow> rows(std::begin(windowRows), std::end(windowRows));
    if (!pictureBoxes)
        rows.erase(rows.begin() + pictureBoxRowsAt, rows.begin() + pictureBoxRowsAt + pictureBoxRowCount);
    return rows;
}

// Returns the name the menu was stored under, or an empty string when a required step fails. The
// menu is cleared first, so a failure can leave it partly filled.
QString buildMultiPictureMenu(cPopupMenu6* menu)
{
    if (!menu)
        return QString();
    menu->clearMenu();
    if (!Modmenus::addMenuRows(menu, 0, headRows))
        return QString();
    // Looks the entry up by its key, not its caption "图片", so the head rows must already be in.
    // Index 0 counts as failure, as 0 is the parent used for adding at the top.
    const int picture = menu->indexOfKey(QStringLiteral("图片显示"));
    if (picture <= 0 || !Modmenus::addMenuRows(menu, picture, pictureRows) ||
        !Modmenus::addPictureCommandMenu(menu, picture))
        return QString();
    Modmenus::addColorOpMenus(menu, picture);
    Modmenus::addMenuRows(menu, picture, orderRows);
    // The filter row needs the background entry as its parent and is skipped when that index is 0.
    if (const int back = Modmenus::addBackgroundMenu(menu))
        Modmenus::addMenuRows(menu, back, filterRow);
    Modmenus::addFrameMenu(menu);
    Modmenus::addDecorationMenu(menu);
    Modmenus::addTextBoxMenu(menu);
    if (!Modmenus::addMenuRows(menu, 0, windowRows))
        return QString();
    const QString name = QString::fromUtf8(multiPictureMenuName);
    // Storing comes last, so a build that failed earlier is never stored.
    if (!menu->storeMenuSet(name))
        return QString();
    return name;
}

}  // namespace coffrel::composition
