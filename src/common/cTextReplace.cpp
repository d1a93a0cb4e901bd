/*
 * Splits a loaded text into lines and hands them out by index, by size or as chapters. Loading
 * through setBuff fills the line list and puts the reading position at 0; the title, chapter and
 * size-block readers all start from that position and move it on. A chapter walk calls the title
 * reader first and then the chapter reader of the same mode. Edits load their result again, which
 * restarts the walk, while the marker searches use the raw text and leave the position alone.
 */
#include "common/cTextReplace.h"

#include "common/VbString.h"

#include <cmath>

#include "common/Random.h"
#include "common/TextCodec.h"

namespace {
constexpr qsizetype kTitleWidth = 60;
}  // namespace

void cTextReplace::setBuff(const QString& s)
{
    // The text must be in place before the split, which reads it. The old position belonged to the
    // old lines, so it goes back to the first one.
    m_buff = s;
    getAllRows(m_keepSpaceRow);
    m_currLine = 0;
}

qint32 cTextReplace::getAllRows(bool keepNull)
{
    m_rows.clear();
    m_rowCount = 0;
    if (m_buff.isEmpty())
        return 0;
    // An empty delimiter keeps the text as one row, since splitting on an empty string would cut
    // it at every character.
    const QStringList pieces = m_crlf.isEmpty() ? QStringList{m_buff} : m_buff.split(m_crlf);
    for (const QString& p : pieces)
        if (keepNull || !isNullLine(p))
            m_rows << p;
    m_rowCount = qint32(m_rows.size());
    return 0;
}

QString cTextReplace::line(qint32 idx) const
{
    if (idx < 0 || idx >= m_rowCount)
        return {};
    return m_rows[idx];
}

QString cTextReplace::rndLine() const
{
    const double x = coffrel::appRandom().next();
    return line(qint32(std::nearbyint(x * m_rowCount)));
}

// Blank means empty or made up only of spaces, full-width spaces (U+3000) and NUL characters; a
// line with a tab counts as text.
bool cTextReplace::isNullLine(const QString& ss) const
{
    for (QChar c : ss)
        if (c != QLatin1Char(' ') && c != QChar(0x3000) && c != QChar(0))
            return false;
    return true;
}

// Both bounds are inclusive and held to the existing rows. The last line gets its delimiter back
// too, so blocks can be put end to end.
QString cTextReplace::join(qint32 from, qint32 to) const
{
    QString out;
    for (qint32 i = std::max(from, 0); i <= to && i < m_rowCount; ++i)
        out += m_rows[i] + m_crlf;
    return out;
}

bool cTextReplace::isTitle(Mode m, const QString& line) const
{
    const QString head = line.left(kTitleWidth);
    if (m == Mode::B) {
        const qint32 n = std::min<qint32>(m_posStrsnum, qint32(m_posStrs.size()));
        // A count above the list's size is held to it. With no markers, or an empty one among
        // them, no line is a title in mode b.
        if (n <= 0)
            return false;
        for (qint32 i = 0; i < n; ++i)
            if (m_posStrs[i].isEmpty() || !head.contains(m_posStrs[i]))
                return false;
        return true;
    }
    return !m_posStr.isEmpty() && head.contains(m_posStr);
}

QString cTextReplace::nextTitle(Mode m)
{
    if (m_currLine < 0 || m_currLine >= m_rowCount)
        return {};
    const qint32 at = m_currLine;
    QString t = m_rows[at];
    if (m == Mode::C)
        t = t.trimmed();
    m_currLine += (m == Mode::C) ? 2 : 1;
    if (t.isEmpty())
        return QStringLiteral("目录前言") + QString::number(at);
    return t;
}

QString cTextReplace::nextSegment(Mode m)
{
    if (m_currLine < 0 || m_currLine >= m_rowCount)
        return {};
    const qint32 from = m_currLine;
    // Mode c: the marker line must lie past the chapter's own first line, its title being the line before.
    for (qint32 i = (m == Mode::C) ? from + 1 : from; i < m_rowCount; ++i) {
        if (!isTitle(m, m_rows[i]))
            continue;
        const qint32 next = (m == Mode::C) ? i - 1 : i;
        m_currLine = next;
        return join(from, next - 1);
    }
    m_currLine = m_rowCount;
    return join(from, m_rowCount - 1);
}

QString cTextReplace::a_getNextBT()
{
    return nextTitle(Mode::A);
}
QString cTextReplace::b_getNextBT()
{
    return nextTitle(Mode::B);
}
QString cTextReplace::c_getNextBT()
{
    return nextTitle(Mode::C);
}
QString cTextReplace::a_getNextSegment()
{
    return nextSegment(Mode::A);
}
QString cTextReplace::b_getNextSegment()
{
    return nextSegment(Mode::B);
}
QString cTextReplace::c_getNextSegment()
{
    return nextSegment(Mode::C);
}

QString cTextReplace::getNextLinesBySize(qint32& nk)
{
    if (nk == 0)
        nk = 200;
    const qint64 limit = qint64(nk) * 1024;
    const qint64 delimBytes = coffrel::gbLength(m_crlf);
    QString out;
    qint64 size = 0;
    while (m_currLine >= 0 && m_currLine < m_rowCount) {
        const QString& l = m_rows[m_currLine];
        const qint64 lineBytes = coffrel::gbLength(l);
        // With nk 1 the limit is 1024 bytes: after 1000 bytes, a line of 30 waits for the next
        // call.
        if (size + lineBytes > limit && !out.isEmpty())
            break;
        out += l + m_crlf;
        size += lineBytes + delimBytes;
        ++m_currLine;
        if (size > limit)
            break;
    }
    return out;
}

QString cTextReplace::getLines(qint32 l1, qint32 n) const
{
    const qint32 last = m_rowCount - 1;
    const qint32 to = (n == 0) ? last : std::min<qint64>(qint64(l1) + n, last);
    return join(l1, to);
}

QString cTextReplace::beforePos(const QString& ss, qint32 nn) const
{
    if (nn <= 0 || ss.isEmpty())
        return {};
    qsizetype i = 0;
    while (i < m_buff.size() && (m_buff[i].unicode() <= 32 || m_buff[i] == QChar(0x3000)))
        ++i;
    QString out;
    qint32 seen = 0;
    for (; i < m_buff.size(); ++i) {
        // Only the first character of ss is compared. For "、" and nn = 2, "a、b、c" gives "a、b";
        // with fewer matches the text runs to its end.
        if (m_buff[i] == ss[0] && ++seen >= nn)
            break;
        out += m_buff[i];
    }
    return out.trimmed();
}


QString cTextReplace::beforeStr(const QString& ss) const
{
    if (ss.isEmpty())
        return {};
    const qsizetype p = m_buff.indexOf(ss);
    return coffrel::vbTrim(p >= 0 ? m_buff.left(p) : m_buff.left(kTitleWidth));
}

QString cTextReplace::afterStr(const QString& ss) const
{
    qsizetype p = ss.isEmpty() ? -1 : m_buff.indexOf(ss);
    if (p < 0)
        p = 0;
    // Starts one character after the marker's start.
    const qsizetype from = p + 1;
    const qsizetype cr = m_buff.indexOf(QLatin1Char('\r'), from);
    return coffrel::vbTrim(cr >= 0 ? m_buff.mid(from, cr - from) : m_buff.mid(from, 40));
}

QString cTextReplace::getline(qint32 r, bool ff) const
{
    if (r < 1)
        return {};
    QStringList got;
    for (qint32 i = 0; i < m_rowCount && got.size() < r; ++i)
        if (!isNullLine(m_rows[i]))
            got << m_rows[i];
    if (ff)
        return got.join(QLatin1Char(' '));
    // Too few lines give an empty result here, while the joined form above returns those it found.
    return got.size() == r ? got.last() : QString();
}

QString cTextReplace::firstLine() const
{
    return getline(1, false);
}

QString cTextReplace::replaceStrings(const QStringList& find, const QStringList& rep, qint32 ns)
{
    if (ns > find.size() || ns > rep.size())
        return m_buff;
    QString t = m_buff;
    // Pairs are applied in order, so a later search also sees text put in by an earlier one.
    for (qint32 i = 0; i < ns; ++i)
        if (!find[i].isEmpty())
            t.replace(find[i], rep[i]);
    setBuff(t);
    return m_buff;
}

QString cTextReplace::delStrings(const QStringList& finds, qint32 ns)
{
    if (ns > finds.size())
        return m_buff;
    return replaceStrings(finds.mid(0, ns), QStringList(ns, QString()), ns);
}

QString cTextReplace::justRows()
{
    QString t;
    for (qint32 i = 0; i < m_rowCount; ++i)
        if (m_rows[i].size() >= 15 || !isNullLine(m_rows[i]))
            t += m_rows[i] + m_crlf;
    if (!m_crlf.isEmpty())
        t.replace(m_crlf + m_crlf, m_crlf);
    setBuff(t);
    return m_buff;
}

QString cTextReplace::getAllNR() const
{
    return join(0, m_rowCount - 1);
}
