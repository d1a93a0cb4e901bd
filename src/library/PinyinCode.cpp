// Pinyin initials. The level-1 block of GB2312 (0xB0A1-0xD7F9) is ordered by reading, so a range per letter
// answers it; every other ideograph of code page 936 is looked up in the generated table.
#include "library/PinyinCode.h"

#include <algorithm>
#include <vector>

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

// The initial of one character of at least 0x80 that is no surrogate, or the character itself.
char16_t initialOf(char16_t u, const QByteArray& gb)
{
    if (gb.size() == 2) {
        const quint16 code = quint16((quint8(gb[0]) << 8) | quint8(gb[1]));
        if (code >= 0xB0A1 && code <= 0xD7F9) {
            const Range* r = std::lower_bound(std::begin(kLevel1), std::end(kLevel1), code,
                                              [](const Range& a, quint16 v) { return a.last < v; });
            return char16_t(r->letter);
        }
    }
    const Initial* it =
        std::lower_bound(std::begin(kRare), std::end(kRare), u, [](const Initial& a, char16_t v) { return a.ch < v; });
    if (it != std::end(kRare) && it->ch == u)
        return char16_t(it->letter);
    return u;
}

// What every UTF-16 unit becomes, worked out once: the whole range is encoded to code page 936 in one go and
// its bytes split by the encoding's lead bytes (1, 2 or 4 bytes a character). Should the split not come out
// even, each character is encoded on its own.
const std::vector<char16_t>& initials()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000);
        for (int u = 0; u < 0x10000; ++u)
            t[size_t(u)] = char16_t(u);
        std::vector<char16_t> units;
        QString all;
        all.reserve(0x10000);
        for (int u = 0x80; u < 0x10000; ++u)
            if (!QChar::isSurrogate(char32_t(u))) {
                units.push_back(char16_t(u));
                all += QChar(char16_t(u));
            }
        const QByteArray gb = coffrel::toGB(all);
        std::vector<std::pair<qsizetype, int>> spans;  // start and length of each character's bytes
        spans.reserve(units.size());
        for (qsizetype i = 0; i < gb.size() && spans.size() < units.size();) {
            const quint8 b0 = quint8(gb[i]);
            int len = 1;
            if (b0 >= 0x81 && b0 <= 0xFE && i + 1 < gb.size()) {
                const quint8 b1 = quint8(gb[i + 1]);
                len = (b1 >= 0x30 && b1 <= 0x39) ? 4 : 2;
            }
            spans.emplace_back(i, len);
            i += len;
        }
        const bool even =
            spans.size() == units.size() && (spans.empty() || spans.back().first + spans.back().second == gb.size());
        for (size_t k = 0; k < units.size(); ++k) {
            const char16_t u = units[k];
            t[u] = even ? initialOf(u, QByteArray::fromRawData(gb.constData() + spans[k].first, spans[k].second))
                        : initialOf(u, coffrel::toGB(QString(QChar(u))));
        }
        return t;
    }();
    return table;
}
// Each unit's initial already in lower case, for the units whose lower case is one unit of its own; the others
// (surrogates, and the few letters whose lower case is longer) are marked kWhole and left to the whole-text path
// (as is U+FFFF, which stands for itself: the whole text's initials keep it the same).
constexpr char16_t kWhole = 0xFFFF;
const std::vector<char16_t>& lowInitials()
{
    static const std::vector<char16_t> table = [] {
        const std::vector<char16_t>& t = initials();
        std::vector<char16_t> l(0x10000, kWhole);
        for (int u = 0; u < 0x10000; ++u) {
            if (QChar::isSurrogate(char32_t(u)))
                continue;
            const QString low = QString(QChar(t[size_t(u)])).toLower();
            if (low.size() == 1)
                l[size_t(u)] = low[0].unicode();
        }
        return l;
    }();
    return table;
}
}  // namespace

bool writePYCode(QStringView text, char16_t* out)
{
    const char16_t* low = lowInitials().data();
    const qsizetype n = text.size();
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = low[in[i]];
        if (c == kWhole) {
            const QString all = getPYCode(text.toString());
            if (all.size() != n)
                return false;
            std::copy_n(reinterpret_cast<const char16_t*>(all.constData()), n, out);
            return true;
        }
        out[i] = c;
    }
    return true;
}

bool containsPYCode(QStringView text, QStringView key)
{
    const qsizetype k = key.size();
    if (k == 0)
        return true;
    const char16_t* low = lowInitials().data();
    const char16_t* in = text.utf16();
    const char16_t* want = key.utf16();
    const char16_t last = want[k - 1];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = low[in[i]];
        if (c == kWhole)  // the initials before it hold no match: the whole text's answer
            return getPYCode(text.toString()).contains(key);
        if (c != last || i + 1 < k)
            continue;
        qsizetype j = 1;  // the units before i were read already: none of them is kWhole
        while (j < k && low[in[i - j]] == want[k - 1 - j])
            ++j;
        if (j == k)
            return true;
    }
    return false;
}

QString getPYCode(const QString& text)
{
    const std::vector<char16_t>& t = initials();
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (QChar c : text)
        *o++ = c.isSurrogate() ? c : QChar(t[c.unicode()]);
    return out.toLower();
}
