/*
 * Turns mouse, keyboard and access-key events into Click and paints the button to match its state.
 * Two flags are shared by the handlers and the painter: one says a press is in progress, the other
 * that the pointer has left the button meanwhile, and the button looks sunk only when pressed with
 * the pointer inside. The handlers change the flags and ask for a refresh; the drawing happens
 * later in W_Paint, which lays shading, gloss, caption, frame and focus marks over one another in
 * that order.
 */
#include "ui/WidgetButton.h"

#include <cairo.h>

#include <cmath>

cwSimpleButton::cwSimpleButton()
{
    m_base.fontName = QStringLiteral("微软雅黑");
    m_base.fontSize = 12;
    m_base.alpha = 0.99;
}

void cwSimpleButton::setCaption(const QString& v)
{
    if (v != m_caption) {
        m_caption = v;
        m_base.refresh();
    }
    // Doubled ampersands are masked so that the search finds only a real mark: "A&&B &Save"
    // becomes "A--B &Save" and yields "S". An ampersand at the very end names no key.
    QString s = v;
    s.replace(QLatin1String("&&"), QLatin1String("--"));
    const int p = s.indexOf(QLatin1Char('&'));
    if (p >= 0 && p + 1 < s.size())
        m_base.accessKeys = s.mid(p + 1, 1);
}

bool cwSimpleButton::isActiveDefault() const
{
    if (!m_base.isDefault)
        return false;
    cWidgetRoot* r = m_base.root();
    cwWidget* f = r ? r->focusedWidget() : nullptr;
    // Also false while this button itself has the focus. W_KeyDown then answers Enter, so
    // W_AccessKeyPress does not have to.
    return !f || !f->isPushButton();
}

void cwSimpleButton::W_Resize()
{
    m_width = m_base.width;
    m_height = m_base.height;
}

void cwSimpleButton::W_AccessKeyPress(int& KeyAscii)
{
    // 27 is Esc and 13 is Enter. A cancel button answers Esc wherever the focus is; a plain
    // default button answers Enter only while isActiveDefault holds.
    if ((KeyAscii == 27 && m_base.isCancel) || (KeyAscii == 13 && m_base.isDefault)) {
        if (isActiveDefault() || m_base.isCancel) {
            m_base.refresh();
            emit Click();
        }
        return;
    }
    if (KeyAscii == 27 || KeyAscii == 13 || m_base.accessKeys.isEmpty())
        return;
    const QString ch = QString(QChar(KeyAscii));
    // The access keys may hold several characters, and one match is enough, in either case. The
    // focus moves before Click, so a handler already finds it here.
    if (m_base.accessKeys.contains(ch, Qt::CaseInsensitive)) {
        m_base.setFocus();
        emit Click();
        m_base.refresh();
    }
}

void cwSimpleButton::W_KeyDown(int& KeyCode, int& Shift)
{
    // The arguments go out by reference before they are tested, so a directly connected slot can
    // set KeyCode to 0 and suppress the button's own reaction.
    emit KeyDown(KeyCode, Shift);
    // Space only presses here, and its Click waits for W_KeyUp; Enter clicks at once, provided no
    // Shift state is set.
    if (KeyCode == 32) {
        m_pressed = true;
        m_base.refresh();
    } else if (KeyCode == 13 && Shift == 0) {
        emit Click();
    }
}

void cwSimpleButton::W_KeyPress(int& KeyAscii)
{
    emit KeyPress(KeyAscii);
}

void cwSimpleButton::W_KeyUp(int& KeyCode, int& Shift)
{
    emit KeyUp(KeyCode, Shift);
    if (KeyCode == 32) {
        // The button is still used after Click, here and in the other handlers, so a slot must not
        // delete it directly.
        emit Click();
        m_pressed = false;
        m_base.refresh();
    }
}

void cwSimpleButton::W_MouseDown(int Button, int, double, double)
{
    if (Button == 1) {
        m_pressed = true;
        m_outside = false;
        m_base.refresh();
    }
}

void cwSimpleButton::W_MouseMove(int, int, double x, double y)
{
    // Coordinates are relative to the button and its edges count as inside. Dragging out lifts a
    // pressed button and dragging back sinks it again, since the press itself is kept.
    m_outside = !(x >= 0 && x <= m_base.width && y >= 0 && y <= m_base.height);
    if (m_pressed)
        m_base.refresh();
}

void cwSimpleButton::W_MouseUp(int, int, double, double)
{
    // The decision is taken before the flags are cleared, and they are cleared before Click, so a
    // repaint caused by a handler shows the button released.
    const bool click = m_pressed && !m_outside;
    m_pressed = false;
    m_outside = false;
    if (click)
        emit Click();
    m_base.refresh();
}

namespace {
// A back colour darkened by a shade factor.
void addShadeStop(cairo_pattern_t* p, double offset, qint32 color, double shade, double alpha)
{
    // Red sits in the lowest byte and blue in the third. For 0xF0F0F0 and shade 0.85 each channel
    // becomes 240 / 255 * 0.85 = 0.8.
    const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
    cairo_pattern_add_color_stop_rgba(p, offset, r * shade, g * shade, b * shade, alpha);
}
}  // namespace

void cwSimpleButton::W_Paint(cairo_t* cc, double xAbs, double yAbs, double, double)
{
    if (!cc)
        return;
    // paintWidgets moves the origin to the button's corner and passes left and top as xAbs and
    // yAbs, so both offsets come out as 0.
    m_x0 = m_base.left - xAbs;
    m_y0 = m_base.top - yAbs;
    m_alpha = m_base.alphaInherited();
    const double x0 = m_x0, y0 = m_y0, w = m_base.width, h = m_base.height, o = m_alpha;
    const bool down = m_pressed && !m_outside;

    cairo_set_line_cap(cc, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cc, CAIRO_LINE_JOIN_ROUND);
    coffrel::WidgetFont f;
    f.name = m_base.fontName;
    f.size = m_base.fontSize;
    f.color = m_base.enabled ? m_base.foreColor : 0xA0A0A0;
    f.bold = m_base.fontBold;
    f.italic = m_base.fontItalic;
    f.underline = m_base.fontUnderline;

    // Shading.
    cairo_set_line_width(cc, 2);
    coffrel::cairoRoundedRect(cc, x0, y0, w, h, 3.25);
    cairo_pattern_t* pat = cairo_pattern_create_linear(x0, y0, x0, h);
    // A back colour of -1 stands for none set and gives light grey.
    const qint32 back = m_base.backColor == -1 ? 0xF0F0F0 : m_base.backColor;
    // Pressed, the dark end is at the top, the reverse of the raised look. The two raised stops at
    // 0.5 make a sharp step from 0.95 to 0.9 across the middle.
    if (down) {
        addShadeStop(pat, 0, back, 0.85, o);
        addShadeStop(pat, 1, back, 1, o);
    } else {
        addShadeStop(pat, 0, back, 1, o);
        addShadeStop(pat, 0.5, back, 0.95, o);
        addShadeStop(pat, 0.5, back, 0.9, o);
        addShadeStop(pat, 1, back, 0.85, o);
    }
    cairo_set_source(cc, pat);
    // The path is kept because the white edge below strokes the same outline.
    cairo_fill_preserve(cc);
    cairo_pattern_destroy(pat);
    cairo_set_source_rgba(cc, 1, 1, 1, (down ? 0.4 : 0.5) * o);
    cairo_stroke(cc);

    // Gloss.
    const double glossH = down ? h - 2 : double(int(std::nearbyint(h - 1)) / 2);
    coffrel::cairoRoundedRect(cc, x0 + 1, y0 + 1, w - 2, glossH, 2);
    pat = cairo_pattern_create_linear(x0, y0 + 1, x0, glossH);
    if (down) {
        cairo_pattern_add_color_stop_rgba(pat, 0, 1, 1, 1, 0.03 * o);
        cairo_pattern_add_color_stop_rgba(pat, 0.1, 1, 1, 1, 0.06 * o);
        cairo_pattern_add_color_stop_rgba(pat, 0.9, 1, 1, 1, 0.2 * o);
        cairo_pattern_add_color_stop_rgba(pat, 1, 1, 1, 1, 0.4 * o);
    } else {
        cairo_pattern_add_color_stop_rgba(pat, 0, 1, 1, 1, 0.3 * o);
        cairo_pattern_add_color_stop_rgba(pat, 1, 1, 1, 1, 0.2 * o);
    }
    cairo_set_source(cc, pat);
    cairo_fill(cc);
    cairo_pattern_destroy(pat);

    // Caption, with the picture before it.
    const double d = down ? 1 : 0;
    const int S = m_base.imageSize();
    if (S > 0) {
        // A size above 0 implies a root, so none is checked for. The premultiplied format is the
        // pixel layout cairo expects, and cairo does not copy the pixels, so the image has to
        // outlive the surface.
        const QImage img = m_base.root()->image(m_base.imageKey).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cairo_surface_t* src =
            cairo_image_surface_create_for_data(const_cast<uchar*>(img.constBits()), CAIRO_FORMAT_ARGB32, img.width(),
                                                img.height(), int(img.bytesPerLine()));
        cairo_save(cc);
        // With height 24 and a picture of 16 the picture starts at 8, 4 and the caption area at
        // 24. Pressed, both shift by 1 to the right and down.
        const double ix = x0 + (h - S) / 2 + d + 4, iy = y0 + (h - S) / 2 + d;
        cairo_rectangle(cc, ix, iy, S, S);
        cairo_clip(cc);
        cairo_set_source_surface(cc, src, ix, iy);
        cairo_pattern_set_filter(cairo_get_source(cc), CAIRO_FILTER_GOOD);
        cairo_paint(cc);
        cairo_restore(cc);
        cairo_surface_destroy(src);
        coffrel::cairoDrawTextInBox(cc, f, o, m_caption, x0 + d + 8 + S, y0 + d, w - 8 - S, h, false, 2, 1, -1);
    } else {
        coffrel::cairoDrawTextInBox(cc, f, o, m_caption, x0 + d, y0 + d, w, h, false, 2, 1, -1);
    }

    // Frame.
    cairo_set_line_width(cc, 1);
    coffrel::cairoRoundedRect(cc, x0, y0, w, h, 3.25);
    coffrel::cairoSetColor(cc, m_base.borderColor, (down ? 0.75 : 0.85) * o);
    cairo_stroke(cc);

    // A disabled button gets neither focus ring nor hover outline.
    if (!m_base.enabled)
        return;
    if (m_base.hasFocus()) {
        const double b = S > 0 ? S + 8 : 0;
        cairo_save(cc);
        cairo_set_line_width(cc, 1);
        const double dash[2] = {0.5, 1.5};
        coffrel::cairoRoundedRect(cc, x0 + 2 + b, y0 + 2, w - 4 - b, h - 4, 2.25);
        // White dashes follow with offset 0.75 and start in the gaps of the black ones, so the
        // ring shows on dark and light backs. The surrounding save and restore keep the dashes out
        // of the outline drawn below.
        cairo_set_dash(cc, dash, 2, 0);
        cairo_set_source_rgba(cc, 0, 0, 0, 0.6 * o);
        cairo_stroke(cc);
        coffrel::cairoRoundedRect(cc, x0 + 2 + b, y0 + 2, w - 4 - b, h - 4, 2.25);
        cairo_set_dash(cc, dash, 2, 0.75);
        cairo_set_source_rgba(cc, 1, 1, 1, 0.6 * o);
        cairo_stroke(cc);
        cairo_restore(cc);
    }
    if (m_base.mouseOver() || m_base.hasFocus() || isActiveDefault()) {
        cairo_set_line_width(cc, down ? 1 : 2.5);
        coffrel::cairoRoundedRect(cc, x0, y0, w, h, 3.25);
        // Hover colour wins over focus colour when both apply.
        coffrel::cairoSetColor(cc, m_base.mouseOver() ? m_base.hoverColor : m_base.focusColor, 0.5 * o);
        cairo_stroke(cc);
    }
}
