// The content pipeline of the library object: compression and the scramble of the library's type.
#include <zlib.h>

#include <QFile>
#include <limits>

#include "common/TextCodec.h"
#include "library/ContentScramble.h"
#include "library/Modcrc32.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

qint32 ctreebook::getEncodeType()
{
    if (!m_openOK || !m_db)
        return 0;
    QVariant v = m_db->property(m_nrTab, F::encodeType);
    return v.isValid() ? v.toInt() : 0;
}

bool ctreebook::setEncodeType(qint32 en)
{
    return setTabProperty(m_nrTab, F::encodeType, en);
}

qint32 ctreebook::resolveType(qint32 codetype)
{
    return codetype == -1 ? getEncodeType() : codetype;
}

bool ctreebook::encodeData(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    qint32 t = resolveType(codetype);
    return t < 3 ? encodeData1(b, sz, zed, t) : encodeData2(b, sz, zed, t);
}

bool ctreebook::decodeData(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    qint32 t = resolveType(codetype);
    return t < 3 ? decodeData1(b, sz, zed, t) : decodeData2(b, sz, zed, t);
}

bool ctreebook::decodeDataChecked(QByteArray& b, qint32 sz, bool zed, qint32 crc, qint32 codetype)
{
    return decodeData(b, sz, zed, codetype) && getCRC32(b) == crc;
}

bool ctreebook::encodeData1(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    encodeNr(b, sz, codetype);
    zed = zed && zipBin2bin(b);
    return true;
}

bool ctreebook::decodeData1(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    if (zed && unZip2bin(b, sz) != sz)
        return false;
    decodeNr(b, sz, codetype);
    return true;
}

bool ctreebook::encodeData2(QByteArray& b, qint32 sz, bool& zed, qint32 codetype)
{
    zed = zed && zipBin2bin(b);
    encodeNr(b, sz, codetype);
    return true;
}

bool ctreebook::decodeData2(QByteArray& b, qint32 sz, bool zed, qint32 codetype)
{
    decodeNr(b, sz, codetype);
    return !zed || unZip2bin(b, sz) == sz;
}

qint32 ctreebook::zipStr2bin(const QString& nr, QByteArray& b, qint32& crc)
{
    if (nr.isEmpty()) {
        crc = 0;
        b = QByteArray(1, '\0');
        return 0;
    }
    b = coffrel::toGB(nr);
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

bool ctreebook::zipBin2bin(QByteArray& nr)
{
    if (nr.size() < 256)
        return false;
    return m_zip.CompressData(nr) == 0;
}

QString ctreebook::unZip2Text(const QByteArray& b, qint32 n)
{
    QByteArray w = b;
    if (unZip2bin(w, n) != n || n == 0)
        return QString();
    return coffrel::fromGB(w);
}

qint32 ctreebook::unZip2bin(QByteArray& b, qint32 n)
{
    // Only a stream that gives back exactly the stored plain size counts as decompressed.
    return coffrel::decompressExact(b, n) ? n : 0;
}

void ctreebook::encodeNr(QByteArray& nr, qint32 n, qint32 entype)
{
    coffrel::scrambleContent(nr, n, entype == -1 ? getEncodeType() : entype, m_scrambleKey);
}
void ctreebook::decodeNr(QByteArray& nr, qint32 n, qint32 entype)
{
    encodeNr(nr, n, entype);
}
void ctreebook::encodeNr4(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType4(nr, n, m_scrambleKey);
}
void ctreebook::decodeNr4(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType4(nr, n, m_scrambleKey);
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
    coffrel::scrambleType2(nr, n, m_scrambleKey);
}
void ctreebook::decodeNr2(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType2(nr, n, m_scrambleKey);
}
void ctreebook::encodeNr1(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType1(nr, n);
}
void ctreebook::decodeNr1(QByteArray& nr, qint32 n)
{
    coffrel::scrambleType1(nr, n);
}

qint32 ctreebook::loadLinkedFile(const QString& FName, QByteArray& b)
{
    QFile f(FName);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError || data.size() > std::numeric_limits<qint32>::max())
        return 0;
    const qint32 n = qint32(data.size());
    decodeNr(data, n, -1);
    b = data;
    return n;
}
