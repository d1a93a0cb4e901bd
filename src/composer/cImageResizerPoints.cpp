// The composition object's five control points: creation, stored and live positions, the reactions to drags
// and programmatic moves, and the coordinate operations.
#include <cmath>

#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"

namespace {
constexpr qint32 kCentreColour = 0xFF00FF;
const QString kTag = QStringLiteral("mcc");
}  // namespace

cControlPoint* cImageResizer::ctlPoint(int pos) const
{
    return pos >= 0 && pos <= 4 ? m_points[size_t(pos)].data() : nullptr;
}

int cImageResizer::pointIndex(const cControlPoint* p) const
{
    if (!p)
        return -1;
    for (int i = 0; i < 5; ++i)
        if (m_points[size_t(i)] == p)
            return i;
    return -1;
}

coffrel::Corners cImageResizer::liveCorners() const
{
    coffrel::Corners c;
    for (int i = 0; i < 4; ++i)
        if (cControlPoint* p = m_points[size_t(i)])
            c[size_t(i)] = QPointF(p->x(), p->y());
    return c;
}

void cImageResizer::setLiveCorners(const coffrel::Corners& c)
{
    for (int i = 0; i < 4; ++i)
        if (cControlPoint* p = m_points[size_t(i)])
            p->setPosition(c[size_t(i)].x(), c[size_t(i)].y());
}

QPointF cImageResizer::liveCentre() const
{
    cControlPoint* p = m_points[4];
    return p ? QPointF(p->x(), p->y()) : QPointF();
}

double cImageResizer::mcpPosX(int n) const
{
    cControlPoint* p = ctlPoint(n);
    return p ? p->x() : 0;
}

double cImageResizer::mcpPosY(int n) const
{
    cControlPoint* p = ctlPoint(n);
    return p ? p->y() : 0;
}

void cImageResizer::setMcpPosX(int n, double x)
{
    double y = mcpPosY(n);
    PositionTo(n, x, y);
}

void cImageResizer::setMcpPosY(int n, double y)
{
    double x = mcpPosX(n);
    PositionTo(n, x, y);
}

double cImageResizer::currX0() const
{
    return mcpPosX(0);
}
double cImageResizer::currY0() const
{
    return mcpPosY(0);
}
double cImageResizer::currX1() const
{
    return mcpPosX(1);
}
double cImageResizer::currY1() const
{
    return mcpPosY(1);
}

void cImageResizer::createControlPoints(bool removeit)
{
    if (!m_canvas)
        return;
    cControlPoints* cps = m_canvas->controlPoints();
    cps->remove(pointKey(4));
    m_points[4] = cps->add(pointKey(4), 0, 0, kCentreColour, 50, 0, true);
    if (m_points[4])
        m_points[4]->setTag(kTag);
    for (int i = 0; i < 4; ++i) {
        cps->remove(pointKey(i));
        m_points[size_t(i)] = nullptr;
        if (removeit)
            continue;
        m_points[size_t(i)] = cps->add(pointKey(i), 0, 0, m_p.CPColor, m_p.CPRedius, m_p.CPAlpha, true);
        if (m_points[size_t(i)])
            m_points[size_t(i)]->setTag(kTag);
    }
}

void cImageResizer::resetControlPointsPos(bool toMPM)
{
    if (!m_canvas)
        return;
    for (int i = 0; i < 5; ++i) {
        if (toMPM) {
            if (cControlPoint* p = m_points[size_t(i)])
                m_p.points[size_t(i)] = {float(p->x()), float(p->y())};
        } else {
            absPositionTo(i, m_p.points[size_t(i)].x, m_p.points[size_t(i)].y);
        }
    }
}

void cImageResizer::absPositionTo(int pid, double newx, double newy)
{
    if (pid < 0 || pid > 4 || !m_canvas)
        return;
    cControlPoint* p = m_points[size_t(pid)];
    if (!p) {
        p = m_canvas->controlPoints()->add(pointKey(pid), newx, newy, 0xFF00, 10, 0.25, true);
        m_points[size_t(pid)] = p;
    }
    if (p)
        p->setPosition(newx, newy);
}

void cImageResizer::PositionTo(int pid, double& newx, double& newy)
{
    if (!m_canvas)
        return;
    const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
    if (newx > W)
        newx = W;
    if (!(newx >= 0))
        newx = 0;
    if (newy > H)
        newy = H;
    if (!(newy >= 0))
        newy = 0;
    cControlPoint* p = ctlPoint(pid);
    if (m_p.pullMode == 2) {
        if (p)
            p->setPosition(newx, newy);
    } else if (p) {
        if (pid == 4)
            centreReaction(newx, newy);
        else
            cornerReaction(pid, newx, newy);
        // As after a drag, the point itself ends where it was sent.
        if (m_points[size_t(pid)])
            m_points[size_t(pid)]->setPosition(newx, newy);
    }
    m_canvas->redraw(false);
}

void cImageResizer::resetCPparam()
{
    for (int i = 0; i < 4; ++i) {
        if (cControlPoint* p = m_points[size_t(i)]) {
            p->setAlpha(m_p.CPAlpha);
            p->setColor(m_p.CPColor);
            p->setRadius(m_p.CPRedius);
        }
    }
}

void cImageResizer::onPointChanging(cControlPoint* p, double& x, double& y)
{
    const int n = pointIndex(p);
    if (n < 0)
        return;
    if (n == 4)
        centreReaction(x, y);
    else
        cornerReaction(n, x, y);
}

void cImageResizer::cornerReaction(int n, double newx, double newy)
{
    if (m_p.pullMode == 0 || m_p.pullMode == 1) {
        if (fixSize()) {
            // The parallelogram is kept from the dragged corner's new place.
            coffrel::Corners c = liveCorners();
            c[size_t(n)] = QPointF(newx, newy);
            const int k = coffrel::keepParallelogram(c, n);
            setLiveCorners(c);
            const QPointF centre = coffrel::cornersMean(c);
            if (m_points[4])
                m_points[4]->setPosition(centre.x(), centre.y());
            m_p.points[size_t(k)] = {float(c[size_t(k)].x()), float(c[size_t(k)].y())};
            m_p.points[4] = {float(centre.x()), float(centre.y())};
        } else {
            ReactToOuterPointChange(m_points[size_t(n)], newx, newy);
            if (cControlPoint* p = m_points[size_t(n)])
                m_p.points[size_t(n)] = {float(p->x()), float(p->y())};
        }
        if (moviesIsRunning())
            snapshotBackdrop();
    }
    // The canvas moves a dragged point only after this notification; the owner redraws on the event below and
    // must find the point where it is going, in every pull mode.
    if (cControlPoint* p = m_points[size_t(n)])
        p->setPosition(newx, newy);
    emit positionJusted(n);
}

void cImageResizer::centreReaction(double newx, double newy)
{
    if (!m_isLoaded)
        return;
    m_p.points[4] = {float(newx), float(newy)};
    const QPointF c = liveCentre();
    const double dx = newx - c.x(), dy = newy - c.y();
    if (m_p.pullMode == 0 || m_p.pullMode == 1) {
        for (int i = 0; i < 4; ++i)
            if (cControlPoint* p = m_points[size_t(i)])
                p->setPosition(p->x() + dx, p->y() + dy);
        pressedCheck(m_points[4]);
        if (moviesIsRunning())
            snapshotBackdrop();
    }
    if (m_points[4])
        m_points[4]->setPosition(newx, newy);
    emit positionJusted(4);
    emit centerNewDelta(dx, dy);
}

void cImageResizer::ReactToOuterPointChange(cControlPoint* p, double newx, double newy)
{
    if (!m_isLoaded || !p)
        return;
    double scale = 1, angle = 0;
    if (!coffrel::scaleAndTurn(liveCentre(), QPointF(p->x(), p->y()), QPointF(newx, newy), scale, angle))
        return;
    AdjustDependentControlPoints(scale, angle);
    pressedCheck(p);
}

void cImageResizer::AdjustDependentControlPoints(double RadiusScale, double newAngleDelta)
{
    if (!m_isLoaded)
        return;
    coffrel::Corners c = liveCorners();
    coffrel::turnAbout(c, liveCentre(), RadiusScale, newAngleDelta);
    setLiveCorners(c);
}

void cImageResizer::pressedCheck(const cControlPoint* p)
{
    if (!m_isLoaded || !p)
        return;
    if (!p->pressed()) {
        m_dragAlphaCut = 0;
        m_cutByHold = false;
    } else if (m_dragAlphaCut == 0) {
        m_dragAlphaCut = 0.3;
        m_cutByHold = true;
    }
}

void cImageResizer::onDragEnded()
{
    if (m_cutByHold) {
        m_dragAlphaCut = 0;
        m_cutByHold = false;
    }
}

double cImageResizer::lenBy(double rscale, double angle, double dx, double dy) const
{
    const QPointF c = liveCentre();
    cCairoMatrix m;
    m.translate(c.x(), c.y());
    m.rotate(angle);
    m.scale(rscale, rscale);
    m.transformPoint(dx, dy);
    return std::isfinite(dx) ? dx : 0;
}

qint32 cImageResizer::NewCoord(double& x, double& y) const
{
    const QPointF c = liveCentre();
    cCairoMatrix m;
    m.translate(c.x(), c.y());
    m.rotate(m_currAngle);
    m.scale(m_p.zoomRatio, m_p.zoomRatio);
    m.transformDistance(x, y);
    return 0;
}

qint32 cImageResizer::DeviceToUserPoint(double& xx, double& yy) const
{
    if (!m_canvas)
        return 0;
    ContextPtr cc = m_canvas->sceneContext();
    if (!cc)
        return 0;
    const QPointF c = liveCentre();
    cc->save();
    cc->translate(c.x(), c.y());
    cc->rotate(m_currAngle);
    cc->deviceToUser(xx, yy);
    cc->restore();
    return 0;
}

bool cImageResizer::pointInLLeft(float xx, float yy) const
{
    double u = xx, v = yy;
    DeviceToUserPoint(u, v);
    u = -u;
    return m_isLoaded && m_innerW / 4 < u && u < m_innerW / 2 && -m_innerH / 3 < v && v < m_innerH / 3;
}

bool cImageResizer::pointInRRight(float xx, float yy) const
{
    double u = xx, v = yy;
    DeviceToUserPoint(u, v);
    return m_isLoaded && m_innerW / 4 < u && u < m_innerW / 2 && -m_innerH / 3 < v && v < m_innerH / 3;
}
