// Entries: record writing, import of files and texts, content reading and writing, field accessors and
// the row deletions.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/CompressTypes.h"
#include "library/Modcrc32.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;

QByteArray pattern(int n, int seed = 1)
{
    QByteArray b(n, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(i % 7 == 0 ? (x >> 24) : 'a' + i % 13);
    }
    return b;
}

TEST(Entries, EveryEncodeTypeRoundTripsThroughInsertReadAndPut)
{
    Lib lib(QStringLiteral("enc"));
    for (int type = 0; type <= 4; ++type) {
        ASSERT_TRUE(lib.book.setEncodeType(type));
        for (int n : {1, 255, 256, 5000, 70000}) {
            SCOPED_TRACE(QStringLiteral("type %1 n %2").arg(type).arg(n).toStdString());
            QByteArray plain = pattern(n, type + n);
            QByteArray b = plain;
            qint32 len = n;
            const qint32 id =
                lib.book.insertBinData(1, QStringLiteral(" t\t%1 ").arg(n), b, len, QStringLiteral("doc"));
            ASSERT_GT(id, 0);
            QByteArray out;
            QString gs;
            bool readed = true;
            QDateTime dt;
            qint32 pid = 0, crc = 0;
            EXPECT_EQ(lib.book.getNRfull(id, out, gs, readed, dt, pid, crc), n);
            EXPECT_EQ(out, plain);
            EXPECT_EQ(gs, QStringLiteral("doc"));
            EXPECT_EQ(crc, getCRC32(plain));
            EXPECT_EQ(pid, 1);
            EXPECT_FALSE(readed);
            EXPECT_TRUE(dt.isValid());
            EXPECT_EQ(lib.book.BTByID(id), QStringLiteral("t%1").arg(n));

            QByteArray other = pattern(n + 300, 99);
            ASSERT_TRUE(lib.book.putNR(id, other));
            EXPECT_EQ(lib.book.nrByid(id), other);
            EXPECT_EQ(lib.book.crcByid(id), getCRC32(other));
            EXPECT_EQ(lib.book.sizeByid(id), n + 300);  // tree size follows the content
            EXPECT_EQ(lib.book.getSize(id), n + 300);
        }
    }
}

TEST(Entries, TextsInUtf16Utf8AndGbkAreStoredInTheLocalCodePage)
{
    Lib lib(QStringLiteral("texts"));
    const QString text = QStringLiteral("中文文本 with ASCII\r\n第二行");
    const QByteArray gb = coffrel::toGB(text);
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"u16.txt", utf16}, {"u8.txt", text.toUtf8()}, {"gbk.txt", gb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 id = lib.book.insertFile(1, lib.writeFile(QString::fromLatin1(c.name), c.bytes));
        ASSERT_GT(id, 0);
        QByteArray out;
        EXPECT_EQ(lib.book.getNR(id, out), gb.size());
        EXPECT_EQ(out, gb);
        EXPECT_EQ(lib.book.crcByid(id), getCRC32(gb));
        EXPECT_EQ(lib.book.gsByid(id), QStringLiteral("txt"));
    }
    const qint32 t = lib.book.insertText(1, QStringLiteral("a\nb"), text);
    EXPECT_EQ(lib.book.nrByid(t), gb);
    EXPECT_EQ(lib.book.BTByID(t), QStringLiteral("ab"));
    EXPECT_EQ(lib.book.insertText(1, QStringLiteral("empty"), QString()), 0);
}

TEST(Entries, NewIdsFollowTheHighestAndImportKeepsOnlyFileSystemBits)
{
    Lib lib(QStringLiteral("ids"));
    const qint32 a = lib.book.insertRec(1, QStringLiteral("a"), QStringLiteral("bin"), QByteArray("x"), 1,
                                        getCRC32(QByteArray("x")), false, 0x11420);
    EXPECT_EQ(a, 2);
    const qint32 f = lib.book.insertFile(1, lib.writeFile(QStringLiteral("noext"), "abc"));
    EXPECT_EQ(f, 3);
    EXPECT_EQ(lib.book.gsByid(f), QString());
    EXPECT_EQ(lib.book.attrByid(f) & ~0x3F, 0);
    EXPECT_EQ(lib.book.insertFile(1, lib.writeFile(QStringLiteral("empty.bin"), QByteArray())), 0);
    // A second object writes a higher id into the same file: ours goes above it.
    ctreebook other;
    ASSERT_TRUE(other.openDB(lib.path));
    EXPECT_EQ(other.insertText(1, QStringLiteral("o"), QStringLiteral("o")), 4);
    EXPECT_EQ(lib.book.insertText(1, QStringLiteral("p"), QStringLiteral("p")), 5);
    // Format longer than the field: cut, and both rows exist.
    const qint32 e = lib.book.insertNRBT(QStringLiteral("empty"), 1, QStringLiteral("toolongfmt"));
    ASSERT_GT(e, 0);
    EXPECT_TRUE(lib.book.NRexist(e));
    EXPECT_EQ(lib.book.gsByid(e), QStringLiteral("toolon"));
}

bool zedOf(Lib& lib, qint32 id)
{
    auto q = lib.book.myDB()->openQuery(QStringLiteral("SELECT zed FROM nr WHERE id = ?1"), {id});
    return q && q->next() && q->value(0).toBool();
}

TEST(Entries, PutNrKeepsTheRowsCompressionFlagAndNeverAddsRows)
{
    Lib lib(QStringLiteral("put"));
    const QByteArray big(4000, 'z');
    QByteArray b = big;
    qint32 n = b.size();
    const qint32 id = lib.book.insertBinData(1, QStringLiteral("t"), b, n, QStringLiteral("txt"));
    ASSERT_TRUE(lib.book.putNR(id, QByteArray(255, 'q')));
    EXPECT_FALSE(zedOf(lib, id));
    ASSERT_TRUE(lib.book.putNR(id, big));
    EXPECT_FALSE(zedOf(lib, id));
    EXPECT_EQ(lib.book.nrByid(id), big);
    const qint32 folder = lib.book.insertPathBT(QStringLiteral("dir"), 1);
    EXPECT_FALSE(lib.book.putNR(folder, big));
    EXPECT_FALSE(lib.book.NRexist(folder));
    EXPECT_FALSE(lib.book.putNR(id, QByteArray()));
    QByteArray keep("keep");
    QString gs;
    bool rd = false;
    QDateTime dt;
    qint32 pid = 0, crc = 0;
    EXPECT_EQ(lib.book.getNRfull(folder, keep, gs, rd, dt, pid, crc), -1);
    EXPECT_EQ(keep, QByteArray("keep"));
    EXPECT_EQ(pid, 1);
}

TEST(Entries, CleanTitleAndCounts)
{
    EXPECT_EQ(ctreebook::cleanFileTitle(QStringLiteral(" two\twords\r\n")), QStringLiteral("twowords"));
    EXPECT_EQ(ctreebook::cleanFileTitle(QString(QChar(0)) + QStringLiteral("  a b  ")), QStringLiteral("a b"));
    Lib lib(QStringLiteral("count"));
    const qint32 d = lib.book.insertPathBT(QStringLiteral("d"), 1);
    const qint32 s = lib.book.insertPathBT(QStringLiteral("s"), d);
    lib.book.insertText(d, QStringLiteral("x"), QStringLiteral("x"));
    lib.book.insertText(s, QStringLiteral("y"), QStringLiteral("y"));
    lib.book.insertText(s, QStringLiteral("z"), QStringLiteral("z"));
    EXPECT_EQ(lib.book.countPid(d, false, false), 2);
    EXPECT_EQ(lib.book.countPid(d, true, false), 4);
    EXPECT_EQ(lib.book.countPid(d, true, true), 3);
    EXPECT_EQ(lib.book.countPid(0, true, true), 0);
}

TEST(Entries, DeletingAnEntryRemovesItsRowsAndClearsLinksToIt)
{
    Lib lib(QStringLiteral("del"));
    const qint32 a = lib.book.insertText(1, QStringLiteral("a"), QStringLiteral("aaa"));
    const qint32 b = lib.book.insertText(1, QStringLiteral("b"), QStringLiteral("bbb"));
    auto* db = lib.book.myDB();
    ASSERT_TRUE(
        db->execute(QStringLiteral("INSERT INTO note(id, link1, link2) VALUES (?1, 0, 0), (?2, ?1, ?1)"), {a, b}));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO bookmark(bookmarkName, bookID, bookPos) VALUES "
                                           "('m1', ?1, 1), ('m2', ?1, 2), ('m3', ?2, 3)"),
                            {a, b}));
    ASSERT_TRUE(lib.book.deleteNRRecWithBT(a));
    EXPECT_FALSE(lib.book.LXexist(a));
    auto q = db->openQuery(QStringLiteral("SELECT (SELECT COUNT(*) FROM nr WHERE id=?1), (SELECT COUNT(*) FROM note "
                                          "WHERE id=?1), (SELECT COUNT(*) FROM bookmark), (SELECT link1 + link2 FROM "
                                          "note WHERE id=?2)"),
                           {a, b});
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 0);
    EXPECT_EQ(q->value(1).toInt(), 0);
    EXPECT_EQ(q->value(2).toInt(), 1);
    EXPECT_EQ(q->value(3).toInt(), 0);
    EXPECT_TRUE(lib.book.deleteNRRecWithBT(999));  // missing id: nothing to do
}

}  // namespace

namespace {

TEST(FolderImportOrder, CountsEventsBottomUpAndRewritesSameTitledEntries)
{
    Lib lib(QStringLiteral("dirs"));
    QDir().mkpath(lib.dir + QStringLiteral("top/sub"));
    for (const char* f : {"top/a.txt", "top/b.bin", "top/c", "top/sub/d.txt", "top/sub/e.txt"})
        lib.writeFile(QString::fromLatin1(f), QByteArray("content of ") + f);
    QList<qint32> events;
    QObject::connect(&lib.book, &ctreebook::updateParent, [&](qint32& p) { events << p; });
    EXPECT_EQ(lib.book.insertOrUpdateDirs(lib.dir + QStringLiteral("top/"), QString(), 1), 5);
    const qint32 top = lib.book.findPidPath(1, QStringLiteral("top"));
    ASSERT_GT(top, 0);
    EXPECT_EQ(events, (QList<qint32>{top, 1}));
    const qint32 a = lib.book.findNrBT(top, QStringLiteral("a"), QStringLiteral("txt"));
    ASSERT_GT(a, 0);
    lib.writeFile(QStringLiteral("top/a.txt"), "changed");
    EXPECT_EQ(lib.book.insertOrUpdateFile(top, lib.dir + QStringLiteral("top/a.txt")), a);
    EXPECT_EQ(lib.book.nrByid(a), QByteArray("changed"));
    EXPECT_EQ(lib.book.countPid(top, true, true), 5);
    // As a link: the content is the file's own path.
    const qint32 l = lib.book.insertFile(1, lib.dir + QStringLiteral("top/b.bin"), QString(), true);
    EXPECT_EQ(lib.book.gsByid(l), QStringLiteral("lnk"));
    EXPECT_EQ(lib.book.nrByid(l), (lib.dir + QStringLiteral("top/b.bin")).toUtf8());
}

}  // namespace

TEST(Entries, ShortcutFilesAreStoredAsTheirLinkText)
{
    Lib lib(QStringLiteral("links"));
    const qint32 id = lib.book.insertFile(
        1, lib.writeFile(QStringLiteral("site.url"), "[InternetShortcut]\r\nURL=http://example.com/a\r\n"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(lib.book.gsByid(id), QStringLiteral("url"));
    EXPECT_TRUE(QString::fromLatin1(lib.book.nrByid(id)).contains(QStringLiteral("http://example.com/a")));
}

// A folder import encodes the next file on a worker while it writes the current one: the rows it stores are, byte
// for byte, those of importing each file on its own in the same order, with compression on and off and with
// both orders of the content pipeline (scramble first, compress first).
TEST(FolderImportOrder, EncodingAheadStoresTheSameRowsAsOneFileAtATime)
{
    auto rowsOf = [](ctreebook& b) {
        QStringList out;
        auto q = b.myDB()->openQuery(QStringLiteral(
            "SELECT t.id, t.pid, t.bt, t.path, t.size, t.attr, hex(n.nr), n.zed, n.size, n.gs, n.crc FROM tree t "
            "LEFT JOIN nr n ON n.id = t.id ORDER BY t.id"));
        while (q && q->next()) {
            QStringList r;
            for (int c = 0; c < 11; ++c)
                r << q->value(c).toString();
            out << r.join(u'|');
        }
        return out;
    };
    for (const qint16 zed : {0, 1})
        for (const qint32 type : {2, 4}) {
            setTypeCompress(QStringLiteral("txt"), zed);
            setTypeCompress(QStringLiteral("其它"), zed);
            const QString tag = QStringLiteral("ahead%1%2").arg(zed).arg(type);
            Lib ahead(tag, type), single(tag + QStringLiteral("s"), type);
            const QString top = ahead.dir + QStringLiteral("top/");
            QDir().mkpath(top + QStringLiteral("sub"));
            QStringList names;
            for (int i = 0; i < 12; ++i) {
                // Short and long, compressible and not, UTF-8 and UTF-16 texts, an empty file (not stored).
                QByteArray b =
                    i % 3 == 0 ? QByteArray("文本 text ").repeated(40 * i + 1) : QByteArray(37 * i + 3, char(i));
                if (i == 5)
                    b = QByteArray("\xff\xfe") + QByteArray("h\0i\0", 4).repeated(200);
                if (i == 7)
                    b.clear();
                const QString name = QStringLiteral("f%1.%2").arg(i).arg(i % 2 ? QStringLiteral("bin") : "txt");
                ahead.writeFile(QStringLiteral("top/") + name, b);
                names << name;
            }
            ahead.writeFile(QStringLiteral("top/sub/z.txt"), QByteArray(5000, 'z'));
            auto checkpointPages = [&ahead] {
                auto q = ahead.book.myDB()->openQuery(QStringLiteral("PRAGMA wal_autocheckpoint"));
                return q && q->next() ? q->value(0).toLongLong() : -1;
            };
            const qint64 pages = checkpointPages();
            EXPECT_EQ(ahead.book.insertOrUpdateDirs(top, QString(), 1), 12) << "every file but the empty one";
            EXPECT_EQ(checkpointPages(), pages) << "the import puts the connection's setting back";

            const qint32 folder = single.book.insertPathBT(QStringLiteral("top"), 1, ahead.book.attrByid(2));
            ASSERT_EQ(folder, 2);
            // The files in the order the import lists them.
            clsFilePath fp;
            QStringList files;
            const qint32 nf = fp.getAllFnameInPath(top.chopped(1), QString(), files, true);
            fp.sortfnamesByStr(files, nf);
            for (qint32 i = 1; i <= nf; ++i)
                single.book.insertOrUpdateFile(folder, files.at(i));
            const qint32 sub = single.book.insertPathBT(
                QStringLiteral("sub"), folder, ahead.book.attrByid(ahead.book.findPidPath(2, QStringLiteral("sub"))));
            single.book.insertOrUpdateFile(sub, top + QStringLiteral("sub/z.txt"));
            const QStringList want = rowsOf(single.book), got = rowsOf(ahead.book);
            EXPECT_EQ(got.size(), 15) << tag.toStdString();  // root, two folders, twelve files
            EXPECT_EQ(got.join(u'\n').toStdString(), want.join(u'\n').toStdString()) << tag.toStdString();
        }
    setTypeCompress(QStringLiteral("txt"), 0);
    setTypeCompress(QStringLiteral("其它"), 0);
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

// Many titles in one statement and many entries' fields in one pass answer what the single members answer: a
// title cleaned and cut to the field, a missing record refused, the tree cursor reading the new title after.
TEST(Entries, ManyTitlesAndFieldsAsTheSingleMembersGiveThem)
{
    Lib lib(QStringLiteral("bulk_titles"));
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("one"), false, "abc");
    lib.add(4, 2, QStringLiteral("two"), false, "de", QStringLiteral("HTM"));
    lib.add(5, 2, QStringLiteral("sub"), true);
    ctreebook& b = lib.book;

    const QList<qint32> ids{3, 4, 5, 999, 1};
    const QList<ctreebook::EntryFields> fields = b.entryFields(ids);
    ASSERT_EQ(fields.size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(fields[i].id, ids[i]);
        EXPECT_EQ(fields[i].pid, b.pidByID(ids[i]));
        EXPECT_EQ(fields[i].title, b.BTByID(ids[i]));
        EXPECT_EQ(fields[i].size, b.sizeByid(ids[i]));
        EXPECT_EQ(fields[i].gs, b.gsByid(ids[i]));
    }
    EXPECT_EQ(fields[1].gs, QStringLiteral("htm"));
    EXPECT_EQ(fields[1].size, 2);
    // A category's entries listed with their fields: the same fields, the folder left out, the format filter
    // as the id listing applies it.
    for (const QString& filter : {QString(), QStringLiteral("htm")}) {
        SCOPED_TRACE(filter.toStdString());
        ctreebook::IdArray listed;
        const qint32 n = b.getNRSubID(2, listed, filter);
        const QList<ctreebook::EntryFields> in = b.entryFieldsIn(2, filter);
        ASSERT_EQ(in.size(), n);
        const QList<ctreebook::EntryFields> single = b.entryFields(listed.mid(1, n));
        for (qint32 i = 0; i < n; ++i) {
            EXPECT_EQ(in[i].id, single[i].id);
            EXPECT_EQ(in[i].pid, single[i].pid);
            EXPECT_EQ(in[i].title, single[i].title);
            EXPECT_EQ(in[i].size, single[i].size);
            EXPECT_EQ(in[i].gs, single[i].gs);
        }
    }
    EXPECT_EQ(b.entryFieldsIn(2, {}).size(), 2);

    ASSERT_TRUE(b.myRS()->setIndex(QStringLiteral("primaryKey")));
    ASSERT_TRUE(b.myRS()->seek(QStringLiteral("="), 4));  // the cursor stands on a row written below
    QStringList titles{QStringLiteral("  a/b  "), QString(90, QLatin1Char('x')), QStringLiteral("folder"),
                       QStringLiteral("none")};
    QList<bool> stored;
    EXPECT_EQ(b.changeBTs({3, 4, 5, 999}, titles, &stored), 3);
    EXPECT_EQ(stored, (QList<bool>{true, true, true, false}));
    const QString cut = b.myRS()->value(QStringLiteral("bt")).toString();  // not moved since, read again
    EXPECT_EQ(cut, b.BTByID(4));
    QString single = QStringLiteral("  a/b  ");
    ASSERT_TRUE(b.changeBT(3, single));
    EXPECT_EQ(titles[0], single);  // cleaned in place as changeBT cleans it
    EXPECT_EQ(b.BTByID(3), single);
    EXPECT_EQ(b.BTByID(5), QStringLiteral("folder"));
    EXPECT_EQ(cut, QString(cut.size(), QLatin1Char('x')));
    EXPECT_LT(cut.size(), 90);
    EXPECT_TRUE(b.changeBT(4, QString(90, QLatin1Char('x'))));
    EXPECT_EQ(b.BTByID(4), cut);

    // With the parents they were listed under: a record under another parent now (3 listed in 5), a folder (5)
    // and a missing record go the whole way and are answered as without parents.
    QStringList listed{QStringLiteral("p3"), QStringLiteral("p4"), QStringLiteral("p5"), QStringLiteral("none")};
    EXPECT_EQ(b.changeBTs({3, 4, 5, 999}, listed, &stored, {5, 2, 2, 2}), 3);
    EXPECT_EQ(stored, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(b.BTByID(3), QStringLiteral("p3"));
    EXPECT_EQ(b.BTByID(4), QStringLiteral("p4"));
    EXPECT_EQ(b.BTByID(5), QStringLiteral("p5"));
    ASSERT_TRUE(b.changeBT(3, single));

    // Fewer titles than ids: nothing is written.
    QStringList few{QStringLiteral("p")};
    EXPECT_EQ(b.changeBTs({3, 4}, few), 0);
    EXPECT_EQ(b.BTByID(3), single);
}

namespace {

QStringList treeRows(ctreebook& b)
{
    QStringList out;
    auto q = b.myDB()->openQuery(QStringLiteral(
        "SELECT t.id, t.pid, t.bt, t.path, t.size, hex(n.nr), n.gs FROM tree t LEFT JOIN nr n ON n.id = t.id "
        "ORDER BY t.id"));
    while (q && q->next()) {
        QStringList r;
        for (int c = 0; c < 7; ++c)
            r << q->value(c).toString();
        out << r.join(u'|');
    }
    return out;
}

// A folder import into a category that already holds records of its titles decides update or insert as
// importing each file on its own does: an entry of the same title and format is rewritten, one of another
// format is not, a sub-category of the same title is rewritten; a second run of the same folder only rewrites.
// A record written while the import runs (events run between its files) is found like the others.
TEST(FolderImportOrder, RewritesWhatOneFileAtATimeRewritesAndSeesRecordsWrittenMeanwhile)
{
    Lib bulk(QStringLiteral("same_bulk")), single(QStringLiteral("same_single"));
    const QString top = bulk.dir + QStringLiteral("top/");
    QDir().mkpath(top);
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("n%1.%2").arg(i).arg(i % 3 ? QStringLiteral("txt") : "bin");
        bulk.writeFile(QStringLiteral("top/") + name, QByteArray("file ") + QByteArray::number(i));
        names << name;
    }
    for (Lib* l : {&bulk, &single}) {
        l->add(2, 1, QStringLiteral("top"), true, {}, QString(), 16);
        l->add(3, 2, QStringLiteral("n1"), false, "old same format", QStringLiteral("txt"));
        l->add(4, 2, QStringLiteral("n2"), false, "old other format", QStringLiteral("bin"));
        l->add(5, 2, QStringLiteral("n3"), true);  // a sub-category of a file's title
        l->add(6, 2, QStringLiteral("n4"), false, "first of two", QStringLiteral("txt"));
        l->add(7, 2, QStringLiteral("n4"), false, "second of two", QStringLiteral("txt"));
    }
    clsFilePath fp;
    QStringList files;
    const qint32 nf = fp.getAllFnameInPath(top.chopped(1), QString(), files, true);
    fp.sortfnamesByStr(files, nf);
    ASSERT_EQ(nf, 40);
    // Meanwhile: as the tenth file is done, another writer adds an entry of a later file's title.
    const QString later = QFileInfo(files.at(30)).completeBaseName();
    const QString laterGs = QFileInfo(files.at(30)).suffix();
    int run = 0;
    bulk.book.importProgress = [&](qint32 done, qint32) {
        if (run == 0 && done == 10)
            EXPECT_GT(bulk.book.insertRec(2, later, laterGs, "meanwhile", 9, 0, false, 32), 0);
        return true;
    };
    for (; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(bulk.book.insertOrUpdateDirs(top, QString(), 1), 40);
        for (qint32 i = 1; i <= nf; ++i) {
            if (run == 0 && i == 11)
                single.book.insertRec(2, later, laterGs, "meanwhile", 9, 0, false, 32);
            ASSERT_GT(single.book.insertOrUpdateFile(2, files.at(i)), 0);
        }
        EXPECT_EQ(treeRows(bulk.book).join(u'\n').toStdString(), treeRows(single.book).join(u'\n').toStdString());
    }
    // 7 rows before, 1 written meanwhile; of the 40 files n1, n3, n4 and the later title rewrote a record.
    EXPECT_EQ(bulk.book.treeRecCount(), 7 + 1 + 40 - 4);
}

// The import lists the folders first: its progress counts the files of the whole tree, one step a file; a cancel
// stops after the file being written and keeps every file stored till then, each whole, and no category of a
// folder it did not reach.
TEST(FolderImportOrder, ProgressCountsTheWholeTreeAndACancelKeepsWhatWasStored)
{
    Lib lib(QStringLiteral("progress"));
    const QString top = lib.dir + QStringLiteral("top/");
    QDir().mkpath(top + QStringLiteral("a"));
    QDir().mkpath(top + QStringLiteral("b"));
    for (int i = 0; i < 12; ++i)
        lib.writeFile(QStringLiteral("top/%1f%2.bin").arg(i < 4 ? QString() : i < 8 ? "a/" : "b/").arg(i),
                      pattern(3000 + i * 11, i));
    QList<qint32> seen;
    qint32 stopAt = 6;
    lib.book.importProgress = [&](qint32 done, qint32 total) {
        EXPECT_EQ(total, 12);
        seen << done;
        return done < stopAt;
    };
    EXPECT_EQ(lib.book.insertOrUpdateDirs(top, QString(), 1), 6);
    EXPECT_EQ(seen, (QList<qint32>{1, 2, 3, 4, 5, 6}));
    const qint32 t = lib.book.findPidPath(1, QStringLiteral("top"));
    const qint32 a = lib.book.findPidPath(t, QStringLiteral("a"));
    ASSERT_GT(a, 0);
    EXPECT_EQ(lib.book.findPidPath(t, QStringLiteral("b")), 0) << "a folder not reached has no category";
    EXPECT_EQ(lib.book.treeRecCount(), 1 + 2 + 6);  // the root, "top" and "a", six files
    for (int i = 0; i < 6; ++i) {
        const qint32 id = lib.book.findNrBT(i < 4 ? t : a, QStringLiteral("f%1").arg(i), QStringLiteral("bin"));
        ASSERT_GT(id, 0) << i;
        EXPECT_EQ(lib.book.nrByid(id), pattern(3000 + i * 11, i)) << i;
    }
    // Run again uncancelled: the rest comes in, the first six are rewritten, not doubled.
    seen.clear();
    stopAt = 1000;
    EXPECT_EQ(lib.book.insertOrUpdateDirs(top, QString(), 1), 12);
    EXPECT_EQ(seen.size(), 12);
    EXPECT_EQ(lib.book.treeRecCount(), 1 + 3 + 12);
}

// The import's writes are committed now and then, not file by file. Another connection's write while the
// import lets events run goes in at once, and closing the library mid-import keeps every file written till
// then; the ids the import gives go on after the other's.
TEST(FolderImport, AnotherWriterAndACloseDuringAnImportKeepEveryWrite)
{
    Lib lib(QStringLiteral("meanwhile"));
    const QString top = lib.dir + QStringLiteral("top/");
    QDir().mkpath(top);
    for (int i = 0; i < 8; ++i)
        lib.writeFile(QStringLiteral("top/f%1.bin").arg(i), pattern(500 + i, i));
    ctreebook other;
    ASSERT_TRUE(other.openDB(lib.path));
    qint32 otherId = 0;
    qint64 waited = -1;
    lib.book.importProgress = [&](qint32 done, qint32) {
        if (done == 2) {
            QElapsedTimer t;
            t.start();
            otherId = other.insertRec(1, QStringLiteral("别处"), QStringLiteral("txt"), "other", 5, 0, false, 32);
            waited = t.elapsed();
        }
        if (done == 5)
            lib.book.closeDB();
        return true;
    };
    EXPECT_EQ(lib.book.insertOrUpdateDirs(top, QString(), 1), 5);
    EXPECT_GT(otherId, 0);
    EXPECT_LT(waited, 1000) << "the other writer waited out the import's lock";
    other.closeDB();
    ASSERT_TRUE(lib.book.openDB(lib.path));
    EXPECT_EQ(lib.book.gsByid(otherId), QStringLiteral("txt"));
    const qint32 folder = lib.book.findPidPath(1, QStringLiteral("top"));
    ASSERT_GT(folder, 0);
    for (int i = 0; i < 8; ++i) {
        const qint32 id = lib.book.findNrBT(folder, QStringLiteral("f%1").arg(i), QStringLiteral("bin"));
        if (i < 5) {
            ASSERT_GT(id, 0) << i;
            EXPECT_EQ(lib.book.nrByid(id), pattern(500 + i, i)) << i;
            EXPECT_EQ(id > otherId, i >= 2) << i;
        } else {
            EXPECT_EQ(id, 0) << i;
        }
    }
    EXPECT_EQ(lib.book.treeRecCount(), 1 + 1 + 1 + 5);
}

// A row the import's own connection writes in the middle of its writes (events run between the files) takes
// the next id: the import's next file takes the one after it, never the same.
TEST(FolderImportOrder, IdsGoOnAfterARowWrittenMeanwhileOnTheSameConnection)
{
    Lib lib(QStringLiteral("ids_meanwhile"));
    const QString top = lib.dir + QStringLiteral("top/");
    QDir().mkpath(top);
    for (int i = 0; i < 6; ++i)
        lib.writeFile(QStringLiteral("top/f%1.bin").arg(i), pattern(200 + i, i));
    lib.book.importProgress = [&](qint32 done, qint32) {
        if (done == 2)
            EXPECT_TRUE(lib.book.myDB()->execute(QStringLiteral(
                "INSERT INTO tree (id, pid, bt, path, attr, size) SELECT max(id) + 1, 1, 'x', 0, 32, 0 FROM tree")));
        return true;
    };
    EXPECT_EQ(lib.book.insertOrUpdateDirs(top, QString(), 1), 6);
    const qint32 folder = lib.book.findPidPath(1, QStringLiteral("top"));
    for (int i = 0; i < 6; ++i) {
        const qint32 id = lib.book.findNrBT(folder, QStringLiteral("f%1").arg(i), QStringLiteral("bin"));
        ASSERT_GT(id, 0) << i;
        EXPECT_EQ(lib.book.nrByid(id), pattern(200 + i, i)) << i;
    }
    EXPECT_EQ(lib.book.findNrBT(1, QStringLiteral("x"), QString()), folder + 3);
    EXPECT_EQ(lib.book.treeRecCount(), 1 + 1 + 6 + 1);
}

// The files of a folder are imported in the order of their whole paths' natural sort, whatever their names
// hold (digits, case, spaces and marks, Chinese, several dots, none), below a folder whose own name has digits.
TEST(FolderImportOrder, FilesComeInTheOrderTheirWholePathsSortIn)
{
    Lib lib(QStringLiteral("name_order"));
    const QString top = lib.dir + QStringLiteral("卷12/");
    QDir().mkpath(top);
    const QStringList names = {
        QStringLiteral("b10.txt"),    QStringLiteral("b9.txt"),     QStringLiteral("B1.txt"),
        QStringLiteral("a b.txt"),    QStringLiteral("a_b.txt"),    QStringLiteral("a-b.txt"),
        QStringLiteral("文件2.bin"),  QStringLiteral("文件10.bin"), QStringLiteral("文件1.txt"),
        QStringLiteral("x.tar.gz"),   QStringLiteral("Z"),          QStringLiteral("z2"),
        QStringLiteral("ä.txt"),      QStringLiteral("10.txt"),     QStringLiteral("9.txt"),
        QStringLiteral("（甲）.txt"), QStringLiteral("Ab.TXT"),     QStringLiteral("ab.txt"),
    };
    for (int i = 0; i < names.size(); ++i)
        lib.writeFile(QStringLiteral("卷12/") + names.at(i), QByteArray::number(i));
    EXPECT_EQ(lib.book.insertOrUpdateDirs(top, QString(), 1), qint32(names.size()));
    clsFilePath fp;
    QStringList files;
    const qint32 nf = fp.getAllFnameInPath(top.chopped(1), QString(), files, true);
    fp.sortfnamesByStr(files, nf);
    QStringList want, got;
    for (qint32 i = 1; i <= nf; ++i)
        want << QFileInfo(files.at(i)).fileName();
    const qint32 folder = lib.book.findPidPath(1, QStringLiteral("卷12"));
    auto q = lib.book.myDB()->openQuery(QStringLiteral("SELECT id FROM tree WHERE pid = ?1 ORDER BY id"), {folder});
    while (q && q->next())
        got << names.value(lib.book.nrByid(q->value(0).toInt()).toInt(), QStringLiteral("?"));
    EXPECT_EQ(got.join(u'/').toStdString(), want.join(u'/').toStdString());
}

// A commit of the import's writes that fails names every file it held as failed, counts none of them, and
// leaves none of them (nor a category made with them) behind; the files committed before stay.
TEST(FolderImport, AFailedCommitNamesEveryFileItHeldAndKeepsNoneOfThem)
{
    Lib lib(QStringLiteral("failed_commit"));
    const QString top = lib.dir + QStringLiteral("top/");
    QDir().mkpath(top);
    for (const char* n : {"a.bin", "b.bin", "c.bin"})
        lib.writeFile(QStringLiteral("top/") + QString::fromLatin1(n), QByteArray("bytes of ") + n);
    // A constraint checked only at the commit, broken by every content row after the first file's.
    coffrel::dao::Database* db = lib.book.myDB();
    ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA foreign_keys=ON")));
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE p(id INTEGER PRIMARY KEY)")));
    ASSERT_TRUE(
        db->execute(QStringLiteral("CREATE TABLE c(x INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)")));
    ASSERT_TRUE(db->execute(QStringLiteral(
        "CREATE TRIGGER breaks AFTER INSERT ON nr WHEN NEW.id > 3 BEGIN INSERT INTO c VALUES (NEW.id); END")));
    QStringList msgs;
    QObject::connect(&lib.book, &ctreebook::showMsg, [&](qint32, QString& m, bool&) { msgs << m; });
    EXPECT_EQ(lib.book.insertOrUpdateDirs(top, QString(), 1), 1);
    const qint32 folder = lib.book.findPidPath(1, QStringLiteral("top"));
    ASSERT_GT(folder, 0) << "committed with the first file";
    EXPECT_EQ(lib.book.nrByid(lib.book.findNrBT(folder, QStringLiteral("a"), QString())), QByteArray("bytes of a.bin"));
    EXPECT_EQ(lib.book.findNrBT(folder, QStringLiteral("b"), QString()), 0);
    EXPECT_EQ(lib.book.findNrBT(folder, QStringLiteral("c"), QString()), 0);
    EXPECT_EQ(lib.book.treeRecCount(), 3);
    EXPECT_EQ(msgs.filter(QStringLiteral("正在导入文件")),
              QStringList{QStringLiteral("正在导入文件: ") + top + "a.bin"});
    EXPECT_EQ(msgs.filter(QStringLiteral("导入文件失败")).filter(QStringLiteral("b.bin")).size(), 1);
    EXPECT_EQ(msgs.filter(QStringLiteral("FOREIGN KEY")).size(), 1) << msgs.join(u'\n').toStdString();
    // The library takes writes again.
    ASSERT_TRUE(db->execute(QStringLiteral("DROP TRIGGER breaks")));
    EXPECT_GT(lib.book.insertRec(1, QStringLiteral("后来"), QStringLiteral("txt"), "x", 1, 0, false, 32), 0);
}

// A content row left without its entry at the id the import gives next (a damaged library) is taken over by
// the new entry, as a look for it before writing found it.
TEST(FolderImport, AContentRowLeftWithoutItsEntryIsTakenOverByTheNewEntry)
{
    Lib lib(QStringLiteral("orphan_row"));
    const QString top = lib.dir + QStringLiteral("top/");
    QDir().mkpath(top);
    lib.writeFile(QStringLiteral("top/a.bin"), "new bytes");
    // Ids: the root 1, the category 2, the file 3.
    ASSERT_TRUE(lib.book.myDB()->execute(
        QStringLiteral("INSERT INTO nr (id, size, nr, gs, zed, crc) VALUES (3, 3, x'010203', 'old', 0, 0)")));
    EXPECT_EQ(lib.book.insertOrUpdateDirs(top, QString(), 1), 1);
    const qint32 id = lib.book.findNrBT(lib.book.findPidPath(1, QStringLiteral("top")), QStringLiteral("a"), QString());
    EXPECT_EQ(id, 3);
    EXPECT_EQ(lib.book.nrByid(id), QByteArray("new bytes"));
    EXPECT_EQ(lib.book.gsByid(id), QStringLiteral("bin"));
    auto q = lib.book.myDB()->openQuery(QStringLiteral("SELECT count(*) FROM nr"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 1);
}

}  // namespace
