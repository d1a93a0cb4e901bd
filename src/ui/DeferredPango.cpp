/*
 * Supplies the Pango, PangoCairo and GObject functions with which the program lays out, measures
 * and draws text on a Cairo context. A caller makes a layout from the context, gives it a font
 * description, text, width and attributes, then reads its extents or lines and shows it or adds
 * its outline to the path. Ownership stays with the callers under Pango's rules: layouts and
 * contexts go back through g_object_unref, attribute lists through their own unref, font
 * descriptions and iterators through their free functions.
 */
#include <pango/pangocairo.h>

#include "common/DeferredLibrary.h"

// Pango's functions the program calls, forwarded to the library loaded on the first call (see
// common/DeferredLibrary.h). Pango's Cairo library brings Pango, its FreeType font maps and GObject with it;
// a function missing here shows as an undefined symbol when the program links.

namespace {
// One name serves the whole list although g_object_unref lives in GObject and pango_layout_new in
// Pango itself: on Linux a symbol lookup through a loaded library's handle also searches the
// libraries it depends on. Naming a library lower in the chain, such as Pango's own, would lose
// the pango_cairo functions, since it doesn't depend on the Cairo one. The "1.0" is part of the
// library's name; the final 0 is the ABI number, which has to agree with the headers used for the
// build.
constexpr const char* kPango = "libpangocairo-1.0.so.0";
}

// Some entries have no caller by name: a cast macro such as PANGO_CAIRO_FONT expands to
// g_type_check_instance_cast and pango_cairo_font_get_type, so a text search is no proof that a
// line can go. Values pass through unscaled. Pango measures in units of 1/1024, so a layout 200
// pixels wide is set with 204800, and pango_layout_get_extents answers in the same units, while
// the two functions with "pixel" in their names answer in whole pixels.
COFFREL_DEFERRED(kPango, void, g_object_unref, (gpointer object), (object))
COFFREL_DEFERRED(kPango, GTypeInstance*, g_type_check_instance_cast, (GTypeInstance* instance, GType iface_type),
                 (instance, iface_type))
COFFREL_DEFERRED(kPango, void, pango_attr_list_insert, (PangoAttrList* list, PangoAttribute* attr), (list, attr))
COFFREL_DEFERRED(kPango, PangoAttrList*, pango_attr_list_new, (), ())
COFFREL_DEFERRED(kPango, void, pango_attr_list_unref, (PangoAttrList* list), (list))
COFFREL_DEFERRED(kPango, PangoAttribute*, pango_attr_strikethrough_new, (gboolean strikethrough), (strikethrough))
COFFREL_DEFERRED(kPango, PangoAttribute*, pango_attr_underline_new, (PangoUnderline underline), (underline))
COFFREL_DEFERRED(kPango, PangoContext*, pango_cairo_create_context, (cairo_t* cr), (cr))
COFFREL_DEFERRED(kPango, PangoLayout*, pango_cairo_create_layout, (cairo_t* cr), (cr))
COFFREL_DEFERRED(kPango, cairo_scaled_font_t*, pango_cairo_font_get_scaled_font, (PangoCairoFont* font), (font))
COFFREL_DEFERRED(kPango, GType, pango_cairo_font_get_type, (), ())
COFFREL_DEFERRED(kPango, void, pango_cairo_layout_path, (cairo_t* cr, PangoLayout* layout), (cr, layout))
COFFREL_DEFERRED(kPango, void, pango_cairo_show_layout, (cairo_t* cr, PangoLayout* layout), (cr, layout))
COFFREL_DEFERRED(kPango, void, pango_cairo_update_layout, (cairo_t* cr, PangoLayout* layout), (cr, layout))
COFFREL_DEFERRED(kPango, void, pango_font_description_free, (PangoFontDescription* desc), (desc))
COFFREL_DEFERRED(kPango, PangoFontDescription*, pango_font_description_from_string, (const char* str), (str))
COFFREL_DEFERRED(kPango, PangoFontDescription*, pango_font_description_new, (), ())
COFFREL_DEFERRED(kPango, void, pango_font_description_set_absolute_size, (PangoFontDescription* desc, double size),
                 (desc, size))
COFFREL_DEFERRED(kPango, void, pango_font_description_set_family, (PangoFontDescription* desc, const char* family),
                 (desc, family))
COFFREL_DEFERRED(kPango, void, pango_font_description_set_style, (PangoFontDescription* desc, PangoStyle style),
                 (desc, style))
COFFREL_DEFERRED(kPango, void, pango_font_description_set_weight, (PangoFontDescription* desc, PangoWeight weight),
                 (desc, weight))
COFFREL_DEFERRED(kPango, int, pango_layout_get_baseline, (PangoLayout* layout), (layout))
COFFREL_DEFERRED(kPango, void, pango_layout_get_extents,
                 (PangoLayout* layout, PangoRectangle* ink_rect, PangoRectangle* logical_rect),
                 (layout, ink_rect, logical_rect))
COFFREL_DEFERRED(kPango, PangoLayoutIter*, pango_layout_get_iter, (PangoLayout* layout), (layout))
COFFREL_DEFERRED(kPango, int, pango_layout_get_line_count, (PangoLayout* layout), (layout))
COFFREL_DEFERRED(kPango, PangoLayoutLine*, pango_layout_get_line_readonly, (PangoLayout* layout, int line),
                 (layout, line))
COFFREL_DEFERRED(kPango, void, pango_layout_get_pixel_extents,
                 (PangoLayout* layout, PangoRectangle* ink_rect, PangoRectangle* logical_rect),
                 (layout, ink_rect, logical_rect))
COFFREL_DEFERRED(kPango, void, pango_layout_get_pixel_size, (PangoLayout* layout, int* width, int* height),
                 (layout, width, height))
COFFREL_DEFERRED(kPango, void, pango_layout_iter_free, (PangoLayoutIter* iter), (iter))
COFFREL_DEFERRED(kPango, int, pango_layout_iter_get_baseline, (PangoLayoutIter* iter), (iter))
COFFREL_DEFERRED(kPango, void, pango_layout_iter_get_line_extents,
                 (PangoLayoutIter* iter, PangoRectangle* ink_rect, PangoRectangle* logical_rect),
                 (iter, ink_rect, logical_rect))
COFFREL_DEFERRED(kPango, PangoLayoutLine*, pango_layout_iter_get_line_readonly, (PangoLayoutIter* iter), (iter))
COFFREL_DEFERRED(kPango, PangoLayout*, pango_layout_new, (PangoContext* context), (context))
COFFREL_DEFERRED(kPango, void, pango_layout_set_alignment, (PangoLayout* layout, PangoAlignment alignment),
                 (layout, alignment))
COFFREL_DEFERRED(kPango, void, pango_layout_set_attributes, (PangoLayout* layout, PangoAttrList* attrs),
                 (layout, attrs))
COFFREL_DEFERRED(kPango, void, pango_layout_set_ellipsize, (PangoLayout* layout, PangoEllipsizeMode ellipsize),
                 (layout, ellipsize))
COFFREL_DEFERRED(kPango, void, pango_layout_set_font_description,
                 (PangoLayout* layout, const PangoFontDescription* desc), (layout, desc))
COFFREL_DEFERRED(kPango, void, pango_layout_set_height, (PangoLayout* layout, int height), (layout, height))
COFFREL_DEFERRED(kPango, void, pango_layout_set_text, (PangoLayout* layout, const char* text, int length),
                 (layout, text, length))
COFFREL_DEFERRED(kPango, void, pango_layout_set_width, (PangoLayout* layout, int width), (layout, width))
COFFREL_DEFERRED(kPango, void, pango_layout_set_wrap, (PangoLayout* layout, PangoWrapMode wrap), (layout, wrap))
COFFREL_DEFERRED(kPango, const char*, pango_version_string, (), ())
