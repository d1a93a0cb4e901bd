#include "gl3d/widgets/FormOpenGL.h"

#include <QApplication>
#include <QScreen>

#include "common/Dialogs.h"
#include "gl3d/OpenGLMenu.h"
#include "ui/MenuLook.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel::gl3d {

FormOpenGL::FormOpenGL(QWidget* parent)
    : CanvasWindowForm(QStringLiteral("FormOpenGL"), QStringLiteral("图片立体浏览"),
                       QStringLiteral("立体图片方式窗口定位"), parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_window = std::make_unique<OpenGLWindow>(*model());
    attach(m_window.get(), Modmenus::setPopupMenuStyle(m_menu.get()) ? buildOpenGLMenu(m_menu.get()) : QString());
}

FormOpenGL::~FormOpenGL()
{
    m_window.reset();
}

bool FormOpenGL::load()
{
    if (QScreen* screen = QApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    formSettings(m_positionSection, this, false);
    loadFrame();
    if (!m_window->load()) {
        Dialogs::msgBox(m_window->lastError(), 0, windowTitle());
        return false;
    }
    return true;
}

}  // namespace coffrel::gl3d
