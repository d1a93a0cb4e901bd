/*
 * Connects a PicturePane to the main window: the pane's questions and orders are answered from the
 * window's controls, while frame ticks and popup events are sent back to the pane. The pane has to
 * be set before attach does anything. The viewer host, composition engine and popup layer are
 * looked up afresh on each call, so a replaced or absent one is noticed and shows up as null. The
 * popup layer class here wraps the cPopupsrf that those lookups hand out.
 */
#include "workspace/widgets/PicturePaneBinding.h"

#include <QApplication>
#include <QClipboard>
#include <QTextEdit>
#include <QTreeWidget>

#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/DrawTimers.h"
#include "drawing/widgets/FormHelpers.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/MenuLook.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/CMediaShow.h"
#include "workspace/ComposedPictureStage.h"
#include "workspace/widgets/MediaShowHost.h"

namespace coffrel::workspace {

PicturePopupLayer::PicturePopupLayer() : m_layer(std::make_unique<cPopupsrf>()) {}
PicturePopupLayer::~PicturePopupLayer() = default;

// The widget may be the canvas itself or a container with the canvas somewhere below it. If
// neither holds, the layer is left without being initialised.
void PicturePopupLayer::init(QWidget* canvas)
{
    ucCanvas* c = qobject_cast<ucCanvas*>(canvas);
    if (!c && canvas)
        c = canvas->findChild<ucCanvas*>();
    if (c)
        m_layer->init(c->model());
}

double PicturePopupLayer::currentBoxAge() const
{
    return m_layer->currentBoxAge();
}

void PicturePopupLayer::removeAll()
{
    m_layer->removeAll();
}

void PicturePopupLayer::refresh(bool withControlPoints)
{
    m_layer->refresh(withControlPoints);
}

void installPicturePopups()
{
    setMainPopupLayerFactory([] { return std::make_unique<PicturePopupLayer>(); });
}

PicturePaneBinding::PicturePaneBinding(FormTamsel私密保险库& window) : m_w(window) {}

PicturePaneBinding::~PicturePaneBinding()
{
    // Qt keeps override cursors on a stack, so every one still pushed by setBusy is popped here;
    // otherwise the wait cursor would outlive the binding for the whole application.
    while (m_busy > 0) {
        --m_busy;
        QApplication::restoreOverrideCursor();
    }
}

ucCanvas* PicturePaneBinding::canvasWidget() const
{
    QWidget* p = m_w.Picture1;
    ucCanvas* c = qobject_cast<ucCanvas*>(p);
    return c || !p ? c : p->findChild<ucCanvas*>();
}

void PicturePaneBinding::attach()
{
    if (!m_pane)
        return;
    CMediaShow* s = media();
    m_pane->attachCanvas(s ? s->canvasModel() : nullptr);
    // A layout file the pane already has is kept; the window's own is only the fallback.
    if (m_pane->paneLayoutFile().isEmpty())
        m_pane->setPaneLayoutFile(m_w.layoutFile());
    cPopupsrf* p = popups();
    // attach may run again, for instance after the canvas changes. Remembering the connected layer
    // keeps its signals from being connected twice, which would move each box and show each
    // message twice.
    if (p && p != m_connectedPopups) {
        m_connectedPopups = p;
        PicturePane* pane = m_pane;
        // x and y arrive by reference, so what the pane writes into them goes back to the popup
        // layer that sent the signal.
        QObject::connect(p, &cPopupsrf::positionChanged, pane,
                         [pane](const QString&, double& x, double& y) { pane->popupPositionChanged(x, y); });
        FormTamsel私密保险库* w = &m_w;
        QObject::connect(p, &cPopupsrf::showMsg, pane, [w](const QString& text) { w->showMsg(text, 0); });
    }
}

CMediaShow* PicturePaneBinding::media() const
{
    auto* host = dynamic_cast<MediaShowHost*>(m_w.cmedia());
    return host ? &host->media() : nullptr;
}

cImageResizer* PicturePaneBinding::engine() const
{
    CMediaShow* s = media();
    // Null when there is no CMediaShow host or when its picture stage is of another kind, so
    // callers have to test the result.
    auto* stage = s ? dynamic_cast<ComposedPictureStage*>(s->mimgSizer()) : nullptr;
    return stage ? &stage->engine() : nullptr;
}

cPopupsrf* PicturePaneBinding::popups() const
{
    auto* l = dynamic_cast<PicturePopupLayer*>(m_w.cpopsrf());
    return l ? &l->layer() : nullptr;
}

bool PicturePaneBinding::canvasVisible() const
{
    return m_w.Picture1 && m_w.Picture1->isVisible();
}

void PicturePaneBinding::showPopupText(const QString& text, double x, double y)
{
    modCairo::showPopupText(text, canvasWidget(), popups(), x, y, QStringLiteral("提示信息"));
}

bool PicturePaneBinding::isFormActive() const
{
    return modCairo::isFormActive(&m_w);
}

bool PicturePaneBinding::startFrames()
{
    PhTimer* t = m_w.phTimer();
    if (!t)
        return false;
    // The tick is connected once per timer. Starting the same timer again after stopFrames only
    // restarts it, so each tick still yields one frame call.
    if (t != m_timer) {
        m_timer = t;
        PicturePane* pane = m_pane;
        QObject::connect(t, &PhTimer::RenderUpdatedScene, pane, [pane](double dt, double fps) { pane->frame(dt, fps); });
    }
    t->start(0);
    m_w.kenBurnsRunning = true;
    return true;
}

void PicturePaneBinding::stopFrames()
{
    m_w.kenBurnsRunning = false;
    if (m_timer)
        m_timer->stop();
}

void PicturePaneBinding::setBusy(bool busy)
{
    // Calls nest: after two true and one false the count is 1 and the wait cursor stays. A false
    // with the count at 0 is ignored, so a cursor set elsewhere is not popped by mistake.
    if (busy) {
        ++m_busy;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busy > 0) {
        --m_busy;
        QApplication::restoreOverrideCursor();
    }
}

void PicturePaneBinding::setClipboardImage(const QImage& image)
{
    if (QClipboard* c = QGuiApplication::clipboard()) {
        c->clear();
        c->setImage(image);
    }
}

void PicturePaneBinding::closeWindow()
{
    // Only raises a flag; the window is not closed inside this call.
    m_w.closeRequested = true;
}

// The first visible pane in this order wins, so with both the text box and the canvas showing the
// answer is 1. 14 is the answer when none of them shows. The list numbers 3, 5 and 6 are the ones
// repaintRecord takes and the indexes into viewSettings.
int PicturePaneBinding::frontRecord() const
{
    if (m_w.rt1 && m_w.rt1->isVisible())
        return 1;
    if (canvasVisible())
        return 7;
    if (m_w.ListView1 && m_w.ListView1->isVisible())
        return 3;
    if (m_w.ListView2 && m_w.ListView2->isVisible())
        return 5;
    if (m_w.ListView3 && m_w.ListView3->isVisible())
        return 6;
    return 14;
}

void PicturePaneBinding::repaintRecord(int record)
{
    switch (record) {
        case 14:
            m_w.drawInfoBar();
            break;
        case 10:
        case 15:
            m_w.setAllBackColor();
            break;
        case 9:
            if (m_w.workspace())
                m_w.workspace()->setPopupMenuStyle();
            break;
        case 3:
            setListviewWallPaper(m_w.ListView1, 3, viewSettings[3].wallpaperId, 3);
            break;
        case 5:
            setListviewWallPaper(m_w.ListView2, 3, viewSettings[5].wallpaperId, 5);
            break;
        case 6:
            setListviewWallPaper(m_w.ListView3, 3, viewSettings[6].wallpaperId, 6);
            break;
        // Numbers without a case, among them frontRecord's 1 and 7, repaint nothing.
        default:
            break;
    }
}

void PicturePaneBinding::rt1RedrawBack()
{
    if (m_w.workspace())
        m_w.workspace()->rt1RedrawBack();
}

}  // namespace coffrel::workspace
