// A category copied into a second library in the two-library window, the copies found by the duplicate finder
// across both libraries, one copy deleted there; both library files pass the library check afterwards and hold
// what the user expects.
#include <sqlite3.h>

#include <QListWidget>
#include <QTreeWidget>

#include "Journey.h"
#include "LibraryFixture.h"
#include "app/widgets/MainWindow.h"
#include "common/Dialogs.h"
#include "library/clsDAODB.h"
#include "library/ctreebook.h"
#include "librarytools/DuplicateFinder.h"
#include "librarytools/widgets/FormDuplicates.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

// SQLite's own check of the file, and the program's: a library of this program.
QString libraryCheck(const QString& file)
{
    // The program's own check comes first, and a file that fails it never reaches SQLite.
    if (!clsDAODB().isTreeBookDB(file))
        return QStringLiteral("not a library");
    sqlite3* db = nullptr;
    // This answer also stands when the file opens but the check cannot be prepared or gives no
    // row, since only a first row replaces it.
    QString answer = QStringLiteral("cannot open");
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // A sound file gives the single row "ok" and a damaged one gives rows that describe the
        // damage. The first row is therefore enough for a caller that compares with "ok".
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The column text belongs to the statement, so it is copied into the QString before this
        // call. If the prepare failed, st is still null and finalizing it does nothing.
        sqlite3_finalize(st);
    }
    // SQLite can hand back a handle even when the open fails, so the close stands outside the
    // branch. Closing a null handle does nothing.
    sqlite3_close(db);
    return answer;
}

class TwoLibraries : public Journey {};

// Library a is the one the program is started with; b comes in by its path, first in the copy
// window and then in the finder. The contents are checked only after run() has returned, by
// reading both files again.
TEST_F(TwoLibraries, CopyFindTheDuplicatesDeleteOneAndCheckBoth)
{
    TestLibrary a(QStringLiteral("first"));
    a.add(2, 1, QStringLiteral("文档"), true);
    a.add(3, 2, QStringLiteral("说明"), false, QByteArray("the same text in both libraries"), QStringLiteral("txt"));
    a.add(4, 2, QStringLiteral("目录"), false, QByteArray("a second text"), QStringLiteral("txt"));
    a.add(5, 1, QStringLiteral("其他"), true);
    // Closed here because the program opens the same file itself during run().
    a.book.closeDB();
    TestLibrary b(QStringLiteral("second"));
    b.add(2, 1, QStringLiteral("收件"), true);
    b.book.closeDB();

    run(
        [&](FormTamsel私密保险库& w) {
            workspace::LibraryWorkspace& ws = workspaceOf(w);
            step(QStringLiteral("library-open"), [&] {
                // A failed ASSERT_ returns from this lambda only, not from the test body.
                ASSERT_TRUE(w.cbook() && w.cbook()->openOK());
                ASSERT_NE(treeItemTitled(w.tvw1, QStringLiteral("文档")), nullptr);
            });

            step(QStringLiteral("copy-category"), [&] {
                QTreeWidgetItem* docs = treeItemTitled(w.tvw1, QStringLiteral("文档"));
                clickItem(w.tvw1, docs);
                const QString copied = copyInTwoLibraryWindow(w, docs, b.path, QStringLiteral("2id"), QStringLiteral("2id"));
                // The 3 records are the category 文档 itself and the two texts under it; 其他 lies
                // beside it and is not counted.
                EXPECT_EQ(copied, QStringLiteral("共 3 条记录从 文档 复制到 收件"));
            });

            step(QStringLiteral("find-duplicates"), [&] {
                EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("处理重复内容")));
                Form处理相同内容* finder = Form处理相同内容::instance(false);
                ASSERT_NE(finder, nullptr);
                ASSERT_TRUE(waitFor([&] { return finder->isVisible(); }));
                // The answer is queued before the menu entry runs, because the question comes up
                // inside that call.
                Dialogs::queueAnswer(b.path);  // "加入库": the second library
                finder->runMenu(QStringLiteral("menu_加入书库"));
                EXPECT_EQ(finder->List1->count(), 2);
                finder->runMenu(QStringLiteral("menu_开始搜索"));
                // The two libraries now hold four texts, two originals and two copies, but the
                // list has one row for each repeated text, so 2 rows are expected.
                ASSERT_TRUE(waitFor([&] { return finder->lvw2->topLevelItemCount() == 2; }))
                    << finder->lvw2->topLevelItemCount();
                EXPECT_EQ(finder->panelText(3), QStringLiteral("共2条."));
            });

            step(QStringLiteral("delete-one-copy"), [&] {
                Form处理相同内容* finder = Form处理相同内容::instance(false);
                ASSERT_NE(finder, nullptr);
                QTreeWidgetItem* row = nullptr;
                // The row is found by its title in column 1, so the test does not depend on the
                // order of the results.
                for (int i = 0; i < finder->lvw2->topLevelItemCount(); ++i)
                    if (finder->lvw2->topLevelItem(i)->text(1) == QStringLiteral("说明"))
                        row = finder->lvw2->topLevelItem(i);
                ASSERT_NE(row, nullptr);
                // The menu entry deletes what is selected, so any earlier selection is dropped
                // first and exactly this row is marked.
                finder->lvw2->clearSelection();
                finder->lvw2->setCurrentItem(row);
                row->setSelected(true);
                Dialogs::queueAnswer(vbYes);
                finder->runMenu(QStringLiteral("menu_删除所选"));
                EXPECT_EQ(finder->lvw2->topLevelItemCount(), 1);
                EXPECT_EQ(finder->panelText(2), QStringLiteral("共删除1条记录."));
                Dialogs::queueAnswer(vbNo);  // the result is not kept
                finder->close();
            });
        },
        {a.path});

    // Both files pass the check; the first keeps its texts, the second its copy less the deleted one.
    EXPECT_EQ(libraryCheck(a.path), QStringLiteral("ok"));
    EXPECT_EQ(libraryCheck(b.path), QStringLiteral("ok"));
    const QMap<QString, QByteArray> first = libraryEntries(a.path);
    // The original must outlive the deletion of its copy, so the bytes are compared and not just
    // the title.
    EXPECT_EQ(first.value(QStringLiteral("文档/说明.txt")), QByteArray("the same text in both libraries"));
    EXPECT_EQ(first.value(QStringLiteral("文档/目录.txt")), QByteArray("a second text"));
    const QMap<QString, QByteArray> second = libraryEntries(b.path);
    // The whole key list is compared, so an entry too many fails as well as one missing. The path
    // also shows that 文档 was copied as a category under 收件, not just its texts.
    EXPECT_EQ(QStringList(second.keys()), QStringList{QStringLiteral("收件/文档/目录.txt")})
        << QStringList(second.keys()).join(QLatin1Char(' ')).toStdString();
}

}  // namespace
