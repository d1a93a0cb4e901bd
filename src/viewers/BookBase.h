#pragma once
// What the two page-turning books (cCairoBookStyleText, cCairoBookStylePicture) share: the parameter record
// and its files, the composition object whose picture the page surface is, the two page rectangles, the
// bookmark picture and its control point on the canvas, the page-turn hit tests. Each book lays out and draws
// its own pages.
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

#include "composer/cImageResizer.h"
#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/BookParams.h"

class clsFilePath;

namespace coffrel::books {

// The screen size new books place their control points in (pixels); tests and the windows may set it.
QSize& defaultScreenSize();

class BookBase : public QObject {
    Q_OBJECT
public:
    ~BookBase() override;

    bool isInitialised() const { return m_ready; }

    qint32 borderColor() const { return m_p.borderColor; }
    void setBorderColor(qint32 c) { m_p.borderColor = c; }
    double borderWidth() const { return m_p.borderWidth; }
    void setBorderWidth(double w) { m_p.borderWidth = w; }
    double bookAlpha() const { return m_p.bookAlpha; }
    void setBookAlpha(double a) { m_p.bookAlpha = a; }
    double bookmarkScale() const { return m_p.bookmarkScale; }
    double bookmarkAlpha() const { return m_p.bookmarkAlpha; }
    void setBookmarkAlpha(double a) { m_p.bookmarkAlpha = a; }
    float bookMarkPosX() const { return m_p.bookMarkPosX; }
    float bookMarkPosY() const { return m_p.bookMarkPosY; }
    void setBookMarkPosX(float v) { m_p.bookMarkPosX = v; }
    void setBookMarkPosY(float v) { m_p.bookMarkPosY = v; }
    QVariant bookMark() const { return m_p.bookMark; }
    float ccpPosX(int i) const { return (i >= 0 && i < 5) ? m_p.cpX[i] : 0; }
    float ccpPosY(int i) const { return (i >= 0 && i < 5) ? m_p.cpY[i] : 0; }
    const BookParams& params() const { return m_p; }
    cImageResizer* imgSizer() const { return m_engine.get(); }

    qint32 currPage() const { return m_curr; }
    QRectF pageRect(int page) const { return m_pageRect[page & 1]; }
    SurfacePtr pageSurface() const { return m_pageSurface; }

    // The turn zones: the outer half of the left / right page, the middle two thirds of its height.
    bool pointInLLeft(float xx, float yy) const;
    bool pointInRRight(float xx, float yy) const;

    // The parameters back at their defaults.
    void resetMPMToZero();
    // With a file name: a file of its own with the magic; with a device: at its position, no magic.
    bool SaveFile(const QString& fileName);
    bool SaveFile(QIODevice& file);
    // A block refused anywhere (its record or the picture state after it) leaves the book as it was.
    bool loadFile(const QString& fileName);
    bool loadFile(QIODevice& file);
    // The block read into scratch state, the device moved past it: applying the answer makes it the book's (as
    // loadFile). Empty, with nothing changed and the device where it was, when the block is refused.
    coffrel::StagedRead stageLoad(QIODevice& file);

signals:
    void MSG(const QString& msg);

protected:
    // pictureBook picks the record's form and magic; the bookmark's control point takes the colour and alpha.
    BookBase(bool pictureBook, qint32 pointColour, double pointAlpha, QObject* parent);

    // The parameters were reset or loaded / are about to be saved: what the book keeps beside them follows.
    virtual void paramsLoaded() {}
    virtual void beforeParamsSaved() {}

    // The book's size on a canvas of W x H, its two page rectangles laid in it.
    QSizeF layPages(double W, double H);
    // The page surface of the book's size (rounded) with its context, and the book's picture: the style file,
    // else a plain colour. The failure's text, "" when made.
    QString makePageSurface(const QSizeF& book, qint32 plainColour);
    // The bookmark picture of the parameters (none for an empty file name).
    void loadBookmarkPicture();
    // The bookmark's control point at its place; none without a bookmark picture.
    void makeBookmarkPoint();
    // The page-number row's pieces both books draw: without a border, a rule under each page (of that alpha);
    // with one, a rounded border round each page.
    void drawPageRules(const ContextPtr& k, double alpha);
    void drawPageBorders(const ContextPtr& k);
    // The program's file utility object (coffrel::filePath()).
    clsFilePath& files();

    BookParams m_p;
    std::unique_ptr<cImageResizer> m_engine;
    QPointer<ucCanvasModel> m_canvas;
    std::array<QRectF, 2> m_pageRect;
    qint32 m_curr = 0;
    SurfacePtr m_pageSurface, m_bookPic, m_bookmarkPic;
    ContextPtr m_pageCtx;
    QPointer<cControlPoint> m_bookmarkCP;
    bool m_ready = false;

private:
    // The turn zone of page 0 (left) or 1 (right), in the composition's own coordinates.
    bool inTurnZone(float xx, float yy, int page) const;
    bool writeTo(QIODevice& file);

    bool m_pictureBook;
    qint32 m_pointColour;
    double m_pointAlpha;
};

}  // namespace coffrel::books
