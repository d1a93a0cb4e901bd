// The library pane's commands by name, and the dispatch of the tree menu "tvw1menu".
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/MainMenus.h"
#include "workspace/TreeMenu.h"

namespace coffrel::workspace {

namespace {
// Tree menu keys that name a command of the window's shell or of another pane.
const QHash<QString, const QString*>& aliases()
{
    // The values are pointers to the command names, so a lookup of an unknown key gives null, and
    // treeMenuCommand uses that as its test. The names pointed to must live as long as this static
    // table.
    static const QHash<QString, const QString*> a = {
        {QStringLiteral("打开书库"), &command::openLibrary},
        {QStringLiteral("建立新书库"), &command::createLibrary},
        {QStringLiteral("全屏全窗浏览"), &command::viewFullWindow},
        {QStringLiteral("设置参数"), &command::showSettingsDialog},
        {QStringLiteral("退出"), &command::requestClose},
        {QStringLiteral("关于本程序"), &command::showAbout},
        {QStringLiteral("使用手册"), &command::showManual},
        {QStringLiteral("产品网站"), &command::showWebSite},
        {QStringLiteral("阅读常规目录下文件"), &command::showFolderWindow},
    };
    return a;
}

// The caption of a menu row without its shortcut text.
QString plainCaption(const char* caption)
{
    QString c = QString::fromUtf8(caption);
    // For example "复制\tCtrl+C" becomes "复制"; a caption without a tab is returned whole.
    const qsizetype tab = c.indexOf(QLatin1Char('\t'));
    return tab < 0 ? c : c.left(tab);
}
}  // namespace

void LibraryPane::provideCommands(CommandTable& commands)
{
    // Kept for treeMenuCommand, which runs its commands through this table later, so the table
    // must still exist then.
    m_commands = &commands;
    // Every item of the tree menu is a command titled by its caption; those whose windows come later say so.
    // The heads of submenus (the opened-library history is filled when the menu is built) are not commands.
    const Modmenus::MenuRows rows = Modmenus::libraryTreeMenuRows();
    // Registration has two steps: this loop declares the names with their captions, and the calls
    // below attach the actions.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Modmenus::MenuRow& r = rows[i];
        const QString key = QString::fromUtf8(r.key);
        // A row is a head when the next one lies deeper: with levels 1, 2, 2 the first is a head
        // and the others are commands. The test on i + 1 keeps the last row inside the list. The
        // history submenu is named outright, since its rows may not exist yet.
        const bool head = (i + 1 < rows.size() && rows[i + 1].level > r.level) || key == QString::fromUtf8(Modmenus::historySubmenuKey);
        // Aliased keys are left out because they run under another command's name, and has() keeps
        // a key from being declared twice.
        if (!key.isEmpty() && !head && !aliases().contains(key) && !commands.has(key))
            commands.declare(key, plainCaption(r.caption));
    }
    // The actions stored here hold this pane's pointer, so they may run only while the pane
    // exists. The helper itself refers to the table and is used only inside this method.
    const auto give = [&](const QString& name, CommandTable::Action a) { commands.provide(name, std::move(a)); };
    const auto key = [](const char* k) { return QString::fromUtf8(k); };

    // The toolbar's commands.
    give(command::openLibrary, [this] { openLibraryCommand(); });
    give(command::createLibrary, [this] { createLibraryFile(); });
    give(command::gotoUpperNode, [this] { gotoUpperNode(); });
    give(command::gotoNextNode, [this] { gotoNextNode(); });
    // The empty kind makes libSearch repeat the last kind of search.
    give(command::repeatSearch, [this] { libSearch(QString()); });
    give(command::keepMediaOutside, [this] { encodeMediaFolder(); });
    give(command::restoreMediaCategory, [this] { restoreSelectedMedia(); });

    // The tree menu.
    give(key("去上级目录"), [this] { gotoUpperNode(); });
    // Both this key and the one before it lead to the upper node; the menu offers the same step
    // under two names.
    give(key("文档列表窗口"), [this] { gotoUpperNode(); });
    give(key("去下一目录"), [this] { gotoNextNode(); });
    give(key("插入总类书类名"), [this] { insertTopCategory(); });
    give(key("插入子类书类名"), [this] { insertSubCategory(); });
    give(key("书类改名"), [this] { renameNode(); });
    give(key("列表选定类型"), [this] { showCategoryOutline(); });
    give(key("刷新当前书类"), [this] { refreshCategory(); });
    give(key("文本文档"), [this] { newDocumentEntry(QStringLiteral("txt")); });
    give(key("WORD文档"), [this] { newDocumentEntry(QStringLiteral("doc")); });
    give(key("Excel文档"), [this] { newDocumentEntry(QStringLiteral("xls")); });
    give(key("PowerPoint文档"), [this] { newDocumentEntry(QStringLiteral("ppt")); });
    // The flag says whether the categories below take part: false replaces in the selected one
    // alone, true goes down as well.
    give(key("选定类替换不替换子类"), [this] { replaceInCategory(false); });
    give(key("选定类及子类全体换"), [this] { replaceInCategory(true); });
    // The flag names the source encoding: false for Unicode, true for utf8. The file commands
    // further down use it the same way.
    give(key("转换Unicode到ANSI"), [this] { convertEntryToAnsi(false); });
    give(key("转换utf8到ANSI"), [this] { convertEntryToAnsi(true); });
    give(key("删除选定书类或主题"), [this] { deleteSelectedNode(); });
    give(key("粘贴library"), [this] { pasteClipboardFiles(); });
    give(key("选定影视类文档还原"), [this] { restoreMediaEntries(); });
    give(key("移到上一级目录"), [this] { moveNodeUpOneLevel(); });
    give(key("导出选定到目录"), [this] { exportSelectedToFolder(); });
    give(key("浏览编辑书籍注解"), [] {});
    give(key("将当前库设为预存库"), [this] { setPreStoreLibrary(); });
    // The selection is read when the command runs, not when it is registered, so it is the node
    // current at that time.
    give(key("当前选项存到预存库"), [this] { preStoreNode(selectedId()); });
    give(key("新建个人资料库"), [this] { createPersonalLibrary(); });
    give(key("更改书库口令"), [this] { changeLibraryPassword(); });
    give(key("更改当前书类口令"), [this] { changeCategoryPassword(); });
    give(key("清除所有子类口令"), [this] { clearSubCategoryPasswords(); });
    give(key("复制当前书库"), [this] { copyCurrentLibrary(); });
    give(key("重新计算类大小"), [this] { recalcCategorySize(); });
    give(key("加为自选"), [this] { markSelected(true); });
    give(key("解除自选"), [this] { markSelected(false); });
    give(key("查看自选结果"), [this] { viewSelectedList(); });
    give(key("清除所有自选标志"), [this] { clearAllSelected(); });
    give(key("导出所有自选"), [this] { exportAllSelected(); });
    give(key("删除所有自选"), [this] { deleteAllSelected(); });
    give(key("浏览文本注解"), [this] { showTextAnnotation(); });
    give(key("浏览文件注解"), [] {});
    // The number picks one of the entry's links and is handed on to getBookLink.
    give(key("去到注解链接1"), [this] { gotoAnnotationLink(1); });
    give(key("去到注解链接2"), [this] { gotoAnnotationLink(2); });
    give(key("去到注解链接3"), [this] { gotoAnnotationLink(3); });
    give(key("加入书签"), [this] { addBookmarkHere(); });
    give(key("书签定位"), [this] { showBookmarkList(); });
    give(key("回滚"), [this] { rollBack(); });
    // Brings back the list of the last search as it stands, without searching again.
    give(key("查找列表窗口"), [this] {
        m_window.hidePanes();
        m_window.showSearchList();
    });
    // setLibraryKind picks the wording of its message by this number, so 8192 has to stay the same
    // in both places.
    give(key("SetLibTestPaper"), [this] { setLibraryKind(8192); });
    give(key("SetLibDictonary"), [this] { setLibraryKind(16384); });
    give(key("转换到新版本"), [] {});
    give(key("整理当前书库"), [this] { compactCurrentLibrary(); });

    // The bookmark menu.
    give(key("去到选定书签"), [this] { gotoSelectedBookmark(); });
    give(key("标签改名"), [this] { renameSelectedBookmark(); });
    give(key("标签返回"), [this] { returnFromBookmark(); });
    give(key("标签全选"), [this] { selectAllBookmarks(); });
    give(key("标签删除选定"), [this] { deleteSelectedBookmarks(); });
    give(key("标签删除所有"), [this] { deleteAllBookmarks(); });

    // The folder tree's and file list's library commands (their menus come with the file-system pane).
    commands.declare(QStringLiteral("importFolderToCategory"), QStringLiteral("导入选定目录到当前库类"));
    // These names aren't rows of the tree menu, so the loop above hasn't declared them, and each
    // gets its caption just before its action. The first flag imports as links, the second as a
    // top category.
    give(QStringLiteral("importFolderToCategory"), [this] { importFolderCommand(false, false); });
    commands.declare(QStringLiteral("importFolderAsLinks"), QStringLiteral("作为快捷方式导入到选定库类"));
    give(QStringLiteral("importFolderAsLinks"), [this] { importFolderCommand(true, false); });
    commands.declare(QStringLiteral("importFolderAsTopCategory"), QStringLiteral("作为总目录导入保密库"));
    give(QStringLiteral("importFolderAsTopCategory"), [this] { importFolderCommand(false, true); });
    commands.declare(QStringLiteral("importFolderAsMedia"), QStringLiteral("作为影视类文件导入当前类"));
    give(QStringLiteral("importFolderAsMedia"), [this] { importSelectedFolderAsMedia(); });
    commands.declare(QStringLiteral("importSelectedFiles"), QStringLiteral("导入选定文件到当前库类"));
    // As with folders, false imports the files and true makes links to them.
    give(QStringLiteral("importSelectedFiles"), [this] { importFilesCommand(false); });
    commands.declare(QStringLiteral("importSelectedFilesAsLinks"), QStringLiteral("作为快捷方式导入"));
    give(QStringLiteral("importSelectedFilesAsLinks"), [this] { importFilesCommand(true); });
    commands.declare(QStringLiteral("replaceEntryWithFile"), QStringLiteral("替换保密库当前文件内容"));
    give(QStringLiteral("replaceEntryWithFile"), [this] { replaceEntryContentFromFile(); });
    commands.declare(QStringLiteral("fileUnicodeToAnsi"), QStringLiteral("转换Unicode到ANSI"));
    give(QStringLiteral("fileUnicodeToAnsi"), [this] { convertFileToAnsi(false); });
    commands.declare(QStringLiteral("fileUtf8ToAnsi"), QStringLiteral("转换utf8到ANSI"));
    give(QStringLiteral("fileUtf8ToAnsi"), [this] { convertFileToAnsi(true); });

    // The menu's two check items: each pick turns its mark over and acts by the new state.
    give(key("已读标记"), [this] { setReadMark(flipTreeMenuCheck(QStringLiteral("已读标记"), false)); });
    give(key("使用工具条"), [this] { m_window.setToolbarShown(flipTreeMenuCheck(QStringLiteral("使用工具条"), true)); });
}

// Turns the item's tick over and returns the new state; withoutMenu is the answer when the menu or
// its set can't be had.
bool LibraryPane::flipTreeMenuCheck(const QString& key, bool withoutMenu)
{
    const QString set = QString::fromLatin1(Modmenus::treeMenuName);
    bool on = withoutMenu;
    // The tick can be read only while the tree menu's set is the loaded one. If another set is
    // loaded, it is restored first; if it is already there, the || skips that. A ticked item gives
    // false, an unticked one true.
    if (m_menu && (m_menu->menuSetName() == set || m_menu->restoreMenuSet(set)))
        on = !m_menu->itemChecked(m_menu->indexOfKey(key));
    // Stands outside the if, so the state is also passed on when withoutMenu decided it.
    Modmenus::setMenuItemChecked(m_menu, set, key, on);
    return on;
}

void LibraryPane::prepareTreeMenu()
{
    // Pasting is possible only while the clipboard holds files. As that changes outside this pane,
    // this has to run each time before the menu is shown.
    if (m_menu)
        Modmenus::setMenuItemEnabled(m_menu, QString::fromLatin1(Modmenus::treeMenuName), QStringLiteral("粘贴library"),
                                     !m_window.clipboardFiles().isEmpty());
}

void LibraryPane::treeMenuCommand(const QString& key)
{
    // The rows of opened libraries aren't commands. openHistoryKey is asked first, and true means
    // that it has dealt with the key.
    if (key.isEmpty() || openHistoryKey(key))
        return;
    // The table is known only after provideCommands has run; until then a pick does nothing.
    if (!m_commands)
        return;
    // Aliases come first because provideCommands left their keys undeclared: "退出" runs
    // requestClose. Other keys run under their own name, and one the table doesn't know is
    // ignored.
    if (const QString* name = aliases().value(key))
        m_commands->run(*name);
    else if (m_commands->has(key))
        m_commands->run(key);
}

}  // namespace coffrel::workspace
