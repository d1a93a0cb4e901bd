// From process start to the shown main window, with an empty program folder, beside a bare Qt program that
// shows one QMainWindow, both started as processes in the same run (the program as its own executable, linked
// as the program is). Each child prints "shown" when its window
// is on screen; the figure is the time until then. The program must stay within 3x the bare program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>


namespace {

// Time in ms until the child printed "shown"; negative when it never did.
double timeToShown(const QString& program, const QStringList& args)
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
    double shownAt = -1;
    QByteArray out;
    while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        if (shownAt < 0 && out.contains("shown"))
            shownAt = double(t.nsecsElapsed()) / 1e6;
        if (t.elapsed() > 60000)
            break;
    }
    p.waitForFinished(20000);
    return p.exitCode() == 0 ? shownAt : -1;
}

double g_program = 0, g_bare = 0, g_ratio = 0;

// The middle of the figures: a busy machine slows single runs down, not the typical one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// The two programs take turns, so that both meet the same load of the machine; each turn gives one ratio.
void BM_ProgramBesideBareQt(benchmark::State& state)
{
    std::vector<double> program, bare, ratio;
    for (auto _ : state) {
        const double b = timeToShown(QStringLiteral(COFFREL_BARE_PROGRAM), {});
        const double p = timeToShown(QStringLiteral(COFFREL_STARTUP_PROGRAM), {});
        if (b < 0 || p < 0) {
            state.SkipWithError(b < 0 ? "the bare program did not show its window"
                                      : "the program did not show its main window");
            return;
        }
        state.SetIterationTime(p / 1000);
        program.push_back(p);
        bare.push_back(b);
        ratio.push_back(p / b);
    }
    g_program = median(program);
    g_bare = median(bare);
    g_ratio = median(ratio);
    state.counters["program_ms"] = g_program;
    state.counters["bare_qt_ms"] = g_bare;
    state.counters["ratio"] = g_ratio;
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
        std::printf("start-up to shown main window (medians of 11 turns): program %.1f ms, bare Qt %.1f ms, "
                    "ratio %.2f (limit 3) %s\n",
                    g_program, g_bare, g_ratio, g_ratio <= 3 ? "ok" : "TOO SLOW");
        return g_ratio <= 3 ? 0 : 1;
    }
    return 1;
}
