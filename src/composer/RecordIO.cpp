/*
 * Encodes and decodes the texts, variants and raw bytes of a record, and fetches the bytes to
 * decode from a device. Reads share one position and one failed flag, so after the first field
 * that does not fit the later ones come back zero or empty, and the caller need check failed()
 * only once, at the end. A zero or empty result alone therefore proves nothing.
 */
#include "composer/RecordIO.h"

#include <QBuffer>
#include <QDateTime>
#include <cmath>

#include "common/TextCodec.h"

namespace coffrel {
namespace {
const QDateTime& oleEpoch()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}
}  // namespace

QByteArray gbCut(const QString& s, qsizetype width)
{
    QByteArray all = toGB(s);
    if (all.size() <= width)
        return all;
    QByteArray out;
    for (qsizetype i = 0; i < s.size();) {
        // A surrogate pair is one character in two QChars and must be encoded as a whole. With
        // width 5, three characters of two bytes each give 4 bytes, as the third would make 6.
        const qsizetype n = (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
        const QByteArray c = toGB(s.mid(i, n));
        if (out.size() + c.size() > width)
            break;
        out.append(c);
        i += n;
    }
    return out;
}

void RecordWriter::putString(const QString& s)
{
    // Cut here first, at a character boundary, so that the plain byte cut in putRawString finds
    // nothing left to remove.
    putRawString(gbCut(s, 0xFFFF));
}

void RecordWriter::putRawString(const QByteArray& b)
{
    const QByteArray cut = b.left(0xFFFF);
    put<quint16>(quint16(cut.size()));
    m_out.append(cut);
}

void RecordWriter::putFixedText(const QString& s, int width)
{
    QByteArray b = gbCut(s, width);
    b.append(QByteArray(width - b.size(), '\0'));
    m_out.append(b);
}

void RecordWriter::putVariant(const QVariant& v)
{
    // Several kinds share a tag, so the kind read back may differ: a signed char returns as a
    // qint16, a QDate as a QDateTime.
    switch (v.typeId()) {
        case QMetaType::UnknownType:
            put<qint16>(0);
            break;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            put<qint16>(2);
            put<qint16>(qint16(v.toInt()));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
            put<qint16>(3);
            put<qint32>(qint32(v.toLongLong()));
            break;
        case QMetaType::Float:
            put<qint16>(4);
            put<float>(v.toFloat());
            break;
        case QMetaType::Double:
            put<qint16>(5);
            put<double>(v.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            put<qint16>(7);
            // Days since the epoch, the time of day as the fraction: 129600000 ms is 1.5.
            put<double>(double(oleEpoch().msecsTo(v.toDateTime())) / 86400000.0);
            break;
        case QMetaType::Bool:
            put<qint16>(11);
            putBool(v.toBool());
            break;
        default:
            put<qint16>(8);
            putString(v.toString());
            break;
    }
}

QString RecordReader::getString()
{
    return fromGB(getRawString());
}

QByteArray RecordReader::getRawString()
{
    const quint16 n = get<quint16>();
    return getBytes(n);
}

QString RecordReader::getFixedText(int width)
{
    // The whole width is consumed even when the text ends sooner, so the next field starts in the
    // right place.
    QByteArray b = getBytes(width);
    const qsizetype z = b.indexOf('\0');
    if (z >= 0)
        b.truncate(z);
    return fromGB(b);
}

QByteArray RecordReader::getBytes(qsizetype n)
{
    if (m_failed || n < 0 || left() < n) {
        m_failed = true;
        return {};
    }
    // A copy of its own: the record may outlive the bytes it was read from (see peekRest).
    QByteArray b(m_data.constData() + m_pos, n);
    m_pos += n;
    return b;
}

QVariant RecordReader::getVariant()
{
    const qint16 tag = get<qint16>();
    switch (tag) {
        case 0:
            return {};
        case 2:
            return QVariant::fromValue<qint16>(get<qint16>());
        case 3:
            return QVariant::fromValue<qint32>(get<qint32>());
        case 4:
            return QVariant::fromValue<float>(get<float>());
        case 5:
            return QVariant::fromValue<double>(get<double>());
        case 7: {
            const double d = get<double>();
            // The bound keeps the milliseconds far inside 64 bits (3.0e6 days are about 2.6e14
            // ms), and a NaN or infinity never reaches llround.
            if (!std::isfinite(d) || std::abs(d) > 3.0e6) {
                fail();
                return {};
            }
            return oleEpoch().addMSecs(qint64(std::llround(d * 86400000.0)));
        }
        case 8:
            return getString();
        case 11:
            return QVariant::fromValue<bool>(getBool());
        default:
            // The size of an unknown value cannot be told, so the fields after it could not be
            // found either.
            fail();
            return {};
    }
}

QByteArray peekRest(QIODevice& dev, qint64 limit)
{
    if (!dev.isOpen() || !dev.isReadable() || dev.isSequential())
        return {};
    const qint64 start = dev.pos();
    const qint64 n = std::min(dev.size() - start, limit);
    if (n <= 0)
        return {};
    // The buffer's position is not touched on this path, as nothing is read through the device.
    if (auto* buffer = qobject_cast<QBuffer*>(&dev); buffer && buffer->openMode().testFlag(QIODevice::ReadOnly))
        return QByteArray::fromRawData(buffer->buffer().constData() + start, qsizetype(n));
    QByteArray b = dev.read(n);
    dev.seek(start);
    return b;
}

}  // namespace coffrel
