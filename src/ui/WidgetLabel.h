#pragma once
// The widget label: a bordered, optionally filled box with a text, drawn with cairo.
#include "ui/WidgetEngine.h"

class cwLabel : public cwWidget {
public:
    cwLabel();
    cWidgetBase* Widget() override { return &m_base; }

    QString Caption() const { return m_caption; }
    void setCaption(const QString& v);
    qint32 Alignment() const { return m_alignment; }
    void setAlignment(qint32 v);
    qint32 VAlign() const { return m_valign; }
    void setVAlign(qint32 v);
    // Border line width in pixels, also the inner padding on all four sides.
    qint32 borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qint32 v);
    qint32 InnerSpace() const { return m_innerSpace; }
    void setInnerSpace(qint32 v);
    bool SingleLine() const { return m_singleLine; }
    void setSingleLine(bool v);

    void W_Paint(cairo_t* cc, double xAbs, double yAbs, double dxAligned, double dyAligned) override;
    // While the engine drags the label it snaps to a 4-pixel grid.
    void W_Moving() override;

private:
    cWidgetBase m_base{this};
    QString m_caption;
    qint32 m_alignment = 0, m_valign = 0, m_borderWidth = 1, m_innerSpace = 1;
    bool m_singleLine = false;
};
