#pragma once
// cCairoBookStylePicture: a set of pictures shown as an open book, the twin of the text book. Each page holds
// 1, 2, 3, 4, 6 or 8 pictures in a grid of cells, each picture with its name written down its side, an
// optional frame round each picture, the page numbers and the title in the page-number row. The pictures are
// the picture entries below a library category (init) or the picture files of a folder (InitByPath). The page
// surface is the picture of a composition object (cImageResizer), as in the text book.
//
// Failures go to the log ("cBPicture--init error:", "cBSPicture--goNextPage error:" ...); save and load
// failures go out as MSG.
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "composer/cImageResizer.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/BookParams.h"

class ctreebook;
class clsFilePath;

class cCairoBookStylePicture : public QObject {
    Q_OBJECT
public:
    explicit cCairoBookStylePicture(QObject* parent = nullptr);
    ~cCairoBookStylePicture() override;

    // The folder's picture files in natural order; an empty title takes the folder's name. False without
    // pictures.
    bool InitByPath(ucCanvasModel* uc, const QString& path, const QString& bookTitle);
    // Every picture entry below the category, sub-categories included; an empty title takes the category's.
    // False without pictures.
    bool init(ucCanvasModel* uc, ctreebook* cb, qint32 nrPid, const QString& bookTitle);
    bool isInitialised() const { return m_ready; }
    bool isFolderBook() const { return m_byPath; }

    QString bookTitle() const { return m_title; }
    void setBookTitle(const QString& t) { m_title = t; }
    QString bookStylefile() const { return m_p.bookStyleSrc.toString(); }
    void setBookStylefile(const QString& f);
    qint32 nPicEachPage() const { return m_p.nPicEachPage; }
    void setNPicEachPage(qint32 n);
    double BorderAlpha() const { return m_p.BorderAlpha; }
    void setBorderAlpha(double a) { m_p.BorderAlpha = a; }
    qint32 borderColor() const { return m_p.borderColor; }
    void setBorderColor(qint32 c) { m_p.borderColor = c; }
    double borderWidth() const { return m_p.borderWidth; }
    void setBorderWidth(double w) { m_p.borderWidth = w; }
    double bookAlpha() const { return m_p.bookAlpha; }
    void setBookAlpha(double a) { m_p.bookAlpha = a; }
    double bookmarkScale() const { return m_p.bookmarkScale; }
    void setBookmarkScale(double s) { m_p.bookmarkScale = s; }
    double bookmarkAlpha() const { return m_p.bookmarkAlpha; }
    void setBookmarkAlpha(double a) { m_p.bookmarkAlpha = a; }
    float bookMarkPosX() const { return m_p.bookMarkPosX; }
    float bookMarkPosY() const { return m_p.bookMarkPosY; }
    void setBookMarkPosX(float v) { m_p.bookMarkPosX = v; }
    void setBookMarkPosY(float v) { m_p.bookMarkPosY = v; }
    QVariant bookMark() const { return m_p.bookMark; }
    void setBookMark(const QVariant& src);
    float ccpPosX(int i) const { return (i >= 0 && i < 5) ? m_p.cpX[i] : 0; }
    float ccpPosY(int i) const { return (i >= 0 && i < 5) ? m_p.cpY[i] : 0; }
    const coffrel::books::BookParams& params() const { return m_p; }
    cImageResizer* imgSizer() const { return m_engine.get(); }

    void updateCurrPage();
    void goNextPage();
    void goProviousPage();
    void gotoHomePage();
    void gotoEndPage();
    // The spread of the entry (0 or an id not in the book: spread 0).
    void goNRPosition(qint32 bid);
    // The spread of the file (exact, case-sensitive; "" or a file not in the book: spread 0).
    void goNRPositionF(const QString& FName);
    // The first picture of the current spread (0 / "" before initialisation).
    qint32 nrPosition() const;
    QString nrPositionF() const;

    qint32 currPage() const { return m_curr; }
    qint32 count() const { return qint32(m_ids.size() > 1 ? m_ids.size() - 1 : m_files.size() > 1 ? m_files.size() - 1 : 0); }
    // Picture k (0-based) of the book: its id (library) or path (folder).
    qint32 idAt(qint32 k) const;
    QString fileAt(qint32 k) const;
    // The 0-based pictures page p (0 left, 1 right) of spread s shows; empty past the end or for a count the
    // grid does not know.
    QList<qint32> picturesOnPage(qint32 s, int p) const;
    // The cell rectangles of a page of n pictures, in the order pictures fill them (empty for an unknown n).
    static QList<QRectF> cellsFor(qint32 n, const QRectF& page);
    QRectF pageRect(int page) const { return m_pageRect[page & 1]; }
    QRectF bookRect() const { return m_bookRect; }
    SurfacePtr pageSurface() const { return m_pageSurface; }

    qint32 drawTwoPage(qint32 pageid);
    void drawPageNo(qint32 pageno);
    bool pointInLLeft(float xx, float yy) const;
    bool pointInRRight(float xx, float yy) const;
    // A canvas point on the page surface: scaled to the book, turned with the book, from the book's corner.
    QPointF canvasToPagePoint(double x, double y) const;

    void resetMPMToZero();
    bool SaveFile(const QString& fileName);
    bool SaveFile(QIODevice& file);
    bool loadFile(const QString& fileName);
    bool loadFile(QIODevice& file);

signals:
    void MSG(const QString& msg);

private:
    // The program's file utility object, or one of the book's own where there is none (a book made alone).
    clsFilePath& files();
    bool initInternal();
    void DrawPage(int p, qint32 s);
    void drawPictureCell(qint32 k, double x, double y, double w, double h);
    void drawPictureName(qint32 k, double x, double y, double w, double h, bool rightSide);
    void drawBookmark();
    void makeBookmarkPoint();
    void loadBookmarkPicture();
    bool writeTo(QIODevice& file);
    bool readFrom(QIODevice& file);

    coffrel::books::BookParams m_p;
    std::unique_ptr<cImageResizer> m_engine;
    QPointer<ucCanvasModel> m_canvas;
    ctreebook* m_cb = nullptr;
    qint32 m_pid = 0;
    bool m_byPath = false;
    std::unique_ptr<clsFilePath> m_ownFiles;
    QList<qint32> m_ids;    // 1-based: slot 0 unused
    QStringList m_files;    // 1-based: slot 0 unused
    QString m_title;
    QRectF m_bookRect;
    std::array<QRectF, 2> m_pageRect;
    qint32 m_curr = -1;
    SurfacePtr m_pageSurface, m_bookPic, m_bookmarkPic;
    ContextPtr m_pageCtx;
    QPointer<cControlPoint> m_bookmarkCP;
    bool m_ready = false;
};
