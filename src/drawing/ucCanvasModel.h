#pragma once
// The canvas control's state and events, without a window: the picture windows, the composition engine and
// the tests talk to this; the widget ucCanvas (drawing/widgets/ucCanvas.h) shows it and feeds it the user's
// mouse, keys and drops.
//
// Layers, each a drawing surface of the canvas's size with its context, stacked by redraw() in this order:
//   back (fill, border, shade; rebuilt by applyBackSettings), decoration when decoratorLayerSwapped, base (the
//   picture), overlay, scene, text, decoration, popup, spare; then the control points when asked.
// The composed result lies in composedSurface(), premultiplied ARGB32, which the widget shows without a copy.
//
// Coordinates are canvas pixels; buttons 1 left, 2 right, 4 middle; shift bits 1 shift, 2 control, 4 alt
// (MouseButton, ShiftBit).
//
// Windows written against older names of the canvas find them here as:
//   pixelWidth/canvasWidth -> canvasWidth(); drawContext/canvasCC/baseContext -> baseContext();
//   overlayCC -> overlayContext(); decoratorCC/decorationContext -> decorationContext();
//   refresh/refreshCanvas/redraw -> redraw(showPoints); applyBackground/redrawBackground/applyBackSettings ->
//   applyBackSettings(redraw); resetCanvas/resetLayout/resetToDefault -> resetToDefault();
//   putBlock/writeData -> writeData(position, file); getBlock/readData -> readData(position, file);
//   getBlockFrom -> readBlock(device); savePicture/saveToFile/saveAs -> saveAs(kind, file);
//   backPicture/backPicFile -> backPicFile(); backBorderTile -> backBorderTileId(); wallpaper id -> backTileId();
//   gradient alpha, start and end colours and direction -> shadeAlpha, shadeColor, shadeEndColor, shadeDirection.
// Events: PaintCanvas/redraw request -> drawRequest; CanvasMouseButton -> mouseDownAt / mouseUpAt;
//   ControlPointHover -> cpMouseMove; CanvasKeyDown -> keyPressed; ControlPointDown -> cpSelected;
//   CanvasDblClick -> doubleClicked; ControlPointDblClick/cpDeleteRequest -> cpDoubleClicked;
//   CanvasOLEDragDrop -> dataDropped; CanvasMessage -> statusMessage; a redraw wanted by the canvas ->
//   refreshRequest. The picture requests (WantPictureData, WantPictureFile) are the owner's providers().
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <functional>

#include "common/Fail.h"
#include "drawing/ControlPoints.h"
#include "drawing/cCairo.h"

class QMimeData;

// Failures go through fail(op, why): the text is kept as lastError(), logged and raised as statusMessage.
class ucCanvasModel : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    enum Layer { BackLayer, BaseLayer, OverlayLayer, SceneLayer, TextLayer, DecorationLayer, PopupLayer, SpareLayer };
    static constexpr int LayerCount = 8;

    // Mouse buttons and shift bits as the events carry them; a set of buttons is their sum.
    enum MouseButton { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
    enum ShiftBit { ShiftKey = 1, ControlKey = 2, AltKey = 4 };
    // What the owner does with a drop.
    enum DropEffect { DropRefused = 0, DropCopy = 1, DropMove = 2 };
    // Direction of the shade over the background.
    enum ShadeDirection {
        ShadeLeftToRight = 0,
        ShadeTopToBottom = 1,
        ShadeTopLeftToBottomRight = 2,
        ShadeBottomLeftToTopRight = 3,
    };

    // Fill kinds of the background and of its border.
    enum FillKind {
        FillNone = 0,
        FillColor = 4,
        FillTile = 5,         // a wallpaper-library picture by id, tiled
        FillPictureFile = 6,  // fitted when backAutoFit, else tiled
        FillPictureData = 7,
        FillLinear = 12,  // three colours: start, middle, end
        FillCircular = 13,
        FillDiagonal = 14,
        FillBlocks = 15,
        FillBlocksRandom = 16,
        FillLinearRandom = 17,
        FillRandomTile = 18,
        FillCircularRandom = 19,
        FillDiagonalRandom = 20,
        FillRandomPicture = 21,
    };

    explicit ucCanvasModel(QObject* parent = nullptr);
    ~ucCanvasModel() override;

    // What the canvas asks its owner for while it builds a background; an unset member answers nothing.
    struct Providers {
        // The picture bytes of a wallpaper-library id (-999: any picture); empty when the owner has none.
        std::function<QByteArray(int id)> pictureData;
        // For id -999: a picture file of the owner's choice; empty leaves the pick to the canvas (a picture of
        // the folder of the current background picture, else of "背景图片").
        std::function<QString(int id)> pictureFile;
    };
    Providers& providers() { return providers_; }

    // ---- size and layers
    int canvasWidth() const { return w_; }
    int canvasHeight() const { return h_; }
    // Remakes the layers at a new size (at least 1 x 1); keepContent copies what they held. Rebuilds the
    // background, asks the owner to draw (drawRequest) and shows the result.
    void resize(int width, int height, bool keepContent = false);
    // Remakes the layers at the current size.
    void resizeLayers(bool keepContent = true) { resize(w_, h_, keepContent); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    ContextPtr layerContext(Layer l);
    // Asking for a layer's surface or context marks it in use: redraw() skips layers nobody asked for.
    SurfacePtr layerSurface(Layer l) const;
    void clearLayer(Layer l);
    ContextPtr backContext() { return layerContext(BackLayer); }
    SurfacePtr backSurface() const { return layers_[BackLayer].surface; }
    ContextPtr baseContext() { return layerContext(BaseLayer); }
    SurfacePtr baseSurface() const { return layerSurface(BaseLayer); }
    // Puts a context of the owner's in place of the base layer's (it must draw on a surface of the canvas's
    // size); null restores a context on the base surface.
    void setBaseContext(const ContextPtr& cc);
    ContextPtr overlayContext() { return layerContext(OverlayLayer); }
    ContextPtr sceneContext() { return layerContext(SceneLayer); }
    ContextPtr textContext() { return layerContext(TextLayer); }
    ContextPtr decorationContext() { return layerContext(DecorationLayer); }
    ContextPtr popupContext() { return layerContext(PopupLayer); }
    ContextPtr spareContext() { return layerContext(SpareLayer); }
    void resetOverlay() { clearLayer(OverlayLayer); }
    bool decoratorLayerSwapped() const { return decoSwapped_; }
    void setDecoratorLayerSwapped(bool v) { decoSwapped_ = v; }
    // Offsets the book views add to their page origin.
    int offsetX() const { return offX_; }
    int offsetY() const { return offY_; }
    void setOffsets(int x, int y)
    {
        offX_ = x;
        offY_ = y;
    }

    // ---- showing
    // Composes the layers (and the control points when showPoints) and tells the view to show them.
    void redraw(bool showPoints = false);
    bool pointsShown() const { return pointsShown_; }
    SurfacePtr composedSurface() const { return composed_; }
    // The composed picture as a QImage over the composed surface's memory (no copy).
    QImage composedImage() const;
    // A new surface holding a copy of the composed canvas.
    SurfacePtr snapshot() const { return composed_ ? composed_->copy() : nullptr; }
    // The shown picture; writing draws it fitted on the base layer and shows it.
    QImage canvasPicture() const { return composedImage().copy(); }
    void setCanvasPicture(const QImage& img);
    // Draws picture-file bytes scaled into the rectangle on the base layer; false for bytes that are no picture.
    bool drawPicture(const QByteArray& bytes, double left, double top, double width, double height);
    // One line of text centred on x with its top at `top`, on the base layer; `shadow` draws a dark shadow under it.
    void drawText(const QString& text, double x, double top, qint32 color, bool shadow, double fontSize);
    // Writes the composed picture: kinds "png", "jpg"/"jpeg", "bmp", "pdf", "svg". False on failure (an unknown
    // kind or a file that cannot be written also fails with a message).
    bool saveAs(const QString& kind, const QString& fileName);
    bool showModeFlag() const { return showMode_; }
    void setShowModeFlag(bool v) { showMode_ = v; }

    cControlPoints* controlPoints() const { return points_; }
    bool isDraggingPoint() const { return points_->isDraggingPoint(); }

    // ---- background
    int backFillKind() const { return fillKind_; }
    void setBackFillKind(int k) { fillKind_ = k; }
    // What fills the background for the current kind: a colour (4), a wallpaper id (5), a file path (6),
    // picture bytes (7) or three colours (gradients); writing stores it in the member of that kind.
    QVariant backFillSource() const;
    void setBackFillSource(const QVariant& v);
    int backBorderKind() const { return borderKind_; }
    void setBackBorderKind(int k) { borderKind_ = k; }
    QVariant backBorderSource() const;
    void setBackBorderSource(const QVariant& v);

    qint32 backColor() const { return backColor_; }  // under every fill
    void setBackColor(qint32 c) { backColor_ = c; }
    qint32 backFillColor() const { return fillColor_; }
    void setBackFillColor(qint32 c) { fillColor_ = c; }
    double backAlpha() const { return backAlpha_; }
    void setBackAlpha(double a) { backAlpha_ = a; }
    bool backAutoFit() const { return autoFit_; }
    void setBackAutoFit(bool v) { autoFit_ = v; }
    double backBorderWidth() const { return borderWidth_; }
    void setBackBorderWidth(double w) { borderWidth_ = w; }
    qint32 backBorderColor() const { return borderColor_; }
    void setBackBorderColor(qint32 c) { borderColor_ = c; }
    int backTileId() const { return tileId_; }
    void setBackTileId(int id) { tileId_ = id; }
    int backBorderTileId() const { return borderTileId_; }
    void setBackBorderTileId(int id) { borderTileId_ = id; }
    QString backPicFile() const { return picFile_; }
    void setBackPicFile(const QString& f) { picFile_ = f; }
    QString backBorderPicFile() const { return borderPicFile_; }
    void setBackBorderPicFile(const QString& f) { borderPicFile_ = f; }
    QByteArray backPicData() const { return picData_; }
    void setBackPicData(const QByteArray& b) { picData_ = b; }
    QByteArray backBorderPicData() const { return borderPicData_; }
    void setBackBorderPicData(const QByteArray& b) { borderPicData_ = b; }
    QVector<qint32> backGradient() const { return gradient_; }
    void setBackGradient(const QVector<qint32>& g) { gradient_ = threeColours(g); }
    QVector<qint32> backBorderGradient() const { return borderGradient_; }
    void setBackBorderGradient(const QVector<qint32>& g) { borderGradient_ = threeColours(g); }
    // Two values the owners keep with the background (a flag and a mode); the canvas stores them in its block.
    qint16 backFlag() const { return backFlag_; }
    void setBackFlag(qint16 f) { backFlag_ = f; }
    int backMode() const { return backMode_; }
    void setBackMode(int m) { backMode_ = m; }
    // The picture file the background shows now (a random pick included), or empty.
    QString backPictureFile() const { return shownPicFile_; }

    // Shade: a two-colour gradient laid over the background, in a ShadeDirection (0 left to right, 1 top to
    // bottom, 2 top-left to bottom-right, 3 bottom-left to top-right).
    bool makeShade() const { return makeShade_; }
    void setMakeShade(bool v) { makeShade_ = v; }
    double shadeAlpha() const { return shadeAlpha_; }
    void setShadeAlpha(double a) { shadeAlpha_ = a; }
    qint32 shadeColor() const { return shadeColor_; }
    void setShadeColor(qint32 c) { shadeColor_ = c; }
    qint32 shadeEndColor() const { return shadeEnd_; }
    void setShadeEndColor(qint32 c) { shadeEnd_ = c; }
    int shadeDirection() const { return shadeDir_; }
    void setShadeDirection(int d) { shadeDir_ = d; }

    // Rebuilds fill and border from the settings, paints the back layer, and shows the result when asked.
    void applyBackSettings(bool redrawToo = true);
    void rebuildBackFill();
    void rebuildBorderFill();
    // Paints the back layer from the fills built last.
    void paintBack();
    // All settings to their defaults, points removed, layers cleared.
    void resetToDefault();
    // Makes the layers when they do not exist yet.
    void prepare();

    // ---- the canvas's own settings block in layout files
    // Writes the block into the file from the 1-based byte position (the file is opened, written, closed);
    // the number of bytes written, 0 on failure.
    int writeData(int position, const QString& fileName) const;
    int readData(int position, const QString& fileName);
    // The same at the device's current position.
    int writeBlock(QIODevice& dev) const;
    int readBlock(QIODevice& dev);

    // ---- input, from the view or from tests
    void mousePress(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseRelease(int button, int shift, double x, double y);
    void mouseDoubleClick(int button, int shift, double x, double y);
    void keyDown(int keyCode, int shift);
    // The effect the owner left (a DropEffect: 0 refused, 1 copy, 2 move).
    int drop(const QMimeData* data, int effect, int button, int shift, double x, double y);
    void activate() { emit activated(); }

signals:
    // The owner redraws its composition on this context (the base layer's).
    void drawRequest(cCairoContext* cc);
    void mouseDownAt(int button, int shift, double x, double y);
    void mouseMoveAt(int button, int shift, double x, double y);
    void mouseUpAt(int button, int shift, double x, double y);
    // The pointer is over a control point.
    void cpMouseMove(cControlPoint* cp, int button, int shift, double x, double y);
    void keyPressed(int keyCode, int shift);
    // The composed picture was shown anew (after redraw) / the view painted it on screen.
    void repainted();
    void painted();
    // The owner should redraw the canvas (raised when a point drag ends).
    void refreshRequest();
    void cpSelected(cControlPoint* cp);
    void doubleClicked();
    void cpDoubleClicked(cControlPoint* cp);
    void activated();
    // effect: 0 refuses the drop.
    void dataDropped(const QMimeData* data, int& effect, int button, int shift, double x, double y);
    void statusMessage(const QString& msg);

protected:
    void reportFailure(const QString& text) override { emit statusMessage(text); }

public:
    // A gradient source cut or padded to its three colours.
    static QVector<qint32> threeColours(const QVector<qint32>& g);

private:
    struct LayerData {
        SurfacePtr surface;
        ContextPtr context;
        mutable bool used = false;
    };
    // The composed picture into the file in kind k (lower case, known); false when it could not be written.
    bool writePicture(const QString& k, const QString& fileName) const;
    SurfacePtr buildFill(int kind, const QVariant& source, bool border);
    SurfacePtr tileFromLibrary(int id);
    SurfacePtr randomPicture();
    void paintFill(cCairoContext& cc, const SurfacePtr& fill, int kind, double alpha);

    Providers providers_;
    int w_ = 1, h_ = 1;
    bool visible_ = true;
    std::array<LayerData, LayerCount> layers_;
    ContextPtr ownerBase_;
    SurfacePtr composed_;
    cControlPoints* points_;
    bool pointsShown_ = false;
    bool decoSwapped_ = false;
    bool showMode_ = false;
    int offX_ = 0, offY_ = 0;
    // drag state
    double grabDx_ = 0, grabDy_ = 0;
    QPointer<cControlPoint> hover_;

    // background settings
    int fillKind_ = FillColor;
    int borderKind_ = FillColor;
    qint32 backColor_ = 0;
    qint32 fillColor_ = 0;
    double backAlpha_ = 1.0;
    bool autoFit_ = true;
    double borderWidth_ = 0;
    qint32 borderColor_ = 0x808080;
    int tileId_ = 0, borderTileId_ = 0;
    QString picFile_, borderPicFile_, shownPicFile_;
    QByteArray picData_, borderPicData_;
    QVector<qint32> gradient_{0x402000, 0x806040, 0xc0a080};
    QVector<qint32> borderGradient_{0x404040, 0x808080, 0xc0c0c0};
    bool makeShade_ = false;
    double shadeAlpha_ = 0.5;
    qint32 shadeColor_ = 0, shadeEnd_ = 0xffffff;
    int shadeDir_ = ShadeTopToBottom;
    qint16 backFlag_ = 0;
    int backMode_ = 0;
    SurfacePtr fillSurface_, borderSurface_;
};
