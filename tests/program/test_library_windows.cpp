// The windows that hand over to a later folder's window, as the program composes them: the two-library window's
// "批量修改库内容" opens the batch editor on the pane's own library at the category selected there, and the folder
// reading window's "divfile" the text splitter on the selected file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>

#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "TestSupport.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/Install.h"
#include "batch/widgets/BatchWindows.h"
#include "batch/widgets/Install.h"
#include "batch/widgets/ToolWindows.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/LibraryCopyPanes.h"
#include "librarytools/widgets/FormLibraryCopy.h"
#include "librarytools/widgets/Install.h"

using coffrel::test::TestLibrary;

TEST(LibraryWindows, TheTwoLibraryWindowOpensTheBatchEditorOnItsPane)
{
    coffrel::librarytools::install();
    coffrel::batch::install();
    TestLibrary lib(QStringLiteral("two-lib-batch"));
    lib.add(2, 1, QStringLiteral("文档"), true);
    lib.add(3, 2, QStringLiteral("说明"), false, QByteArray("hello"), QStringLiteral("txt"));
    {
        Form书库对拷 w;
        // The window gets the address of the fixture's library, so lib is declared first and
        // outlives it.
        w.setCtreebook(&lib.book);
        w.show();
        // Pane 1 is brought to category 2, the category is selected in its tree and the pane made
        // current, all before the menu command runs, since the command works from that state.
        w.panes().gotoId(1, 2);
        w.panes().tree(1).setSelectedKey(QStringLiteral("2id"));
        w.setCurrentPane(1);
        w.runMenu(QStringLiteral("menu_批量修改书库内容"));
        Form批量修改书库* editor = Form批量修改书库::instance();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        // The editor must work on the library pane 1 holds, not on another one.
        EXPECT_EQ(editor->cbook(), w.panes().book(1));
        editor->close();
        w.reject();
    }
}

namespace {
class FolderHandOffs : public coffrel::test::ShellTest {};
}  // namespace

TEST_F(FolderHandOffs, TheFolderWindowOpensTheSplitterOnTheSelectedFile)
{
    ASSERT_TRUE(start());
    coffrel::batch::install();
    // freshDir's result ends with a slash, so the name is appended directly; mkpath then creates
    // the folder, as QFile would not.
    const QString root = coffrel::test::freshDir(QStringLiteral("split-root")) + QStringLiteral("texts");
    QDir().mkpath(root);
    QFile f(root + QStringLiteral("/long.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("line\n");
    // Closing flushes the line to disk before the window reads the folder; fileName() stays valid
    // afterwards.
    f.close();
    coffrel::archives::FormTreePath w;
    w.setCurrWorkDir(root);
    w.load();
    w.show();
    // Tree nodes are selected by key, so the path is translated first, which needs the folder
    // loaded above.
    w.treeView().setSelectedKey(w.ctp().path2Key(f.fileName()));
    w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QStringLiteral("divfile"));
    Form批量分解文件* splitter = Form批量分解文件::instance();
    EXPECT_TRUE(splitter->isVisible());
    EXPECT_EQ(splitter->path(), f.fileName());
    splitter->close();
    w.close();
}

TEST_F(FolderHandOffs, TheDiskBatchWindowRemembersItsSourceFolders)
{
    ASSERT_TRUE(start());
    const QString a = coffrel::test::freshDir(QStringLiteral("batch-src-a"));
    const QString b = coffrel::test::freshDir(QStringLiteral("batch-src-b"));
    {
        // The block destroys this window before the next is built, so the second list has to come
        // from what was remembered, not from a live window.
        Form批量处理文件 w;
        w.setPath(a);
        w.setPath(b);
        // Folder a comes a second time, after b, so a check against just the latest entry would
        // let it in twice.
        w.setPath(a);
        EXPECT_EQ(w.source()->count(), 2) << "a folder is listed once";
        w.close();
    }
    Form批量处理文件 again;
    EXPECT_EQ(again.source()->count(), 2);
    // The list is searched for the canonical form, without the trailing slash freshDir gives;
    // findText returns -1 for a missing text.
    EXPECT_GE(again.source()->findText(QDir(a).canonicalPath()), 0);
    EXPECT_GE(again.source()->findText(QDir(b).canonicalPath()), 0);
}
