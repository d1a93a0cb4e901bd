// Copies between libraries: a branch between encode types, folder fields, whole-table copies and duplicates.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "LibraryTestHelpers.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;
using coffrel::test::gb;

}  // namespace

TEST(LibraryCopy, BranchBetweenEncodeTypesReadsBackIdentical)
{
    Lib src(QStringLiteral("copy_src"), 2);
    Lib des(QStringLiteral("copy_des"), 4);
    src.add(2, 1, "F", true);
    src.add(5, 2, "e5", false, QByteArray(5000, 'x') + gb("中文"), "txt");
    src.add(9, 2, "e9", false, QByteArray("\x00\x01\x02\xff", 4), "bin");
    src.add(7, 2, "S", true);
    src.add(8, 7, "e8", false, "eight", "txt");
    ASSERT_TRUE(src.book.insertNode2(5, QStringLiteral("note")));
    ASSERT_TRUE(src.book.insertBookLink(5, 9, 1));
    qint32 pw = 7;
    ASSERT_TRUE(src.book.putPasswd(QStringLiteral("pw"), pw));
    des.add(40, 1, "old", true);
    EXPECT_EQ(src.book.pasteLXTo(2, 1, &des.book), 5);
    // The copies take the ids from 41 on; what lies in the copy of the password folder is locked.
    const std::pair<qint32, const char*> titles[] = {{41, "F"}, {42, "e5"}, {43, "e9"}, {44, "S"}, {45, ""}};
    for (const auto& [id, title] : titles)
        EXPECT_EQ(des.book.getBTByID(id), QString::fromLatin1(title)) << id;
    const std::pair<qint32, QByteArray> contents[] = {{42, src.read(5)}, {43, src.read(9)}, {45, "eight"}};
    for (const auto& [id, bytes] : contents)
        EXPECT_EQ(des.read(id), bytes) << id;
    EXPECT_EQ(des.book.getNode2(42), QStringLiteral("note"));
    EXPECT_EQ(des.book.getBookLink(42, 1), 0);
    // The password folder's copy opens with the same password.
    ASSERT_TRUE(des.book.openDB(des.path));
    qint32 s = 44;
    EXPECT_TRUE(des.book.isFolderLocked(45));
    EXPECT_TRUE(des.book.checkPasswd(s, QStringLiteral("pw")));
    // A locked folder of the source is not copied.
    ASSERT_TRUE(src.book.openDB(src.path));
    EXPECT_EQ(src.book.pasteLXTo(2, 1, &des.book), 3);
    qint32 maxid = 0;
    EXPECT_EQ(
        src.book.saveToDBLX(999, des.book.myRS(), des.book.nrRS(), des.book.noteRS(), 1, maxid, des.book.fileRS(), 4),
        0);
}

TEST(LibraryCopy, FoldersInsideTheBranchKeepTheirOwnSizeDateAndReadMark)
{
    // The lock check on the way reads the folders above: the copy still takes each folder's own fields.
    Lib src(QStringLiteral("copy_fields_src"));
    Lib des(QStringLiteral("copy_fields_des"));
    src.add(2, 1, "F", true);
    src.add(7, 2, "S", true);
    src.add(8, 7, "e8", false, "eight", "txt");
    const QDateTime when(QDate(2019, 5, 4), QTime(3, 2, 1));
    auto* t = src.book.myRS();
    ASSERT_TRUE(t->setIndex(QStringLiteral("PrimaryKey")) && t->seek(QStringLiteral("="), 7) && !t->noMatch());
    ASSERT_TRUE(t->edit() && t->setValue(QStringLiteral("dt"), when) && t->setValue(QStringLiteral("size"), 1234) &&
                t->setValue(QStringLiteral("readed"), true) && t->update());
    ASSERT_FALSE(src.book.readedByID(1));
    ASSERT_EQ(src.book.pasteLXTo(2, 1, &des.book), 3);
    const qint32 copy = 3;  // F, S, e8 take the ids from 2 on
    ASSERT_EQ(des.book.getPPathName(copy, true), QStringLiteral("F/S"));
    EXPECT_EQ(des.book.sizeByid(copy), 1234);
    EXPECT_EQ(des.book.dateByid(copy), when);
    EXPECT_TRUE(des.book.readedByID(copy));
    EXPECT_EQ(des.read(4), QByteArray("eight"));
}

// A note row left behind in the target under the id a copied entry takes (its tree row deleted, the note not)
// is taken over by the entry's note, not kept beside it nor failing the copy; the tree and content rows take new
// ids past the target's highest.
TEST(LibraryCopy, ACopiedNoteTakesOverALeftoverNoteUnderItsNewId)
{
    Lib src(QStringLiteral("copy_note_src"));
    Lib des(QStringLiteral("copy_note_des"));
    src.add(2, 1, "F", true);
    src.add(5, 2, "e5", false, "five", "txt");
    ASSERT_TRUE(src.book.insertNode2(5, QStringLiteral("note")));
    des.add(6, 1, "old", true);
    auto* note = des.book.noteRS();
    ASSERT_TRUE(note->addNew() && note->setValue(QStringLiteral("id"), 8) &&
                note->setValue(QStringLiteral("link1"), 6) &&
                note->setValue(QStringLiteral("note2"), QStringLiteral("stale")) && note->update());
    ASSERT_EQ(src.book.pasteLXTo(2, 1, &des.book), 2);
    EXPECT_EQ(des.book.getBTByID(7), QStringLiteral("F"));
    EXPECT_EQ(des.book.getBTByID(8), QStringLiteral("e5"));
    EXPECT_EQ(des.read(8), QByteArray("five"));
    EXPECT_EQ(des.book.getNode2(8), QStringLiteral("note"));
    EXPECT_EQ(des.book.getBookLink(8, 1), 0);
    auto q = des.book.myDB()->openQuery(QStringLiteral("SELECT count(*) FROM note WHERE id = 8"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 1);
}

TEST(LibraryCopy, DuplicateBuildsANewFileAndReadsBack)
{
    Lib src(QStringLiteral("dup_src"), 3);
    src.add(2, 1, "F", true);
    src.add(3, 2, "e", false, "content here", "txt");
    const QString target = coffrel::test::freshDir(QStringLiteral("dup_des")) + QStringLiteral("copy.mdb");
    EXPECT_FALSE(src.book.dupicateDB(src.path));
    EXPECT_TRUE(src.book.dupicateDB(target));
    {
        ctreebook c;
        ASSERT_TRUE(c.openDB(target));
        EXPECT_EQ(Lib::readFrom(c, 3), QByteArray("content here"));
        EXPECT_TRUE(c.addBookmark(3, 1, QStringLiteral("kept"), false));
        c.closeDB();
    }
    // Into an existing library: it becomes the whole copy, notes, links, bookmarks and media rows included.
    ASSERT_TRUE(src.book.insertNode2(3, QStringLiteral("a note")));
    ASSERT_TRUE(src.book.insertBookLink(3, 2, 1));
    const QString media = coffrel::test::freshDir(QStringLiteral("dup_media")) + QStringLiteral("m.mp4");
    {
        QFile f(media);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(6000, 'v'));
    }
    const qint32 m = src.book.insertAMediaFile(2, media);
    ASSERT_GT(m, 0);
    EXPECT_TRUE(src.book.dupicateDB(target));
    ctreebook c;
    ASSERT_TRUE(c.openDB(target));
    EXPECT_EQ(c.treeRecCount(), 4);
    EXPECT_EQ(c.IDByBookmark(QStringLiteral("kept")), 0);
    EXPECT_EQ(Lib::readFrom(c, 3), QByteArray("content here"));
    EXPECT_EQ(c.getNode2(3), QStringLiteral("a note"));
    EXPECT_EQ(c.getBookLink(3, 1), 2);
    EXPECT_EQ(c.mediaFileName(m), media);
    EXPECT_EQ(c.restoreAMedia(m, true), media);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(target).absolutePath() + QStringLiteral("/.copy.mdb.part")));
}

TEST(LibraryCopy, WholeTableCopiesGoPastFolderPasswordRows)
{
    Lib src(QStringLiteral("rows_src"));
    Lib des(QStringLiteral("rows_des"));
    src.add(2, 1, "F", true);
    qint32 f = 2;
    ASSERT_TRUE(src.book.putPasswd(QStringLiteral("pw"), f));  // a content row without a format
    src.add(3, 2, "e", false, "abc");
    src.add(4, 1, "z", false, "last");
    EXPECT_TRUE(src.book.saveAllRecToRS(des.book.myRS()));
    EXPECT_TRUE(src.book.saveAllRecToRS2(des.book.nrRS()));
    for (qint32 id : {2, 3, 4})
        EXPECT_EQ(des.stored(id), src.stored(id)) << id;
    EXPECT_EQ(des.book.getBTByID(4), QStringLiteral("z"));
}

TEST(LibraryCopy, DuplicateIntoANewFileMakesAWholeLibrary)
{
    Lib src(QStringLiteral("dup_whole_src"));
    src.add(2, 1, "e", false, "x");
    QStringList msgs;
    QObject::connect(&src.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { msgs << m; });
    const QString target = coffrel::test::freshDir(QStringLiteral("dup_whole_des")) + QStringLiteral("n.mdb");
    ASSERT_TRUE(src.book.dupicateDB(target));
    EXPECT_TRUE(msgs.contains(QStringLiteral("正在清空表: tree")));
    EXPECT_TRUE(msgs.contains(QStringLiteral("正在清空表: nr")));
    ctreebook c;
    EXPECT_TRUE(c.isVORNFile(target));
    ASSERT_TRUE(c.openDB(target));
    EXPECT_TRUE(c.noteTabOK());
    EXPECT_TRUE(c.insertNode2(2, QStringLiteral("n")));
}
