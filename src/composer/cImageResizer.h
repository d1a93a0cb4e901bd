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
#include <QIODevice>
#include <QObject>
#include <QString>
#include <array>
#include <memory>

#include "composer/PictureLayers.h"
#include "composer/PictureObject.h"
#include "composer/SceneTables.h"
#include "drawing/LayoutFile.h"

class cSurfaceProcess;
class PhTimer;
class cIntervalTimer;

class cImageResizer : public QObject, public coffrel::PictureObject, public LayoutBlock {
    Q_OBJECT
    // The scene settings by name, as the scene menu command sets them.
    Q_PROPERTY(qint32 bookMarkActiveStyle READ bookMarkActiveStyle WRITE setBookMarkActiveStyle)
    Q_PROPERTY(qint32 bookMarkPicActiveStyle READ picActiveStyleProperty WRITE setBookMarkPicActiveStyle)
    Q_PROPERTY(qint16 bookMarkActiveInPic READ bookMarkActiveInPic WRITE setBookMarkActiveInPic)
    Q_PROPERTY(bool randomPicActive READ randomPicActive WRITE setRandomPicActive)
    Q_PROPERTY(bool doActiveScene READ doActiveScene WRITE setDoActiveScene)
    Q_PROPERTY(QString bookMarkActiveMultiPicsPath READ bookMarkActiveMultiPicsPath WRITE
                   setBookMarkActiveMultiPicsPath)
    Q_PROPERTY(qint32 bookMarkActiveDefaultColor READ bookMarkActiveDefaultColor WRITE setBookMarkActiveDefaultColor)
    // The colour operation by name, as the colour-operation menu command sets it: its value, then its code (the
    // code's write runs the operation).
    Q_PROPERTY(qint32 maskPicOP READ maskPicOP WRITE setMaskPicOP)
    Q_PROPERTY(qint32 useMaskPicOP READ useMaskPicOP WRITE setUseMaskPicOP)
public:
    static constexpr int textBoxCount = 10;

    explicit cImageResizer(QObject* parent = nullptr);
    ~cImageResizer() override;

    // ---- state and life cycle ----------------------------------------------------------------------------
    // Every record field to its default (points from the canvas size), both frame layers reset, the points
    // re-created at the default places. srcFname, randomPicActive, showMode and loopSpeed keep their values.
    void resetMPMToZero();
    // Stops the timers and removes the five points from the canvas; without a canvas it ends after the timers.
    void CloseAll();
    void resetAllSrf() {}

    // Stores the code and, with a picture prepared, runs the colour operation on it at once (each set runs it
    // again on the already changed picture).
    void setUseMaskPicOP(qint32 code);
    qint16 showMode() const { return m_showMode; }
    void setShowMode(qint16 m) { m_showMode = m; }
    // False also makes the fit ratio 1.
    void setStretch(bool v);
    // False (value kept) outside the 16-bit range.
    bool setPullMode(qint32 mode);
    double loopSpeed() const { return m_loopSpeed; }
    void setLoopSpeed(double v) { m_loopSpeed = v; }
    // Attaches the canvas: the points are made on it, the layers bound to it.
    void setCanvas(ucCanvasModel* canvas);
    qint16 bookmarkVisable() const { return m_p.bookmarkVisable; }
    void setBookmarkVisable(qint16 v) { m_p.bookmarkVisable = v; }
    PictureDecorations* decoratePics() const { return m_decorations.get(); }
    // Key of the centre point.
    QString myKey() const { return pointKey(4); }
    QString keyPrefix() const { return m_keyPrefix; }

    // ---- scenes and picture activities ------------------------------------------------------------------
    // Scene settings (the first five kept in the record). Animation runs on the render timer: a one-second
    // interval event arms it once more than 3 seconds passed since startTime; each frame draws one scene frame,
    // then one activity frame.
    bool doActiveScene() const { return m_p.doActiveScene != 0; }
    // False also stops the animations.
    void setDoActiveScene(bool v);
    qint32 bookMarkActiveStyle() const { return m_p.bookMarkActiveStyle; }
    // With a picture shown: the scene layer cleared, then set up and armed (or both timers stopped when neither
    // a scene nor an activity is set).
    void setBookMarkActiveStyle(qint32 v);
    qint16 bookMarkPicActiveStyle() const { return m_p.bookMarkPicActiveStyle; }
    // A value outside 16 bits is ignored. Not 0 with a picture shown: armed and set up; otherwise both timers
    // stop (even while a scene is set).
    void setBookMarkPicActiveStyle(qint32 v);
    bool randomPicActive() const { return m_p.randomPicActive != 0; }
    void setRandomPicActive(bool v) { m_p.randomPicActive = v ? -1 : 0; }
    // 0 whole canvas, 1 picture area, 2 behind the picture (on the background layer); set up anew.
    qint16 bookMarkActiveInPic() const { return m_p.bookMarkActiveInPic; }
    void setBookMarkActiveInPic(qint16 v);
    QString bookMarkActiveMultiPicsPath() const { return m_multiPicsPath; }
    void setBookMarkActiveMultiPicsPath(const QString& p) { m_multiPicsPath = p; }
    qint32 bookMarkActiveDefaultColor() const { return m_defaultSceneColor; }
    void setBookMarkActiveDefaultColor(qint32 c) { m_defaultSceneColor = c; }
    // The background picture the background fade (activity 40) shows behind a picture with transparency.
    void setBackFadeSurface(const SurfacePtr& s) { m_scene.backFadeSurface = s; }
    // Interval timer off, render timer stopped.
    void stopMovies();
    // Whether the render timer runs.
    bool moviesIsRunning() const;
    // Notes the start time; arms the interval timer when a scene can run; stops the render timer.
    void setTimerLoop();
    // Frame routines the owners may call themselves (they draw on the canvas and advance one step).
    void sub_picActiveWindStrip(qint32 clr);
    void sub_picActiveStarLine(qint32 st);
    void sub_picActiveFillBlock();
    void sub_picActiveFillBlock2();
    void sub_picActiveFillBlock3();
    void sub_picActiveFillBlock4();
    // What the scenes keep between frames (read by tests and benchmarks).
    const SceneState& sceneState() const { return m_scene; }
    qint32 picActiveStyleProperty() const { return m_p.bookMarkPicActiveStyle; }
    // Whether an activity pause is under way (frames draw nothing until it ends).
    bool scenePaused() const;

    // ---- drawing ----------------------------------------------------------------------------------------
    // Prepares the picture of a source (gss: its format, e.g. "jpng" for a library picture; empty takes it from
    // the file name) and places the points. Nothing is shown until refresh or draw.
    void init(ucCanvasModel* uc, const PictureSource& FName, const QString& gss) override;
    // The same from a ready surface (under 10 pixels a side it is refused). The surface is shown as it is; when
    // the edge fade or the colour operation applies they work on a copy, so the caller's pixels stay.
    void init2(const SurfacePtr& psrf, bool ispng);
    // Paints the composition on the context (null: the canvas's picture layer); drawBM false clears the
    // decoration layer; drawMyPic false draws the frame and background alone. Does not show the canvas. In pull
    // mode 2 (perspective) only the picture is painted: the text layer is left as it is.
    void draw(const ContextPtr& cc = nullptr, bool drawBM = true, bool drawMyPic = true);
    // The text layer cleared and the ten text boxes drawn on it in number order, as draw does in pull modes 0
    // and 1 (turned by the angle the last of those draws found).
    void drawTextLayer();
    // draw on the picture layer, then the canvas shows it (with or without the control points).
    void refresh(bool showCP) override;
    void drawBookmark();
    // A step in pixels on the reference diagonal: positive makes the picture smaller inside its corners. The
    // diagonal stays within a quarter and four times the picture's own.
    void zoom(qint32 sz);

    // ---- control points ---------------------------------------------------------------------------------
    // Turns and scales the four corners about the centre so that point p lands on (newx, newy).
    double lenBy(double rscale, double angle, double dx, double dy) const;
    qint32 NewCoord(double& x, double& y) const;
    // The canvas point relative to the centre along the picture's own axes (zoom not applied).
    qint32 DeviceToUserPoint(double& xx, double& yy) const;
    bool pointInLLeft(float xx, float yy) const;
    bool pointInRRight(float xx, float yy) const;

    // ---- picture-state block ----------------------------------------------------------------------------
    // A block that cannot be read whole is refused: nothing of the state changes and the device is left where
    // it was.
    bool loadFile(QIODevice& file);
    bool loadFile(const QString& fileName);
    // The block read into scratch state, the device moved past it: applying the answer makes it the state (as
    // loadFile). Empty, with nothing changed and the device where it was, when the block is refused.
    coffrel::StagedRead stageLoad(QIODevice& file);
    // A new object on the same canvas with the same state, showing the same picture, with the layers this one
    // has (decorations, text boxes) and their content.
    std::unique_ptr<cImageResizer> clony();
    bool saveBlock(QByteArray& out) override;
    bool loadBlock(const QByteArray& block) override;
    bool acceptsBlock(const QByteArray& block) override;

    // ---- motion modes -----------------------------------------------------------------------------------
    // One step of motion mode showMode (1-11) and a redraw; nothing before a picture is prepared.
    void RenderCurrentState();

    // ---- layers above the picture -----------------------------------------------------------------------
    void setDecorations(std::unique_ptr<PictureDecorations> layer);
    // Box n (1-10).
    void setTextBox(int n, std::unique_ptr<PictureTextBox> box);
    PictureTextBox* textBox(int n) const;
    int currentTextBox() const { return m_currentTextBox; }

    // ---- text boxes and decorations (cImageResizerLayers.cpp) ---------------------------------------------
    qint32 currImageTextBoxID() const { return m_currentTextBox; }
    // Above 10 makes box 1 current; other values are kept as given.
    void setCurrImageTextBoxID(qint32 id);
    // Box idx (1-10), null outside; the current box (null while the current number is outside 1-10).
    PictureTextBox* imageTextBoxN(qint32 idx) const { return textBox(idx); }
    PictureTextBox* currImageTextBox() const { return textBox(m_currentTextBox); }
    // The first box without text becomes current (box 1 when all ten hold text); its number.
    qint32 newITBoxID();
    // Swaps box citbID (1-9) with box 10 / box citbID (2-10) with box 1: numbers and control-point tags follow
    // the places; redrawn without points. Other numbers change nothing.
    void cimageText_toTop(qint32 citbID);
    void cimageText_toBottom(qint32 citbID);
    // Empties box id (1-10), makes the first box with text current, redraws with points.
    void removeITBox(qint32 id);
    // The ten-box block at the device's position, or in the named file from its start. False, with the
    // failure reported, when any box could not be written or read.
    bool saveImageTextParamFile(QIODevice& file);
    bool saveImageTextParamFile(const QString& fileName);
    bool loadImageTextParamFile(QIODevice& file);
    bool loadImageTextParamFile(const QString& fileName);
    // Parameter-file set tid: items (tid - 1) * 10 + 1 to + 10 in the program folder.
    bool saveImageTextParam(qint32 tid);
    bool loadImageTextParam(qint32 tid);
    // One row of text in "宋体" bold of size sz with its top-left at (x, y).
    void drawString(const ContextPtr& tCC, const QString& text, double x, double y, qint32 fcolor, bool singlline,
                    double sz);
    // Decorations: one at a random height near the right edge (blank bk removes them all), then redrawn.
    void bookmarkPic(const QString& bk, const QString& gs);
    void setAllBMs(const QStringList& pics, const QStringList& gs, const QVector<double>& x,
                   const QVector<double>& y, qint32 n);
    void setBMs(const QString& pic, const QString& gs, double x, double y);
    void removeBM(const QString& key);
    qint32 bmCount() const { return m_decorations ? m_decorations->count() : 0; }
    // A decoration is being dragged: the decoration layer is drawn anew and shown.
    void decorationMoving();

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
    cSurfaceProcess* cSrfOp() const { return m_cSrfOp.get(); }
    PhTimer* renderTimer() const { return m_phTimer.get(); }
    cIntervalTimer* intervalTimer() const { return m_mtimer.get(); }
    // The four corners of the picture as draw paints it (top left, top right, bottom right, bottom left), turned
    // or pulled, frame included: for the live corner points and for what is drawn over the picture.
    coffrel::Corners paintedCorners() const;

signals:
    void showMsg(const QString& msg);
    void reportSize(qint32 w, qint32 h);
    // Declared for the owners; never raised.
    void bookMarkPosChanging(double x, double y);
    void positionJusted(qint32 pid);
    void centerNewDelta(double dx, double dy);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }
    bool pictureReady() const override { return m_isLoaded; }
    void cornerReaction(int n, double newx, double newy) override;
    void centreReaction(double newx, double newy) override;
    void pointHeld(const cControlPoint* p) override { pressedCheck(p); }
    // The record and the frame layers, then the decorations and the text boxes.
    bool writeBlock(QIODevice& file) override;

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

    std::array<PictureParams::Point, 5> defaultPoints() const;
    void onPointChanging(cControlPoint* p, double& x, double& y) { pointChanging(p, x, y); }
    void pressedCheck(const cControlPoint* p);
    // A drag on the canvas ended: the held point is let go, as a last notification without the press would say.
    void onDragEnded();
    void bindLayersToCanvas();
    // init and init2 after their picture is loaded: steps shared by both and by clony. The picture is placed
    // whole on the canvas (fitPaintedInCanvas), unless keepPlace: a copy shows it where its original does.
    void preparePicture(const SurfacePtr& loaded, bool fromSource, bool keepPlace = false);
    // The corners shrunk about the centre until the painted picture lies inside the canvas; a picture inside
    // it is left where it is.
    void fitPaintedInCanvas();
    bool applyColourOperation(const SurfacePtr& s, qint32 code);
    SurfacePtr ownPicture();
    // stageLoad; with wholeDevice, bytes left on the device after the block refuse it too.
    coffrel::StagedRead stageState(QIODevice& file, bool wholeDevice);
    void afterLoad();
    // Scenes: readiness, set-up, the backdrop copy the activities draw on, the two timer events.
    bool sceneCanRun() const;
    void setupScene();
    void setupSceneKind();
    void setupActivity();
    void snapshotBackdrop();
    ContextPtr restoreBackdrop();
    void onSceneSecond();
    void onSceneFrame();
    void drawSceneFrame();
    void drawActivityFrame();
    void pauseSeconds(int p);
    // Inside a frame the canvas is shown once at its end; outside one at once.
    void showSceneFrame();
    // The scene layer for a particle frame (saved, turned with the picture for area 1); null without a canvas.
    ContextPtr beginParticleFrame(bool placeAtPicture);
    void endParticleFrame(const ContextPtr& cc);
    void rainInit();
    // One frame of streaks: each particle a line from its place, slant across and its sizeB down, in its own
    // colour or a pale one whose green varies by up to greenSpread; widths from sizeA when ownWidths. False when
    // there was nothing to draw on.
    bool streaksDraw(bool coloured, double slant, double greenSpread, bool ownWidths);
    void rainDraw(bool coloured);
    void rainMove();
    void snowInit();
    void snowDraw(bool coloured);
    void snowMove();
    void windInit();
    void windDraw(bool coloured);
    void windMove();
    void raysInit(qint32 st);
    void raysMove();
    void ribbonInit();
    void leavesInit();
    void leavesDraw();
    void leavesMove();
    void rollDecorations();
    void floatDraw();
    void floatMove();
    void stretchDraw();
    void stretchMove();
    void starsOnPicture();
    void curtainDraw();
    void clipDraw();
    void fadePicture();
    void fadeDecorations();
    void fadeBackground();
    void fadeTurn(bool countTurns);
    // Activity frames start on the restored backdrop at corner 0 turned with the picture.
    ContextPtr beginPictureFrame(bool fromBackdrop, int point);
    void endPictureFrame(const ContextPtr& cc);
    void paintWork(const ContextPtr& cc, const SurfacePtr& s);
    // A tile frame ends: the work surface shown, the next tile. True when that was the round's last tile (the
    // scene then pauses two seconds and counts from the first again).
    bool tileRoundDone(const ContextPtr& cc);
    int firstEmptyTextBox() const;
    int firstFilledTextBox();

    std::unique_ptr<PictureDecorations> m_decorations;
    std::array<std::unique_ptr<PictureTextBox>, textBoxCount> m_textBoxes;
    std::unique_ptr<PictureTextBox> m_drawBox;
    std::unique_ptr<cIntervalTimer> m_mtimer;
    std::unique_ptr<PhTimer> m_phTimer;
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
    double m_cornerX0 = 0, m_cornerY0 = 0, m_innerX = 0, m_innerY = 0, m_innerW = 0, m_innerH = 0;
    double m_scaleX = 1, m_scaleY = 1;
    qint64 m_startTime = 0;
    MotionState m_motion;
    FramedCache m_framed;
    QString m_multiPicsPath;
    qint32 m_defaultSceneColor = 0;
    SceneState m_scene;
};
