/*
 * Pure calculations on strings and numbers that keep no state between calls: answers typed by the
 * user become a path or an extension, and sizes and counts become display text. Both name
 * functions let newNameProblem judge the cleaned answer, so trimming must come first. The two
 * longer status texts get their size part from kiloText, which keeps the rounding the same in
 * both.
 */
#include "archives/ReadingRules.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "common/FileOps.h"

namespace coffrel::archives {

std::optional<QString> renameTarget(const QString& path, const QString& answer, QString* why)
{
    const QString name = answer.trimmed();
    const QString problem = coffrel::fileops::newNameProblem(name);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return std::nullopt;
    }
    // Trailing slashes go first, or the last "/" would sit behind the folder's own name: "/a/b/"
    // answered with "c" must give "/a/c", not "/a/b/c".
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    // A path without any "/" is refused too, but why stays untouched here.
    if (cut < 0)
        return std::nullopt;
    return p.left(cut + 1) + name;
}

std::optional<QString> extensionOfAnswer(const QString& answer)
{
    QString ext = answer.trimmed();
    // The cut is at the first dot, so "a.tar.gz" gives "tar.gz", while an answer without a dot is
    // taken whole.
    const qsizetype dot = ext.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        ext = ext.mid(dot + 1);
    ext = ext.trimmed();
    if (!coffrel::fileops::newNameProblem(ext).isEmpty() || std::all_of(ext.begin(), ext.end(), [](QChar c) {
            return c == QLatin1Char('.');
        }))
        return std::nullopt;
    return ext;
}

double stepZoomRatio(double ratio, int delta)
{
    // The negated comparison also catches NaN, which clamp would pass through.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 1.0;
    const double next = ratio * (delta <= 0 ? 0.9 : 1.1);
    return std::clamp(next, minZoom, maxZoom);
}

int historyPosition(const QString& key, int count)
{
    static const QString prefix = QStringLiteral("hispath_");
    if (!key.startsWith(prefix) || count <= 0)
        return 0;
    bool ok = false;
    const int n = key.mid(prefix.size()).toInt(&ok);
    return ok && n >= 1 && n <= count ? n : 0;
}

QString kiloText(double bytes)
{
    // Rounding up makes 1025 bytes "2K"; negative sizes count as 0.
    const double k = std::ceil(std::max(0.0, bytes) / 1024.0);
    return QString::number(qint64(k)) + QLatin1Char('K');
}

QString openedFileText(const QString& path, double bytes, const QString& kind)
{
    return path + QLatin1Char('(') + kiloText(bytes) + QLatin1Char(',') + kind + QLatin1Char(')');
}

QString folderCountsText(int files, int folders)
{
    return QString::number(files) + QStringLiteral("个文件, ") + QString::number(folders) + QStringLiteral("个子目录.");
}

QString folderTotalsText(int files, int folders, double bytes)
{
    return QString::number(files) + QStringLiteral("个文件, ") + QString::number(folders) +
           QStringLiteral("个子目录，总共") + kiloText(bytes);
}

void addToHistory(QStringList& history, const QString& item, int limit)
{
    const QString t = item.trimmed();
    // A repeated item keeps its old place and is not moved to the end.
    if (t.isEmpty() || history.contains(t, Qt::CaseSensitive))
        return;
    // Room is made before appending, so a limit of 0 or less still leaves the new item in the
    // list.
    while (!history.isEmpty() && history.size() >= limit)
        history.removeFirst();
    history.append(t);
}

}  // namespace coffrel::archives
