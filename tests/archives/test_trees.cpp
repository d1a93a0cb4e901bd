// The archive tree controllers and the folder tree controller on real archives and folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "../library/FakeControls.h"
#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "archives/ArchiveTree.h"
#include "archives/CTreePath.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/Modcrc32.h"
#include "library/TreeColors.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {
// Drives CTreeZip, CtreeRAR and CTreePath against a FakeTreeView, on archives and folders the
// tests write to disk. initTVW binds the view, settvw loads a source and returns the root's key or
// an empty string on failure, and later calls turn paths into keys and back, extract entries or
// add up totals. Archive trees use backslash paths below root key "k"; the folder tree uses slash
// paths below "sParentPath". childTexts follows siblings until the view returns an empty key, so
// it also shows their order.
QStringList childTexts(const FakeTreeView& t, const QString& key)
{
    QStringList out;
    for (QString k = t.firstChild(key); !k.isEmpty(); k = t.nextSibling(k))
        out << t.nodeText(k);
    return out;
}
}  // namespace

// Keys must stay apart for names that differ in case or share a checksum, and must lead back to
// the path they came from, GB-encoded names included.
TEST(ArchiveTree, EveryPathHasItsOwnNodeEmptyFilesAndFoldersIncluded)
{
    useTmpFolder();
    // "plumless" and "buckeroo" share their CRC-32: keys made from it would hide one of them.
    ASSERT_EQ(getCRC32(QByteArray("plumless")), getCRC32(QByteArray("buckeroo")));
    const QString dir = freshDir(QStringLiteral("treekeys"));
    const QString zip = dir + QStringLiteral("keys.zip");
    ASSERT_TRUE(writeZipFile(zip, {
                                      zipFile("Doc/a.txt", "upper"),
                                      zipFile("doc/a.txt", "lower"),
                                      zipFile("plumless", "1"),
                                      zipFile("buckeroo", "2"),
                                      zipFile("zero.txt", QByteArray()),
                                      zipFolder("empty"),
                                      zipFile(toGB(QStringLiteral("中文/图.txt")), "gbk"),
                                  }));
    FakeTreeView tree;
    ImageList images;
    CTreeZip z;
    z.initTVW(&tree, &images);
    const QString root = z.settvw(zip);
    ASSERT_EQ(root, QStringLiteral("k"));
    EXPECT_EQ(tree.nodeText(root), QStringLiteral("keys.zip"));
    // Seven children in the order the archive first names them. Doc, doc and 中文 have no entries of
    // their own and come from the paths of their files.
    EXPECT_EQ(childTexts(tree, root),
              (QStringList{QStringLiteral("Doc"), QStringLiteral("doc"), QStringLiteral("plumless"),
                           QStringLiteral("buckeroo"), QStringLiteral("zero.txt"), QStringLiteral("empty"),
                           QStringLiteral("中文")}));
    // The tag tells a folder ("path") from an archived file ("file2"). The empty file and the
    // empty folder below are told apart by colour in the same way.
    EXPECT_EQ(tree.nodeTag(z.folderKey(QStringLiteral("Doc"))), QStringLiteral("path"));
    EXPECT_EQ(tree.nodeTag(z.path2Key(QStringLiteral("doc\\a.txt"))), QStringLiteral("file2"));
    EXPECT_EQ(tree.nodeForeColor(z.path2Key(QStringLiteral("zero.txt"))), treeColors().entry);
    EXPECT_EQ(tree.nodeForeColor(z.folderKey(QStringLiteral("empty"))), treeColors().category);
    EXPECT_EQ(z.Key2path(z.path2Key(QStringLiteral("中文\\图.txt"))), QStringLiteral("中文\\图.txt"));
    EXPECT_EQ(z.Key2path(z.folderKey(QStringLiteral("中文"))), QStringLiteral("中文"));
    // "upper" is 5 bytes; a folder path answers 0 rather than the sum of its files.
    EXPECT_EQ(z.FileSize(QStringLiteral("Doc\\a.txt")), 5);
    EXPECT_EQ(z.FileSize(QStringLiteral("Doc")), 0);
    // Ids count the archive's entries from 1, so buckeroo, written fourth, is 4; the folders
    // implied by Doc/a.txt and doc/a.txt take no number.
    EXPECT_EQ(z.pathid(QStringLiteral("buckeroo")), 4);

    // Each of the two case twins extracts its own bytes; twice overwrites without a question.
    const QString a = z.extractFile(QStringLiteral("doc\\a.txt"), QString());
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(readBytes(a), QByteArray("lower"));
    // Both twins land on the same path, so the second call replaces "lower" with "upper". The
    // first content therefore has to be read before this call.
    EXPECT_EQ(z.extractFile(QStringLiteral("Doc\\a.txt"), QString()), a);
    EXPECT_EQ(readBytes(a), QByteArray("upper"));
    EXPECT_EQ(Dialogs::asked().size(), 0);
    // An empty entry path means the whole archive. With a destination given, the answer is the
    // word "ok" and not a path.
    EXPECT_EQ(z.extractFile(QString(), dir + QStringLiteral("whole")), QStringLiteral("ok"));
    EXPECT_EQ(readBytes(dir + QStringLiteral("whole/中文/图.txt")), QByteArray("gbk"));

    // An archive that cannot be listed leaves the tree as it was.
    QStringList msgs;
    z.onShowmsgA = [&](qint64, const QString& m, qint32) { msgs << m; };
    ASSERT_TRUE(writeBytes(dir + QStringLiteral("bad.zip"), "nonsense"));
    EXPECT_EQ(z.settvw(dir + QStringLiteral("bad.zip")), QString());
    EXPECT_EQ(msgs.value(0), QStringLiteral("压缩文件 ") + dir + QStringLiteral("bad.zip 解压错误！"));
    // The key is still resolved from keys.zip after the failed load, so the controller's own path
    // table must survive along with the nodes.
    EXPECT_TRUE(tree.hasNode(z.path2Key(QStringLiteral("plumless"))));
}

// Several folders end in "pics", and two of them hold a 1.txt, so matching by last name or by
// suffix would pick up the wrong files.
TEST(ArchiveTree, AFolderIsMatchedByItsWholePath)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("treefolders"));
    const QString zip = dir + QStringLiteral("f.zip");
    ASSERT_TRUE(writeZipFile(zip, {
                                      zipFile("a/pics/1.txt", "a1"),
                                      zipFile("a/pics/sub/2.txt", "a2"),
                                      zipFile("b/mypics/3.txt", "b3"),
                                      zipFile("pics/4.txt", "p4"),
                                      zipFile("c/pics/1.txt", "c1"),
                                  }));
    FakeTreeView tree;
    CTreeZip z;
    // The image list may be null; the tree still fills.
    z.initTVW(&tree, nullptr);
    ASSERT_FALSE(z.settvw(zip).isEmpty());
    QStringList names;
    // Files directly in the folder are counted, so a\pics\sub\2.txt is left out. The names start
    // at index 1, which is why value(1) is the first one.
    EXPECT_EQ(z.getAllFileByPath(QStringLiteral("a\\pics"), names), 1);
    EXPECT_EQ(names.value(1), QStringLiteral("a\\pics\\1.txt"));
    const QString out = z.extractAllFileByPath(QStringLiteral("a\\pics"));
    // The folder's own path is dropped: 1.txt sits directly in the returned directory. Its content
    // "a1" proves it is not the 1.txt of c\pics.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("1.txt")});
    EXPECT_EQ(readBytes(out + QStringLiteral("/1.txt")), QByteArray("a1"));
    // The archive's root folder.
    EXPECT_EQ(z.getAllFileByPath(QString(), names), 0);
}

// A folder's totals count what lies below its whole path at any depth, folders only named by an entry's path
// included; a folder that merely ends alike ("mypics") is not taken.
TEST(ArchiveTree, FolderTotalsCountWhatLiesBelowTheWholePath)
{
    useTmpFolder();
    const QString zip = freshDir(QStringLiteral("treetotals")) + QStringLiteral("t.zip");
    ASSERT_TRUE(writeZipFile(zip, {
                                      zipFile("a/pics/1.txt", QByteArray(1500, 'x')),
                                      zipFile("a/pics/sub/2.txt", "22"),
                                      zipFile("b/mypics/3.txt", "333"),
                                      zipFolder("e/"),
                                      zipFile("top.txt", "4444"),
                                  }));
    FakeTreeView tree;
    CTreeZip z;
    z.initTVW(&tree, nullptr);
    ASSERT_FALSE(z.settvw(zip).isEmpty());
    struct Case {
        const char* folder;
        int files, folders;
        qint64 bytes;
    };
    // The folder asked about is not counted itself. For "" the files are 1500 + 2 + 3 + 4 = 1509
    // bytes and the six folders are a, a\pics, a\pics\sub, b, b\mypics and e. For "a" that leaves
    // two files, the folders pics and sub, and 1502 bytes. "pics" is no top-level folder here, so
    // it gives zeros.
    for (const Case c : {Case{"", 4, 6, 1509}, Case{"a", 2, 2, 1502}, Case{"a\\pics", 2, 1, 1502},
                         Case{"pics", 0, 0, 0}, Case{"e", 0, 0, 0}}) {
        const ArchiveTreeBase::FolderTotals t = z.totalsUnder(QString::fromUtf8(c.folder));
        EXPECT_EQ(t.files, c.files) << c.folder;
        EXPECT_EQ(t.folders, c.folders) << c.folder;
        EXPECT_EQ(t.bytes, c.bytes) << c.folder;
    }
    // Unlike the totals above, this lists direct files alone, as bare names: sub\2.txt does not
    // appear.
    EXPECT_EQ(z.fileNamesIn(QStringLiteral("a\\pics")), QStringList{QStringLiteral("1.txt")});
    EXPECT_EQ(z.fileNamesIn(QString()), QStringList{QStringLiteral("top.txt")});
}

// A returned path must mean that this call produced the file. A leftover at the same place in the
// temp folder must not be taken for success.
TEST(ArchiveTree, RarTreeAnswersAPathOnlyForAnExtractedFile)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("treerar"));
    const QString rar = dir + QStringLiteral("r.rar");
    RarItem folder{"docs", QByteArray(), true};
    RarItem file{"docs\\x.txt", "fresh"};
    RarItem zero{"docs\\zero.txt", QByteArray()};
    RarItem locked{"docs\\locked.txt", "garbled"};
    // No password is set anywhere in this test, so this entry is listed in the tree but cannot be
    // extracted.
    locked.encrypted = true;
    ASSERT_TRUE(writeBytes(rar, rarBytes({folder, file, zero, locked})));
    FakeTreeView tree;
    CtreeRAR r;
    QStringList msgs;
    // The number set here comes back as the first argument of each message, which lets an owner
    // recognise its own tree.
    r.CParent(77);
    r.onShowmsgA = [&](qint64 h, const QString& m, qint32) {
        EXPECT_EQ(h, 77);
        msgs << m;
    };
    r.initTVW(&tree, nullptr);
    ASSERT_EQ(r.settvw(rar), QStringLiteral("k"));
    EXPECT_EQ(childTexts(tree, r.folderKey(QStringLiteral("docs"))),
              (QStringList{QStringLiteral("x.txt"), QStringLiteral("zero.txt"), QStringLiteral("locked.txt")}));
    EXPECT_EQ(tree.nodeTag(r.path2Key(QStringLiteral("docs\\x.txt"))), QStringLiteral("file2"));

    // With an empty destination the file goes to tmpfile below the temp folder and keeps its docs
    // folder.
    const QString got = r.extractFile(QStringLiteral("docs\\x.txt"), QString());
    EXPECT_EQ(got, tmpFolder + QStringLiteral("tmpfile/docs/x.txt"));
    EXPECT_EQ(readBytes(got), QByteArray("fresh"));

    // A stale copy from before is no answer for an entry that cannot be extracted.
    ASSERT_TRUE(writeBytes(tmpFolder + QStringLiteral("tmpfile/docs/locked.txt"), "stale"));
    msgs.clear();
    EXPECT_EQ(r.extractFile(QStringLiteral("docs\\locked.txt"), QString()), QString());
    EXPECT_FALSE(msgs.isEmpty());
    ASSERT_TRUE(writeBytes(tmpFolder + QStringLiteral("tmpfile/nothere.txt"), "stale"));
    msgs.clear();
    // The name exists on disk but not in the archive, so the answer is empty and the user gets the
    // general error text.
    EXPECT_EQ(r.extractFile(QStringLiteral("nothere.txt"), QString()), QString());
    EXPECT_TRUE(msgs.contains(QStringLiteral("未知错误。")));

    // The returned directory keeps the docs level here, while the zip tree drops it. The
    // zero-length entry must still become a file, and the locked entry next to it does not make
    // the call return nothing.
    const QString all = r.extractAllFileByPath(QStringLiteral("docs"));
    EXPECT_EQ(readBytes(all + QStringLiteral("/docs/x.txt")), QByteArray("fresh"));
    EXPECT_TRUE(QFileInfo(all + QStringLiteral("/docs/zero.txt")).isFile());
}

// Node keys are what remains of a path once the root's text is cut off, so whether the root ends
// in "/" decides how every key below it looks.
TEST(FolderTree, KeysTextsAndOrderOfAFolder)
{
    const QString root = freshDir(QStringLiteral("pics"));
    QDir().mkpath(root + QStringLiteral("b"));
    QDir().mkpath(root + QStringLiteral("a/deep"));
    // p10 is written before p9 and sorts first as plain text; the expected order below puts p9
    // first, by number, and folders ahead of files.
    ASSERT_TRUE(writeBytes(root + QStringLiteral("p10.txt"), "x"));
    ASSERT_TRUE(writeBytes(root + QStringLiteral("p9.txt"), "x"));
    ASSERT_TRUE(writeBytes(root + QStringLiteral("a/x.jpg"), "x"));
    // freshDir returns a path ending in "/". Without it, base + "/a" gives the key "/a"; with it,
    // the same folder gets "a".
    const QString base = root.left(root.size() - 1);  // no trailing "/"

    FakeTreeView tree;
    ImageList images;
    CTreePath t;
    t.initTVW(&tree, &images);
    EXPECT_EQ(t.path2Key(base), QString());  // no root yet
    ASSERT_EQ(t.settvw(base), QStringLiteral("sParentPath"));
    // The root shows its full path, whereas an archive's root shows just the file name.
    EXPECT_EQ(tree.nodeText(QStringLiteral("sParentPath")), base);
    EXPECT_EQ(tree.nodeForeColor(QStringLiteral("sParentPath")), treeColors().top);
    EXPECT_EQ(childTexts(tree, QStringLiteral("sParentPath")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("p9.txt"), QStringLiteral("p10.txt")}));
    EXPECT_EQ(tree.nodeTag(QStringLiteral("/a")), QStringLiteral("path"));
    EXPECT_EQ(tree.nodeTag(QStringLiteral("/p9.txt")), QStringLiteral("file"));
    // Going back, the root's path is put in front of the key: base and "/a" join without an extra
    // slash.
    EXPECT_EQ(t.Key2path(QStringLiteral("/a")), base + QStringLiteral("/a"));
    EXPECT_EQ(t.Key2path(QStringLiteral("sParentPath")), base);
    EXPECT_EQ(tree.firstChild(QStringLiteral("/a")), QString());  // opened lazily

    // Takes the folder's path on disk and the key of the node that receives the children.
    t.settvwsub(base + QStringLiteral("/a"), QStringLiteral("/a"));
    EXPECT_EQ(childTexts(tree, QStringLiteral("/a")), (QStringList{QStringLiteral("deep"), QStringLiteral("x.jpg")}));
    EXPECT_TRUE(tree.hasNode(QStringLiteral("/a/x.jpg")));
    // Opened twice: the tree refuses the keys it holds, and that is told.
    QStringList msgs;
    t.onShowMsgA = [&](qint64, const QString& m, qint32 code) {
        msgs << m;
        EXPECT_EQ(code, 0);
    };
    t.settvwsub(base + QStringLiteral("/a"), QStringLiteral("/a"));
    // Both deep and x.jpg are already in the tree, yet a single message comes, naming the first
    // key refused.
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("settvwsub: ")));
    EXPECT_TRUE(msgs[0].endsWith(QStringLiteral("key=/a/deep")));
    // A file or a missing folder adds nothing and says nothing.
    msgs.clear();
    const int before = tree.nodeCount();
    t.settvwsub(base + QStringLiteral("/p9.txt"), QStringLiteral("sParentPath"));
    t.settvwsub(base + QStringLiteral("/gone"), QStringLiteral("sParentPath"));
    EXPECT_EQ(tree.nodeCount(), before);
    EXPECT_TRUE(msgs.isEmpty());

    QStringList seg;
    // Empty pieces between slashes are dropped, leaving pics and a. The list is filled from index
    // 1, like the names from getAllFileByPath.
    EXPECT_EQ(t.pathSegment(QStringLiteral("/pics//a/"), seg), 2);
    EXPECT_EQ(seg.value(1), QStringLiteral("pics"));
    EXPECT_EQ(t.pathSegment(QString(), seg), 0);

    // An empty root changes nothing; a root with its trailing "/" gives keys without a leading one; a new
    // root empties the tree first.
    EXPECT_EQ(t.settvw(QString()), QString());
    EXPECT_EQ(t.parentPath(), base);
    ASSERT_EQ(t.settvw(root), QStringLiteral("sParentPath"));
    EXPECT_TRUE(tree.hasNode(QStringLiteral("a")));
    EXPECT_FALSE(tree.hasNode(QStringLiteral("/a")));
    // Adds one item under the given parent key without listing the folder, and returns the new
    // key.
    EXPECT_EQ(t.settvwItem(root + QStringLiteral("a/x.jpg"), QStringLiteral("a")), QStringLiteral("a/x.jpg"));
    EXPECT_EQ(tree.nodeTag(QStringLiteral("a/x.jpg")), QStringLiteral("file"));
}

// A new archive or root empties the tree its controller fills, hidden and disabled meanwhile, and leaves it shown
// and enabled with the new nodes alone.
TEST(TreeControllers, ANewRootEmptiesTheTreeOutOfSight)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("newroot"));
    ASSERT_TRUE(writeZipFile(dir + QStringLiteral("a.zip"), {zipFile("a.txt", "a")}));
    ASSERT_TRUE(writeZipFile(dir + QStringLiteral("b.zip"), {zipFile("b.txt", "b")}));
    QDir().mkpath(dir + QStringLiteral("one/x"));
    QDir().mkpath(dir + QStringLiteral("two/y"));
    // Order matters: hidden and disabled before clearing, and enabled again before being shown.
    const QStringList quietClear{QStringLiteral("hide"), QStringLiteral("disable"), QStringLiteral("clear"),
                                 QStringLiteral("enable"), QStringLiteral("show")};
    ImageList images;

    FakeTreeView zipTree;
    CTreeZip z;
    z.initTVW(&zipTree, &images);
    ASSERT_EQ(z.settvw(dir + QStringLiteral("a.zip")), QStringLiteral("k"));
    // Forget the first load, so that the five entries compared below belong to the second one.
    zipTree.log.clear();
    ASSERT_EQ(z.settvw(dir + QStringLiteral("b.zip")), QStringLiteral("k"));
    EXPECT_EQ(zipTree.log.mid(0, 5), quietClear);
    EXPECT_EQ(childTexts(zipTree, QStringLiteral("k")), QStringList{QStringLiteral("b.txt")});
    // The root and one file; anything left from a.zip would raise the count.
    EXPECT_EQ(zipTree.nodeCount(), 2);

    FakeTreeView folderTree;
    CTreePath t;
    t.initTVW(&folderTree, &images);
    ASSERT_EQ(t.settvw(dir + QStringLiteral("one")), QStringLiteral("sParentPath"));
    folderTree.log.clear();
    ASSERT_EQ(t.settvw(dir + QStringLiteral("two")), QStringLiteral("sParentPath"));
    EXPECT_EQ(folderTree.log.mid(0, 5), quietClear);
    EXPECT_EQ(childTexts(folderTree, QStringLiteral("sParentPath")), QStringList{QStringLiteral("y")});
    EXPECT_EQ(folderTree.nodeCount(), 2);

    for (const FakeTreeView* tree : {&zipTree, &folderTree}) {
        EXPECT_TRUE(tree->isVisible());
        EXPECT_TRUE(tree->isEnabled());
    }
}

// Bound to no tree, every controller tells its owner, and lists nothing.
TEST(TreeControllers, InitWithoutATreeIsTold)
{
    const QString dir = freshDir(QStringLiteral("notree"));
    const QString zip = dir + QStringLiteral("a.zip");
    ASSERT_TRUE(writeZipFile(zip, {zipFile("a.txt", "a")}));
    // A valid image list is passed throughout, so the missing tree is the sole cause of the
    // messages.
    ImageList images;
    QList<std::pair<QString, qint32>> msgs;
    // One recorder serves the three controllers, so the order of msgs is the order of the initTVW
    // calls.
    auto note = [&](qint64, const QString& m, qint32 kind) { msgs.append({m, kind}); };
    CTreeZip z;
    z.onShowmsgA = note;
    z.initTVW(nullptr, &images);
    EXPECT_EQ(z.settvw(zip), QString());
    CtreeRAR r;
    r.onShowmsgA = note;
    r.initTVW(nullptr, &images);
    CTreePath t;
    t.onShowMsgA = note;
    t.initTVW(nullptr, &images);
    EXPECT_EQ(t.settvw(dir), QString());
    // One message per initTVW. The two settvw calls return empty without adding another.
    ASSERT_EQ(msgs.size(), 3);
    for (const auto& [m, kind] : msgs)
        EXPECT_TRUE(m.startsWith(QStringLiteral("initTVW出错: "))) << m.toStdString();
    // The kind differs by controller: the zip tree reports 2, the folder tree, third in the list,
    // reports 0.
    EXPECT_EQ(msgs[0].second, 2);
    EXPECT_EQ(msgs[2].second, 0);
}
