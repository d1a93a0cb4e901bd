#pragma once
// The dialog backend of the shared windows: shows the input box and the timed notice for the requests they
// serve and hands every other request to the backend it wraps.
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

private:
    DialogBackend* m_inner;
    QPointer<FormShowMsg> m_notice;
    std::function<void(FormInputBox*)> m_hook;
};
}  // namespace coffrel
