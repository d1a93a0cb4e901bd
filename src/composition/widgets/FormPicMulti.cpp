#include "composition/widgets/FormPicMulti.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>

#include "app/SystemSettings.h"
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
    // A popup's point selects it, a double click takes it away; the window's own parts go to the window.
    connect(model, &ucCanvasModel::cpSelected, this, [this](cControlPoint* cp) {
        if (cp && cp->kind().compare(QLatin1String("popup"), Qt::CaseInsensitive) == 0)
            m_tips.select(cp->key());
        else
            m_window->selectPart(cp);
    });
    connect(model, &ucCanvasModel::cpDoubleClicked, this, [this](cControlPoint* cp) {
        if (cp && cp->kind().compare(QLatin1String("popup"), Qt::CaseInsensitive) == 0)
            m_tips.remove(cp->key());
        else
            m_window->deletePart(cp);
    });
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
    m_tipSource = std::make_unique<Cscrollinfo>();
    m_tipSource->stopit();
    m_tips.tipText = [this] { return m_tipSource ? m_tipSource->getRndText() : QString(); };
    m_tips.bind(m_canvas->model());
    m_tips.start();
    m_loaded = true;
}

void FormPicMulti::showTip(const QString& text)
{
    if (!text.isEmpty())
        m_tips.show(text);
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
    m_tips.stop();
    m_tips.clear();
    m_tips.bind(nullptr);
    m_tipSource.reset();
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
