/*
 * Keeps a tree and a list with columns purely in memory, behind the ITreeView and IListView
 * interfaces. In both, a hash holds the entries by key and separate key lists hold their order, so
 * whatever adds or removes an entry must change both. Setters for a single entry pass through
 * edit(), which ignores an unknown key, and the getters answer an unknown key with an empty or
 * default value. Only clearing, adding, enabling or disabling, and showing or hiding the tree are
 * logged; other changes have to be read back through the getters. Image lists are kept as plain
 * pointers and are not deleted here.
 */
#pragma once
// Recording stand-ins for the views the library fills: they keep what a real view keeps, and log each
// call ("add 1id/2id", "clear", ...) so a test can check the order of a fill without a display.
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

#include "library/TreeControls.h"

namespace coffrel::test {

// Each key in m_nodes stands in exactly one order list: m_top if its parent is empty, otherwise
// the children of that parent.
class FakeTreeView : public ITreeView {
public:
    // A color of -1 means none was set, and the color getters give the same value for an unknown
    // key. The children are keys in the order they were added.
    struct Node {
        QString parent, text, image, tag;
        bool bold = false, expanded = false;
        qint32 fore = -1, back = -1;
        QStringList children;
    };
    // clear() adds a line here and does not empty the log, so a test that wants a fresh record
    // must clear it itself.
    QStringList log;

    // Counts the nodes of all levels, not just the top one.
    int nodeCount() const override { return int(m_nodes.size()); }
    void clear() override
    {
        log << QStringLiteral("clear");
        m_nodes.clear();
        m_top.clear();
        m_selected.clear();
    }
    bool addNode(const QString& rel, const QString& key, const QString& text) override
    {
        // Logged before the checks, so a refused add shows up too. A top-level node has nothing
        // before the slash, as in "add /1id".
        log << QStringLiteral("add %1/%2").arg(rel, key);
        // An empty key is refused because the empty string stands for "no node" throughout. A
        // parent must be added before its children, and a key can be used only once in the whole
        // tree.
        if (key.isEmpty() || m_nodes.contains(key) || (!rel.isEmpty() && !m_nodes.contains(rel)))
            return false;
        Node n;
        n.parent = rel;
        n.text = text;
        // The insert comes before the parent's child list is fetched, because it may rehash the
        // table and leave an earlier reference dangling.
        m_nodes.insert(key, n);
        (rel.isEmpty() ? m_top : m_nodes[rel].children).append(key);
        return true;
    }
    bool hasNode(const QString& key) const override { return m_nodes.contains(key); }
    bool removeNode(const QString& key) override
    {
        if (!m_nodes.contains(key))
            return false;
        // A copy, because each recursive call takes its key out of this node's stored child list.
        // With children 2id and 3id, removing 2id leaves the stored list at 3id alone, while the
        // loop still runs over both.
        const Node n = m_nodes.value(key);
        for (const QString& c : n.children)
            removeNode(c);
        (n.parent.isEmpty() ? m_top : m_nodes[n.parent].children).removeAll(key);
        // The node goes only after its children: a child's removal writes to m_nodes[parent],
        // which would create an empty entry if the parent were already gone.
        m_nodes.remove(key);
        // The recursion does the same for each descendant, so the selection never names a removed
        // node.
        if (m_selected == key)
            m_selected.clear();
        return true;
    }
    QString nodeText(const QString& key) const override { return m_nodes.value(key).text; }
    void setNodeImage(const QString& key, const QString& img) override
    {
        edit(key, [&](Node& n) { n.image = img; });
    }
    QString nodeImage(const QString& key) const override { return m_nodes.value(key).image; }
    void setNodeTag(const QString& key, const QString& tag) override
    {
        edit(key, [&](Node& n) { n.tag = tag; });
    }
    QString nodeTag(const QString& key) const override { return m_nodes.value(key).tag; }
    void setNodeBold(const QString& key, bool b) override
    {
        edit(key, [&](Node& n) { n.bold = b; });
    }
    bool nodeBold(const QString& key) const override { return m_nodes.value(key).bold; }
    void setNodeBackColor(const QString& key, qint32 c) override
    {
        edit(key, [&](Node& n) { n.back = c; });
    }
    void setNodeForeColor(const QString& key, qint32 c) override
    {
        edit(key, [&](Node& n) { n.fore = c; });
    }
    qint32 nodeForeColor(const QString& key) const override { return m_nodes.contains(key) ? m_nodes[key].fore : -1; }
    qint32 nodeBackColor(const QString& key) const override { return m_nodes.contains(key) ? m_nodes[key].back : -1; }
    void setNodeExpanded(const QString& key, bool e) override
    {
        edit(key, [&](Node& n) { n.expanded = e; });
    }
    bool nodeExpanded(const QString& key) const override { return m_nodes.value(key).expanded; }
    void ensureNodeVisible(const QString& key) override
    {
        // Expands the ancestors but not the node itself. An unknown key yields an empty parent, so
        // the loop does not start.
        for (QString p = m_nodes.value(key).parent; !p.isEmpty(); p = m_nodes.value(p).parent)
            m_nodes[p].expanded = true;
    }
    QString firstChild(const QString& key) const override
    {
        // value() returns a temporary node; binding the reference to its member keeps that node
        // alive until the end of the method.
        const QStringList& c = m_nodes.value(key).children;
        return c.isEmpty() ? QString() : c.first();
    }
    QString nextSibling(const QString& key) const override
    {
        if (!m_nodes.contains(key))
            return {};
        const QString p = m_nodes.value(key).parent;
        const QStringList& sib = p.isEmpty() ? m_top : m_nodes[p].children;
        // The key is sure to be found, since adding and removing keep the lists in step with the
        // hash. With siblings 2id and 3id, 2id has index 0 and gives 3id; 3id has index 1, and 2 <
        // 2 fails, so the answer is empty.
        const qsizetype i = sib.indexOf(key);
        return i + 1 < sib.size() ? sib.at(i + 1) : QString();
    }
    QString parentKey(const QString& key) const override { return m_nodes.value(key).parent; }
    QString selectedKey() const override { return m_selected; }
    void setSelectedKey(const QString& key) override
    {
        // An unknown key leaves the selection as it was. The empty string is never a key, so it
        // does not deselect either.
        if (m_nodes.contains(key))
            m_selected = key;
    }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool v) override
    {
        // Logged on each call, even if the state stays the same.
        log << (v ? QStringLiteral("show") : QStringLiteral("hide"));
        m_visible = v;
    }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool e) override
    {
        log << (e ? QStringLiteral("enable") : QStringLiteral("disable"));
        m_enabled = e;
    }
    IImageList* imageList() const override { return m_images; }
    void setImageList(IImageList* l) override { m_images = l; }
    QStringList topKeys() const { return m_top; }

private:
    template <class F>
    void edit(const QString& key, F f)
    {
        // find() is used rather than operator[], which would create a node for an unknown key.
        auto it = m_nodes.find(key);
        if (it != m_nodes.end())
            f(*it);
    }
    QHash<QString, Node> m_nodes;
    QStringList m_top;
    QString m_selected;
    bool m_visible = true, m_enabled = true;
    IImageList* m_images = nullptr;
};

// Positions, sub-item indexes and column numbers all count from 1, as the callers pass them; the
// shift to 0 is made inside.
class FakeListView : public IListView {
public:
    // Sub-items use the indexes 1 to 4 directly, so slot 0 stays empty.
    struct Item {
        QString text, tip, tag, small, large;
        QString sub[5];
    };
    struct Column {
        QString text, tag;
        int width = -1, alignment = 0;
    };
    QStringList log;

    int itemCount() const override { return int(m_order.size()); }
    void clear() override
    {
        // Only the items go; the columns, the tag and the image lists stay.
        log << QStringLiteral("clear");
        m_items.clear();
        m_order.clear();
    }
    bool addItem(int pos, const QString& key, const QString& text) override
    {
        log << QStringLiteral("add %1 %2").arg(pos).arg(key);
        if (key.isEmpty() || m_items.contains(key))
            return false;
        Item item;
        item.text = text;
        m_items.insert(key, item);
        // Turns the position into an index and clamps it to the list. With 3 items, position 1
        // gives index 0, position 0 gives -1 and is raised to 0, and position 9 gives 8 and is
        // lowered to 3, which appends.
        m_order.insert(qBound(qsizetype(0), qsizetype(pos - 1), m_order.size()), key);
        return true;
    }
    bool hasItem(const QString& key) const override { return m_items.contains(key); }
    QString itemKey(int pos) const override
    {
        // A position outside 1 to the item count gives an empty key.
        return pos >= 1 && pos <= m_order.size() ? m_order.at(pos - 1) : QString();
    }
    QString itemText(const QString& key) const override { return m_items.value(key).text; }
    void setItemToolTip(const QString& key, const QString& t) override
    {
        edit(key, [&](Item& i) { i.tip = t; });
    }
    QString itemToolTip(const QString& key) const override { return m_items.value(key).tip; }
    void setItemTag(const QString& key, const QString& t) override
    {
        edit(key, [&](Item& i) { i.tag = t; });
    }
    QString itemTag(const QString& key) const override { return m_items.value(key).tag; }
    void setSubItem(const QString& key, int idx, const QString& t) override
    {
        // An index outside 1 to 4 is dropped without a word, which also keeps the write inside the
        // array.
        if (idx >= 1 && idx <= 4)
            edit(key, [&](Item& i) { i.sub[idx] = t; });
    }
    QString subItem(const QString& key, int idx) const override
    {
        return idx >= 1 && idx <= 4 && m_items.contains(key) ? m_items[key].sub[idx] : QString();
    }
    void setSmallIcon(const QString& key, const QString& k) override
    {
        edit(key, [&](Item& i) { i.small = k; });
    }
    QString smallIcon(const QString& key) const override { return m_items.value(key).small; }
    void setLargeIcon(const QString& key, const QString& k) override
    {
        edit(key, [&](Item& i) { i.large = k; });
    }
    QString largeIcon(const QString& key) const override { return m_items.value(key).large; }
    QString tag() const override { return m_tag; }
    void setTag(const QString& t) override { m_tag = t; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool e) override
    {
        log << (e ? QStringLiteral("enable") : QStringLiteral("disable"));
        m_enabled = e;
    }
    void clearColumns() override { m_columns.clear(); }
    int addColumn(const QString& text, int width, int alignment) override
    {
        m_columns.append({text, QString(), width, alignment});
        // The new count is also the number of the column just added, ready for the other column
        // methods.
        return int(m_columns.size());
    }
    int columnCount() const override { return int(m_columns.size()); }
    QString columnText(int c) const override { return col(c) ? col(c)->text : QString(); }
    void setColumnText(int c, const QString& t) override
    {
        if (Column* x = col(c))
            x->text = t;
    }
    // A missing column answers 0, not the -1 a Column starts with.
    int columnWidth(int c) const override { return col(c) ? col(c)->width : 0; }
    void setColumnWidth(int c, int w) override
    {
        if (Column* x = col(c))
            x->width = w;
    }
    int columnAlignment(int c) const override { return col(c) ? col(c)->alignment : 0; }
    void setColumnAlignment(int c, int a) override
    {
        if (Column* x = col(c))
            x->alignment = a;
    }
    QString columnTag(int c) const override { return col(c) ? col(c)->tag : QString(); }
    void setColumnTag(int c, const QString& t) override
    {
        if (Column* x = col(c))
            x->tag = t;
    }
    IImageList* smallImageList() const override { return m_small; }
    void setSmallImageList(IImageList* l) override { m_small = l; }
    IImageList* normalImageList() const override { return m_normal; }
    void setNormalImageList(IImageList* l) override { m_normal = l; }

private:
    template <class F>
    void edit(const QString& key, F f)
    {
        auto it = m_items.find(key);
        if (it != m_items.end())
            f(*it);
    }
    // Returns null for a number outside 1 to the column count, which the callers test for. It is
    // const so that the getters can use it too, hence the cast for the setters. The pointer holds
    // only until columns are added or cleared.
    Column* col(int c) const
    {
        return c >= 1 && c <= m_columns.size() ? const_cast<Column*>(&m_columns[c - 1]) : nullptr;
    }
    QHash<QString, Item> m_items;
    // Holds the same keys as m_items, in display order.
    QStringList m_order;
    QList<Column> m_columns;
    QString m_tag;
    bool m_enabled = true;
    IImageList* m_small = nullptr;
    IImageList* m_normal = nullptr;
};

}  // namespace coffrel::test
