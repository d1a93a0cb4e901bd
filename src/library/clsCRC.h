#pragma once
// A running checksum over byte arrays, texts and files: CRC-32 (CRC-32/ISO-HDLC, as zlib) or CRC-16
// (CRC-16/XMODEM), plus the one-shot CRC_CCITT (CRC-16/IBM-3740). Results are variant-like: an int
// normally, an invalid QVariant where there is nothing to answer.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>

class clsCRC {
public:
    clsCRC();
    // The running CRC after adding the bytes (an empty array adds nothing).
    QVariant AddBytes(const QByteArray& ByteArray);
    // The text's code page 936 bytes.
    QVariant AddString(const QString& text);
    // 0 selects CRC-16, any other value CRC-32; resets the running value.
    void setAlgorithm(qint32 New_Value);
    qint16 Algorithm() const { return m_algorithm; }
    QVariant CalculateBytes(const QByteArray& ByteArray);
    // The CRC of the whole file; invalid for an empty, missing or unreadable file.
    QVariant CalculateFile(const QString& Filename);
    QVariant CalculateString(const QString& text);
    // CRC-32: the complement of the register as a signed 32-bit value; CRC-16: the register's low 16 bits.
    QVariant Value() const;
    void setValue(qint64 New_Value);
    void Clear();
    // The CRC-16/IBM-3740 of the bytes, high byte first (any length).
    static QByteArray CRC_CCITT(const QByteArray& Data);

private:
    void buildTable16();
    void buildTable32();
    qint16 m_algorithm = -1;
    quint32 m_crc16 = 0;
    quint32 m_crc32 = 0xFFFFFFFFu;
    std::array<quint32, 256> m_table16{};
    std::array<quint32, 256> m_table32{};
    bool m_have16 = false, m_have32 = false;
};
