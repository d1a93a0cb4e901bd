/*
 * Decides on typed passwords through a check function and supplies the message texts for refusals,
 * keeping no state between calls.
 */
#include "librarytools/PasswordRules.h"

namespace coffrel::librarytools {

QString enteredPassword(const QString& typed)
{
    return typed.trimmed();
}

QString wrongOldPasswordText()
{
    return QStringLiteral("原口令不正确！");
}

QString wrongNewPasswordText()
{
    return QStringLiteral("新口令不正确！");
}

QString blankEdgedPasswordText()
{
    return QStringLiteral("新口令首尾不能有空格！");
}

QString wrongOldOnEnterText()
{
    return QStringLiteral("原口令不正确！, 请重新输入。");
}

OldPasswordCheck oldPasswordIs(const QString& oldPassword)
{
    // The text is captured by value, so the check stays usable after the caller's string is gone.
    return [oldPassword](const QString& typed) { return typed == oldPassword; };
}

ChangeVerdict judgePasswordChange(const QString& oldTyped, const QString& newTyped, const QString& repeated,
                                  const OldPasswordCheck& oldMatches)
{
    ChangeVerdict v;
    const bool oldRight = oldMatches && oldMatches(oldTyped);
    // Two empty new entries with the right old password pass here and give an accepted verdict
    // with an empty new password. "ab" against "ab " fails as a mismatch, before the blank rule is
    // reached.
    if (newTyped == repeated && oldRight) {
        // The entry window trims what is typed: a password with a blank at an end could never be entered.
        if (newTyped != newTyped.trimmed()) {
            v.message = blankEdgedPasswordText();
            return v;
        }
        v.accepted = true;
        v.newPassword = newTyped;
        return v;
    }
    v.message = oldRight ? wrongNewPasswordText() : wrongOldPasswordText();
    return v;
}

bool oldPasswordAcceptedOnEnter(const QString& oldTyped, const OldPasswordCheck& oldMatches)
{
    return oldMatches && oldMatches(oldTyped.trimmed());
}

}  // namespace coffrel::librarytools
