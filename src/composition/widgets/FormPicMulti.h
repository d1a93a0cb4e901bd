#pragma once
// The multi-picture window "多图浏览": a borderless window over the whole screen filled by a canvas, the window
// logic (composition/PicMultiWindow.h) on it, its popup menu, keys and wheel, and its position kept in
// "多图组合方式窗口定位".
#include <QDialog>
#include <memory>

#include "viewers/CanvasTips.h"
#include "composition/PicMultiWindow.h"

class ucCanvas;
class cPopupMenu6;
class Cscrollinfo;

namespace coffrel::composition {

class FormPicMulti : public QDialog {
    Q_OBJECT
public:
    explicit FormPicMulti(QWidget* parent = nullptr);
    ~FormPicMulti() override;

    PicMultiWindow& window() { return *m_window; }
    ucCanvas* canvasWidget() const { return m_canvas; }
    cPopupMenu6* menu() const { return m_menu.get(); }
    QString menuName() const { return m_menuName; }
    coffrel::CanvasTips& tips() { return m_tips; }
    // Loading: the screen covered, the layout read (or one default item).
    void load();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void showTip(const QString& text);

    ucCanvas* m_canvas;
    std::unique_ptr<PicMultiWindow> m_window;
    std::unique_ptr<cPopupMenu6> m_menu;
    QString m_menuName;
    double m_savedW = 0, m_savedH = 0;
    bool m_loaded = false;
    // The window's messages and timed tips as popups on the canvas.
    coffrel::CanvasTips m_tips;
    std::unique_ptr<Cscrollinfo> m_tipSource;
};

}  // namespace coffrel::composition
