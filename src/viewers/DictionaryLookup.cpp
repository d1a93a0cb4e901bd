/*
 * Answers word lookups from a read-only database held in one static object that the functions here
 * share. Opening fills a recordset slot per table; a lookup seeks its key there and reads fields
 * of the record the cursor then stands on. The explain functions choose tables by the word's
 * script and length, and wordAtCaret can cut that word out of a text beforehand. openDictionary or
 * openOnce must have run before a lookup can answer.
 */
#include "viewers/DictionaryLookup.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>

#include "app/AppValues.h"
#include "common/AppGlobals.h"
#include "library/DaoEngine.h"

namespace Mod解释 {

namespace {
// Members are destroyed in reverse order, so db stands first and outlives the recordsets opened
// from it.
struct Dictionary {
    std::unique_ptr<coffrel::dao::Database> db;
    std::unique_ptr<coffrel::dao::Recordset> ci, idiom, hz, english;
    QString file;
    bool tried = false;
};
Dictionary& dict()
{
    static Dictionary d;
    return d;
}

QByteArray gb(const QString& s)
{
    QStringEncoder enc("GB18030");
    return enc.encode(s);
}

// The character's code in code page 936: one byte, or lead * 256 + trail.
int gbCode(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode();
    const QByteArray b = gb(QString(c));
    if (b.size() == 2)
        return (uchar(b[0]) << 8) | uchar(b[1]);
    if (b.size() == 1)
        return uchar(b[0]);
    return 0x10000;  // outside the code page: counts as a two-byte character above every break
}

bool isDoubleByte(QChar c)
{
    return gbCode(c) > 0xFF;
}

QString fieldText(coffrel::dao::Recordset* rs, const char* name, bool& isNull)
{
    const QVariant v = rs->value(QString::fromUtf8(name));
    isNull = !v.isValid() || v.isNull();
    return isNull ? QString() : trimEntryText(v.toString().trimmed());
}

// On true the recordset stands on the found record; read its fields before the next seek moves the
// cursor.
bool seekExact(coffrel::dao::Recordset* rs, const QString& key)
{
    if (!rs)
        return false;
    return rs->seek(QStringLiteral("="), QVariant(key)) && !rs->noMatch();
}
}  // namespace

void openDictionary(const QString& folder)
{
    closeDictionary();
    Dictionary& d = dict();
    // Set before the file is looked for, so openOnce does not search again after a failed attempt;
    // closeDictionary leaves it set too.
    d.tried = true;
    QString base = folder.isEmpty() ? appFolder + QStringLiteral("data") : folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString file = base + dictionaryFileName;
    if (!QFileInfo(file).isFile()) {
        QString app = appFolder;
        while (app.endsWith(QLatin1Char('/')))
            app.chop(1);
        file = app + QLatin1Char('/') + dictionaryFileName;
        if (!QFileInfo(file).isFile())
            return;
    }
    d.db = coffrel::dao::Database::openReadOnly(file);
    if (!d.db)
        return;
    d.file = file;
    const QString index = QStringLiteral("primaryKey");
    for (auto [table, slot] : {std::pair{"ci", &d.ci}, {"成语", &d.idiom}, {"hz", &d.hz}, {"english", &d.english}}) {
        const QString name = QString::fromUtf8(table);
        if (!d.db->tableExists(name))
            break;
        auto rs = d.db->openTable(name, index);
        if (!rs)
            break;
        *slot = std::move(rs);
    }
}

void openOnce()
{
    if (!dict().tried)
        openDictionary();
}

void closeDictionary()
{
    Dictionary& d = dict();
    d.english.reset();
    d.idiom.reset();
    d.ci.reset();
    d.hz.reset();
    d.db.reset();
    d.file.clear();
}

bool isDictionaryOpen() { return dict().db != nullptr; }
bool hasEnglishTable() { return dict().english != nullptr; }
bool hasCharacterTable() { return dict().hz != nullptr; }
bool hasIdiomTable() { return dict().idiom != nullptr; }
bool hasWordTable() { return dict().ci != nullptr; }
QString dictionaryFile() { return dict().file; }

QString dictionaryMissingText()
{
    return QStringLiteral("没有找到词典文件“%1”。").arg(dictionaryFileName);
}

bool isAsciiText(const QString& text)
{
    for (QChar c : text.trimmed())
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

// Among single-byte characters only letters and NUL do not break, so digits, spaces and
// apostrophes do. For the others the code range decides: "，" is 0xA3AC and breaks, "中" is 0xD6D0
// and does not.
bool isWordBreak(QChar c)
{
    const int code = gbCode(c);
    if (code <= 0xFF) {
        if (code == 0)
            return false;
        if ((code >= 65 && code <= 90) || (code >= 97 && code <= 122))
            return false;
        return true;
    }
    return code >= 0x8140 && code <= 0xA3AC;
}

// Cuts more in front than behind: codes up to 32 go in front, but only spaces, code 1 and NUL
// behind. NULs inside go as well: tab, "a", NUL, "b", space gives "ab".
QString trimEntryText(const QString& text)
{
    qsizetype b = 0, e = text.size();
    auto leading = [](QChar c) { return c.unicode() <= 32 || c == QChar(1); };
    auto trailing = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(1) || c.unicode() == 0; };
    while (b < e && leading(text.at(b)))
        ++b;
    while (e > b && trailing(text.at(e - 1)))
        --e;
    QString out;
    out.reserve(e - b);
    for (qsizetype i = b; i < e; ++i)
        if (text.at(i).unicode() != 0)
            out += text.at(i);
    return out;
}

QString stripControlChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() > 31)
            out += c;
    return out;
}

QString lookupEnglish(const QString& word)
{
    coffrel::dao::Recordset* rs = dict().english.get();
    if (!rs || word.isEmpty())
        return QString();
    auto seek = [rs](const QString& w) -> QString {
        if (!seekExact(rs, w))
            return QString();
        return stripControlChars(rs->value(QStringLiteral("内容")).toString());
    };
    // The word as given comes first, so an entry of its own wins over a stem. After that the first
    // matching ending decides alone: "walked" is sought as "walk", and a miss there ends the
    // lookup. The lower-case copy serves the ending test only.
    if (seekExact(rs, word))
        return stripControlChars(rs->value(QStringLiteral("内容")).toString());
    const QString lower = word.toLower();
    if (lower.endsWith(QLatin1String("ed")))
        return seek(word.left(word.size() - 2));
    if (lower.endsWith(QLatin1Char('s')))
        return seek(word.left(word.size() - 1));
    if (lower.endsWith(QLatin1String("ing")))
        return seek(word.left(word.size() - 3));
    return QString();
}

QString lookupIdiom(const QString& word)
{
    const QString w = word.trimmed();
    coffrel::dao::Recordset* rs = dict().idiom.get();
    if (w.isEmpty() || !rs || !seekExact(rs, w))
        return QString();
    // The null flags are not used: a null field counts as empty text, so a record found gives at
    // least "()" and route looks no further.
    bool n1 = false, n2 = false;
    const QString reading = fieldText(rs, "拼音", n1);
    const QString expl = fieldText(rs, "解释", n2);
    return QStringLiteral("(") + reading + QStringLiteral(")") + expl;
}

QString lookupWord(const QString& word)
{
    const QString w = word.trimmed();
    coffrel::dao::Recordset* rs = dict().ci.get();
    if (w.isEmpty() || !rs || !seekExact(rs, w))
        return QString();
    bool n1 = false, n2 = false;
    const QString spell = fieldText(rs, "spell", n1);
    const QString content = fieldText(rs, "content", n2);
    // A record with either field null counts as not found, which lets route go on to its next
    // step.
    if (n1 || n2)
        return QString();
    return spell + QStringLiteral("，") + content;
}

QString lookupCharacter(const QString& word)
{
    QString w = word.trimmed();
    coffrel::dao::Recordset* rs = dict().hz.get();
    if (w.isEmpty() || !rs)
        return QString();
    // Only the first character is sought; one outside the basic plane takes two QChars, which must
    // stay together.
    w = w.left(w.at(0).isHighSurrogate() && w.size() > 1 ? 2 : 1);
    if (!seekExact(rs, w))
        return QString();
    bool isNull = false;
    QString out = fieldText(rs, "spell", isNull);
    if (isNull)
        return QString();
    if (annotationMode == 1)
        return out;
    // A null field is left out together with its colon: spell "zhōng", part null and strokes 4
    // begin "zhōng:4".
    for (const char* f : {"part", "strokes", "oldName", "content"}) {
        const QVariant v = rs->value(QString::fromUtf8(f));
        if (!v.isValid() || v.isNull())
            continue;
        out += QLatin1Char(':') + trimEntryText(v.toString().trimmed());
    }
    return out;
}

namespace {
QString route(const QString& word, bool trimmedFirst)
{
    if (!isDictionaryOpen())
        return QString();
    const QString w = trimmedFirst ? word.trimmed() : word;
    // The limit counts encoded bytes: fifteen two-byte characters pass, sixteen do not.
    if (w.isEmpty() || gb(w).size() > 30)
        return QString();
    const QString none = QStringLiteral("无解释！");
    if (isAsciiText(w)) {
        const QString a = lookupEnglish(w);
        return a.isEmpty() ? none : a;
    }
    if (w.size() == 1)
        return lookupCharacter(w);
    QString a;
    // Idioms usually have four characters, so their table comes first at that length and the word
    // table first at others; the second one is the fallback.
    if (w.size() == 4) {
        a = lookupIdiom(w);
        if (a.isEmpty())
            a = lookupWord(w);
    } else {
        a = lookupWord(w);
        if (a.isEmpty())
            a = lookupIdiom(w);
    }
    return a.isEmpty() ? none : a;
}
}  // namespace

QString explainWord(const QString& word)
{
    return route(word, true);
}

QString explainPicked(const QString& word)
{
    return route(word, false);
}

QString wordAtCaret(const QString& text, int caretPos)
{
    if (!isDictionaryOpen())
        return QString();
    const int p = caretPos + 1;  // 1-based: the character right after the caret
    const int n = int(text.size());
    if (p < 1 || p > n)
        return QString();
    const QChar at = text.at(p - 1);
    if (isDoubleByte(at) && !isWordBreak(at))
        return QString(at);
    if (isDoubleByte(at))
        return QString(at);
    // s is the 1-based place of the break before the run, which equals the 0-based index of the
    // run's first character. In "go home" with caretPos 4, p is 5, s becomes 3 and e stays 8, so
    // mid(3, 4) gives "home". A break at p makes s and e equal and the result empty.
    int s = 0;
    for (int i = p; i >= 1; --i)
        if (isWordBreak(text.at(i - 1))) {
            s = i;
            break;
        }
    int e = n + 1;
    for (int i = p; i <= n; ++i)
        if (isWordBreak(text.at(i - 1))) {
            e = i;
            break;
        }
    if (e - 1 >= s + 1)
        return text.mid(s, e - 1 - s);
    return QString();
}

QPoint framePosition(QPoint mouse, QPoint containerTopLeft, QSize frame, int parentInnerWidth)
{
    const int X = mouse.x() + containerTopLeft.x();
    const int Y = mouse.y() + containerTopLeft.y();
    int left = X - frame.width() / 2;
    int top = Y - frame.height() - 20;
    // No room above the mouse: a 100 high frame at Y 40 would get top -80, so it goes below, to
    // 70.
    if (top < 0)
        top = Y + 30;
    if (frame.width() + left + 10 > parentInnerWidth)
        left = parentInnerWidth - frame.width() - 10;
    // Tested last, so a frame too wide for the parent starts at 10 instead of left of the window.
    if (left < 0)
        left = 10;
    return {left, top};
}

}  // namespace Mod解释
