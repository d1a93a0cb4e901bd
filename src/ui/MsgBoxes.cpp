#include "ui/MsgBoxes.h"

#include "common/Dialogs.h"

namespace {
QVariant ask(const QString& text, int style, const QString& title, qint32 color)
{
    coffrel::DialogRequest r;
    r.kind = coffrel::DialogKind::Message;
    r.text = text;
    r.title = title;
    r.buttons = style;
    if (color >= 0)
        r.initial = color;
    return coffrel::Dialogs::request(r);
}
}  // namespace

void showMsgBox(QWidget*, const QString& text, const QString& title, qint32 color)
{
    ask(text, coffrel::vbOKOnly, title, color);
}

int askMsgBox(const QString& text, qint32 style, const QString& title, qint32 color, QWidget*)
{
    bool ok = false;
    const int a = ask(text, style, title, color).toInt(&ok);
    if (!ok)
        return 7;
    return (a == coffrel::vbYes || a == coffrel::vbOK) ? 6 : 7;
}
