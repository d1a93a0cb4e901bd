/*
 * Defines the picture and bookmark menus as row tables and uses those tables twice: to fill a
 * popup menu and to decide what a picked key does. The builders empty the menu, add rows in
 * display order and store the result as a named set. For picks, a route map built once from the
 * row tables sends a picture key to a window command, a processor family or the picture engine.
 * The dispatchers declare their window keys in a command table when constructed, so a row added to
 * a table gets its route and command without further code.
 */
#include "workspace/PictureMenus.h"

#include <QHash>

#include "common/Provided.h"
#include "composer/cImageResizer.h"
#include "drawing/CodeTables.h"
#include "drawing/ucCanvasModel.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"
#include "viewers/ViewerWindows.h"
#include "workspace/CommandTable.h"

namespace Modmenus {

namespace {
// clang-format off
// The picture menu's own rows: up to the overlay submenu, then (after the submenus of the other builders)
// from "窗面管理" on.
const MenuRow pictureRows[] = {
    {1, "全屏浏览", "全屏浏览", RowHighlight},
    {1, "书本浏览模式", "书本阅读模式", RowHighlight},
    {1, "多图组合模式", "多图组合模式", RowHighlight},
    {1, "立体浏览模式", "立方体显示", RowHighlight},
    {1, "浏览缩略图", "浏览缩略图", RowHighlight},
    {1, "图片拖动方式", "图片拖动方式", 0},
    {2, "平行方式拖动", "平行方式拖动", 0},
    {2, "远景方式拖动", "透视方式拖动", 0},
    {2, "无拖动", "无拖动", 0},
    {1, "动画播放演示", "循环播放main", RowHighlight},
    {2, "双图交叉", "动画演示main1", 0},
    {2, "双图互隐", "动画演示main2", 0},
    {2, "三图互隐", "动画演示main3", 0},
    {2, "单图隐出", "动画演示main4", 0},
    {2, "单图双拼", "动画演示main5", 0},
    {2, "水平连续移动", "动画演示main6", 0},
    {2, "垂直连续移动", "动画演示main7", 0},
    {2, "-", "", 0},
    {2, "停止播放", "停止播放main", 0},
    {1, "放大(+)", "放大", 0},
    {1, "缩小(-)", "缩小", 0},
    {1, "图片", "图片显示", 0},
    {2, "图片适合窗口", "图片适合窗口", RowChecked},
    {2, "图片透明度", "图片透明度", 0},
    {2, "图片背景透明度", "相框背景透明度", 0},
    {2, "图片与背景融合", "图片与背景融合", 0},
    {2, "取消图片叠加", "取消叠加", 0},
    {2, "取消图片颜色操作", "取消颜色操作", 0},
    {2, "-", "", 0},
    {2, "控制点大小(半径)", "图片控制点大小", 0},
    {2, "控制点颜色", "图片控制点颜色", 0},
    {2, "控制点透明度", "图片控制点透明度", 0},
    {2, "图片叠加", "图片叠加叠减", 0},
    {3, "叠加图片", "叠加图片", 0},
    {3, "叠加图块", "叠加图块", 0},
    {3, "-", "", 0},
    {3, "填块随机颜色", "填块随机颜色", 0},
    {3, "填块指定颜色", "填块指定颜色", 0},
    {3, "填块指定颜色透明", "填块指定颜色透明", 0},
    {1, "窗面管理", "窗面管理", 0},
    {2, "载入布局配置", "载入布局配置", 0},
    {2, "保存布局配置", "保存布局配置", 0},
    {2, "-", "", 0},
    {2, "显示隐藏弹出信息", "显示弹出信息", 0},
    {2, "复制", "复制", 0},
    {2, "图片另存为 ...", "picSaveas", 0},
    {2, "设为桌面墙纸", "设为桌面墙纸", 0},
    {2, "图片保存为jpg文件", "jpg文件", 0},
    {2, "图片保存为png文件", "png文件", 0},
    {2, "svg文件", "svg文件", 0},
    {1, "退出", "退出pic", 0},
    {1, "下载图片", "下载图片", 0},
    {2, "下载网上图片1", "下载网上图片1", 0},
    {2, "下载网上图片2", "下载网上图片2", 0},
    {2, "下载网上图片3", "下载网上图片3", 0},
    {2, "下载网上图片4", "下载网上图片4", 0},
    {2, "-", "", 0},
    {2, "图片下载项目设置", "图片下载项目设置", 0},
};
// Counts the rows before "窗面管理", so rows 0 to 38 come before the submenus of the other builders
// and row 39 starts the rest. Adding or removing a row above "窗面管理" means changing this number
// too, or the submenus land in the wrong place.
constexpr std::size_t pictureRowsSplit = 39;

// The two heading rows have an empty key, so the key scans skip them and six of the eight rows
// become commands.
const MenuRow bookmarkRows[] = {
    {1, "-书签定位", "", 0, 0},
    {1, "去到选定书签", "去到选定书签", 0, 1},
    {1, "标签改名", "标签改名", 0, 2},
    {1, "返回", "标签返回", 0, 3},
    {1, "-书签编辑", "", 0, 0},
    {1, "全选", "标签全选", 0, 4},
    {1, "删除选定", "标签删除选定", 0, 5},
    {1, "删除所有 ...", "标签删除所有", 0, 6},
};
// clang-format on
}  // namespace

MenuRows pictureMenuRows()
{
    return pictureRows;
}
MenuRows bookmarkMenuRows()
{
    return bookmarkRows;
}

// The order of the calls is the order of the entries in the menu. A failure while adding the
// menu's own rows returns early with the working menu partly filled, whereas the results of the
// submenu builders are not looked at.
QString buildPictureMenu(cPopupMenu6* menu)
{
    if (!menu)
        return {};
    const MenuRows rows(pictureRows);
    menu->clearMenu();
    if (!addMenuRows(menu, 0, rows.first(pictureRowsSplit)))
        return {};
    // The colour operations hang under the "图片显示" row, so its index can be looked up only after
    // the first part of the rows is in.
    addColorOpMenus(menu, menu->indexOfKey(QStringLiteral("图片显示")));
    addBackgroundMenu(menu);
    addFrameMenu(menu);
    addDecorationMenu(menu);
    addSceneMenu(menu);
    addTextBoxMenu(menu);
    if (!addMenuRows(menu, 0, rows.subspan(pictureRowsSplit)))
        return {};
    const QString name = QString::fromLatin1(pictureMenuName);
    menu->storeMenuSet(name);
    return name;
}

QString buildBookmarkMenu(cPopupMenu6* menu)
{
    if (!menu)
        return {};
    menu->clearMenu();
    if (!addMenuRows(menu, 0, bookmarkRows))
        return {};
    const QString name = QString::fromLatin1(bookmarkMenuName);
    menu->storeMenuSet(name);
    return name;
}

}  // namespace Modmenus

namespace coffrel::workspace {

// Without a picture the four families that need one answer false and the processor is not called.
// Routes that belong to no family, such as Window or Scene, also answer false. Only the decoration
// family gets the menu position, and the text box family leaves the pick mode untouched.
bool runPictureFamily(PictureMenuProcessor& processor, PictureKeyRoute route, const QString& key,
                      cImageResizer* picture, qint32& selectMode, qint32 record, double x, double y)
{
    cImageResizer* e = picture;  // needed by every family but the window background
    switch (route) {
        case PictureKeyRoute::Background:
            return processor.windowBackground(selectMode, key, record);
        case PictureKeyRoute::TextBox:
            return e && processor.textBox(e, key, record);
        case PictureKeyRoute::Frame:
            return e && processor.frame(e, selectMode, key, record);
        case PictureKeyRoute::Decoration:
            return e && processor.decoration(e, selectMode, key, record, x, y);
        case PictureKeyRoute::Picture:
            return e && processor.picture(e, selectMode, key);
        default:
            return false;
    }
}

std::unique_ptr<PictureMenuProcessor> makePictureProcessor(std::function<void(const QString&)> showMsg,
                                                           std::function<void()> showAgain,
                                                           std::function<cImageResizer*()> picture,
                                                           std::function<ucCanvasModel*()> canvas)
{
    PictureMenuProcessors* makers = provided<PictureMenuProcessors>();
    std::unique_ptr<PictureMenuProcessor> p = makers ? makers->make() : nullptr;
    if (!p)
        return nullptr;
    p->showMsg = std::move(showMsg);
    // The three callbacks are moved into the handler, which lives as long as the processor keeps
    // it. They are called without a check for emptiness, so the caller must supply real functions;
    // what they return may be null.
    p->wandUpdate = [showAgain = std::move(showAgain), picture = std::move(picture),
                     canvas = std::move(canvas)](int what) {
        if (what == 1)
            showAgain();
        else if (cImageResizer* e = picture(); e && what == 2)
            e->refresh(false);
        else if (ucCanvasModel* c = canvas())
            c->redraw(false);
    };
    return p;
}

using Modmenus::MenuRow;
using Modmenus::MenuRows;

namespace {
// Calls f(row, isSubmenu) for every row of the table with a key.
template <typename F>
void forKeys(MenuRows rows, F f)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!*rows[i].key)
            continue;
        // A row is a submenu head when the next row lies deeper: "图片拖动方式" at level 1 is followed
        // by "平行方式拖动" at level 2, so it is one, while "无拖动" is followed by a level 1 row and is
        // not. The last row has no successor and counts as a plain item.
        const bool submenu = i + 1 < rows.size() && rows[i + 1].level > rows[i].level;
        f(rows[i], submenu);
    }
}

struct Routes {
    QHash<QString, PictureKeyRoute> route;
    QHash<QString, QString> caption;  // of the window's own keys
    QStringList windowKeys;
};

// Built on first use and shared afterwards, so the lookups work on constant data.
const Routes& routes()
{
    static const Routes r = [] {
        Routes t;
        const auto add = [&](MenuRows rows, PictureKeyRoute family) {
            forKeys(rows, [&](const MenuRow& row, bool submenu) {
                const QString key = QString::fromUtf8(row.key);
                PictureKeyRoute to = submenu ? PictureKeyRoute::None : family;
                // Some text box keys are the window's own work. Changing their route here also
                // puts them among the window keys, which the dispatcher declares as commands.
                if (to == PictureKeyRoute::TextBox && Modmenus::isWindowTextBoxKey(key))
                    to = PictureKeyRoute::Window;
                // The first entry for a key wins. That is why the exceptions are inserted before
                // the tables, and why the order of the add calls decides where a key found in two
                // tables goes.
                if (t.route.contains(key))
                    return;
                t.route.insert(key, to);
                if (to == PictureKeyRoute::Window) {
                    t.caption.insert(key, QString::fromUtf8(row.caption));
                    t.windowKeys.append(key);
                }
            });
        };
        // The picture menu's own rows: its few keys of other families first.
        for (const char* k : {"图片透明度", "图片与背景融合", "取消叠加", "叠加图片", "叠加图块", "图片控制点大小",
                              "图片控制点颜色", "图片控制点透明度"})
            t.route.insert(QString::fromUtf8(k), PictureKeyRoute::Picture);
        // This key sits in the picture submenu but belongs to the frame family; without this entry
        // the next step would make it a window command.
        t.route.insert(QStringLiteral("相框背景透明度"), PictureKeyRoute::Frame);
        for (const char* k : {"取消颜色操作", "填块随机颜色", "填块指定颜色", "填块指定颜色透明"})
            t.route.insert(QString::fromUtf8(k), PictureKeyRoute::ColourOp);
        add(Modmenus::pictureMenuRows(), PictureKeyRoute::Window);
        add(Modmenus::backgroundMenuRows(), PictureKeyRoute::Background);
        add(Modmenus::frameMenuRows(), PictureKeyRoute::Frame);
        add(Modmenus::decorationMenuRows(), PictureKeyRoute::Decoration);
        add(Modmenus::sceneMenuRows(), PictureKeyRoute::Scene);
        add(Modmenus::textBoxMenuRows(), PictureKeyRoute::TextBox);
        add(Modmenus::colorOpMenuRows(), PictureKeyRoute::ColourOp);
        add(Modmenus::classicColorMenu1Rows(), PictureKeyRoute::ColourOp);
        add(Modmenus::classicColorMenu2Rows(), PictureKeyRoute::ColourOp);
        add(Modmenus::otherColorMenuRows(), PictureKeyRoute::ColourOp);
        return t;
    }();
    return r;
}

const QString fitKey = QStringLiteral("图片适合窗口");
}  // namespace

PictureKeyRoute pictureKeyRoute(const QString& key)
{
    // Unknown keys and the empty key of a separator, which is not in the map, come out as None.
    return routes().route.value(key, PictureKeyRoute::None);
}

QStringList pictureWindowKeys()
{
    return routes().windowKeys;
}

// A command the table already holds is kept as it is, so dispatchers can share one table.
PictureMenuDispatcher::PictureMenuDispatcher(CommandTable& commands) : m_commands(commands)
{
    // The fit check item is the dispatcher's own: it is a setting of the picture, not a command.
    for (const QString& key : routes().windowKeys)
        if (key != fitKey && !m_commands.has(key))
            m_commands.declare(key, routes().caption.value(key));
}

// Falls back to the key itself when there is no menu or the key is not in it, so a message has
// some name to show.
QString PictureMenuDispatcher::captionOf(cPopupMenu6* menu, const QString& key) const
{
    const int index = menu ? menu->indexOfKey(key) : 0;
    return index > 0 ? menu->item(index)->text() : key;
}

// A true result means the pick was dealt with, which includes reporting that it cannot run. The
// taken hook runs only after an actual change, not after such a report or a window command.
bool PictureMenuDispatcher::dispatch(cPopupMenu6* menu, const QString& setName, const QString& key)
{
    const PictureKeyRoute route = pictureKeyRoute(key);
    const auto taken = [&] {
        if (m_targets.taken)
            m_targets.taken(route);
        return true;
    };
    switch (route) {
        case PictureKeyRoute::None:
            return false;
        case PictureKeyRoute::Window:
            if (key == fitKey) {
                // The check mark carries the setting: turned over, stored with the set, copied into the engine.
                const int index = menu ? menu->indexOfKey(key) : 0;
                if (index <= 0)
                    return false;
                // The mark in the menu is the state being flipped: if it is set, on becomes false,
                // the mark is cleared and setStretch receives false.
                const bool on = !menu->itemChecked(index);
                menu->setItemChecked(index, on);
                // Stored after the mark changes, so that the saved set carries the new state.
                menu->storeMenuSet(setName);
                if (m_targets.setStretch)
                    m_targets.setStretch(on);
                return taken();
            }
            return m_commands.run(key);
        case PictureKeyRoute::Scene:
        case PictureKeyRoute::ColourOp: {
            QObject* engine = m_targets.engine ? m_targets.engine() : nullptr;
            if (!engine) {
                m_commands.cannotRun(captionOf(menu, key));
                return true;
            }
            const bool done = route == PictureKeyRoute::Scene ? modCairo::applySceneCommand(engine, key)
                                                              : modCairo::applyColorOpCommand(engine, key);
            // When the engine call refuses the key, the hook is skipped and the caller gets false.
            return done && taken();
        }
        default:
            // Background, TextBox, Frame, Decoration and Picture arrive here and share one hook,
            // which receives the route to tell them apart.
            if (!m_targets.processor) {
                m_commands.cannotRun(captionOf(menu, key));
                return true;
            }
            return m_targets.processor(route, key) && taken();
    }
}

BookmarkMenuDispatcher::BookmarkMenuDispatcher(CommandTable& commands) : m_commands(commands)
{
    forKeys(Modmenus::bookmarkMenuRows(), [&](const MenuRow& row, bool) {
        const QString key = QString::fromUtf8(row.key);
        if (!m_commands.has(key))
            m_commands.declare(key, QString::fromUtf8(row.caption));
    });
}

// The key is checked against the bookmark rows first because the command table may also hold
// commands of other menus; a picture key such as "复制" gives false here instead of running.
bool BookmarkMenuDispatcher::dispatch(const QString& key)
{
    bool known = false;
    forKeys(Modmenus::bookmarkMenuRows(),
            [&](const MenuRow& row, bool) { known = known || key == QString::fromUtf8(row.key); });
    return known && m_commands.run(key);
}

}  // namespace coffrel::workspace
