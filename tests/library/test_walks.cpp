// Tree walks of the library object: collectors, parent walks, passwords, search, notes, bookmarks,
// navigation, export, copies, replacement and text merging. Rows are written straight through the cursors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "FakeControls.h"
#include "common/Dialogs.h"
#include "common/ImageListControl.h"
#include "common/TextCodec.h"
#include "common/clsFilePathText.h"
#include "library/CompressTypes.h"
#include "library/LibraryHooks.h"
#include "library/Modcrc32.h"
#include "library/PinyinCode.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;

QByteArray gb(const char* utf8)
{
    return coffrel::toGB(QString::fromUtf8(utf8));
}

QStringList texts(const ctreebook::ListView& v)
{
    QStringList s;
    for (const auto& r : v.items)
        s << r.text;
    return s;
}

QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDir d(dir);
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        out << fi.fileName();
        if (fi.isDir())
            for (const QString& s : filesUnder(fi.absoluteFilePath()))
                out << fi.fileName() + QLatin1Char('/') + s;
    }
    return out;
}

}  // namespace

TEST(LibraryWalks, CollectorsCountsAndSizes)
{
    Lib L(QStringLiteral("walk_collect"));
    // Root 1: entry 2; folder 5 "A" (entry 6); folder 3 "B" (entry 4, folder 7 with entries 8, 9).
    L.add(2, 1, "r", false, "x", "txt");
    L.add(5, 1, "A", true);
    L.add(6, 5, "a1", false, "12345", "jpg");
    L.add(3, 1, "B", true);
    L.add(4, 3, "b1", false, "12", "txt");
    L.add(7, 3, "C", true);
    L.add(8, 7, "c1", false, "1", "txt");
    L.add(9, 7, "c2", false, "123", "jpg");
    ctreebook::IdArray all;
    EXPECT_EQ(L.book.getAllNRSubID(1, all), 5);
    EXPECT_EQ(all.mid(1), (QList<qint32>{2, 4, 8, 9, 6}));
    ctreebook::IdArray txt;
    EXPECT_EQ(L.book.getAllNRSubID(1, txt, QStringLiteral("txt")), 3);
    EXPECT_EQ(L.book.sizePid(3, true), 6);
    EXPECT_EQ(L.book.sizePid(3, false), 2);
    EXPECT_EQ(L.book.sizePid(6, false), 5);
    EXPECT_EQ(L.book.sizePid(0, true), 0);
    EXPECT_EQ(L.book.treeRecCount(), 9);
    ctreebook::IdArray d, f;
    qint32 dn = -1, fn = -1;
    EXPECT_EQ(L.book.getAllSubID(3, d, f, dn, fn), 1);
    EXPECT_EQ(fn, 1);
    EXPECT_EQ(d[1], 7);
    EXPECT_EQ(f[1], 4);
    ctreebook::IdArray none;
    EXPECT_EQ(L.book.getSubID(9, none), 0);
    EXPECT_EQ(none.size(), 201);
    EXPECT_EQ(L.book.getIDByPath(QStringLiteral("B\\C\\c2")), 9);
    EXPECT_TRUE(L.book.isMyChild(1, 9));
    EXPECT_TRUE(L.book.isMyChild(3, 8));
    EXPECT_FALSE(L.book.isMyChild(5, 8));
    EXPECT_TRUE(L.book.isMyBrother(4, 7));
    EXPECT_FALSE(L.book.isMyBrother(4, 3));
    EXPECT_TRUE(L.book.btExist(3, QStringLiteral("C"), QStringLiteral("jpg")));
    EXPECT_FALSE(L.book.btExist(3, QStringLiteral("b1"), QStringLiteral("jpg")));
    EXPECT_TRUE(L.book.pathExist(3, QStringLiteral("C")));
}

TEST(LibraryWalks, CapacityArrayGrowsInStepsOf200)
{
    Lib L(QStringLiteral("walk_capacity"));
    L.add(2, 1, "F", true);
    for (int i = 0; i < 200; ++i)
        L.add(10 + i, 2, QString::number(i), false, "a");
    ctreebook::IdArray a;
    EXPECT_EQ(L.book.getNRSubID(2, a), 200);
    EXPECT_EQ(a.size() - 1, 400);
    EXPECT_EQ(a[200], 209);
    EXPECT_EQ(a[201], 0);
}

TEST(LibraryWalks, PathsOutlinesAndReadFlags)
{
    Lib L(QStringLiteral("walk_paths"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "e", false, "x");
    L.add(4, 2, "B", true);
    L.add(5, 4, "f", false, "y");
    L.add(6, 1, "top", false, "z");
    const QString root = L.book.getBTByID(1);
    EXPECT_EQ(L.book.getPPathName(6, false), root);
    EXPECT_EQ(L.book.getPPathName(5, false), QStringLiteral("A/B"));
    EXPECT_EQ(L.book.getPPathName(5, true), QStringLiteral("A/B/f"));
    EXPECT_EQ(L.book.getPPathName(1, false), QString());
    const QString e8(8, QLatin1Char(' ')), e16(16, QLatin1Char(' '));
    EXPECT_EQ(L.book.listLX(2, 0), "A\r\n" + e8 + "e\r\n" + e8 + "B\r\n" + e8 + "B\r\n" + e16 + "f\r\n");
    EXPECT_TRUE(L.book.changeReaded(2, true));
    EXPECT_TRUE(L.book.changeReaded(999, true));
    for (qint32 id : {2, 3, 4, 5}) {
        L.book.myRS()->setIndex(QStringLiteral("primaryKey"));
        L.book.myRS()->seek(QStringLiteral("="), id);
        EXPECT_TRUE(L.book.myRS()->value(QStringLiteral("readed")).toBool()) << id;
    }
    L.book.myRS()->seek(QStringLiteral("="), 6);
    EXPECT_FALSE(L.book.myRS()->value(QStringLiteral("readed")).toBool());
}

TEST(LibraryWalks, CyclicParentChainEndsWithAnError)
{
    Lib L(QStringLiteral("walk_cycle"));
    L.add(10, 11, "x", true);
    L.add(11, 10, "y", true);
    L.add(12, 11, "e", false, "abc");
    L.add(13, 13, "self", true);
    EXPECT_FALSE(L.book.isMyChild(1, 12));
    EXPECT_FALSE(L.book.isMyChild(1, 13));
    EXPECT_EQ(L.book.getPPathName(12, true), QString());
    // Walks down a loop end. A chain that loops hangs below no folder of its own: only the library password
    // (the root's) holds it, and this library has none.
    EXPECT_FALSE(L.book.isFolderLocked(12));
    ctreebook::IdArray ids;
    EXPECT_EQ(L.book.getAllNRSubID(10, ids), 1);
    EXPECT_EQ(L.book.listLX(10, 0), QString());
    EXPECT_TRUE(L.book.changeReaded(10, true));
    EXPECT_EQ(L.book.sizePid(10, true), 3);
    ctreebook::ListView v;
    QString key = QStringLiteral("e");
    qint32 pid = 10;
    EXPECT_EQ(L.book.searchPYCodeToLVW2(key, v, pid), 1);
    const QString out = coffrel::test::freshDir(QStringLiteral("walk_cycle_out"));
    EXPECT_EQ(L.book.saveToFileLX(10, out), 1);
    // With a library password the loop is held by it: nothing escapes until it is typed.
    qint32 root = 1;
    ASSERT_TRUE(L.book.putPasswd(QStringLiteral("lib"), root));
    ASSERT_TRUE(L.book.openDB(L.path));
    for (qint32 id : {10, 12, 13})
        EXPECT_TRUE(L.book.isFolderLocked(id)) << id;
    const QString out2 = coffrel::test::freshDir(QStringLiteral("walk_cycle_out2"));
    EXPECT_EQ(L.book.saveToFileLX(10, out2), 0);
    EXPECT_TRUE(QDir(out2).isEmpty());
    EXPECT_EQ(L.book.getAllNRSubID(10, ids), 1) << "nothing added";
}

TEST(LibraryPasswords, HashedCheckedInsideAndNeverHandedOut)
{
    Lib L(QStringLiteral("pw_basic"));
    L.add(2, 1, "secret", true);
    L.add(3, 2, "inside", false, "hidden words");
    L.add(4, 1, "e", false, "open");
    qint32 id = 2;
    EXPECT_FALSE(L.book.putPasswd(QString(), id));
    qint32 entry = 4;
    EXPECT_FALSE(L.book.putPasswd(QStringLiteral("x"), entry));
    EXPECT_TRUE(L.book.putPasswd(QStringLiteral("ok"), id));  // "ok" is a password like any other
    const QByteArray stored = L.stored(2);
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_FALSE(stored.contains("ok$"));
    EXPECT_TRUE(L.book.hasPasswd(id));
    qint32 root = 0;
    EXPECT_FALSE(L.book.hasPasswd(root));
    EXPECT_EQ(root, 1);

    // Reopened: locked until the right password is typed.
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_TRUE(L.book.isFolderLocked(3));
    ctreebook::ListView v;
    EXPECT_EQ(L.book.searchKeyToLVWNR(QStringLiteral("hidden"), v, 1, QString()), 0);
    EXPECT_EQ(L.book.searchKeyToLVWByType(QStringLiteral("inside"), v, 1), 0);
    ctreebook::IdArray ids;
    EXPECT_EQ(L.book.getAllNRSubID(1, ids), 1);
    EXPECT_FALSE(L.book.clearPasswd(id));
    EXPECT_FALSE(L.book.checkPasswd(id, QStringLiteral("OK")));
    EXPECT_FALSE(L.book.checkPasswd(id, QString()));
    EXPECT_TRUE(L.book.checkPasswd(id, QStringLiteral("ok")));
    EXPECT_FALSE(L.book.isFolderLocked(3));
    EXPECT_EQ(L.book.searchKeyToLVWNR(QStringLiteral("hidden"), v, 1, QString()), 1);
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
    ASSERT_TRUE(n->addNew());
    n->setValue(QStringLiteral("id"), 2);
    n->setValue(QStringLiteral("nr"), t.Encode(QStringLiteral("abc")).toLatin1());
    ASSERT_TRUE(n->update());
    ASSERT_TRUE(L.book.openDB(L.path));
    qint32 id = 2;
    EXPECT_FALSE(L.book.checkPasswd(id, QStringLiteral("abd")));
    EXPECT_TRUE(L.book.checkPasswd(id, QStringLiteral("abc")));
    EXPECT_TRUE(L.stored(2).startsWith("$argon2id$"));
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_TRUE(L.book.checkPasswd(id, QStringLiteral("abc")));
}

TEST(LibrarySearch, TitlesContentsFormatsDatesAndPinyin)
{
    Lib L(QStringLiteral("search"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "xABy", false, "a" + gb("中文") + "b");
    L.add(4, 2, "ab", false, "nothing", "TXT");
    L.add(5, 1, "ab", true);
    L.add(6, 5, "it's", false, "q", "jpg");
    L.add(7, 5, "中文", false, "", "doc");
    ctreebook::ListView v;
    EXPECT_EQ(L.book.search(QStringLiteral("ab"), v, 1, 0), 2);
    EXPECT_EQ(v.tag, QStringLiteral("search"));
    EXPECT_EQ(v.columns.size(), 4);
    EXPECT_EQ(v.items[0].key, QStringLiteral("3id"));
    EXPECT_EQ(v.items[0].sub1, QStringLiteral("A"));
    EXPECT_EQ(L.book.search(QStringLiteral("ab"), v, 3, 0), 3);
    EXPECT_EQ(L.book.search(QStringLiteral("it's"), v, 1, 0), 1);
    ctreebook::ListView untouched;
    untouched.tag = QStringLiteral("keep");
    EXPECT_EQ(L.book.search(QStringLiteral("ab"), untouched, 11, 0), 0);
    EXPECT_EQ(L.book.search(QStringLiteral("ab"), untouched, 4, 0), 0);
    EXPECT_EQ(untouched.tag, QStringLiteral("keep"));
    // A Chinese key at an odd byte offset.
    EXPECT_EQ(L.book.search(QStringLiteral("中"), v, 4, 1), 1);
    EXPECT_EQ(L.book.search(QStringLiteral("*.TXT"), v, 7, 0), 2);
    EXPECT_EQ(L.book.search(QStringLiteral("2"), v, 9, 0), 2);  // sizes 1 and 0
    EXPECT_EQ(L.book.search(QStringLiteral("x"), v, 8, 0), 0);
    EXPECT_EQ(L.book.search(QStringLiteral("2000-1-1"), v, 10, 0), 4);
    QString key = QStringLiteral("ZW");
    qint32 pid = 0;
    EXPECT_EQ(L.book.searchPYCodeToLVW2(key, v, pid), 1);
    EXPECT_EQ(pid, 1);
    EXPECT_EQ(v.items[0].sub1, QStringLiteral("ab"));
    EXPECT_TRUE(L.book.insertPYCode(6, QStringLiteral("QWE")));
    EXPECT_EQ(L.book.searchPYCodeToLVW(QStringLiteral("we"), v), 1);
}

TEST(LibraryPinyin, InitialsForCommonAndRareCharacters)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"中文AB12", "zwab12"},
        {"啊", "a"},
        {"芭", "b"},
        {"座", "z"},  // level-1 first, bound, last
        {"噢讴瓯耦怄", "ooooo"},
        {"氽", "c"},
        {"亍", "c"},  // rarer characters
        {"，", "，"},
        {"", ""},
        {"😀x", "😀x"},
        {"Ā中é€ÿ文", "āzé€ÿw"},  // characters of four bytes in code page 936 beside ones of two
    };
    for (const auto& c : cases)
        EXPECT_EQ(getPYCode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    const QString lvl2Sample = QString::fromUtf8(
        "丌兀丐廿卅丕亘丞鬲孬噩丨禺丿匕乇夭爻卮氐囟胤馗毓睾鼗丶亟鼐乜乩亓芈孛啬嘏仄厍厝厣厥厮靥赝匚叵匦匮匾赜卦卣刂刈刎"
        "刭刳刿剀剌剞剡剜蒯剽劂劁劐劓冂罔亻仃仉仂仨仡仫仞伛仳伢佤仵伥伧伉伫佞佧攸佚佝");
    for (QChar c : lvl2Sample)
        EXPECT_TRUE(getPYCode(QString(c)).at(0).isLower()) << QString(c).toStdString();
}

TEST(LibraryNotes, StoreAndReadNoteFields)
{
    Lib L(QStringLiteral("notes"));
    L.add(2, 1, "e", false, "x");
    EXPECT_FALSE(L.book.insertBookLink(2, 9, 4));
    EXPECT_EQ(L.book.getBookLink(2, 1), 0);
    EXPECT_TRUE(L.book.insertBookLink(2, 9, 2));
    EXPECT_EQ(L.book.getBookLink(2, 2), 9);
    EXPECT_TRUE(L.book.insertPYCode(2, QStringLiteral("ABCDEFGHIJKL")));
    EXPECT_TRUE(L.book.insertNode1(2, "first", QStringLiteral("txt")));
    EXPECT_TRUE(L.book.insertNode1(2, "2nd", QStringLiteral("png")));
    EXPECT_FALSE(L.book.insertNode1(2, "x", QStringLiteral("toolong")));
    EXPECT_TRUE(L.book.insertNode2(2, QStringLiteral("note text")));
    QByteArray b;
    QString gs;
    EXPECT_EQ(L.book.getNode1(2, b, gs), 3);
    EXPECT_EQ(b, QByteArray("2nd"));
    EXPECT_EQ(gs, QStringLiteral("png"));
    EXPECT_EQ(L.book.getNode2(2), QStringLiteral("note text"));
    ctreebook::ListView v;
    EXPECT_EQ(L.book.searchPYCodeToLVW(QStringLiteral("hij"), v), 1);
    EXPECT_EQ(L.book.searchPYCodeToLVW(QStringLiteral("k"), v), 0);  // cut to 10
    EXPECT_EQ(L.book.getNode2(3), QString());
}

TEST(LibraryBookmarks, AddRenameDeleteAndList)
{
    Lib L(QStringLiteral("bookmarks"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "e", false, "x");
    EXPECT_TRUE(L.book.addBookmark(3, 10, QStringLiteral("one"), false));
    EXPECT_FALSE(L.book.addBookmark(2, 99, QStringLiteral("ONE"), false));
    EXPECT_EQ(L.book.IDByBookmark(QStringLiteral("one")), 3);
    EXPECT_TRUE(L.book.addBookmark(2, 99, QStringLiteral("one"), true));
    EXPECT_EQ(L.book.posByBookmark(QStringLiteral("one")), 99);
    const QString longName = QString(25, QLatin1Char('n'));
    EXPECT_TRUE(L.book.addBookmark(3, 1, longName, false));
    EXPECT_EQ(L.book.IDByBookmark(longName.left(20)), 3);
    EXPECT_FALSE(L.book.addBookmark(3, 2, longName.left(20) + QStringLiteral("zz"), false));
    EXPECT_FALSE(L.book.renameBookmark(QStringLiteral("one"), longName.left(20)));
    EXPECT_TRUE(L.book.renameBookmark(QStringLiteral("one"), QStringLiteral("two")));
    EXPECT_EQ(L.book.IDByBookmark(QStringLiteral("one")), 0);
    ctreebook::ListView v;
    EXPECT_EQ(L.book.bookmarkToLVW(v), 2);
    EXPECT_EQ(v.tag, QStringLiteral("bookmark"));
    EXPECT_EQ(v.items[0].text, longName.left(20));
    EXPECT_EQ(v.items[0].sub1, QStringLiteral("A/e"));
    EXPECT_EQ(v.items[1].smallIcon, QStringLiteral("path"));
    EXPECT_TRUE(L.book.delBookmark(QStringLiteral("two")));
    EXPECT_FALSE(L.book.delBookmark(QStringLiteral("two")));
}

TEST(LibraryNavigation, CountsAndSteps)
{
    Lib L(QStringLiteral("nav"));
    EXPECT_EQ(L.book.randomIdx(QString()), 0);
    EXPECT_EQ(L.book.nrFirstId(), 0);
    L.add(3, 1, "a", false, "1", "jpg");
    L.add(5, 1, "b", false, "2", "txt");
    L.add(8, 1, "c", false, "3", "jpg");
    ASSERT_TRUE(L.book.openDB(L.path));
    for (const char* k : {"jpg", "JPG", ".jpg", "*.jpg"})
        EXPECT_EQ(L.book.countNR(QString::fromLatin1(k)), 2) << k;
    EXPECT_EQ(L.book.countNR(QStringLiteral("*.")), 3);
    EXPECT_EQ(L.book.bidByIndex(0), 3);
    EXPECT_EQ(L.book.bidByIndex(2), 8);
    EXPECT_EQ(L.book.bidByIndex(3), 0);
    EXPECT_EQ(L.book.nrNextId(3, 0), 5);
    EXPECT_EQ(L.book.nrNextId(3, 1), 5);
    EXPECT_EQ(L.book.nrNextId(8, 0), 0);
    EXPECT_EQ(L.book.nrNextId(4, 0), 0);
    EXPECT_EQ(L.book.nrPrevId(3, 0), 0);
    EXPECT_EQ(L.book.nrPrevId(8, 2), 3);
    EXPECT_EQ(L.book.nrFirstId(), 3);
    EXPECT_EQ(L.book.nrLastId(), 8);
    EXPECT_EQ(L.book.randomIdx(QStringLiteral("png")), 0);
    for (int i = 0; i < 20; ++i) {
        const qint32 r = L.book.randomIdx(QStringLiteral("jpg"));
        EXPECT_TRUE(r == 3 || r == 8);
    }
}

TEST(LibraryExport, HostileTitlesStayInsideTheTarget)
{
    Lib L(QStringLiteral("export_hostile"));
    L.add(2, 1, "../up", true);
    const char* titles[] = {"../../evil", "a/b", "..", "x\ty\r\n", " pad ", "same", "same", "/etc/passwd", ""};
    qint32 id = 10;
    for (const char* t : titles)
        L.add(id++, 2, QString::fromLatin1(t), false, QByteArray(t) + "!", "txt");
    L.add(id++, 2, "gone", false, "", "txt");
    const QString base = coffrel::test::freshDir(QStringLiteral("export_hostile_out"));
    const QString out = base + QStringLiteral("target");
    QDir().mkpath(out);
    QFile pre(out + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(pre.open(QIODevice::WriteOnly));
    pre.write("mine");
    pre.close();
    QString p = out;
    EXPECT_EQ(L.book.saveToFileUnder(2, p, false), 10);
    // A second export beside the first overwrites nothing.
    EXPECT_EQ(L.book.saveToFileUnder(2, p, false), 10);
    L.add(id++, 2, "keep", false, "theirs", "txt");
    EXPECT_EQ(L.book.saveToFileLX(2, out), 11);
    const QStringList outside = filesUnder(base);
    for (const QString& f : outside)
        EXPECT_TRUE(f.startsWith(QStringLiteral("target"))) << f.toStdString();
    QStringList inTarget = filesUnder(out);
    EXPECT_EQ(inTarget.filter(QRegularExpression(QStringLiteral("^[^/]*$"))).size(), 1 + 18 + 1);
    QFile k(out + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), QByteArray("mine"));
    EXPECT_TRUE(inTarget.contains(QStringLiteral("xy.txt")));
    EXPECT_TRUE(inTarget.contains(QStringLiteral("same (2).txt")));
    for (const QString& f : inTarget) {
        QFileInfo fi(out + QLatin1Char('/') + f);
        if (fi.isFile())
            EXPECT_FALSE(fi.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    }
}

TEST(LibraryExport, NumberedNamesAndFolders)
{
    Lib L(QStringLiteral("export_numbered"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "abc", false, "1", "txt");
    L.add(4, 2, "007_x", false, "2", "jpg");
    L.add(5, 2, "y_2", false, "3", "doc");
    L.add(6, 2, "d", false, "4", "txt");
    L.add(7, 2, "B", true);
    L.add(8, 7, "f", false, "5", "txt");
    const QString out = coffrel::test::freshDir(QStringLiteral("export_numbered_out"));
    QString p = out + QStringLiteral("seq/");
    EXPECT_EQ(L.book.saveToFileUnder(2, p, true), 4);
    EXPECT_EQ(filesUnder(p), (QStringList{"001_abc.txt", "004_d.txt", "007_x.jpg", "y_2.doc"}));
    EXPECT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("tree/")), 5);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("tree/A/B/f.txt")));
    EXPECT_TRUE(L.book.saveToFile(8, out + QStringLiteral("one"), QString()));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("one/f.txt")));
}

TEST(LibraryExport, ContentReadsBackExactlyForEveryEncodeType)
{
    QByteArray big;
    for (int i = 0; i < 300000; ++i)
        big += char('a' + (i * 7 + i / 13) % 26);
    QByteArray noise(70000, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    const QByteArray link = gb("http://example.org/页") + QByteArray(1, '\0') + "ignored";
    for (qint32 type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        Lib L(QStringLiteral("export_types%1").arg(type), type);
        L.add(2, 1, "F", true);
        L.add(3, 2, "big", false, big, "txt");      // compressed
        L.add(4, 2, "noise", false, noise, "bin");  // too random to shrink much
        L.add(5, 2, "tiny", false, "x", "txt");
        L.add(6, 2, "site", false, link, "url");
        L.add(7, 2, "rowless", true);  // a sub-folder
        L.add(8, 7, "inner", false, big.left(1000), "txt");
        // A tree row without its content row.
        auto* t = L.book.myRS();
        ASSERT_TRUE(t->addNew());
        t->setValue(QStringLiteral("id"), 9);
        t->setValue(QStringLiteral("pid"), 2);
        t->setValue(QStringLiteral("bt"), QStringLiteral("lost"));
        t->setValue(QStringLiteral("path"), false);
        ASSERT_TRUE(t->update());
        QStringList msgs;
        QObject::connect(&L.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { msgs << m; });
        const QString out = coffrel::test::freshDir(QStringLiteral("export_types_out%1").arg(type));
        EXPECT_EQ(L.book.saveToFileLX(2, out), 6);
        auto file = [&](const QString& name) {
            QFile f(out + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        };
        EXPECT_EQ(file(QStringLiteral("F/big.txt")), big);
        EXPECT_EQ(file(QStringLiteral("F/noise.bin")), noise);
        EXPECT_EQ(file(QStringLiteral("F/tiny.txt")), QByteArray("x"));
        EXPECT_EQ(file(QStringLiteral("F/site.url")),
                  QByteArray("[InternetShortcut]\r\nURL=") + QStringLiteral("http://example.org/页").toUtf8() + "\r\n");
        EXPECT_EQ(file(QStringLiteral("F/rowless/inner.txt")), big.left(1000));
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("F/lost")));
        EXPECT_TRUE(msgs.contains(QStringLiteral("导出 <lost> 失败。 ")));
        QString p = out + QStringLiteral("under");
        EXPECT_EQ(L.book.saveToFileUnder(2, p, false), 5);
        EXPECT_EQ(file(QStringLiteral("under/noise.bin")), noise);
    }
}

TEST(LibraryExport, LargeExportsReadBackAndTheLibraryStaysWritable)
{
    // Over 32 MB of plain content makes the export read through a memory map of the library file.
    Lib L(QStringLiteral("export_large"));
    QByteArray big(34 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i / 4096 + i) % 23);
    L.add(2, 1, "F", true);
    L.add(3, 2, "big", false, big, "txt");
    L.add(4, 2, "small", false, "first", "txt");
    const QString out = coffrel::test::freshDir(QStringLiteral("export_large_out"));
    auto file = [&](const QString& name) {
        QFile f(out + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    ASSERT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("one")), 2);
    EXPECT_TRUE(file(QStringLiteral("one/F/big.txt")) == big);
    // Rows written after the export are what the next export reads.
    EXPECT_TRUE(L.book.putNR(4, "second"));
    L.add(5, 2, "new", false, big.left(5000), "txt");
    ASSERT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("two")), 3);
    EXPECT_EQ(file(QStringLiteral("two/F/small.txt")), QByteArray("second"));
    EXPECT_EQ(file(QStringLiteral("two/F/new.txt")), big.left(5000));
    EXPECT_TRUE(file(QStringLiteral("two/F/big.txt")) == big);
    EXPECT_EQ(Lib::readFrom(L.book, 4), QByteArray("second"));
}

TEST(LibraryExport, LockedFoldersAreLeftOutUntilUnlocked)
{
    Lib L(QStringLiteral("export_locked"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "open", false, "a", "txt");
    L.add(4, 2, "S", true);
    L.add(5, 4, "secret", false, "b", "txt");
    qint32 s = 4;
    ASSERT_TRUE(L.book.putPasswd(QStringLiteral("pw"), s));
    ASSERT_TRUE(L.book.openDB(L.path));
    const QString out = coffrel::test::freshDir(QStringLiteral("export_locked_out"));
    EXPECT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("one")), 1);
    EXPECT_EQ(filesUnder(out + QStringLiteral("one")), (QStringList{"F", "F/open.txt"}));
    QString p = out + QStringLiteral("under");
    EXPECT_EQ(L.book.saveToFileUnder(4, p, false), 0);
    EXPECT_FALSE(L.book.saveToFile(5, out, QString()));
    ASSERT_TRUE(L.book.checkPasswd(s, QStringLiteral("pw")));
    EXPECT_EQ(L.book.saveToFileLX(2, out + QStringLiteral("two")), 2);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("two/F/S/secret.txt")));
}

TEST(LibraryExport, NeverWritesThroughLinksAndFailedWritesLeaveNothing)
{
    Lib L(QStringLiteral("export_fail"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "small", false, QByteArray(100, 's'), "txt");
    QByteArray big(50000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 2654435761u) >> 11);
    L.add(4, 2, "big", false, big, "bin");
    const QString base = coffrel::test::freshDir(QStringLiteral("export_fail_out"));
    const QString out = base + QStringLiteral("target");
    QDir().mkpath(out);
    // A link under the entry's own name that points outside the target.
    QFile victim(base + QStringLiteral("victim"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("untouched");
    victim.close();
    ASSERT_TRUE(QFile::link(base + QStringLiteral("victim"), out + QStringLiteral("/small.txt")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("nowhere"), out + QStringLiteral("/small (2).txt")));
    // Files may grow to 10000 bytes only: the big entry's write fails part way.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    QString p = out;
    const qint32 n = L.book.saveToFileUnder(2, p, false);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(n, 2);
    QFile v(base + QStringLiteral("victim"));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("nowhere")));
    QFileInfo written(out + QStringLiteral("/small (3).txt"));
    ASSERT_TRUE(written.isFile());
    EXPECT_EQ(written.size(), 100);
    EXPECT_EQ(written.permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"small (2).txt", "small (3).txt", "small.txt"}));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/small (2).txt")).isSymLink());
}

TEST(LibraryOpen, DefaultProgramOnlyAndNoProgramsRun)
{
    Lib L(QStringLiteral("shell"));
    L.add(2, 1, "a", false, "hello", "txt");
    L.add(3, 1, "s", false, "echo hi", "sh");
    L.add(4, 1, "t", false, "#!/bin/sh\nrm -rf ~", "txt");
    L.add(5, 1, "../x", false, "data", "txt");
    QStringList opened;
    coffrel::libraryHooks().openFile = [&](const QString& f) {
        opened << f;
        return true;
    };
    EXPECT_TRUE(L.book.showShell(2, true));
    EXPECT_FALSE(L.book.showShell(3, true));
    EXPECT_FALSE(L.book.showShell(4, false));
    EXPECT_TRUE(L.book.showShell(5, true));
    EXPECT_TRUE(L.book.showShell(2, true));
    coffrel::libraryHooks().openFile = nullptr;
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/a.txt")));
    EXPECT_NE(opened[0], opened[2]);
    EXPECT_EQ(QFileInfo(opened[1]).absolutePath(), QFileInfo(opened[0]).absolutePath());
    for (const QString& f : opened)
        EXPECT_FALSE(QFileInfo(f).permissions() & QFileDevice::ExeOwner);
}

TEST(LibraryReplace, OnlyTextAndOnlyWhenChanged)
{
    Lib L(QStringLiteral("replace"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "t", false, "a cat", "txt");
    L.add(4, 2, "h", false, "a cat", "htm");
    L.add(5, 2, "p", false, "a cat", "jpg");
    L.add(6, 2, "n", false, "dog", "txt");
    L.book.setSrcRep(QStringLiteral("a\\#/b"));
    EXPECT_TRUE(L.book.s_replaceStrNR(3, QString()));
    EXPECT_EQ(L.read(3), QByteArray("b cbt"));
    EXPECT_FALSE(L.book.s_replaceStrNR(5, QString()));
    EXPECT_EQ(L.read(5), QByteArray("a cat"));
    const QByteArray before = L.stored(6);
    EXPECT_FALSE(L.book.s_replaceStrNR(6, QString()));
    EXPECT_EQ(L.stored(6), before);
    EXPECT_TRUE(L.book.replaceStrLX(4, QStringLiteral("cat\\#/cow")));
    EXPECT_EQ(L.read(4), QByteArray("a cow"));
    L.book.replaceStrLXsub(2, QStringLiteral("cbt\\#/bird"));
    EXPECT_EQ(L.read(3), QByteArray("b bird"));
    coffrel::ComboList combo;
    EXPECT_EQ(L.book.lxToCombo2(combo), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("全部内容"));
    EXPECT_EQ(combo.itemData(0), 2);
}

TEST(LibraryText, MergeExtractAndTrim)
{
    Lib L(QStringLiteral("text"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "one", false, gb("第一"), "txt");
    L.add(4, 2, "pic", false, "\x89PNG", "jpg");
    L.add(5, 2, "web", false, "<html><body><p>Hi <b>there</b></p><script>x()</script></body></html>", "htm");
    L.add(6, 2, "lead", false, "\r\n\r\n " + gb("　") + "\tbody", "txt");
    L.add(7, 2, "Sub", true);
    EXPECT_EQ(L.book.getTextNR(4), QString());
    EXPECT_EQ(L.book.getTextNR(3), QString::fromUtf8("第一"));
    EXPECT_TRUE(L.book.getHtmNR(5).contains(QStringLiteral("Hi there")));
    const qint32 m = L.book.combineNR({3, 4, 5}, 3, 2, QStringLiteral("merged"), true, false);
    ASSERT_GT(m, 7);
    const QString merged = coffrel::fromGB(L.read(m));
    EXPECT_TRUE(merged.startsWith(QString::fromUtf8("~~~《  1  》one\r\n\r\n第一\r\n\r\n~~~《  2  》pic")));
    EXPECT_TRUE(merged.endsWith(QStringLiteral("\r\n\r\n")));
    // A sub-folder of that title is never overwritten.
    EXPECT_EQ(L.book.combineNR({3}, 1, 2, QStringLiteral("Sub"), false, true), 0);
    EXPECT_TRUE(L.book.pathExist(2, QStringLiteral("Sub")));
    // Replacing a source keeps the merged entry, the other sources go.
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_EQ(L.book.combineNR({m, 3}, 2, 2, QStringLiteral("merged"), false, true), m);
    EXPECT_NE(L.read(m), QByteArray("<missing>"));
    EXPECT_EQ(L.read(3), QByteArray("<missing>"));
    EXPECT_EQ(L.book.combineNR({4}, 1, 2, QStringLiteral("merged"), false, false), 0);  // answered No
    EXPECT_TRUE(L.book.deletePreNullLine(6));
    EXPECT_EQ(L.read(6), QByteArray("\tbody"));
    EXPECT_TRUE(L.book.deletePreNullLine(6));  // nothing left to trim: the text stays as it is
    EXPECT_EQ(L.read(6), QByteArray("\tbody"));
    L.add(50, 2, "blank", false, "\r\n  ", "txt");
    EXPECT_FALSE(L.book.deletePreNullLine(50));
    EXPECT_EQ(L.read(50), QByteArray("\r\n  "));
    EXPECT_TRUE(L.book.HtmToTxt(5));
    EXPECT_TRUE(L.book.getTextNR(5).contains(QStringLiteral("Hi there")));
}

TEST(LibraryText, MergedEntryFollowsTheCompressionFlagOfTexts)
{
    Lib L(QStringLiteral("text_merge_zed"));
    L.add(2, 1, "F", true);
    const QString text = QString::fromUtf8("第一段").repeated(200);
    L.add(3, 2, "one", false, gb(text.toUtf8().constData()), "txt");
    const qint16 keep = findTypeCompress(QStringLiteral("txt"));
    for (const qint16 flag : {qint16(0), qint16(1)}) {
        SCOPED_TRACE(flag);
        setTypeCompress(QStringLiteral("txt"), flag);
        coffrel::Dialogs::queueAnswer(coffrel::vbYes);  // the second round overwrites the first's entry
        const qint32 m = L.book.combineNR({3}, 1, 2, QStringLiteral("merged"), false, false);
        ASSERT_GT(m, 3);
        EXPECT_EQ(L.book.zedByID(m), flag != 0);
        EXPECT_EQ(coffrel::fromGB(L.read(m)), text + QStringLiteral("\r\n\r\n"));
    }
    setTypeCompress(QStringLiteral("txt"), keep);
}

TEST(LibraryText, KeptOutsideTextsAreReadFromTheirFile)
{
    Lib L(QStringLiteral("text_media"));
    L.add(2, 1, "F", true);
    const QString file = coffrel::test::freshDir(QStringLiteral("text_media_files")) + QStringLiteral("long.txt");
    QByteArray text;
    for (int i = 0; i < 600; ++i)
        text += gb("第") + QByteArray::number(i) + gb("行\r\n");  // longer than the head kept in the library
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const qint32 media = L.book.insertAMediaFile(2, file);
    ASSERT_GT(media, 0);
    EXPECT_EQ(L.book.getTextNR(media), coffrel::fromGB(text));
}

TEST(LibraryExport, LinksBecomeShortcutsAndExistingFoldersAreWrittenInto)
{
    Lib L(QStringLiteral("export_links"));
    L.add(2, 1, "F", true);
    const QString out = coffrel::test::freshDir(QStringLiteral("export_links_out"));
    const QString target = coffrel::test::freshDir(QStringLiteral("export_links_target")) + QStringLiteral("t.txt");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    L.add(3, 2, "home", false, coffrel::toGB(target), "lnk");
    L.add(4, 2, "note", false, "text", "txt");
    ASSERT_EQ(L.book.saveToFileLX(2, out), 2);
    const QFileInfo link(out + QStringLiteral("F/home.lnk"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), target);
    // A second export goes into the same folder and overwrites nothing there.
    ASSERT_EQ(L.book.saveToFileLX(2, out), 2);
    EXPECT_EQ(filesUnder(out), (QStringList{"F", "F/home (2).lnk", "F/home.lnk", "F/note (2).txt", "F/note.txt"}));
    // A file in the folder's place is left alone: the folder gets a name of its own beside it.
    const QString other = coffrel::test::freshDir(QStringLiteral("export_links_other"));
    QFile blocker(other + QStringLiteral("F"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("mine");
    blocker.close();
    ASSERT_EQ(L.book.saveToFileLX(2, other), 2);
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("F (2)/note.txt")).isFile());
    EXPECT_EQ(QFileInfo(other + QStringLiteral("F")).size(), 4);
    // An entry saved under a chosen shortcut name is a shortcut as well.
    EXPECT_TRUE(L.book.saveToFileByID(3, other + QStringLiteral("picked.lnk")));
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("picked.lnk")).isSymLink());
}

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
    EXPECT_EQ(des.book.getBTByID(41), QStringLiteral("F"));
    EXPECT_EQ(des.book.getBTByID(42), QStringLiteral("e5"));
    EXPECT_EQ(des.book.getBTByID(43), QStringLiteral("e9"));
    EXPECT_EQ(des.book.getBTByID(44), QStringLiteral("S"));
    EXPECT_EQ(des.book.getBTByID(45), QString()) << "the copy of the password folder is locked";
    EXPECT_EQ(des.read(42), src.read(5));
    EXPECT_EQ(des.read(43), src.read(9));
    EXPECT_EQ(des.read(45), QByteArray("eight"));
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

TEST(LibraryWalks, EmptyFoldersAndMarkedEntriesAreRemoved)
{
    Lib L(QStringLiteral("walk_delnull"));
    L.add(2, 1, "A", true);
    L.add(3, 2, "B", true);
    L.add(4, 3, "C", true);
    L.add(5, 4, "D", true);
    L.add(6, 1, "K", true);
    L.add(7, 6, "L", true);
    L.add(8, 7, "e", false, "x");
    L.add(9, 6, "m", false, "y", "txt", 32 | 0x10000);
    L.add(10, 7, "n", false, "z", "txt", 32 | 0x10000);
    QStringList msgs;
    QObject::connect(&L.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { msgs << m; });
    EXPECT_TRUE(L.book.delNullPath(2));
    EXPECT_EQ(msgs.size(), 4);
    EXPECT_TRUE(msgs.first().startsWith(QStringLiteral("D")));
    EXPECT_EQ(L.book.getBTByID(2), QString());
    EXPECT_TRUE(L.book.delNullPath(6));
    EXPECT_EQ(L.book.getBTByID(7), QStringLiteral("L"));
    ctreebook::IdArray marked;
    EXPECT_EQ(L.book.getAllNRIDByAttr(1, 0x10000, marked), 2);
    EXPECT_EQ(L.book.deleteAllByAttr(6, 0x10000), 2);
    EXPECT_EQ(L.book.getBTByID(9), QString());
    EXPECT_EQ(L.book.getBTByID(8), QStringLiteral("e"));
}

TEST(LibraryWalks, CountsAndDeletionsEndOnALoopingChain)
{
    Lib L(QStringLiteral("walk_cycle_delete"));
    L.add(10, 11, "x", true);
    L.add(11, 10, "y", true);
    L.add(12, 11, "e", false, "abc");
    EXPECT_EQ(L.book.countPid(10, true, false), 2);  // y and e, each once
    EXPECT_EQ(L.book.countPid(10, true, true), 1);
    EXPECT_TRUE(L.book.deletePath(10));
    for (qint32 id : {10, 11, 12})
        EXPECT_EQ(L.book.getBTByID(id), QString()) << id;
    EXPECT_EQ(L.read(12), QByteArray("<missing>"));
    EXPECT_EQ(L.book.treeRecCount(), 1);
}

TEST(LibraryWalks, SizesCountKeptOutsideMediaAtTheirFileSize)
{
    Lib L(QStringLiteral("walk_media_size"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "t", false, "12345");
    const QString file = coffrel::test::freshDir(QStringLiteral("walk_media_size_files")) + QStringLiteral("m.mp3");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(10000, 'm'));
    f.close();
    const qint32 media = L.book.insertAMediaFile(2, file);
    ASSERT_GT(media, 0);
    EXPECT_EQ(L.book.sizePid(media, false), 10000);
    EXPECT_EQ(L.book.sizePid(2, false), 10005);
    EXPECT_EQ(L.book.sizePid(1, true), 10005);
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
    ASSERT_TRUE(L.book.isFolderLocked(7));

    const QString outline = L.book.listLX(1, 0);
    EXPECT_TRUE(outline.contains(QStringLiteral("locked")));
    for (const char* hidden : {"secret", "inner", "deep"})
        EXPECT_FALSE(outline.contains(QString::fromLatin1(hidden))) << hidden;
    EXPECT_EQ(L.book.listLX(4, 0), QString());

    ctreebook::IdArray marked;
    EXPECT_EQ(L.book.getAllNRIDByAttr(1, 0x10000, marked), 1);
    QList<qint32> coll;
    EXPECT_EQ(L.book.getAllNRSubID2(1, coll), 1);

    // Every search lists only what lies outside the locked folder (the folder itself shows, as in the tree).
    struct Search {
        qint32 type;
        const char* key;
    } searches[] = {{1, "e"}, {3, "e"}, {4, "key"}, {5, "key"}, {6, "zw"}, {7, "txt"}, {9, "100"}, {10, "2000-1-1"}};
    for (const Search& s : searches) {
        ctreebook::ListView v;
        L.book.search(QString::fromLatin1(s.key), v, s.type, 1);
        for (const auto& r : v.items)
            EXPECT_TRUE(r.key == QStringLiteral("2id") || r.key == QStringLiteral("3id") ||
                        r.key == QStringLiteral("4id"))
                << s.type << " " << r.key.toStdString();
    }

    coffrel::ComboList combo;
    EXPECT_EQ(L.book.lxToCombo2(combo), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("open"));

    EXPECT_TRUE(L.book.changeReaded(1, true));
    EXPECT_TRUE(L.book.readedByID(3));
    EXPECT_FALSE(L.book.readedByID(5));
    EXPECT_FALSE(L.book.readedByID(7));

    EXPECT_EQ(L.book.pasteLXTo(5, 1, &des.book), 0);
    EXPECT_EQ(L.book.pasteLXTo(4, 1, &des.book), 0);
    EXPECT_EQ(L.book.mergeBookTo(&des.book), 2);

    const QString out = coffrel::test::freshDir(QStringLiteral("pw_walks_out"));
    L.book.saveToFileLX(1, out);
    EXPECT_EQ(L.book.ExportAllByAttr(1, out + QStringLiteral("marked"), 0x10000), 1);
    for (const QString& f : filesUnder(out))
        EXPECT_FALSE(f.contains(QStringLiteral("secret")) || f.contains(QStringLiteral("deep"))) << f.toStdString();
}

TEST(LibrarySearch, ResultListsFillAWindowsListView)
{
    Lib L(QStringLiteral("search_lists"));
    coffrel::ImageList small(16, 16), large(32, 32);
    ASSERT_EQ(L.book.addImgList(16, &small, QString(), 1), 1);
    ASSERT_EQ(L.book.addImgList(32, &large, QString(), 1), 2);
    L.book.setUseImgSize(16);
    L.add(2, 1, "Fab", true);
    L.add(3, 2, "ab", false, "x", "txt", 32 | 0x10000);
    ASSERT_TRUE(L.book.addBookmark(3, 7, QStringLiteral("m"), false));
    const QString smallKey = L.book.iconIndex(QStringLiteral("txt"), 16);
    const QString largeKey = L.book.iconIndex(QStringLiteral("txt"), 32);
    ASSERT_FALSE(smallKey.isEmpty());
    ASSERT_FALSE(largeKey.isEmpty());

    coffrel::test::FakeListView lv;
    EXPECT_EQ(L.book.search(QStringLiteral("ab"), &lv, 3, 0, 400), 2);
    EXPECT_EQ(lv.tag(), QStringLiteral("search"));
    ASSERT_EQ(lv.columnCount(), 4);
    EXPECT_EQ(lv.columnText(1), QStringLiteral("标题"));
    EXPECT_EQ(lv.columnWidth(2), 200);
    EXPECT_EQ(lv.columnAlignment(3), 1);
    EXPECT_EQ(lv.columnTag(3), QStringLiteral("num"));
    EXPECT_EQ(lv.itemKey(1), QStringLiteral("2id"));
    EXPECT_EQ(lv.smallIcon(QStringLiteral("2id")), QStringLiteral("path"));
    EXPECT_EQ(lv.smallIcon(QStringLiteral("3id")), smallKey);
    EXPECT_EQ(lv.largeIcon(QStringLiteral("3id")), largeKey);
    EXPECT_EQ(lv.itemTag(QStringLiteral("3id")), QStringLiteral("3"));
    EXPECT_EQ(lv.subItem(QStringLiteral("3id"), 1), QStringLiteral("Fab"));
    EXPECT_EQ(lv.subItem(QStringLiteral("3id"), 3), QStringLiteral("txt"));

    // A search type that lists nothing leaves the view as it was.
    EXPECT_EQ(L.book.search(QStringLiteral("ab"), &lv, 11, 0), 0);
    EXPECT_EQ(lv.itemCount(), 2);

    EXPECT_EQ(L.book.attrToLVWNR(1, &lv), 1);
    EXPECT_EQ(lv.itemKey(1), QStringLiteral("3id"));

    EXPECT_EQ(L.book.bookmarkToLVW(&lv), 1);
    EXPECT_EQ(lv.tag(), QStringLiteral("bookmark"));
    ASSERT_EQ(lv.itemCount(), 1);
    const QString bk = lv.itemKey(1);
    EXPECT_EQ(lv.itemText(bk), QStringLiteral("m"));
    EXPECT_EQ(lv.itemTag(bk), QStringLiteral("3"));
    EXPECT_EQ(lv.subItem(bk, 1), QStringLiteral("Fab/ab"));
    EXPECT_EQ(lv.subItem(bk, 2), QStringLiteral("7"));
    EXPECT_EQ(lv.itemToolTip(bk), QStringLiteral("m"));
    EXPECT_EQ(lv.smallIcon(bk), smallKey);
}

TEST(LibraryImport, FolderFilesImportedInNaturalOrderWithoutDuplicates)
{
    Lib L(QStringLiteral("load_folder"));
    L.add(2, 1, "F", true);
    const QString dir = coffrel::test::freshDir(QStringLiteral("load_folder_files"));
    for (const char* n : {"b10.txt", "b9.txt", "a.jpg"}) {
        QFile f(dir + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(n);
    }
    EXPECT_FALSE(L.book.loadFromFileLX(2, dir, QStringLiteral("txt")));
    ctreebook::IdArray ids;
    ASSERT_EQ(L.book.getNRSubID(2, ids), 2);
    EXPECT_EQ(L.book.getBTByID(ids[1]), QStringLiteral("b9"));
    EXPECT_EQ(L.book.getBTByID(ids[2]), QStringLiteral("b10"));
    EXPECT_EQ(L.read(ids[1]), QByteArray("b9.txt"));
    EXPECT_FALSE(L.book.loadFromFileLX(2, dir, QString()));
    EXPECT_EQ(L.book.getNRSubID(2, ids), 3);
    EXPECT_FALSE(L.book.loadFromFileLX(3, dir, QString()));  // not a folder
    EXPECT_EQ(L.book.countPid(1, true, true), 3);
}

namespace {

// Every statement the library's connection runs while the collector lives, as prepared (parameters unbound).
struct StatementLog {
    explicit StatementLog(sqlite3* db) : db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::traced, this);
    }
    ~StatementLog() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
    static int traced(unsigned, void* self, void* stmt, void*)
    {
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))
            static_cast<StatementLog*>(self)->sql.insert(QString::fromUtf8(sql));
        return 0;
    }
    // The lines of SQLite's query plan for one statement.
    QStringList plan(const QString& statement) const
    {
        QStringList lines;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + statement).toUtf8().constData(), -1, &st, nullptr) !=
            SQLITE_OK)
            return {QStringLiteral("<no plan: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)))};
        while (sqlite3_step(st) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return lines;
    }
    sqlite3* db;
    QSet<QString> sql;
};

}  // namespace

// A look-up by key (a cursor's step or seek, a folder's child rows, a record's facts) is one search of an index
// at any library size: a plan that scans the tree table would walk it from its start on every step.
TEST(LibraryQueryPlans, KeyedLookUpsOfTheTreeSearchAnIndex)
{
    Lib L(QStringLiteral("plans"));
    L.add(2, 1, "A", true);
    L.add(3, 1, "B", true);
    for (qint32 id = 10; id < 40; ++id)
        L.add(id, id % 2 ? 2 : 3, QStringLiteral("e%1").arg(id), false, "x");
    ASSERT_TRUE(L.book.openDB(L.path));
    const QString tree = L.book.myRS()->def().name();
    StatementLog log(L.book.myDB()->handle());

    EXPECT_EQ(L.book.findPidBT(3, QStringLiteral("e20"), QString()), 20);
    EXPECT_EQ(L.book.findPidPath(1, QStringLiteral("B")), 3);
    EXPECT_EQ(L.book.findbtlx2(2, QStringLiteral("nothing")), 0);
    coffrel::test::FakeListView lv;
    EXPECT_EQ(L.book.FilesToListView(2, &lv, false), 15);
    ctreebook::Recordset* rs = L.book.myRS();
    ASSERT_TRUE(rs->setIndex(QStringLiteral("pid")));
    ASSERT_TRUE(rs->seek(QStringLiteral(">="), QVariantList{3}));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 10);
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 12);
    ASSERT_TRUE(rs->movePrevious());
    ASSERT_TRUE(rs->movePrevious());
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 39);  // the last child of folder 2

    int keyed = 0;
    bool step = false, children = false;
    for (const QString& s : std::as_const(log.sql)) {
        if (!s.contains(QLatin1Char('?')) || !s.contains(tree, Qt::CaseInsensitive))
            continue;
        ++keyed;
        step = step || s.contains(QLatin1String(") > ("));
        children = children || s.contains(QLatin1String("t.pid = ?1"));
        const QStringList plan = log.plan(s);
        bool searched = false;
        for (const QString& line : plan) {
            EXPECT_FALSE(line.startsWith(QLatin1String("SCAN ")) && !line.contains(QLatin1String("subquery")))
                << s.toStdString() << "\n  " << plan.join(QLatin1String("\n  ")).toStdString();
            searched = searched || (line.startsWith(QLatin1String("SEARCH ")) && line.contains(QLatin1String("USING")));
            // Every key here is bounded on one side: a range bounded on both comes from the type guard's
            // constants, and such a search starts at the guard's lowest value, not at the key.
            EXPECT_FALSE(line.contains(QLatin1String(">?")) && line.contains(QLatin1String("<?")))
                << s.toStdString() << "\n  " << plan.join(QLatin1String("\n  ")).toStdString();
        }
        EXPECT_TRUE(searched) << s.toStdString() << "\n  " << plan.join(QLatin1String("\n  ")).toStdString();
    }
    EXPECT_TRUE(step);
    EXPECT_TRUE(children);
    EXPECT_GE(keyed, 4);
}

// The titles of a large library read ahead serve the first pinyin search, and a change made while they are
// read is not missed: the read is marked with the library's state before it began.
TEST(LibraryPinyin, TitlesReadAheadServeTheFirstSearchAndMissNoLaterChange)
{
    Lib L(QStringLiteral("ahead"));
    L.add(2, 1, "A", true);
    sqlite3* db = L.book.myDB()->handle();
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO tree(id, pid, bt, path, size, attr) VALUES (?1, 2, ?2, 0, 1, 32)", -1,
                                 &st, nullptr),
              SQLITE_OK);
    for (int id = 3; id <= 40000; ++id) {  // ids enough to be read in pieces
        const QByteArray bt = (id % 10 == 0 ? QStringLiteral("中文 %1") : QStringLiteral("条目 %1")).arg(id).toUtf8();
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_text(st, 2, bt.constData(), int(bt.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    ctreebook::ListView v;
    auto search = [&] {
        QString key = QStringLiteral("zw");
        qint32 pid = 1;
        return L.book.searchPYCodeToLVW2(key, v, pid);
    };
    L.book.readTitlesAhead();
    EXPECT_EQ(search(), 4000);
    EXPECT_EQ(v.items.first().text, QStringLiteral("中文 10"));

    L.book.readTitlesAhead();
    L.add(40001, 2, "中文 新", false, "x");
    EXPECT_EQ(search(), 4001);
    EXPECT_EQ(v.items.last().text, QStringLiteral("中文 新"));

    // Closed while reading ahead: nothing of it outlives the library.
    L.book.readTitlesAhead();
    L.book.closeDB();
    EXPECT_EQ(search(), 0);
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_EQ(search(), 4001);
}
