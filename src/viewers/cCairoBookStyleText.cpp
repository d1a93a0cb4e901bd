/*
 * Splits a text into pairs of pages one UTF-16 unit at a time, keeps where each page starts and
 * ends, and paints the pair on show onto a page surface that is handed to the composition engine.
 * The paging calls meet in showSpread, which has drawTwoPage paint paper, bookmark, left page and
 * right page in that order. Counting and drawing share one walk through the text, so both fill the
 * tables m_start and m_end alike. A spread starts where the one before it ended, so spreads are
 * first reached in order, and only after init has succeeded.
 */
#include "viewers/cCairoBookStyleText.h"

#include <pango/pangocairo.h>

#include <QHash>
#include <algorithm>
#include <cmath>

#include "common/LogFile.h"

namespace coffrel::books {

// The width of every character of one font, measured once, and a ready layout per character for drawing it.
// A book measures each character as it lays the text out; with the widths kept, a page costs arithmetic.
class GlyphCache {
public:
    // Nothing is ever drawn on the 4 x 4 surface; it only lends a context to measure with. The
    // width table stays empty until setFont, so setFont has to come before width.
    GlyphCache()
    {
        m_probe = cCairoSurface::create(4, 4);
        m_cr = cairo_create(m_probe->surface());
        m_ctx = pango_cairo_create_context(m_cr);
    }
    ~GlyphCache()
    {
        clearLayouts();
        g_object_unref(m_ctx);
        cairo_destroy(m_cr);
    }
    // The destructor releases raw Pango and Cairo references, so a copy would release them a
    // second time.
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    void setFont(const cFontSpec& f)
    {
        // The key names all that changes a width or a shape. Colour is not part of it because
        // nothing kept here depends on colour.
        const QString key = f.name + QLatin1Char('|') + QString::number(f.size) + QLatin1Char('|') +
                            QString::number(f.bold) + QString::number(f.italic) + QString::number(f.underline) +
                            QString::number(f.strikethrough);
        // DrawPage sets the font for every page; this early return is what keeps the measurements
        // from one page to the next.
        if (key == m_key)
            return;
        m_key = key;
        clearLayouts();
        // One slot for each possible UTF-16 unit, so a char16_t index cannot run past the end; -1
        // marks a width not measured yet.
        m_width.assign(65536, -1.f);
        if (m_desc)
            pango_font_description_free(m_desc);
        m_desc = pango_font_description_new();
        const QByteArray fam = f.name.toUtf8();
        pango_font_description_set_family(m_desc, fam.constData());
        // Points become pixels at 96 dpi and then Pango units: 12 pt gives 16 pixels, times
        // PANGO_SCALE.
        pango_font_description_set_absolute_size(m_desc, f.size * 96.0 / 72.0 * PANGO_SCALE);
        pango_font_description_set_weight(m_desc, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(m_desc, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        m_underline = f.underline;
        m_strike = f.strikethrough;
        // The sample mixes Latin letters with a Chinese character, so the line height covers both
        // when they come from different fonts.
        PangoLayout* l = layoutOf(QStringLiteral("Ag国"));
        PangoRectangle logical;
        pango_layout_get_pixel_extents(l, nullptr, &logical);
        m_lineHeight = logical.height;
        g_object_unref(l);
    }
    double lineHeight() const { return m_lineHeight; }

    // Width of the character at i (a surrogate pair is measured whole at its first half; the second half
    // takes no room).
    double width(const QString& text, qsizetype i)
    {
        const char16_t c = text.at(i).unicode();
        if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode()))
            return 0;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // The width table has one slot per unit and none for a pair, so a pair is measured
            // anew each time with a layout that is released at once.
            PangoLayout* l = layoutOf(text.mid(i, 2));
            PangoRectangle logical;
            pango_layout_get_extents(l, nullptr, &logical);
            g_object_unref(l);
            return double(logical.width) / PANGO_SCALE;
        }
        // A reference into the table, so the measured value is stored for the next call. A
        // character of width 0 is not measured again, since only negative values count as
        // unmeasured.
        float& w = m_width[c];
        if (w < 0) {
            PangoRectangle logical;
            pango_layout_get_extents(layoutFor(c), nullptr, &logical);
            w = float(double(logical.width) / PANGO_SCALE);
        }
        return w;
    }

    // A character as one glyph of one font, for drawing many characters in one call; false when the
    // character needs its layout (several glyphs, a surrogate pair, underline or strikethrough).
    struct Glyph {
        // Borrowed: the reference that keeps the font alive is held in m_fonts.
        cairo_scaled_font_t* font = nullptr;
        unsigned long index = 0;
        double dx = 0, dy = 0;  // from the box's top-left to the glyph's origin
        bool single = false;
        bool known = false;
    };
    // Looks at each character once per font. The known mark is set before the tests, so a
    // character that fails one keeps single false and later calls return at once; the caller then
    // falls back to draw.
    const Glyph& glyph(char16_t c)
    {
        Glyph& g = m_glyphInfo[c];
        if (g.known)
            return g;
        g.known = true;
        if (m_underline || m_strike || QChar::isSurrogate(c))
            return g;
        PangoLayout* l = layoutFor(c);
        PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
        if (!line || !line->runs || line->runs->next)
            return g;
        auto* run = static_cast<PangoLayoutRun*>(line->runs->data);
        if (!run || run->glyphs->num_glyphs != 1)
            return g;
        const PangoGlyphInfo& gi = run->glyphs->glyphs[0];
        // Pango draws such a glyph itself as a placeholder box, and its number means nothing to
        // cairo_show_glyphs.
        if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG)
            return g;
        g.font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        if (!g.font)
            return g;
        // Pango keeps ownership of the font it returns, so a reference of our own is taken here. A
        // font shared by several characters is listed once for each, and clearLayouts gives back
        // one reference per entry.
        cairo_scaled_font_reference(g.font);
        m_fonts.push_back(g.font);
        g.index = gi.glyph;
        g.dx = double(gi.geometry.x_offset) / PANGO_SCALE;
        // Cairo places a glyph by its origin on the baseline, while callers pass the top of the
        // box. A baseline 18 pixels down with no offset gives a dy of 18.
        g.dy = double(pango_layout_get_baseline(l) + gi.geometry.y_offset) / PANGO_SCALE;
        g.single = true;
        return g;
    }

    // Draws the character at i with its left edge at x and its top at y.
    void draw(cairo_t* cr, const QString& text, qsizetype i, double x, double y)
    {
        const char16_t c = text.at(i).unicode();
        // The second half of a surrogate pair was drawn together with the first.
        if (QChar::isLowSurrogate(c))
            return;
        cairo_move_to(cr, x, y);
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
            PangoLayout* l = layoutOf(text.mid(i, 2));
            pango_cairo_show_layout(cr, l);
            g_object_unref(l);
            return;
        }
        pango_cairo_show_layout(cr, layoutFor(c));
    }

private:
    // The caller owns the layout returned here and must unref it, unlike the one from layoutFor,
    // which belongs to the cache.
    PangoLayout* layoutOf(const QString& s)
    {
        PangoLayout* l = pango_layout_new(m_ctx);
        pango_layout_set_font_description(l, m_desc);
        if (m_underline || m_strike) {
            PangoAttrList* attrs = pango_attr_list_new();
            if (m_underline)
                pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (m_strike)
                pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
            // The layout takes its own reference to the list, so the one made here is released
            // next. The attributes themselves belong to the list once inserted.
            pango_layout_set_attributes(l, attrs);
            pango_attr_list_unref(attrs);
        }
        const QByteArray u = s.toUtf8();
        pango_layout_set_text(l, u.constData(), int(u.size()));
        return l;
    }
    PangoLayout* layoutFor(char16_t c)
    {
        auto it = m_layouts.find(c);
        if (it != m_layouts.end())
            return it.value();
        PangoLayout* l = layoutOf(QString(QChar(c)));
        m_layouts.insert(c, l);
        return l;
    }
    void clearLayouts()
    {
        for (PangoLayout* l : std::as_const(m_layouts))
            g_object_unref(l);
        m_layouts.clear();
        for (cairo_scaled_font_t* f : m_fonts)
            cairo_scaled_font_destroy(f);
        m_fonts.clear();
        // Has to go together with m_fonts, because these entries point at the fonts just released.
        m_glyphInfo.assign(65536, Glyph{});
    }

    SurfacePtr m_probe;
    cairo_t* m_cr = nullptr;
    PangoContext* m_ctx = nullptr;
    PangoFontDescription* m_desc = nullptr;
    bool m_underline = false, m_strike = false;
    QString m_key;
    std::vector<float> m_width;
    QHash<char16_t, PangoLayout*> m_layouts;
    std::vector<Glyph> m_glyphInfo = std::vector<Glyph>(65536);
    std::vector<cairo_scaled_font_t*> m_fonts;
    double m_lineHeight = 0;
};

// The glyphs of one page, gathered by font and shown in one call per font.
class GlyphRun {
public:
    // The last group is tried first, so a stretch of characters in one font needs no search. The
    // fonts are only borrowed, so show has to run before the cache changes its font.
    void add(cairo_scaled_font_t* f, unsigned long index, double x, double y)
    {
        if (m_groups.empty() || m_groups.back().first != f) {
            auto it = std::find_if(m_groups.begin(), m_groups.end(), [f](const auto& g) { return g.first == f; });
            if (it == m_groups.end()) {
                m_groups.emplace_back(f, std::vector<cairo_glyph_t>());
                it = m_groups.end() - 1;
            }
            it->second.push_back({index, x, y});
            return;
        }
        m_groups.back().second.push_back({index, x, y});
    }
    // The colour is whatever source the context holds at this moment. The groups are emptied
    // afterwards, so a second call draws nothing.
    void show(cairo_t* cr)
    {
        for (auto& [font, glyphs] : m_groups) {
            cairo_set_scaled_font(cr, font);
            cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        }
        m_groups.clear();
    }

private:
    std::vector<std::pair<cairo_scaled_font_t*, std::vector<cairo_glyph_t>>> m_groups;
};

}  // namespace coffrel::books

namespace {
void logError(const char* op, const QString& why)
{
    writeLog(QStringLiteral("cText--%1 error:%2").arg(QLatin1String(op), why));
}
}  // namespace

cCairoBookStyleText::cCairoBookStyleText(QObject* parent)
    : BookBase(false, 0xC8FA32, 0.25, parent), m_glyphs(std::make_unique<coffrel::books::GlyphCache>())
{
    resizeTables(2);
    resetMPMToZero();
}

// Defined here because the header only declares GlyphCache, and unique_ptr needs the full type to
// delete it.
cCairoBookStyleText::~cCairoBookStyleText() = default;

void cCairoBookStyleText::paramsLoaded()
{
    recToFont(m_p.font, m_font);
}

void cCairoBookStyleText::beforeParamsSaved()
{
    fontToRec(m_p.font, m_font);
}

// Sets the exact number of rows, at least one, so it can also shorten the tables. Rows that remain
// keep their values and new ones start at 0.
void cCairoBookStyleText::resizeTables(qint32 spreads)
{
    m_start.resize(size_t(std::max(spreads, 1)), {0, 0});
    m_end.resize(size_t(std::max(spreads, 1)), {0, 0});
}

// Outside the tables the answer is 0, which is also a real start, so a caller that must tell them
// apart checks spreadsKnown first.
qint32 cCairoBookStyleText::pageStart(qint32 spread, int page) const
{
    return (spread >= 0 && size_t(spread) < m_start.size()) ? m_start[spread][page & 1] : 0;
}

// The end is the last character on the page, counted in. A page that took nothing ends one before
// its start.
qint32 cCairoBookStyleText::pageEnd(qint32 spread, int page) const
{
    return (spread >= 0 && size_t(spread) < m_end.size()) ? m_end[spread][page & 1] : 0;
}

void cCairoBookStyleText::setBookTitle(const QString& t)
{
    m_p.bookTitle = t;
    makeTitleSurface();
}

// Nothing is laid out again here; the new font takes effect at the next draw or count, when
// selectPageFont reads it.
void cCairoBookStyleText::setFont(const QFont& f)
{
    m_font = f;
    fontToRec(m_p.font, m_font);
}

// The bookmark measures 200 x 300 at scale 1, so a scale of 0.5 gives 100 x 150.
void cCairoBookStyleText::setBookmarkScale(double s)
{
    m_p.bookmarkScale = s;
    m_p.bookmarkW = 200 * s;
    m_p.bookmarkH = 300 * s;
}

void cCairoBookStyleText::setBookMark(const QVariant& src)
{
    m_p.bookMark = src;
    loadBookmarkPicture();
    if (m_engine->ctlPoint(0)) {
        m_p.bookMarkPosX = float((m_engine->mcpPosX(0) + m_engine->mcpPosX(1)) / 2);
        m_p.bookMarkPosY = float((m_engine->mcpPosY(0) + m_engine->mcpPosY(2)) / 2);
    }
    makeBookmarkPoint();
}

void cCairoBookStyleText::setBookStyleSrc(const QVariant& src)
{
    m_p.bookStyleSrc = src;
    if (!m_ready)
        return;
    // paintBookBack compares pictures by pointer, so a picture loaded into a new surface makes it
    // paint the paper afresh instead of using the kept copy.
    m_bookPic = modCairo::loadPictureSurface(PictureSource(src.toString()));
    updateCurrPage();
}

void cCairoBookStyleText::selectPageFont(const ContextPtr& k) const
{
    // Qt reports a point size of -1 for a font set in pixels; the size in the parameters stands in
    // for it.
    k->selectFont(m_font.family(), m_font.pointSizeF() > 0 ? m_font.pointSizeF() : m_p.font.size, m_p.foreColor,
                  m_font.bold(), m_font.italic(), m_font.underline(), m_font.strikeOut());
}

bool cCairoBookStyleText::init(ucCanvasModel* uc, const QString& txt, const QString& btitle)
{
    // Cleared first and set again only at the end, so after a failed init the paging calls do
    // nothing.
    m_ready = false;
    if (!uc) {
        logError("init", QStringLiteral("没有画布"));
        return false;
    }
    m_canvas = uc;
    if (m_engine->canvas() != uc)
        m_engine->setCanvas(uc);
    if (!txt.isEmpty())
        m_text = txt;
    if (!btitle.isEmpty()) {
        m_p.bookTitle = btitle;
        makeTitleSurface();
    }
    const double W = uc->canvasWidth(), H = uc->canvasHeight();
    const QSizeF book = layPages(W, H);
    m_bookW = book.width();
    m_bookH = book.height();
    const QString failed = makePageSurface(book, 0xFAFAFA);
    if (!failed.isEmpty()) {
        logError("init", failed);
        return false;
    }
    selectPageFont(m_pageCtx);
    m_p.bookmarkX = (m_bookW - m_p.bookmarkW) / 2;
    m_p.bookmarkY = -(m_p.canvasMarginY * H);
    // A position of 0 or less counts as not set. The bookmark then goes to the middle of the
    // canvas with its upper edge at the top: a height of 300 puts its centre at 150.
    if (m_p.bookMarkPosX <= 0 || m_p.bookMarkPosY <= 0) {
        m_p.bookMarkPosX = float(W / 2);
        m_p.bookMarkPosY = float(m_p.bookmarkH / 2);
    }
    loadBookmarkPicture();
    makeBookmarkPoint();
    m_ready = true;
    return true;
}

void cCairoBookStyleText::makeTitleSurface()
{
    m_titlePic.reset();
    if (m_p.bookTitle.isEmpty())
        return;
    // One line in magenta with a soft dark shadow behind it.
    SurfacePtr probe = cCairoSurface::create(4, 4);
    ContextPtr pc = probe->createContext();
    pc->selectFont(QStringLiteral("微软雅黑"), 16, 0xFF00FF, true);
    double w = 0, h = 0;
    pc->textExtents(m_p.bookTitle, w, h);
    // The size has to be known before the surface is made, hence the probe. The 6 extra pixels
    // hold the shadow, which starts at 3,3: a text 80.2 wide gets 87 pixels.
    m_titlePic = cCairoSurface::create(std::max(1, int(std::ceil(w)) + 6), std::max(1, int(std::ceil(h)) + 6));
    if (!m_titlePic)
        return;
    ContextPtr c = m_titlePic->createContext();
    c->selectFont(QStringLiteral("微软雅黑"), 16, 0x202020, true);
    c->showText(3, 3, m_p.bookTitle, 0.6);
    c->selectFont(QStringLiteral("微软雅黑"), 16, 0xFF00FF, true);
    c->showText(1, 1, m_p.bookTitle);
}

// Fills page p of spread s from its start in m_start, records the last character taken in m_end
// and returns it. A start st of 0 or more replaces the one in the table; -1 keeps it. The spread
// must already have a row, as no index is checked here.
qint32 cCairoBookStyleText::DrawPage(int p, qint32 s, const ContextPtr& k, qint32 st, bool onlyCount)
{
    if (st >= 0)
        m_start[s][p] = st;
    qint32 i = m_start[s][p];
    selectPageFont(k);
    // The font is read back from the context, so that characters are measured in the font they are
    // drawn with.
    m_glyphs->setFont(k->font());
    const double L = m_glyphs->lineHeight();
    const QRectF r = m_pageRect[p];
    const double px = r.x(), py = r.y(), pw = r.width(), ph = r.height();
    const qint32 n = qint32(m_text.size());
    const qint32 first = i;
    // x is the right edge of the last character placed, y the top of the current line, w the width
    // of the last character.
    double x = 0, y = 0, w = 0;
    cairo_t* cr = k->cr();
    if (!onlyCount) {
        cairo_save(cr);
        k->setSourceColor(m_p.foreColor, 1.0);
    }
    // On a picture surface the glyphs of the page go out in one call per font; a vector target (a PDF page)
    // gets each character with its text, so the document can be read and searched.
    const bool batch = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    coffrel::books::GlyphRun run;
    auto drawAt = [&](qint32 at, double boxX, double boxY, double cw) {
        // Centred in a box one and a half times the character's width.
        const double logical = m_text.at(at) == QLatin1Char(' ') ? 2 * cw : cw;
        // A character 10 wide gets a box of 15 and starts 2.5 inside it. For a space, cw is
        // already halved by the loop, so the doubling above restores its real width.
        const double left = boxX + (1.5 * cw - logical) / 2;
        if (batch) {
            const auto& g = m_glyphs->glyph(m_text.at(at).unicode());
            if (g.single) {
                run.add(g.font, g.index, left + g.dx, boxY + g.dy);
                return;
            }
        }
        m_glyphs->draw(cr, m_text, at, left, boxY);
    };
    while (i <= n - 1) {
        const QChar c = m_text.at(i);
        if (c.unicode() == 13) {
            // takes no room
        } else if (c.unicode() == 10) {
            // The new line starts from the width of the last character, not from 0, which indents
            // its first character. After one 16 wide with a rowSkip of 2, the next starts at 18.
            x = w;
            // A line must fit whole. With a page height of 100, a line height of 20 and a colSkip
            // of 5, lines start at 0, 25, 50 and 75; the next would start at 100, past the limit
            // of 80. The character that did not fit is not consumed and opens the next page.
            y = y + L + m_p.colSkip;
            if (y > ph - L) {
                // The page is full. A page that would take nothing (a page smaller than one line) still takes
                // the line feed, so that every page moves the book on.
                if (i == first)
                    ++i;
                break;
            }
        } else {
            w = m_glyphs->width(m_text, i);
            if (c == QLatin1Char(' '))
                w = w / 2;
            x = x + w + m_p.rowSkip;
            // Reaching the edge exactly also wraps: with a page 100 wide, characters of 20 and no
            // rowSkip, four fit, and the fifth moves to the left edge of the next line.
            if (x >= pw) {
                y = y + L + m_p.colSkip;
                if (y > ph - L) {
                    if (i == first) {
                        // Too small for one character: it goes on this page all the same.
                        if (!onlyCount)
                            drawAt(i, px, py, w);
                        ++i;
                    }
                    break;
                }
                x = w;
                if (!onlyCount)
                    drawAt(i, px, py + y, w);
            } else if (!onlyCount && c.unicode() != 0x3000) {
                // x already includes this character, so its left edge lies at x - w. The
                // ideographic space 0x3000 moves x on like any other character but needs no
                // drawing.
                drawAt(i, px + x - w, py + y, w);
            }
        }
        ++i;
    }
    if (!onlyCount) {
        // Must come before the restore, which would take away the text colour set above.
        run.show(cr);
        cairo_restore(cr);
    }
    // i is the first character not taken. An empty text gives -1, which isTextEnd accepts as the
    // end.
    m_end[s][p] = i - 1;
    return i - 1;
}

void cCairoBookStyleText::paintBookBack(const ContextPtr& k)
{
    cairo_t* cr = k->cr();
    // A vector target (a PDF page) starts empty; clearing it would turn the page into a picture.
    const bool image = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    // On the page surface's own context, upright: the paper as the clear and the book picture leave it is kept
    // and put in place at the next spread.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const bool own = image && k == m_pageCtx && m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == 0 &&
                     m.y0 == 0;
    // Without a page picture the pointer is left null, so a change of the unused picture does not
    // spoil the match. The kept surface is carried along but is not part of the comparison.
    const Paper paper{m_p.noPagePic ? nullptr : m_bookPic, m_bookW, m_bookH, m_p.bookAlpha, scaleX, scaleY,
                      m_p.noPagePic, m_pageSurface, m_paper.surface};
    if (own && m_paper.surface && m_paper == paper) {
        cairo_save(cr);
        // SOURCE replaces the pixels together with their alpha, so the previous spread disappears
        // without a clear.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, m_paper.surface->surface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        // The copy is put down unscaled, but the caller draws the pages next and expects the same
        // scale as after a full paint.
        k->scale(scaleX, scaleY);
        return;
    }
    if (image) {
        k->setOperator(CAIRO_OPERATOR_CLEAR);
        k->paint(1);
        k->setOperator(CAIRO_OPERATOR_OVER);
    }
    k->scale(scaleX, scaleY);
    if (!m_p.noPagePic && m_bookPic)
        k->drawSurface(m_bookPic, 0, 0, m_bookW, m_bookH, 2, m_p.bookAlpha, false);
    if (own) {
        m_paper = paper;
        // Copied now, while the surface holds only the paper; the bookmark and the text are drawn
        // after this method returns.
        m_paper.surface = m_pageSurface->copy();
    }
}

void cCairoBookStyleText::drawBookmark(const ContextPtr& k)
{
    if (!m_bookmarkPic)
        return;
    double u = m_p.bookMarkPosX, v = m_p.bookMarkPosY;
    m_engine->DeviceToUserPoint(u, v);
    // The engine's point is measured from the middle of the page surface, drawing from its corner.
    // On a surface of 1000 x 600 the point 0,0 becomes 500,300.
    u += m_pageSurface->width() / 2.0;
    v += m_pageSurface->height() / 2.0;
    k->save();
    k->translate(u, v);
    k->drawSurface(m_bookmarkPic, -m_p.bookmarkW / 2, -m_p.bookmarkH / 2, m_p.bookmarkW, m_p.bookmarkH, 2,
                   m_p.bookmarkAlpha, true);
    k->restore();
}

void cCairoBookStyleText::drawPageNo(qint32 pageno, const ContextPtr& k)
{
    const QString family = m_font.family().isEmpty() ? QStringLiteral("微软雅黑") : m_font.family();
    if (!m_p.bookTitle.isEmpty()) {
        k->selectFont(family, 13.5, 0xDC6414, true);
        k->showText(4, 4, m_p.bookTitle);
    }
    k->selectFont(family, 11.5, 0, true);
    const double L = k->fontHeight();
    const QRectF& l = m_pageRect[0];
    drawPageRules(k, 0.7);
    for (int p = 0; p < 2; ++p) {
        // Spread 0 shows pages 1 and 2, spread 3 pages 7 and 8.
        const QString label = QStringLiteral("第%1页").arg(2 * pageno + 1 + p);
        double m = 0, h = 0;
        k->textExtents(label, m, h);
        const QRectF& r = m_pageRect[p];
        // Both numbers take their height from the left page, so they stand on one line.
        k->drawText(r.x() + r.width() / 2 - m / 2, l.height() + l.y() + 16, 2 * m, L, label, true, 2);
    }
    drawPageBorders(k);
}

// Returns the last character of the right page, or -1 when the book is not ready or pageid is
// negative. The start of the left page must be in the table beforehand; updateCurrPage and
// goNextPage put it there.
qint32 cCairoBookStyleText::drawTwoPage(qint32 pageid, bool onlyCount, const ContextPtr& sCC)
{
    if (!m_ready || pageid < 0)
        return -1;
    if (size_t(pageid) >= m_start.size())
        resizeTables(pageid + 1);
    ContextPtr k = sCC ? sCC : m_pageCtx;
    k->save();
    // This happens for a count too, so counting on the page's own context wipes the surface until
    // a real draw follows.
    paintBookBack(k);
    if (!onlyCount)
        drawBookmark(k);
    const qint32 b = DrawPage(0, pageid, k, -1, onlyCount);
    // The right page can only be laid out after the left: a left page ending at 499 makes it start
    // at 500.
    m_start[pageid][1] = b + 1;
    const qint32 result = DrawPage(1, pageid, k, -1, onlyCount);
    if (!onlyCount)
        drawPageNo(pageid, k);
    k->restore();
    return result;
}

void cCairoBookStyleText::drawTitle()
{
    if (!m_titlePic || !m_canvas)
        return;
    const double x = (m_engine->currX0() + m_engine->currX1()) / 2;
    double y = (m_engine->currY0() + m_engine->currY1()) / 2 - m_titlePic->height() - m_engine->borderWidth();
    // A book that fills the canvas would put its title above the canvas's top edge: it stays on the canvas.
    y = std::max(y, m_titlePic->height() / 2.0 + 2);
    ContextPtr c = m_canvas->overlayContext();
    if (!c)
        return;
    // The title of the previous position is still on the overlay and has to go first.
    modCairo::clearContext(c);
    c->save();
    c->translate(x, y);
    c->rotate(m_engine->currAngle());
    c->drawSurface(m_titlePic, -m_titlePic->width() / 2.0, -m_titlePic->height() / 2.0, 0, 0, 1, 1);
    c->restore();
}

void cCairoBookStyleText::showSpread(const ContextPtr& k, qint32 s, bool onlyCount)
{
    drawTwoPage(s, onlyCount, k);
    // A spread drawn on a context of the caller's (a PDF page) leaves the page surface as it was: the canvas has
    // nothing new to show, and a long export at a large font would show thousands of spreads on it for nothing.
    if (onlyCount || (k && k != m_pageCtx))
        return;
    m_pageSurface->markDirty();
    // The engine must have the page before drawTitle, which places the title by the engine's
    // current corners and angle.
    m_engine->init2(m_pageSurface, true);
    drawTitle();
    m_engine->refresh(false);
}

void cCairoBookStyleText::updateCurrPage(bool onlyCount, const ContextPtr& sCC)
{
    if (!m_ready)
        return;
    const qint32 s = std::max(m_curr, 0);
    if (size_t(s) >= m_start.size())
        resizeTables(s + 1);
    // Taken anew from the end of the spread before, so a change in that spread's layout carries
    // over to this one.
    m_start[s][0] = s == 0 ? 0 : m_end[s - 1][1] + 1;
    showSpread(sCC, s, onlyCount);
    m_curr = s;
}

bool cCairoBookStyleText::isTextEnd(qint32 pid) const
{
    if (pid < 0)
        pid = 0;
    if (size_t(pid) >= m_end.size())
        return false;
    return m_end[pid][1] >= qint32(m_text.size()) - 1;
}

void cCairoBookStyleText::goNextPage(bool onlyCount, const ContextPtr& sCC)
{
    if (!m_ready || isTextEnd(m_curr))
        return;
    const qint32 s = m_curr + 1;
    // After paging back this also drops the rows beyond s: going on from spread 3 leaves 5 rows,
    // however many there were. Later spreads are laid out again as they are reached.
    resizeTables(s + 1);
    m_start[s][0] = m_end[s - 1][1] + 1;
    showSpread(sCC, s, onlyCount);
    m_curr = s;
}

void cCairoBookStyleText::goProviousPage(bool onlyCount, const ContextPtr& sCC)
{
    if (!m_ready)
        return;
    const qint32 s = std::max(m_curr - 1, 0);
    if (s == m_curr)
        return;
    // The start of an earlier spread is already in the table, so nothing before it needs laying
    // out.
    showSpread(sCC, s, onlyCount);
    m_curr = s;
}

void cCairoBookStyleText::gotoFirstPage()
{
    m_curr = 0;
    updateCurrPage();
}

void cCairoBookStyleText::gotoEndPage()
{
    // The search below tests a position with < against the last character of a spread. In a text
    // of 1000 characters the last spread ends at 999, so 998 is found there and 999 would not be.
    goNRPosition(qint32(m_text.size()) - 2);
}

bool cCairoBookStyleText::holds(qint32 s, qint32 pos) const
{
    return m_start[s][0] <= pos && pos < m_end[s][1];
}

// Looks through the spreads before the current one, then counts forward from the current one until
// the position is passed or the text ends, and draws once at the end. A position of 0 or less
// redraws the current spread without moving.
void cCairoBookStyleText::goNRPosition(qint32 Pos)
{
    if (!m_ready)
        return;
    if (Pos <= 0) {
        updateCurrPage();
        return;
    }
    // Counts the current spread again first, so that the loop below compares with an end that fits
    // the present font and spacing.
    updateCurrPage(true);
    bool found = false;
    for (qint32 s = 0; s < m_curr; ++s) {
        if (holds(s, Pos)) {
            // An earlier spread holds the position: it becomes the one on show.
            m_curr = s;
            found = true;
            break;
        }
    }
    if (!found) {
        for (;;) {
            if (Pos < m_end[m_curr][1] || isTextEnd(m_curr))
                break;
            const qint32 before = m_curr;
            goNextPage(true);
            // An unchanged m_curr means goNextPage had nowhere to go; without this test the loop
            // could run for ever.
            if (m_curr == before || holds(m_curr, Pos))
                break;
        }
    }
    // The passes above only counted and left bare paper on the page surface, so the spread found
    // is now drawn for real.
    updateCurrPage();
}

qint32 cCairoBookStyleText::currTextPos() const
{
    if (m_curr < 0 || size_t(m_curr) >= m_start.size())
        return 0;
    return m_start[m_curr][0];
}

bool cCairoBookStyleText::drawPageByPageNo(qint32 pid, const ContextPtr& sCC, double realWidth, double realHeight)
{
    if (!m_ready || !m_pageSurface)
        return false;
    // The layout stays in page surface units and only the output is stretched, so the page breaks
    // match the canvas. A target 2000 wide for a surface of 1000 gives 2. Both factors stay set
    // after the call and apply to later draws.
    scaleX = realWidth / m_pageSurface->width();
    scaleY = realHeight / m_pageSurface->height();
    if (pid != 0) {
        // goNextPage takes the start from the end of spread pid - 1, so that spread must have been
        // laid out before: an export calls this with 0, 1, 2 and so on.
        m_curr = pid - 1;
        goNextPage(false, sCC);
    } else {
        m_curr = 0;
        updateCurrPage(false, sCC);
    }
    return true;
}
