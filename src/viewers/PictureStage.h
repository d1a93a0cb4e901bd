#pragma once
// What the viewer host asks of the picture engine that shows a picture on its canvas. The composition engine
// stands behind it once it is there; until then CanvasPictureStage draws the picture plainly on the canvas.
#include <QByteArray>
#include <QPolygonF>
#include <QString>
#include <functional>

class LayoutBlock;
class ucCanvasModel;

namespace coffrel {

struct PictureStageEvents {
    // A message of the engine.
    std::function<void(const QString& text)> showMsg;
    // The width and height of the picture just loaded.
    std::function<void(qint32 width, qint32 height)> reportSize;
};

class PictureStage {
public:
    virtual ~PictureStage() = default;
    virtual void setEvents(PictureStageEvents events) = 0;
    // The canvas the picture is drawn on (nullptr: none).
    virtual void setCanvas(ucCanvasModel* canvas) = 0;
    // Loads picture-file bytes of the kind gs (a lower-case extension) and reports their size; false when they
    // make no picture (the canvas is then left empty).
    virtual bool init(const QByteArray& bytes, const QString& gs) = 0;
    // Draws the picture and shows the canvas, the control points when showPoints.
    virtual void refresh(bool showPoints) = 0;
    // Adds sz to the picture's reference size (its diagonal at scale 1): a negative sz enlarges the picture.
    virtual void zoom(double sz) = 0;
    // Control points 0 (the centre) to 4 (the corners), in canvas pixels; setting moves the point.
    virtual double mcpPosX(int point) const = 0;
    virtual double mcpPosY(int point) const = 0;
    virtual void setMcpPosX(int point, double value) = 0;
    virtual void setMcpPosY(int point, double value) = 0;
    // Where the picture is painted: its four corners, top left first and clockwise, turned or pulled as drawn.
    virtual QPolygonF paintedCorners() const
    {
        QPolygonF corners;
        for (int i = 1; i <= 4; ++i)
            corners << QPointF(mcpPosX(i), mcpPosY(i));
        return corners;
    }
    // Animated scenes and motions.
    virtual bool moviesIsRunning() const = 0;
    virtual void stopMovies() = 0;
    virtual void setShowMode(qint32 mode) = 0;
    // Fit to the window.
    virtual bool stretch() const = 0;
    virtual void setStretch(bool on) = 0;
    virtual void setPullMode(qint32 mode) = 0;
    // Stops everything and takes the engine's points off the canvas.
    virtual void closeAll() = 0;
    // Every picture parameter back to its default.
    virtual void resetMPMToZero() = 0;
    // Binds the decorations to the canvas at its present size.
    virtual void bindDecorations(int width, int height) = 0;
    // The engine's part of a picture layout file.
    virtual LayoutBlock* layoutBlock() = 0;
};

}  // namespace coffrel
