// The batch windows driven through their buttons, over a real folder and a real library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "batch/BatchNames.h"
#include "batch/widgets/BatchWindows.h"
#include "batch/widgets/ToolWindows.h"
#include "batch/widgets/Install.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"
#include "common/Provided.h"
#include "workspace/WorkspaceHooks.h"

namespace {
using coffrel::test::writeFile;
}  // namespace

TEST(BatchWindows, TheDiskWindowRenumbersTheSelectedRowsAndKeepsTheRest)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("window"));
    writeFile(d + QStringLiteral("第一章.txt"), "1");
    writeFile(d + QStringLiteral("第十万章.txt"), "2");
    writeFile(d + QStringLiteral("第三章.txt"), "3");
    Form批量处理文件 w;
    w.setPath(d);
    w.button(QStringLiteral("Command14"))->click();
    QTreeWidget* t = w.table(9);
    ASSERT_EQ(t->topLevelItemCount(), 3);
    t->topLevelItem(0)->setSelected(true);
    t->topLevelItem(1)->setSelected(true);
    // Another tab's search replaces the items: the rows of table 9 are now stale and do nothing.
    w.button(QStringLiteral("Command8"))->click();
    w.button(QStringLiteral("Command30"))->click();
    EXPECT_EQ(QDir(d).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("第一章.txt")));
    // A fresh preview, then the execute applies the two selected rows only and removes them.
    w.button(QStringLiteral("Command14"))->click();
    t->topLevelItem(0)->setSelected(true);
    t->topLevelItem(2)->setSelected(true);
    const QString left = t->topLevelItem(1)->text(1);
    w.button(QStringLiteral("Command30"))->click();
    EXPECT_EQ(t->topLevelItemCount(), 1);
    EXPECT_EQ(t->topLevelItem(0)->text(1), left);
    EXPECT_EQ(w.statusText(), QStringLiteral("共更改 2 个文件."));
    QStringList names = QDir(d).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("第001章.txt")) || names.contains(QStringLiteral("第003章.txt")));
}

// A help file that cannot be unpacked keeps its reason after the count.
TEST(BatchWindows, TheHelpFileTabSaysWhyAFileWasNotConverted)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("chm-window"));
    writeFile(d + QStringLiteral("bad.chm"), "not a help file");
    Form批量处理文件 w;
    w.setPath(d);
    w.button(QStringLiteral("Command51"))->click();
    QTreeWidget* t = w.table(14);
    ASSERT_EQ(t->topLevelItemCount(), 1);
    t->selectAll();
    w.button(QStringLiteral("Command52"))->click();
    EXPECT_TRUE(w.statusText().startsWith(QStringLiteral("共转换 0 个文件. "))) << w.statusText().toStdString();
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("bad.chm"))) << w.statusText().toStdString();
    EXPECT_EQ(t->topLevelItemCount(), 1);
}

TEST(BatchWindows, TheDiskTitleTabRefusesTitlesThatAreNoFileNames)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("titles"));
    writeFile(d + QStringLiteral("a.txt"), "../../escape\r\nbody");
    writeFile(d + QStringLiteral("b.txt"), "..\r\nbody");
    Form批量处理文件 w;
    w.setPath(d);
    w.button(QStringLiteral("Command38"))->click();
    QTreeWidget* t = w.table(13);
    ASSERT_EQ(t->topLevelItemCount(), 2);
    t->topLevelItem(0)->setText(0, QStringLiteral("../../escape"));
    t->topLevelItem(1)->setText(0, QStringLiteral(".."));
    t->selectAll();
    w.button(QStringLiteral("Command39"))->click();
    // Slashes become "_" and leading dots go (a hidden file would drop out of every listing); ".." is refused.
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("_.._escape.txt")));
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("b.txt")));
    EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// "文件名替换" with a replacement holding a path: each row shows why its new name is refused, and the execute
// applies none of them and says why.
TEST(BatchWindows, TheDiskReplaceTabShowsWhyANewNameIsRefused)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("replace-path"));
    writeFile(d + QStringLiteral("sub/index1.txt"), "1");
    Form批量处理文件 w;
    w.setPath(d + QStringLiteral("sub"));
    w.edit(QStringLiteral("Text6"))->setText(QStringLiteral("../x"));
    w.button(QStringLiteral("Command4"))->click();
    QTreeWidget* t = w.table(2);
    ASSERT_EQ(t->topLevelItemCount(), 1);
    EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("新名称含有路径分隔符：../x1.txt"));
    t->selectAll();
    w.button(QStringLiteral("Command23"))->click();
    EXPECT_EQ(t->topLevelItemCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("sub/index1.txt")));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("x1.txt")));
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("新名称含有路径分隔符"))) << w.statusText().toStdString();
}

TEST(BatchWindows, TheLibraryWindowChangesTitlesOfItsSource)
{
    coffrel::test::TestLibrary lib(QStringLiteral("window"));
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("index_1"), false, "a");
    lib.add(4, 2, QStringLiteral("other"), false, "b");
    Form批量修改书库 w;
    w.setCbook(&lib.book);
    w.setBooklxid(3);  // an entry: its category is the source
    EXPECT_EQ(w.getSourceCategory(), 2);
    w.button(QStringLiteral("Command4"))->click();  // "index" -> "0000"
    QTreeWidget* t = w.table(2);
    ASSERT_EQ(t->topLevelItemCount(), 1);
    w.button(QStringLiteral("Command23"))->click();  // nothing selected: nothing changes
    EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("index_1"));
    EXPECT_EQ(w.statusText(), QStringLiteral("共更改 0 个文档."));
    t->selectAll();
    // A click on a row shows its entry's title in the tab's name box.
    QLineEdit* name = w.nameBox(2);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->objectName(), QStringLiteral("Text35_1"));
    emit t->itemClicked(t->topLevelItem(0), 0);
    EXPECT_EQ(name->text(), QStringLiteral("index_1"));
    w.button(QStringLiteral("Command23"))->click();
    EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("0000_1"));
    EXPECT_EQ(t->topLevelItemCount(), 0);
    EXPECT_EQ(w.nameBoxOf(11), 7);
    EXPECT_EQ(w.nameBoxOf(13), -1);
}

// "批量改名" of the library window: a prefix holding a path or a line break makes titles that cannot be file names;
// those rows keep their entries' titles and the status says why.
TEST(BatchWindows, TheLibraryRenameRefusesTitlesThatAreNoFileNames)
{
    coffrel::test::TestLibrary lib(QStringLiteral("window_prefix"));
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("one"), false, "a");
    Form批量修改书库 w;
    w.setCbook(&lib.book);
    w.setBooklxid(2);
    w.button(QStringLiteral("Command6"))->click();
    QTreeWidget* t = w.table(7);
    ASSERT_EQ(t->topLevelItemCount(), 1);
    for (const QString& prefix : {QStringLiteral("../"), QStringLiteral("a\n")}) {
        w.edit(QStringLiteral("Text18"))->setText(prefix);
        w.button(QStringLiteral("Command20"))->click();
        t->selectAll();
        w.button(QStringLiteral("Command9"))->click();
        EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("one")) << prefix.toStdString();
        EXPECT_TRUE(w.statusText().startsWith(QStringLiteral("共改名 0 个标题，1 个未改名。 无法改名 one：新名称含有")))
            << w.statusText().toStdString();
    }
    w.edit(QStringLiteral("Text18"))->setText(QStringLiteral("a"));
    w.button(QStringLiteral("Command20"))->click();
    t->selectAll();
    w.button(QStringLiteral("Command9"))->click();
    EXPECT_EQ(lib.book.BTByID(3), QStringLiteral("a0001"));
}

// The disk window's name boxes show the file name of the row clicked; there is none for table 11.
TEST(BatchWindows, TheDiskNameBoxesShowTheClickedFile)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("names"));
    writeFile(d + QStringLiteral("第一章.txt"), "1");
    Form批量处理文件 w;
    w.setPath(d);
    w.button(QStringLiteral("Command14"))->click();
    QTreeWidget* t = w.table(9);
    ASSERT_EQ(t->topLevelItemCount(), 1);
    emit t->itemClicked(t->topLevelItem(0), 0);
    ASSERT_TRUE(w.nameBox(9));
    EXPECT_EQ(w.nameBox(9)->objectName(), QStringLiteral("Text35_5"));
    EXPECT_EQ(w.nameBox(9)->text(), QStringLiteral("第一章.txt"));
    EXPECT_EQ(w.nameBoxOf(11), -1);
    // Rows of an earlier collection show no name.
    w.button(QStringLiteral("Command8"))->click();
    emit t->itemClicked(t->topLevelItem(0), 0);
    EXPECT_TRUE(w.nameBox(9)->text().isEmpty());
}

TEST(BatchWindows, TheEditorReturnsItsTextOrNothing)
{
    FormReplace f;
    f.setReplaceStr(QStringLiteral("a\\#/b\r\nc\\#/d"));
    f.editor()->setPlainText(QStringLiteral("x\\#/y"));
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);  // "要执行本次修改吗? "
    f.returnEdit();
    EXPECT_EQ(f.replaceStr(), QStringLiteral("x\\#/y"));
    FormReplace g;
    g.setReplaceStr(QStringLiteral("a\\#/b"));
    g.cancelEdit();
    EXPECT_TRUE(g.replaceStr().isEmpty());
}

TEST(BatchWindows, SavingDefinitionsOverAFileAsksFirst)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("defs"));
    writeFile(d + QStringLiteral("defs.txt"), "old");
    Form批量处理文件 w;
    w.text(QStringLiteral("Text26"))->setPlainText(QStringLiteral("a\\#/b"));
    coffrel::Dialogs::queueAnswer(d + QStringLiteral("defs.txt"));  // the save dialog
    coffrel::Dialogs::queueAnswer(coffrel::vbNo);                    // "文件存在，要覆盖吗？"
    w.button(QStringLiteral("Command18"))->click();
    QFile f(d + QStringLiteral("defs.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    f.close();
    coffrel::Dialogs::queueAnswer(d + QStringLiteral("defs.txt"));
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    w.button(QStringLiteral("Command18"))->click();
    QString loaded;
    ASSERT_TRUE(clsStrOP::loadDefinitionFile(d + QStringLiteral("defs.txt"), loaded));
    EXPECT_TRUE(loaded.startsWith(QStringLiteral("a\\#/b")));
}

// Merging files into one of themselves: every part is read before the merged file is written, so the part of
// that name keeps its text; answering No to the overwrite question writes nothing.
TEST(BatchWindows, AMergeIntoOneOfItsPartsKeepsThatPartsText)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("merge-into-part")) + QStringLiteral("src");
    writeFile(d + QStringLiteral("/a.txt"), "alpha");
    writeFile(d + QStringLiteral("/b.txt"), "beta");
    Form批量处理文件 w;
    w.setPath(d);
    w.edit(QStringLiteral("Text30"))->setText(d + QStringLiteral("/a.txt"));
    w.button(QStringLiteral("Command34"))->click();
    ASSERT_EQ(w.mergeList()->count(), 2);
    w.mergeList()->selectAll();
    coffrel::Dialogs::queueAnswer(coffrel::vbNo);  // "文件已经存在，要覆盖吗？"
    w.button(QStringLiteral("Command35"))->click();
    QFile f(d + QStringLiteral("/a.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("alpha"));
    f.close();
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    w.button(QStringLiteral("Command35"))->click();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(coffrel::fromGB(f.readAll()),
              QStringLiteral("~~~《  1  》a\r\n\r\nalpha\r\n\r\n~~~《  2  》b\r\n\r\nbeta\r\n\r\n\r\n"));
    EXPECT_EQ(w.statusText(), QStringLiteral("选定文件被合并到<") + d + QStringLiteral("/a.txt>。"));
}

// Where the trash cannot take a file, "删除同后缀文件" asks before deleting it for good; a No keeps the file and
// the status says why it was not deleted.
TEST(BatchWindows, ADeleteDeclinedSaysWhyTheFileStayed)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("delete-declined"));
    writeFile(d + QStringLiteral("not-a-folder"), "x");
    writeFile(d + QStringLiteral("src/a.htm"), "<p>a</p>");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(d + QStringLiteral("not-a-folder")));  // no trash can be made
    Form批量处理文件 w;
    w.setPath(d + QStringLiteral("src"));
    w.button(QStringLiteral("Command8"))->click();
    ASSERT_EQ(w.table(5)->topLevelItemCount(), 1);
    w.table(5)->selectAll();
    coffrel::Dialogs::queueAnswer(coffrel::vbNo);  // "无法移到回收站，要永久删除吗？"
    w.button(QStringLiteral("Command26"))->click();
    qputenv("XDG_DATA_HOME", oldData);
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("src/a.htm")));
    EXPECT_EQ(w.table(5)->topLevelItemCount(), 1);
    EXPECT_EQ(w.statusText(), QStringLiteral("共删除 0 个文件。 未删除 ") + d +
                                  QStringLiteral("src/a.htm：无法移到回收站，没有同意永久删除"));
}

// Both windows' title tabs edit the new names in their table: a replacement in every name, then numbers put in
// front and taken away again.
TEST(BatchWindows, TheTitleTabsReplaceAndNumberTheNewNames)
{
    Form批量处理文件 disk;
    Form批量修改书库 library;
    for (coffrel::batch::BatchFrame* w : {static_cast<coffrel::batch::BatchFrame*>(&disk),
                                          static_cast<coffrel::batch::BatchFrame*>(&library)}) {
        QTreeWidget* t = w->table(13);
        ASSERT_NE(t, nullptr);
        t->clear();
        for (const char* name : {"旧标题一", "旧标题二"})
            new QTreeWidgetItem(t, {QString::fromUtf8(name)});
        w->edit(QStringLiteral("Text32"))->setText(QStringLiteral("旧"));
        w->edit(QStringLiteral("Text33"))->setText(QStringLiteral("新"));
        w->button(QStringLiteral("Command40"))->click();
        EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("新标题一"));
        EXPECT_EQ(t->topLevelItem(1)->text(0), QStringLiteral("新标题二"));
        EXPECT_EQ(w->statusText(), QStringLiteral("替换完成。"));

        QStringList numbered{QStringLiteral("新标题一"), QStringLiteral("新标题二")};
        QString state;
        ASSERT_TRUE(coffrel::batch::applySequenceMark(numbered, state, 0).isEmpty());
        w->button(QStringLiteral("Command41_0"))->click();
        EXPECT_EQ(t->topLevelItem(0)->text(0), numbered[0]);
        EXPECT_EQ(t->topLevelItem(1)->text(0), numbered[1]);
        EXPECT_NE(numbered[0], QStringLiteral("新标题一"));
        w->button(QStringLiteral("Command41_2"))->click();
        EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("新标题一"));
    }
}

// The tips and fixed labels of both windows that no button handler touches.
TEST(BatchWindows, CarryTheirTipsAndFixedLabels)
{
    Form批量修改书库 library;
    Form批量处理文件 disk;
    struct Tip {
        coffrel::batch::BatchFrame* w;
        const char* control;
        const char* tip;
    };
    for (const Tip& c : {Tip{&library, "Check17", "删除时包括标志符"}, Tip{&library, "Command36_14", "选中全部（用于更改类型）"},
                         Tip{&disk, "Check17", "删除时包括标志符"}, Tip{&disk, "Check10", "选中表示带目录解压"}}) {
        auto* control = c.w->findChild<QWidget*>(QString::fromUtf8(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(c.tip)) << c.control;
    }
    auto* category = library.findChild<QLabel*>(QStringLiteral("LabelTarget"));
    auto* folder = disk.findChild<QLabel*>(QStringLiteral("LabelTarget"));
    ASSERT_TRUE(category && folder);
    EXPECT_EQ(category->text(), QStringLiteral("目标书类："));
    EXPECT_TRUE(category->isHidden());
    EXPECT_EQ(folder->text(), QStringLiteral("目标目录："));
    EXPECT_FALSE(folder->isHidden());
    // That "全选" is the one of "提取标题": it selects the rows of its table.
    QTreeWidget* t = library.table(13);
    new QTreeWidgetItem(t, {QStringLiteral("a")});
    new QTreeWidgetItem(t, {QStringLiteral("b")});
    library.button(QStringLiteral("Command36_14"))->click();
    EXPECT_EQ(t->selectedItems().size(), 2);
}

// The previews that name what stopped them: the library window without a source or with its library closed,
// the disk window on a source folder that is not there. The rows shown before stay.
TEST(BatchWindows, PreviewsSayWhatStoppedThem)
{
    coffrel::test::TestLibrary lib(QStringLiteral("window_errors"));
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("a"), false, "a", QStringLiteral("htm"));
    Form批量修改书库 library;
    library.setCbook(&lib.book);
    struct Case {
        const char* button;
        QString status;
    };
    const QString noSource = QStringLiteral("获取源资料类不正确，请选择正确的要处理资料类！");
    for (const Case& c : {Case{"Command8", QStringLiteral("源书类设置有问题。")}, Case{"Command5", QStringLiteral("移动文档出错: ") + noSource},
                          Case{"Command15", noSource}}) {
        library.button(QString::fromUtf8(c.button))->click();
        EXPECT_EQ(library.statusText(), c.status) << c.button;
    }
    library.setBooklxid(2);
    library.button(QStringLiteral("Command8"))->click();
    ASSERT_EQ(library.table(5)->topLevelItemCount(), 1);
    EXPECT_EQ(library.statusText(), QStringLiteral("共搜索到文档 1 个."));
    lib.book.closeDB();
    for (const Case& c : {Case{"Command15", QStringLiteral("移动文档出错: 书库未打开")}, Case{"Command5", QStringLiteral("移动文档出错: 书库未打开")},
                          Case{"Command3", QStringLiteral("更改数字名称: 书库未打开")}}) {
        library.button(QString::fromUtf8(c.button))->click();
        EXPECT_EQ(library.statusText(), c.status) << c.button;
    }
    EXPECT_EQ(library.table(5)->topLevelItemCount(), 1);

    const QString gone = coffrel::test::freshDir(QStringLiteral("window_errors")) + QStringLiteral("gone");
    Form批量处理文件 disk;
    disk.setPath(gone);
    const QString why = gone + QStringLiteral(" 目录不存在。");
    for (const Case& c : {Case{"Command5", QStringLiteral("移动文件出错: ") + why}, Case{"Command15", QStringLiteral("搜索出错: ") + why},
                          Case{"Command9", QStringLiteral("解压出错： ") + why}, Case{"Command3", QStringLiteral("更改数字名称: ") + why}}) {
        disk.button(QString::fromUtf8(c.button))->click();
        EXPECT_EQ(disk.statusText(), c.status) << c.button;
    }
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// The library batch window opened while a modal window runs (the two-library window's "批量修改库内容") comes up
// on top of it, modal itself, and takes clicks and keys sent through the window system at once; opened with
// no modal window about it is an ordinary window again.
TEST(BatchWindows, TheLibraryWindowOpenedFromAModalWindowTakesInputAtOnce)
{
    coffrel::batch::install();
    coffrel::test::TestLibrary lib(QStringLiteral("window-modal"));
    lib.add(2, 1, QStringLiteral("书"), true);
    lib.add(3, 2, QStringLiteral("index_1"), false, "a");
    auto* editor = coffrel::provided<coffrel::workspace::LibraryBatchEditor>();
    ASSERT_NE(editor, nullptr);
    QWidget main;
    main.resize(300, 200);
    main.show();
    QDialog modal(&main);
    bool wasModal = false;
    QString typed = QStringLiteral("<none>");
    QTimer::singleShot(coffrel::test::waitMs(200), &modal, [&] {
        editor->open(&lib.book, 3);
        Form批量修改书库* w = Form批量修改书库::instance();
        wasModal = w->isModal();
        QLineEdit* box = nullptr;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (!box && e->isVisible() && e->isEnabled() && !e->isReadOnly())
                box = e;
        if (box && QTest::qWaitForWindowExposed(w)) {
            box->clear();
            QWindow* win = w->windowHandle();
            QTest::mouseClick(win, Qt::LeftButton, {}, box->mapTo(w, box->rect().center()));
            QTest::keyClick(win, Qt::Key_Q);
            QCoreApplication::processEvents();
            typed = box->text();
        }
        w->close();
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(typed, QStringLiteral("q"));
    editor->open(&lib.book, 3);
    EXPECT_FALSE(Form批量修改书库::instance()->isModal());
    Form批量修改书库::instance()->close();
}

// Both batch windows over one item: a folder holding `title`.txt and a library category holding the entry `title`,
// each with `text`.
struct BothWindows {
    BothWindows(const QString& name, const QString& title, const QByteArray& text)
        : dir(coffrel::test::freshDir(name)), lib(name + QStringLiteral("_library"))
    {
        writeFile(dir + title + QStringLiteral(".txt"), text);
        lib.add(2, 1, QStringLiteral("书"), true);
        lib.add(3, 2, title, false, text);
        disk.setPath(dir);
        library.setCbook(&lib.book);
        library.setBooklxid(2);
    }
    QList<coffrel::batch::BatchFrame*> both() { return {&disk, &library}; }
    QString dir;
    coffrel::test::TestLibrary lib;
    Form批量处理文件 disk;
    Form批量修改书库 library;
};

// Both windows' title tabs take each row's new title from its text by the extraction mode chosen, and both keep
// the find-and-replace definitions in a file and load them back.
TEST(BatchWindows, TheTitleTabsExtractTitlesAndTheDefinitionsGoToAFileAndBack)
{
    BothWindows windows(QStringLiteral("extract"), QStringLiteral("a"), "first line\r\nsecond line\r\nthird");
    int n = 0;
    for (coffrel::batch::BatchFrame* w : windows.both()) {
        w->button(QStringLiteral("Command38"))->click();
        QTreeWidget* t = w->table(13);
        ASSERT_EQ(t->topLevelItemCount(), 1);
        QComboBox* mode = w->combo(QStringLiteral("Combo1_1"));
        mode->setCurrentText(QStringLiteral("第二行"));
        emit mode->activated(mode->currentIndex());
        EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("second line"));
        mode->setCurrentText(QStringLiteral("某字符串之后"));
        coffrel::Dialogs::queueAnswer(QStringLiteral("second "));  // "请输入限定字符串。"
        emit mode->activated(mode->currentIndex());
        EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("line"));

        const QString file = windows.dir + QStringLiteral("defs%1.txt").arg(n++);
        w->text(QStringLiteral("Text26"))->setPlainText(QStringLiteral("a\\#/b\nc\\#/d"));
        coffrel::Dialogs::queueAnswer(file);
        w->button(QStringLiteral("Command18"))->click();
        w->text(QStringLiteral("Text26"))->clear();
        coffrel::Dialogs::queueAnswer(file);
        w->button(QStringLiteral("Command19"))->click();
        // The file's lines each end with a line break.
        EXPECT_EQ(w->text(QStringLiteral("Text26"))->toPlainText(), QStringLiteral("a\\#/b\nc\\#/d\n"));
    }
}

// Both windows' "更改类型"/"更改后缀" take the new type without its leading ".", and "更改数字" pads to 4 digits for a
// count out of 1-6 and does nothing without a type.
TEST(BatchWindows, TheTypeAndNumberPreviewsReadTheirBoxesAlike)
{
    BothWindows windows(QStringLiteral("type_number"), QStringLiteral("a12"), "x");
    for (coffrel::batch::BatchFrame* w : windows.both()) {
        w->edit(QStringLiteral("Text3"))->setText(QStringLiteral(".md"));
        w->button(QStringLiteral("Command1"))->click();
        ASSERT_EQ(w->table(1)->topLevelItemCount(), 1);
        EXPECT_EQ(w->table(1)->topLevelItem(0)->text(0), QStringLiteral("a12.md"));
        w->edit(QStringLiteral("Text24"))->setText(QStringLiteral("9"));
        w->button(QStringLiteral("Command3"))->click();
        ASSERT_EQ(w->table(0)->topLevelItemCount(), 1);
        EXPECT_TRUE(w->table(0)->topLevelItem(0)->text(0).startsWith(QStringLiteral("a0012")))
            << w->table(0)->topLevelItem(0)->text(0).toStdString();
        w->edit(QStringLiteral("Text24"))->setText(QStringLiteral("3"));
        w->edit(QStringLiteral("Text4"))->clear();
        w->button(QStringLiteral("Command3"))->click();
        ASSERT_EQ(w->table(0)->topLevelItemCount(), 1);
        EXPECT_TRUE(w->table(0)->topLevelItem(0)->text(0).startsWith(QStringLiteral("a0012")));
        w->edit(QStringLiteral("Text4"))->setText(QStringLiteral("txt"));
        w->button(QStringLiteral("Command3"))->click();
        ASSERT_EQ(w->table(0)->topLevelItemCount(), 1);
        EXPECT_TRUE(w->table(0)->topLevelItem(0)->text(0).startsWith(QStringLiteral("a012")));
    }
}
