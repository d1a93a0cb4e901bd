/*
 * Runs three installers in turn, of which the first only registers a factory for the library
 * workspace.
 */
#include "workspace/widgets/Install.h"

#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"
#include "workspace/widgets/PicturePaneBinding.h"

namespace coffrel::workspace {

void install()
{
    installLibraryWorkspace();
    installMediaShowHost();
    installPicturePopups();
}

}  // namespace coffrel::workspace
