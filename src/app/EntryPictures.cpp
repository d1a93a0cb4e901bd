#include "app/EntryPictures.h"

#include "drawing/GdiResize.h"
#include "library/PictureBox.h"
#include "ui/BackPicture.h"

namespace coffrel {

void installEntryPictureRoutines()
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
    setPictureRoutines(std::move(r));
}

void removeEntryPictureRoutines()
{
    setPictureRoutines({});
}

}  // namespace coffrel
