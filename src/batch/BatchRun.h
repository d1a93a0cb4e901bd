#pragma once
// Running one operation over the selected rows of a row table (runBatchOperation): rows from the last up, each
// applied row reported so the window removes it, a progress call after every row that can stop the run.
//
// What a run guarantees: a disk rename or move is one rename(2) that never replaces a file (RENAME_NOREPLACE),
// so a stopped run leaves every file either under its old name or under its new one, and a name already taken
// fails that row instead of losing the file there. Library changes are written in transactions of up to
// kLibraryChunk rows (one commit instead of one per row); a stop commits the rows done so far. New titles are
// written together at the end of their chunk through the library's bulk title update (ctreebook::changeBTs,
// given the parent each entry was listed under), whose own transaction is the chunk's: as a savepoint inside
// another, each chunk copied its pages aside into a temporary file (about 2 ms of 10,000 titles). The previews
// read a category's entries with their fields by one listing joined with the content rows
// (ctreebook::entryFieldsIn) inside one read transaction (BatchItems.cpp). 10,000 titles padded and stored
// (bench/batch_rename.cpp): 14 s with a file lock per statement, 1,171 ms with a cursor seek, edit and update
// per field and entry; with a cursor seek per entry for its format and two reads per entry in the update, 994
// million instructions; 309 million (82.6 ms) with the joined listing and the guarded updates; now 166 million,
// about 45 ms beside 40 ms of plain SQL doing the same work (148 million): the listing 56 million
// (ChildEntryFields), the title rule 10 million (BatchNames.h), the updates 91 million (ctreebook::changeBTs),
// the chunks' own bookkeeping 4 million.
// Rows of an earlier collection (another generation) are refused.
#include <QList>
#include <QString>
#include <functional>

#include "batch/BatchItems.h"

class ctreebook;
class clsStrOP;

namespace coffrel::batch {

struct BatchRow {
    quint64 generation = 0;
    qint32 item = 0;  // 1-based index in the item array
    bool selected = false;
};

struct RunResult {
    qint32 applied = 0;
    QList<qint32> appliedRows;  // positions in the row list, last row first
    qint32 stale = 0;           // selected rows of an earlier collection, refused
    bool stopped = false;
    QString lastError;
};

// Called before each selected row with its item's name, and after each row; false stops the run.
struct RunProgress {
    std::function<void(const QString& name)> working;
    std::function<bool(qint32 done, qint32 total)> step;
};

constexpr qint32 kLibraryChunk = 2000;

// Disk codes 1-9. flag: code 3 deletes each converted source; text: codes 3 and 8, the target folder.
RunResult runDiskOperation(DiskItems& items, const QList<BatchRow>& rows, int code, bool flag, const QString& text,
                           const clsStrOP& definitions, const RunProgress& progress = {});
// Library codes 1-7, 9, 10.
RunResult runLibraryOperation(ctreebook& book, const LibraryItems& items, const QList<BatchRow>& rows, int code,
                              const RunProgress& progress = {});

// A folder as typed: trimmed, "\\" as "/", no doubled and no trailing "/".
QString canonicalFolder(QString folder);

// ---- The single disk operations (each true when applied) ----------------------------------------------------
// A rename or move that never replaces anything; the target's folder is made when makeFolder. why says what
// failed and, after the program's text, the system's reason.
bool moveFileSafely(const QString& from, const QString& to, bool makeFolder, QString* why = nullptr);
// Why the item's rename (codes 2 and 9) cannot be done, empty when it can: its preview's problem, or a new value
// that leaves the item's folder, is no single name or would hide the item (a new leading ".").
QString renameProblem(const DiskItem& item);
// The body text of an HTML file written as <title>.txt into the folder (the file's own when empty). Never
// replaces a file; the source is deleted for good only when its text was written and deleteSource is set.
bool htmlToTextFile(const QString& path, const QString& folder, bool deleteSource, QString* why = nullptr);
// The definitions applied to the file's text, written back in its own encoding when the text changed or not.
bool replaceInTextFile(const QString& path, const clsStrOP& definitions);
// The file without its blank lines, in its own encoding and line ends; a file of blank lines only is left.
bool dropBlankLinesInFile(const QString& path);
// Library code 7: the entry's text under the library blank-line rule, stored back.
bool dropBlankLinesInEntry(ctreebook& book, qint32 id);

}  // namespace coffrel::batch
