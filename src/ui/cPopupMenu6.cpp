/*
 * Keeps a menu tree as a flat list in which each item names its parent by a 1-based index, with 0
 * for the top level. Items are added parents first, and removing a submenu renumbers what is left,
 * so indexes held by callers can go stale. Named sets are copies of that list which can replace
 * the working one. Showing hands the menu to the presenter, checks the index it answers and then
 * emits Click.
 */
#include "ui/cPopupMenu6.h"

#include <QSet>

namespace {
QString noItem(int index)
{
    return QStringLiteral("没有第 %1 项").arg(index);
}
}  // namespace

cPopupMenu6::cPopupMenu6(QObject* parent) : QObject(parent) {}

cPopupMenu6::~cPopupMenu6() = default;

void cPopupMenu6::setPresenter(std::unique_ptr<PopupMenuPresenter> presenter)
{
    m_presenter = std::move(presenter);
}

void cPopupMenu6::clearMenu()
{
    // Items shared with a stored menu set are let go: emptying them in place would make a new block as large as
    // the set's for the next items, six times 64 KB kept for nothing by the main window's menus.
    if (m_items.isDetached())
        m_items.clear();
    else
        m_items = QList<PopupMenuItem>();
}

int cPopupMenu6::addItem(const QString& caption, const QString& helpText, qint32 itemData, int parentIndex,
                         int iconIndex, bool checkMark, bool enabled, const QString& key)
{
    // Counts down once per call: set to 2, the first call lowers it to 1 and goes on, the second
    // reaches 0 and fails. At 0 the hook is off again.
    if (m_failAddAt > 0 && --m_failAddAt == 0)
        return fail(QStringLiteral("addItem"), QStringLiteral("菜单组件出错"));
    // A parent must already be in the list, so an item can't name itself or a later one.
    // clearSubItems relies on this order.
    if (parentIndex < 0 || parentIndex > count())
        return fail(QStringLiteral("addItem"), noItem(parentIndex));
    PopupMenuItem it;
    it.caption = caption;
    it.helpText = helpText;
    it.itemData = itemData;
    it.parent = parentIndex;
    it.iconIndex = iconIndex;
    it.checked = checkMark;
    it.enabled = enabled;
    it.key = key;
    m_items.append(it);
    return count();
}

// The pointer leads into the list's storage, so don't keep it across calls that add, remove or
// restore items.
const PopupMenuItem* cPopupMenu6::item(int index) const
{
    return index >= 1 && index <= count() ? &m_items[index - 1] : nullptr;
}

PopupMenuItem* cPopupMenu6::at(int index)
{
    // Indexing the non-const list first detaches it from any stored set sharing its data, so edits
    // made through this pointer leave that set unchanged.
    return index >= 1 && index <= count() ? &m_items[index - 1] : nullptr;
}

QList<int> cPopupMenu6::childrenOf(int parent) const
{
    QList<int> out;
    for (int i = 0; i < count(); ++i)
        if (m_items[i].parent == parent)
            out.append(i + 1);
    return out;
}

bool cPopupMenu6::hasChildren(int index) const
{
    for (const PopupMenuItem& it : m_items)
        if (it.parent == index)
            return true;
    return false;
}

int cPopupMenu6::indexOfKey(const QString& key) const
{
    // Items may be added without a key; an empty search would otherwise match the first of them.
    if (key.isEmpty())
        return 0;
    for (int i = 0; i < count(); ++i)
        if (m_items[i].key == key)
            return i + 1;
    return 0;
}

QString cPopupMenu6::keyOfItem(int index)
{
    if (const PopupMenuItem* it = item(index))
        return it->key;
    return fail(QStringLiteral("keyOfItem"), noItem(index));
}

int cPopupMenu6::clearSubItems(const QString& key)
{
    const int index = indexOfKey(key);
    return index > 0 ? clearSubItems(index) : 0;
}

int cPopupMenu6::clearSubItems(int index)
{
    if (!item(index))
        return 0;
    // Every descendant comes after its parent, so one pass in order finds them all.
    QSet<int> gone;
    for (int i = index + 1; i <= count(); ++i) {
        const int p = m_items[i - 1].parent;
        if (p == index || gone.contains(p))
            gone.insert(i);
    }
    if (gone.isEmpty())
        return index;
    // Maps old indexes to new ones. With parents 0, 1, 2, 0 for items 1 to 4, clearing below item
    // 1 removes 2 and 3; item 4 becomes 2. Entry 0 stays 0, so top-level items remain at the top
    // level.
    QList<int> newIndex(count() + 1, 0);
    QList<PopupMenuItem> kept;
    kept.reserve(count() - gone.size());
    for (int i = 1; i <= count(); ++i) {
        if (gone.contains(i))
            continue;
        kept.append(m_items[i - 1]);
        newIndex[i] = int(kept.size());
    }
    // The parent of a kept item was kept as well, or the item itself would be in gone, so this
    // never reads the 0 of a removed entry.
    for (PopupMenuItem& it : kept)
        it.parent = newIndex[it.parent];
    m_items = std::move(kept);
    return index;
}

bool cPopupMenu6::itemChecked(int index)
{
    if (const PopupMenuItem* it = item(index))
        return it->checked;
    return fail(QStringLiteral("itemChecked"), noItem(index));
}

bool cPopupMenu6::setItemChecked(int index, bool value)
{
    PopupMenuItem* it = at(index);
    if (!it)
        return fail(QStringLiteral("itemChecked"), noItem(index));
    it->checked = value;
    return true;
}

qint32 cPopupMenu6::itemData(int index)
{
    if (const PopupMenuItem* it = item(index))
        return it->itemData;
    return fail(QStringLiteral("itemData"), noItem(index));
}

bool cPopupMenu6::setItemData(int index, qint32 value)
{
    PopupMenuItem* it = at(index);
    if (!it)
        return fail(QStringLiteral("itemData"), noItem(index));
    it->itemData = value;
    return true;
}

QString cPopupMenu6::itemCaption(int index)
{
    if (const PopupMenuItem* it = item(index))
        return it->text();
    return fail(QStringLiteral("itemCaption"), noItem(index));
}

bool cPopupMenu6::setItemCaption(int index, const QString& value)
{
    PopupMenuItem* it = at(index);
    if (!it)
        return fail(QStringLiteral("itemCaption"), noItem(index));
    it->caption = value;
    return true;
}

bool cPopupMenu6::setItemEnabled(int index, bool value)
{
    PopupMenuItem* it = at(index);
    if (!it)
        return fail(QStringLiteral("itemEnabled"), noItem(index));
    it->enabled = value;
    return true;
}

bool cPopupMenu6::setItemVisible(int index, bool value)
{
    PopupMenuItem* it = at(index);
    if (!it)
        return fail(QStringLiteral("itemVisible"), noItem(index));
    it->visible = value;
    return true;
}

bool cPopupMenu6::setItemTextColor(int index, qint32 value)
{
    PopupMenuItem* it = at(index);
    if (!it)
        return fail(QStringLiteral("itemTextColor"), noItem(index));
    it->textColor = value;
    return true;
}

bool cPopupMenu6::storeMenuSet(const QString& name)
{
    // QList shares its data until one side changes, so storing a set copies no items at this
    // point.
    m_sets.insert(name, m_items);
    m_setName = name;
    return true;
}

bool cPopupMenu6::restoreMenuSet(const QString& name)
{
    const auto it = m_sets.constFind(name);
    if (it == m_sets.constEnd())
        return fail(QStringLiteral("restoreMenuSet"), QStringLiteral("没有菜单组 ") + name);
    // Replaces the working menu, dropping items that were not stored; an unknown name has returned
    // above with the menu untouched.
    m_items = *it;
    m_setName = name;
    return true;
}

int cPopupMenu6::present(int parent, qint64 x, qint64 y)
{
    if (m_showing || !m_presenter)
        return 0;
    m_showing = true;
    int picked = 0;
    {
        // A window closed by a command inside the presenter may take this object with it.
        QPointer<cPopupMenu6> self(this);
        picked = m_presenter->present(*this, parent, x, y);
        // Once the object is gone no member may be touched, not even to reset m_showing.
        if (!self)
            return 0;
    }
    // Reset before Click is emitted, so that a handler can open a menu again.
    m_showing = false;
    // Looked up only after the presenter returns, against the list as it is now. An index outside
    // it, a disabled item or a separator counts as no pick, and Click is not emitted.
    const PopupMenuItem* it = item(picked);
    if (!it || !it->enabled || it->isSeparator())
        picked = 0;
    if (picked > 0)
        emit Click(picked);
    return picked;
}

int cPopupMenu6::showMenu(qint64 x, qint64 y)
{
    return present(0, x, y);
}

int cPopupMenu6::showSubMenu(qint64 x, qint64 y, int anchorIndex)
{
    const PopupMenuItem* anchor = item(anchorIndex);
    if (!anchor)
        return fail(QStringLiteral("showSubMenu"), noItem(anchorIndex));
    // Shows the anchor together with its siblings, not the anchor's own children. For a top-level
    // anchor the parent is 0, which gives the same menu as showMenu.
    return present(anchor->parent, x, y);
}
