/*
 * Lays a text out into pages and draws one page at a time. A turn of the page goes through
 * drawTwoPage, which paints the background, lets drawPage place the characters and then adds the
 * page number. drawPage records each page's first and last position, and forward movement builds
 * on that: a page starts one past the recorded end of the page before it. Navigation therefore
 * needs init first, and needs earlier pages laid out before later ones. With onlyCount the bounds
 * are worked out without drawing text, so the jumps count forward and then draw their target with
 * updateCurrPage(false).
 */
#include "composition/CtextSurface.h"

#include <algorithm>

#include "common/LogFile.h"
#include "drawing/PictureSource.h"

namespace {
const QChar ideographicSpace(0x3000);
}

CtextSurface::CtextSurface()
{
    m_font.name = QStringLiteral("微软雅黑");
    m_font.size = 20;
}

namespace {
// Why drawing on the context fails; empty while it draws.
QString contextError(const ContextPtr& cc)
{
    if (!cc)
        return QStringLiteral("no drawing surface");
    const cairo_status_t st = cairo_status(cc->cr());
    return st == CAIRO_STATUS_SUCCESS ? QString() : QString::fromUtf8(cairo_status_to_string(st));
}
}  // namespace

// Before init the width is 0 and the source is only remembered. Afterwards a new surface and
// context replace the old ones, so the page has to be drawn again to show its text.
void CtextSurface::setBackGound(const QString& source)
{
    m_backGound = source;
    m_backSurface.reset();
    if (m_width > 0)
        createSurface();
}

// The context isn't touched here: drawPage selects the font anew for each page. The cached widths
// belong to the old font and must go, or lines would break in the wrong places.
void CtextSurface::setFontname(const QString& name)
{
    m_font.name = name;
    m_widths.clear();
}

void CtextSurface::setFontsize(float size)
{
    m_font.size = size;
    m_widths.clear();
}

void CtextSurface::setFontBold(bool bold)
{
    m_font.bold = bold;
    m_widths.clear();
}

void CtextSurface::setFont(const cFontSpec& font)
{
    m_font = font;
    m_widths.clear();
    if (m_cc)
        m_cc->selectFont(m_font.name, m_font.size, m_foreColor, m_font.bold, m_font.italic, m_font.underline,
                         m_font.strikethrough);
}

// Example: a page holding positions 100 to 199 gives 299 / 2 = 149, plus 1 = 150.
qint32 CtextSurface::currTextPos() const
{
    if (m_currPageID < 0 || size_t(m_currPageID) >= m_pageStart.size())
        return 0;
    return (m_pageStart[size_t(m_currPageID)] + m_pageEnd[size_t(m_currPageID)]) / 2 + 1;
}

void CtextSurface::init(int width, int height, const QString& nr, const cFontSpec* ffont, const ContextPtr& tCC)
{
    m_width = width;
    m_height = height;
    if (!tCC) {
        createSurface();
        if (!m_srf)
            return;
    } else {
        // With a caller's context no surface is created and no background picture is loaded.
        m_cc = tCC;
    }
    if (!nr.isEmpty())
        m_text = nr;
    // Comes after the context is set, because setFont also selects the font on it.
    if (ffont)
        setFont(*ffont);
    // Margins are a share of the size: 1000 wide with 0.06 gives a left edge of 60 and a text
    // width of 880.
    m_textLeft = width * m_marginX;
    m_textTop = height * m_marginY;
    m_textWidth = width * (1 - 2 * m_marginX);
    m_textHeight = height * (1 - 2 * m_marginY);
    // Reached only when there is a context to draw on; the drawing and page-turning methods do
    // nothing until this is set.
    m_initialised = true;
}

void CtextSurface::createSurface()
{
    m_backSurface.reset();
    m_srf = cCairoSurface::create(m_width, m_height);
    m_cc = m_srf ? m_srf->createContext() : nullptr;
    if (!m_srf)
        return;
    if (!m_backGound.isEmpty()) {
        bool isId = false;
        // A source that parses wholly as a number is taken as a picture id; other text is passed
        // on as it stands.
        const qint32 id = m_backGound.toInt(&isId);
        const PictureSource src = isId ? PictureSource(id) : PictureSource(m_backGound);
        m_backSurface = modCairo::loadPictureSurface(src, 1024, 768);
        if (m_backSurface)
            m_cc->drawSurface(m_backSurface, 0, 0, m_width, m_height, 2, 1.0);
    }
    // Widths were measured on the previous context, so they are measured again on the new one.
    m_widths.clear();
}

void CtextSurface::paintBackground()
{
    if (!m_cc)
        return;
    if (m_backSurface) {
        // Save and restore keep the operator change from reaching the text drawn afterwards.
        m_cc->save();
        m_cc->setOperator(1);
        m_cc->drawSurface(m_backSurface, 0, 0, m_width, m_height, 2, 1.0);
        m_cc->restore();
        return;
    }
    m_cc->save();
    m_cc->setOperator(1);
    m_cc->setSourceColor(m_backColor, 1.0);
    m_cc->paint();
    m_cc->restore();
}

// Measures a character once and then answers from m_widths. The cache is keyed by character alone,
// so whatever changes the font must clear it, and the context must have m_font selected when this
// runs.
double CtextSurface::charWidth(QChar c)
{
    const auto it = m_widths.constFind(c);
    if (it != m_widths.constEnd())
        return *it;
    double w = 0, h = 0;
    m_cc->textExtents(QString(c), w, h);
    m_widths.insert(c, w);
    return w;
}

// Lays out one page from its recorded start, or from start when that isn't negative, and returns
// the last position taken. Both modes run the same arithmetic, so counted and drawn pages have the
// same bounds.
qint32 CtextSurface::drawPage(qint32 page, qint32 start, bool onlyCount)
{
    if (page < 0)
        return 0;
    if (const QString e = contextError(m_cc); !e.isEmpty()) {
        writeLog(QStringLiteral("cText--DrawPage error:") + e);
        return -1;
    }
    grow(page + 1);
    if (start >= 0)
        m_pageStart[size_t(page)] = start;
    // drawPageNo leaves its own font selected on the context, so the text font must be selected
    // again before anything is measured. This is also where the plain setters' new values take
    // effect.
    m_cc->selectFont(m_font.name, m_font.size, m_foreColor, m_font.bold, m_font.italic, m_font.underline,
                     m_font.strikethrough);
    const double lineHeight = m_cc->fontHeight();
    double x = 0, y = 0, lastWidth = 0;
    const qint32 first = m_pageStart[size_t(page)];
    qint32 i = first;
    const qint32 last = qint32(m_text.size()) - 1;
    m_placed.clear();
    auto put = [&](qint32 pos, double px, double py) {
        if (onlyCount)
            return;
        m_cc->showText(m_textLeft + px, m_textTop + py, QString(m_text.at(pos)));
        m_placed.push_back({pos, m_textLeft + px, m_textTop + py});
    };
    while (i <= last) {
        const QChar c = m_text.at(i);
        if (c == QLatin1Char('\r')) {
            // takes no room
        } else if (c == QLatin1Char('\n')) {
            // The new line is indented by the width of the last character measured. With widths of
            // 20 and a rowSkip of 4, its first character lands at 24, against 4 on a page's first
            // line.
            x = lastWidth;
            y += lineHeight + m_colSkip;
            if (m_textHeight - lineHeight < y)
                break;
        } else {
            const double w = charWidth(c);
            lastWidth = w;
            x += w + m_rowSkip;
            if (x >= m_textWidth) {
                y += lineHeight + m_colSkip;
                if (m_textHeight - lineHeight < y)
                    break;
                // The character that did not fit opens the next line at 0, without the gap that
                // precedes a page's first character.
                x = w;
                put(i, 0, y);
            } else {
                // Takes the blank's width back, leaving only rowSkip: from x = 48 with a width of
                // 10, x becomes 62 and then 52.
                if (c == QLatin1Char(' '))
                    x -= w;
                if (c != ideographicSpace)
                    put(i, x - w, y);
            }
        }
        ++i;
    }
    // A page too small for its first character still takes it, so that the pages move through the text.
    if (i == first && i <= last) {
        if (m_text.at(i) != QLatin1Char('\n') && m_text.at(i) != QLatin1Char('\r'))
            put(i, 0, 0);
        ++i;
    }
    m_pageEnd[size_t(page)] = i - 1;
    // A cairo context keeps its first error and ignores later drawing, so one check after the loop
    // catches a failure at any character.
    if (const QString e = contextError(m_cc); !e.isEmpty()) {
        writeLog(QStringLiteral("cText--DrawPage error:") + e);
        return -1;
    }
    return i - 1;
}

void CtextSurface::drawPageNo(qint32 pageno)
{
    if (!m_initialised || !m_cc)
        return;
    const QString label = QStringLiteral("第") + QString::number(pageno + 1) + QStringLiteral("页");
    m_cc->selectFont(m_font.name, 14, 0, true);
    const double labelHeight = m_cc->fontHeight();
    m_cc->save();
    m_cc->setLineWidth(2);
    m_cc->setLineCap(1);
    m_cc->setSourceColor(187 | (193 << 8) | (193 << 16), 0.7);
    m_cc->moveTo(m_textLeft, m_textTop + m_textHeight + 2);
    m_cc->lineTo(m_textLeft + m_textWidth, m_textTop + m_textHeight + 2);
    m_cc->stroke();
    m_cc->restore();
    double lw = 0, lh = 0;
    m_cc->textExtents(label, lw, lh);
    m_cc->drawText(m_textLeft + m_textWidth / 2 - lw / 2, m_textTop + m_textHeight + 8, 2 * lw, labelHeight, label,
                   true, 0);
}

// Draws a single page despite its name. The background is painted even when only counting, so a
// counting run wipes the shown page and must be followed by a real draw.
bool CtextSurface::drawTwoPage(qint32 pageid, bool onlyCount)
{
    if (!m_initialised)
        return false;
    paintBackground();
    if (drawPage(pageid, -1, onlyCount) < 0)
        return false;
    if (!onlyCount)
        drawPageNo(pageid);
    return contextError(m_cc).isEmpty();
}

// Only lengthens the arrays, filling with 0, so an entry may exist for a page that was never laid
// out.
void CtextSurface::grow(qint32 entries)
{
    if (entries > qint32(m_pageStart.size())) {
        m_pageStart.resize(size_t(entries), 0);
        m_pageEnd.resize(size_t(entries), 0);
    }
}

bool CtextSurface::isPageEnd() const
{
    if (m_currPageID < 0 || size_t(m_currPageID) >= m_pageEnd.size())
        return false;
    return m_pageEnd[size_t(m_currPageID)] >= qint32(m_text.size()) - 1;
}

bool CtextSurface::isTextEnd(qint32& pid) const
{
    if (pid < 0)
        pid = 0;
    if (size_t(pid) >= m_pageEnd.size())
        return false;
    return m_pageEnd[size_t(pid)] >= qint32(m_text.size()) - 1;
}

void CtextSurface::goNextPage(bool onlyCount)
{
    if (!m_initialised)
        return;
    // A copy, because isTextEnd writes a negative page back as 0.
    qint32 cur = m_currPageID;
    if (isTextEnd(cur))
        return;
    const qint32 n = m_currPageID + 1;
    grow(n + 1);
    // If the current page ends at 99, the next one starts at 100.
    m_pageStart[size_t(n)] = m_pageEnd[size_t(n - 1)] + 1;
    // A page that cannot be laid out leaves the reader where he was.
    if (!drawTwoPage(n, onlyCount)) {
        writeLog(QStringLiteral("cText--goNextPage error:") + contextError(m_cc));
        return;
    }
    m_currPageID = n;
    m_maxPageID = std::max(m_maxPageID, n);
}

void CtextSurface::goProviousPage(bool onlyCount)
{
    if (!m_initialised)
        return;
    const qint32 n = std::max(0, m_currPageID - 1);
    if (n == m_currPageID)
        return;
    if (!drawTwoPage(n, onlyCount)) {
        writeLog(QStringLiteral("cTextSurface--goProviousPage error:") + contextError(m_cc));
        return;
    }
    m_currPageID = n;
}

// Takes the page's start afresh from the end of the page before it, then lays it out with the
// current font and text. Earlier pages are not laid out again.
void CtextSurface::updateCurrPage(bool onlyCount)
{
    if (!m_initialised)
        return;
    const qint32 page = std::max(0, m_currPageID);
    grow(page + 1);
    m_pageStart[size_t(page)] = page == 0 ? 0 : m_pageEnd[size_t(page - 1)] + 1;
    if (!drawTwoPage(page, onlyCount)) {
        writeLog(QStringLiteral("cTextSurface--updateCurrPage error:") + contextError(m_cc));
        return;
    }
    m_currPageID = page;
}

void CtextSurface::gotoFirstPage()
{
    m_currPageID = 0;
    updateCurrPage(false);
}

void CtextSurface::goNNPage(qint32 pid)
{
    if (!m_initialised)
        return;
    if (pid > m_maxPageID) {
        // Pages beyond the furthest one reached have no known start, so counting resumes there:
        // with m_maxPageID 3 and pid 6, page 3 is redone and 4, 5 and 6 follow. An unchanged page
        // number means the text ended or a page failed.
        m_currPageID = m_maxPageID;
        updateCurrPage(true);
        while (m_currPageID < pid) {
            const qint32 before = m_currPageID;
            goNextPage(true);
            if (m_currPageID == before)
                break;
        }
    } else {
        m_currPageID = pid;
    }
    updateCurrPage(false);
}

// Searches forward only, from the current page; a position of 0 or less just redraws that page.
void CtextSurface::goNRPosition(qint32 pos)
{
    if (!m_initialised)
        return;
    if (pos <= 0) {
        updateCurrPage(false);
        return;
    }
    updateCurrPage(true);
    for (;;) {
        if (pos < pageEnd(m_currPageID))
            break;
        qint32 cur = m_currPageID;
        if (isTextEnd(cur))
            break;
        const qint32 before = m_currPageID;
        goNextPage(true);
        // Every page takes at least one position (drawPage), so this only guards against a page that failed.
        if (m_currPageID == before)
            break;
        if (pageStart(m_currPageID) <= pos && pos < pageEnd(m_currPageID))
            break;
    }
    updateCurrPage(false);
}

void CtextSurface::gotoEndPage()
{
    // The search stops where the target is below a page's end, so the target must be under the
    // last index: with 200 characters, 198 stops only at the page ending at 199.
    goNRPosition(qint32(m_text.size()) - 2);
}
