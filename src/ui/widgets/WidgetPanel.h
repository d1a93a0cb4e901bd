#pragma once
// The panel that hosts engine widgets in a window: paints them with cairo and delivers mouse and keys.
#include <QImage>
#include <QWidget>

#include "ui/WidgetEngine.h"

class ucPanel : public QWidget {
    Q_OBJECT
public:
    explicit ucPanel(QWidget* parent = nullptr);
    ~ucPanel() override;
    cWidgets* Widgets() { return &m_widgets; }
    cWidgetRoot* root() { return &m_root; }
    // Colour behind the widgets (24-bit, red in the low byte).
    void setBackColor(qint32 c);
    // The panel as it paints now, without going through the screen.
    QImage render();
    // The topmost visible widget at a panel position.
    cwWidget* widgetAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void hoverTo(cwWidget* w);
    cWidgetRoot m_root;
    cWidgets m_widgets{&m_root};
    cwWidget* m_captured = nullptr;
    qint32 m_back = 0xF0F0F0;
};
