#pragma once
// What the library object needs to show an entry's picture: a picture box (its inner size in scale units and
// the picture it shows) and the picture routines of the drawing layer, which start-up installs. Without
// installed routines no picture can be made from any bytes.
#include <QByteArray>
#include <QImage>
#include <functional>

namespace coffrel {

class PictureBox {
public:
    virtual ~PictureBox() = default;
    virtual double scaleWidth() const = 0;
    virtual double scaleHeight() const = 0;
    // A null image leaves the box without a picture.
    virtual void setPicture(const QImage& picture) = 0;
};

struct PictureRoutines {
    // The picture that a picture file's bytes make; null when they make none.
    std::function<QImage(const QByteArray& bytes)> loadImage;
    // A w x h picture on the back colour with the picture fitted and centred (keepRatio) or stretched;
    // a w or h of -1 takes the picture's own. Null on failure.
    std::function<QImage(const QByteArray& bytes, int w, int h, qint32 backColour, bool keepRatio)> fittedPicture;
    // A new w x h bitmap in `target` (a w or h of -1 takes the picture's own and is written back), filled
    // with the back colour, the picture fitted and centred or stretched on it. False on any failure.
    std::function<bool(QImage& target, const QByteArray& bytes, int& w, int& h, qint32 backColour, bool keepRatio)>
        drawIntoBitmap;
};

void setPictureRoutines(PictureRoutines routines);
const PictureRoutines& pictureRoutines();

}  // namespace coffrel
