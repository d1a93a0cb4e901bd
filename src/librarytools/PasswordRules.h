#pragma once
// The rules of the password windows, apart from their widgets. The entry window hands back what was typed
// without the blanks at either end; the change window judges the old password once and the new one typed
// twice, and refuses a new password that begins or ends with a blank, since the entry window would never let
// it be typed again.
#include <QString>
#include <optional>

namespace coffrel::librarytools {

// The entry window's result: the typed text without blanks at either end; empty means cancelled.
QString enteredPassword(const QString& typed);

// The change window's messages.
QString wrongOldPasswordText();       // "原口令不正确！"
QString wrongNewPasswordText();       // "新口令不正确！"
QString blankEdgedPasswordText();     // a new password with a blank at an end
QString wrongOldOnEnterText();        // Enter in the old box: "原口令不正确！, 请重新输入。"

struct ChangeVerdict {
    bool accepted = false;
    QString newPassword;  // when accepted: the new password ("" removes it)
    QString message;      // when refused: the message line's text
};

// The acceptance rule of "确定", on the boxes as typed. oldPassword: what the old box must hold exactly (the
// empty text for a folder without a password); nullopt when the old password is kept as a hash only, so the
// library judges the old box after the window has closed.
ChangeVerdict judgePasswordChange(const QString& oldTyped, const QString& newTyped, const QString& repeated,
                                  const std::optional<QString>& oldPassword);
// Enter in the old box: the typed text, trimmed, against the old password (always true when it is a hash).
bool oldPasswordAcceptedOnEnter(const QString& oldTyped, const std::optional<QString>& oldPassword);

}  // namespace coffrel::librarytools
