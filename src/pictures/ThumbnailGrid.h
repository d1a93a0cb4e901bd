#pragma once
// The thumbnail grid CthumbCairo: the pictures of one library category (with their sub-categories) or of one
// disk folder as a grid of thumbnails on a canvas, one page at a time. The host places the canvas and a page bar
// (a scroll bar whose value is the page) and hands the canvas over in init; the grid tells the page range and
// page through its signals, and the host feeds the bar's changes and the mouse wheel back (setPage, wheel).
//
// Each cell is a control point of the canvas whose extent is the picture, tagged "<1-based position>_<item key>"
// and keyed by that tag, so that two items of one title on a page stay two cells. Item keys name the captions;
// the thumbnails are held in the process's ThumbnailCache by their whole source. The thumbnail window runs its
// own grid of this class with the window options (keys keep their case, no mark for the entry shown, sizes in
// the tool tip).
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "drawing/ControlPoints.h"
#include "drawing/cCairo.h"
#include "pictures/ThumbnailCache.h"

class ctreebook;
class ucCanvasModel;

namespace coffrel::pictures {

// The arithmetic of a page of cells (canvas pixels; \ is whole division of the rounded values, rounding halves
// to even).
struct ThumbnailLayout {
    static constexpr double cellGap = 14;      // across, between cells
    static constexpr double captionBand = 30;  // down, room for the caption under a picture
    static constexpr double cellMargin = 6;    // the frame around a picture and its corner radius

    double w = 0, h = 0;  // a cell's picture
    int canvasWidth = 0, canvasHeight = 0;
    int columns = 0, rows = 0, totalRows = 0, pages = 0, perPage = 0;

    // Lays itemCount items out on a W x H canvas: columns = (W - 4) \ (gap + w), at least 1;
    // rows = (H - 10) \ (band + h). False when not one row fits (the layout then stays as it was).
    bool compute(int W, int H, double w, double h, int itemCount);
    // The centre of the cell of the item at zero-based index i, on whatever page it stands.
    QPointF centre(int i) const;
    // The page of the item at zero-based index i.
    int pageOf(int i) const { return perPage > 0 ? i / perPage : 0; }
};

// The caption of an item key: cut before its last "(" when that stands at the second character or later,
// blanks trimmed ("sunset (2).jpg" gives "sunset").
QString thumbnailCaption(const QString& key);

class CthumbCairo : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool lowerCaseKeys = true;  // the grid pane's keys; the thumbnail window keeps the case
        bool markShown = true;      // the entry or file shown (NRID, NRFname) is marked
        bool sizeInToolTip = false; // the tool tip adds the picture's size, "photo.jpg(1024x768)"
    };

    explicit CthumbCairo(QObject* parent = nullptr, ThumbnailCache* cache = nullptr);
    ~CthumbCairo() override;

    void setOptions(const Options& o) { m_options = o; }
    const Options& options() const { return m_options; }

    // What to list: a number is a category id (library mode), a text a folder path (folder mode).
    void setInitID(const QVariant& v) { m_initID = v; }
    QVariant initID() const { return m_initID; }
    void setPicLib(ctreebook* book) { m_book = book; }
    ctreebook* picLib() const { return m_book; }
    void setNRID(qint32 id) { m_nrid = id; }
    qint32 NRID() const { return m_nrid; }
    void setNRFname(const QString& f) { m_nrFname = f; }
    QString NRFname() const { return m_nrFname; }
    void setThumbWidth(double w) { m_thumbWidth = w; }
    double thumbWidth() const { return m_thumbWidth; }
    // The size thumbnails are decoded at (200: 200 x 202).
    void setMaxThumbWidth(double w) { m_maxThumbWidth = w; }
    double maxThumbWidth() const { return m_maxThumbWidth; }

    // Binds the canvas and builds the item list from initID; draws nothing.
    void init(ucCanvasModel* canvas);
    // Builds the item list again from initID (the canvas stays).
    void buildList();
    // Lays the grid out for cell pictures of wb x hb and draws page 0; false (with "建立缩略图错误：") when
    // the canvas is too low for one row.
    bool setWallPaper(double wb, double hb);
    // The first call after init lays out for thumbWidth and seeks the marked item.
    void Activate();
    // Draws the current page (decoding what the cache lacks) into cc, the canvas's base layer when null.
    void DrawThumb(cCairoContext* cc = nullptr);
    // The cells of the current page from the cache, nothing decoded (the answer to a paint request).
    void drawCells(cCairoContext* cc);
    void DrawSymbol();
    void symbolGotoBID(qint32 id);
    void symbolGotoFname(const QString& file);

    // ---- paging: the page bar's value
    int currentPage() const { return m_page; }
    int pageMaximum() const { return m_layout.pages > 0 ? m_layout.pages - 1 : 0; }
    // The bar's change: refused (false) outside 0..pageMaximum; a new page is drawn.
    bool setPage(int page);
    // Page Down / Down: next page; Page Up / Up: previous; Home, End (Qt key codes). True when the key is one.
    bool keyDown(int qtKey);
    // The wheel: toward the user (negative delta) the next page, else the previous.
    void wheel(int delta);

    // ---- items
    bool folderMode() const { return m_folderMode; }
    int itemCount() const { return int(m_folderMode ? m_items.size() : m_ids.size()); }
    // The entry id (library) or the path (folder) of the 1-based position.
    QVariant item(int position) const;
    QString ikey(int i) const;
    QString iKeyFname(const QString& file) const;
    QString iKeyBid(qint32 id) const;
    qint32 bookID(int zeroBasedIndex) const;
    // The picture's size as it is shown, upright (its header read, nothing decoded); 0 x 0 when unreadable.
    QSize dimension(int position);
    const ThumbnailLayout& layout() const { return m_layout; }
    ThumbnailCache& cache() const { return *m_cache; }

    qint32 selectID() const { return m_selectID; }
    QString selectFile() const { return m_selectFile; }
    cControlPoint* currentPoint() const { return m_currentPoint; }
    // The canvas point of the 1-based position on the current page; nullptr when it is not shown.
    cControlPoint* pointOf(int position) const;
    // The tool tip for a cell ("" for none).
    QString toolTipFor(cControlPoint* cp);

    // The canvas's events (connected by init; tests call them).
    void cpMouseMove(cControlPoint* cp);
    void cpSelected(cControlPoint* cp);
    void cpDoubleClicked(cControlPoint* cp);

signals:
    void showBookID(qint32 id);
    void showFileID(const QString& file);
    void showMsg(const QString& text);
    // The page bar: its maximum after a layout, its value after a page change.
    void pageRangeChanged(int maximum);
    void pageChanged(int page);
    void toolTipChanged(const QString& text);
    // A cell was clicked: its key and picture size (the thumbnail window shows them).
    void cellClicked(const QString& key, QSize size);

private:
    QString sourceKey(int i) const;
    int positionOfTag(const QString& tag) const;
    void takePoint(cControlPoint* cp);
    void placePoints();
    // Decodes what the cache lacks of the items first to last; `meanwhile` runs while the pictures decode.
    void fillCache(int first, int last, const std::function<void()>& meanwhile);
    QPointF cellCentre(int i) const;
    // The two passes of drawCells: the target cleared and every cell's frame and caption; then the pictures (or
    // marked tiles) and the marks.
    void drawCellFrames(cCairoContext* cc);
    void drawCellPictures(cCairoContext* cc);

    Options m_options;
    ThumbnailCache* m_cache;
    QPointer<ucCanvasModel> m_canvas;
    ctreebook* m_book = nullptr;
    QVariant m_initID;
    bool m_folderMode = false;
    QList<qint32> m_ids;
    QStringList m_items;  // folder mode: the paths
    mutable QStringList m_keys;  // item keys as they are asked for
    qint32 m_nrid = 0;
    QString m_nrFname;
    qint32 m_selectID = 0;
    QString m_selectFile;
    QPointer<cControlPoint> m_currentPoint;
    bool m_activated = false;
    double m_thumbWidth = 84;
    double m_maxThumbWidth = 200;
    ThumbnailLayout m_layout;
    int m_page = 0;
    QList<QMetaObject::Connection> m_links;
};

}  // namespace coffrel::pictures
