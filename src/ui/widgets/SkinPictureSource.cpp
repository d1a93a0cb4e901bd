/*
 * Asks the installed hook for the picture and yields a null image without one.
 */
#include "ui/widgets/SkinPictureSource.h"

#include "ui/UiHooks.h"

namespace coffrel {
QImage skinPicture(int id)
{
    const auto& source = uiHooks().skinPicture;
    return source ? source(id) : QImage();
}
}  // namespace coffrel
