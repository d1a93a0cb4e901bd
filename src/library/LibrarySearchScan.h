#pragma once
// The look-ups of one search (not for other code): the statements it runs, the tree records it has read, the
// reader of content rows, and the entries below a folder in the order the searches list them.
#include <sqlite3.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "common/PoolRanges.h"
#include "library/FolderPasswords.h"
#include "library/LibrarySearch.h"
#include "library/LibrarySearchParts.h"
#include "library/LibraryTables.h"
#include "library/MappedReads.h"
#include "library/SideReads.h"

namespace coffrel::library {

namespace searchparts {

// A folder's children in the order of the tree's pid index: folders apart, entries with their title and size.
struct Children {
    QList<qint32> folders, entries;
    QStringList titles;
    QList<qint32> sizes;
};

inline bool readChildren(Statement& st, qint32 pid, Children& out, bool withTitles)
{
    if (!st)
        return false;
    sqlite3_reset(st.get());
    sqlite3_bind_int(st.get(), 1, pid);
    while (st.next()) {
        sqlite3_stmt* s = st.get();
        const qint32 id = qint32(sqlite3_column_int64(s, 0));
        const bool path = sqlite3_column_int64(s, 1) != 0;
        if (id == pid)
            continue;  // a record that is its own parent is no child of itself
        if (path && id > 0) {
            out.folders.append(id);
        } else if (!path) {
            out.entries.append(id);
            if (withTitles) {
                out.titles.append(columnText(s, 2));
                out.sizes.append(qint32(sqlite3_column_int64(s, 3)));
            }
        }
    }
    st.done();
    return true;
}

// What the content search reads of content rows, on one connection: the format filter's answer for each
// distinct stored format, and the stored bytes, into a buffer reused from row to row (a long content costs no
// fresh allocation). One for each thread that reads.
class ContentRows {
public:
    ContentRows(sqlite3* db, const QByteArray& nrTab) : m_db(db), m_nrTab(nrTab), m_utf8(storesUtf8(db)) {}
    ~ContentRows()
    {
        if (m_blob)
            sqlite3_blob_close(m_blob);
    }
    ContentRows(const ContentRows&) = delete;
    ContentRows& operator=(const ContentRows&) = delete;

    // Whether a stored format passes the format filter, decided once per distinct stored text (its format in
    // lower case is then lastFormat()). Asked for every content row the scan reads: kept inline there (in a
    // header of its own the compiler made it a call).
    [[gnu::always_inline]] bool passes(const QByteArray& rawGs, const QString& filter)
    {
        if (m_lastFormat != m_formats.cend() && m_lastFormat.key() == rawGs)
            return m_lastFormat->second;
        auto it = m_formats.constFind(rawGs);
        if (it == m_formats.cend()) {
            const QString g = QString::fromUtf8(rawGs).trimmed().toLower();
            const QByteArray own(rawGs.constData(), rawGs.size());  // rawGs may point into the statement's row
            it = m_formats.insert(own, {g, formatLike(g, filter)});
        }
        m_lastFormat = it;
        return it->second;
    }
    // The format of the last one asked about.
    const QString& lastFormat() const { return m_lastFormat->first; }

    // The stored format of the content row `st` stands on, as its UTF-8 text (pointing into the row). Texts of
    // a UTF-8 library are taken as they lie: read as text, the engine first copies each into a buffer of its own
    // to end it with a NUL (some 1 to 2 percent of the search's time). An empty one is read as text, so that it
    // is the same empty text (not a null one) as before.
    QByteArray storedFormat(sqlite3_stmt* st) const
    {
        if (m_utf8) {
            const void* p = sqlite3_column_blob(st, 3);
            const int n = sqlite3_column_bytes(st, 3);
            if (n > 0)
                return QByteArray::fromRawData(static_cast<const char*>(p), n);
        }
        return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                                       sqlite3_column_bytes(st, 3));
    }

    // The stored bytes of the content row `st` stands on (its id in column 0), into `buffer` (reused from entry
    // to entry, so a long content costs no fresh allocation).
    bool readStored(sqlite3_stmt* st)
    {
        // Short bytes are in the row; none there are empty bytes (or none stored), or long ones (NULL).
        const void* p = sqlite3_column_blob(st, 4);
        const int n = sqlite3_column_bytes(st, 4);
        if (n > 0) {
            if (buffer.size() != n)
                buffer.resize(n);  // most rows are as long as the last one: no call at all
            memcpy(buffer.data(), p, size_t(n));
            return true;
        }
        if (sqlite3_column_type(st, 4) != SQLITE_NULL) {
            buffer.resize(0);
            return true;
        }
        const sqlite3_int64 id = sqlite3_column_int64(st, 0);
        const int rc = m_blob ? sqlite3_blob_reopen(m_blob, id)
                              : sqlite3_blob_open(m_db, "main", m_nrTab.constData(), "nr", id, 0, &m_blob);
        if (rc != SQLITE_OK) {
            if (m_blob)
                sqlite3_blob_close(m_blob);  // a failed handle answers nothing more
            m_blob = nullptr;
            return false;
        }
        const int whole = sqlite3_blob_bytes(m_blob);
        buffer.resize(whole);
        return sqlite3_blob_read(m_blob, buffer.data(), whole, 0) == SQLITE_OK;
    }

    QByteArray buffer;

private:
    sqlite3* m_db;
    QByteArray m_nrTab;
    bool m_utf8;
    sqlite3_blob* m_blob = nullptr;
    QHash<QByteArray, std::pair<QString, bool>> m_formats;
    QHash<QByteArray, std::pair<QString, bool>>::const_iterator m_lastFormat = m_formats.cend();
};

// The lowest and highest row id of a table, each from its end of the table's b-tree: min() and max() asked in
// one select are found by a scan of the whole table (or its smallest index): at a million entries 130 ms for
// the tree, 290 ms for the contents, paid by the first search after opening before it read a row.
inline QString rowIdRangeSql(const QString& table)
{
    const QString t = dao::quotedName(table);
    return QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(t);
}

// The lowest and highest row id that `range` (a select of rowIdRangeSql) gives, within 32 bits, and the span
// from one to the other (0 for an empty table).
inline qint64 rowIdRange(Statement& range, qint64& lo, qint64& hi)
{
    lo = 0;
    hi = 0;
    if (range.runFor(0) && sqlite3_column_type(range.get(), 0) != SQLITE_NULL) {
        lo = qMax<qint64>(sqlite3_column_int64(range.get(), 0), std::numeric_limits<qint32>::min());
        hi = qMin<qint64>(sqlite3_column_int64(range.get(), 1), std::numeric_limits<qint32>::max());
    }
    range.done();
    return qMax<qint64>(0, hi - lo + 1);
}

}  // namespace searchparts

// The search's files name what they share as their own.
using namespace searchparts;

// The look-ups of one search: tree records for paths and the locked-folder rule (each read once), formats,
// contents, a folder's children, and the folders already visited.
struct LibrarySearch::SearchScan {
    SearchScan(LibrarySearch& search, coffrel::dao::Database* db, const QString& treeTab, const QString& nrTab)
        : tree(db, QStringLiteral("SELECT pid, attr, path, bt FROM %1 WHERE id = ?1 AND %2")
                       .arg(dao::quotedName(treeTab), kSoundTree)),
          format(db, QStringLiteral("SELECT gs FROM %1 WHERE id = ?1").arg(dao::quotedName(nrTab))),
          content(db, contentSql(nrTab, QStringLiteral(" WHERE id = ?1"))),
          contents(db, contentSql(nrTab, QStringLiteral(" WHERE ") + kSoundId + QStringLiteral(" ORDER BY id"))),
          count(db, QStringLiteral("SELECT count(*) FROM %1").arg(dao::quotedName(nrTab))),
          nrRange(db, rowIdRangeSql(nrTab)),
          idRange(db, rowIdRangeSql(treeTab)),
          treeCount(db, QStringLiteral("SELECT count(*) FROM %1").arg(dao::quotedName(treeTab))),
          children(db, QStringLiteral("SELECT id, path, bt, size FROM %1 WHERE pid = ?1 AND %2 ORDER BY pid, id, rowid")
                           .arg(dao::quotedName(treeTab), kSoundId)),
          wholeTree(db, QStringLiteral("SELECT id, pid, path, bt, size, attr FROM %1 WHERE %2")
                            .arg(dao::quotedName(treeTab), kSoundTree)),
          parentIndex(db, QStringLiteral("SELECT pid, id FROM %1 WHERE %2 ORDER BY pid, id, rowid")
                              .arg(dao::quotedName(treeTab), kSoundTree)),
          reader(db ? db->handle() : nullptr, nrTab.toUtf8()),
          m_search(search),
          m_db(db),
          m_treeTab(treeTab),
          m_nrTab(nrTab.toUtf8())
    {
        fetch = [this](qint32 id, TreeFacts& f) { return facts(id, f); };
    }
    SearchScan(const SearchScan&) = delete;
    SearchScan& operator=(const SearchScan&) = delete;
    bool facts(qint32 id, TreeFacts& f)
    {
        auto it = m_facts.constFind(id);
        if (it == m_facts.cend()) {
            std::optional<TreeFacts> got;
            if (tree.runFor(id)) {
                sqlite3_stmt* st = tree.get();
                got = TreeFacts{qint32(sqlite3_column_int64(st, 0)), qint32(sqlite3_column_int64(st, 1)),
                                sqlite3_column_int64(st, 2) != 0, columnText(st, 3)};
            }
            tree.done();
            it = m_facts.insert(id, got);
        }
        if (!*it)
            return false;
        f = **it;
        return true;
    }
    void know(qint32 id, const TreeFacts& f) { m_facts.insert(id, f); }
    // Whether the tree's ids are its row ids (as in every library this program makes), so no two records share
    // one.
    bool treeIdsUnique() { return idsAreRowIds(m_treeTab); }
    bool idsAreRowIds(const QString& table) { return library::idsAreRowIds(m_db, table); }
    QString path(qint32 start) { return m_search.pathOf(start, fetch); }
    bool locked(qint32 start) { return m_search.m_passwords.lockedFrom(start, fetch); }
    // The entry's format in lower case, empty without a content row.
    QString formatOf(qint32 id)
    {
        QString gs;
        if (format.runFor(id))
            gs = m_formatText(format.get(), 0);
        format.done();
        return gs;
    }
    // The formats of many entries (ids ascending), each as formatOf gives it. Thousands are read on the pool's
    // threads over side connections, in ranges of neighbouring ids: a range whose ids stand close together
    // reads the content rows in between in one pass and takes those it needs, a sparse one looks each up.
    // Fewer, or when side reads fail, are looked up here one by one.
    void formatsOf(const std::vector<qint32>& ids, std::vector<QString>& out)
    {
        out.assign(ids.size(), QString());
        if (ids.size() >= kManyFormats && idsAreRowIds(QString::fromUtf8(m_nrTab))) {
            SideReads side(m_db);
            if (side.usable()) {
                const QString nr = dao::quotedName(QString::fromUtf8(m_nrTab));
                const QByteArray one = QStringLiteral("SELECT gs FROM %1 WHERE id = ?1").arg(nr).toUtf8();
                const QByteArray run =
                    QStringLiteral("SELECT id, gs FROM %1 WHERE id BETWEEN ?1 AND ?2 ORDER BY id").arg(nr).toUtf8();
                forRanges(ids.size(), kFormatsPerRange, [&](size_t b, size_t e) {
                    SideReads::Lease lease(side);
                    FormatText text;
                    const bool dense = qint64(e - b) * kDenseShare >= qint64(ids[e - 1]) - ids[b] + 1;
                    sqlite3_stmt* st = lease.statement(dense ? run : one);
                    if (!st)
                        return;
                    int rc = SQLITE_DONE;
                    if (dense) {
                        sqlite3_bind_int(st, 1, ids[b]);
                        sqlite3_bind_int(st, 2, ids[e - 1]);
                        size_t i = b;
                        while (i < e && (rc = sqlite3_step(st)) == SQLITE_ROW) {
                            const qint64 id = sqlite3_column_int64(st, 0);
                            while (i < e && ids[i] < id)
                                ++i;  // no content row
                            if (i < e && ids[i] == id)
                                out[i++] = text(st, 1);
                        }
                    } else {
                        for (size_t i = b; i < e; ++i) {
                            sqlite3_reset(st);
                            sqlite3_bind_int(st, 1, ids[i]);
                            if ((rc = sqlite3_step(st)) == SQLITE_ROW)
                                out[i] = text(st, 0);
                            else if (rc != SQLITE_DONE)
                                break;
                        }
                    }
                    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                        side.setFailed();
                });
                if (!side.failed())
                    return;
                out.assign(ids.size(), QString());
            }
        }
        // Many formats to look up, one row each: from the map of the file, not page by page.
        if (ids.size() >= kManyFormats)
            mapForBulkRead(m_db, databaseFileBytes(m_db));
        for (size_t i = 0; i < ids.size(); ++i)
            out[i] = formatOf(ids[i]);
    }
    static constexpr size_t kManyFormats = 4096, kFormatsPerRange = 1024;
    static constexpr qint64 kDenseShare = 8;  // a pass when at least one row in this many is wanted

    // An entry below the searched folder: its id, its folder, and its tree title and size when asked for.
    struct Place {
        qint32 id, folder, size;
        QString title;
    };
    // The entries below `start` in the order the searches list them: a folder's own entries in id order, then
    // its sub-folders' the same way, depth first; locked folders and folders met twice are left out. A small
    // subtree is read one folder at a time; the whole library, or a subtree found to be large, from one pass
    // over the tree: the tree table when titles are wanted, else its parent index alone.
    // `keep`, when given, picks the entries listed by their titles.
    using TitleFilter = std::function<bool(const QString&)>;
    void entriesBelow(qint32 start, bool withTitles, QList<Place>& out, const TitleFilter& keep = {})
    {
        constexpr qsizetype kFolderWalkLimit = 4096;
        if (start != 1 && entriesByFolder(start, withTitles, kFolderWalkLimit, out, keep))
            return;
        out.clear();
        seen.clear();
        if (withTitles)
            entriesFromTable(start, out, keep);
        else
            entriesFromIndex(start, out);
    }

    Statement tree, format, content, contents, count, nrRange, idRange, treeCount, children, wholeTree, parentIndex;
    TreeFetch fetch;
    QSet<qint32> seen;
    qint32 encodeType = 0;
    ContentRows reader;

private:
    // The folders from `start` depth first, each once and none locked: `visit(folder, subFolders)` lists the
    // folder's own entries and gives its sub-folders, which are walked next in that order; a visit that answers
    // false ends the whole walk (false then).
    using FolderVisit = std::function<bool(qint32 folder, QList<qint32>& subFolders)>;
    bool walkFolders(qint32 start, const FolderVisit& visit)
    {
        bool goOn = true;
        std::function<void(qint32)> walk = [&](qint32 f) {
            if (!goOn || seen.contains(f))
                return;
            seen.insert(f);
            if (locked(f))
                return;
            QList<qint32> folders;
            if (!visit(f, folders)) {
                goOn = false;
                return;
            }
            for (qint32 sub : std::as_const(folders))
                walk(sub);
        };
        walk(start);
        return goOn;
    }

    // One folder at a time; false when more than `limit` entries turn up.
    bool entriesByFolder(qint32 start, bool withTitles, qsizetype limit, QList<Place>& out, const TitleFilter& keep)
    {
        qsizetype met = 0;
        return walkFolders(start, [&](qint32 f, QList<qint32>& folders) {
            Children kids;
            if (!readChildren(children, f, kids, withTitles))
                return true;
            for (qsizetype i = 0; i < kids.entries.size(); ++i)
                if (!keep || keep(kids.titles[i]))
                    out.append(
                        {kids.entries[i], f, withTitles ? kids.sizes[i] : 0, withTitles ? kids.titles[i] : QString()});
            met += kids.entries.size();
            if (met > limit)
                return false;
            folders = kids.folders;
            return true;
        });
    }

    // The whole tree table in one pass, with titles and sizes.
    void entriesFromTable(qint32 start, QList<Place>& out, const TitleFilter& keep)
    {
        struct Row {
            qint32 id, size;
            bool path;
            qsizetype title;  // position in titles; -1: not listed
        };
        std::vector<Row> rows;
        QStringList titles;                        // of the entries listed
        QHash<qint32, QList<qsizetype>> byParent;  // row numbers, in the order of the pid index
        if (sqlite3_stmt* st = wholeTree.get()) {
            sqlite3_reset(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const bool path = sqlite3_column_int64(st, 2) != 0;
                qsizetype title = -1;
                if (!path) {
                    QString t = columnText(st, 3);
                    if (!keep || keep(t)) {
                        title = titles.size();
                        titles.append(std::move(t));
                    }
                }
                rows.push_back({qint32(sqlite3_column_int64(st, 0)), qint32(sqlite3_column_int64(st, 4)), path, title});
                byParent[qint32(sqlite3_column_int64(st, 1))].append(qsizetype(rows.size() - 1));
            }
            wholeTree.done();
        }
        auto byId = [&](qsizetype a, qsizetype b) { return rows[size_t(a)].id < rows[size_t(b)].id; };
        for (auto& list : byParent)
            if (!std::is_sorted(list.begin(), list.end(), byId))
                std::stable_sort(list.begin(), list.end(), byId);  // rows came in row order: ties stay so
        out.reserve(titles.size());
        walkFolders(start, [&](qint32 f, QList<qint32>& folders) {
            const auto it = byParent.constFind(f);
            if (it == byParent.cend())
                return true;
            for (qsizetype r : *it) {
                const Row& row = rows[size_t(r)];
                if (row.id == f)
                    continue;  // a record that is its own parent is no child of itself
                if (row.path && row.id > 0)
                    folders.append(row.id);
                else if (!row.path && row.title >= 0)
                    out.append({row.id, f, row.size, titles[row.title]});
            }
            return true;
        });
    }

    // The tree's parent index alone (it holds parent and id, not the folder flag): a child that has children
    // of its own is looked up; a childless one is listed as an entry, so an empty folder may stand among the
    // entries. It has no content of its own to match, and the content search drops any folder it finds.
    void entriesFromIndex(qint32 start, QList<Place>& out)
    {
        std::vector<qint32> ids;
        QHash<qint32, std::pair<size_t, size_t>> runs;  // parent: first and end position in ids
        if (sqlite3_stmt* st = parentIndex.get()) {
            sqlite3_reset(st);
            qint32 last = 0;
            bool any = false;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const qint32 pid = qint32(sqlite3_column_int64(st, 0));
                if (!any || pid != last) {
                    if (any)
                        runs[last].second = ids.size();
                    runs.insert(pid, {ids.size(), ids.size()});
                    last = pid;
                    any = true;
                }
                ids.push_back(qint32(sqlite3_column_int64(st, 1)));
            }
            if (any)
                runs[last].second = ids.size();
            parentIndex.done();
        }
        // Which ids have children, as a table over the parents' id range when it is not too wide.
        qint32 lo = 0, hi = 0;
        for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
            const bool first = it == runs.cbegin();
            lo = first ? it.key() : qMin(lo, it.key());
            hi = first ? it.key() : qMax(hi, it.key());
        }
        std::vector<bool> parentTable;
        if (!runs.isEmpty() && qint64(hi) - lo < 4 * qint64(ids.size()) + 1024) {
            parentTable.assign(size_t(qint64(hi) - lo + 1), false);
            for (auto it = runs.cbegin(); it != runs.cend(); ++it)
                parentTable[size_t(qint64(it.key()) - lo)] = true;
        }
        auto isParent = [&](qint32 id) {
            if (parentTable.empty())
                return runs.contains(id);
            return id >= lo && id <= hi && parentTable[size_t(qint64(id) - lo)];
        };
        out.reserve(qsizetype(ids.size()));
        TreeFacts facts;
        walkFolders(start, [&](qint32 f, QList<qint32>& folders) {
            const auto it = runs.constFind(f);
            if (it == runs.cend())
                return true;
            for (size_t i = it->first; i < it->second; ++i) {
                const qint32 id = ids[i];
                if (id == f)
                    continue;  // a record that is its own parent is no child of itself
                if (id > 0 && !isParent(id)) {
                    out.append({id, f, 0, QString()});
                    continue;
                }
                if (!this->facts(id, facts))
                    continue;
                if (facts.path && id > 0)
                    folders.append(id);
                else if (!facts.path)
                    out.append({id, f, 0, QString()});
            }
            return true;
        });
    }

    LibrarySearch& m_search;
    coffrel::dao::Database* m_db;
    QString m_treeTab;
    QByteArray m_nrTab;
    FormatText m_formatText;
    QHash<qint32, std::optional<TreeFacts>> m_facts;
};

}  // namespace coffrel::library
