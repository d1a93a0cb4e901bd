/*
 * Parses a definition text into find and replacement pairs, applies them to other texts, and reads
 * and writes such texts as files. The separator must be set before setSrcRep, which splits with
 * the one in force at that moment; replaceStrings then uses only the stored pairs.
 */
#include "common/clsStrOP.h"

#include "common/VbString.h"

#include <QFile>
#include <QSaveFile>

#include "common/AppGlobals.h"
#include "common/TextCodec.h"

namespace {
QString unescape(QString s)
{
    s.replace(QStringLiteral("\\\\n"), QStringLiteral("\r\n"));
    s.replace(QStringLiteral("\\\\t"), QStringLiteral("\t"));
    return s;
}

}  // namespace

void clsStrOP::setSrcRep(const QString& srcRstr)
{
    m_srcRep = srcRstr;
    m_pairs.clear();
    if (srcRstr.isEmpty())
        return;
    const QStringList lines = srcRstr.split(QStringLiteral("\r\n"));
    for (const QString& raw : lines) {
        const QString line = coffrel::vbTrim(raw);
        if (line.isEmpty())
            continue;
        // An empty separator would be found at position 0 and leave every find text empty, so it
        // counts as not found.
        const qsizetype p = m_splitStr.isEmpty() ? -1 : line.indexOf(m_splitStr);
        if (p < 0)
            m_pairs.append({unescape(line), QString()});
        else
            m_pairs.append({unescape(line.left(p)), unescape(line.mid(p + m_splitStr.size()))});
    }
}

QString clsStrOP::replaceStrings(const QString& buff) const
{
    QString t = buff;
    for (const auto& pr : m_pairs)
        if (!pr.first.isEmpty())
            t.replace(pr.first, pr.second);
    return t;
}

qint32 clsStrOP::splitStrR(const QString& ss, const QString& sp, QStringList& ff) const
{
    if (ss.isEmpty()) {
        ff.clear();
        return 0;
    }
    const QStringList raw = sp.isEmpty() ? QStringList{ss} : ss.split(sp);
    QStringList out(raw.size());
    qint32 n = 0;
    for (const QString& piece : raw) {
        const QString t = coffrel::vbTrim(piece);
        if (!t.isEmpty())
            out[n++] = t;
    }
    // The list keeps its full size, so use the count: "a,,b" split at "," returns 2 with "a", "b"
    // and an empty third entry.
    ff = out;
    return n;
}

QString clsStrOP::InsertStr(const QString& ObjStr, const QString& AddStr, const QString& FromObjStr,
                            bool Direction) const
{
    if (ObjStr.isEmpty())
        return AddStr;
    if (FromObjStr.isEmpty())
        return ObjStr;
    QString t = ObjStr;
    // Inserted text is not searched again, so AddStr may itself contain FromObjStr.
    return t.replace(FromObjStr, Direction ? AddStr + FromObjStr : FromObjStr + AddStr);
}

bool clsStrOP::saveDefinitionFile(const QString& FName, const QString& text)
{
    if (FName.isEmpty())
        return false;
    QSaveFile f(FName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = coffrel::toGB(text) + "\r\n";
    // After a short write the temporary file is dropped and the old file stays.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool clsStrOP::loadDefinitionFile(const QString& FName, QString& text)
{
    QFile f(FName);
    if (FName.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    // The CR LF added on saving is still at the end; setSrcRep skips the blank line it makes.
    text = coffrel::fromGB(f.readAll());
    return true;
}

QString clsStrOP::replacementListFile(const QString& workFolder)
{
    QString folder = workFolder.isEmpty() ? appFolder : workFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("txtrep.txt");
}
