/*
 * Joins operation and reason into one text, which logFailure also writes to the log and
 * FailReporter::fail then stores and hands to reportFailure.
 */
#include "common/Fail.h"

#include "common/LogFile.h"

namespace coffrel {
QString failureText(const QString& op, const QString& why)
{
    if (op.isEmpty())
        return why;
    const QChar last = op.back();
    if (last == QLatin1Char(' ') || last == QLatin1Char(':') || last == QChar(0xFF1A))
        return op + why;
    return op + QStringLiteral(": ") + why;
}

QString logFailure(const QString& op, const QString& why)
{
    QString text = failureText(op, why);
    writeLog(text);
    return text;
}

Failed FailReporter::fail(const QString& op, const QString& why)
{
    // Stored before it is reported, so a handler that reads lastError() gets the new text.
    m_lastError = logFailure(op, why);
    reportFailure(m_lastError);
    return {};
}
}  // namespace coffrel
