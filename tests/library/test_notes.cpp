// The note fields of an entry (links, pinyin, notes), bookmarks, and the steps through the entries of a format.
#include <gtest/gtest.h>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;

}  // namespace

TEST(LibraryNotes, StoreAndReadNoteFields)
{
    Lib L(QStringLiteral("notes"));
    L.add(2, 1, "e", false, "x");
    // The last argument picks the link slot. Slot 4 is refused, and a slot not yet filled reads as
    // 0.
    EXPECT_FALSE(L.book.insertBookLink(2, 9, 4));
    EXPECT_EQ(L.book.getBookLink(2, 1), 0);
    EXPECT_TRUE(L.book.insertBookLink(2, 9, 2));
    EXPECT_EQ(L.book.getBookLink(2, 2), 9);
    // The code is stored as ABCDEFGHIJ. The search ignores case and matches inside the code, so
    // "hij" is found, while "k", the eleventh letter, is lost.
    EXPECT_TRUE(L.book.insertPYCode(2, QStringLiteral("ABCDEFGHIJKL")));
    EXPECT_TRUE(L.book.insertNode1(2, "first", QStringLiteral("txt")));
    EXPECT_TRUE(L.book.insertNode1(2, "2nd", QStringLiteral("png")));
    // A format name of seven letters is refused, and the note stored before it stays: the read
    // below still returns "2nd" as png, with its 3 bytes as the result.
    EXPECT_FALSE(L.book.insertNode1(2, "x", QStringLiteral("toolong")));
    EXPECT_TRUE(L.book.insertNode2(2, QStringLiteral("note text")));
    QByteArray b;
    QString gs;
    EXPECT_EQ(L.book.getNode1(2, b, gs), 3);
    EXPECT_EQ(b, QByteArray("2nd"));
    EXPECT_EQ(gs, QStringLiteral("png"));
    EXPECT_EQ(L.book.getNode2(2), QStringLiteral("note text"));
    ctreebook::ListView v;
    EXPECT_EQ(L.book.searches().searchPYCodeToLVW(QStringLiteral("hij"), v), 1);
    EXPECT_EQ(L.book.searches().searchPYCodeToLVW(QStringLiteral("k"), v), 0);  // cut to 10
    // There is no entry 3; the result is an empty string.
    EXPECT_EQ(L.book.getNode2(3), QString());
}

TEST(LibraryBookmarks, AddRenameDeleteAndList)
{
    Lib L(QStringLiteral("bookmarks"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "e", false, "x");
    EXPECT_TRUE(L.book.addBookmark(3, 10, QStringLiteral("one"), false));
    // Bookmark names are compared without case, so "ONE" clashes with "one". With false as the
    // last argument the existing mark stays on entry 3; with true it is moved to entry 2 at
    // position 99.
    EXPECT_FALSE(L.book.addBookmark(2, 99, QStringLiteral("ONE"), false));
    EXPECT_EQ(L.book.IDByBookmark(QStringLiteral("one")), 3);
    EXPECT_TRUE(L.book.addBookmark(2, 99, QStringLiteral("one"), true));
    EXPECT_EQ(L.book.posByBookmark(QStringLiteral("one")), 99);
    const QString longName = QString(25, QLatin1Char('n'));
    EXPECT_TRUE(L.book.addBookmark(3, 1, longName, false));
    EXPECT_EQ(L.book.IDByBookmark(longName.left(20)), 3);
    // Names are cut to 20 characters before the comparison, so this 22-character name becomes the
    // one already stored.
    EXPECT_FALSE(L.book.addBookmark(3, 2, longName.left(20) + QStringLiteral("zz"), false));
    // Renaming onto a name in use is refused, and "one" remains available for the next rename.
    EXPECT_FALSE(L.book.renameBookmark(QStringLiteral("one"), longName.left(20)));
    EXPECT_TRUE(L.book.renameBookmark(QStringLiteral("one"), QStringLiteral("two")));
    EXPECT_EQ(L.book.IDByBookmark(QStringLiteral("one")), 0);
    ctreebook::ListView v;
    EXPECT_EQ(L.book.bookmarkToLVW(v), 2);
    EXPECT_EQ(v.tag, QStringLiteral("bookmark"));
    EXPECT_EQ(v.items[0].text, longName.left(20));
    // The first column below the name shows the titles from the top folder down to the entry. The
    // second mark points to folder 2, hence the "path" icon.
    EXPECT_EQ(v.items[0].sub1, QStringLiteral("A/e"));
    EXPECT_EQ(v.items[1].smallIcon, QStringLiteral("path"));
    EXPECT_TRUE(L.book.delBookmark(QStringLiteral("two")));
    EXPECT_FALSE(L.book.delBookmark(QStringLiteral("two")));
}

TEST(LibraryNavigation, CountsAndSteps)
{
    Lib L(QStringLiteral("nav"));
    // An empty library answers 0, which therefore means no entry.
    EXPECT_EQ(L.book.randomIdx(QString()), 0);
    EXPECT_EQ(L.book.nrFirstId(), 0);
    L.add(3, 1, "a", false, "1", "jpg");
    L.add(5, 1, "b", false, "2", "txt");
    L.add(8, 1, "c", false, "3", "jpg");
    ASSERT_TRUE(L.book.openDB(L.path));
    // Case and a leading dot or "*." make no difference to the format, and "*." alone counts every
    // entry.
    for (const char* k : {"jpg", "JPG", ".jpg", "*.jpg"})
        EXPECT_EQ(L.book.countNR(QString::fromLatin1(k)), 2) << k;
    EXPECT_EQ(L.book.countNR(QStringLiteral("*.")), 3);
    // Indexes start at 0 in id order, so 2 is the last entry and 3 lies past the end.
    const std::pair<qint32, qint32> byIndex[] = {{0, 3}, {2, 8}, {3, 0}};
    for (const auto& [index, id] : byIndex)
        EXPECT_EQ(L.book.bidByIndex(index), id) << index;
    // A step count of 0 moves one entry, just like 1. Stepping past either end gives 0, and so
    // does starting from 4, which is not an entry. Two steps back from 8 go over 5 to 3.
    const struct {
        qint32 (ctreebook::*step)(qint32, qint32);
        const char* name;
        qint32 id, n, expected;
    } steps[] = {
        {&ctreebook::nrNextId, "nrNextId", 3, 0, 5}, {&ctreebook::nrNextId, "nrNextId", 3, 1, 5},
        {&ctreebook::nrNextId, "nrNextId", 8, 0, 0}, {&ctreebook::nrNextId, "nrNextId", 4, 0, 0},
        {&ctreebook::nrPrevId, "nrPrevId", 3, 0, 0}, {&ctreebook::nrPrevId, "nrPrevId", 8, 2, 3},
    };
    for (const auto& s : steps)
        EXPECT_EQ((L.book.*s.step)(s.id, s.n), s.expected) << s.name << "(" << s.id << ", " << s.n << ")";
    EXPECT_EQ(L.book.nrFirstId(), 3);
    EXPECT_EQ(L.book.nrLastId(), 8);
    EXPECT_EQ(L.book.randomIdx(QStringLiteral("png")), 0);
    // The draw is random, so it is repeated; entry 5 is a txt and must not come up.
    for (int i = 0; i < 20; ++i) {
        const qint32 r = L.book.randomIdx(QStringLiteral("jpg"));
        EXPECT_TRUE(r == 3 || r == 8);
    }
}
