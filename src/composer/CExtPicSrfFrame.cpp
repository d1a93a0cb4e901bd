// The frame layer's framed picture (getBorderSrf): bands, inner lines, the frame picture and its window, curve
// and star frames, the drop shadow.
#include <QFileInfo>
#include <cmath>

#include "common/Random.h"
#include "composer/CExtPicSrf.h"
#include "drawing/ColorPack.h"
#include "ui/SkinLibrary.h"

using coffrel::FrameContext;

namespace {
constexpr qint32 kDark = 0x0A0A0A;  // RGB(10, 10, 10)
constexpr qint32 kGrey = 0x787878;  // RGB(120, 120, 120)
}  // namespace

// Only lays the path and sets the line width; the caller chooses a source and strokes. The path
// runs along the middle of the band, so the stroke fills it exactly: with w = 400 and bw = 20 it
// starts at 10, is 380 wide, and the stroke covers 0 to 20.
void CExtPicSrf::band(FrameContext& cc, int w, int h, int bw)
{
    cc.roundedRect(bw / 2.0, bw / 2.0, w - bw, h - bw, bw / 4.0);
    cc.setLineWidth(bw);
}

// The line is 2 wide and centred at bw + 1, so it covers bw to bw + 2, the gap that pictureIn
// leaves between band and picture. It strokes the whole current path, so no earlier outline may be
// left in the context.
void CExtPicSrf::innerLine(FrameContext& cc, int w, int h, int bw, double alpha, double shade)
{
    cc.rectangle(bw + 1, bw + 1, w - 2.0 * bw - 2, h - 2.0 * bw - 2);
    cc.setSourceColor(0, alpha, shade);
    cc.setLineWidth(2);
    cc.stroke();
}

// With w = 400 and bw = 20 the picture starts at 22 and is 356 wide. A band so thick that no room
// remains leaves the picture out instead of passing on a negative size.
void CExtPicSrf::pictureIn(FrameContext& cc, const SurfacePtr& pic, int w, int h, int bw, bool kpratio)
{
    const double iw = w - 2.0 * (bw + 2), ih = h - 2.0 * (bw + 2);
    if (iw > 0 && ih > 0)
        cc.picture(pic, bw + 2, bw + 2, iw, ih, coffrel::composerFilter, 1.0, kpratio);
}

// Under a placement the surface takes the placement's pixel size and w and h are ignored, so
// drawing on it needs the matrix that framedContext sets.
SurfacePtr CExtPicSrf::framedCanvas(int w, int h)
{
    return m_at ? coffrel::frameSurface(m_at->width, m_at->height, m_rec) : coffrel::frameSurface(w, h, m_rec);
}

// With the placement's matrix set, the drawing code goes on using the same w by h coordinates
// whether or not a placement is active.
FrameContext CExtPicSrf::framedContext(const SurfacePtr& s)
{
    FrameContext cc = FrameContext::on(s, m_rec);
    if (cc && m_at)
        cc.cc()->setMatrix(m_at->toPixels);
    return cc;
}

SurfacePtr CExtPicSrf::getBorderSrf(const SurfacePtr& srcsrf, int w, int h, int bwIn, bool kpratio, int* bwUsed,
                                    const FramePlacement* at)
{
    const QString op = QStringLiteral("getBorderSrf出错：");
    // Clears m_at on every way out, early returns included, so the pointer to the caller's
    // placement never outlives this call.
    struct Placed {
        const FramePlacement*& now;
        ~Placed() { now = nullptr; }
    } placed{m_at};
    // A placement is honoured only when placeable() agrees; otherwise the call goes on as if none
    // had been given.
    m_at = at && placeable() ? at : nullptr;
    SurfacePtr pic = srcsrf ? srcsrf : cCairoSurface::create(w, h);
    // Zero asks for the layer's own width. A negative width is kept as given and ends in the
    // branch without a frame. The width is reported through bwUsed before any failure can return.
    int bw = bwIn == 0 ? m_p.borderWidth : bwIn;
    if (bwUsed)
        *bwUsed = bw;
    if (!pic) {
        fail(op, QStringLiteral("画面大小不对：%1 x %2").arg(w).arg(h));
        return nullptr;
    }
    SurfacePtr out;
    // A style without a frame draws the picture alone over an empty surface of the size asked for: at the
    // picture's own size that is the picture itself, and the copy (about 1 ms for a 1400 x 1050 photo) is left
    // out. Nothing paints into the result afterwards (a shadow is made on a surface of its own).
    const bool plain = m_p.style < 4 || m_p.style > 23;
    const bool inner = m_borderBakSrf && m_borderBakSrf->currBorderSrf();
    // Here the result is the caller's surface itself, not a copy. A recorder rules this out
    // because nothing would be drawn for it to record, and a placement because it sets its own
    // pixel size.
    if (plain && !inner && !m_rec && !m_at && srcsrf && srcsrf->width() == w && srcsrf->height() == h) {
        out = srcsrf;
    } else if (bw <= 0) {
        out = framedCanvas(w, h);
        if (!out) {
            fail(op, QStringLiteral("画面大小不对：%1 x %2").arg(w).arg(h));
            return nullptr;
        }
        FrameContext cc = framedContext(out);
        cc.picture(pic, 0, 0, w, h, coffrel::composerFilter, 1.0, true);
    } else {
        // Curve frames other than the ellipse are drawn on a square of the longer side: 400 x 300
        // gives a 400 x 400 surface, so the result may be larger than the size asked for.
        const bool square = m_p.style == curveFrameStyle && m_p.curveMode != 1;
        const int side = std::max(w, h);
        // The gradient-strip styles draw on a surface of their own, which replaces this one with what the inner
        // layer painted: without an inner layer it need not be made.
        const qint32 st = m_p.style;
        const bool ownSurface = st == 12 || st == 13 || st == 14 || st == 17 || st == 19 || st == 20;
        // The 1 x 1 surface only gives drawFrame a valid context to receive; drawFrame puts the
        // strips' surface in its place.
        out = ownSurface && !inner ? cCairoSurface::create(1, 1)
              : square             ? coffrel::frameSurface(side, side, m_rec)
                                   : framedCanvas(w, h);
        if (!out) {
            fail(op, QStringLiteral("画面大小不对：%1 x %2").arg(w).arg(h));
            return nullptr;
        }
        FrameContext cc = ownSurface && !inner ? FrameContext::on(out, m_rec) : framedContext(out);
        // The inner layer is painted first, so that the frame and the picture drawn afterwards lie
        // over it.
        if (inner)
            cc.picture(m_borderBakSrf->currBorderSrf(), bw, bw, w - 2.0 * bw, h - 2.0 * bw, coffrel::composerFilter,
                       1.0, false);
        drawFrame(cc, out, pic, w, h, bw, kpratio);
        // Still needed although out was checked above: drawFrame sets it to null when the gradient
        // strips can't be made.
        if (!out) {
            fail(op, QStringLiteral("相框无法画出"));
            return nullptr;
        }
    }
    // Stored before the shadow is added, so m_currBorderSrf holds the frame without it, even when
    // making the shadow fails and null is returned.
    m_currBorderSrf = out;
    if (m_p.shadowIt != 0) {
        SurfacePtr shadowed = shadowSrf(out, m_p.shadowColor);
        if (!shadowed)
            fail(op, QStringLiteral("阴影无法画出"));
        return shadowed;
    }
    return out;
}

// Expects a picture and a positive bw. The surface comes by reference because the gradient-strip
// styles replace it. The band styles work from the outside in: band, inner line, picture.
void CExtPicSrf::drawFrame(FrameContext& cc, SurfacePtr& out, const SurfacePtr& pic, int w, int h, int bw,
                           bool kpratio)
{
    const qint32 s = m_p.style;
    switch (s) {
        case 4:
        case 22:
            band(cc, w, h, bw);
            // Style 22 takes a new random colour on each call, so drawing the same layer twice can
            // give different frames.
            cc.setSourceColor(s == 22 ? modGDIPlus::randomColor(255) : m_p.color, 1.0);
            cc.stroke();
            innerLine(cc, w, h, bw, 0.95);
            pictureIn(cc, pic, w, h, bw, kpratio);
            return;
        case 5:
        case 7:
        case 18:
        case 8: {
            // Style 5 uses the layer's stored picture id, 18 a random wallpaper, and 7 and 8 the
            // layer's own surface.
            SurfacePtr tile = s == 5 ? tileOf(m_p.picWid) : s == 18 ? tileOf(randomWallPaperId()) : currSrf();
            band(cc, w, h, bw);
            if (tile) {
                cc.stroke(false, tile->createPattern(1));
            } else {
                // Without its tile the band takes the layer's colour.
                cc.setSourceColor(m_p.color, 1.0);
                cc.stroke();
            }
            if (s == 8)
                innerLine(cc, w, h, bw, 0.88, 0.5);
            else
                innerLine(cc, w, h, bw, 0.9);
            pictureIn(cc, pic, w, h, bw, kpratio);
            return;
        }
        case 6:
        case 21: {
            // The file is loaded only while no mask exists; loadBorderPic drops the mask to force
            // a new one. Loading must come before newMask, which needs both the picture and the
            // window ratios.
            if (!m_maskPat && isBorder())
                loadBorderPic();
            newMask(w, h);
            const double x0 = m_winRect[0], y0 = m_winRect[1];
            // The window's edges are inclusive, hence the + 1; the 4 leaves 2 for the line on each
            // side. A window from 50 to 349 gives a picture 296 wide starting at 52, with the line
            // covering 50 to 52 and 348 to 350.
            const double ww = m_winRect[2] - m_winRect[0] + 1 - 4, hh = m_winRect[3] - m_winRect[1] + 1 - 4;
            if (m_maskPat) {
                cc.rectangle(0, 0, w, h);
                cc.fill(false, m_maskPat);
            }
            cc.rectangle(x0 + 1, y0 + 1, ww + 2, hh + 2);
            cc.setLineWidth(2);
            cc.setSourceColor(kGrey, 0.7);
            cc.stroke();
            if (ww > 0 && hh > 0)
                cc.picture(pic, x0 + 2, y0 + 2, ww, hh, coffrel::composerFilter, 1.0, kpratio);
            return;
        }
        case 9:
        case 10:
            band(cc, w, h, bw);
            cc.setSourceColor(m_p.color, 1.0);
            paintTurnedGradients(cc, 0.99 * bw, 6, true);
            // A band outline still in the context would be stroked again by innerLine.
            cc.clearPath();
            innerLine(cc, w, h, bw, 0.96);
            pictureIn(cc, pic, w, h, bw, kpratio);
            return;
        case 11: {
            // The size is read from the surface, not from w and h, because a curve frame's surface
            // may be the square one.
            const double sw = out->width(), sh = out->height();
            fillWithCurve(cc, sw, sh, bw);
            const double pw = pic->width(), ph = pic->height();
            // fillWithCurve leaves the origin at the centre and its inner outline as the current
            // path. Moving back by half the picture centres it there, and the fill cuts it to the
            // outline. The picture is not scaled to the frame.
            cc.translate(-pw / 2, -ph / 2);
            if (m_rec)
                m_rec->add(QStringLiteral("curvePicture"), {pw, ph});
            cc.fill(false, pic->createPattern(1));
            return;
        }
        case 12:
        case 13:
        case 17:
        case 19:
        case 14:
        case 20: {
            if (s == 17 || s == 19 || s == 20)
                randomGradientColours();
            int b = bw;
            SurfacePtr strips = (s == 13 || s == 19) ? genGradientBorderArcSrf(w, h, b)
                                                     : genGradientBorderSrf(w, h, bw, s == 14 || s == 20);
            out = strips;
            if (!out)
                return;
            // The context passed in still belongs to the replaced surface, so the line and the
            // picture need a new one on the strips.
            FrameContext on = framedContext(out);
            innerLine(on, w, h, bw, 0.96);
            pictureIn(on, pic, w, h, bw, kpratio);
            return;
        }
        case 15:
        case 16: {
            double angle = 0;
            if (s == 16) {
                randomGradientColours();
                angle = 360 * coffrel::appRandom().next();
            }
            // The half is a whole-number division: a band of 21 gives 10.
            SurfacePtr curtain = gradientSrfCurtain(bw / 2, angle, true);
            band(cc, w, h, bw);
            if (curtain) {
                PatternPtr p = curtain->createPattern(1);
                // Drawn smaller than its own size through a placement, the curtain is averaged over boxes: the
                // best filter's sharpening there rings into stray colours at its bands' edges.
                p->setFilter(m_at ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BEST);
                cc.stroke(false, p);
            } else {
                // Without a curtain the band stays unpainted, and its path must go before
                // innerLine strokes.
                cc.clearPath();
            }
            innerLine(cc, w, h, bw, 0.96);
            pictureIn(cc, pic, w, h, bw, kpratio);
            return;
        }
        case 23:
            // Adds nothing: the result is the empty surface, or the inner layer alone when there
            // is one.
            return;
        default:  // 3 and any code outside 3-23
            cc.picture(pic, 0, 0, w, h, coffrel::composerFilter, 1.0, kpratio);
            return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The frame picture and its window

void CExtPicSrf::loadBorderPic()
{
    m_borderPic = modCairo::loadPictureSurface(PictureSource(m_p.PicFile));
    m_maskPat.reset();
    m_maskSrf.reset();
    touch();
    // The file name's suffix decides, not its content. A PNG gets the whole picture as its window;
    // other files have theirs searched for in the pixels.
    if (QFileInfo(m_p.PicFile).suffix().toLower() == QLatin1String("png"))
        m_winRatio = {0, 0, 1, 1};
    else
        setBorderWindow(m_borderPic);
}

// Without a picture, or with an empty one, the earlier ratios stay. Fractions let newMask fit the
// window to any size: a left edge at 100 of 800 is 0.125, which becomes 50 in a frame 400 wide.
void CExtPicSrf::setBorderWindow(const SurfacePtr& pic)
{
    if (!pic)
        return;
    int l = 0, t = 0, r = 0, b = 0;
    if (!findBorderWindow(pic, l, t, r, b))
        return;
    const double W = pic->width(), H = pic->height();
    m_winRatio = {float(l / W), float(t / H), float(r / W), float(b / H)};
}

// Walks outwards from the centre along the middle row and column and stops at the first dark pixel
// each way, which becomes the edge itself. Only this cross is looked at, so the opening must lie
// around the centre. With no dark pixel the picture's own edge is taken.
bool CExtPicSrf::findBorderWindow(const SurfacePtr& pic, int& left, int& top, int& right, int& bottom) const
{
    const int W = pic->width(), H = pic->height();
    if (W < 1 || H < 1)
        return false;
    pic->flush();
    // Only the low byte counts, giving thresholds from 1 to 256. One low channel is enough to be
    // dark, so pure red counts too. At a byte of 255 every pixel is dark and the window shrinks to
    // the centre point.
    const int th = int(quint8(m_p.borderMColor)) + 1;
    auto dark = [&](int x, int y) {
        const uint32_t p = pic->pixel(x, y);
        return int((p >> 16) & 255) < th || int((p >> 8) & 255) < th || int(p & 255) < th;
    };
    const int cx = (W - 1) / 2, cy = (H - 1) / 2;
    left = 0;
    for (int x = cx; x >= 0; --x)
        if (dark(x, cy)) {
            left = x;
            break;
        }
    right = W - 1;
    for (int x = cx; x < W; ++x)
        if (dark(x, cy)) {
            right = x;
            break;
        }
    top = 0;
    for (int y = cy; y >= 0; --y)
        if (dark(cx, y)) {
            top = y;
            break;
        }
    bottom = H - 1;
    for (int y = cy; y < H; ++y)
        if (dark(cx, y)) {
            bottom = y;
            break;
        }
    return true;
}

// Stretches the frame picture to the full size without keeping its proportions. If there is no
// picture or no surface, the previous mask and window stay as they were.
void CExtPicSrf::newMask(int dx, int dy)
{
    if (!m_borderPic)
        return;
    SurfacePtr s = coffrel::frameSurface(dx, dy, m_rec);
    if (!s)
        return;
    s->createContext()->drawSurface(m_borderPic, 0, 0, dx, dy, coffrel::composerFilter, 1.0, false);
    m_maskSrf = s;
    m_maskPat = s->createPattern(2);
    m_winRect = {m_winRatio[0] * dx, m_winRatio[1] * dy, m_winRatio[2] * dx, m_winRatio[3] * dy};
}

void CExtPicSrf::fillCC(const ContextPtr& cc, int extmode)
{
    const SurfacePtr back = cc ? currSrf() : nullptr;
    if (!back)
        return;
    cc->fill(false, back->createPattern(extmode));
}

// ---------------------------------------------------------------------------------------------------------------
// Curve frames

bool CExtPicSrf::fillWithCurve(FrameContext& cc, double NewDX, double NewDY, double bw)
{
    const double B = m_p.borderWidth;
    SurfacePtr fillSrf;
    switch (m_p.borderFillType) {
        case 0: {
            qint32 id = m_p.picWid;
            fillSrf = id > 0 ? modCairo::loadRecordSurface(id, 1024, 768) : nullptr;
            break;
        }
        case 1:
            m_p.width = m_p.borderWidth;
            m_p.height = m_p.borderWidth;
            fillSrf = colorSrf(m_p.color);
            break;
        case 2:
            fillSrf = gradientSrfRect(m_p.borderWidth, m_p.borderWidth, 3, false, false);
            break;
        default:
            fillSrf = currSrf();
            break;
    }
    // Covers a missing picture id as well as a failed load: the curve is then stroked in the
    // layer's plain colour.
    m_curveFillPat = fillSrf ? fillSrf->createPattern(1) : cCairo().createSolidPattern(m_p.color, 1.0);
    const double D = std::max(NewDX, NewDY);
    // With D = 400 and B = 20, r1 is 180 and r2 is 190. A circle stroked 20 wide at 180 covers 170
    // to 190, and its inner line lies at 170.
    const double r1 = D / 2 - B, r2 = (D - B) / 2;
    cc.translate(NewDX / 2, NewDY / 2);
    // Keeps the path after stroking, because drawFrame fills that same outline with the picture.
    auto innerStroke = [&](double alpha) {
        cc.setLineWidth(2);
        cc.setSourceColor(kDark, alpha);
        cc.stroke(true);
    };
    switch (m_p.curveMode) {
        case 0:
            cc.arc(0, 0, r1, 0, 2 * M_PI);
            cc.setLineWidth(bw);
            cc.stroke(false, m_curveFillPat);
            cc.arc(0, 0, r1 - bw / 2, 0, 2 * M_PI);
            innerStroke(0.95);
            return true;
        case 1:
            cc.ellipse(0, 0, (NewDX - bw) / 2, (NewDY - bw) / 2);
            cc.setLineWidth(bw);
            cc.stroke(false, m_curveFillPat);
            // For a width of 400 and bw = 20 the half axis is 179, so the line covers 178 to 180
            // and meets the band, which covers 180 to 200.
            cc.ellipse(0, 0, (NewDX - 2 * bw - 2) / 2, (NewDY - 2 * bw - 2) / 2);
            innerStroke(0.97);
            return true;
        case 2: {
            auto points = [this]() {
                std::vector<QPointF> pts;
                // The last pair repeats the first; the closed curve joins them itself.
                const size_t real = m_splinePts.size() >= 2 ? m_splinePts.size() - 2 : 0;
                for (size_t i = 0; i + 1 < real; i += 2)
                    pts.emplace_back(m_splinePts[i], m_splinePts[i + 1]);
                return pts;
            };
            cc.setStrokeSettings(0, 1, 1);
            parseSplineStr(QString());
            scaleSpline(NewDX - B, NewDY - B);
            cc.curveThrough(points());
            cc.setLineWidth(bw);
            cc.stroke(false, m_curveFillPat);
            // The points are set up afresh, so the inner outline is scaled from the same start as
            // the outer one and not from its already scaled points.
            parseSplineStr(QString());
            scaleSpline(NewDX - 2 * B, NewDY - 2 * B);
            cc.curveThrough(points());
            cc.setSourceColor(kDark, 0.95);
            // The inside is filled dark rather than outlined, and the path is kept for the
            // picture, which then goes over it.
            cc.fill(true);
            return true;
        }
        case 3:
            starCurve(cc, r2, 5, 0, r2 / 2, bw, 3);
            return true;
        case 4:
            starCurve(cc, 0.96 * r2, 7, 0, 0, bw, 4);
            return true;
        case 5:
            starCurve(cc, 1.2 * r2, 6, 4, r2 / 2, bw, 5);
            return true;
        case 6:
            starCurve(cc, r2, 8, 2, 0.8 * r2, bw, 6);
            return true;
        case 7:
            starCurve(cc, 1.2 * r2, 4, 2, 0, bw, 7);
            return true;
        case 8:
            starCurve(cc, 1.2 * r2, 10, 2, 0.4 * r2, bw, 8);
            return true;
        default:
            return false;
    }
}

// Strokes the star as the band, then a smaller one as the dark inner line, whose path stays for
// the picture. For n = 8 and k = 2 the tips are 45 degrees apart and the turn is 22.5, half a
// spacing.
void CExtPicSrf::starCurve(FrameContext& cc, double R, int n, int k, double inner, double bw, int mode)
{
    // The second count turns the outline by k quarters of the spacing between two tips.
    const double twist = k * M_PI / (2.0 * n);
    const double B = m_p.borderWidth;
    cc.setStrokeSettings(0, 1, 1);
    cc.star(0, 0, R, n, twist, inner);
    cc.setLineWidth(bw);
    cc.stroke(false, m_curveFillPat);
    double r = R, in = inner;
    switch (mode) {
        case 3: r = R - 0.75 * B; break;
        case 4: r = R - 0.5 * B; break;
        case 5: r = R - 0.8 * B; in = inner - 0.4 * B; break;
        case 6: r = R - 0.65 * B; in = inner - 0.5 * B; break;
        case 7: r = R - 0.7 * B; break;
        case 8: r = R - B; in = inner - 0.4 * B; break;
        default: break;
    }
    // Zero is kept for stars given no inner radius. For the others a thick band could shrink the
    // radius to zero or below, so it stops just above: 10 - 0.4 * 60 = -14 becomes 0.0001.
    cc.star(0, 0, r, n, twist, inner > 0 ? std::max(in, 0.0001) : 0);
    cc.setLineWidth(2);
    cc.setSourceColor(kDark, 0.95);
    cc.stroke(true);
}

// ---------------------------------------------------------------------------------------------------------------
// The drop shadow

SurfacePtr CExtPicSrf::shadowSrf(const SurfacePtr& src, qint32 colour)
{
    if (!src)
        return nullptr;
    const double W = src->width(), H = src->height();
    // The surface grows by 2 percent each way to hold the shadow, so the result is larger than the
    // frame: 400 x 300 becomes 408 x 306.
    SurfacePtr out = coffrel::frameSurface(int(std::nearbyint(1.02 * W)), int(std::nearbyint(1.02 * H)), m_rec);
    if (!out)
        return nullptr;
    FrameContext cc = FrameContext::on(out, m_rec);
    cc.picture(src, 0, 0, 0, 0, coffrel::composerFilter, 1.0, false);
    cc.setSourceColor(colour, 1.0);
    cc.setStrokeSettings(0, 0, 1);
    // For 400 x 300 this strip runs from y = 12 to 306 and the lower one from x = 16 to 408. The
    // late start makes the shadow look shifted. They overlap in the corner, which doesn't show
    // because the colour is opaque.
    cc.rectangle(W, 0.04 * H, 0.02 * W, H - 0.02 * H);
    cc.fill();
    cc.rectangle(0.04 * W, H, W - 0.02 * W, 0.02 * H);
    cc.fill();
    return out;
}
