// The folder and archive reading windows over a real folder and a real zip: opening nodes, the save commands
// (only to the file on show; a save-as never moves the root), renaming (names only), deleting (to the trash),
// the zoom's bounds, the tree menu, the picture menu's processor families, text boxes and layout files, the
// hand-offs to the multi-picture, 3D and text-on-picture windows, and the install behind ReadingWindows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextCursor>
#include <QTextEdit>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "ArchiveFixture.h"
#include "ReadingFixture.h"
#include "ScriptedMenu.h"
#include "ShellFixture.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "archives/ReadingRules.h"
#include "archives/TreePathMenu.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/FormTreeZip.h"
#include "archives/widgets/Install.h"
#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "common/Provided.h"
#include "app/SystemSettings.h"
#include "composer/CExtPicSrf.h"
#include "composer/CImageTextBox.h"
#include "composer/cImageResizer.h"
#include "library/widgets/QtTreeControls.h"
#include "pictures/WindowMenuProcessor.h"
#include "ui/UiWindows.h"
#include "ui/cPopupMenu6.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/CMediaShow.h"
#include "viewers/ViewerWindows.h"
#include "workspace/ComposedPictureStage.h"
#include "workspace/WorkspaceHooks.h"

using namespace coffrel::archives;
using coffrel::Dialogs;

namespace {

using coffrel::test::readAll;
using coffrel::test::writeFile;


// What a popup showed at its top level (a disabled item's caption after "!") and whether the pick was made.
struct PopupSeen {
    bool shown = false;
    bool picked = false;
    QStringList captions;
};

// Runs `click` (a real right click) and, in the popup menu it opens, walks the captions of `path` (each item
// found by the start of its caption: submenus opened with Right, the last one chosen with Return) as the
// user does with the keys. The menu is closed unpicked when an item is missing.
PopupSeen pickInPopup(const std::function<void()>& click, const QStringList& path)
{
    PopupSeen seen;
    int level = 0, ticks = 0;
    bool done = false;
    QPointer<QMenu> last;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (++ticks > coffrel::test::waitMs(3000) / 10 || (m && m == last)) {
            if (ticks > coffrel::test::waitMs(3000) / 10 && m)
                m->close();
            return;
        }
        if (!m)
            return;
        last = m;
        if (level == 0) {
            seen.shown = true;
            for (QAction* a : m->actions())
                seen.captions.append((a->isEnabled() ? QString() : QStringLiteral("!")) + a->text());
        }
        QAction* hit = nullptr;
        for (QAction* a : m->actions())
            if (!path.isEmpty() && a->text().startsWith(path[level]) && a->isEnabled())
                hit = hit ? hit : a;
        if (!hit) {
            done = true;
            while (QWidget* p = QApplication::activePopupWidget())
                p->close();
            return;
        }
        m->setActiveAction(hit);
        if (level + 1 < path.size()) {
            ++level;
            QTest::keyClick(m, Qt::Key_Right);
        } else {
            done = seen.picked = true;
            QTest::keyClick(m, Qt::Key_Return);
        }
    });
    // A popup of an earlier pick still closing is not taken for this one.
    while (QWidget* p = QApplication::activePopupWidget())
        p->close();
    poll.start();
    click();
    for (int i = 0; i < coffrel::test::waitMs(500) / 10 && !done; ++i)
        QTest::qWait(10);
    poll.stop();
    // What the chosen item started on its way out of the menu runs before the caller looks.
    QTest::qWait(coffrel::test::waitMs(10));
    return seen;
}

// A right click as the platform delivers it: the press, then (on the press, as on X11) the context-menu
// request to the widget under the pointer, then the release.
void rightClickAt(QWidget* w, const QPoint& at)
{
    QTest::mousePress(w, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &menu);
    QTest::mouseRelease(w, Qt::RightButton, {}, at);
}

void rightClickNode(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    rightClickAt(tree->viewport(), tree->visualItemRect(item).center());
}

// A program run with a folder of two texts, a picture, a sub-folder and a zip, and the folder window on it.
class ReadingWindowTest : public coffrel::test::ReadingShellTest {
protected:
    void SetUp() override
    {
        ReadingShellTest::SetUp();
        root = coffrel::test::freshDir(QStringLiteral("reading-root")) + QStringLiteral("books");
        writeFile(root + QStringLiteral("/a.txt"), "hello");
        writeFile(root + QStringLiteral("/b.txt"), "other");
        writeFile(root + QStringLiteral("/sub/c.txt"), "deep");
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        ASSERT_TRUE(img.save(root + QStringLiteral("/pic.png")));
        ASSERT_TRUE(coffrel::test::writeZipFile(
            root + QStringLiteral("/pack.zip"),
            {coffrel::test::zipFolder("a/"), coffrel::test::zipFile("a/b.txt", QByteArray(3000, 'x')),
             coffrel::test::zipFile("top.txt", "top text")}));
    }
};

}  // namespace

TEST(ReadingRules, RenameTakesANameOnlyAndZoomStaysInItsRange)
{
    struct Case {
        const char* answer;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"d.txt", "/r/d.txt"}, {"  e f.txt ", "/r/e f.txt"}, {"../up.txt", nullptr}, {"sub/x.txt", nullptr},
        {"..", nullptr},       {".", nullptr},               {"a\\b", "/r/a\\b"},  {"   ", nullptr},
        {"a\nb.txt", nullptr},
    };
    for (const Case& c : cases) {
        const auto t = renameTarget(QStringLiteral("/r/a.txt"), QString::fromUtf8(c.answer));
        if (c.expected)
            EXPECT_EQ(t.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.expected)) << c.answer;
        else
            EXPECT_FALSE(t.has_value()) << c.answer;
    }
    EXPECT_EQ(extensionOfAnswer(QStringLiteral(".txt")).value_or(QString()), QStringLiteral("txt"));
    EXPECT_EQ(extensionOfAnswer(QStringLiteral("txt")).value_or(QString()), QStringLiteral("txt"));
    EXPECT_FALSE(extensionOfAnswer(QStringLiteral("./../x")).has_value());
    EXPECT_FALSE(extensionOfAnswer(QStringLiteral("t\txt")).has_value());

    // Two steps up multiply by 1.21, up then down leaves 0.99; no number of steps leaves the range.
    EXPECT_NEAR(stepZoomRatio(stepZoomRatio(1, 8), 8), 1.21, 1e-12);
    EXPECT_NEAR(stepZoomRatio(stepZoomRatio(1, 8), -8), 0.99, 1e-12);
    double r = 1;
    for (int i = 0; i < 200; ++i)
        r = stepZoomRatio(r, 8);
    EXPECT_DOUBLE_EQ(r, maxZoom);
    EXPECT_NEAR(stepZoomRatio(r, -8), maxZoom * 0.9, 1e-12);
    for (int i = 0; i < 200; ++i)
        r = stepZoomRatio(r, -8);
    EXPECT_DOUBLE_EQ(r, minZoom);

    EXPECT_EQ(historyPosition(QStringLiteral("hispath_16"), 16), 16);
    EXPECT_EQ(historyPosition(QStringLiteral("hispath_17"), 16), 0);
    EXPECT_EQ(historyPosition(QStringLiteral("history"), 16), 0);
    EXPECT_EQ(openedFileText(QStringLiteral("a\\b.txt"), 3000, QStringLiteral("txt")), QStringLiteral("a\\b.txt(3K,txt)"));
    EXPECT_EQ(kiloText(0), QStringLiteral("0K"));
}

TEST(TreePathMenu, HistoryColumnsAndTheImportRowsOnlyForTheManager)
{
    cPopupMenu6 menu;
    QStringList history;
    for (int i = 1; i <= 16; ++i)
        history << QStringLiteral("/pics/%1").arg(i);
    ASSERT_EQ(Modmenus::buildTreePathMenu(&menu, history, false), QStringLiteral("treepath_tvwmenu"));
    EXPECT_EQ(menu.indexOfKey(QStringLiteral("import1")), 0);
    const int sixteenth = menu.indexOfKey(QStringLiteral("hispath_16"));
    ASSERT_GT(sixteenth, 0);
    EXPECT_TRUE(menu.item(sixteenth)->startsColumn());
    // Without the imports the history submenu is followed directly by "退出".
    const QList<int> top = menu.childrenOf(0);
    EXPECT_EQ(menu.item(top.at(top.size() - 2))->key, QStringLiteral("history"));

    ASSERT_FALSE(Modmenus::buildTreePathMenu(&menu, {}, true).isEmpty());
    const int import1 = menu.indexOfKey(QStringLiteral("import1"));
    ASSERT_GT(import1, 0);
    EXPECT_EQ(menu.itemData(import1), 8);
    EXPECT_EQ(menu.itemData(menu.indexOfKey(QStringLiteral("importzlx"))), 9);
}

TEST_F(ReadingWindowTest, FolderWindowListsOpensAndSavesOnlyToTheFileOnShow)
{
    FormTreePath& w = openFolderWindow();
    // Folders first, then files in natural order.
    const QString rootKey = QStringLiteral("sParentPath");
    EXPECT_EQ(w.treeView().nodeText(w.treeView().firstChild(rootKey)), QStringLiteral("sub"));
    open(w, QStringLiteral("a.txt"));
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("hello"));
    EXPECT_EQ(w.statusText(1), root + QStringLiteral("/a.txt(1K,txt)"));
    EXPECT_EQ(w.fileOnShow(), root + QStringLiteral("/a.txt"));

    // The search moves the selection to b.txt without opening it; the save still goes to a.txt.
    Dialogs::queueAnswer(QStringLiteral("b.txt"));
    w.toolbarCommand(QStringLiteral("search"));
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("b.txt")));
    EXPECT_EQ(w.statusText(1), QStringLiteral("共找到 1 条记录。"));
    w.rt1()->setPlainText(QStringLiteral("changed 改"));
    w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("更改后保存"));
    EXPECT_EQ(w.statusText(1), root + QStringLiteral("/a.txt 内容被保存。"));
    EXPECT_EQ(QString::fromUtf8(readAll(root + QStringLiteral("/a.txt"))), QStringLiteral("changed 改"));
    EXPECT_EQ(readAll(root + QStringLiteral("/b.txt")), QByteArray("other"));

    // A picture on show: nothing of the text pane is saved anywhere.
    open(w, QStringLiteral("pic.png"));
    EXPECT_TRUE(w.fileOnShow().isEmpty());
    w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("更改后保存"));
    EXPECT_EQ(QString::fromUtf8(readAll(root + QStringLiteral("/a.txt"))), QStringLiteral("changed 改"));

    // A folder click lists it once and shows its counts each time.
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("sub")));
    w.tvw2Click();
    w.tvw2Click();
    EXPECT_EQ(w.statusText(1), QStringLiteral("1个文件, 0个子目录."));
    EXPECT_EQ(w.tree()->findItems(QStringLiteral("c.txt"), Qt::MatchRecursive).size(), 1);
}

TEST_F(ReadingWindowTest, SaveAsWritesTheChosenFileAndKeepsTheRoot)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("a.txt"));
    const QString elsewhere = coffrel::test::freshDir(QStringLiteral("reading-out")) + QStringLiteral("copy.txt");
    Dialogs::queueAnswer(elsewhere);
    w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("存到文件"));
    EXPECT_EQ(readAll(elsewhere), QByteArray("hello"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("现行内容已保存到文件 ") + elsewhere);
    EXPECT_EQ(w.currWorkDir(), root);
    EXPECT_EQ(w.saveFolder(), QFileInfo(elsewhere).absolutePath());
    // The tree still answers for the root: the next node opens as before, and the root is saved at unload.
    open(w, QStringLiteral("b.txt"));
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("other"));
    folderWindow.reset();
    EXPECT_EQ(readSetting(QStringLiteral("目录浏览窗口定位"), QStringLiteral("currRootPath")), root);
}

TEST_F(ReadingWindowTest, RenameRefusesPathsAndNeverReplacesAFile)
{
    FormTreePath& w = openFolderWindow();
    const QString parent = QFileInfo(root).absolutePath();
    for (const char* answer : {"../escape.txt", "sub/inside.txt", "..", "b.txt"}) {
        w.treeView().setSelectedKey(keyOf(w, QStringLiteral("a.txt")));
        Dialogs::queueAnswer(QString::fromUtf8(answer));
        w.renameSelected();
        EXPECT_TRUE(QFile::exists(root + QStringLiteral("/a.txt"))) << answer;
    }
    EXPECT_FALSE(QFile::exists(parent + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/sub/inside.txt")));
    EXPECT_EQ(readAll(root + QStringLiteral("/b.txt")), QByteArray("other"));

    // A plain new name: the file and its node follow.
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("a.txt")));
    Dialogs::queueAnswer(QStringLiteral("d.txt"));
    w.renameSelected();
    EXPECT_EQ(readAll(root + QStringLiteral("/d.txt")), QByteArray("hello"));
    const QString dKey = keyOf(w, QStringLiteral("d.txt"));
    EXPECT_EQ(w.treeView().nodeText(dKey), QStringLiteral("d.txt"));
    EXPECT_FALSE(w.treeView().hasNode(keyOf(w, QStringLiteral("a.txt"))));
    w.treeView().setSelectedKey(dKey);
    w.tvw2Click();
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("hello"));
}

TEST_F(ReadingWindowTest, FoldersAndFilesGoToTheTrash)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString data = coffrel::test::freshDir(QStringLiteral("reading-xdg"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    FormTreePath& w = openFolderWindow();
    // "No" leaves both alone.
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("sub")));
    Dialogs::queueAnswer(coffrel::vbNo);
    w.deleteSelected();
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/sub")).isDir());

    for (const QString name : {QStringLiteral("sub"), QStringLiteral("b.txt")}) {
        w.treeView().setSelectedKey(keyOf(w, name));
        Dialogs::queueAnswer(coffrel::vbYes);
        w.deleteSelected();
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + name)) << name.toStdString();
        EXPECT_FALSE(w.treeView().hasNode(keyOf(w, name)));
        EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("Trash/files/") + name)) << name.toStdString();
    }
    EXPECT_EQ(readAll(data + QStringLiteral("Trash/files/sub/c.txt")), QByteArray("deep"));
    qputenv("XDG_DATA_HOME", oldData);
}

// Names with "\\", a line break, "*" or a leading "." are names in the folder window: each is deleted alone (no
// "a/b.txt" it would read as, no folder for "\\"), renamed with its "\\" kept, and given a new extension with its
// "\\" kept.
TEST_F(ReadingWindowTest, OddNamesAreDeletedRenamedAndRetypedAsTheyStand)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString data = coffrel::test::freshDir(QStringLiteral("reading-odd-xdg"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    const QStringList odd{QStringLiteral("a\\b.txt"), QStringLiteral("line\nbreak.txt"), QStringLiteral("*.txt"),
                          QStringLiteral(".dot.txt"), QStringLiteral("\\")};
    for (const QString& n : odd)
        writeFile(root + QLatin1Char('/') + n, n.toUtf8());
    writeFile(root + QStringLiteral("/a/b.txt"), "neighbour");
    writeFile(root + QStringLiteral("/r\\s.txt"), "renamed");
    for (const char* n : {"x.y.txt", ".profile", "a\\b.txt"})
        writeFile(root + QStringLiteral("/ext/") + QString::fromUtf8(n), n);
    FormTreePath& w = openFolderWindow();
    for (const QString& n : odd) {
        SCOPED_TRACE(n.toStdString());
        ASSERT_TRUE(w.treeView().hasNode(keyOf(w, n)));
        w.treeView().setSelectedKey(keyOf(w, n));
        Dialogs::queueAnswer(coffrel::vbYes);
        w.deleteSelected();
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + n));
        EXPECT_EQ(readAll(root + QStringLiteral("/a/b.txt")), QByteArray("neighbour"));
        EXPECT_TRUE(QFileInfo(root).isDir());
    }
    EXPECT_EQ(readAll(root + QStringLiteral("/a.txt")), QByteArray("hello"));

    // Renamed: the "\\" the name holds stays one of its characters.
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("r\\s.txt")));
    Dialogs::queueAnswer(QStringLiteral("r\\t.txt"));
    w.renameSelected();
    EXPECT_EQ(readAll(root + QStringLiteral("/r\\t.txt")), QByteArray("renamed"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/r/t.txt")));

    // A new extension for a folder's files: the title keeps its "\\" (its other dots become "_").
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("ext")));
    Dialogs::queueAnswer(QStringLiteral("htm"));
    w.changeExtensions();
    EXPECT_EQ(QDir(root + QStringLiteral("/ext")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("_profile.htm"), QStringLiteral("a\\b.htm"), QStringLiteral("x_y.htm")}));
    qputenv("XDG_DATA_HOME", oldData);
}

namespace {
struct RecordingConverter : coffrel::PictureBatchConverter {
    QStringList calls;
    qint32 run(const QString& start, qint32 code, const std::function<void(const QString&)>& showMsg) override
    {
        calls << QStringLiteral("%1|%2").arg(start).arg(code);
        showMsg(QStringLiteral("共处理 2 个文件。"));
        return 2;
    }
};
}  // namespace

TEST_F(ReadingWindowTest, PictureConversionsRunTheConverterFromTheSelectedFolder)
{
    FormTreePath& w = openFolderWindow();
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("pic.png")));
    w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QStringLiteral("png转换到jps"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("图片批量处理工具: 无法打开"));

    auto conv = std::make_unique<RecordingConverter>();
    RecordingConverter* c = conv.get();
    coffrel::provide<coffrel::PictureBatchConverter>(std::move(conv));
    // A file selected: the question starts at its folder; a folder selected: at that folder.
    w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QStringLiteral("jpg转换到jpng"));
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("sub")));
    w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QStringLiteral("resetPNGfile"));
    w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QStringLiteral("jps转换到png"));
    // The two strip commands of the same submenu.
    w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QStringLiteral("剪除图片下端水印条"));
    w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QStringLiteral("剪除图片上端水印条"));
    EXPECT_EQ(c->calls, QStringList({root + QStringLiteral("|6"), root + QStringLiteral("/sub|0"),
                                     root + QStringLiteral("/sub|2"), root + QStringLiteral("/sub|7"),
                                     root + QStringLiteral("/sub|8")}));
    EXPECT_EQ(w.statusText(1), QStringLiteral("共处理 2 个文件。"));
    coffrel::withdraw<coffrel::PictureBatchConverter>();
}

// "设为桌面墙纸" refuses what is no picture, and a picture that cannot be read never reaches the desktop.
TEST_F(ReadingWindowTest, TheWallpaperCommandTakesOnlyAReadablePicture)
{
    {
        QFile bad(root + QStringLiteral("/broken.png"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
    }
    FormTreePath& w = openFolderWindow();
    const struct {
        const char* name;
        const char* status;
    } cases[] = {
        {"a.txt", "目前所选不是图片，不能设为桌面墙纸。"},
        {"sub", "目前所选不是图片，不能设为桌面墙纸。"},
        {"broken.png", "设为桌面墙纸出错: 图片不能读出"},
    };
    for (const auto& c : cases) {
        w.treeView().setSelectedKey(keyOf(w, QString::fromUtf8(c.name)));
        w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("设为桌面墙纸"));
        EXPECT_EQ(w.statusText(1), QString::fromUtf8(c.status)) << c.name;
    }
}

TEST_F(ReadingWindowTest, ZoomStepsAreBoundedAndFollowThePicture)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    auto* stage = dynamic_cast<coffrel::workspace::ComposedPictureStage*>(w.cmedia()->mimgSizer());
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->engine().isLoaded());
    const double atOne = stage->engine().picDiagonal();
    w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("放大"));
    w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("放大"));
    EXPECT_NEAR(w.zoomRatio(), 1.21, 1e-9);
    EXPECT_NEAR(stage->engine().picDiagonal(), atOne / 1.21, 1.0);
    for (int i = 0; i < 100; ++i)
        w.stepZoom(8);
    EXPECT_DOUBLE_EQ(w.zoomRatio(), maxZoom);
    EXPECT_NEAR(stage->engine().picDiagonal(), atOne / maxZoom, 1.0);
    // The first step back is seen at once.
    w.stepZoom(-8);
    EXPECT_NEAR(w.zoomRatio(), maxZoom * 0.9, 1e-9);
    for (int i = 0; i < 100; ++i)
        w.stepZoom(-8);
    EXPECT_DOUBLE_EQ(w.zoomRatio(), minZoom);
}

TEST_F(ReadingWindowTest, ArchiveWindowExtractsTheEntryClickedAndShowsItsStatus)
{
    FormTreeZip& w = openZipWindow(root + QStringLiteral("/pack.zip"));
    ASSERT_EQ(w.archiveType(), 1);
    const QString rootKey = w.controller()->rootKey();
    EXPECT_EQ(w.treeView().nodeText(rootKey), QStringLiteral("pack.zip"));
    ASSERT_TRUE(w.gotoPath(QStringLiteral("a\\b.txt"), true));
    EXPECT_EQ(w.rt1()->toPlainText(), QString(3000, QLatin1Char('x')));
    EXPECT_EQ(w.statusText(1), QStringLiteral("a/b.txt(3K,txt)"));
    EXPECT_EQ(w.currentEntryPath(), QStringLiteral("a\\b.txt"));
    // The pane's text is never written back: the archive window has no save over its entries.
    const QByteArray zipBytes = readAll(root + QStringLiteral("/pack.zip"));
    w.rt1()->setPlainText(QStringLiteral("edited"));
    w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("更改后保存"));
    EXPECT_EQ(readAll(root + QStringLiteral("/pack.zip")), zipBytes);
    // A folder extracts nothing and empties the status.
    w.treeView().setSelectedKey(w.controller()->folderKey(QStringLiteral("a")));
    w.tvw2Click();
    EXPECT_EQ(w.statusText(1), QString());
    EXPECT_EQ(w.currentEntryPath(), QStringLiteral("a"));
    // Closing remembers the entry, which the next window on the archive goes back to.
    zipWindow.reset();
    EXPECT_EQ(readSetting(QStringLiteral("压缩浏览窗口定位"), QStringLiteral("currDocPath")), QStringLiteral("a"));
    FormTreeZip& again = openZipWindow(root + QStringLiteral("/pack.zip"));
    EXPECT_EQ(again.treeView().selectedKey(), again.controller()->folderKey(QStringLiteral("a")));
}

// Each window puts its place (root, node open, the text pane's selection) and its default layout file under
// names of its own, so that the one never reads the other's.
TEST_F(ReadingWindowTest, EachWindowKeepsItsPlaceAndLayoutUnderItsOwnNames)
{
    struct Row {
        QString section, rootName, docName, posName, layoutName;
        LayoutFile layout;
    };
    const QString zip = root + QStringLiteral("/pack.zip");
    const Row folderRow{QStringLiteral("目录浏览窗口定位"), QStringLiteral("currRootPath"),
                        QStringLiteral("currSelectedPath"), QStringLiteral("currSelectedPos"),
                        QStringLiteral("目录窗口配置2.cfg"), LayoutFile::treePath};
    const Row zipRow{QStringLiteral("压缩浏览窗口定位"), QStringLiteral("currWorkPath"), QStringLiteral("currDocPath"),
                     QStringLiteral("currDocPos"), QStringLiteral("压缩窗口配置1.cfg"), LayoutFile::zipPath};
    auto selectFrom3 = [](QTextEdit* t) {
        QTextCursor c = t->textCursor();
        c.setPosition(3);
        t->setTextCursor(c);
    };
    auto check = [&](const Row& r, const QString& rootValue, const QString& docValue) {
        SCOPED_TRACE(r.section.toStdString());
        EXPECT_EQ(readSetting(r.section, r.rootName), rootValue);
        EXPECT_EQ(readSetting(r.section, r.docName), docValue);
        EXPECT_EQ(readSetting(r.section, r.posName), QStringLiteral("3"));
        EXPECT_EQ(QFileInfo(systemSettings().layoutFile(r.layout)).fileName(), r.layoutName);
    };

    FormTreePath& f = openFolderWindow();
    open(f, QStringLiteral("a.txt"));
    selectFrom3(f.rt1());
    folderWindow.reset();
    check(folderRow, root, root + QStringLiteral("/a.txt"));

    FormTreeZip& z = openZipWindow(zip);
    ASSERT_TRUE(z.gotoPath(QStringLiteral("top.txt"), true));
    selectFrom3(z.rt1());
    zipWindow.reset();
    check(zipRow, zip, QStringLiteral("top.txt"));
    // The archive window wrote nothing of its own over the folder window's place.
    check(folderRow, root, root + QStringLiteral("/a.txt"));
}

// Entry names are names, never paths: entries that climb out of the temporary folder, or name a folder of the
// disk, are extracted inside it or not at all, whether clicked in the tree or taken with their folder for the
// picture hand-offs.
TEST_F(ReadingWindowTest, ArchiveEntriesNamedAsPathsStayInsideTheTemporaryFolder)
{
    const QString outside = root + QStringLiteral("/outside");
    QDir().mkpath(outside);
    const QString hostile = root + QStringLiteral("/hostile.zip");
    ASSERT_TRUE(coffrel::test::writeZipFile(
        hostile, {coffrel::test::zipFile("../up-h8.txt", "up"), coffrel::test::zipFile("a/../../twice-h8.txt", "twice"),
                  coffrel::test::zipFile((outside + QStringLiteral("/abs-h8.txt")).toUtf8(), "absolute"),
                  coffrel::test::zipFile("a/..\\..\\back-h8.txt", "back"), coffrel::test::zipFile("ok.txt", "fine")}));
    FormTreeZip& w = openZipWindow(hostile);
    QTest::qWait(coffrel::test::waitMs(20));
    // Every node clicked as a user clicks it.
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
        items << *it;
    ASSERT_GE(items.size(), 2);
    for (QTreeWidgetItem* item : items) {
        w.tree()->scrollToItem(item);
        QTest::mouseClick(w.tree()->viewport(), Qt::LeftButton, {}, w.tree()->visualItemRect(item).center());
    }
    if (ArchiveTreeBase* c = w.controller()) {
        c->extractAllFileByPath(QString());
        c->extractAllFileByPath(QStringLiteral("a"));
    }
    EXPECT_TRUE(w.gotoPath(QStringLiteral("ok.txt"), true));
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("fine"));
    const QString temp = QDir(tmpFolder).absolutePath();
    for (const QString& escaped :
         {temp + QStringLiteral("/up-h8.txt"), temp + QStringLiteral("/twice-h8.txt"),
          temp + QStringLiteral("/back-h8.txt"), QFileInfo(temp).absolutePath() + QStringLiteral("/up-h8.txt"),
          QFileInfo(temp).absolutePath() + QStringLiteral("/twice-h8.txt"), root + QStringLiteral("/up-h8.txt"),
          outside + QStringLiteral("/abs-h8.txt"), QDir::currentPath() + QStringLiteral("/../up-h8.txt")})
        EXPECT_FALSE(QFileInfo::exists(escaped)) << escaped.toStdString();
    EXPECT_TRUE(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// An archive opened from an archive of the same name gets a copy of its own: the outer window still reads
// its own copy in the temporary folder's "tmpfile".
TEST_F(ReadingWindowTest, AnArchiveOpenedFromOneOfTheSameNameGetsACopyOfItsOwn)
{
    struct Recorder : coffrel::ReadingWindows {
        QStringList archives;
        void showFolder(const QString&, qint32) override {}
        void showArchive(const QString& a, qint32, bool) override { archives << a; }
    };
    auto rec = std::make_unique<Recorder>();
    Recorder* r = rec.get();
    coffrel::provide<coffrel::ReadingWindows>(std::move(rec));
    QBuffer inner;
    inner.open(QIODevice::WriteOnly);
    ASSERT_TRUE(coffrel::test::writeZip(inner, {coffrel::test::zipFile("x.txt", "inside")}));
    QBuffer outer;
    outer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(coffrel::test::writeZip(outer, {coffrel::test::zipFile("same.zip", inner.data())}));
    const QString outerCopy = tmpFolder + QStringLiteral("tmpfile/same.zip");
    writeFile(outerCopy, outer.data());
    FormTreeZip& w = openZipWindow(outerCopy);
    ASSERT_TRUE(w.gotoPath(QStringLiteral("same.zip"), true));
    ASSERT_EQ(r->archives.size(), 1);
    EXPECT_NE(QFileInfo(r->archives.first()).absoluteFilePath(), QFileInfo(outerCopy).absoluteFilePath());
    EXPECT_EQ(QFileInfo(r->archives.first()).fileName(), QStringLiteral("same.zip"));
    EXPECT_EQ(readAll(r->archives.first()), inner.data());
    EXPECT_EQ(readAll(outerCopy), outer.data()) << "the outer window's copy stays as it was";
    // The same entry opened again gets another copy: the first may still be open.
    ASSERT_TRUE(w.gotoPath(QStringLiteral("same.zip"), true));
    ASSERT_EQ(r->archives.size(), 2);
    EXPECT_NE(r->archives[0], r->archives[1]);
    coffrel::withdraw<coffrel::ReadingWindows>();
}

// The viewer pane is made on the turn after the window shows, and making it shows status messages, which let
// events run: a close that comes then (a quick Esc) ends the window without the viewer it was making.
TEST_F(ReadingWindowTest, AWindowClosedWhileItsViewerIsMadeEndsCleanly)
{
    FormTreeZip& w = openZipWindow(root + QStringLiteral("/pack.zip"));
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    // The host's notes while it is made no longer reach the status line (nor let events run): the close
    // comes on the next turn, after the viewer is there.
    w.cmedia();
    for (int i = 0; i < 5 && w.isVisible(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(w.cmedia(), nullptr) << "a closed window makes no viewer";
}

TEST_F(ReadingWindowTest, ArchivesOpenThroughTheInstalledReadingWindows)
{
    struct Recorder : coffrel::ReadingWindows {
        QStringList calls;
        void showFolder(const QString& f, qint32 id) override { calls << QStringLiteral("folder %1 %2").arg(f).arg(id); }
        void showArchive(const QString& a, qint32 id, bool m) override
        {
            calls << QStringLiteral("archive %1 %2 %3").arg(a).arg(id).arg(m);
        }
    };
    auto rec = std::make_unique<Recorder>();
    Recorder* r = rec.get();
    coffrel::provide<coffrel::ReadingWindows>(std::move(rec));
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pack.zip"));
    EXPECT_EQ(r->calls, QStringList{QStringLiteral("archive %1/pack.zip 200 0").arg(root)});
    EXPECT_EQ(w.statusText(1), root + QStringLiteral("/pack.zip(") +
                                   kiloText(double(QFileInfo(root + QStringLiteral("/pack.zip")).size())) +
                                   QStringLiteral(",zip)"));
    coffrel::withdraw<coffrel::ReadingWindows>();

    // The real install: the folder window opens modally and comes back when closed.
    install();
    ASSERT_NE(coffrel::provided<coffrel::ReadingWindows>(), nullptr);
    // Waits for the modal window to show (however loaded the machine), then closes it as the user would.
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FormTreePath") && top->isVisible() && top != folderWindow.get() &&
                top->isModal()) {
                seen = true;
                poll.stop();
                top->close();
            }
    });
    poll.start(50);
    coffrel::provided<coffrel::ReadingWindows>()->showFolder(root, 201);
    EXPECT_TRUE(seen);
    coffrel::withdraw<coffrel::ReadingWindows>();
}

// The clock pops a tip on the shown picture on a tenth second, only with the tip switch on.
TEST_F(ReadingWindowTest, TheClockPopsTipsOnThePictureWhileTheSwitchIsOn)
{
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 20)));
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    w.tips().tipText = [] { return QStringLiteral("小贴士"); };
    systemSettings().showPopupSrf = 0;
    w.clockTick();
    EXPECT_EQ(w.tips().popups().count(), 0);
    w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("显示弹出信息"));
    w.clockTick();
    EXPECT_EQ(w.tips().lastTip(), QStringLiteral("小贴士"));
    EXPECT_EQ(w.tips().popups().count(), 1);
    systemSettings().showPopupSrf = 0;
}

TEST_F(ReadingWindowTest, CanvasKeysWheelAndThumbnailsWalkTheTree)
{
    FormTreePath& w = openFolderWindow();
    ucCanvasModel* canvas = w.cmedia()->canvasModel();
    ASSERT_NE(canvas, nullptr);
    // Root children in the tree's order: sub, pic.png, a.txt, b.txt, pack.zip.
    open(w, QStringLiteral("a.txt"));
    canvas->keyDown(Qt::Key_PageDown, 0);
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("b.txt")));
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("other"));
    canvas->keyDown(Qt::Key_PageUp, 0);
    canvas->keyDown(Qt::Key_PageUp, 0);
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("pic.png")));
    EXPECT_TRUE(w.fileOnShow().isEmpty());
    canvas->keyDown(Qt::Key_Home, 0);
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("sub")));
    EXPECT_EQ(w.statusText(1), QStringLiteral("1个文件, 0个子目录."));
    canvas->keyDown(Qt::Key_PageUp, 0);  // the first sibling: nothing
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("sub")));

    // The wheel back onto the picture opens it; forward onto a text only selects it; past the last node
    // below the root it wraps to the root's first node.
    const QString picStatus = root + QStringLiteral("/pic.png(1K,png)");
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("a.txt")));
    w.wheelStepTree(120);
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("pic.png")));
    EXPECT_EQ(w.statusText(1), picStatus);
    w.wheelStepTree(-120);
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("a.txt")));
    EXPECT_EQ(w.statusText(1), picStatus);
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("pack.zip")));
    w.wheelStepTree(-120);
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("sub")));

    // Thumbnails of the selected file's folder: a pick shows in the pane, the file chosen is gone to.
    struct Picker : coffrel::ThumbnailPicker {
        QString asked, answer;
        QString pickFile(const QString&, const QString& folder, const std::function<bool(const QString&)>& onPick) override
        {
            asked = folder;
            onPick(answer);
            return answer;
        }
        qint32 pickEntry(ctreebook*, qint32, qint32, const std::function<bool(qint32)>&) override { return 0; }
    };
    auto picker = std::make_unique<Picker>();
    picker->answer = root + QStringLiteral("/sub/c.txt");
    Picker* p = picker.get();
    coffrel::provide<coffrel::ThumbnailPicker>(std::move(picker));
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("b.txt")));
    w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("浏览缩略图"));
    EXPECT_EQ(p->asked, root + QStringLiteral("/b.txt"));
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("sub/c.txt")));
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("deep"));
    coffrel::withdraw<coffrel::ThumbnailPicker>();
}

namespace {
// The processor's families as the window calls them: "family|key|record|x,y" (record and point where given).
struct RecordingProcessor : coffrel::PictureMenuProcessor {
    QStringList* calls;
    explicit RecordingProcessor(QStringList* c) : calls(c) {}
    void init(ucCanvasModel* canvas, cImageResizer*& picture) override
    {
        *calls << QStringLiteral("init|%1|%2").arg(canvas != nullptr).arg(picture != nullptr);
    }
    bool windowBackground(qint32& mode, const QString& key, qint32 record) override
    {
        *calls << QStringLiteral("background|%1|%2").arg(key).arg(record);
        mode = 13;  // a picker's mode, kept by the window
        return true;
    }
    bool textBox(cImageResizer*, const QString& key, qint32 record) override
    {
        *calls << QStringLiteral("textBox|%1|%2").arg(key).arg(record);
        return true;
    }
    bool frame(cImageResizer*&, qint32&, const QString& key, qint32 record) override
    {
        *calls << QStringLiteral("frame|%1|%2").arg(key).arg(record);
        return true;
    }
    bool decoration(cImageResizer*&, qint32&, const QString& key, qint32 record, double x, double y) override
    {
        *calls << QStringLiteral("decoration|%1|%2|%3,%4").arg(key).arg(record).arg(x).arg(y);
        return true;
    }
    bool picture(cImageResizer*&, qint32&, const QString& key) override
    {
        *calls << QStringLiteral("picture|") + key;
        if (wandUpdate)
            wandUpdate(1);
        return true;
    }
};
struct RecordingProcessors : coffrel::PictureMenuProcessors {
    QStringList calls;
    std::unique_ptr<coffrel::PictureMenuProcessor> make() override { return std::make_unique<RecordingProcessor>(&calls); }
};

// A multi-picture or 3D window: "srcPicPath|firstPicFile" of each opening (the book must be null), and the
// file it hands back.
template <typename Base>
struct RecordingPictureWindow : Base {
    QStringList calls;
    QString answer;
    QString open(ctreebook* book, const QString& src, const QString& first) override
    {
        calls << (book ? QStringLiteral("<book>") : QString()) + src + QLatin1Char('|') + first;
        return answer;
    }
};

struct RecordingTextPicture : coffrel::workspace::TextPictureWindow {
    QStringList calls;
    std::function<void(qint32)> done;
    void open(const QString& text, const QString& title, qint32 position, std::function<void(qint32)> d) override
    {
        calls << QStringLiteral("%1|%2|%3").arg(text, title).arg(position);
        done = std::move(d);
    }
};
}  // namespace

TEST_F(ReadingWindowTest, PictureMenuOffersItsKeysToTheProcessorFamiliesFirst)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    const QString menu = QStringLiteral("main_picture1menu");
    // Without a processor the family keys say so and change nothing.
    w.dispatchMenuCommand(menu, QStringLiteral("无相框"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("图片菜单命令: 无法执行"));

    auto made = std::make_unique<RecordingProcessors>();
    RecordingProcessors* p = made.get();
    coffrel::provide<coffrel::PictureMenuProcessors>(std::move(made));
    for (const char* key : {"黑色背景", "修改现行文字", "无相框"})
        w.dispatchMenuCommand(menu, QString::fromUtf8(key));
    // The picture menu opened by a right click on the canvas: the decoration family gets that point.
    coffrel::test::ScriptedPresenter* shown = coffrel::test::scriptMenu(*w.popupMenu(), {QStringLiteral("删除所选装饰")});
    emit w.cmedia()->canvasModel()->mouseDownAt(2, 0, 30, 40);
    ASSERT_EQ(shown->shown.size(), 1);
    EXPECT_EQ(shown->shown[0].setName, menu);
    w.dispatchMenuCommand(menu, QStringLiteral("图片透明度"));
    QStringList families;
    for (const QString& c : p->calls)
        if (!c.startsWith(QLatin1String("init|")))
            families << c;
    EXPECT_EQ(families, QStringList({QStringLiteral("background|黑色背景|7"), QStringLiteral("textBox|修改现行文字|7"),
                                     QStringLiteral("frame|无相框|7"), QStringLiteral("decoration|删除所选装饰|7|30,40"),
                                     QStringLiteral("picture|图片透明度")}));
    // Bound afresh to the pane's canvas and the picture's composition before every key.
    EXPECT_EQ(p->calls.count(QStringLiteral("init|1|1")), 5);
    EXPECT_EQ(w.selectMode(), 13);
    // The window's own keys and the menu's inert ones never reach the processor.
    p->calls.clear();
    for (const char* key : {"放大", "无拖动", "动画演示main1", "下载网上图片1", "svg文件"})
        w.dispatchMenuCommand(menu, QString::fromUtf8(key));
    EXPECT_TRUE(p->calls.isEmpty()) << p->calls.join(QLatin1Char(' ')).toStdString();

    // A colour operation is set on the picture's composition and the node opened again; a scene key too.
    auto* stage = dynamic_cast<coffrel::workspace::ComposedPictureStage*>(w.cmedia()->mimgSizer());
    ASSERT_NE(stage, nullptr);
    w.dispatchMenuCommand(menu, QStringLiteral("红色为随机"));
    EXPECT_EQ(stage->engine().property("useMaskPicOP").toInt(), 6);
    w.dispatchMenuCommand(menu, QStringLiteral("场景类型_下雪"));
    EXPECT_EQ(stage->engine().property("bookMarkActiveStyle").toInt(), 4);
    coffrel::withdraw<coffrel::PictureMenuProcessors>();
}

TEST_F(ReadingWindowTest, PictureMenuRunsTheRealProcessorOnThePanesPicture)
{
    coffrel::provide<coffrel::PictureMenuProcessors>(std::make_unique<coffrel::pictures::WindowMenuProcessors>());
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    auto* stage = dynamic_cast<coffrel::workspace::ComposedPictureStage*>(w.cmedia()->mimgSizer());
    ASSERT_NE(stage, nullptr);
    const QString menu = QStringLiteral("main_picture1menu");
    Dialogs::queueAnswer(QStringLiteral("33"));
    w.dispatchMenuCommand(menu, QStringLiteral("相框宽度"));
    EXPECT_EQ(stage->engine().border()->borderWidth(), 33);
    w.dispatchMenuCommand(menu, QStringLiteral("黑色背景"));
    EXPECT_EQ(w.cmedia()->canvasModel()->backFillKind(), 4);
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);
    coffrel::withdraw<coffrel::PictureMenuProcessors>();
}

TEST_F(ReadingWindowTest, AddTextPutsABoxOnThePictureAndAnEmptyAnswerOnlyInTheArchiveWindow)
{
    const QString menu = QStringLiteral("main_picture1menu");
    const auto boxesWithText = [](cImageResizer& e) {
        int n = 0;
        for (int i = 1; i <= cImageResizer::textBoxCount; ++i)
            if (auto* b = dynamic_cast<CImageTextBox*>(e.imageTextBoxN(i)); b && !b->text().isEmpty())
                ++n;
        return n;
    };
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    auto* stage = dynamic_cast<coffrel::workspace::ComposedPictureStage*>(w.cmedia()->mimgSizer());
    ASSERT_NE(stage, nullptr);
    cImageResizer& e = stage->engine();
    const int before = boxesWithText(e);
    Dialogs::queueAnswer(QString());  // empty: the folder window adds nothing
    w.dispatchMenuCommand(menu, QStringLiteral("添加文字"));
    Dialogs::queueAnswer(QVariant());  // cancelled
    w.dispatchMenuCommand(menu, QStringLiteral("添加文字"));
    EXPECT_EQ(boxesWithText(e), before);
    Dialogs::queueAnswer(QStringLiteral("第一行\n第二行"));
    w.dispatchMenuCommand(menu, QStringLiteral("添加文字"));
    ASSERT_EQ(boxesWithText(e), before + 1);
    auto* box = dynamic_cast<CImageTextBox*>(e.currImageTextBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("第一行\n第二行"));
    EXPECT_DOUBLE_EQ(box->currPosX(), 200);
    EXPECT_DOUBLE_EQ(box->currPosY(), 250);
    const qint32 id = e.currImageTextBoxID();
    if (id < cImageResizer::textBoxCount) {
        w.dispatchMenuCommand(menu, QStringLiteral("所选文字盒至顶层"));
        auto* top = dynamic_cast<CImageTextBox*>(e.imageTextBoxN(cImageResizer::textBoxCount));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->text(), QStringLiteral("第一行\n第二行"));
    }

    FormTreeZip& z = openZipWindow(root + QStringLiteral("/pack.zip"));
    ASSERT_NE(z.cmedia(), nullptr);
    auto* zs = dynamic_cast<coffrel::workspace::ComposedPictureStage*>(z.cmedia()->mimgSizer());
    ASSERT_NE(zs, nullptr);
    Dialogs::queueAnswer(QString());
    z.dispatchMenuCommand(menu, QStringLiteral("添加文字"));
    auto* empty = dynamic_cast<CImageTextBox*>(zs->engine().currImageTextBox());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->text().isEmpty());
    EXPECT_DOUBLE_EQ(empty->currPosX(), 200);
    EXPECT_DOUBLE_EQ(empty->currPosY(), 250);
}

TEST_F(ReadingWindowTest, LayoutFilesLoadAndSaveThroughTheMenuAndStayWithTheSystemSettings)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    const QString menu = QStringLiteral("main_picture1menu");
    const QString file = coffrel::test::freshDir(QStringLiteral("reading-layout")) + QStringLiteral("mine.cfg");
    Dialogs::queueAnswer(QString());  // no name: nothing written
    w.dispatchMenuCommand(menu, QStringLiteral("保存布局配置"));
    EXPECT_FALSE(QFileInfo::exists(file));
    w.cmedia()->canvasModel()->setBackFillColor(0x123456);
    Dialogs::queueAnswer(file);
    w.dispatchMenuCommand(menu, QStringLiteral("保存布局配置"));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(readAll(file).left(4), QByteArray("\xCB\xE7\xF0\x22", 4));
    EXPECT_EQ(w.layoutFile(), file);
    EXPECT_EQ(systemSettings().layoutFile(LayoutFile::treePath), file);

    // Loaded again after a change: the saved fill comes back; a foreign file changes nothing.
    w.cmedia()->canvasModel()->setBackFillColor(0x654321);
    Dialogs::queueAnswer(file);
    w.dispatchMenuCommand(menu, QStringLiteral("载入布局配置"));
    EXPECT_EQ(w.cmedia()->canvasModel()->backFillColor(), 0x123456);
    const QString foreign = root + QStringLiteral("/a.txt");
    Dialogs::queueAnswer(foreign);
    w.dispatchMenuCommand(menu, QStringLiteral("载入布局配置"));
    EXPECT_EQ(w.layoutFile(), file);
    EXPECT_EQ(systemSettings().layoutFile(LayoutFile::treePath), file);
    // The next window starts from the file chosen.
    folderWindow.reset();
    FormTreePath& again = openFolderWindow();
    ASSERT_NE(again.cmedia(), nullptr);
    EXPECT_EQ(again.layoutFile(), file);
    EXPECT_EQ(again.cmedia()->canvasModel()->backFillColor(), 0x123456);
}

TEST_F(ReadingWindowTest, HandOffsGiveTheFolderAndTheFileAndGoWhereTheViewerStopped)
{
    auto multi = std::make_unique<RecordingPictureWindow<coffrel::workspace::MultiPictureWindow>>();
    auto cube = std::make_unique<RecordingPictureWindow<coffrel::workspace::CubeWindow>>();
    auto text = std::make_unique<RecordingTextPicture>();
    auto* m = multi.get();
    auto* c = cube.get();
    auto* t = text.get();
    m->answer = root + QStringLiteral("/sub/c.txt");
    FormTreePath& w = openFolderWindow();
    const QString menu = QStringLiteral("main_picture1menu");
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("pic.png")));
    w.dispatchMenuCommand(menu, QStringLiteral("多图组合模式"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("多图组合窗口: 无法打开"));
    coffrel::provide<coffrel::workspace::MultiPictureWindow>(std::move(multi));
    coffrel::provide<coffrel::workspace::CubeWindow>(std::move(cube));
    coffrel::provide<coffrel::workspace::TextPictureWindow>(std::move(text));

    // A file: its folder and the file first; the window goes to the file handed back and opens it.
    w.dispatchMenuCommand(menu, QStringLiteral("多图组合模式"));
    w.dispatchMenuCommand(menu, QStringLiteral("立方体显示"));
    EXPECT_EQ(w.treeView().selectedKey(), keyOf(w, QStringLiteral("sub/c.txt")));
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("deep"));
    // A folder: listed, no first file.
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("sub")));
    m->answer.clear();
    w.dispatchMenuCommand(menu, QStringLiteral("多图组合模式"));
    w.dispatchMenuCommand(menu, QStringLiteral("立方体显示"));
    // A node whose file is gone: a file to the multi-picture window, a folder to the 3D window.
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("b.txt")));
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/b.txt")));
    w.dispatchMenuCommand(menu, QStringLiteral("多图组合模式"));
    w.dispatchMenuCommand(menu, QStringLiteral("立方体显示"));
    const auto joined = [&](const QStringList& l) { return QString(l.join(QLatin1Char(' '))).replace(root, QStringLiteral("R")); };
    EXPECT_EQ(joined(m->calls), QStringLiteral("R|R/pic.png R/sub| R|R/b.txt"));
    // (the multi-picture window had moved the tree to the file it handed back)
    EXPECT_EQ(joined(c->calls), QStringLiteral("R/sub|R/sub/c.txt R/sub| R/b.txt|"));

    // Text on pictures: the pane's text at its caret; back at the position reached, four characters selected.
    open(w, QStringLiteral("a.txt"));
    QTextCursor cur = w.rt1()->textCursor();
    cur.setPosition(2);
    w.rt1()->setTextCursor(cur);
    w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("textread图像模式"));
    ASSERT_EQ(t->calls, QStringList({QStringLiteral("hello|a|2")}));
    ASSERT_TRUE(t->done);
    w.rt1()->setPlainText(QStringLiteral("0123456789"));
    t->done(3);
    EXPECT_EQ(w.rt1()->textCursor().selectionStart(), 3);
    EXPECT_EQ(w.rt1()->textCursor().selectedText(), QStringLiteral("3456"));
    // An empty pane: a text file selected is read whole; a picture says the mode is for texts only.
    w.rt1()->clear();
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("sub/c.txt")));
    w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("textread图像模式"));
    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("pic.png")));
    w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("textread图像模式"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("本模式只能浏览文本格式内容。"));
    EXPECT_EQ(t->calls, QStringList({QStringLiteral("hello|a|2"), QStringLiteral("deep|c|0")}));
    // The window closed before the text window: its answer reaches nothing.
    auto late = t->done;
    folderWindow.reset();
    late(1);

    // The archive window has none of the three.
    FormTreeZip& z = openZipWindow(root + QStringLiteral("/pack.zip"));
    ASSERT_TRUE(z.gotoPath(QStringLiteral("top.txt"), true));
    z.dispatchMenuCommand(menu, QStringLiteral("多图组合模式"));
    z.dispatchMenuCommand(menu, QStringLiteral("立方体显示"));
    z.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("textread图像模式"));
    EXPECT_EQ(m->calls.size(), 3);
    EXPECT_EQ(c->calls.size(), 3);
    EXPECT_EQ(t->calls.size(), 2);
    coffrel::withdraw<coffrel::workspace::MultiPictureWindow>();
    coffrel::withdraw<coffrel::workspace::CubeWindow>();
    coffrel::withdraw<coffrel::workspace::TextPictureWindow>();
}

// A right click on any node of the archive tree opens the tree menu, as the user does it (the real popup, an
// item chosen with the keys): the totals and the name list work on the archive's own entries, the commands
// that would change files are off, "退出" closes the window.
TEST_F(ReadingWindowTest, ArchiveTreeMenuOpensOnEveryNodeAndItsCommandsWork)
{
    FormTreeZip& w = openZipWindow(root + QStringLiteral("/pack.zip"));
    QTest::qWait(coffrel::test::waitMs(20));
    ArchiveTreeBase* c = w.controller();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(w.gotoPath(QStringLiteral("a\\b.txt"), false));
    // What the entry shown starts (its viewer, its status) is over before the menus are tried.
    QTest::qWait(coffrel::test::waitMs(100));
    struct Case {
        const char* what;
        QString key;
        const char* caption;
        QString status;
    };
    const Case cases[] = {
        {"root", c->rootKey(), "查看选定目录总计", QStringLiteral("2个文件, 1个子目录，总共3K")},
        {"folder", c->folderKey(QStringLiteral("a")), "查看选定目录总计", QStringLiteral("1个文件, 0个子目录，总共3K")},
        {"file", c->path2Key(QStringLiteral("top.txt")), "查看选定目录总计", QStringLiteral("文件大小=1K")},
        {"file", c->path2Key(QStringLiteral("a\\b.txt")), "列表所选目录所有文件名", QStringLiteral("所选不是目录。")},
    };
    for (const Case& k : cases) {
        QTreeWidgetItem* item = w.treeView().item(k.key);
        ASSERT_NE(item, nullptr) << k.what;
        w.showStatus(QStringLiteral("-"), 0);
        const PopupSeen seen = pickInPopup([&] { rightClickNode(w.tree(), item); }, {QString::fromUtf8(k.caption)});
        ASSERT_TRUE(seen.shown) << k.what;
        EXPECT_TRUE(seen.picked) << k.what;
        EXPECT_EQ(w.treeView().selectedKey(), k.key) << k.what;
        coffrel::test::waitUntil([&] { return w.statusText(1) == k.status; }, 2000);
        EXPECT_EQ(w.statusText(1), k.status) << k.what;
        EXPECT_TRUE(seen.captions.contains(QStringLiteral("历史浏览主目录"))) << seen.captions.join(u'|').toStdString();
        EXPECT_TRUE(seen.captions.filter(QStringLiteral("!删除选定目录或文件")).size() == 1) << k.what;
        EXPECT_TRUE(seen.captions.filter(QStringLiteral("!更改选定目录或文件名")).size() == 1) << k.what;
    }
    // The names of a folder's own files, under the folder's path in the archive.
    QTreeWidgetItem* folder = w.treeView().item(c->folderKey(QStringLiteral("a")));
    EXPECT_TRUE(pickInPopup([&] { rightClickNode(w.tree(), folder); }, {QStringLiteral("列表所选目录所有文件名")}).picked);
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("pack.zip/a\n\nb.txt\n"));
    // The history submenu is there before any archive was chosen; "退出" closes the window.
    QTreeWidgetItem* file = w.treeView().item(c->path2Key(QStringLiteral("top.txt")));
    EXPECT_TRUE(pickInPopup([&] { rightClickNode(w.tree(), file); }, {QStringLiteral("退出")}).picked);
    EXPECT_FALSE(w.isVisible());
}

// The archive window's other two menus by real right clicks: the text pane's (through its submenu) and the
// picture's; a history entry chosen in the tree menu switches the archive.
TEST_F(ReadingWindowTest, ArchiveWindowTextPictureAndHistoryMenusByRightClick)
{
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "PNG"));
    const QString pics = root + QStringLiteral("/pics.zip");
    ASSERT_TRUE(coffrel::test::writeZipFile(pics, {coffrel::test::zipFile("p.png", png)}));

    FormTreeZip& w = openZipWindow(root + QStringLiteral("/pack.zip"));
    QTest::qWait(20);
    ASSERT_TRUE(w.gotoPath(QStringLiteral("top.txt"), true));
    QTextEdit* t = w.rt1();
    ASSERT_TRUE(t && t->isVisible());
    const PopupSeen text = pickInPopup(
        [&] { QTest::mouseClick(t->viewport(), Qt::RightButton, {}, QPoint(10, 10)); },
        {QStringLiteral("文本编辑"), QStringLiteral("全选")});
    ASSERT_TRUE(text.shown);
    EXPECT_TRUE(text.picked);
    EXPECT_EQ(t->textCursor().selectedText(), QStringLiteral("top text"));

    // The history: the open dialog adds the archive, the tree menu's history submenu opens it again.
    Dialogs::queueAnswer(pics);
    w.toolbarCommand(QStringLiteral("open"));
    ASSERT_EQ(w.zipFile(), pics);
    ASSERT_TRUE(w.openArchive(root + QStringLiteral("/pack.zip")).size() > 0);
    QTreeWidgetItem* rootItem = w.treeView().item(w.controller()->rootKey());
    const PopupSeen hist = pickInPopup([&] { rightClickNode(w.tree(), rootItem); },
                                       {QStringLiteral("历史浏览主目录"), QDir::toNativeSeparators(pics)});
    EXPECT_TRUE(hist.picked);
    EXPECT_EQ(w.zipFile(), pics);

    ASSERT_TRUE(w.gotoPath(QStringLiteral("p.png"), true));
    QWidget* canvas = w.cmedia()->getControl(QStringLiteral("pic")) ?
                          qobject_cast<QWidget*>(w.cmedia()->getControl(QStringLiteral("pic"))->object()) : nullptr;
    ASSERT_TRUE(canvas && canvas->isVisible());
    const double before = w.zoomRatio();
    const PopupSeen pic = pickInPopup(
        [&] { QTest::mouseClick(canvas, Qt::RightButton, {}, canvas->rect().center()); }, {QStringLiteral("放大")});
    ASSERT_TRUE(pic.shown);
    EXPECT_TRUE(pic.picked);
    EXPECT_GT(w.zoomRatio(), before);
}

// The folder window's tree menu by a real right click on a folder and on a file.
TEST_F(ReadingWindowTest, FolderTreeMenuOpensOnFolderAndFileNodes)
{
    FormTreePath& w = openFolderWindow();
    QTest::qWait(coffrel::test::waitMs(20));
    ASSERT_TRUE(w.gotoPath(root + QStringLiteral("/sub/c.txt"), false));
    // What the file shown starts (its viewer, its status) is over before the menus are tried.
    QTest::qWait(coffrel::test::waitMs(100));
    QTreeWidgetItem* file = w.treeView().item(keyOf(w, QStringLiteral("a.txt")));
    QTreeWidgetItem* folder = w.treeView().item(keyOf(w, QStringLiteral("sub")));
    ASSERT_TRUE(file && folder);
    EXPECT_TRUE(pickInPopup([&] { rightClickNode(w.tree(), file); }, {QStringLiteral("查看选定目录总计")}).picked);
    coffrel::test::waitUntil([&] { return w.statusText(1) == QStringLiteral("文件大小=1K"); }, 2000);
    EXPECT_EQ(w.statusText(1), QStringLiteral("文件大小=1K"));
    const PopupSeen seen = pickInPopup([&] { rightClickNode(w.tree(), folder); }, {QStringLiteral("查看选定目录总计")});
    EXPECT_TRUE(seen.picked);
    EXPECT_EQ(w.statusText(1), QStringLiteral("1个文件, 0个子目录，总共1K"));
    EXPECT_TRUE(seen.captions.filter(QStringLiteral("删除选定目录或文件")).size() == 1);
    EXPECT_TRUE(seen.captions.filter(QStringLiteral("!删除选定目录或文件")).isEmpty());
    // The root: the whole folder, the sub-folder's file counted.
    QTreeWidgetItem* top = w.tree()->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(pickInPopup([&] { rightClickNode(w.tree(), top); }, {QStringLiteral("查看选定目录总计")}).picked);
    EXPECT_TRUE(w.statusText(1).startsWith(QStringLiteral("5个文件, 1个子目录，总共"))) << w.statusText(1).toStdString();

    // The text pane's menu and the picture's, by right clicks on them.
    open(w, QStringLiteral("a.txt"));
    QTextEdit* t = w.rt1();
    ASSERT_TRUE(t && t->isVisible());
    EXPECT_TRUE(pickInPopup([&] { QTest::mouseClick(t->viewport(), Qt::RightButton, {}, QPoint(10, 10)); },
                            {QStringLiteral("文本编辑"), QStringLiteral("全选")})
                    .picked);
    EXPECT_EQ(t->textCursor().selectedText(), QStringLiteral("hello"));
    open(w, QStringLiteral("pic.png"));
    coffrel::ViewerControl* pc = w.cmedia()->getControl(QStringLiteral("pic"));
    QWidget* canvas = pc ? qobject_cast<QWidget*>(pc->object()) : nullptr;
    ASSERT_TRUE(canvas && canvas->isVisible());
    const double before = w.zoomRatio();
    EXPECT_TRUE(pickInPopup([&] { QTest::mouseClick(canvas, Qt::RightButton, {}, canvas->rect().center()); },
                            {QStringLiteral("缩小")})
                    .picked);
    EXPECT_LT(w.zoomRatio(), before);
}

// The arrows on the canvas move the picture six pixels their way; the folder commands of the tree menu say so
// on a file node and leave it as it is.
TEST_F(ReadingWindowTest, ArrowsMoveThePictureAndFolderCommandsRefuseAFile)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    ucCanvasModel* canvas = w.cmedia()->canvasModel();
    coffrel::PictureStage* stage = w.cmedia()->mimgSizer();
    ASSERT_TRUE(canvas && stage);
    struct Arrow {
        int key;
        double dx, dy;
    };
    for (const Arrow a : {Arrow{Qt::Key_Up, 0, -6}, Arrow{Qt::Key_Down, 0, 6}, Arrow{Qt::Key_Left, -6, 0},
                          Arrow{Qt::Key_Right, 6, 0}}) {
        SCOPED_TRACE(a.key);
        const double x = stage->mcpPosX(0), y = stage->mcpPosY(0);
        canvas->keyDown(a.key, 0);
        EXPECT_DOUBLE_EQ(stage->mcpPosX(0), x + a.dx);
        EXPECT_DOUBLE_EQ(stage->mcpPosY(0), y + a.dy);
    }

    w.treeView().setSelectedKey(keyOf(w, QStringLiteral("a.txt")));
    for (const char* key : {"list", "changegs"}) {
        SCOPED_TRACE(key);
        w.showStatus(QString(), 0);
        w.dispatchMenuCommand(QStringLiteral("treepath_tvwmenu"), QString::fromUtf8(key));
        EXPECT_EQ(w.statusText(1), QStringLiteral("所选不是目录。"));
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/a.txt")));
    }
}

// The archive window's status line tells only what happens in it, its paths with "/"; an entry the pane
// cannot show is asked about by its own name, and a No opens nothing.
TEST_F(ReadingWindowTest, ArchiveStatusIsItsOwnAndTheDesktopQuestionNamesTheEntry)
{
    const QString zip = root + QStringLiteral("/tars.zip");
    ASSERT_TRUE(coffrel::test::writeZipFile(
        zip, {coffrel::test::zipFolder("d/"), coffrel::test::zipFile("d/x.tar", QByteArray(600, 't'))}));
    FormTreeZip& w = openZipWindow(zip);
    QTest::qWait(50);
    ASSERT_NE(w.rt1(), nullptr);  // the viewer pane made, with the notes of the viewers this system lacks
    QTest::qWait(20);
    EXPECT_FALSE(w.statusText(1).contains(QStringLiteral("没找到"))) << w.statusText(1).toStdString();
    Dialogs::clearAnswers();
    Dialogs::queueAnswer(coffrel::vbNo);
    const int before = int(Dialogs::asked().size());
    ASSERT_TRUE(w.gotoPath(QStringLiteral("d/x.tar"), true));
    const QList<coffrel::DialogRequest> asked = Dialogs::asked().mid(before);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("用桌面默认程序打开 x.tar ？"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("d/x.tar(1K,tar)"));
}
