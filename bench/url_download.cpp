// The downloader's file way fetching 1 GB (COFFREL_BENCH_DOWNLOAD_MB, default 1024) from a local HTTP server
// (Python's http.server on 127.0.0.1) turn about with `curl -o` of the same URL followed by an fsync of the file
// curl wrote (the durability the program's save gives its file: the save syncs before it renames), baseline
// first, at least five turns (COFFREL_BENCH_TURNS): the same bytes on disk; the median and the worst turn of
// both printed with the machine's load; goal: the download's median within 1.2 times the baseline's. Threads:
// curl is a process of its own, the program receives on Qt's network thread and writes on its own; neither
// side's server work is timed apart.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

#include "archives/cAsyncDownload.h"
#include "support/Compare.h"

namespace {

const qint64 kBytes = qint64(qEnvironmentVariableIntValue("COFFREL_BENCH_DOWNLOAD_MB") > 0
                                 ? qEnvironmentVariableIntValue("COFFREL_BENCH_DOWNLOAD_MB")
                                 : 1024)
                      << 20;
constexpr double kGoal = 1.2;

int turns()
{
    return qMax(5, qEnvironmentVariableIntValue("COFFREL_BENCH_TURNS"));
}

// The file's bytes on the disk, as the program's save leaves its file: false when the sync fails.
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QTemporaryDir& tmp()
{
    static QTemporaryDir d(QDir::tempPath() + QStringLiteral("/coffrel-bench-download-XXXXXX"));
    return d;
}

// The served folder with its one file, written once.
QString servedFolder()
{
    static QString dir;
    if (!dir.isEmpty())
        return dir;
    dir = tmp().path() + QStringLiteral("/served");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/big.bin"));
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    quint32 x = 2463534242u;
    for (qint64 done = 0; done < kBytes; done += block.size()) {
        const qint64 n = std::min<qint64>(block.size(), kBytes - done);
        for (qint64 i = 0; i < n; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            block[i] = char(x);
        }
        f.write(block.constData(), n);
    }
    return dir;
}

// Python's http.server on a free port of 127.0.0.1, started once, its URL of the file.
QString serverUrl()
{
    static QProcess* server = nullptr;
    static QString url;
    if (server)
        return url;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    server = new QProcess;
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                                              QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                              QStringLiteral("--directory"), servedFolder()});
    server->waitForStarted();
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            break;
        QThread::msleep(50);
    }
    url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port);
    // The server goes with the program, however its run ends.
    static const struct Stop {
        qint64 pid;
        ~Stop()
        {
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
    } stop{server->processId()};
    return url;
}

quint64 fileCheck(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(&in);
    const QByteArray d = md5.result();
    return benchpair::hashBytes(d.constData(), size_t(d.size())) ^ quint64(in.size());
}

// curl -o (the baseline) and the program's download of the same file from the same server, turn about.
void BM_AsyncDownload(benchmark::State& state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        state.SkipWithError("curl and python3 are needed");
        return;
    }
    const QString url = serverUrl();
    const QString bare = tmp().path() + QStringLiteral("/curl.bin");
    const QString out = tmp().path() + QStringLiteral("/own.bin");
    bool ok = true;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("url_download"),
        [&](benchpair::Lap& lap) {
            QFile::remove(bare);
            QProcess p;
            lap.start();
            p.start(curl, {QStringLiteral("-s"), QStringLiteral("-o"), bare, url});
            p.waitForFinished(-1);
            const bool synced = syncFile(bare);
            lap.stop();
            ok = synced && ok;
            return fileCheck(bare);
        },
        [&](benchpair::Lap& lap) {
            QFile::remove(out);
            coffrel::archives::cAsyncDownload d;
            lap.start();
            const bool got = d.Download(url, coffrel::archives::cAsyncDownload::File, out, {}, {}, {}, {}, {}).toBool();
            lap.stop();
            if (!got)
                std::fprintf(stderr, "download failed: %08x\n", unsigned(d.lastResult()));
            ok = got && ok;
            return fileCheck(out);
        });
    QFile::remove(bare);
    QFile::remove(out);
    if (!ok)
        state.SkipWithError("a download failed");
    state.counters["MB_per_s"] = t.ownMs > 0 ? double(kBytes) / 1e6 / (t.ownMs / 1000.0) : 0;
    const double load = benchpair::loadAverage();
    state.counters["load"] = load;
    state.counters["goal_x"] = kGoal;
    std::printf(
        "the download of %lld MB: median %.1f ms (worst %.1f), curl -o and fsync median %.1f ms (worst "
        "%.1f): %.2fx (goal %.1f); load %.1f\n",
        (long long)(kBytes >> 20), t.ownMs, t.ownWorstMs, t.baseMs, t.baseWorstMs,
        t.baseMs > 0 ? t.ownMs / t.baseMs : 0, kGoal, load);
    if (t.ownMs > kGoal * t.baseMs)
        state.SkipWithError("the download takes more than 1.2 times curl and an fsync");
}
BENCHMARK(BM_AsyncDownload)->Unit(benchmark::kMillisecond)->Iterations(turns())->UseManualTime();

}  // namespace
