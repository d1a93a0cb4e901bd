#include "drawing/cCairoControl.h"

#include <QDir>
#include <QFileInfo>

#include "drawing/ColorPack.h"

namespace {
void setColor(cairo_t* cr, qint32 c, double a)
{
    cairo_set_source_rgba(cr, coffrel::colorRed(c) / 255.0, coffrel::colorGreen(c) / 255.0,
                          coffrel::colorBlue(c) / 255.0, a);
}
void addStop(cairo_pattern_t* p, double off, qint32 c, double a)
{
    cairo_pattern_add_color_stop_rgba(p, off, coffrel::colorRed(c) / 255.0, coffrel::colorGreen(c) / 255.0,
                                      coffrel::colorBlue(c) / 255.0, a);
}

// A model piece's file: the name as given, else the same folder and title with jpg, png, bmp or gif (the gif
// name stands when none exists).
QString modelPieceFile(const QString& name)
{
    const QString f = QDir::cleanPath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (f.isEmpty() || QFileInfo(f).isFile())
        return f;
    const QFileInfo fi(f);
    const QString stem = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    QString tried;
    for (const char* ext : {".jpg", ".png", ".bmp", ".gif"}) {
        tried = stem + QLatin1String(ext);
        if (QFileInfo(tried).isFile())
            return tried;
    }
    return tried;
}
// A picture source decoded by the drawing factory at the picture's own size ("jpng" files with their key colour
// made transparent); null when it gives no picture.
SurfacePtr surfaceOf(const PictureSource& src)
{
    switch (modCairo::pictureSourceKind(src)) {
        case modCairo::SourceFile: {
            const QString& f = std::get<QString>(src.value);
            SurfacePtr s = cCairoSurface::fromFile(f);
            if (s && QFileInfo(f).suffix().toLower() == QLatin1String("jpng"))
                modCairo::keyColorToTransparent(s, modCairo::jpngKeyColor, 0, 0, modCairo::jpngTolerance);
            return s;
        }
        case modCairo::SourceSkinId: {
            qint32 id = src.isId() ? std::get<qint32>(src.value) : -1;
            if (src.isString()) {
                const double v = std::get<QString>(src.value).trimmed().toDouble();
                id = std::abs(v) < 2147483647.0 ? qint32(std::nearbyint(v)) : -1;
            }
            return modCairo::loadRecordSurface(id, 0, 0);
        }
        case modCairo::SourceBytes:
            return cCairoSurface::fromBytes(std::get<QByteArray>(src.value));
        case modCairo::SourceObject:
            return cCairoSurface::fromImage(std::get<QImage>(src.value));
        default:
            return nullptr;
    }
}
}  // namespace

cCairoControl::cCairoControl(QObject* parent) : QObject(parent) {}

bool cCairoControl::resize2(int w, int h, int dwMode, QObject* window)
{
    window_ = window;
    return resize(w, h, dwMode);
}

void cCairoControl::parseFile(const QString&) {}

void cCairoControl::setBackSrf(const SurfacePtr& s)
{
    backSrf_ = s;
    backCC_ = s ? s->createContext() : nullptr;
    width_ = s ? s->width() : 0;
    height_ = s ? s->height() : 0;
    ready_ = backSrf_ && backCC_;
}

void cCairoControl::drawModelBack(const QStringList& data, double alpha)
{
    if (!ready_)
        return;
    const QString why = paintModelBack(data, alpha);
    if (!why.isEmpty())
        fail(QStringLiteral("drawModelBack error: "), why);
}

QString cCairoControl::paintModelBack(const QStringList& data, double alpha)
{
    QString piece[3];
    for (int i = 0; i < 3; ++i)
        piece[i] = modelPieceFile(data.value(i));
    const double W = backSrf_->width(), H = backSrf_->height();
    if (!modCairo::isPictureSource(PictureSource(piece[1]))) {
        drawPic(0, 0, W, H, PictureSource(piece[0]), alpha);
        refresh();
        return {};
    }
    cairo_t* cr = backCC_->cr();
    clearCC(backCC_);

    double t = 0;
    if (SurfacePtr top = cCairoSurface::fromFile(piece[0])) {
        const double sx = W / top->width();
        t = top->height() * sx / 2;
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, W, t);
        cairo_clip(cr);
        cairo_scale(cr, sx, sx / 2);
        cairo_set_source_surface(cr, top->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    double m = 0;
    long long n = 0;
    if (SurfacePtr mid = cCairoSurface::fromFile(piece[1])) {
        const double a = (H - t) * 0.85;
        m = mid->height() * (W / mid->width());
        const long long A = std::llround(std::nearbyint(a)), M = std::llround(std::nearbyint(m));
        if (M == 0)
            return QStringLiteral("division by zero");  // the top piece stays painted
        n = A / M + (A % M != 0 ? 1 : 0);
        backCC_->save();
        for (long long i = 0; i < n; ++i)
            backCC_->drawSurface(mid, 0, t + double(i) * m - 1, W, m + 2, CAIRO_FILTER_BEST, alpha);
        backCC_->restore();
    }

    if (SurfacePtr bottom = cCairoSurface::fromFile(piece[2])) {
        const double b = std::min(H * 0.9, t + double(n) * m);
        const double s = W / bottom->width();
        if (H - b > 0) {
            backCC_->save();
            backCC_->translate(W / 2, b);
            backCC_->scale(s, 1);
            backCC_->drawSurface(bottom, -bottom->width() / 2.0, 0, W / s, H - b, CAIRO_FILTER_BEST, alpha);
            backCC_->restore();
        }
    }
    refresh();
    return {};
}

bool cCairoControl::resize(int w, int h, int dwMode)
{
    ready_ = false;
    width_ = w;
    height_ = h;
    drawMode_ = dwMode;
    if (w <= 0 || h <= 0)
        return false;
    backSrf_ = cCairoSurface::create(w, h);
    if (!backSrf_)
        return fail(QStringLiteral("init error"), QStringLiteral("cannot create a %1 x %2 surface").arg(w).arg(h));
    backCC_ = backSrf_->createContext();
    if (backCC_) {
        ready_ = true;
        emit RefreshContents();
    }
    return false;
}

void cCairoControl::clearCC(const ContextPtr& cc)
{
    if (!cc)
        return;
    cairo_set_operator(cc->cr(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cc->cr());
    cairo_set_operator(cc->cr(), CAIRO_OPERATOR_OVER);
}

void cCairoControl::setupBackCC()
{
    if (!ready_)
        return;
    cairo_t* cr = backCC_->cr();
    clearCC(backCC_);
    cairo_save(cr);
    if (!backShow_) {
        cairo_rectangle(cr, 0, 0, width_, height_);
        setColor(cr, backColor_, 1.0);
        cairo_paint_with_alpha(cr, bakAlpha_);
    } else if (wallpaper_) {
        cairo_set_source_surface(cr, wallpaper_->surface(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_rectangle(cr, 0, 0, width_, height_);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (bAlpha_ != 0) {
        const double W = backSrf_->width(), H = backSrf_->height();
        bool horizontal = gradDir_ == 1 || gradDir_ == 3;
        bool swapped = gradDir_ == 2 || gradDir_ == 3;
        cairo_pattern_t* p =
            horizontal ? cairo_pattern_create_linear(0, 0, W, 10) : cairo_pattern_create_linear(0, 0, 10, H);
        addStop(p, 0, swapped ? bEnd_ : bStart_, bAlpha_);
        addStop(p, 1, swapped ? bStart_ : bEnd_, bAlpha_);
        cairo_save(cr);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, bakAlpha_);
        cairo_restore(cr);
        cairo_pattern_destroy(p);
    }
    refresh();
}

void cCairoControl::drawPic(double x, double y, double w, double h, const PictureSource& data, double alpha)
{
    if (!ready_)
        return;
    SurfacePtr pic = surfaceOf(data);
    if (!pic || pic->width() < 1)
        return;
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(h);
    cairo_t* cr = backCC_->cr();
    cairo_save(cr);
    double s = w / pic->width();
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, pic->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void cCairoControl::fillPic1(double x, double y, double w, double h, const PictureSource& data, double)
{
    if (!ready_)
        return;
    SurfacePtr pic = surfaceOf(data);
    if (!pic)
        return;
    cairo_t* cr = backCC_->cr();
    cairo_save(cr);
    cairo_set_source_surface(cr, pic->surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

bool cCairoControl::drawText(const QString& txt, double x, double y, qint32 tcolor, double alpha, bool singleLine,
                             int alignment)
{
    if (!ready_)
        return false;
    backCC_->selectFont(font_.name, font_.size, tcolor, font_.bold, font_.italic, font_.underline, font_.strikethrough);
    double tw = 0, th = 0;
    backCC_->textExtents(txt, tw, th);
    double fh = backCC_->fontHeight();
    backCC_->drawText(x, y, tw + 6, fh + 4, txt, singleLine, alignment, alpha);
    refresh();
    return false;
}

void cCairoControl::refresh()
{
    if (!ready_)
        return;
    backSrf_->flush();
    emit refreshed();
}

void cCairoControl::setBackWallPaper(const PictureSource& bw)
{
    if (!modCairo::isPictureSource(bw))
        return;
    if (SurfacePtr s = surfaceOf(bw))
        wallpaper_ = s;
}

QByteArray cCairoControl::backWallPaper() const
{
    return ready_ ? backSrf_->contentBytes() : QByteArray();
}
