#pragma once
// The password change window: the old password once, the new one twice. The caller reads newpass() after the
// modal show: "cancel" when nothing is to change, the empty text to remove the password, else the new one.
// The window never holds the old password: it is given a check of a typed text (the library compares it with
// its hash), and judges the old box itself, on Enter and on "确定".
#include <QDialog>
#include <memory>

#include "librarytools/PasswordRules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class cTitleBar;

class Form更改口令 : public QDialog {
public:
    explicit Form更改口令(QWidget* parent = nullptr);
    ~Form更改口令() override;

    void setOldPasswordCheck(coffrel::librarytools::OldPasswordCheck check) { m_oldMatches = std::move(check); }
    // A known old text (the empty text for a folder without a password).
    void setOldpass(const QString& oldpass) { m_oldMatches = coffrel::librarytools::oldPasswordIs(oldpass); }
    void setTitle(const QString& title);
    QString newpass() const { return m_newpass; }
    // What was typed in the old box (for the library's own check).
    QString typedOld() const;

    int exec() override;
    // "确定": the acceptance rule; the window stays open with a message when it refuses.
    void Command1_Click();

    QLabel* Label5;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLabel* Label4;
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void reject() override;
    void oldEntered();
    coffrel::librarytools::OldPasswordCheck m_oldMatches = coffrel::librarytools::oldPasswordIs(QString());
    QString m_title;
    QString m_newpass = QStringLiteral("cancel");
    std::unique_ptr<cTitleBar> m_titleBar;
};
