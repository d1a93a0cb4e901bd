/*
 * Checks mPrettySort::prettySort by its results: the order it gives, its bool answer and what
 * happens to entries outside the index range it is given. Short hand-written lists spell out the
 * expected order, while a large generated set is sorted twice, with and without one Chinese name,
 * and the two results are compared. The sort direction is a setting that lasts between calls, so a
 * test that changes it has to put it back before the next sort.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "common/mPrettySort.h"

namespace {

// Sorts its own copy, so the caller's list keeps its order. The bool answer is dropped: a refused
// sort shows up as a wrong order.
QStringList sorted(QStringList l, bool binaryAscending = false, bool nameFirst = false)
{
    mPrettySort::prettySort(l, 0, l.size() - 1, binaryAscending, nameFirst);
    return l;
}

TEST(PrettySort, NaturalOrderOfMixedNames)
{
    struct Case {
        const char* what;
        QStringList in, out;
        bool binaryAscending = false, nameFirst = false;
    };
    // The padding row wants a1b10 ahead of a01b9 although their digit runs read 1, 10 and 1, 9:
    // comparing by value run by run would give the opposite order.
    const Case cases[] = {
        {"extension first, 9 before 10, lower case first",
         {"file10.txt", "file9.txt", "a.doc", "File10.txt"},
         {"a.doc", "file9.txt", "file10.txt", "File10.txt"}},
        {"binary ascending puts upper case first",
         {"file10.txt", "file9.txt", "a.doc", "File10.txt"},
         {"a.doc", "file9.txt", "File10.txt", "file10.txt"},
         true},
        {"case of letters and extensions is ignored",
         {"img10.jpg", "IMG1.jpg", "Img2.JPG"},
         {"IMG1.jpg", "Img2.JPG", "img10.jpg"}},
        {"a name without extension comes first", {"b.txt", "README", "a.txt"}, {"README", "a.txt", "b.txt"}},
        {"name first ignores the extension grouping",
         {"b.doc", "a.txt", "c.bmp"},
         {"a.txt", "b.doc", "c.bmp"},
         false,
         true},
        {"padding follows run positions", {"a01b9", "a1b10"}, {"a1b10", "a01b9"}},
        {"long digit runs compare by value",
         {"x100000000000000000002", "x99", "x100000000000000000001"},
         {"x99", "x100000000000000000001", "x100000000000000000002"}},
        {"Chinese chapter numbers in digits",
         {"第10章.txt", "第2章.txt", "第1章.txt"},
         {"第1章.txt", "第2章.txt", "第10章.txt"}},
        {"Chinese names in pinyin order", {"重庆.txt", "北京.txt", "安徽.txt"}, {"安徽.txt", "北京.txt", "重庆.txt"}},
        {"full paths: the dot of a folder is no extension",
         {"/d/a.b/c", "/d/a.b/b.txt", "/d/a.b/a"},
         {"/d/a.b/a", "/d/a.b/c", "/d/a.b/b.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(c.in, c.binaryAscending, c.nameFirst), c.out) << c.what;
}

// Names of printable ASCII alone are ordered without the collator; one Chinese name among them has the collator
// order them all. Either way they come in the same order, the Chinese name aside. (The names hold no space, no
// '0' and no final '.', so that no two of them make the same key: the order of equal keys is not fixed.)
TEST(PrettySort, PlainNamesInTheCollatorsOrder)
{
    // With the loop below this makes 98 characters: five white-space controls and codes 33 to 126
    // without '0'. The pairs then give 98 * 98 = 9604 names.
    QString alphabet = QStringLiteral("\t\n\v\f\r");
    for (char16_t c = 33; c < 127; ++c)
        if (c != u'0')
            alphabet += QChar(c);
    QStringList names;
    QSet<QString> seen;
    // The x is added before the duplicate check, so the name looked up is the name stored: the
    // pair "a." becomes "a.x", and a random "a.x" made later is skipped.
    auto add = [&](QString s) {
        if (s.endsWith(QLatin1Char('.')))
            s += QLatin1Char('x');
        if (!seen.contains(s)) {
            seen.insert(s);
            names << s;
        }
    };
    for (QChar a : alphabet)
        for (QChar b : alphabet)
            add(QString(a) + b);
    // A fixed seed gives the same names on every run. The unsigned product wraps modulo 2^32, and
    // the index is taken from the upper 16 bits because the low bits of such a generator repeat
    // after few steps.
    quint32 seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        QString s;
        for (int n = 1 + i % 9; n > 0; --n) {
            seed = seed * 1103515245u + 12345u;
            s += alphabet[qsizetype(seed >> 16) % alphabet.size()];
        }
        add(s);
    }
    const QString chinese = QStringLiteral("中");
    for (const bool binaryAscending : {false, true})
        for (const bool nameFirst : {false, true}) {
            QStringList plain = names, mixed = names;
            mixed << chinese;
            ASSERT_TRUE(mPrettySort::prettySort(plain, 0, plain.size() - 1, binaryAscending, nameFirst));
            ASSERT_TRUE(mPrettySort::prettySort(mixed, 0, mixed.size() - 1, binaryAscending, nameFirst));
            // With the one Chinese name gone both lists hold the same names, so they must agree
            // place by place.
            mixed.removeOne(chinese);
            EXPECT_EQ(plain, mixed) << binaryAscending << nameFirst;
        }
}

TEST(PrettySort, RangeIsClampedAndOutsideLeftAlone)
{
    QStringList l{"z", "b10", "b9", "a"};
    // End index 99 is cut to the last one, 3. "z" at index 0 lies before the range and stays
    // first, though it would sort last.
    EXPECT_TRUE(mPrettySort::prettySort(l, 1, 99));
    EXPECT_EQ(l, (QStringList{"z", "a", "b9", "b10"}));

    QStringList one{"x"};
    EXPECT_FALSE(mPrettySort::prettySort(one, 0, 0));
    QStringList none;
    EXPECT_FALSE(mPrettySort::prettySort(none, 0, 5));
}

TEST(PrettySort, TooManyDigitRunsLeavesTheListUnchanged)
{
    QString many;
    for (int i = 0; i < 257; ++i)
        many += QStringLiteral("1a");
    QStringList l{"b", many, "a"};
    const QStringList before = l;
    // A sort would move "a" ahead of "b", so the unchanged list shows that nothing was reordered
    // before the refusal.
    EXPECT_FALSE(mPrettySort::prettySort(l, 0, 2));
    EXPECT_EQ(l, before);
}

TEST(PrettySort, DescendingOrderAndLargeInput)
{
    mPrettySort::setSortOrder(-1);
    QStringList l{"f1", "f3", "f2"};
    mPrettySort::prettySort(l, 0, 2);
    // Put back before the check and the ascending sort below, which would otherwise run in
    // descending order too.
    mPrettySort::setSortOrder(1);
    EXPECT_EQ(l, (QStringList{"f3", "f2", "f1"}));

    QStringList big;
    for (int i = 5000; i >= 1; --i)
        big << QStringLiteral("p%1.jpg").arg(i);
    mPrettySort::prettySort(big, 0, big.size() - 1);
    for (int i = 0; i < big.size(); ++i)
        ASSERT_EQ(big[i], QStringLiteral("p%1.jpg").arg(i + 1));
}

}  // namespace
