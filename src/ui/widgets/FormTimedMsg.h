#pragma once
// The timed notice: a borderless window with a message and a ticking clock, shown while a long job runs on
// the UI thread. Reached through showTimedMessage / endTimedMessage, which make Dialogs requests; the
// program's dialog backend (ShareDialogBackend) shows the one shared window for them.
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

class FormShowMsg : public QWidget {
    Q_OBJECT
public:
    explicit FormShowMsg(QWidget* parent = nullptr);
    // The text shown when the window loads.
    void setMessage(const QString& text) { m_message = text; }
    // Shows another text now.
    void showMsg(const QString& text);
    QLabel* messageLabel() const { return m_label1; }
    QLabel* clockLabel() const { return m_label2; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void tick();
    void dress();

    QLabel* m_label1;
    QLabel* m_label2;
    QTimer* m_timer;
    QString m_message;
    bool m_loaded = false;
};

// Shows the shared notice window with the text (or changes its text); true when a window shows it.
bool showTimedMessage(const QString& text);
// Closes the shared notice window.
void endTimedMessage();
