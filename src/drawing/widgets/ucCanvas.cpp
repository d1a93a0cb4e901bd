#include "drawing/widgets/ucCanvas.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "drawing/ColorPack.h"

ucCanvas::ucCanvas(QWidget* parent, ucCanvasModel* model)
    : QWidget(parent), model_(model ? model : new ucCanvasModel(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    connect(model_, &ucCanvasModel::repainted, this, qOverload<>(&QWidget::update));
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

int ucCanvas::buttonsCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? ucCanvasModel::LeftButton : 0) |
           (b & Qt::RightButton ? ucCanvasModel::RightButton : 0) |
           (b & Qt::MiddleButton ? ucCanvasModel::MiddleButton : 0);
}

int ucCanvas::shiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? ucCanvasModel::ShiftKey : 0) |
           (m & Qt::ControlModifier ? ucCanvasModel::ControlKey : 0) |
           (m & Qt::AltModifier ? ucCanvasModel::AltKey : 0);
}

void ucCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The composed surface's own memory, shown as it lies.
    const QImage img = model_->composedImage();
    if (img.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(QPoint(0, 0), img);
    if (img.width() < width() || img.height() < height()) {
        p.fillRect(img.width(), 0, width() - img.width(), height(), Qt::black);
        p.fillRect(0, img.height(), img.width(), height() - img.height(), Qt::black);
    }
    p.end();
    emit model_->painted();
}

void ucCanvas::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (width() != model_->canvasWidth() || height() != model_->canvasHeight())
        model_->resize(width(), height(), true);
}

void ucCanvas::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    model_->setVisible(true);
}

void ucCanvas::mousePressEvent(QMouseEvent* e)
{
    model_->mousePress(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void ucCanvas::mouseMoveEvent(QMouseEvent* e)
{
    model_->mouseMove(buttonsCode(e->buttons()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
    if (cControlPoint* p = model_->controlPoints()->hitTest(e->position().x(), e->position().y()))
        setToolTip(p->toolTipText());
    else if (!toolTip().isEmpty())
        setToolTip(QString());
}

void ucCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    model_->mouseRelease(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void ucCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    model_->mouseDoubleClick(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void ucCanvas::keyPressEvent(QKeyEvent* e)
{
    model_->keyDown(e->key(), shiftCode(e->modifiers()));
}

void ucCanvas::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    model_->activate();
}

void ucCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls() || e->mimeData()->hasImage())
        e->acceptProposedAction();
}

void ucCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    e->acceptProposedAction();
}

void ucCanvas::dropEvent(QDropEvent* e)
{
    const int proposed = e->proposedAction() == Qt::MoveAction ? ucCanvasModel::DropMove : ucCanvasModel::DropCopy;
    const int effect = model_->drop(e->mimeData(), proposed, buttonsCode(e->buttons()), shiftCode(e->modifiers()),
                                    e->position().x(), e->position().y());
    if (effect == ucCanvasModel::DropRefused) {
        e->ignore();
        return;
    }
    e->setDropAction(effect == ucCanvasModel::DropMove ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
}

// ---------------------------------------------------------------------------------------------------------------

ucPanel::ucPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ucPanel::setBackColor(qint32 c)
{
    backColor_ = c;
    redraw();
}

void ucPanel::redraw()
{
    if (!surface_ || surface_->width() != width() || surface_->height() != height()) {
        surface_ = cCairoSurface::create(std::max(1, width()), std::max(1, height()));
        context_ = surface_ ? surface_->createContext() : nullptr;
    }
    if (!context_)
        return;
    surface_->clear(backColor_, 1.0);
    emit drawRequest(context_.get());
    update();
}

void ucPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (surface_)
        p.drawImage(QPoint(0, 0), surface_->image());
    else
        p.fillRect(rect(), QColor(coffrel::colorRed(backColor_), coffrel::colorGreen(backColor_),
                                  coffrel::colorBlue(backColor_)));
}

void ucPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    redraw();
}
