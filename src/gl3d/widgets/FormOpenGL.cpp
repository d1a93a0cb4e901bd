#include "gl3d/widgets/FormOpenGL.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cmath>

#include "common/Dialogs.h"
#include "drawing/widgets/ucCanvas.h"
#include "gl3d/OpenGLMenu.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"
#include "ui/widgets/MSubclass.h"

namespace coffrel::gl3d {

namespace {
const QString positionSection = QStringLiteral("立体图片方式窗口定位");
}

FormOpenGL::FormOpenGL(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormOpenGL"));
    setWindowTitle(QStringLiteral("图片立体浏览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    if (QWidget* main = QApplication::activeWindow())
        setWindowIcon(main->windowIcon());
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    setFont(f);
    m_canvas = new ucCanvas(this);
    ucCanvasModel* model = m_canvas->model();
    model->setVisible(false);
    m_window = std::make_unique<OpenGLWindow>(*model);
    m_menu = newPopupMenu(this);
    m_menuName = buildOpenGLMenu(m_menu.get());

    connect(model, &ucCanvasModel::mouseDownAt, this, [this](int b, int s, double x, double y) {
        m_window->mouseDown(b, s, x, y);
    });
    connect(model, &ucCanvasModel::mouseMoveAt, this, [this](int b, int s, double x, double y) {
        m_window->mouseMove(b, s, x, y);
    });
    connect(model, &ucCanvasModel::mouseUpAt, this, [this](int b, int s, double x, double y) {
        m_window->mouseUp(b, s, x, y);
    });
    connect(model, &ucCanvasModel::keyPressed, this, [this](int key, int shift) {
        m_window->keyCommand(MSubclass::windowKeyCode(key, QApplication::keyboardModifiers()), shift);
    });
    connect(model, &ucCanvasModel::cpSelected, this, [this](cControlPoint* cp) { m_window->pointSelected(cp); });
    connect(model, &ucCanvasModel::cpDoubleClicked, this,
            [this](cControlPoint* cp) { m_window->pointDeleteRequested(cp); });
    connect(model, &ucCanvasModel::statusMessage, this, [this](const QString& m) { m_window->showTip(m); });
    // The tip source only lends its random tips; it never runs its own ticker.
    m_tipSource = std::make_unique<Cscrollinfo>();
    m_tipSource->stopit();
    m_window->tips().tipText = [this] { return m_tipSource ? m_tipSource->getRndText() : QString(); };
    // A point let go (the picture's centre, a text box): the picture is rendered at its new place.
    connect(model, &ucCanvasModel::refreshRequest, this, [this] { m_window->renderPicture(true); });
    connect(m_menu.get(), &cPopupMenu6::Click, this, [this](int item) {
        setProperty("Tag", QString());
        if (item > 0)
            m_window->menuCommand(m_menu->keyOfItem(item));
    });
    m_window->closeWindow = [this] { close(); };
    // W and E scale the size the window had when it loaded, step by step; a resize by hand in between is not
    // taken up.
    m_window->scaleWindow = [this](int percent) {
        const double f = 1 + percent / 100.0;
        m_savedW = std::max(200.0, m_savedW * f);
        m_savedH = std::max(150.0, m_savedH * f);
        resize(int(std::lround(m_savedW)), int(std::lround(m_savedH)));
    };
    m_window->showMenuAt = [this](double x, double y) {
        if (m_menuName.isEmpty())
            return;
        if (m_menu->currentMenu() != m_menuName)
            m_menu->restoreMenuSet(m_menuName);
        setProperty("Tag", QStringLiteral("menuing"));
        m_menu->showMenu(std::llround((m_canvas->x() + x) * 15.0), std::llround((m_canvas->y() + y) * 15.0));
    };
}

FormOpenGL::~FormOpenGL()
{
    m_window.reset();
}

bool FormOpenGL::load()
{
    if (QScreen* screen = QApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    formSettings(positionSection, this, false);
    m_savedW = width();
    m_savedH = height();
    m_canvas->setGeometry(0, 0, width(), height());
    m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    m_menu->setPresenter(std::make_unique<QtPopupMenuPresenter>());
    if (!m_window->load()) {
        Dialogs::msgBox(m_window->lastError(), 0, windowTitle());
        return false;
    }
    return true;
}

void FormOpenGL::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_canvas->setGeometry(0, 0, width(), height());
    if (m_canvas->model()->canvasWidth() != width() || m_canvas->model()->canvasHeight() != height())
        m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    m_window->activate();
    m_canvas->setFocus();
}

void FormOpenGL::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!m_window->loaded() || isMinimized())
        return;
    m_canvas->setGeometry(0, 0, width(), height());
    m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    m_window->resized();
}

void FormOpenGL::done(int r)
{
    if (m_window->loaded()) {
        formSettings(positionSection, this, true);
        m_window->unload();
    }
    QDialog::done(r);
}

}  // namespace coffrel::gl3d
