// The picture browsers as the program opens them: the main window's "全屏浏览" on the selected entry (the entry
// shown last is selected in the tree afterwards), and the folder window's picture double click (the file shown
// last is selected there). With COFFREL_SHOT set, the open library browser (with its thumbnail pane) and the
// folder browser are photographed with `import` (the second shot's name ends in "-folder").
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "TestSupport.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/Install.h"
#include "library/TreeControls.h"
#include "library/widgets/QtTreeControls.h"
#include "pictures/ThumbnailGrid.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "pictures/widgets/Install.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/Install.h"
#include "workspace/widgets/LibraryWorkspace.h"

namespace {

QByteArray png(QColor c)
{
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(c);
    for (int y = 40; y < 200; ++y)
        for (int x = 60; x < 260; ++x)
            img.setPixel(x, y, QColor::fromHsv((x + y) % 360, 180, 230).rgb());
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

class PictureBrowsers : public coffrel::test::ShellTest {};

// Runs `step` on the modal browser once it is up, then closes it.
void whenBrowserOpens(const std::function<void(coffrel::pictures::PictureBrowserWindow*)>& step)
{
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        auto* w = qobject_cast<coffrel::pictures::PictureBrowserWindow*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        step(w);
        w->close();
    });
    poll->start();
}

TEST_F(PictureBrowsers, TheMainWindowOpensTheLibraryBrowserOnTheSelectedEntry)
{
    coffrel::test::TestLibrary lib(QStringLiteral("pictures-lib"));
    lib.add(2, 1, QStringLiteral("相册"), true);
    lib.add(11, 2, QStringLiteral("一"), false, png(Qt::darkBlue), QStringLiteral("png"));
    lib.add(12, 2, QStringLiteral("二"), false, png(Qt::darkGreen), QStringLiteral("png"));
    lib.add(13, 2, QStringLiteral("三"), false, png(Qt::darkRed), QStringLiteral("png"));
    const QString path = lib.path;
    lib.book.closeDB();
    ASSERT_TRUE(start({path}));
    coffrel::workspace::install();
    coffrel::pictures::install();
    FormTamsel私密保险库* main = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(main->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->pane().gotoBookID(12, false, true));

    QString caption;
    whenBrowserOpens([&](coffrel::pictures::PictureBrowserWindow* w) {
        w->resize(960, 640);
        QApplication::processEvents();
        caption = w->windowTitle();
        w->handleBrowserKey(39, 0);  // on to the third picture
        w->handleBrowserKey(80, 0);  // P: the thumbnail pane beside it
        EXPECT_EQ(w->thumbGrid().itemCount(), 3);
        QApplication::processEvents();
        const QByteArray shot = qgetenv("COFFREL_SHOT");
        if (!shot.isEmpty())
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                          QString::fromLocal8Bit(shot)});
    });
    ASSERT_TRUE(ws->menus().commands().run(QStringLiteral("全屏浏览")));
    EXPECT_EQ(caption, QStringLiteral("图库浏览    2/3"));
    // The entry shown last is the tree's selection now.
    EXPECT_EQ(ws->pane().tree().selectedKey(), QStringLiteral("13id"));
}

TEST_F(PictureBrowsers, TheFolderWindowOpensTheFolderBrowserOnTheSelectedFile)
{
    ASSERT_TRUE(start());
    coffrel::pictures::install();
    const QString root = coffrel::test::freshDir(QStringLiteral("browse-root")) + QStringLiteral("photos");
    QDir().mkpath(root + QStringLiteral("/trip"));
    for (const char* n : {"trip/2.png", "trip/10.png", "trip/1.png"}) {
        QFile f(root + QLatin1Char('/') + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png(Qt::darkCyan));
    }
    coffrel::archives::FormTreePath w;
    w.setCurrWorkDir(root);
    w.load();
    w.show();
    const QString file = root + QStringLiteral("/trip/2.png");
    ASSERT_TRUE(w.gotoPath(file, false));
    ASSERT_EQ(w.treeView().selectedKey(), w.ctp().path2Key(file));

    QStringList folders;
    qint32 at = 0;
    whenBrowserOpens([&](coffrel::pictures::PictureBrowserWindow* b) {
        folders = b->typeTexts();
        at = b->currIndex();
        b->handleBrowserKey(35, 0);  // End: 10.png
        b->resize(960, 640);
        QApplication::processEvents();
        const QByteArray shot = qgetenv("COFFREL_SHOT");
        if (!shot.isEmpty())
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                          QString::fromLocal8Bit(shot).replace(
                                                              QStringLiteral(".png"), QStringLiteral("-folder.png"))});
    });
    ASSERT_TRUE(w.browsePictureFolder());
    EXPECT_EQ(folders, (QStringList{root, root + QStringLiteral("/trip")}));
    EXPECT_EQ(at, 2);  // 1.png, 2.png, 10.png
    EXPECT_EQ(w.treeView().selectedKey(), w.ctp().path2Key(root + QStringLiteral("/trip/10.png")));
    w.close();
}

}  // namespace
