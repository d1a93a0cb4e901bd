#pragma once
// A text and its lines: the n-th line, a random line, non-blank lines, text around a marker, blocks of
// lines by count or size, and the division of a long text into chapters by title lines with a marker.
// Three chapter modes share one reading position (the current line):
//   a: a title line holds the single marker;  b: it holds every marker of the list;
//   c: the line after the title holds the single marker.
// Reading a title and then the same mode's chapter, while EOTLine() is false, walks a text chapter by chapter.
#include <QString>
#include <QStringList>

class cTextReplace {
public:
    bool keepSpaceRow() const { return m_keepSpaceRow; }
    void setKeepSpaceRow(bool v) { m_keepSpaceRow = v; }

    QString buff() const { return m_buff; }
    // Loads a text: splits it into lines and rewinds.
    void setBuff(const QString& s);
    // The delimiter between lines ("\r\n"); applies from the next load.
    void setCrlf(const QString& s) { m_crlf = s; }
    qint32 buffLen() const { return qint32(m_buff.size()); }
    qint32 rowCount() const { return m_rowCount; }
    QStringList rows() const { return m_rows.mid(0, m_rowCount); }
    // Line idx, empty outside 0 .. rowCount - 1.
    QString line(qint32 idx) const;
    QString rndLine() const;
    // Splits the text into lines again; always 0.
    qint32 getAllRows(bool keepNull);

    bool EOT() const { return false; }
    qint32 currPos() const { return 1; }
    qint32 currLine() const { return m_currLine; }
    void resetCurrLine() { m_currLine = 0; }
    bool EOTLine() const { return m_currLine >= m_rowCount; }

    void setPosStr(const QString& s) { m_posStr = s; }
    void posStrs(const QStringList& ss) { m_posStrs = ss; }
    void setPosStrsnum(qint16 n) { m_posStrsnum = n; }

    // Title of each mode: the line at the current line (trimmed in mode c), "目录前言" + its number when
    // empty; moves on by 1 (mode c: by 2, past the marker line). Empty at the end of the text.
    QString a_getNextBT();
    QString b_getNextBT();
    QString c_getNextBT();
    // Chapter of each mode: the lines from the current line up to the next title line (mode c: up to the
    // line before the next title), or to the end when none follows; the current line moves to that title.
    QString a_getNextSegment();
    QString b_getNextSegment();
    QString c_getNextSegment();

    // The next block of whole lines within nk kilobytes of stored bytes (nk 0 means 200 and is written
    // back). A line longer than the limit on its own makes a block by itself, so reading always moves on.
    QString getNextLinesBySize(qint32& nk);
    // Lines l1 to min(l1 + n, last line) joined; n = 0 runs to the last line.
    QString getLines(qint32 l1, qint32 n) const;

    QString beforePos(const QString& ss, qint32 nn) const;
    QString beforeStr(const QString& ss) const;
    QString afterStr(const QString& ss) const;
    QString firstLine() const;
    // The r-th non-blank line, or with ff the first r of them joined by " ".
    QString getline(qint32 r, bool ff) const;

    QString replaceStrings(const QStringList& find, const QStringList& rep, qint32 ns);
    QString delStrings(const QStringList& finds, qint32 ns);
    bool isNullLine(const QString& ss) const;
    // Drops the blank lines shorter than 15 characters; reloads and returns the text.
    QString justRows();
    QString getAllNR() const;

private:
    enum class Mode { A, B, C };
    bool isTitle(Mode m, const QString& line) const;
    QString nextTitle(Mode m);
    QString nextSegment(Mode m);
    QString join(qint32 from, qint32 to) const;

    QString m_buff;
    QStringList m_rows;
    qint32 m_rowCount = 0;
    QString m_crlf = QStringLiteral("\r\n");
    bool m_keepSpaceRow = true;
    qint32 m_currLine = 0;
    QString m_posStr;
    QStringList m_posStrs;
    qint16 m_posStrsnum = 0;
};
