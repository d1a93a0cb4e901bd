// Content encoding: the scramble types, the compression step, the whole pipeline, CRCs, compression flags.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include "../support/TestSupport.h"
#include "common/TextCodec.h"
#include "common/cInifile.h"
#include "library/CompressTypes.h"
#include "library/CompressZIt.h"
#include "library/ContentScramble.h"
#include "library/Modcrc32.h"
#include "library/clsCRC.h"
#include "library/ctreebook.h"

using namespace coffrel;

namespace {

// The seed is fixed, so the same call gives the same bytes again. Tests use this to compare
// against a fresh pattern instead of keeping a copy.
QByteArray pattern(qsizetype n, quint32 seed = 7)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// Which byte positions a scramble changed.
QList<qsizetype> changed(const QByteArray& a, const QByteArray& b)
{
    // Only the positions of a are visited, so b must be at least as long. Scrambling in place
    // keeps the length, which satisfies this.
    QList<qsizetype> out;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out << i;
    return out;
}

TEST(Scramble, EachTypeChangesOnlyItsRangeAndUndoesItself)
{
    // The buffer length and n are separate because the scramble must respect both. With type 0,
    // length 10 and n 3, only positions 1 to 3 change; with type 3, length 100 and n 1000, it
    // stops at position 99. The word types skip an incomplete tail: type 2 on 10 bytes changes 0
    // to 7, and on 3 bytes nothing.
    struct Case {
        int type;
        qsizetype len;
        qint32 n;
        qsizetype first, last;  // range that may change; last < first: nothing
    } cases[] = {
        {0, 5, 5, 1, 4},       {0, 100, 100, 1, 20},
        {0, 10, 3, 1, 3},      {1, 50, 50, 0, -1},
        {7, 50, 50, 0, -1},    {2, 10, 10, 0, 7},
        {2, 3, 3, 0, -1},      {2, 600000, 600000, 0, 524291},
        {3, 100, 1000, 0, 99}, {3, 300000, 300000, 0, 262144},
        {4, 7, 7, 0, 3},       {4, 7, 0, 0, -1},
        {4, 3, 3, 0, -1},      {4, 100, 1000, 0, 99},
        {4, 100, 10, 0, 7},    {4, 70000, 70000, 0, 65539},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " len " << c.len << " n " << c.n);
        const QByteArray plain = pattern(c.len);
        // The copy shares its data with plain until it is written to, so plain keeps the original
        // bytes for both comparisons.
        QByteArray b = plain;
        scrambleContent(b, c.n, c.type);
        const auto diff = changed(plain, b);
        if (c.last < c.first) {
            EXPECT_TRUE(diff.isEmpty());
        } else {
            ASSERT_FALSE(diff.isEmpty());
            EXPECT_GE(diff.first(), c.first);
            EXPECT_LE(diff.last(), c.last);
            // Nearly every position of the range changes (a key byte is rarely zero).
            EXPECT_GE(diff.size(), (c.last - c.first + 1) * 9 / 10);
        }
        // The same call with the same n and type is its own inverse; there is no separate
        // unscramble function to test.
        scrambleContent(b, c.n, c.type);
        EXPECT_EQ(b, plain);
    }
    // Type 0 uses one key byte for all its positions.
    QByteArray z(30, '\0');
    // Zero bytes make the key visible: position 0 stays 0, and the 20 positions after it must all
    // end up with one and the same value.
    scrambleType0(z, 30);
    EXPECT_EQ(z[0], '\0');
    EXPECT_EQ(QByteArray(z.mid(1, 20)), QByteArray(20, z[1]));
    // The key constant matters for the word types.
    QByteArray a = pattern(64), b = a;
    scrambleType4(a, 64, kDefaultScrambleKey);
    scrambleType4(b, 64, 12345);
    EXPECT_NE(a, b);
}

TEST(Compression, ThresholdAndZlibWrapper)
{
    // The two sizes sit on either side of the threshold: 255 bytes are refused and left as they
    // were, 256 are compressed.
    QByteArray small(255, 'a'), big(256, 'a');
    EXPECT_FALSE(compressIfWorth(small));
    EXPECT_EQ(small, QByteArray(255, 'a'));
    EXPECT_TRUE(compressIfWorth(big));
    EXPECT_LT(big.size(), 256);
    // The stream does not replace the stored size: the caller must hand over the exact original
    // length, here 256.
    EXPECT_TRUE(decompressExact(big, 256));
    EXPECT_EQ(big, QByteArray(256, 'a'));

    CompressZIt z;
    QByteArray one("x");
    // One byte counts as success although nothing is compressed. The buffer stays as it is, and
    // OriginalSize reads 0, not 1.
    EXPECT_EQ(z.CompressData(one), 0);
    EXPECT_EQ(one, QByteArray("x"));
    EXPECT_EQ(z.OriginalSize(), 0);
    QByteArray text(5000, 'q');
    ASSERT_EQ(z.CompressData(text), 0);
    EXPECT_EQ(z.OriginalSize(), 5000);
    EXPECT_EQ(z.CompressedSize(), text.size());
    // Kept to show that a failed decompression leaves the buffer alone. That is why the second
    // attempt below, with the right size, can still succeed on the same bytes.
    const QByteArray stream = text;
    EXPECT_NE(z.DecompressData(text, 100), 0) << "too small a size";
    EXPECT_EQ(text, stream);
    EXPECT_EQ(z.OriginalSize(), 0);
    ASSERT_EQ(z.DecompressData(text, 5000), 0);
    EXPECT_EQ(text, QByteArray(5000, 'q'));
}

TEST(Pipeline, EveryTypeAndSizeComesBack)
{
    // No library is opened: with the type given explicitly, encoding and decoding work on the
    // bytes alone.
    ctreebook book;
    for (int type = 0; type <= 5; ++type)
        for (qsizetype len : {0, 1, 5, 255, 256, 1000, 70000})
            for (bool wanted : {true, false}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " len " << len << " zed " << wanted);
                // Long inputs are mostly one repeated byte, so they compress well; the random tail
                // of 10 bytes makes 1000 into 1010. Shorter ones are purely random.
                const QByteArray plain = len > 600 ? QByteArray(len, 'z') + pattern(10) : pattern(len);
                const qint32 n = qint32(plain.size());
                const qint32 crc = getCRC32(plain);
                QByteArray b = plain;
                // The flag goes in as a wish and comes back as what was done. Decoding must get
                // the returned value: for 255 bytes it comes back false even when compression was
                // wanted.
                bool zed = wanted;
                ASSERT_TRUE(book.encodeData(b, n, zed, type));
                // Size alone decides: 256 random bytes, which hardly shrink, are still expected to
                // be marked as compressed.
                EXPECT_EQ(zed, wanted && n >= 256);
                // Uncompressed rows of types 1 and 5 are not required to differ from the plain
                // bytes. Rows under two bytes are exempt as well, since type 0, for one, starts at
                // position 1.
                if ((type != 1 && type != 5) || zed)
                    EXPECT_TRUE(n < 2 || b != plain || (type == 4 && n < 4));
                ASSERT_TRUE(book.decodeDataChecked(b, n, zed, crc, type));
                EXPECT_EQ(b, plain);
            }
}

TEST(Pipeline, DamagedRowsAreReportedNotReturned)
{
    ctreebook book;
    const QByteArray plain = QByteArray(4000, 'k') + pattern(100);
    const qint32 n = qint32(plain.size());
    const qint32 crc = getCRC32(plain);
    for (int type : {0, 4}) {
        QByteArray stored = plain;
        bool zed = true;
        ASSERT_TRUE(book.encodeData(stored, n, zed, type));
        ASSERT_TRUE(zed);
        QByteArray cut = stored.left(stored.size() / 2);
        EXPECT_FALSE(book.decodeData(cut, n, true, type)) << "a cut stream";
        QByteArray wrongSize = stored;
        // The true size is 4100, so 4101 must fail: a size that is only nearly right is refused
        // too.
        EXPECT_FALSE(book.decodeData(wrongSize, n + 1, true, type)) << "a stream of another size";
        QByteArray ok = stored;
        // Stream and size are right here and one bit of the CRC is flipped, so only the CRC
        // comparison can cause the refusal.
        EXPECT_FALSE(book.decodeDataChecked(ok, n, true, crc ^ 1, type)) << "a CRC that does not match";
        // Uncompressed rows: a changed byte shows in the CRC.
        QByteArray raw = plain;
        bool noZip = false;
        book.encodeData(raw, n, noZip, type);
        // For type 0 this position lies far beyond the scrambled places 1 to 20, so the damage
        // hits a byte stored in plain form.
        raw[3000] = char(raw[3000] ^ 0x55);
        EXPECT_FALSE(book.decodeDataChecked(raw, n, false, crc, type));
    }
    QByteArray junk = pattern(300);
    // Random bytes are no valid stream: the result is 0 and the buffer must still hold them,
    // checked against a pattern from the same seed.
    EXPECT_EQ(book.unZip2bin(junk, 1000), 0);
    EXPECT_EQ(junk, pattern(300));
}

TEST(Pipeline, LibraryTypeAndTextHelpers)
{
    const QString path = test::freshDir(QStringLiteral("pipe")) + QStringLiteral("p.cfk");
    ctreebook book;
    ASSERT_TRUE(book.createBookMDB(path));
    ASSERT_TRUE(book.openDB(path));
    const QByteArray plain = pattern(3000);
    QByteArray own = plain, four = plain;
    bool z1 = true, z2 = true;
    // Type -1 stands for the library's own encode type. Comparing with an explicit 4 shows which
    // type a new library has.
    book.encodeData(own, 3000, z1, -1);
    book.encodeData(four, 3000, z2, 4);
    EXPECT_EQ(own, four) << "a new library encodes with type 4";
    ASSERT_TRUE(book.setEncodeType(0));
    QByteArray zero = plain;
    // After the change to type 0, -1 must follow at once, without opening the library again.
    book.encodeNr(zero, 3000, -1);
    QByteArray expect = plain;
    scrambleType0(expect, 3000);
    EXPECT_EQ(zero, expect);

    QByteArray b;
    // Starts at -1 so that the 0 expected below must have been written by the call. An empty text
    // gives length 0, CRC 0 and a single zero byte.
    qint32 crc = -1;
    EXPECT_EQ(book.zipStr2bin(QString(), b, crc), 0);
    EXPECT_EQ(crc, 0);
    EXPECT_EQ(b, QByteArray(1, '\0'));
    const QString text = QStringLiteral("中文内容，").repeated(40);
    const qint32 n = book.zipStr2bin(text, b, crc);
    // The count is in code page 936 bytes before compression: five characters of two bytes each,
    // 40 times, make 400, although the text has only 200 UTF-16 units. Decoding needs this number
    // back.
    EXPECT_EQ(n, 400);
    EXPECT_EQ(crc, getCRC32(toGB(text)));
    EXPECT_EQ(book.unZip2Text(b, n), text);
    ASSERT_EQ(book.zipStr2bin(QStringLiteral("a"), b, crc), 1);
    EXPECT_EQ(book.unZip2Text(b, 1), QStringLiteral("a"));

    // The linked-file reader unscrambles with the library's type.
    const QString linked = test::freshDir(QStringLiteral("pipe2")) + QStringLiteral("l.bin");
    QByteArray onDisk = plain;
    // The library is on type 0 since the change above, so both writing and reading the linked file
    // use that type.
    book.encodeNr(onDisk, 3000, -1);
    QFile f(linked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(onDisk);
    f.close();
    QByteArray back;
    EXPECT_EQ(book.loadLinkedFile(linked, back), 3000);
    EXPECT_EQ(back, plain);
    // A missing file gives 0 bytes and no error text.
    EXPECT_EQ(book.loadLinkedFile(linked + QStringLiteral("x"), back), 0);
}

TEST(Pipeline, ScrambleKeyIsASetting)
{
    const QString dir = test::freshDir(QStringLiteral("key"));
    cInifile ini(dir + QStringLiteral("Coffrel.ini"));
    setSettings(&ini);
    ctreebook standard;
    EXPECT_EQ(standard.scrambleKey(), kDefaultScrambleKey);
    // The book built after this write must use the new key; the one before it was built while the
    // setting was absent and showed the default.
    ini.write(QStringLiteral("系统设置"), QStringLiteral("内容编码常数"), QStringLiteral("12345"));
    ctreebook other;
    EXPECT_EQ(other.scrambleKey(), 12345u);
    EXPECT_EQ(standard.defDBPassword().size(), 12);
    ini.write(QStringLiteral("系统设置"), QStringLiteral("defDBPassword"), QStringLiteral("abc"));
    EXPECT_EQ(ctreebook().defDBPassword(), QStringLiteral("abc"));
    // The settings pointer is global and ini is a local object, so it must be cleared before the
    // test ends or later code would read through a dangling pointer.
    setSettings(nullptr);
}

TEST(Crc, CheckValues)
{
    // The well-known CRC-32 check value 0xCBF43926, read as a signed 32-bit number. CRCs are
    // stored signed here, so negative values are normal.
    EXPECT_EQ(getCRC32(QByteArray("123456789")), -873187034);
    EXPECT_EQ(getCRC32(QByteArray()), 0);

    clsCRC c;
    EXPECT_EQ(c.Algorithm(), -1);
    EXPECT_EQ(c.CalculateString(QStringLiteral("123456789")).toInt(), qint32(0xCBF43926u));
    const QByteArray data = pattern(1001);
    const QVariant whole = c.CalculateBytes(data);
    c.Clear();
    // Fed in pieces of 400 and 601 bytes, the 1001 bytes must give the value of one call. The
    // Clear before it matters, as AddBytes continues from the current state.
    c.AddBytes(data.left(400));
    EXPECT_EQ(c.AddBytes(data.mid(400)), whole);
    EXPECT_EQ(c.AddBytes(QByteArray()), whole);
    c.setAlgorithm(0);
    EXPECT_EQ(c.Algorithm(), 0);
    EXPECT_EQ(c.CalculateString(QStringLiteral("123456789")).toInt(), 0x31C3);
    // Leaves a state behind on purpose: choosing algorithm 0 again, though it is already active,
    // must still bring the value back to 0.
    c.AddBytes(QByteArray("abc"));
    c.setAlgorithm(0);
    EXPECT_EQ(c.Value().toInt(), 0) << "selecting resets";
    c.setValue(0x1234);
    EXPECT_EQ(c.Value().toInt(), 0x1234);
    // An unknown number falls back to -1, the CRC-32 algorithm.
    c.setAlgorithm(5);
    EXPECT_EQ(c.Algorithm(), -1);
    // Unlike the 16-bit case above, what is set does not read back unchanged: 0 comes back as -1,
    // which fits the final inversion of CRC-32.
    c.setValue(0);
    EXPECT_EQ(c.Value().toInt(), -1);

    // The result is two bytes with the high one first. An empty input shows the start value FF FF,
    // which is why this differs from the 0x31C3 of algorithm 0 for the same digits.
    EXPECT_EQ(clsCRC::CRC_CCITT(QByteArray("123456789")), QByteArray("\x29\xB1", 2));
    EXPECT_EQ(clsCRC::CRC_CCITT(QByteArray()), QByteArray("\xFF\xFF", 2));
    // Long arrays are covered to their end.
    QByteArray longer = pattern(40000);
    QByteArray changedTail = longer;
    // One bit of the very last byte is flipped, at an index beyond the range of a signed 16-bit
    // counter.
    changedTail[39999] = char(changedTail[39999] ^ 1);
    EXPECT_NE(clsCRC::CRC_CCITT(longer), clsCRC::CRC_CCITT(changedTail));

    const QString dir = test::freshDir(QStringLiteral("crcfile"));
    QFile e(dir + QStringLiteral("empty"));
    e.open(QIODevice::WriteOnly);
    e.close();
    // An empty file gives an invalid variant just like a missing one, so the caller cannot tell
    // them apart by the result.
    EXPECT_FALSE(c.CalculateFile(dir + QStringLiteral("empty")).isValid());
    EXPECT_FALSE(c.CalculateFile(dir + QStringLiteral("missing")).isValid());
    QFile f(dir + QStringLiteral("data"));
    f.open(QIODevice::WriteOnly);
    f.write(data);
    f.close();
    EXPECT_EQ(c.CalculateFile(dir + QStringLiteral("data")), c.CalculateBytes(data));
}

TEST(CompressFlags, LookupAndFallback)
{
    EXPECT_EQ(compressTypeCount(), 11);
    setTypeCompress(QStringLiteral("txt"), 0);
    setTypeCompress(QStringLiteral("其它"), 1);
    // The lookup is case-sensitive and answers -99 for an unknown type. So TXT does not find the 0
    // set for txt and takes the fallback entry 其它, which is 1 here.
    EXPECT_EQ(findTypeCompress(QStringLiteral("TXT")), -99);
    EXPECT_FALSE(isTypeCompressed(QStringLiteral("txt")));
    EXPECT_TRUE(isTypeCompressed(QStringLiteral("TXT")));
    EXPECT_TRUE(isTypeCompressed(QStringLiteral("bmp")));

    cInifile ini(test::freshDir(QStringLiteral("flags")) + QStringLiteral("Coffrel.ini"));
    ini.write(QStringLiteral("文件类型压缩指定"), QStringLiteral("jpg"), QStringLiteral("0"));
    ini.write(QStringLiteral("文件类型压缩指定"), QStringLiteral("txt"), QStringLiteral("1"));
    // Loading replaces the flags set above: txt turns from 0 to 1, and the fallback drops to 0
    // because the file has no entry for it.
    loadCompressTypes(ini);
    EXPECT_TRUE(isTypeCompressed(QStringLiteral("txt")));
    EXPECT_FALSE(isTypeCompressed(QStringLiteral("jpg")));
    EXPECT_FALSE(isTypeCompressed(QStringLiteral("bmp"))) << "其它 missing from the file reads as 0";
    // Set after loading, so the 1 read back from the file can only come from saveCompressTypes.
    setTypeCompress(QStringLiteral("其它"), 1);
    saveCompressTypes(ini);
    EXPECT_EQ(ini.read(QStringLiteral("文件类型压缩指定"), QStringLiteral("其它")), QStringLiteral("1"));
}

}  // namespace
