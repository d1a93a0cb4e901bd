/*
 * Turns notices, questions and the password prompt into coffrel::DialogRequest values and hands
 * them to coffrel::Dialogs. The notice and the question share ask, which publishes the owner
 * window in g_owner while the request runs.
 */
#include "ui/MsgBoxes.h"

#include "common/Dialogs.h"

namespace {
QWidget* g_owner = nullptr;

QVariant ask(QWidget* owner, const QString& text, int style, const QString& title, qint32 color)
{
    coffrel::DialogRequest r;
    r.kind = coffrel::DialogKind::Message;
    r.text = text;
    r.title = title;
    r.buttons = style;
    if (color >= 0)
        r.initial = color;
    // The previous owner is put back afterwards, so a message raised while another is up leaves
    // the outer one's owner in place.
    QWidget* outer = g_owner;
    g_owner = owner;
    const QVariant a = coffrel::Dialogs::request(r);
    g_owner = outer;
    return a;
}
}  // namespace

QWidget* coffrel::currentMsgBoxOwner()
{
    return g_owner;
}

void showMsgBox(QWidget* owner, const QString& text, const QString& title, qint32 color)
{
    ask(owner, text, coffrel::vbOKOnly, title, color);
}

int askMsgBox(const QString& text, qint32 style, const QString& title, qint32 color, QWidget* owner)
{
    bool ok = false;
    const int a = ask(owner, text, style, title, color).toInt(&ok);
    // An answer that does not convert to a number, such as an invalid QVariant, counts as
    // cancelled.
    if (!ok)
        return 7;
    return (a == coffrel::vbYes || a == coffrel::vbOK) ? 6 : 7;
}

QString askPassword(const QString& title)
{
    coffrel::DialogRequest r;
    r.kind = coffrel::DialogKind::Custom;
    r.customKind = QStringLiteral("password");
    r.text = title.isEmpty() ? QStringLiteral("请输入密码") : title;
    const QVariant a = coffrel::Dialogs::request(r);
    return a.isValid() ? a.toString() : QString();
}
