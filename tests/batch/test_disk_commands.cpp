// Every search, preview and execute button of the disk batch window on one small folder: the status line, the
// rows and columns each yields.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "TestSupport.h"
#include "batch/widgets/BatchWindows.h"

namespace {

// A failed ASSERT_TRUE returns from this helper only, so the failure is recorded but the calling
// test runs on without the file.
void put(const QString& path, const QByteArray& bytes)
{
    // QFile creates no folders, so the parent must exist before open(); this is also what creates
    // index_sub.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One scenario: the buttons to press and what the window shows after the last of them. Earlier
// states are not checked, so a search followed by an execute button is judged by the execute
// result alone.
struct Case {
    const char* clicks;  // buttons in turn; "*" selects every row of the table (or line of the merge list)
    // Index passed to the window's table(), naming the table that "*" selects and that is read at
    // the end.
    int table;           // -1: the merge list
    const char* status;  // the folder shows as "<d>"
    int rows;
    // Header texts joined with "|"; empty for the merge list, which has no header to read.
    const char* columns;
    // Cells are joined with "|" in column order; empty when no row is left.
    const char* first;  // the first row's texts
};

}  // namespace

TEST(DiskBatchCommands, EachButtonYieldsItsRowsAndStatus)
{
    // Status texts are compared exactly, so the full-width "。" and the plain "." are not
    // interchangeable. The names in the folder decide the rows: Command3 pads ab12 to ab0012, and
    // Command4 turns index_1 into 0000_1. After an execute button the expected row count is often
    // 0, but Command32, Command50, Command35 and Command39 leave their rows standing.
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
    // Numbers the folders, so a case that renames or deletes files cannot change what the next one
    // finds.
    int n = 0;
    for (const Case& c : cases) {
        // The files go one level down, in "src", because Command35 reports its merged file as
        // "<d>.txt", beside that folder; this way it still lands inside the case's own folder.
        const QString d = coffrel::test::freshDir(QStringLiteral("disk_commands_%1").arg(n++)) + QStringLiteral("src");
        put(d + QStringLiteral("/index_1.txt"), "first\r\nsecond");
        put(d + QStringLiteral("/第三章.txt"), "\r\n\r\nbody");
        put(d + QStringLiteral("/说明.htm"), "<p>x</p>");
        put(d + QStringLiteral("/ab12.txt"), "x\r\n\r\ny");
        put(d + QStringLiteral("/index_sub/第十二章.txt"), "z");
        Form批量处理文件 w;
        w.setPath(d);
        w.text(QStringLiteral("Text26"))->setPlainText(QStringLiteral("y\\#/Y"));
        // "Command8 * Command26" becomes three steps: search, select all rows, execute. The order
        // matters, since the selection needs the rows that the search brought.
        for (const QString& click : QString::fromUtf8(c.clicks).split(QLatin1Char(' '))) {
            if (click == QLatin1String("*")) {
                if (c.table < 0)
                    w.mergeList()->selectAll();
                else
                    w.table(c.table)->selectAll();
            } else {
                // No event loop runs between the steps, so a command has to be finished when
                // click() returns.
                w.button(click)->click();
            }
        }
        // Takes its argument by value because QString::replace changes the string in place. The
        // folder differs per case, and "<d>" makes the texts comparable.
        auto local = [&](QString t) { return t.replace(d, QStringLiteral("<d>")); };
        int rows = 0;
        QString columns, first;
        if (c.table < 0) {
            rows = w.mergeList()->count();
            // item(0) is null on an empty list, hence the check of rows first.
            first = rows ? local(w.mergeList()->item(0)->text()) : QString();
        } else {
            QTreeWidget* t = w.table(c.table);
            rows = t->topLevelItemCount();
            QStringList h, r;
            // Headers are read even when the table is empty, so a case with 0 rows still checks
            // its columns.
            for (int i = 0; i < t->columnCount(); ++i) {
                h << t->headerItem()->text(i);
                if (rows)
                    r << local(t->topLevelItem(0)->text(i));
            }
            columns = h.join(QLatin1Char('|'));
            first = r.join(QLatin1Char('|'));
        }
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the clicks in
        // the message tell which case it was.
        EXPECT_EQ(local(w.statusText()), QString::fromUtf8(c.status)) << c.clicks;
        EXPECT_EQ(rows, c.rows) << c.clicks;
        EXPECT_EQ(columns, QString::fromUtf8(c.columns)) << c.clicks;
        EXPECT_EQ(first, QString::fromUtf8(c.first)) << c.clicks;
    }
}
