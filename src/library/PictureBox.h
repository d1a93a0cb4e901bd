#pragma once
// A picture box as the library object shows an entry's picture in it: its inner size in scale units and the
// picture it shows. The pictures themselves are made by the drawing layer's routines (LibraryHooks).
#include <QImage>

namespace coffrel {

class PictureBox {
public:
    virtual ~PictureBox() = default;
    virtual double scaleWidth() const = 0;
    virtual double scaleHeight() const = 0;
    // A null image leaves the box without a picture.
    virtual void setPicture(const QImage& picture) = 0;
};

}  // namespace coffrel
