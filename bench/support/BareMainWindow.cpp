// The baseline of the start-up benchmark: a bare Qt program that shows one QMainWindow, says "shown" once it
// is on screen and ends.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Coffrel"));
    w.resize(983, 587);
    w.show();
    QTimer::singleShot(0, &w, [&] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        w.close();
    });
    return app.exec();
}
