// From process start to the first paint of the main window, with an empty program folder, beside a bare Qt
// program that shows one QMainWindow, both started as processes in the same run, taking turns. The program is
// the program's own main path (every folder's install, the real main window), built as its own executable.
// Each child prints "shown <peak resident KB>" once its main window has been painted; the figures are the time
// until then and the peak memory. The goals: the program's first paint at most 100 ms after the bare program's
// (a shorter wait goes unnoticed; it was some 45 ms without a screen and 70 ms on a display, Pango laying out the
// splash texts the larger part), and its peak memory within twice the bare window's plus the library store's own
// (a program opening a fresh library, less the same program that opens none) plus 12 MB: Pango, its fonts and
// the pictures drawn at start (about 9 MB) and the code paged in as it is linked (about 2 MB). The turns run
// without a screen (Qt's offscreen platform), then, where Xvfb is installed, on an X display of their own as a
// person's desktop runs them (the display's connection, its windows and whatever the program loads for a
// display are seen only there), with the same goals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "XServer.h"

namespace {

struct Shown {
    double ms = -1;  // until the child printed "shown"; negative when it never did
    double peakMB = 0;
};

// `display` is the X display to run on; empty: without a screen.
Shown timeToShown(const QString& program, const QStringList& args, const QString& display)
{
    QTemporaryDir home, tmp;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COFFREL_HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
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

struct Figures {
    double program = 0, bare = 0, ratio = 0;
    double programMB = 0, bareMB = 0, storeMB = 0;
};
Figures g_offscreen, g_onDisplay;

// The middle of the figures: a busy machine slows single runs down, not the typical one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// The programs take turns, so that all meet the same load of the machine; each turn gives one ratio.
void takeTurns(benchmark::State& state, Figures& f, const QString& display = {})
{
    std::vector<double> program, bare, ratio, programMB, bareMB, storeMB;
    for (auto _ : state) {
        const Shown b = timeToShown(QStringLiteral(COFFREL_BARE_PROGRAM), {}, display);
        const Shown p = timeToShown(QStringLiteral(COFFREL_STARTUP_PROGRAM), {}, display);
        const Shown none = timeToShown(QStringLiteral(COFFREL_STORE_PROGRAM), {}, display);
        const Shown open = timeToShown(QStringLiteral(COFFREL_STORE_PROGRAM), {QStringLiteral("--open")}, display);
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
    f.program = median(program);
    f.bare = median(bare);
    f.ratio = median(ratio);
    f.programMB = median(programMB);
    f.bareMB = median(bareMB);
    f.storeMB = median(storeMB);
    state.counters["program_ms"] = f.program;
    state.counters["bare_qt_ms"] = f.bare;
    state.counters["ratio"] = f.ratio;
    state.counters["program_MB"] = f.programMB;
    state.counters["bare_qt_MB"] = f.bareMB;
    state.counters["store_MB"] = f.storeMB;
}

void BM_ProgramBesideBareQt(benchmark::State& state)
{
    takeTurns(state, g_offscreen);
}

void BM_ProgramBesideBareQtOnDisplay(benchmark::State& state)
{
    coffrel::test::XServer x;
    if (!x.start()) {
        for (auto _ : state)
            state.SetIterationTime(0);
        state.SetLabel("no Xvfb: not run");
        return;
    }
    takeTurns(state, g_onDisplay, x.display());
}

BENCHMARK(BM_ProgramBesideBareQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_ProgramBesideBareQtOnDisplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

constexpr double kUnnoticedMs = 100;
constexpr double kDrawnAtStartMB = 12;

// Prints the figures of one set of turns; false when a goal was missed.
bool report(const char* where, const Figures& f)
{
    const double memLimit = 2 * (f.bareMB + f.storeMB) + kDrawnAtStartMB;
    const bool fast = f.program - f.bare <= kUnnoticedMs, small = f.programMB <= memLimit;
    std::printf(
        "start-up to the main window's first paint %s (medians of 11 turns): program %.1f ms, bare Qt %.1f ms, "
        "ratio %.2f, %.1f ms later (limit %.0f ms) %s\n",
        where, f.program, f.bare, f.ratio, f.program - f.bare, kUnnoticedMs, fast ? "ok" : "TOO SLOW");
    std::printf("peak memory %s: program %.1f MB, bare Qt %.1f MB, the library store's own %.1f MB (limit %.1f MB) %s\n",
                where, f.programMB, f.bareMB, f.storeMB, memLimit, small ? "ok" : "TOO MUCH");
    if (!fast)
        std::printf("missed: start-up %s %.1f ms after the bare program's (goal %.0f ms)\n", where, f.program - f.bare,
                    kUnnoticedMs);
    if (!small)
        std::printf("missed: peak memory %s %.1f MB (goal %.1f MB)\n", where, f.programMB, memLimit);
    return fast && small;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_offscreen.bare <= 0 || g_offscreen.program <= 0)
        return 1;
    bool ok = report("without a screen", g_offscreen);
    if (g_onDisplay.bare > 0 && g_onDisplay.program > 0)
        ok = report("on an X display", g_onDisplay) && ok;
    else
        std::printf("start-up on an X display: not measured (no Xvfb)\n");
    return ok ? 0 : 1;
}
