// Batch operations over a real temporary folder: previews, renames that never replace a file, content
// operations that keep a file's encoding, stale rows, stopping.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "TestSupport.h"
#include "batch/BatchItems.h"
#include "batch/BatchNames.h"
#include "batch/BatchRun.h"
#include "batch/ChmUnpack.h"
#include "batch/TextFiles.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "common/clsStrOP.h"

using namespace coffrel::batch;

namespace {
using coffrel::test::writeFile;
using coffrel::test::readAll;

QList<BatchRow> allRows(const DiskItems& items)
{
    QList<BatchRow> rows;
    for (qint32 i = 1; i <= items.count(); ++i)
        rows.append({items.generation(), i, true});
    return rows;
}

QStringList names(const QString& dir)
{
    QStringList n = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return n;
}
}  // namespace

TEST(DiskBatch, RenumberingKeepsRealExtensionsAndNeverReplacesAFile)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("renumber"));
    writeFile(d + QStringLiteral("a1.txt"), "one");
    writeFile(d + QStringLiteral("a01.txt"), "zero-one");
    writeFile(d + QStringLiteral("v1.b.txt"), "dots");
    writeFile(d + QStringLiteral("Ch1.TXT"), "upper");
    DiskItems items;
    items.clear();
    const qint32 n = previewDiskNames(items, filesOf(d, QStringLiteral("txt"), false),
                                      [](const QString& t) { return padLastDigitRun(t, 2); });
    // a01 keeps its name; a1 -> a01 is listed; v1.b keeps its dot; Ch1.TXT -> Ch01.txt.
    ASSERT_EQ(n, 3);
    QStringList targets;
    for (const DiskItem& it : items.all())
        targets << QFileInfo(it.newValue).fileName();
    targets.sort();
    EXPECT_EQ(targets, (QStringList{QStringLiteral("Ch01.txt"), QStringLiteral("a01.txt"), QStringLiteral("v01.b.txt")}));
    clsStrOP defs;
    const RunResult r = runDiskOperation(items, allRows(items), 2, false, {}, defs);
    EXPECT_EQ(r.applied, 2);  // a1 -> a01 refused: that name is taken
    EXPECT_EQ(readAll(d + QStringLiteral("a01.txt")), QByteArray("zero-one"));
    EXPECT_EQ(readAll(d + QStringLiteral("a1.txt")), QByteArray("one"));
    EXPECT_EQ(readAll(d + QStringLiteral("v01.b.txt")), QByteArray("dots"));
    EXPECT_EQ(readAll(d + QStringLiteral("Ch01.txt")), QByteArray("upper"));
}

// The batch windows list a folder as the file utility does, in its order: files and links to files of the
// filter in any letter case, never folders, broken links or names starting with "."; names alike but for case
// or for zeros in front of a number keep their places.
TEST(DiskBatch, FolderListingsAreTheFileUtilitysInItsOrder)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("listing"));
    for (const char* n : {"a1.txt", "a01.txt", "A1.txt", "B.TXT", "b.txt", "第10章.txt", "第9章.txt", "第十章.Txt",
                          ".hidden.txt", "[x].txt", "t.tat", "noext", "y.txt.bak", "Ks.txt"})
        writeFile(d + QString::fromUtf8(n), "x");
    QDir().mkpath(d + QStringLiteral("folder.txt"));
    ASSERT_TRUE(QFile::link(d + QStringLiteral("a1.txt"), d + QStringLiteral("link.txt")));
    ASSERT_TRUE(QFile::link(d + QStringLiteral("folder.txt"), d + QStringLiteral("tofolder.txt")));
    ASSERT_TRUE(QFile::link(d + QStringLiteral("gone"), d + QStringLiteral("broken.txt")));
    clsFilePath& fp = fileUtility();
    for (const char* filter : {"txt", "TXT", "*", "t?t", "bak"}) {
        SCOPED_TRACE(filter);
        const QString f = QString::fromUtf8(filter);
        QStringList expected;
        const qint32 n = fp.getAllFnameInPath(d, f == QLatin1String("*") ? QString() : f, expected, true);
        fp.sortfnamesByStr(expected, n);
        expected = expected.mid(1, n);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(filesOf(d, f, false), expected);
        EXPECT_EQ(filesOf(d + QStringLiteral("/"), f, false), expected);
        EXPECT_FALSE(filesOf(d, f, false).join(QLatin1Char('|')).contains(QStringLiteral("folder")));
    }
    EXPECT_TRUE(filesOf(d + QStringLiteral("gone"), QStringLiteral("txt"), false).isEmpty());
    EXPECT_TRUE(filesOf(d + QStringLiteral("tofolder.txt"), QStringLiteral("*"), false).isEmpty()) << "a link is no folder";
}

TEST(DiskBatch, AFileWithoutExtensionGetsNoDot)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("noext"));
    writeFile(d + QStringLiteral("README"), "r");
    DiskItems items;
    items.clear();
    previewDiskNames(items, filesOf(d, QStringLiteral("*"), false),
                     [](const QString& t) { return replaceInName(t, QStringLiteral("READ"), QStringLiteral("SEE")); });
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(QFileInfo(items.at(1)->newValue).fileName(), QStringLiteral("SEEME"));
}

// The batch delete ("删除同后缀文件", "删除同名文件") deletes each listed file by its name: "a?.txt" and "*.txt" go
// alone, the files their names would match as patterns stay.
TEST(DiskBatch, DeletesTakeTheNamedFileOnly)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("delete-names"));
    for (const char* n : {"a?.txt", "ab.txt", "*.txt", "c.txt"})
        writeFile(d + QString::fromLatin1(n), n);
    DiskItems items;
    items.clear();
    items.append({d + QStringLiteral("a?.txt"), {}, {}, {}});
    items.append({d + QStringLiteral("*.txt"), {}, {}, {}});
    clsStrOP defs;
    EXPECT_EQ(runDiskOperation(items, allRows(items), 1, false, {}, defs).applied, 2);
    EXPECT_EQ(names(d), (QStringList{QStringLiteral("ab.txt"), QStringLiteral("c.txt")}));
}

// Names the listing gave are names: "\\" and a line break are characters of them, never separators. Deleting
// "a\\b.txt" takes that file and no "a/b.txt", deleting "\\" no folder, a conversion of "q\\..\\..\\z.htm" writes
// beside it, and a name holding "\\" takes a new name like any other.
TEST(DiskBatch, ABackslashOrALineBreakIsACharacterOfTheName)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(coffrel::test::freshDir(QStringLiteral("xdg-batch"))));
    const QString d = coffrel::test::freshDir(QStringLiteral("backslash"));
    const QString src = d + QStringLiteral("src/");
    const QStringList odd{QStringLiteral("a\\b.txt"), QStringLiteral("\\"), QStringLiteral("q\\..\\..\\z.htm"),
                          QStringLiteral("line\nbreak.txt"), QStringLiteral("tab\tx.txt")};
    auto fill = [&] {
        QDir(src).removeRecursively();
        for (const QString& n : odd)
            writeFile(src + n, "<html><body><p>" + n.toUtf8() + "</p></body></html>");
        writeFile(src + QStringLiteral("a/b.txt"), "neighbour");
        writeFile(d + QStringLiteral("z.txt"), "above");
    };
    auto untouched = [&] {
        EXPECT_EQ(readAll(src + QStringLiteral("a/b.txt")), QByteArray("neighbour"));
        EXPECT_EQ(readAll(d + QStringLiteral("z.txt")), QByteArray("above"));
    };
    clsStrOP defs;
    fill();
    DiskItems items;
    items.clear();
    ASSERT_EQ(collectFiles(items, src, QStringLiteral("*"), false), qint32(odd.size()));
    for (qint32 i = 1; i <= items.count(); ++i) {
        SCOPED_TRACE(items.at(i)->name.toStdString());
        EXPECT_TRUE(odd.contains(QFileInfo(items.at(i)->name).fileName()));
        const RunResult r = runDiskOperation(items, {{items.generation(), i, true}}, 1, false, {}, defs);
        EXPECT_EQ(r.applied, 1);
        EXPECT_FALSE(QFileInfo::exists(items.at(i)->name));
        EXPECT_EQ(QDir(src).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(),
                  odd.size() - i + 1);  // the others and the folder "a"
        untouched();
    }

    // Each converted beside its source, under its own title.
    fill();
    items.clear();
    collectFiles(items, src, QStringLiteral("htm"), false);
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(runDiskOperation(items, allRows(items), 3, true, {}, defs).applied, 1);
    EXPECT_TRUE(coffrel::fromGB(readAll(src + QStringLiteral("q\\..\\..\\z.txt"))).contains(QStringLiteral("z.htm")));
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("q\\..\\..\\z.htm")));
    untouched();

    // Renamed: the "\\" stays a character of the new name; a control character it already holds does not pass.
    items.clear();
    const qint32 n = previewDiskNames(items, filesOf(src, QStringLiteral("txt"), false),
                                      [](const QString& t) { return std::optional<QString>(t + QStringLiteral("1")); });
    EXPECT_EQ(n, 4);
    const RunResult r = runDiskOperation(items, allRows(items), 2, false, {}, defs);
    EXPECT_EQ(r.applied, 2);
    EXPECT_EQ(names(src), (QStringList{QStringLiteral("\\"), QStringLiteral("a\\b1.txt"), QStringLiteral("line\nbreak.txt"),
                                       QStringLiteral("q\\..\\..\\z1.txt"), QStringLiteral("tab\tx.txt")}));
    untouched();
    qputenv("XDG_DATA_HOME", oldData);
}

// A new name made of the user's text is one name in the file's own folder: a replacement holding "/", "../", a
// line break, "..", or making a name over 255 bytes is listed with its reason and never applied, and the
// executor refuses any rename that would leave the folder, however the item was made.
TEST(DiskBatch, ANewNameIsOneNameInItsFolder)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("new-names"));
    const QString sub = d + QStringLiteral("sub/");
    struct Case {
        const char* title;
        QString newTitle;
        const char* problem;  // empty: applied
    };
    const Case cases[] = {
        {"up", QStringLiteral("../up"), "新名称含有路径分隔符"},
        {"tmp", QStringLiteral("../../../../tmp/coffrel-escaped"), "新名称含有路径分隔符"},
        {"back", QStringLiteral("x\\y"), ""},  // "\\" is a character of a Linux name
        {"line", QStringLiteral("a\nb"), "新名称含有控制字符"},
        {"long", QString(300, QLatin1Char('x')), "名称太长"},
        {"fine", QStringLiteral("fine2"), ""},
    };
    for (const Case& c : cases)
        writeFile(sub + QString::fromLatin1(c.title) + QStringLiteral(".txt"), c.title);
    DiskItems items;
    items.clear();
    const qint32 n = previewDiskNames(items, filesOf(sub, QStringLiteral("txt"), false), [&](const QString& t) {
        for (const Case& c : cases)
            if (t == QLatin1String(c.title))
                return std::optional<QString>(c.newTitle);
        return std::optional<QString>();
    });
    ASSERT_EQ(n, qint32(std::size(cases)));
    for (const DiskItem& it : items.all()) {
        const QString title = QFileInfo(it.name).completeBaseName();
        for (const Case& c : cases)
            if (title == QLatin1String(c.title))
                EXPECT_EQ(it.problem, QString::fromUtf8(c.problem)) << c.title;
    }
    clsStrOP defs;
    RunResult r = runDiskOperation(items, allRows(items), 2, false, {}, defs);
    EXPECT_EQ(r.applied, 2);
    EXPECT_TRUE(r.lastError.startsWith(QStringLiteral("无法改名 "))) << r.lastError.toStdString();
    EXPECT_EQ(names(sub), (QStringList{QStringLiteral("fine2.txt"), QStringLiteral("line.txt"), QStringLiteral("long.txt"),
                                       QStringLiteral("tmp.txt"), QStringLiteral("up.txt"), QStringLiteral("x\\y.txt")}));
    EXPECT_TRUE(names(d).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/coffrel-escaped.txt")));

    // A new extension and a folder's new name are names alike.
    items.clear();
    EXPECT_EQ(previewDiskExtension(items, {sub + QStringLiteral("up.txt")}, QStringLiteral("x/../../y")), 1);
    EXPECT_EQ(items.at(1)->problem, QStringLiteral("新名称含有路径分隔符"));
    QDir().mkpath(sub + QStringLiteral("folder"));
    items.clear();
    EXPECT_EQ(previewFolderRename(items, sub, QStringLiteral("folder"), QStringLiteral(".."), false), 1);
    EXPECT_EQ(items.at(1)->problem, QStringLiteral("新名称不能是“.”或“..”"));
    EXPECT_EQ(runDiskOperation(items, allRows(items), 9, false, {}, defs).applied, 0);
    EXPECT_TRUE(QFileInfo(sub + QStringLiteral("folder")).isDir());

    // An item leaving its folder, made without a preview, is refused too.
    items.clear();
    items.append({sub + QStringLiteral("up.txt"), d + QStringLiteral("up.txt"), {}, {}});
    r = runDiskOperation(items, allRows(items), 2, false, {}, defs);
    EXPECT_EQ(r.applied, 0);
    EXPECT_TRUE(QFileInfo::exists(sub + QStringLiteral("up.txt")));
}

// Every disk command of the batch window on names with "\\", a line break and "*": each acts on the file the
// listing named and on nothing a separator reading of its name would name ("a/b.txt"), and writes its results
// under the name as it stands. A name starting with "." is hidden: no listing gives it, so no command touches it.
TEST(DiskBatch, EveryDiskCommandTakesOddNamesAsNames)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("odd-commands"));
    const QStringList odd{QStringLiteral("a\\b.txt"), QStringLiteral("line\nbreak.txt"), QStringLiteral("*.txt")};
    const QString src = d + QStringLiteral("src/");
    auto fill = [&] {
        QDir(d).removeRecursively();
        for (const QString& n : odd)
            writeFile(src + n, "a\r\n\r\n" + n.toUtf8() + "\r\n");
        writeFile(src + QStringLiteral(".dot.txt"), "a\r\n\r\nhidden\r\n");
        writeFile(src + QStringLiteral("a/b.txt"), "neighbour");
    };
    auto collected = [&](DiskItems& items) {
        items.clear();
        collectFiles(items, src, QStringLiteral("txt"), false);
        QStringList names;
        for (const DiskItem& it : items.all())
            names << QFileInfo(it.name).fileName();
        names.sort();
        return names;
    };
    QStringList sortedOdd = odd;
    sortedOdd.sort();
    clsStrOP defs;
    defs.setSrcRep(QStringLiteral("a\\#/aa"));
    struct Command {
        const char* what;
        std::function<qint32(DiskItems&)> run;
        qint32 applied;
        QStringList expected;  // files below src afterwards, relative, sorted; the neighbour and ".dot.txt" aside
    };
    const QList<Command> commands = {
        {"replace", [&](DiskItems& items) { return runDiskOperation(items, allRows(items), 4, false, {}, defs).applied; },
         3, sortedOdd},
        {"blank lines", [&](DiskItems& items) { return runDiskOperation(items, allRows(items), 7, false, {}, defs).applied; },
         3, sortedOdd},
        {"new extension",
         [&](DiskItems& items) {
             const QStringList paths = [&] {
                 QStringList p;
                 for (const DiskItem& it : items.all())
                     p << it.name;
                 return p;
             }();
             items.clear();
             previewDiskExtension(items, paths, QStringLiteral("htm"));
             return runDiskOperation(items, allRows(items), 2, false, {}, defs).applied;
         },
         // A new name holding a control character is refused, whoever put it there.
         2, {QStringLiteral("*.htm"), QStringLiteral("a\\b.htm"), QStringLiteral("line\nbreak.txt")}},
        {"move by prefix",
         [&](DiskItems& items) {
             items.clear();
             previewPrefixMovesDisk(items, src, QStringLiteral("txt"));
             return runDiskOperation(items, allRows(items), 5, false, {}, defs).applied;
         },
         3, {QStringLiteral("*/*.txt"), QStringLiteral("a\\b/a\\b.txt"), QStringLiteral("line\nbreak/line\nbreak.txt")}},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        fill();
        DiskItems items;
        EXPECT_EQ(collected(items), sortedOdd);
        EXPECT_EQ(c.run(items), c.applied);
        QStringList below;
        QDirIterator it(src, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(src).relativeFilePath(it.next());
            if (rel != QLatin1String("a/b.txt") && rel != QLatin1String(".dot.txt"))
                below << rel;
        }
        below.sort();
        EXPECT_EQ(below, c.expected);
        EXPECT_EQ(readAll(src + QStringLiteral("a/b.txt")), QByteArray("neighbour"));
        EXPECT_EQ(readAll(src + QStringLiteral(".dot.txt")), QByteArray("a\r\n\r\nhidden\r\n"));
    }
    // A help file's objects alike: "\\" is a character of the name, a control character is written as "?".
    EXPECT_EQ(helpObjectPath(QStringLiteral("/a\\b.html")), QStringLiteral("a\\b.html"));
    EXPECT_EQ(helpObjectPath(QStringLiteral("/q\\..\\..\\z.html")), QStringLiteral("q\\..\\..\\z.html"));
    EXPECT_EQ(helpObjectPath(QStringLiteral("/img/e\x1bx\n.gif")), QStringLiteral("img/e?x?.gif"));
}

// "文件名替换" and the other renames never give a file a name starting with ".", which every later listing
// hides ("..1.txt" from "a1.txt"); a folder already hidden keeps its dot.
TEST(DiskBatch, ANewNameThatWouldHideTheFileIsRefused)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("hiding"));
    const QString hides = QStringLiteral("新名称以“.”开头，文件会被隐藏");
    for (const char* n : {"a1.txt", "ab.txt", "c.d.txt", "e.txt"})
        writeFile(d + QString::fromLatin1(n), n);
    DiskItems items;
    items.clear();
    const qint32 n = previewDiskNames(items, filesOf(d, QStringLiteral("txt"), false), [](const QString& t) {
        if (t == QLatin1String("e"))
            return std::optional<QString>(QStringLiteral("e2"));
        return std::optional<QString>(replaceInName(t, QStringLiteral("a"), QStringLiteral("..")).replace(
            QStringLiteral("c.d"), QStringLiteral("c..d")));
    });
    ASSERT_EQ(n, 4);
    QStringList problems;
    for (const DiskItem& it : items.all())
        problems << QFileInfo(it.newValue).fileName() + QLatin1Char('=') + it.problem;
    problems.sort();
    EXPECT_EQ(problems, (QStringList{QStringLiteral("..1.txt=") + hides, QStringLiteral("..b.txt=") + hides,
                                     QStringLiteral("c..d.txt="), QStringLiteral("e2.txt=")}));
    clsStrOP defs;
    EXPECT_EQ(runDiskOperation(items, allRows(items), 2, false, {}, defs).applied, 2);
    // An item made without a preview is refused by the executor alike.
    items.clear();
    items.append({d + QStringLiteral("e2.txt"), d + QStringLiteral(".e2.txt"), {}, {}});
    const RunResult r = runDiskOperation(items, allRows(items), 2, false, {}, defs);
    EXPECT_EQ(r.applied, 0);
    EXPECT_TRUE(r.lastError.endsWith(hides)) << r.lastError.toStdString();
    EXPECT_EQ(names(d), (QStringList{QStringLiteral("a1.txt"), QStringLiteral("ab.txt"), QStringLiteral("c..d.txt"),
                                     QStringLiteral("e2.txt")}));

    QDir().mkpath(d + QStringLiteral("x"));
    QDir().mkpath(d + QStringLiteral(".git"));
    items.clear();
    EXPECT_EQ(previewFolderRename(items, d, QStringLiteral("x"), QStringLiteral(".x"), false), 1);
    EXPECT_EQ(previewFolderRename(items, d, QStringLiteral("git"), QStringLiteral("got"), false), 1);
    ASSERT_EQ(items.count(), 2);
    EXPECT_EQ(items.at(1)->problem, hides);
    EXPECT_EQ(items.at(2)->problem, QString());
    EXPECT_EQ(runDiskOperation(items, allRows(items), 9, false, {}, defs).applied, 1);
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("x")).isDir());
    EXPECT_TRUE(QFileInfo(d + QStringLiteral(".got")).isDir());
}

// A rename the system refuses says so after the program's own text.
TEST(DiskBatch, AFailedRenameSaysWhy)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("rename-why"));
    QString why;
    EXPECT_FALSE(moveFileSafely(d + QStringLiteral("gone.txt"), d + QStringLiteral("new.txt"), false, &why));
    EXPECT_EQ(why, QStringLiteral("无法改名 ") + d + QStringLiteral("gone.txt：") + QString::fromLocal8Bit(strerror(ENOENT)));
}

TEST(DiskBatch, RowsOfAnEarlierCollectionAreRefused)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("stale"));
    writeFile(d + QStringLiteral("keep.htm"), "<p>k</p>");
    writeFile(d + QStringLiteral("x.txt"), "x");
    DiskItems items;
    items.clear();
    collectFiles(items, d, QStringLiteral("htm"), false);
    const QList<BatchRow> deleteRows = allRows(items);  // the delete tab's table, filled first
    items.clear();
    collectFiles(items, d, QStringLiteral("txt"), false);  // another tab collects
    clsStrOP defs;
    const RunResult r = runDiskOperation(items, deleteRows, 1, false, {}, defs);
    EXPECT_EQ(r.applied, 0);
    EXPECT_EQ(r.stale, 1);
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("keep.htm")));
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("x.txt")));
}

TEST(DiskBatch, StoppingLeavesEveryFileRenamedOrNot)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("stop"));
    for (int i = 1; i <= 10; ++i)
        writeFile(d + QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
    DiskItems items;
    items.clear();
    previewDiskNames(items, filesOf(d, QStringLiteral("txt"), false),
                     [](const QString& t) { return padLastDigitRun(t, 3); });
    ASSERT_EQ(items.count(), 10);
    RunProgress p;
    qint32 steps = 0;
    p.step = [&](qint32, qint32) { return ++steps < 3; };
    clsStrOP defs;
    const RunResult r = runDiskOperation(items, allRows(items), 2, false, {}, defs, p);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.applied, 3);
    EXPECT_EQ(r.appliedRows, (QList<qint32>{9, 8, 7}));  // from the last row up
    EXPECT_EQ(names(d).size(), 10);
    qint32 renamed = 0;
    for (const QString& n : names(d))
        renamed += QRegularExpression(QStringLiteral("^f\\d{3}\\.txt$")).match(n).hasMatch() ? 1 : 0;
    EXPECT_EQ(renamed, 3);
}

TEST(DiskBatch, NestedFoldersRenameInOneRun)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("folders"));
    QDir().mkpath(d + QStringLiteral("a/a"));
    DiskItems items;
    items.clear();
    EXPECT_EQ(previewFolderRename(items, d, QStringLiteral("a"), QStringLiteral("b"), true), 2);
    clsStrOP defs;
    EXPECT_EQ(runDiskOperation(items, allRows(items), 9, false, {}, defs).applied, 2);
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("b/b")).isDir());
}

TEST(DiskBatch, HtmlToTextNeverReplacesAndKeepsSourcesItDidNotConvert)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("htm"));
    writeFile(d + QStringLiteral("a.htm"), "<html><body><p>new text</p></body></html>");
    writeFile(d + QStringLiteral("a.txt"), "the user's own notes");
    writeFile(d + QStringLiteral("b.html"), "<html><body><p>bee</p></body></html>");
    writeFile(d + QStringLiteral("sub/c.htm"), "<html><body><p>sea</p></body></html>");
    writeFile(d + QStringLiteral("empty.htm"), "<html><body></body></html>");
    DiskItems items;
    items.clear();
    collectFiles(items, d, QStringLiteral("*"), true);
    QList<BatchRow> rows;
    for (qint32 i = 1; i <= items.count(); ++i)
        if (items.at(i)->name.contains(QStringLiteral(".htm")))
            rows.append({items.generation(), i, true});
    clsStrOP defs;
    const RunResult r = runDiskOperation(items, rows, 3, true, {}, defs);
    EXPECT_EQ(r.applied, 2);  // b.html and sub/c.htm
    EXPECT_EQ(readAll(d + QStringLiteral("a.txt")), QByteArray("the user's own notes"));
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("a.htm")));      // not converted: kept
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("empty.htm")));  // no text: kept
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("b.html")));
    EXPECT_TRUE(coffrel::fromGB(readAll(d + QStringLiteral("b.txt"))).contains(QStringLiteral("bee")));
    EXPECT_TRUE(coffrel::fromGB(readAll(d + QStringLiteral("sub/c.txt"))).contains(QStringLiteral("sea")));
}

TEST(DiskBatch, ContentOperationsKeepTheFileEncodingAndAddNothingPerRun)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("content"));
    const QString text = QStringLiteral("中文 a\r\n\r\n  \r\nb a\r\n");
    struct Case {
        const char* name;
        TextEncoding enc;
    } cases[] = {{"le.txt", TextEncoding::Utf16LE}, {"be.txt", TextEncoding::Utf16BE}, {"u8.txt", TextEncoding::Utf8},
                 {"bom.txt", TextEncoding::Utf8Bom}, {"gb.txt", TextEncoding::Local}};
    for (const Case& c : cases)
        writeFile(d + QString::fromUtf8(c.name), encodeText(text, c.enc));
    writeFile(d + QStringLiteral("lf.txt"), coffrel::toGB(QStringLiteral("x\n\ny\n")));
    DiskItems items;
    items.clear();
    collectFiles(items, d, QStringLiteral("txt"), false);
    clsStrOP defs;
    defs.setSrcRep(QStringLiteral("a\\#/aa"));
    EXPECT_EQ(runDiskOperation(items, allRows(items), 4, false, {}, defs).applied, 6);
    EXPECT_EQ(runDiskOperation(items, allRows(items), 7, false, {}, defs).applied, 6);
    const QString expected = QStringLiteral("中文 aa\r\nb aa\r\n");
    for (const Case& c : cases) {
        const QByteArray b = readAll(d + QString::fromUtf8(c.name));
        EXPECT_EQ(detectEncoding(b), c.enc) << c.name;
        EXPECT_EQ(b, encodeText(expected, c.enc)) << c.name;
    }
    EXPECT_EQ(readAll(d + QStringLiteral("lf.txt")), QByteArray("x\ny\n"));
    // A second blank-line run changes no byte.
    const QByteArray before = readAll(d + QStringLiteral("gb.txt"));
    runDiskOperation(items, allRows(items), 7, false, {}, defs);
    EXPECT_EQ(readAll(d + QStringLiteral("gb.txt")), before);
    // A file of blank lines only is left and not counted.
    writeFile(d + QStringLiteral("blank.txt"), "  \r\n\r\n");
    items.clear();
    collectFiles(items, d, QStringLiteral("txt"), false);
    QList<BatchRow> one;
    for (qint32 i = 1; i <= items.count(); ++i)
        if (items.at(i)->name.endsWith(QStringLiteral("blank.txt")))
            one.append({items.generation(), i, true});
    EXPECT_EQ(runDiskOperation(items, one, 7, false, {}, defs).applied, 0);
    EXPECT_EQ(readAll(d + QStringLiteral("blank.txt")), QByteArray("  \r\n\r\n"));
}

TEST(DiskBatch, PrefixMovesAndGatheringNeverReplaceAFile)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("prefix"));
    writeFile(d + QStringLiteral("Abc12.txt"), "1");
    writeFile(d + QStringLiteral("abc3.txt"), "2");
    writeFile(d + QStringLiteral("index7.txt"), "3");
    writeFile(d + QStringLiteral("abc/abc3.txt"), "already there");
    DiskItems items;
    items.clear();
    EXPECT_EQ(previewPrefixMovesDisk(items, d, QStringLiteral("txt")), 3);
    ASSERT_EQ(items.count(), 2);
    clsStrOP defs;
    EXPECT_EQ(runDiskOperation(items, allRows(items), 5, false, {}, defs).applied, 1);
    EXPECT_EQ(readAll(d + QStringLiteral("abc/abc3.txt")), QByteArray("already there"));
    EXPECT_EQ(readAll(d + QStringLiteral("abc3.txt")), QByteArray("2"));
    EXPECT_EQ(readAll(d + QStringLiteral("abc/Abc12.txt")), QByteArray("1"));

    const QString g = coffrel::test::freshDir(QStringLiteral("gather"));
    writeFile(g + QStringLiteral("s1/n.txt"), "first");
    writeFile(g + QStringLiteral("s2/n.txt"), "second");
    writeFile(g + QStringLiteral("t/n.txt"), "in the target");
    items.clear();
    EXPECT_EQ(collectSmallFolderMovesDisk(items, g, g + QStringLiteral("t"), QStringLiteral("txt"), 2), 2);
    EXPECT_EQ(runDiskOperation(items, allRows(items), 6, false, {}, defs).applied, 2);
    EXPECT_EQ(readAll(g + QStringLiteral("t/n.txt")), QByteArray("in the target"));
    EXPECT_EQ(names(g + QStringLiteral("t")).size(), 3);
}

TEST(DiskBatch, HelpFilesAreWrittenOnlyBelowTheirOutputFolder)
{
    EXPECT_EQ(helpObjectPath(QStringLiteral("/index.html")), QStringLiteral("index.html"));
    EXPECT_EQ(helpObjectPath(QStringLiteral("/images/a.gif")), QStringLiteral("images/a.gif"));
    EXPECT_TRUE(helpObjectPath(QStringLiteral("/../../x")).isEmpty());
    EXPECT_TRUE(helpObjectPath(QStringLiteral("/#SYSTEM")).isEmpty());
    EXPECT_TRUE(helpObjectPath(QStringLiteral("/$WWKeywordLinks/BTree")).isEmpty());
    EXPECT_TRUE(helpObjectPath(QStringLiteral("::DataSpace/NameList")).isEmpty());
    const QString d = coffrel::test::freshDir(QStringLiteral("chm"));
    EXPECT_EQ(helpOutputFolder(d + QStringLiteral("m.n.chm"), {}), d + QStringLiteral("m.n"));
    // A file that is no help file fails and leaves a folder of the same name as it was.
    writeFile(d + QStringLiteral("bad.chm"), "not a help file");
    writeFile(d + QStringLiteral("bad/keep.html"), "mine");
    QString why;
    EXPECT_FALSE(unpackHelpFile(d + QStringLiteral("bad.chm"), {}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readAll(d + QStringLiteral("bad/keep.html")), QByteArray("mine"));
}

namespace {
// The help file chmcmd compiles from the pages (written below `src`, "help.chm" there), its bytes. Empty when
// chmcmd is missing or fails; `failure` then says what chmcmd said.
QByteArray compileHelp(const QString& src, const QList<std::pair<QString, QByteArray>>& pages,
                       QString* failure = nullptr)
{
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (chmcmd.isEmpty())
        return {};
    QByteArray project = "[OPTIONS]\nCompiled file=help.chm\nDefault topic=index.html\nTitle=Help\n\n[FILES]\n";
    for (const auto& [name, bytes] : pages) {
        writeFile(src + name, bytes);
        project += name.toUtf8() + '\n';
    }
    writeFile(src + QStringLiteral("help.hhp"), project);
    QProcess compiler;
    compiler.setWorkingDirectory(src);
    compiler.start(chmcmd, {QStringLiteral("help.hhp")});
    if (!compiler.waitForFinished(coffrel::test::waitMs(60000)) || compiler.exitCode() != 0) {
        if (failure)
            *failure = QStringLiteral("chmcmd failed: ") + QString::fromLocal8Bit(compiler.readAll());
        return {};
    }
    return readAll(src + QStringLiteral("help.chm"));
}
}  // namespace

// A help file made by a real compiler (Free Pascal's chmcmd) comes out page for page: a page in a sub-folder, a
// Chinese name, a compressed text and a 200 KB object read in several pieces; the compiler's internal objects are
// left out, and a second run keeps the user's copy of a page.
TEST(DiskBatch, ACompiledHelpFileUnpacksToItsOwnPages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chmcmd")).isEmpty())
        GTEST_SKIP() << "chmcmd (package fp-utils) is not installed (scripts/install-deps)";
    const QString d = coffrel::test::freshDir(QStringLiteral("chmcmd"));
    const QString src = d + QStringLiteral("project/");
    QByteArray big(200000, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    const QList<std::pair<QString, QByteArray>> pages = {
        {QStringLiteral("index.html"), "<html><body><a href=\"sub/b.html\">b</a></body></html>"},
        {QStringLiteral("sub/b.html"), "<html><body>page b</body></html>"},
        {QStringLiteral("第1章.html"), QStringLiteral("<html><body>%1</body></html>")
                                            .arg(QStringLiteral("中文 ").repeated(5000)).toUtf8()},
        {QStringLiteral("img/big.bin"), big},
    };
    QString failure;
    ASSERT_FALSE(compileHelp(src, pages, &failure).isEmpty()) << failure.toStdString();
    ASSERT_TRUE(QFileInfo(src + QStringLiteral("help.chm")).isFile());

    QString why;
    ASSERT_TRUE(unpackHelpFile(src + QStringLiteral("help.chm"), d + QStringLiteral("out"), &why)) << why.toStdString();
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    const QString out = d + QStringLiteral("out/help/");
    for (const auto& [name, bytes] : pages)
        EXPECT_EQ(readAll(out + name), bytes) << name.toStdString();
    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(written.contains(QStringLiteral("#SYSTEM")));
    EXPECT_FALSE(written.contains(QStringLiteral("$OBJINST")));

    writeFile(out + QStringLiteral("index.html"), "mine");
    EXPECT_TRUE(unpackHelpFile(src + QStringLiteral("help.chm"), d + QStringLiteral("out"), &why));
    EXPECT_EQ(readAll(out + QStringLiteral("index.html")), QByteArray("mine"));
    EXPECT_TRUE(why.contains(QStringLiteral("已存在"))) << why.toStdString();
}

// What a help file could not give is told: a name that would leave the output folder is skipped, counted and
// named; a cut-short or damaged file fails with its reason and leaves no half-written page; a file that gives
// nothing fails.
TEST(DiskBatch, SkippedObjectsAndDamagedHelpFilesAreToldByName)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("chm-damage"));
    QByteArray big(300000, Qt::Uninitialized);
    quint32 x = 777;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = char('a' + (x >> 24) % 26);
    }
    const QList<std::pair<QString, QByteArray>> pages = {
        {QStringLiteral("index.html"), "<html><body>index</body></html>"},
        {QStringLiteral("qq/evil.html"), "<html><body>outside</body></html>"},
        {QStringLiteral("big.html"), "<html><body>" + big + "</body></html>"},
    };
    const QByteArray chm = compileHelp(d + QStringLiteral("project/"), pages);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd (package fp-utils) is not installed (scripts/install-deps)";

    // One object renamed "/../evil.html" in the help file's directory (the same length keeps the file whole).
    QByteArray unsafe = chm;
    ASSERT_GT(unsafe.count("/qq/evil.html"), 0);
    unsafe.replace("/qq/evil.html", "/../evil.html");
    writeFile(d + QStringLiteral("in/unsafe.chm"), unsafe);
    QString why;
    EXPECT_TRUE(unpackHelpFile(d + QStringLiteral("in/unsafe.chm"), d + QStringLiteral("out"), &why))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("1 个对象的名称越出输出目录"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("/../evil.html"))) << why.toStdString();
    EXPECT_EQ(readAll(d + QStringLiteral("out/unsafe/index.html")), pages[0].second);
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("out/evil.html")));

    // Cut short, or overwritten in its content or its directory: a failure that names the file and says why, and
    // every page written is whole. (A directory that cannot be read to its end gives no page at all.)
    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"cut", chm.left(chm.size() * 3 / 5)},
        {"cut-header", chm.left(200)},
        {"cut-directory", chm.left(chm.indexOf("PMGL") + 100)},
        {"overwritten-directory", QByteArray(chm).replace(chm.indexOf("PMGL"), 2048, QByteArray(2048, '\x5A'))},
        {"overwritten", chm.left(chm.size() / 2) + QByteArray(chm.size() - chm.size() / 2, '\x5A')},
    };
    for (const auto& c : damaged) {
        const QString file = d + QStringLiteral("in/") + QString::fromLatin1(c.name) + QStringLiteral(".chm");
        writeFile(file, c.bytes);
        why.clear();
        EXPECT_FALSE(unpackHelpFile(file, d + QStringLiteral("out"), &why)) << c.name;
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.name) + QStringLiteral(".chm")))
            << c.name << ": " << why.toStdString();
        const QString out = d + QStringLiteral("out/") + QString::fromLatin1(c.name) + QStringLiteral("/");
        for (const auto& [name, bytes] : pages)
            if (QFileInfo::exists(out + name))
                EXPECT_EQ(readAll(out + name), bytes) << c.name << ": " << name.toStdString();
    }
}
