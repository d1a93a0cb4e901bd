#include "drawing/cCairoControl.h"

#include "common/LogFile.h"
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
}  // namespace

cCairoControl::cCairoControl(QObject* parent) : QObject(parent) {}

bool cCairoControl::resize(int w, int h, int dwMode)
{
    ready_ = false;
    width_ = w;
    height_ = h;
    drawMode_ = dwMode;
    if (w <= 0 || h <= 0)
        return false;
    backSrf_ = cCairoSurface::create(w, h);
    if (!backSrf_) {
        QString t = QStringLiteral("init error: ") + QStringLiteral("cannot create a %1 x %2 surface").arg(w).arg(h);
        writeLog(t);
        emit showMsg(t);
        return false;
    }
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
    SurfacePtr pic = modCairo::loadPictureSurface(data);
    if (!pic || pic->width() < 1)
        return;
    cairo_t* cr = backCC_->cr();
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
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
    SurfacePtr pic = modCairo::loadPictureSurface(data);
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
    backCC_->selectFont(fontName_, fontSize_, tcolor, bold_, italic_);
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
    if (SurfacePtr s = modCairo::loadPictureSurface(bw))
        wallpaper_ = s;
}

QByteArray cCairoControl::backWallPaper() const
{
    return ready_ ? backSrf_->contentBytes() : QByteArray();
}
