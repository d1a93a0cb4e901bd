/*
 * Keeps one viewer host fitted to a widget area and feeds it files or bytes. showFile and showData
 * only store a pending call; showPending runs it at once if the area has a usable size, otherwise
 * a resize caught by eventFilter runs it later. After release() there is no host, so later show
 * calls have no effect.
 */
#include "librarytools/widgets/EmbeddedViewer.h"

#include <QEvent>
#include <QTextEdit>
#include <QWidget>

#include "drawing/ucCanvasModel.h"
#include "viewers/CMediaShow.h"
#include "viewers/ViewerControls.h"
#include "viewers/widgets/QtViewers.h"

namespace coffrel::librarytools {

EmbeddedViewer::EmbeddedViewer(QWidget* area, ViewerFactory* factory) : m_area(area)
{
    m_host = std::make_unique<CMediaShow>(factory ? factory : qtViewerFactory());
    m_host->menuShow(true);
    m_host->initCls(area, QString());
    if (ucCanvasModel* cm = m_host->canvasModel())
        connect(cm, &ucCanvasModel::drawRequest, this, [this](cCairoContext* cc) {
            if (m_host)
                m_host->refrshPicture1(cc);
        });
    m_host->setCtlOff(nullptr);
    m_host->docEditable(false);
    area->installEventFilter(this);
}

EmbeddedViewer::~EmbeddedViewer()
{
    release();
}

QTextEdit* EmbeddedViewer::textPane() const
{
    ViewerControl* t = m_host ? m_host->getControl(QStringLiteral("txt")) : nullptr;
    return t ? qobject_cast<QTextEdit*>(t->object()) : nullptr;
}

void EmbeddedViewer::showFile(const QString& path, const QString& gs)
{
    m_pendingName = path;
    // Captured by value, since the call may run long after showFile has returned; a newer request
    // replaces one still waiting.
    m_pending = [this, path, gs] { return m_host->showfile(path, gs); };
    showPending();
}

void EmbeddedViewer::showData(const QByteArray& bytes, const QString& gs, const QString& title)
{
    m_pendingName = title;
    m_pending = [this, bytes, gs, title] { return m_host->showData(bytes, bytes.size(), gs, title); };
    showPending();
}

void EmbeddedViewer::showPending()
{
    if (!m_host || !m_pending || m_area->width() < 2 || m_area->height() < 2)
        return;
    // Taken out before it runs, so a resize during the showing cannot start it again; a failed one
    // is not retried, and m_shown keeps its old name.
    const std::function<bool()> show = std::exchange(m_pending, {});
    if (show()) {
        m_shown = m_pendingName;
        m_host->visiable(true);
    }
}

void EmbeddedViewer::clear()
{
    // Without this a waiting request would appear at the next resize.
    m_pending = {};
    m_shown.clear();
    if (m_host)
        m_host->setCtlOff(nullptr);
}

void EmbeddedViewer::release()
{
    m_pending = {};
    if (m_host)
        m_host->setCtlOffAll();
    m_host.reset();
}

bool EmbeddedViewer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_area && e->type() == QEvent::Resize && m_host) {
        m_host->SetRect(0, 0, m_area->width(), m_area->height());
        showPending();
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace coffrel::librarytools
