/*
 * Fills a popup menu from fixed tables and stores it as a named set, for the library tree's menu
 * and for the choice of search kind. Each tree row carries a level, a caption that may end in a
 * tab and a shortcut, and a key. Items are looked up by key and not by caption, and the two can
 * differ: 库类改名 has the key 书类改名. Both builders clear the menu first, store it last and return the
 * set name, or an empty string as soon as a step fails.
 */
#include "workspace/TreeMenu.h"

#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"

namespace Modmenus {

namespace {
// clang-format off
const MenuRow treeRows[] = {
    {1, "去上级目录\tCtrl+S", "去上级目录"},
    {1, "去下一目录\tCtrl+X", "去下一目录"},
    {1, "已读标记\tCtrl+R", "已读标记"},
    {1, "全屏/全窗浏览\tCtrl+F", "全屏全窗浏览"},
    {1, "图像模式浏览", "图像模式浏览"},
    {1, "用操作系统打开\tCtrl+W", "用操作系统打开"},
    {1, "库类操作", "", RowHighlight},
    {2, "插入总库类名", "插入总类书类名"},
    {2, "插入子库类名", "插入子类书类名"},
    {2, "库类改名", "书类改名"},
    {2, "列表选定类型", "列表选定类型"},
    {2, "刷新当前库类", "刷新当前书类"},
    {1, "创建文档", ""},
    {2, "文本文档", "文本文档"},
    {2, "WORD文档", "WORD文档"},
    {2, "Excel文档", "Excel文档"},
    {2, "PowerPoint文档", "PowerPoint文档"},
    {1, "文本文件处理", ""},
    {2, "编辑替换串组", "编辑替换串组"},
    {2, "选定类替换(不替换子类)", "选定类替换不替换子类"},
    {2, "选定类及子类全体换", "选定类及子类全体换"},
    {2, "转换Unicode到ANSI", "转换Unicode到ANSI"},
    {2, "转换utf8到ANSI", "转换utf8到ANSI"},
    {1, "保密库内容处理", "", RowHighlight},
    {2, "删除选定库类或主题", "删除选定书类或主题"},
    {2, "粘贴", "粘贴library"},
    {2, "选定影视类文档还原", "选定影视类文档还原"},
    {2, "移到上一级目录", "移到上一级目录"},
    {2, "导出选定到目录", "导出选定到目录", RowHighlight},
    {2, "浏览编辑文件注解", "浏览编辑书籍注解"},
    {2, "批量修改保密库内容", "批量修改书库内容"},
    {2, "将当前库设为预存库", "将当前库设为预存库"},
    {2, "当前选项存到预存库", "当前选项存到预存库"},
    {1, "保密库管理", "", RowHighlight},
    {2, "建立新保密库", "建立新书库", RowHighlight},
    {2, "新建个人资料库", "新建个人资料库"},
    {2, "更改保密库口令\tCtrl+L", "更改书库口令"},
    {2, "更改选定库类口令\tCtrl+P", "更改当前书类口令"},
    {2, "清除所有子类口令\tCtrl+C", "清除所有子类口令"},
    {2, "复制当前保密库", "复制当前书库"},
    {2, "保密库对拷", "书库对拷"},
    {2, "处理重复内容", "处理重复内容"},
    {2, "重新计算类大小", "重新计算类大小"},
    {1, "打开保密库\tCtrl+O", "打开书库"},
    {1, "选择保密库打开", "选择保密库打开", RowHighlight},
    {1, "自选", ""},
    {2, "加为自选(alt+s)", "加为自选"},
    {2, "解除自选(alt+x)", "解除自选"},
    {2, "查看自选结果", "查看自选结果"},
    {2, "清除所有自选标志", "清除所有自选标志"},
    {2, "导出所有自选", "导出所有自选"},
    {2, "删除所有自选", "删除所有自选"},
    {1, "注解", ""},
    {2, "浏览文本注解", "浏览文本注解"},
    {2, "浏览文件注解", "浏览文件注解"},
    {2, "注解浏览与编辑", "注解浏览与编辑"},
    {1, "阅读定位", ""},
    {2, "去到注解链接1", "去到注解链接1"},
    {2, "去到注解链接2", "去到注解链接2"},
    {2, "去到注解链接3", "去到注解链接3"},
    {2, "-", ""},
    {2, "加入书签\tCtrl+F3", "加入书签"},
    {2, "书签定位\tCtrl+F4", "书签定位"},
    {2, "-", ""},
    {2, "回滚\tCtrl+Z", "回滚"},
    {2, "保密库列表与选择", "书库列表与选择"},
    {1, "显示表窗口", ""},
    {2, "显示文档列表窗口", "文档列表窗口"},
    {2, "显示查找列表窗口", "查找列表窗口"},
    {2, "显示Flash窗口", "Flash窗口"},
    {2, "显示网页浏览窗口", "网页浏览窗口"},
    {2, "显示多媒体浏览窗口", "多媒体浏览窗口"},
    {2, "显示MS Office文档浏览窗口", "Office文档浏览窗口"},
    {2, "显示文本浏览窗口", "文本浏览窗口"},
    {2, "显示PDF浏览窗口", "PDF浏览窗口"},
    {2, "显示图片浏览窗口", "图片浏览窗口"},
    {2, "显示realPlayer窗口", "realPlayer窗口"},
    {1, "系统工具", "系统工具", RowHighlight},
    {2, "auther_function", "auther_function"},
    {3, "Set Lib TestPaper", "SetLibTestPaper"},
    {3, "Set Lib Dictonary", "SetLibDictonary"},
    {3, "转换到新版本", "转换到新版本"},
    {2, "关于本程序", "关于本程序"},
    {2, "使用工具条", "使用工具条", RowHighlight},
    {2, "阅读常规目录下文件", "阅读常规目录下文件"},
    {2, "建立程序关联", "建立程序关联"},
    {2, "清除程序关联", "清除程序关联"},
    {2, "整理当前保密库", "整理当前书库"},
    {2, "使用手册", "使用手册"},
    {2, "所有贴士", "所有贴士"},
    {2, "所有信息", "所有信息"},
    {2, "-商务相关", ""},
    {2, "产品网站", "产品网站"},
    {1, "设置参数", "设置参数"},
    {1, "退出\tCtrl+Q", "退出"},
};
// clang-format on

const char* const searchKinds[] = {"查找标题",     "查找类名",     "查找拼音码",   "查找文本内容", "查找所有内容",
                                   "查找后缀",     "查找大小大于", "查找大小小于", "查找日期大于"};
}  // namespace

// The table is static, so its rows stay valid for the whole run.
MenuRows libraryTreeMenuRows()
{
    return treeRows;
}

// The order matches the item data of buildLibSearchMenu, which counts from 1: list index 0 is data
// 1, and the last kind, index 8, is data 9. A new kind inserted in the middle shifts the numbers
// after it.
QStringList librarySearchKinds()
{
    QStringList l;
    for (const char* k : searchKinds)
        l.append(QString::fromUtf8(k));
    return l;
}

QString buildLibraryTreeMenu(cPopupMenu6* menu, const QString& setName, const QStringList& history,
                             bool authorVisible, bool toolbarShown)
{
    if (!menu)
        return {};
    menu->clearMenu();
    // A row belongs under the nearest row above it with a lower level: "Set Lib TestPaper" (3)
    // lies under auther_function (2), which lies under 系统工具 (1). Moving a row can therefore change
    // its parent.
    if (!addMenuRows(menu, 0, treeRows))
        return {};
    // The history items need their parent's index, so the fixed rows must already be in. An index
    // of 0 or less means that the key was not found.
    const int historyHead = menu->indexOfKey(QString::fromUtf8(historySubmenuKey));
    if (historyHead <= 0 || !addHistoryItems(menu, historyHead, history, true, true))
        return {};
    // Looked up by key after the history items went in, so the index is right however many were
    // added.
    menu->setItemVisible(menu->indexOfKey(QStringLiteral("auther_function")), authorVisible);
    menu->setItemChecked(menu->indexOfKey(QStringLiteral("使用工具条")), toolbarShown);
    // Stored only now, so that the set includes the history, the hidden author entry and the
    // toolbar tick. A failure above leaves the popup partly built and nothing stored.
    if (!menu->storeMenuSet(setName))
        return {};
    return setName;
}

QString buildLibSearchMenu(cPopupMenu6* menu, const QString& setName)
{
    if (!menu)
        return {};
    menu->clearMenu();
    qint32 data = 0;
    for (const char* k : searchKinds) {
        const QString key = QString::fromUtf8(k);
        // The text serves as both caption and key, and the number goes up before use, so the first
        // kind gets 1. A result of 0 or less is a failed insert and ends the build before anything
        // is stored.
        if (menu->addItem(key, QString(), ++data, 0, -1, false, true, key) <= 0)
            return {};
    }
    if (!menu->storeMenuSet(setName))
        return {};
    return setName;
}

}  // namespace Modmenus
