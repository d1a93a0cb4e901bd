// From process start to the first paint of the main window, with an empty program folder, beside a bare Qt
// program that shows one QMainWindow, both started as processes in the same run, taking turns. The program is
// the program's own main path (every folder's install, the real main window), built as its own executable.
// Each child prints "shown <peak resident KB>" once its main window has been painted; the figures are the time
// until then and the peak memory. The goals: the program within 3 times the bare program's time, and its peak
// memory within twice the bare window's plus the library store's own (a program opening a fresh library,
// less the same program that opens none).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Shown {
    double ms = -1;  // until the child printed "shown"; negative when it never did
    double peakMB = 0;
};

Shown timeToShown(const QString& program, const QStringList& args)
{
    QTemporaryDir home, tmp;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COFFREL_HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    Shown s;
    QByteArray out;
    while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        const qsizetype at = out.indexOf("shown");
        if (s.ms < 0 && at >= 0 && out.indexOf('\n', at) > at) {
            s.ms = double(t.nsecsElapsed()) / 1e6;
            s.peakMB = out.mid(at + 5, out.indexOf('\n', at) - at - 5).trimmed().toDouble() / 1024.0;
        }
        if (t.elapsed() > 60000)
            break;
    }
    p.waitForFinished(20000);
    if (p.exitCode() != 0)
        s.ms = -1;
    return s;
}

double g_program = 0, g_bare = 0, g_ratio = 0;
double g_programMB = 0, g_bareMB = 0, g_storeMB = 0;

// The middle of the figures: a busy machine slows single runs down, not the typical one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// The programs take turns, so that all meet the same load of the machine; each turn gives one ratio.
void BM_ProgramBesideBareQt(benchmark::State& state)
{
    std::vector<double> program, bare, ratio, programMB, bareMB, storeMB;
    for (auto _ : state) {
        const Shown b = timeToShown(QStringLiteral(COFFREL_BARE_PROGRAM), {});
        const Shown p = timeToShown(QStringLiteral(COFFREL_STARTUP_PROGRAM), {});
        const Shown none = timeToShown(QStringLiteral(COFFREL_STORE_PROGRAM), {});
        const Shown open = timeToShown(QStringLiteral(COFFREL_STORE_PROGRAM), {QStringLiteral("--open")});
        if (b.ms < 0 || p.ms < 0 || none.ms < 0 || open.ms < 0) {
            state.SkipWithError(b.ms < 0   ? "the bare program did not show its window"
                                : p.ms < 0 ? "the program did not show its main window"
                                           : "the library store did not open a library");
            return;
        }
        state.SetIterationTime(p.ms / 1000);
        program.push_back(p.ms);
        bare.push_back(b.ms);
        ratio.push_back(p.ms / b.ms);
        programMB.push_back(p.peakMB);
        bareMB.push_back(b.peakMB);
        storeMB.push_back(std::max(0.0, open.peakMB - none.peakMB));
    }
    g_program = median(program);
    g_bare = median(bare);
    g_ratio = median(ratio);
    g_programMB = median(programMB);
    g_bareMB = median(bareMB);
    g_storeMB = median(storeMB);
    state.counters["program_ms"] = g_program;
    state.counters["bare_qt_ms"] = g_bare;
    state.counters["ratio"] = g_ratio;
    state.counters["program_MB"] = g_programMB;
    state.counters["bare_qt_MB"] = g_bareMB;
    state.counters["store_MB"] = g_storeMB;
}

BENCHMARK(BM_ProgramBesideBareQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_bare > 0 && g_program > 0) {
        const double memLimit = 2 * (g_bareMB + g_storeMB);
        const bool fast = g_ratio <= 3, small = g_programMB <= memLimit;
        std::printf(
            "start-up to the main window's first paint (medians of 11 turns): program %.1f ms, bare Qt "
            "%.1f ms, ratio %.2f (limit 3) %s\n",
            g_program, g_bare, g_ratio, fast ? "ok" : "TOO SLOW");
        std::printf(
            "peak memory: program %.1f MB, bare Qt %.1f MB, the library store's own %.1f MB (limit %.1f MB) "
            "%s\n",
            g_programMB, g_bareMB, g_storeMB, memLimit, small ? "ok" : "TOO MUCH");
        if (!fast)
            std::printf("missed: start-up %.2f times the bare program's (goal 3)\n", g_ratio);
        if (!small)
            std::printf("missed: peak memory %.1f MB (goal %.1f MB)\n", g_programMB, memLimit);
        return fast && small ? 0 : 1;
    }
    return 1;
}
