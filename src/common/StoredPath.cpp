/*
 * Asks the disk before reading backslashes as separators.
 */
#include "common/StoredPath.h"

#include <QFileInfo>

namespace coffrel {

QString storedPath(const QString& path)
{
    if (!path.contains(QLatin1Char('\\')))
        return path;
    const QFileInfo there(path);
    // exists() follows links, so a dangling one needs isSymLink().
    if (there.exists() || there.isSymLink())
        return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

}  // namespace coffrel
