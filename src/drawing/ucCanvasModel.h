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
#include "drawing/LayoutFile.h"
#include "drawing/cCairo.h"

class QMimeData;

// Failures go through fail(op, why): the text is kept as lastError(), logged and raised as statusMessage.
class ucCanvasModel : public QObject, public coffrel::FailReporter, public LayoutBlock {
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
    Providers& providers() { return m_providers; }

    // ---- size and layers
    int canvasWidth() const { return m_w; }
    int canvasHeight() const { return m_h; }
    // Remakes the layers at a new size (at least 1 x 1, at most pixelBudget pixels: a larger size asked for
    // shrinks, keeping its proportions, and statusMessage says so); keepContent copies what they held.
    // Rebuilds the background, asks the owner to draw (drawRequest) and shows the result.
    void resize(int width, int height, bool keepContent = false);
    // The most pixels a canvas holds: an 8K screen's, with room to spare.
    static constexpr qint64 pixelBudget = 40'000'000;
    // Remakes the layers at the current size.
    void resizeLayers(bool keepContent = true) { resize(m_w, m_h, keepContent); }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }

    ContextPtr layerContext(Layer l);
    // Asking for a layer's surface or context marks it in use: redraw() skips layers nobody asked for.
    SurfacePtr layerSurface(Layer l) const;
    void clearLayer(Layer l);
    ContextPtr backContext() { return layerContext(BackLayer); }
    SurfacePtr backSurface() const { return m_layers[BackLayer].surface; }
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
    bool decoratorLayerSwapped() const { return m_decoSwapped; }
    void setDecoratorLayerSwapped(bool v) { m_decoSwapped = v; }
    // Offsets the book views add to their page origin.
    int offsetX() const { return m_offX; }
    int offsetY() const { return m_offY; }
    void setOffsets(int x, int y)
    {
        m_offX = x;
        m_offY = y;
    }

    // ---- showing
    // Composes the layers (and the control points when showPoints) and tells the view to show them. The layers
    // are put together in row bands on the pool's threads (drawing/BandPaint.h): three layers of 1600 x 1000 in
    // about 1.3 ms instead of 3 on this machine's shared cores.
    void redraw(bool showPoints = false);
    bool pointsShown() const { return m_pointsShown; }
    SurfacePtr composedSurface() const { return m_composed; }
    // The composed picture as a QImage over the composed surface's memory (no copy).
    QImage composedImage() const;
    // A new surface holding a copy of the composed canvas.
    SurfacePtr snapshot() const { return m_composed ? m_composed->copy() : nullptr; }
    // The shown picture; writing draws it fitted on the base layer and shows it.
    QImage canvasPicture() const { return composedImage().copy(); }
    void setCanvasPicture(const QImage& img);
    // Draws picture-file bytes scaled into the rectangle on the base layer; false for bytes that are no picture.
    bool drawPicture(const QByteArray& bytes, double left, double top, double width, double height);
    // The same with the picture decoded already.
    bool drawPicture(const QImage& picture, double left, double top, double width, double height);
    // One line of text centred on x with its top at `top`, on the base layer; `shadow` draws a dark shadow under it.
    void drawText(const QString& text, double x, double top, qint32 color, bool shadow, double fontSize);
    // drawText on any context: the text centred on x, its top at top, in the context's font at fontSize.
    static void drawTextOn(cCairoContext& cc, const QString& text, double x, double top, qint32 color, bool shadow,
                           double fontSize);
    // Writes the composed picture: kinds "png", "jpg"/"jpeg", "bmp", "pdf", "svg". False on failure (an unknown
    // kind or a file that cannot be written also fails with a message).
    bool saveAs(const QString& kind, const QString& fileName);
    bool showModeFlag() const { return m_showMode; }
    void setShowModeFlag(bool v) { m_showMode = v; }

    cControlPoints* controlPoints() const { return m_points; }
    bool isDraggingPoint() const { return m_points->isDraggingPoint(); }

    // ---- background
    int backFillKind() const { return m_fillKind; }
    void setBackFillKind(int k) { m_fillKind = k; }
    // What fills the background for the current kind: a colour (4), a wallpaper id (5), a file path (6),
    // picture bytes (7) or three colours (gradients); writing stores it in the member of that kind.
    QVariant backFillSource() const;
    void setBackFillSource(const QVariant& v);
    int backBorderKind() const { return m_borderKind; }
    void setBackBorderKind(int k) { m_borderKind = k; }
    QVariant backBorderSource() const;
    void setBackBorderSource(const QVariant& v);

    qint32 backColor() const { return m_backColor; }  // under every fill
    void setBackColor(qint32 c) { m_backColor = c; }
    qint32 backFillColor() const { return m_fillColor; }
    void setBackFillColor(qint32 c) { m_fillColor = c; }
    double backAlpha() const { return m_backAlpha; }
    void setBackAlpha(double a) { m_backAlpha = a; }
    bool backAutoFit() const { return m_autoFit; }
    void setBackAutoFit(bool v) { m_autoFit = v; }
    double backBorderWidth() const { return m_borderWidth; }
    void setBackBorderWidth(double w) { m_borderWidth = w; }
    qint32 backBorderColor() const { return m_borderColor; }
    void setBackBorderColor(qint32 c) { m_borderColor = c; }
    int backTileId() const { return m_tileId; }
    void setBackTileId(int id) { m_tileId = id; }
    int backBorderTileId() const { return m_borderTileId; }
    void setBackBorderTileId(int id) { m_borderTileId = id; }
    QString backPicFile() const { return m_picFile; }
    void setBackPicFile(const QString& f) { m_picFile = f; }
    QString backBorderPicFile() const { return m_borderPicFile; }
    void setBackBorderPicFile(const QString& f) { m_borderPicFile = f; }
    QByteArray backPicData() const { return m_picData; }
    void setBackPicData(const QByteArray& b) { m_picData = b; }
    QByteArray backBorderPicData() const { return m_borderPicData; }
    void setBackBorderPicData(const QByteArray& b) { m_borderPicData = b; }
    QVector<qint32> backGradient() const { return m_gradient; }
    void setBackGradient(const QVector<qint32>& g) { m_gradient = threeColours(g); }
    QVector<qint32> backBorderGradient() const { return m_borderGradient; }
    void setBackBorderGradient(const QVector<qint32>& g) { m_borderGradient = threeColours(g); }
    // Two values the owners keep with the background (a flag and a mode); the canvas stores them in its block.
    qint16 backFlag() const { return m_backFlag; }
    void setBackFlag(qint16 f) { m_backFlag = f; }
    int backMode() const { return m_backMode; }
    void setBackMode(int m) { m_backMode = m; }
    // The picture file the background shows now (a random pick included), or empty.
    QString backPictureFile() const { return m_shownPicFile; }

    // Shade: a two-colour gradient laid over the background, in a ShadeDirection (0 left to right, 1 top to
    // bottom, 2 top-left to bottom-right, 3 bottom-left to top-right).
    bool makeShade() const { return m_makeShade; }
    void setMakeShade(bool v) { m_makeShade = v; }
    double shadeAlpha() const { return m_shadeAlpha; }
    void setShadeAlpha(double a) { m_shadeAlpha = a; }
    qint32 shadeColor() const { return m_shadeColor; }
    void setShadeColor(qint32 c) { m_shadeColor = c; }
    qint32 shadeEndColor() const { return m_shadeEnd; }
    void setShadeEndColor(qint32 c) { m_shadeEnd = c; }
    int shadeDirection() const { return m_shadeDir; }
    void setShadeDirection(int d) { m_shadeDir = d; }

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
    // The canvas's party of a picture layout file (modCairo::loadLayoutFile, ModPubDB::saveLayoutFile): the
    // same block. Loading takes exactly the bytes saving wrote, or nothing, and shows the loaded background.
    bool saveBlock(QByteArray& out) override;
    bool loadBlock(const QByteArray& block) override;
    bool acceptsBlock(const QByteArray& block) override;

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
    bool drawSurfaceAt(const SurfacePtr& picture, double left, double top, double width, double height);
    // A layer's surface is made the first time it is asked for (a window drawing on two layers keeps two
    // surfaces, not eight); made, it follows the canvas's size.
    struct LayerData {
        SurfacePtr surface;
        ContextPtr context;
        bool used = false;
        // Known to be all transparent: made or cleared, and its context or surface not handed out since.
        bool clear = true;
    };
    const LayerData& madeLayer(Layer l) const;
    // The composed picture into the file in kind k (lower case, known); false when it could not be written.
    bool writePicture(const QString& k, const QString& fileName) const;
    SurfacePtr buildFill(int kind, const QVariant& source, bool border);
    SurfacePtr tileFromLibrary(int id);
    SurfacePtr randomPicture();
    void paintFill(cCairoContext& cc, const SurfacePtr& fill, int kind, double alpha);

    Providers m_providers;
    int m_w = 1, m_h = 1;
    bool m_visible = true;
    mutable std::array<LayerData, LayerCount> m_layers;
    ContextPtr m_ownerBase;
    SurfacePtr m_composed;
    cControlPoints* m_points;
    bool m_pointsShown = false;
    bool m_decoSwapped = false;
    bool m_showMode = false;
    int m_offX = 0, m_offY = 0;
    // drag state
    double m_grabDx = 0, m_grabDy = 0;
    QPointer<cControlPoint> m_hover;

    // background settings
    int m_fillKind = FillColor;
    int m_borderKind = FillColor;
    qint32 m_backColor = 0;
    qint32 m_fillColor = 0;
    double m_backAlpha = 1.0;
    bool m_autoFit = true;
    double m_borderWidth = 0;
    qint32 m_borderColor = 0x808080;
    int m_tileId = 0, m_borderTileId = 0;
    QString m_picFile, m_borderPicFile, m_shownPicFile;
    QByteArray m_picData, m_borderPicData;
    QVector<qint32> m_gradient{0x402000, 0x806040, 0xc0a080};
    QVector<qint32> m_borderGradient{0x404040, 0x808080, 0xc0c0c0};
    bool m_makeShade = false;
    double m_shadeAlpha = 0.5;
    qint32 m_shadeColor = 0, m_shadeEnd = 0xffffff;
    int m_shadeDir = ShadeTopToBottom;
    qint16 m_backFlag = 0;
    int m_backMode = 0;
    SurfacePtr m_fillSurface, m_borderSurface;
};
