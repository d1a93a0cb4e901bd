#pragma once
// CExtPicSrf: a frame layer of a composed picture. Every picture object owns two: `border` (isBorder true)
// turns the picture into a framed picture (getBorderSrf: the frame of its style around the picture, a frame
// picture with the picture in its window, a curve or star frame, a drop shadow); `borderBack` (isBorder false)
// renders the background surface painted behind the picture (setSrf: colours, tiles, pictures, gradients and
// their random variants). One parameter record (FrameLayerParams) holds both roles' settings and is written as
// the layer's block (magic 0xD6E5FFC3 in a file of its own).
//
// Style codes: 3 no frame, 4 colour band, 5 tile band, 6 frame picture, 7 band of the layer's surface, 8 the
// same with a fainter inner line, 9/10 turned linear/radial gradients, 11 curve frame, 12/13/14 gradient edge
// strips (linear, radial, slanted), 15 gradient curtain, 16-22 random variants, 23 nothing at all.
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "common/Fail.h"
#include "composer/FrameContext.h"
#include "composer/RecordIO.h"
#include "drawing/BandPaint.h"
#include "drawing/LayerHooks.h"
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

// The parameter of a layer's style: nothing, a text (a file name), a number (a colour or a skin-library id), three
// colours, picture bytes, a picture object or a ready surface.
struct FrameSource {
    std::variant<std::monostate, QString, qint32, double, QVector<qint32>, QByteArray, QImage, SurfacePtr> value;

    FrameSource() = default;
    FrameSource(const QString& s) : value(s) {}
    FrameSource(qint32 n) : value(n) {}
    FrameSource(const QVector<qint32>& colours) : value(colours) {}
    FrameSource(const SurfacePtr& s) : value(s) {}
    FrameSource(const PictureSource& p);

    bool isEmpty() const;
    bool isText() const { return std::holds_alternative<QString>(value); }
    // The source as a picture source (nothing for colours, numbers that are no id, or a surface).
    PictureSource picture() const;
    // A colour (a number; a numeric text); false when the value is none.
    bool toColour(qint32& c) const;
    bool operator==(const FrameSource& o) const;
};

// The layer's persisted record; see the file form in FrameLayerRecord.cpp.
struct FrameLayerParams {
    qint16 style = 17;
    qint32 width = 1000, height = 1000;
    qint32 color = 0;
    double Alpha = 1, shade = 1, ratio = 1, angle = 0;
    qint16 stretch = -1;
    qint16 gredientDir = 0;
    std::array<qint32, 3> gradientColor{};
    qint32 reserved1 = 0;
    qint32 bStartColor = 0, bEndColor = 0;
    qint32 picWid = 0;
    FrameSource picSrc = FrameSource(QString());
    QString PicFile;
    QString splineStr;
    qint16 curveMode = 0;
    qint32 borderMColor = 240;
    qint32 borderWidth = 25;
    qint16 isBorder = 0;
    qint16 borderFillType = 0;
    std::array<QByteArray, 11> reservedTexts;
    qint32 shadowColor = 0x1E1E1E;
    qint32 shadowIt = 0;
    QByteArray reserve = QByteArray(396, '\0');

    bool operator==(const FrameLayerParams&) const = default;
};

namespace coffrel {
inline constexpr quint32 frameLayerMagic = 0xD6E5FFC3;
// Bytes of the record with every text empty and the parameter an empty text.
inline constexpr int frameLayerBaseSize = 526;
QByteArray frameLayerParamsToBytes(const FrameLayerParams& p);
// One record from `data` at `pos` (advanced past it); false, with both untouched, when it cannot be read whole.
bool frameLayerParamsFromBytes(const QByteArray& data, qsizetype& pos, FrameLayerParams& out);
}  // namespace coffrel

// Where a framed picture is composed when it is shown smaller than its own size: on a surface of width x height
// pixels onto which the frame's own rectangle (0, 0, w, h) is mapped by toPixels (a part of it, or none, may fall
// outside the surface). The frame is then drawn at the size it is shown instead of at its own size.
struct FramePlacement {
    int width = 1, height = 1;
    cCairoMatrix toPixels;
};

class CExtPicSrf : public QObject, public coffrel::FailReporter, public PictureFrameLayer {
    Q_OBJECT
public:
    static constexpr quint32 fileMagic = coffrel::frameLayerMagic;
    static constexpr qint32 curveFrameStyle = 11;
    static const QString defaultSpline;
    // Background styles the owner renders anew at every draw.
    static bool rendersEveryDraw(qint32 style) { return style == 16 || style == 17 || style == 22; }

    explicit CExtPicSrf(QObject* parent = nullptr);
    ~CExtPicSrf() override;

    // ---- parameters (writes that change the look render the background anew) ----------------------------
    const FrameLayerParams& params() const { return m_p; }
    qint32 shadowIt() const { return m_p.shadowIt; }
    void setShadowIt(qint32 v);
    qint32 shadowColor() const { return m_p.shadowColor; }
    void setShadowColor(qint32 c) { m_p.shadowColor = c; touch(); }
    qint16 borderFillType() const { return m_p.borderFillType; }
    void setBorderFillType(qint32 t);
    qint16 curveMode() const { return m_p.curveMode; }
    // Also makes the style 11 (drawn at the next rendering); a value outside 16 bits changes nothing.
    void setCurveMode(qint32 mode) override;
    CExtPicSrf* borderBakSrf() const { return m_borderBakSrf; }
    void setBorderBakSrf(CExtPicSrf* inner) { m_borderBakSrf = inner; touch(); }
    QString splineStr() const override { return m_p.splineStr; }
    void setSplineStr(const QString& s) override;
    qint32 borderWidth() const { return m_p.borderWidth; }
    void setBorderWidth(qint32 w) { m_p.borderWidth = w; touch(); }
    bool isBorder() const { return m_p.isBorder != 0; }
    void setIsBorder(bool v) { m_p.isBorder = v ? -1 : 0; touch(); }
    SurfacePtr currBorderSrf() const { return m_currBorderSrf; }
    void setCurrBorderSrf(const SurfacePtr& s) { m_currBorderSrf = s; }
    // The background surface, drawn on the first call after a reset or a style change left it to be drawn (or
    // waited for when drawAhead began drawing it).
    SurfacePtr currSrf() const;
    void setCurrSrf(const SurfacePtr& s)
    {
        m_ahead.reset();
        m_pendingRect.reset();
        m_spare.reset();
        m_currSrf = s;
        touch();
    }
    // Whether currSrf gives a surface (drawn, being drawn or left to be drawn), without drawing it.
    bool hasSrf() const { return m_currSrf || m_pendingRect || m_ahead; }
    // The background anew for its style, as setSrf makes it, except that a random gradient (style 17) has its
    // colours drawn now and is left to be drawn (the same random draws and, when drawn, the same pixels).
    void renderAnew() { rerender(); }
    // Begins drawing a background left to be drawn on the pool's threads, the caller going on meanwhile.
    void drawAhead() const;
    bool stretch() const { return m_p.stretch != 0; }
    void setStretch(bool v) { m_p.stretch = v ? -1 : 0; }
    qint32 picWid() const { return m_p.picWid; }
    void setPicWid(qint32 id);
    QString PicFile() const { return m_p.PicFile; }
    void setPicFile(const QString& f);
    qint32 style() const { return m_p.style; }
    void setStyle(qint32 s) override;
    qint16 gredientDir() const { return m_p.gredientDir; }
    void setGredientDir(qint16 d) { m_p.gredientDir = d; }
    double angle() const { return m_p.angle; }
    void setAngle(double a);
    double ratio() const { return m_p.ratio; }
    void setRatio(double r);
    double shade() const { return m_p.shade; }
    void setShade(double s);
    double Alpha() const { return m_p.Alpha; }
    void setAlpha(double a);
    qint32 width() const { return m_p.width; }
    qint32 height() const { return m_p.height; }
    void setWidth(qint32 w) { m_p.width = w; }
    void setHeight(qint32 h) { m_p.height = h; }
    // The lightness threshold of the frame-picture window: only values above 240 are taken.
    quint8 borderMColor() const { return quint8(m_p.borderMColor); }
    void setBorderMColor(qint32 v);
    qint32 bEndColor() const { return m_p.bEndColor; }
    void setBEndColor(qint32 c) { m_p.bEndColor = c; }
    qint32 bStartColor() const { return m_p.bStartColor; }
    void setBStartColor(qint32 c) { m_p.bStartColor = c; }
    qint32 color() const { return m_p.color; }
    // Renders anew only while the style is 4.
    void setColor(qint32 c);
    FrameSource picSrc() const { return m_p.picSrc; }
    // Stored, not rendered: a caller sets the parameter first, then the style.
    void setPicSrc(const FrameSource& s) { m_p.picSrc = s; touch(); }
    void setPicSrc(const PictureSource& src) override { setPicSrc(FrameSource(src)); }
    QVector<qint32> gradientColor() const { return {m_p.gradientColor[0], m_p.gradientColor[1], m_p.gradientColor[2]}; }
    void setGradientColor(const QVector<qint32>& c);

    // Changes whenever a setting that shapes the frame changes: a framed picture made at the same revision,
    // size and picture looks the same unless changesEveryDraw().
    quint64 revision() const { return m_revision; }
    // The frame of this style comes out different at every call (random colours, tiles, angles).
    bool changesEveryDraw() const;

    bool isRamdomStyle() const;
    bool isRamdomSoftStyle() const;

    // ---- frame (getBorderSrf and its parts) -------------------------------------------------------------
    // A new framed picture: the frame of the style drawn on a w x h surface (a square one for curve frames
    // other than the ellipse) with the picture in its opening, with the drop shadow when shadowIt is set.
    // bw 0 takes borderWidth (handed back through bwUsed). Null (and a message) on failure.
    // With a placement (taken only while placeable()), the frame and the picture are drawn through it onto a
    // surface of its size, the same shapes and the same random draws as without one.
    SurfacePtr getBorderSrf(const SurfacePtr& srcsrf, int w, int h, int bw, bool kpratio, int* bwUsed = nullptr,
                            const FramePlacement* at = nullptr);
    // Whether getBorderSrf takes a placement: not for curve frames (their surface is a square of their own) nor
    // with a drop shadow (drawn beside the frame).
    bool placeable() const { return m_p.style != curveFrameStyle && m_p.shadowIt == 0; }
    // getBorderSrf through a placement split in two for a page whose pictures are composed side by side: whether
    // this frame can be (the gradient-strip styles 12, 14, 17 and 20 without an inner layer, a shadow or a
    // recording, with a band); paintAhead makes the frame's random draws now, in their turn, and gives the
    // paint that makes getBorderSrf's surface from them on any thread, touching nothing of the layer's (null when
    // the frame cannot be split); takeFramed then takes its result on the calling thread as getBorderSrf would
    // have kept it (null: the failure reported). Ten framed 12-megapixel pictures of a page composed on the
    // pool's threads at once instead of one after another: a 1920 x 1080 page in 33.5 ms instead of 46 at the
    // median, the machine's eight cores shared at a load of 12 (16 ms instead of 29 at best).
    bool canPaintAhead(const SurfacePtr& srcsrf) const;
    std::function<SurfacePtr()> paintAhead(const SurfacePtr& srcsrf, int w, int h, bool kpratio,
                                           const FramePlacement& at);
    bool takeFramed(const SurfacePtr& out);
    void newMask(int dx, int dy);
    bool fillWithCurve(coffrel::FrameContext& cc, double NewDX, double NewDY, double bw);
    void fillCC(const ContextPtr& cc, int extmode);
    // The frame-picture window as fractions of the picture (left, top, right, bottom).
    std::array<float, 4> winRatio() const { return m_winRatio; }
    std::array<float, 4> winRect() const { return m_winRect; }
    SurfacePtr borderPic() const { return m_borderPic; }
    // The spline's points after the last parse (x, y, ..., the first point repeated) and its box.
    const std::vector<double>& splinePts() const { return m_splinePts; }
    double splineW() const { return m_splineW; }
    double splineH() const { return m_splineH; }

    // ---- background surfaces ----------------------------------------------------------------------------
    // Renders currSrf for the style from the given value (stored as the parameter) or, with none, from the
    // stored parameter. On failure a message, a null result, and currSrf keeps what it held.
    SurfacePtr setSrf(const FrameSource& src = FrameSource());
    SurfacePtr resizedSrf(int w, int h);
    SurfacePtr colorSrf(qint32 clr);
    SurfacePtr gradientSrfRect(int w, int h, int un, bool autoCL, bool rep);
    SurfacePtr gradientSrfArc(int w, int h, int dirf, float rratio, bool dorect);
    SurfacePtr gradientSrfCurtain(int bh, double ang, bool rep);
    SurfacePtr gradientSrfItalicLine(int bw, double ang, bool Italic);
    SurfacePtr genGradientBorderSrf(int w, int h, int bw, bool Italic);
    SurfacePtr genGradientBorderArcSrf(int w, int h, int& bw);
    static void countSizeByAngle(double& w, double& h, double ang);

    // ---- record ------------------------------------------------------------------------------------------
    // The layer's block at the device's current position (no magic) / in a file of its own (with the magic).
    bool SaveFile(QIODevice& file);
    bool SaveFile(const QString& fileName);
    // A record that cannot be read whole is refused: the layer and the device position stay as they were.
    bool loadFile(QIODevice& file);
    // The record read and checked, the device moved past it, the layer not yet changed: applying the answer
    // makes the record the layer's. Empty (device and layer as they were) when the record is refused.
    coffrel::StagedRead stageLoad(QIODevice& file);
    bool loadFile(const QString& fileName);
    // Defaults and new random colours; keeps isBorder, curveMode, borderFillType, shadowIt and borderBakSrf.
    void resetMPMToZero();

    // Notes every shape the layer draws from now on (null: no recording).
    void setRecording(coffrel::FrameRecording* rec) { m_rec = rec; }

signals:
    void showMsg(const QString& msg);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    friend class FrameLayerTest;
    void touch() { ++m_revision; }
    void rerender();
    // A record read and checked becomes the layer's (its surfaces rendered anew).
    void takeRecord(FrameLayerParams p);
    SurfacePtr rectGradient(int W, int H, const std::array<qint32, 3>& colours, int un, bool autoCL, bool rep,
                            coffrel::FrameRecording* rec) const;
    SurfacePtr renderStyle(const FrameSource& src, QString& why);
    void parseSplineStr(const QString& text);
    void scaleSpline(double w, double h);
    void tileCurrSrf();
    SurfacePtr tiled(const SurfacePtr& s, int w, int h);
    void loadBorderPic();
    void setBorderWindow(const SurfacePtr& pic);
    bool findBorderWindow(const SurfacePtr& pic, int& left, int& top, int& right, int& bottom) const;
    QString rndBorderPicFile() const;
    SurfacePtr gradientSrfTurned();
    void paintTurnedGradients(coffrel::FrameContext& cc, double R, int n, bool stroke);
    void starCurve(coffrel::FrameContext& cc, double R, int n, int k, double inner, double bw, int mode);
    SurfacePtr shadowSrf(const SurfacePtr& src, qint32 colour);
    SurfacePtr tileOf(qint32 id);
    void drawFrame(coffrel::FrameContext& cc, SurfacePtr& out, const SurfacePtr& pic, int w, int h, int bw,
                   bool kpratio);
    void band(coffrel::FrameContext& cc, int w, int h, int bw);
    static void innerLine(coffrel::FrameContext& cc, int w, int h, int bw, double alpha, double shade = 1.0);
    static void pictureIn(coffrel::FrameContext& cc, const SurfacePtr& pic, int w, int h, int bw, bool kpratio);
    // The framed picture's surface for a w x h frame and a context on it: through the placement of the
    // getBorderSrf call under way, else w x h pixels drawn one to one.
    SurfacePtr framedCanvas(int w, int h);
    coffrel::FrameContext framedContext(const SurfacePtr& s);
    void randomGradientColours();

    FrameLayerParams m_p;
    quint64 m_revision = 0;
    mutable SurfacePtr m_currSrf;
    SurfacePtr m_currBorderSrf;
    // A random gradient (style 17) whose colours are drawn and whose surface is left to currSrf: every viewer
    // host resets two layers at its start, 8 MB of gradients at the default 1000 x 1000 that the first paint
    // never shows. The random draws stay in their order; the pixels are those the reset would have drawn.
    struct PendingRect {
        int w, h;
        std::array<qint32, 3> colours;
    };
    mutable std::optional<PendingRect> m_pendingRect;
    // The gradient drawAhead is drawing.
    mutable std::unique_ptr<coffrel::RowBandJob> m_ahead;
    // The random gradient a redraw let go, when nothing else held it: drawAhead puts the next one of its size in
    // place over it (every pixel is set) instead of on a new surface cleared first, 4 MB cleared and given back at
    // 1000 x 1000: about 0.5 ms of a page turn.
    mutable SurfacePtr m_spare;
    CExtPicSrf* m_borderBakSrf = nullptr;
    std::array<qint32, 10> m_rndColors{};
    std::vector<double> m_splinePts;
    double m_splineW = 0, m_splineH = 0;
    SurfacePtr m_borderPic;
    std::array<float, 4> m_winRatio{}, m_winRect{};
    PatternPtr m_maskPat, m_curveFillPat;
    SurfacePtr m_maskSrf;
    std::map<qint32, SurfacePtr> m_tiles;  // skin-library tiles by id, read once
    coffrel::FrameRecording* m_rec = nullptr;
    const FramePlacement* m_at = nullptr;  // while getBorderSrf draws through a placement
};
