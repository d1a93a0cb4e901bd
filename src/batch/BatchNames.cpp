/*
 * Makes new names from titles, paths and text by plain string work, sharing no state beyond one
 * numeral converter. Digit runs pass through one chain: a scan finds the run, runValue reads it as
 * a 32-bit number and withRunAtWidth builds the new string around it. Rules that may find no
 * usable name return nullopt, which lets a caller tell an item to leave out from a title that
 * stays as it is. applySequenceMark differs in that it edits its arguments, and its state string
 * ties an add to the later remove.
 */
#include "batch/BatchNames.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/VbString.h"
#include "common/clsFilePath.h"

namespace coffrel::batch {

namespace {
// Tests the ASCII range because QChar::isDigit also accepts digits of other scripts, for which
// runValue's subtraction of '0' would give a wrong value.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

const QString crlf = QStringLiteral("\r\n");

// The numeral conversion is a const member of the file utility; one object serves every call (making one per
// name was a third of a 10,000-file renumbering).
const clsFilePath& numeralUtility()
{
    static const clsFilePath fp;
    return fp;
}

// A limit of zero or less leaves the text whole.
QString cutTo(const QString& s, qint32 limit)
{
    return limit > 0 && s.size() > limit ? s.left(limit) : s;
}
}  // namespace

QString normalizeTypeFilter(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("*");
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        t = t.mid(dot + 1);
    return t.toLower();
}

// Collects the numeric text first, then rounds it: "13.5 kg" gives 14, "2.5" gives 2 and "-3x"
// gives -3. A second dot ends the number, so "1.2.3" is read as 1.2 and gives 1.
qint32 numberAtStart(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    QString num;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        num += text[i++];
    bool dot = false, digits = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            num += text[i];
            digits = true;
        } else if (text[i] == QLatin1Char('.') && !dot) {
            num += text[i];
            dot = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    const double v = std::nearbyint(num.toDouble());  // the default rounding mode: halves to even
    // Clamped before the cast, since converting a double outside the qint32 range is undefined
    // behaviour.
    if (v > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (v < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

FileNameParts splitFileName(const QString& path)
{
    const QString& p = path;
    FileNameParts parts;
    // Without a "/" the index is -1, so left(0) gives an empty folder and mid(0) the whole path as
    // the name.
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    parts.folder = p.left(slash + 1);
    const QString name = p.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Above 0 rules out both no dot (-1) and a leading dot (0): ".profile" stays a title, while
    // "a.b.txt" splits into "a.b" and "txt".
    if (dot > 0) {
        parts.title = name.left(dot);
        parts.ext = name.mid(dot + 1);
    } else {
        parts.title = name;
    }
    return parts;
}

QString hidingNameProblem(const QString& oldName, const QString& newName)
{
    // A file that is hidden already may keep a leading dot; only the change from visible to hidden
    // is refused.
    if (newName.startsWith(QLatin1Char('.')) && !oldName.startsWith(QLatin1Char('.')))
        return QStringLiteral("新名称以“.”开头，文件会被隐藏");
    return {};
}

QString joinFileName(const QString& folder, const QString& title, const QString& ext)
{
    return ext.isEmpty() ? folder + title : folder + title + QLatin1Char('.') + ext;
}

namespace {
// The value of a digit run ("0"-"9" only), nullopt when it does not fit 32 bits; leading zeros count nothing.
std::optional<qint32> runValue(QStringView run)
{
    if (run.isEmpty())
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : run) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
        // Checked after each digit, so v stays far below the qint64 limit however long the run is.
        if (v > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return qint32(v);
}

// head, the run's value with at least width digits, tail: one string made once. nullopt on overflow.
std::optional<QString> withRunAtWidth(QStringView head, QStringView run, QStringView tail, qint32 width)
{
    // The run is rewritten from its value, so its old zeros do not count: "007" becomes "07" at
    // width 2 and "7" at width 1, while "123" at width 2 stays "123".
    const std::optional<qint32> v = runValue(run);
    if (!v)
        return std::nullopt;
    char digits[12];
    qsizetype n = 0;
    // The n == 0 test gives the value 0 its one digit. Digits are stored lowest first, ten at most
    // for a qint32, so the loop below copies them backwards.
    for (qint32 x = *v; n == 0 || x > 0; x /= 10)
        digits[n++] = char('0' + x % 10);
    const qsizetype zeros = width > n ? width - n : 0;
    QString out(head.size() + zeros + n + tail.size(), Qt::Uninitialized);
    QChar* p = std::copy(head.begin(), head.end(), out.data());
    p = std::fill_n(p, zeros, QLatin1Char('0'));
    while (n > 0)
        *p++ = QLatin1Char(digits[--n]);
    std::copy(tail.begin(), tail.end(), p);
    return out;
}

// Where the last digit run of a name lies: [start, end), start == end when there is none.
std::pair<qsizetype, qsizetype> lastDigitRun(QStringView name)
{
    // For "ch12p3x" the scan gives [5, 6), the "3"; without digits both positions end at 0.
    qsizetype end = name.size();
    while (end > 0 && !isDigit(name[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    return {start, end};
}
}  // namespace

DigitSplit splitLastDigitRun(const QString& name)
{
    const auto [start, end] = lastDigitRun(name);
    if (start == end)
        return {name, {}, {}};
    return {name.left(start), name.mid(start, end - start), name.mid(end)};
}

std::optional<QString> writeRunAtWidth(const QString& run, qint32 width)
{
    return withRunAtWidth({}, run, {}, width);
}

std::optional<QString> padLastDigitRun(const QString& title, qint32 width)
{
    const auto [start, end] = lastDigitRun(title);
    if (start == end)
        return title;
    const QStringView t(title);
    return withRunAtWidth(t.left(start), t.mid(start, end - start), t.mid(end), width);
}

// At width 3 "vol3 ch7" becomes "vol003 ch7" here, where padLastDigitRun gives "vol3 ch007".
std::optional<QString> padFirstDigitRun(const QString& title, qint32 width)
{
    qsizetype start = 0;
    while (start < title.size() && !isDigit(title[start]))
        ++start;
    if (start == title.size())
        return title;
    qsizetype end = start;
    while (end < title.size() && isDigit(title[end]))
        ++end;
    const QStringView t(title);
    return withRunAtWidth(t.left(start), t.mid(start, end - start), t.mid(end), width);
}

std::optional<QString> chineseNumberName(const QString& name, const QString& before, const QString& after,
                                         qint32 width)
{
    // Positions are 0-based here: p1 the index of the mark before (-1 when empty), p2 that of the mark after.
    qsizetype p1 = -1;
    if (!before.isEmpty()) {
        p1 = name.indexOf(before);
        if (p1 < 0)
            return std::nullopt;
    }
    qsizetype p2 = name.size();
    if (!after.isEmpty()) {
        // Searched from the start of the name, not from the first mark, so a closing mark that
        // first occurs ahead of the span fails the check below.
        p2 = name.indexOf(after);
        if (p2 < 0)
            return std::nullopt;
    }
    // The span starts after the mark before's first character, as the name's own rule counts it.
    const qsizetype spanStart = p1 + 1;
    if (p2 <= spanStart)
        return std::nullopt;
    // A span without numerals leaves the name as it is: only a converted one makes a new name.
    QString rebuilt = name;
    if (const QStringView span = QStringView(name).mid(spanStart, p2 - spanStart); clsFilePathText::hasChineseNumeral(span))
        rebuilt = name.left(spanStart) + numeralUtility().replaceChineseNUm(span.toString()) + name.mid(p2);
    // The run is looked for in the whole name, so digits behind the closing mark win: in "第十章2"
    // the 2 is padded, not the converted number.
    const auto [start, end] = lastDigitRun(rebuilt);
    if (start == end)
        return std::nullopt;
    const QStringView r(rebuilt);
    return withRunAtWidth(r.left(start), r.mid(start, end - start), r.mid(end), width);
}

// With "abc-def" and the mark "-", mode 1 gives "def" when withMark is set and "-def" when not;
// any other mode gives "abc" or "abc-".
std::optional<QString> cutAtMark(const QString& title, const QString& mark, int mode, bool withMark)
{
    const qsizetype p = title.indexOf(mark);
    if (p < 0)
        return std::nullopt;
    const qsizetype k = mark.size();
    QString r;
    if (mode == 1)
        r = withMark ? title.mid(p + k) : title.mid(p);
    else
        r = withMark ? title.left(p) : title.left(p + k);
    if (r.size() < 2)
        return std::nullopt;
    return r;
}

QString replaceInName(const QString& title, const QString& find, const QString& rep)
{
    // QString::replace with an empty search text would insert rep around every character.
    if (find.isEmpty())
        return title;
    QString r = title;
    return r.replace(find, rep, Qt::CaseSensitive);
}

QString stripTrailingDigits(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isDigit(text[end - 1]))
        --end;
    return text.left(end);
}

std::optional<QString> safeFileTitle(const QString& title, const QString& ext)
{
    QString t;
    t.reserve(title.size());
    for (QChar c : title) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            t += QLatin1Char('_');
        else if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            t += c;  // line breaks, tabs and other control characters are dropped
    }
    t = t.trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String(".."))
        return std::nullopt;
    // A name starting with "." would be hidden, and the listings skip hidden names.
    while (t.startsWith(QLatin1Char('.')))
        t.remove(0, 1);
    t = t.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The limit counts UTF-8 bytes, dot included: ".txt" takes 4 and leaves 251, room for 83
    // Chinese characters of 3 bytes each.
    const qsizetype extBytes = ext.isEmpty() ? 0 : ext.toUtf8().size() + 1;
    // A surrogate pair goes as a whole, since half of one is no valid character.
    while (!t.isEmpty() && t.toUtf8().size() + extBytes > 255)
        t.chop(t.size() >= 2 && t[t.size() - 1].isLowSurrogate() ? 2 : 1);
    // The cut may have left a blank at the end.
    t = t.trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String(".."))
        return std::nullopt;
    return t;
}

bool isBlankLine(const QString& line)
{
    for (QChar c : line)
        if (c != QLatin1Char(' ') && c != QChar(0x3000) && c != QChar(0))
            return false;
    return true;
}

// For the lines "A", "" and "B" with n = 2, join gives "A B" and no join gives "B". Too few lines
// are still joined, but without join they give an empty title.
QString titleFromLines(const QString& text, qint32 n, bool join, qint32 limit)
{
    QStringList found;
    for (const QString& line : text.split(crlf)) {
        if (isBlankLine(line))
            continue;
        found << line;
        if (found.size() >= n)
            break;
    }
    QString t;
    if (join)
        t = found.join(QLatin1Char(' '));
    else if (found.size() >= n && n >= 1)
        t = found.at(n - 1);
    return cutTo(t, limit);
}

// A missing or empty marker falls back to the start of the text: its first 60 characters when the
// part before is wanted, else its first line, or 40 characters when there is no CR.
QString titleAtMark(const QString& text, const QString& marker, bool after, qint32 limit)
{
    const qsizetype p = marker.isEmpty() ? -1 : text.indexOf(marker);
    QString t;
    if (!after) {
        t = p < 0 ? text.left(60) : text.left(p);
    } else {
        const qsizetype from = p < 0 ? 0 : p + marker.size();
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), from);
        t = cr < 0 ? text.mid(from, 40) : text.mid(from, cr - from);
    }
    return cutTo(coffrel::vbTrim(t), limit);
}

QString applySequenceMark(QStringList& titles, QString& state, int index)
{
    // The width is the digit count of the list size, so 120 titles get "001" to "120". Removal
    // works it out again, so the size must keep its number of digits in between.
    const qint32 w = qint32(QString::number(titles.size()).size());
    if (index == 0 || index == 1) {
        if (!state.isEmpty())
            return QStringLiteral("顺序串已经存在。");
        state = index == 0 ? QStringLiteral("qsx") : QStringLiteral("hsx");
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const QString num = QStringLiteral("%1").arg(i + 1, w, 10, QLatin1Char('0'));
            titles[i] = index == 0 ? num + QLatin1Char('_') + titles[i] : titles[i] + QLatin1Char('_') + num;
        }
        return {};
    }
    if (index != 2)
        return {};
    if (state.isEmpty())
        return QStringLiteral("目前无添加顺序。");
    // The mark is taken off by length alone, w digits and the "_". qMax keeps the length from
    // going negative, for which left() would return the whole title.
    for (QString& t : titles)
        t = state == QLatin1String("qsx") ? t.mid(w + 1) : t.left(qMax<qsizetype>(0, t.size() - (w + 1)));
    state.clear();
    return {};
}

// Kept lines each gain CR LF, so "a" comes back as "a\r\n": a text without a final line break
// changes even when no blank line is dropped.
QString dropBlankLinesLibraryRule(const QString& text)
{
    QString out;
    for (const QString& line : text.split(crlf)) {
        if (isBlankLine(line) && line.size() <= 14)
            continue;
        out += line + crlf;
    }
    return out.replace(QStringLiteral("\r\n\r\n"), crlf);
}

}  // namespace coffrel::batch
