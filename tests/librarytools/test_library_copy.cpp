// The two-library window's commands between real library files: copy, move, merge and delete, the drags, and
// the refusals (a protected category without its password, a copy into itself when both panes show one
// file, a move whose copy failed); and the caller's library object left on its library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <QTreeWidget>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LibraryFixture.h"
#include "common/Dialogs.h"
#include "library/DaoEngine.h"
#include "library/TreeColors.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/LibraryCopyPanes.h"
#include "librarytools/widgets/FormDuplicates.h"
#include "librarytools/widgets/FormLibraryCopy.h"
#include "librarytools/widgets/Install.h"
#include "common/cInifile.h"
#include "ui/ModPubShare2.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/ShowAboveModal.h"
#include "TestSupport.h"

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

// The arrows: from an entry up and down go to its category (closed), down past it to the category after it when
// there is one; from a category up goes to the sibling before it, down to the one after it.
TEST(LibraryCopy, UpAndDownWalkTheTreeFromEntriesAndCategories)
{
    CopyRig r;
    const struct {
        qint32 from;
        bool down;
        qint32 to;
        qint32 closed;  // a category left closed, or 0
    } cases[] = {
        {5, false, 4, 4},  // an entry's category
        {4, false, 3, 0},  // the sibling before
        {2, false, 2, 0},  // the first one stays
        {5, true, 4, 4},   // no category after "子类": its own
        {2, true, 6, 0},   // the sibling after
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.down ? " down" : " up"));
        r.select(1, c.from);
        if (c.down)
            r.panes.down(1);
        else
            r.panes.up(1);
        EXPECT_EQ(r.panes.tree(1).selectedKey(), QString::number(c.to) + QStringLiteral("id"));
        if (c.closed) {
            EXPECT_FALSE(r.panes.tree(1).nodeExpanded(QString::number(c.closed) + QStringLiteral("id")));
        }
    }
}

// Every refusal of the panes says what happened: a copy or a move with a pane that has no library, a declined
// delete, a library another program holds (which is no wrong password).
TEST(LibraryCopy, RefusalsSayWhatHappened)
{
    CopyRig r;
    r.select(1, 2);
    const struct {
        const char* what;
        std::function<qint32()> run;
        QString* panel;
        QString said;
    } cases[] = {
        {"copy into the empty pane", [&] { return r.panes.copyFromOther(2); }, &r.panel2,
         QStringLiteral("复制出错：本方书库未打开")},
        {"copy from the empty pane", [&] { return r.panes.copyFromOther(1); }, &r.panel1,
         QStringLiteral("复制出错：对方书库未打开")},
        {"move from the empty pane", [&] { return r.panes.moveFromOther(1); }, &r.panel1,
         QStringLiteral("移动出错：对方书库未打开")},
    };
    for (const auto& c : cases) {
        c.panel->clear();
        EXPECT_EQ(c.run(), -1) << c.what;
        EXPECT_EQ(*c.panel, c.said) << c.what;
    }
    Dialogs::queueAnswer(coffrel::vbNo);
    EXPECT_FALSE(r.panes.deleteSelected(1));
    EXPECT_EQ(r.panel1, QStringLiteral("<文档>没有删除。"));
    EXPECT_TRUE(r.caller.ispath(2));

    const int fd = ::open(QFile::encodeName(r.b.path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(r.panes.openLibraryInPane(r.b.path, 2));
    ::close(fd);
    EXPECT_EQ(r.panel2, QStringLiteral("文件 ") + r.b.path + QStringLiteral("不能载入: 库文件正在被使用"));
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

TEST(LibraryCopy, AMergeReportsItsProgressAndACancelTakesBackWhatItWrote)
{
    CopyRig r;
    ASSERT_TRUE(r.panes.openLibraryInPane(r.b.path, 2));
    const qint32 before = r.rows(r.b.path);
    QList<qint32> seen;
    qint32 cancelAt = 3;
    r.panes.progress = [&](qint32 done, qint32 total) {
        seen << done;
        EXPECT_EQ(total, 4);  // the protected category stays behind and is not counted
        return done < cancelAt;
    };
    EXPECT_EQ(r.panes.mergeIntoOther(1), 0);
    EXPECT_EQ(r.panel1, QStringLiteral("合并已取消，没有记录被合并。"));
    EXPECT_EQ(seen, (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(r.rows(r.b.path), before);
    EXPECT_EQ(r.panes.book(2)->treeRecCount(), before);

    // Both into a new library, cancelled in the first: the new library holds nothing of either.
    const QString made = r.a.dir + QStringLiteral("both.cfk");
    cancelAt = 2;
    seen.clear();
    r.panes.progress = [&](qint32 done, qint32) {
        seen << done;
        return done < cancelAt;
    };
    EXPECT_EQ(r.panes.mergeBothInto(made), 0);
    EXPECT_EQ(r.rows(made), 1);

    // Uncancelled, each runs whole.
    cancelAt = 1000;
    seen.clear();
    EXPECT_EQ(r.panes.mergeIntoOther(1), 4);
    EXPECT_EQ(seen, (QList<qint32>{1, 2, 3, 4}));
    EXPECT_EQ(r.rows(r.b.path), before + 4);
}

// A merge killed at any moment leaves the target as it was or with the whole merge, never an entry without its
// content.
TEST(LibraryCopy, AMergeKilledAtAnyMomentLeavesTheTargetWholeOrUntouched)
{
    TestLibrary a(QStringLiteral("kill-a")), b(QStringLiteral("kill-b"));
    constexpr qint32 kFolders = 6, kPerFolder = 80;
    {
        coffrel::dao::Transaction t(a.book.myDB());
        qint32 id = 2;
        for (qint32 f = 0; f < kFolders; ++f) {
            const qint32 folder = id++;
            a.add(folder, 1, QStringLiteral("类%1").arg(f), true);
            for (qint32 e = 0; e < kPerFolder; ++e, ++id)
                a.add(id, folder, QStringLiteral("条%1").arg(id), false, QByteArray(1500 + id, char('a' + id % 26)));
        }
        ASSERT_TRUE(t.commit());
    }
    constexpr qint32 kMerged = kFolders * (kPerFolder + 1);
    b.add(2, 1, QStringLiteral("收件"), true);
    b.add(3, 2, QStringLiteral("旧条"), false, QByteArray("old"));
    a.book.closeDB();
    b.book.closeDB();
    const qint32 before = 3;

    struct Round {
        qint32 killAt;   // the child kills itself as the merge reports this record (0: never)
        int afterMs;     // else it is killed this long after its first record (-1: never)
    };
    const Round rounds[] = {{1, -1}, {kMerged / 3, -1}, {kMerged - 1, -1}, {kMerged, -1},
                            {0, 2},  {0, 15},           {0, 40},          {0, -1}};
    for (const Round& round : rounds) {
        SCOPED_TRACE(testing::Message() << "kill at record " << round.killAt << ", after " << round.afterMs << " ms");
        const QString target = b.dir + QStringLiteral("round.cfk");
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(b.path, target));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            ctreebook caller;
            if (!caller.openDB(a.path))
                _exit(2);
            QTreeWidget t1, t2;
            coffrel::QtTreeView v1(&t1), v2(&t2);
            LibraryCopyPanes panes(v1, v2, coffrel::kKeepBackColour, coffrel::kKeepBackColour);
            panes.setCallerBook(&caller);
            if (!panes.openLibraryInPane(target, 2))
                _exit(3);
            // The merge's own message for each record it is about to copy.
            qint32 done = 0;
            QObject::connect(&caller, &ctreebook::showMsg, [&](qint32, QString& text, bool&) {
                if (!text.startsWith(QStringLiteral("正在转出")))
                    return;
                if (++done == 1 && write(fds[1], "s", 1) != 1)
                    _exit(4);
                if (done == round.killAt)
                    kill(getpid(), SIGKILL);
            });
            const qint32 n = panes.mergeIntoOther(1);
            _exit(n == kMerged ? 0 : 5);
        }
        close(fds[1]);
        char c = 0;
        const bool started = read(fds[0], &c, 1) == 1;
        if (started && round.afterMs >= 0) {
            QThread::msleep(round.afterMs);
            kill(child, SIGKILL);
        }
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started);
        if (round.killAt > 0)
            EXPECT_TRUE(WIFSIGNALED(status));
        else if (round.afterMs < 0)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        ctreebook check;
        ASSERT_TRUE(check.openDB(target));
        auto q = check.myDB()->openQuery(QStringLiteral(
            "SELECT COUNT(*) FROM tree t WHERE t.path = 0 AND NOT EXISTS (SELECT 1 FROM nr n WHERE n.id = t.id)"));
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toInt(), 0) << "entries without their content";
        const qint32 rows = check.treeRecCount();
        EXPECT_TRUE(rows == before || rows == before + kMerged) << rows;
        if (round.killAt > 0)
            EXPECT_EQ(rows, before);
        if (round.killAt == 0 && round.afterMs < 0)
            EXPECT_EQ(rows, before + kMerged);
        check.closeDB();
    }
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

// The real window on the caller's library: its bar where it was left, its pane 1 back on the caller's node each
// time the window comes to the front, and the first-node click that follows a collapse.
TEST(LibraryCopyWindow, KeepsItsBarReturnsToTheCallersNodeAndSelectsTheCollapsedNodeAgain)
{
    install();
    clearWindowMemory();
    TestLibrary a(QStringLiteral("copy-window"));
    a.add(2, 1, QStringLiteral("文档"), true);
    a.add(3, 2, QStringLiteral("子类"), true);
    a.add(4, 3, QStringLiteral("深处"), false, QByteArray("deep"), QStringLiteral("txt"));
    a.add(5, 1, QStringLiteral("另类"), true);
    a.book.closeDB();
    ctreebook caller;
    ASSERT_TRUE(caller.openDB(a.path));
    cInifile ini(coffrel::test::freshDir(QStringLiteral("copy-window-ini")) + QStringLiteral("Coffrel.ini"));
    coffrel::setIniForShare(&ini);
    ASSERT_TRUE(ini.write(QStringLiteral("机密库对拷窗口定位"), QStringLiteral("splitLeft"), QStringLiteral("300")));
    {
        Form书库对拷 w;
        w.setCtreebook(&caller);
        w.setSelectedID(4);
        w.resize(900, 620);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.splitter()->sizes().value(0), 300);
        QTreeWidget* t = w.paneTree(1);
        coffrel::QtTreeView& view = w.paneView(1);
        ASSERT_TRUE(view.hasNode(QStringLiteral("4id")));
        const auto rectOf = [&](const QString& key) { return t->visualItemRect(view.item(key)); };

        // A collapse selects the collapsed node; a click report for the first node right after it selects the
        // collapsed node again, without opening anything; the next one opens the first node.
        t->collapseItem(view.item(QStringLiteral("2id")));
        EXPECT_EQ(view.selectedKey(), QStringLiteral("2id"));
        w.showMsg(QStringLiteral("before"), 1);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rectOf(QStringLiteral("1id")).center());
        EXPECT_EQ(view.selectedKey(), QStringLiteral("2id"));
        EXPECT_EQ(w.panelText(1), QStringLiteral("before")) << "no opening ran";
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rectOf(QStringLiteral("1id")).center());
        EXPECT_EQ(view.selectedKey(), QStringLiteral("1id"));
        EXPECT_TRUE(w.panelText(1).isEmpty()) << "the opening empties the pane's panel";
        // Another node collapsed, then a click on another node: that node opens as usual.
        t->collapseItem(view.item(QStringLiteral("1id")));
        t->expandItem(view.item(QStringLiteral("1id")));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rectOf(QStringLiteral("5id")).center());
        EXPECT_EQ(view.selectedKey(), QStringLiteral("5id"));

        // Another window to the front and back: pane 1 opens down to the caller's node again.
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(coffrel::test::waitUntil([&] { return other.isActiveWindow(); }));
        w.activateWindow();
        ASSERT_TRUE(coffrel::test::waitUntil([&] { return w.isActiveWindow(); }));
        EXPECT_EQ(view.selectedKey(), QStringLiteral("4id"));

        // The bar moved by hand is remembered, and saved with the window.
        QSplitterHandle* handle = w.splitter()->handle(1);
        const QPoint at = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QTest::mouseMove(handle, at + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(60, 0));
        const int moved = w.splitter()->sizes().value(0);
        EXPECT_NE(moved, 300);
        EXPECT_EQ(getSplitLeft(QStringLiteral("Form书库对拷")), moved);
        w.reject();
        EXPECT_EQ(ini.read(QStringLiteral("机密库对拷窗口定位"), QStringLiteral("splitLeft")).toInt(), moved);
    }
    coffrel::setIniForShare(nullptr);
    clearWindowMemory();
}

// The duplicate finder opened from the two-library window while that runs modally takes real clicks at once
// (sent through the window system, where a window behind a modal one gets none).
TEST(LibraryCopyWindow, TheDuplicateFinderItOpensTakesClicksWhileItIsModal)
{
    install();
    TestLibrary a(QStringLiteral("copy-finder"));
    a.add(2, 1, QStringLiteral("文档"), true);
    a.add(3, 2, QStringLiteral("一"), false, QByteArray("same words"), QStringLiteral("txt"));
    a.add(4, 2, QStringLiteral("二"), false, QByteArray("same words"), QStringLiteral("txt"));
    a.book.closeDB();
    ctreebook caller;
    ASSERT_TRUE(caller.openDB(a.path));
    // The main window that owns both, as in the program (the finder belongs to it, not to the dialog).
    QWidget main;
    main.resize(300, 200);
    main.show();
    Form书库对拷 w(&main);
    w.setCtreebook(&caller);
    int found = -1;
    bool finderModal = false;
    QTimer::singleShot(coffrel::test::waitMs(300), &w, [&] {
        w.setCurrentPane(1);
        w.runMenu(QStringLiteral("menu_处理多余内容"));
        Form处理相同内容* f = Form处理相同内容::instance(false);
        if (!f) {
            w.reject();
            return;
        }
        finderModal = f->isModal();
        QPushButton* search = nullptr;
        for (QPushButton* b : f->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("开始搜索"))
                search = b;
        if (search && QTest::qWaitForWindowExposed(f)) {
            QWindow* win = f->windowHandle();
            const QPoint at = search->mapTo(f, search->rect().center());
            QTest::mouseClick(win, Qt::LeftButton, {}, at);
            coffrel::test::waitUntil([&] { return f->lvw2->topLevelItemCount() > 0; }, coffrel::test::waitMs(3000));
            found = f->lvw2->topLevelItemCount();
        }
        Dialogs::queueAnswer(coffrel::vbNo);
        f->close();
        w.reject();
    });
    w.exec();
    EXPECT_TRUE(finderModal);
    EXPECT_EQ(found, 1);
    // Opened again with no modal window about, it is an ordinary window.
    Form处理相同内容* again = Form处理相同内容::instance(true);
    coffrel::showAboveModal(again);
    EXPECT_FALSE(again->isModal());
    again->close();
}

}  // namespace
