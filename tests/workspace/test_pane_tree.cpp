// The tree's clicks on categories: the tree shows first and the category's status line (its path, the number
// of records below it and their size) comes on the next turn of the event loop, unless something else took the
// status line or the selection meanwhile; the library left when another opens is let go after the new tree shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "PaneRig.h"
#include "common/clsFilePath.h"
#include "library/LibraryFileLock.h"

using coffrel::test::PaneRig;

namespace {

QString summary(ctreebook& b, qint32 id, qint32 count, qint32 size)
{
    clsFilePath fp;
    return b.getPPathName(id, true) + QStringLiteral("/") + QString::number(count) + QStringLiteral("个(") +
           fp.lenKstr(size, false) + QStringLiteral(")");
}

TEST(PaneTree, TheRootsStatusLineComesAfterTheTreeShowsAndItsSizeIsStoredOnce)
{
    PaneRig rig;
    rig.lib.add(6, 4, QStringLiteral("深处"), false, QByteArray(3000, 'x'), QStringLiteral("txt"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    // The tree is there at once, the line not yet.
    EXPECT_TRUE(rig.tree().hasNode(QStringLiteral("2id")));
    EXPECT_TRUE(rig.tree().hasNode(QStringLiteral("5id")));
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("1id"));
    EXPECT_EQ(rig.window.status(), QString());
    EXPECT_EQ(b.sizeByid(1), 0);

    QCoreApplication::processEvents();
    const qint32 total = 13 + 3000;  // "hello library" and the entry two levels down
    EXPECT_EQ(rig.window.status(), summary(b, 1, b.treeRecCount(), total));
    EXPECT_EQ(b.sizeByid(1), total);

    // A category counts the records on every level below it.
    rig.pane.nodeClick(QStringLiteral("2id"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window.status(), summary(b, 2, 3, total));
}

TEST(PaneTree, ALineThatCameTooLateIsDropped)
{
    PaneRig rig;
    ASSERT_TRUE(rig.open());
    QCoreApplication::processEvents();
    ctreebook& b = rig.book();

    // Another click: only the last node's line comes.
    rig.window.lines.clear();
    rig.pane.nodeClick(QStringLiteral("2id"));
    rig.pane.nodeClick(QStringLiteral("5id"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window.status(), summary(b, 5, 0, 0));
    EXPECT_FALSE(rig.window.wrote(summary(b, 2, 2, 13)));

    // Another node selected without a click: no line.
    rig.pane.nodeClick(QStringLiteral("2id"));
    ASSERT_TRUE(rig.pane.gotoBookID(3, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window.status(), QString());

    // A message of a command run meanwhile stays.
    rig.pane.nodeClick(QStringLiteral("5id"));
    ASSERT_TRUE(rig.pane.afterLabelEdit(QStringLiteral("新名")));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window.status(), QStringLiteral("当前标题<另类>改为<新名>."));
}

// Switching libraries: the next tree shows first; the library left is let go on the next turn of the event loop
// (its last connection closed, so its write-ahead file is gone and it can be compacted).
TEST(PaneTree, TheLibraryLeftIsLetGoOnceTheNextTreeShows)
{
    PaneRig rig;
    coffrel::test::TestLibrary other(QStringLiteral("pane-rig-other"));
    other.add(7, 1, QStringLiteral("别处"), true);
    other.book.closeDB();
    ASSERT_TRUE(rig.open());
    QCoreApplication::processEvents();
    const QString left = rig.lib.path;
    ASSERT_TRUE(QFileInfo::exists(left + QStringLiteral("-wal")));

    ASSERT_TRUE(rig.pane.openLibrary(other.path));
    EXPECT_TRUE(rig.tree().hasNode(QStringLiteral("7id")));
    EXPECT_FALSE(rig.tree().hasNode(QStringLiteral("5id")));
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("1id"));
    EXPECT_EQ(rig.book().myDBName(), other.path);

    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(left + QStringLiteral("-wal")));
    EXPECT_FALSE(coffrel::library::LibraryFileLock::inUse(left));
    // The root's line of the library shown came too.
    EXPECT_TRUE(rig.window.status().contains(QStringLiteral("个(")));

    // Back to the first one: the same file opened again while its last connection is still going.
    ASSERT_TRUE(rig.pane.openLibrary(left));
    EXPECT_TRUE(rig.tree().hasNode(QStringLiteral("5id")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(coffrel::library::LibraryFileLock::inUse(other.path));
    EXPECT_TRUE(rig.book().openOK());
}

}  // namespace
