/*
 * Hosts a book controller in a borderless window. attach() feeds canvas events to the controller
 * and fills the controller's callbacks with window actions, so it has to run before the first
 * show, which sizes the canvas and loads the book. Later resizes reach the canvas model first and
 * then the controller. Closing unloads the controller once and emits closed(), which ends the
 * event loop in exec().
 */
#include "viewers/widgets/BookForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QEventLoop>
#include <QRegion>
#include <QWheelEvent>
#include <cmath>

#include "drawing/widgets/ucCanvas.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/QtPopupMenu.h"
#include "ui/widgets/MSubclass.h"

BookForm::BookForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("高级文本阅读"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_canvas = new ucCanvas(this);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
}

BookForm::~BookForm() = default;

void BookForm::attach(coffrel::books::BookWindow* ctl)
{
    m_base = ctl;
    ucCanvasModel* model = m_canvas->model();
    connect(model, &ucCanvasModel::mouseDownAt, ctl, &coffrel::books::BookWindow::mouseDownAt);
    connect(model, &ucCanvasModel::keyPressed, this, [this, ctl](int key, int shift) {
        ctl->keyPressed(MSubclass::windowKeyCode(key, QApplication::keyboardModifiers()), shift);
    });
    connect(model, &ucCanvasModel::refreshRequest, this, [model] { model->redraw(true); });
    connect(model, &ucCanvasModel::statusMessage, ctl, &coffrel::books::BookWindow::showPopupMessage);
    ctl->closeWindow = [this] { close(); };
    // Leaving out user input lets paints and timers run during long work without a click or key
    // re-entering the controller.
    ctl->processEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    ctl->showMenuAt = [this, ctl](double x, double y) {
        cPopupMenu6* menu = ctl->menu();
        if (!menu)
            return;
        if (menu->currentMenu() != ctl->menuName())
            menu->restoreMenuSet(ctl->menuName());
        setProperty("Tag", QStringLiteral("menuing"));
        // Canvas pixels become menu units at 15 each: a click at x 100 with the canvas at 0 is
        // passed as 1500.
        const double tx = 15.0, ty = 15.0;
        menu->showMenu(std::llround((m_canvas->x() + x) * tx), std::llround((m_canvas->y() + y) * ty));
        setProperty("Tag", QString());
    };
    ctl->setOnTop = [this](bool on) {
        // Changing a window flag hides the window, so its visibility is noted first and restored
        // after. This show() reaches showEvent() again, where m_loaded prevents a second load.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            show();
        activateWindow();
        setFocus();
    };
    ctl->setEllipseShape = [this](bool ellipse) { applyShape(ellipse); };
    // The tip source only lends its random tips; it never runs its own ticker.
    m_tips = std::make_unique<Cscrollinfo>();
    m_tips->stopit();
    ctl->tipText = [this] { return m_tips ? m_tips->getRndText() : QString(); };
}

void BookForm::applyShape(bool ellipse)
{
    m_ellipse = ellipse;
    const int w = width(), h = height();
    // The oval keeps 3 pixels clear on each side: 800 x 600 gives 794 x 594 at (3,3). At 6 pixels
    // or less nothing would remain, so the mask is dropped.
    if (ellipse && w > 6 && h > 6)
        setMask(QRegion(3, 3, w - 6, h - 6, QRegion::Ellipse));
    else
        clearMask();
    update();
}

void BookForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    m_canvas->setGeometry(0, 0, width(), height());
    // The model gets its real size, at least 1 x 1, before load() runs.
    m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    if (m_base)
        m_base->load();
    // The popup menu draws with QMenu.
    if (cPopupMenu6* menu = m_base ? m_base->menu() : nullptr) {
        menu->setOwnerHwnd(this);
        menu->setPresenter(std::make_unique<QtPopupMenuPresenter>());
    }
    if (m_resizeAfterLoad && m_base)
        m_base->resized();
    m_canvas->setFocus();
}

void BookForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (isMinimized())
        return;
    m_canvas->setGeometry(0, 0, width(), height());
    // A mask does not follow the window's size, so the oval is cut again.
    if (m_ellipse)
        applyShape(true);
    if (m_loaded) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
        if (m_base)
            m_base->resized();
        QApplication::restoreOverrideCursor();
    }
}

void BookForm::wheelEvent(QWheelEvent* e)
{
    if (m_base)
        m_base->wheel(e->angleDelta().y());
    e->accept();
}

void BookForm::closeEvent(QCloseEvent* e)
{
    if (m_loaded && !m_unloaded) {
        m_unloaded = true;
        if (m_base)
            m_base->unload();
    }
    QWidget::closeEvent(e);
    emit closed();
}

void BookForm::exec()
{
    setWindowModality(Qt::ApplicationModal);
    // The whole screen's work area first: a desktop without a window manager does not maximise.
    if (QScreen* s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    showMaximized();
    QEventLoop loop;
    connect(this, &BookForm::closed, &loop, &QEventLoop::quit);
    // The controller can close the window while it is being shown; closed() has then already
    // passed, and waiting here would never end.
    if (isVisible())
        loop.exec();
}
