#pragma once
// The widget push button: a shaded, glossy button with a caption and an optional picture, drawn with
// cairo; raises Click on a mouse click, Space, Enter or its access key.
#include <QObject>

#include "ui/WidgetEngine.h"

class cwSimpleButton : public QObject, public cwWidget {
    Q_OBJECT
public:
    cwSimpleButton();
    cWidgetBase* Widget() override { return &m_base; }
    bool isPushButton() const override { return true; }

    QString Caption() const { return m_caption; }
    // "&" marks the access key ("&&" is a plain ampersand).
    void setCaption(const QString& v);
    bool isPressed() const { return m_pressed; }
    // The button carries the default flag and no push button has the focus.
    bool isActiveDefault() const;

    void W_Paint(cairo_t* cc, double xAbs, double yAbs, double dxAligned, double dyAligned) override;
    void W_Resize() override;
    void W_GotFocus() override { m_base.refresh(); }
    void W_LostFocus() override { m_base.refresh(); }
    void W_AccessKeyPress(int& KeyAscii) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_KeyPress(int& KeyAscii) override;
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void W_MouseEnter(cwWidget*) override { m_base.refresh(); }
    void W_MouseLeave(cwWidget*) override { m_base.refresh(); }
    void W_MouseDown(int Button, int Shift, double x, double y) override;
    void W_MouseMove(int Button, int Shift, double x, double y) override;
    void W_MouseUp(int Button, int Shift, double x, double y) override;

signals:
    void Click();
    void KeyDown(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);

private:
    cWidgetBase m_base{this};
    QString m_caption;
    bool m_pressed = false, m_outside = false;
    double m_x0 = 0, m_y0 = 0, m_width = 0, m_height = 0, m_alpha = 0;
};
