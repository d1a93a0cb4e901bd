// The quick add and export road: the item list with its totals, adding to a new and an existing library,
// exporting, and the faults it must not have (the "总计" row imported, a new library's file deleted before
// the run, sizes past 2 GiB, a second run inside the first, a library file in the export's folder field);
// and the road from a command line through the program's start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "app/widgets/AppMain.h"
#include "common/Dialogs.h"
#include "library/ctreebook.h"
#include "librarytools/QuickAdd.h"
#include "librarytools/widgets/FormAddLib.h"
#include "librarytools/widgets/Install.h"

using namespace coffrel::librarytools;
using coffrel::Dialogs;

namespace {

using coffrel::test::writeFile;

struct Items {
    Items()
    {
        dir = coffrel::test::freshDir(QStringLiteral("quick"));
        folder = dir + QStringLiteral("a");
        writeFile(folder + QStringLiteral("/one.txt"), QByteArray(3000, 'x'));
        writeFile(folder + QStringLiteral("/sub/two.txt"), QByteArray("two"));
        file = dir + QStringLiteral("b.txt");
        writeFile(file, QByteArray("bee"));
        empty = dir + QStringLiteral("e.txt");
        writeFile(empty, QByteArray());
    }
    QString dir, folder, file, empty;
};

qint32 entries(const QString& library)
{
    ctreebook b;
    return b.openDB(library) ? b.treeRecCount() : -1;
}

TEST(QuickAdd, ListsItemsWithTotalsAndAddsThemToANewLibraryNotTheTotalRow)
{
    Items it;
    // A folder named like the totals row, where a run would find it.
    writeFile(QDir::currentPath() + QStringLiteral("/总计/trap.txt"), QByteArray("trap"));
    QuickAdd q(QStringLiteral("n"), {it.folder, it.file, it.empty}, QStringLiteral("保密库"), QStringLiteral("cfk"));
    EXPECT_EQ(q.extname(), QStringLiteral(".cfk"));
    const QList<QuickAddRow> rows = q.itemRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].files, 2);
    EXPECT_EQ(rows[0].bytes, 3003);
    EXPECT_EQ(rows[2].files, 1);  // an empty file counts in the list
    EXPECT_TRUE(rows[3].total);
    EXPECT_EQ(rows[3].text, QStringLiteral("总计"));
    EXPECT_EQ(rows[3].files, 4);
    EXPECT_EQ(QuickAdd::sizeText(rows[0].bytes), QStringLiteral("3K"));
    EXPECT_EQ(q.defaultLibFileName(), it.dir + QStringLiteral("a.cfk"));

    QStringList said;
    q.status = [&](const QString& t) { said << t; };
    ASSERT_TRUE(q.run(q.defaultLibFileName()));
    EXPECT_EQ(said.last(), QStringLiteral("共导入 3 个文件。"));  // the empty file is not stored, the trap not read
    ctreebook b;
    ASSERT_TRUE(b.openDB(it.dir + QStringLiteral("a.cfk")));
    EXPECT_GT(b.findPidBT(1, QStringLiteral("a"), QString()), 0);
    EXPECT_EQ(b.findPidBT(1, QStringLiteral("总计"), QString()), 0);
    QDir(QDir::currentPath() + QStringLiteral("/总计")).removeRecursively();
}

TEST(QuickAdd, ANewLibrarysFileIsReplacedOnlyByTheRunAfterItsYes)
{
    Items it;
    const QString target = it.dir + QStringLiteral("old.cfk");
    writeFile(target, QByteArray("keep"));
    QuickAdd q(QStringLiteral("n"), {it.file}, QStringLiteral("保密库"), QStringLiteral(".cfk"));
    QStringList said;
    q.status = [&](const QString& t) { said << t; };
    // Picked in the dialog and agreed to: still there until "执行".
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(q.acceptNewLibraryFile(target));
    EXPECT_TRUE(QFile::exists(target));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    f.close();
    // The run replaces it without asking again.
    EXPECT_TRUE(q.run(target));
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);
    EXPECT_EQ(entries(target), 2);
    // A later run on the existing library asks again; no keeps it.
    Dialogs::queueAnswer(coffrel::vbNo);
    EXPECT_FALSE(q.run(target));
    EXPECT_EQ(said.last(), QStringLiteral("检查保密库失败。"));
    EXPECT_EQ(entries(target), 2);
    // Blanks only name nothing.
    EXPECT_FALSE(q.run(QStringLiteral("   ")));
    EXPECT_EQ(said.mid(said.size() - 2), (QStringList{QStringLiteral("保密库没有指定。"), QStringLiteral("检查保密库失败。")}));
}

// An item named with "\\" is one name: its library is named after it beside it, an existing library of that name
// is replaced (after its yes) and no file "a/b.cfk" the name would read as, were "\\" a separator, is touched.
TEST(QuickAdd, AnItemNamedWithABackslashIsOneName)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(coffrel::test::freshDir(QStringLiteral("xdg-quick"))));
    const QString dir = coffrel::test::freshDir(QStringLiteral("quick-backslash"));
    const QString item = dir + QStringLiteral("a\\b.txt");
    writeFile(item, QByteArray("bee"));
    writeFile(dir + QStringLiteral("a/b.cfk"), QByteArray("neighbour"));
    QuickAdd q(QStringLiteral("n"), {item}, QStringLiteral("保密库"), QStringLiteral("cfk"));
    const QString target = q.defaultLibFileName();
    EXPECT_EQ(target, dir + QStringLiteral("a\\b.cfk"));
    EXPECT_EQ(q.defaultExportPath(), dir.chopped(1));
    writeFile(target, QByteArray("old"));
    Dialogs::queueAnswer(coffrel::vbYes);
    ASSERT_TRUE(q.run(target));
    EXPECT_EQ(entries(target), 2);
    ctreebook b;
    ASSERT_TRUE(b.openDB(target));
    EXPECT_GT(b.findPidBT(1, QStringLiteral("a\\b"), QStringLiteral("txt")), 0);
    QFile n(dir + QStringLiteral("a/b.cfk"));
    ASSERT_TRUE(n.open(QIODevice::ReadOnly));
    EXPECT_EQ(n.readAll(), QByteArray("neighbour"));
    qputenv("XDG_DATA_HOME", oldData);
}

TEST(QuickAdd, ARunDoesNotStartInsideAnotherAndSizesPast2GiBCount)
{
    Items it;
    // A sparse file of 3 GiB.
    const QString big = it.dir + QStringLiteral("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(3) << 30));
    }
    QuickAdd sizes(QStringLiteral("a"), {big, it.file}, QString(), QString());
    EXPECT_EQ(sizes.libname(), QStringLiteral("压缩库"));
    EXPECT_EQ(sizes.extname(), QStringLiteral(".yub"));
    const QList<QuickAddRow> rows = sizes.itemRows();
    EXPECT_EQ(rows[0].bytes, qint64(3) << 30);
    EXPECT_EQ(rows.last().bytes, (qint64(3) << 30) + 3);
    EXPECT_EQ(QuickAdd::sizeText(rows[0].bytes), QStringLiteral("3145728K"));

    coffrel::test::TestLibrary lib(QStringLiteral("quick-into"));
    lib.book.closeDB();
    QuickAdd q(QStringLiteral("a"), {it.file}, QStringLiteral("保密库"), QStringLiteral(".cfk"));
    int inner = 0;
    q.status = [&](const QString&) {
        // A second "执行" pressed while the first one's messages let events run.
        if (q.running() && !q.run(lib.path))
            ++inner;
    };
    EXPECT_TRUE(q.run(lib.path));
    EXPECT_GT(inner, 0);
    EXPECT_EQ(entries(lib.path), 2);
}

TEST(QuickAdd, ExportsALibraryIntoAFolderAndItsFieldTakesOnlyAFolder)
{
    coffrel::test::TestLibrary lib(QStringLiteral("quick-export"));
    lib.add(2, 1, QStringLiteral("文档"), true);
    lib.add(3, 2, QStringLiteral("说明"), false, QByteArray("hello"), QStringLiteral("txt"));
    lib.book.closeDB();
    const QString dest = coffrel::test::freshDir(QStringLiteral("quick-out")) + QStringLiteral("new/deeper");
    FormAddLib w(QStringLiteral("x"), {lib.path}, QStringLiteral("保密库"), QStringLiteral(".cfk"));
    EXPECT_EQ(w.text1->currentText(), lib.dir.chopped(1));
    // "保密库" asks for a folder.
    Dialogs::clearAsked();
    Dialogs::queueAnswer(dest);
    w.Command1_Click();
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().kind, coffrel::DialogKind::Folder);
    EXPECT_EQ(w.text1->currentText(), dest);
    w.Command2_Click();
    EXPECT_EQ(w.statusText(), QStringLiteral("共导出 1 个文件。"));
    EXPECT_FALSE(QDir(dest).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // A library file as the destination is refused.
    w.text1->setEditText(lib.path);
    w.Command2_Click();
    EXPECT_EQ(w.statusText(), QStringLiteral("目录创建失败."));
}

TEST(QuickAdd, TheCommandLineRoadOpensTheWindowAndEndsWhenItCloses)
{
    install();
    Items it;
    const QString target = it.dir + QStringLiteral("a.cfk");
    QString status;
    // The window is driven once it shows: "执行", then "退出".
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        FormAddLib* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((w = dynamic_cast<FormAddLib*>(top)) && w->isVisible())
                break;
            else
                w = nullptr;
        if (!w) {
            if (++tries > 400)
                QCoreApplication::quit();
            return;
        }
        poll.stop();
        EXPECT_EQ(w->text1->currentText(), target);
        w->Command2->click();
        status = w->statusText();
        w->Command3->click();
    });
    poll.start(50);
    ModUI::RunOptions o;
    o.keepDialogBackend = true;
    EXPECT_EQ(ModUI::Main(*qApp, {QStringLiteral("-n"), it.folder + QStringLiteral("&&") + it.file}, o), 0);
    EXPECT_EQ(status, QStringLiteral("共导入 3 个文件。"));
    EXPECT_EQ(entries(target), 1 + 2 + 1 + 2);  // root, a, sub, one, two, b
}

}  // namespace
