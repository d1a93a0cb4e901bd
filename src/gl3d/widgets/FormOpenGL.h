#pragma once
// The 3D picture window "图片立体浏览": a canvas window's widget (composition/widgets/CanvasWindowForm.h) with the
// window logic of gl3d/OpenGLWindow.h, its menu, and its position kept in "立体图片方式窗口定位". The hourglass
// shows from the window's making until its canvas has been painted with the first picture (or the window goes).
#include <memory>

#include "common/WaitCursor.h"
#include "composition/widgets/CanvasWindowForm.h"
#include "gl3d/OpenGLWindow.h"

namespace coffrel::gl3d {

class FormOpenGL : public coffrel::composition::CanvasWindowForm {
    Q_OBJECT
public:
    explicit FormOpenGL(QWidget* parent = nullptr);
    ~FormOpenGL() override;

    OpenGLWindow& window() { return *m_window; }
    // Loads the window (its renderer first); false with the reason shown when OpenGL is not there.
    bool load();

    // True while the hourglass of the opening shows.
    bool opening() const { return m_opening != nullptr; }

protected:
    void done(int r) override;

private:
    std::unique_ptr<coffrel::WaitCursor> m_opening;
    std::unique_ptr<OpenGLWindow> m_window;
};

}  // namespace coffrel::gl3d
