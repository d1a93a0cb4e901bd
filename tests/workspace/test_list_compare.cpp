// The list columns' orders and the ANSI conversions of entry texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "LibraryFixture.h"
#include "common/Provided.h"
#include "common/TextCodec.h"
#include "workspace/ListCompare.h"
#include "workspace/WorkspaceHooks.h"

using namespace coffrel::workspace;

namespace {

// Every column type orders any mix of cells strictly and weakly: irreflexive, antisymmetric, transitive, and
// with equivalence transitive too, so std::sort over them is defined.
TEST(ListCompare, EveryColumnTypeIsAStrictWeakOrder)
{
    const QStringList cells = {QString(), QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("10"),
                               QStringLiteral("9"), QStringLiteral("9.0"), QStringLiteral("-3"), QStringLiteral("1e3"),
                               QStringLiteral("2010-10-01"), QStringLiteral("2010-10-01 08:00:00"),
                               QStringLiteral("2009-01-31"), QStringLiteral("不是日期"), QStringLiteral("中文"),
                               QStringLiteral(" 9"), QStringLiteral("x") + QString(600, QLatin1Char('y'))};
    const int n = int(cells.size());
    for (CompareType type : {CompareType::Text, CompareType::Date, CompareType::Number})
        for (SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
            std::vector<std::vector<int>> cmp(n, std::vector<int>(n));
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    cmp[a][b] = compareCells(cells[a], cells[b], type, order);
            for (int a = 0; a < n; ++a) {
                EXPECT_EQ(cmp[a][a], 0);
                for (int b = 0; b < n; ++b) {
                    EXPECT_EQ(cmp[a][b], -cmp[b][a]) << a << " / " << b;
                    for (int c = 0; c < n; ++c) {
                        if (cmp[a][b] < 0 && cmp[b][c] < 0)
                            EXPECT_LT(cmp[a][c], 0) << a << " " << b << " " << c;
                        if (cmp[a][b] == 0 && cmp[b][c] == 0)
                            EXPECT_EQ(cmp[a][c], 0) << a << " " << b << " " << c;
                    }
                }
            }
        }
    // Numbers and dates by value, cells that are none after them.
    EXPECT_LT(compareCells(QStringLiteral("9"), QStringLiteral("10"), CompareType::Number, SortOrder::Ascending), 0);
    EXPECT_LT(compareCells(QStringLiteral("10"), QStringLiteral("abc"), CompareType::Number, SortOrder::Ascending), 0);
    EXPECT_LT(compareCells(QStringLiteral("2009-01-31"), QStringLiteral("2010-10-01"), CompareType::Date,
                           SortOrder::Ascending),
              0);
}

// An entry in code page 936 is left alone by the UTF-16 and UTF-8 conversions; a real UTF-8 entry converts.
TEST(EntryTextConversion, OnlyTextInTheNamedEncodingIsConverted)
{
    coffrel::test::TestLibrary lib(QStringLiteral("ansi"));
    const QByteArray gbk = coffrel::toGB(QStringLiteral("中文的书库内容"));
    const QByteArray utf8 = QStringLiteral("中文的书库内容").toUtf8();
    lib.add(2, 1, QStringLiteral("gbk"), false, gbk);
    lib.add(3, 1, QStringLiteral("utf8"), false, utf8);
    lib.book.utf82ansi2(2);
    lib.book.uncode2ansi2(2);
    EXPECT_EQ(lib.read(2), gbk);
    EXPECT_TRUE(lib.book.utf82ansi2(3));
    EXPECT_EQ(lib.read(3), gbk);
}

// The library list window picks an entry: it gets the library and the entry to select first; no window, a
// closed library or nothing picked answer 0.
TEST(LibraryListPick, TheWindowGetsTheLibraryAndTheFirstEntry)
{
    using coffrel::workspace::selectFromLibraryList;
    using coffrel::workspace::LibraryListWindow;
    coffrel::test::TestLibrary lib(QStringLiteral("pick"));
    lib.add(2, 1, QStringLiteral("一"), false, QByteArray("a"));
    coffrel::withdraw<LibraryListWindow>();
    EXPECT_EQ(selectFromLibraryList(&lib.book, 2), 0);
    ctreebook* given = nullptr;
    qint32 first = 0, answer = 7;
    struct Window : LibraryListWindow {
        std::function<qint32(ctreebook*, qint32)> answer;
        qint32 pick(ctreebook* book, qint32 selectedId) override { return answer(book, selectedId); }
    };
    auto window = std::make_unique<Window>();
    window->answer = [&](ctreebook* b, qint32 id) {
        given = b;
        first = id;
        return answer;
    };
    coffrel::provide<LibraryListWindow>(std::move(window));
    EXPECT_EQ(selectFromLibraryList(&lib.book, 2), 7);
    EXPECT_EQ(given, &lib.book);
    EXPECT_EQ(first, 2);
    answer = -1;  // a window answering nonsense picks nothing
    EXPECT_EQ(selectFromLibraryList(&lib.book, 0), 0);
    EXPECT_EQ(selectFromLibraryList(nullptr, 2), 0);
    lib.book.closeDB();
    given = nullptr;
    EXPECT_EQ(selectFromLibraryList(&lib.book, 2), 0);
    EXPECT_EQ(given, nullptr);
    coffrel::withdraw<LibraryListWindow>();
}

}  // namespace
