#include <gtest/gtest.h>

#include <QTreeWidget>

#include "FakeControls.h"
#include "library/widgets/QtTreeControls.h"

using namespace coffrel;
using coffrel::test::FakeListView;
using coffrel::test::FakeTreeView;

namespace {
// Each view kind once as a recording fake and once as the Qt view behind its adaptor: both must keep the
// same contract, so tests written against the fakes hold for the windows.
struct FakeTree {
    FakeTreeView v;
    ITreeView& view() { return v; }
};
struct QtTree {
    QTreeWidget w;
    QtTreeView v{&w};
    ITreeView& view() { return v; }
};
struct FakeList {
    FakeListView v;
    IListView& view() { return v; }
};
struct QtList {
    QTreeWidget w;
    QtReportView v{&w};
    IListView& view() { return v; }
};

template <class T>
class TreeContract : public ::testing::Test {
protected:
    T h;
};
template <class T>
class ListContract : public ::testing::Test {
protected:
    T h;
};
using TreeKinds = ::testing::Types<FakeTree, QtTree>;
using ListKinds = ::testing::Types<FakeList, QtList>;
TYPED_TEST_SUITE(TreeContract, TreeKinds);
TYPED_TEST_SUITE(ListContract, ListKinds);
}  // namespace

TEST(TreeKeys, IdsAreTheLeadingNumber)
{
    const QList<std::pair<QString, qint32>> cases = {{"1id", 1}, {"123id", 123}, {"id", 0},           {"", 0},
                                                     {"7", 7},   {"x5id", 0},    {"99999999999id", 0}};
    for (const auto& [key, id] : cases)
        EXPECT_EQ(idFromKey(key), id) << key.toStdString();
    EXPECT_EQ(keyOfId(42), "42id");
}

TYPED_TEST(TreeContract, NodesKeepKeysOrderAndProperties)
{
    ITreeView& t = this->h.view();
    ASSERT_TRUE(t.addNode("", "1id", "书库"));
    ASSERT_TRUE(t.addNode("1id", "2id", "甲"));
    ASSERT_TRUE(t.addNode("1id", "3id", "乙"));
    ASSERT_TRUE(t.addNode("2id", "4id", "丙"));
    EXPECT_FALSE(t.addNode("1id", "2id", "again"));   // key present
    EXPECT_FALSE(t.addNode("9id", "5id", "orphan"));  // relative missing
    EXPECT_EQ(t.nodeCount(), 4);
    EXPECT_EQ(t.nodeText("2id"), "甲");
    EXPECT_EQ(t.firstChild("1id"), "2id");
    EXPECT_EQ(t.nextSibling("2id"), "3id");
    EXPECT_EQ(t.nextSibling("3id"), "");
    EXPECT_EQ(t.parentKey("4id"), "2id");
    EXPECT_EQ(t.parentKey("1id"), "");

    t.setNodeTag("2id", "lx");
    t.setNodeImage("2id", "path");
    t.setNodeBold("2id", true);
    t.setNodeForeColor("2id", 0xFF0000);
    t.setNodeBackColor("2id", 0x00FFFF);
    EXPECT_EQ(t.nodeTag("2id"), "lx");
    EXPECT_EQ(t.nodeImage("2id"), "path");
    EXPECT_TRUE(t.nodeBold("2id"));
    EXPECT_FALSE(t.nodeBold("3id"));
    EXPECT_EQ(t.nodeForeColor("2id"), 0xFF0000);
    EXPECT_EQ(t.nodeBackColor("2id"), 0x00FFFF);
    EXPECT_EQ(t.nodeForeColor("3id"), -1);
    t.setNodeTag("nothere", "x");  // ignored
    EXPECT_EQ(t.nodeTag("nothere"), "");

    t.ensureNodeVisible("4id");
    EXPECT_TRUE(t.nodeExpanded("2id"));
    t.setSelectedKey("4id");
    EXPECT_EQ(t.selectedKey(), "4id");

    // Removing a node removes its subtree; its keys can be used again.
    EXPECT_TRUE(t.removeNode("2id"));
    EXPECT_FALSE(t.hasNode("4id"));
    EXPECT_EQ(t.nodeCount(), 2);
    EXPECT_TRUE(t.addNode("3id", "4id", "丙"));
    EXPECT_FALSE(t.removeNode("2id"));

    t.setEnabled(false);
    t.setVisible(false);
    EXPECT_FALSE(t.isEnabled());
    EXPECT_FALSE(t.isVisible());
    t.clear();
    EXPECT_EQ(t.nodeCount(), 0);
    EXPECT_FALSE(t.hasNode("1id"));
}

TYPED_TEST(TreeContract, ManyChildrenKeepTheirOrder)
{
    ITreeView& t = this->h.view();
    ASSERT_TRUE(t.addNode("", "1id", "root"));
    for (int i = 2; i < 502; ++i)
        ASSERT_TRUE(t.addNode("1id", keyOfId(i), QString::number(i)));
    int n = 0, last = 1;
    for (QString k = t.firstChild("1id"); !k.isEmpty(); k = t.nextSibling(k)) {
        EXPECT_GT(idFromKey(k), last);
        last = idFromKey(k);
        ++n;
    }
    EXPECT_EQ(n, 500);
}

TYPED_TEST(ListContract, ItemsColumnsAndPositions)
{
    IListView& l = this->h.view();
    ASSERT_TRUE(l.addItem(1, "5id", "五"));
    ASSERT_TRUE(l.addItem(2, "6id", "六"));
    ASSERT_TRUE(l.addItem(1, "7id", "七"));   // before the others
    ASSERT_TRUE(l.addItem(99, "8id", "八"));  // past the end appends
    EXPECT_FALSE(l.addItem(1, "5id", "again"));
    EXPECT_EQ(l.itemCount(), 4);
    EXPECT_EQ(l.itemKey(1), "7id");
    EXPECT_EQ(l.itemKey(2), "5id");
    EXPECT_EQ(l.itemKey(4), "8id");
    EXPECT_EQ(l.itemKey(5), "");

    l.setItemToolTip("5id", "五");
    l.setItemTag("5id", "nr");
    for (int i = 1; i <= 4; ++i)
        l.setSubItem("5id", i, QString::number(i * 10));
    l.setSubItem("5id", 5, "ignored");
    l.setSmallIcon("5id", "txt");
    l.setLargeIcon("5id", "txt32");
    EXPECT_EQ(l.itemToolTip("5id"), "五");
    EXPECT_EQ(l.itemTag("5id"), "nr");
    EXPECT_EQ(l.subItem("5id", 1), "10");
    EXPECT_EQ(l.subItem("5id", 4), "40");
    EXPECT_EQ(l.subItem("5id", 5), "");
    EXPECT_EQ(l.smallIcon("5id"), "txt");
    EXPECT_EQ(l.largeIcon("5id"), "txt32");
    l.setTag("12");
    EXPECT_EQ(l.tag(), "12");
    l.setEnabled(false);
    EXPECT_FALSE(l.isEnabled());

    EXPECT_EQ(l.addColumn("名称", 200, 0), 1);
    EXPECT_EQ(l.addColumn("大小", 60, 1), 2);
    EXPECT_EQ(l.columnCount(), 2);
    EXPECT_EQ(l.columnText(2), "大小");
    EXPECT_EQ(l.columnWidth(1), 200);
    EXPECT_EQ(l.columnAlignment(2), 1);
    l.setColumnTag(2, "size");
    l.setColumnText(1, "标题");
    EXPECT_EQ(l.columnTag(2), "size");
    EXPECT_EQ(l.columnText(1), "标题");
    EXPECT_EQ(l.columnText(3), "");
    l.clearColumns();
    EXPECT_EQ(l.columnCount(), 0);
    l.clear();
    EXPECT_EQ(l.itemCount(), 0);
    EXPECT_TRUE(l.addItem(1, "5id", "五"));
}

TEST(QtViews, PicturesColoursAndFontsReachTheWidgets)
{
    ImageList images;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.add("path", QIcon(red));
    QTreeWidget w;
    QtTreeView t(&w);
    t.setImageList(&images);
    t.addNode("", "1id", "书库");
    t.addNode("1id", "2id", "甲");
    t.setNodeImage("2id", "path");
    t.setNodeImage("1id", "missing");
    t.setNodeForeColor("2id", 0xFF0000);  // blue: red sits in the lowest byte
    t.setNodeBold("2id", true);
    QTreeWidgetItem* it = t.item("2id");
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(QtTreeView::keyOf(it), "2id");
    EXPECT_FALSE(it->icon(0).isNull());
    EXPECT_TRUE(t.item("1id")->icon(0).isNull());
    EXPECT_EQ(it->foreground(0).color(), QColor(0, 0, 255));
    EXPECT_TRUE(it->font(0).bold());
    EXPECT_EQ(w.topLevelItemCount(), 1);
    EXPECT_EQ(w.topLevelItem(0)->child(0), it);
    EXPECT_EQ(colourFromRgb(rgbFromColour(QColor(1, 2, 3))), QColor(1, 2, 3));

    QTreeWidget lw;
    QtReportView l(&lw);
    l.addColumn("名称");
    for (int c = 0; c < 4; ++c)
        l.addColumn(QString::number(c));
    l.setSmallImageList(&images);
    l.addItem(1, "3id", "文件");
    l.setSubItem("3id", 2, "txt");
    l.setSmallIcon("3id", "path");
    EXPECT_EQ(lw.topLevelItem(0)->text(2), "txt");
    EXPECT_FALSE(lw.topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(lw.headerItem()->text(0), "名称");
    EXPECT_EQ(lw.columnCount(), 5);
}
