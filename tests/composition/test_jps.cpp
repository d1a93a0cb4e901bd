// The jps codec: the pixel word table, the header rules and the reader's refusals of damaged files.
#include <gtest/gtest.h>

#include <QtEndian>
#include <zlib.h>

#include "composition/JpsFormat.h"

namespace jps = coffrel::jps;

namespace {

QImage filled(int w, int h, quint32 argb)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(argb);
    return img;
}

void putInt(QByteArray& file, int offset, qint32 v)
{
    qToLittleEndian<qint32>(v, reinterpret_cast<uchar*>(file.data()) + offset);
}

TEST(JpsPixels, EncodeAndDecodeTable)
{
    struct Case {
        quint32 argb;  // straight source pixel
        quint16 word;
        quint32 decoded;
    } cases[] = {
        {0x00FFFFFF, 0x7FFF, 0x00FCFCFC},  // transparent white keeps its colour bits
        {0xFFFF8007, 0xFE00, 0xFFFC8404},  // red 255, green 128, blue 7
        {0x7F000000, 0x0000, 0x00040404},  // alpha 127: transparent
        {0x80000000, 0x8000, 0xFF040404},  // alpha 128: opaque
        {0xFF0F0F0F, 0x8421, 0xFF0C0C0C},  // low bits dropped, not rounded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jps::encodePixel(c.argb), c.word) << std::hex << c.argb;
        EXPECT_EQ(jps::decodePixel(c.word), c.decoded) << std::hex << c.word;
    }
}

TEST(JpsFile, SmallPicturesAreStoredRawLargerOnesCompressed)
{
    // 8 x 8: raw length 128, stored as it stands; 8 x 16: exactly 256, compressed.
    const QByteArray small = jps::encode(filled(8, 8, 0xFFFF8007));
    ASSERT_EQ(small.size(), 36 + 128);
    EXPECT_EQ(small.left(4), QByteArray::fromHex("FFCAACEE"));
    EXPECT_EQ(qFromLittleEndian<qint32>(small.constData() + 4), 128);
    EXPECT_EQ(qFromLittleEndian<qint32>(small.constData() + 8), 128);
    EXPECT_EQ(small.mid(20, 16), QByteArray(16, '\0'));
    EXPECT_EQ(jps::decode(small), filled(8, 8, 0xFFFC8404));

    const QByteArray big = jps::encode(filled(8, 16, 0x00FFFFFF));
    ASSERT_GT(big.size(), 36);
    const qint32 stored = qFromLittleEndian<qint32>(big.constData() + 4);
    EXPECT_EQ(stored, big.size() - 36);
    EXPECT_LT(stored, 256);
    QByteArray raw(256, '\0');
    uLongf len = 256;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &len,
                         reinterpret_cast<const Bytef*>(big.constData() + 36), uLong(stored)),
              Z_OK);
    EXPECT_EQ(len, 256u);
    EXPECT_EQ(jps::decode(big), filled(8, 16, 0x00FCFCFC));
}

TEST(JpsFile, PixelsKeepTheirPlaces)
{
    QImage img(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x % 2 ? 0xFF000000u : 0u) | quint32(x * 7 << 16) | quint32(y * 11 << 8) | quint32(x + y));
    const QImage back = jps::decode(jps::encode(img));
    ASSERT_EQ(back.size(), img.size());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(back.pixel(x, y), jps::decodePixel(jps::encodePixel(img.pixel(x, y)))) << x << "," << y;
}

TEST(JpsFile, DamagedHeadersAreRefused)
{
    const QByteArray good = jps::encode(filled(40, 30, 0xFF123456));
    ASSERT_FALSE(jps::decode(good).isNull());
    struct Case {
        const char* what;
        int offset;
        qint32 value;
    } cases[] = {
        {"magic", 0, 0x12345678},
        {"stored length 9", 4, 9},
        {"width 1", 12, 1},
        {"height 1", 16, 1},
        {"raw length not width x height x 2", 8, 40 * 30 * 2 - 2},
        {"stored length past the end", 4, 0x7FFFFFF0},
        {"width beyond the cap", 12, 1 << 30},
        {"width 30000 without a raw length to match", 12, 30000},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        putInt(bad, c.offset, c.value);
        QString why;
        EXPECT_TRUE(jps::decode(bad, &why).isNull()) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    // Declared sizes whose product overflows 32 bits with a matching (wrapped) raw length.
    QByteArray wrap = good;
    putInt(wrap, 12, 32768);
    putInt(wrap, 16, 32768);
    putInt(wrap, 8, 0);
    EXPECT_TRUE(jps::decode(wrap).isNull());
    EXPECT_TRUE(jps::decode(good.left(20)).isNull());
    // Pixel data that does not inflate.
    QByteArray garbled = good;
    for (int i = 36; i < garbled.size(); ++i)
        garbled[i] = char(0x5A);
    EXPECT_TRUE(jps::decode(garbled).isNull());
}

TEST(JpsFile, ShortRawDataLeavesTheRestTransparent)
{
    // A raw (uncompressed) file whose data ends early: the pixels after it are transparent black.
    QByteArray file = jps::encode(filled(8, 8, 0xFFFFFFFF));
    file.truncate(36 + 64);
    putInt(file, 4, 64);
    const QImage img = jps::decode(file);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(7, 3), 0xFFFCFCFCu);
    EXPECT_EQ(img.pixel(0, 4), 0u);
    EXPECT_EQ(img.pixel(7, 7), 0u);
}

TEST(JpsFile, CompressedDataLongerOrShorterThanTheRawLength)
{
    // Pixel data that inflates to more than the header's raw length is refused.
    QByteArray longer = jps::encode(filled(40, 30, 0xFF00FF00));
    putInt(longer, 12, 20);
    putInt(longer, 8, 20 * 30 * 2);
    EXPECT_TRUE(jps::decode(longer).isNull());
    // Pixel data that inflates to less leaves the rest transparent black.
    const QByteArray raw = jps::encodeRaw(filled(40, 10, 0xFFFFFFFF));
    uLongf len = compressBound(uLong(raw.size()));
    QByteArray z(qsizetype(len), '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()),
                       uLong(raw.size())),
              Z_OK);
    z.truncate(qsizetype(len));
    QByteArray shorter = jps::encode(filled(40, 30, 0)).left(36) + z;
    putInt(shorter, 4, z.size());
    const QImage img = jps::decode(shorter);
    ASSERT_EQ(img.size(), QSize(40, 30));
    EXPECT_EQ(img.pixel(39, 9), 0xFFFCFCFCu);
    EXPECT_EQ(img.pixel(0, 10), 0u);
    EXPECT_EQ(img.pixel(39, 29), 0u);
    // A stream cut short is refused.
    QByteArray cut = jps::encode(filled(40, 30, 0xFF123456));
    cut.chop(4);
    putInt(cut, 4, cut.size() - 36);
    EXPECT_TRUE(jps::decode(cut).isNull());
}

TEST(JpngKey, ReplaceColorMatchesExactRgbOnly)
{
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, 0xFF000000);  // opaque black
    img.setPixel(1, 0, 0x00000000);  // transparent with black colour bytes
    img.setPixel(2, 0, 0x00010000);  // transparent, red 1
    jps::replaceColor(img, 0, jps::jpngKeyColor, 255);
    EXPECT_EQ(img.pixel(0, 0), 0xFF112010u);
    EXPECT_EQ(img.pixel(1, 0), 0xFF112010u);
    EXPECT_EQ(img.pixel(2, 0), 0x00010000u);
}

}  // namespace
