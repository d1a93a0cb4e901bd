#pragma once
// What the animated scenes and picture activities of a composed picture are: their codes, what each prepares
// and which frame routine draws it, and the state they keep from frame to frame.
//
// A scene (bookMarkActiveStyle) falls over the picture: rain, snow, wind, rays, flying stars, leaves, a ribbon,
// or the decorations turning. An activity (bookMarkPicActiveStyle) moves the picture itself: floating,
// stretching, stars, blinds, a growing segment, fades, or tiles of the picture filled, rolled, waved, twisted.
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "drawing/cCairo.h"

// One particle or scene element; each scene reads the fields it needs.
struct SceneParticle {
    double x = 0, y = 0;    // position (start of a stroke, top-left of a leaf)
    double x2 = 0, y2 = 0;  // end point of a ray
    double sizeA = 0;       // stroke width, leaf width
    double sizeB = 0;       // stroke length, ray length, leaf height
    double radius = 0;      // distance from the middle (rays), flake radius
    double angle = 0;       // direction or turn, radians
    qint32 points = 0, twist = 0, inner = 0;  // star shape
    qint32 color = 0;
    qint32 picIndex = 0;  // leaf picture
};

namespace coffrel::scenes {

enum class SceneKind { None, RollDecorations, Rain, Snow, Wind, Rays, Stars, Leaves, Ribbon };

struct SceneCode {
    qint32 code;
    SceneKind kind;
    bool coloured;
};
// Codes 0 to 15; 8 and 12 to 14 (and every other number) prepare and draw nothing.
SceneCode sceneCode(qint32 code);
// Every code that has a scene, in code order.
const std::vector<SceneCode>& sceneCodes();

enum class ActivityFrame {
    None,
    Float,            // 1
    Stretch,          // 2
    StarsOnPicture,   // 3
    Curtain,          // 4
    GrowingSegment,   // 5
    FillBlock,        // 6-8: tiles revealed, then covered
    RollStrips,       // 9, 10
    Unscramble,       // 11
    FadePicture,      // 12
    Tiles,            // 13-38
    FadeBackground,   // 40
    FadeDecorations,  // 41
};

// A tile side: none cut, a fixed number of pixels, the whole side, or the side divided (rounded half to even).
// Every cut side is at least one pixel.
struct TileSide {
    enum Kind { None, Fixed, Whole, Divided } kind = None;
    int n = 0;
    int of(int side) const;
};

enum class Shuffle { No, Always, Sometimes };  // Sometimes: when a fresh random number is above 0.5

struct ActivityCode {
    qint32 code;
    ActivityFrame frame;
    TileSide tileW, tileH;
    Shuffle shuffle = Shuffle::No;
    bool painted = false;  // the picture painted onto the work surface after the cut
    std::optional<double> phase = std::nullopt, step = std::nullopt;  // start values of activityPhase and activityStep, when set
};
// Codes 0 to 42; 39 and 43 upwards prepare and draw nothing (42 takes the fade values and draws nothing).
ActivityCode activityCode(qint32 code);
const std::vector<ActivityCode>& activityCodes();

// A new square surface, its side the larger of the two, holding the picture stretched to it and turned by the
// angle about its centre; sampled as the composed picture is (bilinear). Null without pixels.
SurfacePtr turnedSquare(const SurfacePtr& s, double angle);

// nearest(v): the integer nearest to v, halves to even; 0 for what is not a finite number.
qint32 nearest(double v);

}  // namespace coffrel::scenes

// The composition object's scene state between frames.
struct SceneState {
    qint32 sceneWidth = 0, sceneHeight = 0, particleBase = 0;
    std::vector<SceneParticle> particles;  // 1 to particleCount; element 0 used by the ribbon
    qint32 particleCount = 0;
    // Leaf pictures, loaded once per folder; unreadable files are left out.
    std::vector<SurfacePtr> leafPictures;
    QString leafFolder;
    bool leavesLoaded = false;

    double sceneAlpha = 0.9, sceneShade = 0.8, sceneLineWidth = 2.0;
    SurfacePtr sceneSurface;
    ContextPtr sceneContext;
    SurfacePtr backdropSurface;

    qint32 moveX = 0, moveY = 0, stepX = 0, stepY = 0, frameCounter = 0, activityFlag = 0;
    double activityStep = 0, activityPhase = 0, fadeLevel = 0;
    double decorationAngle = 0;
    SurfacePtr backFadeSurface;

    // Monotonic milliseconds of the last random pick of an activity; none before the first.
    std::optional<qint64> lastPickMs;
    // A pause is a time before which frames draw nothing (0: none).
    qint64 pauseUntilMs = 0;
    bool inFrame = false;
    bool redrawWanted = false;
    qint64 framesDrawn = 0;
};
