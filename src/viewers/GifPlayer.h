#pragma once
// Plays an animated GIF on the canvas: each frame is drawn on the canvas's top layer where the picture lies.
// It stands for the picture windows' GIF player until that is there.
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <functional>
#include <memory>

class QMovie;
class ucCanvasModel;

namespace coffrel {

class GifPlayer {
public:
    virtual ~GifPlayer() = default;
    // The canvas to draw on, whether frames are fitted into the picture's place, and where the picture lies.
    virtual void init(ucCanvasModel* canvas, bool stretch, std::function<QRectF()> placement) = 0;
    // Loads a GIF; with two frames or more it starts playing them. True when animated.
    virtual bool LoadFromData(const QByteArray& bytes) = 0;
    // Stops playing and takes the frame off the canvas.
    virtual void stopShow() = 0;
    virtual bool isPlaying() const = 0;
    // Messages of the player.
    std::function<void(const QString&)> onShowMsg;
};

class MovieGifPlayer : public QObject, public GifPlayer {
    Q_OBJECT
public:
    MovieGifPlayer();
    ~MovieGifPlayer() override;
    void init(ucCanvasModel* canvas, bool stretch, std::function<QRectF()> placement) override;
    bool LoadFromData(const QByteArray& bytes) override;
    void stopShow() override;
    bool isPlaying() const override;
    // Frames drawn since the last load.
    int framesShown() const { return m_frames; }

private:
    void drawFrame();

    ucCanvasModel* m_canvas = nullptr;
    bool m_stretch = true;
    std::function<QRectF()> m_placement;
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QMovie> m_movie;
    int m_frames = 0;
};

}  // namespace coffrel
