#include "gl3d/widgets/FormOpenGL.h"

#include <QApplication>
#include <QScreen>

#include "common/Dialogs.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/OpenGLMenu.h"
#include "ui/MenuLook.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel::gl3d {

FormOpenGL::FormOpenGL(QWidget* parent)
    : CanvasWindowForm(QStringLiteral("FormOpenGL"), QStringLiteral("图片立体浏览"),
                       QStringLiteral("立体图片方式窗口定位"), parent),
      m_opening(std::make_unique<coffrel::WaitCursor>())
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The first paint of the canvas once shown holds the first picture (the activation renders it first).
    connect(model(), &ucCanvasModel::painted, this, [this] {
        if (model()->visible())
            m_opening.reset();
    });
    m_window = std::make_unique<OpenGLWindow>(*model());
    attach(m_window.get(), Modmenus::setPopupMenuStyle(m_menu.get()) ? buildOpenGLMenu(m_menu.get()) : QString());
}

FormOpenGL::~FormOpenGL()
{
    m_window.reset();
}

void FormOpenGL::done(int r)
{
    m_opening.reset();
    CanvasWindowForm::done(r);
}

bool FormOpenGL::load()
{
    if (QScreen* screen = QApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    formSettings(m_positionSection, this, false);
    loadFrame();
    if (!m_window->load()) {
        m_opening.reset();
        Dialogs::msgBox(m_window->lastError(), 0, windowTitle());
        return false;
    }
    return true;
}

}  // namespace coffrel::gl3d
