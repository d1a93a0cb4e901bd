#include "drawing/ControlPoints.h"

#include <cmath>

cControlPoint::cControlPoint(const QString& key, double x, double y, qint32 color, double radius, double alpha,
                             bool visible, QObject* parent)
    : QObject(parent), key_(key), x_(x), y_(y), color_(color), radius_(radius), alpha_(alpha), visible_(visible)
{
}

bool cControlPoint::hit(double x, double y) const
{
    const double r = std::max(radius_, 4.0);
    return visible_ && std::hypot(x - x_, y - y_) <= r;
}

void cControlPoint::draw(cCairoContext& cc) const
{
    if (!visible_ || radius_ <= 0)
        return;
    cc.save();
    cc.clearPath();
    cc.arc(x_, y_, radius_, 0, 2 * M_PI);
    cc.setSourceColor(color_, alpha_ * (pressed_ || highlighted_ ? 1.0 : 0.75));
    cc.fill(true);
    cc.setLineWidth(pressed_ || selected_ ? 2.0 : 1.0);
    cc.setSourceColor(pressed_ || highlighted_ ? 0x00ffff : 0xffffff, alpha_);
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
    if (cControlPoint* p = points_.item(key)) {
        p->setPosition(x, y);
        p->setColor(color);
        p->setRadius(radius);
        p->setAlpha(alpha);
        p->setVisible(visible);
        return p;
    }
    auto* p = new cControlPoint(key, x, y, color, radius, alpha, visible);
    points_.add(p, key);
    return p;
}

void cControlPoints::remove(const QString& key)
{
    cControlPoint* p = points_.item(key);
    if (!p)
        return;
    points_.remove(key);
    if (held_ == p)
        held_ = nullptr;
    // A handler of the point's own event may remove it: let it go once control is back in the event loop.
    p->deleteLater();
}

void cControlPoints::removeAll()
{
    for (int i = 0; i < points_.count(); ++i)
        points_.itemAt(i)->deleteLater();
    points_.removeAll();
    held_ = nullptr;
    selected_ = nullptr;
}

cControlPoint* cControlPoints::hitTest(double x, double y) const
{
    for (int i = points_.count() - 1; i >= 0; --i) {
        cControlPoint* p = points_.itemAt(i);
        if (p->hit(x, y))
            return p;
    }
    return nullptr;
}

void cControlPoints::drawAll(cCairoContext& cc) const
{
    for (int i = 0; i < points_.count(); ++i)
        points_.itemAt(i)->draw(cc);
}

void cControlPoints::press(cControlPoint* p)
{
    release();
    if (!p)
        return;
    if (selected_)
        selected_->selected_ = false;
    held_ = p;
    selected_ = p;
    p->pressed_ = true;
    p->selected_ = true;
}

void cControlPoints::dragTo(cControlPoint* p, double x, double y)
{
    if (!p)
        return;
    QPointer<cControlPoint> guard(p);
    emit p->PositionChanging(x, y);
    if (!guard || !points_.exists(p->key()))
        return;
    emit ControlPointPositionChanging(p, x, y);
    if (!guard || !points_.exists(p->key()))
        return;
    p->setPosition(x, y);
}

void cControlPoints::release()
{
    if (held_)
        held_->pressed_ = false;
    held_ = nullptr;
}
