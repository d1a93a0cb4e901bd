// The title, content and pinyin searches over one small tree: every result row (id, title, path, size, format,
// icon) in the order listed, with a locked folder, a folder loop, nested folders visited in id order, formats in
// mixed case, compressed and empty contents; every search type's count; result lists in a window's list view;
// the pinyin initials of common and rare characters.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "FakeControls.h"
#include "LibraryTestHelpers.h"
#include "common/ImageListControl.h"
#include "common/LogFile.h"
#include "common/TextCodec.h"
#include "library/Modcrc32.h"
#include "library/PinyinCode.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;
using coffrel::test::addEntriesAtOnce;
using coffrel::test::BulkEntry;
using coffrel::test::gb;

class SearchLib : public coffrel::test::TestLibrary {
public:
    explicit SearchLib(const QString& name) : TestLibrary(name) { root = book.getPPathName(1, true); }
    void small()
    {
        folder(2, 1, "Alpha");
        entry(9, 2, "ab one", "xx" + gb("中文") + "yy");
        entry(7, 2, "AB two", QByteArray(300, 'k') + gb("中文"), "TXT");  // stored compressed
        folder(3, 2, "Beta");
        entry(5, 3, "中文ab", gb("中文"));
        folder(8, 2, "Gamma");
        entry(4, 8, "zw 中文 pic", "\x01" + gb("中文"), "jpg");
        folder(6, 1, "Locked");
        entry(10, 6, "ab locked", gb("中文"));
        folder(11, 6, "Sub");
        entry(12, 11, "ab deep 中文", gb("中文"));
        entry(13, 1, "ab root entry", "a" + gb("中文"));
        entry(14, 1, "Ärger AB", {});
        folder(15, 1, "abfolder");
        entry(19, 1, "中文笔记", "x", "Doc");
        folder(16, 17, "Loop");
        folder(17, 16, "Loop2");
        entry(18, 16, "ab looped 中文", gb("中文"));
        // Damaged rows: an empty folder with a content row, and an entry with a child of its own.
        folder(20, 1, "odd");
        content(20, gb("中文"), "txt");
        entry(21, 1, "中文父", gb("中文"));
        entry(22, 21, "中文子", gb("中文"));
        qint32 id = 6;
        EXPECT_TRUE(book.putPasswd(QStringLiteral("pw"), id));
        EXPECT_TRUE(book.openDB(path));  // reopened: the folder is locked
    }
    void folder(qint32 id, qint32 pid, const char* bt) { add(id, pid, QString::fromUtf8(bt), true); }
    void entry(qint32 id, qint32 pid, const char* bt, const QByteArray& content, const char* gs = "txt")
    {
        add(id, pid, QString::fromUtf8(bt), false, content, QString::fromUtf8(gs));
    }
    void content(qint32 id, const QByteArray& content, const char* gs)
    {
        addContent(id, content, QString::fromUtf8(gs));
    }
    QString root;
};

// One line per result row: id|title|path|size|format|icon, with "R" standing for the root's title.
QStringList rows(const ctreebook::ListView& v, const QString& root)
{
    QStringList out;
    for (const auto& r : v.items) {
        EXPECT_EQ(r.key, r.tag + QStringLiteral("id"));
        EXPECT_EQ(r.smallIcon, r.largeIcon);
        const QString path = r.sub1 == root ? QStringLiteral("R") : r.sub1;
        out << QStringList{r.tag, r.text, path, r.sub2, r.sub3, r.smallIcon}.join(QLatin1Char('|'));
    }
    return out;
}

struct Case {
    int type;
    const char* key;
    qint32 pid;
    QStringList expected;
};

}  // namespace

TEST(LibrarySearch, ResultRowsInTreeOrderWithoutLockedFolders)
{
    SearchLib L(QStringLiteral("search_rows"));
    L.small();
    const Case cases[] = {
        // Titles: the engine's order, any case; a folder shows the path icon; the locked folder's entries are
        // left out. The entry under a folder loop has no path (the loop hangs below no folder; only a library
        // password would hold it).
        {1,
         "ab",
         0,
         {"5|中文ab|Alpha/Beta|4|txt|txt", "7|AB two|Alpha|304|txt|txt", "9|ab one|Alpha|8|txt|txt",
          "13|ab root entry|R|5|txt|txt", "14|Ärger AB|R|0|txt|txt", "18|ab looped 中文||4|txt|txt"}},
        {2, "AB", 0, {"15|abfolder|R|0||path"}},
        {3,
         "aB",
         0,
         {"5|中文ab|Alpha/Beta|4|txt|txt", "7|AB two|Alpha|304|txt|txt", "9|ab one|Alpha|8|txt|txt",
          "13|ab root entry|R|5|txt|txt", "14|Ärger AB|R|0|txt|txt", "15|abfolder|R|0||path",
          "18|ab looped 中文||4|txt|txt"}},
        {1, "äRGER", 0, {"14|Ärger AB|R|0|txt|txt"}},
        {1, "a[b] ?n", 0, {"9|ab one|Alpha|8|txt|txt"}},
        {3, "xyz", 0, {}},
        // Contents: a folder's own entries in id order, then its sub-folders in id order; any format for type 4,
        // text formats only for type 5; empty contents never match.
        {4,
         "中文",
         1,
         {"13|ab root entry|R|5|txt|txt", "21|中文父|R|4|txt|txt", "7|AB two|Alpha|304|txt|txt",
          "9|ab one|Alpha|8|txt|txt", "5|中文ab|Alpha/Beta|4|txt|txt", "4|zw 中文 pic|Alpha/Gamma|5|jpg|jpg"}},
        {5,
         "中文",
         1,
         {"13|ab root entry|R|5|txt|txt", "21|中文父|R|4|txt|txt", "7|AB two|Alpha|304|txt|txt",
          "9|ab one|Alpha|8|txt|txt", "5|中文ab|Alpha/Beta|4|txt|txt"}},
        {4, "中文", 3, {"5|中文ab|Alpha/Beta|4|txt|txt"}},
        {4, "kkkk", 2, {"7|AB two|Alpha|304|txt|txt"}},
        {4, "中文", 6, {}},
        {4, "中文", 16, {"18|ab looped 中文||4|txt|txt"}},
        // Pinyin initials: the entries below the folder, depth first, matched on the lower-cased key.
        {6,
         "ZW",
         0,
         {"19|中文笔记|R|1|doc|doc", "21|中文父|R|4|txt|txt", "5|中文ab|Alpha/Beta|4|txt|txt",
          "4|zw 中文 pic|Alpha/Gamma|5|jpg|jpg"}},
        {6, "zw", 8, {"4|zw 中文 pic|Alpha/Gamma|5|jpg|jpg"}},
        {6, "zw", 6, {}},
    };
    for (const Case& c : cases) {
        ctreebook::ListView v;
        const qint32 n = L.book.searches().search(QString::fromUtf8(c.key), v, c.type, c.pid);
        const QStringList got = rows(v, L.root);
        EXPECT_EQ(got, c.expected) << "type " << c.type << " key " << c.key << " pid " << c.pid;
        EXPECT_EQ(n, got.size()) << "type " << c.type << " key " << c.key;
    }

    // Unlocked for this session: the folder's entries take their places in each search.
    qint32 id = 6;
    ASSERT_TRUE(L.book.checkPasswd(id, QStringLiteral("pw")));
    ctreebook::ListView v;
    L.book.searches().search(QStringLiteral("ab"), v, 1, 0);
    EXPECT_EQ(rows(v, L.root).size(), 8);
    EXPECT_EQ(v.items[3].sub1, QStringLiteral("Locked"));
    EXPECT_EQ(v.items[4].sub1, QStringLiteral("Locked/Sub"));
    L.book.searches().search(QStringLiteral("中文"), v, 5, 1);
    EXPECT_EQ(rows(v, L.root),
              (QStringList{"13|ab root entry|R|5|txt|txt", "21|中文父|R|4|txt|txt", "7|AB two|Alpha|304|txt|txt",
                           "9|ab one|Alpha|8|txt|txt", "5|中文ab|Alpha/Beta|4|txt|txt", "10|ab locked|Locked|4|txt|txt",
                           "12|ab deep 中文|Locked/Sub|4|txt|txt"}));
    L.book.searches().search(QStringLiteral("zw"), v, 6, 6);
    EXPECT_EQ(rows(v, L.root), QStringList{"12|ab deep 中文|Locked/Sub|4|txt|txt"});
}

TEST(LibrarySearch, ContentSearchOverMostOfTheLibraryKeepsTreeOrder)
{
    // Sub-folder F3 holds the lowest ids, its parent F1 higher ones, the root the highest: the listing order is
    // the tree's, not the ids'. Long stored contents (over 64 KB, not compressible) and compressed ones mixed.
    SearchLib L(QStringLiteral("search_large"));
    L.folder(2, 1, "F1");
    L.folder(3, 2, "F3");
    L.folder(4, 1, "Hidden");
    quint32 seed = 7;
    auto noise = [&](int n) {
        QByteArray b(n, Qt::Uninitialized);
        for (char& c : b)
            c = char((seed = seed * 1103515245u + 12345u) >> 24);
        return b;
    };
    QStringList expected5, expected4, expectedF3;
    auto add = [&](qint32 id, qint32 pid, const QString& path, const char* gs) {
        const bool hit = id % 7 == 0;
        QByteArray content = (id % 3 == 0 ? QByteArray(300, 'x') : QByteArray("short ")) + QByteArray::number(id);
        if (hit)
            content += gb("针") + "needle";
        L.entry(id, pid, "e", content, gs);
        if (!hit || pid == 4)
            return;
        const QString row = QStringLiteral("%1|e|%2|%3|%4|%4").arg(id).arg(path).arg(content.size()).arg(gs);
        expected4 << row;
        if (QLatin1String(gs) == QLatin1String("txt"))
            expected5 << row;
        if (pid == 3)
            expectedF3 << row;
    };
    for (qint32 id = 600; id < 610; ++id)
        add(id, 1, QStringLiteral("R"), "txt");
    for (qint32 id = 300; id < 450; ++id)
        add(id, 2, QStringLiteral("F1"), id == 301 ? "jpg" : "txt");
    const QByteArray bigHit = noise(70000) + gb("针") + "needle";
    L.entry(450, 2, "big", bigHit);
    L.entry(451, 2, "big2", noise(70000));
    expected4 << QStringLiteral("450|big|F1|%1|txt|txt").arg(bigHit.size());
    expected5 << expected4.last();
    for (qint32 id = 10; id < 210; ++id)
        add(id, 3, QStringLiteral("F1/F3"), "txt");
    for (qint32 id = 500; id < 520; ++id)
        add(id, 4, QString(), "txt");
    qint32 hidden = 4;
    ASSERT_TRUE(L.book.putPasswd(QStringLiteral("pw"), hidden));
    ASSERT_TRUE(L.book.openDB(L.path));

    ctreebook::ListView v;
    EXPECT_EQ(L.book.searches().search(QStringLiteral("针needle"), v, 5, 1), expected5.size());
    EXPECT_EQ(rows(v, L.root).join(u'\n').toStdString(), expected5.join(u'\n').toStdString());
    EXPECT_EQ(L.book.searches().search(QStringLiteral("针needle"), v, 4, 1), expected4.size());
    EXPECT_EQ(rows(v, L.root).join(u'\n').toStdString(), expected4.join(u'\n').toStdString());
    // The sub-folder alone (looked up entry by entry) lists the same rows as the end of the whole list.
    EXPECT_EQ(L.book.searches().search(QStringLiteral("针needle"), v, 4, 3), expectedF3.size());
    EXPECT_EQ(rows(v, L.root).join(u'\n').toStdString(), expectedF3.join(u'\n').toStdString());
}

namespace {
// How many of this process's open files are the file at `path`.
int openCopies(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        n += fd.symLinkTarget() == target;
    return n;
}
}  // namespace

// The content search of a large library (read in pieces on side connections) between writes: each search sees
// every write committed before it, through the library's connection or another one, and an earlier file put
// back under the library's name; once the library is closed no connection holds its file.
TEST(LibrarySearch, ContentSearchesOfALargeLibrarySeeEveryWriteBeforeThem)
{
    Lib L(QStringLiteral("search_writes"));
    L.add(2, 1, "A", true);
    QList<BulkEntry> entries;
    for (int id = 4; id < 40000; ++id) {  // ids enough to be read in pieces, two left for the writes below
        if (id == 20000 || id == 30000)
            continue;
        entries.append({id, "e"});
    }
    ASSERT_NO_FATAL_FAILURE(addEntriesAtOnce(L, 2, entries));
    L.add(3, 2, "first", false, "a KEY here");
    L.add(40000, 2, "last", false, "the KEY again");
    L.book.closeDB();
    const QString before = L.dir + QStringLiteral("before.cfk");
    ASSERT_TRUE(QFile::copy(L.path, before));
    ASSERT_TRUE(L.book.openDB(L.path));

    ctreebook::ListView v;
    auto titles = [&] {
        QStringList t;
        for (const auto& r : v.items)
            t << r.text;
        return t.join(u' ').toStdString();
    };
    auto search = [&] { return L.book.searches().searchKeyToLVWNR(QStringLiteral("KEY"), v, 1, QString()); };
    EXPECT_EQ(search(), 2);
    L.add(20000, 2, "mine", false, "my KEY");  // through the library's connection
    EXPECT_EQ(search(), 3);
    EXPECT_EQ(titles(), "first mine last");
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(L.path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other,
                               "BEGIN; INSERT INTO tree(id, pid, bt, path, size, attr) VALUES (30000, 2, 'theirs', 0, "
                               "(SELECT size FROM tree WHERE id = 3), 32); INSERT INTO nr(id, gs, zed, size, crc, nr) "
                               "SELECT 30000, gs, zed, size, crc, nr FROM nr WHERE id = 3; "
                               "DELETE FROM nr WHERE id = 20000; COMMIT",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    EXPECT_EQ(search(), 3);
    EXPECT_EQ(titles(), "first theirs last");

    L.book.closeDB();
    EXPECT_EQ(openCopies(L.path), 0);
    ASSERT_TRUE(QFile::remove(L.path));
    ASSERT_TRUE(QFile::copy(before, L.path));
    ASSERT_TRUE(L.book.openDB(L.path));
    EXPECT_EQ(search(), 2);
    EXPECT_EQ(titles(), "first last");
    L.book.closeDB();
    EXPECT_EQ(openCopies(L.path), 0);
}

TEST(LibrarySearch, MediaKeptOnDiskShowTheirFileSize)
{
    SearchLib L(QStringLiteral("search_media"));
    L.folder(2, 1, "Alpha");
    L.entry(3, 2, "中文 note", gb("中文"));
    const QString file = coffrel::test::freshDir(QStringLiteral("search_media_files")) + QStringLiteral("zw.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gb("中文") + QByteArray(20000, 'm'));
    f.close();
    const qint32 media = L.book.insertAMediaFile(2, file, QString::fromUtf8("中文 media"));
    ASSERT_GT(media, 0);
    const QString m = QString::number(media);
    const struct {
        int type;
        const char* key;
        QStringList expected;
    } cases[] = {
        {4, "中文", {"3|中文 note|Alpha|4|txt|txt", m + "|中文 media|Alpha|20004|txt|txt"}},
        {6, "zw", {"3|中文 note|Alpha|4|txt|txt", m + "|中文 media|Alpha|20004|txt|txt"}},
    };
    for (const auto& c : cases) {
        ctreebook::ListView v;
        L.book.searches().search(QString::fromUtf8(c.key), v, c.type, 1);
        EXPECT_EQ(rows(v, L.root), c.expected) << "type " << c.type;
    }
}

TEST(LibrarySearch, AKeyOfTheWrongKindFailsWithItsMessageShownAndLogged)
{
    SearchLib L(QStringLiteral("search_badkey"));
    QStringList shown;
    QObject::connect(&L.book, &ctreebook::showMsg, [&](qint32, QString& msg, bool&) { shown << msg; });
    QFile::remove(coffrel::logFilePath());
    for (int type : {8, 9, 10}) {
        ctreebook::ListView v;
        EXPECT_EQ(L.book.searches().search(QStringLiteral("no number, no date"), v, type, 1), 0) << "type " << type;
        EXPECT_TRUE(v.items.isEmpty());
    }
    EXPECT_EQ(shown, QStringList(3, QStringLiteral("错误： 类型不匹配")));
    EXPECT_EQ(L.book.lastError(), QStringLiteral("错误： 类型不匹配"));
    QFile log(coffrel::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("错误： 类型不匹配")), 3);
}

// The pinyin search keeps the titles' initials between searches: renames, imports and deletes through this
// library object, and writes through another one on the same file, are all seen by the next search.
TEST(LibrarySearch, PinyinSearchSeesEveryChangeSinceTheLastOne)
{
    SearchLib L(QStringLiteral("search_pinyin_kept"));
    L.folder(2, 1, "F");
    L.entry(3, 2, "中文", "x");
    L.entry(4, 2, "英文", "y");
    auto ids = [&] {
        ctreebook::ListView v;
        L.book.searches().search(QStringLiteral("zw"), v, 6, 1);
        QStringList out;
        for (const auto& r : v.items)
            out << r.tag + QLatin1Char(':') + r.text;
        return out.join(u' ');
    };
    EXPECT_EQ(ids(), QStringLiteral("3:中文"));
    ASSERT_TRUE(L.book.renamePathBT(4, QStringLiteral("中文2")));
    EXPECT_EQ(ids(), QStringLiteral("3:中文 4:中文2"));
    const qint32 added = L.book.insertText(2, QStringLiteral("真我"), QStringLiteral("t"));
    ASSERT_GT(added, 0);
    EXPECT_EQ(ids(), QStringLiteral("3:中文 4:中文2 %1:真我").arg(added));
    ASSERT_TRUE(L.book.deleteNRRecWithBT(3));
    EXPECT_EQ(ids(), QStringLiteral("4:中文2 %1:真我").arg(added));
    {
        ctreebook other;
        ASSERT_TRUE(other.openDB(L.path));
        ASSERT_TRUE(other.renamePathBT(added, QStringLiteral("别的")));
    }
    EXPECT_EQ(ids(), QStringLiteral("4:中文2"));
}

// A search with thousands of hits makes its rows on the pool's threads, overlapped with the format look-ups:
// every row (id, title, path, size, format in mixed stored case, icon) in the tree's order, the same when the
// formats come from the index the second time, and a change seen by the next search.
TEST(LibrarySearch, PinyinSearchWithThousandsOfHitsListsEveryRowInTreeOrder)
{
    SearchLib L(QStringLiteral("search_pinyin_many"));
    const char* formats[] = {"txt", "JPG", "Doc", "txt"};
    QStringList expected;
    {
        coffrel::dao::Transaction t(L.book.myDB());
        // The highest ids in the root's first folder, lower ones in the folders after it: the listing follows
        // the tree (the root's own entries, then each folder depth first in id order), not the ids.
        L.folder(9000, 1, "甲");
        L.folder(2, 1, "乙");
        L.folder(3, 2, "丙");
        L.folder(4, 1, "锁");
        // The rows a folder's entries should list.
        auto fill = [&](qint32 first, qint32 count, qint32 pid, const QString& path) {
            QStringList listed;
            for (qint32 id = first; id < first + count; ++id) {
                const bool hit = id % 4 != 1;
                const QByteArray title = (id % 4 == 3 ? QByteArray("ZW ")
                                          : hit       ? QByteArray("中文 ")
                                                      : QByteArray("英文 ")) +
                                         QByteArray::number(id);
                const QByteArray content = QByteArray(id % 37, 'c');
                const char* gs = formats[id % 4];
                L.entry(id, pid, title.constData(), content, gs);
                if (hit)
                    listed << QStringLiteral("%1|%2|%3|%4|%5|%5")
                                  .arg(id)
                                  .arg(QString::fromUtf8(title), path)
                                  .arg(content.size())
                                  .arg(QString::fromLatin1(gs).toLower());
            }
            return listed;
        };
        const QStringList rootRows = fill(20000, 700, 1, QStringLiteral("R"));
        const QStringList last = fill(10000, 1000, 9000, QStringLiteral("甲"));
        const QStringList first = fill(100, 1200, 2, QStringLiteral("乙"));
        const QStringList second = fill(5000, 800, 3, QStringLiteral("乙/丙"));
        fill(7000, 300, 4, QStringLiteral("锁"));
        expected = rootRows + first + second + last;
        ASSERT_TRUE(t.commit());
    }
    qint32 locked = 4;
    ASSERT_TRUE(L.book.putPasswd(QStringLiteral("pw"), locked));
    ASSERT_TRUE(L.book.openDB(L.path));
    ASSERT_GT(expected.size(), 2048);
    for (int pass = 0; pass < 2; ++pass) {
        ctreebook::ListView v;
        EXPECT_EQ(L.book.searches().search(QStringLiteral("ZW"), v, 6, 0), expected.size());
        const QStringList got = rows(v, L.root);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(got.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << "pass " << pass;
    }
    ASSERT_TRUE(L.book.renamePathBT(101, QStringLiteral("中文 改")));
    ctreebook::ListView v;
    L.book.searches().search(QStringLiteral("zw"), v, 6, 2);
    const QStringList got = rows(v, L.root);
    ASSERT_GE(got.size(), 2);
    EXPECT_EQ(got[0], QStringLiteral("100|中文 100|乙|26|txt|txt"));
    EXPECT_EQ(got[1], QStringLiteral("101|中文 改|乙|27|jpg|jpg"));
}

// Libraries spanning many ids, with short titles and with titles too long for the room the index makes for
// them: the titles are read in pieces on connections of their own (or, when they do not fit, in one pass),
// the formats of thousands of hits in ranges (dense ones in one pass over their rows, sparse ones row by row),
// and the content search reads the content table in pieces. Every row as the tree holds it, in the tree's
// order: entries without a content row show no format, a locked folder's entries are left out, and rows not
// yet committed by a write transaction of the library's own are seen.
TEST(LibrarySearch, SearchesOverManyIdsListEveryRowInTreeOrder)
{
    const char* formats[] = {"txt", "JPG", "Doc", "txt"};
    for (const bool longTitles : {false, true}) {
        SearchLib L(longTitles ? QStringLiteral("search_span_long") : QStringLiteral("search_span"));
        QStringList pinyin, content;
        {
            coffrel::dao::Transaction t(L.book.myDB());
            L.folder(2, 1, "甲");
            L.folder(3, 2, "乙");
            L.folder(4, 1, "锁");
            L.folder(50000, 1, "丁");
            auto fill = [&](qint32 id, qint32 pid, const QString& path, bool hit) {
                QByteArray title = (hit ? QByteArray("中文 ") : QByteArray("英文 ")) + QByteArray::number(id);
                if (longTitles)
                    title += " " + QByteArray(40, 'x');
                QByteArray text = QByteArray(id % 29, 'c');
                if (id % 7 == 0)
                    text += "needle";
                const char* gs = formats[id % 4];
                L.entry(id, pid, title.constData(), text, gs);
                if (pid == 4)
                    return;
                const bool stored = id % 97 != 0;  // the others lose their content row below
                const QString format = stored ? QString::fromLatin1(gs).toLower() : QString();
                const QString row = QStringLiteral("%1|%2|%3|%4|%5|%5")
                                        .arg(id)
                                        .arg(QString::fromUtf8(title), path)
                                        .arg(text.size())
                                        .arg(format);
                if (hit)
                    pinyin << row;
                if (stored && id % 7 == 0)
                    content << row;
            };
            for (qint32 id = 10; id < 5010; ++id)  // dense: every id
                fill(id, 3, QStringLiteral("甲/乙"), id % 5 != 0);
            for (qint32 id = 6000; id < 6100; ++id)
                fill(id, 4, QStringLiteral("锁"), true);
            for (qint32 id = 50001; id < 130000; id += 64)  // sparse
                fill(id, 50000, QStringLiteral("丁"), true);
            // Long contents (over 64 KB, not compressible) read in the pieces too, beside rows whose bytes are
            // none (NULL) or empty while their size says otherwise: those hold no key.
            quint32 seed = 11;
            QByteArray noise(70000, Qt::Uninitialized);
            for (char& c : noise)
                c = char((seed = seed * 1103515245u + 12345u) >> 24);
            L.entry(130001, 50000, "long hit", noise + "needle", "txt");
            content << QStringLiteral("130001|long hit|丁|%1|txt|txt").arg(noise.size() + 6);
            L.entry(130002, 50000, "long miss", noise, "txt");
            L.entry(130003, 50000, "none", "needle", "txt");
            L.entry(130004, 50000, "empty", "needle", "txt");
            ASSERT_TRUE(L.book.myDB()->execute(QStringLiteral("UPDATE nr SET nr = NULL WHERE id = 130003")));
            ASSERT_TRUE(L.book.myDB()->execute(QStringLiteral("UPDATE nr SET nr = x'' WHERE id = 130004")));
            ASSERT_TRUE(L.book.myDB()->execute(QStringLiteral("DELETE FROM nr WHERE id % 97 = 0")));
            ASSERT_TRUE(t.commit());
        }
        qint32 locked = 4;
        ASSERT_TRUE(L.book.putPasswd(QStringLiteral("pw"), locked));
        ASSERT_TRUE(L.book.openDB(L.path));
        ASSERT_GT(pinyin.size(), 4096);
        for (int pass = 0; pass < 2; ++pass) {  // the second time the formats come from the index
            ctreebook::ListView v;
            EXPECT_EQ(L.book.searches().search(QStringLiteral("zw"), v, 6, 0), pinyin.size());
            L.book.searches().takeLaterFormats(v);  // those the first search left to come after, at once
            EXPECT_EQ(rows(v, L.root).join(u'\n').toStdString(), pinyin.join(u'\n').toStdString())
                << "long titles " << longTitles << ", pass " << pass;
        }
        ctreebook::ListView v;
        EXPECT_EQ(L.book.searches().search(QStringLiteral("needle"), v, 4, 1), content.size());
        EXPECT_EQ(rows(v, L.root).join(u'\n').toStdString(), content.join(u'\n').toStdString())
            << "long titles " << longTitles;

        coffrel::dao::Transaction t(L.book.myDB());
        L.entry(200000, 50000, "中文 new", "needle", "txt");
        EXPECT_EQ(L.book.searches().search(QStringLiteral("zw"), v, 6, 0), pinyin.size() + 1);
        EXPECT_EQ(rows(v, L.root).value(pinyin.size()), QStringLiteral("200000|中文 new|丁|6|txt|txt"));
        EXPECT_EQ(L.book.searches().search(QStringLiteral("needle"), v, 4, 1), content.size() + 1);
        EXPECT_EQ(rows(v, L.root).value(content.size()), QStringLiteral("200000|中文 new|丁|6|txt|txt"));
    }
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
    EXPECT_EQ(L.book.searches().search(QStringLiteral("ab"), v, 1, 0), 2);
    EXPECT_EQ(v.tag, QStringLiteral("search"));
    EXPECT_EQ(v.columns.size(), 4);
    EXPECT_EQ(v.items[0].key, QStringLiteral("3id"));
    EXPECT_EQ(v.items[0].sub1, QStringLiteral("A"));
    const struct {
        const char* key;
        qint32 type, pid, count;
    } counts[] = {
        {"ab", 3, 0, 3},    {"it's", 1, 0, 1},      {"中", 4, 1, 1},  // a Chinese key at an odd byte offset
        {"*.TXT", 7, 0, 2}, {"2", 9, 0, 2},                           // sizes 1 and 0
        {"x", 8, 0, 0},     {"2000-1-1", 10, 0, 4},
    };
    for (const auto& c : counts)
        EXPECT_EQ(L.book.searches().search(QString::fromUtf8(c.key), v, c.type, c.pid), c.count)
            << c.key << " type " << c.type;
    ctreebook::ListView untouched;
    untouched.tag = QStringLiteral("keep");
    EXPECT_EQ(L.book.searches().search(QStringLiteral("ab"), untouched, 11, 0), 0);
    EXPECT_EQ(L.book.searches().search(QStringLiteral("ab"), untouched, 4, 0), 0);
    EXPECT_EQ(untouched.tag, QStringLiteral("keep"));
    QString key = QStringLiteral("ZW");
    qint32 pid = 0;
    EXPECT_EQ(L.book.searches().searchPYCodeToLVW2(key, v, pid), 1);
    EXPECT_EQ(pid, 1);
    EXPECT_EQ(v.items[0].sub1, QStringLiteral("ab"));
    EXPECT_TRUE(L.book.insertPYCode(6, QStringLiteral("QWE")));
    EXPECT_EQ(L.book.searches().searchPYCodeToLVW(QStringLiteral("we"), v), 1);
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

TEST(LibrarySearch, ResultListsFillAWindowsListView)
{
    Lib L(QStringLiteral("search_lists"));
    coffrel::ImageList small(16, 16), large(32, 32);
    ASSERT_EQ(L.book.views().addImgList(16, &small, QString(), 1), 1);
    ASSERT_EQ(L.book.views().addImgList(32, &large, QString(), 1), 2);
    L.book.views().setUseImgSize(16);
    L.add(2, 1, "Fab", true);
    L.add(3, 2, "ab", false, "x", "txt", 32 | 0x10000);
    ASSERT_TRUE(L.book.addBookmark(3, 7, QStringLiteral("m"), false));
    const QString smallKey = L.book.views().iconIndex(QStringLiteral("txt"), 16);
    const QString largeKey = L.book.views().iconIndex(QStringLiteral("txt"), 32);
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
