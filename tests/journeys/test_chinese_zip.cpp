// A zip made by the zip program from a folder of Chinese names, read in the archive window opened from the folder
// window: the tree lists the names as they were, and an entry clicked is extracted and read in the window's
// viewer, its folder's entries extracted under their own names for the picture hand-offs.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTreeWidget>

#include "Journey.h"
#include "WorkspaceFixture.h"
#include "app/widgets/MainWindow.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/FormTreeZip.h"
#include "common/AppGlobals.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

class ChineseZip : public Journey {};

TEST_F(ChineseZip, ListedWithItsNamesAndReadEntryByEntry)
{
    const QString zipProgram = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zipProgram.isEmpty())
        GTEST_SKIP() << "the zip program is not installed";
    // The folder window opens on the program's picture folder when it is given none.
    const QString pics = appFolder + QStringLiteral("图片目录/");
    const QString made = folder(QStringLiteral("made"));
    const QString note = QStringLiteral("压缩包里的中文说明：第一行。");
    writeFile(made + QStringLiteral("文档/说明.txt"), note.toUtf8());
    writeFile(made + QStringLiteral("文档/子目录/第二篇.txt"), QByteArray("second"));
    writeFile(made + QStringLiteral("封面.png"), pngBytes(QColor(200, 40, 40), 60, 40));
    QDir().mkpath(pics);
    const QString archive = pics + QStringLiteral("中文归档.zip");
    QProcess zip;
    zip.setWorkingDirectory(made);
    zip.start(zipProgram, {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral("文档"),
                           QStringLiteral("封面.png")});
    ASSERT_TRUE(zip.waitForFinished(20000));
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();

    run([&](FormTamsel私密保险库& w) {
        step(QStringLiteral("chinese-zip"), [&] {
            bool listed = false, read = false, folderOut = false;
            QString status, extracted;
            std::function<void(archives::FormTreeZip*)> browse = [&](archives::FormTreeZip* z) {
                if (!z->rt1()) {
                    QTimer::singleShot(50, z, [&browse, z] { browse(z); });
                    return;
                }
                QTreeWidgetItem* docs = treeItemTitled(z->tree(), QStringLiteral("文档"));
                listed = docs && treeItemTitled(z->tree(), QStringLiteral("封面.png")) &&
                         z->tree()->topLevelItemCount() == 1 &&
                         z->tree()->topLevelItem(0)->text(0) == QStringLiteral("中文归档.zip");
                if (!docs) {
                    z->close();
                    return;
                }
                clickItem(z->tree(), docs);
                listed = listed && treeItemTitled(z->tree(), QStringLiteral("说明.txt"), docs) &&
                         treeItemTitled(z->tree(), QStringLiteral("子目录"), docs);
                // The entry clicked is extracted and read in the window's text pane.
                clickItem(z->tree(), treeItemTitled(z->tree(), QStringLiteral("说明.txt"), docs));
                read = waitFor([&] { return z->rt1()->toPlainText().contains(note); }, 5000);
                status = z->statusText(1);
                // The folder's own entries, extracted for the picture hand-offs, keep their names.
                QString out =
                    z->controller() ? z->controller()->extractAllFileByPath(QStringLiteral("文档")) : QString();
                out.replace(QLatin1Char('\\'), QLatin1Char('/'));
                while (out.endsWith(QLatin1Char('/')))
                    out.chop(1);
                extracted = out;
                folderOut = !out.isEmpty() && QFileInfo(out + QStringLiteral("/说明.txt")).isFile() &&
                            readFile(out + QStringLiteral("/说明.txt")) == note.toUtf8() &&
                            !QFileInfo(out + QStringLiteral("/第二篇.txt")).exists();
                shootNow(QStringLiteral("chinese-zip-window"));
                z->close();
            };
            whenShown<archives::FormTreePath>([&](archives::FormTreePath* t) {
                waitFor([] { return false; }, 200);
                whenShown<archives::FormTreeZip>(browse);
                EXPECT_TRUE(t->gotoPath(archive, true));
                t->close();
            });
            EXPECT_TRUE(workspaceOf(w).menus().commands().run(workspace::command::showFolderWindow));
            EXPECT_TRUE(listed) << "the tree lists the Chinese names";
            EXPECT_TRUE(read) << "the clicked entry is read";
            EXPECT_EQ(status, QStringLiteral("文档/说明.txt(1K,txt)"));
            EXPECT_TRUE(folderOut) << "the folder's entries are extracted under their names into "
                                   << extracted.toStdString();
        });
    });
}

}  // namespace
