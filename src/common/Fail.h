#pragma once
// The one way a public operation fails: fail(op, why) keeps the text as the object's last error, appends it
// to the log, hands it to the object's own showMsg event and answers Failed, which converts to the
// operation's failure result (false, 0, an empty text, a null surface). Internal routines return a value or
// an error text and leave the conversion to the public edge:
//
//     bool ctreebook::openDB(...) { ...; if (!ok) return fail(QStringLiteral("openDB"), why); ... }
#include <QString>

namespace coffrel {
// Converts to false, 0, an empty text or a null value: whatever the failing operation returns.
struct Failed {
    constexpr operator bool() const { return false; }
    template <typename T>
    constexpr operator T() const
    {
        return T{};
    }
};

// "op: why"; op is used as given when it already ends with a separator (": ", "：", " ").
QString failureText(const QString& op, const QString& why);

// Appends the failure text to the log and answers it: for code that has no object of its own (free functions).
QString logFailure(const QString& op, const QString& why);

// Base of the service objects (library object, picture engine, viewer host, menu processor, …).
class FailReporter {
public:
    virtual ~FailReporter() = default;
    // The text of the last failure, empty when none has happened (or clearError was called).
    const QString& lastError() const { return m_lastError; }
    void clearError() { m_lastError.clear(); }

protected:
    Failed fail(const QString& op, const QString& why);
    // Raises the object's own showMsg event with the failure text.
    virtual void reportFailure(const QString& text) = 0;

private:
    QString m_lastError;
};
}  // namespace coffrel
