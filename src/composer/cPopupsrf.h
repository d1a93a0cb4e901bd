#pragma once
// cPopupsrf: the popup text layer of a picture window. Short-lived text boxes (status and hint texts) drawn on
// the canvas's popup layer, in the order they were added, each draggable by its control point (tag "popup;0").
// The window's clock takes them away once the current one is old (currentBoxAge).
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "composer/CImageTextBox.h"
#include "drawing/LayerHooks.h"

class ucCanvasModel;
class cControlPoint;

class cPopupsrf : public QObject, public PopupTextLayer {
    Q_OBJECT
public:
    explicit cPopupsrf(QObject* parent = nullptr);
    ~cPopupsrf() override;

    // Binds the layer to the canvas and its control points.
    void init(ucCanvasModel* uc);
    // A popup box centred at (x, y), made current; its key, "" when none could be made.
    QString addtextsrf(const QString& text, double x, double y, qint32 fcolor, float fsize, bool fbold,
                       const QString& title) override;
    // A rendered popup box, not added.
    std::unique_ptr<CImageTextBox> genTextSrf(const QString& text, qint32 fcolor, float fsize, bool fbold);
    // The popup layer cleared and every box drawn on it.
    void draw() override;
    void refresh(bool showCP);
    void remove(const QString& key);
    // Every box and its point go; no box is current afterwards.
    void removeAll() override;
    void movesrf(const QString& key, double x, double y);
    CImageTextBox* itBox(const QString& key) const;
    QString currBoxKey() const { return m_currKey; }
    void setCurrBoxKey(const QString& k) { m_currKey = k; }
    // The current box; null when none is (before the first popup, after removeAll).
    CImageTextBox* currITBox() const { return itBox(m_currKey); }
    // Seconds the current box has been shown; -1 when there is none.
    double currentBoxAge() const;
    double width(const QString& key) const;
    double height(const QString& key) const;
    int count() const { return int(m_boxes.size()); }

signals:
    void showMsg(const QString& msg);
    void positionChanged(const QString& key, double& x, double& y);

private:
    void onPointChanging(cControlPoint* p, double& x, double& y);

    std::vector<std::unique_ptr<CImageTextBox>> m_boxes;
    QString m_currKey;
    QPointer<ucCanvasModel> m_canvas;
};
