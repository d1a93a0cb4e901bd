#include "workspace/widgets/ReaderCommands.h"

#include <QPointer>
#include <QScreen>

#include "app/widgets/MainWindow.h"
#include "library/ctreebook.h"
#include "viewers/widgets/FormBookStylePicture.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"

namespace coffrel::workspace {

void showPictureBookMode(FormTamsel私密保险库& w, LibraryPane& pane)
{
    ctreebook* cb = w.cbook();
    const qint32 id = pane.selectedId();
    if (!cb || id == 0 || !w.Picture1 || !w.Picture1->isVisible())
        return;
    // On a category the book opens at its start; on an entry, at that entry in its category.
    const bool category = cb->ispath(id);
    auto* book = new FormBookStylePicture(&w);
    book->setAttribute(Qt::WA_DeleteOnClose, true);
    book->setCbook(cb);
    book->setNrPid(category ? id : cb->pidByID(id));
    book->setNrPosition(category ? 0 : id);
    QPointer<FormTamsel私密保险库> window(&w);
    LibraryPane* p = &pane;
    QObject::connect(book, &FormBookStylePicture::closed, book, [book, window, p] {
        if (window)
            p->gotoBookID(book->nrPosition(), true, true);
    });
    book->setWindowModality(Qt::ApplicationModal);
    // The whole screen even where no window manager maximises windows.
    if (QScreen* sc = w.screen())
        book->setGeometry(sc->availableGeometry());
    book->showMaximized();
}

void provideReaderCommands(CommandTable& commands, FormTamsel私密保险库& w, LibraryPane& pane)
{
    FormTamsel私密保险库* win = &w;
    LibraryPane* p = &pane;
    commands.provide(QString::fromUtf8(command::showPictureBookMode), [win, p] { showPictureBookMode(*win, *p); });
}

}  // namespace coffrel::workspace
