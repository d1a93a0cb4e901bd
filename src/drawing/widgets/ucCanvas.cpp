/*
 * Adapts Qt widgets to the drawing code. ucCanvas turns mouse, key, focus and drop events into
 * calls on its ucCanvasModel with the model's own button and shift codes, and shows the picture
 * the model composes. The model's repainted signal schedules a paint, and paintEvent answers with
 * painted once the picture is on the widget. ucDrawnPanel works without a model: it owns a surface
 * and has listeners fill it through drawRequest at each redraw.
 */
#include "drawing/widgets/ucCanvas.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "common/ShiftState.h"
#include "common/widgets/PlainText.h"
#include "drawing/ColorPack.h"

// A model made here is a child of the widget and is destroyed with it; a model passed in keeps the
// parent it has.
ucCanvas::ucCanvas(QWidget* parent, ucCanvasModel* model)
    : QWidget(parent), m_model(model ? model : new ucCanvasModel(this))
{
    // Qt no longer erases the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the control-point tooltips
    // would not follow a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Owners put a picture's title or file name in the tooltip.
    coffrel::keepToolTipsPlain(this);
    // update() only schedules a paint, so several signals in a row can end in one paintEvent.
    connect(m_model, &ucCanvasModel::repainted, this, qOverload<>(&QWidget::update));
}

int ucCanvas::buttonCode(Qt::MouseButton b)
{
    switch (b) {
        case Qt::LeftButton:
            return ucCanvasModel::LeftButton;
        case Qt::RightButton:
            return ucCanvasModel::RightButton;
        case Qt::MiddleButton:
            return ucCanvasModel::MiddleButton;
        default:
            return 0;
    }
}

// Combines the held buttons: left and right together give LeftButton | RightButton. Other buttons
// are dropped.
int ucCanvas::buttonsCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? ucCanvasModel::LeftButton : 0) |
           (b & Qt::RightButton ? ucCanvasModel::RightButton : 0) |
           (b & Qt::MiddleButton ? ucCanvasModel::MiddleButton : 0);
}

int ucCanvas::shiftCode(Qt::KeyboardModifiers m)
{
    // The canvas's shift bits are the common shift state.
    static_assert(ucCanvasModel::ShiftKey == 1 && ucCanvasModel::ControlKey == 2 && ucCanvasModel::AltKey == 4);
    return coffrel::shiftState(m);
}

void ucCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The composed surface's own memory, shown as it lies.
    const QImage img = m_model->composedImage();
    if (img.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(QPoint(0, 0), img);
    // Example: a 300 by 200 picture in a 400 by 250 widget leaves a strip of 100 by 250 on the
    // right and one of 300 by 50 below.
    if (img.width() < width() || img.height() < height()) {
        p.fillRect(img.width(), 0, width() - img.width(), height(), Qt::black);
        p.fillRect(0, img.height(), img.width(), height() - img.height(), Qt::black);
    }
    // The painter is closed first, so listeners to painted run with no painter open on the widget.
    p.end();
    emit m_model->painted();
}

void ucCanvas::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Skips the work when the model already has this size, as when an owner resized it directly.
    if (width() != m_model->canvasWidth() || height() != m_model->canvasHeight())
        m_model->resize(width(), height(), true);
}

void ucCanvas::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    m_model->setVisible(true);
}

void ucCanvas::mousePressEvent(QMouseEvent* e)
{
    m_model->mousePress(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void ucCanvas::mouseMoveEvent(QMouseEvent* e)
{
    // A move event names no single button, so the set of held buttons is passed, unlike for press
    // and release.
    m_model->mouseMove(buttonsCode(e->buttons()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
    // The hit test follows the model's own move handling, so it sees control points where that
    // left them.
    if (cControlPoint* p = m_model->controlPoints()->hitTest(e->position().x(), e->position().y()))
        setToolTip(p->toolTipText());
    else if (!toolTip().isEmpty())
        setToolTip(QString());
}

void ucCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    m_model->mouseRelease(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void ucCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this in place of the second press, so the model gets press, release, double click,
    // release.
    m_model->mouseDoubleClick(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void ucCanvas::keyPressEvent(QKeyEvent* e)
{
    m_model->keyDown(e->key(), shiftCode(e->modifiers()));
}

void ucCanvas::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_model->activate();
}

void ucCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls() || e->mimeData()->hasImage())
        e->acceptProposedAction();
}

void ucCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    // Move events come only after dragEnterEvent has accepted the drag, so the content isn't
    // tested again.
    e->acceptProposedAction();
}

void ucCanvas::dropEvent(QDropEvent* e)
{
    // A proposed action other than a move is offered to the model as a copy.
    const int proposed = e->proposedAction() == Qt::MoveAction ? ucCanvasModel::DropMove : ucCanvasModel::DropCopy;
    const int effect = m_model->drop(e->mimeData(), proposed, buttonsCode(e->buttons()), shiftCode(e->modifiers()),
                                     e->position().x(), e->position().y());
    if (effect == ucCanvasModel::DropRefused) {
        e->ignore();
        return;
    }
    // The model may choose another effect than the proposed one, so the action is set explicitly
    // before accepting.
    e->setDropAction(effect == ucCanvasModel::DropMove ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
}

// ---------------------------------------------------------------------------------------------------------------

ucDrawnPanel::ucDrawnPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ucDrawnPanel::setBackColor(qint32 c)
{
    m_backColor = c;
    redraw();
}

void ucDrawnPanel::redraw()
{
    // The surface is kept between redraws of the same size. The context belongs to one surface, so
    // both are replaced together, and listeners must not keep the pointer they were given.
    if (!m_surface || m_surface->width() != width() || m_surface->height() != height()) {
        // A panel with no width or height still gets a surface of at least one pixel each way.
        m_surface = cCairoSurface::create(std::max(1, width()), std::max(1, height()));
        m_context = m_surface ? m_surface->createContext() : nullptr;
    }
    if (!m_context)
        return;
    m_surface->clear(m_backColor, 1.0);
    emit drawRequest(m_context.get());
    update();
}

void ucDrawnPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Without a surface the plain back colour is shown, so the widget is still fully covered.
    if (m_surface)
        p.drawImage(QPoint(0, 0), m_surface->image());
    else
        p.fillRect(rect(), QColor(coffrel::colorRed(m_backColor), coffrel::colorGreen(m_backColor),
                                  coffrel::colorBlue(m_backColor)));
}

void ucDrawnPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    redraw();
}
