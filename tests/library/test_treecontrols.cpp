/*
 * Holds tree and list views to one contract, run against recording fakes and against the Qt
 * widgets behind their adaptors. The typed suites reach a view through ITreeView or IListView
 * alone, so the same steps serve both kinds. The QtViews tests then look past the adaptor at the
 * QTreeWidget itself: item roles, icons, signals and painted pixels. Several of them do the same
 * work twice, once by single calls or plain Qt and once by the batch or quicker way, and compare
 * the results. Nodes and rows are addressed by keys such as "42id".
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>

#include "../support/OutsideName.h"
#include "FakeControls.h"
#include "library/widgets/QtTreeControls.h"

using namespace coffrel;
using coffrel::test::FakeListView;
using coffrel::test::FakeTreeView;

namespace {
// An image list of one picture, "path": `red`, 16 × 16.
struct PathPicture : ImageList {
    QPixmap red{16, 16};
    PathPicture()
    {
        // A new QPixmap has undefined content, so it is filled before the icon is made from it; a
        // later fill would not reach the icon's copy.
        red.fill(Qt::red);
        add("path", QIcon(red));
    }
};

// Each view kind once as a recording fake and once as the Qt view behind its adaptor: both must keep the
// same contract, so tests written against the fakes hold for the windows.
struct FakeTree {
    FakeTreeView v;
    ITreeView& view() { return v; }
};
struct QtTree {
    // Declared before the adaptor that takes its address: members are built in this order and
    // destroyed in reverse, so the widget outlives the adaptor.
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
    // Built anew for each test, so a test starts with an empty view and no keys in use.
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
    // Zero stands for no id: an empty key, a key with no digit in front, and a number past
    // 2147483647, the most a qint32 holds.
    const QList<std::pair<QString, qint32>> cases = {{"1id", 1}, {"123id", 123}, {"id", 0},           {"", 0},
                                                     {"7", 7},   {"x5id", 0},    {"99999999999id", 0}};
    for (const auto& [key, id] : cases)
        EXPECT_EQ(idFromKey(key), id) << key.toStdString();
    EXPECT_EQ(keyOfId(42), "42id");
}

TYPED_TEST(TreeContract, NodesKeepKeysOrderAndProperties)
{
    ITreeView& t = this->h.view();
    // An empty relative key puts the node at the top level; with a key given, the node goes last
    // below that one.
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
    // -1 means that no colour was set, as 0 is itself a colour, black.
    EXPECT_EQ(t.nodeForeColor("3id"), -1);
    t.setNodeTag("nothere", "x");  // ignored
    EXPECT_EQ(t.nodeTag("nothere"), "");

    // 4id lies below 2id, so bringing it into view has to open its parent.
    t.ensureNodeVisible("4id");
    EXPECT_TRUE(t.nodeExpanded("2id"));
    t.setSelectedKey("4id");
    EXPECT_EQ(t.selectedKey(), "4id");

    // Removing a node removes its subtree; its keys can be used again.
    EXPECT_TRUE(t.removeNode("2id"));
    EXPECT_FALSE(t.hasNode("4id"));
    EXPECT_EQ(t.nodeCount(), 2);
    // 4id went with its parent 2id, so its key is free, here even below another node.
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
    // Ids rise from 2 to 501 in the order added, so a rising walk shows the order kept and the
    // count of 500 shows none left out. The walk ends at the empty key nextSibling gives after the
    // last child.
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
    // Positions count from 1. 5 and 6 go in as first and second, 7 pushes in before them and 8
    // goes to the end, which gives 7, 5, 6, 8.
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
    // No column exists yet: the four cells keep their texts all the same. Sub-items run from 1 to
    // 4 and a fifth is dropped without an error.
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

    // addColumn answers the new column's position, counted from 1, which the column calls below
    // take.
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
    // clear frees the keys too: 5id was refused as taken before and goes in now.
    EXPECT_TRUE(l.addItem(1, "5id", "五"));
}

TEST(QtViews, PicturesColoursAndFontsReachTheWidgets)
{
    PathPicture images;
    QTreeWidget w;
    QtTreeView t(&w);
    t.setImageList(&images);
    t.addNode("", "1id", "书库");
    t.addNode("1id", "2id", "甲");
    t.setNodeImage("2id", "path");
    // An image key the list does not hold is no error; the node just shows no icon.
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
    // Three different channel values show up a swap made in one direction; the blue check above
    // settles which byte is which.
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
    // A cell lines up as its column's header does.
    l.setColumnAlignment(3, 1);
    // Column 3, counted from 1, holds sub-item 2, which is Qt's column 2. So 12 lines up right,
    // while sub-item 3 sits in the next column and gets no alignment.
    l.setSubItem("3id", 2, "12");
    l.setSubItem("3id", 3, "x");
    EXPECT_EQ(lw.topLevelItem(0)->textAlignment(2) & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    EXPECT_EQ(lw.topLevelItem(0)->textAlignment(3) & Qt::AlignHorizontal_Mask, 0);
}

// Rows appended in one piece make the items the one-by-one calls make: every role of every cell alike (texts,
// tags, tooltips, icons, cells lined up as their headers), a key already present skipped.
TEST(QtViews, RowsAppendedAtOnceAreTheRowsAddedOneByOne)
{
    PathPicture images;
    // The inner braces hold sub-items 1 to 3. The third row repeats 3id and must not turn 文件 into
    // again; the last names a picture the list lacks.
    const QList<IListView::Row> rows = {
        {"3id", "文件", "txt", {"12", "", "2008-01-02"}, "提示", "path", "path32"},
        {"4id", "目录", "", {"", "txt", ""}, "", "", ""},
        {"3id", "again", "x", {"1", "2", "3"}, "", "", ""},
        {"5id", "五", "nr", {"7", "pdf", ""}, "", "missing", "pdf32"},
    };
    QTreeWidget oneByOne, atOnce;
    QtReportView a(&oneByOne), b(&atOnce);
    for (QtReportView* l : {&a, &b}) {
        l->setSmallImageList(&images);
        l->addColumn("名称");
        l->addColumn("大小", 60, 1);
        l->addColumn("类型", 60, 2);
        l->addColumn("日期");
    }
    // Naming IListView in the call passes over the adaptor's own version and runs the interface's
    // one-by-one default. Four rows are given and one repeats a key, so both answer 3.
    EXPECT_EQ(a.IListView::appendRows(rows), 3);
    EXPECT_EQ(b.appendRows(rows), 3);
    ASSERT_EQ(atOnce.topLevelItemCount(), oneByOne.topLevelItemCount());
    ASSERT_EQ(atOnce.columnCount(), oneByOne.columnCount());
    // From UserRole on come the values the adaptor keeps on the items for itself. Icons are
    // missing here because QIcon has no equality to compare by; they are checked apart.
    const QList<int> roles = {Qt::DisplayRole, Qt::ToolTipRole, Qt::TextAlignmentRole, Qt::UserRole,
                              Qt::UserRole + 1, Qt::UserRole + 2, Qt::UserRole + 3, Qt::UserRole + 4};
    for (int i = 0; i < oneByOne.topLevelItemCount(); ++i)
        for (int c = 0; c < oneByOne.columnCount(); ++c) {
            const QTreeWidgetItem* x = oneByOne.topLevelItem(i);
            const QTreeWidgetItem* y = atOnce.topLevelItem(i);
            for (int role : roles)
                EXPECT_EQ(x->data(c, role), y->data(c, role)) << "row " << i << " column " << c << " role " << role;
            EXPECT_EQ(x->icon(c).isNull(), y->icon(c).isNull()) << "row " << i << " column " << c;
        }
    EXPECT_EQ(atOnce.topLevelItem(0)->textAlignment(1) & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    EXPECT_EQ(atOnce.topLevelItem(2)->textAlignment(2) & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
    EXPECT_EQ(b.itemToolTip("3id"), "提示");
    EXPECT_EQ(b.itemText("3id"), "文件");
}

// Cells set on many rows at once are those set one by one (a key not listed skipped, an empty text or image key
// left unset), and the view is told its rows changed.
TEST(QtViews, CellsSetAtOnceAreTheCellsSetOneByOne)
{
    PathPicture images;
    const QList<IListView::Row> rows = {
        {"3id", "文件", "3", {"12", "", ""}, "", "", ""},
        {"4id", "目录", "4", {"", "", ""}, "", "", ""},
        {"5id", "五", "5", {"7", "", ""}, "", "", ""},
    };
    // Key, text, small icon key, large icon key. 9id is in no row; 5id has no text and names a
    // picture the list lacks.
    const QList<IListView::RowCells> cells = {
        {"3id", "txt", "path", "path32"}, {"9id", "pdf", "path", "path32"}, {"5id", "", "missing", ""}};
    QTreeWidget oneByOne, atOnce;
    QtReportView a(&oneByOne), b(&atOnce);
    for (QtReportView* l : {&a, &b}) {
        l->setSmallImageList(&images);
        l->addColumn("名称");
        l->addColumn("大小", 60, 1);
        l->addColumn("父类");
        l->addColumn("格式", 60, 2);
        l->appendRows(rows);
    }
    // Counted from here on, so the rows appended above do not add to it.
    int changes = 0;
    QObject::connect(atOnce.model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    // 3 counts as sub-items do, so the texts land under 格式. The qualified call again runs the
    // interface's default as the model for the batch.
    a.IListView::setRowCells(3, cells);
    b.setRowCells(3, cells);
    // One signal may cover many rows, so their number is left open.
    EXPECT_GE(changes, 1);
    ASSERT_EQ(atOnce.topLevelItemCount(), oneByOne.topLevelItemCount());
    ASSERT_EQ(atOnce.columnCount(), oneByOne.columnCount());
    const QList<int> roles = {Qt::DisplayRole, Qt::TextAlignmentRole, Qt::UserRole + 3, Qt::UserRole + 4};
    for (int i = 0; i < oneByOne.topLevelItemCount(); ++i)
        for (int c = 0; c < oneByOne.columnCount(); ++c) {
            const QTreeWidgetItem* x = oneByOne.topLevelItem(i);
            const QTreeWidgetItem* y = atOnce.topLevelItem(i);
            for (int role : roles)
                EXPECT_EQ(x->data(c, role), y->data(c, role)) << "row " << i << " column " << c << " role " << role;
            EXPECT_EQ(x->icon(c).isNull(), y->icon(c).isNull()) << "row " << i << " column " << c;
        }
    EXPECT_EQ(b.subItem("3id", 3), "txt");
    EXPECT_EQ(b.smallIcon("3id"), "path");
    EXPECT_EQ(b.largeIcon("3id"), "path32");
    EXPECT_FALSE(atOnce.topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(b.smallIcon("4id"), "");
    EXPECT_EQ(b.subItem("5id", 3), "");
    EXPECT_EQ(b.smallIcon("5id"), "missing");
    EXPECT_FALSE(b.hasItem("9id"));
}

// A node keeps its roles itself: it answers each as a plain item given the same values would, unset ones
// included, and tells the view of every change (and of none when nothing changes).
TEST(QtViews, NodesAnswerAsPlainItemsAndTellTheView)
{
    PathPicture images;
    QTreeWidget w;
    QtTreeView t(&w);
    t.setImageList(&images);
    ASSERT_TRUE(t.addNode("", "1id", "书库"));
    ASSERT_TRUE(t.addNode("1id", "2id", "甲"));
    int changes = 0;
    QObject::connect(w.model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    t.setNodeForeColor("2id", 0xFF0000);
    // A single set may send more than one signal, so the count reached is taken as the base and
    // not a fixed number.
    const int told = changes;
    EXPECT_GT(told, 0);
    t.setNodeForeColor("2id", 0xFF0000);
    EXPECT_EQ(changes, told);  // the same colour again
    t.setNodeBackColor("2id", 0x00FF00);
    t.setNodeTag("2id", "lx");
    t.setNodeImage("2id", "path");
    t.setNodeBold("2id", true);
    t.setNodeText("2id", "乙");
    // Five setters, each with a new value, must give at least one signal each.
    EXPECT_GE(changes, told + 5);

    // A stock item built by hand with the adaptor's own roles: key at UserRole, tag at +2, picture
    // key at +3, the colour numbers at +5 and +6 next to the brushes. Changing where the adaptor
    // keeps a value means changing it here as well.
    QTreeWidgetItem plain;
    plain.setText(0, "乙");
    plain.setData(0, Qt::UserRole, "2id");
    plain.setData(0, Qt::UserRole + 5, 0xFF0000);
    plain.setForeground(0, colourFromRgb(0xFF0000));
    plain.setData(0, Qt::UserRole + 6, 0x00FF00);
    plain.setBackground(0, colourFromRgb(0x00FF00));
    plain.setData(0, Qt::UserRole + 2, "lx");
    plain.setData(0, Qt::UserRole + 3, "path");
    QFont bold;
    bold.setBold(true);
    plain.setFont(0, bold);
    QTreeWidgetItem* node = t.item("2id");
    // Tooltip, check state and UserRole + 4 were set on neither item, so these compare two empty
    // answers.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::FontRole), int(Qt::ForegroundRole),
                     int(Qt::BackgroundRole), int(Qt::ToolTipRole), int(Qt::CheckStateRole), int(Qt::UserRole),
                     int(Qt::UserRole) + 2, int(Qt::UserRole) + 3, int(Qt::UserRole) + 4, int(Qt::UserRole) + 5,
                     int(Qt::UserRole) + 6})
        EXPECT_EQ(node->data(0, role), plain.data(0, role)) << "role " << role;
    EXPECT_EQ(node->icon(0).pixmap(16).toImage(), QIcon(images.red).pixmap(16).toImage());
    EXPECT_EQ(node->data(1, Qt::DisplayRole), plain.data(1, Qt::DisplayRole));
    // A node never given a colour or a picture has none.
    QTreeWidgetItem* root = t.item("1id");
    // An invalid value leaves the view's own palette and font in force.
    EXPECT_FALSE(root->data(0, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(root->data(0, Qt::FontRole).isValid());
    EXPECT_EQ(t.nodeForeColor("1id"), -1);
    EXPECT_EQ(t.nodeBackColor("1id"), -1);
}

// The first row of a fresh fill is made current and selected before the view has laid out its rows: the tree
// ends as Qt's own selection leaves it, tells the same, and paints the same.
TEST(QtViews, FreshFillSelectsItsFirstRowAsQtWould)
{
    // The view's own answer to a new current row, counted: it is what lays the rows out.
    struct CountingTree : QTreeWidget {
        using QTreeWidget::QTreeWidget;
        int answers = 0;
        void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
        {
            // Counts and passes on, so the view behaves as a plain QTreeWidget.
            ++answers;
            QTreeWidget::currentChanged(current, previous);
        }
    };
    QWidget host;
    host.resize(400, 300);
    // Both trees belong to host, which deletes them; the adaptors are declared after it and so are
    // gone first.
    auto* ours = new CountingTree(&host);
    QTreeWidget* qts = new QTreeWidget(&host);
    QList<TreeNodeSpec> children;
    for (int i = 2; i < 40; ++i)
        children.append({keyOfId(i), QStringLiteral("节点 %1").arg(i), {}, "lx"});
    QtTreeView a(ours), b(qts);
    using Pair = std::pair<QTreeWidget*, QtTreeView*>;
    for (auto [w, v] : {Pair{ours, &a}, Pair{qts, &b}}) {
        w->setHeaderHidden(true);
        // Side by side and of the same size, so the two grabs can be compared pixel by pixel.
        w->setGeometry(w == ours ? 0 : 200, 0, 200, 300);
        ASSERT_TRUE(v->addNodes({}, {{"1id", "书库", {}, "zlx", true}}));
        ASSERT_TRUE(v->addNodes("1id", children));
        v->setNodeExpanded("1id", true);
    }
    host.show();
    // Each tree's signals, as (current, previous) pairs and a count of selection changes.
    using Change = std::pair<QTreeWidgetItem*, QTreeWidgetItem*>;
    QList<Change> currentA, currentB;
    int selectedA = 0, selectedB = 0;
    // Connected after the fill, so that just the signals of the selection are recorded.
    QObject::connect(ours, &QTreeWidget::currentItemChanged, [&](auto* c, auto* p) { currentA.append(Change(c, p)); });
    QObject::connect(qts, &QTreeWidget::currentItemChanged, [&](auto* c, auto* p) { currentB.append(Change(c, p)); });
    QObject::connect(ours, &QTreeWidget::itemSelectionChanged, [&] { ++selectedA; });
    QObject::connect(qts, &QTreeWidget::itemSelectionChanged, [&] { ++selectedB; });
    a.setSelectedKey("1id");
    qts->setCurrentItem(b.item("1id"));
    // The view's own currentChanged, and with it the layout, was not run, yet the signals and the
    // selection below must be the same as Qt's.
    EXPECT_EQ(ours->answers, 0);
    EXPECT_EQ(a.selectedKey(), "1id");
    EXPECT_TRUE(a.item("1id")->isSelected());
    EXPECT_EQ(ours->selectedItems(), QList<QTreeWidgetItem*>{a.item("1id")});
    EXPECT_EQ(ours->selectionModel()->currentIndex(), ours->indexFromItem(a.item("1id")));
    ASSERT_EQ(currentA.size(), 1);
    ASSERT_EQ(currentB.size(), 1);
    EXPECT_EQ(currentA.at(0).first, a.item("1id"));
    EXPECT_EQ(currentA.at(0).second, nullptr);
    EXPECT_EQ(selectedA, selectedB);
    EXPECT_EQ(ours->grab().toImage(), qts->grab().toImage());

    // Selected again, or another row, it goes the usual way.
    a.setSelectedKey("5id");
    EXPECT_EQ(ours->answers, 1);
    EXPECT_EQ(a.selectedKey(), "5id");
    EXPECT_FALSE(a.item("1id")->isSelected());
    EXPECT_TRUE(a.item("5id")->isSelected());
}

// Emptied, the tree lets go of its nodes at once (their keys can be used again right away) and keeps none
// selected; the nodes themselves go on the next turn of the event loop.
TEST(QtViews, EmptiedTheTreeCanBeFilledAgainAtOnce)
{
    QTreeWidget w;
    w.setHeaderHidden(true);
    w.resize(200, 200);
    w.show();
    QtTreeView t(&w);
    // The second round adds the same keys while the first round's nodes still wait to be deleted,
    // as no event loop runs in between.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(t.addNodes({}, {{"1id", "书库"}}));
        ASSERT_TRUE(t.addNodes("1id", {{"2id", "甲"}, {"3id", "乙"}}));
        t.setNodeExpanded("1id", true);
        t.setSelectedKey("1id");
        EXPECT_EQ(w.topLevelItemCount(), 1);
        t.clear();
        EXPECT_EQ(t.nodeCount(), 0);
        EXPECT_EQ(w.topLevelItemCount(), 0);
        // A current item left over here would point at a node about to be deleted.
        EXPECT_EQ(w.currentItem(), nullptr);
        EXPECT_TRUE(w.selectedItems().isEmpty());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.isEnabled());
    }
    // This turn of the loop is where the cast-off nodes go, and the tree must still take a new
    // fill afterwards.
    QCoreApplication::processEvents();
    ASSERT_TRUE(t.addNodes({}, {{"1id", "书库"}}));
    EXPECT_EQ(t.nodeText("1id"), "书库");
}

TEST(QtReportViewTooltip, AnEntrysTitleIsShownAsWritten)
{
    coffrel::test::OutsideName name;
    ASSERT_TRUE(name.ok());
    QTreeWidget w;
    QtReportView l(&w);
    w.resize(300, 200);
    ASSERT_TRUE(l.addItem(1, "5id", coffrel::test::OutsideName::text()));
    l.setItemToolTip("5id", coffrel::test::OutsideName::text());
    w.show();
    // visualItemRect answers in viewport coordinates, which is why the tooltip is asked of the
    // viewport and not of the widget.
    const QPoint at = w.visualItemRect(w.topLevelItem(0)).center();
    EXPECT_EQ(coffrel::test::shownToolTip(w.viewport(), at).toStdString(),
              coffrel::test::OutsideName::text().toStdString());
    EXPECT_EQ(l.itemToolTip("5id"), coffrel::test::OutsideName::text());
    // opened() must still be false once the tooltip has been up.
    EXPECT_FALSE(name.opened());
}
