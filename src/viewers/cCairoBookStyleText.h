#pragma once
// cCairoBookStyleText: one text shown as an open book, two pages side by side on a page surface of its own.
// The text is laid out character by character (positions are UTF-16 code units), each page's first and last
// character kept per spread, so paging back never lays out earlier spreads again. The finished page surface is
// the picture of a composition object (cImageResizer), so the book moves, turns and zooms on the canvas like
// any picture. Every operation that draws does nothing until init has run.
//
// Failures of init and the paging operations go to the log ("cText--init error:" ...); save and load failures
// go out as MSG.
#include <QFont>
#include <QRectF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "drawing/PictureSource.h"
#include "viewers/BookBase.h"

namespace coffrel::books {
class GlyphCache;
}  // namespace coffrel::books

class cCairoBookStyleText : public coffrel::books::BookBase {
    Q_OBJECT
public:
    explicit cCairoBookStyleText(QObject* parent = nullptr);
    ~cCairoBookStyleText() override;

    double scaleX = 1.0, scaleY = 1.0;

    // Lays the book out for the canvas; an empty text or title keeps the present one. Draws nothing.
    bool init(ucCanvasModel* uc, const QString& txt, const QString& btitle);
    QString nr() const { return m_text; }
    void setNr(const QString& t) { m_text = t; }
    QString bookTitle() const { return m_p.bookTitle; }
    void setBookTitle(const QString& t);
    QFont font() const { return m_font; }
    void setFont(const QFont& f);
    qint32 foreColor() const { return m_p.foreColor; }
    void setForeColor(qint32 c) { m_p.foreColor = c; }
    double rowSkip() const { return m_p.rowSkip; }
    void setRowSkip(double v) { m_p.rowSkip = v; }
    double colSkip() const { return m_p.colSkip; }
    void setColSkip(double v) { m_p.colSkip = v; }
    bool noPagePic() const { return m_p.noPagePic; }
    void setNoPagePic(bool v) { m_p.noPagePic = v; }
    void setBookmarkScale(double s);
    void setBookMark(const QVariant& src);
    QVariant bookStyleSrc() const { return m_p.bookStyleSrc; }
    void setBookStyleSrc(const QVariant& src);
    void setCcpPosX(int i, float v) { if (i >= 0 && i < 5) m_p.cpX[i] = v; }
    void setCcpPosY(int i, float v) { if (i >= 0 && i < 5) m_p.cpY[i] = v; }

    // Start of the left page of the current spread.
    qint32 currTextPos() const;

    void gotoFirstPage();
    void gotoEndPage();
    void goNextPage(bool onlyCount = false, const ContextPtr& sCC = nullptr);
    void goProviousPage(bool onlyCount = false, const ContextPtr& sCC = nullptr);
    void updateCurrPage(bool onlyCount = false, const ContextPtr& sCC = nullptr);
    void goNRPosition(qint32 Pos);
    // True when the right page of spread pid ends at or after the last character (a negative pid becomes 0);
    // false for a spread the tables do not reach.
    bool isTextEnd(qint32 pid) const;
    bool drawPageByPageNo(qint32 pid, const ContextPtr& sCC, double realWidth, double realHeight);
    qint32 drawTwoPage(qint32 pageid, bool onlyCount = false, const ContextPtr& sCC = nullptr);
    void drawPageNo(qint32 pageno, const ContextPtr& k);

    // Where each page of each spread reached so far starts and ends (index: spread).
    qint32 pageStart(qint32 spread, int page) const;
    qint32 pageEnd(qint32 spread, int page) const;
    qint32 spreadsKnown() const { return qint32(m_start.size()); }
    double bookWidth() const { return m_bookW; }
    double bookHeight() const { return m_bookH; }

protected:
    void paramsLoaded() override;
    void beforeParamsSaved() override;

private:
    qint32 DrawPage(int p, qint32 s, const ContextPtr& k, qint32 st, bool onlyCount);
    void paintBookBack(const ContextPtr& k);
    void drawBookmark(const ContextPtr& k);
    void showSpread(const ContextPtr& k, qint32 s, bool onlyCount);
    void drawTitle();
    void makeTitleSurface();
    void resizeTables(qint32 spreads);
    bool holds(qint32 s, qint32 pos) const;
    void selectPageFont(const ContextPtr& k) const;

    QFont m_font;
    QString m_text;
    double m_bookW = 0, m_bookH = 0;
    std::vector<std::array<qint32, 2>> m_start, m_end;
    SurfacePtr m_titlePic;
    // The page surface as the clear and the book picture leave it, with what it was made of: a spread puts it in
    // place with one copy instead of a clear and a paint of the picture (about 1 ms at 1440 x 900).
    struct Paper {
        SurfacePtr picture;
        double w = 0, h = 0, alpha = 0, scaleX = 0, scaleY = 0;
        bool noPicture = false;
        SurfacePtr page, surface;
        bool operator==(const Paper& o) const
        {
            return picture == o.picture && w == o.w && h == o.h && alpha == o.alpha && scaleX == o.scaleX &&
                   scaleY == o.scaleY && noPicture == o.noPicture && page == o.page;
        }
    } m_paper;
    std::unique_ptr<coffrel::books::GlyphCache> m_glyphs;
};
