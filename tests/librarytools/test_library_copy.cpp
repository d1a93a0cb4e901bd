// The two-library window's commands between real library files: copy, move, merge and delete, the drags, and
// the refusals (a protected category without its password, a copy into itself when both panes show one
// file, a move whose copy failed); and the caller's library object left on its library.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "LibraryFixture.h"
#include "common/Dialogs.h"
#include "library/TreeColors.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/LibraryCopyPanes.h"
#include "librarytools/widgets/Install.h"

using namespace coffrel::librarytools;
using coffrel::Dialogs;
using coffrel::test::TestLibrary;

namespace {

struct CopyRig {
    CopyRig()
        : a(QStringLiteral("copy-a")), b(QStringLiteral("copy-b")), v1(&t1), v2(&t2),
          panes(v1, v2, coffrel::kKeepBackColour, coffrel::kKeepBackColour)
    {
        install();
        a.add(2, 1, QStringLiteral("文档"), true);
        a.add(3, 2, QStringLiteral("说明"), false, QByteArray("hello"), QStringLiteral("txt"));
        a.add(4, 2, QStringLiteral("子类"), true);
        a.add(5, 4, QStringLiteral("深处"), false, QByteArray("deep"), QStringLiteral("txt"));
        a.add(6, 1, QStringLiteral("私密"), true);
        a.add(7, 6, QStringLiteral("秘密"), false, QByteArray("secret"), QStringLiteral("txt"));
        qint32 six = 6;
        EXPECT_TRUE(a.book.putPasswd(QStringLiteral("pw"), six));
        b.add(2, 1, QStringLiteral("收件"), true);
        a.book.closeDB();
        b.book.closeDB();
        EXPECT_TRUE(caller.openDB(a.path));
        panes.showMsg = [this](const QString& t, int code) { (code == 2 ? panel2 : panel1) = t; };
        panes.setCallerBook(&caller);
    }
    qint32 rows(const QString& path)
    {
        ctreebook c;
        return c.openDB(path) ? c.treeRecCount() : -1;
    }
    void select(int pane, qint32 id)
    {
        panes.gotoId(pane, id);
        panes.tree(pane).setSelectedKey(QString::number(id) + QStringLiteral("id"));
    }
    TestLibrary a, b;
    ctreebook caller;
    QTreeWidget t1, t2;
    coffrel::QtTreeView v1, v2;
    LibraryCopyPanes panes;
    QString panel1, panel2;
};

TEST(LibraryCopy, CopiesAndMovesBetweenLibrariesAndMovesOnlyWhatWasCopiedWhole)
{
    CopyRig r;
    ASSERT_TRUE(r.panes.openLibraryInPane(r.b.path, 2));
    const qint32 before = r.rows(r.b.path);
    // Copy "文档" (4 records) of pane 1 into "收件" of pane 2.
    r.select(1, 2);
    r.select(2, 2);
    EXPECT_EQ(r.panes.copyFromOther(2), 4);
    EXPECT_EQ(r.rows(r.b.path), before + 4);
    EXPECT_EQ(r.panel2, QStringLiteral("共 4 条记录从 文档 复制到 收件"));
    // An entry as target means its category.
    r.select(1, 3);
    r.select(2, 2);
    EXPECT_EQ(r.panes.copyFromOther(2), 1);

    // A move deletes the source once everything was copied (and the user said yes).
    const qint32 aRows = r.rows(r.a.path);
    r.select(1, 4);
    r.select(2, 2);
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_EQ(r.panes.moveFromOther(2), 2);
    EXPECT_EQ(r.rows(r.a.path), aRows - 2);
    EXPECT_FALSE(r.caller.ispath(4));

    // The target closed: nothing can be copied, so nothing is deleted and nothing asked.
    r.select(1, 2);
    r.panes.book(2)->closeDB();
    const qint32 aNow = r.rows(r.a.path);
    EXPECT_LT(r.panes.moveFromOther(2), 1);
    EXPECT_EQ(r.rows(r.a.path), aNow);
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);
}

TEST(LibraryCopy, AMoveKeepsItsSourceWhenAProtectedSubCategoryWasLeftBehind)
{
    CopyRig r;
    ASSERT_TRUE(r.panes.openLibraryInPane(r.b.path, 2));
    qint32 four = 4;
    ASSERT_TRUE(r.caller.putPasswd(QStringLiteral("sub"), four));
    r.caller.closeDB();
    ASSERT_TRUE(r.caller.openDB(r.a.path));
    r.panes.setCallerBook(&r.caller);
    const qint32 aRows = r.rows(r.a.path);
    r.select(1, 2);
    r.select(2, 2);
    Dialogs::clearAsked();
    EXPECT_GE(r.panes.moveFromOther(2), 0);
    for (const coffrel::DialogRequest& q : Dialogs::asked())
        EXPECT_FALSE(q.text.startsWith(QStringLiteral("确实要删除"))) << q.text.toStdString();
    EXPECT_EQ(r.rows(r.a.path), aRows);
    EXPECT_TRUE(r.caller.ispath(2));
}

TEST(LibraryCopy, ACopyReportsItsProgressAndACancelTakesBackWhatItWrote)
{
    CopyRig r;
    ASSERT_TRUE(r.panes.openLibraryInPane(r.b.path, 2));
    const qint32 before = r.rows(r.b.path);
    QList<qint32> seen;
    r.panes.progress = [&](qint32 done, qint32 total) {
        seen << done;
        EXPECT_EQ(total, 4);
        return done < 3;  // cancelled at the third record
    };
    r.select(1, 2);
    r.select(2, 2);
    EXPECT_EQ(r.panes.copyFromOther(2), 0);
    EXPECT_EQ(r.panel2, QStringLiteral("复制已取消，没有记录被复制。"));
    EXPECT_EQ(seen, (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(r.rows(r.b.path), before);
    // The next copy runs whole.
    seen.clear();
    r.panes.progress = [&](qint32 done, qint32) {
        seen << done;
        return true;
    };
    r.select(2, 2);
    EXPECT_EQ(r.panes.copyFromOther(2), 4);
    EXPECT_EQ(seen, (QList<qint32>{1, 2, 3, 4}));
    EXPECT_EQ(r.rows(r.b.path), before + 4);
}

TEST(LibraryCopy, AProtectedCategoryIsCopiedMovedDeletedOrDraggedOnlyWithItsPassword)
{
    CopyRig r;
    ASSERT_TRUE(r.panes.openLibraryInPane(r.b.path, 2));
    const qint32 before = r.rows(r.b.path);
    // A right click selects the category without opening it.
    r.panes.tree(1).setSelectedKey(QStringLiteral("6id"));
    r.select(2, 2);
    Dialogs::queueAnswer(QStringLiteral("wrong"));
    EXPECT_EQ(r.panes.copyFromOther(2), -1);
    EXPECT_EQ(r.rows(r.b.path), before);
    Dialogs::queueAnswer(QString());  // cancelled
    EXPECT_TRUE(r.panes.startDrag(1).isEmpty());
    Dialogs::queueAnswer(QStringLiteral("wrong"));
    EXPECT_FALSE(r.panes.deleteSelected(1));
    EXPECT_TRUE(r.caller.ispath(6));
    // With its password the copy takes the category with its entry.
    Dialogs::queueAnswer(QStringLiteral("pw"));
    EXPECT_EQ(r.panes.copyFromOther(2), 2);
    EXPECT_EQ(r.rows(r.b.path), before + 2);
    // Opened now: a drag starts unasked.
    EXPECT_EQ(r.panes.startDrag(1), QStringLiteral("6id"));
    r.panes.endDrag();
}

TEST(LibraryCopy, BothPanesOnOneFileRefuseCopiesIntoThemselvesAndAMergeIntoItself)
{
    CopyRig r;
    ASSERT_TRUE(r.panes.openLibraryInPane(r.a.path, 2));
    ASSERT_TRUE(r.panes.sameFile());
    const qint32 before = r.rows(r.a.path);
    // "文档" into its own sub-category, and into itself.
    r.select(1, 2);
    r.select(2, 4);
    EXPECT_EQ(r.panes.copyFromOther(2), -1);
    EXPECT_EQ(r.panel2, QStringLiteral("不能复制到自己或自己的子类！"));
    r.select(2, 2);
    EXPECT_EQ(r.panes.copyFromOther(2), -1);
    // The same by a drag from pane 1 onto pane 2.
    ASSERT_EQ(r.panes.startDrag(1), QStringLiteral("2id"));
    EXPECT_FALSE(r.panes.drop(2, QStringLiteral("4id"), QStringLiteral("2id"), {}));
    r.panes.endDrag();
    EXPECT_EQ(r.panes.mergeIntoOther(1), -1);
    EXPECT_EQ(r.rows(r.a.path), before);
    // Elsewhere in the same file a copy is fine.
    r.select(1, 4);
    r.select(2, 1);
    EXPECT_EQ(r.panes.copyFromOther(2), 2);
    EXPECT_EQ(r.rows(r.a.path), before + 2);
}

TEST(LibraryCopy, MergesAndDropsWithinAPaneAndFromOutside)
{
    CopyRig r;
    ASSERT_TRUE(r.panes.openLibraryInPane(r.b.path, 2));
    const qint32 bBefore = r.rows(r.b.path);
    // The library into the other: its unlocked top records with everything below them.
    // The protected category stays behind.
    const qint32 merged = r.panes.mergeIntoOther(1);
    EXPECT_EQ(merged, 4);
    EXPECT_EQ(r.rows(r.b.path), bBefore + 4);
    // Both into a new library.
    const QString made = r.a.dir + QStringLiteral("both.cfk");
    EXPECT_GT(r.panes.mergeBothInto(made), 0);
    EXPECT_GT(r.rows(made), 1);

    // Within a pane a drag moves; onto a sibling or below itself it is refused.
    r.select(1, 4);
    ASSERT_EQ(r.panes.startDrag(1), QStringLiteral("4id"));
    EXPECT_FALSE(r.panes.drop(1, QStringLiteral("5id"), QStringLiteral("4id"), {}));
    EXPECT_EQ(r.panel1, QStringLiteral("不能复制到自己或自己的子类！"));
    EXPECT_TRUE(r.panes.drop(1, QStringLiteral("1id"), QStringLiteral("4id"), {}));
    r.panes.endDrag();
    EXPECT_EQ(r.caller.pidByID(4), 1);

    // Files dropped from outside go into the target's category.
    const QString file = r.b.writeFile(QStringLiteral("外来.txt"), QByteArray("outside"));
    r.select(2, 2);
    const qint32 bNow = r.rows(r.b.path);
    EXPECT_TRUE(r.panes.drop(2, QStringLiteral("2id"), QString(), {file}));
    EXPECT_EQ(r.rows(r.b.path), bNow + 1);
    EXPECT_GT(r.panes.book(2)->findPidBT(2, QStringLiteral("外来"), QStringLiteral("txt")), 0);
    EXPECT_FALSE(r.panes.drop(2, QString(), QString(), {file}));
}

TEST(LibraryCopy, Pane1OpensOtherLibrariesInItsOwnObjectAndLeavesTheCallersAlone)
{
    CopyRig r;
    const qint32 callerHandle = 77;
    r.caller.setIhwnd(callerHandle);
    {
        QTreeWidget t1, t2;
        coffrel::QtTreeView v1(&t1), v2(&t2);
        LibraryCopyPanes panes(v1, v2, coffrel::kKeepBackColour, coffrel::kKeepBackColour);
        panes.setCallerBook(&r.caller);
        EXPECT_EQ(panes.book(1), &r.caller);
        ASSERT_TRUE(panes.openLibraryInPane(r.b.path, 1));
        EXPECT_NE(panes.book(1), &r.caller);
        EXPECT_EQ(r.caller.myDBName(), r.a.path);
        EXPECT_TRUE(r.caller.openOK());
        // A refused password in pane 1 closes the pane's object, not the caller's.
        qint32 root = 1;
        ASSERT_TRUE(panes.book(1)->putPasswd(QStringLiteral("lib"), root));
        Dialogs::queueAnswer(QStringLiteral("no"));
        EXPECT_FALSE(panes.openLibraryInPane(r.b.path, 1));
        EXPECT_TRUE(r.caller.openOK());
        EXPECT_EQ(r.caller.myDBName(), r.a.path);
    }
    EXPECT_EQ(r.caller.ihwnd(), callerHandle);
}

}  // namespace
