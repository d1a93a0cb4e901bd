// The annotation editor and its entry picker on a real library: links, notes to and from files, and the
// faults it must not have (a picker closed without a pick storing a self-link, notes written into another
// library after the caller switched, rich text in a ".txt" file, a file note written over a file unasked).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/widgets/FormLibraryList.h"
#include "librarytools/widgets/FormNote.h"
#include "ui/ModPubShare2.h"
#include "ui/WindowMemory.h"
#include "viewers/CMediaShow.h"
#include "viewers/ViewerControls.h"

using coffrel::Dialogs;
using coffrel::test::TestLibrary;

namespace {

struct NoteRig {
    NoteRig() : lib(QStringLiteral("notes")), other(QStringLiteral("notes-other"))
    {
        coffrel::setFilePath(&files);
        note.setAttribute(Qt::WA_DeleteOnClose, false);  // it lives on the stack here
        lib.add(2, 1, QStringLiteral("文档"), true);
        lib.add(3, 2, QStringLiteral("说明"), false, QByteArray("hello"), QStringLiteral("txt"));
        lib.add(4, 2, QStringLiteral("附录"), false, QByteArray("more"), QStringLiteral("txt"));
        other.book.closeDB();
        note.setCbook(&lib.book);
        note.setBookID(3);
        note.load();
    }
    ~NoteRig() { coffrel::setFilePath(nullptr); }
    clsFilePath files;  // the program's file utility, as start-up makes it
    TestLibrary lib, other;
    FormNote note;
};

TEST(Notes, APickerClosedWithoutAPickStoresNoLinkAndAPickIsStoredAtOnce)
{
    NoteRig r;
    EXPECT_EQ(r.note.Combo1->itemText(0), QStringLiteral("链接1"));
    // Closed without a click: the picker answers its preset, the entry itself.
    r.note.picker = [](ctreebook*, qint32 start, bool& picked) {
        picked = false;
        return start;
    };
    r.note.pickLink(0);
    EXPECT_EQ(r.lib.book.getBookLink(3, 1), 0);
    r.note.picker = [](ctreebook*, qint32, bool& picked) {
        picked = true;
        return 4;
    };
    r.note.pickLink(1);
    EXPECT_EQ(r.lib.book.getBookLink(3, 2), 4);
    EXPECT_EQ(r.note.StatusBar1->text(), QStringLiteral("链接2 指定到 ") + r.lib.book.getPPathName(4, true));
}

TEST(Notes, NothingIsWrittenIntoAnotherLibraryAfterTheCallerSwitched)
{
    NoteRig r;
    r.note.rt1->setPlainText(QStringLiteral("my note"));
    r.note.Command5_Click();
    EXPECT_EQ(r.lib.book.getNode2(3), QStringLiteral("my note"));
    // The caller's object now holds another library: the window stores nothing there.
    const QString first = r.lib.path;
    r.lib.book.closeDB();
    ASSERT_TRUE(r.lib.book.openDB(r.other.path));
    r.note.rt1->setPlainText(QStringLiteral("lost?"));
    r.note.Command5_Click();
    EXPECT_TRUE(r.lib.book.getNode2(3).isEmpty());
    EXPECT_TRUE(r.note.StatusBar1->text().startsWith(QStringLiteral("书库已经切换")));
    r.note.picker = [](ctreebook*, qint32, bool& picked) {
        picked = true;
        return 2;
    };
    r.note.pickLink(0);
    EXPECT_EQ(r.lib.book.getBookLink(3, 1), 0);
    // Closing does not ask to store into the wrong library either way.
    Dialogs::queueAnswer(coffrel::vbYes);
    r.note.closeAsking();
    EXPECT_TRUE(r.lib.book.getNode2(3).isEmpty());
    r.lib.book.closeDB();
    ASSERT_TRUE(r.lib.book.openDB(first));
}

TEST(Notes, TheTextNoteGoesToATxtFileAsTextAndAFileNoteAsksBeforeItReplacesAFile)
{
    NoteRig r;
    const QString dir = coffrel::test::freshDir(QStringLiteral("note-files"));
    r.note.rt1->setHtml(QStringLiteral("<b>bold</b> words"));
    Dialogs::queueAnswer(dir + QStringLiteral("note.txt"));
    r.note.Command2_Click();
    QFile t(dir + QStringLiteral("note.txt"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray written = t.readAll();
    EXPECT_TRUE(written.startsWith("bold words")) << written.constData();
    EXPECT_FALSE(written.contains("rtf") || written.contains("<b>"));

    // A file note, written back under another extension's name, lands on an existing file only after a yes.
    QFile png(dir + QStringLiteral("pic.dat"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("stored bytes");
    png.close();
    Dialogs::queueAnswer(dir + QStringLiteral("pic.dat"));
    r.note.Command3_Click();
    QFile keep(dir + QStringLiteral("out.dat"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep me");
    keep.close();
    Dialogs::queueAnswer(dir + QStringLiteral("out.txt"));
    Dialogs::queueAnswer(coffrel::vbNo);
    r.note.Command4_Click();
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), QByteArray("keep me"));
    keep.close();
    Dialogs::queueAnswer(dir + QStringLiteral("out.txt"));
    Dialogs::queueAnswer(coffrel::vbYes);
    r.note.Command4_Click();
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), QByteArray("stored bytes"));
}

TEST(Notes, TheFileNoteShowsInTheWindowsOwnViewer)
{
    // A text file as the file note: once the window has laid itself out, the viewer's text pane shows it.
    NoteRig r;
    const QString dir = coffrel::test::freshDir(QStringLiteral("note-viewer"));
    QFile f(dir + QStringLiteral("readme.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("file note words");
    f.close();
    Dialogs::queueAnswer(f.fileName());
    r.note.Command3_Click();
    r.note.resize(720, 560);
    r.note.show();
    ASSERT_TRUE(coffrel::test::waitUntil([&] { return !r.note.shownNote().isEmpty(); }));
    coffrel::ViewerControl* txt = r.note.cmedia()->getControl(QStringLiteral("txt"));
    ASSERT_NE(txt, nullptr);
    EXPECT_TRUE(txt->isVisible());
    auto* box = qobject_cast<QTextEdit*>(txt->object());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->toPlainText().contains(QStringLiteral("file note words")));

    // Opened again on the entry, the stored note comes back through a temporary copy.
    FormNote again;
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.setCbook(&r.lib.book);
    again.setBookID(3);
    again.load();
    again.resize(720, 560);
    again.show();
    ASSERT_TRUE(coffrel::test::waitUntil([&] { return !again.shownNote().isEmpty(); }));
    EXPECT_NE(again.shownNote(), f.fileName());
    auto* box2 = qobject_cast<QTextEdit*>(again.cmedia()->getControl(QStringLiteral("txt"))->object());
    EXPECT_TRUE(box2->toPlainText().contains(QStringLiteral("file note words")));
    again.close();

    // A picture as the file note is drawn on the viewer's canvas.
    QImage green(64, 48, QImage::Format_RGB32);
    green.fill(Qt::darkGreen);
    ASSERT_TRUE(green.save(dir + QStringLiteral("photo.png")));
    Dialogs::queueAnswer(dir + QStringLiteral("photo.png"));
    r.note.Command3_Click();
    auto* canvas = qobject_cast<QWidget*>(r.note.cmedia()->getControl(QStringLiteral("pic"))->object());
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(coffrel::test::waitUntil([&] {
        const QImage shot = canvas->grab().toImage();
        return canvas->isVisible() && QColor(shot.pixel(shot.width() / 2, shot.height() / 2)) == QColor(Qt::darkGreen);
    }, 10000)) << canvas->isVisible() << " " << canvas->width() << "x" << canvas->height();
    r.note.close();
}

TEST(LibraryList, OpensDownToThePresetAndAnswersTheLastClick)
{
    TestLibrary lib(QStringLiteral("list"));
    lib.add(2, 1, QStringLiteral("文档"), true);
    lib.add(3, 2, QStringLiteral("子类"), true);
    lib.add(4, 3, QStringLiteral("说明"), false, QByteArray("hello"), QStringLiteral("txt"));
    lib.book.setIhwnd(5);
    {
        Form书库列表 w;
        w.setCtreebook(&lib.book);
        w.setSelectedID(4);
        EXPECT_EQ(w.IDselected(), 4);
        EXPECT_FALSE(w.userPicked());
        EXPECT_TRUE(w.tree().hasNode(QStringLiteral("3id")));
        EXPECT_TRUE(w.list().hasItem(QStringLiteral("4id")));
        w.listClick(QStringLiteral("4id"));
        EXPECT_EQ(w.IDselected(), 4);
        EXPECT_EQ(w.BTselected(), QStringLiteral("说明"));
        w.tvwClick(QStringLiteral("2id"));
        EXPECT_EQ(w.IDselected(), 2);
        w.show();
        w.reject();
    }
    EXPECT_EQ(lib.book.ihwnd(), 5);
}

// Opening the window walks down to the preset entry. A close asked for while it opens (a click, a key, a timer
// due then) ends its exec(): the walk lets no events run, so none lands before the window's loop is there to end.
TEST(LibraryList, AClosePendingWhileItOpensEndsItsExec)
{
    TestLibrary lib(QStringLiteral("list-close"));
    lib.add(2, 1, QStringLiteral("文档"), true);
    lib.add(3, 2, QStringLiteral("子类"), true);
    lib.add(4, 3, QStringLiteral("说明"), false, QByteArray("hello"), QStringLiteral("txt"));
    Form书库列表 w;
    w.setCtreebook(&lib.book);
    w.setSelectedID(4);
    QThread::msleep(20);  // the status line lets events run at most once a screen refresh
    QTimer::singleShot(0, &w, [&w] { w.reject(); });
    bool stuck = false;
    QTimer::singleShot(coffrel::test::waitMs(5000), &w, [&] {
        stuck = true;  // a hidden dialog's exec() ends only by a hide: show it to hide it
        w.show();
        w.reject();
    });
    EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    EXPECT_FALSE(stuck) << "a hidden window kept its exec() waiting";
    EXPECT_EQ(w.IDselected(), 4);
}

TEST(LibraryList, AHeaderClickSortsByTheColumnsKindAndASecondClickTurnsTheOrder)
{
    TestLibrary lib(QStringLiteral("list-sort"));
    lib.add(2, 1, QStringLiteral("文档"), true);
    lib.add(3, 2, QStringLiteral("b"), false, QByteArray(3000, 'x'), QStringLiteral("txt"));
    lib.add(4, 2, QStringLiteral("a"), false, QByteArray(20000, 'x'), QStringLiteral("doc"));
    lib.add(5, 2, QStringLiteral("c"), false, QByteArray(9000, 'x'), QStringLiteral("pdf"));
    Form书库列表 w;
    w.setCtreebook(&lib.book);
    w.setSelectedID(2);
    ASSERT_EQ(w.list().itemCount(), 3);
    const auto order = [&w] {
        QString keys;
        for (int i = 1; i <= w.list().itemCount(); ++i)
            keys += w.list().itemKey(i);
        return keys;
    };
    w.ListView1->setCurrentItem(w.list().item(QStringLiteral("5id")));
    w.listClick(QStringLiteral("5id"));
    // Sizes sort as numbers (20 before 9 before 3, which text would not give), the first click descending.
    w.columnClick(2);
    EXPECT_EQ(order(), QStringLiteral("4id5id3id"));
    w.columnClick(2);
    EXPECT_EQ(order(), QStringLiteral("3id5id4id"));
    // The order flips on every click, whatever the column: titles now descending.
    w.columnClick(1);
    EXPECT_EQ(order(), QStringLiteral("5id3id4id"));
    // Sorting keeps the row the user clicked current and leaves the selection alone.
    EXPECT_EQ(coffrel::QtTreeView::keyOf(w.ListView1->currentItem()), QStringLiteral("5id"));
    EXPECT_EQ(w.IDselected(), 5);
    w.columnClick(9);
    EXPECT_TRUE(w.status->text().startsWith(QStringLiteral("ListView1_ColumnClick: ")));
}

TEST(LibraryList, KeepsItsBarAndOpensDownToThePresetEachTimeItComesToTheFront)
{
    clearWindowMemory();
    TestLibrary lib(QStringLiteral("list-front"));
    lib.add(2, 1, QStringLiteral("文档"), true);
    lib.add(3, 2, QStringLiteral("子类"), true);
    lib.add(4, 3, QStringLiteral("说明"), false, QByteArray("hello"), QStringLiteral("txt"));
    lib.add(5, 1, QStringLiteral("另类"), true);
    lib.add(6, 5, QStringLiteral("别处"), false, QByteArray("there"), QStringLiteral("txt"));
    cInifile ini(coffrel::test::freshDir(QStringLiteral("list-front-ini")) + QStringLiteral("Coffrel.ini"));
    coffrel::setIniForShare(&ini);
    ASSERT_TRUE(ini.write(QStringLiteral("机密库列表窗口定位"), QStringLiteral("splitLeft"), QStringLiteral("260")));
    {
        Form书库列表 w;
        w.setCtreebook(&lib.book);
        w.setSelectedID(4);
        w.resize(800, 500);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.splitter()->sizes().value(0), 260);
        // The user opens another category; another window comes to the front and goes again.
        w.tvwClick(QStringLiteral("5id"));
        ASSERT_TRUE(w.list().hasItem(QStringLiteral("6id")));
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(coffrel::test::waitUntil([&] { return other.isActiveWindow(); }));
        w.activateWindow();
        ASSERT_TRUE(coffrel::test::waitUntil([&] { return w.isActiveWindow(); }));
        // Back on the preset: its category's children listed, its row selected.
        EXPECT_TRUE(w.list().hasItem(QStringLiteral("4id")));
        ASSERT_NE(w.list().item(QStringLiteral("4id")), nullptr);
        EXPECT_TRUE(w.list().item(QStringLiteral("4id"))->isSelected());
        EXPECT_EQ(w.tree().selectedKey(), QStringLiteral("3id"));

        // The bar moved by hand is remembered and saved with the window.
        QSplitterHandle* handle = w.splitter()->handle(1);
        const QPoint at = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QTest::mouseMove(handle, at + QPoint(50, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(50, 0));
        const int moved = w.splitter()->sizes().value(0);
        EXPECT_NE(moved, 260);
        EXPECT_EQ(getSplitLeft(QStringLiteral("Form书库列表")), moved);
        w.reject();
        EXPECT_EQ(ini.read(QStringLiteral("机密库列表窗口定位"), QStringLiteral("splitLeft")).toInt(), moved);
    }
    coffrel::setIniForShare(nullptr);
    clearWindowMemory();
}

}  // namespace
