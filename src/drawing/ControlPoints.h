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

    QString key() const { return m_key; }
    QString tag() const { return m_tag; }
    void setTag(const QString& t) { m_tag = t; }
    // The tag's first field (before ";"), and its n-th field (0-based).
    QString kind() const { return m_tag.section(QLatin1Char(';'), 0, 0); }
    QString tagField(int n) const { return m_tag.section(QLatin1Char(';'), n, n); }
    QString toolTipText() const { return m_toolTip; }
    void setToolTipText(const QString& t) { m_toolTip = t; }

    double x() const { return m_x; }
    double y() const { return m_y; }
    void setX(double v) { m_x = v; }
    void setY(double v) { m_y = v; }
    void setPosition(double x, double y)
    {
        m_x = x;
        m_y = y;
    }
    qint32 color() const { return m_color; }
    void setColor(qint32 c) { m_color = c; }
    double alpha() const { return m_alpha; }
    void setAlpha(double a) { m_alpha = a; }
    double radius() const { return m_radius; }
    void setRadius(double r) { m_radius = r; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    // An extent the owner may attach (the size of what the point stands for; it is hit anywhere on it).
    double extentWidth() const { return m_extentW; }
    double extentHeight() const { return m_extentH; }
    void setExtent(double w, double h)
    {
        m_extentW = w;
        m_extentH = h;
    }
    // Whether the user holds the point (pressed and not yet released).
    bool pressed() const { return m_pressed; }
    bool selected() const { return m_selected; }
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool h) { m_highlighted = h; }

    // Whether (x, y) lies on the point (its radius, at least 4 pixels, for small points), or within its extent
    // centred on it when it has one.
    bool hit(double x, double y) const;
    void draw(cCairoContext& cc) const;

signals:
    void PositionChanging(double& newX, double& newY);

private:
    friend class cControlPoints;
    QString m_key, m_tag, m_toolTip;
    double m_x, m_y;
    qint32 m_color;
    double m_radius, m_alpha;
    bool m_visible;
    double m_extentW = 0, m_extentH = 0;
    bool m_pressed = false, m_selected = false, m_highlighted = false;
};

class cControlPoints : public QObject {
    Q_OBJECT
public:
    explicit cControlPoints(QObject* parent = nullptr);
    ~cControlPoints() override;

    // Adds a point, or gives back the one the key already names (moved and restyled as asked).
    cControlPoint* add(const QString& key, double x, double y, qint32 color = 0x0000ff, double radius = 5,
                       double alpha = 1.0, bool visible = true);
    bool exists(const QString& key) const { return m_points.exists(key); }
    cControlPoint* item(const QString& key) const { return m_points.item(key); }
    cControlPoint* itemAt(int index) const { return m_points.itemAt(index); }
    int count() const { return m_points.count(); }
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
    cControlPoint* held() const { return m_held; }
    bool isDraggingPoint() const { return m_held != nullptr; }
    cControlPoint* selectedPoint() const { return m_selected; }

signals:
    void ControlPointPositionChanging(cControlPoint* point, double& newX, double& newY);

private:
    cCollection<cControlPoint*> m_points;
    QPointer<cControlPoint> m_held;
    QPointer<cControlPoint> m_selected;
};
