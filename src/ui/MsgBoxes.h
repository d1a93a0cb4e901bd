#pragma once
// The message wrappers every window uses: a notice with "确定", and a question answered 6 (confirmed)
// or 7 (cancelled). Both go through coffrel::Dialogs, whose window backend shows FormMsg.
#include <QString>

class QWidget;

// Shows `text` with "确定". `color` is the message colour (24-bit, red in the low byte; -1 none).
void showMsgBox(QWidget* owner, const QString& text, const QString& title = QString(), qint32 color = -1);
// Asks `text` with the button style (1 or 4 show "确定" and "取消"); 6 when confirmed, else 7.
int askMsgBox(const QString& text, qint32 style = 4, const QString& title = QString(), qint32 color = -1,
              QWidget* owner = nullptr);

// The password window with the prompt (default "请输入密码"): the text typed, empty when cancelled.
QString askPassword(const QString& title);

namespace coffrel {
// The owner window of the message request being shown (nullptr outside one, or when none was given).
QWidget* currentMsgBoxOwner();
}  // namespace coffrel
