#pragma once
// The password entry window: one masked box under a prompt. It compares nothing; the caller reads passwd()
// after the modal show: the typed text without blanks at either end, empty when cancelled or closed.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Formps : public QDialog {
public:
    explicit Formps(QWidget* parent = nullptr);

    // The prompt above the box; it stays until it is set again.
    void setTitle(const QString& title);
    QString passwd() const { return m_passwd; }

    // Empties the box and the result each time, then shows the window modally.
    int exec() override;

    QLabel* Label2;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void accept() override;
    void reject() override;
    QString m_title;
    QString m_passwd;
};
