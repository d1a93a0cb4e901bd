/*
 * Connects a Qt widget with the engine widgets it hosts. Painting fills an image through cairo and
 * copies it to the screen; a refresh asked for by the engine comes back through the root's
 * onRefresh as update(). Mouse events go to the widget under the pointer, except that a pressed
 * widget receives them until release. Keys go to the focused widget first and may then be offered
 * to all usable widgets as an access key. Hover and focus are kept in the root, the capture in the
 * panel.
 */
#include "ui/widgets/WidgetPanel.h"

#include <cairo.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/ShiftState.h"
#include "ui/widgets/MSubclass.h"

namespace {
int buttonCode(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}
}  // namespace

ucPanel::ucPanel(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // render() covers the whole area with an opaque colour, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_root.onRefresh = [this]() { update(); };
}

ucPanel::~ucPanel()
{
    // Cut off first, so that a refresh raised while the widgets are cleared cannot call update()
    // on a panel being destroyed.
    m_root.onRefresh = nullptr;
    m_widgets.Clear();
}

void ucPanel::setBackColor(qint32 c)
{
    m_back = c;
    update();
}

QImage ucPanel::render()
{
    // At least 1 x 1, because an image of size zero has no pixel memory. The premultiplied format
    // has the layout of CAIRO_FORMAT_ARGB32, so cairo draws straight into the image, which must
    // outlive the surface.
    QImage img(qMax(1, width()), qMax(1, height()), QImage::Format_ARGB32_Premultiplied);
    cairo_surface_t* s = cairo_image_surface_create_for_data(img.bits(), CAIRO_FORMAT_ARGB32, img.width(), img.height(),
                                                             int(img.bytesPerLine()));
    cairo_t* cr = cairo_create(s);
    coffrel::cairoSetColor(cr, m_back, 1.0);
    cairo_paint(cr);
    coffrel::paintWidgets(cr, m_widgets);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    return img;
}

void ucPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, render());
}

cwWidget* ucPanel::widgetAt(const QPoint& p) const
{
    const QList<cwWidget*>& items = m_widgets.items();
    // Searched from the end, so the later of two overlapping widgets wins. Disabled widgets are
    // skipped as well, and the click reaches what lies beneath them.
    for (int i = items.size() - 1; i >= 0; --i) {
        cWidgetBase* b = items.at(i)->Widget();
        if (b->visible && b->enabled && QRect(b->left, b->top, b->width, b->height).contains(p))
            return items.at(i);
    }
    return nullptr;
}

void ucPanel::hoverTo(cwWidget* w)
{
    cwWidget* old = m_root.hoveredWidget();
    if (old == w)
        return;
    // The root is updated before the calls, so both handlers already see the new hovered widget;
    // each is told the other one, or null.
    m_root.setHoveredWidget(w);
    if (old)
        old->W_MouseLeave(w);
    if (w)
        w->W_MouseEnter(old);
}

void ucPanel::mousePressEvent(QMouseEvent* e)
{
    cwWidget* w = widgetAt(e->position().toPoint());
    m_captured = w;
    if (!w)
        return;
    w->Widget()->setFocus();
    cWidgetBase* b = w->Widget();
    // Widgets get positions relative to their own corner: a press at x 50 on a widget with left 30
    // arrives as 20.
    w->W_MouseDown(buttonCode(e->button()), coffrel::shiftState(e->modifiers()), e->position().x() - b->left,
                   e->position().y() - b->top);
}

void ucPanel::mouseMoveEvent(QMouseEvent* e)
{
    cwWidget* under = widgetAt(e->position().toPoint());
    // During a capture no other widget can become hovered; the captured one loses its hover when
    // the pointer leaves it but still gets the moves, also with positions outside its area.
    hoverTo(m_captured ? (under == m_captured ? under : nullptr) : under);
    cwWidget* w = m_captured ? m_captured : under;
    if (!w)
        return;
    cWidgetBase* b = w->Widget();
    w->W_MouseMove(buttonCode(e->button()), coffrel::shiftState(e->modifiers()), e->position().x() - b->left,
                   e->position().y() - b->top);
}

void ucPanel::mouseReleaseEvent(QMouseEvent* e)
{
    cwWidget* w = m_captured;
    // Released before the call, so that events raised by the handler find no capture left.
    m_captured = nullptr;
    if (!w)
        return;
    cWidgetBase* b = w->Widget();
    w->W_MouseUp(buttonCode(e->button()), coffrel::shiftState(e->modifiers()), e->position().x() - b->left,
                 e->position().y() - b->top);
}

void ucPanel::leaveEvent(QEvent*)
{
    // A captured widget keeps its hover here; the next move settles it.
    if (!m_captured)
        hoverTo(nullptr);
}

void ucPanel::keyPressEvent(QKeyEvent* e)
{
    int code = MSubclass::virtualKeyOf(e->key());
    int shift = coffrel::shiftState(e->modifiers());
    if (cwWidget* f = m_root.focusedWidget()) {
        f->W_KeyDown(code, shift);
        if (!e->text().isEmpty()) {
            int ch = e->text().at(0).unicode();
            f->W_KeyPress(ch);
        }
    }
    // Enter and Escape go to the default and cancel buttons; letters with Alt, or when nothing has the
    // focus, to the widget whose access key they are.
    int key = 0;
    if (code == 13 || code == 27)
        key = code;
    else if (!e->text().isEmpty() && ((e->modifiers() & Qt::AltModifier) || !m_root.focusedWidget()))
        key = e->text().at(0).unicode();
    else if ((e->modifiers() & Qt::AltModifier) && code >= 'A' && code <= 'Z')
        key = code;
    if (key) {
        const QList<cwWidget*> items = m_widgets.items();
        // A handler may remove widgets, so the loop runs over a copy and looks each pointer up in
        // the live list before using it.
        for (cwWidget* w : items) {
            if (!m_widgets.items().contains(w))
                continue;
            cWidgetBase* b = w->Widget();
            if (b->visible && b->enabled) {
                int k = key;
                w->W_AccessKeyPress(k);
            }
        }
    }
}

void ucPanel::keyReleaseEvent(QKeyEvent* e)
{
    if (cwWidget* f = m_root.focusedWidget()) {
        int code = MSubclass::virtualKeyOf(e->key());
        int shift = coffrel::shiftState(e->modifiers());
        f->W_KeyUp(code, shift);
    }
}

bool ucPanel::focusNextPrevChild(bool next)
{
    QList<cwWidget*> order;
    for (cwWidget* w : m_widgets.items())
        if (w->isPushButton() && w->Widget()->visible && w->Widget()->enabled)
            order.append(w);
    if (order.isEmpty())
        return QWidget::focusNextPrevChild(next);
    int i = int(order.indexOf(m_root.focusedWidget()));
    // Steps around the ring of visible, enabled push buttons: with three of them, going back from
    // 0 gives (0 + 2) % 3 = 2. When none of them has the focus, either direction starts at the
    // first.
    i = i < 0 ? 0 : (i + (next ? 1 : order.size() - 1)) % order.size();
    order.at(i)->Widget()->setFocus();
    update();
    return true;
}
