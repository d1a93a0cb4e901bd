// The library tree's menu "tvw1menu": every item's key reaches its command, the check items flip, the
// history items open their library, and the items the main window itself answers run there.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSet>
#include <QTextEdit>
#include <QToolBar>

#include "PaneRig.h"
#include "ShellFixture.h"
#include "WorkspaceFixture.h"
#include "common/Dialogs.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/Cstatusbar.h"
#include "workspace/MainMenus.h"
#include "workspace/TreeMenu.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"

using namespace coffrel::workspace;
using coffrel::Dialogs;
using coffrel::test::PaneRig;

namespace {

const QString kTreeMenu = QString::fromLatin1(Modmenus::treeMenuName);

// A pane with its tree menu built, and the window's own commands standing in as recorders.
struct MenuRig : PaneRig {
    MenuRig()
    {
        for (const QString* name : {&command::viewFullWindow, &command::showSettingsDialog, &command::requestClose,
                                    &command::showAbout, &command::showManual, &command::showWebSite,
                                    &command::showFolderWindow})
            commands.provide(*name, [this, n = *name] { ran.append(n); });
        EXPECT_EQ(Modmenus::buildLibraryTreeMenu(&menu, kTreeMenu, window.history_), kTreeMenu);
        pane.setMenu(&menu);
    }
    bool checked(const QString& key)
    {
        return menu.restoreMenuSet(kTreeMenu) && menu.itemChecked(menu.indexOfKey(key));
    }
    cPopupMenu6 menu;
    QStringList ran;
};

bool cannotRun(const QString& status)
{
    return status.endsWith(CommandTable::cannotRunText(QString()));
}

TEST(TreeMenuDispatch, EveryItemRunsItsCommandAndOnlyLaterWindowsFailWithoutTheirWindow)
{
    MenuRig rig;
    ASSERT_TRUE(rig.open());
    // Commands whose windows come with later parts of the program.
    const QSet<QString> later = {
        QStringLiteral("图像模式浏览"),     QStringLiteral("用操作系统打开"), QStringLiteral("编辑替换串组"),
        QStringLiteral("批量修改书库内容"), QStringLiteral("书库对拷"),       QStringLiteral("处理重复内容"),
        QStringLiteral("注解浏览与编辑"),   QStringLiteral("书库列表与选择"), QStringLiteral("Flash窗口"),
        QStringLiteral("网页浏览窗口"),     QStringLiteral("多媒体浏览窗口"), QStringLiteral("Office文档浏览窗口"),
        QStringLiteral("文本浏览窗口"),     QStringLiteral("PDF浏览窗口"),    QStringLiteral("图片浏览窗口"),
        QStringLiteral("realPlayer窗口"),
        // Answered by the main window itself (see the test on the real window below).
        QStringLiteral("建立程序关联"), QStringLiteral("清除程序关联"), QStringLiteral("所有贴士"), QStringLiteral("所有信息"),
    };
    // Submenu heads are never picked.
    const QSet<QString> heads = {QStringLiteral("选择保密库打开"), QStringLiteral("系统工具"),
                                 QStringLiteral("auther_function")};
    int keys = 0;
    for (const Modmenus::MenuRow& row : Modmenus::libraryTreeMenuRows()) {
        const QString key = QString::fromUtf8(row.key);
        if (key.isEmpty() || heads.contains(key))
            continue;
        ++keys;
        rig.select(QStringLiteral("3id"));
        rig.window.lines.clear();
        rig.pane.treeMenuCommand(key);
        EXPECT_EQ(cannotRun(rig.window.status()), later.contains(key)) << key.toStdString() << ": "
                                                                     << rig.window.status().toStdString();
        EXPECT_EQ(rig.window.busyDepth, 0) << key.toStdString() << " leaves the hourglass on";
        Dialogs::clearAnswers();
    }
    EXPECT_GE(keys, 80);
    // The window's own commands under the menu's keys.
    EXPECT_EQ(rig.ran, (QStringList{command::viewFullWindow, command::showAbout, command::showFolderWindow,
                                    command::showManual, command::showWebSite, command::showSettingsDialog,
                                    command::requestClose}));
}

TEST(TreeMenuDispatch, KeysThatLookAlikeReachTheirOwnCommands)
{
    MenuRig rig;
    rig.lib.add(6, 4, QStringLiteral("深处"), false, QByteArray("deep hello"), QStringLiteral("txt"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();

    struct Case {
        const char* selected;
        const char* key;
        const char* status;  // the status line afterwards ("" = not looked at)
        const char* asked;   // the text of the first question asked ("" = none asked)
        const char* after;   // the node selected afterwards ("" = not looked at)
    };
    const Case cases[] = {
        {"3id", "去上级目录", "", "", "2id"},
        {"3id", "文档列表窗口", "", "", "2id"},
        {"2id", "去下一目录", "", "", "5id"},
        {"3id", "转换Unicode到ANSI", "转换文本失败!(内容不是Unicode文本)", "", ""},
        {"3id", "去到注解链接2", "链接2 没有指定。", "", ""},
        {"3id", "去到注解链接3", "链接3 没有指定。", "", ""},
        {"3id", "浏览文本注解", "本条目暂无文本注解。", "", ""},
        {"3id", "选定影视类文档还原", "共还原 0/2 个文件。", "", ""},
        {"3id", "插入总类书类名", "", "请输入总类名称: ", ""},
        {"3id", "插入子类书类名", "", "请输入子类名称: ", ""},
        {"3id", "加入书签", "", "请输入标签名", ""},
        {"3id", "删除选定书类或主题", "", "确实要删除<说明>吗？", "3id"},
        {"3id", "清除所有自选标志", "", "你确定要清除目录<文档>下所有自选标志吗？", ""},
        {"3id", "导出所有自选", "", "你确定要导出目录<文档>下所有自选内容吗？", ""},
        {"3id", "删除所有自选", "", "你确定要删除目录<文档>下所有自选内容吗？", ""},
        {"3id", "打开书库", "", "请选择保密库数据库文件", "3id"},
        {"2id", "书签定位", "共找到 0 条记录。", "", ""},
        {"2id", "查看自选结果", "共找到 0 条记录。", "", ""},
        {"2id", "没有这个命令", "", "", "2id"},
    };
    for (const Case& c : cases) {
        rig.select(QString::fromLatin1(c.selected));
        rig.window.lines.clear();
        Dialogs::clearAsked();
        rig.pane.treeMenuCommand(QString::fromUtf8(c.key));
        if (*c.status)
            EXPECT_EQ(rig.window.status(), QString::fromUtf8(c.status)) << c.key;
        const auto asked = Dialogs::asked();
        if (*c.asked) {
            ASSERT_FALSE(asked.isEmpty()) << c.key;
            EXPECT_TRUE(asked.first().text == QString::fromUtf8(c.asked) || asked.first().title == QString::fromUtf8(c.asked))
                << c.key << ": " << asked.first().text.toStdString();
        } else {
            EXPECT_TRUE(asked.isEmpty()) << c.key << ": " << asked.first().text.toStdString();
        }
        if (*c.after)
            EXPECT_EQ(rig.pane.selectedKey(), QString::fromLatin1(c.after)) << c.key;
    }
    EXPECT_TRUE(rig.window.lines.isEmpty()) << "an unknown key did something";
    EXPECT_EQ(b.treeRecCount(), 6) << "a question left unanswered changed the library";

    // The UTF-8 conversion is the other item: the plain text of entry 3 is UTF-8 already.
    rig.select(QStringLiteral("3id"));
    rig.pane.treeMenuCommand(QStringLiteral("转换utf8到ANSI"));
    EXPECT_EQ(rig.window.status(), QStringLiteral("转换文本成功!"));

    // The two replace items: without and with the sub-categories.
    rig.pane.setReplaceList(QStringLiteral("hello\\#/bye"));
    rig.select(QStringLiteral("2id"));
    rig.pane.treeMenuCommand(QStringLiteral("选定类替换不替换子类"));
    EXPECT_EQ(coffrel::test::TestLibrary::readFrom(b, 6), QByteArray("deep hello"));
    EXPECT_EQ(coffrel::test::TestLibrary::readFrom(b, 3), QByteArray("bye library"));
    rig.pane.treeMenuCommand(QStringLiteral("选定类及子类全体换"));
    EXPECT_EQ(coffrel::test::TestLibrary::readFrom(b, 6), QByteArray("deep bye"));
}

TEST(TreeMenuDispatch, CheckItemsFlipAndHistoryItemsOpenTheirLibrary)
{
    MenuRig rig;
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();

    // "已读标记" marks, then unmarks, whatever node is selected.
    rig.select(QStringLiteral("3id"));
    EXPECT_FALSE(rig.checked(QStringLiteral("已读标记")));
    rig.pane.treeMenuCommand(QStringLiteral("已读标记"));
    EXPECT_TRUE(b.readedByID(3));
    EXPECT_TRUE(rig.checked(QStringLiteral("已读标记")));
    rig.pane.treeMenuCommand(QStringLiteral("已读标记"));
    EXPECT_FALSE(b.readedByID(3));
    EXPECT_FALSE(rig.checked(QStringLiteral("已读标记")));
    // "使用工具条" flips from the toolbar setting it was built with.
    EXPECT_TRUE(rig.checked(QStringLiteral("使用工具条")));
    rig.pane.treeMenuCommand(QStringLiteral("使用工具条"));
    EXPECT_FALSE(rig.checked(QStringLiteral("使用工具条")));

    // History items by number: one past the count does nothing, a valid one opens that library.
    coffrel::test::TestLibrary other(QStringLiteral("menu-other"));
    other.add(2, 1, QStringLiteral("别的库"), true);
    other.book.closeDB();
    rig.window.history_ = {rig.lib.path, other.path};
    rig.pane.treeMenuCommand(QStringLiteral("hispath_03"));
    EXPECT_EQ(b.myDBName(), rig.lib.path);
    rig.pane.treeMenuCommand(QStringLiteral("hispath_02"));
    EXPECT_EQ(QFileInfo(b.myDBName()).canonicalFilePath(), QFileInfo(other.path).canonicalFilePath());
    EXPECT_EQ(rig.tree().nodeText(QStringLiteral("2id")), QStringLiteral("别的库"));
}

// The items the main window answers itself, on the real window.
class TreeMenuWindowTest : public coffrel::test::WorkspaceShellTest {};

TEST_F(TreeMenuWindowTest, TheWindowsOwnItemsRunThere)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();

    pane.treeMenuCommand(QStringLiteral("建立程序关联"));
    ASSERT_FALSE(Dialogs::asked().isEmpty());
    EXPECT_TRUE(Dialogs::asked().last().text.startsWith(QStringLiteral("文件关联建立"))) << Dialogs::asked().last().text.toStdString();
    pane.treeMenuCommand(QStringLiteral("清除程序关联"));
    EXPECT_TRUE(Dialogs::asked().last().text.startsWith(QStringLiteral("文件关联清除"))) << Dialogs::asked().last().text.toStdString();

    // The tips and the information lines are shown as a text.
    ASSERT_NE(w->scrollInfo(), nullptr);
    pane.treeMenuCommand(QStringLiteral("所有贴士"));
    QWidget* shown = w->cmedia()->currentControl();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, static_cast<QWidget*>(w->rt1));
    QString tips = w->scrollInfo()->AllAppTips();
    tips.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(w->rt1->toPlainText().trimmed(), tips.trimmed());

    pane.treeMenuCommand(QStringLiteral("退出"));
    EXPECT_TRUE(w->closeRequested);
}

}  // namespace
