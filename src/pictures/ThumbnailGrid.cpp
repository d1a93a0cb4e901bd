/*
 * Lists the pictures of a disk folder or a library category, lays them out in pages of cells on a
 * canvas, and turns the canvas's events into page changes, tool tips and requests to open an item.
 * init binds the canvas and builds the list; Activate then lays out through setWallPaper, and the
 * keys and the wheel go through setPage, which redraws with DrawThumb. DrawThumb fills the
 * thumbnail cache for the page and meanwhile places one control point per item. Later paint
 * requests go through drawCells, which decodes nothing and relies on those points and the cache.
 * The number at the head of a point's tag leads back to the item.
 */
#include "pictures/ThumbnailGrid.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QCursor>
#include <QGuiApplication>
#include <cmath>

#include "common/AppGlobals.h"
#include "common/clsFilePath.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureReader.h"
#include "drawing/ucCanvasModel.h"
#include "library/ctreebook.h"

namespace coffrel::pictures {

namespace {
// Red is in the lowest byte and blue in the third, so rgb(255, 0, 0) is 255 and rgb(0, 0, 255) is
// 16711680.
constexpr qint32 rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// VB's rounding: to the nearest whole number, halves to even.
qint64 nearest(double x) { return qint64(std::nearbyint(x)); }

// The hourglass over a layout or a page drawing.
struct BusyCursor {
    // Set only when the constructor pushed a cursor, so the destructor pops exactly that one.
    // Override cursors stack, which lets DrawThumb's hourglass nest inside setWallPaper's.
    bool on = false;
    BusyCursor()
    {
        // Without a GUI application there is no cursor to override, and the object then does
        // nothing.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            on = true;
        }
    }
    ~BusyCursor()
    {
        if (on)
            QGuiApplication::restoreOverrideCursor();
    }
};

// Reads the digits a tag begins with and stops at the first other character: "12_sunset.jpg" gives
// 12, and a tag without leading digits gives 0, which is no position.
int headNumber(const QString& tag)
{
    int n = 0;
    for (QChar c : tag) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}
}  // namespace

// Worked example: 100 items of 84 x 86 on an 800 x 600 canvas have steps of 98 and 116, so 796 /
// 98 gives 8 columns and 590 / 116 gives 5 rows. A page holds 40 cells, the items need 13 rows,
// and that makes 3 pages. Members are written only after the last check, so a failed call changes
// nothing.
bool ThumbnailLayout::compute(int W, int H, double cw, double ch, int itemCount)
{
    const qint64 across = nearest(cellGap + cw);
    const qint64 down = nearest(captionBand + ch);
    if (across <= 0 || down <= 0)
        return false;
    const qint64 r = (qint64(H) - 10) / down;
    if (r < 1)
        return false;
    // A canvas narrower than one cell still gets one column, while too little height for one row
    // is refused above.
    qint64 c = (qint64(W) - 4) / across;
    if (c < 1)
        c = 1;
    w = cw;
    h = ch;
    canvasWidth = W;
    canvasHeight = H;
    columns = int(c);
    rows = int(r);
    // The remainder adds a row for a last one that is only partly filled; the page count below
    // does the same for a partly filled page.
    totalRows = int(itemCount / c + (itemCount % c ? 1 : 0));
    perPage = rows * columns;
    pages = totalRows / rows + (totalRows % rows ? 1 : 0);
    return true;
}

QPointF ThumbnailLayout::centre(int i) const
{
    // Before a successful compute the counts are 0, and the remainders below would divide by zero.
    if (columns <= 0 || rows <= 0)
        return {};
    const int c = i % columns;
    // The row is taken within the page. With 8 columns and 5 rows of 84 x 86 pictures, item 43 is
    // in column 3 of overall row 5, which is row 0 of its page, so its centre is (346, 53).
    const int r = (i / columns) % rows;
    return {(cellGap + w) * c + w / 2 + 10, (captionBand + h) * r + h / 2 + 10};
}

QString thumbnailCaption(const QString& key)
{
    // A bracket at the very start does not count, as cutting there would leave an empty caption. A
    // key without a bracket keeps its extension.
    const qsizetype p = key.lastIndexOf(QLatin1Char('('));
    return (p >= 1 ? key.left(p) : key).trimmed();
}

CthumbCairo::CthumbCairo(QObject* parent, ThumbnailCache* cache)
    : QObject(parent), m_cache(cache ? cache : &ThumbnailCache::shared())
{
}

CthumbCairo::~CthumbCairo()
{
    // The links are cut while the members still exist; QObject's own destructor would do it only
    // after they are gone, and the lambdas use them.
    for (const auto& c : m_links)
        disconnect(c);
}

void CthumbCairo::init(ucCanvasModel* canvas)
{
    // Binding the same canvas again keeps its links. Connecting once more would make each event
    // arrive twice, so that one key press would turn two pages.
    if (canvas != m_canvas) {
        for (const auto& c : m_links)
            disconnect(c);
        m_links.clear();
        m_canvas = canvas;
        if (canvas) {
            m_links << connect(canvas, &ucCanvasModel::cpMouseMove, this,
                               [this](cControlPoint* cp, int, int, double, double) { cpMouseMove(cp); });
            m_links << connect(canvas, &ucCanvasModel::cpSelected, this, &CthumbCairo::cpSelected);
            m_links << connect(canvas, &ucCanvasModel::cpDoubleClicked, this, &CthumbCairo::cpDoubleClicked);
            m_links << connect(canvas, &ucCanvasModel::keyPressed, this, [this](int key, int) { keyDown(key); });
            m_links << connect(canvas, &ucCanvasModel::drawRequest, this, [this](cCairoContext* cc) {
                drawCells(cc);
            });
            // Cells stay in their places: a press with a small move never drags a picture out of the grid.
            m_links << connect(canvas->controlPoints(), &cControlPoints::ControlPointPositionChanging, this,
                               [](cControlPoint* p, double& x, double& y) {
                                   // x and y are references to the proposed position, and writing
                                   // the present one back cancels the move. Points whose tag has
                                   // no underscore are not cells and stay movable.
                                   if (p->tag().contains(QLatin1Char('_'))) {
                                       x = p->x();
                                       y = p->y();
                                   }
                               });
        }
    }
    // Lets the next Activate lay out and seek again for the new list.
    m_activated = false;
    buildList();
}

void CthumbCairo::buildList()
{
    m_items.clear();
    m_ids.clear();
    // ikey tells a stale key list only by its length, so a new list of the same length would show
    // the old captions if this were not emptied.
    m_keys.clear();
    // The type of the stored value decides, not its content: a category id passed as text would be
    // taken for a folder path.
    m_folderMode = m_initID.typeId() == QMetaType::QString;
    if (m_folderMode) {
        const QFileInfo dir(m_initID.toString());
        if (!dir.isDir() || !dir.isReadable() || !dir.isExecutable()) {
            emit showMsg(QStringLiteral("Form_Load error: ") + QStringLiteral("目录不存在或不能读取：") +
                         m_initID.toString());
            return;
        }
        QStringList names;
        if (clsFilePath* fp = coffrel::filePath()) {
            const qint32 n = fp->AllFilesByGS(m_initID.toString(), names, 2, true);
            fp->sortfnamesByStr(names, n);
            // The names are taken from index 1 to n, with element 0 skipped. The second bound
            // guards against a count larger than the list.
            for (qint32 i = 1; i <= n && i < names.size(); ++i)
                m_items << names[i];
        }
    } else if (m_book) {
        // Clears any earlier error, so that what lastError holds after the query comes from the
        // query.
        m_book->clearError();
        m_book->getAllNRSubID2(m_initID.toInt(), m_ids, QStringLiteral("2"));
        if (!m_book->lastError().isEmpty())
            emit showMsg(QStringLiteral("Form_Load error: ") + m_book->lastError());
    }
}

QVariant CthumbCairo::item(int position) const
{
    if (position < 1 || position > itemCount())
        return {};
    return m_folderMode ? QVariant(m_items[position - 1]) : QVariant(m_ids[position - 1]);
}

QString CthumbCairo::iKeyFname(const QString& file) const
{
    // Only the file name is kept, so files of one name in different folders get equal keys. The
    // position in the tag keeps their points apart, and sourceKey their thumbnails.
    const QString name = QFileInfo(file).fileName();
    return m_options.lowerCaseKeys ? name.toLower() : name;
}

QString CthumbCairo::iKeyBid(qint32 id) const
{
    // Id 0 stands for no entry. The empty key it gives makes drawCellPictures mark nothing by key.
    if (!m_book || id == 0)
        return {};
    const QString k = m_book->BTByID(id) + QLatin1Char('.') + m_book->gsByid(id);
    return m_options.lowerCaseKeys ? k.toLower() : k;
}

// Keys are made on first request and kept until buildList, so an option that changes their case
// has to be set before the keys are first asked for.
QString CthumbCairo::ikey(int i) const
{
    if (i < 0 || i >= itemCount())
        return {};
    if (m_keys.size() != itemCount()) {
        m_keys = QStringList();
        m_keys.resize(itemCount());
    }
    QString& k = m_keys[i];
    // A null string is a slot not filled yet.
    if (k.isNull())
        k = m_folderMode ? iKeyFname(m_items[i]) : iKeyBid(m_ids[i]);
    return k;
}

// There is no range check here: callers must pass an index below itemCount().
QString CthumbCairo::sourceKey(int i) const
{
    return m_folderMode ? ThumbnailCache::fileKey(m_items[i]) : ThumbnailCache::entryKey(m_book, m_ids[i]);
}

qint32 CthumbCairo::bookID(int zeroBasedIndex) const
{
    if (zeroBasedIndex < 0 || zeroBasedIndex >= itemCount())
        return 0;
    // A folder has no entry ids, so the 1-based position serves instead: index 0 gives 1.
    return m_folderMode ? zeroBasedIndex + 1 : m_ids[zeroBasedIndex];
}

QSize CthumbCairo::dimension(int position)
{
    if (position < 1 || position > itemCount())
        return {};
    const QString key = sourceKey(position - 1);
    // A held entry answers without touching the source, even a failed one, whose size may be
    // unknown and then counts as 0 x 0.
    if (const Thumbnail* t = m_cache->find(key))
        return t->original.isValid() ? t->original : QSize(0, 0);
    ThumbnailRequest r;
    if (m_folderMode) {
        r.path = m_items[position - 1];
    } else if (m_book) {
        m_book->getNR(m_ids[position - 1], r.bytes);
    }
    PictureReader picture = r.path.isEmpty() ? PictureReader(r.bytes) : PictureReader(r.path);
    QSize s = picture->size();
    // The flag is one bit that each quarter-turn orientation contains, 270 degrees and the
    // mirrored ones too, so this single test covers them: a header of 4000 x 3000 becomes 3000 x
    // 4000.
    if (picture->transformation() & QImageIOHandler::TransformationRotate90)
        s.transpose();  // the size it is shown at
    return s.isValid() ? s : QSize(0, 0);
}

bool CthumbCairo::setWallPaper(double wb, double hb)
{
    BusyCursor busy;
    if (!m_canvas)
        return false;
    ThumbnailLayout l = m_layout;
    if (!l.compute(m_canvas->canvasWidth(), m_canvas->canvasHeight(), wb, hb, itemCount())) {
        emit showMsg(QStringLiteral("建立缩略图错误：") + QStringLiteral("画布放不下一行缩略图"));
        return false;
    }
    // The layout and page 0 are stored before the signals, because pageMaximum reads the layout,
    // and a host that answers pageChanged with setPage(0) then finds the page unchanged and causes
    // no second drawing.
    m_layout = l;
    m_page = 0;
    emit pageRangeChanged(pageMaximum());
    emit pageChanged(0);
    DrawThumb(nullptr);
    return true;
}

void CthumbCairo::Activate()
{
    if (!m_activated) {
        m_activated = true;
        setWallPaper(m_thumbWidth, m_thumbWidth + 2);
        // Both seeks may be called, since each returns at once in the other's mode. They come
        // after the layout because they need perPage to find the page.
        if (m_nrid != 0)
            symbolGotoBID(m_nrid);
        if (!m_nrFname.isEmpty())
            symbolGotoFname(m_nrFname);
    }
}

void CthumbCairo::fillCache(int first, int last, const std::function<void()>& meanwhile)
{
    QList<ThumbnailRequest> todo;
    for (int i = first; i <= last && i < itemCount(); ++i) {
        const QString key = sourceKey(i);
        if (m_cache->contains(key))
            continue;
        ThumbnailRequest r;
        r.key = key;
        if (m_folderMode)
            r.path = m_items[i];
        else if (m_book)
            m_book->getNR(m_ids[i], r.bytes);  // the library is read here, on its own thread
        todo << r;
    }
    const int side = int(nearest(m_maxThumbWidth));
    // An empty list is passed on as well: the points and frames are made only through meanwhile,
    // so returning early when everything is cached would leave the page without them.
    const int failed = m_cache->fill(todo, QSize(side, int(nearest(m_maxThumbWidth + 2))), meanwhile);
    if (failed > 0) {
        // Every picture of the page is tried: one that cannot be read is named and drawn as a marked tile.
        QString names;
        // The message gives the number of failures but names just the first one.
        for (const ThumbnailRequest& r : todo)
            if (const Thumbnail* t = m_cache->find(r.key); t && !t->ok()) {
                names = r.path.isEmpty() ? r.key : r.path;
                names += QStringLiteral(" (") + t->error + QLatin1Char(')');
                break;
            }
        emit showMsg(QStringLiteral("建立影像列表错误：") + QString::number(failed) + QStringLiteral(" 个图片无法读取，如 ") +
                     names);
    }
}

void CthumbCairo::placePoints()
{
    cControlPoints* pts = m_canvas->controlPoints();
    // The points exist for the current page only, so a page change replaces them all and the
    // current point is dropped with them.
    pts->removeAll();
    m_currentPoint = nullptr;
    const int first = m_layout.perPage * m_page;
    for (int i = first; i < first + m_layout.perPage && i < itemCount(); ++i) {
        const QPointF c = m_layout.centre(i);
        // cellCentre, drawCellPictures and pointOf look the point up by this same text, so its
        // form must change in all four places together. Item 40 gets a tag such as
        // "41_sunset.jpg".
        const QString tag = QString::number(i + 1) + QLatin1Char('_') + ikey(i);
        cControlPoint* p = pts->add(tag, c.x(), c.y(), rgb(170, 170, 255), 10, 0.02, true);
        p->setTag(tag);
        p->setExtent(m_layout.w, m_layout.h);
    }
}

void CthumbCairo::DrawThumb(cCairoContext* cc)
{
    if (!m_canvas || m_layout.perPage <= 0)
        return;
    BusyCursor busy;
    ContextPtr base;
    if (!cc) {
        // base keeps the context alive to the end of the function, since cc is only a plain
        // pointer to it.
        base = m_canvas->baseContext();
        cc = base.get();
    }
    // While the page's pictures decode, the cells are laid out and their frames and captions drawn (cells do not
    // overlap, so drawing the pictures after every frame paints what drawing cell after cell does).
    const int first = m_layout.perPage * m_page;
    fillCache(first, first + m_layout.perPage - 1, [&] {
        placePoints();
        if (cc)
            drawCellFrames(cc);
    });
    // Checked after the fill, so that even without a surface the points are placed and the
    // thumbnails are decoded.
    if (!cc) {
        emit showMsg(QStringLiteral("DrawThumb error：") + QStringLiteral("画布没有绘图表面"));
        return;
    }
    drawCellPictures(cc);
    m_canvas->redraw(false);
}

void CthumbCairo::drawCells(cCairoContext* cc)
{
    if (!cc || !m_canvas)
        return;
    // The frames pass clears the target, so it has to run before the pictures.
    drawCellFrames(cc);
    drawCellPictures(cc);
}

QPointF CthumbCairo::cellCentre(int i) const
{
    const cControlPoint* p = m_canvas->controlPoints()->item(QString::number(i + 1) + QLatin1Char('_') + ikey(i));
    return p ? QPointF(p->x(), p->y()) : m_layout.centre(i);  // a cell follows its point
}

void CthumbCairo::drawCellFrames(cCairoContext* cc)
{
    // Clearing comes before the layout check, so a grid not laid out yet paints an empty canvas.
    // Resetting the overlay also removes the circle of DrawSymbol.
    cc->clear();
    m_canvas->resetOverlay();
    if (m_layout.perPage <= 0)
        return;
    const double m = ThumbnailLayout::cellMargin;
    const double w = m_layout.w, h = m_layout.h;
    const int first = m_layout.perPage * m_page;
    cc->selectFont(QStringLiteral("微软雅黑"), 8.5, rgb(64, 64, 64));
    const double fh = 1.2 * cc->fontHeight();
    for (int i = first; i < first + m_layout.perPage && i < itemCount(); ++i) {
        const QPointF c = cellCentre(i);
        const double left = c.x() - w / 2, top = c.y() - h / 2;
        cc->setLineWidth(1);
        cc->roundedRect(left - m, top - m, w + 2 * m, h + 2 * m, m);
        cc->setSourceColor(rgb(216, 224, 255), 0.4);
        cc->fill(true);
        cc->setSourceColor(rgb(216, 224, 17), 0.8);
        cc->stroke();
        // The caption plate starts at the frame's lower edge. For 84 x 86 pictures that is 92
        // below the picture's top, and the next row's frame begins at 110, which leaves 18 pixels
        // between them.
        cc->roundedRect(left - m, top + h + m, w + 2 * m, m / 2 + fh, 3);
        cc->setSourceColor(rgb(216, 224, 255), 0.8);
        cc->fill(true);
        cc->stroke();
        cc->drawText(left - m, top + h + m + 2, w + 2 * m, fh, thumbnailCaption(ikey(i)), true, 2, 1.0);
    }
}

void CthumbCairo::drawCellPictures(cCairoContext* cc)
{
    if (m_layout.perPage <= 0)
        return;
    const double m = ThumbnailLayout::cellMargin;
    const double w = m_layout.w, h = m_layout.h;
    const QString markKey =
        !m_options.markShown ? QString() : (m_folderMode ? (m_nrFname.isEmpty() ? QString() : iKeyFname(m_nrFname))
                                                         : iKeyBid(m_nrid));
    cControlPoints* pts = m_canvas->controlPoints();
    const int first = m_layout.perPage * m_page;
    cc->selectFont(QStringLiteral("微软雅黑"), 8.5, rgb(64, 64, 64));
    const double fh = 1.2 * cc->fontHeight();
    for (int i = first; i < first + m_layout.perPage && i < itemCount(); ++i) {
        const QString key = ikey(i);
        const cControlPoint* p = pts->item(QString::number(i + 1) + QLatin1Char('_') + key);
        const QPointF c = p ? QPointF(p->x(), p->y()) : m_layout.centre(i);
        const double left = c.x() - w / 2, top = c.y() - h / 2;
        // When the cache no longer holds the picture, neither branch runs and the cell keeps only
        // its frame and caption.
        if (const Thumbnail* t = m_cache->find(sourceKey(i)); t && t->ok()) {
            cc->drawSurface(t->surface, left, top, w, h, 2, 1.0, true);
        } else if (t) {
            // A picture that could not be decoded: a crossed tile that says why.
            cc->rectangle(left, top, w, h);
            cc->setSourceColor(rgb(236, 236, 236), 0.9);
            cc->fill();
            cc->setLineWidth(1.5);
            cc->moveTo(left, top);
            cc->lineTo(left + w, top + h);
            cc->moveTo(left + w, top);
            cc->lineTo(left, top + h);
            cc->setSourceColor(rgb(200, 90, 90), 0.6);
            cc->stroke();
            // A plain band across the middle covers the crossing lines, so the words on it stay
            // readable.
            cc->rectangle(left, top + (h - fh) / 2, w, fh);
            cc->setSourceColor(rgb(236, 236, 236), 0.9);
            cc->fill();
            cc->drawText(left, top + (h - fh) / 2, w, fh, t->mark, true, 2, 1.0);
        }
        // Drawn after the picture, as a translucent wash over the whole frame. The entry shown and
        // a selected point look alike.
        const bool marked = (!markKey.isEmpty() && key == markKey) || (p && p->selected());
        if (marked) {
            cc->roundedRect(left - m, top - m, w + 2 * m, h + 2 * m, m);
            cc->setSourceColor(rgb(255, 255, 0), 0.2);
            cc->fill();
        }
    }
}

void CthumbCairo::DrawSymbol()
{
    if (!m_canvas || !m_currentPoint)
        return;
    // The circle lives on the overlay, so the former one goes and the new one is drawn without
    // painting the page again.
    m_canvas->resetOverlay();
    ContextPtr o = m_canvas->overlayContext();
    if (!o) {
        emit showMsg(QStringLiteral("DrawSymbol error：") + QStringLiteral("画布没有绘图表面"));
        return;
    }
    o->setLineWidth(3);
    // Cairo joins an arc to a path's current point with a line, so a leftover path would add a
    // stray stroke.
    o->clearPath();
    o->arc(m_currentPoint->x(), m_currentPoint->y(), 20, 0, 2 * M_PI);
    o->setSourceColor(rgb(255, 0, 0), 0.4);
    o->stroke();
    m_canvas->redraw(false);
}

bool CthumbCairo::setPage(int page)
{
    if (page < 0 || page > pageMaximum())
        return false;
    // Stops the echo when the host's bar reports back the page it was just given. It works because
    // m_page is set before pageChanged is emitted.
    if (page == m_page)
        return true;
    m_page = page;
    emit pageChanged(page);
    DrawThumb(nullptr);
    return true;
}

bool CthumbCairo::keyDown(int qtKey)
{
    switch (qtKey) {
        case Qt::Key_PageDown:
        case Qt::Key_Down:
            // At the last page setPage refuses, yet the key still counts as handled.
            setPage(m_page + 1);
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_Up:
            setPage(m_page - 1);
            return true;
        case Qt::Key_Home:
            setPage(0);
            return true;
        case Qt::Key_End:
            setPage(pageMaximum());
            return true;
        default:
            return false;
    }
}

void CthumbCairo::wheel(int delta)
{
    setPage(delta < 0 ? m_page + 1 : m_page - 1);
}

cControlPoint* CthumbCairo::pointOf(int position) const
{
    if (!m_canvas || position < 1 || position > itemCount())
        return nullptr;
    return m_canvas->controlPoints()->item(QString::number(position) + QLatin1Char('_') + ikey(position - 1));
}

void CthumbCairo::symbolGotoBID(qint32 id)
{
    if (m_folderMode)
        return;
    // Stored before the search, so the id is marked in later drawings and can be sought by
    // Activate even if no layout exists yet.
    m_nrid = id;
    const int p = int(m_ids.indexOf(id)) + 1;
    if (p < 1 || m_layout.perPage <= 0)
        return;
    // Position 41 with 40 cells a page is on page 1, the second. The point is fetched after the
    // page change, which replaces the points.
    setPage((p - 1) / m_layout.perPage);
    m_currentPoint = pointOf(p);
}

void CthumbCairo::symbolGotoFname(const QString& file)
{
    if (!m_folderMode)
        return;
    m_nrFname = file;
    int p = 0;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].compare(file, Qt::CaseInsensitive) == 0) {
            p = i + 1;
            break;
        }
    if (p < 1 || m_layout.perPage <= 0)
        return;
    setPage((p - 1) / m_layout.perPage);
    m_currentPoint = pointOf(p);
}

int CthumbCairo::positionOfTag(const QString& tag) const
{
    // Maps a number outside the list to 0, so callers can index with n - 1 after one test.
    const int n = headNumber(tag);
    return n >= 1 && n <= itemCount() ? n : 0;
}

QString CthumbCairo::toolTipFor(cControlPoint* cp)
{
    if (!cp)
        return {};
    const QString tag = cp->tag();
    const qsizetype u = tag.indexOf(QLatin1Char('_'));
    // Cuts at the first underscore only, so "3_my_photo.jpg" shows "my_photo.jpg".
    QString tip = u >= 0 ? tag.mid(u + 1) : tag;
    if (m_options.sizeInToolTip) {
        const QSize s = dimension(positionOfTag(tag));
        tip += QLatin1Char('(') + QString::number(s.width()) + QLatin1Char('x') + QString::number(s.height()) +
               QLatin1Char(')');
    }
    return tip;
}

void CthumbCairo::cpMouseMove(cControlPoint* cp)
{
    if (!cp || !cp->tag().contains(QLatin1Char('_')))
        return;
    const QString tip = toolTipFor(cp);
    cp->setToolTipText(tip);
    emit toolTipChanged(tip);
}

void CthumbCairo::takePoint(cControlPoint* cp)
{
    m_currentPoint = cp;
    const int n = positionOfTag(cp->tag());
    // In folder mode the selected id stays the position; in library mode the entry's id replaces
    // it below.
    m_selectID = n;
    if (n == 0)
        return;
    if (m_folderMode)
        m_selectFile = m_items[n - 1];
    else
        m_selectID = m_ids[n - 1];
}

void CthumbCairo::cpSelected(cControlPoint* cp)
{
    if (!cp || !cp->tag().contains(QLatin1Char('_')))
        return;
    takePoint(cp);
    const int n = positionOfTag(cp->tag());
    // The size is looked up only when the option asks for it; otherwise an invalid size is sent.
    if (n > 0)
        emit cellClicked(ikey(n - 1), m_options.sizeInToolTip ? dimension(n) : QSize());
}

void CthumbCairo::cpDoubleClicked(cControlPoint* cp)
{
    if (!cp || !cp->tag().contains(QLatin1Char('_')))
        return;
    takePoint(cp);
    // takePoint leaves the previous file in place when the tag has no valid position, so without
    // this test a double click could open the item chosen before.
    if (positionOfTag(cp->tag()) == 0)
        return;
    if (m_folderMode)
        emit showFileID(m_selectFile);
    else
        emit showBookID(m_selectID);
}

}  // namespace coffrel::pictures
