#pragma once
// cCairoBookStylePicture: a set of pictures shown as an open book, the twin of the text book. Each page holds
// 1, 2, 3, 4, 6 or 8 pictures in a grid of cells, each picture with its name written down its side, an
// optional frame round each picture, the page numbers and the title in the page-number row. The pictures are
// the picture entries below a library category (init) or the picture files of a folder (InitByPath). The page
// surface is the picture of a composition object (cImageResizer), as in the text book.
//
// Failures go to the log ("cBPicture--init error:", "cBSPicture--goNextPage error:" ...); save and load
// failures go out as MSG.
#include <QRectF>
#include <QString>
#include <QStringList>

#include "drawing/PictureSource.h"
#include "viewers/BookBase.h"

class ctreebook;
class clsFilePath;

class cCairoBookStylePicture : public coffrel::books::BookBase {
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
    bool isFolderBook() const { return m_byPath; }

    QString bookTitle() const { return m_title; }
    void setBookTitle(const QString& t) { m_title = t; }
    QString bookStylefile() const { return m_p.bookStyleSrc.toString(); }
    void setBookStylefile(const QString& f);
    qint32 nPicEachPage() const { return m_p.nPicEachPage; }
    void setNPicEachPage(qint32 n);
    double BorderAlpha() const { return m_p.BorderAlpha; }
    void setBorderAlpha(double a) { m_p.BorderAlpha = a; }
    void setBookmarkScale(double s) { m_p.bookmarkScale = s; }
    void setBookMark(const QVariant& src);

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

    qint32 count() const { return qint32(!m_ids.isEmpty() ? m_ids.size() : m_files.size()); }
    // Picture k (0-based) of the book: its id (library) or path (folder).
    qint32 idAt(qint32 k) const;
    QString fileAt(qint32 k) const;
    // The 0-based pictures page p (0 left, 1 right) of spread s shows; empty past the end or for a count the
    // grid does not know.
    QList<qint32> picturesOnPage(qint32 s, int p) const;
    // The cell rectangles of a page of n pictures, in the order pictures fill them (empty for an unknown n).
    static QList<QRectF> cellsFor(qint32 n, const QRectF& page);
    QRectF bookRect() const { return m_bookRect; }

    qint32 drawTwoPage(qint32 pageid);
    void drawPageNo(qint32 pageno);
    // A canvas point on the page surface: scaled to the book, turned with the book, from the book's corner.
    QPointF canvasToPagePoint(double x, double y) const;

private:
    bool initInternal();
    void DrawPage(int p, qint32 s);
    void drawPictureCell(qint32 k, double x, double y, double w, double h);
    void drawPictureName(qint32 k, double x, double y, double w, double h, bool rightSide);
    void drawBookmark();

    ctreebook* m_cb = nullptr;
    qint32 m_pid = 0;
    bool m_byPath = false;
    QList<qint32> m_ids;  // the book's pictures in order: entry ids (library) or files (folder)
    QStringList m_files;
    QString m_title;
    QRectF m_bookRect;
};
