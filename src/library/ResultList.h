#pragma once
// A list of results (searches, marked entries, bookmarks) as a window's list view shows it: columns with their
// widths and sort tags, and rows with their sub-items and image keys.
#include <QList>
#include <QString>

namespace coffrel::library {

struct ListRow {
    QString key, text, tag, sub1, sub2, sub3, smallIcon, largeIcon, toolTip;
};

struct ListColumn {
    QString text;
    int width = 0;
    bool alignRight = false;
    QString tag;
};

struct ListView {
    int width = 800;
    QString tag;
    QList<ListColumn> columns;
    QList<ListRow> items;
};

}  // namespace coffrel::library
