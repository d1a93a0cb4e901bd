#pragma once
// A plain text laid out page by page on a drawing surface, one page drawn at a time with its page number under it.
//
// Positions are 0-based character indexes (UTF-16 units) into the text. The surface keeps the first and last
// position of every page it laid out (pageStart, pageEnd), so it can turn forward, go back to a page already laid
// out, jump to a page number and find the page holding a position. Layout: characters left to right with rowSkip
// after each, lines colSkip apart, inside margins of 6 % on each side; a carriage return takes no room, a line feed
// starts a new line, an ASCII blank keeps only its gap, the ideographic space keeps its width but leaves no mark.
// A page always takes at least one position while text is left, so walking forward always reaches the text's end.
#include <QString>
#include <QHash>
#include <vector>

#include "drawing/cCairo.h"

class CtextSurface {
public:
    CtextSurface();

    void setBackGound(const QString& source);
    QString backGound() const { return m_backGound; }
    bool useBackGound() const { return bool(m_backSurface); }
    void setFontname(const QString& name);
    void setFontsize(float size);
    void setFontBold(bool bold);
    qint32 foreColor() const { return m_foreColor; }
    void setForeColor(qint32 c) { m_foreColor = c; }
    qint32 backColor() const { return m_backColor; }
    void setBackColor(qint32 c) { m_backColor = c; }
    const cFontSpec& font() const { return m_font; }
    void setFont(const cFontSpec& font);
    qint32 currPageID() const { return m_currPageID; }
    // The middle of the shown page: (start + end) / 2 truncated, plus 1.
    qint32 currTextPos() const;
    QString text() const { return m_text; }
    void setText(const QString& t) { m_text = t; }
    SurfacePtr srf() const { return m_srf; }
    qint32 rowSkip() const { return m_rowSkip; }
    void setRowSkip(qint32 v) { m_rowSkip = v; }
    qint32 colSkip() const { return m_colSkip; }
    void setColSkip(qint32 v) { m_colSkip = v; }

    // Sizes the surface (a new one unless the caller gives a context to draw into); a non-empty nr becomes the
    // text, a font given becomes the font. Keeps the current page and the page arrays.
    void init(int width, int height, const QString& nr = QString(), const cFontSpec* ffont = nullptr,
              const ContextPtr& tCC = nullptr);
    bool initialised() const { return m_initialised; }

    void gotoFirstPage();
    void gotoEndPage();
    void goProviousPage(bool onlyCount);
    void goNextPage(bool onlyCount);
    bool isPageEnd() const;
    // A negative pid becomes 0 (in the caller's variable too); false for a page not laid out.
    bool isTextEnd(qint32& pid) const;
    void goNNPage(qint32 pid);
    void goNRPosition(qint32 pos);
    void updateCurrPage(bool onlyCount);
    void drawPageNo(qint32 pageno);
    // The page drawn (or only counted, onlyCount) with its number; false when the drawing failed (logged).
    bool drawTwoPage(qint32 pageid, bool onlyCount);

    // The laid-out page bounds (for tests and the window).
    qint32 pageStart(qint32 page) const { return at(m_pageStart, page); }
    qint32 pageEnd(qint32 page) const { return at(m_pageEnd, page); }
    qint32 pageCount() const { return qint32(m_pageStart.size()); }
    qint32 maxPageID() const { return m_maxPageID; }
    double textLeft() const { return m_textLeft; }
    double textTop() const { return m_textTop; }
    double textWidth() const { return m_textWidth; }
    double textHeight() const { return m_textHeight; }

    // Where each drawn character went on the last page drawn (position, x, y), for tests.
    struct Placed {
        qint32 pos;
        double x, y;
    };
    const std::vector<Placed>& lastPlaced() const { return m_placed; }

private:
    static qint32 at(const std::vector<qint32>& v, qint32 i)
    {
        return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : 0;
    }
    void createSurface();
    void paintBackground();
    qint32 drawPage(qint32 page, qint32 start, bool onlyCount);
    double charWidth(QChar c);
    void grow(qint32 entries);

    QString m_text;
    cFontSpec m_font;
    qint32 m_foreColor = 0;
    qint32 m_backColor = 15 | (15 << 8) | (25 << 16);
    qint32 m_rowSkip = 4;
    qint32 m_colSkip = 4;
    double m_marginX = 0.06, m_marginY = 0.06;
    int m_width = 0, m_height = 0;
    double m_textLeft = 0, m_textTop = 0, m_textWidth = 0, m_textHeight = 0;
    SurfacePtr m_srf;
    ContextPtr m_cc;
    QString m_backGound;
    SurfacePtr m_backSurface;
    std::vector<qint32> m_pageStart{0, 0}, m_pageEnd{0, 0};
    qint32 m_currPageID = 0;
    qint32 m_maxPageID = 0;
    bool m_initialised = false;
    QHash<QChar, double> m_widths;  // one character's width in the current font
    std::vector<Placed> m_placed;
};
