/*
 * Answers a character lookup from one process-wide table, measuring only on a miss. charGlyph goes
 * to the shared Entries object, which searches by font and then by character under its mutex;
 * measure fills in the size first and sets single only after the last of its shape tests passes.
 * showCharGlyph later works from the returned entry alone and draws through cairo, or answers
 * false so that the caller lays the text out itself.
 */
#include "drawing/CharacterGlyphs.h"

#include <pango/pangocairo.h>

#include <QHash>
#include <deque>
#include <mutex>
#include <vector>

namespace coffrel {

namespace {

constexpr int kMaxEntries = 8192;

bool sameFont(const cFontSpec& a, const cFontSpec& b)
{
    return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strikethrough == b.strikethrough && a.name == b.name;
}

class Entries {
public:
    ~Entries() { letGo(); }

    // The lock is held through measuring as well, because misses share one probe context and
    // select their font on it. Entries whose single is false are stored too, so a character that
    // needs a layout is not examined again.
    CharGlyph get(const cFontSpec& f, const QString& character)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Font* font = nullptr;
        for (Font& k : m_fonts)
            if (sameFont(k.spec, f))
                font = &k;
        if (font) {
            auto it = font->chars.constFind(character);
            if (it != font->chars.constEnd())
                return *it;
        }
        // The limit counts characters over all fonts together and is tested after the lookup, so a
        // hit never empties the table. font pointed into the emptied deque and has to be reset,
        // which makes the next step add the font afresh.
        if (m_count >= kMaxEntries) {
            letGo();
            font = nullptr;
        }
        if (!font) {
            m_fonts.push_back({f, {}});
            font = &m_fonts.back();
        }
        const CharGlyph g = measure(f, character);
        font->chars.insert(character, g);
        ++m_count;
        return g;
    }

private:
    // What textExtents and showText do with the character on an upright context of an image surface.
    CharGlyph measure(const cFontSpec& f, const QString& character)
    {
        if (!m_context) {
            m_probe = cCairoSurface::create(8, 8);
            m_context = m_probe ? m_probe->createContext() : nullptr;
        }
        CharGlyph g;
        if (!m_context)
            return g;
        m_context->selectFont(f.name, f.size, 0, f.bold, f.italic, f.underline, f.strikethrough);
        m_context->textExtents(character, g.width, g.height);
        // The size is already filled in here, so these early returns still give a usable
        // measurement with single left false.
        if (f.underline || f.strikethrough || character.isEmpty())
            return g;
        auto* layout = static_cast<PangoLayout*>(m_context->textLayout(character));
        if (pango_layout_get_line_count(layout) != 1)
            return g;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        g.lineX = line.x;
        g.baseline = pango_layout_iter_get_baseline(iter);
        // The line belongs to the layout, not to the iterator, so it stays usable after the
        // iterator is freed.
        PangoLayoutLine* l = pango_layout_iter_get_line_readonly(iter);
        pango_layout_iter_free(iter);
        if (!l || !l->runs || l->runs->next)
            return g;
        auto* run = static_cast<PangoGlyphItem*>(l->runs->data);
        if (!run || !run->glyphs || run->glyphs->num_glyphs != 1 || run->item->analysis.extra_attrs)
            return g;
        const PangoGlyphInfo& gi = run->glyphs->glyphs[0];
        if (gi.glyph == PANGO_GLYPH_EMPTY) {
            g.single = g.empty = true;
            return g;
        }
        if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG)
            return g;
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS)
            return g;
        // pango only lends the scaled font. The extra reference keeps it alive for the entry, and
        // m_scaledFonts records it so that letGo gives back exactly one reference per stored font.
        g.font = cairo_scaled_font_reference(font);
        m_scaledFonts.push_back(g.font);
        g.index = gi.glyph;
        g.xOffset = gi.geometry.x_offset;
        g.yOffset = gi.geometry.y_offset;
        g.single = true;
        return g;
    }

    void letGo()
    {
        m_fonts.clear();
        m_count = 0;
        for (cairo_scaled_font_t* f : m_scaledFonts)
            cairo_scaled_font_destroy(f);
        m_scaledFonts.clear();
    }

    struct Font {
        cFontSpec spec;
        QHash<QString, CharGlyph> chars;
    };
    std::mutex m_mutex;
    std::deque<Font> m_fonts;
    int m_count = 0;
    std::vector<cairo_scaled_font_t*> m_scaledFonts;
    SurfacePtr m_probe;
    ContextPtr m_context;
};

Entries& entries()
{
    static Entries* e = new Entries;  // never destroyed: the fonts outlive any caller at exit
    return *e;
}

}  // namespace

CharGlyph charGlyph(const cFontSpec& font, const QString& character)
{
    return entries().get(font, character);
}

bool showCharGlyph(cCairoContext& cc, double x, double y, const CharGlyph& g, qint32 colour, double alpha)
{
    if (!g.single)
        return false;
    cairo_t* cr = cc.cr();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // A translation passes this test; only scaling, rotation and shear are refused.
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0)
        return false;
    if (g.empty) {
        cairo_move_to(cr, x, y);
        return true;
    }
    cairo_save(cr);
    cc.setSourceColor(colour, alpha);
    // pango's cairo renderer starts from the current point (which cairo keeps in 24.8 fixed point), puts the line
    // at (lineX, baseline) from it and the glyph at its offsets from there.
    cairo_move_to(cr, x, y);
    double px = 0, py = 0;
    cairo_get_current_point(cr, &px, &py);
    // Without a translation, y = 10.3 is read back as 2637/256 = 10.30078125; a baseline of 14336
    // units adds 14336/1024 = 14, giving 24.30078125.
    const double baseX = px + double(g.lineX) / PANGO_SCALE, baseY = py + double(g.baseline) / PANGO_SCALE;
    cairo_glyph_t glyph;
    glyph.index = g.index;
    glyph.x = baseX + double(g.xOffset) / PANGO_SCALE;
    glyph.y = g.yOffset == 0 ? baseY : baseY + double(g.yOffset) / PANGO_SCALE;
    cairo_set_scaled_font(cr, g.font);
    cairo_show_glyphs(cr, &glyph, 1);
    cairo_restore(cr);
    return true;
}

}  // namespace coffrel
