// A first library: made from the toolbar, filled from a folder by the file pane's menu and by a file manager's
// drop, then read (a text, a picture in its frame, an archive, a PDF paged on); quit and started again, the
// program is back at the entry read last.
#include <QBuffer>
#include <QStringDecoder>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "../archives/ArchiveFixture.h"
#include "Journey.h"
#include "ScriptedMenu.h"
#include "app/widgets/MainWindow.h"
#include "archives/widgets/FormTreeZip.h"
#include "viewers/CMediaShow.h"
#include "common/Dialogs.h"
#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"
#include "library/ctreebook.h"
#include "library/widgets/QtTreeControls.h"
#include "workspace/FileSystemPane.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/PicturePane.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

// Plays two runs of the program over one library file and then compares that file with its sources
// on disk. The helpers above the test make a picture in memory, write a numbered PDF and find the
// PDF view on screen. The first run creates the library, imports a folder and two dropped files,
// and opens entries of different types; the PDF has to be the last one opened, because its id is
// carried in pdfId to the second run, which expects to start there.
QByteArray pictureBytes(const QColor& c, int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// A PDF of `pages` A5 pages, each saying its number.
void writePdf(const QString& path, int pages)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    // Declared after the writer, so the painter is destroyed first and ends its drawing while the
    // writer still exists. The PDF is complete on disk once the function returns.
    QPainter p(&pdf);
    for (int i = 1; i <= pages; ++i) {
        // The writer starts out on its first page, so a new one is begun from the second number
        // on: three pages take two calls.
        if (i > 1)
            pdf.newPage();
        QFont f = p.font();
        f.setPointSize(40);
        p.setFont(f);
        p.drawText(QRect(0, 0, pdf.width(), pdf.height()), Qt::AlignCenter, QStringLiteral("Page %1").arg(i));
    }
}

// Returns the first visible view whose document has at least one page, or null. Hidden views and
// views still loading are passed over, which lets callers poll it until the PDF is really there.
QPdfView* shownPdf(QWidget* w)
{
    for (QPdfView* v : w->findChildren<QPdfView*>())
        if (v->isVisible() && v->document() && v->document()->pageCount() > 0)
            return v;
    return nullptr;
}

class FirstLibrary : public Journey {};

TEST_F(FirstLibrary, MakeFillReadQuitAndComeBack)
{
    const QString disk = folder(QStringLiteral("disk"));
    const QString collected = disk + QStringLiteral("收集");
    writeFile(collected + QStringLiteral("/甲.txt"), QStringLiteral("第一篇：春眠不觉晓。").toUtf8());
    writeFile(collected + QStringLiteral("/乙.txt"), QByteArray("The second text."));
    writeFile(collected + QStringLiteral("/红.png"), pictureBytes(QColor(220, 30, 30), 400, 300, "PNG"));
    writeFile(collected + QStringLiteral("/蓝.jpg"), pictureBytes(QColor(30, 40, 220), 300, 400, "JPG"));
    const QString dropped = disk + QStringLiteral("下载/");
    QDir().mkpath(dropped);
    writePdf(dropped + QStringLiteral("手册.pdf"), 3);
    {
        // The inner block closes the file at its end, so the archive is flushed before it is
        // dropped on the window and read back for comparison.
        QFile zip(dropped + QStringLiteral("归档.zip"));
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeZip(zip, {{QByteArray("docs/"), {}, false, true},
                                   {QByteArray("docs/readme.txt"), QByteArray("inside the zip"), false, false},
                                   {QByteArray("note.txt"), QByteArray("a note"), false, false}}));
    }
    const QString libFile = disk + QStringLiteral("我的书库.cfk");
    // Stays 0 unless the open-pdf step reaches the tree item; the check after the first run stops
    // the test before the restart in that case.
    qint32 pdfId = 0;

    const int rc = run([&](FormTamsel私密保险库& w) {
        workspace::LibraryWorkspace& ws = workspaceOf(w);
        step(QStringLiteral("start"), [&] { EXPECT_TRUE(w.isVisible()); });

        step(QStringLiteral("new-library"), [&] {
            // Queued before the click, since the dialog asks while the click is being handled.
            Dialogs::queueAnswer(libFile);  // the file dialog's answer
            ASSERT_TRUE(clickToolbar(w, QStringLiteral("create2")));
            ASSERT_TRUE(waitFor([&] { return w.cbook() && w.cbook()->openOK(); }));
            EXPECT_TRUE(QFileInfo(libFile).isFile());
            ASSERT_GE(w.tvw1->topLevelItemCount(), 1);
            // The root takes its title from the file name without the extension.
            EXPECT_EQ(w.tvw1->topLevelItem(0)->text(0), QStringLiteral("我的书库"));
        });

        step(QStringLiteral("file-pane"), [&] {
            ASSERT_TRUE(clickToolbar(w, QStringLiteral("path")));
            ws.fileSystem().initFolderTree(disk);  // the folder a person goes to
            ASSERT_TRUE(waitFor([&] { return w.tvw2->isVisible() && w.tvw2->topLevelItemCount() > 0; }));
            QTreeWidgetItem* top = w.tvw2->topLevelItem(0);
            top->setExpanded(true);
            QTreeWidgetItem* node = treeItemTitled(w.tvw2, QStringLiteral("收集"));
            ASSERT_NE(node, nullptr);
            clickItem(w.tvw2, node);
            // Two texts and two pictures were written to this folder.
            EXPECT_TRUE(waitFor([&] { return w.ListView1->topLevelItemCount() == 4; }));
        });

        step(QStringLiteral("import-by-menu"), [&] {
            // The import goes into the selected category, so this choice decides the later paths:
            // with the root selected, the folder becomes 收集 and its text 收集/甲.txt.
            clickItem(w.tvw1, w.tvw1->topLevelItem(0));  // the root takes the folder
            ScriptedPresenter* menu = scriptMenu(*ws.menus().spopMenu(), {QStringLiteral("导入选定目录到当前书类")});
            Dialogs::queueAnswer(vbYes);
            QTreeWidgetItem* node = treeItemTitled(w.tvw2, QStringLiteral("收集"));
            ASSERT_NE(node, nullptr);
            const QRect r = w.tvw2->visualItemRect(node);
            // The point is 8 pixels into the item and halfway down its row, in the viewport's
            // coordinates.
            QTest::mouseClick(w.tvw2->viewport(), Qt::RightButton, {}, QPoint(r.left() + 8, r.center().y()));
            ASSERT_TRUE(waitFor([&] { return menu->shown.size() == 1; }, 5000));
            EXPECT_EQ(menu->shown.first().setName, QStringLiteral("tvw2menu"));
            // The wait is for one title; the other four are then looked up at once, so the tree
            // has to show the whole import together.
            ASSERT_TRUE(waitFor([&] { return treeItemTitled(w.tvw1, QStringLiteral("甲")) != nullptr; }));
            for (const char* t : {"收集", "乙", "红", "蓝"})
                EXPECT_NE(treeItemTitled(w.tvw1, QString::fromUtf8(t)), nullptr) << t;
        });

        step(QStringLiteral("import-by-drop"), [&] {
            QTreeWidgetItem* root = w.tvw1->topLevelItem(0);
            const QRect r = w.tvw1->visualItemRect(root);
            EXPECT_TRUE(dropFiles(w, r.center(),
                                  {dropped + QStringLiteral("手册.pdf"), dropped + QStringLiteral("归档.zip")}));
            // Waits for the second file of the drop, after which the first must already be in the
            // tree.
            ASSERT_TRUE(waitFor([&] { return treeItemTitled(w.tvw1, QStringLiteral("归档")) != nullptr; }, 3000));
            EXPECT_NE(treeItemTitled(w.tvw1, QStringLiteral("手册")), nullptr);
        });

        step(QStringLiteral("read-text"), [&] {
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("甲")));
            // The file was written as UTF-8, so finding these characters also shows that its
            // encoding was recognised.
            EXPECT_TRUE(waitFor([&] { return w.rt1->isVisible() && w.rt1->toPlainText().contains(QStringLiteral("春眠不觉晓")); }))
                << w.rt1->toPlainText().toStdString();
        });

        step(QStringLiteral("picture-framed"), [&] {
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("红")));
            ASSERT_TRUE(waitFor([&] { return w.Picture1->isVisible(); }));
            ucCanvasModel* canvas = ws.picturePane().canvas();
            ASSERT_NE(canvas, nullptr);
            const QImage shown = canvas->composedImage();
            // The picture was filled with (220, 30, 30). The limits 180 and 80 leave room for
            // small colour changes from scaling and drawing.
            const QColor mid(shown.pixel(shown.width() / 2, shown.height() / 2));
            EXPECT_GT(mid.red(), 180);
            EXPECT_LT(mid.green(), 80);
            // The frame: the picture does not reach the canvas's edge.
            int red = 0;
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c(shown.pixel(x, shown.height() / 2));
                // The comparison adds 1 or 0, so red counts the picture's pixels along the middle
                // row. At a width of 900 the count must stay below 896, which means at least five
                // pixels of that row belong to something else.
                red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            }
            EXPECT_LT(red, shown.width() - 4) << "the picture is drawn inside a frame";
        });

        step(QStringLiteral("browse-zip"), [&] {
            bool listed = false, read = false;
            // The window makes its viewer pane on the turn after it shows; the entry is clicked once the pane
            // is there (asked again from the event loop while it is being made).
            std::function<void(archives::FormTreeZip*)> browse = [&](archives::FormTreeZip* z) {
                if (!z->rt1()) {
                    // The window is the timer's context, so a pending retry dies with it. The
                    // function captures itself by reference, which is why it is a named
                    // std::function, and it must outlive the retries; the wait for listed below
                    // keeps it in scope.
                    QTimer::singleShot(50, z, [&browse, z] { browse(z); });
                    return;
                }
                listed = treeItemTitled(z->tree(), QStringLiteral("note.txt")) != nullptr &&
                         treeItemTitled(z->tree(), QStringLiteral("docs")) != nullptr;
                // An entry clicked in the archive's tree shows in the window's viewer.
                clickItem(z->tree(), treeItemTitled(z->tree(), QStringLiteral("note.txt")));
                read = waitFor([&] { return z->rt1()->toPlainText() == QStringLiteral("a note"); }, 5000);
                shootNow(QStringLiteral("zip-window"));
                z->close();
            };
            // Set up before the click that opens the window.
            whenShown<archives::FormTreeZip>(browse);
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("归档")));
            // The callback runs on this same thread and finishes before the condition is asked
            // again, so read has its final value once listed is seen.
            EXPECT_TRUE(waitFor([&] { return listed; }));
            EXPECT_TRUE(read);
        });

        // Kept outside the steps because one finds the view and the next one pages it.
        QPdfView* view = nullptr;
        step(QStringLiteral("open-pdf"), [&] {
            QTreeWidgetItem* item = treeItemTitled(w.tvw1, QStringLiteral("手册"));
            ASSERT_NE(item, nullptr);
            // The id comes from the tree item's key, which identifies the entry across runs where
            // the item's pointer cannot.
            pdfId = idFromKey(QtTreeView::keyOf(item));
            clickItem(w.tvw1, item);
            // The condition also stores the view it finds, so the pointer is ready for use when
            // the wait succeeds.
            ASSERT_TRUE(waitFor([&] { return (view = shownPdf(&w)) != nullptr; }));
            EXPECT_EQ(view->document()->pageCount(), 3);
        });

        step(QStringLiteral("page-pdf"), [&] {
            view->setFocus();
            // Paging is judged by the scroll position moving down from this value, not by a page
            // number.
            const int before = view->verticalScrollBar()->value();
            QTest::keyClick(view, Qt::Key_PageDown);
            QTest::keyClick(view, Qt::Key_PageDown);
            EXPECT_TRUE(waitFor([&] { return view->verticalScrollBar()->value() > before; }, 5000));
        });
    });
    EXPECT_EQ(rc, 0);
    ASSERT_GT(pdfId, 0);

    // Started again: the same library, the PDF selected and shown.
    run([&](FormTamsel私密保险库& w) {
        step(QStringLiteral("start-again"), [&] {
            // No library is named for this run, so the program has to find it from what it kept at
            // the end of the first one.
            ASSERT_TRUE(waitFor([&] { return w.cbook() && w.cbook()->openOK(); }));
            // Canonical paths make two spellings of the same file compare equal.
            EXPECT_EQ(QFileInfo(w.cbook()->myDBName()).canonicalFilePath(), QFileInfo(libFile).canonicalFilePath());
            workspace::LibraryWorkspace& ws = workspaceOf(w);
            // The selection is checked by id and by the tree's title, so the pane and the tree
            // must agree.
            EXPECT_EQ(ws.pane().selectedId(), pdfId);
            ASSERT_NE(w.tvw1->currentItem(), nullptr);
            EXPECT_EQ(w.tvw1->currentItem()->text(0), QStringLiteral("手册"));
            EXPECT_TRUE(waitFor([&] { return shownPdf(&w) != nullptr; }));
        });
    });

    // What is left on disk: the library holding every file byte for byte; the folders as they were.
    const QMap<QString, QByteArray> entries = libraryEntries(libFile);
    // Texts are kept in the program's code page (GB18030), the same characters.
    EXPECT_EQ(QString(QStringDecoder("GB18030").decode(entries.value(QStringLiteral("收集/甲.txt")))), QStringLiteral("第一篇：春眠不觉晓。"));
    EXPECT_EQ(entries.value(QStringLiteral("收集/红.png")), readFile(collected + QStringLiteral("/红.png")));
    EXPECT_EQ(entries.value(QStringLiteral("收集/蓝.jpg")), readFile(collected + QStringLiteral("/蓝.jpg")));
    EXPECT_EQ(entries.value(QStringLiteral("手册.pdf")), readFile(dropped + QStringLiteral("手册.pdf")));
    EXPECT_EQ(entries.value(QStringLiteral("归档.zip")), readFile(dropped + QStringLiteral("归档.zip")));
    // Four files from the folder and two from the drop; the category 收集 is not counted as an
    // entry.
    EXPECT_EQ(entries.size(), 6) << QStringList(entries.keys()).join(QLatin1Char(' ')).toStdString();
    // The import copies: the source folder still has its four files.
    EXPECT_EQ(QDir(collected).entryList(QDir::Files).size(), 4);
}

}  // namespace
