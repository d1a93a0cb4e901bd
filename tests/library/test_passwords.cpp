// Folder passwords: hashed and checked, older stored forms upgraded, and locked folders kept out of the
// walks over many entries (outlines, marks, searches, copies, exports).
#include <gtest/gtest.h>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "LibraryTestHelpers.h"
#include "common/clsFilePathText.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;
using coffrel::test::filesUnder;

}  // namespace

// Folder 2 is the one that gets a password, with entry 3 inside it and entry 4 beside it as the
// control. Opening the library again drops any unlocking, so the first openDB starts the locked
// half, and the second shows that clearPasswd changed the file and not just this session.
TEST(LibraryPasswords, HashedCheckedInsideAndNeverHandedOut)
{
    Lib L(QStringLiteral("pw_basic"));
    L.add(2, 1, "secret", true);
    L.add(3, 2, "inside", false, "hidden words");
    L.add(4, 1, "e", false, "open");
    qint32 id = 2;
    // An empty password is refused, and so is a password on id 4, which is an entry and not a
    // folder.
    EXPECT_FALSE(L.book.putPasswd(QString(), id));
    qint32 entry = 4;
    EXPECT_FALSE(L.book.putPasswd(QStringLiteral("x"), entry));
    EXPECT_TRUE(L.book.putPasswd(QStringLiteral("ok"), id));  // "ok" is a password like any other
    const QByteArray stored = L.stored(2);
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_FALSE(stored.contains("ok$"));
    EXPECT_TRUE(L.book.hasPasswd(id));
    // Ids go in by reference: 0 means the root, and the call writes the real id 1 back. That is
    // why named variables are passed and not literals.
    qint32 root = 0;
    EXPECT_FALSE(L.book.hasPasswd(root));
    EXPECT_EQ(root, 1);

    // Reopened: locked until the right password is typed.
    ASSERT_TRUE(L.book.openDB(L.path));
    // Asked with the entry's id: the lock on folder 2 covers what lies below it.
    EXPECT_TRUE(L.book.isFolderLocked(3));
    ctreebook::ListView v;
    EXPECT_EQ(L.book.searches().searchKeyToLVWNR(QStringLiteral("hidden"), v, 1, QString()), 0);
    EXPECT_EQ(L.book.searches().searchKeyToLVWByType(QStringLiteral("inside"), v, 1), 0);
    ctreebook::IdArray ids;
    // Only entry 4 is counted, as entry 3 sits behind the lock.
    EXPECT_EQ(L.book.getAllNRSubID(1, ids), 1);
    // A locked folder cannot have its password cleared; the same call succeeds below, once
    // checkPasswd has accepted the password.
    EXPECT_FALSE(L.book.clearPasswd(id));
    EXPECT_FALSE(L.book.checkPasswd(id, QStringLiteral("OK")));
    EXPECT_FALSE(L.book.checkPasswd(id, QString()));
    EXPECT_TRUE(L.book.checkPasswd(id, QStringLiteral("ok")));
    EXPECT_FALSE(L.book.isFolderLocked(3));
    EXPECT_EQ(L.book.searches().searchKeyToLVWNR(QStringLiteral("hidden"), v, 1, QString()), 1);
    EXPECT_TRUE(L.book.clearPasswd(id));
    EXPECT_FALSE(L.book.hasPasswd(id));
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_FALSE(L.book.isFolderLocked(3));
}

TEST(LibraryPasswords, OlderReversibleTextIsUpgradedOnFirstCorrectEntry)
{
    Lib L(QStringLiteral("pw_legacy"));
    L.add(2, 1, "old", true, {}, {}, 16 | 0x1000);
    clsFilePathText t;
    auto* n = L.book.nrRS();
    // The row is written by hand under the folder's own id, because putPasswd would store the
    // newer hash.
    ASSERT_TRUE(n->addNew());
    n->setValue(QStringLiteral("id"), 2);
    n->setValue(QStringLiteral("nr"), t.Encode(QStringLiteral("abc")).toLatin1());
    ASSERT_TRUE(n->update());
    ASSERT_TRUE(L.book.openDB(L.path));
    qint32 id = 2;
    EXPECT_FALSE(L.book.checkPasswd(id, QStringLiteral("abd")));
    EXPECT_TRUE(L.book.checkPasswd(id, QStringLiteral("abc")));
    EXPECT_TRUE(L.stored(2).startsWith("$argon2id$"));
    // Opened again so that the password is now checked against the upgraded hash.
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_TRUE(L.book.checkPasswd(id, QStringLiteral("abc")));
}

// Folder 2 is open and holds entry 3. Folder 4 gets the password and holds entry 5 and folder 6,
// which holds entry 7. Walks from the root must therefore reach entry 3 but not 5, 6 or 7.
TEST(LibraryPasswords, LockedFoldersStayOutOfBulkWalks)
{
    Lib L(QStringLiteral("pw_walks"));
    Lib des(QStringLiteral("pw_walks_des"));
    L.add(2, 1, "open", true);
    L.add(3, 2, "o", false, "key", "txt", 32 | 0x10000);
    L.add(4, 1, "locked", true);
    L.add(5, 4, "中文secret", false, "key", "txt", 32 | 0x10000);
    L.add(6, 4, "inner", true);
    L.add(7, 6, "deep", false, "key", "txt");
    qint32 id = 4;
    ASSERT_TRUE(L.book.putPasswd(QStringLiteral("pw"), id));
    ASSERT_TRUE(L.book.openDB(L.path));
    // The lock is inherited through folder 6, which has no password of its own.
    ASSERT_TRUE(L.book.isFolderLocked(7));

    const QString outline = L.book.listLX(1, 0);
    EXPECT_TRUE(outline.contains(QStringLiteral("locked")));
    for (const char* hidden : {"secret", "inner", "deep"})
        EXPECT_FALSE(outline.contains(QString::fromLatin1(hidden))) << hidden;
    // Starting at the locked folder itself gives no text at all.
    EXPECT_EQ(L.book.listLX(4, 0), QString());

    ctreebook::IdArray marked;
    // Entries 3 and 5 both carry 0x10000, but 5 is locked, so one is left.
    EXPECT_EQ(L.book.getAllNRIDByAttr(1, 0x10000, marked), 1);
    QList<qint32> coll;
    EXPECT_EQ(L.book.getAllNRSubID2(1, coll), 1);

    // Every search lists only what lies outside the locked folder (the folder itself shows, as in the tree).
    struct Search {
        // The type decides how the key is read: as title or content text, pinyin initials, a
        // format, a size or a date.
        qint32 type;
        const char* key;
    } searches[] = {{1, "e"}, {3, "e"}, {4, "key"}, {5, "key"}, {6, "zw"}, {7, "txt"}, {9, "100"}, {10, "2000-1-1"}};
    for (const Search& s : searches) {
        ctreebook::ListView v;
        L.book.searches().search(QString::fromLatin1(s.key), v, s.type, 1);
        for (const auto& r : v.items)
            EXPECT_TRUE(r.key == QStringLiteral("2id") || r.key == QStringLiteral("3id") ||
                        r.key == QStringLiteral("4id"))
                << s.type << " " << r.key.toStdString();
    }

    coffrel::ComboList combo;
    EXPECT_EQ(L.book.lxToCombo2(combo), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("open"));

    EXPECT_TRUE(L.book.changeReaded(1, true));
    // Changes must respect the lock too: marking from the root reaches entry 3 and leaves 5 and 7
    // unread.
    const std::pair<qint32, bool> readMarks[] = {{3, true}, {5, false}, {7, false}};
    for (const auto& [id, readed] : readMarks)
        EXPECT_EQ(L.book.readedByID(id), readed) << id;

    // Neither an entry behind the lock nor the locked folder itself can be copied to another
    // library.
    EXPECT_EQ(L.book.pasteLXTo(5, 1, &des.book), 0);
    EXPECT_EQ(L.book.pasteLXTo(4, 1, &des.book), 0);
    EXPECT_EQ(L.book.mergeBookTo(&des.book), 2);

    const QString out = coffrel::test::freshDir(QStringLiteral("pw_walks_out"));
    L.book.saveToFileLX(1, out);
    EXPECT_EQ(L.book.ExportAllByAttr(1, out + QStringLiteral("marked"), 0x10000), 1);
    // The marked export goes below the same folder, so this one pass checks the file names of both
    // exports.
    for (const QString& f : filesUnder(out))
        EXPECT_FALSE(f.contains(QStringLiteral("secret")) || f.contains(QStringLiteral("deep"))) << f.toStdString();
}
