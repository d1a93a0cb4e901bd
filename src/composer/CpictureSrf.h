#pragma once
// CpictureSrf: one framed picture standing on a canvas, the reduced twin of the composition object (no scenes,
// motion modes, timers, text boxes or decorations). Several share one canvas in the multi-picture window, each
// keyed by myKey. It holds a prepared picture surface, a frame layer `border` and a frame-background layer
// `borderBack`, an edge fade, a colour operation, an optional back picture combined at set-up, an alpha, a zoom,
// a pull mode and five control points (four corners and the centre) keyed myKey + "_" + n.
//
// Its state is the composition object's parameter record followed by the two layer records (magic 0x33EEFED9 in
// a file of its own). Events are its signals; failures go through fail() (showMsg and the log).
#include <QFont>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

#include "common/Fail.h"
#include "composer/CExtPicSrf.h"
#include "composer/CornerGeometry.h"
#include "composer/PictureParams.h"
#include "composer/PicturePoints.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"

class cSurfaceProcess;

class CpictureSrf : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    explicit CpictureSrf(QObject* parent = nullptr);
    ~CpictureSrf() override;
    CpictureSrf(const CpictureSrf&) = delete;
    CpictureSrf& operator=(const CpictureSrf&) = delete;

    // ---- state and life cycle ----------------------------------------------------------------------------
    // Defaults (points from the canvas size, new random colours), both layers reset; srcFname and the font
    // record are kept. Re-creates the points when a canvas is attached.
    void resetMPMToZero();
    // Removes the five points from the canvas.
    void CloseAll();
    void resetAllSrf() {}
    // Asks the owner for decorations (decoratorPic) and gives back nothing.
    QVariant bookmarkPic(const QString& FName, const QString& gs);
    // A new object on the same canvas with this one's parameters, layers and points, without a picture.
    std::unique_ptr<CpictureSrf> clony();

    QString srcFname() const { return m_p.srcFname; }
    // Stores the name; with a picture shown, shows that picture instead.
    void setSrcFname(const QString& name);
    CExtPicSrf* border() const { return m_border.get(); }
    CExtPicSrf* borderBack() const { return m_borderBack.get(); }
    qint32 useMaskPicOP() const { return m_p.useMaskPicOP; }
    // Stores the colour operation and shows the picture with it: applied to the picture as prepared before any
    // colour operation, so setting it again does not pile operations up and 0 brings the plain picture back.
    void setUseMaskPicOP(qint32 code);
    qint32 maskPicOP() const { return m_p.maskPicOP; }
    void setMaskPicOP(qint32 v) { m_p.maskPicOP = v; }
    double borderWidth() const { return m_border->borderWidth(); }
    // Rounded half to even.
    void setBorderWidth(double w);
    bool stretch() const { return m_p.stretch != 0; }
    // False also makes the fit scale 1 at once.
    void setStretch(bool v);
    qint16 combinedPicOP() const { return m_p.combinedPicOP; }
    void setCombinedPicOP(qint16 op) { m_p.combinedPicOP = op; }
    QVariant combinedBackPic() const { return m_p.combinedBackPic; }
    void setCombinedBackPic(const QVariant& v) { m_p.combinedBackPic = v; }
    double BorderBakAlpha() const { return m_borderBack->Alpha(); }
    void setBorderBakAlpha(double a) { m_borderBack->setAlpha(a); }
    bool picVisible() const { return m_p.picVisible != 0; }
    void setPicVisible(bool v) { m_p.picVisible = v ? -1 : 0; }
    double pictureAlpha() const { return m_p.pictureAlpha; }
    // Values below 0.4 are stored as 0.4.
    void setPictureAlpha(double a) { m_p.pictureAlpha = a < 0.4 ? 0.4 : a; }
    QFont font() const { return m_font; }
    void setFont(const QFont& f) { m_font = f; }
    qint32 pullMode() const { return m_p.pullMode; }
    // Kept as it was outside the 16-bit range.
    void setPullMode(qint32 mode);
    float picBorderHideOut() const { return m_p.picBorderHideOut; }
    void setPicBorderHideOut(float v) { m_p.picBorderHideOut = v; }
    ucCanvasModel* canvas() const { return m_canvas; }
    // Attaches the canvas and makes the five points on it at the saved positions.
    void setCanvas(ucCanvasModel* canvas);
    bool fixSize() const { return m_p.fixSize != 0; }
    void setFixSize(bool v) { m_p.fixSize = v ? -1 : 0; }
    double zoomRatio() const { return m_p.zoomRatio; }
    void setZoomRatio(double v) { m_p.zoomRatio = v; }
    QObject* owner() const { return m_owner; }
    void setOwner(QObject* w) { m_owner = w; }
    // This object has no decoration layer.
    QObject* decoratePics() const { return nullptr; }
    QString myKey() const { return m_myKey; }
    qint32 CPColor() const { return m_p.CPColor; }
    void setCPColor(qint32 c);
    double CPAlpha() const { return m_p.CPAlpha; }
    void setCPAlpha(double a);
    double CPRedius() const { return m_p.CPRedius; }
    void setCPRedius(double r);

    // ---- set-up and drawing ------------------------------------------------------------------------------
    // Prepares the picture of a source (gss: its format; empty takes it from the file name) and places the
    // corners around the centre. A source that cannot be loaded leaves the object without a picture.
    void init(ucCanvasModel* uc, const PictureSource& FName, const QString& gss);
    // The same from a ready surface; under 10 pixels a side it is refused. The caller's surface is never
    // changed: the edge fade and the colour operation work on a copy.
    void init2(ucCanvasModel* uc, const SurfacePtr& psrf, bool ispng);
    // Paints the framed picture on the context (null: the canvas's main layer); drawMyPic false paints the frame
    // background alone. Does not show the canvas.
    void draw(const ContextPtr& cc = nullptr, bool drawBM = true, bool drawMyPic = true);
    void refresh(bool showCP = false);
    // A step in pixels on the reference diagonal (positive: smaller inside its corners); redrawn while the
    // diagonal is within a quarter and four times the picture's own.
    void zoom(qint32 sz);

    // ---- control points ---------------------------------------------------------------------------------
    cControlPoint* ctlPoint(int pos) const;
    void createControlPoints(bool removeit);
    void resetControlPointsPos(bool toMPM);
    void absPositionTo(int pid, double newx, double newy);
    // Clamped to the canvas (the clamped values come back); moves point pid as a drag would, then shows the
    // canvas without points.
    void PositionTo(int pid, double& newx, double& newy);
    double mcpPosX(int idx) const;
    double mcpPosY(int idx) const;
    void setMcpPosX(int idx, double x);
    void setMcpPosY(int idx, double y);
    void resetCPparam();
    void ReactToOuterPointChange(cControlPoint* p, double newx, double newy);
    void AdjustDependentControlPoints(double RadiusScale, double newAngleDelta);
    double lenBy(double rscale, double angle, double& dx, double& dy) const;
    void DeviceToUserPoint(double& xx, double& yy) const;
    double currAngle() const { return m_currAngle; }
    double currX0() const { return mcpPosX(0); }
    double currY0() const { return mcpPosY(0); }
    double currX1() const { return mcpPosX(1); }
    double currY1() const { return mcpPosY(1); }
    double currW0() const { return m_currW0; }
    double currH0() const { return m_currH0; }

    // ---- picture-state block ----------------------------------------------------------------------------
    bool SaveFile(QIODevice& file);
    bool SaveFile(const QString& fileName);
    // A block that cannot be read whole is refused with nothing changed.
    bool loadFile(QIODevice& file);
    bool loadFile(const QString& fileName);

    // ---- what set-up and drawing left --------------------------------------------------------------------
    bool picReady() const { return m_picReady; }
    SurfacePtr picSurface() const { return m_picSurface; }
    bool isPng() const { return m_isPng; }
    double fitScale() const { return m_fitScale; }
    double refDiagonal() const { return m_refDiagonal; }
    double dragAlpha() const { return m_dragAlpha; }
    const PictureParams& params() const { return m_p; }

signals:
    void showMsg(const QString& msg);
    void reportSize(qint32 w, qint32 h);
    void positionJusted(qint32 pid);
    void decoratorPic(const QString& FName, const QString& gs);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    QString pointKey(int n) const { return m_myKey + QLatin1Char('_') + QString::number(n); }
    int pointIndex(const cControlPoint* p) const;
    coffrel::Corners liveCorners() const;
    void setLiveCorners(const coffrel::Corners& c);
    QPointF liveCentre() const;
    std::array<PictureParams::Point, 5> defaultPoints() const;
    void onPointChanging(cControlPoint* p, double& x, double& y);
    void onDragEnded();
    void cornerHandler(int k, double newx, double newy);
    void centreHandler(double newx, double newy);
    void updateDragAlpha(const cControlPoint* p);
    void placeCornersAroundCentre(double dx, double dy);
    // Steps shared by init and init2 once the picture surface exists.
    void preparePicture(const SurfacePtr& loaded, bool fromSource);
    // The shown picture: the prepared one with the colour operation of useMaskPicOP.
    void applyColourOperation(bool wait);
    bool writeBlock(QIODevice& file);
    void afterLoad();

    PictureParams m_p;
    std::unique_ptr<CExtPicSrf> m_border, m_borderBack;
    std::unique_ptr<cSurfaceProcess> m_cSrfOp;
    QFont m_font;
    QPointer<ucCanvasModel> m_canvas;
    QPointer<QObject> m_owner;
    QString m_myKey;
    coffrel::PicturePoints m_points;

    SurfacePtr m_prepared;    // the picture after the back picture and the edge fade, before any colour operation
    SurfacePtr m_picSurface;  // what is drawn
    bool m_isPng = false;
    bool m_picReady = false;
    double m_fitScale = 1;
    double m_refDiagonal = 0;
    double m_dragAlpha = 0;
    double m_currAngle = 0, m_currW0 = 0, m_currH0 = 0;
};
