#pragma once
// The views the library object fills, as small interfaces: the owning window supplies a tree view, a list
// view (report view), a combo or list box; each is reached through keys and texts only, so the fill logic
// runs without a display. Colours are 24-bit RGB values with red in the lowest byte. Image keys name
// pictures of the image list attached to the view (common/ImageListControl.h). Combo and list boxes are
// coffrel::ComboItems (common/ComboItems.h).
#include <QList>
#include <QString>

#include "common/ImageListControl.h"

namespace coffrel {

// A node with everything it shows, for adding many at once (ITreeView::addNodes).
struct TreeNodeSpec {
    QString key, text, image, tag;
    bool bold = false;
    qint32 back = -1;  // -1: the view's own back colour
    qint32 fore = -1;  // -1: the view's own text colour
};

class ITreeView {
public:
    virtual ~ITreeView() = default;
    virtual int nodeCount() const = 0;
    virtual void clear() = 0;
    // Adds a node: at the top level when `relativeKey` is empty, else as the last child of that node.
    // False when the key is already present or the relative is missing.
    virtual bool addNode(const QString& relativeKey, const QString& key, const QString& text) = 0;
    virtual bool hasNode(const QString& key) const = 0;
    virtual bool removeNode(const QString& key) = 0;
    // Adds the nodes in order, as addNode followed by the setters would; a node whose key is present (or whose
    // relative is missing) is left out. True when the last node was added.
    virtual bool addNodes(const QString& relativeKey, const QList<TreeNodeSpec>& nodes)
    {
        bool added = false;
        for (const TreeNodeSpec& n : nodes) {
            added = addNode(relativeKey, n.key, n.text);
            if (!added)
                continue;
            setNodeImage(n.key, n.image);
            setNodeTag(n.key, n.tag);
            setNodeBold(n.key, n.bold);
            if (n.back != -1)
                setNodeBackColor(n.key, n.back);
            if (n.fore != -1)
                setNodeForeColor(n.key, n.fore);
        }
        return added;
    }

    virtual QString nodeText(const QString& key) const = 0;
    virtual void setNodeText(const QString& key, const QString& text) {}
    virtual void setNodeImage(const QString& key, const QString& imageKey) = 0;
    virtual QString nodeImage(const QString& key) const = 0;
    virtual void setNodeTag(const QString& key, const QString& tag) = 0;
    virtual QString nodeTag(const QString& key) const = 0;
    virtual void setNodeBold(const QString& key, bool bold) = 0;
    virtual bool nodeBold(const QString& key) const = 0;
    virtual void setNodeBackColor(const QString& key, qint32 colour) = 0;
    virtual void setNodeForeColor(const QString& key, qint32 colour) = 0;
    // -1 when the node has no colour of its own.
    virtual qint32 nodeForeColor(const QString& key) const = 0;
    virtual qint32 nodeBackColor(const QString& key) const = 0;
    virtual void setNodeExpanded(const QString& key, bool expanded) = 0;
    virtual bool nodeExpanded(const QString& key) const = 0;
    virtual void ensureNodeVisible(const QString& key) = 0;
    // Keys of relatives; empty when there is none.
    virtual QString firstChild(const QString& key) const = 0;
    virtual QString nextSibling(const QString& key) const = 0;
    virtual QString parentKey(const QString& key) const = 0;

    virtual QString selectedKey() const = 0;
    virtual void setSelectedKey(const QString& key) = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool v) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool e) = 0;
    virtual IImageList* imageList() const = 0;
    virtual void setImageList(IImageList* list) = 0;
    // The view's own colours: behind the nodes that have no back colour, and of their text.
    virtual qint32 viewBackColor() const { return 0xFFFFFF; }
    virtual qint32 viewTextColor() const { return 0; }
};

// Empties a tree that holds nodes, hidden and disabled while it is emptied (no repaint and no selection change
// for each node removed), then shown and enabled again.
inline void clearTreeOutOfSight(ITreeView& tree)
{
    if (tree.nodeCount() == 0)
        return;
    tree.setVisible(false);
    tree.setEnabled(false);
    tree.clear();
    tree.setEnabled(true);
    tree.setVisible(true);
}

class IListView {
public:
    virtual ~IListView() = default;
    virtual int itemCount() const = 0;
    virtual void clear() = 0;
    // Adds an item at a position from 1 (a position past the end appends); false when the key is present.
    virtual bool addItem(int position, const QString& key, const QString& text) = 0;
    virtual bool hasItem(const QString& key) const = 0;
    virtual bool removeItem(const QString& key) { return false; }
    // The key of the item at a position from 1; empty when out of range.
    virtual QString itemKey(int position) const = 0;
    virtual QString itemText(const QString& key) const = 0;
    virtual void setItemToolTip(const QString& key, const QString& tip) = 0;
    virtual QString itemToolTip(const QString& key) const = 0;
    virtual void setItemTag(const QString& key, const QString& tag) = 0;
    virtual QString itemTag(const QString& key) const = 0;
    // Sub-items 1 to 4.
    virtual void setSubItem(const QString& key, int index, const QString& text) = 0;
    virtual QString subItem(const QString& key, int index) const = 0;
    virtual void setSmallIcon(const QString& key, const QString& imageKey) = 0;
    virtual QString smallIcon(const QString& key) const = 0;
    virtual void setLargeIcon(const QString& key, const QString& imageKey) = 0;
    virtual QString largeIcon(const QString& key) const = 0;

    virtual QString tag() const = 0;
    virtual void setTag(const QString& tag) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool e) = 0;

    virtual void clearColumns() = 0;
    // Adds a column header; returns its position from 1. Alignment: 0 left, 1 right, 2 centre.
    virtual int addColumn(const QString& text, int width = -1, int alignment = 0) = 0;
    virtual int columnCount() const = 0;
    virtual QString columnText(int column) const = 0;
    virtual void setColumnText(int column, const QString& text) = 0;
    virtual int columnWidth(int column) const = 0;
    virtual void setColumnWidth(int column, int width) = 0;
    virtual int columnAlignment(int column) const = 0;
    virtual void setColumnAlignment(int column, int alignment) = 0;
    virtual QString columnTag(int column) const = 0;
    virtual void setColumnTag(int column, const QString& tag) = 0;

    virtual IImageList* smallImageList() const = 0;
    virtual void setSmallImageList(IImageList* list) = 0;
    virtual IImageList* normalImageList() const = 0;
    virtual void setNormalImageList(IImageList* list) = 0;

    // A row for appendRows: the item's text and tag, sub-items 1 to 3 (an empty one is left unset), its tooltip
    // (none when empty) and image keys (none when empty).
    struct Row {
        QString key, text, tag;
        QString subItems[3];
        QString toolTip;
        QString smallIcon, largeIcon;
    };
    // Appends the rows in order as addItem and the setters above would one by one (a key already present is
    // skipped); the number added. A view that can take them in one insertion does so.
    virtual int appendRows(const QList<Row>& rows)
    {
        int n = 0;
        for (const Row& r : rows) {
            if (!addItem(itemCount() + 1, r.key, r.text))
                continue;
            ++n;
            setItemTag(r.key, r.tag);
            for (int i = 0; i < 3; ++i)
                if (!r.subItems[i].isEmpty())
                    setSubItem(r.key, i + 1, r.subItems[i]);
            if (!r.toolTip.isEmpty())
                setItemToolTip(r.key, r.toolTip);
            if (!r.smallIcon.isEmpty())
                setSmallIcon(r.key, r.smallIcon);
            if (!r.largeIcon.isEmpty())
                setLargeIcon(r.key, r.largeIcon);
        }
        return n;
    }
    // One row's cell and image keys for setRowCells.
    struct RowCells {
        QString key, text, smallIcon, largeIcon;
    };
    // Sets sub-item `index` and the image keys of many rows, as setSubItem, setSmallIcon and setLargeIcon would
    // one by one (a key not present is skipped, an empty text or image key left unset). A view that can tell
    // its rows changed in one piece does so.
    virtual void setRowCells(int index, const QList<RowCells>& rows)
    {
        for (const RowCells& r : rows) {
            if (!hasItem(r.key))
                continue;
            if (!r.text.isEmpty())
                setSubItem(r.key, index, r.text);
            if (!r.smallIcon.isEmpty())
                setSmallIcon(r.key, r.smallIcon);
            if (!r.largeIcon.isEmpty())
                setLargeIcon(r.key, r.largeIcon);
        }
    }
};

// Combo boxes and list boxes are coffrel::ComboItems (common/ComboItems.h).


// The id a node or item key carries: its leading decimal number ("12id" gives 12); 0 when none.
inline qint32 idFromKey(const QString& key)
{
    qsizetype n = 0;
    while (n < key.size() && key.at(n).isDigit() && key.at(n).unicode() < 128)
        ++n;
    bool ok = false;
    const qint32 id = key.left(n).toInt(&ok);
    return ok ? id : 0;
}
inline QString keyOfId(qint32 id)
{
    return QString::number(id) + QStringLiteral("id");
}

}  // namespace coffrel
