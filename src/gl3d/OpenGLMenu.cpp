#include "gl3d/OpenGLMenu.h"

#include "composition/MultiPictureMenu.h"
#include "ui/cPopupMenu6.h"

namespace coffrel::gl3d {

namespace {
// The movies and the picture placement.
constexpr Modmenus::MenuRow actionRows[] = {
    {1, "浏览缩略图", "浏览缩略图", Modmenus::RowHighlight},
    {1, "图片动作", "图片动作"},
    {2, "停止滚动(Esc)", "停止XY轴滚动"},
    {2, "图片复位(c)", "图片复位"},
    {2, "-", ""},
    {2, "顺序翻页(j)", "图片翻页s"},
    {2, "随机翻页", "图片翻页r"},
    {2, "滚动", ""},
    {3, "沿XY轴滚动(s)", "沿XY轴滚动"},
    {3, "沿X轴滚动(d)", "沿X轴滚动"},
    {3, "沿Y轴滚动(f)", "沿Y轴滚动"},
    {2, "多图连滚", ""},
    {3, "多图连滚1", "多图连滚01"},
    {3, "多图连滚2", "多图连滚02"},
    {3, "多图连滚3", "多图连滚03"},
    {3, "多图连滚4", "多图连滚04"},
    {3, "多图连滚5", "多图连滚05"},
    {3, "多图连滚6", "多图连滚06"},
    {3, "随机选取", "多图连滚00"},
    {2, "移动滚动", ""},
    {3, "沿z轴滚动", "沿z轴移动"},
    {3, "沿xy轴滚动1", "沿xy轴移动01"},
    {3, "沿xy轴滚动2", "沿xy轴移动02"},
    {3, "沿xy轴滚动3", "沿xy轴移动03"},
    {3, "沿xy轴滚动4", "沿xy轴移动04"},
    {3, "沿xy轴滚动5", "沿xy轴移动05"},
    {3, "沿xy轴滚动6", "沿xy轴移动06"},
    {3, "随机选取", "沿xy轴移动00"},
    {2, "波动", ""},
    {3, "波动1", "图片波动01"},
    {3, "波动2", "图片波动02"},
    {3, "波动3", "图片波动03"},
    {3, "波动4", "图片波动04"},
    {3, "波动5", "图片波动05"},
    {3, "波动6", "图片波动06"},
    {3, "波动7", "图片波动07"},
    {3, "波动8", "图片波动08"},
    {3, "波动9", "图片波动09"},
    {3, "波动10", "图片波动10"},
    {3, "波动11", "图片波动11"},
    {3, "波动12", "图片波动12"},
    {3, "波动13", "图片波动13"},
    {3, "波动14", "图片波动14"},
    {3, "波动15", "图片波动15"},
    {3, "波动16", "图片波动16"},
    {3, "随机选取(r)", "图片波动00"},
    {2, "形态滚动", ""},
    {3, "球体滚动(g)", "图片球体滚动"},
    {3, "长方体滚动(l)", "长方体滚动"},
    {3, "三角体滚动(k)", "三角体滚动"},
    {3, "圆锥体滚动", "图片圆锥体滚动"},
    {3, "圆柱体滚动", "图片圆柱体滚动"},
    {3, "圆盘体滚动", "图片圆盘体滚动"},
    {3, "圆锥圆盘合体滚动", "圆锥圆盘合体滚动"},
    {2, "贝齐曲面波动(h)", "图片贝齐曲面波动"},
    {2, "顺序铺排(o)", "顺序铺排"},
    {2, "随机铺排", "随机铺排"},
};

// The picture commands of the shared picture family (the colour operations are added under it).
constexpr Modmenus::MenuRow pictureRows[] = {
    {1, "图片", "图片显示"},
};

constexpr Modmenus::MenuRow filterRow[] = {
    {1, "设置背景滤色参数", "设置图片过滤参数"},
};
}  // namespace

Modmenus::MenuRows openGLMenuRows()
{
    return actionRows;
}

QString buildOpenGLMenu(cPopupMenu6* menu)
{
    if (!menu)
        return QString();
    menu->clearMenu();
    if (!Modmenus::addMenuRows(menu, 0, actionRows))
        return QString();
    // The picture submenu with the colour operations, the shared window-background submenu with the filter of the
    // window's background record, the frame, the decoration and the text-box submenus.
    if (const int picture = Modmenus::addMenuRows(menu, 0, pictureRows)) {
        Modmenus::addPictureCommandMenu(menu, picture);
        Modmenus::addColorOpMenus(menu, picture);
    }
    const int back = Modmenus::addBackgroundMenu(menu);
    if (back)
        Modmenus::addMenuRows(menu, back, filterRow);
    Modmenus::addFrameMenu(menu);
    Modmenus::addDecorationMenu(menu);
    Modmenus::addTextBoxMenu(menu);
    // The canvas window's own commands, as the multi-picture window offers them.
    Modmenus::addMenuRows(menu, 0, coffrel::composition::canvasWindowMenuRows(false));
    const QString name = QString::fromUtf8(openGLMenuName);
    if (!menu->storeMenuSet(name))
        return QString();
    return name;
}

}  // namespace coffrel::gl3d
