/*
 * Carries out viewer requests on the main window for a ViewerSwitch, which is given this object as
 * its ViewerDesk. Viewers are addressed by name, through CMediaShow where the window's host is a
 * MediaShowHost and otherwise through the host's plain interface. File changes run the other way,
 * from the watcher into the switch. The window is held by reference, so the binding relies on it
 * staying alive, while the classic reader's callbacks check for it before they use it.
 */
#include "workspace/widgets/ViewerDeskBinding.h"

#include <QFileInfo>
#include <QScreen>
#include <QTextEdit>

#include "app/DesktopWallpaper.h"
#include "app/widgets/MainWindow.h"
#include "library/OpenEntryRules.h"
#include "viewers/CMediaShow.h"
#include "viewers/ViewerHooks.h"
#include "viewers/widgets/FormBook.h"
#include "viewers/widgets/FormMedia.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/MediaShowHost.h"

namespace coffrel::workspace {

ViewerDeskBinding::ViewerDeskBinding(FormTamsel私密保险库& window, LibraryPane& pane)
    : m_window(window), m_switch(std::make_unique<ViewerSwitch>(pane, *this))
{
    // The watch is renewed before the switch hears of the change, so a save made while the switch
    // is working can still be noticed. A path that no longer exists is not renewed, but the switch
    // is told of it all the same.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A program that saves by replacing the file ends the watch: it is taken up again.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
            m_watcher.addPath(path);
        m_switch->documentChanged(path);
    });
}

ViewerDeskBinding::~ViewerDeskBinding()
{
    // The switch was given this object as its desk, so it goes first, while the overrides and the
    // watcher are still there for it.
    m_switch.reset();
}

CMediaShow* ViewerDeskBinding::media() const
{
    // The cast gives null both for a window without a host and for a host of another type, so
    // callers have to handle the two alike.
    auto* host = dynamic_cast<MediaShowHost*>(m_window.cmedia());
    return host ? &host->media() : nullptr;
}

bool ViewerDeskBinding::hasViewer(const QString& name) const
{
    if (CMediaShow* m = media())
        return m->openControl(name) != nullptr;
    return m_window.cmedia() && m_window.cmedia()->getControl(name) != nullptr;
}

void ViewerDeskBinding::showViewer(const QString& name)
{
    CMediaShow* m = media();
    // An empty name means no viewer at all: the null control passed on here is how the host is
    // told to turn them all off.
    if (name.isEmpty()) {
        if (m_window.cmedia())
            m_window.cmedia()->setCtlOff(nullptr);
        return;
    }
    if (m)
        m->setCtlOff(m->openControl(name));
    else if (m_window.cmedia())
        m_window.cmedia()->setCtlOff(m_window.cmedia()->getControl(name));
}

void ViewerDeskBinding::raiseContainer()
{
    // Without the container nothing is hidden, so the window is not left with an empty content
    // area. The text box rt1 is left as it is.
    if (!m_window.Picture3)
        return;
    // The other panes of the content area step back for the viewers.
    for (QWidget* p : m_window.panes())
        if (p && p != m_window.rt1)
            p->hide();
    m_window.Picture3->show();
    m_window.Picture3->raise();
}

void ViewerDeskBinding::activateOffice()
{
    if (CMediaShow* m = media())
        if (auto* doc = m->control<OfficeViewer>(QStringLiteral("dso1")))
            doc->activate();
}

bool ViewerDeskBinding::canShowKind(const QString& gs) const
{
    CMediaShow* m = media();
    return m && m->showOK(gs);
}

bool ViewerDeskBinding::canvasVisible() const
{
    return m_window.Picture1 && m_window.Picture1->isVisible();
}

void ViewerDeskBinding::focusCanvas()
{
    if (m_window.Picture1)
        m_window.Picture1->setFocus();
}

QStringList ViewerDeskBinding::handedOffCopies() const
{
    CMediaShow* m = media();
    return m ? m->handedOffCopies() : QStringList();
}

int ViewerDeskBinding::textSelStart() const
{
    return m_window.rt1 ? m_window.rt1->textCursor().selectionStart() : 0;
}

void ViewerDeskBinding::openMediaWindow(const QString& path, const QString& gs)
{
    auto* form = new FormMedia(&m_window);
    form->setShowFileName(path);
    form->setShowFileGS(gs);
    form->showModal();
}

void ViewerDeskBinding::openClassicReader(ctreebook* book, qint32 id, qint32 selstart,
                                          std::function<void(qint32, qint32)> done)
{
    auto* reader = new FormBook(&m_window);
    reader->setAttribute(Qt::WA_DeleteOnClose, true);
    reader->setCbooklib(book);
    reader->setCurrBookID(id);
    reader->setSelstart(selstart);
    // The reader's callbacks hold a guarded pointer, because the reader may still call them after
    // the window has been destroyed: goNextNR then answers 0 and done is not called.
    QPointer<FormTamsel私密保险库> window(&m_window);
    reader->goNextNR = [window](int direction) { return window ? window->goNextNR(qint16(direction)) : 0; };
    connect(reader, &FormBook::closed, reader, [reader, window, done] {
        if (window && done)
            done(reader->currBookID(), reader->selstart());
    });
    reader->setWindowModality(Qt::ApplicationModal);
    // The whole screen even where no window manager maximises windows.
    if (QScreen* sc = m_window.screen())
        reader->setGeometry(sc->availableGeometry());
    reader->showMaximized();
}

bool ViewerDeskBinding::openWithDesktop(const QString& path)
{
    QString why;
    // Nothing that runs code is handed to the desktop.
    if (!mayOpenWithDesktop(path, QFileInfo(path).suffix().toLower(), &why)) {
        m_window.showMsg(QStringLiteral("文件 ") + QFileInfo(path).fileName() + QStringLiteral(" ") + why +
                             QStringLiteral(", 不能打开。"),
                         1);
        return false;
    }
    // An installation without an openFile hook answers false here, the same as a failed opening,
    // but without a message.
    return viewerHooks().openFile && viewerHooks().openFile(path);
}

bool ViewerDeskBinding::setDesktopWallpaper(const QString& picture, QString& why)
{
    return applyDesktopWallpaper(picture, &why);
}

void ViewerDeskBinding::watchFile(const QString& path, bool on)
{
    if (on)
        m_watcher.addPath(path);
    else
        m_watcher.removePath(path);
}

}  // namespace coffrel::workspace
