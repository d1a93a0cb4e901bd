#pragma once
// What the duplicate finder does, apart from its window: the list of libraries it searches, the search over
// them, the result as groups and as the row pairs the window lists, the commands that rearrange the pairs,
// the deletes and the result cache.
//
// Search. Each library is read with one query (content rows of positive size joined with their tree
// records), its rows put in CRC then size order in memory; rows inside a category the user has not unlocked are left out (the
// library's own lock rule decides, once per category). The lists are merged on (CRC, size), the lowest
// library winning a tie, and cut into groups of equal CRC and equal size, so the first row of a group is the
// smallest row of the first listed library holding that content. A row without a stored CRC counts as CRC 0.
// The rows are read through the query's typed reads, not QVariants: 3 x 100,000 rows in about 280 ms, not 360.
// The library list holds each file once: by its canonical path, and by the file itself (device and inode), so
// one library under two names (a hard link, a bind mount) is refused as the second; a name that became such a
// second name after it was listed takes no part in a search, and no row is ever deleted against itself.
//
// Deletes. Every mode asks first. Before each entry goes, both rows of its pair are read again from their
// libraries: the entry must still carry the id, CRC and size of the row, the kept entry must still be there,
// be another entry and hold the same bytes, and neither may lie in a locked category. A medium kept on disk
// outside the library is written back to its file first; when that fails it stays. "删除所选之父类" refuses
// the root, a missing parent and a category that holds the kept copy.
//
// The cache ("datacompare.bin") starts with a magic text and version; the rest is sealed with a key of this
// installation (settings), so it names no path in the clear and a changed or cut file is refused whole. It
// stores no titles (they are read again from the libraries), and every library with an identity (its
// creation date) that must still match when the cache is loaded; rows of a library that no longer matches
// are dropped.
//
// The finder owns its library objects and takes only the file name of the caller's; while a command runs
// (it lets events run through its status texts) every other command is refused.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/Fail.h"

class ctreebook;

namespace coffrel::librarytools {

// One content row of one library.
struct NRInfo {
    qint32 id = 0;
    qint32 pid = 0;   // 0 when the tree has no record of the id
    QString bt;       // empty when the tree has no record of the id
    qint32 crc = 0;
    qint32 size = 0;
    QString gs;
    bool zed = false;
    qint16 libNo = 0;  // 1-based position of the library in the list at the search
};

// Rows of equal CRC and size: the first is the primary row, the others its duplicates.
struct SameGroup {
    NRInfo first;
    QList<NRInfo> sames;
    qint32 sameCount() const { return qint32(sames.size()); }
};

// One line of the result lists: a group's primary row on the left, one duplicate on the right.
struct RowPair {
    NRInfo left;
    NRInfo right;
    qint32 number = 0;  // 1-based, in the order of filling; kept through exchanges and removals
};

// The rows one library gives a search.
struct LibraryRows {
    QList<NRInfo> rows;     // CRC, then size, order
    qint32 locked = 0;      // rows left out inside locked categories
    QString error;          // empty when read
};

// ---- The steps of the search, on their own for tests and benchmarks
QString canonicalLibraryPath(const QString& path);
// The steps tell their progress in whole percent: every 100 rows read, 200 merged, 300 grouped.
using SearchProgress = std::function<void(int percent)>;
// A stored null CRC counts as 0 (a null size as 0, a null format as empty).
LibraryRows readLibraryRows(ctreebook& book, qint16 libNo, const SearchProgress& progress = {});
// The rows of all lists in (CRC, size) order; on a tie the lower list first, each list's own order kept.
QList<NRInfo> mergeByCrc(QList<QList<NRInfo>> lists, const SearchProgress& progress = {});
// Groups of equal CRC and size over a merged list.
QList<SameGroup> buildGroups(QList<NRInfo> merged, const SearchProgress& progress = {});
QList<RowPair> pairsOf(const QList<SameGroup>& groups);

enum class DeleteMode { Selected, SameSize, SameSizeFormat, SameSizeTitle, SameSizeTitleFormat, Parent, All };

struct DeleteSummary {
    bool ran = false;  // false when refused, cancelled at the question or failed
    qint32 deleted = 0;
    qint32 refused = 0;  // pairs whose check before the delete failed
    qint32 left = 0;
};

class DuplicateFinder : public QObject, public FailReporter {
public:
    DuplicateFinder();
    ~DuplicateFinder() override;

    // Status texts: pane 1 progress and results, 2 the libraries' messages, 3 counts. The window lets
    // events run here.
    std::function<void(const QString& text, int pane)> status;
    // Asks a library's password (default: the program's library prompt); false keeps the library out.
    std::function<bool(ctreebook* book)> unlockLibrary;
    // The sealing key of the cache (32 bytes); default: this installation's, from the settings.
    void setCacheKey(const QByteArray& key) { m_key = key; }

    // ---- Library list
    QStringList libraries() const { return m_libraries; }
    // The lines, each file once by canonical path, in their order.
    void setLibraries(const QStringList& lines);
    // Why the file cannot be listed ("库<…>已在列表中.", "库<…>与列表中的库<…>是同一个文件."); empty when it can.
    QString addProblem(const QString& path) const;
    // False when the file is listed already (under any spelling or name).
    bool addLibrary(const QString& path);

    // ---- Result
    bool busy() const { return m_busy; }
    void abort() { m_abort = true; }
    bool search();
    const QList<SameGroup>& groups() const { return m_groups; }
    QList<RowPair>& pairs() { return m_pairs; }
    bool resultUnsaved() const { return m_unsaved; }
    // The library object of a row's number (null when not open).
    ctreebook* book(int libNo) const;
    // The content of a row for the preview; false inside a locked category or when it cannot be read.
    bool contentOf(const NRInfo& row, QByteArray& bytes, QString& gs);
    // A row's entry is a medium kept on disk outside its library (false inside a locked category).
    bool keptOutside(const NRInfo& row);
    // Opens such a medium where it lies with the desktop's program (made whole first); false when refused.
    bool openOutside(const NRInfo& row);
    // The category path of a row's entry ("" inside a locked category).
    QString categoryOf(const NRInfo& row);

    // ---- Rearranging the pairs (the groups stay as found)
    void swapPair(int index);
    void removePairs(QList<int> indexes);
    // Brings a duplicate to the left where a left row at or above it lies in its category; pairs swapped.
    qint32 regroup();

    // ---- Deletes. selected: pair indexes (Selected), current: the pair (Parent), libNo > 0: that library
    // only (SameSizeFormat).
    DeleteSummary deletePairs(DeleteMode mode, const QList<int>& selected = {}, int current = -1, int libNo = 0);

    // ---- Cache
    bool writeCache(const QString& file);
    // A library's password refused stops the load: no result, the list as the cache names it, and
    // loadRefused() true.
    bool readCache(const QString& file);
    bool loadRefused() const { return m_loadRefused; }
    // The library list file: one path a line.
    bool saveListFile(const QString& file) const;
    bool loadListFile(const QString& file);
    void closeBooks();

protected:
    void reportFailure(const QString& text) override { say(text, 1); }

private:
    struct Busy;
    void say(const QString& text, int pane);
    // Opens every listed library and asks its password; with stopAtRefusal the first refusal closes them all
    // again and gives false.
    bool openBooks(bool stopAtRefusal = false);
    QByteArray cacheKey();
    // The checks before a delete; empty when the pair may go, else why not.
    QString checkPair(const RowPair& p);
    bool removeEntry(const NRInfo& row);
    DeleteSummary deleteParent(int current);

    QStringList m_libraries;
    std::vector<std::unique_ptr<ctreebook>> m_books;  // position libNo - 1
    QList<SameGroup> m_groups;
    QList<RowPair> m_pairs;
    QByteArray m_key;
    qint32 m_handle;
    bool m_unsaved = false;
    bool m_busy = false;
    bool m_abort = false;
    bool m_loadRefused = false;
};

// The identity of an open library a cache keeps for it.
QByteArray libraryIdentity(ctreebook& book);

}  // namespace coffrel::librarytools
