#pragma once
// CpictureSrf: one framed picture standing on a canvas, the reduced twin of the composition object (no scenes,
// motion modes, timers, text boxes or decorations). Several share one canvas in the multi-picture window, each
// keyed by myKey. It holds a prepared picture surface, a frame layer `border` and a frame-background layer
// `borderBack`, an edge fade, a colour operation, an optional back picture combined at set-up, an alpha, a zoom,
// a pull mode and five control points (four corners and the centre) keyed myKey + "_" + n.
//
// Its state is the composition object's parameter record followed by the two layer records (magic 0x33EEFED9 in
// a file of its own). Events are its signals; failures go through fail() (showMsg and the log).
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

#include "composer/PictureObject.h"

// A framed picture of a page composed ahead (CpictureSrf::composeAhead): what it was set out for and the result.
struct FramedAhead {
    int rw = 0, rh = 0;
    FramePlacement at;
    SurfacePtr picture;
    SurfacePtr framed;
};

class CpictureSrf : public QObject, public coffrel::PictureObject {
    Q_OBJECT
    // The colour operation by name, as the colour-operation menu command sets it: its value, then its code (the
    // code's write shows the picture with it).
    Q_PROPERTY(qint32 maskPicOP READ maskPicOP WRITE setMaskPicOP)
    Q_PROPERTY(qint32 useMaskPicOP READ useMaskPicOP WRITE setUseMaskPicOP)
public:
    explicit CpictureSrf(QObject* parent = nullptr);
    ~CpictureSrf() override;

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

    // Stores the colour operation and shows the picture with it: applied to the picture as prepared before any
    // colour operation, so setting it again does not pile operations up and 0 brings the plain picture back.
    void setUseMaskPicOP(qint32 code);
    // False also makes the fit scale 1 at once.
    void setStretch(bool v);
    // Kept as it was outside the 16-bit range.
    void setPullMode(qint32 mode);
    // Attaches the canvas and makes the five points on it at the saved positions.
    void setCanvas(ucCanvasModel* canvas);
    // This object has no decoration layer.
    QObject* decoratePics() const { return nullptr; }
    QString myKey() const { return m_keyPrefix; }

    // ---- set-up and drawing ------------------------------------------------------------------------------
    // Prepares the picture of a source (gss: its format; empty takes it from the file name) and places the
    // corners around the centre. A source that cannot be loaded leaves the object without a picture.
    void init(ucCanvasModel* uc, const PictureSource& FName, const QString& gss) override;
    // The same from a ready surface; under 10 pixels a side it is refused. The caller's surface is never
    // changed: the edge fade and the colour operation work on a copy.
    void init2(ucCanvasModel* uc, const SurfacePtr& psrf, bool ispng);
    // Paints the framed picture on the context (null: the canvas's main layer); drawMyPic false paints the frame
    // background alone. Does not show the canvas.
    // Shown smaller than its own size, the framed picture is composed at the size it is shown (straight on the
    // device's pixels, and only over the part of it on the page, when it stands upright; off the page on one
    // pixel, for its random draws) instead of at its own size and then reduced: a page of ten framed 12-megapixel
    // pictures at 1920 x 1080 draws in about 20 ms instead of 52 to 64 ms, looking the same within the sampling of
    // its thin lines.
    void draw(const ContextPtr& cc = nullptr, bool drawBM = true, bool drawMyPic = true);
    // draw on the canvas's main layer as part of a page: a turned framed picture's paint is left running on the
    // pool's threads in `inFlight` (a paint already there is finished before this one puts anything on the
    // layer), so that the page's next picture is composed while it is painted. The caller finishes the last one
    // before anything else reads or draws on the layer.
    // ahead: this picture's framed picture as composeAhead set it out and its paint made it, taken in place of
    // composing it here when the draw would compose the same.
    void drawOnPage(std::unique_ptr<coffrel::TurnedPaintJob>& inFlight, const FramedAhead* ahead = nullptr);
    // A page's pictures composed side by side: whether drawOnPage's framed picture can be composed ahead (shown
    // smaller than its own size, without a frame background, in a frame that CExtPicSrf::canPaintAhead), and,
    // when it can, its random draws made now and the paint that composes it on any thread (null otherwise, with
    // nothing done). The paint's result goes into ahead.framed for drawOnPage.
    bool canComposeAhead() const;
    std::function<SurfacePtr()> composeAhead(FramedAhead& ahead);
    // Paints on the canvas's main layer; the canvas is not shown.
    void refresh(bool showCP = false) override;
    // A step in pixels on the reference diagonal (positive: smaller inside its corners); redrawn while the
    // diagonal is within a quarter and four times the picture's own.
    void zoom(qint32 sz);

    // ---- control points ---------------------------------------------------------------------------------
    double lenBy(double rscale, double angle, double& dx, double& dy) const;
    void DeviceToUserPoint(double& xx, double& yy) const;

    // ---- picture-state block ----------------------------------------------------------------------------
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

signals:
    void showMsg(const QString& msg);
    void reportSize(qint32 w, qint32 h);
    void positionJusted(qint32 pid);
    void decoratorPic(const QString& FName, const QString& gs);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }
    bool pictureReady() const override { return m_picReady; }
    void cornerReaction(int k, double newx, double newy) override;
    void centreReaction(double newx, double newy) override;
    void pointHeld(const cControlPoint* p) override { updateDragAlpha(p); }

private:
    std::array<PictureParams::Point, 5> defaultPoints() const;
    void onPointChanging(cControlPoint* p, double& x, double& y) { pointChanging(p, x, y); }
    void onDragEnded();
    void updateDragAlpha(const cControlPoint* p);
    // Steps shared by init and init2 once the picture surface exists.
    void preparePicture(const SurfacePtr& loaded, bool fromSource);
    // The shown picture: the prepared one with the colour operation of useMaskPicOP.
    void applyColourOperation(bool wait);
    // draw's framed picture when it is shown smaller than its own size (w x h on the page, rw x rh its own
    // pixels); false, with nothing done, when it is not or its frame cannot be placed. ok: it was made.
    bool paintFramedAsShown(const ContextPtr& cc, double w, double h, int rw, int rh, double alpha, bool& ok,
                            std::unique_ptr<coffrel::TurnedPaintJob>* inFlight, const FramedAhead* ahead);
    void drawOn(const ContextPtr& cc, bool drawMyPic, std::unique_ptr<coffrel::TurnedPaintJob>* inFlight,
                const FramedAhead* ahead);
    // The angle and the size shown from the corners.
    void shownSize(double& angle, double& w, double& h) const;
    // Where paintFramedAsShown puts the framed picture through cc's transformation (false: it does not).
    struct Shown {
        enum Kind { OffPage, Upright, Turned } kind = OffPage;
        FramePlacement at;
        double x = 0, y = 0, nw = 0, nh = 0;
        int ix0 = 0, iy0 = 0;
    };
    bool placeFramed(const ContextPtr& cc, double w, double h, int rw, int rh, Shown& out) const;
    // Whether drawOnPage's framed picture can be composed ahead, and its size and placement when it can.
    bool planAhead(int& rw, int& rh, Shown& shown) const;

    SurfacePtr m_prepared;    // the picture after the back picture and the edge fade, before any colour operation
    SurfacePtr m_picSurface;  // what is drawn
    bool m_isPng = false;
    bool m_picReady = false;
    double m_fitScale = 1;
    double m_refDiagonal = 0;
    double m_dragAlpha = 0;
};
