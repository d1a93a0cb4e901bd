#pragma once
// Whole records in binary blocks, as the picture-state and layout blocks keep them: fields one after another,
// little-endian, no alignment gaps; 16-bit booleans (-1 true, 0 false); a text as a 16-bit byte count and that
// many code-page-936 (GB18030) bytes; a variant as a 16-bit type tag and its value.
//
// RecordWriter appends to a byte array. RecordReader walks a byte array and never reads past its end: a field
// that does not fit (a count larger than the bytes left included) sets the failed flag, every later read gives
// zero, and the caller refuses the whole record.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QtEndian>
#include <cstring>

namespace coffrel {

class RecordWriter {
public:
    explicit RecordWriter(QByteArray& out) : m_out(out) {}

    template <typename T>
    void put(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        m_out.append(b, sizeof(T));
    }
    void putBool(bool v) { put<qint16>(v ? -1 : 0); }
    // The text's bytes behind their 16-bit count; a text longer than 65535 bytes is cut at a character boundary.
    void putString(const QString& s);
    // Bytes already in code page 936 behind their 16-bit count (cut to 65535).
    void putRawString(const QByteArray& b);
    // The text in exactly `width` bytes: cut at a character boundary, or filled up with zero bytes.
    void putFixedText(const QString& s, int width);
    void putBytes(const QByteArray& b) { m_out.append(b); }
    // Tags: 0 empty, 2 16-bit integer, 3 32-bit integer, 4 32-bit float, 5 64-bit float, 7 date, 8 string,
    // 11 16-bit boolean. Other kinds of value are written as their text.
    void putVariant(const QVariant& v);

private:
    QByteArray& m_out;
};

class RecordReader {
public:
    explicit RecordReader(const QByteArray& data, qsizetype pos = 0) : m_data(data), m_pos(pos) {}

    bool failed() const { return m_failed; }
    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_data.size() - m_pos; }

    template <typename T>
    T get()
    {
        if (m_failed || left() < qsizetype(sizeof(T))) {
            m_failed = true;
            return T{};
        }
        T v = qFromLittleEndian<T>(m_data.constData() + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    bool getBool() { return get<qint16>() != 0; }
    QString getString();
    QByteArray getRawString();
    // `width` bytes, read up to the first zero byte.
    QString getFixedText(int width);
    QByteArray getBytes(qsizetype n);
    QVariant getVariant();
    // Marks the record as refused (a value the reader cannot accept).
    void fail() { m_failed = true; }

private:
    const QByteArray& m_data;
    qsizetype m_pos;
    bool m_failed = false;
};

// The longest prefix of the text whose code-page-936 bytes fit in `width` bytes, as bytes: a character that does
// not fit whole is left out rather than split.
QByteArray gbCut(const QString& s, qsizetype width);

// The bytes of a random-access device from its current position to its end (at most `limit`); the position is
// left where it was. Empty when the device cannot be read.
QByteArray peekRest(QIODevice& dev, qint64 limit);

}  // namespace coffrel
