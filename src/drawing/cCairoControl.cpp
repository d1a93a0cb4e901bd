/*
 * Paints colour, wallpaper, gradient, model pieces, pictures and text onto one cairo surface, then
 * signals that it changed. resize or setBackSrf supplies the surface with its context and sets
 * m_ready, without which the drawing methods return at once. Pictures reach the surface through
 * surfaceOf, which turns a file, record id, bytes or image into a surface. setupBackCC and
 * drawText end in refresh, while drawPic and fillPic1 leave that call to their caller so that
 * several can share one signal.
 */
#include "drawing/cCairoControl.h"

#include <QDir>
#include <QFileInfo>

#include "drawing/ColorPack.h"

namespace {
// Cairo takes channels as 0..1, so a channel of 51 becomes 0.2.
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
    // Only the last suffix is dropped: "back/top.v2.bmp" is tried next as "back/top.v2.jpg".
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
            // The file name's suffix alone decides the keying; the picture's content is not asked.
            if (s && QFileInfo(f).suffix().toLower() == QLatin1String("jpng"))
                modCairo::keyColorToTransparent(s, modCairo::jpngKeyColor, 0, 0, modCairo::jpngTolerance);
            return s;
        }
        case modCairo::SourceSkinId: {
            qint32 id = src.isId() ? std::get<qint32>(src.value) : -1;
            if (src.isString()) {
                const double v = std::get<QString>(src.value).trimmed().toDouble();
                // The bound is tested before the cast because converting an out-of-range double to
                // an integer is undefined; NaN fails the test too and gives -1. Text that is no
                // number reads as 0. Halves round to even by default, so "2.5" gives 2.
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
    // Stored before resize, which may emit RefreshContents, so a slot on that signal already sees
    // the new window.
    m_window = window;
    return resize(w, h, dwMode);
}

void cCairoControl::parseFile(const QString&) {}

// A null surface also drops the context, zeroes the size and makes the painter not ready. No
// signal is raised here.
void cCairoControl::setBackSrf(const SurfacePtr& s)
{
    m_backSrf = s;
    m_backCC = s ? s->createContext() : nullptr;
    m_width = s ? s->width() : 0;
    m_height = s ? s->height() : 0;
    m_ready = m_backSrf && m_backCC;
}

void cCairoControl::drawModelBack(const QStringList& data, double alpha)
{
    if (!m_ready)
        return;
    const QString why = paintModelBack(data, alpha);
    if (!why.isEmpty())
        fail(QStringLiteral("drawModelBack error: "), why);
}

QString cCairoControl::paintModelBack(const QStringList& data, double alpha)
{
    QString piece[3];
    // value() gives an empty string past the end, so a list shorter than three is accepted.
    for (int i = 0; i < 3; ++i)
        piece[i] = modelPieceFile(data.value(i));
    const double W = m_backSrf->width(), H = m_backSrf->height();
    if (!modCairo::isPictureSource(PictureSource(piece[1]))) {
        drawPic(0, 0, W, H, PictureSource(piece[0]), alpha);
        refresh();
        return {};
    }
    cairo_t* cr = m_backCC->cr();
    clearCC(m_backCC);

    double t = 0;
    if (SurfacePtr top = cCairoSurface::fromFile(piece[0])) {
        // The top piece is stretched to the full width and to half its proportional height: 400 x
        // 100 on a width of 800 gives sx = 2 and t = 100.
        const double sx = W / top->width();
        t = top->height() * sx / 2;
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, W, t);
        cairo_clip(cr);
        cairo_scale(cr, sx, sx / 2);
        cairo_set_source_surface(cr, top->surface(), 0, 0);
        // The filter belongs to the pattern made by cairo_set_source_surface, so it has to be set
        // after that call.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    double m = 0;
    long long n = 0;
    if (SurfacePtr mid = cCairoSurface::fromFile(piece[1])) {
        // The middle piece is repeated until it covers 85 % of the height below the top piece.
        // With H = 600, t = 100 and m = 50, a is 425 and n is 8 plus 1 for the remainder, 9.
        const double a = (H - t) * 0.85;
        m = mid->height() * (W / mid->width());
        const long long A = std::llround(std::nearbyint(a)), M = std::llround(std::nearbyint(m));
        // A scaled height of 0.5 or less rounds to 0 and would break the integer division below.
        if (M == 0)
            return QStringLiteral("division by zero");  // the top piece stays painted
        n = A / M + (A % M != 0 ? 1 : 0);
        m_backCC->save();
        // Each copy starts a pixel early and is two pixels taller than its step, so neighbours
        // overlap and a fractional m leaves no seam.
        for (long long i = 0; i < n; ++i)
            m_backCC->drawSurface(mid, 0, t + double(i) * m - 1, W, m + 2, CAIRO_FILTER_BEST, alpha);
        m_backCC->restore();
    }

    if (SurfacePtr bottom = cCairoSurface::fromFile(piece[2])) {
        // The bottom piece starts where the middle copies end, but no lower than 90 % of the
        // height: in the example min(540, 550) = 540, which leaves it 60 pixels.
        const double b = std::min(H * 0.9, t + double(n) * m);
        const double s = W / bottom->width();
        if (H - b > 0) {
            m_backCC->save();
            // The origin moves to the middle of the width, so the piece, drawn from minus half its
            // own width and scaled by s, spans exactly 0 to W. Only x is scaled here; the height H
            // - b is passed as it is.
            m_backCC->translate(W / 2, b);
            m_backCC->scale(s, 1);
            m_backCC->drawSurface(bottom, -bottom->width() / 2.0, 0, W / s, H - b, CAIRO_FILTER_BEST, alpha);
            m_backCC->restore();
        }
    }
    refresh();
    return {};
}

bool cCairoControl::resize(int w, int h, int dwMode)
{
    // Cleared first, so that a refused size or a failed creation leaves the drawing methods idle
    // even where an earlier surface or context is still held.
    m_ready = false;
    m_width = w;
    m_height = h;
    m_drawMode = dwMode;
    if (w <= 0 || h <= 0)
        return false;
    m_backSrf = cCairoSurface::create(w, h);
    if (!m_backSrf)
        return fail(QStringLiteral("init error"), QStringLiteral("cannot create a %1 x %2 surface").arg(w).arg(h));
    m_backCC = m_backSrf->createContext();
    if (m_backCC) {
        // Set before the signal, since a directly connected slot may start painting at once.
        m_ready = true;
        emit RefreshContents();
    }
    return false;
}

void cCairoControl::clearCC(const ContextPtr& cc)
{
    if (!cc)
        return;
    // CLEAR makes everything within the current clip transparent. OVER has to come back because
    // later painting uses the same context and would otherwise erase too.
    cairo_set_operator(cc->cr(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cc->cr());
    cairo_set_operator(cc->cr(), CAIRO_OPERATOR_OVER);
}

void cCairoControl::setupBackCC()
{
    if (!m_ready)
        return;
    cairo_t* cr = m_backCC->cr();
    clearCC(m_backCC);
    cairo_save(cr);
    // With m_backShow off the plain colour is painted; with it on the wallpaper is, and without a
    // wallpaper the ground stays transparent.
    if (!m_backShow) {
        cairo_rectangle(cr, 0, 0, m_width, m_height);
        setColor(cr, m_backColor, 1.0);
        cairo_paint_with_alpha(cr, m_bakAlpha);
    } else if (m_wallpaper) {
        cairo_set_source_surface(cr, m_wallpaper->surface(), 0, 0);
        // Without REPEAT, cairo would leave the area beyond a single copy of the picture
        // unpainted.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_rectangle(cr, 0, 0, m_width, m_height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (m_bAlpha != 0) {
        const double W = m_backSrf->width(), H = m_backSrf->height();
        // Directions 1 and 3 run from left to right, other values from top to bottom; 2 and 3
        // exchange the two colours. So 3 starts with m_bEnd at the left.
        bool horizontal = m_gradDir == 1 || m_gradDir == 3;
        bool swapped = m_gradDir == 2 || m_gradDir == 3;
        cairo_pattern_t* p =
            horizontal ? cairo_pattern_create_linear(0, 0, W, 10) : cairo_pattern_create_linear(0, 0, 10, H);
        addStop(p, 0, swapped ? m_bEnd : m_bStart, m_bAlpha);
        addStop(p, 1, swapped ? m_bStart : m_bEnd, m_bAlpha);
        cairo_save(cr);
        cairo_set_source(cr, p);
        // Both strengths multiply: m_bAlpha 0.5 with m_bakAlpha 0.5 paints the gradient at 0.25.
        cairo_paint_with_alpha(cr, m_bakAlpha);
        cairo_restore(cr);
        // Releases this function's own reference; the context held another while the pattern was
        // its source.
        cairo_pattern_destroy(p);
    }
    refresh();
}

void cCairoControl::drawPic(double x, double y, double w, double h, const PictureSource& data, double alpha)
{
    if (!m_ready)
        return;
    SurfacePtr pic = surfaceOf(data);
    if (!pic || pic->width() < 1)
        return;
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(h);
    cairo_t* cr = m_backCC->cr();
    cairo_save(cr);
    double s = w / pic->width();
    // Cairo fixes a source to the coordinates in force when it is set, so the scale must come
    // first for the picture to grow with it.
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, pic->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void cCairoControl::fillPic1(double x, double y, double w, double h, const PictureSource& data, double)
{
    if (!m_ready)
        return;
    SurfacePtr pic = surfaceOf(data);
    if (!pic)
        return;
    cairo_t* cr = m_backCC->cr();
    cairo_save(cr);
    // The pattern starts at the context's origin, not at x, y: with x = 30 the rectangle's left
    // edge shows column 30 of a 100 pixel wide picture.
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
    if (!m_ready)
        return false;
    // The font has to be selected before measuring, because the extents and the height depend on
    // it.
    m_backCC->selectFont(m_font.name, m_font.size, tcolor, m_font.bold, m_font.italic, m_font.underline,
                         m_font.strikethrough);
    double tw = 0, th = 0;
    m_backCC->textExtents(txt, tw, th);
    double fh = m_backCC->fontHeight();
    // The box gets a small margin: text 100 wide in a font 15 high is given 106 x 19.
    m_backCC->drawText(x, y, tw + 6, fh + 4, txt, singleLine, alignment, alpha);
    refresh();
    return false;
}

void cCairoControl::refresh()
{
    if (!m_ready)
        return;
    // Pending drawing is flushed before the signal, so a slot reading the pixels finds them
    // complete.
    m_backSrf->flush();
    emit refreshed();
}

void cCairoControl::setBackWallPaper(const PictureSource& bw)
{
    // Nothing given (no source, or no bytes, as when the wallpaper library has no such picture): nothing to do.
    if (!modCairo::isPictureSource(bw) || (bw.isBytes() && std::get<QByteArray>(bw.value).isEmpty()))
        return;
    // The old wallpaper is replaced only once the new one has decoded. Nothing is repainted here;
    // the change shows at the next setupBackCC with m_backShow on.
    if (SurfacePtr s = surfaceOf(bw))
        m_wallpaper = s;
    else
        fail(QStringLiteral("setBackWallPaper"), QStringLiteral("背景图片不能读取"));
}

QByteArray cCairoControl::backWallPaper() const
{
    return m_ready ? m_backSrf->contentBytes() : QByteArray();
}
