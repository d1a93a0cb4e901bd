// The framed picture's five control points: creation, saved and live positions, the three pull modes, the
// parallelogram of fixSize and the coordinate helpers.
#include <cmath>

#include "composer/CpictureSrf.h"

namespace {
constexpr qint32 kCentreColour = 0xFF00FF;
const QString kTag = QStringLiteral("mcc");
}  // namespace

cControlPoint* CpictureSrf::ctlPoint(int pos) const
{
    return pos >= 0 && pos <= 4 ? m_points[size_t(pos)].data() : nullptr;
}

int CpictureSrf::pointIndex(const cControlPoint* p) const
{
    for (int i = 0; p && i < 5; ++i)
        if (m_points[size_t(i)] == p)
            return i;
    return -1;
}

coffrel::Corners CpictureSrf::liveCorners() const
{
    coffrel::Corners c;
    for (int i = 0; i < 4; ++i)
        if (cControlPoint* p = m_points[size_t(i)])
            c[size_t(i)] = QPointF(p->x(), p->y());
    return c;
}

void CpictureSrf::setLiveCorners(const coffrel::Corners& c)
{
    for (int i = 0; i < 4; ++i)
        if (cControlPoint* p = m_points[size_t(i)])
            p->setPosition(c[size_t(i)].x(), c[size_t(i)].y());
}

QPointF CpictureSrf::liveCentre() const
{
    cControlPoint* p = m_points[4];
    return p ? QPointF(p->x(), p->y()) : QPointF();
}

double CpictureSrf::mcpPosX(int idx) const
{
    cControlPoint* p = ctlPoint(idx);
    return p ? p->x() : 0;
}

double CpictureSrf::mcpPosY(int idx) const
{
    cControlPoint* p = ctlPoint(idx);
    return p ? p->y() : 0;
}

void CpictureSrf::setMcpPosX(int idx, double x)
{
    double y = mcpPosY(idx);
    PositionTo(idx, x, y);
}

void CpictureSrf::setMcpPosY(int idx, double y)
{
    double x = mcpPosX(idx);
    PositionTo(idx, x, y);
}

void CpictureSrf::createControlPoints(bool removeit)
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

void CpictureSrf::resetControlPointsPos(bool toMPM)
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

void CpictureSrf::absPositionTo(int pid, double newx, double newy)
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

void CpictureSrf::PositionTo(int pid, double& newx, double& newy)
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
            centreHandler(newx, newy);
        else
            cornerHandler(pid, newx, newy);
        // As after a drag, the point ends where it was sent.
        if (m_points[size_t(pid)])
            m_points[size_t(pid)]->setPosition(newx, newy);
    }
    m_canvas->redraw(false);
}

void CpictureSrf::resetCPparam()
{
    for (int i = 0; i < 4; ++i) {
        if (cControlPoint* p = m_points[size_t(i)]) {
            p->setAlpha(m_p.CPAlpha);
            p->setColor(m_p.CPColor);
            p->setRadius(m_p.CPRedius);
        }
    }
}

void CpictureSrf::onPointChanging(cControlPoint* p, double& x, double& y)
{
    const int n = pointIndex(p);
    if (n == 4)
        centreHandler(x, y);
    else if (n >= 0)
        cornerHandler(n, x, y);
}

void CpictureSrf::onDragEnded()
{
    m_dragAlpha = 0;
}

void CpictureSrf::cornerHandler(int k, double newx, double newy)
{
    if (m_p.pullMode != 2) {
        if (fixSize()) {
            // The parallelogram is completed from the dragged corner's new place (one rule with the composition
            // object, with no slopes: upright edges are no special case).
            coffrel::Corners c = liveCorners();
            c[size_t(k)] = QPointF(newx, newy);
            const int done = coffrel::keepParallelogram(c, k);
            setLiveCorners(c);
            const QPointF centre = coffrel::cornersMean(c);
            if (m_points[4])
                m_points[4]->setPosition(centre.x(), centre.y());
            m_p.points[size_t(done)] = {float(c[size_t(done)].x()), float(c[size_t(done)].y())};
            m_p.points[4] = {float(centre.x()), float(centre.y())};
        } else {
            ReactToOuterPointChange(m_points[size_t(k)], newx, newy);
            if (cControlPoint* p = m_points[size_t(k)])
                m_p.points[size_t(k)] = {float(p->x()), float(p->y())};
        }
    }
    emit positionJusted(k);
}

void CpictureSrf::centreHandler(double newx, double newy)
{
    if (!m_picReady)
        return;
    m_p.points[4] = {float(newx), float(newy)};
    if (m_p.pullMode != 2) {
        const QPointF c = liveCentre();
        const double dx = newx - c.x(), dy = newy - c.y();
        for (int i = 0; i < 4; ++i)
            if (cControlPoint* p = m_points[size_t(i)])
                p->setPosition(p->x() + dx, p->y() + dy);
        updateDragAlpha(m_points[4]);
    }
    emit positionJusted(4);
}

void CpictureSrf::updateDragAlpha(const cControlPoint* p)
{
    if (!m_picReady || !p)
        return;
    if (p->pressed()) {
        if (m_dragAlpha == 0)
            m_dragAlpha = 0.3;
    } else {
        m_dragAlpha = 0;
    }
}

void CpictureSrf::ReactToOuterPointChange(cControlPoint* p, double newx, double newy)
{
    if (!m_picReady || !p)
        return;
    double scale = 1, angle = 0;
    if (!coffrel::scaleAndTurn(liveCentre(), QPointF(p->x(), p->y()), QPointF(newx, newy), scale, angle))
        return;
    AdjustDependentControlPoints(scale, angle);
    updateDragAlpha(p);
}

void CpictureSrf::AdjustDependentControlPoints(double RadiusScale, double newAngleDelta)
{
    if (!m_picReady)
        return;
    coffrel::Corners c = liveCorners();
    coffrel::turnAbout(c, liveCentre(), RadiusScale, newAngleDelta);
    setLiveCorners(c);
}

void CpictureSrf::placeCornersAroundCentre(double dx, double dy)
{
    const QPointF c = liveCentre();
    setLiveCorners({QPointF(c.x() - dx, c.y() - dy), QPointF(c.x() + dx, c.y() - dy), QPointF(c.x() + dx, c.y() + dy),
                    QPointF(c.x() - dx, c.y() + dy)});
}

double CpictureSrf::lenBy(double rscale, double angle, double& dx, double& dy) const
{
    const QPointF c = liveCentre();
    cCairoMatrix m;
    m.translate(c.x(), c.y());
    m.rotate(angle);
    m.scale(rscale, rscale);
    m.transformPoint(dx, dy);
    return std::isfinite(dx) ? dx : 0;
}

void CpictureSrf::DeviceToUserPoint(double& xx, double& yy) const
{
    if (!m_canvas)
        return;
    ContextPtr cc = m_canvas->sceneContext();
    if (!cc)
        return;
    const QPointF c = liveCentre();
    cc->save();
    cc->translate(c.x(), c.y());
    cc->rotate(m_currAngle);
    cc->deviceToUser(xx, yy);
    cc->restore();
}
