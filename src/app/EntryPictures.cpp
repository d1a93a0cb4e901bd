/*
 * Fills three slots of the shared LibraryHooks object with the drawing layer's picture functions,
 * and sets them back to null on removal.
 */
#include "app/EntryPictures.h"

#include "drawing/GdiResize.h"
#include "library/LibraryHooks.h"
#include "ui/BackPicture.h"

namespace coffrel {

void installEntryPictureRoutines()
{
    LibraryHooks& h = libraryHooks();
    h.loadImage = [](const QByteArray& b) { return modGDIPlusResize::loadImageFromBytes(b); };
    h.fittedPicture = [](const QByteArray& b, int w, int h, qint32 back, bool keep) {
        return bytesToFittedPicture(b, w, h, back, keep);
    };
    h.drawIntoBitmap = [](QImage& target, const QByteArray& b, int& w, int& h, qint32 back, bool keep) {
        // The picture is drawn into an image of its own and moved over only when it is not null,
        // so a failure leaves the caller's target as it was.
        QImage img = modGDIPlusResize::bytesToDrawnImage(b, w, h, back, keep);
        if (img.isNull())
            return false;
        target = std::move(img);
        return true;
    };
}

void removeEntryPictureRoutines()
{
    LibraryHooks& h = libraryHooks();
    h.loadImage = nullptr;
    h.fittedPicture = nullptr;
    h.drawIntoBitmap = nullptr;
}

}  // namespace coffrel
