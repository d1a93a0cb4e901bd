/*
 * Keeps a tree of widgets, tracks which one has the focus, and paints the tree with cairo and
 * Pango. A root is shared by the widgets of a tree and holds the focused and hovered ones plus the
 * repaint callback; a collection owns its widgets and passes the root on to them when they are
 * added. Changes to a widget only request a repaint, and paintWidgets later walks the collections
 * from containers down to their children. The drawing helpers at the end are shared by the
 * widgets' own paint methods.
 */
#include "ui/WidgetEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

void cWidgetRoot::setFocusedWidget(cwWidget* w)
{
    if (m_focus == w)
        return;
    // The new focus is stored before either widget is told, so hasFocus() already gives the new
    // answer inside both callbacks. Null takes the focus away from the old widget only.
    cwWidget* old = m_focus;
    m_focus = w;
    if (old)
        old->W_LostFocus();
    if (w)
        w->W_GotFocus();
}

void cWidgetRoot::forget(cwWidget* w)
{
    // Clears the pointers without W_LostFocus, as the widget is about to be deleted and must not
    // be called or pointed to afterwards.
    if (m_focus == w)
        m_focus = nullptr;
    if (m_hover == w)
        m_hover = nullptr;
}

cWidgetBase::cWidgetBase(cwWidget* owner) : m_owner(owner) {}

cWidgetBase::~cWidgetBase()
{
    // Deleting the collection also deletes the child widgets in it, through cWidgets::Clear.
    delete m_children;
}

cWidgets* cWidgetBase::Widgets()
{
    // Made on first use, with the root known at that moment.
    if (!m_children)
        m_children = new cWidgets(m_root);
    return m_children;
}

int cWidgetBase::imageSize() const
{
    if (imageKey.isEmpty() || !m_root)
        return 0;
    const QImage img = m_root->image(imageKey);
    // The longer side, so a 16 by 12 picture counts as 16; callers reserve a square of that size.
    return img.isNull() ? 0 : qMax(img.width(), img.height());
}

bool cWidgetBase::hasFocus() const
{
    return m_root && m_root->focusedWidget() == m_owner;
}
bool cWidgetBase::mouseOver() const
{
    return m_root && m_root->hoveredWidget() == m_owner;
}

void cWidgetBase::move(int l, int t, int w, int h)
{
    // Compared before the fields change. A size of 0 or less means keep the old one, so move(5, 5,
    // 0, 0) only shifts the widget and W_Resize is not called.
    const bool resized = (w > 0 && w != width) || (h > 0 && h != height);
    left = l;
    top = t;
    if (w > 0)
        width = w;
    if (h > 0)
        height = h;
    if (resized && m_owner)
        m_owner->W_Resize();
    refresh();
}

void cWidgetBase::refresh()
{
    if (m_root && m_root->onRefresh)
        m_root->onRefresh();
}

void cWidgetBase::setFocus()
{
    if (m_root && enabled && visible)
        m_root->setFocusedWidget(m_owner);
}

cWidgets::~cWidgets()
{
    Clear();
}

cwWidget* cWidgets::Add(cwWidget* w, const QString& key, int left, int top, int width, int height, bool visible, int)
{
    // On null or a key already in use, compared without case, nothing is stored and the widget
    // stays the caller's. Once added it belongs to the collection, which deletes it in Clear.
    if (!w || m_keys.contains(key, Qt::CaseInsensitive))
        return nullptr;
    m_items.append(w);
    m_keys.append(key);
    cWidgetBase* b = w->Widget();
    // The root comes first because W_Resize and refresh may need it. The size is set before
    // W_Resize, which reads it.
    b->setRoot(m_root);
    b->visible = visible;
    b->left = left;
    b->top = top;
    b->width = width;
    b->height = height;
    w->W_Resize();
    b->refresh();
    return w;
}

cwWidget* cWidgets::Item(const QString& key) const
{
    // Keys and widgets are parallel lists, so an index found in one is valid in the other.
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i).compare(key, Qt::CaseInsensitive) == 0)
            return m_items.at(i);
    return nullptr;
}

void cWidgets::Clear()
{
    // Works on a copy with the members already emptied, so a destructor that looks into this
    // collection finds no half-deleted widgets.
    const QList<cwWidget*> items = m_items;
    m_items.clear();
    m_keys.clear();
    for (cwWidget* w : items) {
        if (m_root)
            m_root->forget(w);
        delete w;
    }
}

namespace coffrel {

void cairoSetColor(cairo_t* cr, qint32 color, double alpha)
{
    // Colours keep red in the low byte: 0xFF8000 gives red 0, green about 0.5 and blue 1.
    const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
    cairo_set_source_rgba(cr, r, g, b, qBound(0.0, alpha, 1.0));
}

void cairoRoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    // A radius above half a side would make the corners overlap: 3.25 on a box of 10 by 4 shrinks
    // to 2. An empty box falls through to the plain rectangle.
    radius = std::min({radius, w / 2, h / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Starts without a current point, otherwise a line would run from the previous path to the
    // first corner. The arcs go clockwise from the top right; cairo joins them with straight
    // sides, and closing adds the top one.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void cairoDrawTextInBox(cairo_t* cr, const WidgetFont& font, double alpha, const QString& text, double x, double y,
                        double w, double h, bool singleLine, int alignment, double innerSpace, int vAlign)
{
    if (text.isEmpty() || w <= 0 || h <= 0)
        return;
    const double bx = x + innerSpace, by = y + innerSpace;
    const double bw = w - 2 * innerSpace, bh = h - 2 * innerSpace;
    if (bw <= 0 || bh <= 0)
        return;
    cairo_save(cr);
    // Clips to the outer box, not the inset one, so glyphs may reach into the inner space but not
    // beyond the box.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // A font size of 12 comes out as 12 * 96 / 72 = 16 pixels, given to Pango in its own finer
    // units.
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.name.toUtf8().constData());
    // Point sizes as the screen shows them at 96 dots per inch.
    pango_font_description_set_absolute_size(desc, font.size * 96.0 / 72.0 * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.strikeout)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    QString t = text;
    if (singleLine) {
        // The pair is replaced first so that it leaves one blank and no stray carriage return.
        t.replace(QLatin1String("\r\n"), QLatin1String(" "));
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // The width is what wrapping, the ellipsis and alignment work against; that is why the text
    // can start at bx for any alignment.
    pango_layout_set_width(layout, int(bw * PANGO_SCALE));
    pango_layout_set_alignment(layout, alignment == 2   ? PANGO_ALIGN_CENTER
                                       : alignment == 1 ? PANGO_ALIGN_RIGHT
                                                        : PANGO_ALIGN_LEFT);
    const QByteArray utf8 = t.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), utf8.size());
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    // 0 is top, 2 bottom, other values the middle: an inner height of 22 and a text of 16 leave 3
    // above. A text taller than the box sticks out evenly at both ends and is clipped.
    double ty = by;
    if (vAlign == 2)
        ty = by + bh - th;
    else if (vAlign != 0)
        ty = by + (bh - th) / 2.0;
    cairoSetColor(cr, font.color, alpha);
    cairo_move_to(cr, bx, ty);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

void paintWidgets(cairo_t* cr, const cWidgets& widgets)
{
    // List order is painting order, so later widgets cover earlier ones. Skipping a hidden or
    // empty container skips its children too.
    for (cwWidget* w : widgets.items()) {
        cWidgetBase* b = w->Widget();
        if (!b->visible || b->width <= 0 || b->height <= 0)
            continue;
        // The context's origin is the widget's corner: origin = left - xAbs = 0.
        cairo_save(cr);
        cairo_translate(cr, b->left, b->top);
        w->W_Paint(cr, b->left, b->top, b->width, b->height);
        cairo_restore(cr);
        // A cairo error stays on the context and later drawing would have no effect, so the rest
        // of this list is given up.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            return;
        // The state is restored and the shift made anew, so clips, dashes or line widths left by
        // W_Paint do not reach the children. Shifts add up: a child at 5 in a container at 10
        // lands at 15.
        cairo_save(cr);
        cairo_translate(cr, b->left, b->top);
        // Children are placed relative to their container.
        paintWidgets(cr, *b->Widgets());
        cairo_restore(cr);
    }
}

}  // namespace coffrel
