#include "library/widgets/QtTreeControls.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTreeWidget>
#include <memory>

#include "common/widgets/PlainText.h"

namespace coffrel {

namespace {
// The key is under Qt::UserRole, where the windows' own tree code looks for it too.
enum Role { KeyRole = Qt::UserRole, TagRole = Qt::UserRole + 2, ImageRole, LargeImageRole, ForeRole, BackRole, DataRole };
const char* const kTag = "coffrelTag";

QIcon pictureOf(IImageList* list, const QString& key)
{
    if (!list || key.isEmpty())
        return {};
    return list->image(key);
}

// A tree node that keeps, in column 0, its key, tag, picture (key and icon), font and colours as members: a fill
// makes it whole without a list of values searched role by role, and the view reads them the same way. Every
// other role and column is the item's own.
class NodeItem : public QTreeWidgetItem {
public:
    explicit NodeItem(const QString& key, const QString& text) : m_key(key) { setText(0, text); }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
                case KeyRole:
                    return m_key;
                case TagRole:
                    return m_tag;
                case ImageRole:
                    return m_image;
                case ForeRole:
                    return m_fore;
                case BackRole:
                    return m_back;
                case Qt::DecorationRole:
                    return m_icon;
                case Qt::FontRole:
                    return m_font;
                case Qt::ForegroundRole:
                    return m_foreground;
                case Qt::BackgroundRole:
                    return m_background;
                default:
                    break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        QVariant* kept = column == 0 ? member(role) : nullptr;
        if (!kept) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        if (kept->isValid() == value.isValid() && *kept == value)
            return;  // nothing changes
        *kept = value;
        emitDataChanged();
    }

    // For a fill: what the setters would store, without telling a view (the item is in none yet).
    // The font and brushes come made (a fill shares them between its nodes).
    void fill(const TreeNodeSpec& n, const QVariant& icon, const QVariant* bold, const QVariant* back,
              const QVariant* fore)
    {
        m_image = n.image;
        m_icon = icon;
        m_tag = n.tag;
        if (bold)
            m_font = *bold;
        if (back) {
            m_back = n.back;
            m_background = *back;
        }
        if (fore) {
            m_fore = n.fore;
            m_foreground = *fore;
        }
    }

private:
    QVariant* member(int role)
    {
        switch (role) {
            case KeyRole:
                return &m_key;
            case TagRole:
                return &m_tag;
            case ImageRole:
                return &m_image;
            case ForeRole:
                return &m_fore;
            case BackRole:
                return &m_back;
            case Qt::DecorationRole:
                return &m_icon;
            case Qt::FontRole:
                return &m_font;
            case Qt::ForegroundRole:
                return &m_foreground;
            case Qt::BackgroundRole:
                return &m_background;
            default:
                return nullptr;
        }
    }
    QVariant m_key, m_tag, m_image, m_fore, m_back, m_icon, m_font, m_foreground, m_background;
};

// The first row made current and selected before the next paint lays the rows out; false where it cannot be.
bool selectFreshly(QTreeWidget* tree, QTreeWidgetItem* i)
{
    // Only a view with nothing current yet (a fresh fill): no editor to close, no old row to repaint. The view's
    // own answer to the new current row would then be only the repaint of that row, for which it lays out every
    // row first; the next paint does that. A view that edits on a current change, shows a header, selects other
    // than whole rows one at a time or speaks to assistive tools takes the usual road.
    QItemSelectionModel* sm = tree->selectionModel();
    const auto mode = tree->selectionMode();
    if (!sm || tree->currentItem() || sm->hasSelection() || tree->header()->isVisible() ||
        (mode != QAbstractItemView::SingleSelection && mode != QAbstractItemView::ExtendedSelection) ||
        tree->selectionBehavior() != QAbstractItemView::SelectRows ||
        (tree->editTriggers() & QAbstractItemView::CurrentChanged) || tree->allColumnsShowFocus() ||
        QAccessible::isActive())
        return false;
    const QModelIndex at = tree->indexFromItem(i);
    const bool updates = tree->updatesEnabled();
    if (updates)
        tree->setUpdatesEnabled(false);
    // The row becomes current without the view being told (the model's signals, in their usual order, follow)...
    {
        const QSignalBlocker quiet(sm);
        sm->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    }
    // ...then it is selected as usual: the item learns it, the view repaints nothing while updates are off.
    sm->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->setAttribute(Qt::WA_InputMethodEnabled, i->flags() & Qt::ItemIsEditable);
    if (updates)
        tree->setUpdatesEnabled(true);
    tree->viewport()->update();
    emit tree->currentItemChanged(i, nullptr);
    return true;
}

Qt::Alignment alignmentOf(int a)
{
    switch (a) {
        case 1:
            return Qt::AlignRight | Qt::AlignVCenter;
        case 2:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
}  // namespace

QColor colourFromRgb(qint32 rgb)
{
    const quint32 v = quint32(rgb);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 rgbFromColour(const QColor& c)
{
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// ---- tree view ----

QtTreeView::QtTreeView(QTreeWidget* tree) : m_tree(tree)
{
    if (m_tree && m_tree->headerItem() && m_tree->columnCount() < 1)
        m_tree->setColumnCount(1);
}

QString QtTreeView::keyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString QtTreeView::tagOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, TagRole).toString() : QString();
}

void QtTreeView::clear()
{
    if (!m_tree || m_tree->topLevelItemCount() == 0) {
        m_items.clear();
        return;
    }
    // The view lets go of every node in one step and repaints nothing meanwhile; the nodes themselves are deleted
    // on the next turn of the event loop, so a tree filled again right after shows first. (A call dropped unrun,
    // the tree gone first, deletes them all the same.)
    struct Leaving {
        QList<QTreeWidgetItem*> items;
        QHash<QString, QTreeWidgetItem*> keys;
        ~Leaving() { qDeleteAll(items); }
    };
    auto leaving = std::make_shared<Leaving>();
    const bool updates = m_tree->updatesEnabled();
    if (updates)
        m_tree->setUpdatesEnabled(false);
    if (QItemSelectionModel* sm = m_tree->selectionModel())
        sm->clear();  // as the view's own emptying does, before the rows go
    leaving->items = m_tree->invisibleRootItem()->takeChildren();
    leaving->keys.swap(m_items);
    if (updates)
        m_tree->setUpdatesEnabled(true);
    QMetaObject::invokeMethod(m_tree, [leaving] {}, Qt::QueuedConnection);
}

bool QtTreeView::addNode(const QString& relativeKey, const QString& key, const QString& text)
{
    if (!m_tree || key.isEmpty() || m_items.contains(key))
        return false;
    QTreeWidgetItem* parent = nullptr;
    if (!relativeKey.isEmpty() && !(parent = m_items.value(relativeKey)))
        return false;
    auto* item = new NodeItem(key, text);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    m_items.insert(key, item);
    return true;
}

bool QtTreeView::addNodes(const QString& relativeKey, const QList<TreeNodeSpec>& nodes)
{
    if (!m_tree)
        return false;
    QTreeWidgetItem* parent = nullptr;
    if (!relativeKey.isEmpty() && !(parent = m_items.value(relativeKey)))
        return false;
    // A fresh item's font is the default one: the bold one is made once, and so is each picture and brush (a
    // fill has a handful of image keys and colours), the nodes sharing them.
    QFont boldFont;
    const bool defaultBold = boldFont.bold();
    boldFont.setBold(!defaultBold);
    const QVariant bold = boldFont;
    QHash<QString, QVariant> icons;
    QHash<qint32, QVariant> brushes;
    auto brushOf = [&brushes](qint32 rgb) -> const QVariant* {
        if (rgb == -1)
            return nullptr;
        auto b = brushes.find(rgb);
        if (b == brushes.end())
            b = brushes.insert(rgb, QBrush(colourFromRgb(rgb)));
        return &*b;
    };
    QList<QTreeWidgetItem*> made;
    made.reserve(nodes.size());
    m_items.reserve(m_items.size() + nodes.size());
    bool added = false;
    for (const TreeNodeSpec& n : nodes) {
        added = !n.key.isEmpty() && !m_items.contains(n.key);
        if (!added)
            continue;
        auto* item = new NodeItem(n.key, n.text);
        auto icon = icons.find(n.image);
        if (icon == icons.end())
            icon = icons.insert(n.image, pictureOf(m_images, n.image));
        item->fill(n, *icon, n.bold != defaultBold ? &bold : nullptr, brushOf(n.back), brushOf(n.fore));
        tagSet(item, n.tag);
        m_items.insert(n.key, item);
        made.append(item);
    }
    if (parent)
        parent->addChildren(made);
    else
        m_tree->addTopLevelItems(made);
    return added;
}

void QtTreeView::forget(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    m_items.remove(keyOf(item));
}

bool QtTreeView::removeNode(const QString& key)
{
    QTreeWidgetItem* item = m_items.value(key);
    if (!item)
        return false;
    forget(item);
    delete item;
    return true;
}

QString QtTreeView::nodeText(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->text(0) : QString();
}

void QtTreeView::setNodeText(const QString& key, const QString& text)
{
    if (QTreeWidgetItem* i = m_items.value(key))
        i->setText(0, text);
}

void QtTreeView::setNodeImage(const QString& key, const QString& imageKey)
{
    if (QTreeWidgetItem* i = m_items.value(key)) {
        i->setData(0, ImageRole, imageKey);
        i->setIcon(0, pictureOf(m_images, imageKey));
    }
}

QString QtTreeView::nodeImage(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->data(0, ImageRole).toString() : QString();
}

void QtTreeView::setNodeTag(const QString& key, const QString& tag)
{
    if (QTreeWidgetItem* i = m_items.value(key)) {
        i->setData(0, TagRole, tag);
        tagSet(i, tag);
    }
}

QString QtTreeView::nodeTag(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->data(0, TagRole).toString() : QString();
}

void QtTreeView::setNodeBold(const QString& key, bool bold)
{
    if (QTreeWidgetItem* i = m_items.value(key)) {
        QFont f = i->font(0);
        if (f.bold() == bold)
            return;  // nothing changes (the view would be told of every node of a fill)
        f.setBold(bold);
        i->setFont(0, f);
    }
}

bool QtTreeView::nodeBold(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i && i->font(0).bold();
}

void QtTreeView::setNodeBackColor(const QString& key, qint32 colour)
{
    if (QTreeWidgetItem* i = m_items.value(key)) {
        i->setData(0, BackRole, colour);
        i->setBackground(0, colourFromRgb(colour));
    }
}

void QtTreeView::setNodeForeColor(const QString& key, qint32 colour)
{
    if (QTreeWidgetItem* i = m_items.value(key)) {
        i->setData(0, ForeRole, colour);
        i->setForeground(0, colourFromRgb(colour));
    }
}

qint32 QtTreeView::viewBackColor() const
{
    return m_tree ? rgbFromColour(m_tree->palette().color(QPalette::Base)) : ITreeView::viewBackColor();
}

qint32 QtTreeView::viewTextColor() const
{
    return m_tree ? rgbFromColour(m_tree->palette().color(QPalette::Text)) : ITreeView::viewTextColor();
}

qint32 QtTreeView::nodeForeColor(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i && i->data(0, ForeRole).isValid() ? i->data(0, ForeRole).toInt() : -1;
}

qint32 QtTreeView::nodeBackColor(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i && i->data(0, BackRole).isValid() ? i->data(0, BackRole).toInt() : -1;
}

void QtTreeView::setNodeExpanded(const QString& key, bool expanded)
{
    if (QTreeWidgetItem* i = m_items.value(key))
        i->setExpanded(expanded);
}

bool QtTreeView::nodeExpanded(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i && i->isExpanded();
}

void QtTreeView::ensureNodeVisible(const QString& key)
{
    QTreeWidgetItem* i = m_items.value(key);
    if (!i || !m_tree)
        return;
    for (QTreeWidgetItem* p = i->parent(); p; p = p->parent())
        p->setExpanded(true);
    m_tree->scrollToItem(i);
}

QString QtTreeView::firstChild(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i && i->childCount() > 0 ? keyOf(i->child(0)) : QString();
}

QString QtTreeView::nextSibling(const QString& key) const
{
    QTreeWidgetItem* i = m_items.value(key);
    if (!i || !m_tree)
        return {};
    if (QTreeWidgetItem* p = i->parent()) {
        const int at = p->indexOfChild(i);
        return at + 1 < p->childCount() ? keyOf(p->child(at + 1)) : QString();
    }
    const int at = m_tree->indexOfTopLevelItem(i);
    return at + 1 < m_tree->topLevelItemCount() ? keyOf(m_tree->topLevelItem(at + 1)) : QString();
}

QString QtTreeView::parentKey(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i && i->parent() ? keyOf(i->parent()) : QString();
}

QString QtTreeView::selectedKey() const
{
    return m_tree ? keyOf(m_tree->currentItem()) : QString();
}

void QtTreeView::setSelectedKey(const QString& key)
{
    QTreeWidgetItem* i = m_items.value(key);
    if (!i || !m_tree)
        return;
    // The view lays out its rows (after a fill, all of them) to find where the selection is. Where that is known
    // it is left to the next paint, which lays them out anyway: the view repaints whole, and the first row, with
    // the view scrolled to its top left, is in view already.
    const bool inView = i == m_tree->topLevelItem(0) && m_tree->verticalScrollBar()->value() == 0 &&
                        m_tree->horizontalScrollBar()->value() == 0;
    if (inView && selectFreshly(m_tree, i))
        return;
    const bool updates = m_tree->updatesEnabled();
    const bool autoScroll = m_tree->hasAutoScroll();
    if (updates)
        m_tree->setUpdatesEnabled(false);
    if (inView)
        m_tree->setAutoScroll(false);
    m_tree->setCurrentItem(i);
    if (inView)
        m_tree->setAutoScroll(autoScroll);
    if (updates)
        m_tree->setUpdatesEnabled(true);
}

bool QtTreeView::isVisible() const
{
    return m_tree && !m_tree->isHidden();
}
void QtTreeView::setVisible(bool v)
{
    if (m_tree)
        m_tree->setVisible(v);
}
bool QtTreeView::isEnabled() const
{
    return m_tree && m_tree->isEnabled();
}
void QtTreeView::setEnabled(bool e)
{
    if (m_tree)
        m_tree->setEnabled(e);
}

// ---- report view ----

QtReportView::QtReportView(QTreeWidget* view) : m_view(view)
{
    if (m_view) {
        m_view->setRootIsDecorated(false);
        m_view->setUniformRowHeights(true);
        // A row's tooltip is an entry's title.
        coffrel::keepToolTipsPlain(m_view);
    }
}

bool QtReportView::removeItem(const QString& key)
{
    QTreeWidgetItem* i = m_items.take(key);
    delete i;
    return i != nullptr;
}

void QtReportView::clear()
{
    m_items.clear();
    if (m_view)
        m_view->clear();
}

bool QtReportView::addItem(int position, const QString& key, const QString& text)
{
    if (!m_view || key.isEmpty() || m_items.contains(key))
        return false;
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    const int at = qBound(0, position - 1, m_view->topLevelItemCount());
    m_view->insertTopLevelItem(at, item);
    m_items.insert(key, item);
    return true;
}

int QtReportView::appendRows(const QList<Row>& rows)
{
    if (!m_view)
        return 0;
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    int columns = m_view->columnCount();
    // A cell lines up as its column's header says, as setSubItem lines it up.
    Qt::Alignment aligned[3];
    for (int i = 0; i < 3; ++i) {
        const int a = columnAlignment(i + 2);
        aligned[i] = a != 0 ? alignmentOf(a) : Qt::Alignment();
    }
    QHash<QString, QIcon> icons;
    for (const Row& r : rows) {
        if (r.key.isEmpty() || m_items.contains(r.key))
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, r.text);
        item->setData(0, KeyRole, r.key);
        item->setData(0, TagRole, r.tag);
        for (int i = 0; i < 3; ++i)
            if (!r.subItems[i].isEmpty()) {
                item->setText(i + 1, r.subItems[i]);
                if (aligned[i])
                    item->setTextAlignment(i + 1, aligned[i]);
                columns = std::max(columns, i + 2);
            }
        if (!r.toolTip.isEmpty())
            item->setToolTip(0, r.toolTip);
        if (!r.smallIcon.isEmpty()) {
            item->setData(0, ImageRole, r.smallIcon);
            auto icon = icons.find(r.smallIcon);
            if (icon == icons.end())
                icon = icons.insert(r.smallIcon, pictureOf(m_small, r.smallIcon));
            item->setIcon(0, *icon);
        }
        if (!r.largeIcon.isEmpty())
            item->setData(0, LargeImageRole, r.largeIcon);
        m_items.insert(r.key, item);
        items.append(item);
    }
    if (m_view->columnCount() < columns)
        m_view->setColumnCount(columns);
    m_view->addTopLevelItems(items);
    return int(items.size());
}

void QtReportView::setRowCells(int index, const QList<RowCells>& rows)
{
    if (!m_view || index < 1 || index > 4)
        return;
    // Told cell by cell, the view took some 2 seconds for 200,000 rows' cells and icons; quiet, then told once,
    // the cells alone.
    QAbstractItemModel* model = m_view->model();
    const bool quiet = model->blockSignals(true);
    bool any = false;
    QHash<QString, QIcon> icons;
    const int a = columnAlignment(index + 1);
    for (const RowCells& r : rows) {
        QTreeWidgetItem* i = m_items.value(r.key);
        if (!i)
            continue;
        any = true;
        if (!r.text.isEmpty()) {
            i->setText(index, r.text);
            if (a != 0)
                i->setTextAlignment(index, alignmentOf(a));
        }
        if (!r.smallIcon.isEmpty()) {
            i->setData(0, ImageRole, r.smallIcon);
            auto icon = icons.find(r.smallIcon);
            if (icon == icons.end())
                icon = icons.insert(r.smallIcon, pictureOf(m_small, r.smallIcon));
            i->setIcon(0, *icon);
        }
        if (!r.largeIcon.isEmpty())
            i->setData(0, LargeImageRole, r.largeIcon);
    }
    model->blockSignals(quiet);
    if (!any)
        return;
    if (m_view->columnCount() < index + 1)
        m_view->setColumnCount(index + 1);
    const int last = model->rowCount() - 1;
    if (last >= 0)
        emit model->dataChanged(model->index(0, 0), model->index(last, model->columnCount() - 1));
}

QString QtReportView::itemKey(int position) const
{
    if (!m_view || position < 1 || position > m_view->topLevelItemCount())
        return {};
    return m_view->topLevelItem(position - 1)->data(0, KeyRole).toString();
}

QString QtReportView::itemText(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->text(0) : QString();
}

void QtReportView::setItemToolTip(const QString& key, const QString& tip)
{
    if (QTreeWidgetItem* i = m_items.value(key))
        i->setToolTip(0, tip);
}

QString QtReportView::itemToolTip(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->toolTip(0) : QString();
}

void QtReportView::setItemTag(const QString& key, const QString& tag)
{
    if (QTreeWidgetItem* i = m_items.value(key))
        i->setData(0, TagRole, tag);
}

QString QtReportView::itemTag(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->data(0, TagRole).toString() : QString();
}

void QtReportView::setSubItem(const QString& key, int index, const QString& text)
{
    QTreeWidgetItem* i = m_items.value(key);
    if (!i || index < 1 || index > 4)
        return;
    if (m_view && m_view->columnCount() < index + 1)
        m_view->setColumnCount(index + 1);
    i->setText(index, text);
    // A cell lines up as its column's header says (the header of a right-aligned number column).
    if (const int a = columnAlignment(index + 1); a != 0)
        i->setTextAlignment(index, alignmentOf(a));
}

QString QtReportView::subItem(const QString& key, int index) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i && index >= 1 && index <= 4 ? i->text(index) : QString();
}

void QtReportView::setSmallIcon(const QString& key, const QString& imageKey)
{
    if (QTreeWidgetItem* i = m_items.value(key)) {
        i->setData(0, ImageRole, imageKey);
        i->setIcon(0, pictureOf(m_small, imageKey));
    }
}

QString QtReportView::smallIcon(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->data(0, ImageRole).toString() : QString();
}

void QtReportView::setLargeIcon(const QString& key, const QString& imageKey)
{
    if (QTreeWidgetItem* i = m_items.value(key))
        i->setData(0, LargeImageRole, imageKey);
}

QString QtReportView::largeIcon(const QString& key) const
{
    const QTreeWidgetItem* i = m_items.value(key);
    return i ? i->data(0, LargeImageRole).toString() : QString();
}

QString QtReportView::tag() const
{
    return m_view ? m_view->property(kTag).toString() : QString();
}
void QtReportView::setTag(const QString& tag)
{
    if (m_view)
        m_view->setProperty(kTag, tag);
}
bool QtReportView::isEnabled() const
{
    return m_view && m_view->isEnabled();
}
void QtReportView::setEnabled(bool e)
{
    if (m_view)
        m_view->setEnabled(e);
}

void QtReportView::clearColumns()
{
    if (!m_view)
        return;
    m_view->setColumnCount(0);
    m_view->setProperty("coffrelColumns", 0);
}

int QtReportView::addColumn(const QString& text, int width, int alignment)
{
    if (!m_view)
        return 0;
    const int n = columnCount();
    m_view->setColumnCount(n + 1);
    m_view->setProperty("coffrelColumns", n + 1);
    QTreeWidgetItem* h = m_view->headerItem();
    h->setText(n, text);
    h->setTextAlignment(n, alignmentOf(alignment));
    h->setData(n, DataRole, alignment);
    if (width >= 0)
        m_view->setColumnWidth(n, width);
    return n + 1;
}

int QtReportView::columnCount() const
{
    return m_view ? m_view->property("coffrelColumns").toInt() : 0;
}

QString QtReportView::columnText(int column) const
{
    return m_view && column >= 1 && column <= columnCount() ? m_view->headerItem()->text(column - 1) : QString();
}

void QtReportView::setColumnText(int column, const QString& text)
{
    if (m_view && column >= 1 && column <= columnCount())
        m_view->headerItem()->setText(column - 1, text);
}

int QtReportView::columnWidth(int column) const
{
    return m_view && column >= 1 && column <= columnCount() ? m_view->columnWidth(column - 1) : 0;
}

void QtReportView::setColumnWidth(int column, int width)
{
    if (m_view && column >= 1 && column <= columnCount())
        m_view->setColumnWidth(column - 1, width);
}

int QtReportView::columnAlignment(int column) const
{
    return m_view && column >= 1 && column <= columnCount() ? m_view->headerItem()->data(column - 1, DataRole).toInt()
                                                            : 0;
}

void QtReportView::setColumnAlignment(int column, int alignment)
{
    if (!m_view || column < 1 || column > columnCount())
        return;
    m_view->headerItem()->setTextAlignment(column - 1, alignmentOf(alignment));
    m_view->headerItem()->setData(column - 1, DataRole, alignment);
}

QString QtReportView::columnTag(int column) const
{
    return m_view && column >= 1 && column <= columnCount() ? m_view->headerItem()->data(column - 1, TagRole).toString()
                                                            : QString();
}

void QtReportView::setColumnTag(int column, const QString& tag)
{
    if (m_view && column >= 1 && column <= columnCount())
        m_view->headerItem()->setData(column - 1, TagRole, tag);
}

}  // namespace coffrel
