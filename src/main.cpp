#include <QApplication>

#include "app/widgets/AppMain.h"
#include "archives/widgets/Install.h"
#include "batch/widgets/Install.h"
#include "composition/widgets/Install.h"
#include "common/ProgramHeap.h"
#include "drawing/cCairo.h"
#include "gl3d/widgets/Install.h"
#include "librarytools/widgets/Install.h"
#include "pictures/widgets/Install.h"
#include "viewers/widgets/QtViewers.h"
#include "workspace/widgets/Install.h"

// The program: the start-up's first steps, then every folder's install() in building order (each registers
// its windows, commands and content kinds, common/Provided.h), then the main window. The start-up benchmark
// runs this same path with its own options.
int coffrelMain(int argc, char** argv, const ModUI::RunOptions& options)
{
    coffrel::prepareProgramHeap();
    coffrel::preloadFontAliases();
    coffrel::prepareViewerPlatform();
    QApplication app(argc, argv);
    coffrel::workspace::install();
    coffrel::librarytools::install();
    coffrel::pictures::install();
    coffrel::archives::install();
    coffrel::batch::install();
    coffrel::composition::install();
    coffrel::gl3d::install();
    return ModUI::Main(app, QCoreApplication::arguments().mid(1), options);
}

#ifndef COFFREL_NO_PROGRAM_MAIN
int main(int argc, char** argv)
{
    return coffrelMain(argc, argv, {});
}
#endif
