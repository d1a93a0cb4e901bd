// Every public member of the library object against a library with a locked folder: nothing of what lies in
// it is read, listed, changed, moved, copied or deleted until its password is typed, and the refusal is
// reported. Members that take no record (the codec on a buffer, the icon lists, the raw cursors) touch no
// entry and are not listed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <functional>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "FakeControls.h"
#include "common/ComboItems.h"
#include "common/TextCodec.h"

using coffrel::test::TestLibrary;

namespace {

// Ids of the fixture: 2 "Locked" (password "pw") holds 3 "secret title" and 4 "secret inner", which
// holds 5 "secret deep"; 6 "Open" holds 7 "open entry". Everything below 2 says "secret".
class LockedLibrary : public TestLibrary {
public:
    // Builds the tree, then the note, code, link and bookmark of entry 3, and sets the password
    // last: the calls used here are among those the tests below expect to be refused once the
    // folder is locked. Reopening drops what the object knew about the password.
    LockedLibrary() : TestLibrary(QStringLiteral("locked_members"))
    {
        add(2, 1, QStringLiteral("Locked"), true);
        add(3, 2, QStringLiteral("secret title"), false, "secret words");
        add(4, 2, QStringLiteral("secret inner"), true);
        add(5, 4, QStringLiteral("secret deep"), false, "secret deep words", QStringLiteral("txt"));
        add(6, 1, QStringLiteral("Open"), true);
        add(7, 6, QStringLiteral("open entry"), false, "open words");
        EXPECT_TRUE(book.insertNode2(3, QStringLiteral("secret note")));
        EXPECT_TRUE(book.insertPYCode(3, QStringLiteral("secretpy")));
        EXPECT_TRUE(book.insertBookLink(3, 5, 1));
        EXPECT_TRUE(book.addBookmark(3, 9, QStringLiteral("secret mark"), false));
        qint32 id = 2;
        EXPECT_TRUE(book.putPasswd(QStringLiteral("pw"), id));
        EXPECT_TRUE(book.openDB(path));  // reopened: locked
        // Connected only after the setup, so messages holds nothing but what the calls of a test
        // cause.
        QObject::connect(&book, &ctreebook::showMsg, [this](qint32, QString& m, bool&) { messages << m; });
    }

    // Every row of the library's tables, to see that nothing changed.
    QStringList snapshot()
    {
        // One string for each row, the table name first and the columns joined by bars: values 7,
        // 6 and x in nr give "nr:7|6|x". The rows are read by plain SQL, which does not ask for
        // the password, so changes inside the locked folder show too.
        QStringList out;
        for (const char* tab : {"tree", "nr", "note", "bookmark", "file"}) {
            // The fixed order by rowid makes two snapshots of unchanged tables equal, so they can
            // be compared as lists.
            auto q = book.myDB()->openQuery(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(tab)));
            while (q && q->next()) {
                QStringList cols;
                for (int i = 0; i < q->columnCount(); ++i)
                    cols << q->value(i).toString();
                out << QLatin1String(tab) + QLatin1Char(':') + cols.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    QStringList messages;
};

// Works because titles, contents, note, code and bookmark below folder 2 all contain "secret" in
// small letters. The title "Locked" passes, as that folder may be shown.
bool clean(const QString& s)
{
    return !s.contains(QStringLiteral("secret"));
}
bool clean(const QByteArray& b)
{
    return !b.contains("secret");
}
// Id 2 is left out on purpose: the locked folder itself may appear in the list of its parent, only
// what lies below it may not.
bool clean(const QList<qint32>& ids)
{
    for (qint32 id : {3, 4, 5})
        if (ids.contains(id))
            return false;
    return true;
}
// The tag is compared as well as the texts, so a row that hides its title but still points to
// entry 3 or 5 is caught.
bool clean(const ctreebook::ListView& v)
{
    for (const auto& r : v.items)
        if (!clean(r.text) || !clean(r.sub1) || r.tag == QLatin1String("3") || r.tag == QLatin1String("5"))
            return false;
    return true;
}

// One line of the table in the test below. The function makes the calls and judges their results;
// the loop around it adds the checks that are the same for every member, on messages and on the
// stored rows.
struct Member {
    const char* name;
    // When false, a message is not required, but one that does come must still not contain
    // anything secret.
    bool reports;              // the refusal is shown through showMsg
    std::function<bool()> ok;  // the member gave its failure result and nothing of the locked folder
};

}  // namespace

TEST(LockedFolder, EveryMemberKeepsItClosed)
{
    LockedLibrary L;
    ctreebook& b = L.book;
    const QString out = coffrel::test::freshDir(QStringLiteral("locked_out"));
    const QString disk = L.writeFile(QStringLiteral("disk.txt"), "from disk");
    // The lambdas capture these by reference and share them, so a buffer may still hold what an
    // earlier member left in it. The results are judged right after each call for that reason.
    QByteArray bytes;
    QString text;
    bool flag = false;
    QDateTime dt;
    coffrel::test::FakeTreeView tree;
    coffrel::test::FakeListView list;
    coffrel::ComboList combo;
    ctreebook::IdArray ids, ids2;
    ctreebook::ListView view;
    qint32 dn = 0, fn = 0;
    ctreebook other;
    {
        // The fixture is used only to make a library file on disk. It is closed and gone before
        // other opens that file as the target of the copy members.
        TestLibrary target(QStringLiteral("locked_target"));
        target.book.closeDB();
    }
    const QString targetPath = coffrel::test::home() + QStringLiteral("locked_target/lib.cfk");
    ASSERT_TRUE(other.openDB(targetPath));

    // The members run in the order of this table. Where several calls are joined with &&, the
    // first one that gives a wrong result ends the chain, and the name in the failure message
    // covers the whole group.
    const Member members[] = {
        // Fields: what lies in the locked folder reads as nothing.
        {"readedByID", false, [&] { return !b.readedByID(3); }},
        {"BTByID", false, [&] { return b.BTByID(3).isEmpty() && b.BTByID(5).isEmpty(); }},
        {"pidByID", false, [&] { return b.pidByID(3) == 0; }},
        {"dateByid", false, [&] { return !b.dateByid(3).isValid(); }},
        {"gsByid", false, [&] { return b.gsByid(3).isEmpty(); }},
        {"sizeByidNR", false, [&] { return b.sizeByidNR(3) == 0; }},
        {"sizeByid", false, [&] { return b.sizeByid(3) == 0; }},
        {"crcByid", false, [&] { return b.crcByid(3) == 0; }},
        {"pathByid", false, [&] { return !b.pathByid(4) && !b.ispath(4); }},
        {"attrByid", false, [&] { return b.attrByid(3) == 0 && !b.attrExist(3, 32) && !b.bookISAMedia(3); }},
        {"lxnameByid", false, [&] { return b.lxnameByid(5).isEmpty(); }},
        {"getBTByID", false, [&] { return b.getBTByID(3).isEmpty(); }},
        {"getSize", false, [&] { return b.getSize(3) == 0; }},
        {"getPPathName", false, [&] { return b.getPPathName(5, true).isEmpty(); }},
        {"LXexist", false, [&] { return !b.LXexist(3) && !b.NRexist(3); }},
        {"zedByID", false, [&] { return !b.views().zedByID(3); }},
        {"isMyChild", false, [&] { return !b.isMyChild(2, 5) && !b.isMyBrother(3, 4); }},
        {"getParentIDs", false,
         [&] {
             // Not even the ids on the way up are given: for entry 5 the result is 0 and the list
             // holds none of 3, 4 and 5.
             QList<qint32> p;
             return b.views().getParentIDs(5, p) == 0 && clean(p);
         }},
        {"mediaFileName", false, [&] { return b.mediaFileName(3).isEmpty(); }},
        // Only the locked folder itself is named, the one whose title shows.
        {"lockedFolderAbove", false,
         [&] { return b.lockedFolderAbove(5) == 2 && b.lockedFolderAbove(3) == 2 && b.lockedFolderAbove(2) == 0; }},
        // Content.
        {"getNRfull", true,
         [&] {
             // The value -7 cannot be mistaken for a result: finding it afterwards shows that pid
             // and crc were not written at all. This member signals refusal by -1, where getNR
             // uses 0.
             QString gs;
             qint32 pid = -7, crc = -7;
             return b.getNRfull(3, bytes, gs, flag, dt, pid, crc) == -1 && clean(bytes) && gs.isEmpty() && pid == -7 &&
                    crc == -7;
         }},
        {"getNR", true, [&] { return b.getNR(3, bytes) == 0 && clean(bytes) && clean(b.nrByid(3)); }},
        {"getLinkNR", true, [&] { return b.getLinkNR(3, bytes) == 0; }},
        {"updateTxtNR", true, [&] { return !b.putNR(3, "changed") && !b.updateTxtNR(3, "changed", 7); }},
        {"getTextNR", true, [&] { return b.getTextNR(3).isEmpty() && b.getHtmNR(3).isEmpty(); }},
        {"HtmToTxt", true, [&] { return !b.HtmToTxt(3); }},
        {"s_replaceStrNR", true, [&] { return !b.s_replaceStrNR(3, QStringLiteral("secret\\#/x")); }},
        {"replaceStrLX", true,
         [&] { return !b.replaceStrLX(2, QStringLiteral("secret\\#/x")) && !b.replaceStrLXsub(2, QString()); }},
        {"deletePreNullLine", true, [&] { return !b.deletePreNullLine(3); }},
        {"uncode2ansi", true, [&] { return !b.uncode2ansi(3) && !b.uncode2ansi2(3) && !b.utf82ansi2(3); }},
        {"combineNR", true,
         [&] {
             // Entry 7 is open and 3 is not. The merge must fail as a whole, and the comparison of
             // the tables in the loop shows that 7 was not used up on the way.
             return b.combineNR({7, 3}, 2, 6, QStringLiteral("merged"), true, true) == 0;
         }},
        {"getRecByID", true, [&] { return !b.getRecByID(3) && clean(b.treeBuffer().bt); }},
        {"getRecByID2", true, [&] { return !b.getRecByID2(3) && !b.getRecByID2(2) && clean(b.nrBuffer().nr); }},
        {"getRec", false, [&] { return !b.getRec(2, QStringLiteral("secret title"), QString()); }},
        {"findPidBT", false,
         [&] {
             // The titles asked for really exist in these places, so 0 means that the match is
             // withheld and not that there is none.
             return b.findPidBT(2, QStringLiteral("secret title"), QString()) == 0 &&
                    b.findNrBT(2, QStringLiteral("secret title"), QString()) == 0 &&
                    b.findbtlx2(1, QStringLiteral("secret title")) == 0 &&
                    b.findPidPath(2, QStringLiteral("secret inner")) == 0;
         }},
        {"getCurrNR", false,
         [&] {
             // The members for the current row take no id, so they must check the row under the
             // cursor themselves. The test moves the raw cursor onto entry 3, which no checked
             // call would do.
             b.getRecByID(7);  // positions nothing inside; then the cursor goes onto a locked row
             // seek compares with the current index, so the index by id has to be chosen first;
             // otherwise 3 would be looked up in whatever order was used last.
             b.nrRS()->setIndex(QStringLiteral("primaryKey"));
             b.nrRS()->seek(QStringLiteral("="), 3);
             return b.getCurrNR(bytes) == 0 && clean(bytes) && b.getCurr格式().isEmpty() && b.getCurrCRC() == 0 &&
                    b.getCurr长度() == 0 && !b.getCurrRec2();
         }},
        {"getCurrRec", true,
         [&] {
             // The same trick on the tree cursor; here the refusal has to be reported as well.
             b.myRS()->setIndex(QStringLiteral("primaryKey"));
             b.myRS()->seek(QStringLiteral("="), 3);
             return !b.getCurrRec();
         }},
        {"showpic/loadImg", true,
         [&] {
             qint32 w = -1, h = -1;
             QImage img;
             return b.loadImg(3).isNull() && !b.hDCShowPic(3, img, 0, true, w, h);
         }},
        // Fields and marks changed.
        {"changeBT", true, [&] { return !b.changeBT(3, QStringLiteral("x")) && !b.changeBT(2, QStringLiteral("x")); }},
        {"changeBTs", true,
         [&] {
             // The result counts the titles written, and stored gets one flag for each id. Folder
             // 2 is in the list because a locked folder cannot be renamed either, although its
             // title is visible.
             QStringList t{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
             QList<bool> stored;
             if (b.changeBTs({3, 2, 5}, t, &stored) != 0 || stored != QList<bool>{false, false, false})
                 return false;
             // Listed under their own parents, or under an open folder they are not in: refused all the same.
             QStringList u{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")};
             return b.changeBTs({3, 2, 5, 3}, u, &stored, {2, 1, 4, 6}) == 0 &&
                    stored == QList<bool>{false, false, false, false};
         }},
        {"entryFields", false,
         [&] {
             // Records that come back for hidden ids must be blank, with parent 0, size 0 and
             // empty texts. Asking for the contents of a locked folder, or of a folder inside one,
             // gives an empty list.
             for (const ctreebook::EntryFields& f : b.entryFields({3, 5, 4}))
                 if (f.pid != 0 || !f.title.isEmpty() || f.size != 0 || !f.gs.isEmpty())
                     return false;
             return b.entryFieldsIn(2, {}).isEmpty() && b.entryFieldsIn(4, {}).isEmpty();
         }},
        {"renamePathBT", true, [&] { return !b.renamePathBT(4, QStringLiteral("x")); }},
        {"changeAttr", true,
         [&] {
             // Three of these return a number, so refusal reads as 0 there. That the stored
             // attributes stayed the same is seen from the table comparison in the loop.
             return b.addAttr(3, 0x10000) == 0 && b.removeAttr(3, 32) == 0 && b.changeAttr(3, 0x10000) == 0 &&
                    !b.clearAttrByID(3, 32);
         }},
        {"selected", true,
         [&] {
             // The call gives nothing to judge here, so the function just returns true; the report
             // and the unchanged tables, both checked in the loop, are the real test.
             b.selected(3, true);
             return true;
         }},
        {"changeSize", true, [&] { return !b.changeSize(3, 1) && !b.changeGS(3, QStringLiteral("doc")); }},
        {"changeReaded", true, [&] { return !b.changeReaded(2, true) && !b.changeReaded(3, true); }},
        {"changeToSubPath", true, [&] { return b.changeToSubPath(2, QStringLiteral("new")) == 0; }},
        {"putPasswd", true,
         [&] {
             // A folder that has a password accepts neither a new one nor its removal until the
             // present one is typed; otherwise the lock could simply be replaced.
             qint32 id = 2;
             return !b.putPasswd(QStringLiteral("other"), id) && !b.clearPasswd(id);
         }},
        {"changePasswd", true,
         [&] {
             // A folder inside the locked one (it has no password of its own); the locked folder with a wrong
             // old password.
             qint32 inner = 4, locked = 2;
             return !b.changePasswd(inner, QString(), QStringLiteral("new")) &&
                    !b.changePasswd(locked, QStringLiteral("wrong"), QString()) &&
                    !b.changePasswd(locked, QStringLiteral("wrong"), QStringLiteral("new"));
         }},
        // Moves.
        {"changePid", true,
         [&] { return !b.views().changePid(3, 6) && !b.views().changePid(7, 2) && !b.views().changePid(2, 6); }},
        // Notes, links, bookmarks.
        {"getNode2", true, [&] { return b.getNode2(3).isEmpty(); }},
        {"getNode1", true,
         [&] {
             QString gs;
             return b.getNode1(3, bytes, gs) == 0 && clean(bytes);
         }},
        {"insertNode", true,
         [&] {
             // Links are tried in both directions: from locked entry 3 to open entry 7 and the
             // other way round. One locked end is enough for refusal.
             return !b.insertNode1(3, "x", QStringLiteral("txt")) && !b.insertNode2(3, QStringLiteral("x")) &&
                    !b.insertPYCode(3, QStringLiteral("x")) && !b.insertBookLink(3, 7, 2) && !b.insertBookLink(7, 3, 2);
         }},
        {"getBookLink", true, [&] { return b.getBookLink(3, 1) == 0; }},
        {"bookmarkToLVW", false, [&] { return b.bookmarkToLVW(view) == 0 && clean(view); }},
        {"IDByBookmark", true,
         [&] {
             // The bookmark does exist, as the end of this test shows by finding entry 3 under the
             // same name, so 0 is a refusal and not a failed search.
             return b.IDByBookmark(QStringLiteral("secret mark")) == 0 &&
                    b.posByBookmark(QStringLiteral("secret mark")) == 0;
         }},
        {"renameBookmark", true,
         [&] {
             // The last call starts from open entry 7 but uses a name that already belongs to
             // entry 3. Granting it would take the bookmark away from the locked entry, so being
             // open is not enough.
             return !b.renameBookmark(QStringLiteral("secret mark"), QStringLiteral("x")) &&
                    !b.delBookmark(QStringLiteral("secret mark")) &&
                    !b.addBookmark(3, 1, QStringLiteral("another"), false) &&
                    !b.addBookmark(7, 1, QStringLiteral("secret mark"), true);
         }},
        // Lists, walks and counts.
        {"getNRSubID", false,
         [&] {
             return b.getNRSubID(2, ids) == 0 && b.getSubID(2, ids) == 0 && b.getLXSubID(2, ids) == 0 &&
                    b.getAllSubID(2, ids, ids2, dn, fn) == 0 && clean(ids) && clean(ids2);
         }},
        {"getAllNRSubID", false,
         [&] {
             // Counted from the root, the library has the entries 3, 5 and 7, and only 7 lies
             // outside the locked folder; hence 1. Starting at folder 2 gives 0.
             ctreebook::IdArray all;
             QList<qint32> all2;
             return b.getAllNRSubID(1, all) == 1 && clean(all) && b.getAllNRSubID2(2, all2) == 0;
         }},
        {"getAllNRID", false, [&] { return b.getAllNRID(ids) == 1 && clean(ids); }},
        {"getIDByPath", false, [&] { return b.getIDByPath(QStringLiteral("Locked/secret title")) == 0; }},
        {"sizePid", true, [&] { return b.sizePid(2, true) == 0 && b.countPid(2, true, false) == -1; }},
        {"btExist", false,
         [&] {
             // A plain "exists" would already confirm a hidden title, so both calls deny titles
             // that are really there.
             return !b.btExist(2, QStringLiteral("secret title")) && !b.pathExist(2, QStringLiteral("secret inner"));
         }},
        {"listLX", true, [&] { return b.listLX(2, 0).isEmpty() && clean(b.listLX(1, 0)); }},
        {"getNRIDByAttr", false,
         [&] {
             ctreebook::IdArray marked;
             return b.getNRIDByAttr(2, 32, ids) == 0 && b.getAllNRIDByAttr(2, 32, marked) == 0 &&
                    b.clearAllattr(2, 32) == 0;
         }},
        {"lxToCombo", true, [&] { return b.lxToCombo(2, combo) == 0; }},
        {"lxToCombo2", false,
         [&] {
             // Open folders may be listed, so the number of items is not checked; each text is.
             // "secret inner" is the folder that would give a leak away.
             b.lxToCombo2(combo);
             for (int i = 0; i < combo.count(); ++i)
                 if (!clean(combo.itemText(i)))
                     return false;
             return true;
         }},
        {"book2TVWsub", true,
         [&] {
             // Node keys are the id followed by "id". The first two calls fill the tree down to
             // the children of the root, so that "2id" is there to be expanded and refused. The
             // tree is kept, and the end of the test looks for that node again.
             b.views().book2TVWzlx(&tree, 0, 0);
             b.views().book2TVWsub(&tree, QStringLiteral("1id"), true, 0);
             const bool inside = b.views().book2TVWsub(&tree, QStringLiteral("2id"), true, 0);
             return !inside && !tree.hasNode(QStringLiteral("3id")) && !b.views().book2TVWzlx(&tree, 2, 0);
         }},
        {"btToListView", true,
         [&] {
             return b.views().btToListView(2, &list, false) == 0 && b.views().FilesToListView(2, &list, false) == 0;
         }},
        {"nrFirstId", false,
         [&] {
             QList<qint32> seen;
             // The limit of 20 ends the loop even if nrNextId went round in circles; the fixture
             // has far fewer entries.
             for (qint32 id = b.nrFirstId(); id != 0 && seen.size() < 20; id = b.nrNextId(id, 1))
                 seen << id;
             // First, last, previous, by index and at random join the same list. It must contain
             // 7, so results that are empty throughout do not pass. Entry 5 was added with "txt",
             // which makes the last random pick the likely one to turn it up.
             seen << b.nrLastId() << b.nrPrevId(7, 1) << b.bidByIndex(0) << b.bidByIndex(1) << b.randomIdx(QString())
                  << b.randomIdx(QStringLiteral("txt"));
             return seen.contains(7) && clean(seen);
         }},
        // Searches: every kind.
        {"search", false,
         [&] {
             for (int type = 1; type <= 10; ++type) {
                 // Each kind gets a key that it can use and that could match hidden entries: kinds
                 // 1 to 5 look for "secret", 6 for "s", 7 for "txt", 8 and 9 for "0", and 10 for a
                 // date.
                 const char* key = type == 6                ? "s"
                                   : type >= 8 && type <= 9 ? "0"
                                   : type == 10             ? "2000-1-1"
                                   : type == 7              ? "txt"
                                                            : "secret";
                 b.searches().search(QString::fromLatin1(key), view, type, 1);
                 if (!clean(view)) {
                     // The table knows only the name "search", so the failing kind is added here.
                     ADD_FAILURE() << "search type " << type;
                     return false;
                 }
             }
             return b.searches().attrToLVWNR(2, view) == 0 &&
                    b.searches().searchPYCodeToLVW(QStringLiteral("secret"), view) == 0;
         }},
        // Export and opening.
        {"saveToFile", true,
         [&] {
             // The empty directory is checked last, after all the exports, so a file that was
             // started before the refusal fails the test even if the call returned the right
             // value.
             QString p = out;
             return !b.saveToFile(3, out, QString()) && !b.saveToFileByID(3, out + QStringLiteral("x.txt")) &&
                    b.saveToFileLX(2, out) == 0 && b.saveToFileUnder(2, p, false) == 0 &&
                    b.ExportAllByAttr(2, out, 32) == 0 && !b.showShell(3, false) && QDir(out).isEmpty();
         }},
        // Media.
        {"restoreAMedia", true,
         [&] {
             return b.restoreAMedia(3).isEmpty() && !b.encodeAmediaFile(3) &&
                    b.saveAMediaFileName(3, QString(), disk) == 0;
         }},
        // Imports into the locked folder.
        {"insertText", true,
         [&] {
             // The target folder is locked, while the data comes from outside and is free to read:
             // writing into the folder is refused just like reading from it. The two update calls
             // name entry 3 as well as its folder.
             QByteArray data("x");
             qint32 len = 1;
             return b.insertText(2, QStringLiteral("t"), QStringLiteral("x")) == 0 && b.insertFile(2, disk) == 0 &&
                    b.insertOrUpdateFile(2, disk) == 0 &&
                    b.insertBinData(2, QStringLiteral("t"), data, len, "txt") == 0 &&
                    b.updateBinData(3, 2, data, len, QStringLiteral("txt")) == 0 &&
                    b.updateFile(3, 2, disk, QString(), false, false) == 0 &&
                    b.insertPathBT(QStringLiteral("p"), 2) == 0 && b.insertNRBT(QStringLiteral("n"), 2, "txt") == 0 &&
                    b.insertPath(QStringLiteral("a/b"), 2) == 0 &&
                    b.insertOrUpdateDirs(QFileInfo(disk).absolutePath(), QString(), 2) == 0 &&
                    !b.loadFromFileLX(2, QFileInfo(disk).absolutePath(), QString()) &&
                    b.insertAMediaFile(2, disk) == 0 && b.insertAMediaDir(2, QFileInfo(disk).absolutePath()) == 0;
         }},
        // Deletion: nothing locked goes, nor a folder holding a locked folder.
        {"deleteNRRecWithBT", true,
         [&] {
             // Deleting the root is tried too, since folder 2 lies below it. It must be refused
             // before anything goes: open entries 6 and 7 are part of the table comparison, so a
             // deletion that stops halfway would be seen.
             return !b.deleteNRRecWithBT(3) && !b.deleteNRRecWithBT(2) && !b.deleteRecPid(3) && !b.deletePath(2) &&
                    !b.deletePath(4) && !b.deleteRec(2, QStringLiteral("secret title"), QString()) &&
                    !b.deleteNRRecWithBT(1) && !b.deletePath(1) && b.deleteAllByAttr(2, 32) == 0;
         }},
        {"deleteNRByID", true,
         [&] {
             // The parts of an entry can be deleted one by one, so each such call needs its own
             // check; content, note, file row, bookmarks and links of entry 3 all have to stay.
             return !b.deleteNRByID(3) && !b.deleteNoteByID(3) && !b.deleteFileRowByID(3) &&
                    !b.deleteBookmarksByID(3) && !b.clearLinksTo(3);
         }},
        {"delNullPath", true, [&] { return !b.delNullPath(2); }},
        // Copies into another library.
        {"pasteLXTo", true,
         [&] { return b.pasteLXTo(2, 1, &other) == 0 && b.pasteLXTo(3, 1, &other) == 0 && other.treeRecCount() == 1; }},
        {"saveToDBNote", true,
         [&] {
             // The cursors belong to the other library, where nothing is locked. The refusal
             // therefore has to come from the source side, from entry 3 or folder 2.
             qint32 maxid = 0;
             return !b.saveToDBNote(3, other.noteRS(), 9) && !b.saveToDBFileTab(3, other.fileRS(), 9) &&
                    b.saveToDBLX(2, other.myRS(), other.nrRS(), other.noteRS(), 1, maxid, other.fileRS(), -1) == 0;
         }},
    };

    // Taken once and compared after each member. If one of them changes something, the first name
    // reported is the culprit and the later ones follow from it.
    const QStringList before = L.snapshot();
    for (const Member& m : members) {
        // Emptied for each member, so that a report left over from the previous one cannot count
        // for this one.
        L.messages.clear();
        EXPECT_TRUE(m.ok()) << m.name;
        if (m.reports)
            EXPECT_TRUE(L.messages.join(QLatin1Char(' ')).contains(QStringLiteral("目录已加密"))) << m.name;
        // A refusal must not give away in its text what it protects, so the messages are searched
        // for secret words even where none was required.
        for (const QString& msg : L.messages)
            EXPECT_TRUE(clean(msg)) << m.name << ": " << msg.toStdString();
        EXPECT_EQ(L.snapshot(), before) << m.name;
    }
    // The folder itself still shows where its parent is listed.
    EXPECT_EQ(b.BTByID(2), QStringLiteral("Locked"));
    // The locked folder is hidden only from the inside: it keeps its node and its title under the
    // root.
    EXPECT_TRUE(tree.hasNode(QStringLiteral("2id")));

    // Typed once, everything opens.
    qint32 id = 2;
    // The password is given for folder 2, and entry 3 opens with it. Without this part, a library
    // that refuses everything would pass the whole table.
    ASSERT_TRUE(b.checkPasswd(id, QStringLiteral("pw")));
    QByteArray got;
    // "secret words" has 12 bytes, and the return value is that length, where the locked call
    // above gave 0.
    EXPECT_EQ(b.getNR(3, got), 12);
    EXPECT_EQ(got, QByteArray("secret words"));
    EXPECT_EQ(b.getNode2(3), QStringLiteral("secret note"));
    EXPECT_EQ(b.IDByBookmark(QStringLiteral("secret mark")), 3);
    // The same move was refused in the table. It comes last because it takes entry 3 out of the
    // folder.
    EXPECT_TRUE(b.views().changePid(3, 6));
}

// Titles written many at once with the parents they were listed under take the short way (one guarded update)
// only where the whole rule would write them too, whatever the parent and mark fields hold: an entry moved into
// the locked folder, the locked folders themselves, a folder marked locked by a text, entries whose fields are
// Null, text or fractions. The same call without parents (the whole rule for every record) stores the same.
TEST(LockedFolder, RetitlingWithListedParentsWritesWhereTheWholeRuleWrites)
{
    LockedLibrary L;
    ctreebook& b = L.book;
    // Entries 8 to 13 lie in open folder 6 and start out ordinary; the statements below then give
    // 9 to 13 one odd field each, while 8 stays as it is for comparison.
    for (qint32 id = 8; id <= 13; ++id)
        L.add(id, 6, QStringLiteral("odd %1").arg(id), false, "x");
    L.add(14, 6, QStringLiteral("marked"), true);
    // The odd values are written by SQL directly to the table, past the members of the library
    // object and their checks.
    auto* db = b.myDB();
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tree SET attr = NULL WHERE id = 9")));
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tree SET attr = 'x4096' WHERE id = 10")));
    // 4128 is 4096 + 32, and 4112 below is 4096 + 16. Both contain 4096, but only folder 14 counts
    // as locked by it, so entry 11 may still be retitled.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tree SET attr = 4128 WHERE id = 11")));  // an entry's own bit
    // The parents 6.5 and, in the next statement, "6x" are not the number 6, yet both entries are
    // expected to be writable when listed under folder 6.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tree SET pid = 6.5 WHERE id = 12")));
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tree SET pid = '6x' WHERE id = 13")));
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tree SET attr = '4112' WHERE id = 14")));  // a locked folder
    // Reads the title by SQL and not through BTByID, which gives an empty text for locked entries
    // and so could not show that their titles are unchanged.
    auto titleOf = [&](qint32 id) {
        auto q = db->openQuery(QStringLiteral("SELECT bt FROM tree WHERE id = ?1"), {id});
        return q && q->next() ? q->value(0).toString() : QString();
    };
    // The three lists run in parallel. Entry 3 is listed under open folder 6 although it lies in
    // 2, as if it had been moved after the listing; the others have the parent they really belong
    // to.
    const QList<qint32> ids{7, 8, 9, 10, 11, 12, 13, 3, 4, 2, 14};
    const QList<qint32> listed{6, 6, 6, 6, 6, 6, 6, 6, 2, 1, 6};
    const QList<bool> expected{true, true, true, true, true, true, true, false, false, false, false};
    QStringList before;
    for (qint32 id : ids)
        before << titleOf(id);
    // The second pass gives no parents. It must come to the same flags, which is what ties the
    // short way to the whole rule.
    for (const bool withParents : {true, false}) {
        SCOPED_TRACE(withParents);
        QStringList titles;
        // The pass is part of the title, "t7 1" and then "t7 0", so a title left from the first
        // pass cannot be taken for one written in the second.
        for (qint32 id : ids)
            titles << QStringLiteral("t%1 %2").arg(id).arg(withParents);
        QList<bool> stored;
        b.changeBTs(ids, titles, &stored, withParents ? listed : QList<qint32>());
        EXPECT_EQ(stored, expected);
        // Refused entries are compared with the titles from before both passes, so the flags and
        // the stored rows have to agree for each id.
        for (qsizetype i = 0; i < ids.size(); ++i)
            EXPECT_EQ(titleOf(ids[i]), expected[i] ? titles[i] : before[i]) << ids[i];
    }
}

// Whole-table and whole-file copies carry the folder's password bit and row: the copy opens locked.
TEST(LockedFolder, WholeCopiesStayLocked)
{
    LockedLibrary L;
    QStringList shown;
    QObject::connect(&L.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { shown << m; });
    const QString copy = coffrel::test::home() + QStringLiteral("locked_members/copy.cfk");
    // Removes a copy left by an earlier run, so the duplicate is always made afresh.
    QFile::remove(copy);
    ASSERT_TRUE(L.book.dupicateDB(copy));
    TestLibrary tables(QStringLiteral("locked_tables"));
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    // Here the tree rows and then the content rows are copied into another library, in contrast to
    // the whole file above. Neither needs the password, as the lock travels with the rows.
    ASSERT_TRUE(L.book.saveAllRecToRS(tables.book.myRS(), &log));
    ASSERT_TRUE(L.book.saveAllRecToRS2(tables.book.nrRS(), &log));
    // Re-encoding has to go through the locked contents without the password being typed; the
    // messages collected so far are then searched for secret words.
    ASSERT_TRUE(L.book.changeALLEnCodeType(3));
    for (const QString& m : shown)
        EXPECT_TRUE(clean(m)) << m.toStdString();

    for (const QString& file : {copy, tables.path}) {
        ctreebook c;
        ASSERT_TRUE(c.openDB(file)) << file.toStdString();
        // Entry 3 has no password of its own, so a positive answer means that the lock of folder 2
        // above it was found in the copy.
        EXPECT_TRUE(c.isFolderLocked(3));
        QByteArray b;
        EXPECT_EQ(c.getNR(3, b), 0);
        qint32 id = 2;
        // The old password must open the copies too, so what is needed to check it has to be
        // copied along with the mark.
        ASSERT_TRUE(c.checkPasswd(id, QStringLiteral("pw"))) << file.toStdString();
        if (file == copy)
            EXPECT_EQ(c.nrByid(3), QByteArray("secret words"));
    }
    // The re-encoded library still reads its locked content with the password.
    qint32 id = 2;
    // Nobody has typed the password into this object since the fixture reopened it, so it is
    // needed here before the content can be compared.
    ASSERT_TRUE(L.book.checkPasswd(id, QStringLiteral("pw")));
    EXPECT_EQ(L.book.nrByid(3), QByteArray("secret words"));
}
