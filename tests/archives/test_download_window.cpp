// The download window over a local HTTP server: rows started, paused and removed, names made unique, results
// in their own rows, the destination folder emptied only when confirmed and safe; the commands that open it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>

#include "HttpFixture.h"
#include "TestSupport.h"
#include "archives/widgets/DownloadCommands.h"
#include "archives/widgets/FormDownload.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "ui/ModPubShare2.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {

// Gives each test its own HTTP server and settings file, and the helpers that build a window, read
// its rows and drive its ticks. GoogleTest makes a new fixture object for each test, so no rows or
// settings objects carry over.
class DownloadWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is set before the settings are shared, so the windows built later find a fresh
        // file behind them.
        ini.setPath(freshDir(QStringLiteral("ini")) + QStringLiteral("Coffrel.ini"));
        setIniForShare(&ini);
    }
    void TearDown() override
    {
        // Dialog answers are kept outside the fixture. One left unused would answer a dialog of
        // the next test.
        Dialogs::clearAnswers();
        // The shared pointer refers to a member of this fixture, so it is withdrawn before that
        // member is destroyed.
        setIniForShare(nullptr);
    }

    // A loaded window over the URLs (paths on the server) into a fresh folder.
    std::unique_ptr<FormDownload> window(const QStringList& paths, const QString& folder)
    {
        auto w = std::make_unique<FormDownload>();
        QStringList urls;
        for (const QString& p : paths)
            urls << server.url(p);
        // The URLs, their count and the folder are all handed over before load(), and the count
        // has to match the list. Tests pass the folder with or without a closing separator.
        w->setUrls(urls);
        w->setUrln(qint32(urls.size()));
        w->setDespath(folder);
        w->load();
        return w;
    }
    // One column's texts in row order. Column 0 holds the URL and column 3 the result, such as
    // "失败".
    static QStringList rowTexts(FormDownload& w, int column)
    {
        QStringList t;
        for (int i = 0; i < w.list()->topLevelItemCount(); ++i)
            t << w.list()->topLevelItem(i)->text(column);
        return t;
    }
    // Replaces the selection. The numbers are positions at the time of the call, so they shift
    // once a row above has been removed.
    static void select(FormDownload& w, const QList<int>& rows)
    {
        w.list()->clearSelection();
        for (int r : rows)
            w.list()->topLevelItem(r)->setSelected(true);
    }
    // Ticks until no row is marked and nothing runs.
    static bool runAll(FormDownload& w)
    {
        // Calls tick() itself, so it does not depend on the window's timer. Failed rows stay in
        // the list without their "d" mark, so a true result means that the work is over, not that
        // it succeeded; false means that the time ran out.
        return waitUntil(
            [&] {
                w.tick();
                // A running transfer keeps the wait going whatever its row's mark says, so the
                // marks are looked at only between transfers.
                if (w.downloader()->Downloading())
                    return false;
                for (int i = 0; i < w.list()->topLevelItemCount(); ++i)
                    if (w.list()->topLevelItem(i)->data(0, Qt::UserRole).toString() == QLatin1String("d"))
                        return false;
                return true;
            },
            waitMs(20000));
    }

    HttpServer server;
    cInifile ini;
};

TEST_F(DownloadWindow, RowsDownloadUnderUniqueNamesAndFailedRowsStay)
{
    const QString dir = freshDir(QStringLiteral("dest"));
    QFile f(dir + QStringLiteral("b.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    // Two of the URLs end in "b.jpg" once the query is cut, and the folder holds a "b.jpg"
    // already. The downloads therefore become "b(0001).jpg" and "b(0002).jpg".
    auto w = window({QStringLiteral("/files/a/b.jpg"), QStringLiteral("/missing"), QStringLiteral("/redirect/b.jpg?v=2")},
                    dir + QStringLiteral("/"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("下载文件"));
    EXPECT_EQ(w->list()->topLevelItemCount(), 3);
    w->runMenuKey(QStringLiteral("全部开始"));
    EXPECT_TRUE(w->timerOn());
    ASSERT_TRUE(runAll(*w));
    // Rows that succeed leave the list, so only the missing one is left of three.
    EXPECT_EQ(rowTexts(*w, 0), QStringList{server.url(QStringLiteral("/missing"))});
    EXPECT_EQ(rowTexts(*w, 3), QStringList{QStringLiteral("失败")});
    EXPECT_TRUE(w->statusText().startsWith(QLatin1String("Download complete 800C0006")));
    // The failed row and the status bar say what failed and why.
    const QString why = w->list()->topLevelItem(0)->toolTip(3);
    EXPECT_TRUE(why.startsWith(QStringLiteral("下载 ") + server.url(QStringLiteral("/missing")))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("对象没找到："))) << why.toStdString();
    EXPECT_TRUE(w->statusText().endsWith(why)) << w->statusText().toStdString();
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("b(0001).jpg"), QStringLiteral("b(0002).jpg"), QStringLiteral("b.jpg")}));
    QFile mine(dir + QStringLiteral("b.jpg"));
    mine.open(QIODevice::ReadOnly);
    // The user's own file keeps its content, which the list of names alone would not show.
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    // A failed row is marked again by "全部开始".
    w->runMenuKey(QStringLiteral("全部开始"));
    // No tick has run since the command, so the mark is still there to be seen.
    EXPECT_EQ(w->list()->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("d"));
}

TEST_F(DownloadWindow, TheWindowNeverMakesAMissingFolder)
{
    const QString dir = freshDir(QStringLiteral("dest")) + QStringLiteral("missing");
    auto w = window({QStringLiteral("/files/b.jpg")}, dir);
    w->runMenuKey(QStringLiteral("全部开始"));
    ASSERT_TRUE(runAll(*w));
    // The missing folder shows up as a failed row, and the row stays in the list.
    EXPECT_EQ(rowTexts(*w, 3), QStringList{QStringLiteral("失败")});
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(DownloadWindow, RemovingRowsDuringADownloadNeverMovesItsResult)
{
    const QString dir = freshDir(QStringLiteral("dest"));
    auto w = window({QStringLiteral("/missing"), QStringLiteral("/slow"), QStringLiteral("/files/y.jpg")}, dir);
    // Only the middle row is marked, so that there is one row above and one below the running one.
    select(*w, {1});
    w->runMenuKey(QStringLiteral("选中开始"));
    // A single tick is enough to start a marked row, so the transfer can be checked right after
    // it.
    w->tick();
    ASSERT_TRUE(w->downloader()->Downloading());
    // Kept as a pointer because the row's number is about to change from 1 to 0.
    QTreeWidgetItem* slow = w->list()->topLevelItem(1);
    EXPECT_EQ(w->currentRow(), slow);
    // The row above goes: the running row moves up, the last row takes its old place.
    select(*w, {0});
    w->runMenuKey(QStringLiteral("删除选中"));
    EXPECT_TRUE(w->downloader()->Downloading());
    // After the removal "/slow" is row 0 and "y.jpg" is row 1. A result filed under the old number
    // 1 would land on "y.jpg".
    ASSERT_TRUE(waitUntil([&] { return !w->downloader()->Downloading(); }, waitMs(20000)));
    EXPECT_EQ(rowTexts(*w, 0), QStringList{server.url(QStringLiteral("/files/y.jpg"))});
    // The row that was never started has no text in columns 1 and 3, so nothing of the other
    // transfer reached it.
    EXPECT_EQ(rowTexts(*w, 1), QStringList{QString()});
    EXPECT_EQ(rowTexts(*w, 3), QStringList{QString()});
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("slow")));
}

TEST_F(DownloadWindow, RemovingTheRunningRowAbortsItsTransfer)
{
    const QString dir = freshDir(QStringLiteral("dest"));
    auto w = window({QStringLiteral("/slow"), QStringLiteral("/files/y.jpg")}, dir);
    w->runMenuKey(QStringLiteral("全部开始"));
    w->tick();
    ASSERT_TRUE(w->downloader()->Downloading());
    select(*w, {0});
    w->runMenuKey(QStringLiteral("删除选中"));
    // Checked without waiting in between: the removal itself has to let go of the row, or the
    // window would keep a pointer to a deleted item.
    EXPECT_EQ(w->currentRow(), nullptr);
    EXPECT_FALSE(w->downloader()->Downloading());  // ended there and then
    EXPECT_TRUE(w->statusText().endsWith(QStringLiteral("下载已取消：正在下载的行被删除了"))) << w->statusText().toStdString();
    // The next tick takes the other row, which ends as its own transfer says.
    ASSERT_TRUE(runAll(*w));
    EXPECT_EQ(w->list()->topLevelItemCount(), 0);
    // Hidden files are listed too, so a partial file of the aborted transfer would show here.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("y.jpg")});
}

TEST_F(DownloadWindow, PauseLetsTheRunningRowFinishAndStartsNoOther)
{
    const QString dir = freshDir(QStringLiteral("dest"));
    auto w = window({QStringLiteral("/slow"), QStringLiteral("/files/y.jpg")}, dir);
    w->runMenuKey(QStringLiteral("全部开始"));
    // Unlike the tests that call tick(), this one leaves the start to the window's own timer,
    // which is what the pause has to stop.
    ASSERT_TRUE(waitUntil([&] { return w->downloader()->Downloading(); }, waitMs(5000)));
    w->runMenuKey(QStringLiteral("下载暂停"));
    EXPECT_FALSE(w->timerOn());
    // The pause stops the timer but not the transfer, so "/slow" still runs to its end and its row
    // goes. Nothing here ticks, so "y.jpg" could start only from a timer that had kept running.
    ASSERT_TRUE(waitUntil([&] { return !w->downloader()->Downloading(); }, waitMs(20000)));
    EXPECT_EQ(rowTexts(*w, 0), QStringList{server.url(QStringLiteral("/files/y.jpg"))});
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("y.jpg")));
    w->runMenuKey(QStringLiteral("下载继续"));
    // Again no tick is called: the row can finish only if "下载继续" has set the timer going.
    ASSERT_TRUE(waitUntil([&] { return w->list()->topLevelItemCount() == 0; }, waitMs(20000)));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("y.jpg")));
}

TEST_F(DownloadWindow, SelectedStartWithNothingSelectedUnmarksEveryRow)
{
    auto w = window({QStringLiteral("/files/a.jpg"), QStringLiteral("/files/b.jpg")}, freshDir(QStringLiteral("d")));
    w->runMenuKey(QStringLiteral("全部开始"));
    w->list()->clearSelection();
    // The command makes the marks match the selection, so an empty selection clears the marks that
    // "全部开始" set. The tick then finds nothing to start, and both rows stay.
    w->runMenuKey(QStringLiteral("选中开始"));
    w->tick();
    EXPECT_FALSE(w->downloader()->Downloading());
    EXPECT_EQ(w->list()->topLevelItemCount(), 2);
    auto empty = window({}, freshDir(QStringLiteral("e")));
    empty->runMenuKey(QStringLiteral("全部开始"));
    empty->tick();
    // With no rows the timer stays on, and the tick must cope with an empty list.
    EXPECT_TRUE(empty->timerOn());
    EXPECT_FALSE(empty->downloader()->Downloading());
}

TEST_F(DownloadWindow, EmptyingTheFolderAsksAndKeepsWhatMustStay)
{
    const QString dir = freshDir(QStringLiteral("dest"));
    // The temporary QFile creates the file and closes it at the end of the statement.
    QFile(dir + QStringLiteral("old.jpg")).open(QIODevice::WriteOnly);
    auto w = window({}, dir);
    Dialogs::queueAnswer(vbCancel);
    w->runMenuKey(QStringLiteral("清空目录"));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("old.jpg")));
    // Forgets the cancelled question, so the count below covers the second run alone.
    Dialogs::clearAsked();
    Dialogs::queueAnswer(vbOK);
    w->runMenuKey(QStringLiteral("清空目录"));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    // The question is compared with the window's own despath(), the folder it is about to empty.
    EXPECT_EQ(Dialogs::asked()[0].text, QStringLiteral("确实要清空目录 ") + w->despath() + QStringLiteral(" 吗？"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // The folder itself stays and only its content goes.
    EXPECT_TRUE(QDir(dir).isEmpty());
    // The program folder is never emptied, whatever the answer.
    QFile(appFolder + QStringLiteral("kept.txt")).open(QIODevice::WriteOnly);
    auto home = window({}, appFolder);
    Dialogs::queueAnswer(vbOK);
    // A second answer is ready in case another dialog follows the first. TearDown drops whatever
    // is not used.
    Dialogs::queueAnswer(vbOK);
    home->runMenuKey(QStringLiteral("清空目录"));
    EXPECT_TRUE(QFile::exists(appFolder + QStringLiteral("kept.txt")));
}

TEST_F(DownloadWindow, TheCommandsOpenTheWindowOnTheirProject)
{
    const QString dir = freshDir(QStringLiteral("proj"));
    // "图片下载项目设置": project 2, its URLs, its folder.
    Dialogs::queueAnswer(QStringLiteral("2"));
    // The answers are taken in the order they are queued: project number, URLs, folder. The blank
    // after the line break is there to be trimmed, so the text gives two clean URLs.
    Dialogs::queueAnswer(server.url(QStringLiteral("/files/p.jpg")) + QStringLiteral("\n ") +
                         server.url(QStringLiteral("/files/q.jpg")));
    Dialogs::queueAnswer(dir);
    ASSERT_TRUE(editDownloadProject());
    EXPECT_EQ(downloadProject(2).urls.size(), 2);
    EXPECT_EQ(downloadProject(2).folder, dir);
    // Saving project 2 leaves its neighbour empty.
    EXPECT_TRUE(downloadProject(3).urls.isEmpty());
    // Number 7 is refused, and the vbOK is there for the message that follows. The command then
    // returns false.
    Dialogs::queueAnswer(QStringLiteral("7"));
    Dialogs::queueAnswer(vbOK);
    EXPECT_FALSE(editDownloadProject());
    // "下载网上图片2" opens the window on them; it downloads when started from its menu.
    QStringList seen;
    // Has to be set before the window opens: openDownloadProject() blocks in a modal loop, and the
    // timer fires inside that loop.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<FormDownload*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < w->list()->topLevelItemCount(); ++i)
            seen << w->list()->topLevelItem(i)->text(0);
        w->runMenuKey(QStringLiteral("全部开始"));
        waitUntil([&] { return w->list()->topLevelItemCount() == 0; }, waitMs(20000));
        // Closing the window ends the modal loop. Without it openDownloadProject() would not
        // return.
        w->close();
    });
    openDownloadProject(2);
    // Read only after the call returns, when the timer's function has filled the list. Whole URLs
    // in their order show that the stored project reached the window unchanged.
    EXPECT_EQ(seen, (QStringList{server.url(QStringLiteral("/files/p.jpg")), server.url(QStringLiteral("/files/q.jpg"))}));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/p.jpg")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/q.jpg")));
}

}  // namespace
