#pragma once
// The program's append-only log "wirlchs_log.txt" in the program folder: one line per entry, local date and
// time, a blank, then the caller's text. UTF-8, so people can read it in any editor. Failures are swallowed.
#include <QDateTime>
#include <QString>
#include <functional>

void writeLog(const QString& text);

namespace coffrel {
QString logFilePath();
// The clock the log reads; tests may replace it (nullptr restores the system clock).
void setLogClock(std::function<QDateTime()> clock);
}  // namespace coffrel
