#pragma once
// The program's own modal message window: a message in a widget label and "确定" (answer 6) with, for
// the styles 1 and 4, "取消" (answer 7). Closing it any other way answers 7.
#include <QDialog>
#include <QPointer>

#include "common/Dialogs.h"

class ucPanel;
class cwLabel;
class cwSimpleButton;

class FormMsg : public QDialog {
    Q_OBJECT
public:
    explicit FormMsg(QWidget* parent = nullptr);
    ~FormMsg() override;
    // The single shared instance the message wrappers use (created on first use).
    static FormMsg* defaultInstance();

    void setMSG(const QString& s) { m_msg = s; }
    QString MSG() const { return m_msg; }
    void setTitle(const QString& s) { m_title = s; }
    void setMsgStyle(qint32 v) { m_style = v; }
    qint32 msgStyle() const { return m_style; }
    // Message colour (24-bit, red in the low byte); the message text takes it when it is 0 or more.
    void setMsgColor(qint32 c) { m_color = c; }
    qint32 msgColor() const { return m_color; }
    // Escape presses "取消" (answer 7) for this showing; by default neither button takes Escape.
    void setEscapeCancels(bool on) { m_escapeCancels = on; }
    qint32 msgRet() const { return m_ret; }

    // Builds the widgets for the properties set (the window's load step).
    void Form_Load();
    // Shows the window modally over `owner` (or none) and returns the answer, 6 or 7.
    int showModal(QWidget* owner);
    void Command1_Click();
    void Command2_Click();

    ucPanel* panel() const { return m_panel; }
    cwSimpleButton* Command1() const { return m_cmd1; }
    cwSimpleButton* Command2() const { return m_cmd2; }
    cwLabel* label() const { return m_label; }

    void done(int r) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Unload();
    QString m_msg, m_title;
    qint32 m_style = 0, m_color = -1, m_ret = 7;
    ucPanel* m_panel = nullptr;
    cwSimpleButton* m_cmd1 = nullptr;
    cwSimpleButton* m_cmd2 = nullptr;
    cwLabel* m_label = nullptr;
    bool m_unloading = false;
    bool m_escapeCancels = false;
};

namespace coffrel {
// A dialog backend that shows message requests with the button sets OK, OK-and-Cancel and Yes-and-No in
// FormMsg, and forwards every other request to the backend it wraps (none: the cancel answer).
class FormMsgDialogBackend : public DialogBackend {
public:
    explicit FormMsgDialogBackend(DialogBackend* wrapped = nullptr) : m_wrapped(wrapped) {}
    QVariant show(const DialogRequest& req) override;
    static bool serves(const DialogRequest& req);
    void setOwner(QWidget* w) { m_owner = w; }

private:
    DialogBackend* m_wrapped;
    QPointer<QWidget> m_owner;
};
}  // namespace coffrel
