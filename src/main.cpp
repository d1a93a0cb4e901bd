#include <QApplication>

#include "app/widgets/AppMain.h"
#include "common/ProgramHeap.h"
#include "drawing/cCairo.h"
#include "viewers/widgets/QtViewers.h"
#include "pictures/PictureWindows.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"
#include "workspace/widgets/PicturePaneBinding.h"

// The program's composition: the main window opens with the library workspace and the content viewers of
// the later subsystems. The start-up benchmark runs this same path with its own options.
int coffrelMain(int argc, char** argv, const ModUI::RunOptions& options)
{
    coffrel::prepareProgramHeap();
    coffrel::preloadFontAliases();
    coffrel::prepareViewerPlatform();
    QApplication app(argc, argv);
    coffrel::workspace::installLibraryWorkspace();
    coffrel::workspace::installMediaShowHost();
    coffrel::workspace::installPicturePopups();
    coffrel::pictures::installPictureWindows();
    return ModUI::Main(app, QCoreApplication::arguments().mid(1), options);
}

#ifndef COFFREL_NO_PROGRAM_MAIN
int main(int argc, char** argv)
{
    return coffrelMain(argc, argv, {});
}
#endif
