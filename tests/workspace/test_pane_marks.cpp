// Bookmarks, annotations, the rollback ring, read marks, selection marks and the library search, on a
// library made by each test and opened through the pane.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "PaneRig.h"
#include "common/Dialogs.h"
#include "library/TreeColors.h"

using namespace coffrel::workspace;
using coffrel::Dialogs;
using coffrel::test::PaneRig;

namespace {

// The key of the list row showing that text; empty when none does.
QString rowWithText(coffrel::IListView* list, const QString& text)
{
    for (int i = 1; i <= list->itemCount(); ++i)
        if (list->itemText(list->itemKey(i)) == text)
            return list->itemKey(i);
    return {};
}

void makeCurrent(coffrel::test::PaneRig& rig, const QString& key, bool selected)
{
    QTreeWidgetItem* item = rig.bookmarkRows.report().item(key);
    ASSERT_NE(item, nullptr) << key.toStdString();
    rig.bookmarkWidget.setCurrentItem(item);
    if (!selected)
        rig.bookmarkWidget.clearSelection();
}

// ---- Bookmarks --------------------------------------------------------------------------------------------

TEST(PaneBookmarks, AddedAtTheReadingPlaceRefusedTwiceUnderOneNameAndCutTo20)
{
    PaneRig rig;
    rig.lib.add(6, 5, QStringLiteral("另一篇"), false, QByteArray("other"), QStringLiteral("txt"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();

    rig.select(QStringLiteral("3id"));
    rig.window.readPos = 42;
    Dialogs::queueAnswer(QStringLiteral("开头"));
    rig.pane.addBookmarkHere();
    EXPECT_EQ(rig.window.status(), QStringLiteral("书签<开头>指定到ID=3，pos=42"));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().text, QStringLiteral("请输入标签名"));

    // The name exists: refused, and the bookmark keeps its node and position. The last name is offered.
    rig.select(QStringLiteral("6id"));
    rig.window.readPos = 7;
    Dialogs::clearAsked();
    Dialogs::queueAnswer(QStringLiteral("开头"));
    rig.pane.addBookmarkHere();
    EXPECT_EQ(Dialogs::asked().first().defaultText, QStringLiteral("开头"));
    EXPECT_EQ(rig.window.status(), QStringLiteral("书签<开头>加入失败！"));
    EXPECT_EQ(b.IDByBookmark(QStringLiteral("开头")), 3);
    EXPECT_EQ(b.posByBookmark(QStringLiteral("开头")), 42);

    // 25 characters: the first 20 are stored, the message shows all; a second name with the same 20 is refused.
    const QString longName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十ABCDE");
    Dialogs::queueAnswer(longName);
    rig.pane.addBookmarkHere();
    EXPECT_EQ(rig.window.status(), QStringLiteral("书签<") + longName + QStringLiteral(">指定到ID=6，pos=7"));
    EXPECT_EQ(b.IDByBookmark(longName.left(20)), 6);
    Dialogs::queueAnswer(longName.left(20) + QStringLiteral("XYZ"));
    rig.pane.addBookmarkHere();
    EXPECT_TRUE(rig.window.status().endsWith(QStringLiteral(">加入失败！"))) << rig.window.status().toStdString();

    // An empty answer adds nothing.
    const auto lines = rig.window.lines.size();
    Dialogs::queueAnswer(QString());
    rig.pane.addBookmarkHere();
    EXPECT_EQ(rig.window.lines.size(), lines);

    // A bookmark on a category; the list shows all three, the category with its icon and path.
    rig.select(QStringLiteral("5id"));
    rig.window.readPos = 0;
    Dialogs::queueAnswer(QStringLiteral("类别"));
    rig.pane.addBookmarkHere();
    rig.pane.showBookmarkList();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共找到 3 条记录。"));
    EXPECT_EQ(rig.window.pane, QStringLiteral("bookmarks"));
    coffrel::IListView* list = rig.bookmarkRows.view();
    ASSERT_EQ(list->itemCount(), 3);
    const QString cat = rowWithText(list, QStringLiteral("类别"));
    ASSERT_FALSE(cat.isEmpty());
    EXPECT_EQ(list->smallIcon(cat), QStringLiteral("path"));
    EXPECT_EQ(list->itemTag(cat), QStringLiteral("5"));
    EXPECT_EQ(list->subItem(cat, 1), b.getPPathName(5, true));
    EXPECT_EQ(list->subItem(rowWithText(list, QStringLiteral("开头")), 2), QStringLiteral("42"));
}

TEST(PaneBookmarks, GoingToABookmarkSelectsItsNodeAndReturningShowsItUnrecorded)
{
    PaneRig rig;
    rig.lib.add(6, 5, QStringLiteral("另一篇"), false, QByteArray("other text"), QStringLiteral("txt"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    ASSERT_TRUE(b.addBookmark(6, 3, QStringLiteral("远处"), false));
    ASSERT_TRUE(b.addBookmark(99, 0, QStringLiteral("已删"), false));  // a node that is gone
    rig.pane.showBookmarkList();
    coffrel::IListView* list = rig.bookmarkRows.view();

    // Category 5 was never opened: going there fills it, selects the entry and shows nothing.
    makeCurrent(rig, rowWithText(list, QStringLiteral("远处")), true);
    rig.pane.gotoSelectedBookmark();
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("6id"));
    EXPECT_EQ(rig.window.status(), b.getPPathName(6, true));
    EXPECT_TRUE(rig.window.shownBytes.isEmpty());
    const int visits = rig.pane.ring().writeIndex();

    // Returning shows the node selected now, without a rollback record.
    rig.pane.returnFromBookmark();
    EXPECT_EQ(rig.window.shownBytes, QByteArray("other text"));
    EXPECT_EQ(rig.pane.ring().writeIndex(), visits);

    // A bookmark whose node is gone selects nothing; the status still shows the stored path text.
    makeCurrent(rig, rowWithText(list, QStringLiteral("已删")), true);
    rig.pane.gotoSelectedBookmark();
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("6id"));
    EXPECT_EQ(rig.window.status(), list->subItem(rowWithText(list, QStringLiteral("已删")), 1));
}

TEST(PaneBookmarks, RenamedAndDeletedOnlyAsConfirmedAndTheirKeysRunTheirCommands)
{
    PaneRig rig;
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    for (const char* n : {"甲", "乙", "丙"})
        ASSERT_TRUE(b.addBookmark(3, 0, QString::fromUtf8(n), false));
    rig.bookmarkWidget.setSelectionMode(QAbstractItemView::ExtendedSelection);
    rig.pane.showBookmarkList();
    coffrel::IListView* list = rig.bookmarkRows.view();
    const QString jia = rowWithText(list, QStringLiteral("甲"));
    makeCurrent(rig, jia, true);

    // Renaming: empty does nothing; taken or too long names are refused; a free name renames row and store.
    struct Rename {
        QString answer;
        QString status;
    };
    const QString before = rig.window.status();
    for (const Rename& r : {Rename{QString(), before}, Rename{QStringLiteral("乙"), QStringLiteral("标签改名失败。")},
                            Rename{QString(21, QLatin1Char('x')), QStringLiteral("标签改名失败。")},
                            Rename{QStringLiteral("丁"), QStringLiteral("标签改名成功。")}}) {
        Dialogs::queueAnswer(r.answer);
        rig.pane.renameSelectedBookmark();
        EXPECT_EQ(rig.window.status(), r.status) << r.answer.toStdString();
    }
    EXPECT_EQ(list->itemText(jia), QStringLiteral("丁"));
    EXPECT_EQ(b.IDByBookmark(QStringLiteral("丁")), 3);
    EXPECT_EQ(b.IDByBookmark(QStringLiteral("甲")), 0);

    // Declined: nothing changes and no count is shown. Yes with nothing selected: the count line with 0.
    Dialogs::queueAnswer(coffrel::vbNo);
    rig.window.lines.clear();
    rig.pane.deleteSelectedBookmarks();
    EXPECT_TRUE(rig.window.lines.isEmpty());
    rig.bookmarkWidget.clearSelection();
    Dialogs::queueAnswer(coffrel::vbYes);
    rig.pane.deleteSelectedBookmarks();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共删除 0 个书签, 总共有 3 个书签。"));

    // Shift+Delete deletes like Delete: the selected row goes from the list and the library.
    makeCurrent(rig, rowWithText(list, QStringLiteral("乙")), true);
    Dialogs::clearAsked();
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(rig.pane.bookmarkKeyDown(46, 1));
    ASSERT_FALSE(Dialogs::asked().isEmpty());
    EXPECT_EQ(Dialogs::asked().first().text, QStringLiteral("确实要删除所选书签吗？"));
    EXPECT_EQ(Dialogs::asked().first().title, QStringLiteral("请确认"));
    EXPECT_EQ(rig.window.status(), QStringLiteral("共删除 1 个书签, 总共有 3 个书签。"));
    EXPECT_EQ(list->itemCount(), 2);
    EXPECT_EQ(b.IDByBookmark(QStringLiteral("乙")), 0);

    // The other keys: Ctrl+N renames, Ctrl+A selects all, Ctrl+Shift+A is nothing, Enter goes to the node.
    makeCurrent(rig, rowWithText(list, QStringLiteral("丁")), true);
    Dialogs::clearAsked();
    EXPECT_TRUE(rig.pane.bookmarkKeyDown(78, 2));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().text, QStringLiteral("请输入新标签名"));
    EXPECT_FALSE(rig.pane.bookmarkKeyDown(65, 3));
    EXPECT_EQ(rig.bookmarkRows.selectedKeys().size(), 1);
    EXPECT_TRUE(rig.pane.bookmarkKeyDown(65, 2));
    EXPECT_EQ(rig.bookmarkRows.selectedKeys().size(), 2);
    rig.select(QStringLiteral("5id"));
    EXPECT_TRUE(rig.pane.bookmarkKeyDown(13, 1));
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("3id"));

    // Deleting all removes every listed bookmark; one added after the list was filled stays.
    ASSERT_TRUE(b.addBookmark(5, 0, QStringLiteral("后加"), false));
    Dialogs::queueAnswer(coffrel::vbYes);
    rig.pane.deleteAllBookmarks();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共删除 2 个书签, 总共有 2 个书签。"));
    EXPECT_EQ(list->itemCount(), 0);
    EXPECT_EQ(b.IDByBookmark(QStringLiteral("丙")), 0);
    EXPECT_EQ(b.IDByBookmark(QStringLiteral("后加")), 5);
}

// ---- Annotations, rollback, read marks -------------------------------------------------------------------

TEST(PaneAnnotations, TextFileAndLinksAreShownOrReportedMissing)
{
    PaneRig rig;
    rig.lib.add(6, 5, QStringLiteral("目标"), false, QByteArray("target"), QStringLiteral("txt"));
    rig.lib.add(7, 1, QStringLiteral("无注"), false, QByteArray("plain"), QStringLiteral("txt"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    ASSERT_TRUE(b.insertNode2(3, QStringLiteral("这是文本注解")));
    ASSERT_TRUE(b.insertNode1(3, QByteArray("file note bytes"), QStringLiteral("txt")));
    ASSERT_TRUE(b.insertBookLink(3, 6, 1));
    ASSERT_TRUE(b.insertBookLink(3, 99, 3));

    rig.select(QStringLiteral("3id"));
    rig.pane.showTextAnnotation();
    EXPECT_EQ(rig.window.shownText, QStringLiteral("这是文本注解"));
    EXPECT_EQ(rig.window.textStart, 0);
    EXPECT_EQ(rig.window.textLength, 2);
    rig.pane.showFileAnnotation();
    EXPECT_EQ(rig.window.shownFormat, QStringLiteral("txt"));
    QFile shown(rig.window.shownFile);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly)) << rig.window.shownFile.toStdString();
    EXPECT_EQ(shown.readAll(), QByteArray("file note bytes"));

    // Link 1 goes to entry 6 in the never opened category 5 without showing it; link 2 is unset; link 3
    // points at an entry that is gone: nothing is selected, the status still names where it went.
    rig.window.shownText.clear();
    rig.pane.gotoAnnotationLink(1);
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("6id"));
    EXPECT_EQ(rig.window.status(), QStringLiteral("去到链接: ") + b.getPPathName(6, true));
    EXPECT_TRUE(rig.window.shownText.isEmpty());
    rig.select(QStringLiteral("3id"));
    rig.pane.gotoAnnotationLink(2);
    EXPECT_EQ(rig.window.status(), QStringLiteral("链接2 没有指定。"));
    rig.pane.gotoAnnotationLink(3);
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("3id"));
    EXPECT_TRUE(rig.window.status().startsWith(QStringLiteral("去到链接: "))) << rig.window.status().toStdString();

    // An entry without annotations: the viewer stays as it was.
    rig.select(QStringLiteral("7id"));
    const QString pane = rig.window.pane;
    rig.pane.showTextAnnotation();
    EXPECT_EQ(rig.window.status(), QStringLiteral("本条目暂无文本注解。"));
    rig.pane.showFileAnnotation();
    EXPECT_EQ(rig.window.status(), QStringLiteral("本条目暂无文件注解。"));
    EXPECT_EQ(rig.window.pane, pane);
}

TEST(PaneRollback, GoesBackThroughTheVisitsAndTheRingKeepsTheLatest20)
{
    PaneRig rig;
    rig.lib.add(6, 5, QStringLiteral("乙文"), false, QByteArray("<p>second</p>"), QStringLiteral("htm"));
    ASSERT_TRUE(rig.open());
    RollbackRing& ring = rig.pane.ring();

    rig.select(QStringLiteral("3id"));
    rig.select(QStringLiteral("6id"));

    // Fewer than two places: nothing happens.
    ring.clear();
    rig.pane.nodeClick(QStringLiteral("1id"));
    rig.select(QStringLiteral("5id"));
    rig.pane.rollBack();
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("5id"));

    // After A, B and C the rollback shows B, then C, then B again (each step is a visit of its own).
    ring.clear();
    for (const char* k : {"3id", "6id", "5id"}) {
        rig.pane.nodeClick(QString::fromLatin1(k));
    }
    for (const char* k : {"6id", "5id", "6id"}) {
        rig.pane.rollBack();
        EXPECT_EQ(rig.pane.selectedKey(), QString::fromLatin1(k));
    }
    EXPECT_EQ(rig.window.shownBytes, QByteArray("<p>second</p>"));
    EXPECT_EQ(rig.window.textStart, -1);  // no text pane was shown: no text was selected

    // The position read when leaving an entry goes to its records; a step back onto a text selects in it at
    // the position of the record the step wrote.
    ring.clear();
    rig.pane.nodeClick(QStringLiteral("3id"));
    rig.window.readPos = 17;
    rig.pane.nodeClick(QStringLiteral("6id"));
    EXPECT_EQ(ring.at(1).pos, 17);
    rig.pane.rollBack();
    EXPECT_EQ(rig.pane.selectedKey(), QStringLiteral("3id"));
    EXPECT_EQ(ring.current().id, 3);
    EXPECT_EQ(rig.window.textStart, ring.current().pos);
    EXPECT_EQ(rig.window.textLength, 6);

    // 25 visits: the ring holds the 20 latest, records 1 to 5 hold visits 21 to 25.
    RollbackRing r;
    for (int v = 1; v <= 25; ++v)
        r.push(100 + v, v);
    EXPECT_EQ(r.filled(), 20);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(r.at(n).id, 120 + n);
    EXPECT_EQ(r.at(6).id, 106);
    EXPECT_EQ(r.stepBack().id, 124);
}

TEST(PaneReadMarks, ACategoryAndItsLoadedNodesAreMarkedAndGetTheirKindColoursBack)
{
    PaneRig rig;
    rig.lib.add(6, 4, QStringLiteral("深处"), false, QByteArray("deep"), QStringLiteral("txt"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    const coffrel::TreeColorSet& c = coffrel::treeColors();
    rig.select(QStringLiteral("3id"));
    rig.pane.markSelected(true);
    ASSERT_EQ(rig.tree().nodeForeColor(QStringLiteral("3id")), c.selected);

    // Category 4 was never opened: entry 6 is marked in the library though it has no node.
    rig.select(QStringLiteral("2id"));
    ASSERT_TRUE(rig.pane.setReadMark(true));
    for (qint32 id : {2, 3, 4, 6})
        EXPECT_TRUE(b.readedByID(id)) << id;
    EXPECT_FALSE(b.readedByID(5));
    for (const char* k : {"2id", "3id", "4id"})
        EXPECT_EQ(rig.tree().nodeForeColor(QString::fromLatin1(k)), c.readed) << k;

    ASSERT_TRUE(rig.pane.setReadMark(false));
    for (qint32 id : {2, 3, 4, 6})
        EXPECT_FALSE(b.readedByID(id)) << id;
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("2id")), c.category);
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("4id")), c.category);
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("3id")), c.entry);  // the chosen colour is gone
    rig.select(QStringLiteral("1id"));
    ASSERT_TRUE(rig.pane.setReadMark(false));
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("1id")), c.top);
}

// ---- Selection marks and the library search ------------------------------------------------------------

TEST(PaneSelectionMarks, MarkedEntriesBelowACategoryAreListedExportedClearedAndDeleted)
{
    PaneRig rig;
    rig.lib.add(6, 4, QStringLiteral("深处"), false, QByteArray("deep text"), QStringLiteral("txt"));
    rig.lib.add(7, 2, QStringLiteral("不选"), false, QByteArray("left alone"), QStringLiteral("txt"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    const coffrel::TreeColorSet& c = coffrel::treeColors();

    // Nothing selected: each bulk command says so.
    rig.treeWidget.setCurrentItem(nullptr);
    rig.pane.viewSelectedList();
    EXPECT_EQ(rig.window.status(), QStringLiteral("所选内容不存在！请先选择要处理的内容。"));

    // Marking category 4 paints its loaded nodes; only the category carries the mark.
    rig.select(QStringLiteral("6id"));
    rig.select(QStringLiteral("4id"));
    rig.pane.markSelected(true);
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("6id")), c.selected);
    EXPECT_NE(b.attrByid(4) & 0x10000, 0);
    EXPECT_EQ(b.attrByid(6) & 0x10000, 0);
    rig.pane.markSelected(false);
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("4id")), c.category);
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("6id")), c.entry);

    // Alt+S marks entries 3 and 6; with entry 3 selected the list shows both marked entries of category 2.
    for (const char* k : {"3id", "6id"}) {
        rig.select(QString::fromLatin1(k));
        rig.pane.keyUp(83, 4);
        rig.pane.keyUp(88, 2);  // Ctrl+X is no unmark
    }
    rig.select(QStringLiteral("3id"));
    rig.pane.viewSelectedList();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共找到 2 条记录。"));
    EXPECT_EQ(rig.window.pane, QStringLiteral("search"));
    EXPECT_TRUE(rig.searchRows.view()->hasItem(QStringLiteral("3id")));
    EXPECT_TRUE(rig.searchRows.view()->hasItem(QStringLiteral("6id")));

    // Export: the question names the category; a cancelled folder exports nothing.
    Dialogs::clearAsked();
    Dialogs::queueAnswer(coffrel::vbYes);
    Dialogs::queueAnswer(QVariant());
    rig.pane.exportAllSelected();
    EXPECT_EQ(Dialogs::asked().first().text, QStringLiteral("你确定要导出目录<文档>下所有自选内容吗？"));
    EXPECT_EQ(rig.window.status(), QStringLiteral("共导出 0 条记录。"));
    const QString out = coffrel::test::freshDir(QStringLiteral("marks-out"));
    Dialogs::queueAnswer(coffrel::vbYes);
    Dialogs::queueAnswer(out);
    rig.pane.exportAllSelected();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共导出 2 条记录。"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2) << QDir(out).entryList().join(QLatin1Char(' ')).toStdString();

    // Declining a question changes nothing; deleting removes the marked entries from library and tree.
    const qint32 rows = b.treeRecCount();
    Dialogs::queueAnswer(coffrel::vbNo);
    rig.pane.deleteAllSelected();
    EXPECT_EQ(b.treeRecCount(), rows);
    Dialogs::queueAnswer(coffrel::vbYes);
    rig.pane.deleteAllSelected();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共删除 2 条记录。"));
    EXPECT_EQ(b.treeRecCount(), rows - 2);
    EXPECT_FALSE(rig.tree().hasNode(QStringLiteral("3id")));
    EXPECT_TRUE(rig.tree().hasNode(QStringLiteral("7id")));
    EXPECT_TRUE(rig.tree().hasNode(QStringLiteral("4id")));

    // Clearing the marks of a category counts the marked entries below it and repaints its nodes.
    rig.select(QStringLiteral("7id"));
    rig.pane.markSelected(true);
    rig.select(QStringLiteral("2id"));
    Dialogs::queueAnswer(coffrel::vbYes);
    rig.pane.clearAllSelected();
    EXPECT_EQ(rig.window.status(), QStringLiteral("共清除 1 条记录。"));
    EXPECT_EQ(b.attrByid(7) & 0x10000, 0);
    EXPECT_EQ(rig.tree().nodeForeColor(QStringLiteral("7id")), c.entry);
}

TEST(PaneSearch, EachKindProposesItsKeywordFindsItsRowsAndLeavesTheKeywordOnTheClipboard)
{
    PaneRig rig;
    rig.lib.add(6, 5, QStringLiteral("另一篇说明"), false, QByteArray("hello again"), QStringLiteral("htm"));
    ASSERT_TRUE(rig.open());
    rig.window.title = QStringLiteral("  说明 ");

    // The toolbar's button before any search runs a title search, proposing the title box's text.
    Dialogs::queueAnswer(QStringLiteral("说明"));
    rig.pane.libSearch(QString());
    EXPECT_EQ(rig.pane.lastSearchKind(), QStringLiteral("查找标题"));
    EXPECT_EQ(Dialogs::asked().last().defaultText, QStringLiteral("说明"));
    EXPECT_EQ(Dialogs::asked().last().text, QStringLiteral("请输入要查找的关键字："));
    EXPECT_EQ(rig.window.status(), QStringLiteral("共找到 2 条记录。"));
    EXPECT_EQ(rig.window.pane, QStringLiteral("search"));
    EXPECT_EQ(rig.window.clipText, QStringLiteral("说明"));
    EXPECT_TRUE(rig.searchRows.view()->hasItem(QStringLiteral("3id")));
    EXPECT_TRUE(rig.searchRows.view()->hasItem(QStringLiteral("6id")));

    struct Case {
        const char* kind;
        const char* selected;  // the node the kinds that look below a category start from
        const char* proposed;  // "" = the title box's text
        const char* keyword;
        int found;
    };
    const Case cases[] = {
        {"查找类名", "1id", "", "另类", 1},
        {"查找后缀", "1id", "txt", "htm", 1},
        {"查找大小大于", "1id", "300000", "300000", 0},
        {"查找大小小于", "1id", "300000", "12", 1},
        {"查找日期大于", "1id", "2010-10-01", "2010-10-01", 2},
        {"查找文本内容", "2id", "", "hello", 1},
        {"查找文本内容", "5id", "", "library", 0},
    };
    for (const Case& k : cases) {
        rig.select(QString::fromLatin1(k.selected));
        Dialogs::queueAnswer(QString::fromUtf8(k.keyword));
        rig.pane.libSearch(QString::fromUtf8(k.kind));
        const QString proposed = *k.proposed ? QString::fromUtf8(k.proposed) : QStringLiteral("说明");
        EXPECT_EQ(Dialogs::asked().last().defaultText, proposed) << k.kind;
        EXPECT_EQ(rig.window.status(), QStringLiteral("共找到 %1 条记录。").arg(k.found)) << k.kind << " " << k.selected;
        EXPECT_EQ(rig.searchRows.view()->itemCount(), k.found) << k.kind;
    }

    // The last kind is repeated; an empty keyword searches nothing.
    Dialogs::queueAnswer(QString());
    rig.pane.libSearch(QString());
    EXPECT_EQ(rig.pane.lastSearchKind(), QStringLiteral("查找文本内容"));
    EXPECT_EQ(rig.window.status(), QStringLiteral("请在左边输入要查找的关键字."));
}

}  // namespace
