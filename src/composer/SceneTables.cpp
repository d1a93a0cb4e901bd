// The scene and activity code tables.
#include "composer/SceneTables.h"

#include "composer/CExtPicSrf.h"

#include <algorithm>
#include <cmath>

namespace coffrel::scenes {

// The code maps scene and activity numbers to entries that say what is drawn, how the picture is
// cut into tiles and which start values apply. Both tables are built on first use and then shared
// as constant references; sceneCode and activityCode search them in order and return a copy, or a
// None entry for a number not listed. TileSide::of turns a table entry's tile rule into pixels,
// using nearest for the rounding. turnedSquare stands apart from the tables and makes a rotated
// square copy of a surface.
qint32 nearest(double v)
{
    const double r = std::nearbyint(v);
    // The range is tested before the cast because converting a double that does not fit is
    // undefined. 2.0e9 lies just inside the qint32 range, and a larger value gives 0, not the
    // limit.
    if (!std::isfinite(r) || std::abs(r) > 2.0e9)
        return 0;
    return qint32(r);
}

SurfacePtr turnedSquare(const SurfacePtr& s, double angle)
{
    if (!s || !std::isfinite(angle))
        return nullptr;
    // A 300 x 200 picture gives a 300 x 300 surface, so its proportions are not kept.
    const int side = std::max(s->width(), s->height());
    SurfacePtr out = cCairoSurface::create(side, side);
    if (!out)
        return nullptr;
    ContextPtr cc = out->createContext();
    // The origin moves to the middle first, so the turn is about the centre; drawing from minus
    // half the side then puts the picture back around it.
    cc->translate(side / 2.0, side / 2.0);
    cc->rotate(angle);
    cc->drawSurface(s, -side / 2.0, -side / 2.0, side, side, coffrel::composerFilter, 1.0, false);
    return out;
}

int TileSide::of(int side) const
{
    switch (kind) {
        case Fixed:
            return std::max(1, n);
        case Whole:
            return std::max(1, side);
        // A side of 100 divided by 12 is 8.33 and gives 8, so twelve tiles cover 96 pixels;
        // divided by 150 it is 0.67 and gives 1.
        case Divided:
            // Small pictures would give tiles of 0 pixels: at least one.
            return std::max(1, nearest(double(side) / n));
        case None:
            break;
    }
    return 0;
}

const std::vector<SceneCode>& sceneCodes()
{
    static const std::vector<SceneCode> t = {
        {1, SceneKind::RollDecorations, false}, {2, SceneKind::Rain, false}, {3, SceneKind::Rain, true},
        {4, SceneKind::Snow, false},            {5, SceneKind::Snow, true},  {6, SceneKind::Wind, false},
        {7, SceneKind::Wind, true},             {9, SceneKind::Rays, false}, {10, SceneKind::Stars, true},
        {11, SceneKind::Leaves, false},         {15, SceneKind::Ribbon, false},
    };
    return t;
}

SceneCode sceneCode(qint32 code)
{
    for (const SceneCode& c : sceneCodes())
        if (c.code == code)
            return c;
    // The entry keeps the number asked for, so the caller can still see which code had no scene.
    return {code, SceneKind::None, false};
}

namespace {
using F = ActivityFrame;
constexpr TileSide none{};
constexpr TileSide whole{TileSide::Whole, 0};
constexpr TileSide fixed(int n) { return {TileSide::Fixed, n}; }
constexpr TileSide per(int n) { return {TileSide::Divided, n}; }
}  // namespace

const std::vector<ActivityCode>& activityCodes()
{
    // The columns follow the fields of ActivityCode, and those left off at the end take their
    // defaults. A std::nullopt phase is needed where only the step has a start value, as in code
    // 12.
    static const std::vector<ActivityCode> t = {
        {1, F::Float, none, none},
        {2, F::Stretch, none, none},
        {3, F::StarsOnPicture, none, none},
        {4, F::Curtain, none, none},
        {5, F::GrowingSegment, none, none, Shuffle::No, false, 0.0, 13.0},
        {6, F::FillBlock, per(12), per(12), Shuffle::Sometimes},
        {7, F::FillBlock, whole, per(150), Shuffle::Sometimes},
        {8, F::FillBlock, per(150), whole, Shuffle::Sometimes},
        {9, F::RollStrips, whole, per(150), Shuffle::Always},
        {10, F::RollStrips, per(150), whole, Shuffle::Always},
        {11, F::Unscramble, per(10), per(10), Shuffle::Always},
        {12, F::FadePicture, none, none, Shuffle::No, false, std::nullopt, 0.01},
        {13, F::Tiles, per(30), per(30), Shuffle::No, true},
        {14, F::Tiles, fixed(20), fixed(20), Shuffle::No, true},
        {15, F::Tiles, fixed(6), whole},
        {16, F::Tiles, fixed(6), whole},
        {17, F::Tiles, whole, fixed(6)},
        {18, F::Tiles, whole, fixed(6)},
        {19, F::Tiles, per(40), per(30), Shuffle::No, false, 0.0, 0.15},
        {20, F::Tiles, per(40), per(30), Shuffle::No, false, 0.0, 0.2},
        {21, F::Tiles, per(30), per(30), Shuffle::No, false, 0.0, 0.2},
        {22, F::Tiles, fixed(20), fixed(20), Shuffle::No, false, 0.0, 0.2},
        {23, F::Tiles, fixed(20), fixed(20), Shuffle::No, false, 0.0, 0.2},
        {24, F::Tiles, whole, fixed(6)},
        {25, F::Tiles, whole, fixed(6)},
        {26, F::Tiles, fixed(6), whole},
        {27, F::Tiles, fixed(6), whole},
        {28, F::Tiles, fixed(20), whole, Shuffle::No, false, 0.0, 0.02},
        {29, F::Tiles, per(80), whole, Shuffle::No, false, 0.0, 0.02},
        {30, F::Tiles, whole, per(80)},
        {31, F::Tiles, per(80), whole},
        {32, F::Tiles, fixed(40), fixed(30), Shuffle::No, false, 0.0, 0.15},
        {33, F::Tiles, fixed(3), whole, Shuffle::No, true},
        {34, F::Tiles, whole, fixed(3), Shuffle::No, true},
        {35, F::Tiles, none, none},
        {36, F::Tiles, none, none, Shuffle::No, false, 1.0, 0.01},
        {37, F::Tiles, none, none, Shuffle::No, false, 0.0, 0.01},
        {38, F::Tiles, none, none, Shuffle::No, false, 0.0, 1.2},
        {40, F::FadeBackground, none, none, Shuffle::No, false, std::nullopt, 0.01},
        {41, F::FadeDecorations, none, none, Shuffle::No, false, std::nullopt, 0.01},
        {42, F::None, none, none, Shuffle::No, false, std::nullopt, 0.01},
    };
    return t;
}

ActivityCode activityCode(qint32 code)
{
    for (const ActivityCode& c : activityCodes())
        if (c.code == code)
            return c;
    // Code 39 ends here without a step, while 42 is found in the table and brings its step of 0.01
    // although its frame is None too.
    return {code, F::None, none, none};
}

}  // namespace coffrel::scenes
