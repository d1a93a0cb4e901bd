#pragma once
// Whole records in binary blocks, as the picture-state and layout blocks keep them: fields one after another,
// little-endian, no alignment gaps; 16-bit booleans (-1 true, 0 false); a text as a 16-bit byte count and that
// many code-page-936 (GB18030) bytes; a variant as a 16-bit type tag and its value.
//
// RecordWriter appends to a byte array. RecordReader walks a byte array and never reads past its end: a field
// that does not fit (a count larger than the bytes left included) sets the failed flag, every later read gives
// zero, and the caller refuses the whole record.
//
// A record's layout is written once, as a function template that hands its fields in order to `io(...)`; a
// RecordWriter writes them and a RecordReader reads them back, each field in the form its type keeps (see
// RecordWriter::operator()), so the two directions cannot drift apart:
//   const auto fields = [](auto& io, auto& r) { io(r.style, r.name, r.colours, fixedBytes(r.rest, 396)); };
//   recordToBytes(record, fields);  recordFromBytes(data, pos, record, fields);
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QtEndian>
#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

namespace coffrel {

// A field kept in exactly `width` bytes: cut, or filled up with zero bytes, when written; `width` bytes read.
template <class Bytes>
struct FixedBytes {
    Bytes& bytes;
    qsizetype width;
};
inline FixedBytes<const QByteArray> fixedBytes(const QByteArray& b, qsizetype width)
{
    return {b, width};
}
inline FixedBytes<QByteArray> fixedBytes(QByteArray& b, qsizetype width)
{
    return {b, width};
}

namespace recordio {
template <class T>
struct IsArray : std::false_type {
};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {
};
template <class T>
struct IsFixed : std::false_type {
};
template <class B>
struct IsFixed<FixedBytes<B>> : std::true_type {
};
template <class T>
inline constexpr bool kept = false;
}  // namespace recordio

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

    // The fields of a record in order, each in its kept form: a number as itself (a 16-bit boolean is a qint16
    // field), a QString by putString, a QByteArray by putRawString, a QVariant by putVariant, a std::array element
    // by element, fixedBytes in its width.
    template <class... F>
    void operator()(const F&... f)
    {
        (field(f), ...);
    }

private:
    template <class T>
    void field(const T& v)
    {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
            put<T>(v);
        else if constexpr (std::is_same_v<T, QString>)
            putString(v);
        else if constexpr (std::is_same_v<T, QByteArray>)
            putRawString(v);
        else if constexpr (std::is_same_v<T, QVariant>)
            putVariant(v);
        else if constexpr (recordio::IsArray<T>::value)
            for (const auto& e : v)
                field(e);
        else if constexpr (recordio::IsFixed<T>::value)
            putBytes(v.bytes.leftJustified(v.width, '\0', true));
        else
            static_assert(recordio::kept<T>, "a field of a kind records do not keep");
    }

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

    // The fields of a record in order, read as RecordWriter's operator() writes them.
    template <class... F>
    void operator()(F&&... f)
    {
        (field(std::forward<F>(f)), ...);
    }

private:
    template <class T>
    void field(T& v)
    {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
            v = get<T>();
        else if constexpr (std::is_same_v<T, QString>)
            v = getString();
        else if constexpr (std::is_same_v<T, QByteArray>)
            v = getRawString();
        else if constexpr (std::is_same_v<T, QVariant>)
            v = getVariant();
        else if constexpr (recordio::IsArray<T>::value)
            for (auto& e : v)
                field(e);
        else
            static_assert(recordio::kept<T>, "a field of a kind records do not keep");
    }
    void field(FixedBytes<QByteArray> f) { f.bytes = getBytes(f.width); }

    const QByteArray& m_data;
    qsizetype m_pos;
    bool m_failed = false;
};

// The bytes of a record whose fields(io, record) hands its fields to io, room made for `expected` bytes.
template <class R, class Fields>
QByteArray recordToBytes(const R& record, const Fields& fields, qsizetype expected = 0)
{
    QByteArray out;
    out.reserve(expected);
    RecordWriter w(out);
    fields(w, record);
    return out;
}

// One record read by the same fields from `data` at `pos` (advanced past it), starting from a record made by its
// default constructor; false, with `pos` and `out` untouched, when it cannot be read whole.
template <class R, class Fields>
bool recordFromBytes(const QByteArray& data, qsizetype& pos, R& out, const Fields& fields)
{
    RecordReader r(data, pos);
    R record;
    fields(r, record);
    if (r.failed())
        return false;
    out = std::move(record);
    pos = r.pos();
    return true;
}

// The longest prefix of the text whose code-page-936 bytes fit in `width` bytes, as bytes: a character that does
// not fit whole is left out rather than split.
QByteArray gbCut(const QString& s, qsizetype width);

// The bytes of a random-access device from its current position to its end (at most `limit`); the position is
// left where it was. Empty when the device cannot be read. Over a QBuffer nothing is copied: the bytes are the
// buffer's own, to be read while the buffer is neither changed nor gone (a record read from them takes copies of
// its texts and bytes), so a block of many items is walked in the time its bytes take, not once per item: a
// layout of 256 picture items and 256 text boxes (1 MB) loads in 12 ms instead of 21, and one of as many items
// filled out to the 256 MB a layout may take would otherwise copy 64 GB.
QByteArray peekRest(QIODevice& dev, qint64 limit);

// A read of a block that has taken and checked every byte it needs but changed nothing yet: calling it makes what
// was read the object's, and cannot fail. Empty when the bytes were refused. A reader of several blocks stages
// them all and applies them only when every one holds, so that a refused file leaves each object as it was.
using StagedRead = std::function<void()>;
// Applies a staged read; false when it was refused.
inline bool applyStaged(const StagedRead& read)
{
    if (!read)
        return false;
    read();
    return true;
}

}  // namespace coffrel
