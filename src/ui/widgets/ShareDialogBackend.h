#pragma once
// The dialog backend of the shared windows: shows the input box and the timed notice for the requests they
// serve, the windows later folders provide for their own kinds of request (the password windows), and hands
// every other request to the backend it wraps.
#include <QPointer>
#include <functional>

#include "common/Dialogs.h"

class FormShowMsg;
class FormInputBox;

namespace coffrel {
class ShareDialogBackend : public DialogBackend {
public:
    explicit ShareDialogBackend(DialogBackend* inner = nullptr) : m_inner(inner) {}
    ~ShareDialogBackend() override;
    QVariant show(const DialogRequest& req) override;
    // The shared notice window while it is shown (tests look at it).
    FormShowMsg* timedMessageWindow() const { return m_notice; }
    // Called with each input box right before it runs (tests type into it and close it).
    void setInputBoxHook(std::function<void(FormInputBox*)> hook) { m_hook = std::move(hook); }

    // The window that answers the custom requests of one kind ("password", "passwordChange"), provided by the
    // folder that has it (an empty function takes it back). Unprovided kinds go to the wrapped backend.
    using CustomWindow = std::function<QVariant(const DialogRequest& req)>;
    static void provideCustomWindow(const QString& kind, CustomWindow window);

private:
    DialogBackend* m_inner;
    QPointer<FormShowMsg> m_notice;
    std::function<void(FormInputBox*)> m_hook;
};
}  // namespace coffrel
