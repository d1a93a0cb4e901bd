/*
 * Runs the program around one plain window: the dialog backends and hooks are set first, then the
 * start-up runs, then the event loop, whose result becomes the exit code.
 */
#include <QApplication>
#include <QMainWindow>

#include "app/StartUp.h"
#include "app/widgets/Hooks.h"
#include "common/AppGlobals.h"
#include "common/widgets/QtDialogBackend.h"
#include "ui/widgets/FormMsg.h"
#include "ui/widgets/FormInputBox.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ShareDialogBackend.h"

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Coffrel"));
    coffrel::QtDialogBackend dialogs;
    coffrel::FormMsgDialogBackend msgWindows(&dialogs);
    coffrel::ShareDialogBackend shared(&msgWindows);
    coffrel::Dialogs::setBackend(&shared);
    coffrel::installHooks();
    if (!coffrel::startUp()) {
        coffrel::removeHooks();
        return 1;
    }
    int rc = 0;
    {
        QMainWindow w;
        w.setWindowTitle(appTitle);
        w.resize(1024, 700);
        coffrel::QtDialogBackend::setParentWindow(&w);
        w.show();
        rc = qapp.exec();
        // The window is destroyed at the end of this block, before shutDown() releases the global
        // objects, so the dialogs must drop it as parent first.
        coffrel::QtDialogBackend::setParentWindow(nullptr);
    }
    coffrel::shutDown();
    coffrel::removeHooks();
    coffrel::Dialogs::setBackend(nullptr);
    return rc;
}
