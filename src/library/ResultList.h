#pragma once
// A list of results (searches, marked entries, bookmarks) as a window's list view shows it: columns with their
// widths and sort tags, and rows with their sub-items and image keys.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// The formats of a list's rows that come after the list: the first pinyin search of a large library reads
// those of the rows shown at once and returns, the rest are read on the read ahead's thread and given to the
// list on the thread that searched (LibrarySearch::takeLaterFormats answers at once whatever is left).
struct LaterFormats {
    quint64 generation = 0;  // the list's: a later list, or the library closed, drops them
    // The rows waiting for their formats: id and place in the list, ids ascending.
    std::vector<std::pair<qint32, qsizetype>> rows;
    std::vector<QString> formats;  // in lower case, in the order of rows, once given
    bool given = false;
    // Told on the searching thread when the formats are given (each with these formats).
    std::vector<std::function<void(const LaterFormats&)>> onGiven;
};

struct ListView {
    int width = 800;
    QString tag;
    QList<ListColumn> columns;
    QList<ListRow> items;
    std::shared_ptr<LaterFormats> later;  // rows whose formats are still to come; none when all are there
};

}  // namespace coffrel::library
