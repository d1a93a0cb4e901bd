// Filling tree and list views from a library: keys, tags, colours, order, lazy filling, parent walks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

#include "../support/TestSupport.h"
#include "FakeControls.h"
#include "common/FileIcons.h"
#include "common/cInifile.h"
#include "library/TreeColors.h"
#include "library/ctreebook.h"
#include "library/widgets/LibraryTreeFill.h"
#include "library/widgets/QtTreeControls.h"

using coffrel::idFromKey;
using coffrel::keyOfId;
using coffrel::rgbColour;
using coffrel::test::FakeListView;
using coffrel::test::FakeTreeView;

namespace {

// Dark, with its red part 0x56 in the lowest byte, so the light title colour of the unread root
// stands out on it and stays the title's.
constexpr qint32 kBack = 0x123456;
constexpr qint32 kUnreadTop = rgbColour(192, 255, 255);

// One record for add. The defaults let a folder be given by id, parent, title and path alone; gs
// and zed go into the content row of an entry, the size into both rows.
struct Rec {
    qint32 id, pid;
    QString bt;
    bool path;
    QString gs = {};
    qint32 size = 0;
    qint32 attr = 0;
    bool readed = false;
    bool zed = false;
};

// Gives each test a new library file, opened and holding just the root, id 1.
class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour set is shared by the whole process, so changes made by an earlier test are
        // wiped here.
        coffrel::treeColors() = coffrel::TreeColorSet{};
        const QString file = coffrel::test::freshDir(QStringLiteral("views")) + QStringLiteral("书库.cfk");
        ASSERT_TRUE(book.createBookMDB(file));
        ASSERT_TRUE(book.openDB(file));
    }

    // Writes tree and content rows straight through the cursors; id 1 (the root) is updated in place.
    void add(const Rec& r)
    {
        auto* rs = book.myRS();
        rs->setIndex(QStringLiteral("primaryKey"));
        // Seeking first lets the same call change a record that is there: adding id 1 or 8 again
        // edits it instead of adding a row under a key in use.
        const bool exists = rs->seek(QStringLiteral("="), QVariantList{r.id}) && rs->hasCurrent();
        ASSERT_TRUE(exists ? rs->edit() : rs->addNew());
        rs->setValue(QStringLiteral("id"), r.id);
        rs->setValue(QStringLiteral("pid"), r.pid);
        rs->setValue(QStringLiteral("bt"), r.bt);
        rs->setValue(QStringLiteral("path"), r.path);
        // A folder starts with 0 whatever the record says; its total is worked out and stored when
        // a list first shows it.
        rs->setValue(QStringLiteral("size"), r.path ? 0 : r.size);
        rs->setValue(QStringLiteral("attr"), r.attr);
        rs->setValue(QStringLiteral("readed"), r.readed);
        rs->setValue(QStringLiteral("dt"), QDateTime(QDate(2024, 3, 5), QTime(7, 8)));
        ASSERT_TRUE(rs->update()) << rs->lastError().toStdString();
        if (r.path)
            return;
        auto* nr = book.nrRS();
        const bool hasContent = nr->seek(QStringLiteral("="), QVariantList{r.id}) && nr->hasCurrent();
        ASSERT_TRUE(hasContent ? nr->edit() : nr->addNew());
        nr->setValue(QStringLiteral("id"), r.id);
        nr->setValue(QStringLiteral("gs"), r.gs);
        nr->setValue(QStringLiteral("size"), r.size);
        nr->setValue(QStringLiteral("zed"), r.zed);
        nr->setValue(QStringLiteral("crc"), 0);
        ASSERT_TRUE(nr->update()) << nr->lastError().toStdString();
    }
    void addAll(const QList<Rec>& recs)
    {
        // One transaction round the lot, so several hundred rows are committed once and not row by
        // row.
        ASSERT_TRUE(book.myDB()->beginTrans());
        for (const Rec& r : recs)
            add(r);
        ASSERT_TRUE(book.myDB()->commitTrans());
    }
    qint32 storedSize(qint32 id)
    {
        auto* rs = book.myRS();
        rs->setIndex(QStringLiteral("primaryKey"));
        // -1 tells a missing record from one whose size is 0.
        return rs->seek(QStringLiteral("="), QVariantList{id}) ? rs->value(QStringLiteral("size")).toInt() : -1;
    }

    ctreebook book;
};

TEST_F(ViewsTest, NewLibraryGivesOneTopNodeWhoseColourFollowsTheReadFlag)
{
    FakeTreeView tv;
    // Parent 0 asks for the root level, where the root itself is the one record.
    ASSERT_TRUE(book.views().book2TVWzlx(&tv, 0, kBack));
    ASSERT_EQ(tv.topKeys(), QStringList{QStringLiteral("1id")});
    EXPECT_EQ(tv.nodeText(QStringLiteral("1id")), QStringLiteral("书库"));
    EXPECT_EQ(tv.nodeTag(QStringLiteral("1id")), QStringLiteral("zlx"));
    EXPECT_TRUE(tv.nodeBold(QStringLiteral("1id")));
    EXPECT_EQ(tv.nodeForeColor(QStringLiteral("1id")), kUnreadTop);
    EXPECT_EQ(tv.nodeBackColor(QStringLiteral("1id")), kBack);
    EXPECT_FALSE(book.views().book2TVWsub(&tv, QStringLiteral("1id"), true, kBack));
    EXPECT_EQ(tv.nodeCount(), 1);

    add({1, 0, QStringLiteral("书库"), true, {}, 0, 0, true});
    tv.log.clear();
    ASSERT_TRUE(book.views().book2TVWzlx(&tv, 0, coffrel::kKeepBackColour));
    // The view is hidden and disabled before it is emptied and comes back in reverse order.
    EXPECT_EQ(tv.log.mid(0, 5), (QStringList{"hide", "disable", "clear", "enable", "show"}));
    EXPECT_EQ(tv.nodeCount(), 1);
    EXPECT_EQ(tv.nodeForeColor(QStringLiteral("1id")), coffrel::treeColors().readed);
    EXPECT_EQ(tv.nodeBackColor(QStringLiteral("1id")), -1);  // -999 leaves the view's own colour
}

// The unread root's light colour stays its title's colour only on a back it stands out from; on a light tree
// (the view's own white, or a light back colour given) it goes behind the title, which takes the view's text
// colour.
TEST_F(ViewsTest, UnreadRootTitleStaysReadableOnALightTree)
{
    struct Case {
        qint32 back;
        qint32 fore, shownBack;
    };
    const qint32 white = coffrel::rgbColour(255, 255, 255);
    // Three light backs, then black. On the light ones the title falls to 0 and kUnreadTop moves
    // behind it; on black kUnreadTop stays in front and the back is the one given.
    for (const Case& c : {Case{coffrel::kKeepBackColour, 0, kUnreadTop}, Case{white, 0, kUnreadTop},
                          Case{coffrel::rgbColour(250, 250, 200), 0, kUnreadTop}, Case{0, kUnreadTop, 0}}) {
        FakeTreeView tv;
        ASSERT_TRUE(book.views().book2TVWzlx(&tv, 0, c.back));
        EXPECT_EQ(tv.nodeForeColor(QStringLiteral("1id")), c.fore) << c.back;
        EXPECT_EQ(tv.nodeBackColor(QStringLiteral("1id")), c.shownBack) << c.back;
    }
}

TEST_F(ViewsTest, NodesCarryKeysTagsColoursAndImagesByKindDepthAndMarks)
{
    coffrel::ImageList small(16, 16);
    ASSERT_EQ(book.views().addImgList(16, &small, QString(), 1), 1);
    book.views().setUseImgSize(16);
    EXPECT_EQ(small.imageWidth(), 18);
    ASSERT_TRUE(small.add(QStringLiteral("blib"), coffrel::builtinIcon(QStringLiteral("blib"))));
    // The records differ in kind, depth, read flag and mark, the mark being 0x10000 in attr. 5
    // carries both mark and read flag to show which wins; " TXT " and zzq try a format that needs
    // tidying and one without a picture.
    addAll({{2, 1, "分类", true},
            {3, 2, "子类", true},
            {4, 2, "读过", false, " TXT ", 10, 0, true},
            {5, 1, "标记", false, "zzq", 5, 0x10000, true},
            {6, 1, "读过类", true, {}, 0, 0, true},
            {7, 2, "标记类", true, {}, 0, 0x10000},
            {8, 2, "条目", false, "txt"}});
    FakeTreeView tv;
    ASSERT_TRUE(book.views().book2TVWzlx(&tv, 0, kBack));
    EXPECT_TRUE(book.views().book2TVWsub(&tv, QStringLiteral("1id"), true, kBack));
    // The back colour goes with the fill and not with the view: nodes below 2 get none while those
    // below the root have kBack.
    EXPECT_TRUE(book.views().book2TVWsub(&tv, QStringLiteral("2id"), true, coffrel::kKeepBackColour));
    const coffrel::TreeColorSet& c = coffrel::treeColors();
    struct Row {
        const char* key;
        const char* parent;
        const char* tag;
        bool bold;
        qint32 fore, back;
        const char* image;
    };
    // -1 in back marks the nodes from the second fill, which kept the view's colour. zzq has no
    // picture of its own and falls back to "not".
    const Row rows[] = {
        {"2id", "1id", "lx", true, c.top, kBack, "path"},       // directly below the root
        {"3id", "2id", "lx", true, c.category, -1, "path"},     // one deeper
        {"4id", "2id", "nr", false, c.readed, -1, "txt"},       // read entry, format trimmed and lower-cased
        {"5id", "1id", "nr", false, c.selected, kBack, "not"},  // the mark wins over the read flag
        {"6id", "1id", "lx", true, c.readed, kBack, "path"},    // read category
        {"7id", "2id", "lx", true, c.selected, -1, "path"},     // marked category
        {"8id", "2id", "nr", false, c.entry, -1, "txt"},
    };
    EXPECT_EQ(tv.nodeCount(), 8);
    for (const Row& r : rows) {
        const QString key = QString::fromLatin1(r.key);
        SCOPED_TRACE(r.key);
        ASSERT_TRUE(tv.hasNode(key));
        EXPECT_EQ(tv.parentKey(key), QString::fromLatin1(r.parent));
        EXPECT_EQ(tv.nodeTag(key), QString::fromLatin1(r.tag));
        EXPECT_EQ(tv.nodeBold(key), r.bold);
        EXPECT_EQ(tv.nodeForeColor(key), r.fore);
        EXPECT_EQ(tv.nodeBackColor(key), r.back);
        EXPECT_EQ(tv.nodeImage(key), QString::fromLatin1(r.image));
    }
    EXPECT_EQ(tv.nodeImage(QStringLiteral("1id")), QStringLiteral("blib"));
    EXPECT_EQ(book.views().iconIndex(QStringLiteral("txt"), 32), QString());  // no list of that size

    // Listing a category's children at the top level tags categories "lx" in the category colour.
    ASSERT_TRUE(book.views().book2TVWzlx(&tv, 2, kBack));
    // The view was emptied first, so 1 and 2 are gone. Categories come before entries and ids rise
    // within each group.
    EXPECT_EQ(tv.topKeys(), (QStringList{"3id", "4id", "7id", "8id"}));
    EXPECT_EQ(tv.nodeTag(QStringLiteral("3id")), QStringLiteral("lx"));
    EXPECT_EQ(tv.nodeForeColor(QStringLiteral("3id")), c.category);
    // Bold follows the level here: the entry 8 was plain below 2 and is bold at the top.
    EXPECT_TRUE(tv.nodeBold(QStringLiteral("8id")));
}

TEST_F(ViewsTest, SubFillOrderFoldersOnlyAndRepeatedFills)
{
    // Written in the order 5, 2, 9, 3, so the order checked below comes from the fill: folders
    // first, then entries, both by id.
    addAll({{5, 1, "e5", false, "txt"}, {2, 1, "c2", true}, {9, 1, "c9", true}, {3, 1, "e3", false, "jpg"}});
    FakeTreeView tv;
    ASSERT_TRUE(book.views().book2TVWzlx(&tv, 0, kBack));
    // false leaves the entries out, and the fill with true that follows adds just them.
    EXPECT_TRUE(book.views().book2TVWsub(&tv, QStringLiteral("1id"), false, kBack));
    auto children = [&tv] {
        QStringList keys;
        for (QString k = tv.firstChild(QStringLiteral("1id")); !k.isEmpty(); k = tv.nextSibling(k))
            keys << k;
        return keys;
    };
    EXPECT_EQ(children(), (QStringList{"2id", "9id"}));
    book.views().book2TVWsub(&tv, QStringLiteral("1id"), true, kBack);
    EXPECT_EQ(children(), (QStringList{"2id", "9id", "3id", "5id"}));                 // already present ones stay once
    EXPECT_FALSE(book.views().book2TVWsub(&tv, QStringLiteral("1id"), true, kBack));  // the last one failed
    EXPECT_EQ(tv.nodeCount(), 5);

    // Refused for three different reasons: a parent key that means 0, the id 0, and a parent that
    // is not in the tree.
    EXPECT_FALSE(book.views().addNode(&tv, 7, true, QStringLiteral("0id"), QStringLiteral("x"), false, kBack, false));
    EXPECT_FALSE(book.views().addNode(&tv, 0, true, QStringLiteral("1id"), QStringLiteral("x"), false, kBack, false));
    EXPECT_FALSE(book.views().addNode(&tv, 7, true, QStringLiteral("42id"), QStringLiteral("x"), false, kBack, false));
    EXPECT_EQ(tv.nodeCount(), 5);
    EXPECT_FALSE(book.views().book2TVWsub(&tv, QStringLiteral("junk"), true, kBack));
}

TEST_F(ViewsTest, ParentWalksAndGotoSelectedIdEndOnCycles)
{
    // The parents of 10, 11 and 12 form a ring and 13 is its own parent; a walk that did not
    // notice ids already passed would never end.
    addAll({{2, 1, "a", true},
            {3, 2, "b", true},
            {4, 3, "e", false, "txt"},
            {10, 11, "loop1", true},
            {11, 12, "loop2", true},
            {12, 10, "loop3", true},
            {13, 13, "self", true}});
    // The 99 shows what a walk does to a list in use: id 0 leaves it alone, a walk that finds
    // something replaces it.
    QList<qint32> ids{99};
    EXPECT_EQ(book.views().getParentIDs(0, ids), 0);
    EXPECT_EQ(ids, QList<qint32>{99});
    EXPECT_EQ(book.views().getParentIDs(1, ids), 1);
    EXPECT_EQ(ids, QList<qint32>{1});
    EXPECT_EQ(book.views().getParentIDs(4, ids), 4);
    // The walk starts with the id itself and ends at the root, and the answer is the length of the
    // list.
    EXPECT_EQ(ids, (QList<qint32>{4, 3, 2, 1}));
    // From 10 the parents are 11 and 12, then 10 again; the walk stops there without adding it
    // twice.
    EXPECT_EQ(book.views().getParentIDs(10, ids), 3);
    EXPECT_EQ(ids, (QList<qint32>{10, 11, 12}));
    EXPECT_EQ(book.views().getParentIDs(13, ids), 1);

    QObject tvw;
    QStringList keys;
    QObject::connect(&book, &ctreebook::changeSelectID, [&](QObject* t, QString& key, bool& handled) {
        EXPECT_EQ(t, &tvw);
        keys << key;
        handled = true;
    });
    EXPECT_FALSE(book.gotoSelectedID(&tvw, 4));
    // The same walk in reverse: the root comes first, so a key is announced after its parent's.
    EXPECT_EQ(keys, (QStringList{"1id", "2id", "3id", "4id"}));
    keys.clear();
    book.gotoSelectedID(&tvw, 11);
    // From 11 the walk gives 11, 12, 10, and turned round that is 10, 12, 11.
    EXPECT_EQ(keys, (QStringList{"10id", "12id", "11id"}));
    keys.clear();
    book.gotoSelectedID(&tvw, 0);
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(ViewsTest, ChangePidMovesExistingRecordsAndRefusesCycles)
{
    addAll({{2, 1, "a", true}, {3, 1, "b", true}});
    EXPECT_TRUE(book.views().changePid(3, 2));
    QList<qint32> ids;
    EXPECT_EQ(book.views().getParentIDs(3, ids), 3);
    // A parent of 0 is refused, and so is moving a record that does not exist.
    EXPECT_FALSE(book.views().changePid(3, 0));
    EXPECT_FALSE(book.views().changePid(77, 2));
    EXPECT_FALSE(book.views().changePid(2, 3));  // under its own child
    EXPECT_FALSE(book.views().changePid(2, 2));
    EXPECT_EQ(book.views().getParentIDs(3, ids), 3);
    EXPECT_EQ(book.views().getParentIDs(2, ids), 2);
}

TEST_F(ViewsTest, ListFillsShowSizesFormatsDatesAndStoreFolderTotals)
{
    // Sizes are in bytes, and the list shows them in units of 1024, rounded up: 1 and 1024 give 1,
    // 1025 gives 2, and 0 stays 0.
    addAll({{2, 1, "文件夹", true},
            {3, 2, "one", false, "txt", 1},
            {4, 2, "k", false, "txt", 1024},
            {5, 2, "k1", false, "jpg", 1025, 0, false, true},
            {6, 2, "empty", false, "txt", 0},
            {7, 2, "sub", true},
            {8, 7, "deep", false, "doc", 3000},
            {20, 21, "c1", true},
            {21, 20, "c2", true},
            {22, 21, "ce", false, "txt", 2048}});
    FakeListView lv;
    lv.addItem(1, QStringLiteral("old"), QStringLiteral("old"));
    lv.log.clear();
    EXPECT_EQ(book.views().btToListView(2, &lv, false), 5);
    EXPECT_EQ(lv.itemCount(), 5);
    EXPECT_EQ(lv.log.first(), QStringLiteral("disable"));
    EXPECT_EQ(lv.log.last(), QStringLiteral("enable"));
    EXPECT_EQ(lv.tag(), QStringLiteral("2"));
    EXPECT_EQ(lv.itemKey(1), QStringLiteral("3id"));
    struct Row {
        const char* key;
        const char* tag;
        const char* size;
        const char* format;
        const char* zed;
    };
    // Folder 7 shows what lies below it: 3000 bytes in entry 8, or 2.93 units, rounded up to 3.
    const Row rows[] = {{"3id", "nr", "1", "txt", "否"},
                        {"4id", "nr", "1", "txt", "否"},
                        {"5id", "nr", "2", "jpg", "是"},
                        {"6id", "nr", "0", "txt", "否"},
                        {"7id", "lx", "3", "path", "否"}};
    for (const Row& r : rows) {
        const QString key = QString::fromLatin1(r.key);
        SCOPED_TRACE(r.key);
        EXPECT_EQ(lv.itemTag(key), QString::fromLatin1(r.tag));
        EXPECT_EQ(lv.subItem(key, 1), QString::fromLatin1(r.size));
        EXPECT_EQ(lv.subItem(key, 2), QString::fromLatin1(r.format));
        // Month, day, hour and minute come without leading zeros, so 07:08 reads 7:8.
        EXPECT_EQ(lv.subItem(key, 3), QStringLiteral("2024/3/5 7:8"));
        EXPECT_EQ(lv.subItem(key, 4), QString::fromUtf8(r.zed));
        EXPECT_EQ(lv.itemToolTip(key), lv.itemText(key));
    }
    EXPECT_EQ(lv.smallIcon(QStringLiteral("7id")), QStringLiteral("path"));
    EXPECT_EQ(storedSize(7), 3000);  // computed once and kept in the record

    // A stored total is read as it is: change the entry below and the folder keeps its stored size.
    add({8, 7, "deep", false, "doc", 5000});
    EXPECT_EQ(book.views().btToListView(2, &lv, false), 5);
    EXPECT_EQ(lv.subItem(QStringLiteral("7id"), 1), QStringLiteral("3"));
    EXPECT_EQ(book.views().btToListView(1, &lv, false), 1);
    EXPECT_EQ(lv.subItem(QStringLiteral("2id"), 1), QStringLiteral("7"));  // 1+1024+1025+0 + 5000 bytes
    // The 5000 shows that the sum is taken from the entries themselves. Adding up 7's stored 3000
    // instead would give 5050.
    EXPECT_EQ(storedSize(2), 7050);

    // A folder inside a cycle of parents still gets a finite total.
    EXPECT_EQ(book.views().btToListView(20, &lv, false), 1);
    // 20 and 21 are each other's parents. Entry 22 is counted once, 2048 bytes or 2 units, though
    // the way down leads back to 21.
    EXPECT_EQ(lv.subItem(QStringLiteral("21id"), 1), QStringLiteral("2"));

    FakeListView files;
    // This fill takes the four entries without the folder, leaves sub-item 4 empty even for the
    // compressed 5, and does not disable the view.
    EXPECT_EQ(book.views().FilesToListView(2, &files, false), 4);
    EXPECT_FALSE(files.hasItem(QStringLiteral("7id")));
    EXPECT_EQ(files.subItem(QStringLiteral("5id"), 4), QString());
    EXPECT_FALSE(files.log.contains(QStringLiteral("disable")));
    EXPECT_EQ(files.tag(), QStringLiteral("2"));

    book.closeDB();
    EXPECT_EQ(book.views().btToListView(2, &lv, false), 0);
    // The one row is 21 from the last fill: with the library closed the list is not emptied.
    EXPECT_EQ(lv.itemCount(), 1);  // left unchanged
    EXPECT_FALSE(book.views().zedByID(5));
}

TEST_F(ViewsTest, ColoursComeFromTheSettingsWhenPresent)
{
    cInifile ini(coffrel::test::freshDir(QStringLiteral("colours")) + QStringLiteral("set.ini"));
    ini.write(QStringLiteral("系统设置"), QStringLiteral("cllxCOLOR"), QStringLiteral("65280"));
    // A value that is no number ends up as 0, and the top colour, not written here, keeps its
    // default.
    ini.write(QStringLiteral("系统设置"), QStringLiteral("clnrCOLOR"), QStringLiteral("not a colour"));
    ini.write(QStringLiteral("系统设置"), QStringLiteral("私密库框背景颜色"), QStringLiteral("255"));
    coffrel::loadTreeColors(&ini);
    EXPECT_EQ(coffrel::treeColors().category, 65280);
    EXPECT_EQ(coffrel::treeColors().entry, 0);
    EXPECT_EQ(coffrel::treeColors().top, rgbColour(255, 0, 0));
    EXPECT_EQ(coffrel::treeBackColor(), 255);
    // SetUp resets the colour set but not this back colour, which is shared too, so it is put back
    // here.
    coffrel::treeBackColor() = coffrel::kKeepBackColour;
}

// A few hundred records in a QTreeWidget: only what was opened is read.
// A view that adds a fill's nodes one by one through the setters, as any view without a batch of its own does.
class NodeByNodeView : public coffrel::QtTreeView {
public:
    using QtTreeView::QtTreeView;
    // Passes over the batch in QtTreeView to the interface's default, while the rest of the
    // adaptor stays the same; a difference in the test below can then come just from the batch.
    bool addNodes(const QString& relativeKey, const QList<coffrel::TreeNodeSpec>& nodes) override
    {
        return ITreeView::addNodes(relativeKey, nodes);
    }
};

TEST_F(ViewsTest, QtTreeBatchFillShowsWhatNodeByNodeFillShows)
{
    coffrel::ImageList small(16, 16);
    ASSERT_EQ(book.views().addImgList(16, &small, QString(), 1), 1);
    book.views().setUseImgSize(16);
    ASSERT_TRUE(small.add(QStringLiteral("blib"), coffrel::builtinIcon(QStringLiteral("blib"))));
    addAll({{2, 1, "分类", true},
            {3, 2, "子类", true},
            {4, 2, "读过", false, " TXT ", 10, 0, true},
            {5, 1, "标记", false, "zzq", 5, 0x10000, true},
            {6, 1, "读过类", true, {}, 0, 0, true},
            {8, 2, "条目", false, "txt"}});
    QTreeWidget batchWidget, singleWidget;
    coffrel::QtTreeView batch(&batchWidget);
    NodeByNodeView single(&singleWidget);
    for (coffrel::QtTreeView* v : {static_cast<coffrel::QtTreeView*>(&batch), static_cast<coffrel::QtTreeView*>(&single)}) {
        v->setImageList(&small);
        ASSERT_TRUE(book.views().book2TVWzlx(v, 0, coffrel::kKeepBackColour));
        EXPECT_TRUE(book.views().book2TVWsub(v, QStringLiteral("1id"), true, kBack));
        EXPECT_TRUE(book.views().book2TVWsub(v, QStringLiteral("2id"), true, coffrel::kKeepBackColour));
        // Nodes already there are left out; the answer is whether the last one went in.
        EXPECT_FALSE(book.views().book2TVWsub(v, QStringLiteral("2id"), true, coffrel::kKeepBackColour));
    }
    ASSERT_EQ(batch.nodeCount(), 7);
    ASSERT_EQ(single.nodeCount(), 7);
    // Text, font, brushes, and the key, tag, image key and colours the adaptor keeps.
    const int roles[] = {Qt::DisplayRole, Qt::FontRole,     Qt::ForegroundRole, Qt::BackgroundRole, Qt::UserRole,
                         Qt::UserRole + 2, Qt::UserRole + 3, Qt::UserRole + 5,   Qt::UserRole + 6};
    for (const QString& key : {"1id", "2id", "3id", "4id", "5id", "6id", "8id"}) {
        SCOPED_TRACE(key.toStdString());
        QTreeWidgetItem* a = batch.item(key);
        QTreeWidgetItem* b = single.item(key);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(batch.parentKey(key), single.parentKey(key));
        EXPECT_EQ(batch.nextSibling(key), single.nextSibling(key));
        for (int role : roles)
            EXPECT_EQ(a->data(0, role), b->data(0, role)) << "role " << role;
        EXPECT_EQ(a->icon(0).isNull(), b->icon(0).isNull());
        EXPECT_EQ(a->icon(0).pixmap(16).toImage(), b->icon(0).pixmap(16).toImage());
        EXPECT_EQ(a->font(0).bold(), b->font(0).bold());
        // This policy decides whether an unopened category shows an expand mark, so both ways must
        // set it alike.
        EXPECT_EQ(a->childIndicatorPolicy(), b->childIndicatorPolicy());
    }
    // Two views wrong in the same way would pass the comparison, so some values are checked by
    // themselves.
    EXPECT_FALSE(batch.item(QStringLiteral("1id"))->icon(0).isNull());
    EXPECT_TRUE(batch.nodeBold(QStringLiteral("2id")));
    EXPECT_FALSE(batch.nodeBold(QStringLiteral("8id")));
}

TEST_F(ViewsTest, QtTreeFillsLazilyOnExpand)
{
    QList<Rec> recs;
    qint32 id = 2;
    QList<qint32> cats, subs;
    // Ids run on without a gap: a category takes 1 + 3 × 13 = 40 of them, so categories are 2, 42,
    // 82 and so on, and with the one entry below the root there are 321 records.
    for (int c = 0; c < 8; ++c) {
        const qint32 cat = id++;
        cats << cat;
        recs.append({cat, 1, QStringLiteral("类%1").arg(c), true});
        for (int s = 0; s < 3; ++s) {
            const qint32 sub = id++;
            subs << sub;
            recs.append({sub, cat, QStringLiteral("子%1").arg(s), true});
            for (int e = 0; e < 12; ++e)
                recs.append({id++, sub, QStringLiteral("条目%1").arg(e), false, "txt", 100});
        }
    }
    recs.append({id++, 1, QStringLiteral("根下条目"), false, "txt", 1});
    addAll(recs);
    ASSERT_GT(recs.size(), 300);

    QTreeWidget widget;
    coffrel::QtTreeView view(&widget);
    coffrel::LibraryTreeFill fill(&book, &view, true);
    ASSERT_TRUE(fill.fillRoot());
    // Root, eight categories and the entry below the root: the other 312 records are not in the
    // view yet.
    EXPECT_EQ(view.nodeCount(), 1 + 8 + 1);
    EXPECT_TRUE(fill.isFilled(QStringLiteral("1id")));
    QTreeWidgetItem* catItem = view.item(keyOfId(cats.at(2)));
    ASSERT_TRUE(catItem);
    // Without this policy Qt shows no expand mark on an item without children, and nothing would
    // tell that there is more below.
    EXPECT_EQ(catItem->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(catItem->childCount(), 0);

    widget.expandItem(catItem);
    EXPECT_EQ(catItem->childCount(), 3);
    // 10 nodes and the 3 subcategories; their entries wait until these are opened in turn.
    EXPECT_EQ(view.nodeCount(), 13);
    // There are 3 subcategories to a category, so index 6 is the first one below cats.at(2), with
    // id 83.
    const QString subKey = keyOfId(subs.at(6));
    EXPECT_EQ(view.parentKey(subKey), keyOfId(cats.at(2)));
    EXPECT_EQ(view.nodeTag(subKey), QStringLiteral("lx"));
    EXPECT_EQ(view.nodeForeColor(subKey), coffrel::treeColors().category);
    EXPECT_EQ(view.nodeForeColor(keyOfId(cats.at(2))), coffrel::treeColors().top);

    widget.expandItem(view.item(subKey));
    EXPECT_EQ(view.nodeCount(), 25);
    const QString entryKey = view.firstChild(subKey);
    EXPECT_EQ(idFromKey(entryKey), subs.at(6) + 1);
    EXPECT_EQ(view.nodeTag(entryKey), QStringLiteral("nr"));
    EXPECT_FALSE(view.nodeBold(entryKey));
    EXPECT_EQ(view.nodeText(entryKey), QStringLiteral("条目0"));

    // Collapsing and expanding again reads nothing twice; a refill gives the same children.
    widget.collapseItem(catItem);
    widget.expandItem(catItem);
    EXPECT_EQ(view.nodeCount(), 25);
    EXPECT_TRUE(fill.refill(keyOfId(cats.at(2))));
    // The 12 entries went with the old subcategories, so the count is back to 13; the new ones
    // count as unfilled.
    EXPECT_EQ(view.nodeCount(), 13);
    EXPECT_FALSE(fill.isFilled(subKey));
}

}  // namespace
