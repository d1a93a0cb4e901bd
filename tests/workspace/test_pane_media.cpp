// Media files kept outside the library: a disk folder locked into a category, restored for good, and a
// delete that never throws the true heads of the files away.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include "PaneRig.h"
#include "WorkspaceFixture.h"
#include "common/Dialogs.h"

using coffrel::Dialogs;
using coffrel::keyOfId;
using coffrel::test::PaneRig;
using coffrel::test::filesBelow;
using coffrel::test::writeFile;

namespace {

QByteArray pattern(int n, int seed)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 31 + seed) % 253));
    return b;
}

// A folder "影片" with two files and a sub-folder holding a third.
QString makeMediaFolder(const QString& name)
{
    const QString dir = coffrel::test::freshDir(name) + QStringLiteral("影片");
    writeFile(dir + QStringLiteral("/a.mp4"), pattern(9000, 1));
    writeFile(dir + QStringLiteral("/b.txt"), QByteArray("a text file is locked like a film"));
    writeFile(dir + QStringLiteral("/sub/c.avi"), pattern(5000, 7));
    return dir;
}

int childrenTitled(coffrel::ITreeView& tree, const QString& parent, const QString& text)
{
    int n = 0;
    for (QString k = tree.firstChild(parent); !k.isEmpty(); k = tree.nextSibling(k))
        n += tree.nodeText(k) == text ? 1 : 0;
    return n;
}

TEST(PaneMedia, AFolderIsLockedIntoACategoryAndRestoredForGoodWithItsSubFolders)
{
    PaneRig rig;
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    const QString dir = makeMediaFolder(QStringLiteral("media-lock"));
    const QMap<QString, QByteArray> original = filesBelow(dir);

    // On an entry the import goes into the entry's category; the new category is selected and shown.
    rig.select(QStringLiteral("3id"));
    ASSERT_TRUE(rig.pane.importMediaFolder(QStringLiteral("3id"), dir, false));
    EXPECT_TRUE(rig.window.wrote(QStringLiteral("共导入 3 个文件.")));
    const qint32 cat = b.findPidBT(2, QStringLiteral("影片"), QString());
    ASSERT_GT(cat, 0);
    EXPECT_TRUE(b.bookISAMedia(cat));
    EXPECT_EQ(rig.pane.selectedKey(), keyOfId(cat));
    EXPECT_EQ(rig.tree().parentKey(keyOfId(cat)), QStringLiteral("2id"));
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        EXPECT_NE(filesBelow(dir).value(it.key()), it.value()) << it.key().toStdString() << " is not locked";

    // The same folder again: the files are locked already and the category is reused, with no second node.
    ASSERT_TRUE(rig.pane.importMediaFolder(QStringLiteral("2id"), dir, false));
    EXPECT_EQ(childrenTitled(rig.tree(), QStringLiteral("2id"), QStringLiteral("影片")), 1);

    // A plain entry beside the media files.
    const QString plain = coffrel::test::freshDir(QStringLiteral("media-plain")) + QStringLiteral("备注.txt");
    writeFile(plain, QByteArray("kept inside"));
    ASSERT_GT(rig.pane.importFilesToNode(keyOfId(cat), {plain}, false), 0);

    // "decode" on a node that is no media: the box says what to select and nothing is restored.
    rig.select(QStringLiteral("3id"));
    rig.pane.restoreSelectedMedia();
    ASSERT_FALSE(rig.window.lines.isEmpty());
    EXPECT_EQ(rig.window.lines.last().code, 99);
    EXPECT_EQ(rig.window.lines.last().text, QStringLiteral("请先在保密库中选定要还原的影视类文档目录。"));
    EXPECT_NE(filesBelow(dir), original);

    // With one media entry selected, every media entry of its category and sub-category is restored.
    const qint32 a = b.findPidBT(cat, QStringLiteral("a"), QStringLiteral("mp4"));
    ASSERT_GT(a, 0);
    rig.select(keyOfId(a));
    rig.pane.restoreMediaEntries();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共还原 3/4 个文件。"));
    EXPECT_TRUE(rig.window.wrote(QStringLiteral("还原 c 成功。")));
    EXPECT_EQ(filesBelow(dir), original);
    // Restored for good: closing the library locks nothing again. The entries stay media entries.
    EXPECT_TRUE(b.bookISAMedia(a));
    b.closeDB();
    EXPECT_EQ(filesBelow(dir), original);
}

TEST(PaneMedia, TheEncodeCommandLocksIntoTheRootAndADeleteGivesEveryFileItsHeadBack)
{
    PaneRig rig;
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    const QString dir = makeMediaFolder(QStringLiteral("media-delete"));
    const QMap<QString, QByteArray> original = filesBelow(dir);

    // Cancelled or a folder of sub-folders only: nothing is imported.
    Dialogs::queueAnswer(QVariant());
    rig.pane.encodeMediaFolder();
    const QString onlySubs = coffrel::test::freshDir(QStringLiteral("media-subs"));
    writeFile(onlySubs + QStringLiteral("inner/x.mp4"), pattern(3000, 3));
    rig.select(QStringLiteral("5id"));
    ASSERT_TRUE(rig.pane.importMediaFolder(QStringLiteral("5id"), onlySubs, false));
    EXPECT_TRUE(rig.window.wrote(QStringLiteral("共导入 0 个文件.")));
    EXPECT_TRUE(rig.tree().firstChild(QStringLiteral("5id")).isEmpty());

    // "encode" asks for the folder, remembers it as the work folder and locks it into the root.
    Dialogs::clearAsked();
    Dialogs::queueAnswer(dir);
    rig.pane.encodeMediaFolder();
    EXPECT_EQ(Dialogs::asked().first().title, QStringLiteral("请选择要保密的影视文件所在目录"));
    EXPECT_EQ(rig.window.workPath(), dir);
    const qint32 cat = b.findPidBT(1, QStringLiteral("影片"), QString());
    ASSERT_GT(cat, 0);
    EXPECT_EQ(rig.tree().parentKey(keyOfId(cat)), QStringLiteral("1id"));
    ASSERT_NE(filesBelow(dir), original);

    // One file was moved away (a drive not plugged in): its entry holds the only copy of its head, so the
    // delete asks once more, and a no keeps everything.
    const QString moved = coffrel::test::freshDir(QStringLiteral("media-moved")) + QStringLiteral("c.avi");
    ASSERT_TRUE(QFile::rename(dir + QStringLiteral("/sub/c.avi"), moved));
    rig.select(keyOfId(cat));
    Dialogs::clearAsked();
    for (int a : {coffrel::vbNo, coffrel::vbYes, coffrel::vbNo})  // restore first? delete? delete the missing?
        Dialogs::queueAnswer(a);
    rig.pane.deleteSelectedNode();
    ASSERT_EQ(Dialogs::asked().size(), 3);
    EXPECT_TRUE(Dialogs::asked().last().text.contains(dir + QStringLiteral("/sub/c.avi")))
        << Dialogs::asked().last().text.toStdString();
    EXPECT_GT(b.findPidBT(cat, QStringLiteral("sub"), QString()), 0);
    EXPECT_TRUE(rig.tree().hasNode(keyOfId(cat)));

    // Back in its place: a delete, even declining to restore first, gives every file its head back.
    ASSERT_TRUE(QFile::rename(moved, dir + QStringLiteral("/sub/c.avi")));
    Dialogs::clearAsked();
    Dialogs::queueAnswer(coffrel::vbNo);
    Dialogs::queueAnswer(coffrel::vbYes);
    rig.pane.deleteSelectedNode();
    EXPECT_EQ(Dialogs::asked().size(), 2);
    EXPECT_EQ(b.findPidBT(1, QStringLiteral("影片"), QString()), 0);
    EXPECT_FALSE(rig.tree().hasNode(keyOfId(cat)));
    EXPECT_EQ(filesBelow(dir), original);
}

}  // namespace
