#include "pictures/cGif.h"

#include <cairo.h>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

#include "common/FileOps.h"
#include "common/PoolRanges.h"
#include "drawing/PictureReader.h"
#include "common/Clock.h"
#include "composer/CExtPicSrf.h"
#include "drawing/ucCanvasModel.h"

namespace {
constexpr int kFirstFrameMs = 100;

// A GIF whose blocks give a logical screen and at least one whole frame.
bool hasScreen(const coffrel::pictures::GifBlocks& b)
{
    return b.isGif && b.width > 0 && b.height > 0 && b.frameCount() > 0;
}

qint32 whole(double v)
{
    return qint32(std::nearbyint(v));  // nearest, halves to even
}

// Whether the bytes begin as a GIF whose logical screen is given and lies within the bounds (the header alone, 13
// bytes). Qt's reader puts every frame together on that screen, clipped to it whatever size the frame gives itself,
// so its first frame may be decoded before the blocks are read; a side of 0 is taken from the first frame, which
// the blocks bound first.
bool gifScreenWithinBound(const QByteArray& b)
{
    if (b.size() < 13 || !(b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return false;
    const auto u16 = [&b](int at) { return int(uchar(b[at])) | (int(uchar(b[at + 1])) << 8); };
    const int w = u16(6), h = u16(8);
    return w > 0 && h > 0 && qint64(w) * h <= coffrel::pictures::GifBlocks::kMostScreenPixels;
}
}  // namespace

// The bytes a player holds and the program's picture reader over them, the frame it gives next.
struct cGif::Source {
    QByteArray bytes;
    std::unique_ptr<coffrel::PictureReader> picture;
    qint32 next = 0;

    explicit Source(const QByteArray& b) : bytes(b) {}
    QImageReader* reader() const { return picture ? &picture->reader() : nullptr; }
    // The reader again at the first frame; false when it cannot read the bytes (or refused them, the reason in
    // picture->refusal()).
    bool open()
    {
        picture = std::make_unique<coffrel::PictureReader>(bytes);
        next = 0;
        return picture->refusal().isEmpty() && picture->reader().canRead();
    }
    // Reads on to frame n (the reader at or before it); false when a frame does not read.
    bool decode(qint32 n, QImage& out)
    {
        if (!picture)
            return false;
        while (next <= n) {
            out = QImage();
            out = picture->read();
            if (out.isNull())
                return false;
            ++next;
        }
        return true;
    }
};

// A frame decoded on a pool thread: which, its picture (null when it did not read), the job.
struct cGif::Ahead {
    qint32 frame = -1;
    QImage image;
    std::unique_ptr<coffrel::RangeRun> run;
};

cGif::cGif(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &cGif::ThatTime);
}

cGif::~cGif()
{
    m_timer.stop();
    Destroy();
}

void cGif::init(ucCanvasModel* hWnd, qint32 w, qint32 h, bool stretch)
{
    stopShow();
    m_canvas = hWnd;
    m_givenW = m_targetW = std::max(0, w);
    m_givenH = m_targetH = std::max(0, h);
    m_stretch = stretch;
    m_placement = nullptr;
}

void cGif::init(ucCanvasModel* canvas, bool stretch, std::function<QPolygonF()> placement)
{
    init(canvas, canvas ? canvas->canvasWidth() : 0, canvas ? canvas->canvasHeight() : 0, stretch);
    m_placement = std::move(placement);
}

void cGif::setHWnd(ucCanvasModel* h)
{
    m_canvas = h;
}

bool cGif::LoadFromFile(const QString& sfilename)
{
    QByteArray bytes;
    if (!coffrel::fileops::readRegularFile(sfilename, bytes, nullptr, kMostFileBytes) || !load(bytes))
        return false;
    if (m_frameCount < 2)
        DrawFrameGIF();
    return m_frameCount > 1;
}

bool cGif::LoadFromData(const QByteArray& b)
{
    return load(b) && m_frameCount > 1;
}

bool cGif::load(const QByteArray& bytes)
{
    // An SVG is never animated, and its size would be found by rendering it (with whatever files it names): not
    // tried.
    if (coffrel::looksLikeSvg(bytes.left(256)))
        return false;
    // The picture goes to a reader of its own: one that does not load leaves the one held and the timer. A GIF
    // whose screen is given within the bound has its blocks read on a pool thread while its first frame is decoded
    // here. A picture past the bounds is let go of with no more than that first frame decoded (none when its
    // screen is past them); the picture held goes too, since the host now shows this one.
    const auto refuse = [this](const QString& why) {
        stopShow();
        Destroy();
        if (onShowMsg)
            onShowMsg(why);
        return false;
    };
    auto src = std::make_unique<Source>(bytes);
    coffrel::pictures::GifBlocks blocks;
    QImage first;
    if (gifScreenWithinBound(bytes) && src->open()) {
        coffrel::RangeRun walk(1, coffrel::RangeRun::Beside{},
                               [&](size_t, size_t) { blocks = coffrel::pictures::readGifBlocks(bytes); });
        walk.start();
        src->decode(0, first);
        walk.finish();
    } else {
        src.reset();
        blocks = coffrel::pictures::readGifBlocks(bytes);
    }
    if (!blocks.error.isEmpty())
        return refuse(blocks.error);
    // A GIF whose blocks give a screen and a frame has its size; Qt's reader would find it by a walk of the whole
    // file. Any other picture (a GIF without its screen or frames, or not a GIF) is bounded as the reader's header
    // gives it before a pixel is decoded: refused by the picture reader (a progressive JPEG of too many scans), or
    // of more pixels than a GIF's screen may have.
    if (!src || !hasScreen(blocks)) {
        first = QImage();
        src = std::make_unique<Source>(bytes);
        const bool readable = src->open();
        if (!src->picture->refusal().isEmpty())
            return refuse(src->picture->refusal());
        const QSize size = readable ? src->reader()->size() : QSize();
        if (!readable || (!hasScreen(blocks) && size.isEmpty()))
            return false;
        if (qint64(size.width()) * size.height() > coffrel::pictures::GifBlocks::kMostScreenPixels)
            return refuse(QStringLiteral("图片 %1×%2 超过 %3 像素，不予解码")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(coffrel::pictures::GifBlocks::kMostScreenPixels));
    }
    stopShow();
    Destroy();
    m_src = std::move(src);
    m_loaded = true;
    m_blocks = std::move(blocks);
    m_framesShown = 0;
    m_slowSteps = 0;
    m_targetW = m_givenW;
    m_targetH = m_givenH;
    TestForAnimatedGIF();
    if (m_src->next == 1)
        selected(0, std::move(first));  // decoded above
    else
        SelectActiveFrame(0);
    if (m_frameCount < 2)
        stopTimer();
    else
        m_timer.start(kFirstFrameMs);
    return true;
}

std::unique_ptr<cGif::Ahead> cGif::decodeAhead(Source& src, qint32 frame)
{
    auto a = std::make_unique<Ahead>();
    a->frame = frame;
    Ahead* to = a.get();
    Source* from = &src;
    a->run = std::make_unique<coffrel::RangeRun>(1, coffrel::RangeRun::Beside{}, [to, from](size_t, size_t) {
        if (!from->decode(to->frame, to->image))
            to->image = QImage();
    });
    a->run->start();
    return a;
}

void cGif::startAhead()
{
    if (!m_src || m_ahead || m_frameCount < 2 || qint64(m_width) * m_height > kMostAheadPixels)
        return;
    const qint32 next = m_framePosition + 1 < m_frameCount ? m_framePosition + 1 : 0;
    // The wrap to the first frame: the reader starts again from the bytes here, its first frame read beside.
    if (next < m_src->next && !m_src->open())
        return;
    m_ahead = decodeAhead(*m_src, next);
}

bool cGif::takeAhead(qint32 n, QImage& frame)
{
    if (!m_ahead)
        return false;
    const std::unique_ptr<Ahead> a = std::move(m_ahead);
    const bool wanted = a->frame == n;
    if (!wanted)
        a->run->drop();  // not begun: never read; begun: read to its end, the reader past it
    a->run->finish();
    if (wanted)
        frame = std::move(a->image);
    return wanted;
}

void cGif::InitAnimatedGIF()
{
    m_frameCount = 0;
    m_framePosition = 0;
    m_pauseTime = 0;
    m_width = 0;
    m_height = 0;
    m_frameDelays.clear();
}

bool cGif::TestForAnimatedGIF()
{
    InitAnimatedGIF();
    if (!m_loaded || !m_src || !m_src->reader())
        return false;
    // A GIF's frames are put together on its logical screen; Qt's reader gives the first frame's size instead
    // when the screen is over ten times that (and over 2000 pixels), though it decodes the frames at the
    // screen's size all the same.
    const QSize s = hasScreen(m_blocks) ? QSize(m_blocks.width, m_blocks.height) : m_src->reader()->size();
    if (s.isEmpty())
        return false;
    m_width = s.width();
    m_height = s.height();
    if (m_targetW == 0)
        m_targetW = m_width;
    if (m_targetH == 0)
        m_targetH = m_height;
    placeFrame();
    if (GetFrameDelayList() == 0)
        return false;
    m_pauseTime = m_frameDelays.value(0);
    return m_frameCount > 1;
}

void cGif::placeFrame()
{
    if ((!m_stretch && !m_placement) || m_width <= 0 || m_height <= 0 || m_targetH <= 0) {
        offsetX = offsetY = 0;
        return;
    }
    const QRectF r = frameRect();
    offsetX = whole(r.x());
    offsetY = whole(r.y());
}

QPolygonF cGif::placedCorners() const
{
    if (!m_placement)
        return {};
    QPolygonF p = m_placement();
    if (p.size() == 5 && p.isClosed())
        p.removeLast();  // a closed polygon, as QPolygonF makes of a rectangle
    if (p.size() != 4)
        return {};
    const QRectF span = p.boundingRect();
    if (!(span.width() > 0 && span.height() > 0))
        return {};
    return p;
}

QPolygonF cGif::frameCorners() const
{
    if (m_width <= 0 || m_height <= 0)
        return {};
    // Where the host drew the picture, when it says: the frames cover it exactly, fitted or not, turned or not.
    const QPolygonF placed = placedCorners();
    if (!placed.isEmpty())
        return placed;
    const QRectF r = frameRect();
    return QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
}

QRectF cGif::frameRect() const
{
    if (m_width <= 0 || m_height <= 0)
        return {};
    const QPolygonF placed = placedCorners();
    if (!placed.isEmpty())
        return placed.boundingRect();
    if (!m_stretch)
        return QRectF(offsetX, offsetY, m_width, m_height);
    // Fitted into the target and centred, as the picture engine fits the picture: a target narrower than the
    // picture takes its width (the height follows from the width and the ratio), a wider one its height.
    const double tw = m_targetW, th = m_targetH, ratio = double(m_width) / m_height;
    if (th <= 0)
        return QRectF(0, 0, m_width, m_height);
    if (tw / th < ratio) {
        const double h = tw / ratio;
        return QRectF(0, (th - h) / 2, tw, h);
    }
    const double w = th * ratio;
    return QRectF((tw - w) / 2, 0, w, th);
}

qint32 cGif::GetFrameDelayList()
{
    m_frameDelays.clear();
    m_frameCount = 0;
    // Read from the blocks at load: no frame is decoded for its delay.
    if (!m_loaded || !m_blocks.isGif || m_blocks.frameCount() == 0)
        return 0;
    m_frameDelays = m_blocks.delaysMs;
    m_frameCount = m_blocks.frameCount();
    return m_frameCount;
}

qint32 cGif::GetLoopCount()
{
    return m_loaded && m_blocks.hasLoopCount ? qint32(m_blocks.loopCount & 0xFFFF) : 0;
}

bool cGif::SelectActiveFrame(qint32 n)
{
    if (!m_loaded || !m_src || n < 0 || (m_frameCount > 0 && n >= m_frameCount))
        return false;
    QImage img;
    if (!takeAhead(n, img)) {
        // The reader puts each frame together over its own copy of the one before: a frame still held here would
        // make it copy the whole screen first (64 MB for a 4000 x 4000 GIF), however small the frame.
        m_frame = QImage();
        m_frameSurface.reset();
        if (n < m_src->next && !m_src->open())
            return false;
        if (!m_src->decode(n, img))
            return false;
    }
    return selected(n, std::move(img));
}

bool cGif::selected(qint32 n, QImage&& frame)
{
    m_frameSurface.reset();
    m_frame = std::move(frame);
    if (m_frame.isNull())
        return false;  // decoded ahead, and it did not read
    m_framePosition = n;
    m_pauseTime = m_frameDelays.value(n, m_pauseTime);
    startAhead();
    return true;
}

bool cGif::NextActiveFrame()
{
    ++m_framePosition;
    if (m_framePosition >= m_frameCount)
        m_framePosition = 0;
    return SelectActiveFrame(m_framePosition);
}

QRect cGif::changedSincePrevious() const
{
    // Frame n differs from frame n - 1 only where frame n - 1 was disposed of and where frame n lies.
    const qint32 n = m_framePosition;
    if (n <= 0 || n >= m_blocks.frameRects.size())
        return {};
    const QRect screen(0, 0, m_width, m_height);
    const QRect before = m_blocks.frameRects[n - 1], now = m_blocks.frameRects[n];
    // Where a reader puts a frame that does not lie on the screen whole is its own affair (Qt's clips it).
    if (!screen.contains(before) || !screen.contains(now))
        return screen;
    return before | now;
}

bool cGif::updateShown(int w, int h, const QRectF& r)
{
    const QRect changed = changedSincePrevious();
    const bool same = m_shown && m_shown->width() == w && m_shown->height() == h && m_shownRect == r;
    if (same && m_shownFrame == m_framePosition)
        return true;
    if (m_frame.isNull())
        return false;
    if (!same || m_shownFrame != m_framePosition - 1) {
        // Put together afresh from the whole frame.
        if (!same) {
            m_shown = cCairoSurface::create(w, h);
            m_shownRect = r;
        }
        if (!m_shown)
            return false;
        m_shown->clear();
        if (!m_frameSurface)
            m_frameSurface = cCairoSurface::viewImage(m_frame);
        if (!m_frameSurface)
            return false;
        ContextPtr cc = m_shown->createContext();
        cc->drawSurface(m_frameSurface, r.x(), r.y(), r.width(), r.height(), coffrel::composerFilter, 1.0);
        m_shownFrame = m_framePosition;
        return true;
    }
    // Only the target pixels the changed part covers are painted again, from a piece of the frame wide enough
    // round them for the filter and aligned so that its reductions are those of the whole frame.
    const double sx = r.width() / m_width, sy = r.height() / m_height;
    const QRect dst =
        QRectF(r.x() + changed.x() * sx, r.y() + changed.y() * sy, changed.width() * sx, changed.height() * sy)
            .toAlignedRect() &
        QRect(0, 0, w, h);
    m_shownFrame = m_framePosition;
    if (dst.isEmpty())
        return true;
    constexpr int kAlign = 64;
    const auto down = [](int v) { return std::max(0, (v - kAlign) / kAlign * kAlign); };
    const auto up = [](int v, int most) { return std::min(most, (v + 2 * kAlign - 1) / kAlign * kAlign); };
    const int x0 = down(changed.left()), y0 = down(changed.top());
    const int x1 = up(changed.right() + 1, m_width), y1 = up(changed.bottom() + 1, m_height);
    const SurfacePtr piece = cCairoSurface::fromImage(m_frame.copy(x0, y0, x1 - x0, y1 - y0));
    if (!piece)
        return false;
    ContextPtr cc = m_shown->createContext();
    cairo_t* cr = cc->cr();
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cc->drawSurface(piece, r.x() + x0 * sx, r.y() + y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy, coffrel::composerFilter,
                    1.0);
    return true;
}

bool cGif::DrawFrameGIF(const ContextPtr& dcIn)
{
    if (!m_loaded)
        return false;
    ContextPtr dc = dcIn ? dcIn : m_dc;
    const bool onCanvas = !dc;
    if (onCanvas) {
        if (!m_canvas)
            return false;
        m_canvas->clearLayer(ucCanvasModel::SpareLayer);
        dc = m_canvas->spareContext();
    }
    if (!dc || !dc->surface())
        return false;
    const QRectF r = frameRect();
    const QPolygonF q = frameCorners();
    // A picture the engine turned or pulled: its corners are not those of the rectangle they span.
    const bool upright = q.size() == 4 && q[0] == r.topLeft() && q[1] == r.topRight() && q[2] == r.bottomRight() &&
                         q[3] == r.bottomLeft();
    if (!upright) {
        if (m_frame.isNull())
            return false;
        m_shownFrame = -1;
        if (!m_frameSurface)
            m_frameSurface = cCairoSurface::viewImage(m_frame);
        if (!m_frameSurface)
            return false;
        // A parallelogram (a turned picture) is an affine map of the frame, sampled as the engine samples the
        // still picture; any other quadrilateral (pulled in perspective) is mapped as the engine maps it.
        const QPointF ex = q[1] - q[0], ey = q[3] - q[0];
        const QPointF miss = q[2] - (q[1] + ey);
        const double tolerance = 1e-6 * std::max(1.0, r.width() + r.height());
        if (std::abs(miss.x()) <= tolerance && std::abs(miss.y()) <= tolerance) {
            cairo_t* cr = dc->cr();
            cairo_save(cr);
            cairo_matrix_t m;
            cairo_matrix_init(&m, ex.x() / m_width, ex.y() / m_width, ey.x() / m_height, ey.y() / m_height, q[0].x(),
                              q[0].y());
            cairo_transform(cr, &m);
            dc->drawSurface(m_frameSurface, 0, 0, m_width, m_height, coffrel::composerFilter, 1.0);
            cairo_restore(cr);
        } else if (!dc->drawSurfaceQuad(m_frameSurface, q[0], q[1], q[2], q[3], 1.0, 4, 4.5)) {
            return false;
        }
        ++m_framesShown;
        if (onCanvas) {
            m_drewOnCanvas = true;
            m_canvas->redraw(m_canvas->pointsShown());
        }
        return true;
    }
    // A frame that changes a small part of the screen (a quarter or less) is drawn into the picture shown
    // there alone, which is then painted whole: a tick then costs the target's size, not the screen's.
    const QRect changed = changedSincePrevious();
    const bool inParts = !changed.isEmpty() && m_frame.width() == m_width && m_frame.height() == m_height &&
                         qint64(changed.width()) * changed.height() * 4 <= qint64(m_width) * m_height;
    if (inParts ? !updateShown(dc->surface()->width(), dc->surface()->height(), r) : m_frame.isNull())
        return false;
    if (!inParts) {
        m_shownFrame = -1;
        if (!m_frameSurface)
            m_frameSurface = cCairoSurface::viewImage(m_frame);
        if (!m_frameSurface)
            return false;
    }
    if (inParts)
        dc->drawSurface(m_shown, 0, 0, 0, 0, 0, 1.0);
    else
        dc->drawSurface(m_frameSurface, r.x(), r.y(), r.width(), r.height(), coffrel::composerFilter, 1.0);
    ++m_framesShown;
    if (onCanvas) {
        m_drewOnCanvas = true;
        m_canvas->redraw(m_canvas->pointsShown());
    }
    return true;
}

qint32 cGif::Destroy()
{
    QImage dropped;
    takeAhead(-1, dropped);
    m_src.reset();
    m_frame = QImage();
    m_frameSurface.reset();
    m_shown.reset();
    m_shownFrame = -1;
    m_loaded = false;
    m_blocks = {};
    InitAnimatedGIF();
    return 0;
}

void cGif::stopShow()
{
    stopTimer();
    if (m_drewOnCanvas && m_canvas) {
        m_canvas->clearLayer(ucCanvasModel::SpareLayer);
        m_canvas->redraw(m_canvas->pointsShown());
    }
    m_drewOnCanvas = false;
}

void cGif::ThatTime()
{
    if ((!m_canvas && !m_dc) || !m_loaded)
        return;
    const qint64 start = coffrel::appClock().monotonicMs();
    DrawFrameGIF();  // a frame that fails to draw is skipped; the show goes on
    m_timer.setInterval(playedDelay(m_pauseTime));
    NextActiveFrame();
    // A show that keeps the interface thread busy for most of each tick stops on the frame it shows.
    const qint64 took = coffrel::appClock().monotonicMs() - start;
    m_slowSteps = took > kSlowestStepMs ? m_slowSteps + 1 : 0;
    if (m_slowSteps >= kSlowStepsToStop) {
        stopTimer();
        if (onShowMsg)
            onShowMsg(
                QStringLiteral("GIF 动画的一帧用时 %1 毫秒，超过 %2 毫秒，停止播放").arg(took).arg(kSlowestStepMs));
    }
}
