// The file-system pane in the real main window, against real folders made here and a real library: the
// lazy folder tree and the file list, the disk commands (renames that never replace, deletes into the trash
// that refuse protected folders), the archive import, the menus and the drags to and from the library tree.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <time.h>

#include <QDateTime>
#include <QStringDecoder>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "LibraryFixture.h"
#include "ScriptedMenu.h"
#include "ShellFixture.h"
#include "WorkspaceFixture.h"
#include "common/AppGlobals.h"
#include "common/FileIcons.h"
#include "ui/ArchiveExtract.h"
#include "common/Dialogs.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cstatusbar.h"
#include "workspace/FileSystemMenus.h"
#include "workspace/FileSystemPane.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/FileSystemBinding.h"
#include "workspace/widgets/LibraryTreeBinding.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel::workspace;
using coffrel::Dialogs;
using coffrel::test::readAll;
using coffrel::test::writeFile;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Receives what the pane hands to the desktop, so the tests open nothing.
class DesktopCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& u) { urls.append(u); }
};

namespace {

// Every file below a folder, by its path relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

struct ArchiveEntry {
    const char* path;
    const char* data;    // nullptr for a folder or a link
    const char* linkTo;  // a symbolic link's target
};

QString writeZip(const QString& file, const std::vector<ArchiveEntry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(file).constData());
    for (const ArchiveEntry& e : entries) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname_utf8(en, e.path);
        if (e.linkTo) {
            archive_entry_set_filetype(en, AE_IFLNK);
            archive_entry_set_symlink(en, e.linkTo);
        } else if (e.data) {
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_size(en, la_int64_t(strlen(e.data)));
        } else {
            archive_entry_set_filetype(en, AE_IFDIR);
        }
        archive_entry_set_perm(en, 0644);
        archive_write_header(a, en);
        if (e.data)
            archive_write_data(a, e.data, strlen(e.data));
        archive_entry_free(en);
    }
    archive_write_close(a);
    archive_write_free(a);
    return file;
}

// The titles of every entry of the open library.
QStringList entryTitles(ctreebook& book)
{
    QList<qint32> ids;
    book.getAllNRSubID2(1, ids);
    QStringList out;
    for (qint32 id : ids)
        if (id > 0)
            out.append(book.BTByID(id));
    out.sort();
    return out;
}

class FileSystemPaneTest : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        base = coffrel::test::freshDir(QStringLiteral("fs-") + name);
        // A home and a trash of the test's own: nothing here can reach the user's.
        m_keepHome = qgetenv("HOME");
        m_keepData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(base + QStringLiteral("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("home/.local/share")));
        QDir().mkpath(base + QStringLiteral("home/.local/share"));
        disk = base + QStringLiteral("disk");
        QDir().mkpath(disk);
        installLibraryWorkspace();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ShellTest::TearDown();
        coffrel::setMainWorkspaceFactory(nullptr);
        qputenv("HOME", m_keepHome);
        qputenv("XDG_DATA_HOME", m_keepData);
    }
    FileSystemPane& openWindow()
    {
        EXPECT_TRUE(start());
        w = open();
        ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
        return ws->fileSystem();
    }
    // A library with category 2 "文档" holding entry 3 "说明", opened in the window.
    void openLibrary()
    {
        lib = std::make_unique<coffrel::test::TestLibrary>(QStringLiteral("fs-lib"));
        lib->add(2, 1, QStringLiteral("文档"), true);
        lib->add(3, 2, QStringLiteral("说明"), false, QByteArray("entry text"), QStringLiteral("txt"));
        lib->book.closeDB();
        ASSERT_TRUE(ws->openLibrary(lib->path));
        ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("2id")));
    }
    // The folder tree over the test's disk folder, the folder selected and shown.
    void browse(FileSystemPane& fs, const QString& folder)
    {
        fs.initFolderTree(disk);
        fs.tree().setNodeExpanded(QStringLiteral("1k"), true);
        fs.nodeClick(QStringLiteral("1k"));
        if (folder != disk)
            clickFolder(fs, folder);
    }
    void clickFolder(FileSystemPane& fs, const QString& folder)
    {
        const QString key = keyOfFolder(fs, folder);
        ASSERT_FALSE(key.isEmpty()) << folder.toStdString();
        // Only a node the user sees can be clicked.
        fs.tree().ensureNodeVisible(key);
        fs.nodeClick(key);
    }
    void selectNode(FileSystemPane& fs, const QString& key)
    {
        fs.tree().ensureNodeVisible(key);
        fs.tree().setSelectedKey(key);
    }
    QString keyOfFolder(FileSystemPane& fs, const QString& folder)
    {
        QTreeWidget* t = w->tvw2;
        QList<QTreeWidgetItem*> todo;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            todo.append(t->topLevelItem(i));
        while (!todo.isEmpty()) {
            QTreeWidgetItem* it = todo.takeFirst();
            if (QDir::cleanPath(coffrel::QtTreeView::tagOf(it)) == QDir::cleanPath(folder))
                return coffrel::QtTreeView::keyOf(it);
            for (int i = 0; i < it->childCount(); ++i)
                todo.append(it->child(i));
        }
        return {};
    }
    QStringList childTexts(FileSystemPane& fs, const QString& key)
    {
        QStringList out;
        for (QString c = fs.tree().firstChild(key); !c.isEmpty(); c = fs.tree().nextSibling(c))
            out.append(fs.tree().nodeText(c));
        out.sort();
        return out;
    }
    QStringList rowTexts()
    {
        QStringList out;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            out.append(w->ListView1->topLevelItem(i)->text(0));
        return out;
    }
    QTreeWidgetItem* row(const QString& name)
    {
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            if (w->ListView1->topLevelItem(i)->text(0) == name)
                return w->ListView1->topLevelItem(i);
        return nullptr;
    }
    void selectRows(const QStringList& names)
    {
        w->ListView1->clearSelection();
        for (const QString& n : names) {
            QTreeWidgetItem* r = row(n);
            ASSERT_NE(r, nullptr) << n.toStdString();
            w->ListView1->setCurrentItem(r, 0, QItemSelectionModel::Select);
        }
    }
    QString status(int n = 1)
    {
        QLabel* l = w->statusBar() ? w->statusBar()->panel(n) : nullptr;
        return l ? l->text() : QString();
    }
    QStringList trashed()
    {
        return QDir(base + QStringLiteral("home/.local/share/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QString base, disk;
    DesktopCatcher urls;
    std::unique_ptr<coffrel::test::TestLibrary> lib;
    FormTamsel私密保险库* w = nullptr;
    LibraryWorkspace* ws = nullptr;

private:
    QByteArray m_keepHome, m_keepData;
};

TEST(FileSystemPaneCells, SizesInWholeKilobytesAndDatesWithoutLeadingZeros)
{
    const struct {
        qint64 size;
        const char* k;
    } sizes[] = {{0, "0"}, {1, "1"}, {1024, "1"}, {1025, "2"}, {10 * 1024 * 1024, "10240"}};
    for (const auto& s : sizes)
        EXPECT_EQ(fileRowCells(s.size, 0).sizeK, QLatin1String(s.k)) << s.size;
    const qint64 t = QDateTime(QDate(2011, 3, 5), QTime(9, 7)).toSecsSinceEpoch();
    EXPECT_EQ(fileRowCells(0, t).date, QStringLiteral("2011/3/5 9:7"));
    const qint64 u = QDateTime(QDate(2024, 12, 31), QTime(23, 59)).toSecsSinceEpoch();
    EXPECT_EQ(fileRowCells(0, u).date, QStringLiteral("2024/12/31 23:59"));
    // A zone with summer time: every quarter hour around both changes reads as the local clock does.
    const QByteArray keep = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    for (qint64 start : {qint64(1711846800) - 7200, qint64(1729990800) - 7200})
        for (qint64 t = start; t < start + 4 * 3600; t += 900 + 7)
            EXPECT_EQ(fileRowCells(0, t).date, QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy/M/d H:m")))
                << t;
    if (keep.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", keep);
    tzset();
}

TEST_F(FileSystemPaneTest, TheTreeReadsFoldersLazilyAndTheListShowsTheSelectedFolder)
{
    FileSystemPane& fs = openWindow();
    QDir().mkpath(disk + QStringLiteral("/a/deep"));
    QDir().mkpath(disk + QStringLiteral("/.hidden"));
    QDir().mkpath(disk + QStringLiteral("/b"));
    writeFile(disk + QStringLiteral("/top.txt"), "12345");
    writeFile(disk + QStringLiteral("/a/one.txt"), QByteArray(1025, 'x'));
    writeFile(disk + QStringLiteral("/a/two.bin"), "");
    // Hidden folders and files (names starting with ".") are neither shown nor counted.
    QDir().mkpath(disk + QStringLiteral("/a/.git"));
    writeFile(disk + QStringLiteral("/a/.profile"), "hidden");

    fs.initFolderTree(disk);
    ASSERT_EQ(w->tvw2->topLevelItemCount(), 1);
    EXPECT_TRUE(fs.tree().hasNode(QStringLiteral("1k")));
    EXPECT_EQ(fs.tree().nodeText(QStringLiteral("1k")), disk);
    EXPECT_EQ(childTexts(fs, QStringLiteral("1k")), (QStringList{"a", "b"}));
    const QString a = keyOfFolder(fs, disk + QStringLiteral("/a"));
    // A folder not clicked yet has no children; the click reads them, shows its files and counts them.
    EXPECT_TRUE(fs.tree().firstChild(a).isEmpty());
    clickFolder(fs, disk + QStringLiteral("/a"));
    EXPECT_EQ(childTexts(fs, a), QStringList{"deep"});
    EXPECT_EQ(w->Text1->text(), disk + QStringLiteral("/a"));
    EXPECT_EQ(status(), QStringLiteral("2个文件, 1个子目录."));
    QStringList rows = rowTexts();
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"one.txt", "two.bin"}));
    EXPECT_EQ(row(QStringLiteral("one.txt"))->text(1), QStringLiteral("2"));
    EXPECT_EQ(row(QStringLiteral("two.bin"))->text(1), QStringLiteral("0"));
    EXPECT_EQ(coffrel::QtTreeView::tagOf(row(QStringLiteral("one.txt"))), disk + QStringLiteral("/a/one.txt"));
    EXPECT_EQ(w->ListView1->headerItem()->text(1), QStringLiteral("大小(K)"));

    // A second click does not read again; a refresh does, with new keys, and leaves other keys alone.
    const QString deep = fs.tree().firstChild(a);
    QDir().mkpath(disk + QStringLiteral("/a/later"));
    clickFolder(fs, disk + QStringLiteral("/a"));
    EXPECT_EQ(childTexts(fs, a), QStringList{"deep"});
    const QString bKey = keyOfFolder(fs, disk + QStringLiteral("/b"));
    fs.folderTreeMenuCommand(QStringLiteral("刷新当前目录"));
    EXPECT_EQ(childTexts(fs, a), (QStringList{"deep", "later"}));
    EXPECT_FALSE(fs.tree().hasNode(deep));
    EXPECT_EQ(keyOfFolder(fs, disk + QStringLiteral("/b")), bKey);

    // A new tree starts its keys again; a collapse followed by the tree's click on the root is not acted on.
    fs.initFolderTree(disk);
    EXPECT_EQ(fs.nodeCounter(), 3);
    const QString b2 = keyOfFolder(fs, disk + QStringLiteral("/b"));
    clickFolder(fs, disk + QStringLiteral("/a"));
    const QString a2 = keyOfFolder(fs, disk + QStringLiteral("/a"));
    fs.collapsed(a2);
    fs.nodeClick(QStringLiteral("1k"));
    EXPECT_EQ(fs.tree().selectedKey(), a2);
    EXPECT_EQ(rowTexts().size(), 2);
    clickFolder(fs, disk + QStringLiteral("/b"));
    EXPECT_EQ(fs.tree().selectedKey(), b2);
    EXPECT_TRUE(rowTexts().isEmpty());

    // Sorting: the first header click sorts descending, the next ascending.
    clickFolder(fs, disk + QStringLiteral("/a"));
    fs.columnClick(1);
    EXPECT_EQ(rowTexts(), (QStringList{"two.bin", "one.txt"}));
    fs.columnClick(2);
    EXPECT_EQ(rowTexts(), (QStringList{"two.bin", "one.txt"}));
    EXPECT_EQ(fs.sortOrder(), SortOrder::Ascending);
}

TEST_F(FileSystemPaneTest, TheShownFolderFollowsTheKeysAndItsListFollowsTheDisk)
{
    FileSystemPane& fs = openWindow();
    QDir().mkpath(disk + QStringLiteral("/a"));
    QDir().mkpath(disk + QStringLiteral("/b"));
    writeFile(disk + QStringLiteral("/a/one.txt"), "1");
    writeFile(disk + QStringLiteral("/b/old.txt"), "2");
    browse(fs, disk);

    // Down and Down again: the title and the list show a, then b, as clicks would.
    w->tvw2->setFocus();
    QTest::keyClick(w->tvw2, Qt::Key_Down);
    EXPECT_EQ(w->Text1->text(), disk + QStringLiteral("/a"));
    EXPECT_EQ(rowTexts(), QStringList{"one.txt"});
    QTest::keyClick(w->tvw2, Qt::Key_Down);
    EXPECT_EQ(w->Text1->text(), disk + QStringLiteral("/b"));
    EXPECT_EQ(rowTexts(), QStringList{"old.txt"});
    // A selection the pane makes itself is no move of the user's: the list stays on b.
    selectNode(fs, keyOfFolder(fs, disk + QStringLiteral("/a")));
    EXPECT_EQ(rowTexts(), QStringList{"old.txt"});
    clickFolder(fs, disk + QStringLiteral("/b"));

    // Renamed and added on disk by someone else (a batch rename): the list shows the new names by itself.
    ASSERT_TRUE(QFile::rename(disk + QStringLiteral("/b/old.txt"), disk + QStringLiteral("/b/new.txt")));
    writeFile(disk + QStringLiteral("/b/more.txt"), "3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowTexts().size() == 2 && row(QStringLiteral("new.txt")); }, 5000))
        << rowTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(row(QStringLiteral("old.txt")), nullptr);
    // A folder no longer shown is not listed again when it changes.
    clickFolder(fs, disk + QStringLiteral("/a"));
    writeFile(disk + QStringLiteral("/b/late.txt"), "4");
    QTest::qWait(3 * listRenewMs);
    EXPECT_EQ(rowTexts(), QStringList{"one.txt"});
}

// The tree and the list fill in the program's natural order of names, whatever order the disk lists them in;
// the list's column clicks still sort as they did, and the sorted column's header shows the order.
TEST_F(FileSystemPaneTest, TheTreeAndTheListFillInNaturalOrder)
{
    FileSystemPane& fs = openWindow();
    for (const char* f : {"b10", "b9", "c1", "a", "b1", "b9/z", "b9/y2", "b9/y10"})
        QDir().mkpath(disk + QLatin1Char('/') + QString::fromLatin1(f));
    for (const char* f : {"f10.txt", "f9.txt", "e.bin", "f1.txt", "f1.doc"})
        writeFile(disk + QLatin1Char('/') + QString::fromLatin1(f), "x");
    browse(fs, disk);
    const auto inOrder = [&](const QString& key) {
        QStringList out;
        for (QString c = fs.tree().firstChild(key); !c.isEmpty(); c = fs.tree().nextSibling(c))
            out.append(fs.tree().nodeText(c));
        return out;
    };
    EXPECT_EQ(inOrder(QStringLiteral("1k")), (QStringList{"a", "b1", "b9", "b10", "c1"}));
    EXPECT_EQ(rowTexts(), (QStringList{"e.bin", "f1.doc", "f1.txt", "f9.txt", "f10.txt"}));
    clickFolder(fs, disk + QStringLiteral("/b9"));
    EXPECT_EQ(inOrder(keyOfFolder(fs, disk + QStringLiteral("/b9"))), (QStringList{"y2", "y10", "z"}));

    clickFolder(fs, disk);
    fs.columnClick(1);
    EXPECT_EQ(rowTexts(), (QStringList{"f9.txt", "f10.txt", "f1.txt", "f1.doc", "e.bin"}));
    QTreeWidgetItem* header = w->ListView1->headerItem();
    EXPECT_EQ(header->icon(0).cacheKey(), coffrel::builtinIcon(QStringLiteral("down")).cacheKey());
    fs.sortFileListAscending();
    EXPECT_EQ(header->icon(0).cacheKey(), coffrel::builtinIcon(QStringLiteral("up")).cacheKey());
    fs.columnClick(2);
    EXPECT_EQ(header->icon(1).cacheKey(), coffrel::builtinIcon(QStringLiteral("down")).cacheKey());
    EXPECT_EQ(header->icon(0).cacheKey(), coffrel::builtinIcon(QStringLiteral("up")).cacheKey());  // left as it was
    // A refill comes in natural order again.
    fs.refreshFileList();
    EXPECT_EQ(rowTexts(), (QStringList{"e.bin", "f1.doc", "f1.txt", "f9.txt", "f10.txt"}));
}

// A folder clicked right after the tree is filled is the one selected, and the commands that follow act on it.
TEST_F(FileSystemPaneTest, AFolderClickedRightAfterAFillIsTheOneCommandsActOn)
{
    FileSystemPane& fs = openWindow();
    QDir().mkpath(disk + QStringLiteral("/a/inner"));
    QDir().mkpath(disk + QStringLiteral("/b"));
    writeFile(disk + QStringLiteral("/a/one.txt"), "1");
    fs.initFolderTree(disk);
    const QString a = keyOfFolder(fs, disk + QStringLiteral("/a"));
    ASSERT_FALSE(a.isEmpty());
    fs.nodeClick(a);
    QCoreApplication::processEvents();
    EXPECT_EQ(fs.tree().selectedKey(), a);
    EXPECT_EQ(fs.selectedFolder(), disk + QStringLiteral("/a"));
    EXPECT_EQ(rowTexts(), QStringList{"one.txt"});
    // The folder command acts on the folder clicked, not on the root.
    QDir().mkpath(disk + QStringLiteral("/a/later"));
    fs.folderTreeMenuCommand(QStringLiteral("刷新当前目录"));
    QStringList inA;
    for (QString c = fs.tree().firstChild(a); !c.isEmpty(); c = fs.tree().nextSibling(c))
        inA.append(fs.tree().nodeText(c));
    EXPECT_EQ(inA, (QStringList{"inner", "later"}));
    // The view shows it so: the row current and the only one selected.
    EXPECT_EQ(coffrel::QtTreeView::keyOf(w->tvw2->currentItem()), a);
    ASSERT_EQ(w->tvw2->selectedItems().size(), 1);
    EXPECT_EQ(coffrel::QtTreeView::keyOf(w->tvw2->selectedItems().first()), a);
}

TEST_F(FileSystemPaneTest, RenamesNeverReplaceAnything)
{
    FileSystemPane& fs = openWindow();
    const QString f = disk + QStringLiteral("/files");
    writeFile(f + QStringLiteral("/a.txt"), "A");
    writeFile(f + QStringLiteral("/b.txt"), "B");
    QDir().mkpath(disk + QStringLiteral("/one"));
    QDir().mkpath(disk + QStringLiteral("/two"));
    writeFile(disk + QStringLiteral("/one/keep.txt"), "one");
    writeFile(disk + QStringLiteral("/taken"), "file");
    browse(fs, f);

    // File renames by the menu: onto another file, onto itself, out of its folder; then to a free name.
    for (const char* name : {"b.txt", "a.txt", "../escape.txt"}) {
        SCOPED_TRACE(name);
        selectRows({QStringLiteral("a.txt")});
        Dialogs::queueAnswer(QString::fromUtf8(name));
        fs.fileListMenuCommand(QStringLiteral("文件改名"));
        EXPECT_EQ(Dialogs::pendingAnswers(), 0);
        EXPECT_EQ(readAll(f + QStringLiteral("/a.txt")), "A");
        EXPECT_EQ(readAll(f + QStringLiteral("/b.txt")), "B");
        EXPECT_FALSE(QFileInfo::exists(disk + QStringLiteral("/escape.txt")));
    }
    selectRows({QStringLiteral("a.txt")});
    Dialogs::queueAnswer(QStringLiteral("c.txt"));
    fs.fileListMenuCommand(QStringLiteral("文件改名"));
    EXPECT_EQ(readAll(f + QStringLiteral("/c.txt")), "A");
    EXPECT_FALSE(QFileInfo::exists(f + QStringLiteral("/a.txt")));
    // The in-place rename follows the same rule; an accepted one moves the row's path along.
    selectRows({QStringLiteral("c.txt")});
    EXPECT_FALSE(fs.fileLabelEdited(QStringLiteral("b.txt")));
    EXPECT_FALSE(fs.fileLabelEdited(QStringLiteral("  ")));
    EXPECT_EQ(readAll(f + QStringLiteral("/b.txt")), "B");
    EXPECT_TRUE(fs.fileLabelEdited(QStringLiteral("d.txt")));
    EXPECT_EQ(coffrel::QtTreeView::tagOf(w->ListView1->currentItem()), f + QStringLiteral("/d.txt"));
    EXPECT_EQ(readAll(f + QStringLiteral("/d.txt")), "A");
    // A new file of a name in use leaves that file as it was.
    Dialogs::queueAnswer(QStringLiteral("b.txt"));
    fs.fileListMenuCommand(QStringLiteral("新建文件"));
    EXPECT_EQ(readAll(f + QStringLiteral("/b.txt")), "B");

    // Folder renames onto a folder or a file that exists change nothing.
    clickFolder(fs, disk + QStringLiteral("/one"));
    for (const char* name : {"two", "taken"}) {
        SCOPED_TRACE(name);
        Dialogs::queueAnswer(QString::fromUtf8(name));
        fs.folderTreeMenuCommand(QStringLiteral("本地目录改名"));
        EXPECT_EQ(readAll(disk + QStringLiteral("/one/keep.txt")), "one");
        EXPECT_EQ(readAll(disk + QStringLiteral("/taken")), "file");
        EXPECT_TRUE(QFileInfo(disk + QStringLiteral("/two")).isDir());
        EXPECT_EQ(fs.tree().nodeText(fs.tree().selectedKey()), QStringLiteral("one"));
    }
    EXPECT_FALSE(fs.folderLabelEdited(QStringLiteral("two")));
    Dialogs::queueAnswer(QStringLiteral("three"));
    fs.folderTreeMenuCommand(QStringLiteral("本地目录改名"));
    EXPECT_EQ(readAll(disk + QStringLiteral("/three/keep.txt")), "one");
    EXPECT_EQ(fs.tree().nodeTag(fs.tree().selectedKey()), disk + QStringLiteral("/three"));
}

TEST_F(FileSystemPaneTest, NewSuffixesForEveryFileStopBeforeReplacingOne)
{
    FileSystemPane& fs = openWindow();
    const QString f = disk + QStringLiteral("/sfx");
    for (const char* n : {"a.txt", "b.c.txt", "readme", ".profile"})
        writeFile(f + QLatin1Char('/') + QString::fromUtf8(n), n);
    browse(fs, f);
    Dialogs::queueAnswer(QStringLiteral("bak"));
    fs.folderTreeMenuCommand(QStringLiteral("更改所有后缀"));
    EXPECT_EQ(filesBelow(f), (QStringList{".profile", "a.bak", "b_c.bak", "readme.bak"}))
        << "a hidden file is not one of those shown: it keeps its name";
    EXPECT_EQ(fs.tree().nodeText(fs.tree().selectedKey()), QStringLiteral("sfx"));
    Dialogs::queueAnswer(QStringLiteral("x.y.bak"));
    fs.folderTreeMenuCommand(QStringLiteral("更改所有后缀"));
    EXPECT_EQ(filesBelow(f), (QStringList{".profile", "a.y.bak", "b_c.y.bak", "readme.y.bak"}));

    // A new name that is taken ends the command; no file is lost.
    const QString g = disk + QStringLiteral("/clash");
    writeFile(g + QStringLiteral("/a.txt"), "text");
    writeFile(g + QStringLiteral("/a.doc"), "doc");
    fs.refreshFolderNode(QStringLiteral("1k"));
    clickFolder(fs, g);
    Dialogs::queueAnswer(QStringLiteral("doc"));
    fs.folderTreeMenuCommand(QStringLiteral("更改所有后缀"));
    EXPECT_EQ(readAll(g + QStringLiteral("/a.doc")), "doc");
    EXPECT_EQ(readAll(g + QStringLiteral("/a.txt")), "text");
}

TEST_F(FileSystemPaneTest, DeletesGoToTheTrashAndRefuseProtectedFolders)
{
    FileSystemPane& fs = openWindow();
    const QString f = disk + QStringLiteral("/del");
    for (const char* n : {"x.txt", "y.txt", "z.txt"})
        writeFile(f + QLatin1Char('/') + QString::fromUtf8(n), n);
    writeFile(disk + QStringLiteral("/gone/inner.txt"), "inner");
    browse(fs, f);

    // Files: No keeps them; Yes moves exactly the selected rows' files into the trash.
    selectRows({QStringLiteral("x.txt"), QStringLiteral("z.txt")});
    Dialogs::clearAsked();
    Dialogs::queueAnswer(coffrel::vbNo);
    fs.fileListMenuCommand(QStringLiteral("删除选中的文件"));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().text, QStringLiteral("确实要删除文件<x.txt, z.txt>吗？"));
    EXPECT_EQ(filesBelow(f).size(), 3);
    // The tree's selection moves on; the rows still name the files they show.
    selectNode(fs, keyOfFolder(fs, disk + QStringLiteral("/gone")));
    Dialogs::queueAnswer(coffrel::vbYes);
    fs.fileListMenuCommand(QStringLiteral("删除选中的文件"));
    EXPECT_EQ(filesBelow(f), QStringList{"y.txt"});
    EXPECT_EQ(readAll(disk + QStringLiteral("/gone/inner.txt")), "inner");
    QStringList t = trashed();
    t.sort();
    EXPECT_EQ(t, (QStringList{"x.txt", "z.txt"}));

    // A folder goes to the trash with what it holds, and its node goes.
    const QString gone = keyOfFolder(fs, disk + QStringLiteral("/gone"));
    selectNode(fs, gone);
    Dialogs::queueAnswer(coffrel::vbYes);
    fs.folderTreeMenuCommand(QStringLiteral("删除选定目录"));
    EXPECT_FALSE(QFileInfo::exists(disk + QStringLiteral("/gone")));
    EXPECT_FALSE(fs.tree().hasNode(gone));
    EXPECT_EQ(status(), QStringLiteral("目录<") + disk + QStringLiteral("/gone>成功删除."));
    EXPECT_TRUE(trashed().contains(QStringLiteral("gone")));

    // The tree's root, the home folder, a folder holding it and "/" are refused even when confirmed.
    const QString home = base + QStringLiteral("home");
    writeFile(home + QStringLiteral("/mine.txt"), "mine");
    for (const QString& root : {disk, home, base, QStringLiteral("/")}) {
        SCOPED_TRACE(root.toStdString());
        fs.initFolderTree(root);
        selectNode(fs, QStringLiteral("1k"));
        Dialogs::queueAnswer(coffrel::vbYes);
        fs.folderTreeMenuCommand(QStringLiteral("删除选定目录"));
        EXPECT_TRUE(fs.tree().hasNode(QStringLiteral("1k")));
        EXPECT_TRUE(status().endsWith(QStringLiteral(">删除失败！"))) << status().toStdString();
    }
    fs.initFolderTree(base);
    const QString homeKey = keyOfFolder(fs, home);
    ASSERT_FALSE(homeKey.isEmpty());
    selectNode(fs, homeKey);
    Dialogs::queueAnswer(coffrel::vbYes);
    fs.treeKeyDown(46, 0);
    EXPECT_EQ(status(), QStringLiteral("目录<") + home + QStringLiteral(">删除失败！"));
    EXPECT_EQ(readAll(home + QStringLiteral("/mine.txt")), "mine");

    const struct {
        QString path;
        bool refused;
    } cases[] = {{QStringLiteral("/"), true},      {home, true},        {home + QStringLiteral("/"), true},
                 {base, true},                      {QStringLiteral("/proc"), true},
                 {disk, false},                     {disk + QStringLiteral("/del"), false}};
    for (const auto& c : cases)
        EXPECT_EQ(isProtectedFolder(c.path), c.refused) << c.path.toStdString();
    // A link to the home folder may go: only the link is moved.
    ASSERT_TRUE(QFile::link(home, disk + QStringLiteral("/homelink")));
    EXPECT_FALSE(isProtectedFolder(disk + QStringLiteral("/homelink")));
}

TEST_F(FileSystemPaneTest, AnArchiveImportStaysInsideItsFolderAndStopsOnAFailure)
{
    FileSystemPane& fs = openWindow();
    openLibrary();
    const QString arc = disk + QStringLiteral("/arc");
    QDir().mkpath(arc);
    const QString outside = base + QStringLiteral("outside.txt");
    const QByteArray outsideUtf8 = outside.toUtf8();
    writeZip(arc + QStringLiteral("/HOSTILE.ZIP"), {{"good/ok.txt", "fine", nullptr},
                                                     {"../../escape.txt", "bad", nullptr},
                                                     {outsideUtf8.constData(), "bad", nullptr},
                                                     {"link", nullptr, "/etc"},
                                                     {"link/passwd.txt", "bad", nullptr}});
    // What an earlier run left in the folder is not imported.
    const QString folder = appFolder + QStringLiteral("tmp/HOSTILE");
    writeFile(folder + QStringLiteral("/stale.txt"), "stale");
    browse(fs, arc);
    ws->pane().tree().setSelectedKey(QStringLiteral("2id"));

    selectRows({QStringLiteral("HOSTILE.ZIP")});
    fs.prepareFileListMenu();
    cPopupMenu6* m = ws->menus().spopMenu();
    ASSERT_TRUE(m->restoreMenuSet(QStringLiteral("filelistmenu")));
    EXPECT_TRUE(m->item(m->indexOfKey(QString::fromUtf8(Modmenus::importArchiveKey)))->enabled);
    Dialogs::queueAnswer(6);  // the import's confirmation
    fs.fileListMenuCommand(QString::fromUtf8(Modmenus::importArchiveKey));
    // The link was refused; the file under its name went into a plain folder of the extraction.
    EXPECT_EQ(entryTitles(*w->cbook()), (QStringList{"ok", "passwd", "说明"}));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/passwd.txt")));
    EXPECT_EQ(filesBelow(folder), (QStringList{"good/ok.txt", "link/passwd.txt"}));
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
    EXPECT_FALSE(status(2).isEmpty());

    // A broken archive imports nothing and says so; nothing is left to import later.
    writeFile(arc + QStringLiteral("/broken.zip"), QByteArray("PK\x03\x04 not really a zip"));
    writeFile(appFolder + QStringLiteral("tmp/broken/stale.txt"), "stale");
    fs.refreshFileList();
    selectRows({QStringLiteral("broken.zip")});
    Dialogs::clearAsked();
    fs.fileListMenuCommand(QString::fromUtf8(Modmenus::importArchiveKey));
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    EXPECT_TRUE(status().contains(QStringLiteral("解压失败"))) << status().toStdString();
    EXPECT_EQ(entryTitles(*w->cbook()), (QStringList{"ok", "passwd", "说明"}));
    EXPECT_TRUE(filesBelow(appFolder + QStringLiteral("tmp/broken")).isEmpty());

    // Two selected archives: the item is disabled and the command does nothing.
    selectRows({QStringLiteral("HOSTILE.ZIP"), QStringLiteral("broken.zip")});
    fs.prepareFileListMenu();
    ASSERT_TRUE(m->restoreMenuSet(QStringLiteral("filelistmenu")));
    EXPECT_FALSE(m->item(m->indexOfKey(QString::fromUtf8(Modmenus::importArchiveKey)))->enabled);
    Dialogs::clearAsked();
    fs.fileListMenuCommand(QString::fromUtf8(Modmenus::importArchiveKey));
    EXPECT_TRUE(Dialogs::asked().isEmpty());
}

TEST_F(FileSystemPaneTest, TheMenusImportIntoTheLibraryAndListTheFolder)
{
    FileSystemPane& fs = openWindow();
    openLibrary();
    const QString f = disk + QStringLiteral("/docs");
    writeFile(f + QStringLiteral("/甲.txt"), "first");
    writeFile(f + QStringLiteral("/乙.txt"), "second");
    writeFile(f + QStringLiteral("/sub/丙.txt"), "third");
    browse(fs, f);

    // The two sets as built: the label item has no key, the archive import starts disabled.
    cPopupMenu6* m = ws->menus().spopMenu();
    ASSERT_TRUE(m->restoreMenuSet(QStringLiteral("tvw2menu")));
    const int label = m->indexOfKey(QString());
    EXPECT_GT(m->count(), 15);
    EXPECT_GT(m->indexOfKey(QStringLiteral("阅读选定目录下文件")), label);
    ASSERT_TRUE(m->restoreMenuSet(QStringLiteral("filelistmenu")));
    EXPECT_FALSE(m->item(m->indexOfKey(QString::fromUtf8(Modmenus::importArchiveKey)))->enabled);

    // Selected files into the selected category, picked from the menu; then the folder itself.
    ws->pane().tree().setSelectedKey(QStringLiteral("2id"));
    selectRows({QStringLiteral("乙.txt")});
    coffrel::test::scriptMenu(*m, {QStringLiteral("导入选定文件到当前书类")});
    ws->menus().showMenuAt(QStringLiteral("filelistmenu"), 0, 0);
    EXPECT_EQ(entryTitles(*w->cbook()), (QStringList{"乙", "说明"}));
    Dialogs::queueAnswer(6);
    fs.folderTreeMenuCommand(QStringLiteral("导入选定目录到当前书类"));
    EXPECT_EQ(entryTitles(*w->cbook()), (QStringList{"丙", "乙", "乙", "甲", "说明"}));

    // The listings go to the desktop's text viewer.
    urls.urls.clear();
    fs.fileListMenuCommand(QStringLiteral("文件列表"));
    ASSERT_EQ(urls.urls.size(), 1);
    const QString listed = QStringDecoder("GB18030").decode(readAll(urls.urls.first().toLocalFile()));
    EXPECT_TRUE(listed.contains(QStringLiteral("甲.txt\r\n"))) << listed.toStdString();
    EXPECT_EQ(status(), QStringLiteral("共 2 个文件。"));
    fs.folderTreeMenuCommand(QStringLiteral("查看选定目录总计"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("3个文件, 1个子目录，总共"))) << status().toStdString();

    // A new folder beside the selected one, two levels deep, adds one node.
    clickFolder(fs, f + QStringLiteral("/sub"));
    Dialogs::queueAnswer(QStringLiteral("n1\\n2"));
    fs.folderTreeMenuCommand(QStringLiteral("本地插入目录"));
    EXPECT_TRUE(QFileInfo(f + QStringLiteral("/n1/n2")).isDir());
    EXPECT_EQ(status(), QStringLiteral("操作成功."));
    EXPECT_EQ(fs.tree().nodeText(fs.tree().selectedKey()), QStringLiteral("n2"));
    selectNode(fs, QStringLiteral("1k"));
    Dialogs::clearAsked();
    fs.folderTreeMenuCommand(QStringLiteral("本地插入目录"));
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("操作失败."));
}

TEST_F(FileSystemPaneTest, TheListOpensLibrariesHereAndOtherFilesOnTheDesktopInEveryView)
{
    FileSystemPane& fs = openWindow();
    lib = std::make_unique<coffrel::test::TestLibrary>(QStringLiteral("fs-lib"));
    lib->add(2, 1, QStringLiteral("文档"), true);
    lib->book.closeDB();
    const QString f = disk + QStringLiteral("/open");
    QDir().mkpath(f);
    ASSERT_TRUE(QFile::copy(lib->path, f + QStringLiteral("/藏书.cfk")));
    writeFile(f + QStringLiteral("/note.txt"), "note");
    browse(fs, f);

    // A library file opens as the window's library; any other file goes to the desktop's program.
    selectRows({QStringLiteral("note.txt")});
    urls.urls.clear();
    fs.listDoubleClick();
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls.first().toLocalFile(), f + QStringLiteral("/note.txt"));
    selectRows({QStringLiteral("藏书.cfk")});
    fs.listDoubleClick();
    EXPECT_EQ(w->currentLibraryPath().toLower(), (f + QStringLiteral("/藏书.cfk")).toLower());
    EXPECT_TRUE(ws->pane().tree().hasNode(QStringLiteral("2id")));

    // The icon views show the same rows and selection; Ctrl+A selects all in any view.
    auto* icons = w->ListView1->findChild<QListView*>(QStringLiteral("ListView1Icons"));
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->selectionModel(), w->ListView1->selectionModel());
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        fs.setFileListView(mode);
        EXPECT_EQ(icons->isVisibleTo(w->ListView1), mode != 3);
        selectRows({QStringLiteral("note.txt")});
        EXPECT_TRUE(fs.listKeyDown(65, 2));
        EXPECT_EQ(fs.startFileDrag().size(), 2);
        fs.endDrag();
        EXPECT_FALSE(fs.listKeyDown(65, 0));
    }
    // Backspace selects the parent folder and leaves the list as it is.
    const QStringList shown = rowTexts();
    EXPECT_TRUE(fs.listKeyDown(8, 0));
    EXPECT_EQ(fs.tree().selectedKey(), QStringLiteral("1k"));
    EXPECT_EQ(rowTexts(), shown);
}

TEST_F(FileSystemPaneTest, DragsCarryTheSelectionAndDropsExportOnlyLibraryNodes)
{
    FileSystemPane& fs = openWindow();
    openLibrary();
    const QString f = disk + QStringLiteral("/drag");
    for (const char* n : {"p.txt", "q.txt", "r.txt", "s.txt"})
        writeFile(f + QLatin1Char('/') + QString::fromUtf8(n), n);
    QDir().mkpath(disk + QStringLiteral("/target"));
    browse(fs, f);
    FileSystemBinding& b = ws->fileSystemBinding();

    // Nothing selected in the folder tree: no data, no source.
    w->tvw2->setCurrentItem(nullptr);
    EXPECT_EQ(b.folderDragData(), nullptr);
    EXPECT_TRUE(fs.dragSource().isEmpty());

    // Three selected files, after the tree's selection moved elsewhere.
    selectRows({QStringLiteral("p.txt"), QStringLiteral("r.txt"), QStringLiteral("s.txt")});
    selectNode(fs, keyOfFolder(fs, disk + QStringLiteral("/target")));
    std::unique_ptr<QMimeData> files(b.fileDragData());
    ASSERT_NE(files, nullptr);
    QStringList shownOrder;
    for (const QString& n : rowTexts())
        if (n != QLatin1String("q.txt"))
            shownOrder.append(f + QLatin1Char('/') + n);
    EXPECT_EQ(coffrel::filesOfMimeData(files.get()), shownOrder);
    EXPECT_EQ(fs.dragSource(), QStringLiteral("listview1"));
    // Dropped on the folder tree they find no target.
    Dialogs::clearAsked();
    const QRect targetRect = w->tvw2->visualItemRect(w->tvw2->currentItem());
    EXPECT_EQ(b.dropOnFolderTree(targetRect.center(), files.get()), DropEffect::None);
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().text, QStringLiteral("没有选定拖动目标书项。"));
    fs.endDrag();
    EXPECT_TRUE(fs.dragSource().isEmpty());

    // A folder dragged onto the library tree is imported there; dropped on its own tree, nothing happens.
    clickFolder(fs, f);
    std::unique_ptr<QMimeData> folder(b.folderDragData());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), f);
    Dialogs::clearAsked();
    EXPECT_EQ(b.dropOnFolderTree(targetRect.center(), folder.get()), DropEffect::None);
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    ws->pane().tree().setSelectedKey(QStringLiteral("2id"));
    const QPoint libTarget = w->tvw1->visualItemRect(w->tvw1->currentItem()).center();
    Dialogs::queueAnswer(6);
    EXPECT_EQ(ws->treeBinding().dropAt(libTarget, folder.get()), DropEffect::Copy);
    fs.endDrag();
    EXPECT_EQ(entryTitles(*w->cbook()), (QStringList{"p", "q", "r", "s", "说明"}));

    // A library entry dragged over the folder tree selects the folder under the pointer without refilling
    // the list, and dropped there is written into that folder.
    clickFolder(fs, f);
    const QStringList shown = rowTexts();
    ws->pane().tree().setSelectedKey(QStringLiteral("3id"));
    std::unique_ptr<QMimeData> entry(ws->treeBinding().dragData());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(fs.dragSource(), QStringLiteral("tvw1"));
    const QString targetKey = keyOfFolder(fs, disk + QStringLiteral("/target"));
    EXPECT_EQ(fs.folderDragOver(targetKey, false, true), DropEffect::Copy);
    EXPECT_EQ(fs.tree().selectedKey(), targetKey);
    EXPECT_EQ(rowTexts(), shown);
    EXPECT_EQ(fs.folderDragOver(QString(), true, true), DropEffect::None);
    EXPECT_TRUE(fs.dropHighlight().isEmpty());
    EXPECT_EQ(fs.folderDragOver(targetKey, false, true), DropEffect::Copy);
    Dialogs::queueAnswer(6);
    EXPECT_EQ(fs.folderDrop(entry->text(), true), DropEffect::Copy);
    ws->pane().endDrag();
    EXPECT_EQ(filesBelow(disk + QStringLiteral("/target")), QStringList{"说明.txt"});
    EXPECT_EQ(readAll(disk + QStringLiteral("/target/说明.txt")), "entry text");
}

}  // namespace

#include "test_file_system_pane.moc"
