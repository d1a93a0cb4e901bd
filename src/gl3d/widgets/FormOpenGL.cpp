#include "gl3d/widgets/FormOpenGL.h"

#include <QApplication>
#include <QScreen>

#include "common/Dialogs.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/OpenGLMenu.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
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

namespace {
// Beside the window's place: the size of the screen area it was kept on, and of the canvas its layout was
// written at ("1024x768").
const char* const kScreenSize = "ScreenSize";
const char* const kCanvasSize = "CanvasSize";

QString sizeText(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QSize sizeOf(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0, h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
    return okW && okH && w > 0 && h > 0 ? QSize(w, h) : QSize();
}

QSize keptSize(const QString& section, const char* key)
{
    QString text;
    getIniSectionVar(section, QString::fromLatin1(key), text);
    return sizeOf(text);
}
}  // namespace

void FormOpenGL::done(int r)
{
    m_opening.reset();
    // The layout is written as the window unloads, at the canvas's size now.
    if (window().loaded()) {
        if (QScreen* s = screen())
            putIniSectionValue(m_positionSection, QString::fromLatin1(kScreenSize), sizeText(s->availableGeometry().size()));
        putIniSectionValue(m_positionSection, QString::fromLatin1(kCanvasSize),
                           sizeText(QSize(window().canvas().canvasWidth(), window().canvas().canvasHeight())));
    }
    CanvasWindowForm::done(r);
}

bool FormOpenGL::load()
{
    QScreen* screen = QApplication::primaryScreen();
    if (screen)
        setGeometry(screen->availableGeometry());
    // The place kept at closing comes back on a screen of the size it was kept on. On another one the window
    // covers this screen as on its first opening: a size a smaller screen forced on it was no choice of the
    // user's.
    const QSize keptScreen = keptSize(m_positionSection, kScreenSize);
    m_window->setKeptCanvasSize(keptSize(m_positionSection, kCanvasSize));
    formSettings(m_positionSection, this, false);
    if (screen && keptScreen.isValid() && keptScreen != screen->availableGeometry().size())
        setGeometry(screen->availableGeometry());
    // The first size fits the screen, frame included, before the canvas, the renderer and the layout take it:
    // the picture is laid out once, at the size it is shown at.
    fitWindowToScreen(this);
    loadFrame();
    if (!m_window->load()) {
        m_opening.reset();
        Dialogs::msgBox(m_window->lastError(), 0, windowTitle());
        return false;
    }
    return true;
}

}  // namespace coffrel::gl3d
