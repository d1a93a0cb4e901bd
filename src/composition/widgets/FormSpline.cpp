/*
 * Lets the user shape a curve on a canvas under a tool strip, with a SplineEditor doing the edits
 * on the canvas's model. The caller sets the curve text, runs the dialog and reads the text back.
 * Dragging, adding and removing points change only the editor; the stored text is replaced when a
 * tool button ends the dialog.
 */
#include "composition/widgets/FormSpline.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

#include "drawing/ControlPoints.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel::composition {

FormSpline::FormSpline(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSpline"));
    setWindowTitle(QStringLiteral("相框曲线设计"));
    if (QWidget* main = QApplication::activeWindow())
        setWindowIcon(main->windowIcon());
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(p);
    setAutoFillBackground(true);

    m_tools = new QToolBar(this);
    QAction* more = m_tools->addAction(QStringLiteral("增点"));
    more->setToolTip(QStringLiteral("添加一个控制点"));
    QAction* fewer = m_tools->addAction(QStringLiteral("减点"));
    fewer->setToolTip(QStringLiteral("减少一个控制点"));
    QAction* ok = m_tools->addAction(QStringLiteral("返回结果"));
    QAction* no = m_tools->addAction(QStringLiteral("取消"));
    m_canvas = new ucCanvas(this);
    ucCanvasModel* model = m_canvas->model();
    model->setBackFillKind(ucCanvasModel::FillColor);
    model->setBackFillColor(0xF0E6F0);
    resize(720, 680);
    m_tools->setGeometry(0, 0, width(), m_tools->sizeHint().height());
    m_canvas->setGeometry(0, m_tools->height(), width(), height() - m_tools->height());
    model->resize(std::max(1, m_canvas->width()), std::max(1, m_canvas->height()));
    model->prepare();
    m_editor = std::make_unique<SplineEditor>(*model);

    connect(more, &QAction::triggered, this, [this] { m_editor->addPoint(); });
    connect(fewer, &QAction::triggered, this, [this] { m_editor->removePoint(); });
    connect(ok, &QAction::triggered, this, &FormSpline::returnResult);
    connect(no, &QAction::triggered, this, &FormSpline::cancel);
    // The curve follows a point while it is dragged.
    connect(model->controlPoints(), &cControlPoints::ControlPointPositionChanging, this,
            [this](cControlPoint* cp, double& x, double& y) {
                // Only points whose key begins with "spcp" are moved here; a null point or one of
                // another kind is left alone.
                if (!cp || !cp->key().startsWith(QStringLiteral("spcp")))
                    return;
                // The point takes its new place before the redraw, so the curve is drawn through
                // the place being dragged to.
                cp->setPosition(x, y);
                m_editor->draw();
            });
    connect(model, &ucCanvasModel::refreshRequest, this, [this] { m_editor->draw(); });
    // The window title is the key the geometry is kept under; done() saves with the same title, so
    // the two must match.
    formSettings(windowTitle(), this, false);
}

FormSpline::~FormSpline()
{
    m_editor.reset();
}

void FormSpline::setSplineStr(const QString& s)
{
    m_splineStr = s;
    // A fresh editor carries nothing over from the curve before. References taken earlier from
    // editor() end here.
    m_editor = std::make_unique<SplineEditor>(*m_canvas->model());
    m_editor->load(s);
    m_editor->draw();
}

void FormSpline::returnResult()
{
    m_splineStr = m_editor->result();
    accept();
}

void FormSpline::cancel()
{
    m_splineStr.clear();
    reject();
}

void FormSpline::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    m_tools->setGeometry(0, 0, width(), m_tools->sizeHint().height());
    const int top = m_tools->height();
    // With no room below the strip, canvas and model keep their last size.
    if (height() > top) {
        m_canvas->setGeometry(0, top, width(), height() - top);
        m_canvas->model()->resize(std::max(1, width()), std::max(1, height() - top));
        if (m_editor)
            m_editor->draw();
    }
}

// Accepting, rejecting and the close box all end here, so the geometry is saved on each of these
// ways out.
void FormSpline::done(int r)
{
    formSettings(windowTitle(), this, true);
    QDialog::done(r);
}

}  // namespace coffrel::composition
