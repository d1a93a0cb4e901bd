// Batch operations over a real library: titles, formats, moves into sub-categories, stale rows, the merge.
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "batch/BatchItems.h"
#include "batch/BatchNames.h"
#include "batch/BatchRun.h"
#include "common/Dialogs.h"

using namespace coffrel::batch;

namespace {
// Item numbers start at 1. The generation is read at the moment of the call, so call this after
// the list is filled; rows built before a refill count as stale.
QList<BatchRow> allRows(const LibraryItems& items)
{
    QList<BatchRow> rows;
    for (qint32 i = 1; i <= items.count(); ++i)
        rows.append({items.generation(), i, true});
    return rows;
}
}  // namespace

TEST(LibraryBatch, EntriesAreCollectedDepthFirstAndRenumbered)
{
    coffrel::test::TestLibrary lib(QStringLiteral("renumber"));
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("第1章"), false, "a");
    lib.add(4, 2, QStringLiteral("sub"), true);
    lib.add(5, 4, QStringLiteral("第十二章"), false, "b");
    lib.add(6, 2, QStringLiteral("第2章"), false, "c", QStringLiteral("htm"));
    // Category 2's own entries come before those of its sub-category 4, so the order is 3, 6, 5
    // and not by id. With "txt" and no descent, 6 falls out by its format and 5 by its place.
    EXPECT_EQ(entryIds(lib.book, 2, QStringLiteral("*"), true), (QList<qint32>{3, 6, 5}));
    EXPECT_EQ(entryIds(lib.book, 2, QStringLiteral("txt"), false), (QList<qint32>{3}));
    LibraryItems items;
    items.clear();
    previewLibraryTitles(lib.book, items, 2, QStringLiteral("txt"), true, [](const QString& t) {
        return chineseNumberName(t, QStringLiteral("第"), QStringLiteral("章"), 3);
    });
    ASSERT_EQ(items.count(), 2);
    const RunResult r = runLibraryOperation(lib.book, items, allRows(items), 2);
    EXPECT_EQ(r.applied, 2);
    EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("第001章"));
    EXPECT_EQ(lib.book.BTByID(5), QStringLiteral("第012章"));
}

// Titles are written together at the end of their chunk: a row whose entry went meanwhile is not applied and
// stays, the others are, and a stop after the first row writes that row alone.
TEST(LibraryBatch, ARenumberWritesItsTitlesTogetherAndKeepsTheRowsItCouldNot)
{
    coffrel::test::TestLibrary lib(QStringLiteral("renumber_gone"));
    lib.add(2, 1, QStringLiteral("书"), true);
    for (qint32 i = 1; i <= 4; ++i)
        lib.add(2 + i, 2, QStringLiteral("第%1章").arg(i), false, "x");
    auto preview = [&](LibraryItems& items) {
        items.clear();
        previewLibraryTitles(lib.book, items, 2, QStringLiteral("txt"), false, [](const QString& t) {
            return chineseNumberName(t, QStringLiteral("第"), QStringLiteral("章"), 2);
        });
    };
    LibraryItems items;
    preview(items);
    ASSERT_EQ(items.count(), 4);
    ASSERT_TRUE(lib.book.deleteNRRecWithBT(4));  // item 2
    const RunResult r = runLibraryOperation(lib.book, items, allRows(items), 2);
    EXPECT_EQ(r.applied, 3);
    // The applied rows are positions in the row list, counted from 0 and given in the order they
    // ran, last first. Position 1 is item 2, whose entry 4 was deleted after the preview, so it is
    // missing.
    EXPECT_EQ(r.appliedRows, (QList<qint32>{3, 2, 0}));
    EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("第01章"));
    EXPECT_EQ(lib.book.BTByID(6), QStringLiteral("第04章"));

    lib.add(7, 2, QStringLiteral("第5章"), false, "x");
    lib.add(8, 2, QStringLiteral("第6章"), false, "x");
    preview(items);
    // Five entries are in the category now, but 3, 5 and 6 already have two-digit numbers, and
    // their new titles would equal the old ones. Just 7 and 8 get a row.
    ASSERT_EQ(items.count(), 2);
    RunProgress stopAfterOne;
    // `step` answers whether to go on: after one row, 1 < 1 is false and the run stops.
    stopAfterOne.step = [](qint32 done, qint32) { return done < 1; };
    const RunResult s = runLibraryOperation(lib.book, items, allRows(items), 2, stopAfterOne);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.applied, 1);
    EXPECT_EQ(lib.book.BTByID(8), QStringLiteral("第06章"));  // rows go from the last up
    EXPECT_EQ(lib.book.BTByID(7), QStringLiteral("第5章"));
}

// A title becomes a file name when its entry is opened or exported: the batch library editor refuses a new title
// that cannot be one, with the reason in its row, and applies the others.
TEST(LibraryBatch, ANewTitleMustBeAFileName)
{
    coffrel::test::TestLibrary lib(QStringLiteral("title_names"));
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("a"), false, "x");
    lib.add(4, 2, QStringLiteral("b"), false, "x");
    lib.add(5, 2, QStringLiteral("c"), false, "x");
    LibraryItems items;
    items.clear();
    previewLibraryTitles(lib.book, items, 2, QStringLiteral("txt"), false, [](const QString& t) {
        if (t == QLatin1String("a"))
            return QStringLiteral("../a");
        return t == QLatin1String("b") ? QStringLiteral("b\nb") : QStringLiteral("c2");
    });
    // A refused title still gets its row, with `problem` filled in. The run below is handed all
    // three rows and has to pass over the two refused ones itself.
    ASSERT_EQ(items.count(), 3);
    EXPECT_EQ(items.at(1)->problem, QStringLiteral("新名称含有路径分隔符"));
    EXPECT_EQ(items.at(2)->problem, QStringLiteral("新名称含有控制字符"));
    EXPECT_TRUE(items.at(3)->problem.isEmpty());
    const RunResult r = runLibraryOperation(lib.book, items, allRows(items), 2);
    EXPECT_EQ(r.applied, 1);
    EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("a"));
    EXPECT_EQ(lib.book.BTByID(4), QStringLiteral("b"));
    EXPECT_EQ(lib.book.BTByID(5), QStringLiteral("c2"));
}

// Item numbers are reused when a list is refilled, so a number alone cannot tell which entry a row
// meant. Item 1 is entry 3 at first and entry 4 later; without the check of the generation, the
// old row would be run on entry 4.
TEST(LibraryBatch, StaleRowsNeverDeleteAnotherTabsEntries)
{
    coffrel::test::TestLibrary lib(QStringLiteral("stale"));
    lib.add(2, 1, QStringLiteral("c"), true);
    lib.add(3, 2, QStringLiteral("page"), false, "<p>x</p>", QStringLiteral("htm"));
    lib.add(4, 2, QStringLiteral("keep me"), false, "text");
    LibraryItems items;
    items.clear();
    collectEntries(lib.book, items, 2, QStringLiteral("htm"), true);
    const QList<BatchRow> deleteRows = allRows(items);  // "删除同类型文档" filled first: item 1 = entry 3
    items.clear();
    collectEntries(lib.book, items, 2, QStringLiteral("txt"), true);  // item 1 is now entry 4
    const RunResult r = runLibraryOperation(lib.book, items, deleteRows, 1);
    EXPECT_EQ(r.applied, 0);
    EXPECT_EQ(r.stale, 1);
    EXPECT_EQ(lib.book.BTByID(4), QStringLiteral("keep me"));
    EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("page"));
}

TEST(LibraryBatch, PrefixMovesShareOneSubCategoryAndSkipEmptyKeys)
{
    coffrel::test::TestLibrary lib(QStringLiteral("prefix"));
    lib.add(2, 1, QStringLiteral("c"), true);
    lib.add(3, 2, QStringLiteral("Abc12"), false, "1");
    lib.add(4, 2, QStringLiteral("abc3"), false, "2");
    lib.add(5, 2, QStringLiteral("2011"), false, "3");
    lib.add(6, 2, QStringLiteral("index7"), false, "4");
    LibraryItems items;
    items.clear();
    EXPECT_EQ(previewPrefixMovesLibrary(lib.book, items, 2, QStringLiteral("txt")), 4);
    ASSERT_EQ(items.count(), 3);
    const RunResult r = runLibraryOperation(lib.book, items, allRows(items), 5);
    EXPECT_EQ(r.applied, 2);
    // The new category's id is not known beforehand, so it is read from entry 3's parent. It must
    // differ from 2, or the next check would also hold if nothing had moved.
    const qint32 sub = lib.book.pidByID(3);
    EXPECT_NE(sub, 2);
    EXPECT_EQ(lib.book.pidByID(4), sub);
    // "Abc12" gives "Abc" and "abc3" gives "abc": the prefixes are matched without regard to case,
    // and the category gets the lower-case form.
    EXPECT_EQ(lib.book.BTByID(sub), QStringLiteral("abc"));
    // "2011" is digits alone, so nothing is left as a prefix once trailing digits are cut, and the
    // entry stays in category 2.
    EXPECT_EQ(lib.book.pidByID(5), 2);
}

TEST(LibraryBatch, FormatChangeAndReplacementInEntries)
{
    coffrel::test::TestLibrary lib(QStringLiteral("formats"));
    lib.add(2, 1, QStringLiteral("c"), true);
    lib.add(3, 2, QStringLiteral("t"), false, "a b a");
    LibraryItems items;
    items.clear();
    addLibraryItem(lib.book, items, 3, QString(), QString(), QStringLiteral("HTM"));
    EXPECT_EQ(runLibraryOperation(lib.book, items, allRows(items), 10).applied, 1);
    EXPECT_EQ(lib.book.gsByid(3), QStringLiteral("htm"));
    lib.book.changeGS(3, QStringLiteral("txt"));
    lib.book.setSrcRep(QStringLiteral("a\\#/aa"));
    items.clear();
    addLibraryItem(lib.book, items, 3);
    runLibraryOperation(lib.book, items, allRows(items), 4);
    // A run leaves the items in the list, so a second one can follow without a refill. The
    // replacement does not look again at what it inserted: "a b a" becomes "aa b aa", then "aaaa b
    // aaaa".
    runLibraryOperation(lib.book, items, allRows(items), 4);
    EXPECT_EQ(lib.read(3), QByteArray("aaaa b aaaa"));
}

// The merged title is also that of source 3, so overwriting the target and removing the sources
// can meet in one entry. The result is read back through the returned id, with no assumption about
// which id that is.
TEST(LibraryBatch, AMergeNeverDeletesItsOwnResult)
{
    coffrel::test::TestLibrary lib(QStringLiteral("merge"));
    lib.add(2, 1, QStringLiteral("c"), true);
    lib.add(3, 2, QStringLiteral("all"), false, "first");
    lib.add(4, 2, QStringLiteral("two"), false, "second");
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);  // "资料已经存在，要覆盖吗？"
    const qint32 result = lib.book.combineNR({3, 4}, 2, 2, QStringLiteral("all"), false, true);
    ASSERT_GT(result, 0);
    EXPECT_EQ(lib.book.BTByID(result), QStringLiteral("all"));
    const QByteArray merged = lib.read(result);
    EXPECT_TRUE(merged.contains("first"));
    EXPECT_TRUE(merged.contains("second"));
    EXPECT_FALSE(lib.book.NRexist(4));
}
