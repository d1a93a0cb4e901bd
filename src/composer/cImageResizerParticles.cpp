// The scenes drawn over a composed picture: rain, snow and wind, rays and flying stars, the ribbon, falling leaves
// and the decorations turning. Each frame draws every particle once and then moves it one step.
#include <algorithm>
#include <cmath>

#include "common/Random.h"
#include "composer/FileUtility.h"
#include "composer/cImageResizer.h"
#include "drawing/ColorPack.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"

using coffrel::scenes::nearest;

namespace {
// Animates particle scenes that share one state, m_scene. An init method fills the particle list;
// a draw method then opens a frame with beginParticleFrame, paints the particles, closes it with
// endParticleFrame and advances them for the next frame. Init has to run before drawing, and
// starting another scene replaces the particles of the previous one. When no context is available,
// the draw methods return without moving anything. The ribbon is rebuilt after each frame instead
// of moved, and the decorations turn by an angle of their own without using particles.
double rnd()
{
    return double(coffrel::appRandom().nextFloat());
}

// A colour of three channels, each 55 to 255.
qint32 particleColour()
{
    const int r = nearest(rnd() * 200 + 55);
    const int g = nearest(rnd() * 200 + 55);
    const int b = nearest(rnd() * 200 + 55);
    return coffrel::rgbColor(r, g, b);
}

// Unlike particleColour this covers the full range down to black. Its callers ask for a new colour
// at each drawing, so the colours change from frame to frame.
qint32 anyColour()
{
    const int r = nearest(rnd() * 255);
    const int g = nearest(rnd() * 255);
    const int b = nearest(rnd() * 255);
    return coffrel::rgbColor(r, g, b);
}

// The star shape of a flake or a flying star: `points` tips within the radius, the inner radius from the inner
// number, turned a little by the twist number.
void starPath(const ContextPtr& cc, double x, double y, double radius, qint32 points, qint32 twist, qint32 inner)
{
    // Written as a negation so that NaN is refused too; zero would otherwise be a divisor in the
    // next step.
    if (!(radius > 0))
        return;
    // The star call takes the inner radius as a share of the outer: inner 3 at radius 10 gives
    // 0.3, while inner 1 would give 0.1 and is raised to 0.2.
    const double k = std::clamp(double(inner) / radius, 0.2, 0.9);
    cc->star(x, y, radius, std::max(3, int(points)), twist * 0.2, k);
}

// The scene's particles made anew: count of them (none for a negative count), numbered from 1.
void startParticles(SceneState& s, int count)
{
    s.particleCount = std::max(0, count);
    // One element more than the count, because slot 0 stays unused while particles are numbered
    // from 1.
    s.particles.assign(size_t(s.particleCount) + 1, SceneParticle());
}

// f on each particle there is, from 1 on.
template <class F>
void eachParticle(SceneState& s, F&& f)
{
    // The second test keeps the loop inside the vector if the count and its size ever disagree.
    for (int i = 1; i <= s.particleCount && i < int(s.particles.size()); ++i)
        f(s.particles[size_t(i)]);
}

// One step down for a falling particle; one that leaves the bottom starts again within restart of the top.
void fall(SceneParticle& p, double height, double restart)
{
    // A step is 2 to 22 down. At height 600, a particle at 595 that moves 12 reaches 607 and
    // restarts near the top.
    double y = p.y + 2 + rnd() * 20;
    if (y > height)
        y = rnd() * restart;
    p.y = y;
}

// Leaves are painted at most 100 pixels a side; bigger pictures are kept at this size.
constexpr int leafKeepSide = 128;
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The common frame of the particle scenes

ContextPtr cImageResizer::beginParticleFrame(bool placeAtPicture)
{
    if (!m_canvas)
        return nullptr;
    ContextPtr cc;
    // Mode 2 paints on the back context after the background has been repainted; other modes use
    // the scene context, which is cleared first so that the last frame does not show through.
    if (m_p.bookMarkActiveInPic == 2) {
        m_canvas->paintBack();
        cc = m_canvas->backContext();
    } else {
        cc = m_canvas->sceneContext();
        modCairo::clearContext(cc);
    }
    if (!cc)
        return nullptr;
    // Pairs with the restore in endParticleFrame. Any caller that gets a context must end the
    // frame, or the translation and rotation would carry over into the next one.
    cc->save();
    // In mode 1 the origin moves to the picture's corner and turns with it, so particles keep
    // plain coordinates from 0 to the picture's size. The scene size is set to match, and the move
    // step after drawing then wraps at the picture's edges.
    if (m_p.bookMarkActiveInPic == 1 && placeAtPicture) {
        cc->translate(m_innerX, m_innerY);
        cc->rotate(m_currAngle);
        m_scene.sceneWidth = nearest(m_innerW);
        m_scene.sceneHeight = nearest(m_innerH);
    }
    return cc;
}

void cImageResizer::endParticleFrame(const ContextPtr& cc)
{
    // The state is restored before the frame is shown, which undoes the placement made at its
    // start.
    cc->restore();
    showSceneFrame();
}

// ---------------------------------------------------------------------------------------------------------------
// Rain, snow, wind

void cImageResizer::rainInit()
{
    SceneState& s = m_scene;
    // With a base of 400 this gives 200 to 600 drops, each 1 to 4 wide and 2 to 17 long.
    startParticles(s, nearest(rnd() * s.particleBase + 200));
    eachParticle(s, [&](SceneParticle& p) {
        p.x = rnd() * s.sceneWidth + 1;
        p.y = rnd() * s.sceneHeight;
        p.sizeA = rnd() * 3 + 1;
        p.sizeB = rnd() * 15 + 2;
        p.color = particleColour();
    });
}

// Shared by rain and wind. The slant shifts the lower end of a streak sideways, 0 for upright rain
// and 5 for wind; the result tells the caller whether a frame was drawn and the particles may
// move.
bool cImageResizer::streaksDraw(bool coloured, double slant, double greenSpread, bool ownWidths)
{
    ContextPtr cc = beginParticleFrame(true);
    if (!cc)
        return false;
    SceneState& s = m_scene;
    cc->setLineWidth(s.sceneLineWidth);
    eachParticle(s, [&](const SceneParticle& p) {
        if (ownWidths)
            cc->setLineWidth(p.sizeA);
        // Coloured streaks keep the colour chosen at init. Plain ones get a new green value for
        // each streak in each frame, 200 to 230 for rain, which makes them shimmer.
        if (coloured)
            cc->setSourceColor(p.color, s.sceneAlpha, s.sceneShade);
        else
            cc->setSourceColor(coffrel::rgbColor(210, nearest(rnd() * greenSpread + 200), 210), 1.0, 1.0);
        cc->moveTo(p.x, p.y);
        cc->lineTo(p.x + slant, p.y + p.sizeB);
        cc->stroke();
    });
    endParticleFrame(cc);
    return true;
}

void cImageResizer::rainDraw(bool coloured)
{
    if (streaksDraw(coloured, 0, 30, true))
        rainMove();
}

void cImageResizer::rainMove()
{
    SceneState& s = m_scene;
    eachParticle(s, [&](SceneParticle& p) {
        fall(p, s.sceneHeight, 20);
        // Rain moves only downwards, so this mainly brings back drops left outside when the scene
        // has become narrower, as when a frame is fitted to the picture.
        if (p.x > s.sceneWidth)
            p.x = rnd() * s.sceneWidth + 1;
    });
}

void cImageResizer::snowInit()
{
    SceneState& s = m_scene;
    // Scenes inside the picture get fewer flakes: with a base of 400, 50 to 250 instead of 100 to
    // 500.
    startParticles(s, m_p.bookMarkActiveInPic == 1 ? nearest(rnd() * s.particleBase * 0.5 + 50)
                                                   : nearest(rnd() * s.particleBase + 100));
    eachParticle(s, [&](SceneParticle& p) {
        p.x = rnd() * s.sceneWidth + 5;
        p.y = rnd() * s.sceneHeight;
        p.radius = rnd() * 8 + 3;
        p.points = nearest(rnd() * 5 + 3);
        p.twist = nearest(rnd() * 4 + 1);
        p.inner = nearest(rnd() * p.radius + 2);
        // The draw above can reach or pass the outer radius: radius 4 with a draw of 0.5 gives
        // inner 4, which is cut to 2 so that the tips still stand out.
        if (p.inner >= p.radius)
            p.inner = nearest(p.radius / 2);
        p.color = particleColour();
    });
}

void cImageResizer::snowDraw(bool coloured)
{
    ContextPtr cc = beginParticleFrame(true);
    if (!cc)
        return;
    SceneState& s = m_scene;
    cc->setLineWidth(2.0);
    eachParticle(s, [&](const SceneParticle& p) {
        if (coloured)
            cc->setSourceColor(p.color, s.sceneAlpha, s.sceneShade);
        else
            cc->setSourceColor(coffrel::rgbColor(240, nearest(rnd() * 30 + 220), 240), 1.0, 1.0);
        starPath(cc, p.x, p.y, p.radius, p.points, p.twist, p.inner);
        cc->fill();
    });
    endParticleFrame(cc);
    snowMove();
}

void cImageResizer::snowMove()
{
    SceneState& s = m_scene;
    eachParticle(s, [&](SceneParticle& p) {
        fall(p, s.sceneHeight, 50);
        double x;
        // Left and right are equally likely, but a step left is 3 to 33 and a step right 2 to 22.
        // Flakes therefore drift left by about 3 per frame on average, and the left edge is the
        // one tested.
        if (rnd() > 0.5)
            x = p.x + 2 + rnd() * 20;
        else
            x = p.x - 3 - rnd() * 30;
        if (x < 0)
            x = rnd() * s.sceneWidth + 10;
        p.x = x;
    });
}

void cImageResizer::windInit()
{
    SceneState& s = m_scene;
    // sizeA stays unset because windDraw asks streaksDraw for the common line width, not one per
    // particle.
    startParticles(s, nearest(rnd() * s.particleBase + 200));
    eachParticle(s, [&](SceneParticle& p) {
        p.x = rnd() * s.sceneWidth + 2;
        p.y = rnd() * s.sceneHeight;
        p.sizeB = rnd() * 20 + 2;
        p.color = particleColour();
    });
}

void cImageResizer::windDraw(bool coloured)
{
    if (streaksDraw(coloured, 5, 20, false))
        windMove();
}

void cImageResizer::windMove()
{
    SceneState& s = m_scene;
    eachParticle(s, [&](SceneParticle& p) {
        fall(p, s.sceneHeight, 50);
        // Wind always blows to the right, 2 to 14 per step; a streak past the right edge comes
        // back within 50 of the left one.
        double x = p.x + 2 + rnd() * 12;
        if (x > s.sceneWidth)
            x = rnd() * 50;
        p.x = x;
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Rays and flying stars, the ribbon

void cImageResizer::raysInit(qint32 st)
{
    SceneState& s = m_scene;
    startParticles(s, nearest(rnd() * s.particleBase + (st == 9 ? 300 : 250)));
    // Half the diagonal, the distance from centre to corner: 800 by 600 gives 500. Ray coordinates
    // are relative to the centre, so they can be negative.
    const double D = std::hypot(s.sceneWidth / 2.0, s.sceneHeight / 2.0);
    eachParticle(s, [&](SceneParticle& p) {
        p.angle = rnd() * 6.2832;
        p.sizeB = st == 9 ? rnd() * 8 + 5 : rnd() * 8 + 3;
        p.radius = rnd() * D;
        p.x = std::cos(p.angle) * p.radius;
        p.y = std::sin(p.angle) * p.radius;
        // From here radius stands for the outer end of the streak, with x and y at the inner end
        // and x2 and y2 at the outer. raysMove relies on this.
        p.radius += p.sizeB;
        p.x2 = std::cos(p.angle) * p.radius;
        p.y2 = std::sin(p.angle) * p.radius;
        p.points = nearest(rnd() * 5 + 3);
        p.twist = nearest(rnd() * 4 + 1);
        p.inner = nearest(rnd() * p.radius + 2);
        // Caps inner at about a quarter of sizeB. The star is drawn with radius sizeB / 2, so
        // sizeB 8 gives radius 4 and inner 2, a ratio of 0.5.
        if (!(p.sizeB / 4 > p.inner))
            p.inner = nearest(p.sizeB / 4);
        p.color = particleColour();
    });
}

void cImageResizer::sub_picActiveStarLine(qint32 st)
{
    // Passes false because rays need their origin at the centre, not at the picture's corner; the
    // translation follows below, and the picture's size has to be taken over here as well.
    ContextPtr cc = beginParticleFrame(false);
    if (!cc)
        return;
    SceneState& s = m_scene;
    if (m_p.bookMarkActiveInPic == 1) {
        s.sceneWidth = nearest(m_innerW);
        s.sceneHeight = nearest(m_innerH);
        if (m_points[4])
            cc->translate(m_points[4]->x(), m_points[4]->y());
        cc->rotate(m_currAngle);
    } else {
        cc->translate(s.sceneWidth / 2.0, s.sceneHeight / 2.0);
    }
    cc->setLineWidth(1.0);
    eachParticle(s, [&](const SceneParticle& p) {
        // Value 10 draws a star at the inner end; other values draw a line between both ends.
        if (st == 10) {
            cc->setSourceColor(p.color, s.sceneAlpha, s.sceneShade);
            starPath(cc, p.x, p.y, p.sizeB / 2, p.points, p.twist, std::max<qint32>(1, p.inner));
            cc->fill();
        } else {
            cc->setSourceColor(anyColour(), 0.8, 1.0);
            cc->moveTo(p.x, p.y);
            cc->lineTo(p.x2, p.y2);
            cc->stroke();
        }
    });
    endParticleFrame(cc);
    raysMove();
}

void cImageResizer::raysMove()
{
    SceneState& s = m_scene;
    const double hw = s.sceneWidth / 2.0, hh = s.sceneHeight / 2.0;
    auto place = [](SceneParticle& p) {
        p.x = std::cos(p.angle) * p.radius;
        p.y = std::sin(p.angle) * p.radius;
        p.radius += p.sizeB;
        p.x2 = std::cos(p.angle) * p.radius;
        p.y2 = std::sin(p.angle) * p.radius;
    };
    eachParticle(s, [&](SceneParticle& p) {
        // The step starts from the old outer end. With radius 50, sizeB 10 and a step of 3, the
        // streak that ran from 40 to 50 now runs from 53 to 63.
        p.radius += 2 + rnd() * 3;
        place(p);
        // Once the outer end leaves the scene, the ray starts again 2 to 8 from the centre,
        // keeping its angle.
        if (!(p.y2 >= -hh && p.y2 <= hh && p.x2 >= -hw && p.x2 <= hw)) {
            p.radius = rnd() * 6 + 2;
            place(p);
        }
    });
}

void cImageResizer::ribbonInit()
{
    SceneState& s = m_scene;
    // n is 10 to 20 points per edge; the outline has two edges, hence 2 * n points. Here numbering
    // starts at 0, so eachParticle does not fit this list.
    const int n = nearest(rnd() * 20 + 20) / 2;
    s.particleCount = 2 * n;
    s.particles.assign(size_t(2 * n) + 1, SceneParticle());
    for (int i = 0; i < n; ++i) {
        s.particles[size_t(i)].x = rnd() * 50 + 15.0 * i;
        s.particles[size_t(i)].y = rnd() * 40;
    }
    // The second edge is stored from right to left so that the outline runs round without crossing
    // over. For n = 10, i = 19 goes to slot 10 with x from 135, and i = 10 to slot 19 with x from
    // 0.
    for (int i = 2 * n - 1; i >= n; --i) {
        SceneParticle& p = s.particles[size_t(3 * n - 1 - i)];
        p.x = rnd() * 80 + 15.0 * (i - n);
        p.y = rnd() * 50 + 20;
    }
    // The last point is laid on the first so that the outline meets itself.
    s.particles[size_t(2 * n - 1)].x = s.particles[0].x;
    s.particles[size_t(2 * n - 1)].y = s.particles[0].y;
}

void cImageResizer::sub_picActiveWindStrip(qint32)
{
    ContextPtr cc = beginParticleFrame(true);
    if (!cc)
        return;
    SceneState& s = m_scene;
    std::vector<QPointF> pts;
    pts.reserve(size_t(s.particleCount));
    for (int i = 0; i < s.particleCount && i < int(s.particles.size()); ++i)
        pts.emplace_back(s.particles[size_t(i)].x, s.particles[size_t(i)].y);
    cc->setLineWidth(1.0);
    cc->curveThrough(pts, true);
    cc->setSourceColor(anyColour(), 0.7, 1.0);
    cc->fill();
    endParticleFrame(cc);
    // A new random ribbon replaces this one after each frame, so it flutters instead of
    // travelling.
    ribbonInit();
}

// ---------------------------------------------------------------------------------------------------------------
// Falling leaves and the turning decorations

void cImageResizer::leavesInit()
{
    SceneState& s = m_scene;
    // The folder is read once; it is read again only when it changes. Files that are no picture are left out,
    // so every leaf points at a picture that is there.
    if (!s.leavesLoaded || s.leafFolder != m_multiPicsPath) {
        s.leafPictures.clear();
        s.leafFolder = m_multiPicsPath;
        // Set even if the folder yields no picture, so an empty folder is not searched again at
        // each start.
        s.leavesLoaded = true;
        QStringList files;
        coffrel::composerFiles().AllFilesByGS(m_multiPicsPath, files, 2, true);
        for (const QString& f : files) {
            if (f.isEmpty())
                continue;
            SurfacePtr leaf = cCairoSurface::fromFile(f);
            if (!leaf)
                continue;
            const int side = std::max(leaf->width(), leaf->height());
            if (side > leafKeepSide) {
                // The longer side becomes 128 and the ratio is kept: 512 by 256 turns into 128 by
                // 64. A side that would round to 0 is held at 1, and if scaling fails the
                // full-size picture is used.
                const double k = double(leafKeepSide) / side;
                if (SurfacePtr small = scaledSurface(leaf, std::max(1, nearest(leaf->width() * k)),
                                                     std::max(1, nearest(leaf->height() * k)), 2))
                    leaf = small;
            }
            s.leafPictures.push_back(leaf);
        }
    }
    const int leafCount = int(s.leafPictures.size());
    startParticles(s, nearest(rnd() * 10 + 20));
    eachParticle(s, [&](SceneParticle& p) {
        p.sizeA = rnd() * 50 + 50;
        p.sizeB = rnd() * 50 + 50;
        p.x = (s.sceneWidth - p.sizeA / 2) * rnd();
        p.y = (s.sceneHeight - p.sizeB / 2) * rnd();
        // Subtracting 0.5 before rounding gives each picture an equal share: with 4 pictures, a
        // draw of 0.9 gives 3.1 and so index 3. The clamp catches the rounding at both ends and
        // yields 0 when there are no pictures.
        p.picIndex = std::clamp(nearest(rnd() * leafCount - 0.5), 0, std::max(0, leafCount - 1));
        p.angle = 0;
    });
}

void cImageResizer::leavesDraw()
{
    SceneState& s = m_scene;
    // Must come before the loop, whose index clamp needs at least one picture to have a valid
    // range.
    if (s.leafPictures.empty())
        return;
    ContextPtr cc = beginParticleFrame(true);
    if (!cc)
        return;
    eachParticle(s, [&](const SceneParticle& p) {
        const SurfacePtr& leaf = s.leafPictures[size_t(std::clamp<qint32>(p.picIndex, 0, qint32(s.leafPictures.size()) - 1))];
        if (SurfacePtr turned = coffrel::scenes::turnedSquare(leaf, p.angle))
            cc->drawSurface(turned, p.x, p.y, p.sizeA, p.sizeB, coffrel::composerFilter, s.sceneAlpha, false);
    });
    endParticleFrame(cc);
    leavesMove();
}

void cImageResizer::leavesMove()
{
    SceneState& s = m_scene;
    eachParticle(s, [&](SceneParticle& p) {
        double y = p.y + 6 + rnd() * 10;
        // A leaf restarts when y passes the scene height less half its own height: 600 and 80 give
        // a limit of 560.
        if (y > s.sceneHeight - p.sizeB / 2)
            y = rnd() * 10;
        p.y = y;
        p.angle += 0.1;
        // The angle is in radians and returns to 0 after about 63 steps, roughly one full turn.
        if (p.angle > 6.28312)
            p.angle = 0;
    });
}

void cImageResizer::rollDecorations()
{
    if (!m_decorations || !m_canvas)
        return;
    DecorationItems items;
    // The list is fetched only to learn whether there are decorations; without any, the layer and
    // the angle stay as they are.
    if (m_decorations->getAllData(items) <= 0)
        return;
    ContextPtr deco = m_canvas->decorationContext();
    modCairo::clearContext(deco);
    // Uses the scene's own running angle, where decorationMoving uses the picture's. The angle
    // advances after drawing, so a turn begins with the angle as stored.
    m_decorations->Draw2(deco, m_scene.decorationAngle, 0);
    showSceneFrame();
    m_scene.decorationAngle += 0.1;
    if (m_scene.decorationAngle > 6.28)
        m_scene.decorationAngle = 0;
}
