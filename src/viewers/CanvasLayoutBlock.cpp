#include "viewers/CanvasLayoutBlock.h"

#include <QBuffer>

#include "drawing/ucCanvasModel.h"

namespace coffrel {
bool CanvasLayoutBlock::saveBlock(QByteArray& out)
{
    if (!m_canvas)
        return false;
    QByteArray block;
    QBuffer buf(&block);
    if (!buf.open(QIODevice::WriteOnly) || m_canvas->writeBlock(buf) <= 0)
        return false;
    out.append(block);
    return true;
}

bool CanvasLayoutBlock::loadBlock(const QByteArray& block)
{
    if (!m_canvas)
        return false;
    QByteArray copy = block;
    QBuffer buf(&copy);
    return buf.open(QIODevice::ReadOnly) && m_canvas->readBlock(buf) > 0 && buf.atEnd();
}
}  // namespace coffrel
