// Library files: creating, recognising, opening (and what opening adds to older files), converting.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "../support/TestSupport.h"
#include "common/Dialogs.h"
#include "library/LibraryHooks.h"
#include "library/ctreebook.h"

using namespace coffrel::dao;

namespace {

QString fresh(const QString& name)
{
    return coffrel::test::freshDir(name);
}

// An older library: tree and content tables only, no kind markers; optionally a note table without pycode.
void makeOldLayout(const QString& path, bool withOldNote, int btSize = 70)
{
    // Fatal assertions may only stand in a function returning void, and a failing one leaves this
    // helper alone, not the calling test. Callers therefore notice a half-built file through their
    // own checks on the library.
    auto db = Database::create(path);
    ASSERT_TRUE(db);
    TableDef tree(QStringLiteral("tree"));
    for (const char* f : {"id", "pid"})
        tree.createField(QString::fromLatin1(f), FieldType::Long).defaultValue = QStringLiteral("0");
    // btSize lets a caller make a library whose title column is narrower than the 70 that a newly
    // created library has, so the title size test can tell the two apart.
    tree.createField(QStringLiteral("bt"), FieldType::Text, btSize).allowZeroLength = true;
    tree.createField(QStringLiteral("path"), FieldType::Boolean);
    tree.createField(QStringLiteral("size"), FieldType::Long);
    tree.createField(QStringLiteral("attr"), FieldType::Long);
    tree.createField(QStringLiteral("dt"), FieldType::Date).defaultValue = QStringLiteral("Now()");
    tree.createField(QStringLiteral("readed"), FieldType::Boolean);
    tree.createIndex(QStringLiteral("primaryKey"), QStringLiteral("+id"), true, true);
    tree.createIndex(QStringLiteral("pid"), QStringLiteral("+pid;+id"), false, false);
    ASSERT_TRUE(db->appendTable(tree));
    TableDef nr(QStringLiteral("nr"));
    nr.createField(QStringLiteral("id"), FieldType::Long);
    nr.createField(QStringLiteral("zed"), FieldType::Boolean);
    nr.createField(QStringLiteral("size"), FieldType::Long);
    nr.createField(QStringLiteral("nr"), FieldType::LongBinary);
    nr.createField(QStringLiteral("gs"), FieldType::Text, 6);
    nr.createField(QStringLiteral("crc"), FieldType::Long);
    nr.createIndex(QStringLiteral("primaryKey"), QStringLiteral("+id"), true, true);
    ASSERT_TRUE(db->appendTable(nr));
    if (withOldNote) {
        // The table is named in capitals here, while the insert below and the upgrade test say
        // "note", so table names have to match whatever their case.
        TableDef note(QStringLiteral("NOTE"));
        note.createField(QStringLiteral("id"), FieldType::Long);
        note.createField(QStringLiteral("Note2"), FieldType::Memo);
        note.createIndex(QStringLiteral("primaryKey"), QStringLiteral("+id"), true, true);
        ASSERT_TRUE(db->appendTable(note));
        // Row 5 is there to be found again after the upgrade: adding the missing pycode column
        // must not lose existing notes.
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO note(id, Note2) VALUES (5, 'kept')")));
    }
}

TEST(LibraryFile, CreatedFileHasTablesPropertiesAndOpensWithRoot)
{
    // The second dot and the Chinese characters are deliberate: the root title checked below must
    // lose the last suffix only, so "我的.书库.cfk" gives "我的.书库".
    const QString path = fresh(QStringLiteral("create")) + QStringLiteral("我的.书库.cfk");
    ctreebook book;
    ASSERT_TRUE(book.createBookMDB(path));
    EXPECT_TRUE(book.isVORNFile(path));
    {
        // This block looks at the raw file through its own database handle, which goes out of
        // scope before the library object opens the same file.
        auto db = Database::open(path);
        ASSERT_TRUE(db);
        // Creation makes just these three tables. The bookmark and file tables come with the first
        // openDB, which is why the count at the end of the test is five.
        EXPECT_EQ(db->tableNames(), QStringList({"tree", "nr", "note"}));
        struct Expect {
            const char* tab;
            int id, type;
        } expect[] = {{"tree", 2018, 1}, {"nr", 3018, 2}, {"note", 4018, 3}};
        // Each table carries its own pair of markers, for example 3018 and 2 on nr. isVORNFile
        // relies on such markers, as the recognition test shows by leaving one out and by swapping
        // them.
        for (const Expect& e : expect) {
            const QString t = QString::fromLatin1(e.tab);
            EXPECT_EQ(db->property(t, QStringLiteral("TamselLibID")).toInt(), e.id) << e.tab;
            EXPECT_EQ(db->property(t, QStringLiteral("VORNtableType")).toInt(), e.type) << e.tab;
            EXPECT_EQ(db->property(t, QStringLiteral("VORNuser")).toString(), QStringLiteral("vornUser"));
            // Only the length is compared, so the test does not depend on which twelve characters
            // are stored.
            EXPECT_EQ(db->property(t, QStringLiteral("VORNpassword")).toString().size(), 12);
            EXPECT_TRUE(db->property(t, QStringLiteral("TamselLibDT")).toDateTime().isValid());
        }
        // The encode type belongs to the content table alone; the tree table must not have the
        // property at all, which is a stronger check than reading it as 0.
        EXPECT_EQ(db->property(QStringLiteral("nr"), QStringLiteral("VORNEncodeType")).toInt(), 4);
        EXPECT_FALSE(db->propertyExists(QStringLiteral("tree"), QStringLiteral("VORNEncodeType")));
        EXPECT_EQ(db->tableDef(QStringLiteral("tree"))->field(QStringLiteral("bt"))->size, 70);
        EXPECT_TRUE(db->tableDef(QStringLiteral("note"))->field(QStringLiteral("pycode")));
    }

    ASSERT_TRUE(book.openDB(path));
    EXPECT_TRUE(book.openOK());
    EXPECT_EQ(book.getEncodeType(), 4);
    // Opening a library with an empty tree adds its root: id 1, parent 0, marked as a folder and
    // titled after the file. Reopening must find that row and not add another.
    EXPECT_EQ(book.myRS()->recordCount(), 1);
    ASSERT_TRUE(book.myRS()->seek(QStringLiteral("="), 1));
    EXPECT_EQ(book.myRS()->value(QStringLiteral("pid")).toInt(), 0);
    EXPECT_TRUE(book.myRS()->value(QStringLiteral("path")).toBool());
    EXPECT_EQ(book.myRS()->value(QStringLiteral("bt")).toString(), QStringLiteral("我的.书库"));
    EXPECT_TRUE(book.noteTabOK() && book.bookmarkTabOK() && book.fileTabOK());
    // The bookmark cursor is left on the index by name, so a seek on it right after opening takes
    // a bookmark name and not an id.
    EXPECT_EQ(book.bookmarkRS()->index(), QStringLiteral("bookmarkName"));
    EXPECT_EQ(book.getTabProperty(QStringLiteral("bookmark"), QStringLiteral("TamselLibID")), 5018);
    EXPECT_EQ(book.getTabProperty(QStringLiteral("file"), QStringLiteral("TamselLibID")), 6018);
    // The result is the name of the automatically numbered column. It is empty for tree, where the
    // caller supplies the id itself, as the AddNew loop further down does.
    EXPECT_EQ(book.GetAutoNumDAO(book.myDB(), QStringLiteral("bookmark")), QStringLiteral("id"));
    EXPECT_EQ(book.GetAutoNumDAO(book.myDB(), QStringLiteral("tree")), QString());

    // Table properties of the open library.
    EXPECT_EQ(book.getTabProperty(QStringLiteral("tree"), QStringLiteral("bookType")), 0);
    // Before this call the property reads as 0 because it does not exist yet, so setting has to
    // create it. A table that does not exist gives false instead.
    EXPECT_TRUE(book.setTabProperty(QStringLiteral("tree"), QStringLiteral("bookType"), 8192));
    EXPECT_FALSE(book.setTabProperty(QStringLiteral("nosuch"), QStringLiteral("bookType"), 1));
    EXPECT_TRUE(book.setEncodeType(3));
    book.closeDB();
    EXPECT_FALSE(book.openOK());
    // A second close must do no harm. After it, a property reads as 0 although 8192 is stored in
    // the file, because there is no open library to ask.
    book.closeDB();
    EXPECT_EQ(book.getTabProperty(QStringLiteral("tree"), QStringLiteral("bookType")), 0);

    // Reopening adds nothing more and keeps what was set.
    ASSERT_TRUE(book.openDB(path, QString(), QString()));
    // Empty table names passed to openDB mean the default ones, so the content table is again
    // "nr".
    EXPECT_EQ(book.myNRTabName(), QStringLiteral("nr"));
    EXPECT_EQ(book.myRS()->recordCount(), 1);
    EXPECT_EQ(book.getTabProperty(QStringLiteral("tree"), QStringLiteral("bookType")), 8192);
    EXPECT_EQ(book.getEncodeType(), 3);
    // Three tables from creation plus two from the first opening; a larger number would mean that
    // opening adds them again.
    EXPECT_EQ(book.myDB()->tableNames().size(), 5);
}

TEST(LibraryFile, OverwriteAsksFirst)
{
    const QString path = fresh(QStringLiteral("overwrite")) + QStringLiteral("a.cfk");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    ctreebook book;
    // The answer has to be queued before the call that asks, since createBookMDB takes it while it
    // is running.
    coffrel::Dialogs::queueAnswer(coffrel::vbNo);
    EXPECT_FALSE(book.createBookMDB(path));
    ASSERT_EQ(coffrel::Dialogs::asked().size(), 1);
    EXPECT_EQ(coffrel::Dialogs::asked().first().text, path + QStringLiteral(" 存在. 要覆盖吗?"));
    // "old content" is 11 bytes long, so this size shows that the answer No left the existing file
    // as it was.
    EXPECT_EQ(QFileInfo(path).size(), 11);
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(book.createBookMDB(path));
    EXPECT_TRUE(book.isVORNFile(path));
}

TEST(LibraryFile, TitleSizeFollowsTheLastOpenedLibrary)
{
    const QString dir = fresh(QStringLiteral("titlesize"));
    // A width of 50 differs from the default 70, so the value found in the new file can only come
    // from the library opened before.
    makeOldLayout(dir + QStringLiteral("old.cfk"), false, 50);
    ctreebook book;
    ASSERT_TRUE(book.openDB(dir + QStringLiteral("old.cfk")));
    EXPECT_EQ(book.titleSize(), 50);
    // The same object creates the new file while old.cfk is still its open library; the title size
    // it took over from there goes into the new tree table.
    ASSERT_TRUE(book.createBookMDB(dir + QStringLiteral("new.cfk")));
    auto db = Database::open(dir + QStringLiteral("new.cfk"));
    EXPECT_EQ(db->tableDef(QStringLiteral("tree"))->field(QStringLiteral("bt"))->size, 50);
}

TEST(LibraryFile, OpeningUpgradesAnOlderLayout)
{
    const QString path = fresh(QStringLiteral("upgrade")) + QStringLiteral("old.cfk");
    makeOldLayout(path, true);
    ctreebook book;
    // A file without markers is not recognised, yet openDB accepts it: opening needs the tables,
    // not the markers.
    EXPECT_FALSE(book.isVORNFile(path));
    ASSERT_TRUE(book.openDB(path));
    EXPECT_TRUE(book.noteTabOK() && book.bookmarkTabOK() && book.fileTabOK());
    auto note = book.myDB()->tableDef(QStringLiteral("note"));
    ASSERT_TRUE(note);
    const auto* py = note->field(QStringLiteral("pycode"));
    ASSERT_TRUE(py);
    EXPECT_EQ(py->size, 10);
    // Looks the old row up by id after pycode was added, to show that the note table was extended
    // in place and not replaced by an empty one.
    ASSERT_TRUE(book.noteRS()->seek(QStringLiteral("="), 5));
    EXPECT_EQ(book.noteRS()->value(QStringLiteral("Note2")).toString(), QStringLiteral("kept"));
    // The bookmark table is made by this opening and so gets its markers at once, unlike the note
    // table that was already there.
    EXPECT_EQ(book.getTabProperty(QStringLiteral("bookmark"), QStringLiteral("VORNtableType")), 4);
    // The old note table gets no markers; an old content table reads as encode type 0.
    EXPECT_EQ(book.getTabProperty(QStringLiteral("note"), QStringLiteral("TamselLibID")), 0);
    EXPECT_EQ(book.getEncodeType(), 0);
    book.closeDB();

    // True means that the file was really converted. The second call on the same file finds the
    // markers in place and returns false.
    EXPECT_TRUE(book.convertToNewVer(path));
    EXPECT_TRUE(book.isVORNFile(path));
    EXPECT_FALSE(book.convertToNewVer(path)) << "already current";
}

TEST(LibraryFile, RecognitionNeedsBothMarkers)
{
    const QString dir = fresh(QStringLiteral("recognise"));
    ctreebook book;
    const QString half = dir + QStringLiteral("half.cfk");
    makeOldLayout(half, false);
    {
        auto db = Database::open(half);
        // Only tree gets its marker; nr stays without one, and half of the pair must not be
        // enough.
        ASSERT_TRUE(db->createProperty(QStringLiteral("tree"), QStringLiteral("TamselLibID"), PropType::Long, 2018));
    }
    EXPECT_FALSE(book.isVORNFile(half));
    const QString swapped = dir + QStringLiteral("swapped.cfk");
    makeOldLayout(swapped, false);
    {
        // Both markers exist here but sit on the wrong tables, so recognition has to compare each
        // value with the table that carries it and not just look for the property.
        auto db = Database::open(swapped);
        db->createProperty(QStringLiteral("tree"), QStringLiteral("TamselLibID"), PropType::Long, 3018);
        db->createProperty(QStringLiteral("nr"), QStringLiteral("TamselLibID"), PropType::Long, 2018);
    }
    EXPECT_FALSE(book.isVORNFile(swapped));
    // A missing path is an ordinary false for both calls, and the object stays closed.
    EXPECT_FALSE(book.isVORNFile(dir + QStringLiteral("missing.cfk")));
    EXPECT_FALSE(book.openDB(dir + QStringLiteral("missing.cfk")));
    EXPECT_FALSE(book.openOK());

    // A database without the content table is not a library and does not open.
    const QString noNr = dir + QStringLiteral("nonr.cfk");
    {
        auto db = Database::create(noNr);
        TableDef t(QStringLiteral("tree"));
        t.createField(QStringLiteral("id"), FieldType::Long);
        t.createField(QStringLiteral("bt"), FieldType::Text, 70);
        t.createIndex(QStringLiteral("primaryKey"), QStringLiteral("+id"), true, true);
        ASSERT_TRUE(db->appendTable(t));
    }
    EXPECT_FALSE(book.openDB(noNr));
    EXPECT_FALSE(book.convertToNewVer(noNr));
}

TEST(LibraryFile, OtherTableNamesAndMovesClampAtTheEnds)
{
    const QString path = fresh(QStringLiteral("names")) + QStringLiteral("n.cfk");
    ctreebook maker;
    // The names are chosen by the caller and are not found again by themselves: opening with the
    // defaults fails, and the same object can then open the file with the right names.
    ASSERT_TRUE(maker.createBookMDB(path, QStringLiteral("tree2"), QStringLiteral("nr2")));
    ctreebook book;
    EXPECT_FALSE(book.openDB(path)) << "no table \"tree\"";
    ASSERT_TRUE(book.openDB(path, QStringLiteral("tree2"), QStringLiteral("nr2")));
    EXPECT_EQ(book.myRS()->name(), QStringLiteral("tree2"));
    int beeps = 0;
    // The hook is global and holds a reference to the local counter, so it is reset at the end of
    // the test; later calls would otherwise write to a variable that is gone.
    coffrel::libraryHooks().beep = [&] { ++beeps; };
    auto* rs = book.myRS();
    for (int id = 2; id <= 3; ++id) {
        ASSERT_TRUE(book.AddNew());
        rs->setValue(QStringLiteral("id"), id);
        rs->setValue(QStringLiteral("pid"), 1);
        ASSERT_TRUE(book.Update());
    }
    ASSERT_TRUE(book.MoveLast());
    // Moving past the last row is not an error: the call returns true, beeps once and stays on row
    // 3. MovePrevious on row 1 does the same at the other end.
    EXPECT_TRUE(book.MoveNext());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 3);
    ASSERT_TRUE(book.MoveFirst());
    EXPECT_TRUE(book.MovePrevious());
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 1);
    // Delete moves on to the next row.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 2));
    ASSERT_TRUE(book.Delete());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 3);
    coffrel::libraryHooks().beep = nullptr;
}

TEST(LibraryFile, ShowMsgCarriesTheOwnerWindow)
{
    // The using declaration makes raiseShowMsg callable from the test without changing the library
    // class.
    struct Probe : ctreebook {
        using ctreebook::raiseShowMsg;
    } book;
    book.setIhwnd(42);
    qint32 seen = 0;
    // A lambda connected without a receiver object runs directly inside the emit, so what it
    // writes to handled is known when raiseShowMsg returns, and becomes its result.
    QObject::connect(&book, &ctreebook::showMsg, [&](qint32 hWnd, QString& msg, bool& handled) {
        seen = hWnd;
        handled = msg == QStringLiteral("hi");
    });
    EXPECT_TRUE(book.raiseShowMsg(QStringLiteral("hi")));
    EXPECT_EQ(seen, 42);
    EXPECT_FALSE(book.raiseShowMsg(QStringLiteral("other")));
}

}  // namespace

// A library object that lives until the program ends (a static one, made before any library was opened) still
// closes its file at exit: the lock registry outlives it.
TEST(LibraryFile, StaticLibraryObjectClosesCleanlyAtExit)
{
    const QString path = coffrel::test::freshDir(QStringLiteral("static-exit")) + QStringLiteral("kept.cfk");
    // Destructors of static objects run only when a process exits, so a child process does that
    // and the test reads the outcome from its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Static objects are destroyed in the reverse order of their construction. This one is
        // complete before the first library call, so anything static which that call sets up would
        // normally be gone before kept closes its file.
        static ctreebook kept;
        // std::exit runs the static destructors. Status 3 tells a failed create or open apart from
        // a crash during exit, which shows up as a signal below.
        std::exit(kept.createBookMDB(path) && kept.openDB(path) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
