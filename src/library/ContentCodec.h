#pragma once
// The content pipeline of one library: the scramble of the library's encode type (a property of its content
// table) and zlib compression, both ways, and the content rows read through it. The stored form is
// "scramble, then compress" for types 0 to 2 and "compress, then scramble" for types 3 and 4.
#include <QByteArray>
#include <QString>

#include "library/CompressZIt.h"

namespace coffrel::library {

class FolderPasswords;
class LibraryTables;

class ContentCodec {
public:
    ContentCodec(LibraryTables& tables, FolderPasswords& passwords);

    // The library's encode type (0 when no library is open), and changing it.
    qint32 encodeType();
    bool setEncodeType(qint32 type);
    // codetype -1: the library's own. zed in: compression wanted; out: compressed.
    bool encode(QByteArray& b, qint32 sz, bool& zed, qint32 codetype = -1);
    // False when the stored bytes do not decompress to sz bytes.
    bool decode(QByteArray& b, qint32 sz, bool zed, qint32 codetype = -1);
    // Decoding plus the check of the stored CRC-32 of the plain bytes.
    bool decodeChecked(QByteArray& b, qint32 sz, bool zed, qint32 crc, qint32 codetype = -1);
    // The two orders of the pipeline, whatever the type.
    bool encodeScrambleFirst(QByteArray& b, qint32 sz, bool& zed, qint32 codetype);
    bool decodeScrambleFirst(QByteArray& b, qint32 sz, bool zed, qint32 codetype);
    bool encodeCompressFirst(QByteArray& b, qint32 sz, bool& zed, qint32 codetype);
    bool decodeCompressFirst(QByteArray& b, qint32 sz, bool zed, qint32 codetype);
    // The scramble alone (its own inverse); entype -1: the library's type.
    void scramble(QByteArray& b, qint32 n, qint32 entype = -1);

    // Text to compressed code page 936 bytes: the byte count before compression, -1 when compression failed,
    // 0 for an empty text (b then holds one 0 byte, crc 0).
    qint32 zipStr2bin(const QString& nr, QByteArray& b, qint32& crc);
    // Compression in place from 256 bytes on; true when compressed.
    bool zipBin2bin(QByteArray& nr);
    QString unZip2Text(const QByteArray& b, qint32 n);
    // n when the bytes decompress to exactly n bytes (b then holds them), else 0.
    qint32 unZip2bin(QByteArray& b, qint32 n);
    // A whole file unscrambled with the library's type (no decompression); its length, 0 on failure.
    qint32 loadLinkedFile(const QString& FName, QByteArray& b);

    // The validated reads of a content row, the only way content leaves the library decoded. Nothing is read
    // of an entry inside a locked folder, of a folder's row (its password) or of a row whose declared size does
    // not fit what is stored (see plausibleSize).
    // The content row of id: its stored size, its bytes decoded into b when it has any; 0 without a row (b
    // untouched).
    qint32 readRow(qint32 id, QByteArray& b);
    // The plain bytes of id's content row; false without a row, without content or when they fail to decode.
    bool readPlain(qint32 id, QByteArray& plain);
    // Whether a row's declared plain size can belong to its stored bytes: at most the stored length when not
    // compressed, at most what zlib can expand them to (and a sane maximum) when compressed. A damaged or
    // hostile row cannot make a read allocate more.
    static bool plausibleSize(qint64 size, qint64 storedLength, bool zed);
    // The largest plain content a row may declare.
    static constexpr qint64 kMaxContent = qint64(1) << 31;

    CompressZIt* compressor() { return &m_zip; }
    // The scramble key constant in use (a setting, read at construction).
    quint32 key() const { return m_key; }
    void setKey(quint32 k) { m_key = k; }

private:
    qint32 resolve(qint32 codetype) { return codetype == -1 ? encodeType() : codetype; }

    // The row the content cursor stands on, read and checked: false for a row that may not be read.
    bool currentRow(qint32 id, QByteArray& stored, qint32& size, bool& zed);

    LibraryTables& m_tables;
    FolderPasswords& m_passwords;
    CompressZIt m_zip;
    quint32 m_key;
};

}  // namespace coffrel::library
