/*
 * Answers a dialog request by its kind. Text input runs a modal box, two custom kinds open,
 * refresh and close one shared notice window, and other custom kinds go to a function registered
 * in a table that all backends share. Whatever finds no taker is passed to the wrapped backend. An
 * invalid QVariant stands for no answer, as after a cancelled input box.
 */
#include "ui/widgets/ShareDialogBackend.h"

#include <QApplication>
#include <QHash>

#include "ui/widgets/FormInputBox.h"
#include "ui/widgets/FormTimedMsg.h"

namespace coffrel {

namespace {
QHash<QString, ShareDialogBackend::CustomWindow>& customWindows()
{
    static QHash<QString, ShareDialogBackend::CustomWindow> w;
    return w;
}
}  // namespace

void ShareDialogBackend::provideCustomWindow(const QString& kind, CustomWindow window)
{
    // An empty function tests false and removes the entry, so the table holds only callable ones
    // and show() can call what it finds.
    if (window)
        customWindows().insert(kind, std::move(window));
    else
        customWindows().remove(kind);
}

ShareDialogBackend::~ShareDialogBackend()
{
    delete m_notice.data();
}

QVariant ShareDialogBackend::show(const DialogRequest& req)
{
    if (req.kind == DialogKind::Input) {
        const QVariantMap m = req.initial.toMap();
        QWidget* owner = qobject_cast<QWidget*>(m.value(QStringLiteral("owner")).value<QObject*>());
        FormInputBox box(owner ? owner->window() : nullptr);
        box.setPrompt(req.text);
        box.setTitle(req.title);
        box.setOnlyOneLine(m.value(QStringLiteral("oneLine"), true).toBool());
        box.setSecret(m.value(QStringLiteral("secret"), false).toBool());
        box.setMsgColor(m.value(QStringLiteral("colour"), 0).toInt());
        box.setDefaultVal(req.defaultText);
        box.setShowStartX(m.value(QStringLiteral("x"), 0).toInt());
        box.setShowStartY(m.value(QStringLiteral("y"), 0).toInt());
        box.prepare();
        // Queued, so that the hook runs inside the event loop of exec(), when the box can already
        // be closed.
        if (m_hook)
            QMetaObject::invokeMethod(
                &box, [this, &box] { m_hook(&box); }, Qt::QueuedConnection);
        const int r = box.exec();
        if (r != QDialog::Accepted)
            return {};
        return box.msgRet();
    }
    if (req.kind == DialogKind::Custom && req.customKind == QLatin1String("timedMessage")) {
        if (!m_notice) {
            m_notice = new FormShowMsg();
            m_notice->setMessage(req.text);
            m_notice->show();
            m_notice->raise();
            m_notice->activateWindow();
            m_notice->repaint();
            // The caller goes on working without returning to its event loop, so pending window
            // events are handled here.
            QCoreApplication::processEvents();
        } else {
            m_notice->showMsg(req.text);
        }
        return true;
    }
    if (req.kind == DialogKind::Custom && req.customKind == QLatin1String("timedMessageEnd")) {
        // The QPointer turns null on deletion, so the next "timedMessage" opens a new window.
        delete m_notice.data();
        return true;
    }
    if (req.kind == DialogKind::Custom) {
        const auto w = customWindows().constFind(req.customKind);
        if (w != customWindows().constEnd())
            return (*w)(req);
    }
    return m_inner ? m_inner->show(req) : QVariant();
}

}  // namespace coffrel
