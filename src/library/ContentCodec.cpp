/*
 * Turns plain content into its stored form and back by combining a scramble with zlib compression.
 * The resolved code type fixes the order of the two steps: below 3 content is scrambled and then
 * compressed, from 3 on it is compressed and then scrambled, and decoding undoes the steps in
 * reverse. The plain size and the compressed flag must be kept beside the bytes, since decoding
 * needs both. Row reads first pass through one gate that checks the row, the folder lock and the
 * declared size.
 */
#include "library/ContentCodec.h"

#include <zlib.h>

#include <QFile>
#include <limits>

#include "common/TextCodec.h"
#include "library/ContentScramble.h"
#include "library/FolderPasswords.h"
#include "library/LibraryFields.h"
#include "library/LibraryTables.h"
#include "library/Modcrc32.h"

namespace F = coffrel::fields;

namespace coffrel::library {

ContentCodec::ContentCodec(LibraryTables& tables, FolderPasswords& passwords)
    : m_tables(tables), m_passwords(passwords), m_key(scrambleKeyFromSettings())
{
}

// Rejects a declared size the stored bytes cannot yield, before decoding relies on it. With 10
// stored bytes, a compressed row may declare up to 11344 bytes and an uncompressed one up to 10.
bool ContentCodec::plausibleSize(qint64 size, qint64 storedLength, bool zed)
{
    if (size < 0 || size > kMaxContent)
        return false;
    // zlib expands at most about 1032 to 1; a scrambled row is as long as its content.
    return zed ? size <= storedLength * 1032 + 1024 : size <= storedLength;
}

// Moves the table to the row of id and reads its fields from there. The outputs may already be
// filled when a later check returns false, so callers must use them only on true.
bool ContentCodec::currentRow(qint32 id, QByteArray& stored, qint32& size, bool& zed)
{
    if (!m_tables.seekNr(id))
        return false;
    dao::Recordset* nr = m_tables.nr();
    size = nr->value(F::size).toInt();
    zed = nr->value(F::zed).toBool();
    // The caller's buffer holds the only copy: decoding it in place copies nothing more.
    if (!nr->readBinary(F::nr, stored))
        return false;
    // A folder's row holds its password; an entry of a locked folder stays closed.
    if (m_tables.isFolder(id) || m_passwords.isLocked(id))
        return false;
    return plausibleSize(size, stored.size(), zed);
}

qint32 ContentCodec::encodeType()
{
    return m_tables.intProperty(m_tables.nrTab(), F::encodeType);
}

bool ContentCodec::setEncodeType(qint32 type)
{
    return m_tables.setIntProperty(m_tables.nrTab(), F::encodeType, type);
}

bool ContentCodec::encode(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    const qint32 t = resolve(codetype);
    return t < 3 ? encodeScrambleFirst(b, sz, zed, t) : encodeCompressFirst(b, sz, zed, t);
}

bool ContentCodec::decode(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    const qint32 t = resolve(codetype);
    return t < 3 ? decodeScrambleFirst(b, sz, zed, t) : decodeCompressFirst(b, sz, zed, t);
}

// The checksum is taken over the decoded bytes, so it must have been computed from the plain
// content, not the stored form.
bool ContentCodec::decodeChecked(QByteArray& b, qint32 sz, bool zed, qint32 crc, qint32 codetype)
{
    return decode(b, sz, zed, codetype) && getCRC32(b) == crc;
}

// zed goes in as the wish to compress and comes out as what happened, and the caller must store
// that result. Content of 200 bytes comes back with zed false, because zipBin2bin leaves anything
// under 256 bytes alone.
bool ContentCodec::encodeScrambleFirst(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    scramble(b, sz, codetype);
    zed = zed && zipBin2bin(b);
    return true;
}

bool ContentCodec::decodeScrambleFirst(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    // Decompression has to come first here, as the scramble was applied to the plain bytes.
    if (zed && unZip2bin(b, sz) != sz)
        return false;
    scramble(b, sz, codetype);
    return true;
}

bool ContentCodec::encodeCompressFirst(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    zed = zed && zipBin2bin(b);
    scramble(b, sz, codetype);
    return true;
}

bool ContentCodec::decodeCompressFirst(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    // The same scramble call serves both directions. It gets the plain size sz here as in
    // encodeCompressFirst, although b still holds the compressed stream.
    scramble(b, sz, codetype);
    return !zed || unZip2bin(b, sz) == sz;
}

void ContentCodec::scramble(QByteArray& b, qint32 n, qint32 entype)
{
    scrambleContent(b, n, resolve(entype), m_key);
}

// Returns the length of the text in code page 936 bytes, which the reader needs to decompress it,
// or -1 when zlib fails. The checksum covers those bytes before compression. Empty text becomes a
// single zero byte with length and checksum 0.
qint32 ContentCodec::zipStr2bin(const QString& nr, QByteArray& b, qint32& crc)
{
    if (nr.isEmpty()) {
        crc = 0;
        b = QByteArray(1, '\0');
        return 0;
    }
    b = toGB(nr);
    crc = getCRC32(b);
    const qint32 n = qint32(b.size());
    // No size threshold here: even one byte becomes a zlib stream, so the reader can always decompress.
    uLongf cap = compressBound(uLong(n));
    QByteArray out(qsizetype(cap), Qt::Uninitialized);
    if (compress(reinterpret_cast<Bytef*>(out.data()), &cap, reinterpret_cast<const Bytef*>(b.constData()), uLong(n)) !=
        Z_OK)
        return -1;
    out.truncate(qsizetype(cap));
    b = out;
    return n;
}

bool ContentCodec::zipBin2bin(QByteArray& nr)
{
    if (nr.size() < 256)
        return false;
    return m_zip.CompressData(nr) == 0;
}

QString ContentCodec::unZip2Text(const QByteArray& b, qint32 n)
{
    QByteArray w = b;
    // unZip2bin returns 0 on failure as well, so a length of 0 needs its own test; it stands for
    // empty text.
    if (unZip2bin(w, n) != n || n == 0)
        return QString();
    return fromGB(w);
}

qint32 ContentCodec::unZip2bin(QByteArray& b, qint32 n)
{
    // Only a stream that gives back exactly the stored plain size counts as decompressed.
    return decompressExact(b, n) ? n : 0;
}

qint32 ContentCodec::loadLinkedFile(const QString& FName, QByteArray& b)
{
    QFile f(FName);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QByteArray data = f.readAll();
    // readAll can return part of a file after a read error, so the error state is checked as well
    // as the size. On these failures b stays as it was.
    if (f.error() != QFileDevice::NoError || data.size() > std::numeric_limits<qint32>::max())
        return 0;
    const qint32 n = qint32(data.size());
    scramble(data, n, -1);
    b = data;
    return n;
}

// Returns the size recorded in the row, or 0 with b untouched when currentRow refuses it.
qint32 ContentCodec::readRow(qint32 id, QByteArray& b)
{
    QByteArray stored;
    qint32 n = 0;
    bool zed = false;
    if (!currentRow(id, stored, n, zed))
        return 0;
    if (!stored.isEmpty())
        decode(stored, n, zed);
    b = std::move(stored);
    return n;
}

bool ContentCodec::readPlain(qint32 id, QByteArray& plain)
{
    plain.clear();
    QByteArray b;
    qint32 sz = 0;
    bool zed = false;
    if (!currentRow(id, b, sz, zed) || sz <= 0)
        return false;
    // An uncompressed row may be longer than its declared size, so 12 stored bytes with a size of
    // 10 are cut to 10 below; a shorter result is refused.
    if (!decode(b, sz, zed) || b.size() < sz)
        return false;
    b.truncate(sz);
    plain = b;
    return true;
}

}  // namespace coffrel::library
