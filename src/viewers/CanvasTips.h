#pragma once
// What every canvas window shares for its tips and its picture saves: the popup tips on the canvas's popup layer
// (one box at a time, titled "提示信息", where the user last dragged one, else centred 20 pixels above the
// bottom), the one-second tip clock (a random tip every ten seconds while the popup-tips setting is on, then a
// box shown for 16 seconds or more taken away), and the saves of what the canvas shows as jpg, png, pdf or svg (the
// vector kinds through cairo's own surfaces, ucCanvasModel::saveAs). The book windows, the text-on-picture window
// and the 3D window use one each.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "composer/cPopupsrf.h"
#include "drawing/ControlPoints.h"

class ucCanvasModel;
class cControlPoint;

namespace coffrel {

class CanvasTips : public QObject {
    Q_OBJECT
public:
    explicit CanvasTips(QObject* parent = nullptr);
    ~CanvasTips() override;

    // The popup layer on the canvas (again after the canvas was remade or resized); null unbinds it.
    void bind(ucCanvasModel* canvas);
    // The tip clock, one tick a second.
    void start() { m_clock.start(); }
    void stop() { m_clock.stop(); }
    bool running() const { return m_clock.isActive(); }

    // One tip on the canvas; nothing while the canvas is hidden.
    void show(const QString& text);
    // One tick: on a tenth second with popup tips on, a random tip; then an old box taken away.
    void tick();
    // A control point of the popup layer picked, or asked to go (no question; the layer shows its points).
    void select(const QString& key) { m_popups.setCurrBoxKey(key); }
    void remove(const QString& key);
    // Every box taken away.
    void clear();

    cPopupsrf& popups() { return m_popups; }
    QString lastTip() const { return m_last; }
    // Where the next tip goes (0, 0: the default place).
    double popupX() const { return m_x; }
    double popupY() const { return m_y; }

    // A random tip text (a Cscrollinfo's getRndText); unset or empty: no timed tips.
    std::function<QString()> tipText;

signals:
    void shown(const QString& text);

private:
    cPopupsrf m_popups;
    QPointer<ucCanvasModel> m_canvas;
    QTimer m_clock;
    QString m_last;
    double m_x = 0, m_y = 0;
};

// The save-file dialog titled "请选择一个<type>文件" on "*.<type>", then the canvas saved as that type; a
// cancelled dialog ends it quietly (true), a failed save shows "保存文件出错！" through `tips` (when given) and
// answers false.
bool exportCanvas(ucCanvasModel& canvas, const QString& type, CanvasTips* tips);
// The same with the dialog "请选择新一个图片文件(jpg,png)" on "*.jpg;*.png", the type from the chosen name.
bool saveCanvasAs(ucCanvasModel& canvas, CanvasTips* tips);

}  // namespace coffrel
