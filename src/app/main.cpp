#include <QApplication>

#include "app/widgets/AppMain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return ModUI::Main(app, QCoreApplication::arguments().mid(1));
}
