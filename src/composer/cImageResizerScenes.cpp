// The scene timers and the frame dispatch: when animation may run, the set-up of a scene and an activity, the
// backdrop copy the activities draw on, and one frame of each per render-timer event.
//
// Every wait here is a state of the timers: a frame never lets events run and never waits inside itself, so it
// cannot be entered again, and nothing runs once the object (which owns both timers) is gone.
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Clock.h"
#include "common/Random.h"
#include "composer/cImageResizer.h"
#include "drawing/ColorPack.h"
#include "drawing/DrawTimers.h"
#include "drawing/PictureSource.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/ucCanvasModel.h"

using coffrel::scenes::ActivityFrame;
using coffrel::scenes::nearest;
using coffrel::scenes::SceneKind;

namespace {
double rnd()
{
    // Each call advances the one shared generator, so the number of calls made affects the values
    // later callers get.
    return double(coffrel::appRandom().nextFloat());
}

// Whole seconds of the monotonic clock.
qint64 wholeSeconds(qint64 ms)
{
    // Rounds down on both sides of zero, where plain division would round towards it: 1999 gives
    // 1, and -1 gives -1000 / 1000 = -1 instead of 0. Differences of two readings therefore stay
    // even across zero.
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

// A window property when the owner has it; `otherwise` when it does not.
bool ownerFlag(const QObject* o, const char* name, bool otherwise)
{
    // A property the object does not have comes back as an invalid QVariant, which is what tells
    // it from one that is set to false.
    const QVariant v = o->property(name);
    return v.isValid() ? v.toBool() : otherwise;
}

// The owner window is active, not minimised, enabled, visible, and not showing its menu (tag "menuing"). An owner
// that is no window (no window properties) does not hold animation back.
bool ownerActive(const QObject* o)
{
    if (!o)
        return false;
    // A QWindow is judged by its own methods and returns here, so the enabled and tag tests below
    // apply only to other objects.
    if (const auto* w = qobject_cast<const QWindow*>(o))
        return w->isActive() && w->isVisible() && w->visibility() != QWindow::Minimized;
    // Each default is the value that lets animation run, so a missing property never blocks it.
    if (!ownerFlag(o, "isActiveWindow", true) || ownerFlag(o, "minimized", false) || !ownerFlag(o, "enabled", true) ||
        !ownerFlag(o, "visible", true))
        return false;
    // A missing tag converts to an empty string, which differs from the menu tag and so counts as
    // active.
    return o->property("tag").toString() != QLatin1String("menuing");
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Properties

void cImageResizer::setBookMarkActiveStyle(qint32 v)
{
    // Stored even before a picture is loaded, since setupScene and the frame dispatch read the
    // field later.
    m_p.bookMarkActiveStyle = v;
    if (!m_isLoaded || !m_canvas)
        return;
    // The old style's last frame is wiped first; with both styles at zero no set-up follows that
    // would clear it.
    modCairo::clearContext(m_canvas->sceneContext());
    if (m_p.bookMarkPicActiveStyle != 0 || v != 0) {
        setupScene();
        if (sceneCanRun() && m_mtimer)
            m_mtimer->setInterval(1000);
    } else {
        stopMovies();
    }
}

void cImageResizer::setBookMarkPicActiveStyle(qint32 v)
{
    // The field holds 16 bits. A value outside that range is ignored and the old style stays:
    // 40000 would otherwise wrap to -25536.
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return;
    m_p.bookMarkPicActiveStyle = qint16(v);
    if (v != 0 && m_isLoaded) {
        if (m_mtimer)
            m_mtimer->setInterval(1000);
        setupScene();
    } else {
        stopMovies();
    }
}

void cImageResizer::setBookMarkActiveInPic(qint16 v)
{
    m_p.bookMarkActiveInPic = v;
    // The set-up must run again because this value decides whether the scene covers the whole
    // canvas or keeps the inner rectangle already set.
    setupScene();
}

bool cImageResizer::scenePaused() const
{
    // Zero stands for no pause. The limit is a reading of the same monotonic clock, so the two can
    // be compared directly.
    return m_scene.pauseUntilMs != 0 && coffrel::appClock().monotonicMs() < m_scene.pauseUntilMs;
}

// ---------------------------------------------------------------------------------------------------------------
// Readiness and the two timer events

bool cImageResizer::sceneCanRun() const
{
    // Tested afresh at every timer event, so animation halts while the owner is inactive or the
    // canvas hidden and resumes without a new set-up.
    if (!ownerActive(m_owner) || !m_canvas || !m_canvas->visible())
        return false;
    if (m_p.bookMarkPicActiveStyle == 0 && m_p.bookMarkActiveStyle == 0)
        return false;
    return doActiveScene();
}

void cImageResizer::onSceneSecond()
{
    if (!sceneCanRun() || !m_phTimer)
        return;
    const qint64 now = coffrel::appClock().monotonicMs();
    // Compares whole-second readings, so the real delay is between just over 3 and 4 seconds: a
    // start at 1900 ms passes at 5000 ms (5 - 1 = 4), and so does a start at 1000 ms. A render
    // timer already running is left alone, which keeps this event from resetting the scene every
    // second.
    if (wholeSeconds(now) - wholeSeconds(m_startTime) > 3 && !m_phTimer->running()) {
        // The set-up comes before the start so that the first frame finds its surfaces and
        // counters ready.
        setupScene();
        m_phTimer->start();
    }
}

void cImageResizer::onSceneFrame()
{
    // A frame raised from inside a frame (by a handler of the canvas's events) is dropped.
    if (m_scene.inFrame)
        return;
    if (!sceneCanRun() || !m_isLoaded || !m_picSurface)
        return;
    const qint64 now = coffrel::appClock().monotonicMs();
    // While the pause lasts the frame ends before anything is drawn or counted. The first frame at
    // or after the limit clears it and draws normally.
    if (m_scene.pauseUntilMs != 0) {
        if (now < m_scene.pauseUntilMs)
            return;
        m_scene.pauseUntilMs = 0;
    }
    m_scene.inFrame = true;
    // The destructor lowers the flag however the function is left; a flag left up would make every
    // later frame return at once. It is declared after the early returns, so a dropped inner frame
    // cannot lower the outer frame's flag.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_scene.inFrame};

    // Cleared before drawing, so that the requests showSceneFrame collects during this frame end
    // in a single redraw.
    m_scene.redrawWanted = false;
    drawSceneFrame();
    bool picked = false;
    // An unset last pick means a style is chosen at once; after that the whole-second readings
    // must differ by at least 11. A random value of 0.25 gives 0.25 * 37 + 1 = 10.25, hence style
    // 10. The field is written directly, and one setupScene call then prepares it.
    if (randomPicActive() &&
        (!m_scene.lastPickMs || wholeSeconds(now) - wholeSeconds(*m_scene.lastPickMs) > 10)) {
        m_p.bookMarkPicActiveStyle = qint16(nearest(rnd() * 37 + 1));
        setupScene();
        m_scene.lastPickMs = now;
        picked = true;
    }
    // A newly picked activity has only been set up; its first step is drawn by the next frame.
    if (!picked)
        drawActivityFrame();
    ++m_scene.framesDrawn;
    // The canvas is shown once, as the frame's last step.
    if (m_scene.redrawWanted && m_canvas) {
        // The in-frame flag is still up during this redraw, so a handler it triggers cannot start
        // another frame.
        m_scene.redrawWanted = false;
        m_canvas->redraw(false);
    }
}

// Drawing code calls this without knowing where it runs: inside a frame the request is only noted
// for onSceneFrame, outside one the canvas is redrawn immediately.
void cImageResizer::showSceneFrame()
{
    if (m_scene.inFrame)
        m_scene.redrawWanted = true;
    else if (m_canvas)
        m_canvas->redraw(false);
}

void cImageResizer::pauseSeconds(int p)
{
    // Frames draw nothing until the clock's whole-second reading has advanced by p.
    const qint64 now = coffrel::appClock().monotonicMs();
    // The limit falls on a second boundary, so the pause can be up to a second shorter than p: at
    // 2700 ms with p = 3 it is (2 + 3) * 1000 = 5000, a wait of 2.3 seconds. setupScene cancels
    // it.
    m_scene.pauseUntilMs = (wholeSeconds(now) + p) * 1000;
}

// ---------------------------------------------------------------------------------------------------------------
// Set-up

void cImageResizer::setupScene()
{
    // May be called at any time: with both styles zero, or with no canvas or picture, it returns
    // and leaves the scene state as it was.
    if (m_p.bookMarkActiveStyle == 0 && m_p.bookMarkPicActiveStyle == 0)
        return;
    if (!m_canvas || !m_picSurface)
        return;
    m_canvas->paintBack();
    modCairo::clearContext(m_canvas->sceneContext());
    // Only the activities draw over a restored backdrop, so a scene style alone does not pay for
    // the copy.
    if (m_p.bookMarkPicActiveStyle != 0)
        snapshotBackdrop();
    m_scene.sceneAlpha = 0.9;
    m_scene.sceneShade = 0.8;
    m_scene.sceneLineWidth = 2.0;
    m_scene.pauseUntilMs = 0;
    // Made anew at each set-up, so its size follows the current picture. If creation fails the
    // context becomes null, which setupActivity checks before drawing on it.
    m_scene.sceneSurface = cCairoSurface::create(m_picSurface->width(), m_picSurface->height());
    m_scene.sceneContext = m_scene.sceneSurface ? m_scene.sceneSurface->createContext() : nullptr;
    // Values 0 and 2 use the whole canvas at scale 1; any other value keeps the inner rectangle
    // and scale set elsewhere. This must precede the three sizes below, which are derived from it.
    if (m_p.bookMarkActiveInPic == 0 || m_p.bookMarkActiveInPic == 2) {
        m_innerX = 0;
        m_innerY = 0;
        m_innerW = m_canvas->canvasWidth();
        m_innerH = m_canvas->canvasHeight();
        m_scaleX = m_scaleY = 1.0;
    }
    m_scene.sceneWidth = nearest(m_innerW);
    m_scene.sceneHeight = nearest(m_innerH);
    // A width of 700 gives a base of 200.
    m_scene.particleBase = nearest(m_innerW / 3.5);
    setupSceneKind();
    setupActivity();
}

// drawSceneFrame has a matching switch; a new kind needs a case in both, or it is drawn without
// being prepared.
void cImageResizer::setupSceneKind()
{
    const auto code = coffrel::scenes::sceneCode(m_p.bookMarkActiveStyle);
    switch (code.kind) {
        case SceneKind::RollDecorations:
            // The decorations start from the angle the picture has now.
            m_scene.decorationAngle = m_currAngle;
            draw(m_canvas->baseContext(), false, true);
            break;
        case SceneKind::Rain:
            rainInit();
            break;
        case SceneKind::Snow:
            snowInit();
            break;
        case SceneKind::Wind:
            windInit();
            break;
        case SceneKind::Rays:
        case SceneKind::Stars:
            raysInit(code.code);
            break;
        case SceneKind::Leaves:
            leavesInit();
            break;
        case SceneKind::Ribbon:
            ribbonInit();
            break;
        case SceneKind::None:
            break;
    }
}

void cImageResizer::setupActivity()
{
    const auto a = coffrel::scenes::activityCode(m_p.bookMarkPicActiveStyle);
    SceneState& s = m_scene;
    const int w = m_picSurface->width(), h = m_picSurface->height();
    const double bw = m_border->borderWidth();
    // The tile sizes are worked out from the picture's own width and height, so the pieces must be
    // cut again whenever setupScene runs for another picture.
    if (a.tileW.kind != coffrel::scenes::TileSide::None) {
        m_cSrfOp->clipSrf(m_picSurface, a.tileW.of(w), a.tileH.of(h));
        // The random draw happens only for the Sometimes setting, where roughly half the set-ups
        // shuffle. When the result is false rndClipId is still called, with false; only the No
        // setting skips it.
        const bool shuffle = a.shuffle == coffrel::scenes::Shuffle::Always ||
                             (a.shuffle == coffrel::scenes::Shuffle::Sometimes && rnd() > 0.5);
        if (a.shuffle != coffrel::scenes::Shuffle::No)
            m_cSrfOp->rndClipId(shuffle);
        if (a.painted && s.sceneContext)
            s.sceneContext->drawSurface(m_picSurface, 0, 0, 0, 0, 1, 1.0, false);
    }
    // Phase and step are optional: a code that gives none leaves the value of the previous
    // activity in place.
    if (a.phase)
        s.activityPhase = *a.phase;
    if (a.step)
        s.activityStep = *a.step;
    // Start values particular to single codes. Codes not listed rely on the tiles, phase and step
    // set above.
    switch (a.code) {
        case 1:
            s.stepX = s.stepY = 8;
            s.moveX = s.moveY = 0;
            break;
        case 2:
            s.stepX = -2;
            // The horizontal start is derived from the picture's width less the border, so it
            // depends on the layout at the time of set-up.
            s.moveX = nearest(m_currW0 - bw);
            break;
        case 4:
            s.stepX = 4;
            break;
        case 5:
            s.stepX = 4;
            break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
            s.frameCounter = 0;
            s.activityFlag = 1;
            break;
        case 11:
            s.frameCounter = 0;
            // Uses the pieces cut by clipSrf above, so the tile step has to come first.
            if (s.sceneContext)
                m_cSrfOp->DrawAllClipsRnd(s.sceneContext);
            break;
        case 12:
        case 40:
        case 41:
        case 42:
            s.fadeLevel = 1.0;
            s.activityFlag = 1;
            s.frameCounter = 0;
            break;
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
            s.frameCounter = 0;
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The backdrop: the canvas picture layer drawn without the picture

void cImageResizer::snapshotBackdrop()
{
    if (m_p.bookMarkPicActiveStyle == 0 || !m_canvas)
        return;
    ContextPtr cc = m_canvas->baseContext();
    if (!cc)
        return;
    draw(cc, true, false);
    if (SurfacePtr base = cc->surface()) {
        // Cairo may hold drawing back; flushing completes it before the pixels are copied, or the
        // snapshot could miss the latest strokes.
        base->flush();
        m_scene.backdropSurface = base->copy();
    }
}

// Gives an activity a base layer without its earlier frame. The result is null when there is no
// canvas or no base surface, so callers must test it.
ContextPtr cImageResizer::restoreBackdrop()
{
    if (!m_canvas)
        return nullptr;
    ContextPtr cc = m_canvas->baseContext();
    SurfacePtr base = cc ? cc->surface() : nullptr;
    if (!base)
        return nullptr;
    // Without a snapshot the layer keeps what it shows.
    if (m_scene.backdropSurface)
        m_cSrfOp->dupSrf(m_scene.backdropSurface, base);
    // A fresh context, so that nothing of an earlier frame's transformation or clip remains.
    ContextPtr fresh = base->createContext();
    // The canvas is given the same context, so code that asks it for the base context later in the
    // frame does not get the old one.
    m_canvas->setBaseContext(fresh);
    return fresh;
}

// ---------------------------------------------------------------------------------------------------------------
// Dispatch

void cImageResizer::drawSceneFrame()
{
    // The style is decoded again at each frame, so no separate copy of the decoded kind can go
    // stale.
    const auto code = coffrel::scenes::sceneCode(m_p.bookMarkActiveStyle);
    switch (code.kind) {
        case SceneKind::RollDecorations:
            rollDecorations();
            break;
        case SceneKind::Rain:
            rainDraw(code.coloured);
            break;
        case SceneKind::Snow:
            snowDraw(code.coloured);
            break;
        case SceneKind::Wind:
            windDraw(code.coloured);
            break;
        case SceneKind::Rays:
        case SceneKind::Stars:
            sub_picActiveStarLine(code.code);
            break;
        case SceneKind::Leaves:
            leavesDraw();
            break;
        case SceneKind::Ribbon:
            sub_picActiveWindStrip(coffrel::rgbColor(255, 0, 0));
            break;
        case SceneKind::None:
            break;
    }
}

void cImageResizer::drawActivityFrame()
{
    // Dispatch goes by the frame kind from the activity table, whereas setupActivity switches on
    // the code itself; a new code needs a look at both.
    switch (coffrel::scenes::activityCode(m_p.bookMarkPicActiveStyle).frame) {
        case ActivityFrame::Float:
            floatDraw();
            break;
        case ActivityFrame::Stretch:
            stretchDraw();
            break;
        case ActivityFrame::StarsOnPicture:
            starsOnPicture();
            break;
        case ActivityFrame::Curtain:
            curtainDraw();
            break;
        case ActivityFrame::GrowingSegment:
            clipDraw();
            break;
        case ActivityFrame::FillBlock:
            sub_picActiveFillBlock();
            break;
        case ActivityFrame::RollStrips:
            sub_picActiveFillBlock2();
            break;
        case ActivityFrame::Unscramble:
            sub_picActiveFillBlock3();
            break;
        case ActivityFrame::FadePicture:
            fadePicture();
            break;
        case ActivityFrame::Tiles:
            sub_picActiveFillBlock4();
            break;
        case ActivityFrame::FadeBackground:
            // Only with a background picture behind a picture with transparency.
            if (m_scene.backFadeSurface && m_picHasAlpha)
                fadeBackground();
            break;
        case ActivityFrame::FadeDecorations:
            fadeDecorations();
            break;
        case ActivityFrame::None:
            break;
    }
}
