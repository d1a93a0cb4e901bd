#pragma once
// Telling how text bytes are encoded, also piece by piece for a file too large to hold: the file utility's
// UTF-8 test (clsFilePath::binIsUTF8) runs on the check below, and UTF-16 written without its byte-order mark is
// told by where its zero bytes and its line ends fall.
#include <QByteArrayView>

namespace coffrel::text {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), fed in pieces of any size. A sequence
// cut off by the end of the bytes counts when a whole multi-byte sequence came before it.
class Utf8Check {
public:
    // False once the bytes so far are no UTF-8.
    bool feed(QByteArrayView bytes);
    bool valid() const { return !m_bad && (m_need == 0 || m_sawMulti); }

private:
    int m_need = 0;         // continuation bytes still due
    bool m_second = false;  // the next byte is its sequence's second, held to [m_lo, m_hi]
    unsigned char m_lo = 0x80, m_hi = 0xBF;
    bool m_sawMulti = false;
    bool m_bad = false;
};

enum class Utf16Order { None, LittleEndian, BigEndian };

// The byte order of text in UTF-16 without a byte-order mark, told from its first bytes: a line end (CR or LF) as
// a whole 16-bit unit, the zero bytes nearly all on one side (the high byte of the Latin characters, digits,
// blanks and line ends), no zero unit and no broken surrogate pair. None for anything else, a text with a mark
// included.
Utf16Order utf16WithoutMark(QByteArrayView head);

}  // namespace coffrel::text
