// The password windows' rules, as tables: what the entry window hands back and what the change window
// accepts; and the library's prompts answered through the dialog service's hook once the windows are in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QVariantMap>

#include "LibraryFixture.h"
#include "common/Dialogs.h"
#include "librarytools/PasswordRules.h"
#include "librarytools/widgets/FormChangePassword.h"
#include "librarytools/widgets/Install.h"
#include "workspace/LibraryPasswords.h"

using namespace coffrel::librarytools;
using coffrel::Dialogs;

namespace {

TEST(PasswordEntry, HandsBackWhatWasTypedWithoutBlanksAtEitherEnd)
{
    const struct {
        const char* typed;
        const char* passwd;
    } rows[] = {
        {"abc", "abc"}, {"  abc  ", "abc"}, {"a b c", "a b c"}, {"   ", ""}, {"", ""}, {"AbC", "AbC"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(enteredPassword(QString::fromUtf8(r.typed)), QString::fromUtf8(r.passwd)) << r.typed;
}

TEST(PasswordChange, AcceptsOnlyTheOldPasswordAndTheNewOneTwiceWithoutBlanksAtItsEnds)
{
    const struct {
        const char* oldTyped;
        const char* newTyped;
        const char* repeated;
        bool hasOldText;  // the window knows the old password ("" or "old")
        const char* oldpass;
        bool accepted;
        const char* result;  // the new password, or the message
    } rows[] = {
        {"", "", "", true, "", true, ""},                       // no password, none set: removes nothing
        {"", "new", "new", true, "", true, "new"},              // a first password
        {"old", "new", "new", true, "old", true, "new"},
        {"old", "", "", true, "old", true, ""},                 // removed
        {"wrong", "a", "b", true, "old", false, "原口令不正确！"},  // the old one is judged first
        {"old", "a", "b", true, "old", false, "新口令不正确！"},
        {" old ", "a", "a", true, "old", false, "原口令不正确！"},   // "确定" does not trim
        {"old", " new", " new", true, "old", false, "新口令首尾不能有空格！"},
        {"old", "new ", "new ", true, "old", false, "新口令首尾不能有空格！"},
        {"old", "n e w", "n e w", true, "old", true, "n e w"},
        {"x", " a ", " a ", false, "", false, "新口令首尾不能有空格！"},  // a hash: the library judges the old
        {"x", "New", "New", false, "", true, "New"},
    };
    for (const auto& r : rows) {
        const std::optional<QString> oldpass =
            r.hasOldText ? std::optional<QString>(QString::fromUtf8(r.oldpass)) : std::nullopt;
        const ChangeVerdict v = judgePasswordChange(QString::fromUtf8(r.oldTyped), QString::fromUtf8(r.newTyped),
                                                    QString::fromUtf8(r.repeated), oldpass);
        EXPECT_EQ(v.accepted, r.accepted) << r.oldTyped << "|" << r.newTyped;
        EXPECT_EQ(v.accepted ? v.newPassword : v.message, QString::fromUtf8(r.result)) << r.oldTyped << "|" << r.newTyped;
    }
    // Enter in the old box tolerates blanks around the old password.
    EXPECT_TRUE(oldPasswordAcceptedOnEnter(QStringLiteral("  old "), QStringLiteral("old")));
    EXPECT_FALSE(oldPasswordAcceptedOnEnter(QStringLiteral("ol"), QStringLiteral("old")));
}

TEST(PasswordChange, TheWindowStaysOpenWithItsMessageUntilTheRuleAccepts)
{
    Form更改口令 w;
    w.setOldpass(QStringLiteral("old"));
    w.Text1->setText(QStringLiteral("old"));
    w.Text2->setText(QStringLiteral(" pad "));
    w.Text3->setText(QStringLiteral(" pad "));
    w.Command1_Click();
    EXPECT_EQ(w.Label4->text(), blankEdgedPasswordText());
    EXPECT_EQ(w.newpass(), QStringLiteral("cancel"));
    w.Text2->setText(QStringLiteral("pad"));
    w.Text3->setText(QStringLiteral("pad"));
    w.Command1_Click();
    EXPECT_EQ(w.newpass(), QStringLiteral("pad"));
}

TEST(PasswordPrompts, GoThroughTheWindowsAndKeepTheirRules)
{
    install();
    coffrel::test::TestLibrary lib(QStringLiteral("prompts"));
    lib.add(2, 1, QStringLiteral("私密"), true);
    qint32 cat = 2;
    ASSERT_TRUE(lib.book.putPasswd(QStringLiteral("pw"), cat));
    lib.book.closeDB();
    ASSERT_TRUE(lib.book.openDB(lib.path));

    // The entry window's answer is trimmed; only blanks count as cancelled.
    Dialogs::queueAnswer(QStringLiteral("   "));
    EXPECT_FALSE(Modmenus::checkLIBpassword(&lib.book, 2, QString()));
    Dialogs::clearAsked();
    Dialogs::queueAnswer(QStringLiteral("  pw "));
    EXPECT_TRUE(Modmenus::checkLIBpassword(&lib.book, 2, QString()));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().customKind, QStringLiteral("password"));

    // A new password with a blank at an end is refused; the old one stays.
    Dialogs::queueAnswer(QVariantMap{{QStringLiteral("old"), QStringLiteral("pw")}, {QStringLiteral("new"), QStringLiteral("x ")}});
    Dialogs::queueAnswer(1);  // the refusal's message
    EXPECT_FALSE(Modmenus::changeLIBpassword(&lib.book, 2, QString()));
    EXPECT_TRUE(lib.book.checkPasswd(cat, QStringLiteral("pw")));
    // A wrong old password changes nothing; the right one does.
    Dialogs::queueAnswer(QVariantMap{{QStringLiteral("old"), QStringLiteral("no")}, {QStringLiteral("new"), QStringLiteral("new")}});
    Dialogs::queueAnswer(1);
    EXPECT_FALSE(Modmenus::changeLIBpassword(&lib.book, 2, QString()));
    Dialogs::queueAnswer(QVariantMap{{QStringLiteral("old"), QStringLiteral("pw")}, {QStringLiteral("new"), QStringLiteral("new")}});
    EXPECT_TRUE(Modmenus::changeLIBpassword(&lib.book, 2, QString()));
    EXPECT_TRUE(lib.book.checkPasswd(cat, QStringLiteral("new")));
}

}  // namespace
