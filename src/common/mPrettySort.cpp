#include "mPrettySort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <vector>

namespace mPrettySort {

namespace {
qint32 g_compareMode = 0;
qint32 g_sortOrder = 0;

constexpr int kMaxRuns = 256;

struct Run {
    qsizetype start = 0, length = 0, padding = 0;
};

struct Part {
    QString text;
    std::vector<Run> runs;
    qsizetype paddedLength = 0;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Records the digit runs of a part and raises the width table at each run's start.
bool scanDigitRuns(Part& part, std::vector<qsizetype>& widths)
{
    const QString& s = part.text;
    for (qsizetype i = 0; i < s.size();) {
        if (!isDigit(s[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        if (int(part.runs.size()) >= kMaxRuns)
            return false;
        part.runs.push_back({i, j - i, 0});
        if (qsizetype(widths.size()) <= i)
            widths.resize(i + 1, 0);
        widths[i] = std::max(widths[i], j - i);
        i = j;
    }
    return true;
}

void padDigitRuns(Part& part, const std::vector<qsizetype>& widths)
{
    part.paddedLength = part.text.size();
    for (Run& r : part.runs) {
        r.padding = widths[r.start] - r.length;
        part.paddedLength += r.padding;
    }
}

void writePaddedKey(QString& key, const Part& part)
{
    qsizetype from = 0;
    for (const Run& r : part.runs) {
        key += QStringView(part.text).mid(from, r.start - from);
        key += QString(r.padding, QLatin1Char('0'));
        key += QStringView(part.text).mid(r.start, r.length);
        from = r.start + r.length;
    }
    key += QStringView(part.text).mid(from);
}

// The text collator's order of the characters it gives a weight of their own among tab to '~' (Chinese collation,
// case ignored, punctuation counted): white space, punctuation, symbols, digits, then letters, each letter with
// its other case. 0 for the characters this table does not order (the collator ignores codes 0-8, 14-31, 127).
constexpr std::array<quint8, 128> plainRanks = [] {
    std::array<quint8, 128> r{};
    constexpr char order[] = "\t\n\v\f\r _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789";
    quint8 next = 1;
    for (const char* c = order; *c; ++c)
        r[quint8(*c)] = next++;
    for (char c = 'a'; c <= 'z'; ++c)
        r[quint8(c)] = r[quint8(c - 'a' + 'A')] = next++;
    return r;
}();

bool isPlain(const QString& key)
{
    for (QChar c : key)
        if (c.unicode() >= 128 || plainRanks[c.unicode()] == 0)
            return false;
    return true;
}

// The collator's comparison of two plain keys: each character weighs its rank alone, so the texts compare as
// their ranks do, a text before any longer one it begins.
int comparePlain(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(plainRanks[a[i].unicode()]) - int(plainRanks[b[i].unicode()]);
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

const QCollator& textCollator()
{
    static const QCollator c = [] {
        QCollator col(QLocale(QLocale::Chinese, QLocale::China));
        col.setCaseSensitivity(Qt::CaseInsensitive);
        col.setNumericMode(false);
        col.setIgnorePunctuation(false);
        return col;
    }();
    return c;
}

// Index of the sorted order of keys, or nullopt when a part has too many digit runs.
std::optional<std::vector<qsizetype>> prettySortIndex(const QStringList& texts, qsizetype lo, qsizetype hi,
                                                      bool binaryAscending, bool nameFirst)
{
    const qsizetype n = hi - lo + 1;
    std::vector<Part> names(n), exts(n);
    std::vector<qsizetype> nameWidths, extWidths;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& t = texts[lo + i];
        const qsizetype L = t.size();
        qsizetype S = t.lastIndexOf(QLatin1Char('\\'));
        if (S < 0)
            S = t.lastIndexOf(QLatin1Char('/'));
        const qsizetype D = t.lastIndexOf(QLatin1Char('.'));
        if (D >= 0 && D > S) {
            names[i].text = t.left(D);
            exts[i].text = t.mid(D + 1, L - D - 1);
        } else {
            names[i].text = t;
        }
        if (!scanDigitRuns(names[i], nameWidths) || !scanDigitRuns(exts[i], extWidths))
            return std::nullopt;
    }
    qsizetype NW = 0, EW = 0;
    for (qsizetype i = 0; i < n; ++i) {
        padDigitRuns(names[i], nameWidths);
        padDigitRuns(exts[i], extWidths);
        NW = std::max(NW, names[i].paddedLength);
        EW = std::max(EW, exts[i].paddedLength);
    }
    std::vector<QString> keys(n);
    for (qsizetype i = 0; i < n; ++i) {
        QString& k = keys[i];
        const Part& first = nameFirst ? names[i] : exts[i];
        const Part& second = nameFirst ? exts[i] : names[i];
        const qsizetype width = nameFirst ? NW : EW;
        k.reserve(width + second.paddedLength);
        writePaddedKey(k, first);
        k += QString(width - first.paddedLength, QLatin1Char(' '));
        writePaddedKey(k, second);
    }

    const qint32 order = getSortOrder();
    std::vector<qsizetype> index(n);
    std::iota(index.begin(), index.end(), qsizetype(0));

    // First pass: binary order, descending unless asked otherwise, so that among keys equal without
    // regard to case the lower-case spelling comes first.
    const int firstOrder = binaryAscending ? 1 : -1;
    std::sort(index.begin(), index.end(), [&](qsizetype a, qsizetype b) {
        const int c = keys[a].compare(keys[b], Qt::CaseSensitive);
        return firstOrder > 0 ? c < 0 : c > 0;
    });

    // Second pass: stable by the text comparison under the module's order.
    if (std::all_of(keys.begin(), keys.end(), isPlain)) {
        std::stable_sort(index.begin(), index.end(), [&](qsizetype a, qsizetype b) {
            const int c = comparePlain(keys[a], keys[b]);
            return order > 0 ? c < 0 : c > 0;
        });
        return index;
    }
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        sortKeys.push_back(textCollator().sortKey(keys[i]));
    std::stable_sort(index.begin(), index.end(), [&](qsizetype a, qsizetype b) {
        const int c = sortKeys[a].compare(sortKeys[b]);
        return order > 0 ? c < 0 : c > 0;
    });
    return index;
}
}  // namespace

bool prettySort(QStringList& texts, qsizetype lo, qsizetype hi, bool binaryAscending, bool nameFirst)
{
    if (texts.isEmpty())
        return false;
    lo = std::max<qsizetype>(lo, 0);
    hi = std::min<qsizetype>(hi, texts.size() - 1);
    if (hi - lo < 1)
        return false;
    const qint32 savedMode = g_compareMode;
    auto index = prettySortIndex(texts, lo, hi, binaryAscending, nameFirst);
    g_compareMode = savedMode;
    if (!index)
        return false;
    std::vector<QString> moved(index->size());
    for (size_t i = 0; i < index->size(); ++i)
        moved[i] = std::move(texts[lo + (*index)[i]]);
    for (size_t i = 0; i < moved.size(); ++i)
        texts[lo + qsizetype(i)] = std::move(moved[i]);
    return true;
}

qint32 getCompareMode()
{
    return g_compareMode;
}
void setCompareMode(qint32 mode)
{
    g_compareMode = mode;
}

qint32 getSortOrder()
{
    if (g_sortOrder == 0)
        g_sortOrder = 1;
    return g_sortOrder;
}

void setSortOrder(qint32 order)
{
    if (order == 0) {
        if (g_sortOrder == 0)
            g_sortOrder = 1;
        return;
    }
    g_sortOrder = order;
}

}  // namespace mPrettySort
