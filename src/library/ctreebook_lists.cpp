// Result lists (searches, selected entries, bookmarks) shown in a window's list view.
#include "library/ctreebook.h"

void ctreebook::showListRows(const ListView& rows, coffrel::IListView* lvw)
{
    if (!lvw || rows.tag.isEmpty())
        return;
    if (!rows.columns.isEmpty()) {
        lvw->clearColumns();
        for (const ListColumn& c : rows.columns) {
            const int col = lvw->addColumn(c.text, c.width, c.alignRight ? 1 : 0);
            lvw->setColumnTag(col, c.tag);
        }
    }
    lvw->clear();
    lvw->setTag(rows.tag);
    int n = 0;
    for (const ListRow& r : rows.items) {
        if (!lvw->addItem(n + 1, r.key, r.text))
            continue;
        ++n;
        lvw->setItemTag(r.key, r.tag);
        lvw->setSubItem(r.key, 1, r.sub1);
        lvw->setSubItem(r.key, 2, r.sub2);
        if (!r.sub3.isEmpty())
            lvw->setSubItem(r.key, 3, r.sub3);
        if (!r.toolTip.isEmpty())
            lvw->setItemToolTip(r.key, r.toolTip);
        // The rows carry "path" for a folder and the format for an entry; the view gets its image keys.
        if (r.smallIcon == QLatin1String("path")) {
            lvw->setSmallIcon(r.key, r.smallIcon);
            lvw->setLargeIcon(r.key, r.largeIcon);
        } else {
            lvw->setSmallIcon(r.key, iconIndex(r.smallIcon, m_imgSmallSize));
            lvw->setLargeIcon(r.key, iconIndex(r.largeIcon, m_imgNormalSize));
        }
    }
}

qint32 ctreebook::search(const QString& key1, coffrel::IListView* lvw, qint32 searchType, qint32 pid, int viewWidth)
{
    ListView rows;
    rows.width = viewWidth;
    const qint32 n = search(key1, rows, searchType, pid);
    showListRows(rows, lvw);
    return n;
}

qint32 ctreebook::attrToLVWNR(qint32 pid, coffrel::IListView* lvw, int viewWidth)
{
    ListView rows;
    rows.width = viewWidth;
    const qint32 n = attrToLVWNR(pid, rows);
    showListRows(rows, lvw);
    return n;
}

qint32 ctreebook::bookmarkToLVW(coffrel::IListView* lvw)
{
    ListView rows;
    const qint32 n = bookmarkToLVW(rows);
    showListRows(rows, lvw);
    return n;
}
