// A folder of chapters renumbered and renamed with the batch window, opened from the file pane's menu, and a
// long text split by the splitter: every file is renamed or left as it was (a name taken stays untouched),
// no file is lost, and the pieces of the split text give it back whole.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "Journey.h"
#include "ScriptedMenu.h"
#include "app/widgets/MainWindow.h"
#include "batch/widgets/BatchWindows.h"
#include "batch/widgets/ToolWindows.h"
#include "common/Dialogs.h"
#include "workspace/FileSystemPane.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

// Every file below a folder: its path relative to the folder, with its bytes.
QMap<QString, QByteArray> filesIn(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(dir).relativeFilePath(p), Journey::readFile(p));
    }
    return out;
}

// Brings the batch window's tab up, as a click on it does.
void showTab(Form批量处理文件* w, const QString& title)
{
    for (int i = 0; i < w->tabs()->count(); ++i)
        if (w->tabs()->tabText(i) == title)
            w->tabs()->setCurrentIndex(i);
    QCoreApplication::processEvents();
}

class BatchFiles : public Journey {};

TEST_F(BatchFiles, RenumberRenameAndSplitLoseNothing)
{
    const QString disk = folder(QStringLiteral("disk"));
    const QString novel = disk + QStringLiteral("小说/");
    const QMap<QString, QByteArray> before = {
        {QStringLiteral("第一章.txt"), "chapter one"},
        {QStringLiteral("第十二章.txt"), "chapter twelve"},
        {QStringLiteral("第一百零五章.txt"), "chapter one hundred and five"},
        // The name the first chapter would get is taken: that file and the chapter stay as they are.
        {QStringLiteral("第001章.txt"), "an older first chapter"},
        {QStringLiteral("index_前言.txt"), "preface"},
    };
    for (auto it = before.begin(); it != before.end(); ++it)
        writeFile(novel + it.key(), it.value());
    QByteArray longText;
    for (int i = 0; longText.size() < 260 * 1024; ++i)
        longText += "Line " + QByteArray::number(i) + " of the long text, long enough to be cut in pieces.\n";
    longText.chop(1);
    const QString longFile = disk + QStringLiteral("长文/长文.txt");
    writeFile(longFile, longText);

    run([&](FormTamsel私密保险库& w) {
        workspace::LibraryWorkspace& ws = workspaceOf(w);
        Form批量处理文件* batch = nullptr;
        step(QStringLiteral("batch-window"), [&] {
            ASSERT_TRUE(clickToolbar(w, QStringLiteral("path")));
            ws.fileSystem().initFolderTree(disk);
            ASSERT_TRUE(waitFor([&] { return w.tvw2->topLevelItemCount() > 0; }));
            w.tvw2->topLevelItem(0)->setExpanded(true);
            QTreeWidgetItem* node = treeItemTitled(w.tvw2, QStringLiteral("小说"));
            ASSERT_NE(node, nullptr);
            clickItem(w.tvw2, node);
            ScriptedPresenter* menu = scriptMenu(*ws.menus().spopMenu(), {QStringLiteral("批量处理文件")});
            const QRect r = w.tvw2->visualItemRect(node);
            QTest::mouseClick(w.tvw2->viewport(), Qt::RightButton, {}, QPoint(r.left() + 8, r.center().y()));
            ASSERT_TRUE(waitFor([&] { return menu->shown.size() == 1; }, 5000));
            ASSERT_TRUE(waitFor([&] { return (batch = Form批量处理文件::instance()) && batch->isVisible(); }));
            EXPECT_EQ(QDir(batch->source()->currentText()).canonicalPath(), QDir(novel).canonicalPath());
        });

        step(QStringLiteral("renumber"), [&] {
            showTab(batch, QStringLiteral("改中文数字"));
            QPushButton* preview = batch->button(QStringLiteral("Command14"));
            ASSERT_NE(preview, nullptr);
            QTest::mouseClick(preview, Qt::LeftButton);
            QTreeWidget* t = batch->table(9);
            ASSERT_EQ(t->topLevelItemCount(), 3) << "the three chapters with Chinese numbers";
            t->selectAll();
            QTest::mouseClick(batch->button(QStringLiteral("Command30")), Qt::LeftButton);
            // The third would take the older first chapter's name: the report says so.
            EXPECT_EQ(batch->statusText(), QStringLiteral("共更改 2 个文件. ") + novel + QStringLiteral("第001章.txt 已存在。"));
        });

        step(QStringLiteral("rename"), [&] {
            showTab(batch, QStringLiteral("文件名替换"));
            QTest::mouseClick(batch->button(QStringLiteral("Command4")), Qt::LeftButton);  // "index" -> "0000"
            QTreeWidget* t = batch->table(2);
            ASSERT_EQ(t->topLevelItemCount(), 1);
            t->selectAll();
            QTest::mouseClick(batch->button(QStringLiteral("Command23")), Qt::LeftButton);
            EXPECT_TRUE(QFileInfo::exists(novel + QStringLiteral("0000_前言.txt")));
            batch->close();
        });

        step(QStringLiteral("split"), [&] {
            QTreeWidgetItem* node = treeItemTitled(w.tvw2, QStringLiteral("长文"));
            ASSERT_NE(node, nullptr);
            clickItem(w.tvw2, node);
            ASSERT_TRUE(waitFor([&] { return w.ListView1->topLevelItemCount() == 1; }));
            QTreeWidgetItem* row = w.ListView1->topLevelItem(0);
            const QRect r = w.ListView1->visualItemRect(row);
            QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, r.center());
            ScriptedPresenter* menu = scriptMenu(*ws.menus().spopMenu(), {QStringLiteral("分解文件")});
            QTest::mouseClick(w.ListView1->viewport(), Qt::RightButton, {}, r.center());
            ASSERT_TRUE(waitFor([&] { return menu->shown.size() == 1; }, 5000));
            Form批量分解文件* splitter = nullptr;
            ASSERT_TRUE(waitFor([&] { return (splitter = Form批量分解文件::instance()) && splitter->isVisible(); }));
            EXPECT_EQ(QFileInfo(splitter->path()).canonicalFilePath(), QFileInfo(longFile).canonicalFilePath());
            QPushButton* go = nullptr;
            for (QPushButton* b : splitter->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("执行"))
                    go = b;
            ASSERT_NE(go, nullptr);
            QTest::mouseClick(go, Qt::LeftButton);
            EXPECT_TRUE(waitFor([&] { return filesIn(disk + QStringLiteral("长文")).size() > 2; }));
            splitter->close();
        });
    });

    // Renamed or untouched, nothing lost: every file's bytes are still there, once, under the expected names.
    const QMap<QString, QByteArray> after = filesIn(novel);
    const QMap<QString, QByteArray> want = {
        {QStringLiteral("第一章.txt"), "chapter one"},
        {QStringLiteral("第012章.txt"), "chapter twelve"},
        {QStringLiteral("第105章.txt"), "chapter one hundred and five"},
        {QStringLiteral("第001章.txt"), "an older first chapter"},
        {QStringLiteral("0000_前言.txt"), "preface"},
    };
    EXPECT_EQ(after, want) << QStringList(after.keys()).join(QLatin1Char(' ')).toStdString();

    // The pieces, in order, give the text back: each is cut at a line end and ends with a line end of its own.
    const QMap<QString, QByteArray> split = filesIn(disk + QStringLiteral("长文"));
    EXPECT_EQ(split.value(QStringLiteral("长文.txt")), longText) << "the source stays";
    QList<QByteArray> pieces;
    for (auto it = split.begin(); it != split.end(); ++it)
        if (it.key() != QStringLiteral("长文.txt"))
            pieces << it.value();
    EXPECT_GE(pieces.size(), 3);
    QByteArray joined;
    for (QByteArray p : pieces) {
        EXPECT_TRUE(p.endsWith("\r\n"));
        p.chop(2);
        joined += (joined.isEmpty() ? QByteArray() : QByteArray("\n")) + p;
    }
    EXPECT_EQ(joined.size(), longText.size());
    EXPECT_TRUE(joined == longText);
}

}  // namespace
