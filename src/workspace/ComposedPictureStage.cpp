/*
 * Adapts the composition engine, which it owns, to the PictureStage interface; most calls are
 * passed straight on. The engine's signals are relayed to the callbacks given to setEvents, and
 * the engine also serves as the layout block that layout files are read into and written from.
 * init needs a canvas set beforehand and fails without one. The last canvas size used for placing
 * is remembered, so that pictures are centred anew only when that size changes.
 */
#include "workspace/ComposedPictureStage.h"

#include <cmath>

#include "composer/PictureLayerSet.h"
#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel::workspace {

ComposedPictureStage::ComposedPictureStage() : m_engine(std::make_unique<cImageResizer>())
{
    installPictureLayers(*m_engine);
    // The callback is looked up at each signal, so setEvents may come later or replace the set; an
    // empty callback is skipped. With the engine as context object, the connection ends with the
    // engine.
    QObject::connect(m_engine.get(), &cImageResizer::showMsg, m_engine.get(), [this](const QString& text) {
        if (m_events.showMsg)
            m_events.showMsg(text);
    });
    QObject::connect(m_engine.get(), &cImageResizer::reportSize, m_engine.get(), [this](qint32 w, qint32 h) {
        if (m_events.reportSize)
            m_events.reportSize(w, h);
    });
}

ComposedPictureStage::~ComposedPictureStage() = default;

void ComposedPictureStage::setEvents(PictureStageEvents events)
{
    m_events = std::move(events);
}

void ComposedPictureStage::setCanvas(ucCanvasModel* canvas)
{
    // A null canvas closes what the engine shows and is not passed on to it.
    if (!canvas) {
        m_engine->CloseAll();
        return;
    }
    m_engine->setCanvas(canvas);
}

void ComposedPictureStage::centreOnNewSize()
{
    ucCanvasModel* c = m_engine->canvas();
    // With an unchanged size the position stays as it was, so a picture moved by the user keeps
    // its place for the next one.
    if (!c || (c->canvasWidth() == m_placedW && c->canvasHeight() == m_placedH))
        return;
    m_placedW = c->canvasWidth();
    m_placedH = c->canvasHeight();
    // Halved as doubles, so an odd side keeps its half: 801 by 600 gives 400.5 and 300.
    m_engine->absPositionTo(4, m_placedW / 2.0, m_placedH / 2.0);
}

bool ComposedPictureStage::init(const QByteArray& bytes, const QString& gs)
{
    ucCanvasModel* c = m_engine->canvas();
    if (!c)
        return false;
    // Placed before the engine draws, so the picture appears at the new centre at once.
    centreOnNewSize();
    m_engine->init(c, PictureSource(bytes), gs);
    // On a failed load the base layer is emptied and redrawn, so the previous picture does not
    // stay on view as if it were this one.
    if (!m_engine->isLoaded()) {
        c->clearLayer(ucCanvasModel::BaseLayer);
        c->redraw(false);
        return false;
    }
    return true;
}

void ComposedPictureStage::refresh(bool showPoints)
{
    if (m_engine->canvas())
        m_engine->refresh(showPoints);
}

void ComposedPictureStage::zoom(double sz)
{
    // Rounds to the nearest whole value where a plain cast would cut off: 99.6 becomes 100, not
    // 99.
    m_engine->zoom(qint32(std::lround(sz)));
}

double ComposedPictureStage::mcpPosX(int point) const
{
    return m_engine->mcpPosX(point);
}

double ComposedPictureStage::mcpPosY(int point) const
{
    return m_engine->mcpPosY(point);
}

QPolygonF ComposedPictureStage::paintedCorners() const
{
    const coffrel::Corners q = m_engine->paintedCorners();
    return QPolygonF{q[0], q[1], q[2], q[3]};
}

void ComposedPictureStage::setMcpPosX(int point, double value)
{
    m_engine->setMcpPosX(point, value);
}

void ComposedPictureStage::setMcpPosY(int point, double value)
{
    m_engine->setMcpPosY(point, value);
}

bool ComposedPictureStage::moviesIsRunning() const
{
    return m_engine->moviesIsRunning();
}

void ComposedPictureStage::stopMovies()
{
    m_engine->stopMovies();
}

void ComposedPictureStage::setShowMode(qint32 mode)
{
    m_engine->setShowMode(qint16(mode));
}

bool ComposedPictureStage::stretch() const
{
    return m_engine->stretch();
}

void ComposedPictureStage::setStretch(bool on)
{
    m_engine->setStretch(on);
}

void ComposedPictureStage::setPullMode(qint32 mode)
{
    m_engine->setPullMode(mode);
}

void ComposedPictureStage::closeAll()
{
    m_engine->CloseAll();
}

void ComposedPictureStage::resetMPMToZero()
{
    m_engine->resetMPMToZero();
}

void ComposedPictureStage::bindDecorations(int width, int height)
{
    ucCanvasModel* c = m_engine->canvas();
    // Decorations are bound only when both they and a canvas exist; the centring below does its
    // own canvas check.
    if (PictureDecorations* d = m_engine->decoratePics(); d && c)
        d->init(c->controlPoints(), width, height, QString(), nullptr);
    centreOnNewSize();
}

LayoutBlock* ComposedPictureStage::layoutBlock()
{
    return m_engine.get();
}

}  // namespace coffrel::workspace
