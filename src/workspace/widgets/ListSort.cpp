/*
 * Sorts the rows of a report list in place by taking them out of the widget, ordering them and
 * putting them back.
 */
#include "workspace/widgets/ListSort.h"

#include <QTreeWidget>
#include <algorithm>

#include "common/FileIcons.h"
#include "library/widgets/QtTreeControls.h"

namespace coffrel::workspace {

void sortListViewByColumn(QtReportView& list, int column, SortOrder order)
{
    QTreeWidget* w = list.widget();
    if (!w || column < 0 || column >= w->columnCount())
        return;
    // The sorted column's header shows the order; the arrows earlier sorts left on other columns stay.
    w->headerItem()->setIcon(column, builtinIcon(order == SortOrder::Descending ? QStringLiteral("down")
                                                                                 : QStringLiteral("up")));
    if (w->topLevelItemCount() == 0)
        return;
    CompareType type = CompareType::Text;
    // Column tags count from 1, so column 0 reads tag 1. The type is preset to Text for a tag that
    // names no other.
    compareTypeOfTag(list.columnTag(column + 1), type);
    QTreeWidgetItem* current = w->currentItem();
    const QList<QTreeWidgetItem*> selected = w->selectedItems();
    // Taking the rows out drops the current row and the selection, so both are noted before this.
    QList<QTreeWidgetItem*> items = w->invisibleRootItem()->takeChildren();
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return compareCells(a->text(column), b->text(column), type, order) < 0;
    });
    w->addTopLevelItems(items);
    // NoUpdate moves the current row without selecting it; the loop below restores the selection.
    if (current)
        w->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* it : selected)
        it->setSelected(true);
}

}  // namespace coffrel::workspace
