// The baseline of the start-up benchmark: a bare Qt program that shows one QMainWindow, says "shown" with its
// peak resident memory once the window is first painted, and ends.
#include <QApplication>
#include <QMainWindow>

#include "FirstPaint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    benchsupport::FirstPaintWatch watch([&] { w.close(); });
    app.installEventFilter(&watch);
    w.setWindowTitle(QStringLiteral("Coffrel"));
    w.resize(983, 587);
    w.show();
    return app.exec();
}
