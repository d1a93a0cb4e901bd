#pragma once
// The program's append-only log "wirlchs_log.txt" in the program folder: one line per entry, local date and
// time, a blank, then the caller's text. UTF-8, so people can read it in any editor. Failures are swallowed.
#include <QString>

void writeLog(const QString& text);

namespace coffrel {
QString logFilePath();
}  // namespace coffrel
