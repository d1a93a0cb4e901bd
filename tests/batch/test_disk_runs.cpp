// Batch operations over a real temporary folder: previews, renames that never replace a file, content
// operations that keep a file's encoding, stale rows, stopping.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QDir>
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
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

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
    put(d + QStringLiteral("a1.txt"), "one");
    put(d + QStringLiteral("a01.txt"), "zero-one");
    put(d + QStringLiteral("v1.b.txt"), "dots");
    put(d + QStringLiteral("Ch1.TXT"), "upper");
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
    EXPECT_EQ(get(d + QStringLiteral("a01.txt")), QByteArray("zero-one"));
    EXPECT_EQ(get(d + QStringLiteral("a1.txt")), QByteArray("one"));
    EXPECT_EQ(get(d + QStringLiteral("v01.b.txt")), QByteArray("dots"));
    EXPECT_EQ(get(d + QStringLiteral("Ch01.txt")), QByteArray("upper"));
}

// The batch windows list a folder as the file utility does, in its order: files and links to files of the
// filter in any letter case, never folders, broken links or names starting with "."; names alike but for case
// or for zeros in front of a number keep their places.
TEST(DiskBatch, FolderListingsAreTheFileUtilitysInItsOrder)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("listing"));
    for (const char* n : {"a1.txt", "a01.txt", "A1.txt", "B.TXT", "b.txt", "第10章.txt", "第9章.txt", "第十章.Txt",
                          ".hidden.txt", "[x].txt", "t.tat", "noext", "y.txt.bak", "Ks.txt"})
        put(d + QString::fromUtf8(n), "x");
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
    put(d + QStringLiteral("README"), "r");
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
        put(d + QString::fromLatin1(n), n);
    DiskItems items;
    items.clear();
    items.append({d + QStringLiteral("a?.txt"), {}, {}, {}});
    items.append({d + QStringLiteral("*.txt"), {}, {}, {}});
    clsStrOP defs;
    EXPECT_EQ(runDiskOperation(items, allRows(items), 1, false, {}, defs).applied, 2);
    EXPECT_EQ(names(d), (QStringList{QStringLiteral("ab.txt"), QStringLiteral("c.txt")}));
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
        {"back", QStringLiteral("x\\y"), "新名称含有路径分隔符"},
        {"line", QStringLiteral("a\nb"), "新名称含有控制字符"},
        {"long", QString(300, QLatin1Char('x')), "名称太长"},
        {"fine", QStringLiteral("fine2"), ""},
    };
    for (const Case& c : cases)
        put(sub + QString::fromLatin1(c.title) + QStringLiteral(".txt"), c.title);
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
    EXPECT_EQ(r.applied, 1);
    EXPECT_TRUE(r.lastError.startsWith(QStringLiteral("无法改名 "))) << r.lastError.toStdString();
    EXPECT_EQ(names(sub), (QStringList{QStringLiteral("back.txt"), QStringLiteral("fine2.txt"), QStringLiteral("line.txt"),
                                       QStringLiteral("long.txt"), QStringLiteral("tmp.txt"), QStringLiteral("up.txt")}));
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
    put(d + QStringLiteral("keep.htm"), "<p>k</p>");
    put(d + QStringLiteral("x.txt"), "x");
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
        put(d + QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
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
    put(d + QStringLiteral("a.htm"), "<html><body><p>new text</p></body></html>");
    put(d + QStringLiteral("a.txt"), "the user's own notes");
    put(d + QStringLiteral("b.html"), "<html><body><p>bee</p></body></html>");
    put(d + QStringLiteral("sub/c.htm"), "<html><body><p>sea</p></body></html>");
    put(d + QStringLiteral("empty.htm"), "<html><body></body></html>");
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
    EXPECT_EQ(get(d + QStringLiteral("a.txt")), QByteArray("the user's own notes"));
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("a.htm")));      // not converted: kept
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("empty.htm")));  // no text: kept
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("b.html")));
    EXPECT_TRUE(coffrel::fromGB(get(d + QStringLiteral("b.txt"))).contains(QStringLiteral("bee")));
    EXPECT_TRUE(coffrel::fromGB(get(d + QStringLiteral("sub/c.txt"))).contains(QStringLiteral("sea")));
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
        put(d + QString::fromUtf8(c.name), encodeText(text, c.enc));
    put(d + QStringLiteral("lf.txt"), coffrel::toGB(QStringLiteral("x\n\ny\n")));
    DiskItems items;
    items.clear();
    collectFiles(items, d, QStringLiteral("txt"), false);
    clsStrOP defs;
    defs.setSrcRep(QStringLiteral("a\\#/aa"));
    EXPECT_EQ(runDiskOperation(items, allRows(items), 4, false, {}, defs).applied, 6);
    EXPECT_EQ(runDiskOperation(items, allRows(items), 7, false, {}, defs).applied, 6);
    const QString expected = QStringLiteral("中文 aa\r\nb aa\r\n");
    for (const Case& c : cases) {
        const QByteArray b = get(d + QString::fromUtf8(c.name));
        EXPECT_EQ(detectEncoding(b), c.enc) << c.name;
        EXPECT_EQ(b, encodeText(expected, c.enc)) << c.name;
    }
    EXPECT_EQ(get(d + QStringLiteral("lf.txt")), QByteArray("x\ny\n"));
    // A second blank-line run changes no byte.
    const QByteArray before = get(d + QStringLiteral("gb.txt"));
    runDiskOperation(items, allRows(items), 7, false, {}, defs);
    EXPECT_EQ(get(d + QStringLiteral("gb.txt")), before);
    // A file of blank lines only is left and not counted.
    put(d + QStringLiteral("blank.txt"), "  \r\n\r\n");
    items.clear();
    collectFiles(items, d, QStringLiteral("txt"), false);
    QList<BatchRow> one;
    for (qint32 i = 1; i <= items.count(); ++i)
        if (items.at(i)->name.endsWith(QStringLiteral("blank.txt")))
            one.append({items.generation(), i, true});
    EXPECT_EQ(runDiskOperation(items, one, 7, false, {}, defs).applied, 0);
    EXPECT_EQ(get(d + QStringLiteral("blank.txt")), QByteArray("  \r\n\r\n"));
}

TEST(DiskBatch, PrefixMovesAndGatheringNeverReplaceAFile)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("prefix"));
    put(d + QStringLiteral("Abc12.txt"), "1");
    put(d + QStringLiteral("abc3.txt"), "2");
    put(d + QStringLiteral("index7.txt"), "3");
    put(d + QStringLiteral("abc/abc3.txt"), "already there");
    DiskItems items;
    items.clear();
    EXPECT_EQ(previewPrefixMovesDisk(items, d, QStringLiteral("txt")), 3);
    ASSERT_EQ(items.count(), 2);
    clsStrOP defs;
    EXPECT_EQ(runDiskOperation(items, allRows(items), 5, false, {}, defs).applied, 1);
    EXPECT_EQ(get(d + QStringLiteral("abc/abc3.txt")), QByteArray("already there"));
    EXPECT_EQ(get(d + QStringLiteral("abc3.txt")), QByteArray("2"));
    EXPECT_EQ(get(d + QStringLiteral("abc/Abc12.txt")), QByteArray("1"));

    const QString g = coffrel::test::freshDir(QStringLiteral("gather"));
    put(g + QStringLiteral("s1/n.txt"), "first");
    put(g + QStringLiteral("s2/n.txt"), "second");
    put(g + QStringLiteral("t/n.txt"), "in the target");
    items.clear();
    EXPECT_EQ(collectSmallFolderMovesDisk(items, g, g + QStringLiteral("t"), QStringLiteral("txt"), 2), 2);
    EXPECT_EQ(runDiskOperation(items, allRows(items), 6, false, {}, defs).applied, 2);
    EXPECT_EQ(get(g + QStringLiteral("t/n.txt")), QByteArray("in the target"));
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
    put(d + QStringLiteral("bad.chm"), "not a help file");
    put(d + QStringLiteral("bad/keep.html"), "mine");
    QString why;
    EXPECT_FALSE(unpackHelpFile(d + QStringLiteral("bad.chm"), {}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(get(d + QStringLiteral("bad/keep.html")), QByteArray("mine"));
}

// A help file made by a real compiler (Free Pascal's chmcmd) comes out page for page: a page in a sub-folder, a
// Chinese name, a compressed text and a 200 KB object read in several pieces; the compiler's internal objects are
// left out, and a second run keeps the user's copy of a page.
TEST(DiskBatch, ACompiledHelpFileUnpacksToItsOwnPages)
{
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (chmcmd.isEmpty())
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
    QByteArray project = "[OPTIONS]\nCompiled file=help.chm\nDefault topic=index.html\nTitle=Help\n\n[FILES]\n";
    for (const auto& [name, bytes] : pages) {
        put(src + name, bytes);
        project += name.toUtf8() + '\n';
    }
    put(src + QStringLiteral("help.hhp"), project);
    QProcess compiler;
    compiler.setWorkingDirectory(src);
    compiler.start(chmcmd, {QStringLiteral("help.hhp")});
    ASSERT_TRUE(compiler.waitForFinished(coffrel::test::waitMs(60000)));
    ASSERT_EQ(compiler.exitCode(), 0) << compiler.readAll().toStdString();
    ASSERT_TRUE(QFileInfo(src + QStringLiteral("help.chm")).isFile());

    QString why;
    ASSERT_TRUE(unpackHelpFile(src + QStringLiteral("help.chm"), d + QStringLiteral("out"), &why)) << why.toStdString();
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    const QString out = d + QStringLiteral("out/help/");
    for (const auto& [name, bytes] : pages)
        EXPECT_EQ(get(out + name), bytes) << name.toStdString();
    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(written.contains(QStringLiteral("#SYSTEM")));
    EXPECT_FALSE(written.contains(QStringLiteral("$OBJINST")));

    put(out + QStringLiteral("index.html"), "mine");
    EXPECT_TRUE(unpackHelpFile(src + QStringLiteral("help.chm"), d + QStringLiteral("out"), &why));
    EXPECT_EQ(get(out + QStringLiteral("index.html")), QByteArray("mine"));
    EXPECT_TRUE(why.contains(QStringLiteral("已存在"))) << why.toStdString();
}

namespace {
// A help file compiled by chmcmd from the pages, its bytes; empty when the compiler is missing or fails.
QByteArray compileHelp(const QString& src, const QList<std::pair<QString, QByteArray>>& pages)
{
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (chmcmd.isEmpty())
        return {};
    QByteArray project = "[OPTIONS]\nCompiled file=help.chm\nDefault topic=index.html\nTitle=Help\n\n[FILES]\n";
    for (const auto& [name, bytes] : pages) {
        put(src + name, bytes);
        project += name.toUtf8() + '\n';
    }
    put(src + QStringLiteral("help.hhp"), project);
    QProcess compiler;
    compiler.setWorkingDirectory(src);
    compiler.start(chmcmd, {QStringLiteral("help.hhp")});
    if (!compiler.waitForFinished(coffrel::test::waitMs(60000)) || compiler.exitCode() != 0)
        return {};
    return get(src + QStringLiteral("help.chm"));
}

}  // namespace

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
    put(d + QStringLiteral("in/unsafe.chm"), unsafe);
    QString why;
    EXPECT_TRUE(unpackHelpFile(d + QStringLiteral("in/unsafe.chm"), d + QStringLiteral("out"), &why))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("1 个对象的名称越出输出目录"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("/../evil.html"))) << why.toStdString();
    EXPECT_EQ(get(d + QStringLiteral("out/unsafe/index.html")), pages[0].second);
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
        put(file, c.bytes);
        why.clear();
        EXPECT_FALSE(unpackHelpFile(file, d + QStringLiteral("out"), &why)) << c.name;
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.name) + QStringLiteral(".chm")))
            << c.name << ": " << why.toStdString();
        const QString out = d + QStringLiteral("out/") + QString::fromLatin1(c.name) + QStringLiteral("/");
        for (const auto& [name, bytes] : pages)
            if (QFileInfo::exists(out + name))
                EXPECT_EQ(get(out + name), bytes) << c.name << ": " << name.toStdString();
    }
}
