#include "ui/widgets/ShowAboveModal.h"

#include <QApplication>
#include <QWidget>

namespace coffrel {

void showAboveModal(QWidget* w)
{
    if (!w)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    // A window that is the modal one itself keeps its state.
    if (modal != w) {
        const Qt::WindowModality want = modal ? Qt::ApplicationModal : Qt::NonModal;
        if (w->windowModality() != want) {
            // The modality of a window on the screen changes only when it is shown again.
            if (w->isVisible())
                w->hide();
            w->setWindowModality(want);
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace coffrel
