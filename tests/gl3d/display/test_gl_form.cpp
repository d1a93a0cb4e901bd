// The 3D window "图片立体浏览" as it opens on the screen: its first size fits the screen's available area, its
// picture lies whole in the middle of its canvas, a place kept on a screen of another size is not taken back,
// and W held grows the window no larger than the screen. The cases run on the display they are given and once
// more on a small screen of their own (1024 x 768) under a window manager (openbox), whose frame the window
// must make room for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <functional>

#include "SurfaceExtent.h"
#include "TestSupport.h"
#include "XServer.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/cInifile.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/widgets/FormOpenGL.h"
#include "ui/ModPubShare2.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/ModPubShareQt.h"

using coffrel::gl3d::FormOpenGL;
using coffrel::test::Extent;
using coffrel::test::opaqueExtent;

namespace {

const QString kSection = QStringLiteral("立体图片方式窗口定位");

using coffrel::test::residentBytes;

void waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The manager has put its frame around the window.
bool framed(const QWidget* w)
{
    return w->windowHandle() && w->windowHandle()->isExposed() && !w->windowHandle()->frameMargins().isNull();
}

// The settings file of the test, a folder with one picture, no layout remembered; with COFFREL_TEST_WM set (the
// small screen's run) that window manager on the display.
class GlForm : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QString wm = qEnvironmentVariable("COFFREL_TEST_WM"); !wm.isEmpty()) {
            m_manager.start(wm, {QStringLiteral("--sm-disable")});
            ASSERT_TRUE(m_manager.waitForStarted(5000));
            QWidget probe;
            probe.resize(200, 100);
            probe.show();
            waitUntil([&] { return framed(&probe); }, coffrel::test::waitMs(10000));
            ASSERT_TRUE(framed(&probe)) << "no window manager came up";
        }
        dir = coffrel::test::freshDir(QStringLiteral("glform"));
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(QColor(200, 40, 40));
        ASSERT_TRUE(img.save(dir + QStringLiteral("p1.png")));
        ini = std::make_unique<cInifile>(dir + QStringLiteral("Coffrel.ini"));
        coffrel::setIniForShare(ini.get());
        clearWindowMemory();
        coffrel::setGsType(&kinds);
        forget();
    }
    void TearDown() override
    {
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(5000))
                m_manager.kill();
        }
        forget();
        coffrel::setGsType(nullptr);
        coffrel::setIniForShare(nullptr);
    }
    void forget()
    {
        systemSettings().layoutFile(LayoutFile::openGL).clear();
        QFile::remove(appFolder + QStringLiteral("布局配置目录/Vesk立体模式1.cfg"));
    }
    // The window opened and shown, its first picture painted, its frame on (under a window manager).
    void open(FormOpenGL& f)
    {
        f.window().setSrcPicPath(dir);
        ASSERT_TRUE(f.load()) << f.window().lastError().toStdString();
        f.show();
        waitUntil([&] { return !f.opening(); }, coffrel::test::waitMs(10000));
        ASSERT_FALSE(f.opening()) << "the first picture was painted";
        if (m_manager.state() == QProcess::Running) {
            waitUntil([&] { return framed(&f); }, coffrel::test::waitMs(10000));
            ASSERT_TRUE(framed(&f));
        }
        // What the window does once its frame is known (a second fit) is done.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The window on the screen, its canvas the client area, its picture whole and in the middle.
    static void expectFittedAndCentred(FormOpenGL& f)
    {
        const QRect area = f.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(f.frameGeometry())) << "frame " << f.frameGeometry().x() << ","
                                                      << f.frameGeometry().y() << " " << f.frameGeometry().width()
                                                      << "x" << f.frameGeometry().height();
        const ucCanvasModel& c = f.window().canvas();
        const int W = c.canvasWidth(), H = c.canvasHeight();
        EXPECT_EQ(QSize(W, H), f.size()) << "the canvas is the client area";
        const Extent e = opaqueExtent(c.baseSurface());
        ASSERT_GT(e.width(), W / 4) << "the picture is drawn";
        EXPECT_GT(e.left, 0);
        EXPECT_GT(e.top, 0);
        EXPECT_LT(e.right, W - 1);
        EXPECT_LT(e.bottom, H - 1);
        // The picture is tilted a little (its spins), so its drawn middle lies a few pixels off the point.
        EXPECT_NEAR((e.left + e.right) / 2.0, W / 2.0, W / 30.0);
        EXPECT_NEAR((e.top + e.bottom) / 2.0, H / 2.0, H / 30.0);
        ASSERT_TRUE(f.window().picture());
        EXPECT_NEAR(f.window().picture()->centerPointX(), W / 2.0, 1);
        EXPECT_NEAR(f.window().picture()->centerPointY(), H / 2.0, 1);
    }
    // A place kept in the settings: the client area at `place`, on a screen area of `screen` ("WxH", or none).
    static void keep(const QRect& place, const QString& screen)
    {
        QWidget w;
        w.setObjectName(QStringLiteral("FormOpenGL"));
        w.setGeometry(place);
        formSettings(kSection, &w, true);
        if (!screen.isEmpty())
            putIniSectionValue(kSection, QStringLiteral("ScreenSize"), screen);
    }

    QString dir;
    std::unique_ptr<cInifile> ini;
    ClsGSType kinds;
    QProcess m_manager;
};

QString sizeText(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

}  // namespace

// Opened with no place kept, with one kept on a larger screen (the design's 1,592 x 960 at its corner), and with
// one from an older settings file that names no screen: the window fits the screen, the picture in its middle.
// Closed, it keeps the screen's size beside its place.
TEST_F(GlForm, OpensFittingTheScreenWithThePictureInItsMiddle)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect place;
        QString screen;
    } cases[] = {
        {"none kept", {}, {}},
        {"kept on a larger screen", {0, 0, 1592, 960}, sizeText(area.size() + QSize(400, 300))},
        {"kept naming no screen", {0, 0, area.width() + 300, area.height() + 200}, {}},
    };
    QRect first;  // where the window opens with no place kept
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ini->setSection(kSection);
        ini->DeleteSection();
        clearWindowMemory();
        if (c.place.isValid())
            keep(c.place, c.screen);
        {
            FormOpenGL f;
            open(f);
            expectFittedAndCentred(f);
            if (!c.place.isValid())
                first = f.geometry();
            else if (!c.screen.isEmpty())
                EXPECT_EQ(f.geometry(), first) << "a place kept on another screen is not taken";
            f.close();
        }
        QString kept;
        getIniSectionVar(kSection, QStringLiteral("ScreenSize"), kept);
        EXPECT_EQ(kept, sizeText(area.size()));
        forget();
    }
}

// A place kept on a screen of this size comes back as it was, and the picture is in the middle of it; resized by
// hand afterwards, the picture stays whole.
TEST_F(GlForm, APlaceKeptOnThisScreenComesBack)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const QRect place(area.x() + 60, area.y() + 80, 640, 480);
    keep(place, sizeText(area.size()));
    FormOpenGL f;
    open(f);
    EXPECT_EQ(f.size(), place.size());
    expectFittedAndCentred(f);
    f.resize(720, 540);
    QCoreApplication::processEvents();
    const ucCanvasModel& c = f.window().canvas();
    EXPECT_EQ(QSize(c.canvasWidth(), c.canvasHeight()), QSize(720, 540));
    const Extent e = opaqueExtent(c.baseSurface());
    EXPECT_GT(e.left, 0);
    EXPECT_GT(e.top, 0);
    EXPECT_LT(e.right, c.canvasWidth() - 1);
    EXPECT_LT(e.bottom, c.canvasHeight() - 1);
    f.close();
}

// W held down: the window grows no larger than the screen, its memory stays flat, the tip says why, and E
// shrinks it at the first press.
TEST_F(GlForm, WHeldStopsAtTheScreen)
{
    FormOpenGL f;
    open(f);
    const QRect area = f.screen()->availableGeometry();
    qint64 settled = 0;
    for (int i = 1; i <= 40; ++i) {
        f.window().keyCommand(87, 0);
        QCoreApplication::processEvents();
        ASSERT_TRUE(area.contains(f.frameGeometry())) << "press " << i << ": " << f.width() << "x" << f.height();
        if (i == 5)
            settled = residentBytes();
    }
    EXPECT_LT(residentBytes() - settled, qint64(32) << 20) << "memory grew while the window could not";
    EXPECT_EQ(f.tips().lastTip(), coffrel::windowAtScreenSizeText());
    const QSize most = f.size();
    f.window().keyCommand(69, 0);
    QCoreApplication::processEvents();
    EXPECT_LT(f.width(), most.width()) << "E shrinks at once";
    EXPECT_LT(f.height(), most.height());
    f.close();
}

// The cases again on a 1024 x 768 screen of their own under openbox.
TEST(GlFormOnASmallScreen, TheWindowFitsItsFrameAndItsPictureIntoTheScreen)
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        GTEST_SKIP() << "no openbox";
    coffrel::test::XServer x;
    if (!x.start(QStringLiteral("1024x768")))
        GTEST_SKIP() << "no Xvfb";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("COFFREL_TEST_WM"), openbox);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=GlForm.*")});
    ASSERT_TRUE(p.waitForStarted(coffrel::test::waitMs(10000)));
    ASSERT_TRUE(p.waitForFinished(coffrel::test::waitMs(120000)));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << out.toStdString();
}
