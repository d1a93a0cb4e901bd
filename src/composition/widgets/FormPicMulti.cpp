/*
 * Puts the multi-picture logic into the shared canvas window and spreads it over the primary
 * screen. Construction only connects the parts; the loading waits for the first showing, or an
 * earlier call of load, and happens once.
 */
#include "composition/widgets/FormPicMulti.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

#include "composition/MultiPictureMenu.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel::composition {

FormPicMulti::FormPicMulti(QWidget* parent)
    : CanvasWindowForm(QStringLiteral("FormPicMulti"), QStringLiteral("多图浏览"), QStringLiteral("多图组合方式窗口定位"),
                       parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    m_window = std::make_unique<PicMultiWindow>(*model());
    // When the menu style cannot be set the name stays empty, and the base class then shows no
    // menu.
    attach(m_window.get(), Modmenus::setPopupMenuStyle(m_menu.get()) ? buildMultiPictureMenu(m_menu.get()) : QString());
}

FormPicMulti::~FormPicMulti()
{
    // The logic was built on the canvas model, so it goes while the base class still holds that
    // model.
    m_window.reset();
}

void FormPicMulti::load()
{
    if (m_loaded)
        return;
    // The saved position is applied and then overridden by the whole screen (the part panels leave free).
    formSettings(m_positionSection, this, false);
    if (QScreen* screen = QApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // The order matters: loadFrame takes the size just set as the base for scaling, and the logic
    // loads on a canvas already fitted to it.
    loadFrame();
    m_window->load();
    m_loaded = true;
}

void FormPicMulti::showEvent(QShowEvent* e)
{
    // Comes first because the base class activates the logic, which has to be loaded by then.
    load();
    CanvasWindowForm::showEvent(e);
}

void FormPicMulti::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        // The logic expects canvas coordinates, so a point beside the canvas may come out negative
        // or past its edge. It is passed on as button 2 with no shift state.
        const QPointF p = m_canvas->mapFrom(this, e->position().toPoint());
        m_window->mouseDown(2, 0, p.x(), p.y());
        return;
    }
    CanvasWindowForm::mousePressEvent(e);
}

}  // namespace coffrel::composition
