// Icon sizes and image lists, filling tree and list views from the tree table, parent walks and moves.
#include "library/ViewFiller.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "library/LibraryFields.h"
#include "library/LibraryTables.h"
#include "library/MediaLock.h"
#include "library/TreeColors.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

namespace coffrel::library {

using dao::Recordset;

namespace {

constexpr qint32 kSelectedMark = 0x10000;
constexpr qint32 kMediaOutside = 0x400;
// The least contrast at which a bold title reads well.
constexpr double kReadableContrast = 3.0;

// The row of `id` by the primary key, in a tree, content or media-file cursor alike.
bool seekById(Recordset* rs, qint32 id)
{
    return rs && rs->setIndex(F::primaryKey) && rs->seek(QStringLiteral("="), QVariantList{id}) && rs->hasCurrent();
}

qint32 parentOf(Recordset* rs, qint32 id)
{
    return seekById(rs, id) ? rs->value(F::pid).toInt() : 0;
}

QString formatOf(Recordset* nr, qint32 id)
{
    return seekById(nr, id) ? fieldText(nr->value(F::gs)).remove(QLatin1Char(' ')).toLower() : QString();
}

// An entry's plain content size (the recorded size of a media file kept outside).
template <typename Row>
qint32 entrySize(MediaLock& media, const Row& r)
{
    return (r.attr & kMediaOutside) ? media.fileSize(r.id) : r.contentSize;
}

// The total plain size of the entries below a folder, sub-folders included: one query per folder. The walk
// keeps a set of the folders it has seen, so a cycle of parent ids ends; an explicit stack keeps deep trees
// off the call stack.
qint32 folderTotal(LibraryTables& tables, MediaLock& media, qint32 id)
{
    qint64 total = 0;
    QSet<qint32> seen{id};
    QList<qint32> todo{id};
    QList<ChildSize> rows;
    while (!todo.isEmpty()) {
        const qint32 folder = todo.takeLast();
        tables.childSizes(folder, rows);
        for (const ChildSize& r : std::as_const(rows)) {
            if (r.path) {
                if (!seen.contains(r.id)) {
                    seen.insert(r.id);
                    todo.append(r.id);
                }
            } else {
                total += entrySize(media, r);
            }
        }
    }
    return qint32(std::clamp<qint64>(total, 0, 0x7FFFFFFF));
}

// Whole kilobytes rounded up, digits only.
QString kilobytes(qint32 n)
{
    return QString::number(n > 0 ? (qint64(n) + 1023) / 1024 : 0);
}

// "YYYY/M/D H:M"; a missing date reads as the date value 0.
QString dateText(const QDateTime& dt)
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return (dt.isValid() ? dt : zero).toString(QStringLiteral("yyyy/M/d H:m"));
}

// The record itself, then each parent up to the root. A parent of 0 or less, a record that is its own
// parent, or a parent already on the path (a cycle) ends the walk.
QList<qint32> pathUp(Recordset* rs, qint32 id)
{
    QList<qint32> ids;
    QSet<qint32> seen;
    qint32 cur = id;
    while (cur > 0 && !seen.contains(cur)) {
        ids.append(cur);
        seen.insert(cur);
        const qint32 p = parentOf(rs, cur);
        if (p <= 0 || p == cur)
            break;
        cur = p;
    }
    return ids;
}

}  // namespace

// ---- Icon sizes and image lists ------------------------------------------------------------------------

ViewFiller::ImgListRec* ViewFiller::findImgList(qint32 sz)
{
    for (ImgListRec& r : m_imgLists)
        if (r.size == sz)
            return &r;
    return nullptr;
}

qint32 ViewFiller::addImgList(qint32 sz, coffrel::IImageList* img, const QString& path, qint32 itype)
{
    if (!img || sz <= 0)
        return 0;
    ImgListRec* rec = findImgList(sz);
    if (!rec) {
        m_imgLists.emplace_back();
        rec = &m_imgLists.back();
        m_currIcons = nullptr;  // the table moved; the size in use is looked up again
    }
    rec->size = sz;
    rec->path = path;
    rec->number = qint32(rec - m_imgLists.data()) + 1;
    rec->iconType = itype;
    rec->list = img;
    const int side = sz == 16 ? 18 : sz;
    img->setImageWidth(side);
    img->setImageHeight(side);
    if (rec->icons.get() == m_currIcons)
        m_currIcons = nullptr;
    rec->icons = std::make_unique<cImageListD>();
    rec->icons->setImgList(img, sz, path, itype);
    return qint32(m_imgLists.size());
}

void ViewFiller::setUseImgSize(qint32 sz)
{
    m_useImgSize = sz;
    if (ImgListRec* rec = findImgList(sz)) {
        m_currIcons = rec->icons.get();
        m_imgSmallSize = sz;
        m_imgNormalSize = sz + 16;
    }
}

coffrel::IImageList* ViewFiller::getImgList(qint32 sz)
{
    ImgListRec* rec = findImgList(sz == 0 ? m_useImgSize : sz);
    return rec ? rec->list : nullptr;
}

qint32 ViewFiller::iconType16()
{
    ImgListRec* rec = findImgList(m_imgSmallSize);
    return rec ? rec->iconType : 0;
}

qint32 ViewFiller::iconType32()
{
    ImgListRec* rec = findImgList(m_imgNormalSize);
    return rec ? rec->iconType : 0;
}

QString ViewFiller::imgPath16()
{
    return imgPath(m_imgSmallSize);
}

QString ViewFiller::imgPath32()
{
    return imgPath(m_imgNormalSize);
}

QString ViewFiller::imgPath(qint32 sz)
{
    ImgListRec* rec = sz != 0 ? findImgList(sz) : nullptr;
    return rec ? rec->path : QString();
}

QString ViewFiller::iconIndex(const QString& gs, qint32 sz, const QString& path)
{
    if (sz != 0 && sz != m_useImgSize) {
        ImgListRec* rec = findImgList(sz);
        return rec && rec->icons ? rec->icons->imgIndex(gs) : QString();
    }
    if (!m_currIcons) {
        ImgListRec* rec = findImgList(m_useImgSize);
        m_currIcons = rec ? rec->icons.get() : nullptr;
    }
    return m_currIcons ? m_currIcons->imgIndex(gs, path) : QString();
}

// ---- Moves and parent walks ----------------------------------------------------------------------------

bool ViewFiller::changePid(qint32 id, qint32 pid)
{
    // Nothing moves out of, into or with a locked folder.
    if (m_book.closed(id, QStringLiteral("changePid")) || m_book.closed(pid, QStringLiteral("changePid")))
        return false;
    if (m_tables.isFolder(id) && m_book.holdsLocked(id))
        return m_book.fail(QStringLiteral("changePid"), QStringLiteral("目录已加密"));
    Recordset* rs = m_tables.tree();
    if (!m_tables.isOpen() || pid <= 0 || !seekById(rs, id))
        return false;
    // A record moved under itself or one of its descendants would leave its whole subtree unreachable
    // from the root.
    if (pathUp(rs, pid).contains(id))
        return false;
    if (!seekById(rs, id))
        return false;
    return setCurrentField(rs, F::pid, pid);
}

QList<qint32> ViewFiller::parentChain(qint32 id)
{
    return m_tables.isOpen() ? pathUp(m_tables.tree(), id) : QList<qint32>{id};
}

qint32 ViewFiller::getParentIDs(qint32 id, QList<qint32>& ids)
{
    if (id <= 0 || m_book.hidden(id))
        return 0;
    ids = m_tables.isOpen() ? pathUp(m_tables.tree(), id) : QList<qint32>{id};
    return qint32(ids.size());
}

// ---- Tree views ----------------------------------------------------------------------------------------

bool ViewFiller::zlxTVW(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor)
{
    return book2TVWzlx(tvw1, pid, BKColor);
}

bool ViewFiller::book2TVWzlx(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor)
{
    if (pid > 0 && m_book.closed(pid, QStringLiteral("book2TVWzlx")))
        return false;
    if (!tvw1)
        return false;
    if (tvw1->nodeCount() > 0) {
        tvw1->setVisible(false);
        tvw1->setEnabled(false);
        tvw1->clear();
        tvw1->setEnabled(true);
        tvw1->setVisible(true);
    }
    if (!m_tables.isOpen())
        return false;
    const coffrel::TreeColorSet& colours = coffrel::treeColors();
    QList<ChildRow> rows;
    m_tables.childRows(pid, rows, ChildContent);
    QList<coffrel::TreeNodeSpec> nodes;
    nodes.reserve(rows.size());
    for (const ChildRow& r : std::as_const(rows)) {
        coffrel::TreeNodeSpec n;
        n.key = coffrel::keyOfId(r.id);
        n.text = r.title;
        n.tag = !r.path ? QStringLiteral("nr") : pid == 0 ? QStringLiteral("zlx") : QStringLiteral("lx");
        n.bold = true;
        if (!r.path) {
            n.image = iconIndex(r.format);
            n.fore = colours.entry;
        } else if (pid == 0) {
            n.image = iconIndex(QStringLiteral("blib"));
            n.fore = colours.top;
        } else {
            n.image = iconIndex(QStringLiteral("path"));
            n.fore = colours.category;
        }
        if (BKColor != coffrel::kKeepBackColour)
            n.back = BKColor;
        if (r.readed) {
            n.fore = colours.readed;
        } else if (r.path && pid == 0) {
            // The root's own colour is a light one: the title's colour on a back it stands out from (a dark tree),
            // else the title's background, the title keeping the tree's text colour.
            const qint32 rootColour = coffrel::rgbColour(192, 255, 255);
            const qint32 behind = BKColor != coffrel::kKeepBackColour ? BKColor : tvw1->viewBackColor();
            if (coffrel::contrastRatio(rootColour, behind) >= kReadableContrast) {
                n.fore = rootColour;
            } else {
                n.back = rootColour;
                n.fore = tvw1->viewTextColor();
            }
        }
        nodes.append(std::move(n));
    }
    // All at once: a view attaches them in one step.
    return nodes.isEmpty() || tvw1->addNodes(QString(), nodes);
}

bool ViewFiller::addNode(coffrel::ITreeView* tvw1, qint32 id, bool ispath, const QString& pkey, const QString& bt,
                         bool readed, qint32 BKColor, bool selected)
{
    return placeNode(tvw1, id, ispath, pkey, bt, readed, BKColor, selected,
                     ispath ? QString() : formatOf(m_tables.nr(), id));
}

coffrel::TreeNodeSpec ViewFiller::nodeSpec(qint32 id, bool ispath, qint32 parentId, const QString& bt, bool readed,
                                           qint32 BKColor, bool selected, const QString& format)
{
    const coffrel::TreeColorSet& colours = coffrel::treeColors();
    coffrel::TreeNodeSpec n;
    n.key = coffrel::keyOfId(id);
    n.text = bt;
    if (BKColor != coffrel::kKeepBackColour)
        n.back = BKColor;
    if (ispath) {
        n.image = QStringLiteral("path");
        n.tag = QStringLiteral("lx");
        n.bold = true;
        n.fore = readed ? colours.readed : parentId == 1 ? colours.top : colours.category;
    } else {
        n.image = iconIndex(format);
        n.tag = QStringLiteral("nr");
        n.bold = false;
        n.fore = readed ? colours.readed : colours.entry;
    }
    if (selected)
        n.fore = colours.selected;
    return n;
}

bool ViewFiller::placeNode(coffrel::ITreeView* tvw1, qint32 id, bool ispath, const QString& pkey, const QString& bt,
                           bool readed, qint32 BKColor, bool selected, const QString& format)
{
    const qint32 p = coffrel::idFromKey(pkey);
    if (!tvw1 || id <= 0 || p <= 0)
        return false;
    const coffrel::TreeNodeSpec n = nodeSpec(id, ispath, p, bt, readed, BKColor, selected, format);
    if (!tvw1->addNode(pkey, n.key, n.text))
        return false;
    if (n.back != -1)
        tvw1->setNodeBackColor(n.key, n.back);
    tvw1->setNodeImage(n.key, n.image);
    tvw1->setNodeTag(n.key, n.tag);
    tvw1->setNodeBold(n.key, n.bold);
    tvw1->setNodeForeColor(n.key, n.fore);
    return true;
}

bool ViewFiller::book2TVWsub(coffrel::ITreeView* tvw1, const QString& Key, bool dofiles, qint32 BKColor)
{
    const qint32 p = coffrel::idFromKey(Key);
    // A locked folder shows its children once its password has been entered (checkPasswd).
    if (m_book.closed(p, QStringLiteral("book2TVWsub")))
        return false;
    if (!tvw1 || !m_tables.isOpen() || p <= 0)
        return false;
    QList<ChildRow> rows;
    m_tables.childRows(p, rows, dofiles ? ChildContent : ChildPlain);
    QList<coffrel::TreeNodeSpec> nodes;
    nodes.reserve(rows.size());
    bool lastListed = false;  // the last child listed is one a node can be made of
    for (const ChildRow& r : std::as_const(rows)) {
        if (!r.path && !dofiles)
            continue;
        lastListed = r.id > 0;
        if (lastListed)
            nodes.append(
                nodeSpec(r.id, r.path, p, r.title, r.readed, BKColor, (r.attr & kSelectedMark) != 0, r.format));
    }
    // All at once: a view attaches them in one step. The answer is whether the last child went in.
    const bool added = !nodes.isEmpty() && tvw1->addNodes(Key, nodes);
    return lastListed && added;
}

// ---- List views ----------------------------------------------------------------------------------------

bool ViewFiller::zedByID(qint32 id)
{
    return !m_book.hidden(id) && m_tables.isOpen() && seekById(m_tables.nr(), id) &&
           m_tables.nr()->value(F::zed).toBool();
}

qint32 ViewFiller::btToListView(qint32 pid, coffrel::IListView* List1, bool keep)
{
    return m_book.closed(pid, QStringLiteral("btToListView")) ? 0 : listFill(pid, List1, keep, false);
}

qint32 ViewFiller::FilesToListView(qint32 pid, coffrel::IListView* List1, bool keep)
{
    return m_book.closed(pid, QStringLiteral("FilesToListView")) ? 0 : listFill(pid, List1, keep, true);
}

qint32 ViewFiller::listFill(qint32 pid, coffrel::IListView* List1, bool keep, bool entriesOnly)
{
    if (!m_tables.isOpen() || !List1)
        return 0;
    if (!entriesOnly)
        List1->setEnabled(false);
    if (!keep)
        List1->clear();
    // New items are numbered from 1 in both modes, so with keep they come before the items kept.
    QList<ChildRow> rows;
    m_tables.childRows(pid, rows, ChildContent | ChildDates);
    if (entriesOnly)
        rows.removeIf([](const ChildRow& r) { return r.path; });
    qint32 n = 0;
    for (const ChildRow& r : std::as_const(rows)) {
        const QString key = coffrel::keyOfId(r.id);
        if (!List1->addItem(n + 1, key, r.title)) {
            if (!entriesOnly)
                List1->setEnabled(true);
            return 0;
        }
        ++n;
        List1->setItemToolTip(key, r.title);
        QString format;
        if (r.path) {
            List1->setItemTag(key, QStringLiteral("lx"));
            qint32 size = (r.attr & kMediaOutside) ? m_media.fileSize(r.id) : r.size;
            if (size == 0) {
                // Computed once; the next listing reads the stored total.
                size = folderTotal(m_tables, m_media, r.id);
                if (size != 0 && seekById(m_tables.tree(), r.id))
                    setCurrentField(m_tables.tree(), F::size, size);
            }
            List1->setSubItem(key, 1, kilobytes(size));
            format = QStringLiteral("path");
            List1->setSmallIcon(key, format);
            List1->setLargeIcon(key, format);
        } else {
            List1->setItemTag(key, QStringLiteral("nr"));
            List1->setSubItem(key, 1, kilobytes(entrySize(m_media, r)));
            format = r.format;
            List1->setSmallIcon(key, iconIndex(format, m_imgSmallSize));
            List1->setLargeIcon(key, iconIndex(format, m_imgNormalSize));
        }
        List1->setSubItem(key, 2, format);
        List1->setSubItem(key, 3, dateText(r.dt));
        if (!entriesOnly)
            List1->setSubItem(key, 4, r.zed ? QStringLiteral("是") : QStringLiteral("否"));
    }
    List1->setTag(QString::number(pid));
    if (!entriesOnly)
        List1->setEnabled(true);
    return n;
}

void ViewFiller::showListRows(const ListView& rows, IListView* lvw)
{
    if (!lvw || rows.tag.isEmpty())
        return;
    // The rows of the last listing go before the columns change, which would lay them all out again.
    lvw->clear();
    if (!rows.columns.isEmpty()) {
        lvw->clearColumns();
        for (const ListColumn& c : rows.columns) {
            const int col = lvw->addColumn(c.text, c.width, c.alignRight ? 1 : 0);
            lvw->setColumnTag(col, c.tag);
        }
    }
    lvw->setTag(rows.tag);
    // The rows go to the view in one piece: 10,000 result rows set one cell at a time, each change told to the
    // view, took some 60 ms; made whole first, under 30 ms.
    QList<IListView::Row> out;
    out.reserve(rows.items.size());
    for (const ListRow& r : rows.items) {
        IListView::Row q;
        q.key = r.key;
        q.text = r.text;
        q.tag = r.tag;
        q.subItems[0] = r.sub1;
        q.subItems[1] = r.sub2;
        q.subItems[2] = r.sub3;
        q.toolTip = r.toolTip;
        // The rows carry "path" for a folder and the format for an entry; the view gets its image keys.
        if (r.smallIcon == QLatin1String("path")) {
            q.smallIcon = r.smallIcon;
            q.largeIcon = r.largeIcon;
        } else {
            q.smallIcon = iconIndex(r.smallIcon, m_imgSmallSize);
            q.largeIcon = iconIndex(r.largeIcon, m_imgNormalSize);
        }
        out.append(std::move(q));
    }
    lvw->appendRows(out);
}

void ViewFiller::showLaterFormats(const LaterFormats& later, IListView* lvw)
{
    if (!lvw)
        return;
    QList<IListView::RowCells> cells;
    cells.reserve(qsizetype(later.rows.size()));
    QHash<QString, std::pair<QString, QString>> keys;  // of each format: its image keys
    for (size_t i = 0; i < later.rows.size() && i < later.formats.size(); ++i) {
        const QString& gs = later.formats[i];
        auto k = keys.find(gs);
        if (k == keys.end())
            k = keys.insert(gs, {iconIndex(gs, m_imgSmallSize), iconIndex(gs, m_imgNormalSize)});
        cells.append({keyOfId(later.rows[i].first), gs, k->first, k->second});
    }
    lvw->setRowCells(3, cells);
}

}  // namespace coffrel::library
