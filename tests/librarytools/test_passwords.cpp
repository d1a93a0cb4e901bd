// The password windows' rules, as tables: what the entry window hands back and what the change window
// accepts; and the library's prompts answered through the dialog service's hook once the windows are in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include "LibraryFixture.h"
#include "common/Dialogs.h"
#include "librarytools/PasswordRules.h"
#include "librarytools/widgets/FormChangePassword.h"
#include "librarytools/widgets/Install.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ShareDialogBackend.h"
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
        const char* oldpass;
        bool accepted;
        const char* result;  // the new password, or the message
    } rows[] = {
        {"", "", "", "", true, ""},                       // no password, none set: removes nothing
        {"", "new", "new", "", true, "new"},              // a first password
        {"old", "new", "new", "old", true, "new"},
        {"old", "", "", "old", true, ""},                 // removed
        {"wrong", "a", "b", "old", false, "原口令不正确！"},  // the old one is judged first
        {"old", "a", "b", "old", false, "新口令不正确！"},
        {" old ", "a", "a", "old", false, "原口令不正确！"},   // "确定" does not trim
        {"x", "", "", "", false, "原口令不正确！"},           // no password: only an empty old box
        {"old", " new", " new", "old", false, "新口令首尾不能有空格！"},
        {"old", "new ", "new ", "old", false, "新口令首尾不能有空格！"},
        {"old", "n e w", "n e w", "old", true, "n e w"},
        {"Old", "New", "New", "old", false, "原口令不正确！"},  // case counts
    };
    for (const auto& r : rows) {
        const ChangeVerdict v = judgePasswordChange(QString::fromUtf8(r.oldTyped), QString::fromUtf8(r.newTyped),
                                                    QString::fromUtf8(r.repeated), oldPasswordIs(QString::fromUtf8(r.oldpass)));
        EXPECT_EQ(v.accepted, r.accepted) << r.oldTyped << "|" << r.newTyped;
        EXPECT_EQ(v.accepted ? v.newPassword : v.message, QString::fromUtf8(r.result)) << r.oldTyped << "|" << r.newTyped;
    }
    // Without a check nothing counts as the old password.
    EXPECT_FALSE(judgePasswordChange(QString(), QString(), QString(), OldPasswordCheck()).accepted);
    // Enter in the old box tolerates blanks around the old password.
    EXPECT_TRUE(oldPasswordAcceptedOnEnter(QStringLiteral("  old "), oldPasswordIs(QStringLiteral("old"))));
    EXPECT_FALSE(oldPasswordAcceptedOnEnter(QStringLiteral("ol"), oldPasswordIs(QStringLiteral("old"))));
}

// The change of a hashed password, through the real window as a user types into it: the window is given the
// library's check, so every rule runs while it is open and nothing is told in a box after it has closed.
TEST(PasswordChange, TheWindowJudgesAHashedOldPasswordWhileItIsOpen)
{
    install();
    coffrel::ShareDialogBackend backend;
    Dialogs::setBackend(&backend);
    coffrel::test::TestLibrary lib(QStringLiteral("change-hashed"));
    lib.add(2, 1, QStringLiteral("私密"), true);
    qint32 cat = 2;
    ASSERT_TRUE(lib.book.putPasswd(QStringLiteral("pw"), cat));
    lib.book.closeDB();
    ASSERT_TRUE(lib.book.openDB(lib.path));

    struct Seen {
        QString afterWrongEnter, wrongEnterBox;
        bool openAfterWrongEnter = false;
        bool newBoxNextAfterRightEnter = false;
        QString wrongOldTwoNew, rightOldTwoNew;
        bool openAfterRefusals = false;
    } seen;
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (acted)
            return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* w = dynamic_cast<Form更改口令*>(top);
            if (!w || !w->isVisible())
                continue;
            acted = true;
            QTest::keyClicks(w->Text1, QStringLiteral("wrong"));
            QTest::keyClick(w->Text1, Qt::Key_Return);
            seen.afterWrongEnter = w->Label4->text();
            seen.wrongEnterBox = w->Text1->text();
            seen.openAfterWrongEnter = w->isVisible();
            QTest::keyClicks(w->Text1, QStringLiteral(" pw "));
            QTest::keyClick(w->Text1, Qt::Key_Return);
            seen.newBoxNextAfterRightEnter = w->focusWidget() == w->Text2;
            w->Text1->setText(QStringLiteral("wrong"));
            w->Text2->setText(QStringLiteral("a"));
            w->Text3->setText(QStringLiteral("b"));
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            seen.wrongOldTwoNew = w->Label4->text();
            w->Text1->setText(QStringLiteral("pw"));
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            seen.rightOldTwoNew = w->Label4->text();
            seen.openAfterRefusals = w->isVisible();
            w->Text2->setText(QStringLiteral("new"));
            w->Text3->setText(QStringLiteral("new"));
            QTest::keyClick(w->Text3, Qt::Key_Return);
            return;
        }
    });
    poll.start(50);
    Dialogs::clearAsked();
    const bool changed = Modmenus::changeLIBpassword(&lib.book, 2, QString());
    poll.stop();
    Dialogs::setBackend(nullptr);
    ASSERT_TRUE(acted);
    EXPECT_EQ(seen.afterWrongEnter, QStringLiteral("原口令不正确！, 请重新输入。"));
    EXPECT_TRUE(seen.wrongEnterBox.isEmpty());
    EXPECT_TRUE(seen.openAfterWrongEnter);
    EXPECT_TRUE(seen.newBoxNextAfterRightEnter);
    EXPECT_EQ(seen.wrongOldTwoNew, QStringLiteral("原口令不正确！"));
    EXPECT_EQ(seen.rightOldTwoNew, QStringLiteral("新口令不正确！"));
    EXPECT_TRUE(seen.openAfterRefusals);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(lib.book.checkPasswd(cat, QStringLiteral("new")));
    for (const coffrel::DialogRequest& r : Dialogs::asked())
        EXPECT_NE(r.kind, coffrel::DialogKind::Message) << r.text.toStdString();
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
