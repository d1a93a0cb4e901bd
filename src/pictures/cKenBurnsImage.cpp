/*
 * Keeps one decoded picture with a current centre and zoom, moves these a step at a time and
 * paints the picture through them. A set-up call decodes the source and stores the start and end
 * values; the steps write the current state and the paints read only that. In the Ken Burns modes
 * the centre is a fraction of the picture, but in the strip modes the same two fields hold its top
 * left corner in destination pixels, so the two kinds of step and paint cannot be mixed without
 * placing the picture anew.
 */
#include "pictures/cKenBurnsImage.h"

#include <cairo.h>

#include <algorithm>

#include "drawing/PictureLoading.h"

void cKenBurnsImage::copyData(const cKenBurnsImage& ci)
{
    Caption = ci.Caption;
    xPerc1 = ci.xPerc1;
    yPerc1 = ci.yPerc1;
    ZoomPerc1 = ci.ZoomPerc1;
    xPerc2 = ci.xPerc2;
    yPerc2 = ci.yPerc2;
    ZoomPerc2 = ci.ZoomPerc2;
}

// The fit box reaches only bytes and files; an image or an id gives a surface of its own size. The
// old surface is replaced even when nothing decodes, so a failed load leaves the picture empty.
bool cKenBurnsImage::load(const PictureSource& src, int fitW, int fitH)
{
    SurfacePtr s;
    if (src.isBytes())
        s = modGDIPlusResize::bytesToPictureSurface(std::get<QByteArray>(src.value), fitW, fitH);
    else if (src.isString())
        s = modGDIPlusResize::fileToPictureSurface(std::get<QString>(src.value), fitW, fitH);
    else if (src.isImage())
        s = cCairoSurface::fromImage(std::get<QImage>(src.value));
    else if (src.isId())
        s = modCairo::loadPictureSurface(src);
    m_srf = s;
    return bool(s);
}

void cKenBurnsImage::store(const QString& caption, double animSeconds, double x1, double y1, double z1, double x2,
                           double y2, double z2)
{
    Caption = caption;
    AnimSeconds = animSeconds;
    xPerc1 = x1;
    yPerc1 = y1;
    ZoomPerc1 = z1;
    xPerc2 = x2;
    yPerc2 = y2;
    ZoomPerc2 = z2;
}

void cKenBurnsImage::init(const PictureSource& Filename, const QString& caption, double animSeconds, double x1,
                          double y1, double z1, double x2, double y2, double z2, int fitW, int fitH)
{
    // After a failed load the caption, the duration and the motion values stay as they were;
    // cKenBurnsList::AddImage sets the first two itself for such a picture.
    if (!load(Filename, fitW, fitH))
        return;
    store(caption, animSeconds, x1, y1, z1, x2, y2, z2);
    ResetAnimation();
}

void cKenBurnsImage::Init13(double desw, double desh, const PictureSource& Filename, const QString& caption,
                            double animSeconds, double x1, double y1, double z1, double x2, double y2, double z2)
{
    // Set before the load, so that a picture that does not decode still has the far edge
    // AnimationFinished13 measures against.
    m_destW = desw;
    m_destH = desh;
    // The strip shows the picture at most at the destination's width along its longer side: no more pixels
    // than that are decoded.
    const int fit = desw >= 1 ? int(desw) : 0;
    if (!load(Filename, fit, fit))
        return;
    store(caption, animSeconds, x1, y1, z1, x2, y2, z2);
    const double w = m_srf->width(), h = m_srf->height();
    if (w <= 0 || h <= 0)
        return;
    // Both sides are measured against desw: a 400 x 200 picture in a strip 800 wide gets the
    // smaller of 800 / 400 and 800 / 200, so zoom 2 and 800 x 400 pixels. The corner is left to
    // cKenBurnsList::layStrip.
    const double r1 = desw / w, r2 = desw / h;
    m_curZoom = r1 > r2 ? r2 : r1;
}

void cKenBurnsImage::setAnimation(double xc, double yc, double zm)
{
    m_curX = xc;
    m_curY = yc;
    m_curZoom = zm;
}

void cKenBurnsImage::ResetAnimation()
{
    m_curX = xPerc1;
    m_curY = yPerc1;
    m_curZoom = ZoomPerc1;
    m_animTime = 0;
}

double cKenBurnsImage::zmWidth() const
{
    return m_srf ? m_srf->width() * m_curZoom : 0.0;
}

double cKenBurnsImage::zmHeight() const
{
    return m_srf ? m_srf->height() * m_curZoom : 0.0;
}

void cKenBurnsImage::setAnimation13(const QString& mmode, double xc, double yc)
{
    if (mmode == QLatin1String("x")) {
        m_curX = xc;
        m_curY = 0;
    } else if (mmode == QLatin1String("y")) {
        m_curY = yc;
        m_curX = 0;
    } else {
        m_curX = xc;
        m_curY = yc;
    }
}

void cKenBurnsImage::NextAnimationStep13(double Delta, const QString& s)
{
    // Pixels per call, whatever Delta is: 7 for an AnimSeconds of 0.8, 3 for 4.8. Neighbours in a
    // strip with unequal AnimSeconds therefore move at unequal speeds.
    const double d = 2 + 5 / (AnimSeconds + 0.2);
    if (s == QLatin1String("x")) {
        m_curX += d;
    } else if (s == QLatin1String("y")) {
        m_curY += d;
    } else {
        m_curX += d;
        m_curY += d;
    }
    m_animTime += Delta;
}

bool cKenBurnsImage::AnimationFinished13(const QString& s) const
{
    if (s == QLatin1String("x"))
        return m_curX >= m_destW;
    if (s == QLatin1String("y"))
        return m_curY >= m_destH;
    if (s == QLatin1String("x1"))
        return m_curX <= 0;
    if (s == QLatin1String("y1"))
        return m_curY <= 0;
    return false;
}

void cKenBurnsImage::NextAnimationStep(double Delta)
{
    const double A = AnimSeconds, t = m_animTime;
    if (t <= A) {
        // A motion of no length is at its end at once (0 / 0 would stop the time and the show with it).
        const double f = A > 0 ? t / A : 1.0;
        m_curX = xPerc1 + (xPerc2 - xPerc1) * f;
        m_curY = yPerc1 + (yPerc2 - yPerc1) * f;
        m_curZoom = ZoomPerc1 + (ZoomPerc2 - ZoomPerc1) * f;
    } else if (t <= 2 * A) {
        // Reached only with A above 0, so the division holds. With A = 4 and t = 6, f is 0.5:
        // halfway from the end values to the neutral ones.
        const double f = (t - A) / A;
        m_curX = xPerc2 + (0.5 - xPerc2) * f;
        m_curY = yPerc2 + (0.5 - yPerc2) * f;
        m_curZoom = ZoomPerc2 + (1.0 - ZoomPerc2) * f;
    } else {
        m_curX = 0.5;
        m_curY = 0.5;
        m_curZoom = 1.0;
    }
    m_animTime = t + Delta;
}

void cKenBurnsImage::RenderMeTo(const ContextPtr& DstCC, qint32 dstWidth, qint32 dstHeight, double Alpha)
{
    setDestination(dstWidth, dstHeight);
    if (DstCC)
        paintTo(*DstCC, dstWidth, dstHeight, Alpha, m_srf);
}

void cKenBurnsImage::paintTo(cCairoContext& cc, double W, double H, double Alpha, const SurfacePtr& pixels) const
{
    // A zoom of 0 has no 1 / z for the matrix below.
    if (!pixels || m_curZoom == 0)
        return;
    const double w = pixels->width(), h = pixels->height();
    const double x = m_curX, y = m_curY, z = m_curZoom;
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    // A pattern's matrix maps destination to picture pixels, and cairo applies the call made last
    // first. With w = 1000, W = 800, x = 0.5 and z = 2, destination 0 reads pixel (0 - 500) / 2 +
    // 600 = 350 and 800 reads 750. At z = 1 the centre cancels out and the picture is simply
    // centred.
    cairo_matrix_translate(&m, (w - W) / 2 + w * x, (h - H) / 2 + h * y);
    cairo_matrix_scale(&m, 1 / z, 1 / z);
    cairo_matrix_translate(&m, -w * x, -h * y);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(pixels->surface());
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
    cairo_t* cr = cc.cr();
    cairo_set_source(cr, p);
    // The list's alphas run past 1 and below 0: the first paints opaque, the second nothing.
    if (Alpha >= 1)
        cairo_paint(cr);
    else if (Alpha > 0)
        cairo_paint_with_alpha(cr, Alpha);
    cairo_pattern_destroy(p);
}

void cKenBurnsImage::RenderMeTo13(const QString& ms, const ContextPtr& DstCC, qint32 dstWidth, qint32 dstHeight,
                                  double Alpha)
{
    if (!DstCC || !m_srf)
        return;
    // Across its direction a strip picture is stretched to the whole destination: 800 x 400 at
    // zoom 1 is drawn 800 x 600 in mode "x" on a surface 600 high.
    const double w = m_srf->width(), h = m_srf->height();
    if (ms == QLatin1String("x"))
        DstCC->drawSurface(m_srf, m_curX, 0, w * m_curZoom, dstHeight, 2, std::clamp(Alpha, 0.0, 1.0));
    else if (ms == QLatin1String("y"))
        DstCC->drawSurface(m_srf, 0, m_curY, dstWidth, h * m_curZoom, 2, std::clamp(Alpha, 0.0, 1.0));
    else
        DstCC->drawSurface(m_srf, m_curX, m_curY, w * m_curZoom, h * m_curZoom, 2, std::clamp(Alpha, 0.0, 1.0));
}
