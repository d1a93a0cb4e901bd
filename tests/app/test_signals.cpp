// The program ended from outside: a termination signal goes through the normal close and shut-down, and a
// program killed outright leaves the settings file whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "common/cInifile.h"

namespace {

const QString kSys = QStringLiteral("系统设置");

// The condition is tested before the clock, so it gets at least one try even with a limit of 0,
// and a late success still counts. The 20 ms pause and the condition's own running time can carry
// the wait a little past the limit.
bool waitFor(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QStringList runFolders(const QString& tmp)
{
    return QDir(tmp).entryList({QStringLiteral("vorn_tmp-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(QuitSignals, TerminationClosesThroughTheUnloadAndTheShutDown)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Each signal gets its own folder, so the checks can't be met by what the run for another
        // signal left behind. The subfolder names are appended directly, so the returned path has
        // to end in a slash.
        const QString base = coffrel::test::freshDir(QStringLiteral("signal%1").arg(sig));
        const QString home = base + QStringLiteral("home/"), tmp = base + QStringLiteral("tmp/");
        QDir().mkpath(home);
        QDir().mkpath(tmp);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("COFFREL_HOME"), home);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(COFFREL_EXE), {});
        ASSERT_TRUE(p.waitForStarted(coffrel::test::waitMs(10000)));
        // The run's temporary folder exists from the start-up on; the signal may come at any moment after.
        ASSERT_TRUE(waitFor([&] { return !runFolders(tmp).isEmpty(); }, coffrel::test::waitMs(20000)));
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(coffrel::test::waitMs(20000)));
        // A process that dies of an uncaught signal is reported as CrashExit, so NormalExit shows
        // that the program handled the signal and returned by itself.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        cInifile ini(home + QStringLiteral("Coffrel.ini"));
        EXPECT_EQ(ini.read(kSys, QStringLiteral("工具条显示")), QStringLiteral("1"));
        EXPECT_FALSE(ini.read(kSys, QStringLiteral("Width")).isEmpty());
        EXPECT_TRUE(runFolders(tmp).isEmpty());
    }
}

// Run as a child of the test below: saves the settings over and over, each save in one batch, until killed.
TEST(SettingsWriter, SavesUntilKilled)
{
    // The variable is both the file to write and the switch: without it an ordinary run of the
    // suite would enter the endless loop below.
    const QString path = qEnvironmentVariable("COFFREL_SETTINGS_WRITER");
    if (path.isEmpty())
        GTEST_SKIP() << "started by SettingsFileSurvivesAKill only";
    cInifile ini(path);
    SystemSettings& s = systemSettings();
    for (int g = 1;; ++g) {
        s.pictureDownloadFolders.clear();
        // Sixty entries with the same number make a mix of two saves visible, since some entries
        // would then carry another generation.
        for (int i = 0; i < 60; ++i)
            s.pictureDownloadFolders << QString::number(g);
        // Stays within 10 to 199: generation 189 gives 199, and 190 starts again at 10.
        s.thumbnailWidth = 10 + g % 190;
        // Lives until the end of the loop body, so all three writes below fall within this one
        // batch and each pass starts a new one.
        coffrel::IniBatch batch(&ini);
        Modtree3::saveSystemSettings(ini);
        Modini::saveAllSettings(ini);
        ini.write(kSys, QStringLiteral("generation"), QString::number(g));
    }
}

TEST(SettingsWriter, SettingsFileSurvivesAKill)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("killed"));
    const QString path = dir + QStringLiteral("Coffrel.ini");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COFFREL_SETTINGS_WRITER"), path);
    p.setProcessEnvironment(env);
    // The test program starts itself again, filtered down to the writer.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SettingsWriter.SavesUntilKilled")});
    ASSERT_TRUE(p.waitForStarted(coffrel::test::waitMs(10000)));
    // Opens the file anew on each poll to see the latest save; a missing or non-numeric value
    // becomes 0 and counts as not ready.
    auto generation = [&] {
        cInifile ini(path);
        return ini.read(kSys, QStringLiteral("generation")).toInt();
    };
    ASSERT_TRUE(waitFor([&] { return generation() >= 5; }, coffrel::test::waitMs(30000)));
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(coffrel::test::waitMs(10000)));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // Whatever moment the kill came, the file is one whole save: every value of the same generation.
    cInifile ini(path);
    // The writer may have gone well past 5 by the kill, so the file's own number is what the other
    // values are compared with.
    const QString g = ini.read(kSys, QStringLiteral("generation"));
    ASSERT_FALSE(g.isEmpty());
    const QString sec = QStringLiteral("图片下载目录");
    EXPECT_EQ(ini.read(sec, QStringLiteral("计数")), QStringLiteral("60"));
    for (int i = 1; i <= 60; ++i)
        ASSERT_EQ(ini.read(sec, QStringLiteral("下载项目") + QString::number(i)), g) << i;
    // Generation 200 gives 20, for example, but so does 10, so the folder entries above are the
    // stricter check.
    EXPECT_EQ(ini.read(kSys, QStringLiteral("缩略图宽度")).toInt(), 10 + g.toInt() % 190);
    EXPECT_FALSE(ini.read(QStringLiteral("信息条字体"), QStringLiteral("大小")).isEmpty());
}

}  // namespace
