#pragma once
// cImageResizer: the composition object behind every picture area. A window hands it an owner and a canvas
// (ucCanvasModel), then a picture source; the object prepares the picture once (combined with a second picture,
// faded at its edges, recoloured), places five control points on the canvas (four corners and a centre) and
// draws the picture framed, turned and zoomed on the canvas's picture layer whenever asked. Dragging the points
// turns, scales, reshapes or moves the picture; motion modes move it from the owner's frame timer; its whole
// state is written and read as one block (the picture-state block, magic 0x33EEFED9 in a file of its own).
//
// Events go out as the signals below. Failures are reported through fail(): the text goes to showMsg and the
// log, the operation answers false.
//
// The layers above the picture (decorations, text boxes) are set through setDecorations / setTextBox; the
// animated scenes use the two timers and the scene settings kept here.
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
#include "composer/PictureLayers.h"
#include "composer/PictureParams.h"
#include "drawing/ControlPoints.h"
#include "drawing/LayoutFile.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"


class cSurfaceProcess;
class PhTimer;
class cIntervalTimer;

class cImageResizer : public QObject, public coffrel::FailReporter, public LayoutBlock {
    Q_OBJECT
public:
    static constexpr int textBoxCount = 10;

    explicit cImageResizer(QObject* parent = nullptr);
    ~cImageResizer() override;
    cImageResizer(const cImageResizer&) = delete;
    cImageResizer& operator=(const cImageResizer&) = delete;

    // ---- state and life cycle ----------------------------------------------------------------------------
    // Every record field to its default (points from the canvas size), both frame layers reset, the points
    // re-created at the default places. srcFname, randomPicActive, showMode and loopSpeed keep their values.
    void resetMPMToZero();
    // Stops the timers and removes the five points from the canvas; without a canvas it ends after the timers.
    void CloseAll();
    void resetAllSrf() {}

    qint32 CPColor() const { return m_p.CPColor; }
    void setCPColor(qint32 c);
    double CPAlpha() const { return m_p.CPAlpha; }
    void setCPAlpha(double a);
    double CPRedius() const { return m_p.CPRedius; }
    void setCPRedius(double r);
    QString srcFname() const { return m_p.srcFname; }
    // Stores the name; with a picture shown, shows that picture instead.
    void setSrcFname(const QString& name);
    CExtPicSrf* border() const { return m_border.get(); }
    CExtPicSrf* borderBack() const { return m_borderBack.get(); }
    double borderWidth() const;
    // Rounded half to even.
    void setBorderWidth(double w);
    double BorderBakAlpha() const;
    void setBorderBakAlpha(double a);
    double mcpPosX(int n) const;
    double mcpPosY(int n) const;
    // Moves point n through PositionTo (clamped to the canvas, reacting as a drag would).
    void setMcpPosX(int n, double x);
    void setMcpPosY(int n, double y);
    qint32 useMaskPicOP() const { return m_p.useMaskPicOP; }
    // Stores the code and, with a picture prepared, runs the colour operation on it at once (each set runs it
    // again on the already changed picture).
    void setUseMaskPicOP(qint32 code);
    qint32 maskPicOP() const { return m_p.maskPicOP; }
    void setMaskPicOP(qint32 v) { m_p.maskPicOP = v; }
    qint16 showMode() const { return m_showMode; }
    void setShowMode(qint16 m) { m_showMode = m; }
    bool stretch() const { return m_p.stretch != 0; }
    // False also makes the fit ratio 1.
    void setStretch(bool v);
    qint16 combinedPicOP() const { return m_p.combinedPicOP; }
    void setCombinedPicOP(qint16 op) { m_p.combinedPicOP = op; }
    QVariant combinedBackPic() const { return m_p.combinedBackPic; }
    void setCombinedBackPic(const QVariant& v) { m_p.combinedBackPic = v; }
    bool picVisible() const { return m_p.picVisible != 0; }
    void setPicVisible(bool v) { m_p.picVisible = v ? -1 : 0; }
    double pictureAlpha() const { return m_p.pictureAlpha; }
    // Values below 0.4 are stored as 0.4.
    void setPictureAlpha(double a);
    QFont font() const { return m_font; }
    void setFont(const QFont& f) { m_font = f; }
    qint32 pullMode() const { return m_p.pullMode; }
    // False (value kept) outside the 16-bit range.
    bool setPullMode(qint32 mode);
    float picBorderHideOut() const { return m_p.picBorderHideOut; }
    void setPicBorderHideOut(float v) { m_p.picBorderHideOut = v; }
    double loopSpeed() const { return m_loopSpeed; }
    void setLoopSpeed(double v) { m_loopSpeed = v; }
    ucCanvasModel* canvas() const { return m_canvas; }
    // Attaches the canvas: the points are made on it, the layers bound to it.
    void setCanvas(ucCanvasModel* canvas);
    qint16 bookmarkVisable() const { return m_p.bookmarkVisable; }
    void setBookmarkVisable(qint16 v) { m_p.bookmarkVisable = v; }
    bool fixSize() const { return m_p.fixSize != 0; }
    void setFixSize(bool v) { m_p.fixSize = v ? -1 : 0; }
    double zoomRatio() const { return m_p.zoomRatio; }
    void setZoomRatio(double v) { m_p.zoomRatio = v; }
    QObject* owner() const { return m_owner; }
    void setOwner(QObject* w) { m_owner = w; }
    PictureDecorations* decoratePics() const { return m_decorations.get(); }
    // Key of the centre point.
    QString myKey() const { return pointKey(4); }
    QString keyPrefix() const { return m_keyPrefix; }

    // Scene settings (kept in the record; the scenes read them).
    bool doActiveScene() const { return m_p.doActiveScene != 0; }
    // False also stops the animations.
    void setDoActiveScene(bool v);
    qint32 bookMarkActiveStyle() const { return m_p.bookMarkActiveStyle; }
    void setBookMarkActiveStyle(qint32 v) { m_p.bookMarkActiveStyle = v; }
    qint16 bookMarkPicActiveStyle() const { return m_p.bookMarkPicActiveStyle; }
    void setBookMarkPicActiveStyle(qint16 v) { m_p.bookMarkPicActiveStyle = v; }
    bool randomPicActive() const { return m_p.randomPicActive != 0; }
    void setRandomPicActive(bool v) { m_p.randomPicActive = v ? -1 : 0; }
    qint16 bookMarkActiveInPic() const { return m_p.bookMarkActiveInPic; }
    void setBookMarkActiveInPic(qint16 v) { m_p.bookMarkActiveInPic = v; }
    QString bookMarkActiveMultiPicsPath() const { return m_multiPicsPath; }
    void setBookMarkActiveMultiPicsPath(const QString& p) { m_multiPicsPath = p; }
    qint32 bookMarkActiveDefaultColor() const { return m_defaultSceneColor; }
    void setBookMarkActiveDefaultColor(qint32 c) { m_defaultSceneColor = c; }
    // Interval timer off, render timer stopped.
    void stopMovies();
    // Whether the render timer runs.
    bool moviesIsRunning() const;
    // Notes the start time; arms the interval timer when a scene can run; stops the render timer.
    void setTimerLoop();

    // ---- drawing ----------------------------------------------------------------------------------------
    // Prepares the picture of a source (gss: its format, e.g. "jpng" for a library picture; empty takes it from
    // the file name) and places the points. Nothing is shown until refresh or draw.
    void init(ucCanvasModel* uc, const PictureSource& FName, const QString& gss);
    // The same from a ready surface (under 10 pixels a side it is refused). The surface is shown as it is; when
    // the edge fade or the colour operation applies they work on a copy, so the caller's pixels stay.
    void init2(const SurfacePtr& psrf, bool ispng);
    // Paints the composition on the context (null: the canvas's picture layer); drawBM false clears the
    // decoration layer; drawMyPic false draws the frame and background alone. Does not show the canvas.
    void draw(const ContextPtr& cc = nullptr, bool drawBM = true, bool drawMyPic = true);
    // draw on the picture layer, then the canvas shows it (with or without the control points).
    void refresh(bool showCP);
    void drawBookmark();
    // A step in pixels on the reference diagonal: positive makes the picture smaller inside its corners. The
    // diagonal stays within a quarter and four times the picture's own.
    void zoom(qint32 sz);

    // ---- control points ---------------------------------------------------------------------------------
    // Point 0-3 (corners) or 4 (centre); null for any other number.
    cControlPoint* ctlPoint(int pos) const;
    void createControlPoints(bool removeit);
    // toMPM: the live positions into the record; else the points to their stored positions.
    void resetControlPointsPos(bool toMPM);
    // Puts point pid at (newx, newy), making it when missing; no clamp, no reaction, no event.
    void absPositionTo(int pid, double newx, double newy);
    // Moves point pid as a drag would (pull mode 2: the point alone), clamped to the canvas; the clamped
    // coordinates come back in newx and newy. The canvas is shown without points afterwards.
    void PositionTo(int pid, double& newx, double& newy);
    void resetCPparam();
    // Turns and scales the four corners about the centre so that point p lands on (newx, newy).
    void ReactToOuterPointChange(cControlPoint* p, double newx, double newy);
    void AdjustDependentControlPoints(double RadiusScale, double newAngleDelta);
    double lenBy(double rscale, double angle, double dx, double dy) const;
    qint32 NewCoord(double& x, double& y) const;
    // The canvas point relative to the centre along the picture's own axes (zoom not applied).
    qint32 DeviceToUserPoint(double& xx, double& yy) const;
    bool pointInLLeft(float xx, float yy) const;
    bool pointInRRight(float xx, float yy) const;
    double currAngle() const { return m_currAngle; }
    double currX0() const;
    double currY0() const;
    double currX1() const;
    double currY1() const;
    double currW0() const { return m_currW0; }
    double currH0() const { return m_currH0; }

    // ---- picture-state block ----------------------------------------------------------------------------
    // At the device's current position, without magic.
    bool SaveFile(QIODevice& file);
    // A file of its own with the magic, written beside the old one and renamed over it.
    bool SaveFile(const QString& fileName);
    // A block that cannot be read whole is refused: nothing of the state changes and the device is left where
    // it was.
    bool loadFile(QIODevice& file);
    bool loadFile(const QString& fileName);
    // A new object on the same canvas with the same state, showing the same picture.
    std::unique_ptr<cImageResizer> clony();
    bool saveBlock(QByteArray& out) override;
    bool loadBlock(const QByteArray& block) override;

    // ---- motion modes -----------------------------------------------------------------------------------
    // One step of motion mode showMode (1-11) and a redraw; nothing before a picture is prepared.
    void RenderCurrentState();

    // ---- layers above the picture -----------------------------------------------------------------------
    void setDecorations(std::unique_ptr<PictureDecorations> layer);
    // Box n (1-10).
    void setTextBox(int n, std::unique_ptr<PictureTextBox> box);
    PictureTextBox* textBox(int n) const;
    int currentTextBox() const { return m_currentTextBox; }

    // ---- what the last preparation and drawing left ------------------------------------------------------
    bool isLoaded() const { return m_isLoaded; }
    SurfacePtr picSurface() const { return m_picSurface; }
    bool picHasAlpha() const { return m_picHasAlpha; }
    double fitRatio() const { return m_fitRatio; }
    double picDiagonal() const { return m_picDiagonal; }
    double dragAlphaCut() const { return m_dragAlphaCut; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    double cornerX0() const { return m_cornerX0; }
    double cornerY0() const { return m_cornerY0; }
    double innerX() const { return m_innerX; }
    double innerY() const { return m_innerY; }
    double innerW() const { return m_innerW; }
    double innerH() const { return m_innerH; }
    // Monotonic milliseconds (the program clock) when the picture was prepared.
    qint64 startTime() const { return m_startTime; }
    const PictureParams& params() const { return m_p; }
    cSurfaceProcess* cSrfOp() const { return m_cSrfOp.get(); }
    PhTimer* renderTimer() const { return m_phTimer.get(); }
    cIntervalTimer* intervalTimer() const { return m_mtimer.get(); }

signals:
    void showMsg(const QString& msg);
    void reportSize(qint32 w, qint32 h);
    // Declared for the owners; never raised.
    void bookMarkPosChanging(double x, double y);
    void positionJusted(qint32 pid);
    void centerNewDelta(double dx, double dy);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    struct MotionState {
        // Steps are single-precision as the modes compute them; positions double.
        float s1x = 0, s1y = 0, s2 = 0, s4 = 0, s5 = 0, s6x = 0, s6y = 0, s7 = 0, s8 = 0, s9 = 0, s10 = 0, s11 = 0;
        double x1 = 0, y1 = 0, x4 = 0, y5 = 0, x6 = 0, y6 = 0, x7 = 0, y8 = 0, c11 = 0;
    };

    // The framed picture of the last draw, reused while picture, size and frame are unchanged (a move or a
    // turn of the picture paints the same framed surface again).
    struct FramedCache {
        SurfacePtr picture;  // held, so its address cannot be reused meanwhile
        int w = 0, h = 0;
        bool keepRatio = false;
        quint64 revision = 0;
        SurfacePtr surface;
    };
    SurfacePtr framedPicture(const SurfacePtr& pic, int w, int h, bool keepRatio, bool nearSize);

    QString pointKey(int n) const;
    int pointIndex(const cControlPoint* p) const;
    std::array<PictureParams::Point, 5> defaultPoints() const;
    coffrel::Corners liveCorners() const;
    void setLiveCorners(const coffrel::Corners& c);
    QPointF liveCentre() const;
    void onPointChanging(cControlPoint* p, double& x, double& y);
    void cornerReaction(int n, double newx, double newy);
    void centreReaction(double newx, double newy);
    void pressedCheck(const cControlPoint* p);
    // A drag on the canvas ended: the held point is let go, as a last notification without the press would say.
    void onDragEnded();
    void bindLayersToCanvas();
    // init and init2 after their picture is loaded: steps shared by both and by clony.
    void preparePicture(const SurfacePtr& loaded, bool fromSource);
    bool applyColourOperation(const SurfacePtr& s, qint32 code);
    SurfacePtr ownPicture();
    bool writeBlock(QIODevice& file);
    // loadFile; with wholeDevice, bytes left on the device after the block refuse it too.
    bool readState(QIODevice& file, bool wholeDevice);
    void afterLoad();
    // Scenes: set-up, readiness and the backdrop copy the scenes keep (nothing until scenes are built).
    void setupScene() {}
    bool sceneCanRun() const { return false; }
    void snapshotBackdrop() {}

    PictureParams m_p;
    std::unique_ptr<CExtPicSrf> m_border, m_borderBack;
    std::unique_ptr<cSurfaceProcess> m_cSrfOp;
    std::unique_ptr<PictureDecorations> m_decorations;
    std::array<std::unique_ptr<PictureTextBox>, textBoxCount> m_textBoxes;
    std::unique_ptr<PictureTextBox> m_drawBox;
    std::unique_ptr<cIntervalTimer> m_mtimer;
    std::unique_ptr<PhTimer> m_phTimer;
    QFont m_font;
    QPointer<ucCanvasModel> m_canvas;
    QPointer<QObject> m_owner;
    QString m_keyPrefix;
    std::array<QPointer<cControlPoint>, 5> m_points;
    int m_currentTextBox = 1;

    SurfacePtr m_loadedSurface;  // the picture as loaded or handed in; never changed here
    SurfacePtr m_picSurface;     // what is drawn: the loaded picture, or a copy once its pixels were changed
    bool m_picHasAlpha = false;
    bool m_isLoaded = false;
    double m_fitRatio = 1;
    double m_picDiagonal = 0;
    double m_dragAlphaCut = 0;
    bool m_cutByHold = false;  // the cut came from a held point (not from the fade motion)
    qint16 m_showMode = 0;
    double m_loopSpeed = 10;
    double m_currAngle = 0, m_currW0 = 0, m_currH0 = 0;
    double m_cornerX0 = 0, m_cornerY0 = 0, m_innerX = 0, m_innerY = 0, m_innerW = 0, m_innerH = 0;
    double m_scaleX = 1, m_scaleY = 1;
    qint64 m_startTime = 0;
    MotionState m_motion;
    FramedCache m_framed;
    QString m_multiPicsPath;
    qint32 m_defaultSceneColor = 0;
};
