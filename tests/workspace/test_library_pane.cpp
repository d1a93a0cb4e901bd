// The library pane in the real main window: a library made here is opened with its password, browsed,
// shown, moved in, imported into by drops and exported back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QMimeData>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "WorkspaceFixture.h"
#include "common/Dialogs.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "ui/widgets/Cstatusbar.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/LibraryTreeBinding.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"

using namespace coffrel::workspace;
using coffrel::Dialogs;
using coffrel::test::filesBelow;
using coffrel::test::readAll;
using coffrel::test::writeFile;

namespace {

class LibraryPaneTest : public coffrel::test::WorkspaceShellTest {
protected:
    // The text of the viewer the host shows now ("" when it is no text viewer).
    QString shownText()
    {
        QWidget* c = w->cmedia() ? w->cmedia()->currentControl() : nullptr;
        if (auto* t = qobject_cast<QTextEdit*>(c))
            return t->toPlainText();
        if (auto* t = qobject_cast<QPlainTextEdit*>(c))
            return t->toPlainText();
        return c ? QStringLiteral("<%1>").arg(QString::fromLatin1(c->metaObject()->className())) : QString();
    }
    // A library: root 1; category 2 "文档" with entry 3 "说明" (a text), category 4 "图片" below 2, and
    // category 5 "另类" beside 2. The library password is "pw" when asked for.
    QString makeLibrary(bool withPassword)
    {
        lib = std::make_unique<coffrel::test::TestLibrary>(QStringLiteral("pane-lib"));
        lib->add(2, 1, QStringLiteral("文档"), true);
        lib->add(3, 2, QStringLiteral("说明"), false, QByteArray("hello library"), QStringLiteral("txt"));
        lib->add(4, 2, QStringLiteral("图片"), true);
        lib->add(5, 1, QStringLiteral("另类"), true);
        if (withPassword) {
            qint32 root = 1;
            EXPECT_TRUE(lib->book.putPasswd(QStringLiteral("pw"), root));
        }
        lib->book.closeDB();
        return lib->path;
    }
    LibraryWorkspace* openWindow()
    {
        EXPECT_TRUE(start());
        w = open();
        return dynamic_cast<LibraryWorkspace*>(w->workspace());
    }
    QString status()
    {
        QLabel* l = w->statusBar() ? w->statusBar()->panel(1) : nullptr;
        return l ? l->text() : QString();
    }

    std::unique_ptr<coffrel::test::TestLibrary> lib;
    FormTamsel私密保险库* w = nullptr;
};

TEST_F(LibraryPaneTest, OpensALibraryWithItsPasswordAndShowsTheSelectedEntryInTheTextPane)
{
    const QString path = makeLibrary(true);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();

    // A wrong password leaves nothing open; the right one opens the tree at its root.
    Dialogs::queueAnswer(QStringLiteral("wrong"));
    EXPECT_FALSE(ws->openLibrary(path));
    EXPECT_FALSE(pane.tree().hasNode(QStringLiteral("2id")));
    Dialogs::clearAsked();
    Dialogs::queueAnswer(QStringLiteral("pw"));
    ASSERT_TRUE(ws->openLibrary(path));
    ASSERT_FALSE(Dialogs::asked().isEmpty());
    EXPECT_EQ(Dialogs::asked().first().kind, coffrel::DialogKind::Input);
    EXPECT_TRUE(pane.tree().hasNode(QStringLiteral("2id")));
    EXPECT_TRUE(pane.tree().hasNode(QStringLiteral("5id")));

    // Expanding category 2 fills it; selecting its entry shows the text.
    ASSERT_TRUE(pane.fillCategory(QStringLiteral("2id")));
    ASSERT_TRUE(pane.tree().hasNode(QStringLiteral("3id")));
    pane.nodeClick(QStringLiteral("3id"));
    EXPECT_EQ(pane.selectedId(), 3);
    EXPECT_TRUE(shownText().contains(QStringLiteral("hello library"))) << shownText().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("说明"))) << status().toStdString();
}

TEST_F(LibraryPaneTest, MovesByDropAndRefusesAMoveIntoItselfOrItsChildren)
{
    const QString path = makeLibrary(false);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();
    ASSERT_TRUE(ws->openLibrary(path));
    ASSERT_TRUE(pane.fillCategory(QStringLiteral("2id")));
    ctreebook* b = w->cbook();

    struct Case {
        const char* moved;
        const char* target;
        bool refused;
    };
    for (const Case& c : {Case{"2id", "4id", true}, Case{"2id", "2id", true}, Case{"4id", "3id", true}}) {
        const qint32 before = b->pidByID(coffrel::idFromKey(QString::fromLatin1(c.moved)));
        TreeDrop d;
        d.fromThisTree = true;
        d.text = QString::fromLatin1(c.moved);
        EXPECT_EQ(pane.drop(QString::fromLatin1(c.target), d), DropEffect::None) << c.moved << c.target;
        EXPECT_EQ(status(), QStringLiteral("不能移动到自己同类或自己的子类！"));
        EXPECT_EQ(b->pidByID(coffrel::idFromKey(QString::fromLatin1(c.moved))), before);
    }
    // The entry moves under another category; dropping on an entry means its category.
    TreeDrop d;
    d.fromThisTree = true;
    d.text = QStringLiteral("3id");
    EXPECT_EQ(pane.drop(QStringLiteral("5id"), d), DropEffect::Copy);
    EXPECT_EQ(b->pidByID(3), 5);
    EXPECT_TRUE(pane.tree().hasNode(QStringLiteral("3id")));
    EXPECT_EQ(pane.tree().parentKey(QStringLiteral("3id")), QStringLiteral("5id"));
    // The root never moves.
    d.text = QStringLiteral("1id");
    EXPECT_EQ(pane.drop(QStringLiteral("5id"), d), DropEffect::None);
}

// A folder import shows its files done of the whole on a bar in the status line; its cancel stops the import after
// the file being written, every file stored till then stays, and the bar goes.
TEST_F(LibraryPaneTest, AFolderImportShowsItsProgressAndItsCancelKeepsWhatWasImported)
{
    const QString path = makeLibrary(false);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(path));
    const QString src = coffrel::test::freshDir(QStringLiteral("pane-progress")) + QStringLiteral("许多");
    for (int i = 0; i < 5; ++i)
        writeFile(src + QStringLiteral("/f%1.txt").arg(i), QByteArray("text ").repeated(i + 1));
    QString shown;
    bool clicked = false;
    // The first time events run after the first file: the bar as shown, then the cancel pressed.
    auto pressCancel = [&] {
        for (QProgressBar* bar : w->findChildren<QProgressBar*>())
            if (bar->isVisible())
                shown = bar->text();
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("取消")) {
                b->click();
                clicked = true;
            }
    };
    QObject::connect(w->cbook(), &ctreebook::showMsg, w, [&](qint32, QString& text, bool&) {
        if (text.startsWith(QStringLiteral("正在导入文件")) && !clicked && shown.isEmpty())
            QTimer::singleShot(0, w, pressCancel);
    });
    Dialogs::queueAnswer(coffrel::vbYes);  // import into the root?
    const qint32 n = ws->pane().importFolderToNode(coffrel::keyOfId(1), src, true, false);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(shown, QStringLiteral("1 / 5"));
    EXPECT_GE(n, 1);
    EXPECT_LT(n, 5);
    ctreebook* b = w->cbook();
    const qint32 folder = b->findPidBT(1, QStringLiteral("许多"), QString());
    ASSERT_GT(folder, 0);
    auto q = b->myDB()->openQuery(QStringLiteral("SELECT count(*) FROM tree WHERE pid = ?1"), {folder});
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(b->nrByid(b->findNrBT(folder, QStringLiteral("f%1").arg(i), QStringLiteral("txt"))),
                  QByteArray("text ").repeated(i + 1));
    for (QProgressBar* bar : w->findChildren<QProgressBar*>())
        EXPECT_FALSE(bar->isVisible());
}

TEST_F(LibraryPaneTest, ADroppedFolderIsImportedAndExportsBackByteForByte)
{
    const QString path = makeLibrary(false);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();
    ASSERT_TRUE(ws->openLibrary(path));

    const QString src = coffrel::test::freshDir(QStringLiteral("pane-drop")) + QStringLiteral("资料");
    writeFile(src + QStringLiteral("/a.txt"), QByteArray("first text\r\n"));
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i * 7 % 251));
    writeFile(src + QStringLiteral("/sub/b.bin"), binary);
    writeFile(src + QStringLiteral("/sub/c.txt"), QByteArray("third text"));

    TreeDrop d;
    d.files = {src};
    Dialogs::queueAnswer(coffrel::vbYes);  // import into the root?
    EXPECT_EQ(pane.drop(QStringLiteral("1id"), d), DropEffect::Copy);
    ctreebook* b = w->cbook();
    const qint32 folder = b->findPidBT(1, QStringLiteral("资料"), QString());
    ASSERT_GT(folder, 0);
    EXPECT_TRUE(pane.tree().hasNode(coffrel::keyOfId(folder)));

    const QString out = coffrel::test::freshDir(QStringLiteral("pane-export"));
    Dialogs::queueAnswer(coffrel::vbYes);  // export to the folder?
    pane.exportNodeToFolder(coffrel::keyOfId(folder), out);
    EXPECT_TRUE(status().endsWith(QStringLiteral("完成."))) << status().toStdString();
    EXPECT_EQ(filesBelow(out + QStringLiteral("资料")), filesBelow(src));
    EXPECT_EQ(filesBelow(src).size(), 3);
}

TEST_F(LibraryPaneTest, ALockedCategoryStaysClosedUntilItsPasswordIsTyped)
{
    makeLibrary(false);
    ASSERT_TRUE(lib->book.openDB(lib->path));
    qint32 cat = 2;
    ASSERT_TRUE(lib->book.putPasswd(QStringLiteral("secret"), cat));
    lib->book.closeDB();
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();
    ASSERT_TRUE(ws->openLibrary(lib->path));

    // Cancelled or wrong: the category is not filled, its entry cannot be reached, nothing is exported.
    Dialogs::queueAnswer(QVariant());
    EXPECT_FALSE(pane.fillCategory(QStringLiteral("2id")));
    EXPECT_FALSE(pane.tree().hasNode(QStringLiteral("3id")));
    EXPECT_EQ(status(), refusedPasswordText());
    Dialogs::queueAnswer(QStringLiteral("nope"));
    EXPECT_FALSE(pane.gotoBookID(3, true));
    const QString out = coffrel::test::freshDir(QStringLiteral("pane-locked"));
    Dialogs::queueAnswer(QStringLiteral("nope"));
    pane.exportNodeToFolder(QStringLiteral("2id"), out);
    EXPECT_TRUE(QDir(out).isEmpty());

    // The right password opens it for the session.
    Dialogs::queueAnswer(QStringLiteral("secret"));
    EXPECT_TRUE(pane.gotoBookID(3, true));
    EXPECT_TRUE(shownText().contains(QStringLiteral("hello library"))) << shownText().toStdString();
    Dialogs::clearAsked();
    pane.nodeClick(QStringLiteral("3id"));
    EXPECT_TRUE(Dialogs::asked().isEmpty());
}

// What lies inside a locked category is hidden, its way down included: the categories are asked for from the
// outside in, each by its own title.
TEST_F(LibraryPaneTest, AnEntryBehindTwoLockedCategoriesAsksForEachFromTheOutside)
{
    makeLibrary(false);
    ASSERT_TRUE(lib->book.openDB(lib->path));
    lib->add(6, 4, QStringLiteral("深处"), false, QByteArray("deep words"), QStringLiteral("txt"));
    qint32 inner = 4, outer = 2;
    ASSERT_TRUE(lib->book.putPasswd(QStringLiteral("in"), inner));
    ASSERT_TRUE(lib->book.putPasswd(QStringLiteral("out"), outer));
    lib->book.closeDB();
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();
    ASSERT_TRUE(ws->openLibrary(lib->path));

    Dialogs::clearAsked();
    Dialogs::queueAnswer(QStringLiteral("out"));
    Dialogs::queueAnswer(QStringLiteral("nope"));
    EXPECT_FALSE(pane.gotoBookID(6, true));
    EXPECT_FALSE(pane.tree().hasNode(QStringLiteral("6id")));
    Dialogs::queueAnswer(QStringLiteral("in"));
    EXPECT_TRUE(pane.gotoBookID(6, true));
    const QList<coffrel::DialogRequest> asked = Dialogs::asked();
    ASSERT_EQ(asked.size(), 3);
    auto shown = [](const coffrel::DialogRequest& r) { return r.title + r.text; };
    EXPECT_TRUE(shown(asked[0]).contains(QStringLiteral("文档"))) << shown(asked[0]).toStdString();
    EXPECT_TRUE(shown(asked[1]).contains(QStringLiteral("图片"))) << shown(asked[1]).toStdString();
    EXPECT_TRUE(shown(asked[2]).contains(QStringLiteral("图片"))) << shown(asked[2]).toStdString();
    EXPECT_EQ(pane.selectedId(), 6);
    EXPECT_TRUE(shownText().contains(QStringLiteral("deep words"))) << shownText().toStdString();
}

TEST_F(LibraryPaneTest, TheRootIsNeverDeletedAndADeletedCategoryLeavesTheTree)
{
    const QString path = makeLibrary(false);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();
    ASSERT_TRUE(ws->openLibrary(path));
    ctreebook* b = w->cbook();
    const qint32 rows = b->treeRecCount();

    pane.tree().setSelectedKey(QStringLiteral("1id"));
    Dialogs::queueAnswer(coffrel::vbYes);
    pane.deleteSelectedNode();
    EXPECT_EQ(b->treeRecCount(), rows);
    EXPECT_TRUE(pane.tree().hasNode(QStringLiteral("1id")));
    Dialogs::clearAnswers();

    // "No" keeps the category; "Yes" removes it with its entry and sub-category.
    pane.tree().setSelectedKey(QStringLiteral("2id"));
    Dialogs::queueAnswer(coffrel::vbNo);
    pane.deleteSelectedNode();
    EXPECT_EQ(b->treeRecCount(), rows);
    Dialogs::queueAnswer(coffrel::vbYes);
    pane.deleteSelectedNode();
    EXPECT_EQ(b->treeRecCount(), rows - 3);
    EXPECT_FALSE(pane.tree().hasNode(QStringLiteral("2id")));
    EXPECT_TRUE(pane.tree().hasNode(QStringLiteral("5id")));
}

}  // namespace

namespace {

TEST_F(LibraryPaneTest, APasswordChangesOnlyWithTheOldOneAndACopyNeverReplacesALibraryUnasked)
{
    const QString path = makeLibrary(true);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();
    Dialogs::queueAnswer(QStringLiteral("pw"));
    ASSERT_TRUE(ws->openLibrary(path));
    ctreebook* b = w->cbook();

    // The library was entered with its password, but a change still needs the old one.
    for (const char* old : {"", "wrong"}) {
        Dialogs::queueAnswer(QString::fromLatin1(old));
        Dialogs::queueAnswer(QStringLiteral("new"));
        Dialogs::queueAnswer(QStringLiteral("new"));
        pane.changeLibraryPassword();
        qint32 root = 1;
        EXPECT_TRUE(b->checkPasswd(root, QStringLiteral("pw"))) << old;
    }
    // Typed twice differently: refused.
    Dialogs::clearAnswers();
    for (const char* a : {"pw", "new", "other"})
        Dialogs::queueAnswer(QString::fromLatin1(a));
    pane.changeLibraryPassword();
    qint32 root = 1;
    EXPECT_TRUE(b->checkPasswd(root, QStringLiteral("pw")));
    for (const char* a : {"pw", "new", "new"})
        Dialogs::queueAnswer(QString::fromLatin1(a));
    pane.changeLibraryPassword();
    EXPECT_EQ(status(), QStringLiteral("口令更改成功!"));
    EXPECT_FALSE(b->checkPasswd(root, QStringLiteral("pw")));
    EXPECT_TRUE(b->checkPasswd(root, QStringLiteral("new")));

    // A copy onto an existing file asks first; "No" leaves it as it was.
    const QString target = coffrel::test::freshDir(QStringLiteral("pane-copy")) + QStringLiteral("other.cfk");
    writeFile(target, QByteArray("keep me"));
    Dialogs::queueAnswer(target);
    Dialogs::queueAnswer(coffrel::vbNo);
    pane.copyCurrentLibrary();
    EXPECT_EQ(readAll(target), QByteArray("keep me"));
    Dialogs::queueAnswer(target);
    Dialogs::queueAnswer(coffrel::vbYes);
    pane.copyCurrentLibrary();
    ctreebook copy;
    ASSERT_TRUE(copy.openDB(target));
    EXPECT_EQ(copy.treeRecCount(), b->treeRecCount());
}

TEST_F(LibraryPaneTest, ANewLibraryWithAnEmptyOrBlankNameIsRefusedInABox)
{
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    LibraryPane& pane = ws->pane();
    const QString dir = coffrel::test::freshDir(QStringLiteral("pane-blank"));
    // As the save dialog hands them back: a typed ".cfk", blanks before the extension, a folder alone.
    const QStringList blank{QStringLiteral(".cfk"), QStringLiteral("   .cfk"), QStringLiteral(" \t.CFK"), QString()};
    const auto refused = [&](const QString& typed, const std::function<void()>& command) {
        Dialogs::clearAsked();
        Dialogs::queueAnswer(dir + typed);
        command();
        ASSERT_EQ(Dialogs::asked().size(), 2) << typed.toStdString();
        EXPECT_EQ(Dialogs::asked().at(1).kind, coffrel::DialogKind::Message);
        EXPECT_TRUE(Dialogs::asked().at(1).text.contains(QStringLiteral("文件名不能为空")));
    };
    for (const QString& typed : blank) {
        refused(typed, [&] { EXPECT_TRUE(pane.createLibraryFile().isEmpty()); });
        refused(typed, [&] { pane.createPersonalLibrary(); });
        EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty()) << typed.toStdString();
    }
    // A name with a title is made and opened; a copy of it under a blank name is refused too.
    Dialogs::queueAnswer(dir + QStringLiteral(" 好 .cfk"));
    EXPECT_EQ(pane.createLibraryFile(), dir + QStringLiteral(" 好 .cfk"));
    ASSERT_TRUE(w->cbook()->openOK());
    for (const QString& typed : blank)
        refused(typed, [&] { pane.copyCurrentLibrary(); });
    // Only the library made (with its journal files) is there.
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(f.startsWith(QStringLiteral(" 好 .cfk"))) << f.toStdString();
}

TEST_F(LibraryPaneTest, ALibraryOpenInAnotherCopyOfTheProgramIsRefusedInABoxAndTheOpenOneStays)
{
    const QString first = makeLibrary(false);
    auto second = std::make_unique<coffrel::test::TestLibrary>(QStringLiteral("pane-other"));
    second->add(2, 1, QStringLiteral("别处"), true);
    second->book.closeDB();
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(first));

    // The other copy holds its library's lock as the library object does: flock on a descriptor of its own.
    const int fd = ::open(QFile::encodeName(second->path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    Dialogs::clearAsked();
    EXPECT_FALSE(ws->openLibrary(second->path));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().kind, coffrel::DialogKind::Message);
    EXPECT_TRUE(Dialogs::asked().first().text.contains(QStringLiteral("另一个运行中的本程序")))
        << Dialogs::asked().first().text.toStdString();
    EXPECT_TRUE(Dialogs::asked().first().text.contains(second->path));
    // What was open here still is, its tree as it was.
    EXPECT_TRUE(w->cbook()->openOK());
    EXPECT_EQ(w->cbook()->myDBName(), first);
    EXPECT_TRUE(ws->pane().tree().hasNode(QStringLiteral("5id")));

    // Once the other copy lets go, it opens.
    ::close(fd);
    Dialogs::clearAsked();
    EXPECT_TRUE(ws->openLibrary(second->path));
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    EXPECT_TRUE(ws->pane().tree().hasNode(QStringLiteral("2id")));
}

}  // namespace

namespace {

// A file manager's drop carries a text/uri-list: its files join the category under the drop point.
TEST_F(LibraryPaneTest, AUriListDroppedOnACategoryImportsItsFiles)
{
    const QString path = makeLibrary(false);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(path));
    const QString file = coffrel::test::freshDir(QStringLiteral("pane-uri")) + QStringLiteral("笔记.txt");
    writeFile(file, QByteArray("dropped text"));

    QTreeWidget* tree = w->tvw1;
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* target = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !target; ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
            if (tree->topLevelItem(i)->child(j)->text(0) == QStringLiteral("另类"))
                target = tree->topLevelItem(i)->child(j);
    ASSERT_NE(target, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    EXPECT_EQ(ws->treeBinding().dropAt(tree->visualItemRect(target).center(), &data), DropEffect::Copy);
    ctreebook* b = w->cbook();
    const qint32 id = b->findPidBT(5, QStringLiteral("笔记"), QString());
    ASSERT_GT(id, 0);
    EXPECT_EQ(coffrel::test::TestLibrary::readFrom(*b, id), QByteArray("dropped text"));
    EXPECT_TRUE(ws->pane().tree().hasNode(coffrel::keyOfId(id)));
}

}  // namespace

namespace {

// The next start opens the library used last and comes back to the entry shown, at the reading position; the
// status line tells where the tree stands, and the library box lists the library for the next time.
TEST_F(LibraryPaneTest, ALibraryReopensAtTheSameEntryAfterARestart)
{
    const QString path = makeLibrary(false);
    LibraryWorkspace* ws = openWindow();
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(path));
    ctreebook* b = w->cbook();
    QCoreApplication::processEvents();  // the root's line comes once the tree has shown
    EXPECT_TRUE(status().startsWith(b->getPPathName(1, true) + QStringLiteral("/"))) << status().toStdString();
    ASSERT_EQ(w->Combo1->count(), 1);
    EXPECT_EQ(w->Combo1->itemText(0), QStringLiteral("lib.cfk"));
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("lib.cfk"));

    ASSERT_TRUE(ws->pane().gotoBookID(3, true));
    ASSERT_TRUE(w->setReadPosition(6));
    ASSERT_EQ(w->getReadPosition(), 6);
    closeWindow();
    coffrel::shutDown();

    ASSERT_TRUE(start());
    w = open();
    ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(w->cbook()->openOK());
    EXPECT_EQ(QFileInfo(w->cbook()->myDBName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(ws->pane().selectedKey(), QStringLiteral("3id"));
    EXPECT_TRUE(shownText().contains(QStringLiteral("hello library"))) << shownText().toStdString();
    EXPECT_EQ(w->getReadPosition(), 6);
    EXPECT_TRUE(status().contains(QStringLiteral("说明"))) << status().toStdString();
    ASSERT_EQ(w->Combo1->count(), 1);
    EXPECT_EQ(w->Combo1->itemData(0).toString(), path);
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("lib.cfk"));
}

}  // namespace
