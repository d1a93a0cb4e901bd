#pragma once
// Qt views behind the library's view interfaces: a QTreeWidget as tree view, a QTreeWidget in report form
// as list view (combo and list boxes: common/widgets/ComboFill.h). Every change goes through the adaptor,
// which keeps the key of each node or item.
#include <QHash>
#include <QPointer>
#include <QTreeWidget>

#include "library/TreeControls.h"

namespace coffrel {

// Its nodes keep their key, tag, picture and colours themselves, and the first row of a fresh fill is selected
// without the view laying out its rows before the first paint.
class QtTreeView : public ITreeView {
public:
    explicit QtTreeView(QTreeWidget* tree);
    QTreeWidget* widget() const { return m_tree; }
    QTreeWidgetItem* item(const QString& key) const { return m_items.value(key); }
    static QString keyOf(const QTreeWidgetItem* item);
    // The tag of a node or of a report row made by these adaptors.
    static QString tagOf(const QTreeWidgetItem* item);

    int nodeCount() const override { return int(m_items.size()); }
    // Empties the view in one step; the nodes are deleted on the next turn of the event loop.
    void clear() override;
    bool addNode(const QString& relativeKey, const QString& key, const QString& text) override;
    bool hasNode(const QString& key) const override { return m_items.contains(key); }
    bool removeNode(const QString& key) override;
    // The items are made whole before the view sees them, then attached in one step.
    bool addNodes(const QString& relativeKey, const QList<TreeNodeSpec>& nodes) override;
    QString nodeText(const QString& key) const override;
    void setNodeText(const QString& key, const QString& text) override;
    void setNodeImage(const QString& key, const QString& imageKey) override;
    QString nodeImage(const QString& key) const override;
    void setNodeTag(const QString& key, const QString& tag) override;
    QString nodeTag(const QString& key) const override;
    void setNodeBold(const QString& key, bool bold) override;
    bool nodeBold(const QString& key) const override;
    void setNodeBackColor(const QString& key, qint32 colour) override;
    void setNodeForeColor(const QString& key, qint32 colour) override;
    qint32 nodeForeColor(const QString& key) const override;
    qint32 nodeBackColor(const QString& key) const override;
    qint32 viewBackColor() const override;
    qint32 viewTextColor() const override;
    void setNodeExpanded(const QString& key, bool expanded) override;
    bool nodeExpanded(const QString& key) const override;
    void ensureNodeVisible(const QString& key) override;
    QString firstChild(const QString& key) const override;
    QString nextSibling(const QString& key) const override;
    QString parentKey(const QString& key) const override;
    QString selectedKey() const override;
    void setSelectedKey(const QString& key) override;
    bool isVisible() const override;
    void setVisible(bool v) override;
    bool isEnabled() const override;
    void setEnabled(bool e) override;
    IImageList* imageList() const override { return m_images; }
    void setImageList(IImageList* list) override { m_images = list; }

protected:
    // A node's tag was set (a view may show tags, e.g. by the node's expander).
    virtual void tagSet(QTreeWidgetItem* item, const QString& tag) {}

private:
    void forget(QTreeWidgetItem* item);
    QPointer<QTreeWidget> m_tree;
    QHash<QString, QTreeWidgetItem*> m_items;
    IImageList* m_images = nullptr;
};

class QtReportView : public IListView {
public:
    explicit QtReportView(QTreeWidget* view);
    QTreeWidget* widget() const { return m_view; }
    QTreeWidgetItem* item(const QString& key) const { return m_items.value(key); }

    // A whole row, for filling a long list at once.
    // In one insertion, each item made whole before the view sees it.
    int appendRows(const QList<Row>& rows) override;
    // The cells set with the view's model quiet, the view told once that the rows changed.
    void setRowCells(int index, const QList<RowCells>& rows) override;

    int itemCount() const override { return int(m_items.size()); }
    void clear() override;
    bool addItem(int position, const QString& key, const QString& text) override;
    bool hasItem(const QString& key) const override { return m_items.contains(key); }
    bool removeItem(const QString& key) override;
    QString itemKey(int position) const override;
    QString itemText(const QString& key) const override;
    void setItemToolTip(const QString& key, const QString& tip) override;
    QString itemToolTip(const QString& key) const override;
    void setItemTag(const QString& key, const QString& tag) override;
    QString itemTag(const QString& key) const override;
    void setSubItem(const QString& key, int index, const QString& text) override;
    QString subItem(const QString& key, int index) const override;
    void setSmallIcon(const QString& key, const QString& imageKey) override;
    QString smallIcon(const QString& key) const override;
    void setLargeIcon(const QString& key, const QString& imageKey) override;
    QString largeIcon(const QString& key) const override;
    QString tag() const override;
    void setTag(const QString& tag) override;
    bool isEnabled() const override;
    void setEnabled(bool e) override;
    void clearColumns() override;
    int addColumn(const QString& text, int width = -1, int alignment = 0) override;
    int columnCount() const override;
    QString columnText(int column) const override;
    void setColumnText(int column, const QString& text) override;
    int columnWidth(int column) const override;
    void setColumnWidth(int column, int width) override;
    int columnAlignment(int column) const override;
    void setColumnAlignment(int column, int alignment) override;
    QString columnTag(int column) const override;
    void setColumnTag(int column, const QString& tag) override;
    IImageList* smallImageList() const override { return m_small; }
    void setSmallImageList(IImageList* list) override { m_small = list; }
    IImageList* normalImageList() const override { return m_normal; }
    void setNormalImageList(IImageList* list) override { m_normal = list; }

private:
    QPointer<QTreeWidget> m_view;
    QHash<QString, QTreeWidgetItem*> m_items;
    IImageList* m_small = nullptr;
    IImageList* m_normal = nullptr;
};

// Colours with red in the lowest byte, as the library keeps them.
QColor colourFromRgb(qint32 rgb);
qint32 rgbFromColour(const QColor& c);

}  // namespace coffrel
