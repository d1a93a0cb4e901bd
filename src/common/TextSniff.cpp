/*
 * Two independent tests on raw bytes. Utf8Check carries the state of an unfinished sequence from
 * one feed to the next, so a character may be split between pieces, and a failure is final for the
 * object. utf16WithoutMark keeps no state: it counts zero bytes and line ends to pick an order,
 * then confirms it by checking the surrogate pairs.
 */
#include "common/TextSniff.h"

#include <QtEndian>
#include <cstring>

namespace coffrel::text {

bool Utf8Check::feed(QByteArrayView bytes)
{
    if (m_bad)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The skip is allowed only between sequences: inside one, an ASCII byte is an error and
        // has to reach the check below.
        if (m_need == 0) {
            // Runs of ASCII, eight bytes at a time.
            while (i + 8 <= n) {
                quint64 word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            if (i >= n)
                break;
        }
        const unsigned char c = p[i];
        if (m_need > 0) {
            if (m_second ? (c < m_lo || c > m_hi) : (c & 0xC0) != 0x80) {
                m_bad = true;
                return false;
            }
            m_second = false;
            if (--m_need == 0)
                m_sawMulti = true;
            continue;
        }
        if (c < 0x80)
            continue;
        // The second byte's range shuts out what the lead byte alone cannot: E0 80 would be
        // overlong, ED A0 starts the surrogate D800, F0 80 is overlong and F4 90 lies above
        // U+10FFFF. Later bytes need only be 80 to BF.
        m_lo = 0x80;
        m_hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            m_need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            m_need = 2;
            if (c == 0xE0)
                m_lo = 0xA0;
            else if (c == 0xED)
                m_hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            m_need = 3;
            if (c == 0xF0)
                m_lo = 0x90;
            else if (c == 0xF4)
                m_hi = 0x8F;
        } else {
            m_bad = true;
            return false;
        }
        m_second = true;
    }
    return true;
}

Utf16Order utf16WithoutMark(QByteArrayView head)
{
    const qsizetype n = head.size() & ~qsizetype(1);
    if (n < 4)
        return Utf16Order::None;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    if ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))
        return Utf16Order::None;
    qsizetype zeroLow = 0, zeroHigh = 0;  // zero bytes at even and at odd offsets
    qsizetype endsLE = 0, endsBE = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        const unsigned char a = p[i], b = p[i + 1];
        if (a == 0 && b == 0)
            return Utf16Order::None;  // no text holds U+0000
        zeroLow += a == 0;
        zeroHigh += b == 0;
        endsLE += b == 0 && (a == '\n' || a == '\r');
        endsBE += a == 0 && (b == '\n' || b == '\r');
    }
    Utf16Order order = Utf16Order::None;
    // "A", CR, LF as 41 00 0D 00 0A 00 gives zeroHigh 3, zeroLow 0 and endsLE 2, hence little
    // endian.
    if (endsLE > 0 && zeroHigh >= 2 && zeroHigh >= 4 * zeroLow)
        order = Utf16Order::LittleEndian;
    else if (endsBE > 0 && zeroLow >= 2 && zeroLow >= 4 * zeroHigh)
        order = Utf16Order::BigEndian;
    if (order == Utf16Order::None)
        return order;
    // Surrogates in pairs; a high one at the very end may have its low one after the head.
    bool wantLow = false;
    for (qsizetype i = 0; i < n; i += 2) {
        const quint16 u =
            order == Utf16Order::LittleEndian ? qFromLittleEndian<quint16>(p + i) : qFromBigEndian<quint16>(p + i);
        const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        // One test catches both faults: a high surrogate without its low one, and a low one
        // without a high before it.
        if (wantLow != low)
            return Utf16Order::None;
        wantLow = high;
    }
    return order;
}

}  // namespace coffrel::text
