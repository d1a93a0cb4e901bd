#pragma once
// Reads what an animated GIF says of itself without decoding a pixel: the logical screen's size, each frame's
// stored delay (from the Graphic Control Extension before it), its rectangle, and the loop count of the
// NETSCAPE2.0 (or ANIMEXTS1.0) extension. Image data is stepped over by its sub-block lengths, so a read costs
// a pass over the bytes and no memory for pixels: 1,000 frames over a 2000 x 2000 screen read in well under a
// millisecond where decoding them took a minute.
//
// The read is bounded: a screen of more than kMostScreenPixels pixels, a frame of more than that or more than
// kMostFrames frames ends it with a message (error). The screen bounded is the one a reader puts the frames
// together on: a side the GIF gives as 0 is taken from the first frame, as far as its right or bottom edge reaches
// (Qt's reader does so: a GIF of a few dozen bytes with a 0 x 0 screen and a frame of 16,000 x 16,000 would make
// it decode a gigabyte). A frame is bounded by its descriptor alone, its image data cut short or not. Bytes that
// are not a GIF give isGif false and no error. A GIF cut short keeps the frames whose image data came whole. A
// frame without a control extension before it has a delay of 0.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QVector>

namespace coffrel::pictures {

struct GifBlocks {
    // The most frames a GIF may have, and the largest logical screen (pixels) a GIF is played on, which bounds
    // each frame too.
    static constexpr qint32 kMostFrames = 32767;
    static constexpr qint64 kMostScreenPixels = qint64(4096) * 4096;

    bool isGif = false;  // the bytes start with a GIF signature and a whole screen descriptor
    qint32 width = 0, height = 0;
    QVector<qint32> delaysMs;  // per frame: the stored hundredths of a second times 10, 0 kept as 0
    QVector<QRect> frameRects;
    qint32 loopCount = 0;  // as stored (0: for ever, or no loop extension)
    bool hasLoopCount = false;
    QString error;  // empty when the GIF is within the bounds

    qint32 frameCount() const { return qint32(delaysMs.size()); }
};

GifBlocks readGifBlocks(const QByteArray& bytes);

}  // namespace coffrel::pictures
