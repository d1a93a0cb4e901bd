/*
 * Turns plain entry bytes into their stored form and back, in place in one buffer. encodeContent
 * and decodeContent choose the order of the two steps by type; scrambleContent picks the routine,
 * and the compression helpers do the rest. The n handed down is the plain size in both directions,
 * even while the buffer holds compressed bytes, because the key stream is derived from it.
 * Decoding therefore needs the same n, type and key as encoding.
 */
#include "library/ContentScramble.h"

#include <QtEndian>

#include "common/cInifile.h"
#include "library/CompressZIt.h"
#include "library/Modcrc32.h"

namespace coffrel {

namespace {
// Fixed values of the scramble types (the same in every library).
constexpr quint32 kM0 = 97, kA0 = 113;  // type 0: key byte (n mod M0) + A0
constexpr quint32 kD3 = 3, kS3 = 29;    // type 3: ((n div D3) + S3 * (i + 1)) mod 256
constexpr quint32 kS4 = 40503;          // type 4: (n xor K) + S4 * (i + 1)
static_assert(kM0 - 1 + kA0 < 256);

inline void xorWord(char* p, quint32 k)
{
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(p) ^ k, p);
}
}  // namespace

quint32 scrambleKeyFromSettings()
{
    cInifile* ini = settings();
    if (!ini)
        return kDefaultScrambleKey;
    QString v = ini->read(QStringLiteral("系统设置"), QStringLiteral("内容编码常数"), QString()).trimmed();
    bool ok = false;
    qlonglong k =
        v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toLongLong(&ok, 16) : v.toLongLong(&ok);
    // The range admits both the signed and the unsigned spelling of a 32-bit value: -1 and
    // 4294967295 give the same key.
    if (!ok || k < -2147483648LL || k > 4294967295LL)
        return kDefaultScrambleKey;
    return quint32(k);
}

void scrambleType0(QByteArray& b, qint32 n)
{
    if (n <= 0)
        return;
    const char k = char(quint32(n) % kM0 + kA0);
    // Byte 0 stays plain and at most bytes 1 to 20 change. With n = 100 the key byte is 100 mod 97
    // + 113 = 116; an empty buffer gives last = -1 and no pass.
    const qsizetype last = qMin<qsizetype>(qMin<qint32>(n, 20), b.size() - 1);
    char* p = b.data();
    for (qsizetype i = 1; i <= last; ++i)
        p[i] ^= k;
}

void scrambleType1(QByteArray&, qint32) {}

void scrambleType2(QByteArray& b, qint32 n, quint32 key)
{
    const qsizetype words = b.size() / 4;
    if (words <= 0)
        return;
    const quint32 k = quint32(n) ^ key;
    // The bound is inclusive, so up to 131073 words change. The 1 to 3 bytes after the last whole
    // word stay plain: in a 10-byte buffer, bytes 8 and 9.
    const qsizetype last = qMin<qsizetype>(words - 1, 131072);
    char* p = b.data();
    for (qsizetype i = 0; i <= last; ++i)
        xorWord(p + 4 * i, k);
}

void scrambleType3(QByteArray& b, qint32 n)
{
    if (b.isEmpty())
        return;
    const quint32 q = quint32(n) / kD3;
    const qsizetype last = qMin<qsizetype>(b.size() - 1, 262144);
    char* p = b.data();
    for (qsizetype i = 0; i <= last; ++i)
        p[i] ^= char((q + kS3 * quint32(i + 1)) & 0xFF);
}

void scrambleType4(QByteArray& b, qint32 n, quint32 key)
{
    if (n == 0 || b.size() <= 1)
        return;
    // In the pipeline b has the same length here both ways, since type 4 scrambles after
    // compressing and unscrambles before decompressing. Both directions thus cover the same words.
    const qsizetype words = qMin<qsizetype>(qsizetype(quint32(n)), b.size()) / 4;
    if (words <= 0)
        return;
    const quint32 base = quint32(n) ^ key;
    const qsizetype last = qMin<qsizetype>(words - 1, 16384);
    char* p = b.data();
    for (qsizetype i = 0; i <= last; ++i)
        xorWord(p + 4 * i, base + kS4 * quint32(i + 1));
}

void scrambleContent(QByteArray& b, qint32 n, qint32 type, quint32 key)
{
    switch (type) {
        case 0:
            scrambleType0(b, n);
            break;
        case 1:
            scrambleType1(b, n);
            break;
        case 2:
            scrambleType2(b, n, key);
            break;
        case 3:
            scrambleType3(b, n);
            break;
        case 4:
            scrambleType4(b, n, key);
            break;
        default:
            break;
    }
}

bool compressIfWorth(QByteArray& b)
{
    if (b.size() < 256)
        return false;
    CompressZIt z;
    return z.CompressData(b) == 0;
}

bool decompressExact(QByteArray& b, qint32 n)
{
    if (n < 0)
        return false;
    // The work is done on a copy, so a failure leaves the caller's bytes as they were.
    QByteArray work = b;
    CompressZIt z;
    if (work.size() < 2 || z.DecompressData(work, n) != 0 || work.size() != n)
        return false;
    b = work;
    return true;
}

bool encodeContent(QByteArray& b, qint32 n, bool& zed, qint32 type, quint32 key)
{
    if (type < 3) {
        scrambleContent(b, n, type, key);
        zed = zed && compressIfWorth(b);
    } else {
        zed = zed && compressIfWorth(b);
        scrambleContent(b, n, type, key);
    }
    return true;
}

bool decodeContent(QByteArray& b, qint32 n, bool zed, qint32 type, quint32 key)
{
    if (type < 3) {
        if (zed && !decompressExact(b, n))
            return false;
        scrambleContent(b, n, type, key);
    } else {
        scrambleContent(b, n, type, key);
        if (zed && !decompressExact(b, n))
            return false;
    }
    return true;
}

bool decodeContentChecked(QByteArray& b, qint32 n, bool zed, qint32 crc, qint32 type, quint32 key)
{
    if (!decodeContent(b, n, zed, type, key))
        return false;
    return getCRC32(b) == crc;
}

}  // namespace coffrel
