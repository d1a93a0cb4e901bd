#include "app/EntryPictures.h"

#include "drawing/GdiResize.h"
#include "drawing/cCairo.h"
#include "library/PictureBox.h"
#include "ui/BackPicture.h"

namespace coffrel {

namespace {
// A new w x h bitmap on the back colour with the picture fitted or stretched on it (cairo's best filter).
bool drawIntoBitmap(QImage& target, const QByteArray& bytes, int& w, int& h, qint32 back, bool keepRatio)
{
    const QImage pic = modGDIPlusResize::loadImageFromBytes(bytes);
    if (pic.isNull())
        return false;
    const int tw = w == -1 ? pic.width() : w;
    const int th = h == -1 ? pic.height() : h;
    if (tw < 1 || th < 1)
        return false;
    SurfacePtr src = cCairoSurface::fromImage(pic);
    SurfacePtr dst = cCairoSurface::create(tw, th);
    if (!src || !dst)
        return false;
    dst->clear(back, 1.0);
    {
        ContextPtr cc = dst->createContext();
        if (!cc)
            return false;
        modGDIPlusResize::drawSurfaceFitted(cc, src, tw, th, keepRatio);
    }
    dst->flush();
    target = dst->image().copy();
    w = tw;
    h = th;
    return !target.isNull();
}
}  // namespace

void installEntryPictureRoutines()
{
    PictureRoutines r;
    r.loadImage = [](const QByteArray& b) { return modGDIPlusResize::loadImageFromBytes(b); };
    r.fittedPicture = [](const QByteArray& b, int w, int h, qint32 back, bool keep) {
        return bytesToFittedPicture(b, w, h, back, keep);
    };
    r.drawIntoBitmap = drawIntoBitmap;
    setPictureRoutines(std::move(r));
}

void removeEntryPictureRoutines()
{
    setPictureRoutines({});
}

}  // namespace coffrel
