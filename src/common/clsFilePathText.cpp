/*
 * Reads and appends GB-encoded text files, converts between Chinese numerals and figures, formats
 * sizes, finds and renames files, and turns password text into digits and back. The numeral
 * conversions share the character tables and small helpers at the top: replaceChineseNUm cuts a
 * text into runs of numerals and passes each to ChineseNumToNum2, while NumToChineseNum goes the
 * other way through toChinese and groupToChinese. Folder work is recursive: justToAppPath tries
 * the likely places first and falls back on searchFileInPath for a whole tree. Encode and Decode
 * depend on the same alphabet and spacing constant, so a change to either must suit both. Failures
 * are mostly answered with an empty text or false, so a caller often cannot tell an empty file
 * from an unreadable one.
 */
#include "common/clsFilePathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/PathBits.h"
#include "common/StoredPath.h"
#include "common/Random.h"
#include "common/TextCodec.h"

using namespace coffrel;

namespace {

// The time comes from the program's own clock object, so the date and time methods below follow
// whatever that clock reports.
QDateTime now()
{
    return appClock().now();
}

// Splits a text file's content into lines the way a text stream reads them (CR LF, LF or CR end a line).
QStringList fileLines(QString text)
{
    // Without this test split would answer one empty line for an empty text.
    if (text.isEmpty())
        return {};
    // The pairs go first; turning single CRs first would make two line ends of each CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The last line end closes a line and does not open another. One is removed, so "a\n\n" still
    // gives "a" and an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The core numerals, plain and formal. 千, 仟, 万, 亿 and 〇 are missing here and accepted by
// isNumeralExtra, a split replaceChineseNUm relies on to tell real numbers from lone large units.
const QString& numeralSet()
{
    static const QString s = QStringLiteral("○一二三四五六七八九十百零壹贰叁肆伍陆柒捌玖拾佰");
    return s;
}

// Characters a numeral may also hold beyond the set: the large units, and the other zero.
bool isNumeralExtra(QChar c)
{
    static const QString s = QStringLiteral("千仟万亿〇");
    return s.contains(c);
}

// Rewrites formal numerals as plain ones, so the parser needs to know one form. The two tables are
// paired by position and must keep equal length and order.
QString plainNumerals(const QString& ss)
{
    static const QString formal = QStringLiteral("仟佰拾玖捌柒陆伍肆叁贰壹");
    static const QString plain = QStringLiteral("千百十九八七六五四三二一");
    QString w = ss;
    for (qsizetype i = 0; i < formal.size(); ++i)
        w.replace(formal[i], plain[i]);
    return w;
}

// The position in the table plus one is the value. 0 means "not a digit from 1 to 9"; zeros are
// recognised by isZero instead.
int digitValue(QChar c)
{
    static const QString d = QStringLiteral("一二三四五六七八九");
    const qsizetype i = d.indexOf(c);
    return i < 0 ? 0 : int(i) + 1;
}

bool isZero(QChar c)
{
    return c == QChar(0x25CB) || c == QChar(0x3007) || c == QChar(0x96F6);  // ○ 〇 零
}

// Answers 0 for anything else, 万 and 亿 included: those two close a whole section and are handled
// apart by the parser.
qint64 smallUnit(QChar c)
{
    if (c == QChar(0x5341))  // 十
        return 10;
    if (c == QChar(0x767E))  // 百
        return 100;
    if (c == QChar(0x5343))  // 千
        return 1000;
    return 0;
}

constexpr QChar kWan(0x4E07);  // 万
constexpr QChar kYi(0x4EBF);   // 亿

// Multiplies, stopping at the largest qint64 instead of overflowing, which would be undefined for
// signed numbers. Both operands must be zero or positive; the test for 0 guards the division.
qint64 satMul(qint64 a, qint64 b)
{
    if (a != 0 && b > std::numeric_limits<qint64>::max() / a)
        return std::numeric_limits<qint64>::max();
    return a * b;
}
// Adds with the same ceiling; the subtraction cannot overflow as long as a is not negative.
qint64 satAdd(qint64 a, qint64 b)
{
    if (b > std::numeric_limits<qint64>::max() - a)
        return std::numeric_limits<qint64>::max();
    return a + b;
}

// Four digits and less (1..9999), with the zero between non-zero digits written once as "○" and no
// trailing zeros.
QString groupToChinese(qint64 n)
{
    static const QString digits = QStringLiteral("○一二三四五六七八九");
    static const QString units[4] = {QString(), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千")};
    QString out;
    bool pendingZero = false;
    // Runs from the thousands down to the ones. 1005 gives 一千, then two zeros that only set
    // pendingZero, then ○五: 一千○五.
    for (int k = 3; k >= 0; --k) {
        qint64 p = 1;
        for (int i = 0; i < k; ++i)
            p *= 10;
        const int d = int((n / p) % 10);
        if (d == 0) {
            // Zeros before the first digit leave no trace here; toChinese writes the "○" that
            // links a short group to the one before it.
            if (!out.isEmpty())
                pendingZero = true;
            continue;
        }
        if (pendingZero)
            out += digits[0];
        pendingZero = false;
        out += digits[d] + units[k];
    }
    return out;
}

// Splits at 亿 and 万 and lets groupToChinese write each group of four digits. The count of 亿 goes
// through this function again, so it may itself contain 万. 0 gives an empty text, which is why
// NumToChineseNum handles it before calling.
QString toChinese(qint64 n)
{
    if (n >= 100000000) {
        const qint64 rest = n % 100000000;
        QString s = toChinese(n / 100000000) + kYi;
        // A remainder that leaves the highest of its eight places empty needs a linking zero:
        // 100050000 has the remainder 50000 and becomes 一亿○五万.
        if (rest != 0)
            s += (rest < 10000000 ? QStringLiteral("○") : QString()) + toChinese(rest);
        return s;
    }
    if (n >= 10000) {
        const qint64 rest = n % 10000;
        QString s = groupToChinese(n / 10000) + kWan;
        // The same rule for four places: 10500 leaves 500, below 1000, and becomes 一万○五百.
        if (rest != 0)
            s += (rest < 1000 ? QStringLiteral("○") : QString()) + groupToChinese(rest);
        return s;
    }
    return groupToChinese(n);
}

}  // namespace

// Blank means nothing but spaces, ideographic spaces (U+3000) and NULs. An empty line counts as
// blank, a line holding a tab does not.
bool clsFilePathText::isNullLine(const QString& ss) const
{
    for (QChar c : ss)
        if (c != QLatin1Char(' ') && c != QChar(0x3000) && c != QChar(0))
            return false;
    return true;
}

// Returns the file's text without its blank lines and leaves the file itself alone. Each kept line
// ends in CR LF, whatever line end it had in the file.
QString clsFilePathText::delAllSpaceLines(const QString& FName)
{
    QFile f(FName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return {};
    QString out;
    for (const QString& l : fileLines(fromGB(f.readAll())))
        if (!isNullLine(l))
            out += l + QStringLiteral("\r\n");
    return out;
}

// Append mode creates a missing file and writes after existing content. The text is encoded first,
// so the success test compares byte counts, not characters.
bool clsFilePathText::appendToTxtFile(const QString& FName, const QString& ss)
{
    if (FName.isEmpty())
        return false;
    QFile f(FName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray b = toGB(ss) + "\r\n";
    return f.write(b) == b.size();
}

QString clsFilePathText::getFromTxtFile(const QString& FName)
{
    if (FName.isEmpty())
        return {};
    QFile f(FName);
    if (!f.exists()) {
        // Reading a missing file creates it empty. Whether that succeeds is not checked, as the
        // answer is an empty text either way.
        f.open(QIODevice::WriteOnly);
        return {};
    }
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromGB(f.readAll());
}

// Size in units of 1024, rounded up so that a started unit counts: 1024 gives "1K", 1025 gives
// "2K", 0 gives "0K".
QString clsFilePathText::lenKstrDbl(double n, bool onlyNum) const
{
    const double x = n / 1024.0;
    double k = std::floor(x);
    if (x > k)
        k += 1;
    return QString::number(k, 'f', 0) + (onlyNum ? QString() : QStringLiteral("K"));
}

// As lenKstrDbl, in units of 1024 * 1024: 1048577 gives "2M".
QString clsFilePathText::lenMstr(qint32 n, bool onlyNum) const
{
    const double x = double(n) / 1024.0 / 1024.0;
    double k = std::floor(x);
    if (x > k)
        k += 1;
    return QString::number(k, 'f', 0) + (onlyNum ? QString() : QStringLiteral("M"));
}

bool clsFilePathText::changeFileExt(const QString& FName, const QString& newext)
{
    if (!pathbits::fileExists(FName))
        return false;
    // newext comes without its dot, which is added here. No separator is put after the folder, so
    // folderOf has to supply it.
    const QString target = pathbits::folderOf(FName) + pathbits::fileTitle(FName, false) + QLatin1Char('.') + newext;
    // This test must precede the one for an existing target, or a file that already has the wanted
    // extension would be taken for an obstacle.
    if (QFileInfo(target) == QFileInfo(FName))
        return true;
    // Never replaces another file of that name: its data would be lost.
    if (QFileInfo::exists(target))
        return false;
    return QFile::rename(FName, target);
}

// Looks for ss as a substring of the numeral set, so it suits one character at a time. A longer
// text passes only when it is a run in the set's own order, as 二三 is and 二十 is not; an empty text
// passes too.
bool clsFilePathText::isChineseNum(const QString& ss) const
{
    return numeralSet().contains(ss);
}

// Reads a numeral and returns its value in figures. Characters that are no numerals are skipped,
// and a value too large for qint64 stays at the maximum.
QString clsFilePathText::ChineseNumToNum2(const QString& ss) const
{
    const QString w = plainNumerals(ss);
    bool hasUnit = false;
    for (QChar c : w)
        if (smallUnit(c) || c == kWan || c == kYi)
            hasUnit = true;
    if (!hasUnit) {
        // Digits read one by one: 二○○八 is 2008.
        qint64 v = 0;
        for (QChar c : w) {
            if (isZero(c))
                v = satMul(v, 10);
            else if (digitValue(c))
                v = satAdd(satMul(v, 10), digitValue(c));
        }
        return QString::number(v);
    }
    // number is the digit waiting for its unit, section the part below the next 万 or 亿, total what
    // those units have closed. 一万二千三百 puts 10000 into total, then 2000 and 300 into section, and
    // ends as 12300.
    qint64 total = 0, section = 0, number = 0, lastUnit = 0;
    bool afterUnit = false;    // the previous numeral character was a unit
    bool abbreviated = false;  // the pending digit follows a unit directly (一千二 is 1200)
    for (QChar c : w) {
        if (const int d = digitValue(c)) {
            number = d;
            abbreviated = afterUnit;
            afterUnit = false;
        } else if (isZero(c)) {
            // A written zero cancels the short form: 一千○二 is 1002, where 一千二 is 1200.
            number = 0;
            abbreviated = false;
            afterUnit = false;
        } else if (const qint64 u = smallUnit(c)) {
            // A unit without a digit before it counts once, so 十五 is 15.
            section = satAdd(section, satMul(number == 0 ? 1 : number, u));
            number = 0;
            lastUnit = u;
            afterUnit = true;
            abbreviated = false;
        } else if (c == kWan) {
            section = satAdd(section, number);
            // 万 multiplies the open section alone, so an amount in 亿 already in total keeps its
            // value: 一亿二万 is 100020000.
            total = satAdd(total, satMul(section == 0 ? 1 : section, 10000));
            section = number = 0;
            lastUnit = 10000;
            afterUnit = true;
            abbreviated = false;
        } else if (c == kYi) {
            // 亿 multiplies everything read so far, total included, which makes 一万亿 come out as
            // 1000000000000.
            const qint64 v = satAdd(satAdd(total, section), number);
            total = satMul(v == 0 ? 1 : v, 100000000);
            section = number = 0;
            lastUnit = 100000000;
            afterUnit = true;
            abbreviated = false;
        }
    }
    // A last digit straight after a unit counts in the next lower place: 一千二 adds 2 * 100, 一万二
    // adds 2 * 1000. After 十 it stays a plain digit, so 十二 is 12.
    if (number != 0 && abbreviated && lastUnit >= 100)
        number = satMul(number, lastUnit / 10);
    return QString::number(satAdd(satAdd(total, section), number));
}

// A cheap test before any conversion. True does not promise a replacement: a lone 万 passes here,
// yet replaceChineseNUm leaves it as it is.
bool clsFilePathText::hasChineseNumeral(QStringView ss)
{
    const QString& set = numeralSet();
    // Every numeral character lies at or above "○" (U+25CB): digits, Latin letters and marks are passed at once.
    return std::any_of(ss.cbegin(), ss.cend(), [&](QChar c) {
        return c.unicode() >= 0x25CB && (set.contains(c) || isNumeralExtra(c));
    });
}

// Replaces each run of numerals by its value and copies the rest, so 第十二章 becomes 第12章.
QString clsFilePathText::replaceChineseNUm(const QString& ss) const
{
    const QString& set = numeralSet();
    // A text without a numeral is answered as it is, nothing built (the batch renumbering asks it of every title).
    if (!hasChineseNumeral(ss))
        return ss;
    QString out;
    qsizetype i = 0;
    bool changed = false;
    while (i < ss.size()) {
        if (!set.contains(ss[i]) && !isNumeralExtra(ss[i])) {
            out += ss[i++];
            continue;
        }
        qsizetype j = i;
        bool core = false;
        while (j < ss.size() && (set.contains(ss[j]) || isNumeralExtra(ss[j]))) {
            core = core || set.contains(ss[j]);
            ++j;
        }
        // A numeral does not begin with a large unit: 万一 keeps its 万.
        qsizetype s = i;
        while (s < j && isNumeralExtra(ss[s]) && !isZero(ss[s]))
            ++s;
        out += ss.mid(i, s - i);
        bool coreLeft = false;
        for (qsizetype k = s; k < j; ++k)
            coreLeft = coreLeft || set.contains(ss[k]);
        // What remains must hold a character of the core set. 千万 has been skipped whole by now,
        // and 〇万 has none, so both are copied unchanged.
        if (core && coreLeft && s < j) {
            out += ChineseNumToNum2(ss.mid(s, j - s));
            changed = true;
        } else {
            out += ss.mid(s, j - s);
        }
        i = j;
    }
    return changed ? out : ss;
}

// Turns a formal money amount into an arithmetic expression, not into a number; evaluating it is
// left to the caller. 壹佰贰拾元整 becomes "1*100+2*10*1".
QString clsFilePathText::ChineseNumToNum(const QString& ss) const
{
    QString w = ss;
    w.remove(QStringLiteral("整"));
    // The part before 亿 or 万 is multiplied as a whole, so a bracket closes in front of each; the
    // opening ones follow below.
    w.replace(QStringLiteral("亿"), QStringLiteral(")亿"));
    w.replace(QStringLiteral("万"), QStringLiteral(")万"));
    if (w.isEmpty())
        return ss;
    const qsizetype yi = w.indexOf(kYi);
    const qsizetype wan = w.indexOf(kWan);
    if (wan >= 0 && (yi < 0 || wan < yi)) {
        w.prepend(QLatin1Char('('));
    } else if (yi >= 0) {
        const bool wanAfter = w.indexOf(kWan, yi) >= 0;
        w.prepend(QLatin1Char('('));
        // When 万 comes after 亿, its own part needs a second bracket: 壹亿贰万元 becomes
        // "(1)*100000000+(2)*10000*1".
        if (wanAfter)
            w.replace(QStringLiteral("亿"), QStringLiteral("亿("));
    }
    static const QString digitChars = QStringLiteral("零壹贰叁肆伍陆柒捌玖 ");
    // A unit's position selects its factor in powers. The three blanks fill the places of 100000
    // to 10000000, so that 亿 lines up with 100000000.
    static const QString unitChars = QStringLiteral("分角元拾佰仟万   亿");
    static const char* const powers[11] = {"0.01",  "0.1",    "1",       "10",       "100",      "1000",
                                           "10000", "100000", "1000000", "10000000", "100000000"};
    for (int j = 0; j <= 10; ++j) {
        w.replace(digitChars[j], QString::number(j));
        w.replace(unitChars[j], QStringLiteral("*") + QLatin1String(powers[j]) + QStringLiteral("+"));
    }
    w.replace(QStringLiteral("+)"), QStringLiteral(")"));
    // Two units in a row leave "+*", as 拾元 does with "*10+*1+"; dropping the plus multiplies the
    // factors.
    w.replace(QStringLiteral("+*"), QStringLiteral("*"));
    // Removes the plus left by the last unit, so the text has to end in one, such as 元, 角 or 分.
    w.chop(1);
    return w;
}

// Writes a decimal number in plain Chinese numerals. A sign or any other non-digit in the integer
// part gives an empty text.
QString clsFilePathText::NumToChineseNum(const QString& number) const
{
    const QString t = number.trimmed();
    const QStringList parts = t.split(QLatin1Char('.'));
    QString intPart = parts.value(0);
    if (intPart.isEmpty())
        return {};
    for (QChar c : intPart)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    // Leading zeros go before the length test, which would otherwise reject small numbers. One
    // digit is kept, so "000" still reads as zero.
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    // Sixteen digits stay below 亿亿 and fit a qint64. Anything longer shows a message box, so a
    // call can wait for the user.
    if (intPart.size() > 16) {
        Dialogs::msgBox(QStringLiteral("数目太大，无法换算！请输入一亿亿以下的数字！"), vbInformation,
                        QStringLiteral("错误提示"));
        return {};
    }
    const qint64 v = intPart.toLongLong();
    QString out = v == 0 ? QStringLiteral("○") : toChinese(v);
    // A number that starts with ten drops its leading 一: 12 is 十二 and 100000 is 十万.
    if (out.startsWith(QStringLiteral("一十")))
        out.remove(0, 1);
    // Decimals are read digit by digit, so 3.05 gives 三点○五. Other characters in this part are
    // copied, and anything after a second point is ignored.
    if (parts.size() > 1 && !parts[1].isEmpty()) {
        static const QString digits = QStringLiteral("○一二三四五六七八九");
        out += QStringLiteral("点");
        for (QChar c : parts[1])
            out += (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? digits[c.unicode() - '0'] : c;
    }
    return out;
}

QString clsFilePathText::shortedFileName(const QFont& font, const QString& src, qint32 widthTwips) const
{
    // Converts twips to pixels at 15 twips each, the ratio at 96 dots per inch: a width of 1501
    // gives 100 pixels.
    const int px = int(std::nearbyint((widthTwips - 1) / 15.0));
    if (px <= 0)
        return {};
    return QFontMetrics(font).elidedText(src, Qt::ElideMiddle, px);
}

// Undoes percent escapes. The bytes are collected first and decoded as UTF-8 at the end, because
// one character may span several escapes: "%E4%B8%AD" is 中. A "%" without two hex digits stays,
// and "+" is not turned into a space.
QString clsFilePathText::convHtmString2unicode(const QString& hs) const
{
    QByteArray bytes;
    auto hex = [](QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    };
    for (qsizetype i = 0; i < hs.size(); ++i) {
        if (hs[i] == QLatin1Char('%') && i + 2 < hs.size() && hex(hs[i + 1]) && hex(hs[i + 2])) {
            bytes += char(hs.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
            continue;
        }
        bytes += QString(hs[i]).toUtf8();
    }
    return QString::fromUtf8(bytes);
}

// A guess from the number of percent signs: a common Chinese character takes three escapes in
// UTF-8. Whether hex digits follow them is not checked.
bool clsFilePathText::isUTF8Str(const QString& ss) const
{
    return ss.count(QLatin1Char('%')) >= 3;
}

// Returns the word at position p and moves p to its first character. Positions count from 1 in the
// trimmed text, so leading blanks of ss shift them.
QString clsFilePathText::getWordByPos(const QString& ss, qint32& p) const
{
    static const QString seps = QStringLiteral(" \r\n,.;:，。");
    const QString t = ss.trimmed();
    if (t.isEmpty()) {
        p = 1;
        return {};
    }
    const qint32 len = qint32(t.size());
    p = std::clamp(p, 1, len);
    qint32 start;
    // On a separator the word after it is taken. In "ab, cd" position 4 gives "cd", but position 3
    // gives an empty word, since another separator follows.
    if (seps.contains(t[p - 1])) {
        start = p + 1;
    } else {
        start = 1;
        for (qint32 k = p - 1; k >= 1; --k) {
            if (seps.contains(t[k - 1])) {
                start = k + 1;
                break;
            }
        }
    }
    p = start;
    QString w;
    for (qint32 k = start; k <= len && !seps.contains(t[k - 1]); ++k)
        w += t[k - 1];
    return w;
}

// Applies a fixed XOR to each value in place. XOR undoes itself, so a second call restores the
// list; changing the mask would make lists already stored in this form unreadable.
bool clsFilePathText::encodeL(QList<qint32>& a) const
{
    constexpr quint32 mask = 0x5A3C96E1u;
    for (qint32& v : a)
        v = qint32(quint32(v) ^ mask);
    return true;
}

// Adds a folder and all folders below it, each parent before its children. The result is the
// list's total count, entries from before the call included; a missing folder adds nothing.
qint32 clsFilePathText::lxToCombo2(ComboItems& comb1, const QString& path)
{
    QString p = path;
    // On Windows a bare "C:" means the current folder of that drive; the slash makes it the root.
    if (p.endsWith(QLatin1Char(':')))
        p += QLatin1Char('/');
    if (pathbits::folderExists(p)) {
        comb1.addItem(p);
        const QDir dir(p);
        // Links are not followed, so a link back up the tree cannot loop.
        for (const QString& d :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
            lxToCombo2(comb1, pathbits::justPath(p) + QLatin1Char('/') + d);
    }
    return comb1.count();
}

qint32 clsFilePathText::currYear() const
{
    return now().date().year();
}
qint32 clsFilePathText::currMonth() const
{
    return now().date().month();
}
qint32 clsFilePathText::currDay() const
{
    return now().date().day();
}
// An invalid dt stands for the current time, here and in the two methods below.
qint32 clsFilePathText::currHour(const QDateTime& dt) const
{
    return (dt.isValid() ? dt : now()).time().hour();
}
qint32 clsFilePathText::currMinute(const QDateTime& dt) const
{
    return (dt.isValid() ? dt : now()).time().minute();
}
qint32 clsFilePathText::currSecond(const QDateTime& dt) const
{
    return (dt.isValid() ? dt : now()).time().second();
}

// Tests whether s1 ends in s2, ignoring case; it does not search inside s1. An empty s2 matches.
bool clsFilePathText::instrR(const QString& s1, const QString& s2) const
{
    if (s2.size() > s1.size())
        return false;
    return s1.endsWith(s2, Qt::CaseInsensitive);
}

// Looks for a file name in a folder and then depth first below it, ignoring case. The first hit
// ends the search, and the path returned carries the name as spelled on disk.
QString clsFilePathText::searchFileInPath(const QString& path, const QString& FName)
{
    QString p = pathbits::justPath(path);
    if (p.endsWith(QLatin1Char(':')))
        p += QLatin1Char('/');
    if (FName.isEmpty() || !pathbits::folderExists(p))
        return {};
    const QDir dir(p);
    const QString want = FName.toLower();
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (f.toLower() == want)
            return dir.filePath(f);
    // Sub-folders are searched even when this folder holds no file of its own.
    for (const QString& d :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        const QString r = searchFileInPath(dir.filePath(d), FName);
        if (!r.isEmpty())
            return r;
    }
    return {};
}

QString clsFilePathText::justToAppPath(const QString& FName, const QString& fixpath)
{
    if (FName.isEmpty())
        return {};
    // A file a layout or the settings name, written by the old system as well.
    const QString stored = coffrel::storedPath(FName);
    QString fix = coffrel::storedPath(fixpath);
    // Brings the sub-folder into the form "name/" so it can be put straight after appFolder:
    // "/layouts" becomes "layouts/", and "/" becomes empty, meaning appFolder itself.
    if (!fix.isEmpty()) {
        if (!fix.endsWith(QLatin1Char('/')))
            fix += QLatin1Char('/');
        if (fix.startsWith(QLatin1Char('/')))
            fix.remove(0, 1);
    }
    // The path as stored wins; then the bare file name is tried in the program's sub-folder, and
    // last in the whole tree below it, the slowest step.
    if (pathbits::fileExists(stored))
        return stored;
    const QString name = pathbits::fileName(stored);
    if (name.isEmpty())
        return {};
    const QString moved = appFolder + fix + name;
    if (pathbits::fileExists(moved))
        return moved;
    return searchFileInPath(pathbits::justPath(appFolder + fix), name);
}

// --- password text ---------------------------------------------------------------------------------------

namespace {
// Holds 62 different characters whose positions carry the data: Encode picks by index and Decode
// looks the index up. Reordering them would make stored texts unreadable, and a repeated character
// would make the lookup ambiguous.
const QString& alphabet()
{
    static const QString a = QStringLiteral("kP3xQ9mZ0aL7tR2vN5cW8yB1dH4fJ6gSeUoIiTlYnMqXsVpAzCbDrEuFwGjhKO");
    return a;
}
// Spaces the quotient so that r can be added and recovered by division. It must exceed the largest
// r, 5, and the highest index, 4 * 13 + 5 = 57, must stay inside the alphabet.
constexpr int kP = 13;
}  // namespace

// Turns each GB byte into two alphabet characters, written as four-digit decimal codes. The random
// r makes the same text come out differently from call to call; it travels in the second
// character, so Decode needs nothing else.
QString clsFilePathText::Encode(const QString& s) const
{
    if (s.isEmpty())
        return {};
    const QByteArray bytes = toGB(s);
    const QString& A = alphabet();
    QString out;
    out.reserve(bytes.size() * 8);
    for (char ch : bytes) {
        const double x = appRandom().next();
        const int r = std::clamp(int(std::nearbyint(x * 5.0)), 0, 5);
        // Byte 65 with r = 3 gives b = 66, so c1 is A[4], "Q", and c2 is A[1 * 13 + 3], "N"; the
        // output is "00810078".
        const int b = (quint8(ch) ^ r) & 0xFF;
        const QChar c1 = A[b % 62];
        const QChar c2 = A[(b / 62) * kP + r];
        // The zero padding to four digits matters, as Decode cuts the text at fixed widths.
        out += QStringLiteral("%1%2")
                   .arg(c1.unicode(), 4, 10, QLatin1Char('0'))
                   .arg(c2.unicode(), 4, 10, QLatin1Char('0'));
    }
    return out;
}

// Reverses Encode. Any malformed pair discards the whole result, and the empty answer is the same
// as for an empty text.
QString clsFilePathText::Decode(const QString& ss) const
{
    const QString t = ss.trimmed();
    if (t.isEmpty())
        return {};
    const QString& A = alphabet();
    // Rounds up, so a short last group is still read as a number; an odd count means half a pair
    // is missing.
    const qsizetype groups = (t.size() + 3) / 4;
    if (groups % 2 != 0)
        return {};
    QByteArray bytes;
    bytes.reserve(groups / 2);
    for (qsizetype g = 0; g < groups; g += 2) {
        bool ok1 = false, ok2 = false;
        const int code1 = t.mid(g * 4, 4).toInt(&ok1);
        const int code2 = t.mid((g + 1) * 4, 4).toInt(&ok2);
        if (!ok1 || !ok2 || code1 <= 0 || code2 <= 0 || code1 > 0xFFFF || code2 > 0xFFFF)
            return {};
        const qsizetype a = A.indexOf(QChar(code1));
        const qsizetype v = A.indexOf(QChar(code2));
        if (a < 0 || v < 0)
            return {};
        // For "00810078" a is 4 and v is 16, so q = 1, r = 3 and b = (62 + 4) ^ 3 = 65, the byte
        // that went in.
        const qsizetype q = v / kP;
        const qsizetype r = v - q * kP;
        const qsizetype b = (q * 62 + a) ^ r;
        // Two valid characters can still combine to more than a byte holds, up to 4 * 62 + 61
        // before the XOR; Encode produces no such pair.
        if (b > 255)
            return {};
        bytes += char(b);
    }
    return fromGB(bytes);
}
