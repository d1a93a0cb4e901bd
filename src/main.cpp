#include <QApplication>

#include "app/widgets/AppMain.h"
#include "common/ProgramHeap.h"
#include "drawing/cCairo.h"
#include "viewers/widgets/QtViewers.h"
#include "librarytools/widgets/Install.h"
#include "pictures/PictureWindows.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"
#include "workspace/widgets/PicturePaneBinding.h"

// The program's composition: the main window opens with the library workspace and the content viewers of
// the later subsystems.
int main(int argc, char** argv)
{
    coffrel::prepareProgramHeap();
    coffrel::preloadFontAliases();
    coffrel::prepareViewerPlatform();
    QApplication app(argc, argv);
    coffrel::workspace::installLibraryWorkspace();
    coffrel::workspace::installMediaShowHost();
    coffrel::workspace::installPicturePopups();
    coffrel::librarytools::install();
    coffrel::pictures::installPictureWindows();
    return ModUI::Main(app, QCoreApplication::arguments().mid(1));
}
