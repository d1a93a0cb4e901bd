/*
 * Orders list cells by text, number or date, and strips blank lines from library entries.
 * compareCells picks the comparison for a column type; numbers and dates share compareValues,
 * which cuts both cells, tries to read each as a value and falls back on text. Each comparison
 * works out an ascending result and passes it through ordered, so descending is the exact mirror.
 * compareDecimals depends on the canonical form that cellNumber produces. replaceEntryText and
 * selectFromLibraryList work on a ctreebook instead.
 */
#include "workspace/ListCompare.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "common/Provided.h"
#include "common/TextCodec.h"
#include "common/cTextReplace.h"
#include "library/ctreebook.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::workspace {

namespace {
// QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1 here.
int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

int ordered(int ascending, SortOrder order)
{
    return order == SortOrder::Descending ? -ascending : ascending;
}

// Compares two canonical decimals ("-" sign, digits without leading zeros, "." and digits without trailing
// zeros) by value.
int compareDecimals(const QString& a, const QString& b)
{
    const bool na = a.startsWith(QLatin1Char('-')), nb = b.startsWith(QLatin1Char('-'));
    if (na != nb)
        return na ? -1 : 1;
    const QString ma = na ? a.mid(1) : a, mb = nb ? b.mid(1) : b;
    const qsizetype da = ma.indexOf(QLatin1Char('.')), db = mb.indexOf(QLatin1Char('.'));
    const QString ia = da < 0 ? ma : ma.left(da), ib = db < 0 ? mb : mb.left(db);
    const QString fa = da < 0 ? QString() : ma.mid(da + 1), fb = db < 0 ? QString() : mb.mid(db + 1);
    int r = 0;
    // Without leading zeros the longer integer part is the larger: 100 beats 99 by 3 digits to 2.
    // At equal length plain text order is numeric order.
    if (ia.size() != ib.size())
        r = ia.size() < ib.size() ? -1 : 1;
    else if (ia != ib)
        r = ia < ib ? -1 : 1;
    else if (fa != fb)
        r = fa < fb ? -1 : 1;  // same length padding is implied: "5" < "50"
    // Magnitudes were compared, so two negatives turn round: -5 against -3 gives r = 1 and returns
    // -1.
    return na ? -r : r;
}

// Values first (by value, then by text), then the cells that are no value (by text).
template <typename Value, typename Read, typename Cmp>
int compareValues(const QString& a, const QString& b, SortOrder order, Read read, Cmp cmp)
{
    const QString ta = comparedCellText(a), tb = comparedCellText(b);
    if (ta == tb)
        return 0;
    Value va{}, vb{};
    const bool ha = read(ta, va), hb = read(tb, vb);
    int r;
    if (ha && hb) {
        r = cmp(va, vb);
        // Equal values with different spelling still need a fixed order: 1 and 1.0 tie by value,
        // then 1 comes first as the shorter text.
        if (r == 0)
            r = sign(ta.compare(tb));
    } else if (ha != hb) {
        r = ha ? -1 : 1;
    } else {
        r = sign(ta.compare(tb));
    }
    // The flip covers the unreadable cells as well, so they come first when descending.
    return ordered(r, order);
}
}  // namespace

bool compareTypeOfTag(const QString& tag, CompareType& type)
{
    if (tag == QLatin1String("str"))
        type = CompareType::Text;
    else if (tag == QLatin1String("num"))
        type = CompareType::Number;
    else if (tag == QLatin1String("date"))
        type = CompareType::Date;
    else
        return false;
    return true;
}

QString comparedCellText(const QString& cell)
{
    if (cell.size() <= 128)
        return cell;  // no character takes more than 4 bytes
    const QByteArray bytes = coffrel::toGB(cell);
    if (bytes.size() <= 512)
        return cell;
    QString cut = coffrel::fromGB(bytes.left(512));
    // A character cut in half decodes as a replacement character at the end.
    while (cut.endsWith(QChar::ReplacementCharacter))
        cut.chop(1);
    return cut;
}

// Works on digits as text, so long numbers lose no precision. With a point as decimal sign,
// -007.50 becomes ip 7 and fp 5 and gives -7.5.
bool cellNumber(const QString& cell, QString& canonical)
{
    QString s = cell.trimmed();
    if (s.isEmpty())
        return false;
    const QLocale loc = QLocale::system();
    s.remove(loc.groupSeparator());
    s.remove(QLatin1Char(','));
    if (loc.decimalPoint() != QLatin1String("."))
        s.replace(loc.decimalPoint(), QStringLiteral("."));
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString ip = dot < 0 ? s : s.left(dot), fp = dot < 0 ? QString() : s.mid(dot + 1);
    // A lone sign or point is no number, but .5 and 5. pass and become 0.5 and 5.
    if (ip.isEmpty() && fp.isEmpty())
        return false;
    // A second point or a letter ends up in one of the parts and is refused here, so 1e5 is not a
    // number.
    for (const QString* part : {&ip, &fp})
        for (QChar c : *part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    while (ip.size() > 1 && ip.startsWith(QLatin1Char('0')))
        ip.remove(0, 1);
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    while (fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Dropping the sign of zero lets -0.0 and 0 share one form; compareDecimals needs this, as it
    // ranks by sign first.
    const bool zero = ip == QLatin1String("0") && fp.isEmpty();
    canonical = (negative && !zero ? QStringLiteral("-") : QString()) + ip +
                (fp.isEmpty() ? QString() : QLatin1Char('.') + fp);
    return true;
}

// The first format that fits wins, and the system locale goes first, so day and month order
// follows the user's settings where the text is ambiguous. msecs is set on success alone.
bool cellDate(const QString& cell, qint64& msecs)
{
    const QString s = cell.trimmed();
    if (s.isEmpty())
        return false;
    const QLocale loc = QLocale::system();
    QDateTime t = loc.toDateTime(s, QLocale::ShortFormat);
    if (!t.isValid())
        t = loc.toDateTime(s, QLocale::LongFormat);
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy/M/d H:mm:ss",
                                          "yyyy-M-d H:mm", "yyyy/M/d H:mm", "yyyy-M-d", "yyyy/M/d"};
    for (const char* f : formats) {
        if (t.isValid())
            break;
        t = QDateTime::fromString(s, QString::fromLatin1(f));
    }
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        const QDate d = loc.toDate(s, QLocale::ShortFormat);
        if (d.isValid())
            t = d.startOfDay();
    }
    if (!t.isValid())
        return false;
    msecs = t.toMSecsSinceEpoch();
    return true;
}

int compareStrings(const QString& a, const QString& b, SortOrder order)
{
    // Cells that differ only beyond the cut compare as equal.
    return ordered(sign(comparedCellText(a).compare(comparedCellText(b))), order);
}

int compareDates(const QString& a, const QString& b, SortOrder order)
{
    // Compared rather than subtracted, because a difference in milliseconds may not fit an int.
    return compareValues<qint64>(a, b, order, cellDate,
                                 [](qint64 x, qint64 y) { return x < y ? -1 : x > y ? 1 : 0; });
}

int compareNumbers(const QString& a, const QString& b, SortOrder order)
{
    return compareValues<QString>(a, b, order, cellNumber, compareDecimals);
}

int compareCells(const QString& a, const QString& b, CompareType type, SortOrder order)
{
    switch (type) {
        case CompareType::Text:
            return compareStrings(a, b, order);
        case CompareType::Date:
            return compareDates(a, b, order);
        case CompareType::Number:
            return compareNumbers(a, b, order);
    }
    return 0;
}

QString dropBlankLines(const QString& text)
{
    cTextReplace t;
    t.setCrlf(QStringLiteral("\r\n"));
    t.setKeepSpaceRow(true);  // the length rule decides which blank lines go
    t.setBuff(text);
    return t.justRows();
}

bool replaceEntryText(ctreebook& book, qint32 id)
{
    // A negative result from getNR ends the job before anything is written, so the entry keeps its
    // content.
    QByteArray b;
    if (book.getNR(id, b) < 0)
        return false;
    const QString text = dropBlankLines(coffrel::fromGB(b));
    return book.putNR(id, coffrel::toGB(text));
}

qint32 selectFromLibraryList(ctreebook* book, qint32 id)
{
    LibraryListWindow* window = coffrel::provided<LibraryListWindow>();
    if (!book || !book->openOK() || !window)
        return 0;
    // A negative answer from the window becomes 0, the value for no pick.
    return std::max<qint32>(window->pick(book, id), 0);
}

}  // namespace coffrel::workspace
