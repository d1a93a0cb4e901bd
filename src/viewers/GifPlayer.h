#pragma once
// The viewer host's animated GIF player, behind an interface: the picture browsing layer plays GIFs (its cGif)
// and gives the host a player through GifPlayers. Without one a GIF shows its first frame only.
#include <QByteArray>
#include <QPolygonF>
#include <QString>
#include <functional>
#include <memory>

class ucCanvasModel;

namespace coffrel {

class GifPlayer {
public:
    virtual ~GifPlayer() = default;
    // The canvas to draw on, whether frames are fitted into the picture's place, and where the picture lies: its
    // four corners (top left, top right, bottom right, bottom left), turned or pulled as the picture engine
    // drew the still picture, so that each frame covers it exactly.
    virtual void init(ucCanvasModel* canvas, bool stretch, std::function<QPolygonF()> placement) = 0;
    // Loads a GIF; with two frames or more it starts playing them. True when animated.
    virtual bool LoadFromData(const QByteArray& bytes) = 0;
    // Stops playing and takes the frame off the canvas.
    virtual void stopShow() = 0;
    virtual bool isPlaying() const = 0;
    // Messages of the player.
    std::function<void(const QString&)> onShowMsg;
};

// Makes the players (one per viewer host); registered by the picture browsing layer.
class GifPlayers {
public:
    virtual ~GifPlayers() = default;
    virtual std::unique_ptr<GifPlayer> make() = 0;
};

}  // namespace coffrel
