#include "viewers/CanvasPictureStage.h"

#include <QDataStream>
#include <QIODevice>
#include <cmath>

#include "drawing/ucCanvasModel.h"

namespace coffrel {

namespace {
constexpr quint32 kStageMagic = 0x56505331;  // "VPS1"
}

CanvasPictureStage::CanvasPictureStage() = default;
CanvasPictureStage::~CanvasPictureStage() = default;

double CanvasPictureStage::pictureDiagonal() const
{
    return m_picture ? std::hypot(double(m_picture->width()), double(m_picture->height())) : 0.0;
}

bool CanvasPictureStage::init(const QByteArray& bytes, const QString&)
{
    m_picture = cCairoSurface::fromBytes(bytes);
    m_centred = true;
    if (!m_picture) {
        m_refSize = 0;
        if (m_canvas) {
            m_canvas->clearLayer(ucCanvasModel::BaseLayer);
            m_canvas->redraw(false);
        }
        return false;
    }
    m_refSize = pictureDiagonal() * m_zoomRatio;
    if (m_events.reportSize)
        m_events.reportSize(m_picture->width(), m_picture->height());
    return true;
}

double CanvasPictureStage::centreX() const
{
    return m_centred && m_canvas ? m_canvas->canvasWidth() / 2.0 : m_cx;
}

double CanvasPictureStage::centreY() const
{
    return m_centred && m_canvas ? m_canvas->canvasHeight() / 2.0 : m_cy;
}

void CanvasPictureStage::placement(double& x, double& y, double& w, double& h) const
{
    x = y = w = h = 0;
    if (!m_picture)
        return;
    double scale = 1.0;
    if (m_stretch && m_canvas)
        scale = std::min(double(m_canvas->canvasWidth()) / m_picture->width(),
                         double(m_canvas->canvasHeight()) / m_picture->height());
    if (m_refSize > 0)
        scale *= pictureDiagonal() / m_refSize;
    w = m_picture->width() * scale;
    h = m_picture->height() * scale;
    x = centreX() - w / 2;
    y = centreY() - h / 2;
}

void CanvasPictureStage::refresh(bool showPoints)
{
    if (!m_canvas)
        return;
    m_canvas->clearLayer(ucCanvasModel::BaseLayer);
    if (m_picture) {
        double x, y, w, h;
        placement(x, y, w, h);
        m_canvas->baseContext()->drawSurface(m_picture, x, y, w, h, 1, 1.0, false);
    }
    m_canvas->redraw(showPoints);
}

void CanvasPictureStage::zoom(double sz)
{
    const double diag = pictureDiagonal();
    if (diag <= 0)
        return;
    const double next = m_refSize + sz;
    if (next < diag / 4 || next > diag * 4)
        return;
    m_refSize = next;
    m_zoomRatio = m_refSize / diag;
    refresh(true);
}

double CanvasPictureStage::mcpPosX(int point) const
{
    if (point == 0)
        return centreX();
    double x, y, w, h;
    placement(x, y, w, h);
    return (point == 2 || point == 3) ? x + w : x;  // 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left
}

double CanvasPictureStage::mcpPosY(int point) const
{
    if (point == 0)
        return centreY();
    double x, y, w, h;
    placement(x, y, w, h);
    return (point == 3 || point == 4) ? y + h : y;
}

void CanvasPictureStage::setMcpPosX(int point, double value)
{
    if (point != 0 || !std::isfinite(value))
        return;
    m_cy = centreY();
    m_cx = value;
    m_centred = false;
}

void CanvasPictureStage::setMcpPosY(int point, double value)
{
    if (point != 0 || !std::isfinite(value))
        return;
    m_cx = centreX();
    m_cy = value;
    m_centred = false;
}

void CanvasPictureStage::setStretch(bool on)
{
    m_stretch = on;
    if (!on) {
        m_zoomRatio = 1;
        m_refSize = pictureDiagonal();
    }
}

void CanvasPictureStage::closeAll()
{
    m_picture.reset();
    m_refSize = 0;
}

void CanvasPictureStage::resetMPMToZero()
{
    m_stretch = true;
    m_zoomRatio = 1;
    m_refSize = pictureDiagonal();
    m_centred = true;
    m_showMode = m_pullMode = 0;
}

bool CanvasPictureStage::saveBlock(QByteArray& out)
{
    QByteArray block;
    QDataStream ds(&block, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds << kStageMagic << qint8(m_stretch ? 1 : 0) << m_zoomRatio;
    if (ds.status() != QDataStream::Ok)
        return false;
    out.append(block);
    return true;
}

namespace {
// The stage's block read: its stretch flag and zoom ratio; false when it is not one.
bool readStageBlock(const QByteArray& block, bool& stretch, double& ratio)
{
    if (block.size() != 4 + 1 + 8)
        return false;
    QDataStream ds(block);
    ds.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    qint8 flag = 0;
    ds >> magic >> flag >> ratio;
    if (ds.status() != QDataStream::Ok || magic != kStageMagic || !std::isfinite(ratio) || ratio < 0.25 || ratio > 4)
        return false;
    stretch = flag != 0;
    return true;
}
}  // namespace

bool CanvasPictureStage::acceptsBlock(const QByteArray& block)
{
    bool stretch = false;
    double ratio = 0;
    return readStageBlock(block, stretch, ratio);
}

bool CanvasPictureStage::loadBlock(const QByteArray& block)
{
    bool stretch = false;
    double ratio = 0;
    if (!readStageBlock(block, stretch, ratio))
        return false;
    m_stretch = stretch;
    m_zoomRatio = ratio;
    m_refSize = pictureDiagonal() * ratio;
    return true;
}

}  // namespace coffrel
