#pragma once
// The 3D picture window "图片立体浏览": a canvas filling the window, the window logic (gl3d/OpenGLWindow.h) on
// it, the popup menu drawn with QMenu, its keys and mouse, and its position kept in "立体图片方式窗口定位".
#include <QDialog>
#include <memory>

#include "gl3d/OpenGLWindow.h"

class ucCanvas;
class cPopupMenu6;
class Cscrollinfo;

namespace coffrel::gl3d {

class FormOpenGL : public QDialog {
    Q_OBJECT
public:
    explicit FormOpenGL(QWidget* parent = nullptr);
    ~FormOpenGL() override;

    OpenGLWindow& window() { return *m_window; }
    ucCanvas* canvasWidget() const { return m_canvas; }
    cPopupMenu6* menu() const { return m_menu.get(); }
    // Loads the window (its renderer first); false with the reason shown when OpenGL is not there.
    bool load();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    ucCanvas* m_canvas;
    std::unique_ptr<OpenGLWindow> m_window;
    std::unique_ptr<cPopupMenu6> m_menu;
    QString m_menuName;
    std::unique_ptr<Cscrollinfo> m_tipSource;
    double m_savedW = 0, m_savedH = 0;
};

}  // namespace coffrel::gl3d
