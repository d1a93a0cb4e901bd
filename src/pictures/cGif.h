#pragma once
// cGif: plays an animated GIF on a canvas. The picture is read by the program's picture reader (common's
// PictureReader, over Qt's image readers) from bytes the player keeps;
// what the GIF says of its frames (their count and delays, the loop count) is read from its blocks at load
// without decoding a frame (GifBlocks), and each tick of the frame timer draws the selected frame on the
// canvas's top layer (so the canvas shows it in its own paint) and decodes the next, for ever (the picture's
// loop count is read but, as ever, not obeyed).
//
// Frames are decoded one after the other, each on a pool thread while the one before is on show (PoolRanges'
// RangeRun::Beside): a tick then only draws the frame decoded since the last tick, and selects it; a frame that
// no thread has begun by then is decoded on the interface thread, as a selection of another frame is. For an
// 800 x 600 GIF of photo-like frames this takes a tick's work on the interface thread from about 7.3 ms to 1.1,
// and fitted into a 1600 x 1000 window from 12.3 ms to 5.5 (bench_gif_playback, load 9 to 12); at load the
// blocks are read on a pool thread while the first frame is decoded (0.8 ms of the 7 a load took). Decoding
// ahead holds the frame on show and the one decoded beside it (the reader puts each frame together over a copy
// of the one before it gives out), so only GIFs of a screen up to kMostAheadPixels decode ahead; those larger
// decode at the tick, with no frame held beyond the one on show and that let go of before the next is read (so
// the reader need not copy the screen). Going back to an earlier frame (the wrap to the first) starts the
// reader again from the bytes. A frame that changes a
// quarter of the screen or less (where it lies and where the frame before was disposed of, from the blocks) is
// drawn into that part of the picture shown alone, kept at the target's size: a tick of a one-pixel frame over
// a 4000 x 4000 screen takes about 5 ms instead of 450 ms.
//
// Where a frame goes: into the four corners a host's placement gives (the viewer host passes where its picture
// engine drew the first frame, turned or pulled as the engine drew it: a turned picture's frames are turned with
// it, a pulled one's mapped into its quadrilateral); else with the stretch flag off at (offsetX, offsetY) = (0, 0) in
// its own size, with it on fitted into the target (targetWidth x targetHeight) and centred there as a fitted picture
// is. A frame is sampled as the picture engine samples the picture under it (composerFilter: bilinear, from
// box-filtered reductions below half size), so the frames lie exactly over it; cairo's "best" filter cost 100 ms a
// frame for an 800 x 600 GIF fitted into a 1600 x 1000 window, against 10 ms now. A turned or pulled frame is
// painted whole at each tick (the parts drawing below is for upright frames).
//
// frameDelays holds what the file stores (hundredths of a second times 10; a 0 stays 0). A delay under 20 ms
// (0 and 1 hundredths, common in GIFs made to play "as fast as possible") is played as 100 ms, as the web
// browsers do: the frame timer keeps to that floor, so a frame is never followed by a timer of 0 ms.
//
// What one picture may cost is bounded before a pixel of it is decoded: a GIF whose logical screen (a side of 0
// taken from the first frame, as Qt's reader takes it) or any frame is over GifBlocks::kMostScreenPixels, or
// that has more than GifBlocks::kMostFrames frames, is not played; a picture of another kind is refused when its
// header gives more pixels than that or the picture reader refuses it (a progressive JPEG of too many scans). A
// show whose ticks (drawing a frame and decoding the next) take longer than kSlowestStepMs kSlowStepsToStop times
// in a row stops on the frame it shows. Each says why through onShowMsg.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

#include "drawing/cCairo.h"
#include "pictures/GifBlocks.h"
#include "viewers/GifPlayer.h"

class QImageReader;
class ucCanvasModel;

class cGif : public QObject, public coffrel::GifPlayer {
    Q_OBJECT
public:
    // The delay a frame of a stored delay under kShortestDelayMs is played for.
    static constexpr qint32 kShortestDelayMs = 20;
    static constexpr qint32 kShortDelayPlayedMs = 100;
    // A tick longer than this, kSlowStepsToStop times in a row, stops the show.
    static constexpr qint64 kSlowestStepMs = 250;
    static constexpr int kSlowStepsToStop = 3;
    static constexpr qint64 kMostFileBytes = qint64(256) << 20;
    // The largest logical screen (pixels) whose next frame is decoded while the one before is on show.
    static constexpr qint64 kMostAheadPixels = qint64(2048) * 2048;

    explicit cGif(QObject* parent = nullptr);
    ~cGif() override;

    qint32 offsetX = 0;
    qint32 offsetY = 0;

    // The target canvas, the target size (0: the picture's own, taken at load) and the stretch flag; stops the
    // frame timer.
    void init(ucCanvasModel* hWnd, qint32 w, qint32 h, bool stretch);
    // The viewer host's form: the canvas's size, and where the picture lies on it, its corners top left first and
    // clockwise (fewer than four corners, or corners that span nothing: fitted).
    void init(ucCanvasModel* canvas, bool stretch, std::function<QPolygonF()> placement) override;
    void setHWnd(ucCanvasModel* h);
    // A context to draw into instead of the canvas's top layer (null: the canvas).
    void setHdc(const ContextPtr& dc) { m_dc = dc; }

    qint32 FrameCount() const { return m_frameCount; }
    qint32 FramePosition() const { return m_framePosition; }
    qint32 ActiveFramePauseTime() const { return m_pauseTime; }
    qint32 width() const { return m_width; }
    qint32 height() const { return m_height; }
    const QVector<qint32>& frameDelays() const { return m_frameDelays; }

    bool IsAnimatedGIF() const { return m_frameCount > 1; }
    // Load a picture; true when it is animated (and then the frame timer runs, first frame after 100 ms). A
    // file's still picture is drawn at once; bytes of a still picture draw nothing. A picture that does not
    // load answers false and leaves the timer as it was. A picture past the bounds is not loaded: the player lets
    // go of the picture it held, says why and answers false. A file is read when it is a regular file of at
    // most kMostFileBytes.
    bool LoadFromFile(const QString& sfilename);
    bool LoadFromData(const QByteArray& b) override;
    void InitAnimatedGIF();
    bool TestForAnimatedGIF();
    // Fills frameDelays (milliseconds, as stored) and answers the frame count, 0 when the picture is not an
    // animation a GIF's blocks describe.
    qint32 GetFrameDelayList();
    // The loop count stored in the picture (0 when absent or for ever).
    qint32 GetLoopCount();
    bool SelectActiveFrame(qint32 nFramePosition);
    bool NextActiveFrame();
    // Draws the selected frame into dc, or on the target when dc is null; false without a picture or target.
    bool DrawFrameGIF(const ContextPtr& dc = nullptr);
    // Releases the picture and clears the state; 0.
    qint32 Destroy();
    // Stops the frame timer and takes the frame it drew off the canvas (a repaint of the canvas covers it).
    void stopShow() override;
    bool isPlaying() const override { return m_timer.isActive(); }

    // The frame timer's tick: draws the selected frame, sets the timer to its delay, selects the next frame.
    void ThatTime();
    // The frame timer's interval in milliseconds, -1 when stopped.
    qint32 timerInterval() const { return m_timer.isActive() ? m_timer.interval() : -1; }
    // The delay a frame of a stored delay is played for.
    static qint32 playedDelay(qint32 storedMs) { return storedMs < kShortestDelayMs ? kShortDelayPlayedMs : storedMs; }
    // Frames drawn since the last load (for hosts and tests).
    int framesShown() const { return m_framesShown; }
    // The corners the next frame is drawn into (top left, top right, bottom right, bottom left), in target
    // pixels, and the upright rectangle they span.
    QPolygonF frameCorners() const;
    QRectF frameRect() const;

private:
    struct Source;
    struct Ahead;
    bool load(const QByteArray& bytes);
    void placeFrame();
    void stopTimer() { m_timer.stop(); }
    // Decoding ahead: frame `frame` of src on a pool thread; the frame after the selected one; the frame decoded
    // ahead once done, when it is frame n (else let go of, or waited for when a thread has begun it).
    static std::unique_ptr<Ahead> decodeAhead(Source& src, qint32 frame);
    void startAhead();
    bool takeAhead(qint32 n, QImage& frame);
    // Frame n, decoded, becomes the selected one and the next is decoded beside; false for a frame that did not read.
    bool selected(qint32 n, QImage&& frame);
    // The part of the screen where the selected frame differs from the one before (empty for the first).
    QRect changedSincePrevious() const;
    // Brings the picture shown (w x h, the frame drawn into r) up to the selected frame.
    bool updateShown(int w, int h, const QRectF& r);
    // The corners the host's placement gives, empty when it gives none that span a picture.
    QPolygonF placedCorners() const;

    QPointer<ucCanvasModel> m_canvas;
    ContextPtr m_dc;
    qint32 m_targetW = 0, m_targetH = 0;
    qint32 m_givenW = 0, m_givenH = 0;
    bool m_stretch = false;
    std::function<QPolygonF()> m_placement;

    // The bytes and the reader over them; while m_ahead runs, its thread alone uses the reader.
    std::unique_ptr<Source> m_src;
    std::unique_ptr<Ahead> m_ahead;
    QImage m_frame;
    SurfacePtr m_frameSurface;
    // The frames put together at the target's size, as far as frame m_shownFrame (-1: none).
    SurfacePtr m_shown;
    QRectF m_shownRect;
    qint32 m_shownFrame = -1;
    bool m_loaded = false;
    bool m_drewOnCanvas = false;

    qint32 m_frameCount = 0;
    qint32 m_framePosition = 0;
    qint32 m_pauseTime = 0;
    qint32 m_width = 0, m_height = 0;
    QVector<qint32> m_frameDelays;
    coffrel::pictures::GifBlocks m_blocks;
    QTimer m_timer;
    int m_framesShown = 0;
    int m_slowSteps = 0;
};
