/*
 * Presents a CMediaShow as the main window's viewer host. Most calls go straight through; the
 * lookups translate between CMediaShow's ViewerControl objects and the QWidget pointers the window
 * works with, giving null when there is no match. Messages travel the other way, from CMediaShow's
 * signal to the window's showMsg callback.
 */
#include "workspace/widgets/MediaShowHost.h"

#include <QWidget>

#include "viewers/CMediaShow.h"
#include "viewers/widgets/QtViewers.h"

namespace coffrel::workspace {

MediaShowHost::MediaShowHost(ViewerFactory* factory)
    : m_show(std::make_unique<CMediaShow>(factory ? factory : qtViewerFactory()))
{
    // With m_show as context the connection ends with an object this one owns, so the captured
    // this stays valid. Panel 2 is kept and any other number becomes 1: 0 and 7 both arrive as 1.
    QObject::connect(m_show.get(), &CMediaShow::showMsg, m_show.get(),
                     [this](qintptr hWnd, const QString& text, qint32 pid) {
                         if (showMsg)
                             showMsg(qobject_cast<QWidget*>(m_show->host()), text, pid == 2 ? 2 : 1);
                     });
}

MediaShowHost::~MediaShowHost() = default;

void MediaShowHost::setDocEditable(bool editable)
{
    m_show->docEditable(editable);
}

bool MediaShowHost::initCls(QWidget* host, const QString& layoutFile)
{
    if (!host)
        return false;
    m_show->initCls(host, layoutFile);
    // Success is judged by whether a "Picture3" control can be found afterwards.
    return m_show->getControl(QStringLiteral("Picture3")) != nullptr;
}

void MediaShowHost::setConfigFile(const QString& layoutFile)
{
    m_show->setConfigFile(layoutFile);
}

QWidget* MediaShowHost::getControl(const QString& name) const
{
    ViewerControl* c = m_show->getControl(name);
    return c ? qobject_cast<QWidget*>(c->object()) : nullptr;
}

// "Picture3" is asked for by name after the viewer list, so it is found even if the list lacks it.
// An unknown widget gives null, which setCtlOff passes on.
ViewerControl* MediaShowHost::controlOf(QWidget* w) const
{
    if (!w)
        return nullptr;
    for (ViewerControl* v : m_show->viewerList())
        if (v && v->object() == w)
            return v;
    ViewerControl* c = m_show->getControl(QStringLiteral("Picture3"));
    return c && c->object() == w ? c : nullptr;
}

void MediaShowHost::setCtlOff(QWidget* current)
{
    m_show->setCtlOff(controlOf(current));
}

QWidget* MediaShowHost::currentControl() const
{
    ViewerControl* c = m_show->currentControl();
    return c ? qobject_cast<QWidget*>(c->object()) : nullptr;
}

void MediaShowHost::visiable(bool show)
{
    m_show->visiable(show);
}

void MediaShowHost::SetRect(int left, int top, int width, int height)
{
    m_show->SetRect(left, top, width, height);
}

void MediaShowHost::showfile(const QString& pathOrAddress, const QString& kind, const QString& path)
{
    m_show->showfile(pathOrAddress, kind, path);
}

void installMediaShowHost()
{
    setMainViewerHostFactory([] { return std::make_unique<MediaShowHost>(); });
}

}  // namespace coffrel::workspace
