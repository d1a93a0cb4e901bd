// Three files downloaded from a web server (one the test starts on 127.0.0.1) into a folder through the
// download window, then taken into a category of the library by the file pane's menu.
#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include "../archives/HttpFixture.h"
#include "Journey.h"
#include "LibraryFixture.h"
#include "ScriptedMenu.h"
#include "app/widgets/MainWindow.h"
#include "archives/widgets/FormDownload.h"
#include "common/Dialogs.h"
#include "library/ctreebook.h"
#include "workspace/FileSystemPane.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

// Drives the program's own windows against a small local HTTP server and a library seeded with one
// empty category. The steps build on each other and must keep their order: the project settings
// tell the download what to fetch and where, and the download leaves the folder that the import
// then reads. The result is checked twice, in the folder while the program still runs and in the
// library file after run has returned.
class Download : public Journey {};

TEST_F(Download, ThreeFilesFromAServerIntoACategory)
{
    HttpServer server;
    server.fileBytes = 300000;
    TestLibrary lib(QStringLiteral("download-lib"));
    lib.add(2, 1, QStringLiteral("网上资料"), true);
    // The fixture lets go of the file before the program opens it by path.
    lib.book.closeDB();
    const QString target = folder(QStringLiteral("disk")) + QStringLiteral("图片");
    QDir().mkpath(target);
    const QStringList names = {QStringLiteral("one.jpg"), QStringLiteral("two.png"), QStringLiteral("three.bin")};

    run(
        [&](FormTamsel私密保险库& w) {
            workspace::LibraryWorkspace& ws = workspaceOf(w);
            workspace::CommandTable& commands = ws.menus().commands();
            step(QStringLiteral("library-open"), [&] {
                ASSERT_TRUE(w.cbook() && w.cbook()->openOK());
                ASSERT_NE(treeItemTitled(w.tvw1, QStringLiteral("网上资料")), nullptr);
            });

            step(QStringLiteral("project-set"), [&] {
                // "图片下载项目设置": which project, its addresses, its folder.
                Dialogs::queueAnswer(QStringLiteral("1"));
                QStringList urls;
                for (const QString& n : names)
                    urls << server.url(QStringLiteral("/files/") + n);
                // Answers are queued in the order the command asks for them: project, addresses
                // one to a line, folder. Swapping two would put the addresses where the folder
                // belongs.
                Dialogs::queueAnswer(urls.join(QLatin1Char('\n')));
                Dialogs::queueAnswer(target);
                EXPECT_TRUE(commands.run(QStringLiteral("图片下载项目设置")));
            });

            step(QStringLiteral("downloaded"), [&] {
                QStringList rows;
                bool emptied = false;
                // Registered before the command runs, because rows and emptied are checked as soon
                // as the command returns.
                whenShown<archives::FormDownload>([&](archives::FormDownload* f) {
                    // The row texts are copied before the start, since finished rows disappear.
                    for (int i = 0; i < f->list()->topLevelItemCount(); ++i)
                        rows << f->list()->topLevelItem(i)->text(0);
                    f->runMenuKey(QStringLiteral("全部开始"));
                    // Done rows leave the list.
                    emptied = waitFor([&] { return f->list()->topLevelItemCount() == 0; }, 30000);
                    f->close();
                });
                // "下载网上图片1", as the picture menu runs it.
                EXPECT_TRUE(commands.run(QStringLiteral("下载网上图片1")));
                EXPECT_EQ(rows.size(), 3);
                EXPECT_TRUE(emptied);
                // Hidden files are listed too, so a leftover under a hidden name would also break
                // the comparison.
                QStringList got = QDir(target).entryList(QDir::Files | QDir::Hidden);
                got.sort();
                QStringList want = names;
                // Both lists are sorted because the folder's order is not the order of names: here
                // one.jpg, three.bin, two.png.
                want.sort();
                EXPECT_EQ(got, want) << "each file under its own name, no partial file left";
            });

            step(QStringLiteral("into-category"), [&] {
                clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("网上资料")));
                ASSERT_TRUE(clickToolbar(w, QStringLiteral("path")));
                // The tree is rooted at the target's parent, so the target itself is a child node
                // that can be found and clicked.
                ws.fileSystem().initFolderTree(QFileInfo(target).absolutePath());
                ASSERT_TRUE(waitFor([&] { return w.tvw2->topLevelItemCount() > 0; }));
                w.tvw2->topLevelItem(0)->setExpanded(true);
                QTreeWidgetItem* node = treeItemTitled(w.tvw2, QStringLiteral("图片"));
                ASSERT_NE(node, nullptr);
                clickItem(w.tvw2, node);
                // selectAll takes just the rows present, so all three must have arrived first.
                ASSERT_TRUE(waitFor([&] { return w.ListView1->topLevelItemCount() == 3; }));
                w.ListView1->selectAll();
                ScriptedPresenter* menu = scriptMenu(*ws.menus().spopMenu(), {QStringLiteral("导入选定文件到当前书类")});
                const QRect r = w.ListView1->visualItemRect(w.ListView1->topLevelItem(0));
                // visualItemRect gives viewport coordinates, hence the click goes to the viewport
                // and not to the list.
                QTest::mouseClick(w.ListView1->viewport(), Qt::RightButton, {}, r.center());
                ASSERT_TRUE(waitFor([&] { return menu->shown.size() == 1; }, 5000));
                EXPECT_EQ(menu->shown.first().setName, QStringLiteral("filelistmenu"));
                QTreeWidgetItem* cat = treeItemTitled(w.tvw1, QStringLiteral("网上资料"));
                ASSERT_TRUE(waitFor([&] { return cat->childCount() == 3; })) << cat->childCount();
            });
        },
        {lib.path});

    // The library holds the three files byte for byte.
    const QMap<QString, QByteArray> entries = libraryEntries(lib.path);
    EXPECT_EQ(entries.size(), 3) << QStringList(entries.keys()).join(QLatin1Char(' ')).toStdString();
    for (const QString& n : names) {
        const QString title = QFileInfo(n).completeBaseName(), ext = QFileInfo(n).suffix();
        // For one.jpg the key is 网上资料/one.jpg. A missing key yields an empty array, which cannot
        // equal the 300000 bytes served, so absence fails here as well.
        EXPECT_EQ(entries.value(QStringLiteral("网上资料/") + title + QLatin1Char('.') + ext), servedBody(server.fileBytes))
            << n.toStdString();
    }
}

}  // namespace
