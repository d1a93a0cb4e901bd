// The picture activities: the picture itself floats, stretches, twinkles, shows blinds or a growing segment,
// fades in and out, or is cut into tiles that fill, roll, unscramble, wave, twist, swing, shrink, shake, zoom, sway
// and tilt. Every frame starts from the backdrop (the canvas picture layer without the picture) and paints the
// animated picture at corner 0, turned with the picture. Pauses are states of the frame timer (pauseSeconds).
#include <algorithm>
#include <cmath>

#include "common/Random.h"
#include "composer/cImageResizer.h"
#include "drawing/ColorPack.h"
#include "drawing/PictureSource.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/ucCanvasModel.h"

using coffrel::scenes::nearest;

namespace {
double rnd()
{
    return double(coffrel::appRandom().nextFloat());
}

// Rejects NaN and infinity as well as zero and negative sizes, so a collapsed picture area is
// skipped and not handed to the drawing calls.
bool positive(double v)
{
    return std::isfinite(v) && v > 0;
}

// The picture area inside the frame of a picture w0 by h0 whose frame is bw wide: it starts at (bw + 1, bw + 1).
struct InnerArea {
    double bw, W, H;
};
// Leaves a margin of bw + 1 on each side: a 400 by 300 picture with a frame of 10 gives an area of
// 378 by 278 starting at (11, 11). Tiny pictures give zero or negative sides, so callers test the
// result before drawing.
InnerArea innerArea(double bw, double w0, double h0)
{
    return {bw, w0 - 2 * bw - 2, h0 - 2 * bw - 2};
}

// The picture area filled with one colour.
void fillInner(const ContextPtr& cc, const InnerArea& a, qint32 colour, double alpha)
{
    // A path left on the context would otherwise be filled together with the rectangle.
    cc->clearPath();
    cc->rectangle(a.bw + 1, a.bw + 1, a.W, a.H);
    cc->setSourceColor(colour, alpha, 1.0);
    cc->fill();
}
}  // namespace

// Returns the context with one save outstanding, which the caller must balance through
// endPictureFrame or its own restore. Null means nothing was saved and the frame must be dropped.
// Point 0 puts the origin at the top left corner, point 4 at the centre.
ContextPtr cImageResizer::beginPictureFrame(bool fromBackdrop, int point)
{
    if (!m_canvas || !m_picSurface)
        return nullptr;
    // Without the backdrop the frame goes on top of what the picture layer already holds.
    ContextPtr cc = fromBackdrop ? restoreBackdrop() : m_canvas->baseContext();
    if (!cc)
        return nullptr;
    cc->save();
    if (cControlPoint* p = m_points[size_t(point)])
        cc->translate(p->x(), p->y());
    // Turning after the move makes the chosen point the pivot, so callers can draw in the
    // picture's own unturned coordinates.
    cc->rotate(m_currAngle);
    return cc;
}

void cImageResizer::endPictureFrame(const ContextPtr& cc)
{
    cc->restore();
    showSceneFrame();
}

// The work surface (or a surface prepared in its place) scaled into the picture area inside the frame.
void cImageResizer::paintWork(const ContextPtr& cc, const SurfacePtr& s)
{
    const auto [bw, W, H] = innerArea(m_border->borderWidth(), m_currW0, m_currH0);
    if (s && positive(W) && positive(H))
        cc->drawSurface(s, bw + 1, bw + 1, W, H, coffrel::composerFilter, 1.0, false);
}

// The counter moves on after the tile is shown: with 20 tiles the frames use 0 to 19, and the
// frame that drew 19 pauses, resets the counter to 0 and answers true. Callers prepare the next
// round only on true.
bool cImageResizer::tileRoundDone(const ContextPtr& cc)
{
    SceneState& s = m_scene;
    paintWork(cc, s.sceneSurface);
    endPictureFrame(cc);
    if (++s.frameCounter < m_cSrfOp->clipSrfsCount())
        return false;
    pauseSeconds(2);
    s.frameCounter = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Moving pictures

void cImageResizer::floatDraw()
{
    ContextPtr cc = beginPictureFrame(true, 4);
    if (!cc)
        return;
    SceneState& s = m_scene;
    const double bw = m_border->borderWidth();
    // The window cut from the picture has the size of the area between the frame's sides, and
    // moveX and moveY are its top left in picture pixels.
    const qint32 a = nearest(m_currW0 - 2 * bw), b = nearest(m_currH0 - 2 * bw);
    SurfacePtr cut = a > 0 && b > 0 ? cSurfaceClips::clipSrfRect(m_picSurface, s.moveX, s.moveY, a, b) : nullptr;
    // With no cut to show, the whole picture is drawn about the centre.
    if (!cut)
        cut = m_picSurface;
    const double cw = cut->width(), ch = cut->height();
    cc->drawSurface(cut, -cw / 2, -ch / 2, cw, ch, coffrel::composerFilter, 1.0, false);
    endPictureFrame(cc);
    floatMove();
}

// Each axis moves by a random share of its step and turns back at the picture's edge. For a
// picture 800 wide and a window of 500, offsets 0 to 299 pass. From 298 with step 4 and a random
// 0.9 the offset becomes 302, so the step turns to -4 and a second random of 0.75 brings it to
// 299. A picture no wider than the window fails the test at every call, so its step changes sign
// each time.
void cImageResizer::floatMove()
{
    SceneState& s = m_scene;
    const double bw = m_border->borderWidth();
    s.moveX = nearest(rnd() * s.stepX + s.moveX);
    if (!((m_picSurface->width() - (m_currW0 - 2 * bw)) > s.moveX && s.moveX >= 0)) {
        s.stepX = -s.stepX;
        s.moveX = nearest(rnd() * s.stepX + s.moveX);
    }
    s.moveY = nearest(rnd() * s.stepY + s.moveY);
    if (!((m_picSurface->height() - (m_currH0 - 2 * bw)) > s.moveY && s.moveY >= 0)) {
        s.stepY = -s.stepY;
        s.moveY = nearest(rnd() * s.stepY + s.moveY);
    }
}

void cImageResizer::stretchDraw()
{
    ContextPtr cc = beginPictureFrame(true, 4);
    if (!cc)
        return;
    const double bw = m_border->borderWidth();
    const double d = m_currW0 - 2 * bw, f = m_currH0 - 2 * bw;
    // moveX acts as the right edge of a picture mirrored about the middle: with d = 400, moveX 400
    // gives the full width 400 and moveX 240 gives 80. The height stays the same, so the picture
    // seems to turn about its vertical axis.
    const double a = 2.0 * m_scene.moveX - d;
    if (positive(a) && positive(f - 2))
        cc->drawSurface(m_picSurface, -a / 2, -f / 2 + 1, a, f - 2, coffrel::composerFilter, 1.0, false);
    endPictureFrame(cc);
    stretchMove();
}

// Keeps moveX between 0.6 d and d in steps of 3, undoing a step that went too far. With d = 400,
// 399 goes to 402, so the step becomes -3 and moveX returns to 399; at the low end 241 goes to 238
// and returns to 241.
void cImageResizer::stretchMove()
{
    SceneState& s = m_scene;
    const double d = m_currW0 - 2 * m_border->borderWidth();
    s.moveX += s.stepX;
    if (d * 0.6 > s.moveX) {
        s.stepX = 3;
        s.moveX += 3;
    }
    if (d < s.moveX) {
        s.stepX = -3;
        s.moveX -= 3;
    }
}

void cImageResizer::starsOnPicture()
{
    // No backdrop is restored: the picture painted again below covers the spots of the previous
    // frame wherever it is opaque.
    ContextPtr cc = beginPictureFrame(false, 0);
    if (!cc)
        return;
    const auto [bw, W, H] = innerArea(m_border->borderWidth(), m_currW0, m_currH0);
    if (positive(W) && positive(H)) {
        cc->drawSurface(m_picSurface, bw + 1, bw + 1, W, H, coffrel::composerFilter, 1.0, false);
        // Between 150 and 200 spots per frame, each with a radius of 2 to 7.
        const int n = nearest(rnd() * 50 + 150);
        for (int i = 0; i < n; ++i) {
            const double r = rnd() * 5 + 2, h = r / 2;
            // The centre stays inside the picture area, at least half a radius from its left side,
            // though a spot itself may reach over the edge.
            const double cx = (W - h) * rnd() + h + bw + 1;
            const double cy = (H - bw / 2 - h) * rnd() + h + bw;
            // Three separate draws fix the order red, green, blue; as arguments of one call their
            // order of evaluation would be up to the compiler.
            const qint32 c = [] {
                const int rr = nearest(rnd() * 255), gg = nearest(rnd() * 255), bb = nearest(rnd() * 255);
                return coffrel::rgbColor(rr, gg, bb);
            }();
            cc->setSourceColor(c, rnd() * 0.5 + 0.1, 1.0);
            cc->clearPath();
            // The sweep is random, so most spots are segments cut off by a chord, which fill
            // closes by itself.
            cc->arc(cx, cy, r, 0, rnd() * 6.3);
            cc->fill();
        }
    }
    endPictureFrame(cc);
}

void cImageResizer::curtainDraw()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    SceneState& s = m_scene;
    const auto [bw, W, H] = innerArea(m_border->borderWidth(), m_currW0, m_currH0);
    if (nearest(W) >= 1 && nearest(H) >= 1) {
        // The blinds are cut into this scaled surface at the size it is shown, so band heights are
        // in canvas pixels whatever the size of the picture.
        if (SurfacePtr S = scaledSurface(m_picSurface, nearest(W), nearest(H), coffrel::composerFilter)) {
            // Bands lie 4 * stepX rows apart and end 3 * stepX above the bottom: with H = 278 and
            // stepX = 3 they start every 12 rows up to row 269. The minimum of 1 keeps the loop
            // advancing when stepX is 0.
            const qint32 c = nearest(H - 3.0 * s.stepX), d = std::max(1, 4 * s.stepX);
            for (qint32 y = nearest(rnd() * 8); y <= c; y += d)
                m_cSrfOp->clearSrfAlpha(S, 0, y, nearest(W - 1), nearest(rnd() * s.stepX + 1), 0);
            // Chosen after the bands are cut, so the new spacing of 8 to 24 rows applies from the
            // next frame.
            s.stepX = nearest(rnd() * 4 + 2);
            cc->drawSurface(S, bw + 1, bw + 1, W, H, coffrel::composerFilter, 1.0, false);
        }
    }
    endPictureFrame(cc);
}

// Shows the picture through a circle segment whose radius and end angle grow together. The radius
// runs between 12 and R, and at each reversal a new start angle between -2 and 2 is picked, so the
// next sweep opens from another side.
void cImageResizer::clipDraw()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    SceneState& s = m_scene;
    const auto [bw, W, H] = innerArea(m_border->borderWidth(), m_currW0, m_currH0);
    // For an area of 378 by 278, R is 1.1 * 189 = 207.9, a little more than half the longer side.
    const double R = 1.1 * (W > H ? W / 2 : H / 2);
    if (nearest(W) >= 1 && nearest(H) >= 1) {
        if (SurfacePtr S = scaledSurface(m_picSurface, nearest(W), nearest(H), coffrel::composerFilter)) {
            cc->clearPath();
            // The end angle is proportional to the radius: with R = 207.9 a radius of 50 ends at
            // about 1.51, and only at R does it reach a full turn.
            cc->arc(W / 2 + bw, H / 2 + bw, s.activityStep, s.activityPhase, s.activityStep * 6.2832 / R);
            cc->closePath();
            cc->clip();
            cc->setSourceSurface(S, bw, bw);
            cc->paint(1.0);
            cc->resetClip();
        }
    }
    endPictureFrame(cc);
    s.activityStep += s.stepX;
    if (s.activityStep < 12 || s.activityStep > R) {
        s.stepX = -s.stepX;
        s.activityPhase = 2 - rnd() * 4;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fades

void cImageResizer::fadeTurn(bool countTurns)
{
    SceneState& s = m_scene;
    s.fadeLevel += s.activityStep;
    auto turn = [&] {
        s.activityStep = -s.activityStep;
        pauseSeconds(1);
        // Callers that count turns get a number from 0 to 255 in frameCounter.
        if (countTurns && ++s.frameCounter >= 256)
            s.frameCounter = 0;
    };
    if (s.fadeLevel > 1)
        turn();
    if (s.fadeLevel < 0)
        turn();
}

void cImageResizer::fadePicture()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    const auto [bw, W, H] = innerArea(m_border->borderWidth(), m_currW0, m_currH0);
    if (positive(W) && positive(H)) {
        // The tint weakens as the picture gains strength: at level 0.25 it has opacity 0.45 and
        // the picture 0.25, and at level 1 it is gone.
        fillInner(cc, {bw, W, H}, modGDIPlus::randomColor(255), (1 - m_scene.fadeLevel) * 0.6);
        cc->drawSurface(m_picSurface, bw + 1, bw + 1, W, H, coffrel::composerFilter, m_scene.fadeLevel, false);
    }
    endPictureFrame(cc);
    fadeTurn(false);
}

void cImageResizer::fadeDecorations()
{
    ContextPtr cc = beginPictureFrame(false, 0);
    if (!cc)
        return;
    paintWork(cc, m_picSurface);
    // Restored here and not through endPictureFrame, which would show the canvas before the
    // decoration layer is redrawn.
    cc->restore();
    ContextPtr deco = m_canvas->decorationContext();
    modCairo::clearContext(deco);
    // Only the decorations fade; the picture beneath was painted at full strength. Without
    // decorations the layer is simply left empty.
    if (m_decorations)
        m_decorations->Draw2(deco, m_currAngle, m_scene.fadeLevel);
    showSceneFrame();
    fadeTurn(false);
}

void cImageResizer::fadeBackground()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    const auto [bw, W, H] = innerArea(m_border->borderWidth(), m_currW0, m_currH0);
    if (positive(W) && positive(H)) {
        fillInner(cc, {bw, W, H}, modGDIPlus::randomColor(230), 0.7);
        // The order matters: tint, then the background at its fade level, then the picture at full
        // strength, so the fade is seen only through the picture's transparent parts.
        cc->drawSurface(m_scene.backFadeSurface, bw + 1, bw + 1, W, H, coffrel::composerFilter, m_scene.fadeLevel, false);
        cc->drawSurface(m_picSurface, bw + 1, bw + 1, W, H, coffrel::composerFilter, 1.0, false);
    }
    endPictureFrame(cc);
    fadeTurn(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Tiles

void cImageResizer::sub_picActiveFillBlock()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    SceneState& s = m_scene;
    const ContextPtr& work = s.sceneContext;
    if (work) {
        if (s.activityFlag != 0) {
            m_cSrfOp->DrawOneClip(work, s.frameCounter);
        } else {
            // The mask keeps the low 24 bits, so the result is a colour without stray high bits.
            const qint32 colour = nearest(rnd() * 33554431) & 0xFFFFFF;
            m_cSrfOp->clearRectSrfByID2(work, s.frameCounter, colour, rnd() * 0.5 + 0.5);
        }
    }
    if (!tileRoundDone(cc))
        return;
    s.activityFlag = s.activityFlag != 0 ? 0 : 1;
    if (!work)
        return;
    // The flag is already switched here: 1 prepares a building round with a new tile order on an
    // empty surface, 0 puts the whole picture down for the coming round to cover.
    if (s.activityFlag == 1) {
        m_cSrfOp->rndClipId(rnd() > 0.5);
        modCairo::clearContext(work);
    } else {
        work->drawSurface(m_picSurface, 0, 0, 0, 0, 1, 1.0, false);
    }
}

// Unlike the one-tile rounds, this redraws all tiles from an empty surface every frame and starts
// over without a pause.
void cImageResizer::sub_picActiveFillBlock2()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    SceneState& s = m_scene;
    if (s.sceneContext) {
        modCairo::clearContext(s.sceneContext);
        m_cSrfOp->DrawAllClipsHV(s.sceneContext, s.frameCounter, true);
    }
    paintWork(cc, s.sceneSurface);
    endPictureFrame(cc);
    if (++s.frameCounter >= m_cSrfOp->clipSrfsCount())
        s.frameCounter = 0;
}

void cImageResizer::sub_picActiveFillBlock3()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    SceneState& s = m_scene;
    if (s.sceneSurface) {
        // Cairo requires pending drawing to be flushed before a surface's pixels are reached
        // directly; the tile move takes the surface and not its context.
        s.sceneSurface->flush();
        m_cSrfOp->DrawClipsMove2(s.sceneSurface, s.frameCounter);
    }
    if (!tileRoundDone(cc))
        return;
    // The finished round is followed by a new random order, and the tiles are laid out scattered
    // again for the next round to start from.
    m_cSrfOp->rndClipId(true);
    if (s.sceneContext) {
        modCairo::clearContext(s.sceneContext);
        m_cSrfOp->DrawAllClipsRnd(s.sceneContext);
    }
}

// One frame of the activity whose number is in the record. The first switch draws the variant on
// the work surface, the result is painted into the picture area, and the second switch then
// advances the counter or phase for the next frame. Both switches work on the same number, so a
// new variant may need a case in each.
void cImageResizer::sub_picActiveFillBlock4()
{
    ContextPtr cc = beginPictureFrame(true, 0);
    if (!cc)
        return;
    SceneState& s = m_scene;
    const qint16 code = m_p.bookMarkPicActiveStyle;
    const ContextPtr& work = s.sceneContext;
    const SurfacePtr& pic = m_picSurface;
    const auto [bw, W, H] = innerArea(m_border->borderWidth(), m_currW0, m_currH0);
    // Checks the work context itself because the second switch also calls it, outside the block
    // that guards the drawing cases.
    auto painted = [&] {
        if (work)
            work->drawSurface(pic, 0, 0, 0, 0, 1, 1.0, false);
    };
    auto cleared = [&] { modCairo::clearContext(work); };
    // Variants 36 and 37 put a surface of their own here; the rest show the work surface.
    SurfacePtr shown = s.sceneSurface;
    // The crop of a prepared surface for zoom and sway: the picture area's size about the middle, jittered.
    // The sides copied in: clang before 16 lets no lambda capture a structured binding.
    auto crop = [&, W = W, H = H](const SurfacePtr& from, double j) -> SurfacePtr {
        if (!from || !positive(W) || !positive(H))
            return nullptr;
        // The cut starts near the middle with a new jitter each frame: a surface 520 wide, an area
        // of 500 and j = 5 give a start between 8 and 13. A surface smaller than the area would
        // give a negative start, hence the limit at 0.
        double x0 = (from->width() - W) / 2 + 3 - rnd() * j;
        double y0 = (from->height() - H) / 2 + 3 - rnd() * j;
        x0 = std::max(0.0, x0);
        y0 = std::max(0.0, y0);
        return cSurfaceClips::clipSrfRect(from, nearest(x0), nearest(y0), nearest(W), nearest(H));
    };

    if (work) {
        switch (code) {
            case 13:
                painted();
                m_cSrfOp->DrawAllClipsHVWater(work, 3);
                break;
            case 14:
                painted();
                m_cSrfOp->DrawAllClipsHV34d(work, 1);
                break;
            case 15:
            case 16:
            case 17:
            case 18:
                // A picture with transparency gets an empty surface, as the picture put underneath
                // would show through the twisted tiles.
                m_picHasAlpha ? cleared() : painted();
                if (code == 15)
                    work->setSourceColor(coffrel::rgbColor(200, 220, 200), 0.9, 1.0);
                if (code <= 16)
                    m_cSrfOp->DrawAllClipsVTwist(work, code == 15 ? 1 : 2);
                else
                    m_cSrfOp->DrawAllClipsHTwist(work, code == 17 ? 1 : 2);
                break;
            case 19:
            case 20:
            case 21:
                // Flushed for the same reason as in the tile move. The surface is used without a
                // test, so a work context must always come with its surface.
                s.sceneSurface->flush();
                m_cSrfOp->DrawAllClipsHVTwistSrf(s.sceneSurface, s.activityPhase, code - 18);
                break;
            case 22:
            case 23:
                m_cSrfOp->DrawAllClipsHVPart(work, s.activityPhase, code - 21);
                break;
            case 24:
            case 25:
            case 26:
            case 27: {
                // Activities 24, 25, 26 and 27 use circle modes 2, 4, 1 and 3 in that order.
                static constexpr int modes[] = {2, 4, 1, 3};
                cleared();
                m_cSrfOp->DrawAllClipsHVCircle(work, s.frameCounter, modes[code - 24]);
                break;
            }
            case 28:
                cleared();
                m_cSrfOp->DrawAllClipsVTwist2(work, s.activityPhase, 1);
                break;
            case 29:
                cleared();
                m_cSrfOp->DrawAllClipsVTwist3(work, s.activityPhase, 1);
                break;
            case 30:
            case 31:
                cleared();
                m_cSrfOp->DrawAllClipsShink(work, code - 29);
                break;
            case 32:
                cleared();
                painted();
                m_cSrfOp->DrawAllClipsShinkHV(work, s.activityPhase, 1);
                break;
            case 33:
                painted();
                m_cSrfOp->DrawAllClipsHV3(work, s.frameCounter);
                break;
            case 34:
                painted();
                m_cSrfOp->DrawAllClipsHV33(work, s.frameCounter);
                break;
            case 35: {
                // The picture moves by up to 6 pixels each way, so without clearing, strips of the
                // previous frame would remain at its edges.
                cleared();
                const double x = 6 - rnd() * 12;
                const double y = 6 - rnd() * 12;
                work->drawSurface(pic, x, y, 0, 0, 1, 1.0, false);
                break;
            }
            case 36:
                // The phase is the zoom factor itself. The scaled copy is made anew from the
                // picture each frame, so losses from scaling do not add up.
                shown = crop(modCairo::scaleSurface(pic, s.activityPhase), 5);
                break;
            case 37: {
                // The picture at 1.2 times the area, turned a little about its centre on a square of the larger
                // side (and so stretched to it), then the area's size cut about the middle: painted in one go,
                // straight into the cut.
                shown = nullptr;
                if (!positive(W) || !positive(H))
                    break;
                // An area of 378 by 278 gives max(454, 334) = 454, and the cut then starts at 35
                // to 41 across and 85 to 91 down.
                const double side = std::max(nearest(1.2 * W), nearest(1.2 * H));
                const double angle = 0.05 - rnd() * 0.1;
                const double x0 = std::max(0.0, (side - W) / 2 + 3 - rnd() * 6);
                const double y0 = std::max(0.0, (side - H) / 2 + 3 - rnd() * 6);
                const int cx = nearest(x0), cy = nearest(y0);
                // Keeps the cut inside the square, which matters for small areas: 10 by 10 gives a
                // side of 12, and a start at 4 leaves only 8 pixels.
                const int cw = std::min(nearest(W), int(side) - cx), chh = std::min(nearest(H), int(side) - cy);
                if (cw < 1 || chh < 1)
                    break;
                shown = cCairoSurface::create(cw, chh);
                if (!shown)
                    break;
                ContextPtr t = shown->createContext();
                // Moves the square's centre into the cut's coordinates: with side 454 and cx = 38
                // it falls at 189, the middle of a cut 378 wide. The turn that follows is
                // therefore about the picture's centre.
                t->translate(side / 2 - cx, side / 2 - cy);
                t->rotate(angle);
                t->drawSurface(pic, -side / 2, -side / 2, side, side, coffrel::composerFilter, 1.0, false);
                break;
            }
            case 38:
                cleared();
                m_cSrfOp->DrawSkewXDeg(work, pic, s.activityPhase, 1, 1);
                break;
            default:
                break;
        }
    }
    // Reached even without a work context; a null surface paints nothing, and the frame is still
    // closed and shown.
    paintWork(cc, shown);
    endPictureFrame(cc);

    // The step of each variant.
    auto swing = [&](double low, double high) {
        s.activityPhase += s.activityStep;
        if (s.activityPhase < low || s.activityPhase > high)
            s.activityStep = -s.activityStep;
    };
    switch (code) {
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 30:
        case 31:
        case 35:
            if (++s.frameCounter >= m_cSrfOp->clipSrfsCount()) {
                // Drawn after the frame was shown, so this changes only what the next frame finds
                // on the work surface.
                painted();
                s.frameCounter = 0;
            }
            break;
        case 19:
        case 32:
            swing(0, 636.282);
            break;
        case 20:
        case 21:
            swing(0, 6.282);
            break;
        case 22:
        case 23:
            swing(0, 6.282);
            ++s.frameCounter;
            break;
        case 24:
        case 25:
        case 26:
        case 27:
            s.frameCounter += 2;
            break;
        case 28:
            swing(-0.3, 0.3);
            break;
        case 29:
            swing(-0.25, 0.25);
            break;
        case 36:
            // The zoom factor travels between 0.7 and 1.4 and reverses once it has passed either
            // end.
            s.activityPhase += s.activityStep;
            if (s.activityPhase > 1.4 || s.activityPhase < 0.7)
                s.activityStep = -s.activityStep;
            break;
        case 38:
            swing(0, 20.282);
            break;
        default:
            break;
    }
}
