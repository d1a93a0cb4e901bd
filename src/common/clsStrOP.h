#pragma once
// Find-and-replace definitions. A definition text holds one pair a line (lines end in CR LF only; a lone
// LF stays inside its line): each line is trimmed of spaces, blank lines are skipped, the first separator
// (default "\#/") divides the find text from the replacement (later separators belong to the replacement),
// and a line without separator deletes its text. In both parts "\\n" becomes CR LF and then "\\t" a tab.
// Pairs apply in line order, each to the result of the one before; an empty find text changes nothing.
// Definition files hold the text in the stored code page (GB18030) followed by CR LF.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class clsStrOP {
public:
    QString splitStr() const { return m_splitStr; }
    // The new separator applies to the next definition text; the present pairs stay.
    void setSplitStr(const QString& s) { m_splitStr = s; }
    // Number of pairs as decimal text.
    QString findRepStrRow() const { return QString::number(m_pairs.size()); }
    QString srcRep() const { return m_srcRep; }
    // Stores the definition text and parses it into pairs.
    void setSrcRep(const QString& srcRstr);
    // The parsed pairs (find text, replacement) in order.
    const QList<QPair<QString, QString>>& pairs() const { return m_pairs; }

    // buff with every pair applied in order.
    QString replaceStrings(const QString& buff) const;
    // The non-empty trimmed parts of ss between occurrences of sp, from index 0 of ff (sized to the number
    // of raw pieces); their count.
    qint32 splitStrR(const QString& ss, const QString& sp, QStringList& ff) const;
    // AddStr put before (Direction) or after every FromObjStr in ObjStr; AddStr alone for an empty ObjStr.
    QString InsertStr(const QString& ObjStr, const QString& AddStr, const QString& FromObjStr, bool Direction) const;

    // Writes a definition file without ever leaving a half-written or missing file: the text goes to a
    // temporary file that replaces the old one only once it is complete. True when written.
    static bool saveDefinitionFile(const QString& FName, const QString& text);
    // Reads a definition file; false (text untouched) when it is missing or cannot be read.
    static bool loadDefinitionFile(const QString& FName, QString& text);
    // The main window's replacement list, "txtrep.txt" in the given working folder (the program folder
    // when empty).
    static QString replacementListFile(const QString& workFolder = QString());

private:
    QString m_splitStr = QStringLiteral("\\#/");
    QString m_srcRep;
    QList<QPair<QString, QString>> m_pairs;
};
