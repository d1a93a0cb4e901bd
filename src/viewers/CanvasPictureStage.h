#pragma once
// The plain picture stage: draws the picture on the canvas's base layer, fitted into the canvas (stretch) or at
// its own size, centred on control point 0, zoomed by its reference size. It has no frames, scenes or points
// of its own; the composition engine takes its place behind PictureStage.
#include <memory>

#include "drawing/LayoutFile.h"
#include "drawing/cCairo.h"
#include "viewers/PictureStage.h"

namespace coffrel {

class CanvasPictureStage : public PictureStage, private LayoutBlock {
public:
    CanvasPictureStage();
    ~CanvasPictureStage() override;

    void setEvents(PictureStageEvents events) override { m_events = std::move(events); }
    void setCanvas(ucCanvasModel* canvas) override { m_canvas = canvas; }
    bool init(const QByteArray& bytes, const QString& gs) override;
    void refresh(bool showPoints) override;
    void zoom(double sz) override;
    double mcpPosX(int point) const override;
    double mcpPosY(int point) const override;
    void setMcpPosX(int point, double value) override;
    void setMcpPosY(int point, double value) override;
    bool moviesIsRunning() const override { return false; }
    void stopMovies() override {}
    void setShowMode(qint32 mode) override { m_showMode = mode; }
    bool stretch() const override { return m_stretch; }
    void setStretch(bool on) override;
    void setPullMode(qint32 mode) override { m_pullMode = mode; }
    void closeAll() override;
    void resetMPMToZero() override;
    void bindDecorations(int, int) override {}
    LayoutBlock* layoutBlock() override { return this; }

    // The picture loaded (null when none).
    SurfacePtr picture() const { return m_picture; }
    // The picture's own diagonal and the reference size the zoom moves.
    double pictureDiagonal() const;
    double referenceSize() const { return m_refSize; }

private:
    bool saveBlock(QByteArray& out) override;
    bool loadBlock(const QByteArray& block) override;
    bool acceptsBlock(const QByteArray& block) override;
    // Where the picture lies on the canvas now.
    void placement(double& x, double& y, double& w, double& h) const;
    double centreX() const;
    double centreY() const;

    PictureStageEvents m_events;
    ucCanvasModel* m_canvas = nullptr;
    SurfacePtr m_picture;
    bool m_stretch = true;
    double m_refSize = 0;    // 0 until a picture is loaded
    double m_zoomRatio = 1;  // own diagonal / reference size, kept across pictures by layout files
    bool m_centred = true;   // the picture's centre follows the canvas's centre until moved
    double m_cx = 0, m_cy = 0;
    qint32 m_showMode = 0, m_pullMode = 0;
};

}  // namespace coffrel
