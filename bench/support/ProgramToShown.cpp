// The program as bench_app_startup starts it: the program's own main path (every folder's install, the real
// main window; src/main.cpp built without its main()), ending as soon as the main window is first painted (it
// prints "shown <peak resident KB>" then). With COFFREL_BENCH_STEPS set, each step is printed with its time.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <cstdio>

#include "FirstPaint.h"
#include "app/StartUp.h"
#include "app/widgets/AppMain.h"
#include "app/widgets/MainWindow.h"

int coffrelMain(int argc, char** argv, const ModUI::RunOptions& options);

namespace {
// The main window is known once shown; its first paint may come before or after that.
QPointer<FormTamsel私密保险库> g_window;
bool g_painted = false;

benchsupport::FirstPaintWatch& watch()
{
    static benchsupport::FirstPaintWatch w([] {
        g_painted = true;
        if (g_window)
            g_window->requestClose();
    });
    return w;
}

// Watching from the moment the application object exists, before any window is shown.
void startWatching()
{
    qApp->installEventFilter(&watch());
}
Q_COREAPP_STARTUP_FUNCTION(startWatching)
}  // namespace

int main(int argc, char** argv)
{
    static QElapsedTimer since;
    since.start();
    if (qEnvironmentVariableIsSet("COFFREL_BENCH_STEPS"))
        coffrel::setStepObserver([](const QString& s) {
            std::fprintf(stderr, "%7.1f %s\n", double(since.nsecsElapsed()) / 1e6, s.toUtf8().constData());
        });
    ModUI::RunOptions o;
    o.onShown = [](FormTamsel私密保险库& w) {
        g_window = &w;
        if (g_painted)
            w.requestClose();
    };
    return coffrelMain(argc, argv, o);
}
