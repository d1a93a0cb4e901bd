#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Random.h"

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own (GCC ships no header of its allocator calls): frees what its quarantine holds and
// gives the freed pages back to the system.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {
QTemporaryDir* g_home = nullptr;

#if defined(__SANITIZE_ADDRESS__)
// On a display the GL tests draw with Mesa's software driver. Its usual one (llvmpipe) compiles code and registers
// that code's unwind tables; the unwinder sorts newly registered tables under its lock and allocates while it does,
// and a whole allocation stack taken there (fast_unwind_on_malloc=0, see make asan-test) waits on that same lock
// for ever. The sanitized tests draw with the one that compiles nothing (softpipe, its geometry without LLVM too),
// so their leaks have whole stacks, which the leak rules (cmake/lsan-suppressions.txt) need.
void drawWithoutCompiledCode()
{
    if (qEnvironmentVariableIsEmpty("GALLIUM_DRIVER"))
        qputenv("GALLIUM_DRIVER", "softpipe");
    if (qEnvironmentVariableIsEmpty("DRAW_USE_LLVM"))
        qputenv("DRAW_USE_LLVM", "0");
}

// On a display the GL tests draw with Mesa, whose GLX library unloads its driver when the display closes: what the
// driver still held is then reported as leaked from "<unknown module>", which no suppression can name. Loaded here
// first and never unloaded, the driver keeps its memory reachable to the end, as on a desktop.
void keepTheGLDriverLoaded()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    void* glx = ::dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    ::dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    link_map* map = nullptr;
    if (!glx || ::dlinfo(glx, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return;
    // The driver lies in the "dri" folder beside the GLX library (the software one under Xvfb).
    const QString dri = QFileInfo(QString::fromLocal8Bit(map->l_name)).path() + QStringLiteral("/dri/swrast_dri.so");
    if (QFileInfo::exists(dri))
        ::dlopen(QFile::encodeName(dri).constData(), RTLD_LAZY | RTLD_NODELETE);
}
#endif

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

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray pngBytes(const QColor& colour, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

void withFileSizeLimit(qint64 bytes, const std::function<void()>& body)
{
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit low = old;
    low.rlim_cur = rlim_t(bytes);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    body();
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &before, nullptr);
}

qint64 residentBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#endif
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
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
#if defined(__SANITIZE_ADDRESS__)
    drawWithoutCompiledCode();
    keepTheGLDriverLoaded();
#endif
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
    // Without a session bus, D-Bus starts one for the first process that asks (Qt's accessibility bridge on a
    // display) by forking it, and a forked sanitized process can wait for good on its allocator's lock: where no bus
    // is, this process and the programs it starts are given an address where none listens, which fails at once.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QFile::encodeName(QStringLiteral("unix:path=") + desktop.path() + QStringLiteral("/no-session-bus")));
    QApplication app(argc, argv);
    coffrel::initAppFolder();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestReset);
    return RUN_ALL_TESTS();
}
