#pragma once
// The input box: asks for one text. Always reached through showInputBox, which makes a Dialogs request;
// the program's dialog backend (ShareDialogBackend) shows this window for it.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FormInputBox : public QDialog {
    Q_OBJECT
public:
    explicit FormInputBox(QWidget* owner = nullptr);

    void setOnlyOneLine(bool v) { m_oneLine = v; }
    // A password: one line, typed unseen.
    void setSecret(bool v) { m_secretMode = v; }
    QString msgRet() const { return m_ret; }
    void setDefaultVal(const QString& v) { m_default = v; }
    // Top-left corner on the screen in twips; 0, 0 keeps the window centred on its owner.
    void setShowStartX(qint32 v) { m_x = v; }
    void setShowStartY(qint32 v) { m_y = v; }
    void setMsgColor(qint32 v) { m_colour = v; }
    void setPrompt(const QString& v) { m_prompt = v; }
    void setTitle(const QString& v) { m_title = v; }

    // Lays the window out from the members (done when it is first shown).
    void prepare();
    QLabel* promptLabel() const { return m_label; }
    QPlainTextEdit* input() const { return m_text; }
    QLineEdit* secretInput() const { return m_secret; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void confirm();

    QLabel* m_label;
    QPlainTextEdit* m_text;
    QLineEdit* m_secret;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_oneLine = false, m_prepared = false, m_secretMode = false;
    QString m_ret, m_default, m_prompt, m_title;
    qint32 m_x = 0, m_y = 0, m_colour = 0;
};

// Asks for a text: the text typed when confirmed, empty when cancelled. `owner` may be null.
QString showInputBox(const QString& prompt, const QString& title, const QString& defaultText, bool oneLine,
                     qint32 colour, qint32 x, qint32 y, QWidget* owner);
