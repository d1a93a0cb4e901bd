#include <QApplication>

#include "app/widgets/AppMain.h"
#include "workspace/widgets/LibraryWorkspace.h"

// The program's composition: the main window opens with the library workspace of the later subsystems.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    coffrel::workspace::installLibraryWorkspace();
    return ModUI::Main(app, QCoreApplication::arguments().mid(1));
}
