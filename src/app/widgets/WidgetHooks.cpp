/*
 * Plugs widget-side functions into the lower layers: the beep, the skin picture loader and the
 * menu font. Removal clears them in the reverse order of installation.
 */
#include "app/widgets/WidgetHooks.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>

#include "app/SystemSettings.h"
#include "library/LibraryHooks.h"
#include "ui/MenuLook.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/SkinPictureSource.h"

namespace coffrel {

void installWidgetHooks()
{
    libraryHooks().beep = [] { QApplication::beep(); };
    setSkinPictureSource([](int id) {
        qint32 pick = id;
        QByteArray bytes;
        // No data gives a null image, as fromData does for bytes it cannot decode.
        if (loadWallPaperData(pick, bytes, false) <= 0 || bytes.isEmpty())
            return QImage();
        return QImage::fromData(bytes);
    });
    // The settings are read at each call, so a changed menu font is picked up without installing
    // again.
    Modmenus::setMenuFontSource([] { return systemSettings().menuFont; });
}

void removeWidgetHooks()
{
    Modmenus::setMenuFontSource(nullptr);
    // The text windows' background-picture library is opened on first use, after everything else: it goes first.
    releaseBackPictureLibrary();
    setSkinPictureSource(nullptr);
    libraryHooks().beep = nullptr;
}

}  // namespace coffrel
