// The tree's clicks on categories: the tree shows first and the category's status line (its path, the number
// of records below it and their size) comes on the next turn of the event loop, unless something else took the
// status line or the selection meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "PaneRig.h"
#include "common/clsFilePath.h"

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

}  // namespace
