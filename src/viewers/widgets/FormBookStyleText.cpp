#include "viewers/widgets/FormBookStyleText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QWheelEvent>
#include <cmath>

#include "common/cInifile.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/widgets/QtPopupMenu.h"

FormBookStyleText::FormBookStyleText(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("高级文本阅读"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_canvas = new ucCanvas(this);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_ctl = std::make_unique<coffrel::books::TextBookWindow>(m_canvas->model());
    ucCanvasModel* model = m_canvas->model();
    connect(model, &ucCanvasModel::mouseDownAt, m_ctl.get(), &coffrel::books::TextBookWindow::mouseDownAt);
    connect(model, &ucCanvasModel::keyPressed, this, [this](int key, int shift) {
        m_ctl->keyPressed(vbKeyCode(key, QApplication::keyboardModifiers()), shift);
    });
    connect(model, &ucCanvasModel::refreshRequest, this, [model] { model->redraw(true); });
    connect(model, &ucCanvasModel::statusMessage, m_ctl.get(), &coffrel::books::TextBookWindow::showPopupMessage);
    m_ctl->closeWindow = [this] { close(); };
    m_ctl->processEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    m_ctl->showMenuAt = [this](double x, double y) {
        cPopupMenu6* menu = m_ctl->menu();
        if (!menu)
            return;
        if (menu->currentMenu() != m_ctl->menuName())
            menu->restoreMenuSet(m_ctl->menuName());
        const double tx = 15.0, ty = 15.0;
        menu->showMenu(std::llround((m_canvas->x() + x) * tx), std::llround((m_canvas->y() + y) * ty));
    };
}

FormBookStyleText::~FormBookStyleText()
{
    if (m_loaded && !m_unloaded)
        m_ctl->unload();
}

int FormBookStyleText::vbKeyCode(int qtKey, Qt::KeyboardModifiers mods)
{
    const bool keypad = mods & Qt::KeypadModifier;
    switch (qtKey) {
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Plus:
            return keypad ? 107 : 187;
        case Qt::Key_Minus:
            return keypad ? 109 : 189;
        default:
            return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) ? qtKey : 0;
    }
}

void FormBookStyleText::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    m_canvas->setGeometry(0, 0, width(), height());
    m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    // The popup menu draws with QMenu.
    m_ctl->load();
    if (cPopupMenu6* menu = m_ctl->menu()) {
        menu->setOwnerHwnd(this);
        menu->setPresenter(std::make_unique<QtPopupMenuPresenter>());
    }
    m_canvas->setFocus();
}

void FormBookStyleText::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (isMinimized())
        return;
    m_canvas->setGeometry(0, 0, width(), height());
    if (m_loaded) {
        m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
        m_ctl->resized();
    }
}

void FormBookStyleText::wheelEvent(QWheelEvent* e)
{
    m_ctl->wheel(e->angleDelta().y());
    e->accept();
}

void FormBookStyleText::closeEvent(QCloseEvent* e)
{
    if (m_loaded && !m_unloaded) {
        m_unloaded = true;
        m_ctl->unload();
    }
    QWidget::closeEvent(e);
    emit closed();
}

void FormBookStyleText::exec()
{
    setWindowModality(Qt::ApplicationModal);
    showMaximized();
    QEventLoop loop;
    connect(this, &FormBookStyleText::closed, &loop, &QEventLoop::quit);
    if (isVisible())
        loop.exec();
}
