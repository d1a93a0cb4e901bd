/*
 * Registers this folder's services with the program and holds the library pane that imports go to.
 * install() provides the window opener, the workspace commands and the download commands. When the
 * workspace calls provide(), the address of its library pane is stored in g_library, which
 * importIntoLibrary() reads later.
 */
#include "archives/widgets/Install.h"

#include <QApplication>

#include "archives/widgets/DownloadCommands.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/FormTreeZip.h"
#include "archives/widgets/ManagerImport.h"
#include "common/Provided.h"
#include "ui/UiWindows.h"
#include "workspace/LibraryPane.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::archives {

namespace {
// Not owned: the pane must outlive its use here, or be replaced through setManagerLibrary().
workspace::LibraryPane* g_library = nullptr;

// The folder and archive reading windows, each a fresh modal window per opening.
class QtReadingWindows : public ReadingWindows {
public:
    void showFolder(const QString& folder, qint32 wallpaperId) override
    {
        // The window lives on the stack and runModal() returns once it is closed, so everything it
        // needs is set beforehand.
        FormTreePath w(QApplication::activeWindow());
        w.setCurrWorkDir(folder);
        w.setWallpaperResID(wallpaperId);
        w.setManager(true);
        w.runModal();
    }
    void showArchive(const QString& archive, qint32 wallpaperId, bool isManager) override
    {
        FormTreeZip w(QApplication::activeWindow());
        w.setZipFile(archive);
        w.setWallpaperResID(wallpaperId);
        w.setManager(isManager);
        w.runModal();
    }
};

// Remembers the main window's library pane, which a folder window opened as manager imports into.
class ManagerLibrary : public workspace::WorkspaceCommands {
public:
    void provide(workspace::CommandTable&, const workspace::WorkspaceParts& parts) override
    {
        setManagerLibrary(&parts.library);
    }
};
}  // namespace

void setManagerLibrary(workspace::LibraryPane* pane)
{
    g_library = pane;
}

qint32 importIntoLibrary(const QString& path, bool intoRoot)
{
    // Without a pane nothing is imported and the count is 0.
    return g_library ? g_library->importContent(path, intoRoot) : 0;
}

void install()
{
    coffrel::provide<ReadingWindows>(std::make_unique<QtReadingWindows>());
    coffrel::provide<workspace::WorkspaceCommands>(std::make_unique<ManagerLibrary>());
    provideDownloadCommands();
}
}  // namespace coffrel::archives
