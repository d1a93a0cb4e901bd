#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Random.h"

namespace {
QTemporaryDir* g_home = nullptr;

// Each test starts with no queued answers, no recorded requests, the system clock and the default random
// source.
class TestReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        coffrel::Dialogs::clearAnswers();
        coffrel::Dialogs::clearAsked();
        coffrel::setAppClock(nullptr);
        coffrel::setAppRandom(nullptr);
    }
};
}  // namespace

namespace coffrel::test {
QString home() { return appFolder; }

QString freshDir(const QString& name)
{
    QString p = home() + name + QLatin1Char('/');
    QDir(p).removeRecursively();
    QDir().mkpath(p);
    return p;
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > waitMs(ms))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
}  // namespace coffrel::test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/coffrel-test-XXXXXX"));
    g_home = &home;
    qputenv("COFFREL_HOME", home.path().toLocal8Bit());
    // The user's desktop is never touched: registrations (of this process and the programs it starts) go to
    // folders of this run.
    QTemporaryDir desktop(QDir::tempPath() + QStringLiteral("/coffrel-desktop-XXXXXX"));
    // The data folder exists, as on a desktop: the trash is made in it.
    QDir().mkpath(desktop.path() + QStringLiteral("/data"));
    qputenv("XDG_DATA_HOME", (desktop.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (desktop.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    coffrel::initAppFolder();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestReset);
    return RUN_ALL_TESTS();
}
