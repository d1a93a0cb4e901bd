/*
 * Reads and edits a settings file as a list of lines, so comments, blank lines and unknown text
 * survive a change. The calls work on the section, key and default held in the object: linesOf
 * supplies the lines, findSection and findKey locate the place, and storeLines either marks the
 * open batch as changed or writes the file. Without a batch, each access reads the file again and
 * each change rewrites it. Between beginBatch and endBatch on the same path, one copy in memory
 * serves them all and is written once at the end. The font and window methods are built on Value
 * and setValue.
 */
#include "common/cInifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>
#include <limits>
#include <utility>

#include "common/TextCodec.h"

namespace {

// One line of the file as read; a section header or a key line keeps its parsed name.
struct Line {
    // Saving writes this text back, not name and value, so a changed entry needs a new text as
    // well.
    QString text;
    enum Kind { Other, Section, Entry } kind = Other;
    QString name;   // section name, or key as written (leading blanks removed)
    QString value;  // entry value, unquoted
};

QString decodeFile(const QByteArray& raw)
{
    QByteArray b = raw;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held for a next call, so such bytes go to the code page branch too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(b);
    if (!utf8.hasError())
        return s;
    // An older settings file in the local code page.
    return coffrel::fromGB(b);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Trimming both sides lets "Left " from a line "Left = 5" answer to "Left".
bool sameKey(const QString& stored, const QString& wanted)
{
    return sameName(stored, wanted) || sameName(stored.trimmed(), wanted.trimmed());
}

QList<Line> parse(const QString& content)
{
    QList<Line> out;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString t = lines[i];
        if (t.endsWith(QLatin1Char('\r')))
            t.chop(1);
        // "a=1" and a newline split into "a=1" and an empty piece. Keeping that piece would add a
        // blank line to the file with each save. An empty file gives no lines at all for the same
        // reason.
        if (i == lines.size() - 1 && t.isEmpty())
            break;  // the final newline
        Line l;
        l.text = t;
        QString lead = t;
        while (!lead.isEmpty() && (lead[0] == QLatin1Char(' ') || lead[0] == QLatin1Char('\t')))
            lead.remove(0, 1);
        if (lead.startsWith(QLatin1Char('['))) {
            // The last "]" closes the name, so "[a]b]" is the section "a]b"; without a "]" the
            // rest of the line is the name.
            const qsizetype close = lead.lastIndexOf(QLatin1Char(']'));
            l.kind = Line::Section;
            l.name = (close > 0 ? lead.mid(1, close - 1) : lead.mid(1)).trimmed();
        } else if (!lead.startsWith(QLatin1Char(';')) && lead.contains(QLatin1Char('='))) {
            const qsizetype eq = lead.indexOf(QLatin1Char('='));
            l.kind = Line::Entry;
            // The key exactly as written, leading blanks too, so that writing it again finds the same line.
            l.name = t.left(t.indexOf(QLatin1Char('=')));
            QString v = lead.mid(eq + 1);
            // Only quotes at both ends of everything after "=" are taken off, which undoes what
            // entryText adds: k=" a " gives the value with its outer blanks, while unquoted text
            // loses them.
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            else
                v = v.trimmed();
            l.value = v;
        }
        out.append(l);
    }
    return out;
}

// A file that does not exist counts as an empty one, so the first write can create it. False is
// kept for a file that exists but cannot be opened; callers then stop before they could save an
// empty list over it.
bool loadLines(const QString& path, QList<Line>& lines)
{
    lines.clear();
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    lines = parse(decodeFile(f.readAll()));
    return true;
}

// The result is UTF-8 without a mark and with LF line ends, whatever the file had when it was
// read; a file in the old code page is thereby converted at its first change.
bool saveLines(const QString& path, const QList<Line>& lines)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists() && !QDir().mkpath(fi.absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the real one in commit, so leaving early
    // on a failed write keeps the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (const Line& l : lines) {
        out += l.text.toUtf8();
        out += '\n';
    }
    if (f.write(out) != out.size())
        return false;
    return f.commit();
}

// A value has to fit on one line, so each CR and LF becomes a blank. Quotes are added where parse
// would otherwise lose something: outer blanks, or quotes that belong to the value. The value "x"
// with its quotes is written as ""x"", and parse removes one pair again.
QString entryText(const QString& key, QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool quote = !value.isEmpty() &&
                       (value.front().isSpace() || value.back().isSpace() ||
                        (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))));
    return key + QLatin1Char('=') + (quote ? QLatin1Char('"') + value + QLatin1Char('"') : value);
}

// A section or key name that the file can hold as one name: no line break or NUL (it would start a line of its
// own, a section header among them), and for a key no "=" and no leading "[" or ";".
bool validName(const QString& name, bool key)
{
    for (QChar c : name)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0) || (key && c == QLatin1Char('=')))
            return false;
    if (key) {
        const QString lead = name.trimmed();
        if (lead.startsWith(QLatin1Char('[')) || lead.startsWith(QLatin1Char(';')))
            return false;
    }
    return true;
}

// Gives the index of the header line. With two sections of the same name the first one is used, by
// reads, writes and deletions alike.
qsizetype findSection(const QList<Line>& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
            return i;
    return -1;
}

// End (exclusive) of the section starting at header index h.
qsizetype sectionEnd(const QList<Line>& lines, qsizetype h)
{
    qsizetype i = h + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

qsizetype findKey(const QList<Line>& lines, qsizetype h, const QString& key, bool exactOnly = false)
{
    const qsizetype end = sectionEnd(lines, h);
    // Exact match first, so a key written with trailing blanks stays apart from the one without.
    for (qsizetype i = h + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry && sameName(lines[i].name, key))
            return i;
    if (exactOnly)
        return -1;
    // A hand-edited "key = value" line is still found by reads.
    for (qsizetype i = h + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry && sameKey(lines[i].name, key))
            return i;
    return -1;
}

// VB's Val(): the leading number of a text, 0 when there is none.
double leadingNumber(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return 0;
    return QLocale::c().toDouble(m.captured(1));
}

// Unlike leadingNumber, the whole text must be a number: "12px" is refused, and so is "1e999",
// which matches the pattern but has no finite value. On failure out must not be used.
bool parseNumber(const QString& s, double& out)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = s.trimmed();
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    out = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(out);
}

// At most four decimals, with a point whatever the locale: 9.75 goes from "9.7500" to "9.75", and
// 12 from "12.0000" by way of "12." to "12". A tiny negative value such as -0.00001 rounds to
// minus zero and is written as "0".
QString decimalText(double v)
{
    QString s = QString::number(std::round(v * 10000.0) / 10000.0, 'f', 4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

}  // namespace

// The shared copy of one file while a batch is open. The path is fixed when the batch starts; if
// the object's path differs later, linesOf and storeLines go past the batch to the file. depth
// counts the nested beginBatch calls, and dirty tells endBatch whether there is anything to write.
struct cInifile::Batch {
    QList<Line> lines;
    QString path;
    int depth = 1;
    bool loaded = false;
    bool dirty = false;
};

namespace {
// The lines to work on: the batch's copy when a batch is open on this file, else `own` read from the file.
// Null when the file cannot be read.
template <typename B>
QList<Line>* linesOf(B* batch, const QString& path, QList<Line>& own)
{
    if (batch && batch->path == path) {
        // Reading waits for the first access. After a failed read loaded stays false, so the next
        // access tries again.
        if (!batch->loaded)
            batch->loaded = loadLines(path, batch->lines);
        return batch->loaded ? &batch->lines : nullptr;
    }
    return loadLines(path, own) ? &own : nullptr;
}

// A change to the lines: kept in the batch when they are its copy, else written to the file at once. The
// object's return code.
template <typename B>
qint32 storeLines(B* batch, const QString& path, const QList<Line>* lines)
{
    // The address tells whose lines these are. The 1 for a batch means only that the change is
    // held in memory; whether it reaches the disk is what endBatch answers.
    if (batch && lines == &batch->lines) {
        batch->dirty = true;
        return 1;
    }
    return saveLines(path, *lines) ? 1 : 0;
}

// What the deletions share: in the file (or the batch) the lines range(lines, h) picks inside the section whose
// header is at h are removed and the lines stored. 1 when the section, or what range picks (a start below 0), is
// not there; 0 when the file cannot be read; else what storing answers.
template <typename B, typename Range>
qint32 removeInSection(B* batch, const QString& path, const QString& section, Range range)
{
    QList<Line> own;
    QList<Line>* found = linesOf(batch, path, own);
    if (!found)
        return 0;
    QList<Line>& lines = *found;
    const qsizetype h = findSection(lines, section);
    if (h < 0)
        return 1;
    // A half-open range: the line at "to" stays. With nothing to remove the method returns before
    // storeLines, so the file is not rewritten.
    const auto [from, to] = range(lines, h);
    if (from < 0)
        return 1;
    lines.erase(lines.begin() + from, lines.begin() + to);
    return storeLines(batch, path, found);
}
}  // namespace

// Needs a matching endBatch. A nested call on the same path only raises the depth, so a method may
// open its own batch inside a caller's and the lines stay shared.
void cInifile::beginBatch()
{
    if (m_batch && m_batch->path == m_path) {
        ++m_batch->depth;
        return;
    }
    m_batch = std::make_shared<Batch>();
    m_batch->path = m_path;
}

// Only the outermost call writes, and only after a change. True from an inner call, or without a
// batch, says nothing about the disk.
bool cInifile::endBatch()
{
    if (!m_batch)
        return true;
    if (--m_batch->depth > 0)
        return true;
    // The batch is detached before saving, so it is over even when the save fails, and later calls
    // work on the file directly again.
    const std::shared_ptr<Batch> b = std::move(m_batch);
    m_batch.reset();
    if (!b->dirty)
        return true;
    return saveLines(b->path, b->lines);
}

QString cInifile::Value() const
{
    QList<Line> own;
    const QList<Line>* found = m_section.isEmpty() || m_key.isEmpty() ? nullptr : linesOf(m_batch.get(), m_path, own);
    if (!found)
        return m_default;
    const QList<Line>& lines = *found;
    const qsizetype h = findSection(lines, m_section);
    if (h < 0)
        return m_default;
    const qsizetype k = findKey(lines, h, m_key);
    if (k < 0)
        return m_default;
    // An entry that is present but empty, such as "k=", gives an empty text and not the default.
    return lines[k].value;
}

void cInifile::setValue(const QString& vIn)
{
    QString v = vIn;
    v.remove(QChar(0));
    QList<Line> own;
    // Stays 0 when a name is empty or cannot be held by the file, or when the file cannot be read;
    // nothing is changed then.
    m_code = 0;
    QList<Line>* found =
        m_section.isEmpty() || m_key.isEmpty() || !validName(m_section, false) || !validName(m_key, true)
            ? nullptr
            : linesOf(m_batch.get(), m_path, own);
    if (!found)
        return;
    QList<Line>& lines = *found;
    Line entry;
    entry.kind = Line::Entry;
    entry.name = m_key;
    entry.value = v;
    entry.text = entryText(m_key, v);
    qsizetype h = findSection(lines, m_section);
    if (h < 0) {
        // A blank line sets the new section apart, unless the list is empty or already ends in
        // one.
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty()) {
            Line blank;
            lines.append(blank);
        }
        Line sec;
        sec.kind = Line::Section;
        sec.name = m_section;
        sec.text = QLatin1Char('[') + m_section + QLatin1Char(']');
        lines.append(sec);
        lines.append(entry);
    } else {
        // Exact names only: with "Left = 5" in the file, writing "Left" adds a line "Left=..."
        // beside it, and reads then prefer the exact one.
        const qsizetype k = findKey(lines, h, m_key, true);
        if (k >= 0) {
            // The key keeps the spelling it has in the file: writing "left" over "Left=1" leaves
            // "Left".
            entry.name = lines[k].name;
            entry.text = entryText(lines[k].name, v);
            lines[k] = entry;
        } else {
            qsizetype at = sectionEnd(lines, h);
            // Steps back over the blank lines that end the section, so the new entry joins the
            // others and the gap before the next header stays. With the header at 0, an entry at
            // 1, a blank at 2 and the next header at 3, it goes in at 2. The lower bound keeps it
            // below its own header.
            while (at > h + 1 && lines[at - 1].text.trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }
    m_code = storeLines(m_batch.get(), m_path, found);
}

void cInifile::DeleteKey()
{
    m_code = 0;
    if (m_section.isEmpty() || m_key.isEmpty())
        return;
    m_code = removeInSection(m_batch.get(), m_path, m_section, [this](const QList<Line>& lines, qsizetype h) {
        // Reads' looser match applies here, so "Left" also removes a line "Left = 5" when there is
        // no exact one. One line goes per call. A missing key gives -1, which removeInSection
        // takes as nothing to do.
        const qsizetype k = findKey(lines, h, m_key);
        return std::pair<qsizetype, qsizetype>(k, k + 1);
    });
}

void cInifile::DeleteSection()
{
    m_code = 0;
    if (m_section.isEmpty())
        return;
    // The header and everything up to the next header go, comments and blank lines included.
    m_code = removeInSection(m_batch.get(), m_path, m_section, [](const QList<Line>& lines, qsizetype h) {
        return std::pair<qsizetype, qsizetype>(h, sectionEnd(lines, h));
    });
}

// The key names in file order, each followed by a NUL, as in "a", NUL, "b", NUL;
// EnumerateCurrentSection relies on that closing NUL to find the last name.
QString cInifile::INISection() const
{
    QList<Line> own;
    const QList<Line>* found = m_section.isEmpty() ? nullptr : linesOf(m_batch.get(), m_path, own);
    if (!found)
        return {};
    const QList<Line>& lines = *found;
    const qsizetype h = findSection(lines, m_section);
    if (h < 0)
        return {};
    QString out;
    const qsizetype end = sectionEnd(lines, h);
    for (qsizetype i = h + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry)
            out += lines[i].name + QChar(0);
    return out;
}

QString cInifile::Sections() const
{
    QList<Line> own;
    const QList<Line>* found = linesOf(m_batch.get(), m_path, own);
    if (!found)
        return {};
    const QList<Line>& lines = *found;
    QString out;
    for (const Line& l : lines)
        if (l.kind == Line::Section)
            out += l.name + QChar(0);
    return out;
}

void cInifile::EnumerateCurrentSection(QStringList& keys, qint32& count) const
{
    keys.clear();
    count = 0;
    const QString all = INISection();
    if (all.isEmpty())
        return;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype nul = all.indexOf(QChar(0), pos);
        if (nul < 0)
            break;
        keys.append(all.mid(pos, nul - pos));
        ++count;
        pos = nul + 1;
    }
}

void cInifile::EnumerateAllSections(QStringList& sections, qint32& count) const
{
    sections.clear();
    count = 0;
    const QString all = Sections();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype nul = all.indexOf(QChar(0), pos);
        if (nul < 0)
            break;
        // A header "[]" has an empty name and leaves two NULs in a row; it is neither listed nor
        // counted.
        if (nul > pos) {
            sections.append(all.mid(pos, nul - pos));
            ++count;
        }
        pos = nul + 1;
    }
}

// Uses m_key as a scratch field and puts it back at the end. The section and the default are the
// caller's: with an empty default, a missing name, size or weight leaves the font's own, while a
// missing bold, underline, italic or strikeout entry switches that off.
void cInifile::loadFont(QFont& font)
{
    const QString keep = m_key;
    auto get = [this](const char* k) {
        m_key = QString::fromLatin1(k);
        return Value();
    };
    const QString name = get("name");
    if (!name.isEmpty())
        font.setFamily(name);
    // The fallback is the font's own size, or 9 when it is set in pixels and pointSizeF gives -1.
    const float size = CSngDefault(get("size"), float(font.pointSizeF() > 0 ? font.pointSizeF() : 9.0));
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(leadingNumber(get("bold")) != 0);
    font.setUnderline(leadingNumber(get("Underline")) != 0);
    get("Charset");  // Qt fonts carry no character set; the key is kept for older files.
    font.setItalic(leadingNumber(get("Italic")) != 0);
    // Must come after setBold, which sets the weight itself. With bold=1 and no Weight the
    // fallback is the bold weight just set; with Weight=400 as well, 400 wins. Values outside 1 to
    // 1000, the range Qt accepts, are ignored.
    const float w = CSngDefault(get("Weight"), float(font.weight()));
    if (w >= 1 && w <= 1000)
        font.setWeight(QFont::Weight(int(w)));
    font.setStrikeOut(leadingNumber(get("Strikethrough")) != 0);
    m_key = keep;
}

// Writes eight keys into the current section and stops at the first that fails. Outside a batch
// each key reads and rewrites the whole file, so callers with more to store do well to open one.
void cInifile::SaveFont(const QFont& font)
{
    const QString keep = m_key;
    auto put = [this](const char* k, const QString& v) {
        m_key = QString::fromLatin1(k);
        setValue(v);
        return Success();
    };
    const auto b = [](bool x) { return x ? QStringLiteral("1") : QStringLiteral("0"); };
    const bool ok = put("name", font.family()) && put("size", decimalText(font.pointSizeF())) &&
                    put("bold", b(font.bold())) && put("Underline", b(font.underline())) &&
                    put("Charset", QStringLiteral("134")) && put("Italic", b(font.italic())) &&
                    put("Weight", QString::number(int(font.weight()))) && put("Strikethrough", b(font.strikeOut()));
    if (!ok)
        m_code = 0;
    m_key = keep;
}

void cInifile::SaveFormPosition(const FormPosition& pos)
{
    const QString keep = m_key;
    // A minimised window stores nothing, and a maximised one only its flag, so the position and
    // size saved earlier remain for when it is restored.
    if (!pos.minimized) {
        auto put = [this](const char* k, const QString& v) {
            m_key = QString::fromLatin1(k);
            setValue(v);
            return Success();
        };
        bool ok = put("Maximised", pos.maximized ? QStringLiteral("1") : QStringLiteral("0"));
        if (ok && !pos.maximized)
            ok = put("Left", QString::number(pos.left)) && put("Top", QString::number(pos.top)) &&
                 put("Width", QString::number(pos.width)) && put("Height", QString::number(pos.height));
        if (!ok)
            m_code = 0;
    }
    m_key = keep;
}

// Turns the stored position into one that fits the screen, in twips, with cur standing in for
// missing or unusable values. m_key and m_default are borrowed and restored at the end.
FormPlacement cInifile::LoadFormPosition(const FormPosition& cur, const ScreenTwips& scr, qint64 minW, qint64 minH)
{
    const QString keepKey = m_key, keepDefault = m_default;
    // Any text that is no number would do: it makes num fall back to its own default for a missing
    // key.
    m_default = QStringLiteral("FAIL");
    auto num = [this](const char* k, qint64 def) -> qint64 {
        m_key = QString::fromLatin1(k);
        const QString v = Value();
        double d;
        if (!parseNumber(v, d))
            return def;
        const double r = std::nearbyint(d);
        if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max()))
            return def;
        return qint64(r);
    };
    // A margin of 4 pixels on each side, 60 twips at 15 twips per pixel.
    const qint64 mx = qint64(std::llround(4 * scr.twipsPerPixelX));
    const qint64 my = qint64(std::llround(4 * scr.twipsPerPixelY));
    const qint64 W = scr.width, H = scr.height;
    qint64 left = num("Left", cur.left), top = num("Top", cur.top);
    qint64 width = std::max(num("Width", cur.width), minW);
    qint64 height = std::max(num("Height", cur.height), minH);
    if (left < mx)
        left = mx;
    if (top < my)
        top = my;
    // Moves first and shrinks only if that is not enough. With W 15360 and mx 60, a left of 14000
    // and a width of 3000 pass 15300, so left becomes 12300. A width of 16000 would put left at
    // -700, so left is 60 and the width is cut to 15240.
    if (left + width > W - mx) {
        left = W - mx - width;
        if (left < mx)
            left = mx;
        if (left + width > W - mx)
            width = W - left - mx;
    }
    if (top + height > H - my) {
        top = H - my - height;
        if (top < my)
            top = my;
        if (top + height > H - my)
            height = H - top - my;
    }
    FormPlacement p;
    // Fitting may have cut the size below the minimum; no position is handed out then, but the
    // maximised flag below is still read.
    if (width >= minW && height >= minH) {
        p.move = true;
        p.left = left;
        p.top = top;
        p.width = width;
        p.height = height;
    }
    p.maximize = num("Maximised", 0) != 0;
    m_key = keepKey;
    m_default = keepDefault;
    return p;
}

qint32 cInifile::CLngDefault(const QString& s, qint32 def)
{
    double d;
    if (!parseNumber(s, d))
        return def;
    const double r = std::nearbyint(d);  // half to even
    // Checked before the cast, because converting a double outside the range of qint32 is
    // undefined in C++. "2.5" gives 2, "3.5" gives 4, and "1e10" gives def.
    if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max()))
        return def;
    return qint32(r);
}

float cInifile::CSngDefault(const QString& s, float def)
{
    double d;
    if (!parseNumber(s, d))
        return def;
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        return def;
    return float(d);
}

// Takes the section as an argument and leaves the object's own section and key alone. Entries come
// in file order, and a key that occurs twice is listed twice.
QList<QPair<QString, QString>> cInifile::sectionEntries(const QString& section) const
{
    QList<QPair<QString, QString>> out;
    QList<Line> own;
    const QList<Line>* found = section.isEmpty() ? nullptr : linesOf(m_batch.get(), m_path, own);
    if (!found)
        return out;
    const QList<Line>& lines = *found;
    const qsizetype h = findSection(lines, section);
    if (h < 0)
        return out;
    const qsizetype end = sectionEnd(lines, h);
    for (qsizetype i = h + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry)
            out.append({lines[i].name, lines[i].value});
    return out;
}

// Selects section and key for good, so a later Value or DeleteKey works on them; only the default
// is put back.
QString cInifile::read(const QString& section, const QString& key, const QString& def)
{
    const QString keepDefault = m_default;
    m_section = section;
    m_key = key;
    m_default = def;
    const QString v = Value();
    m_default = keepDefault;
    return v;
}

bool cInifile::write(const QString& section, const QString& key, const QString& value)
{
    m_section = section;
    m_key = key;
    setValue(value);
    return Success();
}

namespace coffrel {
// Held without ownership: the object has to outlive its use here or be replaced through
// setSettings first. Null until the first setSettings, so callers of settings must expect that.
static cInifile* g_settings = nullptr;
cInifile* settings()
{
    return g_settings;
}
void setSettings(cInifile* ini)
{
    g_settings = ini;
}
}  // namespace coffrel
