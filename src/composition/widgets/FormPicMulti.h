#pragma once
// The multi-picture window "多图浏览": a borderless window over the whole screen, a canvas window's widget
// (CanvasWindowForm.h) with the window logic of composition/PicMultiWindow.h, its menu, and its position kept in
// "多图组合方式窗口定位".
#include <memory>

#include "composition/PicMultiWindow.h"
#include "composition/widgets/CanvasWindowForm.h"

namespace coffrel::composition {

class FormPicMulti : public CanvasWindowForm {
    Q_OBJECT
public:
    explicit FormPicMulti(QWidget* parent = nullptr);
    ~FormPicMulti() override;

    PicMultiWindow& window() { return *m_window; }
    // Loading: the screen covered, the layout read (or one default item).
    void load();

protected:
    void showEvent(QShowEvent* e) override;
    // A right click beside the canvas shows the menu as one on it.
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::unique_ptr<PicMultiWindow> m_window;
    bool m_loaded = false;
};

}  // namespace coffrel::composition
