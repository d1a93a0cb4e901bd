// The library windows that hand over to a later folder's window, as the program composes them: the two-library
// window's "批量修改库内容" opens the batch editor on the pane's own library at the category selected there.
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "batch/widgets/BatchWindows.h"
#include "batch/widgets/Install.h"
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
        w.setCtreebook(&lib.book);
        w.show();
        w.panes().gotoId(1, 2);
        w.panes().tree(1).setSelectedKey(QStringLiteral("2id"));
        w.setCurrentPane(1);
        w.runMenu(QStringLiteral("menu_批量修改书库内容"));
        Form批量修改书库* editor = Form批量修改书库::instance();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->cbook(), w.panes().book(1));
        editor->close();
        w.reject();
    }
}
