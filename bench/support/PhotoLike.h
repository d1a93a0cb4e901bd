#pragma once
// The one maker of the picture benchmarks' photographs: pictures that decode like photographs rather than like
// smooth gradients (which decode some 4 times faster): soft shapes of many colours (a sky-like gradient,
// overlapping ellipses and boxes) under grain of a few levels on every pixel, saved as JPEG at quality 90 as a
// camera or phone saves them. The same seed gives the same picture.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>
#include <algorithm>

#include "common/Random.h"

namespace benchsupport {

constexpr int kPhotoQuality = 90;

// A w x h photograph-like picture (RGB32) for the seed.
inline QImage photoLike(int w, int h, quint32 seed)
{
    coffrel::Random rnd(seed * 2654435761u + 1u);
    QImage img(w, h, QImage::Format_RGB32);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, w * 0.3, h);
        sky.setColorAt(0, QColor::fromHsv(rnd.bounded(360), 90 + rnd.bounded(80), 200 + rnd.bounded(55)));
        sky.setColorAt(1, QColor::fromHsv(rnd.bounded(360), 120 + rnd.bounded(100), 60 + rnd.bounded(80)));
        p.fillRect(img.rect(), sky);
        p.setPen(Qt::NoPen);
        const int shapes = 60;
        for (int k = 0; k < shapes; ++k) {
            const double cx = rnd.next() * w, cy = rnd.next() * h;
            const double rx = (0.02 + 0.15 * rnd.next()) * w, ry = (0.02 + 0.15 * rnd.next()) * h;
            QRadialGradient g(cx, cy, std::max(rx, ry));
            const QColor c = QColor::fromHsv(rnd.bounded(360), 60 + rnd.bounded(190), 40 + rnd.bounded(215));
            g.setColorAt(0, c.lighter(110 + rnd.bounded(40)));
            g.setColorAt(1, c.darker(120 + rnd.bounded(60)));
            p.setBrush(g);
            if (k % 3 == 0)
                p.drawRect(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
            else
                p.drawEllipse(QPointF(cx, cy), rx, ry);
        }
    }
    // Grain: every channel of every pixel moved by up to 12 levels, as a sensor's noise.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 n = rnd.generate();
            const auto grain = [](int c, quint32 bits) { return std::clamp(c + int(bits % 25) - 12, 0, 255); };
            const QRgb v = row[x];
            row[x] = qRgb(grain(qRed(v), n), grain(qGreen(v), n >> 8), grain(qBlue(v), n >> 16));
        }
    }
    return img;
}

// The picture as the bytes of its JPEG file.
inline QByteArray photoLikeJpeg(int w, int h, quint32 seed)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    photoLike(w, h, seed).save(&buf, "JPG", kPhotoQuality);
    return bytes;
}

// The picture saved as a JPEG file at path; false when it could not be written.
inline bool savePhotoLike(const QString& path, int w, int h, quint32 seed)
{
    return photoLike(w, h, seed).save(path, "JPG", kPhotoQuality);
}

}  // namespace benchsupport
