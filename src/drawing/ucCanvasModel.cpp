#include "drawing/ucCanvasModel.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <cmath>

#include "common/AppGlobals.h"
#include "drawing/ColorPack.h"

namespace {
constexpr quint32 kBlockMagic = 0x43564e31;  // "CVN1"
constexpr qint32 kBlockVersion = 1;

void setRgb(cairo_t* cr, qint32 c, double a)
{
    cairo_set_source_rgba(cr, coffrel::colorRed(c) / 255.0, coffrel::colorGreen(c) / 255.0,
                          coffrel::colorBlue(c) / 255.0, a);
}

void addStops(cairo_pattern_t* p, const QVector<qint32>& g)
{
    for (int i = 0; i < 3; ++i)
        cairo_pattern_add_color_stop_rgb(p, i / 2.0, coffrel::colorRed(g[i]) / 255.0, coffrel::colorGreen(g[i]) / 255.0,
                                         coffrel::colorBlue(g[i]) / 255.0);
}

QVector<qint32> randomColours()
{
    return {modGDIPlus::randomColor(255), modGDIPlus::randomColor(255), modGDIPlus::randomColor(255)};
}

bool isPictureFile(const QString& path)
{
    static const QStringList exts{"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff", "webp"};
    return exts.contains(QFileInfo(path).suffix().toLower());
}
}  // namespace

ucCanvasModel::ucCanvasModel(QObject* parent) : QObject(parent), points_(new cControlPoints(this))
{
    prepare();
}

ucCanvasModel::~ucCanvasModel() = default;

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
    if (!composed_)
        resize(w_, h_, false);
}

void ucCanvasModel::resize(int width, int height, bool keepContent)
{
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
    const bool sameSize = composed_ && width == w_ && height == h_;
    for (int i = 0; i < LayerCount; ++i) {
        LayerData& l = layers_[i];
        SurfacePtr s = sameSize && keepContent ? l.surface : cCairoSurface::create(width, height);
        if (!s)
            continue;
        if (keepContent && l.surface && s != l.surface) {
            cairo_t* cr = cairo_create(s->surface());
            cairo_set_source_surface(cr, l.surface->surface(), 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        if (s != l.surface) {
            l.surface = s;
            l.context = s->createContext();
        }
    }
    if (ownerBase_ && (!ownerBase_->surface() || ownerBase_->surface()->width() != width ||
                       ownerBase_->surface()->height() != height))
        ownerBase_.reset();
    if (!sameSize || !composed_)
        composed_ = cCairoSurface::create(width, height);
    w_ = width;
    h_ = height;
    applyBackSettings(false);
    if (visible_) {
        ContextPtr base = baseContext();
        emit drawRequest(base.get());
    }
    redraw(pointsShown_);
}

ContextPtr ucCanvasModel::layerContext(Layer l)
{
    if (l < 0 || l >= LayerCount)
        return nullptr;
    layers_[l].used = true;
    if (l == BaseLayer && ownerBase_)
        return ownerBase_;
    return layers_[l].context;
}

SurfacePtr ucCanvasModel::layerSurface(Layer l) const
{
    if (l < 0 || l >= LayerCount)
        return nullptr;
    layers_[l].used = true;
    if (l == BaseLayer && ownerBase_)
        return ownerBase_->surface();
    return layers_[l].surface;
}

void ucCanvasModel::setBaseContext(const ContextPtr& cc)
{
    if (cc && cc->surface() && cc->surface()->width() == w_ && cc->surface()->height() == h_)
        ownerBase_ = cc;
    else
        ownerBase_.reset();
}

void ucCanvasModel::clearLayer(Layer l)
{
    if (l < 0 || l >= LayerCount || !layers_[l].surface)
        return;
    SurfacePtr s = (l == BaseLayer && ownerBase_) ? ownerBase_->surface() : layers_[l].surface;
    s->clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Showing

void ucCanvasModel::redraw(bool showPoints)
{
    pointsShown_ = showPoints;
    if (!composed_)
        return;
    cairo_t* cr = cairo_create(composed_->surface());
    auto put = [&](Layer l, bool first) {
        SurfacePtr s = (l == BaseLayer && ownerBase_) ? ownerBase_->surface() : layers_[l].surface;
        if (!s)
            return;
        // Layers nobody asked a context for hold nothing: skip them.
        if (!first && !layers_[l].used && !(l == BaseLayer && ownerBase_))
            return;
        cairo_set_operator(cr, first ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, s->surface(), 0, 0);
        cairo_paint(cr);
    };
    put(BackLayer, true);
    if (decoSwapped_)
        put(DecorationLayer, false);
    put(BaseLayer, false);
    put(OverlayLayer, false);
    put(SceneLayer, false);
    put(TextLayer, false);
    if (!decoSwapped_)
        put(DecorationLayer, false);
    put(PopupLayer, false);
    put(SpareLayer, false);
    cairo_destroy(cr);
    if (showPoints && points_->count() > 0) {
        ContextPtr cc = composed_->createContext();
        points_->drawAll(*cc);
    }
    composed_->flush();
    emit repainted();
}

QImage ucCanvasModel::composedImage() const
{
    return composed_ ? composed_->image() : QImage();
}

void ucCanvasModel::setCanvasPicture(const QImage& img)
{
    SurfacePtr s = cCairoSurface::fromImage(img);
    if (!s)
        return;
    ContextPtr cc = baseContext();
    cc->clear();
    cc->drawSurface(s, 0, 0, w_, h_, 1, 1.0, true);
    redraw(pointsShown_);
}

bool ucCanvasModel::drawPicture(const QByteArray& bytes, double left, double top, double width, double height)
{
    SurfacePtr s = cCairoSurface::fromBytes(bytes);
    if (!s)
        return false;
    baseContext()->drawSurface(s, left, top, width, height, 1, 1.0, false);
    return true;
}

void ucCanvasModel::drawText(const QString& text, double x, double top, qint32 color, bool shadow, double fontSize)
{
    ContextPtr cc = baseContext();
    cc->selectFont(cc->font().name, fontSize > 0 ? fontSize : 12, color);
    double w = 0, h = 0;
    cc->textExtents(text, w, h);
    if (shadow) {
        cc->selectFont(cc->font().name, fontSize > 0 ? fontSize : 12, 0);
        cc->showText(x - w / 2 + 1, top + 1, text, 0.6);
        cc->selectFont(cc->font().name, fontSize > 0 ? fontSize : 12, color);
    }
    cc->showText(x - w / 2, top, text);
}

bool ucCanvasModel::saveAs(const QString& kind, const QString& fileName) const
{
    if (!composed_ || fileName.isEmpty())
        return false;
    const QString k = kind.toLower().remove(QLatin1Char('.'));
    if (k == QLatin1String("png"))
        return composed_->writeToPNG(fileName) == 0;
    if (k == QLatin1String("jpg") || k == QLatin1String("jpeg"))
        return composed_->writeToJPG(fileName, 95) > 0;
    if (k == QLatin1String("bmp")) {
        QByteArray b = composed_->contentBytes(QStringLiteral("bmp"));
        QFile f(fileName);
        return !b.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
    }
    if (k != QLatin1String("pdf") && k != QLatin1String("svg"))
        return false;
    const QByteArray path = QFile::encodeName(fileName);
    cairo_surface_t* vs = k == QLatin1String("pdf") ? cairo_pdf_surface_create(path.constData(), w_, h_)
                                                    : cairo_svg_surface_create(path.constData(), w_, h_);
    if (cairo_surface_status(vs) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(vs);
        return false;
    }
    cairo_t* cr = cairo_create(vs);
    cairo_set_source_surface(cr, composed_->surface(), 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(vs);
    const bool ok = cairo_surface_status(vs) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(vs);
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
        default:
            return QVariant::fromValue(gradient);
    }
}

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
    return sourceOfKind(fillKind_, fillColor_, tileId_, picFile_, picData_, gradient_);
}

void ucCanvasModel::setBackFillSource(const QVariant& v)
{
    setSourceOfKind(fillKind_, v, fillColor_, tileId_, picFile_, picData_, gradient_);
}

QVariant ucCanvasModel::backBorderSource() const
{
    return sourceOfKind(borderKind_, borderColor_, borderTileId_, borderPicFile_, borderPicData_, borderGradient_);
}

void ucCanvasModel::setBackBorderSource(const QVariant& v)
{
    setSourceOfKind(borderKind_, v, borderColor_, borderTileId_, borderPicFile_, borderPicData_, borderGradient_);
}

SurfacePtr ucCanvasModel::tileFromLibrary(int id)
{
    QByteArray bytes;
    bool handled = false;
    emit pictureDataRequest(id, bytes, handled);
    if (!handled)
        return nullptr;
    return cCairoSurface::fromBytes(bytes);
}

SurfacePtr ucCanvasModel::randomPicture()
{
    int id = -999;
    QString file;
    bool handled = false;
    emit pictureFileRequest(id, file, handled);
    if (!handled || file.isEmpty()) {
        // Nobody answered: a picture from the folder of the current background picture, else "背景图片".
        QString folder = QFileInfo(picFile_).absolutePath();
        if (picFile_.isEmpty() || !QFileInfo(folder).isDir())
            folder = appFolder + QStringLiteral("背景图片");
        QStringList files;
        const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo& fi : infos)
            if (isPictureFile(fi.fileName()))
                files << fi.absoluteFilePath();
        if (files.isEmpty())
            return nullptr;
        file = files.at(int(QRandomGenerator::global()->bounded(qsizetype(files.size()))));
    }
    SurfacePtr s = cCairoSurface::fromFile(file);
    if (s)
        shownPicFile_ = file;
    return s;
}

SurfacePtr ucCanvasModel::buildFill(int kind, const QVariant& source, bool border)
{
    QVector<qint32>& grad = border ? borderGradient_ : gradient_;
    switch (kind) {
        case FillBlocksRandom:
        case FillLinearRandom:
        case FillCircularRandom:
        case FillDiagonalRandom:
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
                shownPicFile_ = source.toString();
            tiled = !autoFit_;
            break;
        case FillPictureData:
            picture = cCairoSurface::fromBytes(source.toByteArray());
            tiled = !autoFit_;
            break;
        case FillRandomPicture:
            picture = randomPicture();
            tiled = !autoFit_;
            break;
        default:
            break;
    }

    SurfacePtr out = cCairoSurface::create(w_, h_);
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    const double w = w_, h = h_;
    cairo_pattern_t* p = nullptr;
    switch (kind) {
        case FillColor:
            setRgb(cr, source.toInt(), 1.0);
            cairo_paint(cr);
            break;
        case FillLinear:
        case FillLinearRandom:
            p = cairo_pattern_create_linear(0, 0, 0, h);
            addStops(p, grad);
            break;
        case FillCircular:
        case FillCircularRandom:
            p = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::hypot(w, h) / 2);
            addStops(p, grad);
            break;
        case FillDiagonal:
        case FillDiagonalRandom:
            p = cairo_pattern_create_linear(0, 0, 48, 48);
            addStops(p, grad);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
            break;
        case FillBlocks:
        case FillBlocksRandom: {
            // Horizontal strips stepping through the three colours.
            const double strip = std::max(8.0, h / 12.0);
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
                    cairo_pattern_t* tp = cairo_pattern_create_for_surface(picture->surface());
                    cairo_pattern_set_extend(tp, CAIRO_EXTEND_REPEAT);
                    cairo_set_source(cr, tp);
                    cairo_paint(cr);
                    cairo_pattern_destroy(tp);
                } else {
                    cairo_scale(cr, w / picture->width(), h / picture->height());
                    cairo_set_source_surface(cr, picture->surface(), 0, 0);
                    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                    cairo_paint(cr);
                }
            } else {
                cairo_destroy(cr);
                return nullptr;  // nothing to show: the back colour stays
            }
            break;
    }
    if (p) {
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    }
    cairo_destroy(cr);
    return out;
}

void ucCanvasModel::rebuildBackFill()
{
    fillSurface_ = buildFill(fillKind_, backFillSource(), false);
}

void ucCanvasModel::rebuildBorderFill()
{
    borderSurface_ = borderWidth_ > 0 ? buildFill(borderKind_, backBorderSource(), true) : nullptr;
}

void ucCanvasModel::paintBack()
{
    SurfacePtr back = layers_[BackLayer].surface;
    if (!back)
        return;
    cairo_t* cr = cairo_create(back->surface());
    setRgb(cr, backColor_, 1.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const double alpha = std::clamp(backAlpha_, 0.0, 1.0);
    if (fillSurface_ && alpha > 0) {
        cairo_set_source_surface(cr, fillSurface_->surface(), 0, 0);
        cairo_paint_with_alpha(cr, alpha);
    }
    if (makeShade_ && shadeAlpha_ > 0) {
        double x0 = 0, y0 = 0, x1 = w_, y1 = 0;
        switch (shadeDir_) {
            case 1:
                x1 = 0;
                y1 = h_;
                break;
            case 2:
                y1 = h_;
                break;
            case 3:
                y0 = h_;
                break;
            default:
                break;
        }
        cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
        cairo_pattern_add_color_stop_rgb(p, 0, coffrel::colorRed(shadeColor_) / 255.0,
                                         coffrel::colorGreen(shadeColor_) / 255.0,
                                         coffrel::colorBlue(shadeColor_) / 255.0);
        cairo_pattern_add_color_stop_rgb(p, 1, coffrel::colorRed(shadeEnd_) / 255.0,
                                         coffrel::colorGreen(shadeEnd_) / 255.0, coffrel::colorBlue(shadeEnd_) / 255.0);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, std::min(shadeAlpha_, 1.0));
        cairo_pattern_destroy(p);
    }
    const double bw = std::min(borderWidth_, std::min(w_, h_) / 2.0);
    if (bw > 0) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, 0, 0, w_, h_);
        cairo_rectangle(cr, bw, bw, w_ - 2 * bw, h_ - 2 * bw);
        if (borderSurface_)
            cairo_set_source_surface(cr, borderSurface_->surface(), 0, 0);
        else
            setRgb(cr, borderColor_, 1.0);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
}

void ucCanvasModel::applyBackSettings(bool redrawToo)
{
    rebuildBackFill();
    rebuildBorderFill();
    paintBack();
    if (redrawToo)
        redraw(pointsShown_);
}

void ucCanvasModel::resetToDefault()
{
    fillKind_ = FillColor;
    borderKind_ = FillColor;
    backColor_ = 0;
    fillColor_ = 0;
    backAlpha_ = 1.0;
    autoFit_ = true;
    borderWidth_ = 0;
    borderColor_ = 0x808080;
    tileId_ = borderTileId_ = 0;
    picFile_.clear();
    borderPicFile_.clear();
    shownPicFile_.clear();
    picData_.clear();
    borderPicData_.clear();
    gradient_ = {0x402000, 0x806040, 0xc0a080};
    borderGradient_ = {0x404040, 0x808080, 0xc0c0c0};
    makeShade_ = false;
    shadeAlpha_ = 0.5;
    shadeColor_ = 0;
    shadeEnd_ = 0xffffff;
    shadeDir_ = 1;
    backFlag_ = 0;
    backMode_ = 0;
    decoSwapped_ = false;
    showMode_ = false;
    offX_ = offY_ = 0;
    points_->removeAll();
    ownerBase_.reset();
    for (int i = 0; i < LayerCount; ++i)
        clearLayer(Layer(i));
    applyBackSettings(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Settings block

int ucCanvasModel::writeBlock(QIODevice& dev) const
{
    const qint64 start = dev.pos();
    QDataStream ds(&dev);
    ds.setVersion(QDataStream::Qt_6_0);
    ds << kBlockMagic << kBlockVersion;
    // Texts go as UTF-8 bytes and the colour triples as three numbers: a damaged file can then not make the
    // reader reserve more than the bytes it really holds.
    ds << qint32(fillKind_) << qint32(borderKind_) << qint32(backColor_) << qint32(fillColor_) << backAlpha_ << autoFit_
       << borderWidth_ << qint32(borderColor_) << qint32(tileId_) << qint32(borderTileId_) << picFile_.toUtf8()
       << borderPicFile_.toUtf8() << picData_ << borderPicData_;
    for (int i = 0; i < 3; ++i)
        ds << qint32(gradient_[i]) << qint32(borderGradient_[i]);
    ds << makeShade_ << shadeAlpha_ << qint32(shadeColor_) << qint32(shadeEnd_) << qint32(shadeDir_) << decoSwapped_
       << showMode_ << qint32(offX_) << qint32(offY_) << backFlag_ << qint32(backMode_);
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
constexpr qint64 kMaxPathBytes = 64 * 1024;
constexpr qint64 kMaxPictureBytes = 256 * 1024 * 1024;
}  // namespace

int ucCanvasModel::readBlock(QIODevice& dev)
{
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
    auto finite = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
    ba = finite(ba, 1.0);
    bw = std::max(0.0, finite(bw, 0.0));
    sa = finite(sa, 0.5);
    fillKind_ = fk;
    borderKind_ = bk;
    backColor_ = bc;
    fillColor_ = fc;
    backAlpha_ = ba;
    autoFit_ = af;
    borderWidth_ = bw;
    borderColor_ = bcol;
    tileId_ = tid;
    borderTileId_ = btid;
    picFile_ = QDir::fromNativeSeparators(QString::fromUtf8(pf));
    borderPicFile_ = QDir::fromNativeSeparators(QString::fromUtf8(bpf));
    picData_ = pd;
    borderPicData_ = bpd;
    gradient_ = threeColours(g);
    borderGradient_ = threeColours(bg);
    makeShade_ = ms;
    shadeAlpha_ = sa;
    shadeColor_ = sc;
    shadeEnd_ = se;
    shadeDir_ = sd;
    decoSwapped_ = dsw;
    showMode_ = sm;
    offX_ = ox;
    offY_ = oy;
    backFlag_ = bf;
    backMode_ = bm;
    return int(dev.pos() - start);
}

int ucCanvasModel::writeData(int position, const QString& fileName) const
{
    if (position < 1 || fileName.isEmpty())
        return 0;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    if (f.size() < position - 1 || !f.seek(position - 1))
        return 0;  // a block never leaves a hole in the file
    const int n = writeBlock(f);
    f.close();
    return f.error() == QFileDevice::NoError ? n : 0;
}

int ucCanvasModel::readData(int position, const QString& fileName)
{
    if (position < 1)
        return 0;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(position - 1))
        return 0;
    return readBlock(f);
}

// ---------------------------------------------------------------------------------------------------------------
// Input

void ucCanvasModel::mousePress(int button, int shift, double x, double y)
{
    if (button == 1) {
        if (cControlPoint* p = points_->hitTest(x, y)) {
            points_->press(p);
            grabDx_ = p->x() - x;
            grabDy_ = p->y() - y;
            emit cpSelected(p);
            return;
        }
    }
    emit mouseDownAt(button, shift, x, y);
}

void ucCanvasModel::mouseMove(int button, int shift, double x, double y)
{
    if (cControlPoint* p = points_->held()) {
        points_->dragTo(p, x + grabDx_, y + grabDy_);
        redraw(true);
        return;
    }
    cControlPoint* over = points_->hitTest(x, y);
    if (over != hover_) {
        if (hover_)
            hover_->setHighlighted(false);
        hover_ = over;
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
    if (points_->held()) {
        points_->release();
        redraw(pointsShown_);
        // The owner redraws its composition in the point's new place.
        emit refreshRequest();
    }
    emit mouseUpAt(button, shift, x, y);
}

void ucCanvasModel::mouseDoubleClick(int, int, double x, double y)
{
    if (cControlPoint* p = points_->hitTest(x, y))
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
