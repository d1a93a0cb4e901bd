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

ChangeVerdict judgePasswordChange(const QString& oldTyped, const QString& newTyped, const QString& repeated,
                                  const std::optional<QString>& oldPassword)
{
    ChangeVerdict v;
    const bool oldRight = !oldPassword || oldTyped == *oldPassword;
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

bool oldPasswordAcceptedOnEnter(const QString& oldTyped, const std::optional<QString>& oldPassword)
{
    return !oldPassword || oldTyped.trimmed() == *oldPassword;
}

}  // namespace coffrel::librarytools
