/*
 * Turns each question into one dialog call and reduces the answer to a string or a bool.
 */
#include "workspace/Prompts.h"

#include <QVariantMap>

#include "common/Dialogs.h"
#include "ui/MsgBoxes.h"

namespace coffrel::workspace {

QString askText(const QString& prompt, const QString& title, const QString& defaultText, bool secret)
{
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.text = prompt;
    r.title = title.isEmpty() ? QStringLiteral("请输入") : title;
    r.defaultText = defaultText;
    QVariantMap m;
    m.insert(QStringLiteral("oneLine"), true);
    m.insert(QStringLiteral("secret"), secret);
    r.initial = m;
    const QVariant a = Dialogs::request(r);
    // An invalid answer becomes a null string, which isEmpty() cannot tell from an empty text that
    // was confirmed.
    return a.isValid() ? a.toString() : QString();
}

bool confirm(const QString& text, const QString& title)
{
    return askMsgBox(text, 4, title) == 6;
}

bool askYes(const QString& text, const QString& title)
{
    return Dialogs::msgBox(text, vbYesNo | vbQuestion, title) == vbYes;
}

}  // namespace coffrel::workspace
