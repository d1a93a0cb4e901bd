/*
 * Cuts paths apart purely as text at the last "/" or "."; only the two existence checks ask the
 * disk.
 */
#include "common/PathBits.h"

#include <QFileInfo>

namespace coffrel::pathbits {

QString justPath(const QString& p)
{
    QString s = p;
    // One pass turns "////" into "//", hence the loop.
    while (s.contains(QLatin1String("//")))
        s.replace(QLatin1String("//"), QLatin1String("/"));
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString fileName(const QString& p)
{
    QString s = p;
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString& p)
{
    QString s = p;
    const qsizetype k = s.lastIndexOf(QLatin1Char('/'));
    return k < 0 ? QString() : s.left(k + 1);
}

QString fileTitle(const QString& p, bool killNum)
{
    QString s = p.trimmed();
    const qsizetype start = s.lastIndexOf(QLatin1Char('/')) + 1;
    qsizetype end = s.size();
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // "a.jpeg" is cut at its dot, "a.html5" is not and becomes "a_html5"; a dot in a folder name
    // never counts.
    if (dot >= start && dot >= s.size() - 5)
        end = dot;
    QString t = s.mid(start, end - start);
    t.replace(QLatin1Char('.'), QLatin1Char('_'));
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    // Dots are already "_" here, so "01.intro.mp3" gives "intro"; "_x" and "ab_x" stay whole.
    if (killNum) {
        const qsizetype u = t.indexOf(QLatin1Char('_'));
        if (u > 0) {
            bool ok = false;
            t.left(u).toLongLong(&ok);
            if (ok)
                t = t.mid(u + 1);
        }
    }
    return t;
}

QString extension(const QString& p)
{
    QString s = p;
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 gives nothing for ".png", yet "/a/.png" gives "png".
    if (dot <= 0 || s.indexOf(QLatin1Char('/'), dot) >= 0)
        return {};
    return s.mid(dot + 1).toLower();
}

bool fileExists(const QString& p)
{
    if (p.isEmpty())
        return false;
    const QFileInfo fi(p);
    // QFileInfo follows links, so a dangling one counts as missing.
    return fi.exists() && !fi.isDir();
}

bool folderExists(const QString& p)
{
    if (p.isEmpty())
        return false;
    return QFileInfo(p).isDir();
}

}  // namespace coffrel::pathbits
