#include "app/widgets/WidgetHooks.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>

#include "library/LibraryHooks.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/SkinPictureSource.h"

namespace coffrel {

void installWidgetHooks()
{
    libraryHooks().beep = [] { QApplication::beep(); };
    setSkinPictureSource([](int id) {
        qint32 pick = id;
        QByteArray bytes;
        if (loadWallPaperData(pick, bytes, false) <= 0 || bytes.isEmpty())
            return QImage();
        return QImage::fromData(bytes);
    });
}

void removeWidgetHooks()
{
    setSkinPictureSource(nullptr);
    libraryHooks().beep = nullptr;
}

}  // namespace coffrel
