/*
 * Keeps a running checksum in one of two registers, chosen by m_algorithm, and advances it byte by
 * byte through a 256-entry table. Arrays, texts and files all pass through AddBytes, the Calculate
 * methods after a Clear. setAlgorithm builds the table AddBytes reads, so the constructor calls it
 * before any bytes can arrive. CRC_CCITT stands apart and uses no object state.
 */
#include "library/clsCRC.h"

#include <QFile>

#include "common/TextCodec.h"

clsCRC::clsCRC()
{
    setAlgorithm(1);
}

void clsCRC::buildTable16()
{
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i << 8;
        // Bits shifted past bit 15 stay in c untested until the final mask drops them. For i = 1,
        // c starts at 0x100, reaches 0x8000 after seven steps, and the eighth gives 0x11021,
        // stored as 0x1021.
        for (int k = 0; k < 8; ++k)
            c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
        m_table16[i] = c & 0xFFFF;
    }
    m_have16 = true;
}

void clsCRC::buildTable32()
{
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? ((c >> 1) ^ 0xEDB88320u) : (c >> 1);
        m_table32[i] = c;
    }
    m_have32 = true;
}

void clsCRC::setAlgorithm(qint32 New_Value)
{
    m_algorithm = New_Value == 0 ? 0 : -1;
    if (m_algorithm == 0 && !m_have16)
        buildTable16();
    if (m_algorithm != 0 && !m_have32)
        buildTable32();
    Clear();
}

void clsCRC::Clear()
{
    m_crc16 = 0;
    m_crc32 = 0xFFFFFFFFu;
}

QVariant clsCRC::Value() const
{
    if (m_algorithm == 0)
        return QVariant(qint32(m_crc16 & 0xFFFF));
    // With no bytes added the register is 0xFFFFFFFF, so the answer is 0.
    return QVariant(qint32(~m_crc32));
}

void clsCRC::setValue(qint64 New_Value)
{
    if (m_algorithm == 0)
        m_crc16 = quint32(New_Value) & 0xFFFF;
    else
        m_crc32 = quint32(New_Value);
}

QVariant clsCRC::AddBytes(const QByteArray& ByteArray)
{
    const auto* p = reinterpret_cast<const uchar*>(ByteArray.constData());
    const qsizetype n = ByteArray.size();
    if (m_algorithm == 0) {
        quint32 r = m_crc16;
        for (qsizetype i = 0; i < n; ++i)
            r = ((r << 8) ^ m_table16[((r >> 8) ^ p[i]) & 0xFF]) & 0xFFFF;
        m_crc16 = r;
    } else {
        quint32 r = m_crc32;
        for (qsizetype i = 0; i < n; ++i)
            r = (r >> 8) ^ m_table32[(r ^ p[i]) & 0xFF];
        m_crc32 = r;
    }
    return Value();
}

QVariant clsCRC::AddString(const QString& text)
{
    return AddBytes(coffrel::toGB(text));
}

QVariant clsCRC::CalculateBytes(const QByteArray& ByteArray)
{
    Clear();
    return AddBytes(ByteArray);
}

QVariant clsCRC::CalculateString(const QString& text)
{
    return CalculateBytes(coffrel::toGB(text));
}

QVariant clsCRC::CalculateFile(const QString& Filename)
{
    // A file that cannot be read has no checksum: answer nothing rather than a number that looks like one.
    QFile f(Filename);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return QVariant();
    Clear();
    QByteArray chunk;
    while (!f.atEnd()) {
        chunk = f.read(1 << 20);
        // A failed read can leave the chunk short or empty; without this test a partial checksum
        // would be returned.
        if (f.error() != QFileDevice::NoError)
            return QVariant();
        AddBytes(chunk);
    }
    return Value();
}

QByteArray clsCRC::CRC_CCITT(const QByteArray& Data)
{
    // Works bit by bit, as a static method has no tables to use; empty data gives the bytes FF FF.
    quint32 r = 0xFFFF;
    for (char ch : Data) {
        r ^= quint32(uchar(ch)) << 8;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x8000) ? (((r << 1) ^ 0x1021) & 0xFFFF) : ((r << 1) & 0xFFFF);
    }
    QByteArray out(2, '\0');
    out[0] = char((r >> 8) & 0xFF);
    out[1] = char(r & 0xFF);
    return out;
}
