// Every search, preview and execute button of both batch windows, on one small library and one small folder: the
// status line, the rows and columns each yields, and for the library window what each says without a source.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "batch/widgets/BatchWindows.h"
#include "common/Provided.h"
#include "workspace/WorkspaceHooks.h"

namespace {

// The category picker answers with `answer` (the category "目标" unless told) and keeps where it opened.
class TargetPicker : public coffrel::workspace::LibraryListWindow {
public:
    // Ignores the library it is handed and answers at once, so a click on a "..." button runs to
    // its end without a dialog waiting for input.
    qint32 pick(ctreebook*, qint32 selected) override
    {
        openedAt = selected;
        return answer;
    }
    // Static because the test gives the picker object away to `provide` and keeps no pointer to
    // it. The value therefore outlives a test, and whoever changes it must put 9 back.
    static inline qint32 answer = 9;
    // -1 until the first pick, which sets it apart from 0, the value a window passes when it has
    // nothing selected yet.
    static inline qint32 openedAt = -1;
};

// Builds the tree the case tables count on: category 2 holds entries 3 to 6 and categories 7 and
// 9, and category 7 holds entry 8. The ids matter as much as the titles, since 2 is the source the
// tests set, 9 is the picker's default answer and 8 serves as an entry whose category is 7. Adding
// or moving an item here changes the expected counts in the tables below.
void fill(coffrel::test::TestLibrary& lib)
{
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("index_1"), false, "第一行\r\n第二行");
    lib.add(4, 2, QStringLiteral("第三章"), false, "\r\n\r\n正文");
    // The one entry given a type of its own. The others show as "txt", so the searches for web
    // pages expect exactly this row.
    lib.add(5, 2, QStringLiteral("说明"), false, "<p>说明</p>", QStringLiteral("htm"));
    // The only text with a small "y", which is why "Command17 * Command32" expects 1 replaced
    // document with the definition set in `runOnLibrary`.
    lib.add(6, 2, QStringLiteral("ab12"), false, "x\r\n\r\ny");
    // Together with category 9 this makes the 2 rows of Command42. Its title alone contains
    // "index", so the rename preview of Command10 yields one row, "0000_sub".
    lib.add(7, 2, QStringLiteral("index_sub"), true);
    lib.add(8, 7, QStringLiteral("第十二章"), false, "z");
    lib.add(9, 2, QStringLiteral("目标"), true);
}

using coffrel::test::writeFile;

// One row of a test table, filled in by position, so the order of the fields is fixed. The texts
// are UTF-8 literals and are converted only when compared.
struct Case {
    const char* clicks;  // buttons in turn; "*" selects every row of the table (or line of the merge list)
    int table;           // -1: the merge list
    const char* status;  // the disk window's folder shows as "<d>"
    // Counted after the last click, not after the search: an execute that removes the rows it
    // applied expects 0 here.
    int rows;
    // Header texts joined with "|". A trailing "|" stands for a last column with an empty header,
    // so "新名称|原名称|子项目|" means four columns. Empty for the merge list, which has no headers.
    const char* columns;
    // Joined like the headers, and empty when no row is left.
    const char* first;               // the first row's texts
    const char* withoutSource = "";  // the library window's status after the same clicks with no source category
};

struct Outcome {
    QString status;
    int rows = 0;
    QString columns, first;
};

// The clicks of a case, then what the window shows; `local` writes a folder in the texts as "<d>".
Outcome clickThrough(coffrel::batch::BatchFrame& w, const Case& c, const std::function<QString(QString)>& local)
{
    // The clicks run in order on one window, so each builds on the state the last one left: in
    // "Command3 * Command21" the search fills table 0, "*" selects its rows and the execute works
    // on that selection. Names are split at single spaces, so two spaces in a row would ask for a
    // button with an empty name.
    for (const QString& click : QString::fromUtf8(c.clicks).split(QLatin1Char(' '))) {
        if (click == QLatin1String("*")) {
            if (c.table < 0)
                w.mergeList()->selectAll();
            else
                w.table(c.table)->selectAll();
        } else {
            // `click()` runs the connected handlers before it returns, so the status and rows can
            // be read right after the loop without spinning the event loop.
            w.button(click)->click();
        }
    }
    Outcome o;
    o.status = local(w.statusText());
    // Leaves `columns` unset; a null QString compares equal to the empty text the merge cases
    // expect.
    if (c.table < 0) {
        o.rows = w.mergeList()->count();
        o.first = o.rows ? local(w.mergeList()->item(0)->text()) : QString();
        return o;
    }
    QTreeWidget* t = w.table(c.table);
    o.rows = t->topLevelItemCount();
    QStringList h, r;
    for (int i = 0; i < t->columnCount(); ++i) {
        h << t->headerItem()->text(i);
        // With no rows `topLevelItem(0)` is null, so the cells are skipped while the headers are
        // still collected. `first` then joins to an empty text rather than to a row of bare "|".
        if (o.rows)
            r << local(t->topLevelItem(0)->text(i));
    }
    o.columns = h.join(QLatin1Char('|'));
    o.first = r.join(QLatin1Char('|'));
    return o;
}

// Uses EXPECT rather than ASSERT, so one wrong field does not hide the others or stop the
// remaining cases. The clicks are printed because the failing line is the same for every case.
void expectCase(const Outcome& o, const Case& c)
{
    EXPECT_EQ(o.status, QString::fromUtf8(c.status)) << c.clicks;
    EXPECT_EQ(o.rows, c.rows) << c.clicks;
    EXPECT_EQ(o.columns, QString::fromUtf8(c.columns)) << c.clicks;
    EXPECT_EQ(o.first, QString::fromUtf8(c.first)) << c.clicks;
}

// Runs one case on a library and window of its own, since many cases delete, rename or move
// entries and would spoil the counts of the next.
Outcome runOnLibrary(const Case& c, int n, bool withSource)
{
    // Case 3 uses "commands_3_1" with a source and "commands_3_0" without, so the two runs of a
    // case never share a name.
    coffrel::test::TestLibrary lib(QStringLiteral("commands_%1_%2").arg(n).arg(withSource));
    fill(lib);
    // Declared after `lib`, so the window is destroyed first and never outlives the book it points
    // to.
    Form批量修改书库 w;
    w.setCbook(&lib.book);
    if (withSource)
        w.setBooklxid(2);
    // In the box this reads y\#/Y: the text to find, the separator \#/ and its replacement.
    w.text(QStringLiteral("Text26"))->setPlainText(QStringLiteral("y\\#/Y"));
    // The title for the merged document, which the status of the Command35 case repeats between
    // "<" and ">".
    w.edit(QStringLiteral("Text30"))->setText(QStringLiteral("合并"));
    return clickThrough(w, c, [](QString t) { return t; });
}

}  // namespace

TEST(LibraryBatchCommands, EachButtonYieldsItsRowsAndStatus)
{
    // Must be in place before any Command2 click, which asks the provided picker for the target
    // category.
    coffrel::provide<coffrel::workspace::LibraryListWindow>(std::make_unique<TargetPicker>());
    // The status is the one left by the last click that set one. Without a source a search reports
    // the error, but an execute after it usually overwrites that with a count of 0; the merge of
    // Command35 is the exception and leaves the search's error standing. Renames, moves and
    // deletes take their applied rows out of the table, as in "Command3 * Command21" (2 rows to
    // 0), while text replacements, Command28, title changes and the merge keep theirs.
    const Case cases[] = {
        {"Command45", 0, "共搜索到 4 个文档。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command46", 1, "共搜索到 4 个文档。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command43", 2, "共搜索到 4 个文档。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command44", 3, "共搜索到 4 个文档。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command48", 8, "共搜索到 3 个文档。", 3, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command47", 9, "共搜索到 4 个文档。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command42", 12, "共搜索到 2 个文档。", 2, "原名称|原大小|原格式", "index_sub|0K|", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command37", 14, "共搜索到 4 个文档。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command8", 5, "共搜索到文档 1 个.", 1, "原名称|原大小|原格式", "说明|1K|htm", "源书类设置有问题。"},
        {"Command17", 11, "共搜索到 4 个文档。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command15", 10, "共搜索到文档 1 个.", 1, "新名称|原名称|原大小|原格式", "说明.txt|说明|1K|htm", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command16", 6, "共搜索到文档 1 个.", 1, "原名称|原大小|原格式", "说明|1K|htm", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command1", 1, "共搜索到 4 个文档.", 4, "新名称|原名称|原大小|新格式", "index_1.htm|index_1|1K|htm", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command3", 0, "共收集到 2 个文档.", 2, "新名称|原名称|原大小|原格式", "index_0001|index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command4", 2, "共收集到 1 个文档.", 1, "新名称|原名称|原大小|原格式", "0000_1|index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command12", 3, "共收集到 0 个文档.", 0, "新名称|原名称|原大小|原格式", "", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command11", 3, "共收集到 1 个文档.", 1, "新名称|原名称|原大小|原格式", "index|index_1|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command14", 9, "共收集到 2 个文档.", 2, "新名称|原名称|原大小|原格式", "第003章|第三章|1K|txt", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command10", 12, "共搜索到 1 个资料类。", 1, "新名称|原名称|原大小|原格式", "0000_sub|index_sub|0K|", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command13", 8, "共搜索到 3 个文档.", 3, "新名称|原名称|新子资料类|", "index_1|index_1|index_|", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command5", 4, "请选择正确的目标资料类。", 0, "新名称|原名称", "", "移动文档出错: 获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command2 Command5", 4, "共搜索到文档 4 个.", 4, "新名称|原名称|子项目|", "书/目标/index_1|index_1|9|", "移动文档出错: 获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command34", -1, "共搜索到 3 个文档。", 3, "", "index_1", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command6", 7, "共搜索到 3 个标题。", 3, "新标题|原标题", "index_1|index_1", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command6 Command20", 7, "共搜索到 3 个标题。", 3, "新标题|原标题", "a0001|index_1", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command38", 13, "共搜索到 3 个标题。", 3, "新标题|原标题", "index_1|index_1", "获取源资料类不正确，请选择正确的要处理资料类！"},
        {"Command8 * Command26", 5, "共删除 1 个文档。", 0, "原名称|原大小|原格式", "", "共删除 0 个文档。"},
        {"Command16 * Command27", 6, "共删除 1 个文档。", 0, "原名称|原大小|原格式", "", "共删除 0 个文档。"},
        {"Command3 * Command21", 0, "共更改 2 个文档.", 0, "新名称|原名称|原大小|原格式", "", "共更改 0 个文档."},
        {"Command4 * Command23", 2, "共更改 1 个文档.", 0, "新名称|原名称|原大小|原格式", "", "共更改 0 个文档."},
        {"Command12 * Command24", 3, "共更改 0 个文档.", 0, "新名称|原名称|原大小|原格式", "", "共更改 0 个文档."},
        {"Command14 * Command30", 9, "共更改 2 个文档.", 0, "新名称|原名称|原大小|原格式", "", "共更改 0 个文档."},
        {"Command15 * Command31", 10, "共更改 1 个文档.", 0, "新名称|原名称|原大小|原格式", "", "共更改 0 个文档."},
        {"Command13 * Command29", 8, "共更改 3 个文档.", 0, "新名称|原名称|新子资料类|", "", "共更改 0 个文档."},
        {"Command10 * Command33", 12, "共更改 1 个资料类。", 0, "新名称|原名称|原大小|原格式", "", "共更改 0 个资料类。"},
        {"Command1 * Command22", 1, "共更改 4 个文档.", 0, "新名称|原名称|原大小|新格式", "", "共更改 0 个文档."},
        {"Command17 * Command50", 11, "共替换 4 个文档.", 4, "原名称|原大小|原格式", "index_1|1K|txt", "共替换 0 个文档."},
        {"Command17 * Command32", 11, "共替换 1 个文档.", 4, "原名称|原大小|原格式", "index_1|1K|txt", "共替换 0 个文档."},
        {"Command2 Command5 * Command25", 4, "移动完成！共移动 4 个文档.", 0, "新名称|原名称|子项目|", "", "移动完成！共移动 0 个文档."},
        {"Command37 * Command28", 14, "共更改 4 条记录。", 4, "原名称|原大小|原格式", "index_1|1K|txt", "共更改 0 条记录。"},
        {"Command6 Command20 * Command9", 7, "共改名 3 个标题，0 个未改名。", 3, "新标题|原标题", "a0001|index_1", "共改名 0 个标题，0 个未改名。"},
        {"Command38 * Command39", 13, "共改名 0 个标题，3 个未改名。", 3, "新标题|原标题", "index_1|index_1", "共改名 0 个标题，0 个未改名。"},
        {"Command34 * Command35", -1, "选定文档被合并到<合并>。", 3, "", "index_1", "获取源资料类不正确，请选择正确的要处理资料类！"},
    };
    int n = 0;
    for (const Case& c : cases) {
        expectCase(runOnLibrary(c, n, true), c);
        // `n` moves on only here, after both runs of the case have used it. Just the status is
        // compared for the run without a source.
        EXPECT_EQ(runOnLibrary(c, n++, false).status, QString::fromUtf8(c.withoutSource)) << c.clicks;
    }
    // Takes the picker out again so that tests run later in the same process do not find it.
    coffrel::withdraw<coffrel::workspace::LibraryListWindow>();
}

// "..." of the source picks the source (an entry stands for its category); "..." of "移动子目录文档" picks the
// target category, opened at the last target, and says so when the pick names none.
TEST(LibraryBatchCommands, ThePickersSetTheSourceAndTheTarget)
{
    coffrel::provide<coffrel::workspace::LibraryListWindow>(std::make_unique<TargetPicker>());
    coffrel::test::TestLibrary lib(QStringLiteral("commands_pickers"));
    fill(lib);
    Form批量修改书库 w;
    w.setCbook(&lib.book);
    // 8 is an entry inside category 7, so the source must come out as 7 and not as 8.
    TargetPicker::answer = 8;
    w.button(QStringLiteral("Command7"))->click();
    EXPECT_EQ(w.sourceCategory(), 7);
    // No source was set before the click, hence 0.
    EXPECT_EQ(TargetPicker::openedAt, 0);
    TargetPicker::answer = 9;
    w.button(QStringLiteral("Command2"))->click();
    // No target has been picked yet, so the picker opens at the source category, 7.
    EXPECT_EQ(TargetPicker::openedAt, 7);
    EXPECT_EQ(w.edit(QStringLiteral("Text10"))->text(), lib.book.getPPathName(9, true));
    // 0 names no category. The picker still opens at 9, the target of the pick before, and the
    // status reports the failed choice.
    TargetPicker::answer = 0;
    w.button(QStringLiteral("Command2"))->click();
    EXPECT_EQ(TargetPicker::openedAt, 9);
    EXPECT_EQ(w.statusText(), QStringLiteral("资料类不存在。"));
    // The answer is shared by all tests in the process, and the Command2 cases above count on 9.
    TargetPicker::answer = 9;
    coffrel::withdraw<coffrel::workspace::LibraryListWindow>();
}

TEST(DiskBatchCommands, EachButtonYieldsItsRowsAndStatus)
{
    // `withoutSource` keeps its empty default and is not looked at here. New names keep their
    // suffix: Command3 turns "ab12.txt" into "ab0012.txt", padding the number to four digits.
    const Case cases[] = {
        {"Command45", 0, "共搜索到 4 个文件。", 4, "原名称", "<d>/第三章.txt"},
        {"Command46", 1, "共搜索到 4 个文件。", 4, "原名称", "<d>/第三章.txt"},
        {"Command43", 2, "共搜索到 4 个文件。", 4, "原名称", "<d>/第三章.txt"},
        {"Command44", 3, "共搜索到 4 个文件。", 4, "原名称", "<d>/第三章.txt"},
        {"Command48", 8, "共搜索到 3 个文件。", 3, "原名称", "<d>/第三章.txt"},
        {"Command47", 9, "共搜索到 4 个文件。", 4, "原名称", "<d>/第三章.txt"},
        {"Command42", 12, "共搜索到 1 个文件。", 1, "原名称", "<d>/index_sub"},
        {"Command15", 10, "共搜索到 1 个文件。", 1, "原名称", "<d>/说明.htm"},
        {"Command51", 14, "共搜索到 0 个文件。", 0, "原名称", ""},
        {"Command8", 5, "共搜索到 1 个文件。", 1, "原名称", "<d>/说明.htm"},
        {"Command17", 11, "共搜索到 4 个文件。", 4, "原名称", "<d>/第三章.txt"},
        {"Command9", 7, "共搜索到 0 文件。", 0, "原名称", ""},
        {"Command1", 1, "共搜索到 4 个文件.", 4, "新名称|原名称", "第三章.htm|<d>/第三章.txt"},
        {"Command3", 0, "共收集到 2 个文件.", 2, "新名称|原名称", "ab0012.txt|<d>/ab12.txt"},
        {"Command4", 2, "共收集到 1 个文件.", 1, "新名称|原名称", "0000_1.txt|<d>/index_1.txt"},
        {"Command12", 3, "共收集到 0 个文件.", 0, "新名称|原名称", ""},
        {"Command11", 3, "共收集到 1 个文件.", 1, "新名称|原名称", "index.txt|<d>/index_1.txt"},
        {"Command14", 9, "共收集到 2 个文件.", 2, "新名称|原名称", "第003章.txt|<d>/第三章.txt"},
        {"Command10", 12, "共搜索到 1 个目录。", 1, "新名称|原名称", "0000_sub|<d>/index_sub"},
        {"Command13", 8, "共搜索到 3 个文件.", 3, "新名称|原名称|新子目录", "第三章.txt|<d>/第三章.txt|第三章"},
        {"Command16", 6, "共搜索到文件 1 个.", 1, "原名称", "<d>/说明.htm"},
        {"Command5", 4, "共搜索到文件 1 个.", 1, "新名称|原名称", "第十二章.txt|<d>/index_sub/第十二章.txt"},
        {"Command34", -1, "共搜索到 3 个文件。", 3, "", "<d>/第三章.txt"},
        {"Command38", 13, "共搜索到 3 个文件。", 3, "新标题|原标题|文件名", "第三章|第三章|<d>/第三章.txt"},
        {"Command8 * Command26", 5, "共删除 1 个文件。", 0, "原名称", ""},
        {"Command16 * Command27", 6, "共删除 1 个文件。", 0, "原名称", ""},
        {"Command3 * Command21", 0, "共更改 2 个文件.", 0, "新名称|原名称", ""},
        {"Command1 * Command22", 1, "共更改 4 个文件.", 0, "新名称|原名称", ""},
        {"Command4 * Command23", 2, "共更改 1 个文件.", 0, "新名称|原名称", ""},
        {"Command11 * Command24", 3, "共更改 1 个文件.", 0, "新名称|原名称", ""},
        {"Command14 * Command30", 9, "共更改 2 个文件.", 0, "新名称|原名称", ""},
        {"Command13 * Command29", 8, "共更改 3 个文件.", 0, "新名称|原名称|新子目录", ""},
        {"Command10 * Command33", 12, "共更改 1 个目录。", 0, "新名称|原名称", ""},
        {"Command15 * Command31", 10, "共转换 1 个文件.", 0, "原名称", ""},
        {"Command17 * Command32", 11, "共替换 4 个文件.", 4, "原名称", "<d>/第三章.txt"},
        {"Command17 * Command50", 11, "共替换 4 个文件.", 4, "原名称", "<d>/第三章.txt"},
        {"Command5 * Command25", 4, "移动完成！共移动 1 个文件.", 0, "新名称|原名称", ""},
        {"Command34 * Command35", -1, "选定文件被合并到<<d>.txt>。", 3, "", "<d>/第三章.txt"},
        {"Command38 * Command39", 13, "共改名 0 个文件，3 个未改名。", 3, "新标题|原标题|文件名", "第三章|第三章|<d>/第三章.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The files go into "src" below the fresh folder because the merge case names no output
        // file: its result is "<d>.txt", that is "src.txt" beside "src", which still lies in this
        // case's own folder and not among its sources.
        const QString d = coffrel::test::freshDir(QStringLiteral("disk_commands_%1").arg(n++)) + QStringLiteral("src");
        writeFile(d + QStringLiteral("/index_1.txt"), "first\r\nsecond");
        writeFile(d + QStringLiteral("/第三章.txt"), "\r\n\r\nbody");
        writeFile(d + QStringLiteral("/说明.htm"), "<p>x</p>");
        writeFile(d + QStringLiteral("/ab12.txt"), "x\r\n\r\ny");
        // The only file below a subfolder: Command5 lists just this one, and the searches that
        // expect 4 files count the four above.
        writeFile(d + QStringLiteral("/index_sub/第十二章.txt"), "z");
        Form批量处理文件 w;
        w.setPath(d);
        w.text(QStringLiteral("Text26"))->setPlainText(QStringLiteral("y\\#/Y"));
        // `t` is a copy, so replacing in it leaves the window's text alone. The full path differs
        // per case and machine; swapping it for "<d>" lets the table hold fixed texts.
        expectCase(clickThrough(w, c, [&](QString t) { return t.replace(d, QStringLiteral("<d>")); }), c);
    }
}
