#pragma once
// The library and category password prompts every window uses before it opens a library or fills a protected
// category, and the password change. The library object keeps the passwords (as hashes) and remembers which
// folders were entered since the library was opened; these functions only ask, through the PasswordWindow.
#include <QString>
#include <functional>
#include <optional>

class ctreebook;

namespace coffrel {
class ITreeView;
}

namespace coffrel::workspace {

struct PasswordChange {
    QString oldPassword;  // empty when the folder has none
    QString newPassword;  // empty: the password is removed
    QString repeated;     // the new password typed once more
};

// The password entry and change windows, registered through common/Provided.h by the folder that brings them;
// without them the program's input window asks, typed unseen.
class PasswordWindow {
public:
    virtual ~PasswordWindow() = default;
    // The typed password under the title; nullopt when cancelled.
    virtual std::optional<QString> ask(const QString& title) = 0;
    // The old password (only when hasOld), the new one and the new one again; nullopt when cancelled.
    // oldMatches tells whether a typed text is the old password, so that the window judges it while it is
    // open (the window is never given the password itself).
    virtual std::optional<PasswordChange> change(const QString& title, bool hasOld,
                                                 const std::function<bool(const QString&)>& oldMatches) = 0;
};

// The prompt for a category: "请输入类型<" + title + ">口令: ".
QString categoryPrompt(const QString& title);
// The text every refusal reports.
inline QString refusedPasswordText()
{
    return QStringLiteral("口令不正确或操作取消!");
}

}  // namespace coffrel::workspace

namespace Modmenus {

// True when folder id (1 or 0: the library itself) needs no password, was entered since the library was
// opened, or the password typed now is right; the prompt defaults to "请输入书库 <file> 口令".
bool checkLIBpassword(ctreebook* book, qint32 id, const QString& prompt);
// Sets, changes or removes the password of a category (1: the library). The old password is checked by the
// library object; the new one must be typed the same twice. False when cancelled, refused or not a category.
bool changeLIBpassword(ctreebook* book, qint32 id, const QString& prompt);
// Every locked folder from the top down to id (id itself included when it is a folder) is asked for in turn,
// from the outside in; false at the first refusal. Titles come from the library.
bool unlockPath(ctreebook* book, qint32 id);
// Fills a category node on its first opening, behind its password: the status text (path/children 个(size)),
// refusedPasswordText(), or empty (already filled, empty category, not a node).
QString expandSelectedID(ctreebook* book, coffrel::ITreeView* tree, const QString& key, bool dofiles,
                         qint32 backColour);

}  // namespace Modmenus
