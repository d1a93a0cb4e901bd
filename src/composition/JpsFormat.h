#pragma once
// The program's own picture formats.
//
// jps: a 36-byte header (little-endian: magic 0xEEACCAFF, stored length, raw length = width x height x 2,
// width, height, 16 zero bytes), then the pixel words, compressed by zlib's compress() at the default level when
// they take 256 bytes or more, else as they stand. A word holds one pixel: bit 15 opaque (alpha 128 or more),
// then five bits each of red, green and blue (the top five bits of each). Decoding gives each colour field x 8 + 4
// and alpha 255 or 0; a transparent pixel keeps its colour bits.
//
// jpng: a JPEG whose transparent parts are painted in the key colour (red 17, green 32, blue 16); readers make the
// pixels near it transparent again (drawing/PictureSource.h applies that rule on every picture load).
//
// Speed: packing runs on the pool's threads in row bands before zlib compresses; decoding unpacks each megabyte
// inflated on the pool's threads while the next one inflates, into picture memory kept from the last picture
// decoded. So on a 12-megapixel picture zlib's own compress and uncompress are nearly the whole cost
// (bench/jps_codec.cpp: encode about 1.0 x zlib alone, decode 0.96-1.25 x at the median, on a loaded machine).
//
// Pictures here are straight-alpha QImage::Format_ARGB32 (bytes blue, green, red, alpha in memory).
#include <QByteArray>
#include <QImage>
#include <QString>

namespace coffrel::jps {

constexpr quint32 magic = 0xEEACCAFF;
constexpr int headerBytes = 36;
// Pixel data under this many bytes is stored uncompressed.
constexpr int compressFrom = 256;
// The reader refuses larger pictures before allocating anything: 32768 pixels a side, 200 megapixels in all.
constexpr int maxSide = 32768;
constexpr qint64 maxPixels = qint64(200) * 1000 * 1000;

// The jpng key colour as a Windows colour value (red in the low byte).
constexpr quint32 jpngKeyColor = 0x102011;

// One straight ARGB pixel to its word and back.
inline quint16 encodePixel(quint32 argb)
{
    const quint32 a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return quint16((a >= 128 ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
inline quint32 decodePixel(quint16 word)
{
    const quint32 a = (word & 0x8000) ? 0xFFu : 0u;
    const quint32 r = ((word >> 10) & 0x1F) * 8 + 4, g = ((word >> 5) & 0x1F) * 8 + 4, b = (word & 0x1F) * 8 + 4;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The raw pixel words of a picture, each low byte first, rows from the top, no padding.
QByteArray encodeRaw(const QImage& picture);
// A width x height picture from raw words; words missing at the end of `raw` leave transparent black.
QImage decodeRaw(const QByteArray& raw, int width, int height);

// A whole jps file.
QByteArray encode(const QImage& picture);
// Reads a whole jps file; a null picture when it is refused, with the reason in `why`.
QImage decode(const QByteArray& file, QString* why = nullptr);
// Reads only the header of a file's bytes; false with the reason when it is refused (the same checks as decode
// except the pixel data's inflation).
struct Header {
    quint32 magic = 0;
    qint32 storedLength = 0, rawLength = 0, width = 0, height = 0;
};
bool readHeader(const QByteArray& file, Header& header, QString* why = nullptr);

// Every pixel whose red, green and blue equal those of findColor (Windows colour values) takes newColor with
// alpha newAlpha, in place.
void replaceColor(QImage& picture, quint32 findColor, quint32 newColor, int newAlpha);

}  // namespace coffrel::jps
