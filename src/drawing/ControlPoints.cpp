/*
 * Keeps keyed, draggable points: draws them, finds the one under a position and carries one
 * through a drag. A drag runs press, dragTo, release, and dragTo lets handlers change the proposed
 * position before it is stored. The collection creates its points without a parent and frees them
 * itself through deleteLater, so a removed point stays in memory until the event loop gets to it.
 */
#include "drawing/ControlPoints.h"

#include <cmath>

cControlPoint::cControlPoint(const QString& key, double x, double y, qint32 color, double radius, double alpha,
                             bool visible, QObject* parent)
    : QObject(parent), m_key(key), m_x(x), m_y(y), m_color(color), m_radius(radius), m_alpha(alpha), m_visible(visible)
{
}

bool cControlPoint::hit(double x, double y) const
{
    if (!m_visible)
        return false;
    // A point that stands for a picture (an extent) is hit anywhere on it.
    if (m_extentW > 0 && m_extentH > 0 && std::abs(x - m_x) <= m_extentW / 2 && std::abs(y - m_y) <= m_extentH / 2)
        return true;
    const double r = std::max(m_radius, 4.0);
    return std::hypot(x - m_x, y - m_y) <= r;
}

void cControlPoint::draw(cCairoContext& cc) const
{
    if (!m_visible || m_radius <= 0)
        return;
    cc.save();
    cc.clearPath();
    cc.arc(m_x, m_y, m_radius, 0, 2 * M_PI);
    // Idle points are filled at three quarters of their opacity: an alpha of 0.8 gives 0.6, or the
    // full 0.8 when pressed or highlighted.
    cc.setSourceColor(m_color, m_alpha * (m_pressed || m_highlighted ? 1.0 : 0.75));
    cc.fill(true);
    cc.setLineWidth(m_pressed || m_selected ? 2.0 : 1.0);
    cc.setSourceColor(m_pressed || m_highlighted ? 0x00ffff : 0xffffff, m_alpha);
    cc.stroke();
    cc.restore();
}

cControlPoints::cControlPoints(QObject* parent) : QObject(parent) {}

cControlPoints::~cControlPoints()
{
    removeAll();
}

cControlPoint* cControlPoints::add(const QString& key, double x, double y, qint32 color, double radius, double alpha,
                                   bool visible)
{
    if (key.isEmpty())
        return nullptr;
    // A point found by its key keeps its tag, tooltip, extent and pressed or selected state.
    if (cControlPoint* p = m_points.item(key)) {
        p->setPosition(x, y);
        p->setColor(color);
        p->setRadius(radius);
        p->setAlpha(alpha);
        p->setVisible(visible);
        return p;
    }
    auto* p = new cControlPoint(key, x, y, color, radius, alpha, visible);
    m_points.add(p, key);
    return p;
}

void cControlPoints::remove(const QString& key)
{
    cControlPoint* p = m_points.item(key);
    if (!p)
        return;
    m_points.remove(key);
    // The deferred deletion below leaves the object alive for now, so the QPointer would not clear
    // itself yet.
    if (m_held == p)
        m_held = nullptr;
    // A handler of the point's own event may remove it: let it go once control is back in the event loop.
    p->deleteLater();
}

void cControlPoints::removeAll()
{
    for (int i = 0; i < m_points.count(); ++i)
        m_points.itemAt(i)->deleteLater();
    m_points.removeAll();
    m_held = nullptr;
    m_selected = nullptr;
}

cControlPoint* cControlPoints::hitTest(double x, double y) const
{
    // Runs backwards because drawAll paints in index order, which leaves the last point on top.
    for (int i = m_points.count() - 1; i >= 0; --i) {
        cControlPoint* p = m_points.itemAt(i);
        if (p->hit(x, y))
            return p;
    }
    return nullptr;
}

void cControlPoints::drawAll(cCairoContext& cc) const
{
    for (int i = 0; i < m_points.count(); ++i)
        m_points.itemAt(i)->draw(cc);
}

void cControlPoints::press(cControlPoint* p)
{
    // Ends an earlier hold first; pressing null therefore only releases, and the selection stays.
    release();
    if (!p)
        return;
    if (m_selected)
        m_selected->m_selected = false;
    m_held = p;
    m_selected = p;
    p->m_pressed = true;
    p->m_selected = true;
}

void cControlPoints::dragTo(cControlPoint* p, double x, double y)
{
    if (!p)
        return;
    // Handlers may delete the point or remove it from the collection. The guard catches a
    // deletion, and the key lookup catches a removal whose deferred deletion has not run yet.
    QPointer<cControlPoint> guard(p);
    emit p->PositionChanging(x, y);
    if (!guard || !m_points.exists(p->key()))
        return;
    emit ControlPointPositionChanging(p, x, y);
    if (!guard || !m_points.exists(p->key()))
        return;
    p->setPosition(x, y);
}

void cControlPoints::release()
{
    if (m_held)
        m_held->m_pressed = false;
    m_held = nullptr;
}
