/*
 * Plays an animated GIF on the spare layer of a canvas. QMovie decodes from a buffer over the
 * player's own copy of the bytes, and its frameChanged signal drives drawFrame, which replaces the
 * layer's content and redraws. init has to supply the canvas before loading, or frames are decoded
 * but not drawn.
 */
#include "viewers/GifPlayer.h"

#include <QMovie>

#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel {

MovieGifPlayer::MovieGifPlayer() = default;

MovieGifPlayer::~MovieGifPlayer()
{
    if (m_movie)
        m_movie->stop();
}

void MovieGifPlayer::init(ucCanvasModel* canvas, bool stretch, std::function<QRectF()> placement)
{
    // Runs while m_canvas is still the old canvas, so the frame is cleared from the right one.
    stopShow();
    m_canvas = canvas;
    m_stretch = stretch;
    m_placement = std::move(placement);
}

bool MovieGifPlayer::LoadFromData(const QByteArray& bytes)
{
    stopShow();
    m_bytes = bytes;
    m_buffer.setBuffer(&m_bytes);
    if (!m_buffer.open(QIODevice::ReadOnly))
        return false;
    m_movie = std::make_unique<QMovie>(&m_buffer, QByteArray("gif"));
    // A single-frame GIF is refused here, as is a count QMovie cannot tell (0).
    if (!m_movie->isValid() || m_movie->frameCount() < 2) {
        m_movie.reset();
        m_buffer.close();
        return false;
    }
    m_frames = 0;
    connect(m_movie.get(), &QMovie::frameChanged, this, [this] { drawFrame(); });
    connect(m_movie.get(), &QMovie::error, this, [this](QImageReader::ImageReaderError) {
        if (onShowMsg)
            onShowMsg(QStringLiteral("GIF 动画不能播放。"));
    });
    m_movie->start();
    return true;
}

void MovieGifPlayer::stopShow()
{
    // Remembered before the reset, so the canvas is left alone when nothing was loaded.
    const bool had = bool(m_movie);
    if (m_movie) {
        m_movie->stop();
        m_movie.reset();
    }
    if (m_buffer.isOpen())
        m_buffer.close();
    if (had && m_canvas) {
        m_canvas->clearLayer(ucCanvasModel::SpareLayer);
        m_canvas->redraw(m_canvas->pointsShown());
    }
}

bool MovieGifPlayer::isPlaying() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

void MovieGifPlayer::drawFrame()
{
    if (!m_canvas || !m_movie)
        return;
    const QImage frame = m_movie->currentImage();
    SurfacePtr s = cCairoSurface::fromImage(frame);
    if (!s)
        return;
    ContextPtr cc = m_canvas->spareContext();
    m_canvas->clearLayer(ucCanvasModel::SpareLayer);
    QRectF r = m_placement ? m_placement() : QRectF();
    // Without a usable placement the frame is centred: 200 x 100 on an 800 x 600 canvas lands at
    // (300, 250), while stretch fills the whole canvas.
    if (r.width() <= 0 || r.height() <= 0) {
        const double w = m_stretch ? m_canvas->canvasWidth() : frame.width();
        const double h = m_stretch ? m_canvas->canvasHeight() : frame.height();
        r = QRectF((m_canvas->canvasWidth() - w) / 2, (m_canvas->canvasHeight() - h) / 2, w, h);
    }
    cc->drawSurface(s, r.x(), r.y(), r.width(), r.height(), 1, 1.0, true);
    ++m_frames;
    m_canvas->redraw(m_canvas->pointsShown());
}

}  // namespace coffrel
