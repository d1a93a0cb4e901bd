// Every window a user opens from the main window, under a real window manager (openbox on the test's display):
// once the manager has framed it, the frame, title bar and close box included, lies inside the screen's
// available area. The journey runs on the display it is given and once more on a small screen of its own
// (1024 x 768), where the larger designs must shrink to fit.
#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "../archives/ArchiveFixture.h"
#include "Journey.h"
#include "LibraryFixture.h"
#include "TestSupport.h"
#include "WorkspaceFixture.h"
#include "XServer.h"
#include "app/widgets/MainWindow.h"
#include "common/TextCodec.h"
#include "workspace/MainMenus.h"
#include "workspace/PicturePane.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

// A window of the kinds a window manager frames (not a menu, a tip or a splash).
bool framedKind(const QWidget* w)
{
    const Qt::WindowType t = w->windowType();
    return t == Qt::Window || t == Qt::Dialog || t == Qt::Tool;
}

// The manager has put its frame around the window (a frameless window needs none).
bool framed(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return w->windowHandle() && w->windowHandle()->isExposed();
    return w->windowHandle() && w->windowHandle()->isExposed() && !w->windowHandle()->frameMargins().isNull();
}

QString describe(const QWidget* w)
{
    const QRect f = w->frameGeometry();
    return QStringLiteral("%1 \"%2\" frame %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle())
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height());
}

class WindowFrames : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no openbox, or no X display";
        // A manager already running on the display (the small screen's) keeps it; this one then ends at once.
        m_manager.start(openbox, {QStringLiteral("--sm-disable")});
        m_manager.waitForStarted(5000);
        // The manager is up once it frames a window.
        QWidget probe;
        probe.resize(200, 100);
        probe.show();
        if (!waitFor([&] { return framed(&probe); }, waitMs(10000)))
            GTEST_SKIP() << "no window manager came up";
    }
    void TearDown() override
    {
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(5000))
                m_manager.kill();
        }
        Journey::TearDown();
    }

    // Runs `open`; every new window that shows meanwhile (and within the wait after it) is checked once framed
    // and closed. The descriptions of the windows seen; those off the screen's area go to m_off.
    QStringList openAndCheck(const QString& what, const std::function<void()>& open, int atLeast = 1)
    {
        QStringList seen;
        QHash<QWidget*, qint64> framedSince;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || !framedKind(w) || m_known.contains(w) || !framed(w))
                    continue;
                // A moment for the program's own second look once the frame is known.
                const qint64 since = framedSince.value(w, -1);
                if (since < 0) {
                    framedSince.insert(w, clock.elapsed());
                    continue;
                }
                if (clock.elapsed() - since < 400)
                    continue;
                m_known.append(w);
                const QRect area = w->screen()->availableGeometry();
                seen << describe(w);
                if (!area.contains(w->frameGeometry()))
                    m_off << what + QStringLiteral(": ") + describe(w);
                shootNow(what + QStringLiteral("-open"));
                w->close();
            }
        });
        poll.start(50);
        open();
        waitFor([&] { return seen.size() >= atLeast; }, waitMs(20000));
        poll.stop();
        // A window that never closed is not looked at again.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && framedKind(w) && !m_known.contains(w))
                m_known.append(w);
        EXPECT_GE(seen.size(), atLeast) << what.toStdString() << ": no window showed";
        return seen;
    }

    QProcess m_manager;
    QList<QPointer<QWidget>> m_known;
    QStringList m_off;
};

TEST_F(WindowFrames, EveryWindowOpenedFromTheMainWindowLiesOnTheScreen)
{
    TestLibrary lib(QStringLiteral("frames"));
    lib.add(2, 1, QStringLiteral("相册"), true);
    lib.add(3, 2, QStringLiteral("红"), false, pngBytes(QColor(200, 40, 40), 400, 300), QStringLiteral("png"));
    lib.add(4, 2, QStringLiteral("蓝"), false, pngBytes(QColor(40, 60, 200), 300, 400), QStringLiteral("png"));
    QString poem;
    for (int i = 0; i < 20; ++i)
        poem += QStringLiteral("春眠不觉晓，处处闻啼鸟。\n");
    lib.add(5, 2, QStringLiteral("春晓"), false, toGB(poem), QStringLiteral("txt"));
    QByteArray zip;
    {
        QBuffer b(&zip);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(writeZip(b, {{QByteArray("note.txt"), QByteArray("a note"), false, false}}));
    }
    lib.add(6, 2, QStringLiteral("归档"), false, zip, QStringLiteral("zip"));
    lib.book.closeDB();

    run(
        [&](FormTamsel私密保险库& w) {
            workspace::LibraryWorkspace& ws = workspaceOf(w);
            const auto command = [&ws](const QString& name) {
                return [&ws, name] { EXPECT_TRUE(ws.menus().commands().run(name)) << name.toStdString(); };
            };
            const auto select = [&w](const QString& title) {
                QTreeWidgetItem* album = treeItemTitled(w.tvw1, QStringLiteral("相册"));
                if (album)
                    w.tvw1->expandItem(album);
                waitFor([&] { return treeItemTitled(w.tvw1, title) != nullptr; });
                clickItem(w.tvw1, treeItemTitled(w.tvw1, title));
                waitFor([] { return false; }, 300);
            };
            step(QStringLiteral("main-window"), [&] {
                ASSERT_TRUE(waitFor([&] { return framed(&w); }));
                waitFor([] { return false; }, 400);
                m_known.append(&w);
                if (!w.screen()->availableGeometry().contains(w.frameGeometry()))
                    m_off << QStringLiteral("main window: ") + describe(&w);
            });
            const struct {
                QString what;
                QString picked;  // the tree's entry selected first (none: as it is)
                std::function<void()> open;
            } openers[] = {
                {QStringLiteral("folder-window"), {}, command(workspace::command::showFolderWindow)},
                {QStringLiteral("settings"), {}, command(workspace::command::showSettingsDialog)},
                {QStringLiteral("about"), {}, command(workspace::command::showAbout)},
                {QStringLiteral("duplicates"), {}, command(QStringLiteral("处理重复内容"))},
                {QStringLiteral("batch-files"), {}, command(QStringLiteral("openBatchFilesWindow"))},
                {QStringLiteral("batch-library"), {}, command(QStringLiteral("批量修改书库内容"))},
                {QStringLiteral("replace-lists"), {}, command(QStringLiteral("编辑替换串组"))},
                {QStringLiteral("library-list"), QStringLiteral("红"), command(QStringLiteral("书库列表与选择"))},
                {QStringLiteral("two-libraries"), QStringLiteral("红"), command(QStringLiteral("书库对拷"))},
                {QStringLiteral("note"), QStringLiteral("红"), command(QStringLiteral("注解浏览与编辑"))},
                {QStringLiteral("thumbnails"), QStringLiteral("红"), command(QStringLiteral("浏览缩略图"))},
                {QStringLiteral("picture-browser"), QStringLiteral("红"), command(QStringLiteral("全屏浏览"))},
                {QStringLiteral("multi-picture"), QStringLiteral("红"), command(QStringLiteral("多图组合模式"))},
                {QStringLiteral("3d-window"), QStringLiteral("红"), command(QStringLiteral("立方体显示"))},
                {QStringLiteral("image-mode"), QStringLiteral("春晓"),
                 [&ws] {
                     ws.menus().dispatchMenuCommand(workspace::menuset::text, QStringLiteral("textread图像模式"), 0);
                 }},
                {QStringLiteral("archive-window"), {}, [&] { select(QStringLiteral("归档")); }},
            };
            for (const auto& o : openers)
                step(o.what, [&] {
                    if (!o.picked.isEmpty())
                        select(o.picked);
                    openAndCheck(o.what, o.open);
                });
        },
        {lib.path});
    EXPECT_TRUE(m_off.isEmpty()) << "off the screen's area " << QGuiApplication::primaryScreen()->availableGeometry().width()
                                 << "x" << QGuiApplication::primaryScreen()->availableGeometry().height() << ":\n"
                                 << m_off.join(QLatin1Char('\n')).toStdString();
}

// The same journey on a small screen: the program started again on an X server of the test's own at 1024 x 768.
TEST(WindowFramesOnASmallScreen, EveryWindowOpenedFromTheMainWindowLiesOnTheScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "no openbox";
    XServer x;
    if (!x.start(QStringLiteral("1024x768")))
        GTEST_SKIP() << "no Xvfb";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=WindowFrames.EveryWindowOpenedFromTheMainWindowLiesOnTheScreen")});
    ASSERT_TRUE(p.waitForStarted(waitMs(10000)));
    ASSERT_TRUE(p.waitForFinished(waitMs(240000)));
    const QString out = QString::fromUtf8(p.readAll());
    if (out.contains(QStringLiteral("[  SKIPPED ]")) && p.exitCode() == 0)
        GTEST_SKIP() << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
}

}  // namespace
