#pragma once
// The canvas's own part of a picture layout file: its settings block, as the canvas writes and reads it.
#include "drawing/LayoutFile.h"

class ucCanvasModel;

namespace coffrel {
class CanvasLayoutBlock : public LayoutBlock {
public:
    explicit CanvasLayoutBlock(ucCanvasModel* canvas) : m_canvas(canvas) {}
    bool saveBlock(QByteArray& out) override;
    bool loadBlock(const QByteArray& block) override;

private:
    ucCanvasModel* m_canvas;
};
}  // namespace coffrel
