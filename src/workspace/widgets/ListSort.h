#pragma once
// Sorting a report list by one of its columns, the way every list of the program sorts: by the column's tag
// ("str", "date", "num"; any other tag sorts as text), in the total order of ListCompare.h, stable, the
// current row and the selection kept, the sorted column's header marked with the order's arrow.
#include "workspace/ListCompare.h"

namespace coffrel {
class QtReportView;
}

namespace coffrel::workspace {

// column counts from 0; a column outside the list sorts nothing.
void sortListViewByColumn(QtReportView& list, int column, SortOrder order);

}  // namespace coffrel::workspace
