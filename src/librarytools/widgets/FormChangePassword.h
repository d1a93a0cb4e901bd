#pragma once
// The password change window: the old password once, the new one twice. The caller reads newpass() after the
// modal show: "cancel" when nothing is to change, the empty text to remove the password, else the new one.
// The library keeps only a hash of the old password: without setOldpass the old box is judged by the library
// once the window has closed; with it (a folder without a password: the empty text) the window judges it.
#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class cTitleBar;

class Form更改口令 : public QDialog {
public:
    explicit Form更改口令(QWidget* parent = nullptr);
    ~Form更改口令() override;

    void setOldpass(const std::optional<QString>& oldpass) { m_oldpass = oldpass; }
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
    std::optional<QString> m_oldpass;
    QString m_title;
    QString m_newpass = QStringLiteral("cancel");
    std::unique_ptr<cTitleBar> m_titleBar;
};
