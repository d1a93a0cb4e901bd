/*
 * Paints a caption inside an optionally filled and bordered box. The setters ignore a value equal
 * to the current one; otherwise they store it and ask the base widget for a refresh. Painting then
 * combines the label's own fields with the base's place, colours, font and opacity.
 */
#include "ui/WidgetLabel.h"

#include <cairo.h>

#include <cmath>

cwLabel::cwLabel()
{
    m_base.fontName = QStringLiteral("微软雅黑");
    m_base.fontSize = 11;
    // Matches the initial border width of 1, because setBorderWidth(1) would return early and
    // leave the padding unset.
    m_base.setInnerPadding(1);
}

void cwLabel::setCaption(const QString& v)
{
    if (v == m_caption)
        return;
    m_caption = v;
    m_base.refresh();
}

void cwLabel::setAlignment(qint32 v)
{
    if (v == m_alignment)
        return;
    m_alignment = v;
    m_base.refresh();
}

void cwLabel::setVAlign(qint32 v)
{
    if (v == m_valign)
        return;
    m_valign = v;
    m_base.refresh();
}

void cwLabel::setBorderWidth(qint32 v)
{
    if (v == m_borderWidth)
        return;
    m_borderWidth = v;
    m_base.setInnerPadding(v);
    m_base.refresh();
}

void cwLabel::setInnerSpace(qint32 v)
{
    if (v == m_innerSpace)
        return;
    m_innerSpace = v;
    m_base.refresh();
}

void cwLabel::setSingleLine(bool v)
{
    if (v == m_singleLine)
        return;
    m_singleLine = v;
    m_base.refresh();
}

void cwLabel::W_Paint(cairo_t* cc, double xAbs, double yAbs, double, double)
{
    if (!cc)
        return;
    const double x0 = m_base.left - xAbs, y0 = m_base.top - yAbs;
    const double o = m_base.alphaInherited();
    cairo_set_line_width(cc, m_borderWidth);
    cairo_rectangle(cc, x0, y0, m_base.width, m_base.height);
    if (m_base.backColor != -1) {
        coffrel::cairoSetColor(cc, m_base.backColor, o);
        // Keeps the rectangle as the current path so that the border can stroke it.
        cairo_fill_preserve(cc);
    }
    if (m_borderWidth > 0) {
        coffrel::cairoSetColor(cc, m_base.borderColor, o);
        cairo_stroke(cc);
    } else {
        // Without a stroke the path would remain and join whatever is drawn next.
        cairo_new_path(cc);
    }
    coffrel::WidgetFont f;
    f.name = m_base.fontName;
    f.size = m_base.fontSize;
    f.color = m_base.foreColor;
    f.bold = m_base.fontBold;
    f.italic = m_base.fontItalic;
    coffrel::cairoDrawTextInBox(cc, f, o, m_caption, x0 + m_base.innerLeft(), y0 + m_base.innerTop(),
                                m_base.innerWidth(), m_base.innerHeight(), m_singleLine, m_alignment, m_innerSpace,
                                m_valign);
}

void cwLabel::W_Moving()
{
    // The integer division drops the remainder towards zero: 7 becomes 4, and -7 becomes -4.
    const int l = int(std::nearbyint(double(m_base.left))) / 4 * 4;
    const int t = int(std::nearbyint(double(m_base.top))) / 4 * 4;
    m_base.move(l, t, 0, 0);
}
