#include "pictures/widgets/Install.h"

#include "pictures/PictureWindows.h"

namespace coffrel::pictures {

void install()
{
    installPictureWindows();
}

}  // namespace coffrel::pictures
