// The library management windows opened from the real main window, as a user reaches them: the tree menu's
// "书库列表与选择", "书库对拷" and "注解浏览与编辑" on a library opened with its password, and the password and
// quick add windows themselves. With COFFREL_SHOTS naming a folder (under a real X server), each window is
// photographed there as it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "WorkspaceFixture.h"
#include "app/widgets/MainWindow.h"
#include "common/Dialogs.h"
#include "library/ctreebook.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/LibraryCopyPanes.h"
#include "librarytools/widgets/FormAddLib.h"
#include "librarytools/widgets/FormChangePassword.h"
#include "librarytools/widgets/EmbeddedViewer.h"
#include "librarytools/widgets/FormDuplicates.h"
#include "librarytools/widgets/FormLibraryCopy.h"
#include "librarytools/widgets/FormLibraryList.h"
#include "librarytools/widgets/FormNote.h"
#include "librarytools/widgets/Formps.h"
#include "librarytools/widgets/Install.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"

using coffrel::Dialogs;

namespace {

// Photographs the screen (offscreen: the window) into COFFREL_SHOTS/<name>.png when that is set.
void shoot(const QString& name, QWidget* window = nullptr)
{
    const QString dir = qEnvironmentVariable("COFFREL_SHOTS");
    if (dir.isEmpty())
        return;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    if (window && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        window->window()->grab().save(dir + QStringLiteral("/h44-") + name + QStringLiteral(".png"));
        return;
    }
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), dir + QStringLiteral("/h44-") + name + QStringLiteral(".png")});
}

// Runs `act` on the first visible top-level window of type W once it is settled: shown, the modal window of
// its own exec() (for a modal one), and so for one whole tick, so that what it does on the first turn of its
// loop has run. When none has settled after 20 s of polling (longer on a slow build), the test fails, and a W
// that shows after that is closed at once instead: a modal one would wait in its exec() for ever. The answer is
// the watch; hold it until the command that opens the window has returned.
template <class W>
[[nodiscard]] std::unique_ptr<QTimer> whenShown(std::function<void(W*)> act)
{
    constexpr int everyMs = 50;
    auto poll = std::make_unique<QTimer>();
    QTimer* t = poll.get();
    auto tries = std::make_shared<int>(0);
    auto settledTicks = std::make_shared<int>(0);
    auto acted = std::make_shared<bool>(false);
    QObject::connect(t, &QTimer::timeout, [tries, settledTicks, acted, act] {
        const bool gaveUp = *tries > coffrel::test::waitMs(20000) / everyMs;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = dynamic_cast<W*>(top); w && w->isVisible()) {
                if (*acted || gaveUp) {
                    if (auto* d = dynamic_cast<QDialog*>(w))
                        d->reject();
                    else
                        w->close();
                    return;
                }
                const bool inItsLoop = !w->isModal() || QApplication::activeModalWidget() == w;
                if (!inItsLoop || ++*settledTicks < 2)
                    break;
                *acted = true;
                act(w);
                return;
            }
        if (!*acted && ++*tries == coffrel::test::waitMs(20000) / everyMs + 1)
            ADD_FAILURE() << "the window never showed";
    });
    t->start(everyMs);
    return poll;
}

class FromMainWindow : public coffrel::test::WorkspaceShellTest {};

TEST_F(FromMainWindow, TheTreeMenusWindowsWorkOnTheMainWindowsLibrary)
{
    coffrel::librarytools::install();
    coffrel::test::TestLibrary a(QStringLiteral("main-a"));
    a.add(2, 1, QStringLiteral("文档"), true);
    a.add(3, 2, QStringLiteral("说明"), false, QByteArray("hello library"), QStringLiteral("txt"));
    a.add(4, 2, QStringLiteral("子类"), true);
    a.add(5, 4, QStringLiteral("深处"), false, QByteArray("deep"), QStringLiteral("txt"));
    a.add(6, 1, QStringLiteral("另类"), true);
    qint32 root = 1;
    ASSERT_TRUE(a.book.putPasswd(QStringLiteral("pw"), root));
    a.book.closeDB();
    coffrel::test::TestLibrary b(QStringLiteral("main-b"));
    b.add(2, 1, QStringLiteral("收件"), true);
    b.book.closeDB();

    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    Dialogs::queueAnswer(QStringLiteral(" pw "));  // typed with blanks around it: the entry window trims
    ASSERT_TRUE(ws->openLibrary(a.path));
    coffrel::workspace::CommandTable& commands = ws->menus().commands();
    for (const char* c : {"书库列表与选择", "书库对拷", "注解浏览与编辑"})
        EXPECT_TRUE(commands.isProvided(QString::fromUtf8(c))) << c;
    ws->pane().gotoBookID(3, true);

    // The list: opened down to the selected entry; a click on a category row is what the main tree goes to.
    {
        const auto watch = whenShown<Form书库列表>([](Form书库列表* list) {
            EXPECT_TRUE(list->list().hasItem(QStringLiteral("3id")));
            shoot(QStringLiteral("library-list"), list);
            list->listClick(QStringLiteral("4id"));
            list->reject();
        });
        commands.run(QStringLiteral("书库列表与选择"));
    }
    EXPECT_EQ(ws->pane().selectedId(), 4);

    // The two-library window: a copy into the library of pane 2; the main window stays on its library.
    ws->pane().gotoBookID(2, true);
    const auto copyWatch = whenShown<Form书库对拷>([&](Form书库对拷* copy) {
        coffrel::librarytools::LibraryCopyPanes& panes = copy->panes();
        EXPECT_TRUE(panes.openLibraryInPane(b.path, 2));
        panes.tree(2).setSelectedKey(QStringLiteral("2id"));
        panes.tree(1).setSelectedKey(QStringLiteral("2id"));
        copy->setCurrentPane(2);
        copy->runMenu(QStringLiteral("menu复制选定对象"));
        EXPECT_EQ(copy->panelText(2), QStringLiteral("共 4 条记录从 文档 复制到 收件"));
        dynamic_cast<coffrel::QtTreeView&>(panes.tree(2)).widget()->expandAll();
        shoot(QStringLiteral("library-copy"), copy);
        // Pane 1 on another library leaves the main window's library object where it was.
        EXPECT_TRUE(panes.openLibraryInPane(b.path, 1));
        copy->reject();
    });
    commands.run(QStringLiteral("书库对拷"));
    copyWatch->stop();
    EXPECT_EQ(w->cbook()->myDBName(), a.path);
    EXPECT_TRUE(w->cbook()->openOK());
    {
        ctreebook check;
        ASSERT_TRUE(check.openDB(b.path));
        EXPECT_EQ(check.treeRecCount(), 2 + 4);
    }

    // The annotation editor, modeless, on the selected entry.
    ws->pane().gotoBookID(3, true);
    commands.run(QStringLiteral("注解浏览与编辑"));
    FormNote* note = FormNote::current();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->bookID(), 3);
    note->rt1->setPlainText(QStringLiteral("从主窗口写的注解"));
    note->Command5_Click();
    shoot(QStringLiteral("notes"), note);
    note->close();
    EXPECT_EQ(w->cbook()->getNode2(3), QStringLiteral("从主窗口写的注解"));
}

TEST(LibraryToolWindows, ThePasswordAndQuickAddWindowsShow)
{
    Formps ps;
    ps.setTitle(QStringLiteral("请输入书库 文档.cfk 口令"));
    QTimer::singleShot(100, &ps, [&] {
        ps.Text1->setText(QStringLiteral("  secret  "));
        shoot(QStringLiteral("password"), &ps);
        ps.Command1->click();
    });
    ps.exec();
    EXPECT_EQ(ps.passwd(), QStringLiteral("secret"));

    Form更改口令 ch;
    ch.setTitle(QStringLiteral("更改书库 文档.cfk 口令"));
    ch.setOldpass(QString());
    QTimer::singleShot(100, &ch, [&] {
        ch.Text2->setText(QStringLiteral(" new"));
        ch.Text3->setText(QStringLiteral(" new"));
        ch.Command1_Click();
        shoot(QStringLiteral("password-change"), &ch);
        ch.Command2->click();
    });
    ch.exec();
    EXPECT_EQ(ch.newpass(), QStringLiteral("cancel"));

    const QString dir = coffrel::test::freshDir(QStringLiteral("shots-quick"));
    coffrel::test::writeFile(dir + QStringLiteral("照片/一.txt"), QByteArray(5000, 'x'));
    coffrel::test::writeFile(dir + QStringLiteral("照片/二.txt"), QByteArray("two"));
    coffrel::test::writeFile(dir + QStringLiteral("说明.txt"), QByteArray("note"));
    FormAddLib add(QStringLiteral("n"), {dir + QStringLiteral("照片"), dir + QStringLiteral("说明.txt")},
                   QStringLiteral("保密库"), QStringLiteral(".cfk"));
    QTimer::singleShot(100, &add, [&] {
        add.Command2_Click();
        shoot(QStringLiteral("quick-add"), &add);
        add.Command3->click();
    });
    add.exec();
    EXPECT_EQ(add.statusText(), QStringLiteral("共导入 3 个文件。"));
}

TEST_F(FromMainWindow, TheDuplicateFinderWearsTheMainWindowsIconsAndLook)
{
    coffrel::librarytools::install();
    coffrel::test::TestLibrary a(QStringLiteral("main-dups"));
    a.add(2, 1, QStringLiteral("文档"), true);
    a.add(3, 2, QStringLiteral("说明"), false, QByteArray("the same words"), QStringLiteral("txt"));
    a.add(4, 2, QStringLiteral("说明副本"), false, QByteArray("the same words"), QStringLiteral("txt"));
    a.add(5, 1, QStringLiteral("另类"), true);
    a.add(6, 5, QStringLiteral("又一份"), false, QByteArray("the same words"), QStringLiteral("txt"));
    a.book.closeDB();
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(a.path));
    coffrel::workspace::CommandTable& commands = ws->menus().commands();
    ASSERT_TRUE(commands.isProvided(QStringLiteral("处理重复内容")));
    commands.run(QStringLiteral("处理重复内容"));
    Form处理相同内容* finder = Form处理相同内容::instance(false);
    ASSERT_NE(finder, nullptr);
    ASSERT_EQ(finder->List1->count(), 1);
    finder->resize(900, 680);
    finder->runMenu(QStringLiteral("menu_开始搜索"));
    ASSERT_EQ(finder->lvw2->topLevelItemCount(), 2);
    // The format icon is the one the main window's own image list shows for texts.
    const QIcon shown = finder->lvw1->topLevelItem(0)->icon(0);
    ASSERT_FALSE(shown.isNull());
    ctreebook* book = w->cbook();
    const qint32 small = book->views().imgSmallSize();
    EXPECT_EQ(shown.cacheKey(), book->views().getImgList(small)->image(book->views().iconIndex(QStringLiteral("txt"), small)).cacheKey());
    // Enter on a duplicate row previews it and its primary row.
    finder->lvw2->setCurrentItem(finder->lvw2->topLevelItem(1));
    QTest::keyClick(finder->lvw2, Qt::Key_Return);
    ASSERT_TRUE(coffrel::test::waitUntil([&] { return !finder->preview(1).shown().isEmpty(); }));
    shoot(QStringLiteral("duplicate-finder-look"), finder);
    Dialogs::queueAnswer(coffrel::vbNo);
    finder->close();
}

// From the main window's "书库对拷", modal, its "处理多余内容": the finder comes up on top and takes clicks sent
// through the window system at once; its search over the pane's library runs from its own button.
TEST_F(FromMainWindow, TheFinderOpenedFromTheTwoLibraryWindowTakesClicksAtOnce)
{
    coffrel::librarytools::install();
    coffrel::test::TestLibrary a(QStringLiteral("main-copy-finder"));
    a.add(2, 1, QStringLiteral("文档"), true);
    a.add(3, 2, QStringLiteral("说明"), false, QByteArray("the same words"), QStringLiteral("txt"));
    a.add(4, 2, QStringLiteral("说明副本"), false, QByteArray("the same words"), QStringLiteral("txt"));
    a.book.closeDB();
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(a.path));
    ws->pane().gotoBookID(3, true);
    int rows = -1;
    bool modal = false;
    const auto watch = whenShown<Form书库对拷>([&](Form书库对拷* copy) {
        copy->setCurrentPane(1);
        copy->runMenu(QStringLiteral("menu_处理多余内容"));
        Form处理相同内容* f = Form处理相同内容::instance(false);
        if (f && QTest::qWaitForWindowExposed(f)) {
            modal = f->isModal();
            f->resize(900, 600);
            QPushButton* search = nullptr;
            for (QPushButton* b : f->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("开始搜索"))
                    search = b;
            if (search) {
                QTest::mouseClick(f->windowHandle(), Qt::LeftButton, {}, search->mapTo(f, search->rect().center()));
                coffrel::test::waitUntil([&] { return f->lvw2->topLevelItemCount() > 0; }, coffrel::test::waitMs(5000));
                rows = f->lvw2->topLevelItemCount();
                shoot(QStringLiteral("finder-over-library-copy"));
            }
            Dialogs::queueAnswer(coffrel::vbNo);
            f->close();
        }
        copy->reject();
    });
    ws->menus().commands().run(QStringLiteral("书库对拷"));
    watch->stop();
    EXPECT_TRUE(modal);
    EXPECT_EQ(rows, 1);
}

}  // namespace
