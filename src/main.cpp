#include <QApplication>

#include "app/widgets/AppMain.h"
#include "viewers/widgets/QtViewers.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"

// The program's composition: the main window opens with the library workspace and the content viewers of
// the later subsystems.
int main(int argc, char** argv)
{
    coffrel::prepareViewerPlatform();
    QApplication app(argc, argv);
    coffrel::workspace::installLibraryWorkspace();
    coffrel::workspace::installMediaShowHost();
    return ModUI::Main(app, QCoreApplication::arguments().mid(1));
}
