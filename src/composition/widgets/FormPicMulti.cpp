#include "composition/widgets/FormPicMulti.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/Clock.h"
#include "composition/MultiPictureMenu.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"

namespace coffrel::composition {

namespace {
const QString positionSection = QStringLiteral("多图组合方式窗口定位");
}

FormPicMulti::FormPicMulti(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPicMulti"));
    setWindowTitle(QStringLiteral("多图浏览"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    if (QWidget* main = QApplication::activeWindow())
        setWindowIcon(main->windowIcon());
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    setFont(f);
    m_canvas = new ucCanvas(this);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_canvas->installEventFilter(this);
    ucCanvasModel* model = m_canvas->model();
    model->setVisible(false);
    m_window = std::make_unique<PicMultiWindow>(*model);
    m_menu = newPopupMenu(this);
    if (Modmenus::setPopupMenuStyle(m_menu.get()))
        m_menuName = buildMultiPictureMenu(m_menu.get());

    connect(m_window.get(), &PicMultiWindow::showMsg, this, &FormPicMulti::showTip);
    connect(model, &ucCanvasModel::statusMessage, this, &FormPicMulti::showTip);
    connect(model, &ucCanvasModel::mouseDownAt, this, [this](int b, int s, double x, double y) {
        setProperty("Tag", b == 1 ? QString() : QStringLiteral("menuing"));
        m_window->mouseDown(b, s, x, y);
    });
    connect(model, &ucCanvasModel::keyPressed, this, [this](int key, int shift) {
        m_window->keyCommand(MSubclass::windowKeyCode(key, QApplication::keyboardModifiers()), shift);
    });
    connect(model, &ucCanvasModel::cpSelected, this, [this](cControlPoint* cp) { m_window->selectPart(cp); });
    connect(model, &ucCanvasModel::cpDoubleClicked, this, [this](cControlPoint* cp) { m_window->deletePart(cp); });
    connect(model, &ucCanvasModel::refreshRequest, this, [this] { m_window->redrawPicItems(true); });
    connect(m_menu.get(), &cPopupMenu6::Click, this, [this](int item) {
        setProperty("Tag", QString());
        if (item > 0)
            m_window->menuCommand(m_menu->keyOfItem(item));
    });
    m_window->closeWindow = [this] { close(); };
    m_window->scaleWindow = [this](int percent) {
        const double k = 1 + percent / 100.0;
        m_savedW = std::max(200.0, m_savedW * k);
        m_savedH = std::max(150.0, m_savedH * k);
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

FormPicMulti::~FormPicMulti()
{
    m_window.reset();
}

void FormPicMulti::load()
{
    if (m_loaded)
        return;
    formSettings(positionSection, this, false);
    if (QScreen* screen = QApplication::primaryScreen())
        setGeometry(screen->geometry());
    m_savedW = width();
    m_savedH = height();
    m_canvas->setGeometry(0, 0, width(), height());
    m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    m_menu->setPresenter(std::make_unique<QtPopupMenuPresenter>());
    m_window->load();
    // The tip source only hands out random tips: its own ticker stays stopped.
    m_tips = std::make_unique<Cscrollinfo>();
    m_tips->stopit();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &FormPicMulti::tick);
    m_timer->start();
    m_loaded = true;
}

void FormPicMulti::showTip(const QString& text)
{
    if (text.isEmpty() || !isVisible())
        return;
    const QPoint at = m_canvas->mapToGlobal(QPoint(m_canvas->width() / 2, m_canvas->height() - 20));
    QToolTip::showText(at, text, m_canvas);
}

void FormPicMulti::tick()
{
    if (!m_tips || systemSettings().showPopupSrf == 0)
        return;
    if (coffrel::appClock().now().time().second() % 10 == 0)
        showTip(m_tips->getRndText());
}

void FormPicMulti::showEvent(QShowEvent* e)
{
    load();
    QDialog::showEvent(e);
    m_canvas->setGeometry(0, 0, width(), height());
    if (m_canvas->model()->canvasWidth() != width() || m_canvas->model()->canvasHeight() != height())
        m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    m_window->activate();
    m_canvas->setFocus();
}

void FormPicMulti::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!m_window->loaded() || isMinimized())
        return;
    m_canvas->setGeometry(0, 0, width(), height());
    m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    m_window->resized();
}

void FormPicMulti::done(int r)
{
    if (m_timer)
        m_timer->stop();
    m_tips.reset();
    if (m_window->loaded()) {
        m_window->unload();
        formSettings(positionSection, this, true);
    }
    QDialog::done(r);
}

bool FormPicMulti::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_canvas && e->type() == QEvent::Wheel) {
        m_window->wheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void FormPicMulti::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        const QPointF p = m_canvas->mapFrom(this, e->position().toPoint());
        m_window->mouseDown(2, 0, p.x(), p.y());
        return;
    }
    QDialog::mousePressEvent(e);
}

}  // namespace coffrel::composition
