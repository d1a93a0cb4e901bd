// The frame layer's background surfaces: setSrf for every style, colours, tiles, pictures and the five gradient
// forms (rectangle, radial, curtain, slanted strips, turned gradients) with their random variants.
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "common/AppGlobals.h"
#include "common/Random.h"
#include "composer/CExtPicSrf.h"
#include "composer/FileUtility.h"
#include "drawing/BandPaint.h"
#include "drawing/ColorPack.h"
#include "ui/SkinLibrary.h"

using coffrel::FrameContext;

namespace {
double rnd()
{
    return coffrel::appRandom().next();
}

int roundHalfEven(double v)
{
    const double r = std::nearbyint(v);
    return std::isfinite(r) && std::abs(r) < 1.0e9 ? int(r) : 0;
}

PatternPtr patternOf(const SurfacePtr& s, int extend)
{
    return s ? s->createPattern(extend) : nullptr;
}

// The rows of a band of a W pixels wide gradient filled on the pool's threads: 64 K pixels at least.
int gradientBandRows(int W)
{
    return std::max(16, 65536 / std::max(1, W));
}

// The stops of the rectangle gradient: the three colours, with two random ones between them for un = 5 (drawn
// here, in this order).
struct GradientStop {
    double at;
    qint32 colour;
    double alpha;
};
std::vector<GradientStop> gradientStops(const std::array<qint32, 3>& colours, int un)
{
    std::vector<GradientStop> stops{{0, colours[0], 1}};
    if (un == 5)
        stops.push_back({0.25, modGDIPlus::randomColor(255), 0.95});
    stops.push_back({0.5, colours[1], 0.98});
    if (un == 5)
        stops.push_back({0.75, modGDIPlus::randomColor(255), 0.95});
    stops.push_back({1, colours[2], 1});
    return stops;
}

// The fill of a W x H rectangle gradient, down the rows (across them when `across`), repeated when `rep`.
std::function<void(cCairoContext&, int, int)> gradientFill(int W, int H, std::vector<GradientStop> stops, bool across,
                                                           bool rep)
{
    return [=](cCairoContext& cc, int, int) {
        cCairo f;
        PatternPtr p = across ? f.createLinearPattern(0, 0, W, 2) : f.createLinearPattern(0, 0, 2, H);
        for (const GradientStop& st : stops)
            p->addColorStop(st.at, st.colour, st.alpha);
        if (rep)
            p->setExtend(1);
        p->setFilter(2);
        // The rectangle is the whole new surface: put in place rather than over nothing (the same bytes, a fifth
        // less work).
        cc.setOperator(CAIRO_OPERATOR_SOURCE);
        cc.rectangle(0, 0, W, H);
        cc.fill(false, p);
    };
}
}  // namespace

SurfacePtr CExtPicSrf::setSrf(const FrameSource& src)
{
    if (!src.isEmpty()) {
        m_p.picSrc = src;
        touch();
    }
    QString why;
    SurfacePtr s = renderStyle(m_p.picSrc, why);
    if (!why.isEmpty()) {
        fail(QStringLiteral("setSrf出错："), why);
        return nullptr;
    }
    m_ahead.reset();
    m_pendingRect.reset();
    m_spare.reset();
    m_currSrf = s;
    touch();
    return s;
}

void CExtPicSrf::rerender()
{
    if (m_p.style == 17 && !m_rec) {
        randomGradientColours();
        SurfacePtr old = m_ahead ? m_ahead->finish() : m_currSrf;
        m_ahead.reset();
        m_currSrf.reset();
        // Only a surface no pointer and no cairo pattern holds any more is drawn over.
        m_spare = old.use_count() == 1 && cairo_surface_get_reference_count(old->surface()) == 1 ? std::move(old)
                                                                                                  : nullptr;
        m_pendingRect = PendingRect{m_p.width, m_p.height, m_p.gradientColor};
        touch();
        return;
    }
    setSrf();
}

SurfacePtr CExtPicSrf::currSrf() const
{
    if (m_ahead) {
        m_currSrf = m_ahead->finish();
        m_ahead.reset();
    }
    if (m_pendingRect) {
        const PendingRect p = *m_pendingRect;
        m_pendingRect.reset();
        m_spare.reset();
        m_currSrf = rectGradient(p.w, p.h, p.colours, 3, false, false, nullptr);
    }
    return m_currSrf;
}

void CExtPicSrf::drawAhead() const
{
    if (!m_pendingRect || m_ahead)
        return;
    const PendingRect p = *m_pendingRect;
    SurfacePtr s = std::exchange(m_spare, nullptr);
    if (!s || s->width() != p.w || s->height() != p.h)
        s = coffrel::frameSurface(p.w, p.h, nullptr);
    if (!s)
        return;  // currSrf tries again, and fails as it did
    m_ahead = coffrel::RowBandJob::start(std::move(s), gradientFill(p.w, p.h, gradientStops(p.colours, 3), false, false),
                                         gradientBandRows(p.w));
    if (m_ahead)
        m_pendingRect.reset();
}

void CExtPicSrf::randomGradientColours()
{
    for (qint32& c : m_p.gradientColor)
        c = modGDIPlus::randomColor(255);
}

SurfacePtr CExtPicSrf::tileOf(qint32 id)
{
    auto it = m_tiles.find(id);
    if (it != m_tiles.end())
        return it->second;
    qint32 asked = id;
    SurfacePtr s = modCairo::loadRecordSurface(asked);
    // A random entry (0) is drawn anew each time; a named one is read once.
    if (s && id != 0)
        m_tiles[id] = s;
    return s;
}

SurfacePtr CExtPicSrf::tiled(const SurfacePtr& s, int w, int h)
{
    SurfacePtr out = coffrel::frameSurface(w, h, m_rec);
    if (!out || !s)
        return out;
    FrameContext cc = FrameContext::on(out, m_rec);
    cc.cc()->paint(1.0, patternOf(s, 1));
    return out;
}

void CExtPicSrf::tileCurrSrf()
{
    m_currSrf = tiled(currSrf(), m_p.width, m_p.height);
}

SurfacePtr CExtPicSrf::renderStyle(const FrameSource& src, QString& why)
{
    const bool frame = isBorder();
    auto needColour = [&](qint32& into) {
        qint32 c = 0;
        if (!src.toColour(c)) {
            why = QStringLiteral("相框参数不是颜色");
            return false;
        }
        into = c;
        return true;
    };
    auto needColours = [&]() {
        const QVector<qint32>* a = std::get_if<QVector<qint32>>(&src.value);
        if (!a || a->size() < 3) {
            why = QStringLiteral("相框参数不是三个颜色");
            return false;
        }
        setGradientColor(*a);
        return true;
    };
    auto picture = [&](const PictureSource& p) -> SurfacePtr {
        SurfacePtr s = modCairo::loadPictureSurface(p);
        if (!s && p.isImage())
            s = cCairoSurface::fromImage(std::get<QImage>(p.value));
        if (!s)
            why = QStringLiteral("图片无法载入");
        return s;
    };
    auto tileStyle = [&](qint32 id) -> SurfacePtr {
        SurfacePtr s = tileOf(id);
        if (!s) {
            why = QStringLiteral("图块无法载入");
            return nullptr;
        }
        return frame ? s : tiled(s, m_p.width, m_p.height);
    };
    auto pictureStyle = [&]() -> SurfacePtr {
        SurfacePtr s = picture(PictureSource(m_p.PicFile));
        if (frame) {
            loadBorderPic();
            why.clear();  // a frame without its picture draws its band alone
        }
        return s;
    };

    switch (m_p.style) {
        case 4:
            return needColour(m_p.color) ? colorSrf(m_p.color) : nullptr;
        case 5:
            if (!needColour(m_p.picWid))
                return nullptr;
            return tileStyle(m_p.picWid);
        case 6:
            if (const QString* f = std::get_if<QString>(&src.value))
                m_p.PicFile = *f;
            return pictureStyle();
        case 7: {
            if (const SurfacePtr* s = std::get_if<SurfacePtr>(&src.value))
                return frame ? *s : tiled(*s, m_p.width, m_p.height);
            SurfacePtr s = picture(src.picture());
            return s && !frame ? tiled(s, m_p.width, m_p.height) : s;
        }
        case 8:
            if (const SurfacePtr* s = std::get_if<SurfacePtr>(&src.value))
                return *s;
            return picture(src.picture());
        case 9:
        case 10:
            return needColour(m_p.color) ? gradientSrfTurned() : nullptr;
        case 11: {
            qint32 id = 0;
            src.toColour(id);
            SurfacePtr s = modCairo::loadPictureSurface(PictureSource(id), 1024, 768);
            if (!s)
                why = QStringLiteral("图块无法载入");
            return s;
        }
        case 12:
            return needColours() ? gradientSrfRect(m_p.width, m_p.height, 3, false, false) : nullptr;
        case 13:
            return needColours() ? gradientSrfArc(m_p.width, m_p.height, 0, 0.25f, false) : nullptr;
        case 14:
            return needColours() ? gradientSrfItalicLine(m_p.height / 15, 0, true) : nullptr;
        case 15:
            return needColours() ? gradientSrfCurtain(m_p.height / 15, 0, false) : nullptr;
        case 16:
            randomGradientColours();
            return gradientSrfCurtain(m_p.height / 15, rnd() > 0.5 ? 0 : 90, false);
        case 17:
            randomGradientColours();
            return gradientSrfRect(m_p.width, m_p.height, 3, false, false);
        case 18:
            m_p.picWid = randomWallPaperId();
            return tileStyle(m_p.picWid);
        case 19: {
            randomGradientColours();
            const double r1 = rnd(), r2 = rnd(), r3 = rnd();
            return gradientSrfArc(m_p.width, m_p.height, roundHalfEven(3 * r1), float(0.4 * r2 + 0.01), r3 > 0.5);
        }
        case 20: {
            randomGradientColours();
            const double r1 = rnd(), r2 = rnd();
            return gradientSrfItalicLine(roundHalfEven(40 * r1 + 10), r2 > 0.5 ? 0 : 90, true);
        }
        case 21:
            m_p.PicFile = rndBorderPicFile();
            return pictureStyle();
        case 22:
            m_p.color = modGDIPlus::randomColor(255);
            return colorSrf(m_p.color);
        default:
            return nullptr;
    }
}

SurfacePtr CExtPicSrf::resizedSrf(int w, int h)
{
    m_p.width = w;
    m_p.height = h;
    touch();
    switch (m_p.style) {
        case 4:
        case 22:
            return colorSrf(m_p.color);
        case 5:
        case 7:
        case 18:
            return tiled(currSrf(), w, h);
        case 6:
        case 8:
        case 21:
            return currSrf();
        case 12:
        case 17:
            return gradientSrfRect(w, h, 3, false, false);
        case 15:
            return gradientSrfCurtain(h / 15, 0, false);
        case 16:
            return gradientSrfCurtain(h / 15, 360 * rnd(), false);
        default:
            return gradientSrfTurned();
    }
}

SurfacePtr CExtPicSrf::colorSrf(qint32 clr)
{
    SurfacePtr s = coffrel::frameSurface(m_p.width, m_p.height, m_rec);
    if (!s)
        return nullptr;
    const qint32 c = clr == 999 ? modGDIPlus::randomColor(255) : clr;
    s->clear(c, m_p.Alpha);
    return s;
}

SurfacePtr CExtPicSrf::gradientSrfRect(int w, int h, int un, bool autoCL, bool rep)
{
    const int W = w == 0 ? m_p.width : w, H = h == 0 ? m_p.height : h;
    return rectGradient(W, H, m_p.gradientColor, un, autoCL, rep, m_rec);
}

namespace {
// The rectangle gradient of rectGradient with its stops drawn.
SurfacePtr rectGradientOf(int W, int H, std::vector<GradientStop> stops, bool autoCL, bool rep,
                          coffrel::FrameRecording* rec)
{
    SurfacePtr s = coffrel::frameSurface(W, H, rec);
    if (!s)
        return nullptr;
    const auto fill = gradientFill(W, H, std::move(stops), autoCL && H > 2 * W, rep);
    // Each pixel of the gradient comes from its own place: the rows are filled in bands on the pool's threads, of
    // at least 64 K pixels each (a frame's narrow strips stay on the calling thread).
    if (!rec && coffrel::paintInRowBands(s, fill, gradientBandRows(W)))
        return s;
    fill(*s->createContext(), 0, H);
    return s;
}
}  // namespace

SurfacePtr CExtPicSrf::rectGradient(int W, int H, const std::array<qint32, 3>& colours, int un, bool autoCL, bool rep,
                                    coffrel::FrameRecording* rec) const
{
    return rectGradientOf(W, H, gradientStops(colours, un), autoCL, rep, rec);
}

SurfacePtr CExtPicSrf::gradientSrfArc(int w, int h, int dirf, float rratio, bool dorect)
{
    const int W = w == 0 ? m_p.width : w, H = h == 0 ? m_p.height : h;
    SurfacePtr s = coffrel::frameSurface(W, H, m_rec);
    if (!s)
        return nullptr;
    const double cx = W / 2.0, cy = H / 2.0, L = std::max(W, H);
    const double r = dorect ? double(rratio) * L : 0.7 * L;
    ContextPtr cc = s->createContext();
    if (dorect)
        cc->rectangle(0, 0, W, H);
    else {
        cc->newSubPath();
        cc->arc(cx, cy, r, 0, 2 * M_PI);
    }
    static const int sx[4] = {1, 1, -1, -1}, sy[4] = {1, -1, 1, -1};
    if (dirf < 0 || dirf > 3)
        return s;  // nothing painted
    cCairo f;
    PatternPtr p = f.createRadialPattern(cx, cy, r, cx + sx[dirf] * 0.35 * r, cy + sy[dirf] * 0.35 * r, 0.15 * r);
    p->addColorStop(0, m_p.gradientColor[0], 1);
    p->addColorStop(0.25, modGDIPlus::randomColor(255), 0.95);
    p->addColorStop(0.5, m_p.gradientColor[1], 0.9);
    p->addColorStop(0.75, modGDIPlus::randomColor(255), 0.95);
    p->addColorStop(1, m_p.gradientColor[2], 1);
    p->setFilter(2);
    if (dorect)
        p->setExtend(1);
    cc->fill(false, p);
    return s;
}

SurfacePtr CExtPicSrf::gradientSrfCurtain(int bh, double ang, bool rep)
{
    const bool vertical = ang == 90 || ang == 270;
    SurfacePtr strip = vertical ? gradientSrfRect(bh, m_p.height - 2, 3, true, rep)
                                : gradientSrfRect(m_p.width - 2, bh, 3, false, rep);
    SurfacePtr s = coffrel::frameSurface(m_p.width, m_p.height, m_rec);
    if (!s || !strip)
        return s;
    PatternPtr p = strip->createPattern(1);
    p->setFilter(2);
    ContextPtr cc = s->createContext();
    cc->rectangle(0, 0, m_p.width, m_p.height);
    cc->fill(false, p);
    return s;
}

SurfacePtr CExtPicSrf::gradientSrfItalicLine(int bwIn, double ang, bool Italic)
{
    // A band narrower than one pixel (a layer under 15 pixels high) is one pixel wide, so the bands still
    // cover the surface in a finite number of steps.
    const int bw = std::max(1, bwIn);
    const bool vertical = ang == 90 || ang == 270;
    SurfacePtr strip = vertical ? gradientSrfRect(bw, m_p.height, 5, Italic, Italic)
                                : gradientSrfRect(m_p.width, bw, 5, Italic, Italic);
    SurfacePtr s = coffrel::frameSurface(m_p.width, m_p.height, m_rec);
    if (!s || !strip)
        return s;
    // Neighbouring bands alternate between the strip and its mirror image.
    SurfacePtr mirrored = strip;
    modCairo::flipSurface(mirrored, false);
    const SurfacePtr both[2] = {strip, mirrored ? mirrored : strip};
    FrameContext cc = FrameContext::on(s, m_rec);
    const int limit = vertical ? m_p.width : m_p.height;
    int i = 0;
    for (qint64 at = 0; at <= limit; at += bw, ++i) {
        const SurfacePtr& one = both[i % 2];
        if (vertical)
            cc.picture(one, double(at), 0, 0, 0, coffrel::composerFilter, 1.0, false);
        else
            cc.picture(one, 0, double(at), 0, 0, coffrel::composerFilter, 1.0, false);
    }
    return s;
}

SurfacePtr CExtPicSrf::gradientSrfTurned()
{
    SurfacePtr s = coffrel::frameSurface(m_p.width, m_p.height, m_rec);
    if (!s)
        return nullptr;
    FrameContext cc = FrameContext::on(s, m_rec);
    cc.rectangle(0, 0, m_p.width, m_p.height);
    paintTurnedGradients(cc, m_p.borderWidth, 6, false);
    return s;
}

void CExtPicSrf::paintTurnedGradients(FrameContext& cc, double R, int nIn, bool stroke)
{
    const int n = std::clamp(nIn, 1, int(m_rndColors.size()));
    cc.save();
    double px = 0, py = -R;
    const double turn = 2 * M_PI / n;
    cCairo f;
    for (int i = 0; i < n; ++i) {
        PatternPtr p = m_p.style == 10 ? f.createRadialPattern(0, 0, R / 4, px, py, R)
                                       : f.createLinearPattern(0, 0, px, py);
        p->addColorStop(0, m_p.color, 0.9);
        p->addColorStop(1, m_rndColors[size_t(i)], 1);
        p->setExtend(2);
        p->setFilter(2);
        if (stroke)
            cc.stroke(true, p);
        else
            cc.fill(true, p);
        const double nx = px * std::cos(turn) - py * std::sin(turn), ny = px * std::sin(turn) + py * std::cos(turn);
        px = nx;
        py = ny;
    }
    cc.restore();
}

namespace {
// A strip drawn turned by `deg` about (x, y), its centre on that point.
void turnedStrip(FrameContext& cc, const SurfacePtr& strip, double x, double y, double deg)
{
    if (!strip)
        return;
    cc.save();
    cc.translate(x, y);
    cc.rotateDeg(deg);
    cc.picture(strip, -strip->width() / 2.0, -strip->height() / 2.0, 0, 0, coffrel::composerFilter, 1.0, false);
    cc.restore();
}
}  // namespace

namespace {
// The four strips of genGradientBorderSrf painted from their two gradients.
void paintStrips(FrameContext& cc, int w, int h, int bw, bool Italic, const SurfacePtr& V, const SurfacePtr& H)
{
    if (Italic) {
        cc.picture(V, w - bw, 0, 0, 0, coffrel::composerFilter, 1.0, false);
        cc.picture(V, 0, 0, 0, 0, coffrel::composerFilter, 1.0, false);
        cc.picture(H, 0, 0, 0, 0, coffrel::composerFilter, 1.0, false);
        cc.picture(H, 0, h - bw, 0, 0, coffrel::composerFilter, 1.0, false);
        return;
    }
    cc.picture(V, w - bw, 0, 0, 0, coffrel::composerFilter, 1.0, false);
    turnedStrip(cc, V, bw / 2.0, h / 2.0, 180);
    turnedStrip(cc, H, w / 2.0, bw / 2.0, 90);
    turnedStrip(cc, H, w / 2.0, h - bw / 2.0, 270);
}
}  // namespace

SurfacePtr CExtPicSrf::genGradientBorderSrf(int w, int h, int bw, bool Italic)
{
    SurfacePtr s = framedCanvas(w, h);
    if (!s || bw <= 0)
        return s;
    FrameContext cc = framedContext(s);
    SurfacePtr V = Italic ? gradientSrfRect(bw, h, 5, true, true) : gradientSrfRect(bw, h, 5, false, false);
    SurfacePtr H = Italic ? gradientSrfRect(w, bw, 5, true, true) : gradientSrfRect(bw, w, 5, false, false);
    paintStrips(cc, w, h, bw, Italic, V, H);
    return s;
}

bool CExtPicSrf::canPaintAhead(const SurfacePtr& srcsrf) const
{
    const qint32 s = m_p.style;
    const bool inner = m_borderBakSrf && m_borderBakSrf->currBorderSrf();
    return (s == 12 || s == 14 || s == 17 || s == 20) && placeable() && !inner && !m_rec && srcsrf &&
           m_p.borderWidth > 0;
}

std::function<SurfacePtr()> CExtPicSrf::paintAhead(const SurfacePtr& srcsrf, int w, int h, bool kpratio,
                                                   const FramePlacement& at)
{
    if (!canPaintAhead(srcsrf))
        return nullptr;
    // getBorderSrf's draws in their order: the three colours, then the strips' stops, the upright one first.
    const qint32 s = m_p.style;
    if (s == 17 || s == 20)
        randomGradientColours();
    const bool Italic = s == 14 || s == 20;
    std::vector<GradientStop> vStops = gradientStops(m_p.gradientColor, 5);
    std::vector<GradientStop> hStops = gradientStops(m_p.gradientColor, 5);
    const int bw = m_p.borderWidth;
    return [=]() -> SurfacePtr {
        SurfacePtr out = coffrel::frameSurface(at.width, at.height, nullptr);
        if (!out)
            return nullptr;
        {
            FrameContext cc = FrameContext::on(out, nullptr);
            cc.cc()->setMatrix(at.toPixels);
            const SurfacePtr V = Italic ? rectGradientOf(bw, h, vStops, true, true, nullptr)
                                        : rectGradientOf(bw, h, vStops, false, false, nullptr);
            const SurfacePtr H = Italic ? rectGradientOf(w, bw, hStops, true, true, nullptr)
                                        : rectGradientOf(bw, w, hStops, false, false, nullptr);
            paintStrips(cc, w, h, bw, Italic, V, H);
        }
        FrameContext on = FrameContext::on(out, nullptr);
        on.cc()->setMatrix(at.toPixels);
        innerLine(on, w, h, bw, 0.96);
        pictureIn(on, srcsrf, w, h, bw, kpratio);
        return out;
    };
}

bool CExtPicSrf::takeFramed(const SurfacePtr& out)
{
    if (!out)
        return fail(QStringLiteral("getBorderSrf出错："), QStringLiteral("相框无法画出"));
    m_currBorderSrf = out;
    return true;
}

SurfacePtr CExtPicSrf::genGradientBorderArcSrf(int w, int h, int& bw)
{
    bw = m_p.borderWidth;
    SurfacePtr s = framedCanvas(w, h);
    if (!s || bw <= 0)
        return s;
    FrameContext cc = framedContext(s);
    SurfacePtr V = gradientSrfArc(bw, h, 0, 0.25f, false), H = gradientSrfArc(bw, w, 0, 0.25f, false);
    cc.picture(V, w - bw, 0, 0, 0, coffrel::composerFilter, 1.0, false);
    turnedStrip(cc, V, bw / 2.0, h / 2.0, 180);
    turnedStrip(cc, H, w / 2.0, bw / 2.0, 90);
    turnedStrip(cc, H, w / 2.0, h - bw / 2.0, 270);
    return s;
}

void CExtPicSrf::countSizeByAngle(double& w, double& h, double ang)
{
    cCairoMatrix m;
    m.translate(w / 2, h / 2);
    m.rotateDeg(ang);
    double minX = 99998, minY = 99998, maxX = -99999, maxY = -99999;
    const double pts[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (const auto& p : pts) {
        double x = p[0], y = p[1];
        m.transformPoint(x, y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    w = maxX - minX;
    h = maxY - minY;
}

QString CExtPicSrf::rndBorderPicFile() const
{
    QString folder = QFileInfo(m_p.PicFile).path();
    if (m_p.PicFile.isEmpty() || !QFileInfo(folder).isDir()) {
        const PictureSource p = m_p.picSrc.picture();
        if (modCairo::pictureSourceKind(p) == modCairo::SourceFile)
            folder = QFileInfo(std::get<QString>(p.value)).path();
        else
            folder = appFolder + QStringLiteral("背景图片");
    }
    return coffrel::composerFiles().rndFileInPath(folder);
}
