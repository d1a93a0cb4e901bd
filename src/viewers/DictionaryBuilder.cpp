/*
 * Reads the character and word sources into sorted maps, derives an English index from them, and
 * writes the result as four database tables. The maps must be complete before the index is built,
 * and the index before the tables are filled. An unreadable character or word file ends the build
 * before a database is created, leaving the old dictionary as it was. The rows go in under one
 * transaction into a temporary file, which takes the target's name only after it is committed and
 * closed.
 */
#include "viewers/DictionaryBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>

#include "library/DaoEngine.h"

namespace coffrel::dictionary {

namespace dao = coffrel::dao;

namespace {

// One character's data, gathered from separate lines that may come from different files; a field
// stays empty when no line gives it. traditional holds a code point such as U+6F22 and becomes a
// character only when the row is written.
struct Han {
    QString mandarin, definition, strokes, radical, traditional;
};

// Drops the two-character prefix and reads the rest as hex, so U+4E00 gives 一. Empty, malformed or
// zero input gives an empty string, which lets callers pass an absent variant straight in. A code
// point above U+FFFF comes back as two QChars.
QString charOf(const QString& codePoint)  // "U+4E00"
{
    bool ok = false;
    const uint cp = codePoint.mid(2).toUInt(&ok, 16);
    if (!ok || cp == 0)
        return QString();
    const char32_t c = char32_t(cp);
    return QString::fromUcs4(&c, 1);
}

// Zero-length text is allowed because word and idiom rows are inserted without turning empty
// strings into NULL.
bool createTable(dao::Database* db, const QString& name, const QString& keyField, const QStringList& textFields,
                 const QStringList& memoFields)
{
    dao::TableDef def(name);
    def.createField(keyField, dao::FieldType::Text, 64);
    for (const QString& f : textFields)
        def.createField(f, dao::FieldType::Text, 255).allowZeroLength = true;
    for (const QString& f : memoFields)
        def.createField(f, dao::FieldType::Memo).allowZeroLength = true;
    def.createIndex(QStringLiteral("primaryKey"), QLatin1Char('+') + keyField, true, true);
    return db->appendTable(def);
}

// The English words of a definition, for the index from English to Chinese.
QStringList englishWords(const QString& definition)
{
    static const QRegularExpression sep(QStringLiteral("[;/,]"));
    QStringList out;
    // "to run; (bound form) swift/a big dog" yields run and swift: the remark in brackets and the
    // leading "to" go, while "big dog" fails the single-word pattern below.
    for (QString part : definition.split(sep, Qt::SkipEmptyParts)) {
        part = part.trimmed();
        part.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
        part = part.trimmed();
        if (part.startsWith(QLatin1String("to ")))
            part = part.mid(3);
        else if (part.startsWith(QLatin1String("a ")))
            part = part.mid(2);
        else if (part.startsWith(QLatin1String("an ")))
            part = part.mid(3);
        else if (part.startsWith(QLatin1String("the ")))
            part = part.mid(4);
        part = part.trimmed().toLower();
        static const QRegularExpression word(QStringLiteral("^[a-z][a-z'-]*$"));
        if (word.match(part).hasMatch() && part.size() > 1)
            out << part;
    }
    return out;
}

// Every line of a UTF-8 text file handed to visit; false when the file cannot be read.
template <typename Visit>
bool forEachLine(const QString& file, Visit visit)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream ts(&f);
    ts.setEncoding(QStringConverter::Utf8);
    QString line;
    // One buffer serves all the lines, so a visitor must copy what it wants to keep.
    while (ts.readLineInto(&line))
        visit(line);
    return true;
}

}  // namespace

QString markTones(const QString& numbered)
{
    // Each row holds tones 1 to 4 and then the plain vowel for tone 5, so tone - 1 is the column.
    // The rows must stay in the order a, e, i, o, u, which the lookup below relies on.
    static const QString marks[5] = {QStringLiteral("āáǎàa"), QStringLiteral("ēéěèe"), QStringLiteral("īíǐìi"),
                                     QStringLiteral("ōóǒòo"), QStringLiteral("ūúǔùu")};
    static const QString vmarks = QStringLiteral("ǖǘǚǜü");
    QStringList out;
    for (QString syl : numbered.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A syllable without a digit counts as tone 5 and gets no mark.
        int tone = 5;
        if (!syl.isEmpty() && syl.back().isDigit()) {
            tone = syl.back().digitValue();
            syl.chop(1);
        }
        // Both u: and v stand for ü, and they are replaced before the vowel search so that lu:4
        // becomes lǜ.
        syl.replace(QLatin1String("u:"), QStringLiteral("ü"));
        syl.replace(QLatin1Char('v'), QStringLiteral("ü"));
        // Digits 0 and 6 to 9 have no column in the tables; the syllable goes out without its
        // digit.
        if (tone < 1 || tone > 5) {
            out << syl;
            continue;
        }
        // The mark goes on a or e, on the o of "ou", else on the last vowel.
        const QString lower = syl.toLower();
        qsizetype at = lower.indexOf(QLatin1Char('a'));
        if (at < 0)
            at = lower.indexOf(QLatin1Char('e'));
        if (at < 0)
            at = lower.indexOf(QLatin1String("ou"));
        if (at < 0)
            for (qsizetype i = lower.size() - 1; i >= 0; --i)
                if (QStringLiteral("aeiouü").contains(lower.at(i))) {
                    at = i;
                    break;
                }
        // A syllable with no vowel, such as r5, passes through with only its digit removed.
        if (at >= 0) {
            // For zhong1 the scan from the end stops at o, row 3, column 0, which gives zhōng. The
            // vowel is looked up in the lower-case copy and the case restored from the original,
            // so Ao4 becomes Ào.
            const QChar v = lower.at(at);
            const qsizetype row = QStringLiteral("aeiou").indexOf(v);
            QChar m = v == QChar(0xFC) ? vmarks.at(tone - 1) : row >= 0 ? marks[row].at(tone - 1) : v;
            syl[at] = syl.at(at).isUpper() ? m.toUpper() : m;
        }
        out << syl;
    }
    return out.join(QLatin1Char(' '));
}

BuildResult buildDictionary(const BuildInput& in, const QString& outFile)
{
    // ok stays false until the last step and each earlier return sets error; the counts may be
    // partly filled by then, so they are meaningful only when ok is true.
    BuildResult res;
    // Characters.
    QMap<QString, Han> han;
    for (const QString& file : in.unihanFiles) {
        const bool read = forEachLine(file, [&](const QString& line) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                return;
            const QStringList cols = line.split(QLatin1Char('\t'));
            if (cols.size() < 3 || !cols[0].startsWith(QLatin1String("U+")))
                return;
            const QString& field = cols[1];
            const QString& value = cols[2];
            Han* h = nullptr;
            // The map entry is made only when one of the five fields below turns up; otherwise
            // each code point in the files would get an empty entry.
            auto entry = [&]() -> Han& {
                if (!h)
                    h = &han[charOf(cols[0])];
                return *h;
            };
            if (field == QLatin1String("kMandarin"))
                entry().mandarin = value.split(QLatin1Char(' ')).join(QStringLiteral(","));
            else if (field == QLatin1String("kDefinition"))
                entry().definition = value;
            else if (field == QLatin1String("kTotalStrokes"))
                entry().strokes = value.section(QLatin1Char(' '), 0, 0);
            else if (field == QLatin1String("kRSUnicode"))
                entry().radical = value.section(QLatin1Char(' '), 0, 0);
            else if (field == QLatin1String("kTraditionalVariant"))
                entry().traditional = value.section(QLatin1Char(' '), 0, 0);
        });
        if (!read) {
            res.error = QStringLiteral("不能读取 ") + file;
            return res;
        }
    }
    // Radical numbers to radical characters ("1; 2F00; 4E00").
    QHash<QString, QString> radicals;
    // A radicals file that cannot be read is passed over.
    if (!in.radicalsFile.isEmpty()) {
        // The first column is the key and the third the character, so the sample line maps 1 to 一.
        forEachLine(in.radicalsFile, [&](const QString& line) {
            if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
                return;
            const QStringList c = line.split(QLatin1Char(';'));
            if (c.size() >= 3)
                radicals.insert(c[0].trimmed(), charOf(QStringLiteral("U+") + c[2].trimmed()));
        });
    }

    // Words and idioms: "traditional simplified [pin1 yin1] /sense/sense/".
    struct Word {
        QString spell, content;
    };
    QMap<QString, Word> words, idioms;
    // Groups 2, 3 and 4 are the simplified form, the numbered pinyin and the senses without their
    // outer slashes. Lines of another shape are skipped.
    static const QRegularExpression cedict(QStringLiteral("^(\\S+)\\s+(\\S+)\\s+\\[([^\\]]*)\\]\\s+/(.*)/\\s*$"));
    for (const QString& file : in.wordFiles) {
        const bool read = forEachLine(file, [&](const QString& line) {
            if (line.startsWith(QLatin1Char('#')))
                return;
            const auto m = cedict.match(line);
            if (!m.hasMatch())
                return;
            const QString simp = m.captured(2);
            // Single characters are left to the Han data.
            if (simp.size() < 2)
                return;
            QString senses = m.captured(4);
            // Only a four-character entry marked (idiom) goes to the idioms; a longer one stays
            // among the words, with the marker removed all the same.
            const bool idiom = simp.size() == 4 && senses.contains(QLatin1String("(idiom)"));
            senses.replace(QLatin1String("(idiom)"), QString());
            const QString content = senses.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QStringLiteral("; ")).trimmed();
            Word& w = (idiom ? idioms : words)[simp];
            // A simplified form can occur on several lines. The first non-empty spelling is kept
            // and later senses are appended, so a second reading adds its meanings but not its
            // pinyin.
            if (w.spell.isEmpty())
                w.spell = markTones(m.captured(3));
            w.content = w.content.isEmpty() ? content : w.content + QStringLiteral("; ") + content;
        });
        if (!read) {
            res.error = QStringLiteral("不能读取 ") + file;
            return res;
        }
    }

    // English to Chinese: every word a definition names, with the characters and words that carry it.
    QMap<QString, QStringList> english;
    auto index = [&](const QString& zh, const QString& spell, const QString& definition) {
        for (const QString& e : englishWords(definition)) {
            QStringList& l = english[e];
            // At most twelve entries are kept for an English word, each in the form 传统(chuán
            // tǒng).
            if (l.size() < 12)
                l << zh + QStringLiteral("(") + spell + QStringLiteral(")");
        }
    };
    // Words are indexed before characters and so take the twelve places first. Idioms are not
    // indexed.
    for (auto it = words.cbegin(); it != words.cend(); ++it)
        index(it.key(), it.value().spell, it.value().content);
    for (auto it = han.cbegin(); it != han.cend(); ++it)
        if (!it.value().mandarin.isEmpty())
            index(it.key(), it.value().mandarin, it.value().definition);

    // The file, written beside the target and moved over it once whole.
    const QString tmp = outFile + QStringLiteral(".new");
    // Clears away what an interrupted run may have left, so that the tables are created in a new
    // file.
    QFile::remove(tmp);
    {
        // This block ends the lifetime of the transaction and the database before the rename;
        // Windows does not normally let an open file be moved.
        QString err;
        auto db = dao::Database::create(tmp, &err);
        if (!db) {
            res.error = err;
            return res;
        }
        const QString key = QStringLiteral("词条");
        // The chain stops at the first table that fails, so lastError still speaks of that one.
        bool ok = createTable(db.get(), QStringLiteral("ci"), key, {QStringLiteral("spell")}, {QStringLiteral("content")}) &&
                  createTable(db.get(), QStringLiteral("成语"), key, {QStringLiteral("拼音")}, {QStringLiteral("解释")}) &&
                  createTable(db.get(), QStringLiteral("hz"), key,
                              {QStringLiteral("spell"), QStringLiteral("part"), QStringLiteral("strokes"),
                               QStringLiteral("oldName")},
                              {QStringLiteral("content")}) &&
                  createTable(db.get(), QStringLiteral("english"), key, {}, {QStringLiteral("内容")});
        if (!ok) {
            res.error = db->lastError();
            db->close();
            QFile::remove(tmp);
            return res;
        }
        // Without an open transaction SQLite would commit each insert by itself, which is far
        // slower.
        dao::Transaction t(db.get());
        // After a failed insert the later ones are skipped and the loops end, which keeps that
        // insert's message in lastError.
        auto put = [&](const QString& sql, const QVariantList& v) {
            if (ok && !db->execute(sql, v))
                ok = false;
        };
        auto nullable = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        for (auto it = han.cbegin(); it != han.cend() && ok; ++it) {
            const Han& h = it.value();
            // Characters without a Mandarin reading get no row, nor does the empty key that a bad
            // code point leaves in the map.
            if (it.key().isEmpty() || h.mandarin.isEmpty())
                continue;
            QString part;
            if (!h.radical.isEmpty()) {
                // The radical number is the part before the dot, without apostrophes: 85.2 gives
                // 85 and 90'.3 gives 90. If the radicals file has no character for it, the row
                // shows 部首85 instead.
                const QString num = h.radical.section(QLatin1Char('.'), 0, 0).remove(QLatin1Char('\''));
                part = radicals.value(num);
                if (part.isEmpty())
                    part = QStringLiteral("部首") + num;
            }
            // A character listed as its own traditional form gets NULL in oldName, as does one
            // with no variant.
            const QString old = charOf(h.traditional);
            put(QStringLiteral("INSERT INTO \"hz\" (\"词条\",\"spell\",\"part\",\"strokes\",\"oldName\",\"content\") VALUES (?,?,?,?,?,?)"),
                {it.key(), h.mandarin, nullable(part), nullable(h.strokes), nullable(old == it.key() ? QString() : old),
                 nullable(h.definition)});
            ++res.characters;
        }
        for (auto it = words.cbegin(); it != words.cend() && ok; ++it, ++res.words)
            put(QStringLiteral("INSERT INTO \"ci\" (\"词条\",\"spell\",\"content\") VALUES (?,?,?)"),
                {it.key(), it.value().spell, it.value().content});
        for (auto it = idioms.cbegin(); it != idioms.cend() && ok; ++it, ++res.idioms)
            put(QStringLiteral("INSERT INTO \"成语\" (\"词条\",\"拼音\",\"解释\") VALUES (?,?,?)"),
                {it.key(), it.value().spell, it.value().content});
        for (auto it = english.cbegin(); it != english.cend() && ok; ++it, ++res.english)
            put(QStringLiteral("INSERT INTO \"english\" (\"词条\",\"内容\") VALUES (?,?)"),
                {it.key(), it.value().join(QStringLiteral("；"))});
        // A failed insert skips the commit, and the unfinished file is deleted. The commit must
        // come before the journal change below, because SQLite cannot leave write-ahead logging
        // inside a transaction.
        if (!ok || !t.commit()) {
            res.error = db->lastError();
            db->close();
            QFile::remove(tmp);
            return res;
        }
        // Readers open the file read-only: no write-ahead log beside it.
        db->execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db->close();
    }
    // QFile::rename does not replace an existing file, so the old dictionary has to go first; the
    // new one is already complete and closed here.
    QFile::remove(outFile);
    if (!QFile::rename(tmp, outFile)) {
        res.error = QStringLiteral("不能写入 ") + outFile;
        return res;
    }
    res.ok = true;
    return res;
}

}  // namespace coffrel::dictionary
