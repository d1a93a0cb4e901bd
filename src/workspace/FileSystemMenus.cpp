/*
 * Holds the rows of the two file-system menus as tables and builds them into a popup menu
 * component. Each row gives its depth, its caption, the key its command is known by, and
 * optionally a highlight; rows with an empty key are headings over deeper rows. Both builders go
 * through build, which empties the working menu and adds the rows, and then store the result under
 * the set name. An empty string is the failure answer at each stage.
 */
#include "workspace/FileSystemMenus.h"

#include "ui/cPopupMenu6.h"

namespace Modmenus {

namespace {
// clang-format off
const MenuRow folderTreeRows[] = {
    {1, "去上级目录", "去上级目录"},
    {1, "去下一目录", "去下一目录"},
    {1, "导入书本目录到书库", "", RowHighlight},
    {2, "导入选定目录到当前库类", "导入选定目录到当前书类"},
    {2, "作为快捷方式导入到选定库类", "作为快捷方式导入到选定书类"},
    {2, "作为总目录导入保密库", "作为总目录导入书库"},
    {2, "作为影视类文件导入当前类", "作为影视类文件导入当前类"},
    {1, "目录操作", ""},
    {2, "刷新当前目录", "刷新当前目录"},
    {2, "本地插入目录", "本地插入目录"},
    {2, "本地目录改名", "本地目录改名"},
    {2, "更改所有后缀", "更改所有后缀"},
    {2, "删除选定目录", "删除选定目录"},
    {1, "内容统计", ""},
    {2, "查看选定目录总计", "查看选定目录总计"},
    {2, "列表当前子目录", "列表当前子目录"},
    {1, "目录批处理", ""},
    {1, "批量分解文件", "批量分解文件"},
    {1, "批量处理文件", "批量处理文件"},
    {1, "阅读选定目录下文件", "阅读选定目录下文件"},
};

// Captions and keys differ in several rows, and commands are matched by the key: a caption can be
// reworded freely, but a changed key must also change in the pane's command handlers.
const MenuRow fileListRows[] = {
    {1, "导入文件到保密库", "", RowHighlight},
    {2, "导入选定文件到当前库类", "导入选定文件到当前书类"},
    {2, "导入本压缩文件到当前库类", "导入本压缩文件到当前书类"},
    {2, "作为快捷方式导入", "作为快捷方式导入"},
    {2, "替换保密库当前文件内容", "替换书库当前书本内容"},
    {1, "文件处理", ""},
    {2, "新建文件", "新建文件"},
    {2, "文件改名", "文件改名"},
    {2, "查看文件信息", "查看文件信息"},
    {2, "打开文件", "打开文件"},
    {2, "删除选中的文件", "删除选中的文件"},
    {2, "转换Unicode到ANSI", "转换Unicode到ANSI"},
    {2, "转换utf8到ANSI", "转换utf8到ANSI"},
    {2, "文件列表", "文件列表"},
    {1, "刷新", "刷新"},
    {1, "分解文件", "分解文件"},
    {1, "文件框视图", ""},
    {2, "大图标", "大图标"},
    {2, "小图标", "小图标"},
    {2, "列表", "列表"},
    {2, "详细列表", "详细列表"},
    {1, "排列图标", ""},
    {2, "升序", "升序"},
    {2, "降序", "降序"},
    {2, "自动排列", "自动排列"},
    {1, "全选", "全选"},
    {1, "刷新2", "刷新2"},
};
// clang-format on

QString build(cPopupMenu6* menu, const QString& setName, MenuRows rows)
{
    if (!menu)
        return {};
    menu->clearMenu();
    // Rows are added only to the emptied menu, so that building twice does not double them.
    if (!addMenuRows(menu, 0, rows))
        return {};
    return setName;
}
}  // namespace

MenuRows folderTreeMenuRows()
{
    return folderTreeRows;
}

MenuRows fileListMenuRows()
{
    return fileListRows;
}

QString buildFolderTreeMenu(cPopupMenu6* menu, const QString& setName)
{
    // Since an empty answer means failure, `setName` must not be empty; an empty one would stop
    // here before anything is stored.
    if (build(menu, setName, folderTreeRows).isEmpty() || !menu->storeMenuSet(setName))
        return {};
    return setName;
}

QString buildFileListMenu(cPopupMenu6* menu, const QString& setName)
{
    if (build(menu, setName, fileListRows).isEmpty())
        return {};
    // Disabled before the set is stored, so the stored menu starts with the archive import off;
    // the pane's prepareFileListMenu switches it by the selection.
    if (!menu->setItemEnabled(menu->indexOfKey(QString::fromUtf8(importArchiveKey)), false) ||
        !menu->storeMenuSet(setName))
        return {};
    return setName;
}

}  // namespace Modmenus
