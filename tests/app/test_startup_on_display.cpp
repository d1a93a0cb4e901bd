// The program started on an X display as a person's desktop starts it (an X server of the test's own): its main
// window shows without the OpenGL driver loaded, which only the viewers that draw with OpenGL load, the first
// time one is shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "TestSupport.h"
#include "XServer.h"

namespace {

// The OpenGL driver's files in a process's memory map (Mesa's DRI drivers and its GLX and EGL vendors).
QStringList openGLDriverFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no memory map)")};
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/dri/") || line.contains("libGLX_mesa") || line.contains("libEGL_mesa") ||
            line.contains("libgallium"))
            found.append(QString::fromUtf8(line.mid(line.indexOf('/'))));
    found.removeDuplicates();
    return found;
}

}  // namespace

TEST(StartUpOnADisplay, TheMainWindowShowsWithoutTheOpenGLDriver)
{
    coffrel::test::XServer x;
    if (!x.start())
        GTEST_SKIP() << "no Xvfb";
    const QString base = coffrel::test::freshDir(QStringLiteral("display-start"));
    const QString home = base + QStringLiteral("home/"), tmp = base + QStringLiteral("tmp/"),
                  data = base + QStringLiteral("data/"), config = base + QStringLiteral("config/");
    for (const QString& d : {home, tmp, data, config})
        QDir().mkpath(d);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COFFREL_HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(COFFREL_EXE), {});
    ASSERT_TRUE(p.waitForStarted(coffrel::test::waitMs(10000)));
    // The first run registers the program with the desktop once its main window has been painted.
    const QString entry = data + QStringLiteral("applications/coffrel.desktop");
    // waitUntil grows its limit with the sanitized build's slowdown itself.
    coffrel::test::waitUntil([&] { return QFile::exists(entry) || p.state() != QProcess::Running; }, 30000);
    ASSERT_TRUE(QFile::exists(entry)) << p.readAllStandardError().toStdString();
    QThread::msleep(coffrel::test::waitMs(300));
    EXPECT_EQ(openGLDriverFiles(p.processId()).join(QLatin1Char('\n')).toStdString(), "");
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(coffrel::test::waitMs(20000)));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}
