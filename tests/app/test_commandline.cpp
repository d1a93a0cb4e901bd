// The command-line grammar: an optional "-" and one letter, then items split at "&&".
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

// One row of the grammar: the arguments as the program receives them, the option letter expected
// in lower case without its dash, and the items in order.
struct Case {
    const char* name;
    QStringList args;
    QString option;
    QStringList items;
};

TEST(CommandLine, GrammarTable)
{
    // In the third row the outer blanks go first, "-X" gives the option "x", and the rest splits
    // into "a.txt", a blank and "b.txt"; the blank piece is dropped, which leaves two items.
    const Case cases[] = {
        {"empty", {}, "", {}},
        {"blanks only", {"   "}, "", {}},
        {"blanks around, upper-case option, an empty item", {"  -X a.txt&& &&b.txt  "}, "x", {"a.txt", "b.txt"}},
        {"a path with blanks is one item", {"/home/u/My Books/lib 1.cfk"}, "", {"/home/u/My Books/lib 1.cfk"}},
        {"two names joined by &&", {"a.cfk&&b.cfk"}, "", {"a.cfk", "b.cfk"}},
        {"a single & stays in the item", {"a&b.cfk"}, "", {"a&b.cfk"}},
        {"dash and letter alone", {"-a"}, "a", {}},
        {"a single dash", {"-"}, "", {}},
        {"one letter is read, the rest is the first item", {"-abc x"}, "a", {"bc x"}},
        {"quotes are kept", {"\"a b.txt\""}, "", {"\"a b.txt\""}},
        {"&& splits without a limit", {"-n a&&b&&c&&d"}, "n", {"a", "b", "c", "d"}},
        // Arguments one by one, as a desktop entry's file list hands them: each is an item and still split.
        {"separate arguments", {"-x", "/a/lib.cfk", "/b c/d.txt"}, "x", {"/a/lib.cfk", "/b c/d.txt"}},
        {"separate arguments split at &&", {"-a", "x&&y", "z"}, "a", {"x", "y", "z"}},
        {"only the first argument carries the option", {"a.cfk", "-x"}, "", {"a.cfk", "-x"}},
        {"blank arguments before the option are skipped", {"", "  ", "-N", "f"}, "n", {"f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine cl;
        // Old values are put in beforehand, so a parser that only added to the result, or left the
        // option alone when none is given, would fail the rows that expect nothing.
        cl.option = QStringLiteral("stale");
        cl.items = {QStringLiteral("stale")};
        const qint32 n = ModUI::parseCommandLine(cl, c.args);
        EXPECT_EQ(cl.option, c.option);
        EXPECT_EQ(cl.items, c.items);
        EXPECT_EQ(cl.itemCount, qint32(c.items.size()));
        EXPECT_EQ(n, cl.itemCount);
    }
    // The one-text form is the one-argument form.
    CommandLine one;
    EXPECT_EQ(ModUI::parseCommandLine(one, QStringLiteral(" -x a.txt&& &&b.txt")), 2);
    EXPECT_EQ(one.option, QStringLiteral("x"));
}

TEST(CommandLine, TheQuickRoadNeedsAnOptionAndAnItem)
{
    // Both parts are needed for the quick road. "-q f" in one argument counts like "-a" and "f" in
    // two, since parsing gives an option and one item either way, while a lone "-" gives neither.
    struct Road {
        QStringList args;
        bool quick;
    } roads[] = {
        {{}, false}, {{"lib.cfk"}, false}, {{"-a"}, false}, {{"-a", "f"}, true}, {{"-q f"}, true}, {{"-"}, false},
    };
    for (const Road& r : roads) {
        CommandLine cl;
        ModUI::parseCommandLine(cl, r.args);
        EXPECT_EQ(ModUI::isQuickRoad(cl), r.quick) << r.args.join(QLatin1Char('|')).toStdString();
    }
}

}  // namespace
