/*
 * Reads and writes settings through two pieces of shared state, the settings object and the
 * current section. Operations that take only a key use both, so the section must be set before
 * them; the font and list functions switch it and leave it switched. Typed reads go through
 * settingNumber, which accepts only a text that is a number as a whole, while font records and
 * list counts use the lenient leadingNumber. addRecentItem works only on the list it is given, and
 * saving that list is a separate step.
 */
#include "ui/ModPubShare2.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "common/cInifile.h"

namespace coffrel {
namespace {
// Null means the global settings object is used. The pointer is not owned here, so it must be
// reset before the object it names goes away.
cInifile* g_ini = nullptr;
QString g_section = QStringLiteral("系统设置");
}  // namespace

cInifile* iniForShare()
{
    return g_ini ? g_ini : settings();
}
void setIniForShare(cInifile* ini)
{
    g_ini = ini;
}

bool settingNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The whole text must convert: "12" passes and "12abc" fails. The C locale keeps the decimal
    // point independent of the user's language.
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

// Works on a copy without blanks, so "1 2 3abc" gives 123, and a text with no number at its start
// gives 0.
double leadingNumber(const QString& text)
{
    // Blanks, tabs and line ends are skipped wherever they are.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    // The size test makes s[1] valid below; a lone "&" falls through to the decimal pattern and
    // gives 0.
    if (s.startsWith(QLatin1Char('&')) && s.size() > 1) {
        // "&H" hexadecimal, "&O" (or "&" and a digit) octal; a value of up to four hexadecimal digits (or that
        // fits 16 bits) is a signed 16-bit one unless a "&" follows it, any other a signed 32-bit one.
        const QChar k = s[1].toUpper();
        const int base = k == QLatin1Char('H') ? 16 : 8;
        // With a bare "&" the digits start at once: "&17" is octal 17, so 15.
        const int from = (k == QLatin1Char('H') || k == QLatin1Char('O')) ? 2 : 1;
        quint64 v = 0;
        int digits = 0;
        for (int i = from; i < s.size(); ++i) {
            const int d = QStringLiteral("0123456789ABCDEF").indexOf(s[i].toUpper());
            if (d < 0 || d >= base)
                break;
            v = v * quint64(base) + quint64(d);
            // Checked after every digit, so v never comes near the limit of 64 bits; the digit
            // count also ends long runs of leading zeros.
            if (++digits > 22 || v > 0xFFFFFFFFull)
                return 0;  // too large for any integer: no number
        }
        if (digits == 0)
            return 0;
        // A trailing "&" marks a 32-bit value.
        const bool isLong = from + digits < s.size() && s[from + digits] == QLatin1Char('&');
        // "&HFFFF" gives -1, while "&HFFFF&" and the five-digit "&H0FFFF" give 65535.
        if (!isLong && v <= 0xFFFF && (base != 16 || digits <= 4))
            return double(qint16(quint16(v)));
        return double(qint32(quint32(v)));
    }
    // The exponent letter may also be D, which is turned into e before converting: "1.5D2" gives
    // 150. An exponent without digits is left out, so "1e" gives 1.
    static const QRegularExpression re(QStringLiteral("^([+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?)"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return 0;
    QString num = m.captured(1);
    num.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    const double d = QLocale::c().toDouble(num);
    return std::isfinite(d) ? d : 0;
}
}  // namespace coffrel

using coffrel::iniForShare;
using coffrel::leadingNumber;

namespace {
// Rounds halves to the even neighbour (2.5 gives 2, 3.5 gives 4) and turns a value out of range
// into 0. It needs a finite value, which leadingNumber guarantees.
qint32 toInt32(double d)
{
    d = std::nearbyint(d);
    if (d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(d);
}

qint16 toInt16(double d)
{
    d = std::nearbyint(d);
    if (d < std::numeric_limits<qint16>::min() || d > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(d);
}
}  // namespace

QString currentIniSection()
{
    return coffrel::g_section;
}
void setCurrentIniSection(const QString& section)
{
    coffrel::g_section = section;
}

QString getIniValue(const QString& key)
{
    cInifile* ini = iniForShare();
    // Without a settings object the result is empty, which callers cannot tell from an empty
    // value.
    return ini ? ini->read(coffrel::g_section, key) : QString();
}

void getIniVar(const QString& key, QString& var)
{
    cInifile* ini = iniForShare();
    if (!ini)
        return;
    // The marker serves as the default, so an absent key can be told from an empty value: the
    // first leaves var alone, the second empties it.
    const QString missing = QStringLiteral("\x01missing\x01");
    const QString v = ini->read(coffrel::g_section, key, missing);
    if (v != missing)
        var = v;
}

void getIniVar(const QString& key, qint32& var)
{
    double d;
    if (!coffrel::settingNumber(getIniValue(key), d))
        return;
    // Rounded before the range test, so the value tested is the one stored. Out of range leaves
    // var as it was, unlike toInt32, which gives 0.
    d = std::nearbyint(d);
    if (d >= std::numeric_limits<qint32>::min() && d <= std::numeric_limits<qint32>::max())
        var = qint32(d);
}

void getIniVar(const QString& key, qint16& var)
{
    double d;
    if (!coffrel::settingNumber(getIniValue(key), d))
        return;
    d = std::nearbyint(d);
    if (d >= std::numeric_limits<qint16>::min() && d <= std::numeric_limits<qint16>::max())
        var = qint16(d);
}

void getIniVar(const QString& key, double& var)
{
    double d;
    if (coffrel::settingNumber(getIniValue(key), d))
        var = d;
}

void getIniVar(const QString& key, float& var)
{
    double d;
    // The size is tested while the value is still a double, because converting one beyond the
    // float range is undefined.
    if (coffrel::settingNumber(getIniValue(key), d) && std::fabs(d) <= std::numeric_limits<float>::max())
        var = float(d);
}

void getIniVar(const QString& key, bool& var)
{
    // The words are tried first, then a number, where anything but 0 is true. Other text, such as
    // "yes", leaves var unchanged.
    const QString t = getIniValue(key).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        var = true;
        return;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        var = false;
        return;
    }
    double d;
    if (coffrel::settingNumber(t, d))
        var = d != 0;
}

void putIniValue(const QString& key, const QString& text)
{
    if (cInifile* ini = iniForShare())
        ini->write(coffrel::g_section, key, text);
}

void putIniSectionValue(const QString& section, const QString& key, const QString& text)
{
    if (cInifile* ini = iniForShare())
        ini->write(section, key, text);
}

void putIniVar(const QString& key, qint64 value)
{
    putIniValue(key, QString::number(value));
}
void putIniVar(const QString& key, double value)
{
    putIniValue(key, QString::number(value, 'g', 15));
}
void putIniVar(const QString& key, bool value)
{
    // True is written as -1, which getIniVar reads back through its number branch.
    putIniValue(key, value ? QStringLiteral("-1") : QStringLiteral("0"));
}
void putIniVar(const QString& key, const QString& value)
{
    putIniValue(key, value);
}

void loadFontRec(FontRecord& rec, const QString& section)
{
    setCurrentIniSection(section);
    rec.name = getIniValue(QStringLiteral("名称"));
    rec.size = float(leadingNumber(getIniValue(QStringLiteral("大小"))));
    rec.bold = toInt16(leadingNumber(getIniValue(QStringLiteral("粗体"))));
    rec.underline = toInt16(leadingNumber(getIniValue(QStringLiteral("下划线"))));
    rec.italic = toInt16(leadingNumber(getIniValue(QStringLiteral("斜体"))));
    rec.strikethrough = toInt16(leadingNumber(getIniValue(QStringLiteral("划去"))));
    const QString c = getIniValue(QStringLiteral("颜色")).trimmed();
    // Black is 0, so an empty colour needs its own value, noFontColour, to stay distinct from it.
    rec.colour = c.isEmpty() ? noFontColour : toInt32(leadingNumber(c));
}

void saveFontRec(const FontRecord& rec, const QString& section)
{
    setCurrentIniSection(section);
    putIniValue(QStringLiteral("名称"), rec.name);
    // Seven digits match the precision of a float: 9.6f is written as "9.6", without the tail that
    // widening to double adds.
    putIniValue(QStringLiteral("大小"), QString::number(double(rec.size), 'g', 7));
    putIniValue(QStringLiteral("粗体"), QString::number(rec.bold));
    putIniValue(QStringLiteral("下划线"), QString::number(rec.underline));
    putIniValue(QStringLiteral("斜体"), QString::number(rec.italic));
    putIniValue(QStringLiteral("划去"), QString::number(rec.strikethrough));
    putIniValue(QStringLiteral("颜色"), QString::number(rec.colour));
}

int saveStringList(const QString& section, const QStringList& list, bool onlyExisting)
{
    setCurrentIniSection(section);
    int n = 0;
    for (const QString& s : list) {
        if (s.isEmpty())
            continue;
        if (onlyExisting && !QFileInfo::exists(s))
            continue;
        // Numbers are given only to strings that are kept, so {"a", "", "b"} becomes entries 1 and
        // 2 with a count of 2.
        ++n;
        putIniValue(QStringLiteral("字符串") + QString::number(n), s);
    }
    // Entries left from a longer earlier list are not removed; this count is what keeps them out
    // of the next load.
    putIniValue(QStringLiteral("串数"), QString::number(n));
    return n;
}

int loadStringList(const QString& section, QStringList& list, bool onlyExisting)
{
    setCurrentIniSection(section);
    // Emptied before the settings check, so the caller's old entries never survive a load that
    // finds nothing.
    list = QStringList();
    cInifile* ini = iniForShare();
    if (!ini)
        return 0;
    // The section is read once; the count is held to the keys that are there, so a damaged count costs nothing.
    QHash<QString, QString> values;
    for (const auto& [key, value] : ini->sectionEntries(section))
        values.insert(key.trimmed().toLower(), value);
    const double d = std::nearbyint(leadingNumber(values.value(QStringLiteral("串数"))));
    // The minimum is taken as a double, before the conversion, so a huge count cannot overflow
    // int: 1e12 with four keys present gives 4.
    const int n = d > 0 ? int(qMin<double>(d, double(values.size()))) : 0;
    for (int i = 1; i <= n; ++i) {
        const QString s = values.value(QStringLiteral("字符串") + QString::number(i));
        // Gaps in the numbering are passed over, so the loaded list can be shorter than the count.
        if (s.isEmpty())
            continue;
        if (onlyExisting && !QFileInfo::exists(s))
            continue;
        list.append(s);
    }
    return int(list.size());
}

int addRecentItem(const QString& textIn, QStringList& list, int maxCount, bool checkFile)
{
    QString text = textIn.trimmed();
    if (text.isEmpty() || maxCount < 1)
        return 0;
    QFileInfo fi;
    if (checkFile) {
        fi.setFile(text);
        if (!fi.exists())
            return 0;
        text = QDir::cleanPath(fi.absoluteFilePath());
    }
    // An item of the same text is found without asking the disk; only past that is each item's file compared.
    if (list.contains(text))
        return 0;
    if (checkFile) {
        // The canonical path resolves links, so two names of one file match. An entry whose file
        // is gone yields an empty path and cannot match, because the new file exists.
        const QString file = fi.canonicalFilePath();
        for (const QString& e : list)
            if (QFileInfo(e).canonicalFilePath() == file)
                return 0;
    }
    // A loop rather than one removal, since the list may exceed a smaller limit: five entries with
    // a limit of 3 drop to two before the new one is added.
    while (list.size() >= maxCount)
        list.removeFirst();
    list.append(text);
    return 1;
}
