// The library object's content codec names, over its ContentCodec family.
#include "library/ContentScramble.h"
#include "library/ctreebook.h"

qint32 ctreebook::getEncodeType()
{
    return m_codec.encodeType();
}
bool ctreebook::setEncodeType(qint32 en)
{
    return m_codec.setEncodeType(en);
}
// zed goes in and comes back by reference: the codec may change it along with b, so a caller has
// to store the returned flag beside the returned bytes, as updateTxtNR and saveRec2 do.
bool ctreebook::encodeData(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    return m_codec.encode(b, sz, zed, codetype);
}
bool ctreebook::decodeData(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    return m_codec.decode(b, sz, zed, codetype);
}
// Takes the stored CRC as well, so the codec can check the decoded bytes against it; reencodeAll
// stops on a false answer instead of rewriting the row.
bool ctreebook::decodeDataChecked(QByteArray& b, qint32 sz, bool zed, qint32 crc, qint32 codetype)
{
    return m_codec.decodeChecked(b, sz, zed, crc, codetype);
}
bool ctreebook::encodeData1(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    return m_codec.encodeScrambleFirst(b, sz, zed, codetype);
}
bool ctreebook::decodeData1(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    return m_codec.decodeScrambleFirst(b, sz, zed, codetype);
}
bool ctreebook::encodeData2(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    return m_codec.encodeCompressFirst(b, sz, zed, codetype);
}
bool ctreebook::decodeData2(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    return m_codec.decodeCompressFirst(b, sz, zed, codetype);
}
qint32 ctreebook::zipStr2bin(const QString& nr, QByteArray& b, qint32& crc)
{
    return m_codec.zipStr2bin(nr, b, crc);
}
bool ctreebook::zipBin2bin(QByteArray& nr)
{
    return m_codec.zipBin2bin(nr);
}
QString ctreebook::unZip2Text(const QByteArray& b, qint32 n)
{
    return m_codec.unZip2Text(b, n);
}
qint32 ctreebook::unZip2bin(QByteArray& b, qint32 n)
{
    return m_codec.unZip2bin(b, n);
}
qint32 ctreebook::loadLinkedFile(const QString& FName, QByteArray& b)
{
    return m_codec.loadLinkedFile(FName, b);
}
// Encoding and decoding make the same scramble call, so the pair relies on a second pass with
// equal n and entype restoring the bytes. The numbered pairs below rely on the same property.
void ctreebook::encodeNr(QByteArray& nr, qint32 n, qint32 entype)
{
    m_codec.scramble(nr, n, entype);
}
void ctreebook::decodeNr(QByteArray& nr, qint32 n, qint32 entype)
{
    m_codec.scramble(nr, n, entype);
}
// Types 4 and 2 mix in the codec's key, so the key must be the same at decoding as it was at
// encoding; types 0, 1 and 3 depend on the bytes and n alone.
void ctreebook::encodeNr4(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType4(nr, n, m_codec.key());
}
void ctreebook::decodeNr4(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType4(nr, n, m_codec.key());
}
void ctreebook::encodeNr3(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType3(nr, n);
}
void ctreebook::decodeNr3(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType3(nr, n);
}
void ctreebook::encodeNr0(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType0(nr, n);
}
void ctreebook::decodeNr0(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType0(nr, n);
}
void ctreebook::encodeNr2(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType2(nr, n, m_codec.key());
}
void ctreebook::decodeNr2(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType2(nr, n, m_codec.key());
}
void ctreebook::encodeNr1(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType1(nr, n);
}
void ctreebook::decodeNr1(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType1(nr, n);
}
