#pragma once
// The widget of a canvas window (composition/CanvasWindow.h), shared by the multi-picture and 3D windows: a
// canvas filling the window, the canvas's mouse, keys, wheel and control points handed to the window logic, the
// popup menu shown at the point of a right click (its chosen key to the window's menu command), the tip source
// lending its random tips, W and E scaling the window from the size it loaded with, and the window position kept
// in the window's own settings section.
#include <QDialog>
#include <memory>

#include "composition/CanvasWindow.h"

class ucCanvas;
class cPopupMenu6;
class Cscrollinfo;

namespace coffrel::composition {

class CanvasWindowForm : public QDialog {
    Q_OBJECT
public:
    ~CanvasWindowForm() override;

    ucCanvas* canvasWidget() const { return m_canvas; }
    cPopupMenu6* menu() const { return m_menu.get(); }
    QString menuName() const { return m_menuName; }
    coffrel::CanvasTips& tips() { return m_logic->tips(); }

protected:
    // The window titled and named, its canvas made (hidden until the first activation).
    CanvasWindowForm(const QString& objectName, const QString& title, const QString& positionSection,
                     QWidget* parent);
    ucCanvasModel* model() const;
    // The window logic made on model(), bound to the canvas and the menu built under menuName.
    void attach(CanvasWindow* logic, const QString& menuName);
    // Loading, after the window took its place: the size W and E scale from, the canvas over the window, the
    // menu shown on screen.
    void loadFrame();
    void fitCanvas();

    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Closing: the window unloads and its position is saved.
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    ucCanvas* m_canvas;
    std::unique_ptr<cPopupMenu6> m_menu;
    QString m_menuName;
    const QString m_positionSection;
    double m_savedW = 0, m_savedH = 0;

private:
    CanvasWindow* m_logic = nullptr;
    std::unique_ptr<Cscrollinfo> m_tipSource;
};

}  // namespace coffrel::composition
