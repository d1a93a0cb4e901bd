/*
 * Wraps a canvas in a dialog and stands between it and a CanvasWindow, the logic that decides what
 * input means. The constructor makes the canvas and the menu, attach ties both to the logic, and
 * loadFrame fixes the size that scaling starts from. After that, canvas signals and wheel events
 * flow into the logic, while closing, scaling and the menu come back through functions attach
 * stores in it. attach has to run before the window is shown or closed, since showEvent and done
 * use m_logic without testing it.
 */
#include "composition/widgets/CanvasWindowForm.h"

#include <QApplication>
#include <QWheelEvent>
#include <cmath>

#include "drawing/widgets/ucCanvas.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"

namespace coffrel::composition {

CanvasWindowForm::CanvasWindowForm(const QString& objectName, const QString& title, const QString& positionSection,
                                   QWidget* parent)
    : QDialog(parent), m_positionSection(positionSection)
{
    setObjectName(objectName);
    setWindowTitle(title);
    if (QWidget* main = QApplication::activeWindow())
        setWindowIcon(main->windowIcon());
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    setFont(f);
    m_canvas = new ucCanvas(this);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_canvas->installEventFilter(this);
    m_canvas->model()->setVisible(false);
    m_menu = newPopupMenu(this);
}

CanvasWindowForm::~CanvasWindowForm() = default;

ucCanvasModel* CanvasWindowForm::model() const
{
    return m_canvas->model();
}

// Keeps a plain pointer to the logic, which the caller goes on owning. The functions stored in the
// logic capture this dialog, so they may be called only while the dialog lives.
void CanvasWindowForm::attach(CanvasWindow* logic, const QString& menuName)
{
    m_logic = logic;
    m_menuName = menuName;
    ucCanvasModel* m = model();
    // The tip source only lends its random tips; it never runs its own ticker.
    m_tipSource = std::make_unique<Cscrollinfo>();
    m_tipSource->stopit();
    logic->tips().tipText = [this] { return m_tipSource ? m_tipSource->getRndText() : QString(); };
    connect(m, &ucCanvasModel::statusMessage, logic, &CanvasWindow::showTip);
    // The "Tag" property is set before the logic sees the press: button 1 clears it, any other
    // button marks it "menuing". The menu's Click handler clears it again.
    connect(m, &ucCanvasModel::mouseDownAt, this, [this](int b, int s, double x, double y) {
        setProperty("Tag", b == 1 ? QString() : QStringLiteral("menuing"));
        m_logic->mouseDown(b, s, x, y);
    });
    connect(m, &ucCanvasModel::mouseMoveAt, logic, &CanvasWindow::mouseMove);
    connect(m, &ucCanvasModel::mouseUpAt, logic, &CanvasWindow::mouseUp);
    connect(m, &ucCanvasModel::keyPressed, this, [this](int key, int shift) {
        m_logic->keyCommand(MSubclass::windowKeyCode(key, QApplication::keyboardModifiers()), shift);
    });
    connect(m, &ucCanvasModel::cpSelected, logic, &CanvasWindow::selectPart);
    connect(m, &ucCanvasModel::cpDoubleClicked, logic, &CanvasWindow::deletePart);
    connect(m, &ucCanvasModel::refreshRequest, logic, &CanvasWindow::refreshRequested);
    // An item number of 0 or less carries no command; it just clears the "menuing" mark.
    connect(m_menu.get(), &cPopupMenu6::Click, this, [this](int item) {
        setProperty("Tag", QString());
        if (item > 0)
            m_logic->menuCommand(m_menu->keyOfItem(item));
    });
    logic->closeWindow = [this] { close(); };
    // W and E scale the size the window had when it loaded, step by step; a resize by hand in between is not
    // taken up. The window grows no larger than the screen: the size kept stops there too, so that E shrinks it
    // at once.
    logic->scaleWindow = [this](int percent) {
        // With 800 x 600 kept and percent 10, k is 1.1 and the new size 880 x 660. At 1800 wide on
        // a screen that allows 1900, 1980 is asked for but 1900 kept, so a following -10 gives
        // 1710. The uncut size goes to resizeWithinScreen, and a false answer from it brings up
        // the tip.
        const double k = 1 + percent / 100.0;
        const QSize most = largestClientSize(this);
        const double w = std::max(200.0, m_savedW * k), h = std::max(150.0, m_savedH * k);
        m_savedW = std::min(w, double(most.width()));
        m_savedH = std::min(h, double(most.height()));
        if (!resizeWithinScreen(this, QSize(int(std::lround(w)), int(std::lround(h)))))
            m_logic->showTip(windowAtScreenSizeText());
    };
    logic->showMenuAt = [this](double x, double y) {
        if (m_menuName.isEmpty())
            return;
        // The menu set is restored just when another one is current.
        if (m_menu->currentMenu() != m_menuName)
            m_menu->restoreMenuSet(m_menuName);
        setProperty("Tag", QStringLiteral("menuing"));
        // The canvas's own offset turns the canvas point into a window point, and showMenu is
        // given it times 15: x 100 on a canvas at 0 becomes 1500.
        m_menu->showMenu(std::llround((m_canvas->x() + x) * 15.0), std::llround((m_canvas->y() + y) * 15.0));
    };
}

void CanvasWindowForm::loadFrame()
{
    // Read at this moment, so the caller must have given the window its final place and size
    // first.
    m_savedW = width();
    m_savedH = height();
    fitCanvas();
    m_menu->setPresenter(std::make_unique<QtPopupMenuPresenter>());
}

void CanvasWindowForm::fitCanvas()
{
    m_canvas->setGeometry(0, 0, width(), height());
    // Setting the geometry may already have brought the model to this size through the widget's
    // own resize; the test spares a second one. A width or height of zero is raised to 1.
    if (model()->canvasWidth() != width() || model()->canvasHeight() != height())
        model()->resize(std::max(1, width()), std::max(1, height()));
}

// The canvas has its size before the logic is activated, and gets the focus last so that key
// presses go to it.
void CanvasWindowForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    fitCanvas();
    m_logic->activate();
    m_canvas->setFocus();
}

void CanvasWindowForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A resize that arrives before the logic is attached or loaded is left to fitCanvas, which
    // loadFrame and showEvent call. A minimized window keeps its layers as they are.
    if (!m_logic || !m_logic->loaded() || isMinimized())
        return;
    // The canvas model first: the canvas widget's own resize then finds it at its size and leaves it (it would
    // copy every layer over, only for them to be made anew here).
    model()->resize(std::max(1, width()), std::max(1, height()));
    m_canvas->setGeometry(0, 0, width(), height());
    m_logic->resized();
}

void CanvasWindowForm::done(int r)
{
    // A second call finds the logic unloaded and neither unloads nor saves the position again.
    if (m_logic->loaded()) {
        m_logic->unload();
        formSettings(m_positionSection, this, true);
    }
    // The tipText function tests this pointer, so from here on it answers with an empty string.
    m_tipSource.reset();
    QDialog::done(r);
}

bool CanvasWindowForm::eventFilter(QObject* o, QEvent* e)
{
    // Answering true keeps the wheel event from the canvas itself, so a turn of the wheel acts
    // once, through the logic.
    if (o == m_canvas && e->type() == QEvent::Wheel) {
        m_logic->wheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace coffrel::composition
