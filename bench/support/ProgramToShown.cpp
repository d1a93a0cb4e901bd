// The program as bench_app_startup starts it: the real start-up and main window, ending as soon as the main
// window is shown (it prints "shown" then). With COFFREL_BENCH_STEPS set, each step is printed with its time.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "app/StartUp.h"
#include "app/widgets/AppMain.h"
#include "app/widgets/MainWindow.h"
#include "common/ProgramHeap.h"
#include "drawing/cCairo.h"
#include "workspace/widgets/LibraryWorkspace.h"

int main(int argc, char** argv)
{
    static QElapsedTimer since;
    since.start();
    coffrel::prepareProgramHeap();  // as the program's main() does
    coffrel::preloadFontAliases();
    QApplication app(argc, argv);
    coffrel::workspace::installLibraryWorkspace();
    if (qEnvironmentVariableIsSet("COFFREL_BENCH_STEPS"))
        coffrel::setStepObserver([](const QString& s) {
            std::fprintf(stderr, "%7.1f %s\n", double(since.nsecsElapsed()) / 1e6, s.toUtf8().constData());
        });
    ModUI::RunOptions o;
    o.onShown = [](FormTamsel私密保险库& w) {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        w.requestClose();
    };
    return ModUI::Main(app, {}, o);
}
