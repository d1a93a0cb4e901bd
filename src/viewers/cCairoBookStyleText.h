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
#include <QHash>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "composer/cImageResizer.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/BookParams.h"

namespace coffrel::books {
class GlyphCache;
// The screen size new books place their control points in (pixels); tests and the windows may set it.
QSize& defaultScreenSize();
}  // namespace coffrel::books

class cCairoBookStyleText : public QObject {
    Q_OBJECT
public:
    explicit cCairoBookStyleText(QObject* parent = nullptr);
    ~cCairoBookStyleText() override;

    double scaleX = 1.0, scaleY = 1.0;

    // Lays the book out for the canvas; an empty text or title keeps the present one. Draws nothing.
    bool init(ucCanvasModel* uc, const QString& txt, const QString& btitle);
    bool isInitialised() const { return m_ready; }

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
    qint32 borderColor() const { return m_p.borderColor; }
    void setBorderColor(qint32 c) { m_p.borderColor = c; }
    double borderWidth() const { return m_p.borderWidth; }
    void setBorderWidth(double w) { m_p.borderWidth = w; }
    double bookAlpha() const { return m_p.bookAlpha; }
    void setBookAlpha(double a) { m_p.bookAlpha = a; }
    bool noPagePic() const { return m_p.noPagePic; }
    void setNoPagePic(bool v) { m_p.noPagePic = v; }
    double bookmarkScale() const { return m_p.bookmarkScale; }
    void setBookmarkScale(double s);
    double bookmarkAlpha() const { return m_p.bookmarkAlpha; }
    void setBookmarkAlpha(double a) { m_p.bookmarkAlpha = a; }
    float bookMarkPosX() const { return m_p.bookMarkPosX; }
    float bookMarkPosY() const { return m_p.bookMarkPosY; }
    void setBookMarkPosX(float v) { m_p.bookMarkPosX = v; }
    void setBookMarkPosY(float v) { m_p.bookMarkPosY = v; }
    QVariant bookMark() const { return m_p.bookMark; }
    void setBookMark(const QVariant& src);
    QVariant bookStyleSrc() const { return m_p.bookStyleSrc; }
    void setBookStyleSrc(const QVariant& src);
    float ccpPosX(int i) const { return (i >= 0 && i < 5) ? m_p.cpX[i] : 0; }
    float ccpPosY(int i) const { return (i >= 0 && i < 5) ? m_p.cpY[i] : 0; }
    void setCcpPosX(int i, float v) { if (i >= 0 && i < 5) m_p.cpX[i] = v; }
    void setCcpPosY(int i, float v) { if (i >= 0 && i < 5) m_p.cpY[i] = v; }
    const coffrel::books::BookParams& params() const { return m_p; }

    // Start of the left page of the current spread.
    qint32 currTextPos() const;
    qint32 currPage() const { return m_curr; }
    cImageResizer* imgSizer() const { return m_engine.get(); }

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
    bool pointInLLeft(float xx, float yy) const;
    bool pointInRRight(float xx, float yy) const;

    // Where each page of each spread reached so far starts and ends (index: spread).
    qint32 pageStart(qint32 spread, int page) const;
    qint32 pageEnd(qint32 spread, int page) const;
    qint32 spreadsKnown() const { return qint32(m_start.size()); }
    QRectF pageRect(int page) const { return m_pageRect[page & 1]; }
    SurfacePtr pageSurface() const { return m_pageSurface; }
    double bookWidth() const { return m_bookW; }
    double bookHeight() const { return m_bookH; }

    void resetMPMToZero();
    // With a file name: a file of its own with the magic; with a device: at its position, no magic.
    bool SaveFile(const QString& fileName);
    bool SaveFile(QIODevice& file);
    bool loadFile(const QString& fileName);
    bool loadFile(QIODevice& file);

signals:
    void MSG(const QString& msg);

private:
    qint32 DrawPage(int p, qint32 s, const ContextPtr& k, qint32 st, bool onlyCount);
    void paintBookBack(const ContextPtr& k);
    void drawBookmark(const ContextPtr& k);
    void showSpread(const ContextPtr& k, qint32 s, bool onlyCount);
    void drawTitle();
    void makeTitleSurface();
    void makeBookmarkPoint();
    void resizeTables(qint32 spreads);
    bool holds(qint32 s, qint32 pos) const;
    void selectPageFont(const ContextPtr& k) const;
    bool writeTo(QIODevice& file);
    bool readFrom(QIODevice& file);

    coffrel::books::BookParams m_p;
    std::unique_ptr<cImageResizer> m_engine;
    QPointer<ucCanvasModel> m_canvas;
    QFont m_font;
    QString m_text;
    double m_bookW = 0, m_bookH = 0;
    std::array<QRectF, 2> m_pageRect;
    std::vector<std::array<qint32, 2>> m_start, m_end;
    qint32 m_curr = 0;
    SurfacePtr m_pageSurface, m_bookPic, m_bookmarkPic, m_titlePic;
    ContextPtr m_pageCtx;
    std::unique_ptr<coffrel::books::GlyphCache> m_glyphs;
    QPointer<cControlPoint> m_bookmarkCP;
    bool m_ready = false;
};
