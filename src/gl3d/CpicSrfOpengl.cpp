/*
 * Turns a picture source into the composed surface m_main in two stages. init, init2 and setPicSrc
 * obtain the pixels and pass them to prepare, which leaves m_prepared (before the colour
 * operation) and m_src (after it); draw then composes m_src with the two frame layers. A load
 * clears m_initOK and sets it again only on success, and draw and the drag handler do nothing
 * while it is false. SaveFile and loadFile carry the parameters and both layers as one block, and
 * clony copies an item by way of that block.
 */
#include "gl3d/CpicSrfOpengl.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "common/AppGlobals.h"
#include "common/Random.h"
#include "common/StoredPath.h"
#include "composer/FileUtility.h"
#include "composer/RecordIO.h"
#include "drawing/BorderFades.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureBlends.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/pixels/SurfaceBands.h"

namespace coffrel::gl3d {

namespace {
// Only ever counts up, so the key of a destroyed item is not given out again during the run.
quint64 g_itemCounter = 0;

bool readsAsNumber(const QString& s)
{
    bool ok = false;
    s.trimmed().toDouble(&ok);
    return ok;
}

// The picture folder of the program, where a layout's pictures are looked for when their stored path is gone.
QString pictureFolder()
{
    return appFolder + QStringLiteral("图片目录/");
}

bool insideFolder(const QString& path, const QString& folder)
{
    // Canonical paths have links and ".." resolved and are empty for what does not exist, so a
    // missing file is never inside. The slash added before comparing keeps "/a/pics2/x.png" from
    // passing as a file of "/a/pics".
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString p = QFileInfo(path).canonicalFilePath();
    return !f.isEmpty() && !p.isEmpty() && p.startsWith(f + QLatin1Char('/'));
}
}  // namespace

void openGLItemLoadChecks(PictureParams& p, const std::array<PictureParams::Point, 5>& defaults)
{
    // The shared checks first (numbers that are no numbers, points on no canvas), then the item's own limits.
    const float alpha = p.CPAlpha, radius = p.CPRedius;
    const double zoom = p.zoomRatio, pictureAlpha = p.pictureAlpha;
    // The four values were copied before this call, so the limits below judge what the record
    // held, whatever the shared checks put in its place.
    coffrel::applyLoadChecks(p, defaults);
    // A NaN fails both comparisons and so takes the default too. The bounds themselves are kept: a
    // radius of 8 stays and 7.9 becomes 30, a zoom of 4 stays and 4.5 becomes 1.
    p.CPAlpha = (alpha >= 0.1f && alpha <= 1.0f) ? alpha : 0.4f;
    p.CPRedius = (radius >= 8.0f && radius <= 100.0f) ? radius : 30.0f;
    p.zoomRatio = (zoom > 0 && zoom <= 4.0) ? zoom : 1.0;
    // Only finiteness is checked here; loadFile applies the lower bound of 0.4.
    p.pictureAlpha = std::isfinite(pictureAlpha) ? pictureAlpha : 1.0;
}

QString resolvePictureName(const QString& stored)
{
    // An empty or numeric name comes back unchanged, so a non-empty result is not necessarily a
    // file; loadFile tests for that again.
    if (stored.isEmpty() || readsAsNumber(stored))
        return stored;
    const QString path = coffrel::storedPath(stored);
    // A stored full path that is still there is the picture; a relative one would depend on the working folder.
    const QFileInfo there(path);
    if (there.isAbsolute() && there.isFile())
        return path;
    // Else the name alone under the picture folder, or found below it: never a path out of it.
    const QString name = path.section(QLatin1Char('/'), -1);
    // "D:/old/a.png" has been cut to "a.png" by now, while a path ending in a slash leaves an
    // empty name. The dot names would denote folders, not pictures.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    const QString folder = pictureFolder();
    const QString moved = folder + name;
    // The name has no slash in it, but it may be a link that leads elsewhere, which is why the
    // resolved location is checked as well. The search result below gets the same test.
    if (QFileInfo(moved).isFile() && insideFolder(moved, folder))
        return moved;
    const QString found = coffrel::composerFiles().searchFileInPath(folder, name);
    if (!found.isEmpty() && QFileInfo(found).isFile() && insideFolder(found, folder))
        return found;
    return {};
}

CpicSrfOpengl::CpicSrfOpengl(QObject* parent) : QObject(parent)
{
    // The key also prefixes the name of this item's control point, so two items on one canvas do
    // not take each other's.
    m_key = QStringLiteral("imye91") + QString::number(++g_itemCounter);
    m_border.setIsBorder(true);
    m_borderBack.setIsBorder(false);
    resetMPMToZero();
}

CpicSrfOpengl::~CpicSrfOpengl()
{
    // The point is held by the canvas's collection and would stay there after the item. This goes
    // through the plain pointer m_canvas, so a canvas with a live centre point has to outlive the
    // item.
    removeCPS();
}

void CpicSrfOpengl::resetMPMToZero()
{
    m_pullMode = 1;
    m_hideOut = 0;
    m_pictureAlpha = 1.0;
    // Without a canvas the size is chosen so that 0.7 of it is 500: the corners then run from 30
    // to 500. Half of it would be about 357, hence the separate centre of 250 below.
    const double W = m_canvas ? m_canvas->canvasWidth() : 500 / 0.7;
    const double H = m_canvas ? m_canvas->canvasHeight() : 500 / 0.7;
    m_points = {{{30, 30}, {0.7 * W, 30}, {0.7 * W, 0.7 * H}, {30, 0.7 * H}, {W / 2, H / 2}}};
    if (!m_canvas)
        m_points[4] = {250, 250};
    m_zoom = 1.0;
    m_visible = true;
    m_cpRadius = 30;
    m_cpColor = 0xFF00FF;
    m_cpAlpha = 0.35f;
    m_fixSize = false;
    m_maskPicOP = -1;
    m_useMaskPicOP = 0;
    m_combinedPicOP = -1;
    m_combinedBackPic.clear();
    m_border.resetMPMToZero();
    m_borderBack.resetMPMToZero();
    m_border.setIsBorder(true);
    m_borderBack.setIsBorder(false);
}

// The framed picture painted over the item's surface as cCairoContext::drawSurface paints it at about its own
// size (the best filter, the edge padded, the rectangle filled or, under an alpha, clipped and painted), the
// surface's cairo matrix a translation (tx, ty): in row bands on the pool's threads. Each band has cairo
// surfaces of its own over the two pictures' pixels (no cairo or pixman object is shared between threads), the
// same matrix and a clip to its rows, so every pixel is the one the single paint gives. The best filter is
// cairo's slowest: a full-screen picture's paint took 120 to 175 ms on one thread, 30 to 60 ms in bands (the 3D
// window's first picture on a shared 15-core machine).
void paintFramedInBands(const SurfacePtr& onto, double tx, double ty, const SurfacePtr& framed, double x, double y,
                        double w, double h, double alpha)
{
    // The bands write to the pixels directly, so drawing still pending on either surface has to
    // reach memory first.
    onto->flush();
    framed->flush();
    const int W = onto->width(), H = onto->height(), sw = framed->width(), sh = framed->height();
    uint8_t* dst = onto->data();
    uint8_t* src = framed->data();
    const int dstStride = onto->stride(), srcStride = framed->stride();
    coffrel::spx::forBands(
        H,
        [&](int y0, int y1) {
            // Each band's surface spans the whole picture rather than its own rows, so all bands
            // share one coordinate system and only the clip differs.
            cairo_surface_t* d = cairo_image_surface_create_for_data(dst, CAIRO_FORMAT_ARGB32, W, H, dstStride);
            cairo_surface_t* sp = cairo_image_surface_create_for_data(src, CAIRO_FORMAT_ARGB32, sw, sh, srcStride);
            cairo_t* cr = cairo_create(d);
            // The clip is set before any transformation and therefore counts in rows of the
            // target. Bands do not overlap, so no two threads write the same pixel.
            cairo_rectangle(cr, 0, y0, W, y1 - y0);
            cairo_clip(cr);
            // Cairo applies the last transformation first: a pixel of the framed picture is
            // scaled, then moved by (x, y), then by (tx, ty). A picture 1000 wide drawn 1000.4
            // wide gets a scale of 1.0004.
            cairo_translate(cr, tx, ty);
            cairo_translate(cr, x, y);
            cairo_scale(cr, w / sw, h / sh);
            cairo_set_source_surface(cr, sp, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
            // Samples the filter takes beyond the edge repeat the edge pixels; otherwise the
            // border would blend with transparency.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_new_path(cr);
            cairo_rectangle(cr, 0, 0, sw, sh);
            if (alpha >= 1.0) {
                cairo_fill(cr);
            } else {
                cairo_clip(cr);
                cairo_paint_with_alpha(cr, std::max(alpha, 0.0));
            }
            // The context goes first because it holds references to both surfaces. Finishing the
            // target then completes its output and ends its use of the shared pixels.
            cairo_destroy(cr);
            cairo_surface_destroy(sp);
            cairo_surface_finish(d);
            cairo_surface_destroy(d);
        },
        32);
    // The pixels changed without the surface's own cairo object knowing, and draw still has a
    // context open on it.
    onto->markDirty();
}

bool CpicSrfOpengl::prepare(SurfacePtr s, double sidesUpTo)
{
    if (!s)
        return false;
    // A share of 0.1 on an 800 x 600 picture fades bands 80 wide and 60 high. At 0.5 opposite
    // bands meet in the middle; anything larger, zero or negative means no fade.
    if (m_hideOut > 0 && m_hideOut <= 0.5f) {
        // The variant is drawn anew at each preparation, so loading the same picture again may
        // fade it differently. With the default sidesUpTo of 0.75 the chances are 40, 35 and 25 in
        // a hundred.
        const double r = coffrel::appRandom().next();
        const qint32 bw = qint32(std::nearbyint(m_hideOut * s->width()));
        const qint32 bh = qint32(std::nearbyint(m_hideOut * s->height()));
        if (r < 0.4)
            coffrel::fades::picBorderAreaHideOutA(s, bw, bh);
        else if (r < sidesUpTo)
            coffrel::fades::picBorderAreaHideOutX(s, bw, bh);
        else
            coffrel::fades::picBorderAreaHideOutY(s, bw, bh);
    }
    m_prepared = s;
    m_src = s;
    applyColourOperation();
    return true;
}

void CpicSrfOpengl::applyColourOperation()
{
    if (!m_prepared)
        return;
    // Starting again from the prepared picture also sets the result for code 0 and for a failed
    // operation: the picture without recolouring.
    m_src = m_prepared;
    if (m_useMaskPicOP == 0)
        return;
    // The operation works on a copy because m_prepared has to stay uncoloured for the next code.
    SurfacePtr s = m_prepared->copy();
    if (!s)
        return;
    cSurfaceProcess op;
    if (op.changeSrfColor(s, m_maskPicOP, m_useMaskPicOP))
        m_src = s;
}

void CpicSrfOpengl::setUseMaskPicOP(qint32 code)
{
    // setMaskPicOP merely stores its colour, so that has to be set before the code. The change
    // shows in mainSrf after the next draw.
    m_useMaskPicOP = code;
    applyColourOperation();
}

SurfacePtr CpicSrfOpengl::loadSource(const PictureSource& source, const QString& type) const
{
    SurfacePtr s;
    const PictureSource back(m_combinedBackPic);
    if (m_combinedPicOP != -1 && !m_combinedBackPic.isEmpty() && modCairo::isLoadableSource(back)) {
        const bool backPng = m_combinedBackPic.section(QLatin1Char('.'), -1).toLower() == QLatin1String("png");
        s = m_combinedPicOP == 999 ? modCairo::blendTwoPictures(source, back, 1, 0, type)
                                   : modCairo::composeTwoPictures(source, back, m_combinedPicOP, backPng, type);
    }
    // Reached without a surface both when nothing is to be combined and when combining yielded
    // nothing; the source is then loaded alone.
    if (!s)
        s = modCairo::loadPictureSurface(source, 0, 0, type);
    return s;
}

void CpicSrfOpengl::resetCPparam()
{
    // Without a live point the values simply wait in the members, and makeCenterPoint passes them
    // on when it creates one.
    if (!m_centerDrag)
        return;
    m_centerDrag->setAlpha(m_cpAlpha);
    m_centerDrag->setColor(m_cpColor);
    m_centerDrag->setRadius(m_cpRadius);
}

void CpicSrfOpengl::makeCenterPoint()
{
    if (!m_canvas || !m_canvas->controlPoints())
        return;
    cControlPoints* pts = m_canvas->controlPoints();
    // The suffix is the centre's index in m_points. A repeated init finds the point of the
    // previous one under this key and removes it before adding another.
    const QString key = m_key + QStringLiteral("_4");
    if (pts->exists(key))
        pts->remove(key);
    m_centerDrag = pts->add(key, m_cpX, m_cpY, m_cpColor, m_cpRadius, m_cpAlpha, true);
    if (!m_centerDrag)
        return;
    m_centerDrag->setTag(QStringLiteral("mcc"));
    // Naming this item as the context makes Qt drop the connection when the item is destroyed, so
    // the captured pointer is not used afterwards.
    connect(m_centerDrag, &cControlPoint::PositionChanging, this, [this](double& nx, double& ny) {
        if (!m_initOK)
            return;
        m_points[4] = {float(nx), float(ny)};
        m_cpX = nx;
        m_cpY = ny;
        // While the point is pressed, draw takes 0.3 off the alpha, so a picture at 1.0 shows at
        // 0.7. The first change with the point released lifts this again; pull mode 2 leaves the
        // value alone. Nothing is redrawn here: that is up to the positionJusted callback.
        if (m_pullMode != 2) {
            if (!m_centerDrag || !m_centerDrag->pressed())
                m_dragDim = 0;
            else if (m_dragDim == 0)
                m_dragDim = 0.3;
        }
        if (positionJusted)
            positionJusted(4, nx, ny);
    });
    // The canvas may delete the point before the item goes; clearing the pointer keeps removeCPS,
    // setCenter and resetCPparam off a dead object.
    connect(m_centerDrag, &QObject::destroyed, this, [this] { m_centerDrag = nullptr; });
}

bool CpicSrfOpengl::init(ucCanvasModel* canvas, const PictureSource& source, const QString& type)
{
    m_initOK = false;
    if (source.isString())
        m_srcFname = std::get<QString>(source.value);
    else if (source.isId())
        m_srcFname = QString::number(std::get<qint32>(source.value));
    // A canvas already set is kept and the argument ignored, unlike in init2, where a non-null
    // argument replaces it.
    if (!m_canvas)
        m_canvas = canvas;
    QString kind = type;
    SurfacePtr s;
    if (kind.isEmpty() && modCairo::pictureSourceKind(source) == modCairo::SourceFile)
        kind = m_srcFname.section(QLatin1Char('.'), -1).toLower();
    // Decides whether draw puts the frame background behind an otherwise opaque picture.
    m_isPng = kind == QLatin1String("jpng") || kind == QLatin1String("png");
    s = loadSource(source, kind);
    // On failure m_src still holds the previous picture, but m_initOK stays false and so draw does
    // not show it.
    if (!prepare(s))
        return false;
    makeCenterPoint();
    m_initOK = true;
    return true;
}

bool CpicSrfOpengl::init2(ucCanvasModel* canvas, const SurfacePtr& surface, bool hasAlpha)
{
    if (canvas)
        m_canvas = canvas;
    m_initOK = false;
    m_isPng = hasAlpha;
    if (!surface) {
        m_src.reset();
        return false;
    }
    // The second picture combined with the surface: 999 a grid mix of the two, else the operator.
    SurfacePtr s;
    const PictureSource back(m_combinedBackPic);
    if (m_combinedPicOP != -1 && !m_combinedBackPic.isEmpty() && modCairo::isLoadableSource(back)) {
        const bool backPng = m_combinedBackPic.section(QLatin1Char('.'), -1).toLower() == QLatin1String("png");
        s = m_combinedPicOP == 999
                ? modCairo::mixPictureGrid(surface, back, 1, 0, QString())
                : modCairo::composePictureOnSurface(surface, back, m_combinedPicOP, backPng, QString());
    }
    if (!s)
        s = surface;
    // Either side below 10 pixels is enough to refuse the surface: 9 x 500 fails, 10 x 10 passes.
    if (s->width() < 10 || s->height() < 10) {
        m_src.reset();
        return false;
    }
    // Surfaces come with the fade variants 40 / 30 / 30 in a hundred.
    if (!prepare(s, 0.7))
        return false;
    makeCenterPoint();
    m_initOK = true;
    return true;
}

bool CpicSrfOpengl::setPicSrc(const PictureSource& src, double width, double height, const QString& extension)
{
    // Neither the stored name nor the centre point is touched: this exchanges the pixels only.
    m_initOK = false;
    SurfacePtr s = loadSource(src, extension);
    if (!prepare(s))
        return false;
    // A width or height of zero or less means the picture's own. The comparison drops fractions,
    // so 640.9 asks for no scaling of a picture 640 wide. If scaling fails, the unscaled picture
    // is used.
    const double tw = width > 0 ? width : m_src->width();
    const double th = height > 0 ? height : m_src->height();
    if (int(tw) != m_src->width() || int(th) != m_src->height()) {
        SurfacePtr scaled = modCairo::newSurfaceFrom(m_src, tw, th, 1, 0, 0, 0);
        if (scaled)
            m_src = scaled;
    }
    m_initOK = true;
    return true;
}

void CpicSrfOpengl::draw(bool drawPicture)
{
    if (!m_initOK || !m_visible || !m_src || !m_canvas)
        return;
    const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
    const double w = m_src->width(), h = m_src->height();
    // Equal diagonals: on a 1200 x 900 canvas (diagonal 1500) a 400 x 300 picture (diagonal 500)
    // gets a ratio of 3 and becomes 1200 x 900, a 300 x 400 one 900 x 1200.
    const double ratio = std::sqrt(W * W + H * H) / std::sqrt(w * w + h * h);
    const double nw = w * ratio, nh = h * ratio;
    const double bw = m_border.borderWidth();
    SurfacePtr main =
        cCairoSurface::create(int(std::nearbyint(nw * m_zoom + bw)), int(std::nearbyint(nh * m_zoom + bw)));
    if (!main) {
        if (showmsg)
            showmsg(QStringLiteral("Draw error: ") + QStringLiteral("无法建立图面"));
        return;
    }
    ContextPtr cc = main->createContext();
    if (!cc)
        return;
    cc->save();
    cc->translate(main->width() / 2.0, main->height() / 2.0);
    // The background is composed only where it can show through: faded edges, a picture marked as
    // having alpha, or a set alpha below 1.
    if (m_hideOut > 0 || m_isPng || m_pictureAlpha < 1) {
        SurfacePtr back = m_borderBack.currSrf();
        if (!back)
            back = modCairo::newColorSurface(m_borderBack.color(), m_borderBack.Alpha(), 1000, 800);
        else if (CExtPicSrf::rendersEveryDraw(m_borderBack.style()))
            back = m_borderBack.setSrf();
        // Inset by the border width on each side: with nw 1200 and a border of 20 it runs from
        // -580 to 580.
        if (back)
            cc->drawSurface(back, -nw / 2 + bw, -nh / 2 + bw, nw - 2 * bw, nh - 2 * bw, 2, m_borderBack.Alpha());
    }
    if (drawPicture) {
        m_border.setWidth(qint32(std::nearbyint(nw)));
        m_border.setHeight(qint32(std::nearbyint(nh)));
        SurfacePtr framed = m_border.getBorderSrf(m_src, int(std::nearbyint(nw)), int(std::nearbyint(nh)), 0, false);
        if (!framed)
            framed = m_src;
        const double alpha = m_pictureAlpha - m_dragDim;
        // A curve frame is centred by the framed surface's own size, which need not be nw x nh.
        // The other two cases fill nw x nh, in bands when the framed picture is within a pixel of
        // that size.
        if (m_border.style() == CExtPicSrf::curveFrameStyle)
            cc->drawSurface(framed, -framed->width() / 2.0, -framed->height() / 2.0, 0, 0, 2, alpha);
        else if (std::abs(framed->width() - nw) < 1 && std::abs(framed->height() - nh) < 1)
            paintFramedInBands(main, main->width() / 2.0, main->height() / 2.0, framed, -nw / 2, -nh / 2, nw, nh, alpha);
        else
            cc->drawSurface(framed, -nw / 2, -nh / 2, nw, nh, 2, alpha);
    }
    cc->restore();
    // The context is released before the surface is handed out. The earlier returns leave m_main
    // as it was, so a failed draw keeps the last composed picture.
    cc.reset();
    m_main = main;
}

std::unique_ptr<CpicSrfOpengl> CpicSrfOpengl::clony() const
{
    // The copy reads this item's block: the parameters and both frame layers' records, so a copy draws the same
    // frame and frame background.
    auto c = std::make_unique<CpicSrfOpengl>();
    // Set before reading, because loadFile checks the centre point against the canvas.
    c->m_canvas = m_canvas;
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    if (const_cast<CpicSrfOpengl*>(this)->SaveFile(buf)) {
        buf.seek(0);
        // The copy has m_initOK false, so setSrcFname within loadFile just stores the name; a
        // picture comes only with a later init or setPicSrc. If saving fails, the copy keeps its
        // defaults.
        c->loadFile(buf);
    }
    return c;
}

void CpicSrfOpengl::setSrcFname(const QString& name)
{
    m_srcFname = name;
    if (m_initOK) {
        // The empty type makes init derive it from the new name's extension. If that load fails,
        // draw returns at once and the old mainSrf remains.
        init(m_canvas, PictureSource(name), QString());
        draw(true);
    }
}

void CpicSrfOpengl::removeCPS()
{
    if (m_canvas && m_canvas->controlPoints() && m_centerDrag)
        m_canvas->controlPoints()->remove(m_centerDrag->key());
    m_centerDrag = nullptr;
}

void CpicSrfOpengl::setCenter(double x, double y)
{
    // Both copies of the centre are written: m_points[4] goes into the record, m_cpX and m_cpY
    // place the point when it is created.
    m_points[4] = {x, y};
    m_cpX = x;
    m_cpY = y;
    if (m_centerDrag)
        m_centerDrag->setPosition(x, y);
}

bool CpicSrfOpengl::SaveFile(QIODevice& file)
{
    if (!file.isOpen() || !file.isWritable())
        return false;
    // Starting from the record as last read carries the fields this item does not keep through a
    // load and save unchanged.
    PictureParams p = m_params;
    p.pullMode = m_pullMode;
    p.picBorderHideOut = m_hideOut;
    p.pictureAlpha = m_pictureAlpha;
    for (size_t i = 0; i < 5; ++i)
        p.points[i] = {float(m_points[i][0]), float(m_points[i][1])};
    p.zoomRatio = m_zoom;
    p.fixSize = m_fixSize ? -1 : 0;
    p.picVisible = m_visible ? -1 : 0;
    p.maskPicOP = m_maskPicOP;
    p.useMaskPicOP = m_useMaskPicOP;
    p.combinedBackPic = m_combinedBackPic;
    p.combinedPicOP = qint16(m_combinedPicOP);
    p.srcFname = m_srcFname;
    p.CPRedius = m_cpRadius;
    p.CPColor = m_cpColor;
    p.CPAlpha = m_cpAlpha;
    const QByteArray rec = coffrel::pictureParamsToBytes(p);
    // A short write counts as failure. The device is not moved back then, so a false result can
    // leave part of a block behind.
    if (file.write(rec) != rec.size())
        return false;
    return m_border.SaveFile(file) && m_borderBack.SaveFile(file);
}

bool CpicSrfOpengl::loadFile(QIODevice& file)
{
    const qint64 start = file.pos();
    const QByteArray rest = coffrel::peekRest(file, qint64(64) * 1024 * 1024);
    qsizetype pos = 0;
    PictureParams p;
    // pos ends as the number of bytes the record took, so the seek puts the device exactly on the
    // first frame layer.
    if (!coffrel::pictureParamsFromBytes(rest, pos, p) || !file.seek(start + pos))
        return false;
    std::array<PictureParams::Point, 5> defaults{};
    // The item's present points serve as the replacements handed to the checks.
    for (size_t i = 0; i < 5; ++i)
        defaults[i] = {float(m_points[i][0]), float(m_points[i][1])};
    openGLItemLoadChecks(p, defaults);
    // Both frame layers read into scratch state first: an item whose second layer is refused keeps its first.
    const coffrel::StagedRead border = m_border.stageLoad(file);
    const coffrel::StagedRead back = border ? m_borderBack.stageLoad(file) : coffrel::StagedRead();
    if (!back) {
        file.seek(start);
        return false;
    }
    // Both layers are known to be readable by now, so the staged states are applied together, and
    // the item's own members change only from here on.
    border();
    back();
    m_border.setIsBorder(true);
    m_borderBack.setIsBorder(false);
    m_params = p;
    m_pullMode = p.pullMode;
    m_hideOut = p.picBorderHideOut;
    // The same floor as in setPictureAlpha: a stored 0.1 becomes 0.4.
    m_pictureAlpha = p.pictureAlpha >= 0.4 ? p.pictureAlpha : 0.4;
    for (size_t i = 0; i < 5; ++i)
        m_points[i] = {p.points[i].x, p.points[i].y};
    m_zoom = p.zoomRatio;
    m_fixSize = p.fixSize != 0;
    // The record's visibility is not taken over: a loaded item is shown, and the kept record is
    // made to agree.
    m_visible = true;
    m_params.picVisible = -1;
    m_maskPicOP = p.maskPicOP;
    m_useMaskPicOP = p.useMaskPicOP;
    m_combinedBackPic = p.combinedBackPic.toString();
    m_combinedPicOP = p.combinedPicOP;
    m_cpRadius = p.CPRedius;
    m_cpColor = p.CPColor;
    m_cpAlpha = p.CPAlpha;
    // The centre point: the stored centre, or the canvas's middle when it lies within 20 pixels of an edge or
    // beyond.
    m_cpX = p.points[4].x;
    m_cpY = p.points[4].y;
    if (m_canvas) {
        const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
        // On a canvas 800 wide, 15 and 785 both become 400, while 20 and 780 stay. The axes are
        // judged separately, and m_points[4] keeps the stored centre.
        if (m_cpX < 20 || m_cpX > W - 20)
            m_cpX = W / 2;
        if (m_cpY < 20 || m_cpY > H - 20)
            m_cpY = H / 2;
    }
    // The stored name is kept even when no file is found for it, so saving writes it back
    // unchanged.
    m_srcFname = p.srcFname;
    const QString resolved = resolvePictureName(p.srcFname);
    // On an item already prepared this loads and draws the picture at once. A picture that is not
    // found does not fail the load, as the parameters are already in place.
    if (!resolved.isEmpty() && !readsAsNumber(resolved) && QFileInfo(resolved).isFile())
        setSrcFname(resolved);
    return true;
}

}  // namespace coffrel::gl3d
