#pragma once
#include "common/Dialogs.h"

class QWidget;

namespace coffrel {
// Shows the real Qt dialogs. The program installs one at start-up with Dialogs::setBackend.
class QtDialogBackend : public DialogBackend {
public:
    QVariant show(const DialogRequest& req) override;
    // Parent window for the dialogs (the main window once it exists).
    static void setParentWindow(QWidget* w);
};
}  // namespace coffrel
