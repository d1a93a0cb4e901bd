#pragma once
// One picture of the 3D window: it loads a picture source, prepares it (a second picture combined, an edge fade,
// a colour operation), composes it with a frame and a frame background into mainSrf, which the window uploads as
// a texture, and owns the draggable centre point on the canvas by which the user moves the picture in the scene.
// The picture is scaled so that its diagonal equals the canvas's; mainSrf is that times zoomRatio plus the frame.
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "composer/CExtPicSrf.h"
#include "composer/PictureParams.h"
#include "drawing/LayerHooks.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

class ucCanvasModel;
class cControlPoint;

namespace coffrel::gl3d {

// The checks a 3D picture item's record goes through when it is read: the shared ones (numbers that are no
// numbers, points on no canvas), then CPAlpha outside 0.1-1 becomes 0.4, CPRedius outside 8-100 becomes 30 and
// zoomRatio outside (0, 4] becomes 1; pictureAlpha is kept.
void openGLItemLoadChecks(PictureParams& p, const std::array<PictureParams::Point, 5>& defaults);
// Where a stored picture name is now: a numeric name (a library entry) as it is; a full path that still names a
// file; else a file of that name (its last part alone) in the program's picture folder "图片目录" or below it;
// empty when none. A name never leads out of that folder.
QString resolvePictureName(const QString& stored);
// Paints `framed` over `onto` exactly as cCairoContext::drawSurface(framed, x, y, w, h, 2, alpha) does on a
// context of `onto` translated by (tx, ty), for a picture drawn at about its own size (w and h within a pixel of
// its width and height: no reduction is sampled), in row bands on the pool's threads.
void paintFramedInBands(const SurfacePtr& onto, double tx, double ty, const SurfacePtr& framed, double x, double y,
                        double w, double h, double alpha);

class CpicSrfOpengl : public QObject, public FramedPictureItem {
    Q_OBJECT
    // The colour operation by name, as the colour-operation menu command sets it: its colour, then its code (the
    // code's write applies it to the prepared picture at once).
    Q_PROPERTY(qint32 maskPicOP READ maskPicOP WRITE setMaskPicOP)
    Q_PROPERTY(qint32 useMaskPicOP READ useMaskPicOP WRITE setUseMaskPicOP)
public:
    explicit CpicSrfOpengl(QObject* parent = nullptr);
    ~CpicSrfOpengl() override;

    void setCanvas(ucCanvasModel* c) { m_canvas = c; }
    ucCanvasModel* canvas() const { return m_canvas; }
    QString myKey() const { return m_key; }

    // Prepares the source and (re)creates the centre point; false when it cannot be loaded.
    bool init(ucCanvasModel* canvas, const PictureSource& source, const QString& type);
    // Prepares an already loaded surface the same way.
    bool init2(ucCanvasModel* canvas, const SurfacePtr& surface, bool hasAlpha);
    // Composes mainSrf (the frame background, and the framed picture when drawPicture).
    void draw(bool drawPicture);
    void refresh() override { draw(true); }
    SurfacePtr mainSrf() const override { return m_main; }
    PictureFrameLayer* border() override { return &m_border; }
    bool setPicSrc(const PictureSource& src, double width, double height, const QString& extension) override;
    CExtPicSrf& frame() { return m_border; }
    CExtPicSrf& frameBack() { return m_borderBack; }
    bool initOK() const { return m_initOK; }
    // The prepared picture (after the combination, the edge fade and the colour operation).
    SurfacePtr preparedPicture() const { return m_src; }

    // Defaults of the parameters and both layers.
    void resetMPMToZero();
    // A copy with the same parameters and frame layers on the same canvas, not prepared.
    std::unique_ptr<CpicSrfOpengl> clony() const;
    void removeCPS();

    // The item's block in a layout file: the composition object's parameter record (the fields this item keeps,
    // the others as last read), the frame layer's and the frame background's, at the device's position; the
    // multi-picture window's items keep the same block. A block that cannot be read whole is refused.
    bool SaveFile(QIODevice& file);
    bool loadFile(QIODevice& file);

    // Control points 0-3 (corners) and 4 (the centre) of the record.
    double ctlpointX(int i) const { return (i >= 0 && i < 5) ? m_points[size_t(i)][0] : 0; }
    double ctlpointY(int i) const { return (i >= 0 && i < 5) ? m_points[size_t(i)][1] : 0; }
    void setCenter(double x, double y);

    QString srcFname() const { return m_srcFname; }
    // Stores the source; an item already prepared prepares and draws the new one.
    void setSrcFname(const QString& name);
    double centerPointX() const { return m_cpX; }
    double centerPointY() const { return m_cpY; }
    double zoomRatio() const { return m_zoom; }
    void setZoomRatio(double z) { m_zoom = z; }
    double pictureAlpha() const { return m_pictureAlpha; }
    void setPictureAlpha(double a) { m_pictureAlpha = a >= 0.4 ? a : 0.4; }
    float picBorderHideOut() const { return m_hideOut; }
    void setPicBorderHideOut(float v) { m_hideOut = v; }
    int pullMode() const { return m_pullMode; }
    void setPullMode(int m) { m_pullMode = qint16(m); }
    bool picVisible() const { return m_visible; }
    void setPicVisible(bool v) { m_visible = v; }
    double borderWidth() const { return m_border.borderWidth(); }
    void setBorderWidth(double w) { m_border.setBorderWidth(qint32(std::nearbyint(w))); }
    bool isPng() const { return m_isPng; }
    // The fixed-frame flag (stored only).
    bool fixSize() const { return m_fixSize; }
    void setFixSize(bool v) { m_fixSize = v; }
    // The colour operation (0 none) with its colour; a new code recolours the loaded picture from its prepared
    // form, so codes never pile up.
    qint32 maskPicOP() const { return m_maskPicOP; }
    void setMaskPicOP(qint32 v) { m_maskPicOP = v; }
    qint32 useMaskPicOP() const { return m_useMaskPicOP; }
    void setUseMaskPicOP(qint32 code);
    // A second picture combined with the next loaded one (-1 none, 999 blend, else a compositing operator).
    qint32 combinedPicOP() const { return m_combinedPicOP; }
    void setCombinedPicOP(qint32 op) { m_combinedPicOP = op; }
    QString combinedBackPic() const { return m_combinedBackPic; }
    void setCombinedBackPic(const QString& src) { m_combinedBackPic = src; }
    // The centre point's radius, colour and alpha; resetCPparam gives them to the point.
    double cpRadius() const { return m_cpRadius; }
    void setCpRadius(double r) { m_cpRadius = float(r); }
    qint32 cpColor() const { return m_cpColor; }
    void setCpColor(qint32 c) { m_cpColor = c; }
    double cpAlpha() const { return m_cpAlpha; }
    void setCpAlpha(double a) { m_cpAlpha = float(a); }
    void resetCPparam();

    // Raised with the new centre while the centre point is dragged (pid 4).
    std::function<void(int pid, double x, double y)> positionJusted;
    // Raised with "Draw error: …" when composing fails.
    std::function<void(const QString& msg)> showmsg;

private:
    // The edge fade's variants: all edges below 0.4, the sides below sidesUpTo, else top and bottom.
    bool prepare(SurfacePtr s, double sidesUpTo = 0.75);
    // The source with the combined second picture, when one is set and loads.
    SurfacePtr loadSource(const PictureSource& source, const QString& type) const;
    void applyColourOperation();
    void makeCenterPoint();

    ucCanvasModel* m_canvas = nullptr;
    CExtPicSrf m_border;
    CExtPicSrf m_borderBack;
    QString m_key;
    QString m_srcFname;
    SurfacePtr m_src;
    SurfacePtr m_prepared;  // m_src before the colour operation
    SurfacePtr m_main;
    bool m_initOK = false;
    bool m_isPng = false;
    bool m_visible = true;
    bool m_fixSize = false;
    qint32 m_maskPicOP = -1;
    qint32 m_useMaskPicOP = 0;
    qint32 m_combinedPicOP = -1;
    QString m_combinedBackPic;
    qint16 m_pullMode = 1;
    float m_hideOut = 0;
    double m_pictureAlpha = 1;
    double m_zoom = 1;
    double m_dragDim = 0;
    std::array<std::array<double, 2>, 5> m_points{};
    double m_cpX = 0, m_cpY = 0;
    float m_cpRadius = 30;
    qint32 m_cpColor = 0xFF00FF;
    float m_cpAlpha = 0.35f;
    cControlPoint* m_centerDrag = nullptr;
    PictureParams m_params;  // the record as last read, for the fields this item does not keep
};

}  // namespace coffrel::gl3d
