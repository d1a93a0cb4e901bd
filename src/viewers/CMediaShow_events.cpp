// The viewer host's events: keys on the canvas move and zoom the picture, keys on the container go to the
// host, the picture engine's and the GIF player's messages go out as showMsg.
#include <QPolygonF>

#include "drawing/ucCanvasModel.h"
#include "viewers/CMediaShow.h"
#include "viewers/GifPlayer.h"
#include "viewers/PictureStage.h"

using namespace coffrel;

void CMediaShow::connectEvents()
{
    PictureStageEvents ev;
    ev.showMsg = [this](const QString& text) { raiseShowMsg(text, 0); };
    ev.reportSize = [this](qint32 w, qint32 h) {
        raiseShowMsg(
            QStringLiteral("(") + QString::number(w) + QStringLiteral("x") + QString::number(h) + QStringLiteral(")"),
            2);
    };
    m_stage->setEvents(std::move(ev));
    if (m_gif)
        m_gif->onShowMsg = [this](const QString& text) { raiseShowMsg(text, 2); };
    if (ucCanvasModel* cm = canvasModel())
        connect(cm, &ucCanvasModel::keyPressed, this, &CMediaShow::canvasKeyPressed);
}

void CMediaShow::canvasKeyPressed(int keyCode, int)
{
    if (picture1NoKeyProcess)
        return;
    switch (keyCode) {
        case Qt::Key_Up:
            m_stage->setMcpPosY(0, m_stage->mcpPosY(0) - 6);
            break;
        case Qt::Key_Down:
            m_stage->setMcpPosY(0, m_stage->mcpPosY(0) + 6);
            break;
        case Qt::Key_Left:
            m_stage->setMcpPosX(0, m_stage->mcpPosX(0) - 6);
            break;
        case Qt::Key_Right:
            m_stage->setMcpPosX(0, m_stage->mcpPosX(0) + 6);
            break;
        case Qt::Key_Plus:
            zoomPicture(8);
            return;
        case Qt::Key_Minus:
            zoomPicture(-8);
            return;
        default:
            return;
    }
    refrshPicture1();
}

void CMediaShow::zoomPicture(double zoom)
{
    m_stage->zoom(-zoom);
}

void CMediaShow::refrshPicture1(cCairoContext*)
{
    m_stage->refresh(true);
}

QPolygonF CMediaShow::picturePlace() const
{
    return m_stage->paintedCorners();
}
