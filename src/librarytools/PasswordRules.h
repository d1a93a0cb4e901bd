#pragma once
// The rules of the password windows, apart from their widgets. The entry window hands back what was typed
// without the blanks at either end; the change window judges the old password once and the new one typed
// twice, and refuses a new password that begins or ends with a blank, since the entry window would never let
// it be typed again. The old password itself is never handed to the window: only a check of a typed text
// (the library compares it with its hash; a folder without a password takes only the empty text).
#include <QMetaType>
#include <QString>
#include <functional>

namespace coffrel::librarytools {

// The entry window's result: the typed text without blanks at either end; empty means cancelled.
QString enteredPassword(const QString& typed);

// The change window's messages.
QString wrongOldPasswordText();       // "原口令不正确！"
QString wrongNewPasswordText();       // "新口令不正确！"
QString blankEdgedPasswordText();     // a new password with a blank at an end
QString wrongOldOnEnterText();        // Enter in the old box: "原口令不正确！, 请重新输入。"

// True when the typed text is the old password.
using OldPasswordCheck = std::function<bool(const QString&)>;
// The check of a known old text (the empty text: a folder without a password).
OldPasswordCheck oldPasswordIs(const QString& oldPassword);

struct ChangeVerdict {
    bool accepted = false;
    QString newPassword;  // when accepted: the new password ("" removes it)
    QString message;      // when refused: the message line's text
};

// The acceptance rule of "确定", on the boxes as typed: the new password typed twice alike with the right old
// one is accepted; else a wrong old password is told first, then the new one. An empty check takes nothing.
ChangeVerdict judgePasswordChange(const QString& oldTyped, const QString& newTyped, const QString& repeated,
                                  const OldPasswordCheck& oldMatches);
// Enter in the old box: the typed text, trimmed, against the old password.
bool oldPasswordAcceptedOnEnter(const QString& oldTyped, const OldPasswordCheck& oldMatches);

// The check as it travels in a dialog request.
struct OldPasswordCheckHolder {
    OldPasswordCheck matches;
};

}  // namespace coffrel::librarytools

Q_DECLARE_METATYPE(coffrel::librarytools::OldPasswordCheckHolder)
