// The composition object's state, defaults, properties and life cycle.
#include "composer/cImageResizer.h"

#include <cmath>
#include <limits>

#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Random.h"
#include "composer/PictureState.h"
#include "drawing/ColorPack.h"
#include "drawing/DrawTimers.h"
#include "drawing/PictureMemory.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/ucCanvasModel.h"

// Both timers begin idle: the interval timer is given -1 and the render timer is not started here,
// so no scene frame can arrive until something arms them.
cImageResizer::cImageResizer(QObject* parent) : QObject(parent)
{
    // The object's address keeps this prefix different from that of any other composition alive at
    // the same moment.
    m_keyPrefix = QStringLiteral("imge151") + QString::number(quintptr(this));
    m_picHasAlpha = false;
    // The pixel engine's own messages reach the owner unchanged.
    connect(m_cSrfOp.get(), &cSurfaceProcessEvents::showMsg, this, &cImageResizer::showMsg);
    connect(m_border.get(), &CExtPicSrf::showMsg, this, &cImageResizer::showMsg);
    connect(m_borderBack.get(), &CExtPicSrf::showMsg, this, &cImageResizer::showMsg);
    m_loopSpeed = 10;
    m_font = QFont(QStringLiteral("微软雅黑"));
    m_mtimer = std::make_unique<cIntervalTimer>();
    m_mtimer->setInterval(-1);
    m_phTimer = std::make_unique<PhTimer>();
    // The timers belong to this object: their events end with it.
    connect(m_mtimer.get(), &cIntervalTimer::ThatTime, this, &cImageResizer::onSceneSecond);
    connect(m_phTimer.get(), &PhTimer::RenderUpdatedScene, this, &cImageResizer::onSceneFrame);
    resetMPMToZero();
    m_currentTextBox = 1;
}

cImageResizer::~cImageResizer()
{
    CloseAll();
}

// Order is top left, top right, bottom right, bottom left, centre. On a 1000 by 800 canvas the
// corners span (30, 30) to (800, 640) and the last point is the canvas centre (500, 400), which is
// not the midpoint of the corners.
std::array<PictureParams::Point, 5> cImageResizer::defaultPoints() const
{
    if (!m_canvas)
        return {{{30, 30}, {500, 30}, {500, 500}, {30, 500}, {250, 250}}};
    const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
    const float w8 = float(0.8 * W), h8 = float(0.8 * H), cx = float(W / 2), cy = float(H / 2);
    return {{{30, 30}, {w8, 30}, {w8, h8}, {30, h8}, {cx, cy}}};
}

void cImageResizer::resetMPMToZero()
{
    m_p.bookMarkPicActiveStyle = 0;
    m_p.CPColor = 0xFF00;
    m_p.bookMarkActiveStyle = 0;
    m_p.doActiveScene = 0;
    coffrel::pictureState::resetSharedDefaults(m_p);
    // The record gets its places before the control points are rebuilt below.
    m_p.points = defaultPoints();
    m_border->resetMPMToZero();
    m_borderBack->resetMPMToZero();
    m_multiPicsPath = appFolder + QStringLiteral("背景图片");
    m_p.bookMarkActiveInPic = 1;
    // A random value of 0.5 gives green 230; over 0 to 1 the range is 210 to 250, so the default
    // scene colour is a green that varies from reset to reset.
    const int g = 210 + int(std::nearbyint(40.0f * coffrel::appRandom().nextFloat()));
    m_defaultSceneColor = coffrel::rgbColor(100, g, 100);
    m_font = QFont(QStringLiteral("微软雅黑"));
    m_font.setPointSizeF(12.5);
    m_font.setBold(false);
    m_borderBack->setColor(coffrel::rgbColor(20, 80, 200));
    createControlPoints(false);
    resetControlPointsPos(false);
    if (m_decorations)
        m_decorations->resetMPMToZero();
}

// Timers are silenced first so that no scene event meets half-released state. With a canvas the
// timers, decorations and scene state are then destroyed, which is why the other methods test
// these pointers before use.
void cImageResizer::CloseAll()
{
    if (m_mtimer)
        m_mtimer->setInterval(-1);
    if (m_phTimer)
        modCairo::stopTimerAndWait(m_phTimer.get());
    if (!m_canvas)
        return;
    m_points.removeAll(m_canvas, [this](int n) { return pointKey(n); });
    m_mtimer.reset();
    m_phTimer.reset();
    m_decorations.reset();
    m_drawBox.reset();
    m_scene = SceneState();
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

void cImageResizer::setUseMaskPicOP(qint32 code)
{
    m_p.useMaskPicOP = code;
    if (SurfacePtr s = ownPicture())
        applyColourOperation(s, code);
}

void cImageResizer::setStretch(bool v)
{
    // Flags in the record are stored as -1 for true and 0 for false, so readers compare with 0 and
    // not with 1.
    m_p.stretch = v ? -1 : 0;
    if (!v)
        m_fitRatio = 1;
}

bool cImageResizer::setPullMode(qint32 mode)
{
    // Checked before the narrowing cast, which would otherwise turn 40000 into -25536.
    if (mode < std::numeric_limits<qint16>::min() || mode > std::numeric_limits<qint16>::max())
        return false;
    m_p.pullMode = qint16(mode);
    return true;
}

void cImageResizer::setCanvas(ucCanvasModel* canvas)
{
    // Attaching comes first because the binding below reads the control points and size from
    // m_canvas; a refused canvas leaves the layers untouched.
    if (!attachCanvas(this, canvas, &cImageResizer::onPointChanging, &cImageResizer::onDragEnded))
        return;
    bindLayersToCanvas();
    // Cleared even when decorations are hidden or absent, so nothing drawn earlier stays on that
    // layer.
    canvas->clearLayer(ucCanvasModel::DecorationLayer);
    if (m_p.bookmarkVisable != 0 && m_decorations) {
        m_decorations->Draw2(canvas->decorationContext(), m_currAngle, 0);
        canvas->redraw(canvas->pointsShown());
    }
}

// Called from both setCanvas and setDecorations, so canvas and decorations may arrive in either
// order; whichever comes last completes the binding.
void cImageResizer::bindLayersToCanvas()
{
    if (!m_canvas)
        return;
    for (auto& box : m_textBoxes)
        if (box)
            box->setControlPoints(m_canvas->controlPoints());
    if (m_decorations) {
        const QString prefix = (m_owner ? m_owner->objectName() : QStringLiteral("uok23")) + QString::number(quintptr(this));
        m_decorations->init(m_canvas->controlPoints(), m_canvas->canvasWidth(), m_canvas->canvasHeight(), prefix,
                            nullptr);
    }
}

void cImageResizer::setDecorations(std::unique_ptr<PictureDecorations> layer)
{
    m_decorations = std::move(layer);
    if (m_decorations) {
        m_decorations->setCPAlpha(0.35);
        m_decorations->setCPColor(coffrel::rgbColor(20, 220, 220));
    }
    bindLayersToCanvas();
}

// Numbers count from 1, so box 1 sits in slot 0. The slot's former box is destroyed, null empties
// the slot, and a box passed with a number out of range is destroyed on return.
void cImageResizer::setTextBox(int n, std::unique_ptr<PictureTextBox> box)
{
    if (n < 1 || n > textBoxCount)
        return;
    m_textBoxes[size_t(n - 1)] = std::move(box);
    if (m_canvas && m_textBoxes[size_t(n - 1)])
        m_textBoxes[size_t(n - 1)]->setControlPoints(m_canvas->controlPoints());
}

PictureTextBox* cImageResizer::textBox(int n) const
{
    return n >= 1 && n <= textBoxCount ? m_textBoxes[size_t(n - 1)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Timers of the scenes

void cImageResizer::setDoActiveScene(bool v)
{
    // Setting true only records the wish; arming the timers is left to the other scene calls.
    m_p.doActiveScene = v ? -1 : 0;
    if (!v)
        stopMovies();
}

void cImageResizer::stopMovies()
{
    if (m_mtimer)
        m_mtimer->setInterval(-1);
    if (m_phTimer)
        m_phTimer->stop();
}

bool cImageResizer::moviesIsRunning() const
{
    return m_phTimer && m_phTimer->running();
}

void cImageResizer::setTimerLoop()
{
    // A fresh start time makes the wait before the first frame count from now. Only the one-second
    // timer is armed here, and the render timer stays stopped until that wait is over.
    m_startTime = coffrel::appClock().monotonicMs();
    if (m_mtimer)
        m_mtimer->setInterval(sceneCanRun() ? 1000 : -1);
    if (m_phTimer)
        m_phTimer->stop();
}
