#pragma once
// PictureObject: what the composition object (cImageResizer) and the framed picture object (CpictureSrf) have in
// common, both being a picture on a canvas with the same member names. It holds the parameter record, the frame
// layer `border` and the frame-background layer `borderBack`, the pixel engine, the font, the canvas, the owner and
// the five control points keyed by a prefix of the object's own; it gives the properties that behave alike in both,
// the moves of the points by code and the steps of a drag both take (each object decides when, in its pull modes),
// the loading of a picture with its back picture, the edge fade, and the writing and reading of the picture-state
// block (the record, the two layers, then each object's own layers). Each object keeps its own signals, set-up
// steps and drawing.
#include <QFont>
#include <QIODevice>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "common/Fail.h"
#include "composer/CExtPicSrf.h"
#include "composer/CornerGeometry.h"
#include "composer/PictureParams.h"
#include "composer/PicturePoints.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"
#include "common/WaitCursor.h"
#include "drawing/ucCanvasModel.h"

class cSurfaceProcess;

namespace coffrel {

// The nearest whole number (half to even); 0 for what is not finite or beyond a billion.
int roundInt(double v);

class PictureObject : public FailReporter {
public:
    PictureObject();
    ~PictureObject() override;
    PictureObject(const PictureObject&) = delete;
    PictureObject& operator=(const PictureObject&) = delete;

    // ---- properties -------------------------------------------------------------------------------------
    qint32 CPColor() const { return m_p.CPColor; }
    // The three point settings are stored, then given to the corners (resetCPparam).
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
    double borderWidth() const { return m_border->borderWidth(); }
    // Rounded half to even.
    void setBorderWidth(double w);
    double BorderBakAlpha() const { return m_borderBack->Alpha(); }
    void setBorderBakAlpha(double a) { m_borderBack->setAlpha(a); }
    qint32 useMaskPicOP() const { return m_p.useMaskPicOP; }
    qint32 maskPicOP() const { return m_p.maskPicOP; }
    void setMaskPicOP(qint32 v) { m_p.maskPicOP = v; }
    bool stretch() const { return m_p.stretch != 0; }
    qint16 combinedPicOP() const { return m_p.combinedPicOP; }
    void setCombinedPicOP(qint16 op) { m_p.combinedPicOP = op; }
    QVariant combinedBackPic() const { return m_p.combinedBackPic; }
    void setCombinedBackPic(const QVariant& v) { m_p.combinedBackPic = v; }
    bool picVisible() const { return m_p.picVisible != 0; }
    void setPicVisible(bool v) { m_p.picVisible = v ? -1 : 0; }
    double pictureAlpha() const { return m_p.pictureAlpha; }
    // Values below 0.4 are stored as 0.4.
    void setPictureAlpha(double a) { m_p.pictureAlpha = a < 0.4 ? 0.4 : a; }
    QFont font() const { return m_font; }
    void setFont(const QFont& f) { m_font = f; }
    qint32 pullMode() const { return m_p.pullMode; }
    float picBorderHideOut() const { return m_p.picBorderHideOut; }
    void setPicBorderHideOut(float v) { m_p.picBorderHideOut = v; }
    ucCanvasModel* canvas() const { return m_canvas; }
    bool fixSize() const { return m_p.fixSize != 0; }
    void setFixSize(bool v) { m_p.fixSize = v ? -1 : 0; }
    double zoomRatio() const { return m_p.zoomRatio; }
    void setZoomRatio(double v) { m_p.zoomRatio = v; }
    QObject* owner() const { return m_owner; }
    void setOwner(QObject* w) { m_owner = w; }
    const PictureParams& params() const { return m_p; }

    // ---- set-up (each object's own) ---------------------------------------------------------------------
    // Prepares the picture of a source (gss: its format, e.g. "jpng" for a library picture; empty takes it from
    // the file name) and places the points.
    virtual void init(ucCanvasModel* uc, const PictureSource& FName, const QString& gss) = 0;
    // Draws on the canvas's picture layer and shows it (with or without the control points, where the object
    // shows them).
    virtual void refresh(bool showCP) = 0;

    // ---- control points ---------------------------------------------------------------------------------
    // Point 0-3 (corners) or 4 (centre); null for any other number.
    cControlPoint* ctlPoint(int pos) const { return m_points.at(pos); }
    void createControlPoints(bool removeit);
    // toMPM: the live positions into the record; else the points to their stored positions.
    void resetControlPointsPos(bool toMPM);
    // Puts point pid at (newx, newy), making it when missing; no clamp, no reaction, no event.
    void absPositionTo(int pid, double newx, double newy);
    // Moves point pid as a drag would (pull mode 2: the point alone), clamped to the canvas; the clamped
    // coordinates come back in newx and newy. The canvas is shown without points afterwards.
    void PositionTo(int pid, double& newx, double& newy, bool redraw = true);
    double mcpPosX(int n) const { return m_points.x(n); }
    double mcpPosY(int n) const { return m_points.y(n); }
    // Moves point n through PositionTo (clamped to the canvas, reacting as a drag would).
    void setMcpPosX(int n, double x);
    void setMcpPosY(int n, double y);
    // The corners take the record's alpha, colour and radius.
    void resetCPparam();
    // Corner p moved to (newx, newy) by scaling and turning the picture around the centre, the other corners
    // carried along; nothing before a picture is set up or where the move gives no scale and angle.
    void ReactToOuterPointChange(cControlPoint* p, double newx, double newy);
    void AdjustDependentControlPoints(double RadiusScale, double newAngleDelta);
    double currAngle() const { return m_currAngle; }
    double currX0() const { return mcpPosX(0); }
    double currY0() const { return mcpPosY(0); }
    double currX1() const { return mcpPosX(1); }
    double currY1() const { return mcpPosY(1); }
    double currW0() const { return m_currW0; }
    double currH0() const { return m_currH0; }

    // ---- picture-state block ----------------------------------------------------------------------------
    // At the device's current position, without magic.
    bool SaveFile(QIODevice& file);
    // A file of its own with the magic, written beside the old one and renamed over it: a failure leaves the old
    // file as it was.
    bool SaveFile(const QString& fileName);

protected:
    // Whether a picture is set up (most operations do nothing before).
    virtual bool pictureReady() const = 0;
    // What a move of a corner (0-3) or the centre to (newx, newy) does, as a drag would.
    virtual void cornerReaction(int n, double newx, double newy) = 0;
    virtual void centreReaction(double newx, double newy) = 0;
    // A point moving the picture, held or let go: each object keeps its own fade of the drag.
    virtual void pointHeld(const cControlPoint* p) = 0;
    // The canvas's drag of point p: the centre's reaction or a corner's.
    void pointChanging(cControlPoint* p, double& x, double& y);
    // Corner n dragged to (newx, newy) in a pull mode that moves the picture: with fixSize the parallelogram is
    // completed from it and the centre put in its middle, else the picture follows it (ReactToOuterPointChange);
    // the record's points follow.
    void followCorner(int n, double newx, double newy);
    // The four corners carried by (dx, dy), as the centre moved.
    void carryCorners(double dx, double dy);
    // The block at the device's position: the record, the frame layer and the frame-background layer; an object
    // with more layers writes them after these.
    virtual bool writeBlock(QIODevice& file);
    // A layer whose block follows the two frame layers' in the picture-state block: how its block is staged
    // (see StagedRead), and the text given when it cannot be read.
    struct BlockLayer {
        std::function<StagedRead(QIODevice&)> stage;
        QString fault;
    };
    // Reads the block at the device's position: the record (its points checked against `defaults`), the frame
    // layer, the frame-background layer (failing with backFault) and the `more` layers, in order, each into
    // scratch state. A block that cannot be read whole, or with wholeDevice one that leaves bytes after it, fails
    // with its reason, the device back where the block began and nothing changed. Else applying the answer makes
    // every layer's block and the record (picVisible -1) the object's, for the caller to take up.
    StagedRead stageStateBlock(QIODevice& file, const std::array<PictureParams::Point, 5>& defaults, bool wholeDevice,
                               const QString& backFault, const std::vector<BlockLayer>& more = {});
    // A loaded record taken up: its names rerooted, the points at its places, its picture shown when the file is
    // there, its font.
    void takeLoadedRecord();

    QString pointKey(int n) const { return m_keyPrefix + QLatin1Char('_') + QString::number(n); }
    int pointIndex(const cControlPoint* p) const { return m_points.indexOf(p); }
    Corners liveCorners() const { return m_points.corners(); }
    void setLiveCorners(const Corners& c) { m_points.setCorners(c); }
    QPointF liveCentre() const { return m_points.centre(); }
    // The canvas attached to self (this object): the drags of its points go to pointSlot, its refreshes to
    // dragEndSlot, a canvas attached before is let go, and the five points are made on it at their saved places.
    // False when there is no canvas.
    template <class Obj, class PointSlot, class DragEndSlot>
    bool attachCanvas(Obj* self, ucCanvasModel* canvas, PointSlot pointSlot, DragEndSlot dragEndSlot)
    {
        if (m_canvas && m_canvas != canvas) {
            QObject::disconnect(m_canvas->controlPoints(), nullptr, self, nullptr);
            QObject::disconnect(m_canvas, nullptr, self, nullptr);
        }
        m_canvas = canvas;
        if (!canvas)
            return false;
        QObject::connect(canvas->controlPoints(), &cControlPoints::ControlPointPositionChanging, self, pointSlot,
                         Qt::UniqueConnection);
        QObject::connect(canvas, &ucCanvasModel::refreshRequest, self, dragEndSlot, Qt::UniqueConnection);
        createControlPoints(false);
        resetControlPointsPos(false);
        return true;
    }
    // The corners as the upright rectangle of half sizes (dx, dy) around the centre.
    void placeCornersAroundCentre(double dx, double dy);

    // The picture of a source combined with the back picture when the record asks for one (999 blends them,
    // another operator composes them), else the picture alone; null when it cannot be loaded.
    SurfacePtr loadPicture(const PictureSource& FName, const QString& type) const;
    // A ready surface combined with the back picture in the same way; null when the record asks for none or the
    // back picture cannot be used.
    SurfacePtr combineWithBackPicture(const SurfacePtr& psrf) const;
    // The edge fade of the record (picBorderHideOut) on s in one of its three forms, picked by r from the random
    // source: below 0.4, below 0.7, else the third (compared at r's own precision).
    void fadeEdges(const SurfacePtr& s, float r);
    void fadeEdges(const SurfacePtr& s, double r);

    PictureParams m_p;
    std::unique_ptr<CExtPicSrf> m_border, m_borderBack;
    std::unique_ptr<cSurfaceProcess> m_cSrfOp;
    QFont m_font;
    QPointer<ucCanvasModel> m_canvas;
    QPointer<QObject> m_owner;
    // The keys of the five points are this, "_" and the point's number.
    QString m_keyPrefix;
    PicturePoints m_points;
    double m_currAngle = 0, m_currW0 = 0, m_currH0 = 0;
};

}  // namespace coffrel
