#include "common/LogFile.h"

#include <QFile>

#include "common/AppGlobals.h"

namespace coffrel {
namespace {
std::function<QDateTime()>& logClock()
{
    static std::function<QDateTime()> c;
    return c;
}
}  // namespace

QString logFilePath() { return appFolder + QStringLiteral("wirlchs_log.txt"); }

void setLogClock(std::function<QDateTime()> clock) { logClock() = std::move(clock); }
}  // namespace coffrel

void writeLog(const QString& text)
{
    try {
        if (appFolder.isEmpty())
            return;
        const QDateTime now = coffrel::logClock() ? coffrel::logClock()() : QDateTime::currentDateTime();
        QFile f(coffrel::logFilePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QString line = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + text;
        f.write(line.toUtf8() + "\r\n");
    } catch (...) {
    }
}
