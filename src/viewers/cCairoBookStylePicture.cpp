/*
 * Shows the pictures of a folder or of a library category as an open book of two pages. InitByPath
 * or init fills the list of files or of ids, and initInternal lays out the pages, makes their
 * surface and sets m_ready, without which nothing is drawn. Navigation sets m_curr, the zero-based
 * number of the spread, and calls updateCurrPage, which draws pages and bookmark on the shared
 * page surface and hands it to the engine. m_byPath tells which of the two lists is in use.
 */
#include "viewers/cCairoBookStylePicture.h"

#include <algorithm>
#include <cmath>

#include "common/LogFile.h"
#include "common/clsFilePath.h"
#include "library/ctreebook.h"

namespace {
void logError(const char* what, const QString& why = QString())
{
    writeLog(QLatin1String(what) + why);
}

qint32 rgb(int r, int g, int b)
{
    // Red lies in the lowest byte: rgb(55, 250, 200) gives 55 + 250 * 256 + 200 * 65536 =
    // 13171255.
    return r | (g << 8) | (b << 16);
}
}  // namespace

cCairoBookStylePicture::cCairoBookStylePicture(QObject* parent) : BookBase(true, rgb(55, 250, 200), 0.3, parent)
{
    // -1 means that no spread has been chosen yet; the methods that read m_curr treat it as spread
    // 0.
    m_curr = -1;
    resetMPMToZero();
}

cCairoBookStylePicture::~cCairoBookStylePicture() = default;

void cCairoBookStylePicture::setBookStylefile(const QString& f)
{
    m_p.bookStyleSrc = f;
    // Before the book is made only the path is kept.
    if (!m_ready)
        return;
    SurfacePtr pic = files().fileExist(f) ? modCairo::loadPictureSurface(PictureSource(f)) : nullptr;
    // A missing or unreadable file leaves the former background in place.
    if (pic)
        m_bookPic = pic;
    updateCurrPage();
}

void cCairoBookStylePicture::setNPicEachPage(qint32 n)
{
    m_p.nPicEachPage = n;
    if (!m_ready)
        return;
    // The spread number means other pictures under another count, so the book goes back to its
    // first spread; an empty name or id 0 asks for that.
    if (m_byPath)
        goNRPositionF(QString());
    else
        goNRPosition(0);
}

void cCairoBookStylePicture::setBookMark(const QVariant& src)
{
    m_p.bookMark = src;
    loadBookmarkPicture();
    makeBookmarkPoint();
}

qint32 cCairoBookStylePicture::idAt(qint32 k) const
{
    // 0 stands for no entry, and drawPictureCell draws nothing for it.
    return (k >= 0 && k < m_ids.size()) ? m_ids[k] : 0;
}

QString cCairoBookStylePicture::fileAt(qint32 k) const
{
    return (k >= 0 && k < m_files.size()) ? m_files[k] : QString();
}

bool cCairoBookStylePicture::InitByPath(ucCanvasModel* uc, const QString& path, const QString& bookTitle)
{
    m_byPath = true;
    m_canvas = uc;
    clsFilePath* fp = &files();
    QString folder = path;
    // Closing slashes are cut so that the title can come from the folder's own name; the root "/"
    // keeps its one.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_title = bookTitle.isEmpty() ? fp->getFileTitleName(folder) : bookTitle;
    QStringList found;
    const qint32 n = fp->AllFilesByGS(path, found, 2, true);
    if (n <= 0 || found.size() < 2) {
        m_files.clear();
        return false;
    }
    fp->sortfnamesByStr(found, n);
    m_files = found.mid(1);  // the listing is 1-based
    m_ids.clear();
    const bool ok = initInternal();
    if (!ok)
        logError("cBPicture--InitByPath error:", QStringLiteral("不能建立书本"));
    return ok;
}

bool cCairoBookStylePicture::init(ucCanvasModel* uc, ctreebook* cb, qint32 nrPid, const QString& bookTitle)
{
    // Cleared first, so that after a failed return the drawing and navigation methods do nothing.
    m_ready = false;
    m_byPath = false;
    m_canvas = uc;
    m_cb = cb;
    m_pid = nrPid;
    if (!cb) {
        logError("cBPicture--init error:", QStringLiteral("没有书库"));
        return false;
    }
    m_title = bookTitle.isEmpty() ? cb->BTByID(nrPid) : bookTitle;
    m_ids.clear();
    m_files.clear();
    if (cb->getAllNRSubID2(nrPid, m_ids, QStringLiteral("2")) <= 0)
        return false;
    return initInternal();
}

bool cCairoBookStylePicture::initInternal()
{
    ucCanvasModel* uc = m_canvas;
    if (!uc) {
        logError("cBPicture--initInternal error:", QStringLiteral("没有画布"));
        return false;
    }
    if (m_engine->canvas() != uc)
        m_engine->setCanvas(uc);
    const double W = uc->canvasWidth(), H = uc->canvasHeight();
    const QSizeF book = layPages(W, H);
    // Margins are fractions of the canvas: width 1000, margin 0.05 and offset 20 put the left edge
    // at 70.
    m_bookRect = QRectF(W * m_p.canvasMarginX + uc->offsetX(), H * m_p.canvasMarginY + uc->offsetY(), book.width(),
                        book.height());
    const QString failed = makePageSurface(book, rgb(200, 200, 200));
    if (!failed.isEmpty()) {
        logError("cBPicture--initInternal error:", failed);
        return false;
    }
    // A handle outside the book goes back to its place at the top middle.
    const QRectF& b = m_bookRect;
    // Each axis is judged alone, with a border of 10: in a book from x = 50 to 950, a handle below
    // 60 or above 940 moves to W / 2.
    if (m_p.bookMarkPosX < b.left() + 10 || m_p.bookMarkPosX > b.left() + b.width() - 10)
        m_p.bookMarkPosX = float(W / 2);
    if (m_p.bookMarkPosY < b.top() + 10 || m_p.bookMarkPosY > b.top() + b.height() - 10)
        m_p.bookMarkPosY = float(m_p.bookmarkH / 2);
    loadBookmarkPicture();
    makeBookmarkPoint();
    // Set last, once surface and bookmark are in place, because the setters and navigation rely on
    // it.
    m_ready = true;
    return true;
}

QList<QRectF> cCairoBookStylePicture::cellsFor(qint32 n, const QRectF& page)
{
    QList<QRectF> cells;
    const double x0 = page.x(), y0 = page.y(), pw = page.width(), ph = page.height();
    if (n >= 1 && n <= 3) {
        // The height is shared out with 20 between cells, the cells placed 30 apart.
        const double ch = (ph - 20 * (n - 1)) / n;
        for (int k = 0; k < n; ++k)
            cells.append(QRectF(x0, y0 + k * (ch + 30), pw, ch));
    } else if (n == 4 || n == 6 || n == 8) {
        const int rows = n == 4 ? 2 : n / 2;
        // Two columns, filled left to right and then down. With n = 6 on a page of 430 by 630
        // there are 3 rows and cells of 200 by 200; the fifth has column 0 and row 2 and starts at
        // (0, 430).
        const double cw = (pw - 30) / 2, ch = (ph - 30) / rows;
        for (int i = 1; i <= n; ++i) {
            const int col = (i - 1) % 2, row = ((i - 1) / 2) % rows;
            cells.append(QRectF(x0 + col * (cw + 15), y0 + row * (ch + 15), cw, ch));
        }
    }
    // Any other count gives an empty list, and then no picture is drawn.
    return cells;
}

QList<qint32> cCairoBookStylePicture::picturesOnPage(qint32 s, int p) const
{
    QList<qint32> out;
    const qint32 n = m_p.nPicEachPage;
    // The page size here is arbitrary, as only the number of cells is used.
    const qsizetype cells = cellsFor(n, QRectF(0, 0, 100, 100)).size();
    // Each spread takes 2 * n pictures, the left page first: with n = 4, spread 2 and page 1 start
    // at 16 + 4 = 20 and hold 20 to 23, fewer at the end of the list.
    const qint32 a = s * 2 * n + p * n;
    for (qint32 k = 0; k < cells && a + k < count(); ++k)
        out.append(a + k);
    return out;
}

void cCairoBookStylePicture::DrawPage(int p, qint32 s)
{
    const qint32 n = m_p.nPicEachPage;
    const QList<QRectF> cells = cellsFor(n, m_pageRect[p & 1]);
    const QList<qint32> pics = picturesOnPage(s, p);
    for (qsizetype i = 0; i < pics.size() && i < cells.size(); ++i) {
        const QRectF& c = cells[i];
        // One to three a page: every name on the right; in two columns, the names on the outer sides.
        const bool right = n <= 3 || (i % 2) == 1;
        drawPictureCell(pics[i], c.x(), c.y(), c.width(), c.height());
        drawPictureName(pics[i], c.x(), c.y(), c.width(), c.height(), right);
    }
}

void cCairoBookStylePicture::drawPictureCell(qint32 k, double x, double y, double w, double h)
{
    // Every early return leaves the cell without picture and border; DrawPage still draws the
    // name.
    QByteArray bytes;
    QString ext;
    clsFilePath* fp = &files();
    if (m_byPath) {
        const QString f = fileAt(k);
        if (f.isEmpty() || fp->loadBinFile(f, bytes) <= 0)
            return;
        ext = fp->getFileExtName(f).toLower();
    } else {
        const qint32 id = idAt(k);
        if (!m_cb || id == 0 || m_cb->getNR(id, bytes) <= 0)
            return;
        ext = m_cb->gsByid(id);
    }
    if (bytes.isEmpty())
        return;
    SurfacePtr pic = modCairo::pictureToSurface(PictureSource(bytes), ext);
    if (!pic)
        return;
    const ContextPtr& k2 = m_pageCtx;
    k2->drawSurface(pic, x, y, w, h, 2, 1.0, true);
    const double bw = m_p.borderWidth;
    if (bw != 0) {
        k2->setLineWidth(bw);
        // The frame is larger than the cell by the border width on each side: a cell of 200 by 100
        // with width 4 gets one of 208 by 108.
        k2->roundedRect(x - bw, y - bw, w + 2 * bw, h + 2 * bw, 10, 15);
        k2->setSourceColor(m_p.borderColor, 0.8);
        k2->stroke();
    }
}

void cCairoBookStylePicture::drawPictureName(qint32 k, double x, double y, double w, double h, bool rightSide)
{
    QString name;
    if (m_byPath)
        name = files().getFileTitleName(fileAt(k));
    else if (m_cb)
        name = m_cb->BTByID(idAt(k));
    if (name.isEmpty())
        return;
    const ContextPtr& c = m_pageCtx;
    c->save();
    c->selectFont(QStringLiteral("宋体"), 12, 0);
    double d = 0, th = 0;
    const double baseline = c->textExtents(name, d, th);
    const double L = c->fontHeight();
    const double bw = m_p.borderWidth;
    // On the left the line stands further out by 1.1 font heights, to leave room for the letters:
    // with x = 100, w = 200, border 4 and L = 20 it is at 308 on the right and at 70 on the left.
    const double X = rightSide ? x + w + bw + 4 : x - bw - 4 - 1.1 * L;
    // The name runs down a vertical line beside the picture, centred on the cell's height.
    c->clearPath();
    // A name of length 100 beside a cell of height 200 starts (200 - 110) / 2 = 45 below its top.
    c->moveTo(X, y + (h - 1.1 * d) / 2);
    c->lineTo(X, y + h);
    PathPtr guide = c->copyPath(true, 0.5);
    c->clearPath();
    // The outlines stand on their baseline at the origin, so that bent along the line they lie on its
    // right-hand side, away from the picture's edge.
    c->textPath(0, -baseline, name);
    PathPtr glyphs = c->copyPath(false, 0.1);
    // The path is emptied so that the fill covers only the bent outlines.
    c->clearPath();
    if (guide && glyphs && glyphs->warpAlong(*guide)) {
        c->appendPath(*glyphs);
        c->setSourceColor(0, 1.0);
        c->fill();
    }
    // Outside the branch, so that the saved state also comes back when the name could not be bent.
    c->restore();
}

void cCairoBookStylePicture::drawPageNo(qint32 pageno)
{
    const ContextPtr& k = m_pageCtx;
    k->selectFont(QStringLiteral("微软雅黑"), 11.5, 0, true);
    const double L = k->fontHeight();
    const QRectF& l = m_pageRect[0];
    const double rowY = l.height() + l.y() + 16;
    drawPageRules(k, 0.8);
    k->selectFont(QStringLiteral("微软雅黑"), 11.5, 0, true);
    if (!m_title.isEmpty()) {
        double tw = 0, th = 0;
        k->textExtents(m_title, tw, th);
        k->drawText(l.x(), rowY, 1.1 * tw, L, m_title, true, 0);
    }
    for (int p = 0; p < 2; ++p) {
        // Spread numbers count from 0 and page labels from 1: spread 3 shows pages 7 and 8.
        const QString label = QStringLiteral("第%1页").arg(2 * pageno + 1 + p);
        double m = 0, h = 0;
        k->textExtents(label, m, h);
        const QRectF& r = m_pageRect[p];
        // The title takes the left end of the row, so the labels move to the right ends of their
        // pages; without a title they stand at the middle.
        if (!m_title.isEmpty())
            k->drawText(r.x() + r.width() - 1.2 * m, rowY, 1.2 * m, L, label, true, 1);
        else
            k->drawText(r.x() + r.width() / 2 - m / 2, rowY, 2 * m, L, label, true, 2);
    }
    drawPageBorders(k);
}

qint32 cCairoBookStylePicture::drawTwoPage(qint32 pageid)
{
    // The result is 0 here and after drawing alike, so it does not tell whether anything was
    // drawn.
    if (!m_ready || !m_pageCtx)
        return 0;
    const ContextPtr& k = m_pageCtx;
    k->save();
    // The surface is reused for every spread, so the old one is wiped to transparent first. The
    // operator must then go back to OVER, or the drawing that follows would erase too.
    k->setOperator(CAIRO_OPERATOR_CLEAR);
    k->paint(1);
    k->setOperator(CAIRO_OPERATOR_OVER);
    if (m_bookPic)
        k->drawSurface(m_bookPic, 0, 0, m_bookRect.width(), m_bookRect.height(), 2, m_p.bookAlpha, false);
    DrawPage(0, pageid);
    DrawPage(1, pageid);
    drawPageNo(pageid);
    k->restore();
    return 0;
}

QPointF cCairoBookStylePicture::canvasToPagePoint(double x, double y) const
{
    // At least 1, as both sizes are divisors below.
    const double W = m_canvas ? std::max(1, m_canvas->canvasWidth()) : 1;
    const double H = m_canvas ? std::max(1, m_canvas->canvasHeight()) : 1;
    double u = x - m_bookRect.left(), v = y - m_bookRect.top();
    // The point is first taken relative to the book's corner, then turned and scaled by the
    // engine's angle and the ratio of book to canvas: 900 on 1000 gives 0.9.
    modCairo::transformPoint(u, v, m_bookRect.left(), m_bookRect.top(), m_engine->currAngle(),
                             m_bookRect.width() / W, m_bookRect.height() / H);
    return {u, v};
}

void cCairoBookStylePicture::drawBookmark()
{
    if (!m_bookmarkPic)
        return;
    // The handle is kept in canvas coordinates, while the drawing needs page coordinates.
    const QPointF at = canvasToPagePoint(m_p.bookMarkPosX, m_p.bookMarkPosY);
    const ContextPtr& k = m_pageCtx;
    k->save();
    k->translate(at.x(), at.y());
    k->scale(m_p.bookmarkScale, m_p.bookmarkScale);
    const double w = m_bookmarkPic->width(), h = m_bookmarkPic->height();
    // With the origin on the handle, half the size to the left and above centres the picture
    // there: 60 by 200 at scale 0.5 covers 30 by 100 around it.
    k->drawSurface(m_bookmarkPic, -w / 2, -h / 2, w, h, 2, m_p.bookmarkAlpha, true);
    k->restore();
}

void cCairoBookStylePicture::updateCurrPage()
{
    if (!m_ready)
        return;
    const qint32 s = std::max(m_curr, 0);
    drawTwoPage(s);
    // After the pages, because drawTwoPage wipes the surface and would take the bookmark with it.
    drawBookmark();
    m_pageSurface->markDirty();
    m_engine->init2(m_pageSurface, true);
    m_engine->refresh(false);
}

void cCairoBookStylePicture::goNextPage()
{
    if (!m_ready)
        return;
    const qint32 n = std::max(m_p.nPicEachPage, 1);
    // Stops when the next spread would start past the end: with n = 4 and 20 pictures, spread 2 is
    // the last, since 3 * 8 = 24.
    if ((std::max(m_curr, 0) + 1) * 2 * n >= count())
        return;
    m_curr = std::max(m_curr, 0) + 1;
    updateCurrPage();
}

void cCairoBookStylePicture::goProviousPage()
{
    if (!m_ready)
        return;
    const qint32 s = std::max(m_curr - 1, 0);
    // On spread 0 nothing is redrawn; from -1 the step leads to 0 and does draw.
    if (s == m_curr)
        return;
    m_curr = s;
    updateCurrPage();
}

void cCairoBookStylePicture::gotoHomePage()
{
    m_curr = 0;
    updateCurrPage();
}

void cCairoBookStylePicture::gotoEndPage()
{
    // An empty list gives index -1, hence an empty name or id 0, which lead to the first spread.
    if (m_byPath)
        goNRPositionF(fileAt(count() - 1));
    else
        goNRPosition(idAt(count() - 1));
}

void cCairoBookStylePicture::goNRPosition(qint32 bid)
{
    if (!m_ready)
        return;
    const qint32 n = std::max(m_p.nPicEachPage, 1);
    const qsizetype a = bid == 0 ? -1 : m_ids.indexOf(bid);
    // Index 21 with n = 4 lies on spread 21 / 8 = 2; an id not in the list opens the first spread.
    m_curr = a >= 0 ? qint32(a / (2 * n)) : 0;
    updateCurrPage();
}

void cCairoBookStylePicture::goNRPositionF(const QString& FName)
{
    if (!m_ready)
        return;
    const qint32 n = std::max(m_p.nPicEachPage, 1);
    // The name must match a listed one exactly, as those from nrPositionF do.
    const qsizetype a = FName.isEmpty() ? -1 : m_files.indexOf(FName);
    m_curr = a >= 0 ? qint32(a / (2 * n)) : 0;
    updateCurrPage();
}

qint32 cCairoBookStylePicture::nrPosition() const
{
    if (count() == 0 || m_ids.isEmpty())
        return 0;
    // The position is the first picture of the left page: spread 2 with n = 4 gives index 16. The
    // clamp keeps the index inside the list.
    const qint32 k = std::clamp(std::max(m_curr, 0) * 2 * m_p.nPicEachPage, 0, count() - 1);
    return m_ids[k];
}

QString cCairoBookStylePicture::nrPositionF() const
{
    if (count() == 0 || m_files.isEmpty())
        return QString();
    const qint32 k = std::clamp(std::max(m_curr, 0) * 2 * m_p.nPicEachPage, 0, count() - 1);
    return m_files[k];
}
