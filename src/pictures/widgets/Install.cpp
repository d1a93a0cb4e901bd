#include "pictures/widgets/Install.h"

#include "pictures/PictureWindows.h"
#include "pictures/widgets/FormPictureBrowser.h"

namespace coffrel::pictures {

void install()
{
    installPictureWindows();
    installPictureBrowsers();
}

}  // namespace coffrel::pictures
