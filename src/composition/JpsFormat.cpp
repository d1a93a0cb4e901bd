#include "composition/JpsFormat.h"

#include <QtEndian>
#include <cstring>
#include <zlib.h>

#include "common/PoolRanges.h"

namespace coffrel::jps {

namespace {

constexpr size_t rowsPerBand = 64;

void setWhy(QString* why, const char* text)
{
    if (why)
        *why = QString::fromUtf8(text);
}

}  // namespace

quint16 encodePixel(quint32 argb)
{
    const quint32 a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return quint16((a >= 128 ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

quint32 decodePixel(quint16 word)
{
    const quint32 a = (word & 0x8000) ? 0xFFu : 0u;
    const quint32 r = ((word >> 10) & 0x1F) * 8 + 4, g = ((word >> 5) & 0x1F) * 8 + 4, b = (word & 0x1F) * 8 + 4;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

QByteArray encodeRaw(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage src = picture.format() == QImage::Format_ARGB32 ? picture
                                                                  : picture.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();
    QByteArray raw(qsizetype(w) * h * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(raw.data());
    const uchar* bits = src.constBits();
    const size_t bpl = size_t(src.bytesPerLine());
    coffrel::forRanges(size_t(h), rowsPerBand, [&](size_t y0, size_t y1) {
        for (size_t y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(bits + y * bpl);
            uchar* o = out + y * size_t(w) * 2;
            for (int x = 0; x < w; ++x)
                qToLittleEndian<quint16>(encodePixel(line[x]), o + 2 * x);
        }
    });
    return raw;
}

QImage decodeRaw(const QByteArray& raw, int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32);
    if (img.isNull())
        return img;
    const auto* in = reinterpret_cast<const uchar*>(raw.constData());
    uchar* bits = img.bits();
    const size_t bpl = size_t(img.bytesPerLine());
    const size_t words = size_t(raw.size()) / 2;
    coffrel::forRanges(size_t(height), rowsPerBand, [&](size_t y0, size_t y1) {
        for (size_t y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<quint32*>(bits + y * bpl);
            const size_t first = y * size_t(width);
            const size_t have = first >= words ? 0 : std::min(size_t(width), words - first);
            for (size_t x = 0; x < have; ++x)
                line[x] = decodePixel(qFromLittleEndian<quint16>(in + 2 * (first + x)));
            if (have < size_t(width))
                std::memset(line + have, 0, (size_t(width) - have) * 4);
        }
    });
    return img;
}

QByteArray encode(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QByteArray raw = encodeRaw(picture);
    QByteArray data;
    if (raw.size() >= compressFrom) {
        uLongf len = compressBound(uLong(raw.size()));
        data.resize(qsizetype(len));
        if (compress(reinterpret_cast<Bytef*>(data.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()),
                     uLong(raw.size())) != Z_OK)
            return {};
        data.resize(qsizetype(len));
    } else {
        data = raw;
    }
    QByteArray file(headerBytes, '\0');
    auto* h = reinterpret_cast<uchar*>(file.data());
    qToLittleEndian<quint32>(magic, h);
    qToLittleEndian<qint32>(qint32(data.size()), h + 4);
    qToLittleEndian<qint32>(qint32(raw.size()), h + 8);
    qToLittleEndian<qint32>(picture.width(), h + 12);
    qToLittleEndian<qint32>(picture.height(), h + 16);
    file += data;
    return file;
}

bool readHeader(const QByteArray& file, Header& header, QString* why)
{
    if (file.size() < headerBytes) {
        setWhy(why, "file shorter than its header");
        return false;
    }
    const auto* h = reinterpret_cast<const uchar*>(file.constData());
    header.magic = qFromLittleEndian<quint32>(h);
    header.storedLength = qFromLittleEndian<qint32>(h + 4);
    header.rawLength = qFromLittleEndian<qint32>(h + 8);
    header.width = qFromLittleEndian<qint32>(h + 12);
    header.height = qFromLittleEndian<qint32>(h + 16);
    if (header.magic != magic) {
        setWhy(why, "not a jps file");
        return false;
    }
    if (header.storedLength < 10 || header.width < 2 || header.height < 2) {
        setWhy(why, "header sizes too small");
        return false;
    }
    if (header.width > maxSide || header.height > maxSide || qint64(header.width) * header.height > maxPixels) {
        setWhy(why, "picture too large");
        return false;
    }
    if (qint64(header.rawLength) != qint64(header.width) * header.height * 2) {
        setWhy(why, "raw length is not width x height x 2");
        return false;
    }
    if (qint64(header.storedLength) > qint64(file.size()) - headerBytes) {
        setWhy(why, "stored length runs past the end of the file");
        return false;
    }
    return true;
}

QImage decode(const QByteArray& file, QString* why)
{
    Header hd;
    if (!readHeader(file, hd, why))
        return {};
    const QByteArray stored = QByteArray::fromRawData(file.constData() + headerBytes, hd.storedLength);
    if (hd.rawLength < compressFrom)
        return decodeRaw(stored, hd.width, hd.height);
    QByteArray raw(hd.rawLength, Qt::Uninitialized);
    uLongf len = uLongf(hd.rawLength);
    const int rc = uncompress(reinterpret_cast<Bytef*>(raw.data()), &len,
                              reinterpret_cast<const Bytef*>(stored.constData()), uLong(stored.size()));
    if (rc != Z_OK) {
        setWhy(why, "pixel data does not inflate");
        return {};
    }
    raw.truncate(qsizetype(len));
    return decodeRaw(raw, hd.width, hd.height);
}

void replaceColor(QImage& picture, quint32 findColor, quint32 newColor, int newAlpha)
{
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    // Windows colour (red low) to the rgb of an ARGB word (red high).
    auto rgbOf = [](quint32 c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    const quint32 find = rgbOf(findColor);
    const quint32 put = (quint32(qBound(0, newAlpha, 255)) << 24) | rgbOf(newColor);
    const int w = picture.width();
    uchar* bits = picture.bits();
    const size_t bpl = size_t(picture.bytesPerLine());
    coffrel::forRanges(size_t(picture.height()), rowsPerBand, [&](size_t y0, size_t y1) {
        for (size_t y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<quint32*>(bits + y * bpl);
            for (int x = 0; x < w; ++x)
                if ((line[x] & 0xFFFFFF) == find)
                    line[x] = put;
        }
    });
}

}  // namespace coffrel::jps
