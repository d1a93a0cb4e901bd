/*
 * Each entry opens the log, appends one line and closes it when the QFile is destroyed.
 */
#include "common/LogFile.h"

#include <QFile>

#include "common/AppGlobals.h"
#include "common/Clock.h"

namespace coffrel {
QString logFilePath() { return appFolder + QStringLiteral("wirlchs_log.txt"); }
}  // namespace coffrel

void writeLog(const QString& text)
{
    // Without a folder the name would be relative and land in the working directory.
    if (appFolder.isEmpty())
        return;
    const QDateTime now = coffrel::appClock().now();
    QFile f(coffrel::logFilePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + text;
    f.write(line.toUtf8() + "\r\n");
}
