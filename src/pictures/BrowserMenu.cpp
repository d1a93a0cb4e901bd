/*
 * Assembles the picture browsers' popup menu from fixed row tables and shared submenu builders,
 * then stores it under one name. buildFullPictureMenu() clears the menu and adds the parts from
 * top to bottom, so the order of its calls is the order on screen. Some later parts hang under
 * rows that an earlier table created and are found by key, so the head rows must come first.
 */
#include "pictures/BrowserMenu.h"

#include <QDir>

#include "common/AppGlobals.h"
#include "pictures/BrowserRules.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"

namespace Modmenus {

namespace {

// Up to the picture submenu's colour operations.
const MenuRow headRows[] = {
    {1, "阅读模式", ""},
    {2, "普通模式", "textread普通模式"},
    {2, "经典模式", "textread经典模式"},
    {1, "幻灯演示目录", "幻灯演示目录"},
    {1, "停止幻灯演示(esc)", "停止幻灯演示"},
    {1, "缩放", "缩放"},
    {2, "放大(+)", "放大"},
    {2, "缩小(-)", "缩小"},
    {1, "图片", "图片显示"},
    {2, "图片适合窗口", "图片适合窗口", RowChecked},
};
// Caption and key are separate: the second row shows 远景 but its key says 透视, so code that looks
// for a key must not use the caption.
const MenuRow dragRows[] = {
    {1, "图片拖动方式", "图片拖动方式"},
    {2, "平行方式拖动", "平行方式拖动"},
    {2, "远景方式拖动", "透视方式拖动"},
    {2, "无拖动", "无拖动"},
};
// Bracketed digits in the captions must agree with motionModeOfDigit(), and the keys with
// motionModeOfMenuKey(): "(2)" and "横向中心缩放演示" both give mode 7. The "动画演示main" keys are read by
// kenBurnsModeOfMenuKey().
const MenuRow showRows[] = {
    {1, "演示方式", "演示方式"},
    {2, "幻灯演示(顺序s)", "幻灯演示顺序"},
    {2, "幻灯演示(随机d)", "幻灯演示随机"},
    {2, "双向缩放演示(1)", "双向缩放演示"},
    {2, "横向中心缩放演示(2)", "横向中心缩放演示"},
    {2, "竖向中心缩放演示(3)", "竖向中心缩放演示"},
    {2, "横向摆动演示(4)", "横向摆动演示"},
    {2, "竖向摆动演示(5)", "竖向摆动演示"},
    {2, "对角摆动演示(6)", "对角摆动演示"},
    {2, "圆形滚动演示(7)", "圆形滚动演示"},
    {2, "透明演示(9)", "透明演示", RowHighlight},
    {2, "双向移动演示(0)", "双向移动演示"},
    {1, "动画播放演示", "循环播放main", RowHighlight},
    {2, "双图交叉", "动画演示main1"},
    {2, "双图互隐", "动画演示main2"},
    {2, "三图互隐", "动画演示main3"},
    {2, "单图隐出", "动画演示main4"},
    {2, "单图双拼", "动画演示main5"},
    {2, "水平连续移动", "动画演示main6"},
    {2, "垂直连续移动", "动画演示main7"},
};
const MenuRow tailRows[] = {
    {1, "窗口控制", "窗口控制"},
    {2, "本窗口总在最前面", "本窗口总在最前面"},
    {2, "全屏幕显示(f)", "全屏幕显示"},
    {2, "全窗口显示(a)", "全窗口显示"},
    {2, "窗口自动大小显示(x)", "窗口自动大小显示"},
    {2, "改变窗口样式(u)", "改变窗口样式"},
    {1, "缩略图(p)", "缩略图", RowHighlight},
    {1, "设置图片过滤参数", "设置图片过滤参数", RowHighlight},
    {1, "窗面管理", "窗面管理"},
    {2, "载入布局配置", "载入布局配置"},
    {2, "保存布局配置", "保存布局配置"},
    {2, "-", ""},
    {2, "显示隐藏弹出信息", "显示弹出信息"},
    {2, "浏览图片文件(v)", "浏览图片文件"},
    {2, "设为桌面墙纸", "设为桌面墙纸"},
    {2, "图片保存为jpg文件", "jpg文件"},
    {2, "图片保存为png文件", "png文件"},
    {2, "svg文件", "svg文件"},
    {1, "退出", "退出"},
};

// Adds one item per model folder under "经典模式". The key holds the folder's place in the name order,
// not its name, so turning a key back into a folder needs the same sorting.
void addUserModels(cPopupMenu6* menu)
{
    const int parent = menu->indexOfKey(QStringLiteral("textread经典模式"));
    if (parent <= 0)
        return;
    const QStringList names = QDir(appFolder + QStringLiteral("usermodels"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The cap matches the last key isClassicalModeKey() accepts and keeps the item ids within
    // 601..800. A missing folder gives an empty list and so no items.
    const int n = int(std::min<qsizetype>(names.size(), 200));
    menu->setItemData(parent, n);
    for (int i = 1; i <= n; ++i) {
        // A leading "|" starts a new column, at items 16, 31, 46 and so on.
        const QString caption = (i > 1 && (i - 1) % 15 == 0 ? QStringLiteral("|") : QString()) + names[i - 1];
        menu->addItem(caption, QString(), 600 + i, parent, -1, false, true, coffrel::pictures::classicalModeKey(i));
    }
}

}  // namespace

QString buildFullPictureMenu(cPopupMenu6* menu)
{
    if (!menu)
        return {};
    menu->clearMenu();
    if (!addMenuRows(menu, 0, headRows))
        return {};
    // This index is used again for the colour menus after other items have been added, so those
    // additions must not shift it.
    const int picture = menu->indexOfKey(QStringLiteral("图片显示"));
    addPictureCommandMenu(menu, picture);
    addUserModels(menu);
    addColorOpMenus(menu, picture);
    if (!addMenuRows(menu, 0, dragRows))
        return {};
    addBackgroundMenu(menu);
    addFrameMenu(menu);
    addDecorationMenu(menu);
    addSceneMenu(menu);
    if (!addMenuRows(menu, 0, showRows))
        return {};
    addTextBoxMenu(menu);
    if (!addMenuRows(menu, 0, tailRows))
        return {};
    // Reached when every table was added; an earlier failure returns an empty name and leaves a
    // partly filled menu that was not stored.
    const QString name = QString::fromUtf8(fullPictureMenuName);
    menu->storeMenuSet(name);
    return name;
}

}  // namespace Modmenus
