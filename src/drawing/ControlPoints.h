#pragma once
// Control points: draggable handles on a canvas, each with a unique text key, a tag text (its part before the
// first ";" names the owner's kind: "imageText", "decorator", "popup", "mcc"), a position in canvas pixels, a
// colour (red in the low byte), a radius and an opacity.
//
// While the user drags a point, before it moves, the point raises PositionChanging(newX, newY) and then its
// collection raises ControlPointPositionChanging(point, newX, newY) to every listener; the values come by
// reference and the point takes the values the handlers leave in them.
#include <QObject>
#include <QPointer>
#include <QString>

#include "drawing/cCairo.h"
#include "drawing/cCollection.h"

class cControlPoint : public QObject {
    Q_OBJECT
public:
    cControlPoint(const QString& key, double x, double y, qint32 color, double radius, double alpha, bool visible,
                  QObject* parent = nullptr);

    QString key() const { return key_; }
    QString tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    // The tag's first field (before ";"), and its n-th field (0-based).
    QString kind() const { return tag_.section(QLatin1Char(';'), 0, 0); }
    QString tagField(int n) const { return tag_.section(QLatin1Char(';'), n, n); }
    QString toolTipText() const { return toolTip_; }
    void setToolTipText(const QString& t) { toolTip_ = t; }

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v) { x_ = v; }
    void setY(double v) { y_ = v; }
    void setPosition(double x, double y)
    {
        x_ = x;
        y_ = y;
    }
    qint32 color() const { return color_; }
    void setColor(qint32 c) { color_ = c; }
    double alpha() const { return alpha_; }
    void setAlpha(double a) { alpha_ = a; }
    double radius() const { return radius_; }
    void setRadius(double r) { radius_ = r; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // An extent the owner may attach (the size of what the point stands for).
    double extentWidth() const { return extentW_; }
    double extentHeight() const { return extentH_; }
    void setExtent(double w, double h)
    {
        extentW_ = w;
        extentH_ = h;
    }
    // Whether the user holds the point (pressed and not yet released).
    bool pressed() const { return pressed_; }
    bool selected() const { return selected_; }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }

    // Whether (x, y) lies on the point (its radius, at least 4 pixels, for small points).
    bool hit(double x, double y) const;
    void draw(cCairoContext& cc) const;

signals:
    void PositionChanging(double& newX, double& newY);

private:
    friend class cControlPoints;
    QString key_, tag_, toolTip_;
    double x_, y_;
    qint32 color_;
    double radius_, alpha_;
    bool visible_;
    double extentW_ = 0, extentH_ = 0;
    bool pressed_ = false, selected_ = false, highlighted_ = false;
};

class cControlPoints : public QObject {
    Q_OBJECT
public:
    explicit cControlPoints(QObject* parent = nullptr);
    ~cControlPoints() override;

    // Adds a point, or gives back the one the key already names (moved and restyled as asked).
    cControlPoint* add(const QString& key, double x, double y, qint32 color = 0x0000ff, double radius = 5,
                       double alpha = 1.0, bool visible = true);
    bool exists(const QString& key) const { return points_.exists(key); }
    cControlPoint* item(const QString& key) const { return points_.item(key); }
    cControlPoint* itemAt(int index) const { return points_.itemAt(index); }
    int count() const { return points_.count(); }
    // A missing key is harmless.
    void remove(const QString& key);
    void removeAll();

    // The topmost visible point at (x, y), or null.
    cControlPoint* hitTest(double x, double y) const;
    void drawAll(cCairoContext& cc) const;

    // The drag protocol the canvas drives.
    void press(cControlPoint* p);
    // Raises the position events and moves the point to where the handlers leave it.
    void dragTo(cControlPoint* p, double x, double y);
    void release();
    cControlPoint* held() const { return held_; }
    bool isDraggingPoint() const { return held_ != nullptr; }
    cControlPoint* selectedPoint() const { return selected_; }

signals:
    void ControlPointPositionChanging(cControlPoint* point, double& newX, double& newY);

private:
    cCollection<cControlPoint*> points_;
    QPointer<cControlPoint> held_;
    QPointer<cControlPoint> selected_;
};
