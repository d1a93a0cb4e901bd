// The composition object's picture preparation (init, init2) and painting (draw, refresh, zoom).
#include <QFileInfo>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "common/Clock.h"
#include "common/Random.h"
#include "composer/cImageResizer.h"
#include "drawing/DrawTimers.h"
#include "drawing/PictureBlends.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/ucCanvasModel.h"

using coffrel::roundInt;

namespace {

// The picture at its own size on whole pixels of the layer (the context's matrix a whole-pixel move, the place
// `to` the picture's size), painted fully over the layer: it is copied into its place and only the rest of the
// layer is cleared. The same pixels as clearing the whole layer and painting the picture over it, without
// clearing the picture's place first (a 1400 x 1050 photo on a full-HD canvas: about 1 ms). False, and nothing
// painted, in any other case.
bool paintUpright(const ContextPtr& cc, const SurfacePtr& shown, const QRectF& to, double alpha)
{
    cairo_t* cr = cc->cr();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || alpha < 1 || shown->width() != to.width() ||
        shown->height() != to.height())
        return false;
    const double x = m.x0 + to.x(), y = m.y0 + to.y();
    if (x != std::floor(x) || y != std::floor(y))
        return false;
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
    cairo_rectangle(cr, x, y, to.width(), to.height());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, shown->surface(), x, y);
    cairo_rectangle(cr, x, y, to.width(), to.height());
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

}  // namespace

void cImageResizer::init(ucCanvasModel* uc, const PictureSource& FName, const QString& gss)
{
    m_isLoaded = false;
    if (!m_canvas)
        setCanvas(uc);
    if (!m_canvas)
        return;
    if (modCairo::pictureSourceKind(FName) == 6)
        m_p.srcFname = std::get<QString>(FName.value);
    QString type = gss;
    if (type.isEmpty() && FName.isString() && modCairo::pictureSourceKind(FName) == 6)
        type = QFileInfo(std::get<QString>(FName.value)).suffix().toLower();
    const bool hasAlpha = type == QLatin1String("jpng") || type == QLatin1String("png");

    SurfacePtr s = loadPicture(FName, type);
    if (!s)
        return;
    m_picHasAlpha = hasAlpha;
    preparePicture(s, true);
}

void cImageResizer::init2(const SurfacePtr& psrf, bool ispng)
{
    m_isLoaded = false;
    m_picHasAlpha = ispng;
    if (!psrf || !m_canvas) {
        m_picSurface.reset();
        m_loadedSurface.reset();
        return;
    }
    SurfacePtr s = combineWithBackPicture(psrf);
    if (!s)
        s = psrf;
    if (s->width() < 10 || s->height() < 10) {
        m_picSurface.reset();
        m_loadedSurface.reset();
        return;
    }
    preparePicture(s, false);
}

SurfacePtr cImageResizer::ownPicture()
{
    if (!m_picSurface)
        return nullptr;
    if (m_picSurface == m_loadedSurface) {
        // The loaded picture stays as it came (the caller's surface, or the original for copies of this object).
        SurfacePtr copy = m_picSurface->copy();
        if (!copy)
            return nullptr;
        m_picSurface = copy;
    }
    m_framed = {};
    return m_picSurface;
}

bool cImageResizer::applyColourOperation(const SurfacePtr& s, qint32 code)
{
    if (!s)
        return false;
    m_framed = {};
    return m_cSrfOp->changeSrfColor(s, m_p.maskPicOP, code);
}

void cImageResizer::preparePicture(const SurfacePtr& loaded, bool fromSource, bool keepPlace)
{
    m_loadedSurface = loaded;
    m_picSurface = loaded;
    m_framed = {};
    const int w = loaded->width(), h = loaded->height();
    emit reportSize(w, h);
    setupScene();
    setTimerLoop();
    bindLayersToCanvas();
    drawBookmark();

    if (m_p.picBorderHideOut > 0 && m_p.picBorderHideOut <= 0.5f) {
        const float r = coffrel::appRandom().nextFloat();
        fadeEdges(ownPicture(), r);
    }
    if (m_p.useMaskPicOP != 0) {
        if (fromSource) {
            coffrel::WaitCursor wait;
            applyColourOperation(ownPicture(), m_p.useMaskPicOP);
        } else {
            applyColourOperation(ownPicture(), m_p.useMaskPicOP);
        }
    }

    const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
    m_fitRatio = stretch() ? std::min(W / w, H / h) : 1.0;
    if (!fromSource && m_fitRatio == 0)
        m_fitRatio = 1;
    if (m_points[4])
        m_points[4]->setRadius(std::min({w / 2.0, h / 2.0, 40.0}));
    m_picDiagonal = std::hypot(double(w), double(h));
    const double hw = w * m_fitRatio / 2, hh = h * m_fitRatio / 2;
    m_isLoaded = true;
    if (fixSize())
        return;

    placeCornersAroundCentre(hw, hh);
    AdjustDependentControlPoints(1, 0);
    // The picture goes to its remembered corner; the canvas is composed once, when the picture is drawn.
    double x = m_p.points[0].x, y = m_p.points[0].y;
    PositionTo(0, x, y, false);
    // The remembered corner keeps the remembered diagonal, which a picture of another shape spans turned and
    // may run off the canvas with (a portrait on a landscape diagonal): shrunk about the centre until it is
    // shown whole. The record keeps the remembered corner for the next picture.
    if (!keepPlace)
        fitPaintedInCanvas();
}

coffrel::Corners cImageResizer::paintedCorners() const
{
    const coffrel::Corners q = liveCorners();
    if (m_p.pullMode == 2 || !m_picSurface)
        return q;  // the framed picture is mapped into the corner quad
    // As draw paints it: turned by the edge 0-1 about the centre, framed inside W x H (the curve frame at the
    // framed surface's own size), scaled by zoomRatio.
    const double angle = std::atan2(q[1].y() - q[0].y(), q[1].x() - q[0].x());
    double W, H;
    if (fixSize()) {
        W = std::hypot(q[1].x() - q[0].x(), q[1].y() - q[0].y());
        H = std::hypot(q[3].x() - q[0].x(), q[3].y() - q[0].y());
    } else {
        const double s = std::hypot(q[2].x() - q[0].x(), q[2].y() - q[0].y()) / m_picDiagonal;
        W = m_picSurface->width() * s;
        H = m_picSurface->height() * s;
    }
    if (m_border->style() == CExtPicSrf::curveFrameStyle) {
        double fw = roundInt(W), fh = roundInt(H);
        if (m_border->borderWidth() > 0 && m_border->curveMode() != 1)
            fw = fh = std::max(fw, fh);
        if (m_border->shadowIt() != 0) {
            fw = std::nearbyint(1.02 * fw);
            fh = std::nearbyint(1.02 * fh);
        }
        W = fw;
        H = fh;
    }
    const double hx = W / 2 * m_p.zoomRatio, hy = H / 2 * m_p.zoomRatio;
    const double co = std::cos(angle), si = std::sin(angle);
    const QPointF c = liveCentre();
    auto at = [&](double u, double v) { return QPointF(c.x() + u * co - v * si, c.y() + u * si + v * co); };
    return {at(-hx, -hy), at(hx, -hy), at(hx, hy), at(-hx, hy)};
}

void cImageResizer::fitPaintedInCanvas()
{
    // Only the modes that turn the picture onto the remembered diagonal; in pull mode 2 the corners other than
    // 0 stay at the fit (or, without stretch, at the picture's own size, as asked).
    if (m_p.pullMode != 0 && m_p.pullMode != 1)
        return;
    for (size_t i = 0; i < 4; ++i)
        if (!m_points[i])
            return;
    const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
    const QPointF c = liveCentre();
    if (!(c.x() > 0 && c.x() < W && c.y() > 0 && c.y() < H))
        return;  // no shrink about a centre off the canvas brings the picture in
    // The painted size follows the corners' distance from the centre, up to the curve frame's whole pixels: a
    // round that leaves it just outside shrinks it by one pixel more.
    for (int round = 0; round < 8; ++round) {
        double k = 1, reach = 0;
        for (const QPointF& p : paintedCorners()) {
            const double dx = p.x() - c.x(), dy = p.y() - c.y();
            if (dx > 0)
                k = std::min(k, (W - c.x()) / dx);
            else if (dx < 0)
                k = std::min(k, c.x() / -dx);
            if (dy > 0)
                k = std::min(k, (H - c.y()) / dy);
            else if (dy < 0)
                k = std::min(k, c.y() / -dy);
            reach = std::max(reach, std::hypot(dx, dy));
        }
        if (k >= 1 - 1e-12 || !(k > 0))
            return;  // inside, up to the rounding of the last shrink
        if (round > 0 && reach > 1)
            k = std::min(k, 1 - 1 / reach);
        AdjustDependentControlPoints(k, 0);
    }
}

SurfacePtr cImageResizer::framedPicture(const SurfacePtr& pic, int w, int h, bool keepRatio, bool nearSize)
{
    const quint64 rev = m_border->revision();
    const bool reusable = !m_border->changesEveryDraw();
    // While a point is dragged, a framed picture within 3 % of the size asked for is painted scaled instead of
    // being made again: the difference does not show in a moving picture, and the redraw when the point is let go
    // makes it at its exact size.
    auto near = [](int a, int b) { return std::abs(a - b) <= std::max(1, b * 3 / 100); };
    if (reusable && m_framed.surface && m_framed.picture == pic && m_framed.keepRatio == keepRatio &&
        m_framed.revision == rev &&
        ((m_framed.w == w && m_framed.h == h) || (nearSize && near(m_framed.w, w) && near(m_framed.h, h))))
        return m_framed.surface;
    SurfacePtr s = m_border->getBorderSrf(pic, w, h, 0, keepRatio);
    if (s && reusable)
        m_framed = {pic, w, h, keepRatio, rev, s};
    else
        m_framed = {};
    return s;
}

void cImageResizer::draw(const ContextPtr& ccIn, bool drawBM, bool drawMyPic)
{
    if (!m_isLoaded || !picVisible() || !m_canvas)
        return;
    ContextPtr cc = ccIn ? ccIn : m_canvas->baseContext();
    if (!cc || !m_picSurface)
        return;
    if (!drawBM)
        m_canvas->clearLayer(ucCanvasModel::DecorationLayer);
    m_canvas->clearLayer(ucCanvasModel::SceneLayer);

    // A drag of one of the picture's points in progress: the last paints take the quick filter.
    cControlPoint* held = m_canvas->controlPoints()->held();
    const bool dragging = held && pointIndex(held) >= 0;
    const int filter = dragging ? coffrel::composerDragFilter : coffrel::composerFilter;

    const coffrel::Corners q = liveCorners();
    const double b = m_border->borderWidth();
    const int pw = m_picSurface->width(), ph = m_picSurface->height();

    if (m_p.pullMode == 2) {
        cc->clear();
        SurfacePtr framed = framedPicture(drawMyPic ? m_picSurface : nullptr, roundInt(pw + 2 * b),
                                          roundInt(ph + 2 * b), true, false);
        if (!framed) {
            fail(QStringLiteral("Draw error: "), QStringLiteral("framed picture could not be made"));
            return;
        }
        cc->drawSurfaceQuad(framed, q[0], q[1], q[2], q[3], m_p.pictureAlpha, dragging ? 0 : 4, 4.5);
        if (cairo_status(cc->cr()) != CAIRO_STATUS_SUCCESS)
            fail(QStringLiteral("Draw error: "), QString::fromUtf8(cairo_status_to_string(cairo_status(cc->cr()))));
        return;
    }

    m_currAngle = std::atan2(q[1].y() - q[0].y(), q[1].x() - q[0].x());
    const double s = std::hypot(q[2].x() - q[0].x(), q[2].y() - q[0].y()) / m_picDiagonal;
    double W, H;
    if (fixSize()) {
        W = std::hypot(q[1].x() - q[0].x(), q[1].y() - q[0].y());
        H = std::hypot(q[3].x() - q[0].x(), q[3].y() - q[0].y());
        m_scaleX = W / pw;
        m_scaleY = H / ph;
    } else {
        W = pw * s;
        H = ph * s;
        m_scaleX = m_scaleY = s;
    }
    m_currW0 = W;
    m_currH0 = H;
    m_cornerX0 = q[0].x();
    m_cornerY0 = q[0].y();
    m_innerX = b + q[0].x();
    m_innerY = b + q[0].y();
    m_innerW = W - 2 * b;
    m_innerH = H - 2 * b;

    const QPointF c = liveCentre();
    cc->save();
    cc->translate(c.x(), c.y());
    cc->rotate(m_currAngle);
    cc->scale(m_p.zoomRatio, m_p.zoomRatio);

    const bool backNeeded = !(m_p.pictureAlpha >= 1 && m_p.picBorderHideOut <= 0 && !m_picHasAlpha && !fixSize());
    SurfacePtr back;
    bool backOfLayer = false;
    if (backNeeded && W - 2 * b > 0 && H - 2 * b > 0) {
        if (!m_borderBack->hasSrf()) {
            back = modCairo::newColorSurface(m_borderBack->color(), m_borderBack->Alpha(), 0, 0);
        } else {
            if (CExtPicSrf::rendersEveryDraw(m_borderBack->style()))
                m_borderBack->renderAnew();
            // A background left to be drawn (the random gradient) is drawn on the pool's threads while this
            // thread frames the picture.
            m_borderBack->drawAhead();
            backOfLayer = true;
        }
    }

    bool painted = false;
    const int fw = roundInt(W), fh = roundInt(H);
    m_border->setWidth(fw);
    m_border->setHeight(fh);
    bool ok = true;
    if (fw >= 1 && fh >= 1) {
        SurfacePtr framed = framedPicture(drawMyPic ? m_picSurface : nullptr, fw, fh, fixSize(),
                                          dragging && m_border->style() != CExtPicSrf::curveFrameStyle);
        if (backOfLayer)
            back = m_borderBack->currSrf();
        if (framed) {
            const double alpha = m_p.pictureAlpha - m_dragAlphaCut;
            const QRectF to = m_border->style() == CExtPicSrf::curveFrameStyle
                                  ? QRectF(-framed->width() / 2.0, -framed->height() / 2.0, framed->width(),
                                           framed->height())
                                  : QRectF(-W / 2, -H / 2, W, H);
            SurfacePtr shown = framed;
            double shownAlpha = alpha;
            if (back) {
                // The background inside the frame and the framed picture over it are put together upright
                // first, so that only one turned paint reaches the canvas: the same picture as painting the two
                // turned one after the other, at half the cost.
                shown = cCairoSurface::create(framed->width(), framed->height());
                if (shown) {
                    const double kx = framed->width() / to.width(), ky = framed->height() / to.height();
                    ContextPtr pc = shown->createContext();
                    pc->drawSurface(back, (-W / 2 + b - to.x()) * kx, (-H / 2 + b - to.y()) * ky, (W - 2 * b) * kx,
                                    (H - 2 * b) * ky, filter, m_borderBack->Alpha(), false);
                    pc->drawSurface(framed, 0, 0, 0, 0, coffrel::composerFilter, alpha, false);
                    shownAlpha = 1.0;
                } else {
                    ok = false;
                }
            }
            if (shown && !(!fixSize() && paintUpright(cc, shown, to, shownAlpha))) {
                cc->clear();
                cc->drawSurface(shown, to.x(), to.y(), to.width(), to.height(), filter, shownAlpha, fixSize());
            }
            painted = shown != nullptr;
        } else {
            ok = false;
        }
    }
    if (!painted)
        cc->clear();
    cc->restore();
    if (!ok) {
        fail(QStringLiteral("Draw error: "), QStringLiteral("framed picture could not be made"));
        return;
    }
    if (cairo_status(cc->cr()) != CAIRO_STATUS_SUCCESS) {
        fail(QStringLiteral("Draw error: "), QString::fromUtf8(cairo_status_to_string(cairo_status(cc->cr()))));
        return;
    }

    drawTextLayer();
}

void cImageResizer::drawTextLayer()
{
    if (!m_canvas)
        return;
    // Without a text to show the text layer is only cleared (which a clear layer does not need).
    const bool anyText = std::any_of(m_textBoxes.begin(), m_textBoxes.end(), [](const auto& b) { return b && b->ok(); });
    if (!anyText) {
        m_canvas->clearLayer(ucCanvasModel::TextLayer);
        return;
    }
    ContextPtr text = m_canvas->textContext();
    if (!text)
        return;
    text->clear();
    for (auto& box : m_textBoxes)
        if (box && box->ok())
            box->draw(text, m_currAngle);
    modCairo::afterCanvasDraw(text, nullptr);
}

void cImageResizer::refresh(bool showCP)
{
    if (!m_canvas)
        return;
    draw(m_canvas->baseContext(), true, true);
    m_canvas->redraw(showCP);
}

void cImageResizer::drawBookmark()
{
    if (!m_canvas)
        return;
    if (m_p.bookmarkVisable == 0 || !m_decorations || m_decorations->count() == 0) {
        m_canvas->clearLayer(ucCanvasModel::DecorationLayer);
        return;
    }
    ContextPtr deco = m_canvas->decorationContext();
    modCairo::clearContext(deco);
    m_decorations->Draw2(deco, m_currAngle, 0);
}

void cImageResizer::zoom(qint32 sz)
{
    if (!m_isLoaded || !m_picSurface || !m_canvas)
        return;
    const double D = std::hypot(double(m_picSurface->width()), double(m_picSurface->height()));
    const double before = m_picDiagonal;
    // Kept within the range the picture can be drawn at: a quarter to four times its own diagonal.
    m_picDiagonal = std::clamp(m_picDiagonal + sz, D / 4, 4 * D);
    if (m_picDiagonal == before)
        return;
    draw(m_canvas->baseContext(), true, true);
    m_canvas->redraw(m_canvas->pointsShown());
}
