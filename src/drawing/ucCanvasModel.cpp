/*
 * Keeps a canvas as a stack of same-sized cairo layers and puts them together into one composed
 * surface, which is shown, read back as an image or saved to a file. The background goes through
 * its settings first: fills are built as whole-canvas surfaces, painted into the back layer, and
 * redraw then composes the stack. Layers other than the back are made on first request and carry
 * flags that tell redraw which hold something. The same settings travel as a binary block that can
 * sit inside a larger file. Mouse input goes to the control points first and is otherwise passed
 * on as signals.
 */
#include "drawing/ucCanvasModel.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/AppGlobals.h"
#include "common/Random.h"
#include "drawing/BandPaint.h"
#include "drawing/ColorPack.h"

namespace {
// QDataStream writes big-endian unless told otherwise, so the four letters stand in this order at
// the start of a block. readBlock refuses anything that does not begin with them.
constexpr quint32 kBlockMagic = 0x43564e31;  // "CVN1"
constexpr qint32 kBlockVersion = 1;

void setRgb(cairo_t* cr, qint32 c, double a)
{
    cairo_set_source_rgba(cr, coffrel::colorRed(c) / 255.0, coffrel::colorGreen(c) / 255.0,
                          coffrel::colorBlue(c) / 255.0, a);
}

// Places the colours at 0, 0.5 and 1; the division by 2.0 keeps the middle offset from becoming 0.
// g must hold at least three entries, which threeColours and randomColours both provide.
void addStops(cCairoPattern& p, const QVector<qint32>& g)
{
    for (int i = 0; i < 3; ++i)
        p.addColorStop(i / 2.0, g[i]);
}

PatternPtr adoptPattern(cairo_pattern_t* p)
{
    return std::make_shared<cCairoPattern>(p);
}

QVector<qint32> randomColours()
{
    return {modGDIPlus::randomColor(255), modGDIPlus::randomColor(255), modGDIPlus::randomColor(255)};
}

// Judged by the name alone, in any letter case: "a.PNG" passes and the content is not looked at. A
// file that passes can still fail to load.
bool isPictureFile(const QString& path)
{
    static const QStringList exts{"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff", "webp"};
    return exts.contains(QFileInfo(path).suffix().toLower());
}
}  // namespace

ucCanvasModel::ucCanvasModel(QObject* parent) : QObject(parent), m_points(new cControlPoints(this))
{
    prepare();
}

ucCanvasModel::~ucCanvasModel() = default;

// Gives exactly three entries, so that code indexing 0 to 2 needs no check: an empty list becomes
// {0, 0, 0}, {5} becomes {5, 5, 5}, and {1, 2, 3, 4} loses its last entry.
QVector<qint32> ucCanvasModel::threeColours(const QVector<qint32>& g)
{
    QVector<qint32> out = g;
    if (out.isEmpty())
        out.push_back(0);
    while (out.size() < 3)
        out.push_back(out.back());
    out.resize(3);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Layers

void ucCanvasModel::prepare()
{
    // Does something only while there is no composition, so calling it again neither resizes nor
    // clears a canvas that is already made.
    if (!m_composed)
        resize(m_w, m_h, false);
}

// Settles the size, replaces the surfaces, then rebuilds the background, lets the owner draw and
// composes. The order matters: the fills, the back and layers made on demand all take their size
// from m_w and m_h.
void ucCanvasModel::resize(int width, int height, bool keepContent)
{
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
    // Each layer is a surface of the canvas's size: beyond the pixel budget both sides shrink alike.
    if (qint64(width) * height > pixelBudget) {
        // Scaling each side by the square root of the ratio scales the area by the ratio itself:
        // an area four times the budget gives k = 0.5, so both sides halve. Cutting to whole
        // pixels rounds down, towards the budget.
        const double k = std::sqrt(double(pixelBudget) / (double(width) * double(height)));
        width = std::max(1, int(width * k));
        height = std::max(1, int(height * k));
        // The message counts pixels in units of ten thousand, hence the division.
        emit statusMessage(QStringLiteral("画布不能大于%1万像素，已缩小为%2×%3。")
                               .arg(pixelBudget / 10000)
                               .arg(width)
                               .arg(height));
    }
    // Without a composition the size counts as changed even when the numbers agree, so the first
    // call from prepare makes the surfaces.
    const bool sameSize = m_composed && width == m_w && height == m_h;
    for (int i = 0; i < LayerCount; ++i) {
        LayerData& l = m_layers[i];
        // A layer nobody has asked for holds nothing and is made on its first use (madeLayer).
        if (i != BackLayer && !l.used) {
            l.surface.reset();
            l.context.reset();
            continue;
        }
        // The old surface is reused only when both its size and its content are to stay. In the
        // other cases a new one is made, which is also how the old content is dropped.
        SurfacePtr s = sameSize && keepContent ? l.surface : cCairoSurface::create(width, height);
        if (!s)
            continue;
        // The old content is copied unscaled to the top left corner: a smaller canvas cuts it off
        // at the right and bottom.
        if (keepContent && l.surface && s != l.surface) {
            if (ContextPtr cc = s->createContext()) {
                cc->setSourceSurface(l.surface, 0, 0);
                cc->paint();
            }
        }
        // A new surface that received no copy holds nothing, so redraw may leave it out and
        // clearLayer need not clear it. This has to be decided before l.surface is replaced, or
        // the comparison would find no difference.
        if (s != l.surface && !keepContent)
            l.clear = true;
        // A context belongs to one surface, so the two are replaced together. A context handed out
        // earlier still draws on the old surface: callers must ask for it again after a resize.
        if (s != l.surface) {
            l.surface = s;
            l.context = s->createContext();
        }
    }
    if (m_ownerBase && (!m_ownerBase->surface() || m_ownerBase->surface()->width() != width ||
                        m_ownerBase->surface()->height() != height))
        m_ownerBase.reset();
    if (!sameSize || !m_composed)
        m_composed = cCairoSurface::create(width, height);
    m_w = width;
    m_h = height;
    // No redraw yet, because the base layer may still be drawn by the owner; the one at the end
    // shows both.
    applyBackSettings(false);
    // Asking for the base context makes the base layer if need be. The local pointer keeps the
    // context alive during the signal, and the signal comes before redraw so that what a directly
    // connected owner draws is in the composition.
    if (m_visible) {
        ContextPtr base = baseContext();
        emit drawRequest(base.get());
    }
    redraw(m_pointsShown);
}

// Makes the layer's surface on first use and marks it used, so later resizes keep it. Before there
// is a composition, or when creation fails, surface and context stay null.
const ucCanvasModel::LayerData& ucCanvasModel::madeLayer(Layer l) const
{
    LayerData& d = m_layers[l];
    d.used = true;
    if (!d.surface && m_composed) {
        d.surface = cCairoSurface::create(m_w, m_h);
        d.context = d.surface ? d.surface->createContext() : nullptr;
    }
    return d;
}

// Any request counts as drawing: the clear mark is taken off even if the caller then draws
// nothing, since the model cannot see what is done through the context. An owner's context stands
// in for the base layer while one is set.
ContextPtr ucCanvasModel::layerContext(Layer l)
{
    if (l < 0 || l >= LayerCount)
        return nullptr;
    m_layers[l].clear = false;
    if (l == BaseLayer && m_ownerBase) {
        m_layers[l].used = true;
        return m_ownerBase;
    }
    return madeLayer(l).context;
}

SurfacePtr ucCanvasModel::layerSurface(Layer l) const
{
    if (l < 0 || l >= LayerCount)
        return nullptr;
    // The caller may write pixels into the surface, so it counts as filled from here on, just as
    // with layerContext.
    m_layers[l].clear = false;
    if (l == BaseLayer && m_ownerBase) {
        m_layers[l].used = true;
        return m_ownerBase->surface();
    }
    return madeLayer(l).surface;
}

// Takes an outside context as the base layer only when its surface has exactly the canvas's size,
// as redraw lays layers on each other unscaled. Null or another size goes back to the model's own
// base layer, whose content was left alone meanwhile.
void ucCanvasModel::setBaseContext(const ContextPtr& cc)
{
    if (cc && cc->surface() && cc->surface()->width() == m_w && cc->surface()->height() == m_h)
        m_ownerBase = cc;
    else
        m_ownerBase.reset();
}

void ucCanvasModel::clearLayer(Layer l)
{
    if (l < 0 || l >= LayerCount)
        return;
    // A layer nothing was drawn into since it was cleared (or never made) is not cleared again (a full-HD layer
    // costs about 1 ms), and redraw leaves it out.
    const bool owned = l == BaseLayer && m_ownerBase;
    if (!owned && (!m_layers[l].surface || m_layers[l].clear))
        return;
    SurfacePtr s = owned ? m_ownerBase->surface() : m_layers[l].surface;
    s->clear();
    // The mark describes the model's own surface only. The owner can draw into its surface without
    // asking here, so that one is cleared on every call and is put into every composition.
    if (!owned)
        m_layers[l].clear = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Showing

void ucCanvasModel::redraw(bool showPoints)
{
    // Remembered because other methods call redraw with this value and so keep the points shown or
    // hidden as they were last.
    m_pointsShown = showPoints;
    if (!m_composed)
        return;
    // The layers to put together, bottom first: the back always, the others when they hold something (layers
    // nobody asked a context for, or cleared since, hold nothing).
    std::vector<SurfacePtr> stack;
    stack.reserve(LayerCount);
    auto put = [&](Layer l, bool first) {
        SurfacePtr s = (l == BaseLayer && m_ownerBase) ? m_ownerBase->surface() : m_layers[l].surface;
        if (!s)
            return;
        // The back skips this test through first: paintBack draws on its surface directly and
        // leaves the marks alone, so after a resize it can be marked clear although it is painted.
        if (!first && (!m_layers[l].used || m_layers[l].clear) && !(l == BaseLayer && m_ownerBase))
            return;
        stack.push_back(std::move(s));
    };
    put(BackLayer, true);
    // Swapped, the decoration lies directly on the back and under the base layer; otherwise it
    // lies above the text and below the popup layer.
    if (m_decoSwapped)
        put(DecorationLayer, false);
    put(BaseLayer, false);
    put(OverlayLayer, false);
    put(SceneLayer, false);
    put(TextLayer, false);
    if (!m_decoSwapped)
        put(DecorationLayer, false);
    put(PopupLayer, false);
    put(SpareLayer, false);
    const auto compose = [&](cairo_t* cr, const std::vector<SurfacePtr>& layers) {
        for (size_t i = 0; i < layers.size(); ++i) {
            // The bottom layer replaces what the composition held, so nothing of the previous
            // frame shows through its transparent parts; the others are blended over it.
            cairo_set_operator(cr, i == 0 ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
            cairo_set_source_surface(cr, layers[i]->surface(), 0, 0);
            cairo_paint(cr);
        }
    };
    // A pixel of the composition comes from the same pixel of each layer alone: the rows are put together in
    // bands on the pool's threads, each band over rows of its own of every layer (drawing/BandPaint.h).
    const bool rowsOfAll = std::all_of(stack.begin(), stack.end(), [this](const SurfacePtr& s) {
        // Each band needs the same rows from every layer, so one layer of another height, or one
        // that gives no row view, sends the whole composition the plain way below. A single row is
        // enough to try it.
        return s->height() == m_composed->height() && coffrel::surfaceRows(s, 0, 1) != nullptr;
    });
    bool banded = false;
    if (rowsOfAll) {
        // Pending drawing is finished here, on one thread, before several bands read the same
        // layers at once.
        for (const SurfacePtr& s : stack)
            s->flush();
        banded = coffrel::paintInRowBands(m_composed, [&](cCairoContext& cc, int y0, int y1) {
            std::vector<SurfacePtr> rows;
            rows.reserve(stack.size());
            for (const SurfacePtr& s : stack)
                rows.push_back(coffrel::surfaceRows(s, y0, y1));
            // The row views begin at row y0 of their layers, so they are drawn at the band's own
            // origin; a transform left on the band's context would shift them.
            cairo_identity_matrix(cc.cr());
            compose(cc.cr(), rows);
        });
    }
    if (!banded) {
        ContextPtr composer = m_composed->createContext();
        if (!composer)
            return;
        compose(composer->cr(), stack);
    }
    // The points go into the composition and into no layer, so the next redraw without them
    // removes them. They are drawn after the bands because a point can lie across a band's edge.
    if (showPoints && m_points->count() > 0) {
        ContextPtr cc = m_composed->createContext();
        m_points->drawAll(*cc);
    }
    m_composed->flush();
    emit repainted();
}

QImage ucCanvasModel::composedImage() const
{
    return m_composed ? m_composed->image() : QImage();
}

void ucCanvasModel::setCanvasPicture(const QImage& img)
{
    SurfacePtr s = cCairoSurface::fromImage(img);
    if (!s)
        return;
    ContextPtr cc = baseContext();
    // Emptied first so that transparent parts of the new picture do not show the old base content.
    // An image that gives no surface has already returned and changes nothing.
    cc->clear();
    cc->drawSurface(s, 0, 0, m_w, m_h, 1, 1.0, true);
    redraw(m_pointsShown);
}

bool ucCanvasModel::drawPicture(const QByteArray& bytes, double left, double top, double width, double height)
{
    return drawSurfaceAt(cCairoSurface::fromBytes(bytes), left, top, width, height);
}

bool ucCanvasModel::drawPicture(const QImage& picture, double left, double top, double width, double height)
{
    return drawSurfaceAt(cCairoSurface::fromImage(picture), left, top, width, height);
}

// Draws into the base layer without composing: the picture shows after the next redraw, which lets
// a caller draw several things first. It returns false only when the picture gave no surface.
bool ucCanvasModel::drawSurfaceAt(const SurfacePtr& s, double left, double top, double width, double height)
{
    if (!s)
        return false;
    baseContext()->drawSurface(s, left, top, width, height, 1, 1.0, false);
    return true;
}

void ucCanvasModel::drawText(const QString& text, double x, double top, qint32 color, bool shadow, double fontSize)
{
    drawTextOn(*baseContext(), text, x, top, color, shadow, fontSize);
}

// x is the middle of the text and top its upper edge: a text 80 wide at x = 100 starts at 60, its
// shadow at 61. A font size of 0 or less becomes 12.
void ucCanvasModel::drawTextOn(cCairoContext& cc, const QString& text, double x, double top, qint32 color, bool shadow,
                               double fontSize)
{
    // Selected before measuring, because the width that centres the text depends on the font and
    // its size.
    cc.selectFont(cc.font().name, fontSize > 0 ? fontSize : 12, color);
    double w = 0, h = 0;
    cc.textExtents(text, w, h);
    if (shadow) {
        // The shadow goes first so that the text covers it. Selecting a font also sets the colour,
        // so the text's own colour has to be selected again afterwards.
        cc.selectFont(cc.font().name, fontSize > 0 ? fontSize : 12, 0);
        cc.showText(x - w / 2 + 1, top + 1, text, 0.6);
        cc.selectFont(cc.font().name, fontSize > 0 ? fontSize : 12, color);
    }
    cc.showText(x - w / 2, top, text);
}

bool ucCanvasModel::saveAs(const QString& kind, const QString& fileName)
{
    if (!m_composed || fileName.isEmpty())
        return false;
    // ".PNG", "PNG" and "png" all name the same kind.
    const QString k = kind.toLower().remove(QLatin1Char('.'));
    static const QStringList kinds{"png", "jpg", "jpeg", "bmp", "pdf", "svg"};
    if (!kinds.contains(k))
        return fail(QStringLiteral("saveAs"), QStringLiteral("不支持的格式 ") + kind);
    if (!writePicture(k, fileName))
        return fail(QStringLiteral("saveAs"), QStringLiteral("无法写入 ") + fileName);
    return true;
}

bool ucCanvasModel::writePicture(const QString& kind, const QString& fileName) const
{
    const QString k = kind.toLower().remove(QLatin1Char('.'));
    // The two writers report success differently: the PNG one with 0, the JPG one with a number
    // above 0.
    if (k == QLatin1String("png"))
        return m_composed->writeToPNG(fileName) == 0;
    if (k == QLatin1String("jpg") || k == QLatin1String("jpeg"))
        return m_composed->writeToJPG(fileName, 95) > 0;
    if (k == QLatin1String("bmp")) {
        QByteArray b = m_composed->contentBytes(QStringLiteral("bmp"));
        QFile f(fileName);
        // The order of the tests counts: an empty encoding stops before the file is opened, so an
        // existing file is not truncated for nothing. A short write counts as a failure.
        return !b.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
    }
    if (k != QLatin1String("pdf") && k != QLatin1String("svg"))
        return false;  // saveAs has refused the kind already
    const QByteArray path = QFile::encodeName(fileName);
    // A vector page surface of its own (no image surface, so not a cCairoSurface), released on every path.
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> vs(
        k == QLatin1String("pdf") ? cairo_pdf_surface_create(path.constData(), m_w, m_h)
                                  : cairo_svg_surface_create(path.constData(), m_w, m_h),
        &cairo_surface_destroy);
    // cairo reports a failed creation through the surface's status, not by a null pointer.
    if (cairo_surface_status(vs.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    {
        // The inner scope ends the page's context before the surface is finished. One canvas pixel
        // is one point of a PDF page, so a canvas 720 wide gives a page 10 inches wide.
        cCairoContext page(cairo_create(vs.get()), nullptr);
        page.setSourceSurface(m_composed, 0, 0);
        page.paint();
        cairo_show_page(page.cr());
    }
    // Finishing writes out what is still pending, so the status is read again only after it: a
    // write error can show up as late as this.
    cairo_surface_finish(vs.get());
    const bool ok = cairo_surface_status(vs.get()) == CAIRO_STATUS_SUCCESS;
    return ok && QFileInfo(fileName).size() > 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Background

// The background and the border keep the same kinds of source; these two read and write whichever field the
// fill kind uses.
static QVariant sourceOfKind(int kind, qint32 colour, int tile, const QString& file, const QByteArray& data,
                             const QVector<qint32>& gradient)
{
    switch (kind) {
        case ucCanvasModel::FillColor:
            return colour;
        case ucCanvasModel::FillTile:
            return tile;
        case ucCanvasModel::FillPictureFile:
            return file;
        case ucCanvasModel::FillPictureData:
            return data;
        case ucCanvasModel::FillRandomTile:
        case ucCanvasModel::FillRandomPicture:
        case ucCanvasModel::FillNone:
            return {};
        // All gradient and strip kinds share the three colours, the random ones too, so their last
        // drawn colours can be read back here.
        default:
            return QVariant::fromValue(gradient);
    }
}

// Stores v in the field that kind uses, so the kind must be set before its source. A value that
// cannot be turned into a colour list leaves the gradient as it was; kinds without a source ignore
// v.
static void setSourceOfKind(int kind, const QVariant& v, qint32& colour, int& tile, QString& file, QByteArray& data,
                            QVector<qint32>& gradient)
{
    switch (kind) {
        case ucCanvasModel::FillColor:
            colour = v.toInt();
            break;
        case ucCanvasModel::FillTile:
            tile = v.toInt();
            break;
        case ucCanvasModel::FillPictureFile:
            file = v.toString();
            break;
        case ucCanvasModel::FillPictureData:
            data = v.toByteArray();
            break;
        case ucCanvasModel::FillRandomTile:
        case ucCanvasModel::FillRandomPicture:
        case ucCanvasModel::FillNone:
            break;
        default:
            if (v.canConvert<QVector<qint32>>())
                gradient = ucCanvasModel::threeColours(v.value<QVector<qint32>>());
            break;
    }
}

QVariant ucCanvasModel::backFillSource() const
{
    return sourceOfKind(m_fillKind, m_fillColor, m_tileId, m_picFile, m_picData, m_gradient);
}

// Only stores the value: the fill is built and painted by the next applyBackSettings.
void ucCanvasModel::setBackFillSource(const QVariant& v)
{
    setSourceOfKind(m_fillKind, v, m_fillColor, m_tileId, m_picFile, m_picData, m_gradient);
}

QVariant ucCanvasModel::backBorderSource() const
{
    return sourceOfKind(m_borderKind, m_borderColor, m_borderTileId, m_borderPicFile, m_borderPicData,
                        m_borderGradient);
}

void ucCanvasModel::setBackBorderSource(const QVariant& v)
{
    setSourceOfKind(m_borderKind, v, m_borderColor, m_borderTileId, m_borderPicFile, m_borderPicData, m_borderGradient);
}

SurfacePtr ucCanvasModel::tileFromLibrary(int id)
{
    if (!m_providers.pictureData)
        return nullptr;
    return cCairoSurface::fromBytes(m_providers.pictureData(id));
}

// Asks the owner for a file first, then picks one from a folder, without its subfolders. Null
// comes back when no picture file is found or the chosen one cannot be loaded, and m_shownPicFile
// then stays as it was.
SurfacePtr ucCanvasModel::randomPicture()
{
    QString file = m_providers.pictureFile ? m_providers.pictureFile(-999) : QString();
    if (file.isEmpty()) {
        // Nobody answered: a picture from the folder of the current background picture, else "背景图片".
        QString folder = QFileInfo(m_picFile).absolutePath();
        if (m_picFile.isEmpty() || !QFileInfo(folder).isDir())
            folder = appFolder + QStringLiteral("背景图片");
        QStringList files;
        const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo& fi : infos)
            if (isPictureFile(fi.fileName()))
                files << fi.absoluteFilePath();
        if (files.isEmpty())
            return nullptr;
        file = files.at(coffrel::appRandom().bounded(qint32(files.size())));
    }
    SurfacePtr s = cCairoSurface::fromFile(file);
    if (s)
        m_shownPicFile = file;
    return s;
}

// Works in two steps: the first switches draw random colours or load a picture, the last one
// paints a surface of the canvas's size. Null means there is nothing to lay over the back colour.
SurfacePtr ucCanvasModel::buildFill(int kind, const QVariant& source, bool border)
{
    QVector<qint32>& grad = border ? m_borderGradient : m_gradient;
    switch (kind) {
        case FillBlocksRandom:
        case FillLinearRandom:
        case FillCircularRandom:
        case FillDiagonalRandom:
            // grad refers to the member, so the colours just drawn are also those that writeBlock
            // saves and the source getters return. Each rebuild draws new ones, a resize included.
            grad = randomColours();
            break;
        default:
            break;
    }
    SurfacePtr picture;
    bool tiled = false;
    switch (kind) {
        case FillTile:
            picture = tileFromLibrary(source.toInt());
            tiled = true;
            break;
        case FillRandomTile:
            picture = tileFromLibrary(-999);
            tiled = true;
            break;
        case FillPictureFile:
            picture = cCairoSurface::fromFile(source.toString());
            if (picture && !border)
                m_shownPicFile = source.toString();
            // Without auto-fit a picture repeats at its own size; with it, it is stretched to the
            // canvas.
            tiled = !m_autoFit;
            break;
        case FillPictureData:
            picture = cCairoSurface::fromBytes(source.toByteArray());
            tiled = !m_autoFit;
            break;
        case FillRandomPicture:
            picture = randomPicture();
            tiled = !m_autoFit;
            break;
        default:
            break;
    }

    SurfacePtr out = cCairoSurface::create(m_w, m_h);
    ContextPtr cc = out ? out->createContext() : nullptr;
    if (!cc)
        return nullptr;
    cairo_t* cr = cc->cr();
    const double w = m_w, h = m_h;
    PatternPtr p;
    switch (kind) {
        case FillColor:
            setRgb(cr, source.toInt(), 1.0);
            cairo_paint(cr);
            break;
        case FillLinear:
        case FillLinearRandom:
            p = adoptPattern(cairo_pattern_create_linear(0, 0, 0, h));
            addStops(*p, grad);
            break;
        case FillCircular:
        case FillCircularRandom:
            // The radius is half the diagonal, so the last colour is reached exactly in the
            // corners: 400 by 300 gives 500 / 2 = 250.
            p = adoptPattern(cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::hypot(w, h) / 2));
            addStops(*p, grad);
            break;
        case FillDiagonal:
        case FillDiagonalRandom:
            // The position along the gradient is (x + y) / 96, so on the top row the third colour
            // comes at x = 96. Reflecting runs the colours back to the first at x = 192, which
            // avoids a hard edge at each repeat.
            p = adoptPattern(cairo_pattern_create_linear(0, 0, 48, 48));
            addStops(*p, grad);
            p->setExtend(CAIRO_EXTEND_REFLECT);
            break;
        case FillBlocks:
        case FillBlocksRandom: {
            // Horizontal strips stepping through the three colours.
            const double strip = std::max(8.0, h / 12.0);
            // A height of 600 gives twelve strips of 50. A height of 60 would give strips of 5, so
            // the minimum of 8 applies and the eighth strip is cut off by the lower edge.
            for (int i = 0; i * strip < h; ++i) {
                cairo_rectangle(cr, 0, i * strip, w, strip);
                setRgb(cr, grad[i % 3], 1.0);
                cairo_fill(cr);
            }
            break;
        }
        default:
            if (picture) {
                if (tiled) {
                    cc->paint(1.0, picture->createPattern(CAIRO_EXTEND_REPEAT));
                } else {
                    // Width and height are scaled separately, so the picture fills the canvas
                    // without keeping its proportions.
                    cairo_scale(cr, w / picture->width(), h / picture->height());
                    cairo_set_source_surface(cr, picture->surface(), 0, 0);
                    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                    // Padding repeats the edge pixels outwards, so filtering at the rim does not
                    // blend in transparency from beyond the picture.
                    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                    cairo_paint(cr);
                }
            } else {
                return nullptr;  // nothing to show: the back colour stays
            }
            break;
    }
    if (p)
        cc->paint(1.0, p);
    return out;
}

void ucCanvasModel::rebuildBackFill()
{
    m_fillSurface = buildFill(m_fillKind, backFillSource(), false);
}

void ucCanvasModel::rebuildBorderFill()
{
    // Without a border nothing is built, which saves loading its picture and leaves random border
    // colours undrawn.
    m_borderSurface = m_borderWidth > 0 ? buildFill(m_borderKind, backBorderSource(), true) : nullptr;
}

// Paints from the bottom up: back colour, fill, shade, border. The fills must have been built
// already; applyBackSettings sees to the order.
void ucCanvasModel::paintBack()
{
    SurfacePtr back = m_layers[BackLayer].surface;
    ContextPtr cc = back ? back->createContext() : nullptr;
    if (!cc)
        return;
    cairo_t* cr = cc->cr();
    setRgb(cr, m_backColor, 1.0);
    // Replaces the old back outright; the later steps need blending again, so the operator is put
    // back right after.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const double alpha = std::clamp(m_backAlpha, 0.0, 1.0);
    if (m_fillSurface && alpha > 0) {
        cairo_set_source_surface(cr, m_fillSurface->surface(), 0, 0);
        cairo_paint_with_alpha(cr, alpha);
    }
    if (m_makeShade && m_shadeAlpha > 0) {
        // These ends run from left to right, and each case moves only what differs: from bottom
        // left to top right, the line goes from (0, m_h) to (m_w, 0).
        double x0 = 0, y0 = 0, x1 = m_w, y1 = 0;
        switch (m_shadeDir) {
            case ShadeTopToBottom:
                x1 = 0;
                y1 = m_h;
                break;
            case ShadeTopLeftToBottomRight:
                y1 = m_h;
                break;
            case ShadeBottomLeftToTopRight:
                y0 = m_h;
                break;
            default:
                break;
        }
        PatternPtr p = adoptPattern(cairo_pattern_create_linear(x0, y0, x1, y1));
        p->addColorStop(0, m_shadeColor);
        p->addColorStop(1, m_shadeEnd);
        cc->paint(std::min(m_shadeAlpha, 1.0), p);
    }
    // At most half the shorter side, so the inner rectangle never gets a negative size: on 100 by
    // 40 a border of 30 becomes 20, the inner height 0, and the border covers everything.
    const double bw = std::min(m_borderWidth, std::min(m_w, m_h) / 2.0);
    if (bw > 0) {
        // With the even-odd rule the inner rectangle cuts a hole into the outer one, and only the
        // frame between them is filled.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, 0, 0, m_w, m_h);
        cairo_rectangle(cr, bw, bw, m_w - 2 * bw, m_h - 2 * bw);
        // The border's fill is as large as the canvas, so the frame shows the matching parts of
        // it. When none could be built, the plain border colour is used.
        if (m_borderSurface)
            cairo_set_source_surface(cr, m_borderSurface->surface(), 0, 0);
        else
            setRgb(cr, m_borderColor, 1.0);
        cairo_fill(cr);
    }
}

void ucCanvasModel::applyBackSettings(bool redrawToo)
{
    rebuildBackFill();
    rebuildBorderFill();
    paintBack();
    if (redrawToo)
        redraw(m_pointsShown);
}

void ucCanvasModel::resetToDefault()
{
    m_fillKind = FillColor;
    m_borderKind = FillColor;
    m_backColor = 0;
    m_fillColor = 0;
    m_backAlpha = 1.0;
    m_autoFit = true;
    m_borderWidth = 0;
    m_borderColor = 0x808080;
    m_tileId = m_borderTileId = 0;
    m_picFile.clear();
    m_borderPicFile.clear();
    m_shownPicFile.clear();
    m_picData.clear();
    m_borderPicData.clear();
    m_gradient = {0x402000, 0x806040, 0xc0a080};
    m_borderGradient = {0x404040, 0x808080, 0xc0c0c0};
    m_makeShade = false;
    m_shadeAlpha = 0.5;
    m_shadeColor = 0;
    m_shadeEnd = 0xffffff;
    m_shadeDir = ShadeTopToBottom;
    m_backFlag = 0;
    m_backMode = 0;
    m_decoSwapped = false;
    m_showMode = false;
    m_offX = m_offY = 0;
    m_points->removeAll();
    // Let go before the layers are cleared, so the loop empties the model's own base layer and
    // leaves the owner's surface untouched.
    m_ownerBase.reset();
    for (int i = 0; i < LayerCount; ++i)
        clearLayer(Layer(i));
    applyBackSettings(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Settings block

int ucCanvasModel::writeBlock(QIODevice& dev) const
{
    // Fields go out in the order and with the widths that readBlock expects, so a change here
    // needs the same change there. The result is the number of bytes written, 0 on failure.
    const qint64 start = dev.pos();
    QDataStream ds(&dev);
    // Fixes the stream's format, so blocks stay readable whichever Qt version wrote them.
    ds.setVersion(QDataStream::Qt_6_0);
    ds << kBlockMagic << kBlockVersion;
    // Texts go as UTF-8 bytes and the colour triples as three numbers: a damaged file can then not make the
    // reader reserve more than the bytes it really holds.
    ds << qint32(m_fillKind) << qint32(m_borderKind) << qint32(m_backColor) << qint32(m_fillColor) << m_backAlpha
       << m_autoFit << m_borderWidth << qint32(m_borderColor) << qint32(m_tileId) << qint32(m_borderTileId)
       << m_picFile.toUtf8() << m_borderPicFile.toUtf8() << m_picData << m_borderPicData;
    // Fill and border colours alternate, as readBlock takes them. Both lists must hold three
    // entries.
    for (int i = 0; i < 3; ++i)
        ds << qint32(m_gradient[i]) << qint32(m_borderGradient[i]);
    ds << m_makeShade << m_shadeAlpha << qint32(m_shadeColor) << qint32(m_shadeEnd) << qint32(m_shadeDir)
       << m_decoSwapped << m_showMode << qint32(m_offX) << qint32(m_offY) << m_backFlag << qint32(m_backMode);
    if (ds.status() != QDataStream::Ok)
        return 0;
    return int(dev.pos() - start);
}

namespace {
// A byte array as QDataStream writes it (a 32-bit length, 0xFFFFFFFF for none, then the bytes), taken only when
// its length fits both the bytes left in the device and the field's own maximum: a damaged length never makes
// the reader reserve memory the file does not hold.
bool readBoundedBytes(QDataStream& ds, QIODevice& dev, qint64 most, QByteArray& out)
{
    quint32 len = 0;
    ds >> len;
    if (ds.status() != QDataStream::Ok)
        return false;
    if (len == 0xFFFFFFFFu) {
        out = QByteArray();
        return true;
    }
    // Compared as 64-bit numbers, and before any memory is taken. Both maxima lie below 2^31, so
    // the casts to int further down cannot overflow.
    if (qint64(len) > most || qint64(len) > dev.bytesAvailable()) {
        ds.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    out.resize(qsizetype(len));
    if (len > 0 && ds.readRawData(out.data(), int(len)) != int(len)) {
        ds.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}
// A path or picture beyond these limits makes readBlock refuse the whole block, not just that
// field.
constexpr qint64 kMaxPathBytes = 64 * 1024;
constexpr qint64 kMaxPictureBytes = 256 * 1024 * 1024;
}  // namespace

int ucCanvasModel::readBlock(QIODevice& dev)
{
    // Reads everything into locals and assigns the members only at the end, so a damaged block
    // changes no setting. On failure the device goes back to where it stood and the result is 0.
    const qint64 start = dev.pos();
    QDataStream ds(&dev);
    ds.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 version = 0;
    ds >> magic >> version;
    if (ds.status() != QDataStream::Ok || magic != kBlockMagic || version < 1) {
        dev.seek(start);
        return 0;
    }
    qint32 fk, bk, bc, fc, bcol, tid, btid, sc, se, sd, ox, oy, bm;
    qint16 bf;
    double ba, bw, sa;
    bool af, ms, dsw, sm;
    QByteArray pf, bpf, pd, bpd;
    QVector<qint32> g(3), bg(3);
    ds >> fk >> bk >> bc >> fc >> ba >> af >> bw >> bcol >> tid >> btid;
    if (ds.status() != QDataStream::Ok || !readBoundedBytes(ds, dev, kMaxPathBytes, pf) ||
        !readBoundedBytes(ds, dev, kMaxPathBytes, bpf) || !readBoundedBytes(ds, dev, kMaxPictureBytes, pd) ||
        !readBoundedBytes(ds, dev, kMaxPictureBytes, bpd)) {
        dev.seek(start);
        return 0;
    }
    for (int i = 0; i < 3; ++i)
        ds >> g[i] >> bg[i];
    ds >> ms >> sa >> sc >> se >> sd >> dsw >> sm >> ox >> oy >> bf >> bm;
    if (ds.status() != QDataStream::Ok) {
        dev.seek(start);
        return 0;
    }
    // A stored double can be NaN or infinite, which no later clamp reliably removes. The fallbacks
    // for the two alphas and the border width are the values resetToDefault uses.
    auto finite = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
    ba = finite(ba, 1.0);
    bw = std::max(0.0, finite(bw, 0.0));
    sa = finite(sa, 0.5);
    // Kinds are taken as stored. For a number it does not know, buildFill returns null and the
    // back colour shows.
    m_fillKind = fk;
    m_borderKind = bk;
    m_backColor = bc;
    m_fillColor = fc;
    m_backAlpha = ba;
    m_autoFit = af;
    m_borderWidth = bw;
    m_borderColor = bcol;
    m_tileId = tid;
    m_borderTileId = btid;
    m_picFile = QDir::fromNativeSeparators(QString::fromUtf8(pf));
    m_borderPicFile = QDir::fromNativeSeparators(QString::fromUtf8(bpf));
    m_picData = pd;
    m_borderPicData = bpd;
    m_gradient = threeColours(g);
    m_borderGradient = threeColours(bg);
    m_makeShade = ms;
    m_shadeAlpha = sa;
    m_shadeColor = sc;
    m_shadeEnd = se;
    m_shadeDir = sd;
    m_decoSwapped = dsw;
    m_showMode = sm;
    m_offX = ox;
    m_offY = oy;
    m_backFlag = bf;
    m_backMode = bm;
    return int(dev.pos() - start);
}

int ucCanvasModel::writeData(int position, const QString& fileName) const
{
    // Positions count from 1: position 1 is the first byte of the file.
    if (position < 1 || fileName.isEmpty())
        return 0;
    QFile f(fileName);
    // Opened for reading and writing, so existing content is not truncated and the bytes around
    // the block survive.
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    // In a file of 100 bytes, position 101 appends the block and 102 is refused.
    if (f.size() < position - 1 || !f.seek(position - 1))
        return 0;  // a block never leaves a hole in the file
    const int n = writeBlock(f);
    // Closing flushes what is still buffered, so the error is looked at only afterwards; otherwise
    // a failed last write would count as success.
    f.close();
    return f.error() == QFileDevice::NoError ? n : 0;
}

bool ucCanvasModel::saveBlock(QByteArray& out)
{
    // The block is built apart and appended only when complete, so out is unchanged on failure.
    QByteArray block;
    QBuffer buf(&block);
    if (!buf.open(QIODevice::WriteOnly) || writeBlock(buf) <= 0)
        return false;
    out.append(block);
    return true;
}

bool ucCanvasModel::acceptsBlock(const QByteArray& block)
{
    QByteArray copy = block;
    QBuffer buf(&copy);
    if (!buf.open(QIODevice::ReadOnly))
        return false;
    ucCanvasModel probe;
    // The block must be used up to its last byte; one that reads well but has bytes left over is
    // not accepted.
    return probe.readBlock(buf) > 0 && buf.atEnd();
}

bool ucCanvasModel::loadBlock(const QByteArray& block)
{
    // Checked on a scratch canvas first: a block with bytes left over is refused without touching this one.
    if (!acceptsBlock(block))
        return false;
    QByteArray copy = block;
    QBuffer buf(&copy);
    if (!buf.open(QIODevice::ReadOnly))
        return false;
    if (readBlock(buf) <= 0)
        return false;
    applyBackSettings(true);
    return true;
}

int ucCanvasModel::readData(int position, const QString& fileName)
{
    if (position < 1)
        return 0;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(position - 1))
        return 0;
    // Bytes after the block are allowed here, unlike in loadBlock, as the file may hold more. The
    // settings are only read: they show once applyBackSettings has run.
    return readBlock(f);
}

// ---------------------------------------------------------------------------------------------------------------
// Input

void ucCanvasModel::mousePress(int button, int shift, double x, double y)
{
    if (button == LeftButton) {
        if (cControlPoint* p = m_points->hitTest(x, y)) {
            m_points->press(p);
            // Keeps the distance between pointer and point so the point does not jump when
            // grabbed: a point at 100 pressed at 97 gives 3, and moving the pointer to 120 asks
            // for 123.
            m_grabDx = p->x() - x;
            m_grabDy = p->y() - y;
            emit cpSelected(p);
            return;
        }
    }
    emit mouseDownAt(button, shift, x, y);
}

void ucCanvasModel::mouseMove(int button, int shift, double x, double y)
{
    // While a point is held, every move belongs to it: no hover change and no move signal, even
    // when the pointer has left the point.
    if (cControlPoint* p = m_points->held()) {
        m_points->dragTo(p, x + m_grabDx, y + m_grabDy);
        redraw(true);
        return;
    }
    cControlPoint* over = m_points->hitTest(x, y);
    // The highlight changes only when the pointer enters another point or leaves one; the old
    // point loses it before the new one gets it.
    if (over != m_hover) {
        if (m_hover)
            m_hover->setHighlighted(false);
        m_hover = over;
        if (over)
            over->setHighlighted(true);
    }
    if (over)
        emit cpMouseMove(over, button, shift, x, y);
    else
        emit mouseMoveAt(button, shift, x, y);
}

void ucCanvasModel::mouseRelease(int button, int shift, double x, double y)
{
    if (m_points->held()) {
        m_points->release();
        redraw(m_pointsShown);
        // The owner redraws its composition in the point's new place.
        emit refreshRequest();
    }
    // Sent after a drag too, although the press that grabbed the point sent no mouseDownAt: a
    // listener must not count on the two coming in pairs.
    emit mouseUpAt(button, shift, x, y);
}

void ucCanvasModel::mouseDoubleClick(int, int, double x, double y)
{
    if (cControlPoint* p = m_points->hitTest(x, y))
        emit cpDoubleClicked(p);
    else
        emit doubleClicked();
}

void ucCanvasModel::keyDown(int keyCode, int shift)
{
    emit keyPressed(keyCode, shift);
}

int ucCanvasModel::drop(const QMimeData* data, int effect, int button, int shift, double x, double y)
{
    emit dataDropped(data, effect, button, shift, x, y);
    return effect;
}
