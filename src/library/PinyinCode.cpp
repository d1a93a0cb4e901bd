// Pinyin initials. The level-1 block of GB2312 (0xB0A1-0xD7F9) is ordered by reading, so a range per letter
// answers it; every other ideograph of code page 936 is looked up in the generated table.
#include "library/PinyinCode.h"

#include <algorithm>

#include "common/TextCodec.h"

namespace {
struct Initial {
    char16_t ch;
    char letter;
};
const Initial kRare[] = {
#include "library/PinyinTable.inc"
};

struct Range {
    quint16 last;
    char letter;
};
const Range kLevel1[] = {{0xB0C4, 'a'}, {0xB2C0, 'b'}, {0xB4ED, 'c'}, {0xB6E9, 'd'}, {0xB7A1, 'e'}, {0xB8C0, 'f'},
                         {0xB9FD, 'g'}, {0xBBF6, 'h'}, {0xBFA5, 'j'}, {0xC0AB, 'k'}, {0xC2E7, 'l'}, {0xC4C2, 'm'},
                         {0xC5B5, 'n'}, {0xC5BD, 'o'}, {0xC6D9, 'p'}, {0xC8BA, 'q'}, {0xC8F5, 'r'}, {0xCBF9, 's'},
                         {0xCDD9, 't'}, {0xCEF3, 'w'}, {0xD1B8, 'x'}, {0xD4D0, 'y'}, {0xD7F9, 'z'}};
}  // namespace

QString getPYCode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || c.isSurrogate()) {
            out += c;
            continue;
        }
        const QByteArray gb = coffrel::toGB(QString(c));
        if (gb.size() == 2) {
            const quint16 code = quint16((quint8(gb[0]) << 8) | quint8(gb[1]));
            if (code >= 0xB0A1 && code <= 0xD7F9) {
                const Range* r = std::lower_bound(std::begin(kLevel1), std::end(kLevel1), code,
                                                  [](const Range& a, quint16 v) { return a.last < v; });
                out += QLatin1Char(r->letter);
                continue;
            }
        }
        const Initial* it = std::lower_bound(std::begin(kRare), std::end(kRare), u,
                                             [](const Initial& a, char16_t v) { return a.ch < v; });
        if (it != std::end(kRare) && it->ch == u)
            out += QLatin1Char(it->letter);
        else
            out += c;
    }
    return out.toLower();
}
