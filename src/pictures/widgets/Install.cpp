/*
 * Registers the folder's picture windows, browsers and pickers by running their three installers
 * one after another.
 */
#include "pictures/widgets/Install.h"

#include "pictures/PictureWindows.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "pictures/widgets/PickerWindows.h"

namespace coffrel::pictures {

void install()
{
    installPictureWindows();
    installPictureBrowsers();
    installPickerWindows();
}

}  // namespace coffrel::pictures
