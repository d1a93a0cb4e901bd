#pragma once
// A progressive JPEG of as many scans as asked: the picture a reader must refuse past its scan bound, since each
// scan costs the decoder a pass over every coefficient of the picture.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace coffrel::test {

// A progressive JPEG of w x w pixels, its left half red (200, 60, 40) and the rest blue (90, 140, 200): libjpeg's
// script of 10 scans with its last scan, tables and all, repeated until it has `scans` scans (each repeat is a few
// dozen bytes).
inline QByteArray progressiveJpeg(int w, int scans)
{
    QImage img(w, w, QImage::Format_RGB32);
    img.fill(QColor(90, 140, 200));
    QPainter(&img).fillRect(0, 0, w / 2, w, QColor(200, 60, 40));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(img);
    const qsizetype lastScan = b.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype tables = b.lastIndexOf(QByteArray("\xFF\xC4", 2), lastScan);
    const QByteArray repeat = b.mid(tables, b.size() - 2 - tables);  // to the end-of-image marker
    QByteArray out = b.left(b.size() - 2);
    for (int i = 10; i < scans; ++i)
        out += repeat;
    return out + QByteArray("\xFF\xD9", 2);
}

}  // namespace coffrel::test
