#include "app/widgets/Hooks.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>

#include "drawing/DrawingHooks.h"
#include "drawing/PictureLoading.h"
#include "library/PictureBox.h"
#include "library/ctreebook.h"
#include "ui/BackPicture.h"
#include "ui/SkinLibrary.h"
#include "ui/SkinLibraryBook.h"
#include "ui/UiHooks.h"

namespace coffrel {
namespace {
// The drawing layer's picture routines for the library object's picture display.
PictureRoutines entryPictureRoutines()
{
    PictureRoutines r;
    r.loadImage = [](const QByteArray& b) { return modGDIPlusResize::loadImageFromBytes(b); };
    r.fittedPicture = [](const QByteArray& b, int w, int h, qint32 back, bool keep) {
        return bytesToFittedPicture(b, w, h, back, keep);
    };
    r.drawIntoBitmap = [](QImage& target, const QByteArray& b, int& w, int& h, qint32 back, bool keep) {
        QImage img = modGDIPlusResize::bytesToDrawnImage(b, w, h, back, keep);
        if (img.isNull())
            return false;
        target = std::move(img);
        return true;
    };
    return r;
}
}  // namespace

void installHooks()
{
    // Library layer.
    ctreebook::setBeeper([] { QApplication::beep(); });
    setPictureRoutines(entryPictureRoutines());

    // Shared UI services: "wallpaper.dat" opens as a library; the shared windows paint its pictures.
    UiHooks& ui = uiHooks();
    ui.openSkinLibrary = openLibrarySkinStore;
    ui.skinPicture = [](int id) {
        qint32 pick = id;
        QByteArray bytes;
        if (loadWallPaperData(pick, bytes, false) <= 0 || bytes.isEmpty())
            return QImage();
        return QImage::fromData(bytes);
    };

    // Drawing base: its defaults serve (skin ids read from the open skin library; the frame-curve editor
    // arrives with the composition windows).
    drawingHooks() = DrawingHooks{};
}

void removeHooks()
{
    drawingHooks() = DrawingHooks{};
    uiHooks() = UiHooks{};
    setPictureRoutines({});
    ctreebook::setBeeper(nullptr);
}
}  // namespace coffrel
