#pragma once
// Small pictures and pixel comparisons shared by the drawing-base tests.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <cstdlib>

namespace fx {

// An ARGB32 picture of one colour.
inline QImage solidImage(int w, int h, QRgb argb)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(argb);
    return img;
}

// The picture as PNG file bytes.
inline QByteArray pngBytes(const QImage& img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

inline int chan(uint32_t p, int shift)
{
    return int((p >> shift) & 255);
}

// True when two ARGB words differ by at most tol in every channel.
inline bool near(uint32_t a, uint32_t b, int tol)
{
    for (int s = 0; s < 32; s += 8)
        if (std::abs(chan(a, s) - chan(b, s)) > tol)
            return false;
    return true;
}

}  // namespace fx
