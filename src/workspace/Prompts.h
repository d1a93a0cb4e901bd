#pragma once
// The questions the library commands ask, all through the dialog service: the program's input window (one
// line), its message window (answer 6 = 确定) and the system's yes/no box.
#include <QString>

namespace coffrel::workspace {

// The text typed in the input window; empty when cancelled or left empty. A secret is typed unseen.
QString askText(const QString& prompt, const QString& title, const QString& defaultText = QString(),
                bool secret = false);
// The program's message window with 确定 and 取消: true when confirmed.
bool confirm(const QString& text, const QString& title = QStringLiteral("提示"));
// The system's Yes/No box: true for Yes.
bool askYes(const QString& text, const QString& title);

}  // namespace coffrel::workspace
