#pragma once
// A short film made by the tests themselves, so that a test of the video viewer needs no program to make one:
// Motion-JPEG frames (Qt's JPEG writer) in an AVI file, which both of Qt's media back ends play (GStreamer's
// avidemux and jpegdec, FFmpeg's avi and mjpeg). Each frame shows its number and a bar that moves across.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QtEndian>
#include <algorithm>

namespace coffrel::test {

namespace clip {
inline void put32(QByteArray& b, quint32 v)
{
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 4);
}
inline void put16(QByteArray& b, quint16 v)
{
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 2);
}
// A RIFF chunk: its code, its size and its data padded to an even length.
inline QByteArray chunk(const char* code, const QByteArray& data)
{
    QByteArray c(code, 4);
    put32(c, quint32(data.size()));
    c += data;
    if (data.size() % 2)
        c.append('\0');
    return c;
}
inline QByteArray list(const char* type, const QByteArray& data)
{
    return chunk("LIST", QByteArray(type, 4) + data);
}
}  // namespace clip

// An AVI of `frames` Motion-JPEG frames at `fps` frames a second (three seconds unless told); empty when Qt
// writes no JPEG.
inline QByteArray mjpegAvi(int frames = 30, int fps = 10, QSize size = {160, 120})
{
    using namespace clip;
    QList<QByteArray> jpegs;
    qsizetype largest = 0;
    for (int i = 0; i < frames; ++i) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(30, 60, 120));
        QPainter p(&img);
        p.fillRect(i * size.width() / frames, 0, size.width() / 8, size.height(), QColor(240, 200, 40));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        p.drawText(img.rect(), Qt::AlignCenter, QString::number(i + 1));
        p.end();
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        if (!img.save(&out, "JPEG", 80))
            return {};
        largest = std::max(largest, jpeg.size());
        jpegs.append(jpeg);
    }
    const quint32 w = quint32(size.width()), h = quint32(size.height());

    QByteArray avih;
    put32(avih, quint32(1000000 / fps));           // microseconds a frame
    put32(avih, quint32(largest * fps));           // most bytes a second
    put32(avih, 0);                                // padding granularity
    put32(avih, 0x10);                             // it has an index
    put32(avih, quint32(frames));
    put32(avih, 0);                                // initial frames
    put32(avih, 1);                                // streams
    put32(avih, quint32(largest));                 // suggested buffer size
    put32(avih, w);
    put32(avih, h);
    for (int i = 0; i < 4; ++i)
        put32(avih, 0);

    QByteArray strh("vidsMJPG", 8);
    put32(strh, 0);                // flags
    put16(strh, 0);                // priority
    put16(strh, 0);                // language
    put32(strh, 0);                // initial frames
    put32(strh, 1);                // scale
    put32(strh, quint32(fps));     // rate: fps / 1
    put32(strh, 0);                // start
    put32(strh, quint32(frames));  // length
    put32(strh, quint32(largest));
    put32(strh, 0xFFFFFFFFu);      // quality: the default
    put32(strh, 0);                // sample size: frames vary
    put16(strh, 0);
    put16(strh, 0);
    put16(strh, quint16(w));
    put16(strh, quint16(h));

    QByteArray strf;  // the bitmap header
    put32(strf, 40);
    put32(strf, w);
    put32(strf, h);
    put16(strf, 1);
    put16(strf, 24);
    strf += QByteArray("MJPG", 4);
    put32(strf, w * h * 3);
    for (int i = 0; i < 4; ++i)
        put32(strf, 0);

    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi, idx1;
    for (const QByteArray& j : jpegs) {
        idx1 += QByteArray("00dc", 4);
        put32(idx1, 0x10);                         // a key frame
        put32(idx1, quint32(4 + movi.size()));     // from the list's type code
        put32(idx1, quint32(j.size()));
        movi += chunk("00dc", j);
    }
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", idx1);
    QByteArray riff("RIFF", 4);
    put32(riff, quint32(body.size()));
    return riff + body;
}

}  // namespace coffrel::test
