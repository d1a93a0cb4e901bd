#pragma once
// The picture stage of the main window's picture pane: the composition engine (cImageResizer with its
// decoration layer and ten text boxes) behind the viewer host's PictureStage, so an entry shows framed, with its
// control points, text boxes, decorations, colour operations and scenes.
#include <memory>

#include "viewers/PictureStage.h"

class cImageResizer;

namespace coffrel::workspace {

class ComposedPictureStage : public PictureStage {
public:
    ComposedPictureStage();
    ~ComposedPictureStage() override;

    cImageResizer& engine() { return *m_engine; }

    void setEvents(PictureStageEvents events) override;
    void setCanvas(ucCanvasModel* canvas) override;
    bool init(const QByteArray& bytes, const QString& gs) override;
    void refresh(bool showPoints) override;
    void zoom(double sz) override;
    double mcpPosX(int point) const override;
    double mcpPosY(int point) const override;
    void setMcpPosX(int point, double value) override;
    void setMcpPosY(int point, double value) override;
    QPolygonF paintedCorners() const override;
    bool moviesIsRunning() const override;
    void stopMovies() override;
    void setShowMode(qint32 mode) override;
    bool stretch() const override;
    void setStretch(bool on) override;
    void setPullMode(qint32 mode) override;
    void closeAll() override;
    void resetMPMToZero() override;
    void bindDecorations(int width, int height) override;
    LayoutBlock* layoutBlock() override;

private:
    // A canvas of a new size shows the next picture about its centre again.
    void centreOnNewSize();

    std::unique_ptr<cImageResizer> m_engine;
    int m_placedW = 0, m_placedH = 0;
    PictureStageEvents m_events;
};

}  // namespace coffrel::workspace
