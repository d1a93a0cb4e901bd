#pragma once
// A picture layer of a composed picture: in frame mode (isBorder true) it draws the frame around the picture,
// in background mode the surface that fills the frame's inside behind the picture.
//
// This is the layer's face as the composition object uses it. Its rendering is the plain one for now: a frame
// is a band of `borderWidth` pixels in `color` with the picture fitted inside; a background is `color`, or the
// picture given to setSrf, at the layer's size. The frame styles, curves, fill types and the layer's own record
// come with the frame rendering; until then its block holds nothing but the magic of a file of its own.
#include <QIODevice>
#include <QObject>
#include <QString>

#include "common/Fail.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

namespace coffrel {
// How the composed picture's paints sample: bilinear, and below half size from the drawing layer's
// box-filtered reductions of the picture. This is the quality the picture paints were made for; cairo's own
// "best" filter is a wide convolution that costs a hundred times as much at the sizes a window shows, which no
// drag or motion step could wait for.
inline constexpr int composerFilter = CAIRO_FILTER_BILINEAR;
// While the user holds one of the picture's points, its last paints onto the canvas sample the nearest pixel;
// the redraw when the point is let go paints at composerFilter again.
inline constexpr int composerDragFilter = CAIRO_FILTER_NEAREST;
}  // namespace coffrel

class CExtPicSrf : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    static constexpr quint32 fileMagic = 0xD6E5FFC3;
    // Style numbers the composition object looks at.
    static constexpr qint32 curveFrameStyle = 11;
    static bool rendersEveryDraw(qint32 style) { return style == 16 || style == 17 || style == 22; }

    explicit CExtPicSrf(QObject* parent = nullptr);

    bool isBorder() const { return m_isBorder; }
    void setIsBorder(bool v) { m_isBorder = v; ++m_revision; }
    qint32 borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qint32 w) { m_borderWidth = w; ++m_revision; }
    qint32 style() const { return m_style; }
    void setStyle(qint32 s) { m_style = s; ++m_revision; }
    double Alpha() const { return m_alpha; }
    // Renders the background surface anew.
    void setAlpha(double a);
    qint32 color() const { return m_color; }
    // Renders anew in the single-colour look.
    void setColor(qint32 c);
    qint32 width() const { return m_width; }
    qint32 height() const { return m_height; }
    void setWidth(qint32 w) { m_width = w; }
    void setHeight(qint32 h) { m_height = h; }

    // Changes whenever a setting that shapes the frame changes: a framed picture made at the same revision,
    // size and picture looks the same (unless the colour is the random 999).
    quint64 revision() const { return m_revision; }

    // The last rendered background surface; null when none was rendered.
    SurfacePtr currSrf() const { return m_currSrf; }
    // Renders the background surface from the given source, or from the layer's own when given none.
    void setSrf(const PictureSource& src = PictureSource());

    // A new w x h surface with the picture inside the frame (the frame alone without a picture). frameWidth 0
    // takes the layer's own; keepRatio keeps the picture's aspect ratio inside the frame.
    SurfacePtr getBorderSrf(const SurfacePtr& picture, int w, int h, int frameWidth, bool keepRatio) const;

    // The layer's block at the device's current position (no magic) / in a file of its own (with the magic).
    bool SaveFile(QIODevice& file);
    bool SaveFile(const QString& fileName);
    bool loadFile(QIODevice& file);
    bool loadFile(const QString& fileName);

    // 1000 x 1000 pixels, style 17, frame width 25; renders anew.
    void resetMPMToZero();

signals:
    void showMsg(const QString& msg);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    void render();

    quint64 m_revision = 0;
    bool m_isBorder = true;
    qint32 m_borderWidth = 25;
    qint32 m_style = 17;
    double m_alpha = 1.0;
    qint32 m_color = 0xFFFFFF;
    qint32 m_width = 1000, m_height = 1000;
    PictureSource m_source;
    SurfacePtr m_sourceSurface;  // the decoded source, kept for renders at other sizes
    SurfacePtr m_currSrf;
    // What the current render was made from, so a background asked to render on every draw only paints again
    // when something changed.
    struct RenderKey {
        qint32 w = 0, h = 0, color = 0;
        const void* source = nullptr;
        bool operator==(const RenderKey&) const = default;
    } m_rendered;
};
