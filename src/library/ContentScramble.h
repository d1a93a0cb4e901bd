#pragma once
// The content scramble of library entries: five types, each an exclusive-or with a key stream that depends
// only on the plain size n and the position, so scrambling and unscrambling are the same operation.
// The key constant is a setting ("系统设置" / "内容编码常数", default 1014098189 = 0x3c71e90d); libraries read
// back only with the value they were written with.
#include <QByteArray>
#include <QtGlobal>

namespace coffrel {

inline constexpr quint32 kDefaultScrambleKey = 0x3c71e90du;

// The key constant from the settings (the default when there are no settings or no key).
quint32 scrambleKeyFromSettings();

void scrambleType0(QByteArray& b, qint32 n);
void scrambleType1(QByteArray& b, qint32 n);
void scrambleType2(QByteArray& b, qint32 n, quint32 key = kDefaultScrambleKey);
void scrambleType3(QByteArray& b, qint32 n);
void scrambleType4(QByteArray& b, qint32 n, quint32 key = kDefaultScrambleKey);
// Types 0 to 4; any other type leaves the buffer alone.
void scrambleContent(QByteArray& b, qint32 n, qint32 type, quint32 key = kDefaultScrambleKey);

// The whole stored form of one entry's content, both ways. The type is resolved already (0..4 or other).
// Encoding: `zed` in: compression wanted, out: the bytes were compressed (only from 256 bytes on).
bool encodeContent(QByteArray& b, qint32 n, bool& zed, qint32 type, quint32 key = kDefaultScrambleKey);
// Decoding fails (false, buffer undefined) when a compressed row does not decompress to exactly n bytes.
bool decodeContent(QByteArray& b, qint32 n, bool zed, qint32 type, quint32 key = kDefaultScrambleKey);
// Decoding plus the stored CRC-32 check of the plain bytes.
bool decodeContentChecked(QByteArray& b, qint32 n, bool zed, qint32 crc, qint32 type,
                          quint32 key = kDefaultScrambleKey);

// Compression step of the pipeline: in place, only for 256 bytes or more; true when compressed.
bool compressIfWorth(QByteArray& b);
// Decompression to exactly n bytes; false (buffer unchanged) otherwise.
bool decompressExact(QByteArray& b, qint32 n);

}  // namespace coffrel
