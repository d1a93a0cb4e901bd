// A category locked with a password from the tree menu; after a restart it stays closed until the password is
// given, and meanwhile no command reads inside it: the search, the export, the duplicate finder, the batch
// editor, the picture browser, the copy into a second library. With the password the category opens and its
// text reads.
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVariantMap>

#include "Journey.h"
#include "LibraryFixture.h"
#include "ScriptedMenu.h"
#include "WorkspaceFixture.h"
#include "app/widgets/MainWindow.h"
#include "batch/widgets/BatchWindows.h"
#include "common/Dialogs.h"
#include "drawing/widgets/ucCanvas.h"
#include "library/ctreebook.h"
#include "librarytools/widgets/FormDuplicates.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "workspace/FileSystemPane.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

// Runs the program twice over one seeded library: the first run sets the password, the second
// tries one reading command after another without it and unlocks at the very end, since an earlier
// unlock would make the checks before it meaningless. The seed data is shaped so that plain counts
// reveal a leak, with matching texts and differently coloured pictures on both sides of the lock.
// After the runs, the export folder, the second library and the stored lock are checked from disk.
// This text is stored in an open entry and in a locked one.
const QByteArray kSecret = "SESAME: the secret ledger";
// The locked category's photo is magenta, the open one teal.
const QColor kSecretColour(220, 0, 220), kOpenColour(40, 160, 160);

// Looks through the dialogs recorded so far, so a caller clears the record before the action it
// wants to test; an older prompt would otherwise count.
bool askedForPassword()
{
    for (const DialogRequest& r : Dialogs::asked())
        if (r.kind == DialogKind::Custom && r.customKind == QStringLiteral("password"))
            return true;
    return false;
}

// Takes the first column of the top-level rows, without going into children.
QStringList rowTexts(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

class LockedCategory : public Journey {};

TEST_F(LockedCategory, StaysClosedUntilItsPasswordAndNoCommandReadsInside)
{
    TestLibrary lib(QStringLiteral("locks"));
    // The numbers are the entry's id and its parent's: 3, 4 and 8 go into the open category 2,
    // while 6, 7 and 9 go into 5, the one to be locked.
    lib.add(2, 1, QStringLiteral("公开"), true);
    lib.add(3, 2, QStringLiteral("普通"), false, QByteArray("SESAME is only a word here"), QStringLiteral("txt"));
    // The same bytes as entry 6 in the other category, giving the duplicate finder one pair that
    // it could report only by reading behind the lock.
    lib.add(4, 2, QStringLiteral("副本"), false, kSecret, QStringLiteral("txt"));
    lib.add(5, 1, QStringLiteral("机密"), true);
    lib.add(6, 5, QStringLiteral("账本"), false, kSecret, QStringLiteral("txt"));
    lib.add(7, 5, QStringLiteral("私事"), false, QByteArray("SESAME and other private things"), QStringLiteral("txt"));
    lib.add(8, 2, QStringLiteral("风景"), false, pngBytes(kOpenColour, 240, 180), QStringLiteral("png"));
    lib.add(9, 5, QStringLiteral("密照"), false, pngBytes(kSecretColour, 240, 180), QStringLiteral("png"));
    // Both fixtures close their files before the program opens them.
    lib.book.closeDB();
    TestLibrary other(QStringLiteral("locks-copy"));
    other.add(2, 1, QStringLiteral("收件"), true);
    other.book.closeDB();
    const QString exported = folder(QStringLiteral("export"));

    run(
        [&](FormTamsel私密保险库& w) {
            step(QStringLiteral("lock"), [&] {
                // The old password is empty because the category has none yet.
                Dialogs::queueAnswer(QVariantMap{{QStringLiteral("old"), QString()}, {QStringLiteral("new"), QStringLiteral("芝麻开门")}});
                treeMenu(w, treeItemTitled(w.tvw1, QStringLiteral("机密")), QStringLiteral("更改当前书类口令"));
                EXPECT_EQ(status(w), QStringLiteral("口令更改成功!"));
            });
        },
        {lib.path});

    run([&](FormTamsel私密保险库& w) {
        workspace::LibraryWorkspace& ws = workspaceOf(w);
        // Shared by the steps, but a tree item lives only as long as the tree's current filling,
        // so the last step looks it up again.
        QTreeWidgetItem* locked = nullptr;
        step(QStringLiteral("reopened-closed"), [&] {
            ASSERT_TRUE(w.cbook() && w.cbook()->openOK());
            locked = treeItemTitled(w.tvw1, QStringLiteral("机密"));
            ASSERT_NE(locked, nullptr);
            // Leaves just the prompts caused by the click below to be counted.
            Dialogs::clearAsked();
            clickItem(w.tvw1, locked);  // no password given: the prompt is cancelled
            EXPECT_TRUE(askedForPassword());
            // Expanding is a second way in besides clicking, so it is tried after the cancelled
            // prompt too.
            w.tvw1->expandItem(locked);
            QCoreApplication::processEvents();
            EXPECT_EQ(treeItemTitled(w.tvw1, QStringLiteral("账本")), nullptr) << "nothing inside shows";
            EXPECT_FALSE(w.rt1->toPlainText().contains(QString::fromUtf8(kSecret)));
        });

        step(QStringLiteral("search"), [&] {
            // The search starts from the root, which places the locked category within its reach.
            clickItem(w.tvw1, w.tvw1->topLevelItem(0));
            w.Text1->clear();
            QTest::keyClicks(w.Text1, QStringLiteral("SESAME"));
            ScriptedPresenter* menu = scriptMenu(*ws.menus().spopMenu(), {QStringLiteral("查找所有内容")});
            Dialogs::queueAnswer(QStringLiteral("SESAME"));
            QTest::mouseClick(w.ComSearch, Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return menu->shown.size() == 1; }, 5000));
            ASSERT_TRUE(waitFor([&] { return w.ListView2->topLevelItemCount() > 0; }));
            const QStringList found = rowTexts(w.ListView2);
            // SESAME occurs in four texts, 3, 4, 6 and 7. Two of them are open, so a third row
            // would come from the locked category.
            EXPECT_EQ(found.size(), 2) << found.join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(found.contains(QStringLiteral("账本")));
            EXPECT_FALSE(found.contains(QStringLiteral("私事")));
        });

        step(QStringLiteral("export"), [&] {
            // The folder chosen in the folder tree takes the export.
            ASSERT_TRUE(clickToolbar(w, QStringLiteral("path")));
            // The folder's path ends in a slash, and cleanPath removes it. For a path such as
            // /tmp/export/ this gives the parent /tmp and, below, the name export; with the slash
            // left on, the parent would be the folder itself and the name empty.
            ws.fileSystem().initFolderTree(QFileInfo(QDir::cleanPath(exported)).absolutePath());
            ASSERT_TRUE(waitFor([&] { return w.tvw2->topLevelItemCount() > 0; }));
            w.tvw2->topLevelItem(0)->setExpanded(true);
            QTreeWidgetItem* node = treeItemTitled(w.tvw2, QFileInfo(QDir::cleanPath(exported)).fileName());
            ASSERT_NE(node, nullptr);
            clickItem(w.tvw2, node);
            Dialogs::queueAnswer(vbYes);  // "要导出库类<...>到目录<...>吗？"
            treeMenu(w, w.tvw1->topLevelItem(0), QStringLiteral("导出选定到目录"));
            // The first file is enough to end this wait. The exact number is checked after the
            // program has quit.
            EXPECT_TRUE(waitFor([&] {
                QDirIterator it(exported, QDir::Files, QDirIterator::Subdirectories);
                return it.hasNext();
            }));
        });

        step(QStringLiteral("duplicate-finder"), [&] {
            EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("处理重复内容")));
            Form处理相同内容* finder = Form处理相同内容::instance(false);
            ASSERT_NE(finder, nullptr);
            finder->runMenu(QStringLiteral("menu_开始搜索"));
            QCoreApplication::processEvents();
            // No two open entries have equal contents, so even one row would mean that entry 6 had
            // been read.
            EXPECT_EQ(finder->lvw2->topLevelItemCount(), 0) << "the copy inside the locked category is not searched";
            shootNow(QStringLiteral("finder"));
            // Queued in advance for a question asked on closing.
            Dialogs::queueAnswer(vbNo);
            finder->close();
        });

        step(QStringLiteral("batch-editor"), [&] {
            clickItem(w.tvw1, w.tvw1->topLevelItem(0));
            EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("批量修改书库内容")));
            Form批量修改书库* editor = Form批量修改书库::instance();
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(waitFor([&] { return editor->isVisible(); }));
            editor->edit(QStringLiteral("Text15"))->setText(QStringLiteral("txt"));
            QTest::mouseClick(editor->button(QStringLiteral("Command8")), Qt::LeftButton);
            const QStringList rows = rowTexts(editor->table(5));
            // The open txt entries are 3 and 4. The locked texts would raise the count to four,
            // and the open picture does not belong to this type.
            EXPECT_EQ(rows.size(), 2) << rows.join(QLatin1Char(' ')).toStdString();
            for (const QString& r : rows)
                EXPECT_FALSE(r.contains(QStringLiteral("账本")) || r.contains(QStringLiteral("私事"))) << r.toStdString();
            editor->close();
        });

        step(QStringLiteral("picture-browser"), [&] {
            // Every type the browser lists, the whole library among them: the locked category is not one of them,
            // and its picture never shows.
            QTreeWidgetItem* open = treeItemTitled(w.tvw1, QStringLiteral("公开"));
            ASSERT_NE(open, nullptr);
            w.tvw1->expandItem(open);
            ASSERT_TRUE(waitFor([&] { return treeItemTitled(w.tvw1, QStringLiteral("风景")) != nullptr; }));
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("风景")));
            QStringList types, shown;
            double secretSeen = 0, openSeen = 0;
            whenShown<pictures::PictureBrowserWindow>([&](pictures::PictureBrowserWindow* b) {
                types = b->typeTexts();
                // Types are numbered from 0 and pictures from 1, hence the two different loop
                // bounds.
                for (int t = 0; t < types.size(); ++t) {
                    b->chooseType(t);
                    QCoreApplication::processEvents();
                    for (qint32 n = 1; n <= b->pictureCount(); ++n) {
                        // Events are processed after the move so that the canvas has drawn this
                        // picture before it is captured.
                        b->goTo(n);
                        QCoreApplication::processEvents();
                        shown << b->source().titleAt(n);
                        // The middle half of the canvas: a picture shown fills it, while the frame drawn round
                        // a picture takes its colours at random and may well pass through magenta.
                        const QImage whole = seen(b->canvas());
                        // For a canvas of 800 by 600 this cuts out 400 by 300, starting at (200,
                        // 150).
                        const QImage now = whole.copy(whole.width() / 4, whole.height() / 4, whole.width() / 2, whole.height() / 2);
                        // The largest share over the whole walk is kept, so a single sight of the
                        // locked picture is enough to fail, however many others follow.
                        secretSeen = std::max(secretSeen, colourShare(now, kSecretColour));
                        openSeen = std::max(openSeen, colourShare(now, kOpenColour));
                    }
                }
                shootNow(QStringLiteral("browser"));
                b->close();
            });
            EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("全屏浏览")));
            // This type spans the library, so its presence shows that the walk tried the widest
            // list and not just the open category.
            EXPECT_TRUE(types.contains(QStringLiteral("全部内容"))) << types.join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(types.contains(QStringLiteral("机密"))) << types.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("风景"))) << shown.join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("密照"))) << shown.join(QLatin1Char(' ')).toStdString();
            // Guards the check after it: with nothing drawn at all, the secret colour would be
            // absent too and prove nothing.
            EXPECT_GT(openSeen, 0.05) << "the open picture is drawn";
            EXPECT_LT(secretSeen, 0.01) << "the locked picture is never drawn";
        });

        step(QStringLiteral("library-copy"), [&] {
            // The whole library copied into a second one: the locked category is left out, with all inside it.
            waitFor([] { return false; }, 300);  // the tree settles on the entry the browser showed last
            clickItem(w.tvw1, w.tvw1->topLevelItem(0));
            const QString copied =
                copyInTwoLibraryWindow(w, w.tvw1->topLevelItem(0), other.path, QStringLiteral("1id"), QStringLiteral("2id"));
            // The root, category 2 and its entries 3, 4 and 8 make five. Copying the locked branch
            // as well would make nine.
            EXPECT_TRUE(copied.startsWith(QStringLiteral("共 5 条记录"))) << copied.toStdString();
        });

        step(QStringLiteral("unlock-and-read"), [&] {
            // The password set in the first run, queued before the click that prompts for it.
            Dialogs::queueAnswer(QStringLiteral("芝麻开门"));
            locked = treeItemTitled(w.tvw1, QStringLiteral("机密"));  // the tree may have been filled again
            clickItem(w.tvw1, locked);
            w.tvw1->expandItem(locked);
            ASSERT_TRUE(waitFor([&] { return treeItemTitled(w.tvw1, QStringLiteral("账本")) != nullptr; }));
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("账本")));
            // The open copy has the same text, so the click on 账本 just above is what ties this
            // check to the locked entry.
            EXPECT_TRUE(waitFor([&] { return w.rt1->toPlainText().contains(QString::fromUtf8(kSecret)); }));
        });
    });

    // The export holds the open texts and nothing from inside the locked category.
    QStringList names;
    QDirIterator it(exported, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        names << QDir(exported).relativeFilePath(p);
        // These words occur in entry 7 alone. The secret text could not serve as a marker, since
        // the open copy rightly exports it.
        EXPECT_FALSE(readFile(p).contains("private things")) << p.toStdString();
    }
    names.sort();
    // 普通, 副本 and 风景. The count also catches entry 6, whose text is the same as the open copy's and
    // would pass the check on contents.
    EXPECT_EQ(names.size(), 3) << names.join(QLatin1Char(' ')).toStdString();
    // The second library holds the open category's entries and nothing of the locked one.
    const QMap<QString, QByteArray> copiedEntries = libraryEntries(other.path);
    const QStringList copiedNames = copiedEntries.keys();
    // The same three entries as in the export; categories are not counted.
    EXPECT_EQ(copiedNames.size(), 3) << copiedNames.join(QLatin1Char(' ')).toStdString();
    for (auto it = copiedEntries.cbegin(); it != copiedEntries.cend(); ++it) {
        // The slash in front requires the category to sit below another level, as it did under the
        // root it was copied with.
        EXPECT_TRUE(it.key().contains(QStringLiteral("/公开/"))) << it.key().toStdString();
        EXPECT_FALSE(it.value().contains("private things")) << it.key().toStdString();
    }
    // The lock is in the file: without the password the category's texts are not read.
    ctreebook book;
    // Opened directly, without the program and without giving a password, to ask the file itself
    // about the lock on category 5.
    ASSERT_TRUE(book.openDB(lib.path));
    qint32 five = 5;
    EXPECT_TRUE(book.hasPasswd(five));
}

}  // namespace
