#pragma once
// The canvas control: a widget showing a ucCanvasModel's composed layers (premultiplied ARGB32 shown through
// QImage without a copy) and feeding it the mouse, the keys, double clicks and drops. All state and events live in
// the model (model()); the widget adds only what a window has: handle, focus, tool tip, placement.
#include <QWidget>

#include "drawing/ucCanvasModel.h"

class ucCanvas : public QWidget {
    Q_OBJECT
public:
    // Without a model the canvas makes and owns one.
    explicit ucCanvas(QWidget* parent = nullptr, ucCanvasModel* model = nullptr);

    ucCanvasModel* model() const { return m_model; }
    // The native window handle (for OpenGL and the wheel hook).
    quintptr canvasHwnd() const { return quintptr(winId()); }

    // Button and shift codes of Qt input, as the model takes them.
    static int buttonCode(Qt::MouseButton b);
    static int buttonsCode(Qt::MouseButtons b);
    static int shiftCode(Qt::KeyboardModifiers m);

    QSize sizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    ucCanvasModel* m_model;
};

// A panel: a plain container whose background is a drawing surface its owner paints (drawRequest), for hosting
// child widgets over a drawn background.
class ucDrawnPanel : public QWidget {
    Q_OBJECT
public:
    explicit ucDrawnPanel(QWidget* parent = nullptr);

    SurfacePtr backSurface() const { return m_surface; }
    ContextPtr drawContext() const { return m_context; }
    qint32 backColor() const { return m_backColor; }
    void setBackColor(qint32 c);
    // Asks the owner to paint again and shows the result.
    void redraw();

signals:
    void drawRequest(cCairoContext* cc);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    SurfacePtr m_surface;
    ContextPtr m_context;
    qint32 m_backColor = 0xf0f0f0;
};
