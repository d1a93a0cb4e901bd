// Search: titles, contents, pinyin initials, formats, sizes and dates. Keys reach the database only as query
// parameters. Records inside a folder the user has not unlocked are never listed.
#include "library/LibrarySearch.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "common/ClsGSType.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/ContentCodec.h"
#include "library/ContentScramble.h"
#include "library/FolderPasswords.h"
#include "library/LibraryTables.h"
#include "library/MappedReads.h"
#include "library/MediaLock.h"
#include "library/PinyinCode.h"
#include "library/SideReads.h"
#include "library/ctreebook.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace coffrel::library {

namespace {

// A table of at least this many ids is read in pieces on the pool's threads.
constexpr qint64 kIdsInPieces = 32768;

// A long job in ranges of at least minPer on every core, its helpers woken at once however busy the machine: a job
// run at once (forRanges) stays on the calling thread while the pool's helpers are slow to begin, right for a job
// of milliseconds, not for one of a hundred. At load 23 on 15 cores the first pinyin search of a million
// entries compared its titles in 23 to 118 ms and made its 200,000 rows in 36 to 113 ms on the calling thread;
// on every core, 12 to 35 ms and 20 to 50 ms at load 26 to 38.
void forLongRanges(size_t n, size_t minPer, const std::function<void(size_t, size_t)>& part)
{
    RangeRun run(n, minPer, part);
    run.start();
    run.finish();
}

// What a failed search shows before the reason.
const QString kError = QStringLiteral("错误： ");

// Rows whose id (and parent) are 32-bit integers: a damaged row is never read as another one.
const QString kSoundId = QStringLiteral("typeof(id)='integer' AND +id BETWEEN -2147483648 AND 2147483647");
const QString kSoundPid = QStringLiteral("typeof(pid)='integer' AND +pid BETWEEN -2147483648 AND 2147483647");
const QString kSoundTree = kSoundId + QStringLiteral(" AND ") + kSoundPid;

QString columnText(sqlite3_stmt* st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col))
        .trimmed();
}

// A statement prepared once for the whole search and run again for every look-up.
class Statement {
public:
    Statement(coffrel::dao::Database* db, const QString& sql) : m_st(db ? db->prepare(sql.toUtf8()) : nullptr) {}
    ~Statement()
    {
        if (m_st)
            sqlite3_finalize(m_st);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_st != nullptr; }
    // Runs the statement for one id; true when it gave a row.
    bool runFor(qint32 id)
    {
        if (!m_st)
            return false;
        sqlite3_reset(m_st);
        sqlite3_bind_int(m_st, 1, id);
        return sqlite3_step(m_st) == SQLITE_ROW;
    }
    bool next() { return m_st && sqlite3_step(m_st) == SQLITE_ROW; }
    sqlite3_stmt* get() const { return m_st; }
    void done()
    {
        if (m_st)
            sqlite3_reset(m_st);
    }

private:
    sqlite3_stmt* m_st;
};

// The search runs in one read transaction: the look-ups do not each open and close their own.
class ReadScope {
public:
    explicit ReadScope(coffrel::dao::Database* db) : m_t(db, coffrel::dao::Transaction::Read) {}
    ~ReadScope() { m_t.commit(); }

private:
    coffrel::dao::Transaction m_t;
};

// A folder's children in the order of the tree's pid index: folders apart, entries with their title and size.
struct Children {
    QList<qint32> folders, entries;
    QStringList titles;
    QList<qint32> sizes;
};

bool readChildren(Statement& st, qint32 pid, Children& out, bool withTitles)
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

// Content rows as the content search reads them: id, size, zed, gs and the stored bytes when they are short;
// none stored (NULL) give empty bytes, long ones NULL (they are read straight into the search's buffer: the engine
// never holds them). The length as a column of its own cost a call of length() on every row: at a million
// entries on 15 threads 3 to 6 ms of a search of 60 to 70 ms (0.05 to 0.1 of the raw pass's time); a short row
// now makes one call.
QString contentSql(const QString& nrTab, const QString& tail)
{
    return QStringLiteral("SELECT id, size, zed, gs, CASE WHEN length(nr) <= 65536 THEN nr WHEN length(nr) IS NULL "
                          "THEN x'' END FROM %1")
               .arg(dao::quotedName(nrTab)) +
           tail;
}

// A stored format in lower case, as the searches show it; the same stored text as the last one gives the same
// string again.
class FormatText {
public:
    QString operator()(sqlite3_stmt* st, int col)
    {
        const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                                       sqlite3_column_bytes(st, col));
        if (raw != m_raw || m_raw.isNull()) {
            m_raw = QByteArray(raw.constData(), raw.size());
            m_low = columnText(st, col).toLower();
        }
        return m_low;
    }

private:
    QByteArray m_raw;  // the last stored text met, and its lower-case form
    QString m_low;
};

// Whether the connection's database keeps its texts in UTF-8 (as every library this program makes does).
bool storesUtf8(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    bool utf8 = false;
    if (db && sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK && st &&
        sqlite3_step(st) == SQLITE_ROW) {
        const char* e = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        utf8 = e && qstrcmp(e, "UTF-8") == 0;
    }
    if (st)
        sqlite3_finalize(st);
    return utf8;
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
    // lower case is then lastFormat()).
    bool passes(const QByteArray& rawGs, const QString& filter)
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

// One content row of the content statement `st`: whether it passes the format filter and its decoded content
// (scramble type `type`, constant `scrambleKey`) holds the key; its plain size and format. The row's id is read
// only where it is needed (its long bytes; the caller's hits), one call fewer on every row.
bool holdsKey(sqlite3_stmt* st, const QByteArray& key, const QString& filter, ContentRows& rows, qint32 type,
              quint32 scrambleKey, qint32& size, QString& gs)
{
    const QByteArray rawGs = rows.storedFormat(st);
    if (!rows.passes(rawGs, filter))
        return false;
    size = qint32(sqlite3_column_int64(st, 1));
    const bool zed = sqlite3_column_int64(st, 2) != 0;
    if (size <= 0 || !rows.readStored(st))
        return false;
    QByteArray& content = rows.buffer;
    if (!decodeContent(content, size, zed, type, scrambleKey) || content.size() < size)
        return false;
    if (content.size() != size)
        content.truncate(size);
    if (!content.contains(key))
        return false;
    gs = rows.lastFormat();
    return true;
}

// The lowest and highest row id of a table, each from its end of the table's b-tree: min() and max() asked in
// one select are found by a scan of the whole table (or its smallest index): at a million entries 130 ms for
// the tree, 290 ms for the contents, paid by the first search after opening before it read a row.
QString rowIdRangeSql(const QString& table)
{
    const QString t = dao::quotedName(table);
    return QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(t);
}

// Whether the library keeps any media file on disk (whose own size a listed entry then shows).
bool keepsMediaFiles(LibraryTables& t)
{
    if (!t.fileOK())
        return false;
    auto q = t.db()->openQuery(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(dao::quotedName(t.fileTab())));
    return q && q->next();
}

}  // namespace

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

namespace {
QDateTime parseKeyDate(const QString& key)
{
    const QString k = key.trimmed();
    static const char* const forms[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m",
                                        "yyyy-M-d",       "yyyy/M/d",     "yyyy.M.d"};
    for (const char* f : forms) {
        QDateTime dt = QDateTime::fromString(k, QLatin1String(f));
        if (dt.isValid())
            return dt;
        QDate d = QDate::fromString(k, QLatin1String(f));
        if (d.isValid())
            return d.startOfDay();
    }
    return QDateTime::fromString(k, Qt::ISODate);
}
}  // namespace

void LibrarySearch::initSearchListView(ListView& lvw, qint32 kind)
{
    lvw.columns.clear();
    const int w = lvw.width;
    lvw.columns.append(
        {kind == 2 ? QStringLiteral("资料类名") : QStringLiteral("标题"), w / 4, false, QStringLiteral("str")});
    lvw.columns.append({QStringLiteral("父类"), w / 2, false, QStringLiteral("str")});
    lvw.columns.append({QStringLiteral("大小"), w / 8, true, QStringLiteral("num")});
    lvw.columns.append({QStringLiteral("格式"), w / 8, false, QStringLiteral("str")});
    lvw.items.clear();
    lvw.tag = QStringLiteral("search");
}

namespace {
void fillRow(ListRow& r, qint32 id, const QString& title, const QString& path, qint64 size, const QString& gs,
             bool folder)
{
    r.tag = QString::number(id);
    r.key = r.tag + QStringLiteral("id");
    r.text = title;
    r.sub1 = path;
    r.sub2 = QString::number(size);
    if (!folder)
        r.sub3 = gs.toLower();
    r.smallIcon = r.largeIcon = folder ? QStringLiteral("path") : r.sub3;
}

// The texts of many result rows in one block of memory: each text a string of its own that shares the block
// (counted like any shared string, so a copy kept anywhere keeps the block), ended with a NUL as every string
// is. The block goes with its last string. A string made alone for each id, title and size was 800,000
// allocations for 200,000 rows, made on every core at once: the allocator grew its heaps page by page, each step
// a call that holds every other thread's page faults back (the rows took 30 to 55 ms of the first search at a
// million entries, 10 to 16 ms in blocks; load 20 to 25).
class RowTexts {
public:
    // Room for `units` units of text, a NUL after each text counted in.
    explicit RowTexts(qsizetype units)
    {
        auto [d, data] = QTypedArrayData<char16_t>::allocate(qMax<qsizetype>(units, 1));
        Q_CHECK_PTR(d);
        m_d = d;
        m_at = data;
        m_end = data + qMax<qsizetype>(units, 1);
    }
    ~RowTexts()
    {
        if (!m_d->deref())
            QTypedArrayData<char16_t>::deallocate(m_d);
    }
    RowTexts(const RowTexts&) = delete;
    RowTexts& operator=(const RowTexts&) = delete;
    // The most units a decimal number of 32 bits takes, its sign and NUL included.
    static constexpr qsizetype kNumberUnits = 12;

    QString text(QStringView t, QStringView tail = {}) { return QString(place(t, tail)); }
    // The decimal form of n, as QString::number gives it.
    QString number(qint32 n)
    {
        char16_t digits[kNumberUnits];
        char16_t* e = digits + kNumberUnits;
        char16_t* b = e;
        quint32 u = n < 0 ? 0u - quint32(n) : quint32(n);
        do {
            *--b = char16_t(u'0' + u % 10);
            u /= 10;
        } while (u);
        if (n < 0)
            *--b = u'-';
        return QString(place(QStringView(b, e - b), {}));
    }

private:
    QStringPrivate place(QStringView head, QStringView tail)
    {
        const qsizetype n = head.size() + tail.size();
        Q_ASSERT(m_end - m_at >= n + 1);
        char16_t* at = m_at;
        std::copy(head.utf16(), head.utf16() + head.size(), at);
        std::copy(tail.utf16(), tail.utf16() + tail.size(), at + head.size());
        at[n] = 0;
        m_at += n + 1;
        m_d->ref();
        return QStringPrivate(m_d, at, n);
    }

    QTypedArrayData<char16_t>* m_d;
    char16_t* m_at;
    char16_t* m_end;
};

}  // namespace

void LibrarySearch::addRow(ListView& lvw, qint32 id, const QString& title, const QString& path, qint64 size,
                           const QString& gs, bool folder)
{
    ListRow r;
    fillRow(r, id, title, path, size, gs, folder);
    lvw.items.append(std::move(r));
}

qint32 LibrarySearch::search(const QString& key1, ListView& lvw, qint32 searchType, qint32 pid)
{
    QString k = key1;
    qint32 p = pid;
    switch (searchType) {
        case 1:
        case 2:
        case 3:
            return searchKeyToLVWByType(key1, lvw, searchType);
        case 4:
            return searchKeyToLVWNR(key1, lvw, pid, QString());
        case 5:
            return searchKeyToLVWNR(key1, lvw, pid, QStringLiteral("txt"));
        case 6:
            return searchPYCodeToLVW2(k, lvw, p);
        case 7:
        case 8:
        case 9:
            return searchFileExtSizeToLVW(key1, lvw, searchType);
        case 10:
            return searchFileDateToLVW(key1, lvw, searchType);
        default:
            return 0;
    }
}

qint32 LibrarySearch::searchKeyToLVW(const QString& key1, ListView& lvw, bool searchForPath)
{
    return searchKeyToLVWByType(key1, lvw, searchForPath ? 2 : 1);
}

qint32 LibrarySearch::searchKeyToLVWByType(const QString& key1, ListView& lvw, qint32 searchType)
{
    initSearchListView(lvw, searchType);
    if (!m_tables.isOpen())
        return 0;
    QString sql = QStringLiteral("SELECT id, bt, pid, size, path, attr FROM %1 WHERE bt LIKE ?1 AND %2")
                      .arg(dao::quotedName(m_tables.treeTab()), kSoundTree);
    if (searchType == 1)
        sql += QStringLiteral(" AND path = 0");
    else if (searchType == 2)
        sql += QStringLiteral(" AND path <> 0");
    ReadScope read(m_tables.db());
    Statement q(m_tables.db(), sql);
    const QByteArray pattern = (QStringLiteral("*") + key1 + QStringLiteral("*")).toUtf8();
    if (!q || sqlite3_bind_text(q.get(), 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC) != SQLITE_OK)
        return m_book.fail(kError, m_tables.db()->lastError());
    struct Found {
        qint32 id;
        TreeFacts facts;
        qint32 size;
    };
    QList<Found> rows;
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        sqlite3_stmt* st = q.get();
        rows.append({qint32(sqlite3_column_int64(st, 0)),
                     {qint32(sqlite3_column_int64(st, 2)), qint32(sqlite3_column_int64(st, 5)),
                      sqlite3_column_int64(st, 4) != 0, columnText(st, 1)},
                     qint32(sqlite3_column_int64(st, 3))});
    }
    if (rc != SQLITE_DONE)
        m_book.fail(kError, QString::fromUtf8(sqlite3_errmsg(m_tables.db()->handle())));
    q.done();
    SearchScan scan(*this, m_tables.db(), m_tables.treeTab(), m_tables.nrTab());
    qint32 n = 0;
    lvw.items.reserve(rows.size());
    for (const Found& r : rows) {
        scan.know(r.id, r.facts);
        // A folder itself is listed even when locked; what lies inside a locked folder is not.
        if (scan.locked(r.facts.path ? r.facts.pid : r.id))
            continue;
        ++n;
        addRow(lvw, r.id, r.facts.title, scan.path(r.facts.pid), r.size, scan.formatOf(r.id), r.facts.path);
    }
    return n;
}

void LibrarySearch::searchNRToLVW(const QByteArray& key, ListView& lvw, qint32 folder, const QString& filter,
                                  qint32& count, SearchScan& scan)
{
    if (folder == 1 && scan.treeIdsUnique()) {
        searchAllNR(key, lvw, filter, count, scan);
        return;
    }
    QList<SearchScan::Place> order;
    scan.entriesBelow(folder, false, order);
    if (order.isEmpty())
        return;

    struct Hit {
        qsizetype rank;
        qint32 size;
        QString gs;
    };
    QList<Hit> hits;
    QString gs;
    qint32 sz = 0;
    auto test = [&](sqlite3_stmt* st, qint32 id, qsizetype rank) {
        if (holdsKey(st, key, filter, scan.reader, scan.encodeType, m_codec.key(), sz, gs))
            hits.append({rank, sz, gs});
    };
    // A subtree holding a good part of the library reads the content table straight through in id order (as
    // fast as the engine reads rows); a small one looks its entries up one by one.
    qint64 rows = 0;
    if (order.size() >= 256 && scan.count.runFor(0))
        rows = sqlite3_column_int64(scan.count.get(), 0);
    scan.count.done();
    if (rows > 0 && qint64(order.size()) * 8 >= rows) {
        // Rank by id: a table when the ids lie close together (as a library's do), else a sorted list.
        qint32 lo = order.first().id, hi = lo;
        for (const auto& e : std::as_const(order)) {
            lo = qMin(lo, e.id);
            hi = qMax(hi, e.id);
        }
        const qint64 span = qint64(hi) - lo + 1;
        std::vector<qsizetype> rankOf;
        std::vector<std::pair<qint32, qsizetype>> byId;
        if (span <= 4 * qint64(order.size()) + 1024) {
            rankOf.assign(size_t(span), -1);
            for (qsizetype i = 0; i < order.size(); ++i)
                rankOf[size_t(qint64(order[i].id) - lo)] = i;
        } else {
            byId.reserve(size_t(order.size()));
            for (qsizetype i = 0; i < order.size(); ++i)
                byId.emplace_back(order[i].id, i);
            std::sort(byId.begin(), byId.end());
        }
        size_t next = 0;
        sqlite3_stmt* st = scan.contents.get();
        if (st) {
            sqlite3_reset(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const qint32 id = qint32(sqlite3_column_int64(st, 0));
                if (!rankOf.empty()) {
                    if (id > hi)
                        break;
                    if (id >= lo && rankOf[size_t(qint64(id) - lo)] >= 0)
                        test(st, id, rankOf[size_t(qint64(id) - lo)]);
                    continue;
                }
                while (next < byId.size() && byId[next].first < id)
                    ++next;
                if (next >= byId.size())
                    break;
                if (byId[next].first == id)
                    test(st, id, byId[next++].second);
            }
            scan.contents.done();
        }
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank < b.rank; });
    } else {
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (scan.content.runFor(order[i].id))
                test(scan.content.get(), order[i].id, i);
            scan.content.done();
        }
    }
    lvw.items.reserve(lvw.items.size() + hits.size());
    // Entries of one folder share its path.
    qint32 pathOf = -1;
    QString path;
    TreeFacts f;
    for (const Hit& h : std::as_const(hits)) {
        const SearchScan::Place& at = order[h.rank];
        if (at.folder != pathOf) {
            path = scan.path(at.folder);
            pathOf = at.folder;
        }
        if (!scan.facts(at.id, f) || f.path)
            continue;  // an empty folder read from the parent index
        ++count;
        // A media file kept on disk shows its own size, not the head stored in the library.
        addRow(lvw, at.id, f.title, path, (f.attr & 0x400) ? m_media.fileSize(at.id) : h.size, h.gs, false);
    }
}

// The whole library (ids unique): the content table read straight through, and only the rows that hold the key
// placed in the folder walk's order: the folders from the root down to each one's folder, compared folder by
// folder (a folder's own entries before its sub-folders, each in id order). A row whose parent chain does not
// come down from the root through folders, or that lies in a locked folder, is none of the walk's.
void LibrarySearch::searchAllNR(const QByteArray& key, ListView& lvw, const QString& filter, qint32& count,
                                SearchScan& scan)
{
    struct Hit {
        qint32 id, size, folder;
        QString gs;
        QList<qint32> down;  // the folders from below the root to the entry's own
        bool kept;
    };
    QList<Hit> hits;
    // A large table is read in pieces of ids on the pool's threads, each on a side connection with readers of
    // its own; the pieces' hits joined in order are the hits of one pass in id order.
    struct Found {
        qint32 id, size;
        QString gs;
    };
    qint64 lo = 0, hi = 0;
    if (scan.nrRange.runFor(0) && sqlite3_column_type(scan.nrRange.get(), 0) != SQLITE_NULL) {
        lo = qMax<qint64>(sqlite3_column_int64(scan.nrRange.get(), 0), std::numeric_limits<qint32>::min());
        hi = qMin<qint64>(sqlite3_column_int64(scan.nrRange.get(), 1), std::numeric_limits<qint32>::max());
    }
    scan.nrRange.done();
    const qint64 span = qMax<qint64>(0, hi - lo + 1);
    bool read = false;
    if (span >= kIdsInPieces && scan.idsAreRowIds(m_tables.nrTab())) {
        // The library's side connections, kept from the last search unless it changed since.
        SideReads* kept = m_tables.keptSideReads();
        if (kept && kept->usable()) {
            SideReads& side = *kept;
            const QByteArray sql = contentSql(m_tables.nrTab(), QStringLiteral(" WHERE id BETWEEN ?1 AND ?2")).toUtf8();
            const QByteArray nrTab = m_tables.nrTab().toUtf8();
            const size_t count = size_t(qMin<qint64>(256, span / 4096));
            const qint64 per = (span + qint64(count) - 1) / qint64(count);
            std::vector<std::vector<Found>> found(count);
            // The tree records of each piece's hits and of the folders above them, read there too (the same
            // look-ups one after another here cost 15 to 25 ms at a million entries and a thousand hits).
            std::vector<std::vector<std::pair<qint32, TreeFacts>>> facts(count);
            const QByteArray treeSql = QStringLiteral("SELECT pid, attr, path, bt FROM %1 WHERE id = ?1 AND %2")
                                           .arg(dao::quotedName(m_tables.treeTab()), kSoundTree)
                                           .toUtf8();
            const qint32 type = scan.encodeType;
            const quint32 scrambleKey = m_codec.key();
            // One range for each thread, on one side connection in one read transaction, taking the pieces one
            // after another as they come (a range for each piece began and ended a transaction for each).
            std::atomic<size_t> nextPiece{0};
            const size_t threads = size_t(qMax(1, coffrel::poolThreads()));
            RangeRun pieces(qMin(threads, count), 1, 0, [&](size_t, size_t) {
                if (nextPiece.load(std::memory_order_relaxed) >= count)
                    return;  // a helper that came late: no connection opened for nothing
                SideReads::Lease lease(side);
                if (!lease)
                    return;
                ContentRows rows(lease.handle(), nrTab);
                QString gs;
                qint32 sz = 0;
                for (size_t k; !side.failed() && (k = nextPiece.fetch_add(1)) < count;) {
                    sqlite3_stmt* st = lease.statement(sql);
                    if (!st)
                        return;
                    sqlite3_bind_int64(st, 1, lo + qint64(k) * per);
                    sqlite3_bind_int64(st, 2, qMin(hi, lo + qint64(k + 1) * per - 1));
                    int rc;
                    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                        if (holdsKey(st, key, filter, rows, type, scrambleKey, sz, gs))
                            found[k].push_back({qint32(sqlite3_column_int64(st, 0)), sz, gs});
                    if (rc != SQLITE_DONE)
                        side.setFailed();
                    if (found[k].empty() || side.failed())
                        continue;
                    sqlite3_stmt* ts = lease.statement(treeSql);
                    if (!ts)
                        return;
                    // Up each hit's parent chain to the root, each record once in the piece; a chain that
                    // loops or runs deeper is left to the look-ups after.
                    QSet<qint32> met;
                    for (const Found& h : found[k]) {
                        qint32 cur = h.id;
                        for (int depth = 0; depth < 256 && cur != 1 && cur > 0 && !met.contains(cur); ++depth) {
                            met.insert(cur);
                            sqlite3_reset(ts);
                            sqlite3_bind_int(ts, 1, cur);
                            if (sqlite3_step(ts) != SQLITE_ROW)
                                break;
                            TreeFacts f{qint32(sqlite3_column_int64(ts, 0)), qint32(sqlite3_column_int64(ts, 1)),
                                        sqlite3_column_int64(ts, 2) != 0, columnText(ts, 3)};
                            facts[k].emplace_back(cur, f);
                            cur = f.pid;
                        }
                    }
                    sqlite3_reset(ts);
                }
            });
            // Every thread has pieces enough: the helpers are woken at once, not after the calling thread has timed
            // a first piece alone (as RangeRun::run does for a job that may be small), which held every other
            // thread back by one piece's time. With one transaction a thread, about 5 ms of a search of 60 to 70 ms
            // at a million entries on 15 threads (0.1 of the raw pass's time).
            pieces.start();
            pieces.finish();
            if (!side.failed()) {
                for (const auto& piece : found)
                    for (const Found& h : piece)
                        hits.append({h.id, h.size, 0, h.gs, {}, false});
                for (const auto& piece : facts)
                    for (const auto& [id, f] : piece)
                        scan.know(id, f);
                read = true;
            }
        }
    }
    if (sqlite3_stmt* st = read ? nullptr : scan.contents.get()) {
        // The largest row id stands for the number of rows: counting them would read the whole table once
        // more before the search reads it.
        if (span >= 4096)
            mapForBulkRead(m_tables.db(), databaseFileBytes(m_tables.db()));
        QString gs;
        qint32 sz = 0;
        sqlite3_reset(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            if (holdsKey(st, key, filter, scan.reader, scan.encodeType, m_codec.key(), sz, gs))
                hits.append({qint32(sqlite3_column_int64(st, 0)), sz, 0, gs, {}, false});
        scan.contents.done();
    }
    TreeFacts f;
    auto placed = [&](Hit& h) {
        if (!scan.facts(h.id, f) || f.path)
            return false;
        h.folder = f.pid;
        QSet<qint32> met;
        for (qint32 cur = h.folder; cur != 1;) {
            if (cur <= 0 || met.contains(cur) || !scan.facts(cur, f) || !f.path)
                return false;
            met.insert(cur);
            h.down.prepend(cur);
            cur = f.pid;
        }
        return !scan.locked(h.folder);
    };
    for (Hit& h : hits)
        h.kept = placed(h);
    hits.removeIf([](const Hit& h) { return !h.kept; });
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        const qsizetype n = qMin(a.down.size(), b.down.size());
        for (qsizetype i = 0; i < n; ++i)
            if (a.down[i] != b.down[i])
                return a.down[i] < b.down[i];
        if (a.down.size() != b.down.size())
            return a.down.size() < b.down.size();
        return a.id < b.id;
    });
    lvw.items.reserve(lvw.items.size() + hits.size());
    qint32 pathOf = -1;
    QString path;
    for (const Hit& h : std::as_const(hits)) {
        if (h.folder != pathOf) {
            path = scan.path(h.folder);
            pathOf = h.folder;
        }
        scan.facts(h.id, f);
        ++count;
        addRow(lvw, h.id, f.title, path, (f.attr & 0x400) ? m_media.fileSize(h.id) : h.size, h.gs, false);
    }
}

qint32 LibrarySearch::searchKeyToLVWNR(const QString& key1, ListView& lvw, qint32 id, const QString& gs)
{
    if (id == 0 || !m_tables.isOpen())
        return 0;
    initSearchListView(lvw, 5);
    qint32 count = 0;
    ReadScope read(m_tables.db());
    SearchScan scan(*this, m_tables.db(), m_tables.treeTab(), m_tables.nrTab());
    scan.encodeType = m_codec.encodeType();
    searchNRToLVW(coffrel::toGB(key1), lvw, id, gs, count, scan);
    return count;
}

qint64 LibrarySearch::changeMark(qint64& dataVersion)
{
    dataVersion = -1;
    if (auto q = m_tables.db()->openQuery(QStringLiteral("PRAGMA data_version")); q && q->next())
        dataVersion = q->value(0).toLongLong();
    return qint64(sqlite3_total_changes64(m_tables.db()->handle()));
}

namespace {
// One tree row into the index's buffers (its record and title), which are vectors or fixed regions.
template <class Rows, class Units>
void appendTreeRow(sqlite3_stmt* st, Rows& rows, Units& titles, qint32& id, bool& path)
{
    path = sqlite3_column_int64(st, 2) != 0;
    const QString title = columnText(st, 3);
    const size_t at = titles.size();
    const size_t len = size_t(title.size());
    id = qint32(sqlite3_column_int64(st, 0));
    rows.push_back({id, qint32(sqlite3_column_int64(st, 1)), qint32(sqlite3_column_int64(st, 4)),
                    qint32(sqlite3_column_int64(st, 5)), quint32(at), quint32(len), 0, path});
    const auto* t = reinterpret_cast<const char16_t*>(title.constData());
    titles.insert(titles.end(), t, t + len);
}

// UTF-8 of at most n bytes decoded to out (room for n units) and trimmed as QString::trimmed() trims, without a
// string of its own; false for bytes the decoder would have to mend (a broken or overlong sequence, an encoded
// surrogate) or that open with a byte order mark: those go through QString::fromUtf8. At a million titles the
// string of each was 3 to 4 per cent of the first pinyin search's threads' time (the allocation, the copy, the
// trim's own string).
bool decodeTrimmedUtf8(const unsigned char* s, size_t n, char16_t* out, size_t& len)
{
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return false;
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out[o++] = c;
            ++i;
            continue;
        }
        auto cont = [&](size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF && cont(1)) {
            out[o++] = char16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
            const char32_t u = (char32_t(c & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return false;
            out[o++] = char16_t(u);
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            const char32_t u = (char32_t(c & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) |
                               (char32_t(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF)
                return false;
            out[o++] = QChar::highSurrogate(u);
            out[o++] = QChar::lowSurrogate(u);
            i += 4;
        } else {
            return false;
        }
    }
    size_t b = 0, e = o;
    while (b < e && QChar::isSpace(char32_t(out[b])))
        ++b;
    while (e > b && QChar::isSpace(char32_t(out[e - 1])))
        --e;
    if (b > 0)
        std::memmove(out, out + b, (e - b) * sizeof(char16_t));
    len = e - b;
    return true;
}

// Room is made for the titles of at most this many tree ids.
constexpr qint64 kMostRoom = qint64(1) << 22;
// The room a piece has for each of its ids' titles: more than most titles need (a camera's file names are 19 to
// 23 units; with 16 a library of them would overflow every piece and be read again in one pass). Room not
// filled is never touched, and room is never on huge pages: it costs address space only.
constexpr size_t kUnitsPerTitle = 32;

// A fixed region of a buffer filled like a vector (what appendTreeRow asks of one); what does not fit is
// refused and marked.
template <class T>
struct FixedRegion {
    T* at;
    size_t cap, used = 0;
    bool overflow = false;
    size_t size() const { return used; }
    T* end() { return at + used; }
    void push_back(const T& v)
    {
        if (used < cap)
            at[used++] = v;
        else
            overflow = true;
    }
    void insert(T*, const T* b, const T* e)
    {
        const size_t n = size_t(e - b);
        if (cap - used >= n) {
            std::copy(b, e, at + used);
            used += n;
        } else {
            overflow = true;
        }
    }
};

// What a piece's rows go into: its regions of the index's room, the folders and the matched entries met.
template <class Row>
struct PieceFill {
    FixedRegion<Row> rows;
    FixedRegion<char16_t> titles;
    quint32 unit0;    // the titles region's place in the whole room
    bool utf8;        // the file keeps its texts in UTF-8: a title's stored bytes are its text
    bool matching;    // entries are matched on key, and only the folders and the matched entries kept
    QStringView key;  // the pinyin key
    std::vector<std::pair<qint32, size_t>>* folders;  // id, row in the piece
    std::vector<size_t>* matched;                     // rows in the piece

    // The SQL function the piece's select runs on each of its rows, coffrel_piece_row(id, pid, path, bt, size,
    // attr), made on each connection with the place of its thread's present fill as its data (given as a bound
    // pointer, the engine compared the pointer's type name on every row: 2 per cent of the pass): the row into the
    // fill, its title decoded straight into its room, and matched while it is at hand (an entry that does not match is
    // then not kept); a row whose parent is no sound id (not an integer of 32 bits) is left out as the whole tree's
    // select leaves it out. It answers 0, so the select gives no row: the values are read where the engine holds them,
    // with none of the calls that take a result row's columns one by one (nine a row; at a million entries on one
    // thread, 300 ms of the pass's 1.8 G instructions against 210 ms and 1.3 G here).
    static void take(sqlite3_context* c, int, sqlite3_value** v)
    {
        sqlite3_result_int(c, 0);
        PieceFill* fill = *static_cast<PieceFill**>(sqlite3_user_data(c));
        if (fill && !fill->rows.overflow && !fill->titles.overflow)
            fill->append(v);
    }

private:
    void append(sqlite3_value** v)
    {
        if (sqlite3_value_type(v[1]) != SQLITE_INTEGER)
            return;
        const qint64 pid = sqlite3_value_int64(v[1]);
        if (pid < std::numeric_limits<qint32>::min() || pid > std::numeric_limits<qint32>::max())
            return;
        const bool path = sqlite3_value_int64(v[2]) != 0;
        const size_t at = titles.size();
        size_t len = 0;
        if (const int type = sqlite3_value_type(v[3]); type != SQLITE_NULL) {
            // A text of a UTF-8 file is taken as it lies (asked for as text, the engine copies it first to end it
            // with a NUL).
            const auto* text = static_cast<const unsigned char*>(
                utf8 && type == SQLITE_TEXT ? sqlite3_value_blob(v[3]) : sqlite3_value_text(v[3]));
            const size_t bytes = size_t(sqlite3_value_bytes(v[3]));
            if (titles.cap - titles.used >= bytes && decodeTrimmedUtf8(text, bytes, titles.end(), len)) {
                titles.used += len;
            } else {
                const QString title = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[3])),
                                                        sqlite3_value_bytes(v[3]))
                                          .trimmed();
                len = size_t(title.size());
                const auto* t = reinterpret_cast<const char16_t*>(title.constData());
                titles.insert(titles.end(), t, t + len);
            }
        }
        if (titles.overflow)
            return;  // titles too long for their room: the table is read again in one pass
        const qint32 id = qint32(sqlite3_value_int64(v[0]));
        bool hit = false;
        if (matching && !path && id != qint32(pid)) {
            hit = containsPYCode(QStringView(titles.at + at, qsizetype(len)), key);
            if (!hit) {
                titles.used = at;  // only the folders and the matched entries are kept
                return;
            }
        }
        rows.push_back({id, qint32(pid), qint32(sqlite3_value_int64(v[4])), qint32(sqlite3_value_int64(v[5])),
                        quint32(at + unit0), quint32(len), 0, path});
        if (rows.overflow)
            return;
        if (path)
            folders->emplace_back(id, rows.size() - 1);
        else if (hit)
            matched->push_back(rows.size() - 1);
    }
};

// The stored formats of chosen content rows on one connection, each given as a code: 1 + its place in
// `formats`, where it stands in lower case as the searches show it (FormatText); an entry without a content row
// has the empty format. A range of ids dense with chosen rows is read in one pass over its content rows; a
// sparse one row by row, through a handle on the format column moved from row to row, which costs a third of
// a select of each row (at a million entries, 200,000 rows one in five: 140 ms on one thread against 200 ms for
// the pass over all rows and 180 ms for a select of each); a row the handle cannot read (no content row, a
// format that is no text) and the texts of a file that does not keep them in UTF-8 are read by the select.
class FormatReads {
public:
    // The codes' formats go to `formats`.
    FormatReads(sqlite3* db, const QByteArray& nrTab, bool utf8, QStringList& formats)
        : m_formats(formats), m_db(db), m_nrTab(nrTab), m_utf8(utf8), m_handles(utf8)
    {
    }
    ~FormatReads()
    {
        if (m_blob)
            sqlite3_blob_close(m_blob);
        for (sqlite3_stmt* st : {m_one, m_range})
            if (st)
                sqlite3_finalize(st);
    }
    FormatReads(const FormatReads&) = delete;
    FormatReads& operator=(const FormatReads&) = delete;

    // The codes of the content rows ids[i] (ascending) into codes[i]; false when a read failed.
    bool read(const qint32* ids, size_t n, quint16* codes)
    {
        if (n == 0)
            return true;
        const qint64 span = qint64(ids[n - 1]) - ids[0] + 1;
        if (qint64(n) * kDenseShare >= span)
            return readRange(ids, n, codes);
        for (size_t i = 0; i < n; ++i)
            if (!readOne(ids[i], codes[i]))
                return false;
        return true;
    }

private:
    // One in this many ids of a range chosen or more: the range is read in one pass.
    static constexpr qint64 kDenseShare = 3;
    // Rows the handle could not read before it is given up on this connection (each costs it a fresh opening).
    static constexpr int kMostHandleMisses = 16;

    // A range's content rows in one pass, its chosen ones picked by the pass's own functions (below): a row not
    // chosen costs a step and a call, its format is not even read, and no row leaves the engine (at a million
    // entries, 200,000 rows one in five, 0.57 G instructions on one thread against 0.99 G for the formats of every
    // row read out of the select). The functions are made with the reads as their data, whose present fill they
    // take.
    struct RangeFill {
        FormatReads* reads;
        const qint32* ids;
        size_t n, next;
        quint16* codes;
    };
    static void pick(sqlite3_context* c, int, sqlite3_value** v)
    {
        RangeFill* f = static_cast<FormatReads*>(sqlite3_user_data(c))->m_fill;
        const qint64 id = sqlite3_value_int64(v[0]);
        while (f && f->next < f->n && f->ids[f->next] < id)
            f->codes[f->next++] = f->reads->codeOf({});  // no content row
        sqlite3_result_int(c, f && f->next < f->n && f->ids[f->next] == id);
    }
    static void take(sqlite3_context* c, int, sqlite3_value** v)
    {
        sqlite3_result_int(c, 0);
        RangeFill* f = static_cast<FormatReads*>(sqlite3_user_data(c))->m_fill;
        if (!f || f->next >= f->n)
            return;
        // A text of a UTF-8 file as it lies (asked for as text, the engine copies it first to end it with a NUL).
        const int type = sqlite3_value_type(v[0]);
        const void* text = type == SQLITE_NULL                       ? nullptr
                           : f->reads->m_utf8 && type == SQLITE_TEXT ? sqlite3_value_blob(v[0])
                                                                     : sqlite3_value_text(v[0]);
        const QByteArray raw =
            text ? QByteArray::fromRawData(static_cast<const char*>(text), sqlite3_value_bytes(v[0])) : QByteArray();
        f->codes[f->next++] = f->reads->codeOf(raw);
    }

    bool readRange(const qint32* ids, size_t n, quint16* codes)
    {
        if (!m_range) {
            if (sqlite3_create_function_v2(m_db, "coffrel_format_pick", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, pick,
                                           nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_create_function_v2(m_db, "coffrel_format_take", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, take,
                                           nullptr, nullptr, nullptr) != SQLITE_OK ||
                !prepare("SELECT 1 FROM %1 WHERE id BETWEEN ?1 AND ?2 AND "
                         "CASE WHEN coffrel_format_pick(id) THEN coffrel_format_take(gs) END",
                         m_range))
                return false;
        }
        RangeFill fill{this, ids, n, 0, codes};
        sqlite3_bind_int(m_range, 1, ids[0]);
        sqlite3_bind_int(m_range, 2, ids[n - 1]);
        m_fill = &fill;
        int rc;
        while ((rc = sqlite3_step(m_range)) == SQLITE_ROW) {
        }
        sqlite3_reset(m_range);
        m_fill = nullptr;
        if (rc != SQLITE_DONE)
            return false;
        for (; fill.next < n; ++fill.next)
            codes[fill.next] = codeOf({});
        return true;
    }

    bool readOne(qint32 id, quint16& code)
    {
        if (m_handles) {
            const int rc = m_blob ? sqlite3_blob_reopen(m_blob, id)
                                  : sqlite3_blob_open(m_db, "main", m_nrTab.constData(), "gs", id, 0, &m_blob);
            if (rc == SQLITE_OK) {
                const int bytes = sqlite3_blob_bytes(m_blob);
                if (m_buffer.size() != bytes)
                    m_buffer.resize(bytes);
                if (sqlite3_blob_read(m_blob, m_buffer.data(), bytes, 0) == SQLITE_OK) {
                    code = codeOf(m_buffer);
                    return true;
                }
            }
            if (m_blob)
                sqlite3_blob_close(m_blob);  // a handle that failed answers nothing more
            m_blob = nullptr;
            m_handles = ++m_misses < kMostHandleMisses;
        }
        if (!m_one && !prepare("SELECT gs FROM %1 WHERE id = ?1", m_one))
            return false;
        sqlite3_bind_int(m_one, 1, id);
        const int rc = sqlite3_step(m_one);
        code = codeOf(rc == SQLITE_ROW ? textOf(m_one, 0) : QByteArray());  // no row: no content row
        sqlite3_reset(m_one);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    bool prepare(const char* sql, sqlite3_stmt*& st)
    {
        const QByteArray text = QString::fromLatin1(sql).arg(dao::quotedName(QString::fromUtf8(m_nrTab))).toUtf8();
        return sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK && st;
    }

    // A stored format as FormatText reads it (empty for NULL); it points into the statement's row.
    static QByteArray textOf(sqlite3_stmt* st, int col)
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return t ? QByteArray::fromRawData(t, sqlite3_column_bytes(st, col)) : QByteArray();
    }

    // The code of a stored text (none: the empty format), the same stored text as the last one at once; 0 beyond
    // the most codes, left to the search.
    quint16 codeOf(const QByteArray& raw)
    {
        if (m_lastCode != 0 && raw == m_lastRaw)
            return m_lastCode;
        auto it = m_codes.constFind(raw);
        if (it == m_codes.cend()) {
            if (m_formats.size() >= 0xFFFE)
                return 0;
            m_formats.append(QString::fromUtf8(raw).trimmed().toLower());
            it = m_codes.insert(QByteArray(raw.constData(), raw.size()), quint16(m_formats.size()));
        }
        m_lastRaw = it.key();
        return m_lastCode = *it;
    }

    QStringList& m_formats;
    sqlite3* m_db;
    QByteArray m_nrTab;
    bool m_utf8;     // the file keeps its texts in UTF-8: the stored bytes are the text
    bool m_handles;  // the handle reads this file's formats
    int m_misses = 0;
    sqlite3_blob* m_blob = nullptr;
    sqlite3_stmt* m_one = nullptr;
    sqlite3_stmt* m_range = nullptr;
    RangeFill* m_fill = nullptr;  // the range being read
    QByteArray m_buffer, m_lastRaw;
    quint16 m_lastCode = 0;
    QHash<QByteArray, quint16> m_codes;
};
}  // namespace

bool LibrarySearch::titleIndex(SearchScan& scan, const std::function<void()>& letEventsRun, PieceMatch* match)
{
    TitleIndex& x = m_titles;
    if (m_ahead.valid()) {
        // The titles read ahead since the opening, when they are read; a read still running is stopped (within
        // a piece) and waited for, events running, and the titles are read here on the pool's threads.
        if (m_ahead.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            if (m_aheadSide)
                m_aheadSide->setFailed();
            if (m_aheadFormatSide)
                m_aheadFormatSide->setFailed();
        }
        while (m_ahead.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            letEventsRun();
        m_aheadSide.reset();
        m_aheadFormatSide.reset();
        const bool read = m_ahead.get();
        if (read && m_tables.isOpen() && m_aheadTitles.serial == m_tables.openSerial())
            x = std::move(m_aheadTitles);
        m_aheadTitles = TitleIndex();
        if (!m_tables.isOpen())
            return false;
    }
    qint64 version = -1;
    const qint64 changes = changeMark(version);
    if (x.serial == m_tables.openSerial() && x.treeTab == m_tables.treeTab() && x.nrTab == m_tables.nrTab() &&
        x.changes == changes && x.dataVersion == version && version != -1)
        return true;
    x = TitleIndex();
    if (!scan.treeIdsUnique())
        return false;
    sqlite3_stmt* st = scan.wholeTree.get();
    if (!st)
        return false;
    // The ids are the row ids: a table of many is read in pieces of ids on the pool's threads, each on a side
    // connection, straight into the index's room; the pieces joined in id order are the table's order.
    qint64 lo = 0, hi = 0;
    if (scan.idRange.runFor(0) && sqlite3_column_type(scan.idRange.get(), 0) != SQLITE_NULL) {
        lo = qMax<qint64>(sqlite3_column_int64(scan.idRange.get(), 0), std::numeric_limits<qint32>::min());
        hi = qMin<qint64>(sqlite3_column_int64(scan.idRange.get(), 1), std::numeric_limits<qint32>::max());
    }
    scan.idRange.done();
    const qint64 span = qMax<qint64>(0, hi - lo + 1);
    if (span >= kIdsInPieces && span <= kMostRoom && SideReads(m_tables.db()).usable() &&
        titlesInPieces(lo, hi, letEventsRun, match))
        return match || indexRead();
    // One pass here. Room for every row at once (the ids are the row ids, so their span is at least their
    // number): growing the buffers row by row would copy them again and again. Ids far apart are counted.
    x = TitleIndex();
    qint64 n = span;
    if (n > kMostRoom) {
        n = scan.treeCount.runFor(0) ? sqlite3_column_int64(scan.treeCount.get(), 0) : 0;
        scan.treeCount.done();
    }
    if (n > 0) {
        x.rows.reserve(size_t(n));
        x.titles.reserve(size_t(n) * 16);
    }
    sqlite3_reset(st);
    int rc;
    qint32 id;
    bool path;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        appendTreeRow(st, x.rows, x.titles, id, path);
        if (path)
            x.folders.insert(id, qsizetype(x.rows.size() - 1));
        if ((x.rows.size() & 1023) == 0)
            letEventsRun();
    }
    scan.wholeTree.done();
    if (rc != SQLITE_DONE)
        x = TitleIndex();
    return rc == SQLITE_DONE && indexRead();
}

bool LibrarySearch::indexRead()
{
    TitleIndex& x = m_titles;
    if (!m_tables.isOpen() || x.titles.size() > 0xFFFFFFFFu) {
        x = TitleIndex();
        return false;
    }
    x.serial = m_tables.openSerial();
    x.treeTab = m_tables.treeTab();
    x.nrTab = m_tables.nrTab();
    x.changes = changeMark(x.dataVersion);
    return true;
}

// The ids are row ids within 32 bits by the range; each row goes to its thread's fill (PieceFill), which asks
// for the parent's soundness.
static QByteArray piecesSql(const QString& treeTab)
{
    return QStringLiteral(
               "SELECT 1 FROM %1 WHERE id BETWEEN ?1 AND ?2 AND "
               "coffrel_piece_row(id, pid, path, bt, size, attr)")
        .arg(dao::quotedName(treeTab))
        .toUtf8();
}

// The formats of the matched entries, read on the titles' connections as each piece's titles are matched.
struct LibrarySearch::FormatPieces {
    QByteArray nrTab;
    bool utf8 = false;                // the file keeps its texts in UTF-8: the stored bytes are the text
    std::atomic<bool> failed{false};  // a read failed: the formats are left to the search
};

bool LibrarySearch::titlesInPieces(qint64 lo, qint64 hi, const std::function<void()>& letEventsRun, PieceMatch* match)
{
    SideReads side(m_tables.db());
    // The formats of the matched entries, the only ones the search lists, are read as each piece's titles are
    // matched, on the same thread and connection (a failed read there leaves the titles whole and the formats
    // to the search), under the read ahead's bound on the file's size; the rest are read by the later searches
    // that list them. Those of all entries, read beside the titles on connections of their own, were a pass
    // over every content row: at a million entries and 200,000 hits, about as long as the titles' own pass.
    std::unique_ptr<FormatPieces> formats;
    if (match && databaseFileBytes(m_tables.db()) <= kFormatsAheadBytes &&
        idsAreRowIds(m_tables.db(), m_tables.nrTab())) {
        formats = std::make_unique<FormatPieces>();
        formats->nrTab = m_tables.nrTab().toUtf8();
        formats->utf8 = storesUtf8(m_tables.db()->handle());
    }
    TitleIndex& into = match ? match->found : m_titles;
    if (readPieces(into, side, piecesSql(m_tables.treeTab()), lo, hi, letEventsRun, 0, formats.get(), match))
        return true;
    into = TitleIndex();
    return false;
}

void LibrarySearch::readTitlesAhead(std::shared_ptr<void> leftovers)
{
    if (m_ahead.valid() || !m_tables.isOpen() || !m_tables.db())
        return;
    SearchScan scan(*this, m_tables.db(), m_tables.treeTab(), m_tables.nrTab());
    if (!scan.treeIdsUnique())
        return;
    qint64 lo = 0, hi = 0;
    if (scan.idRange.runFor(0) && sqlite3_column_type(scan.idRange.get(), 0) != SQLITE_NULL) {
        lo = qMax<qint64>(sqlite3_column_int64(scan.idRange.get(), 0), std::numeric_limits<qint32>::min());
        hi = qMin<qint64>(sqlite3_column_int64(scan.idRange.get(), 1), std::numeric_limits<qint32>::max());
    }
    scan.idRange.done();
    const qint64 span = qMax<qint64>(0, hi - lo + 1);
    auto side = std::make_shared<SideReads>(m_tables.db());
    if (span < kIdsInPieces || span > kMostRoom || !side->usable())
        return;
    // The formats on connections of their own (a failed read there leaves the titles whole).
    std::shared_ptr<SideReads> formatSide;
    if (databaseFileBytes(m_tables.db()) <= kFormatsAheadBytes && scan.idsAreRowIds(m_tables.nrTab())) {
        formatSide = std::make_shared<SideReads>(m_tables.db());
        if (!formatSide->usable())
            formatSide.reset();
    }
    const QByteArray formatSql =
        QStringLiteral("SELECT id, gs FROM %1 WHERE id BETWEEN ?1 AND ?2 ORDER BY id")
            .arg(dao::quotedName(m_tables.nrTab()))
            .toUtf8();
    // Marked with the library's state before a row is read: should it change meanwhile, the marks no longer
    // match and the search reads the titles again.
    TitleIndex& x = m_aheadTitles;
    x = TitleIndex();
    x.serial = m_tables.openSerial();
    x.treeTab = m_tables.treeTab();
    x.nrTab = m_tables.nrTab();
    x.changes = changeMark(x.dataVersion);
    // The titles on this thread and one more, the formats on a third beside them: the pool's threads stay free
    // for what the user does meanwhile. The formats go to the titles once both are read. A million titles: the
    // first search a second after the opening took 313 ms with the titles read on one thread (load 7), 228 ms
    // with two (load 4; bench/library_walks.cpp).
    m_aheadSide = side;
    m_aheadFormatSide = formatSide;
    m_ahead = std::async(std::launch::async,
                         [this, side, formatSide, formatSql, sql = piecesSql(m_tables.treeTab()), lo, hi,
                          leftovers = std::move(leftovers)]() mutable {
                             leftovers.reset();
                             FormatCodes codes;
                             std::future<bool> formats;
                             if (formatSide)
                                 formats = std::async(std::launch::async, [&] {
                                     SideReads::Lease lease(*formatSide);
                                     sqlite3_stmt* st = lease.statement(formatSql);
                                     return st && readFormats(codes, *formatSide, st, lo, hi);
                                 });
                             const bool read = readPieces(
                                 m_aheadTitles, *side, sql, lo, hi, [] {}, 2);
                             if (formats.valid() && formats.get() && read)
                                 takeFormats(m_aheadTitles, codes, lo);
                             return read;
                         });
}

bool LibrarySearch::readFormats(FormatCodes& out, SideReads& side, sqlite3_stmt* st, qint64 lo, qint64 hi)
{
    out.byId.assign(size_t(hi - lo + 1), 0);
    sqlite3_bind_int64(st, 1, lo);
    sqlite3_bind_int64(st, 2, hi);
    FormatText text;
    const QChar* lastText = nullptr;  // the same stored text gives the same string: one look-up for each run
    quint16 lastCode = 0;
    int rc;
    qint64 n = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if ((++n & 4095) == 0 && side.failed())
            return false;  // stopped
        const qint64 id = sqlite3_column_int64(st, 0);
        const QString gs = text(st, 1);
        if (lastCode == 0 || gs.constData() != lastText) {
            auto code = out.codes.constFind(gs);
            if (code == out.codes.cend() && out.formats.size() < kBeyondKept - 1) {
                out.formats.append(gs);
                code = out.codes.insert(gs, quint16(out.formats.size()));
            }
            // Beyond the kept formats: left to the search to read.
            lastCode = code != out.codes.cend() ? *code : kBeyondKept;
            lastText = gs.constData();
        }
        out.byId[size_t(id - lo)] = lastCode;
    }
    return rc == SQLITE_DONE;
}

void LibrarySearch::takeFormats(TitleIndex& x, FormatCodes& f, qint64 lo)
{
    // An entry without a content row has the empty format, as the search's own look-up gives it.
    quint16 none = 0;
    auto noFormat = [&] {
        if (none == 0) {
            auto code = f.codes.constFind(QString());
            if (code == f.codes.cend() && f.formats.size() < kBeyondKept - 1) {
                f.formats.append(QString());
                code = f.codes.insert(QString(), quint16(f.formats.size()));
            }
            none = code != f.codes.cend() ? *code : 0;
        }
        return none;
    };
    for (TitleIndex::Row& r : x.rows) {
        if (r.path)
            continue;
        const size_t at = size_t(qint64(r.id) - lo);
        if (at < f.byId.size() && f.byId[at] != kBeyondKept)
            r.format = f.byId[at] != 0 ? f.byId[at] : noFormat();
    }
    x.formats = std::move(f.formats);
    x.formatCodes = std::move(f.codes);
}

LibrarySearch::~LibrarySearch()
{
    if (m_ahead.valid())
        m_ahead.wait();
}

bool LibrarySearch::readPieces(TitleIndex& x, SideReads& side, const QByteArray& sql, qint64 lo, qint64 hi,
                               const std::function<void()>& letEventsRun, int threads, FormatPieces* formats,
                               PieceMatch* match)
{
    // Each piece of ids fills its own region of the room made for its ids; the rows are then moved together in
    // id order. The titles stay where their pieces wrote them: room not filled is never touched, so it costs
    // no memory.
    const size_t span = size_t(hi - lo + 1);
    x.rows.resize(span);  // room, not filled: the allocator leaves it untouched
    x.titles.resize(span * kUnitsPerTitle);
    struct Piece {
        size_t first = 0, rows = 0;                      // the region's first id (from lo) and the rows read
        std::vector<std::pair<qint32, size_t>> folders;  // id, row in the piece
        std::vector<size_t> matched;                     // rows in the piece
        std::vector<quint16> formats;                    // of the matched rows: codes of the reader `reader`
        size_t reader = 0;
    };
    // Short pieces: the last ones, which the calling thread may have to wait for when a helper holding one lost
    // its core, are short too. In 64 pieces at a million entries and load 20 the caller waited 15 to 45 ms
    // for the last of them.
    const size_t count = size_t(qMin<qint64>(256, qint64(span) / 4096));
    const size_t per = (span + count - 1) / count;
    std::vector<Piece> pieces(count);
    // One format reader for each thread that reads pieces.
    const size_t workers = threads == 0 ? qMin(size_t(qMax(1, poolThreads())), count) : size_t(threads);
    std::vector<QStringList> readerFormats(formats && match ? workers : 0);  // each reader's formats
    std::atomic<size_t> nextReader{0};
    if (match) {
        match->rows.clear();
        match->done = false;
    }
    QThread* caller = QThread::currentThread();
    // Each thread takes the pieces one after another as they come, on one connection in one read transaction,
    // so a thread that loses its core holds up at most the piece it reads.
    std::atomic<size_t> next{0};
    auto work = [&] {
        if (next.load(std::memory_order_relaxed) >= count)
            return;  // a helper that came late: no connection opened for nothing
        SideReads::Lease lease(side);
        std::optional<FormatReads> reader;  // ends before the lease
        size_t readerAt = 0;
        if (!readerFormats.empty() && lease && (readerAt = nextReader.fetch_add(1)) < readerFormats.size())
            reader.emplace(lease.handle(), formats->nrTab, formats->utf8, readerFormats[readerAt]);
        else if (!readerFormats.empty())
            formats->failed = true;
        std::vector<qint32> matchedIds;
        // The function the select calls on each row, on this connection, given the place of this thread's
        // present fill (made again for each job, whose thread's place it is).
        PieceFill<TitleIndex::Row>* current = nullptr;
        if (lease && sqlite3_create_function_v2(lease.handle(), "coffrel_piece_row", 6, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                &current, PieceFill<TitleIndex::Row>::take, nullptr, nullptr,
                                                nullptr) != SQLITE_OK)
            side.setFailed();
        const bool utf8 = lease && storesUtf8(lease.handle());
        for (size_t k; !side.failed() && (k = next.fetch_add(1)) < count;) {
            sqlite3_stmt* st = lease.statement(sql);
            if (!st)
                return;
            Piece& p = pieces[k];
            p.first = k * per;
            const size_t ids = qMin(span, p.first + per) - p.first;
            const size_t unit0 = p.first * kUnitsPerTitle;
            PieceFill<TitleIndex::Row> fill{{x.rows.data() + p.first, ids},
                                            {x.titles.data() + unit0, ids * kUnitsPerTitle},
                                            quint32(unit0),
                                            utf8,
                                            match != nullptr,
                                            match ? match->key : QStringView(),
                                            &p.folders,
                                            &p.matched};
            sqlite3_bind_int64(st, 1, lo + qint64(p.first));
            sqlite3_bind_int64(st, 2, lo + qint64(p.first + ids - 1));
            current = &fill;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
            current = nullptr;
            if (rc != SQLITE_DONE || fill.rows.overflow || fill.titles.overflow)
                side.setFailed();  // titles too long for their room: the table is read again in one pass
            p.rows = fill.rows.size();
            if (reader && !formats->failed && !side.failed()) {
                matchedIds.resize(p.matched.size());
                for (size_t i = 0; i < p.matched.size(); ++i)
                    matchedIds[i] = fill.rows.at[p.matched[i]].id;
                p.formats.resize(p.matched.size());
                p.reader = readerAt;
                if (!reader->read(matchedIds.data(), matchedIds.size(), p.formats.data()))
                    formats->failed = true;
            }
            if (QThread::currentThread() == caller)
                letEventsRun();
        }
    };
    if (threads == 0) {
        // Every thread has pieces enough: the helpers are woken at once, however busy the machine (a job run at
        // once stays on the calling thread while the pool's helpers are slow to begin: at load 25 to 31 the first
        // search of a million entries read most of its titles there, 450 to 1,130 ms; now 140 to 320 ms).
        RangeRun run(qMin(size_t(qMax(1, poolThreads())), count), 1, 0, [&](size_t, size_t) { work(); });
        run.start();
        run.finish();
    } else {
        std::vector<std::thread> more;
        for (size_t t = 1; t < size_t(threads) && t < count; ++t)
            more.emplace_back(work);
        work();
        for (std::thread& th : more)
            th.join();
    }
    if (side.failed())
        return false;
    // The readers' codes of formats made codes of the index's formats.
    std::vector<std::vector<quint16>> codeOf(formats && !formats->failed ? readerFormats.size() : 0);
    for (size_t t = 0; t < codeOf.size(); ++t) {
        const QStringList& own = readerFormats[t];
        codeOf[t].assign(size_t(own.size()) + 1, 0);
        for (qsizetype i = 0; i < own.size(); ++i) {
            auto c = x.formatCodes.constFind(own[i]);
            if (c == x.formatCodes.cend() && x.formats.size() < kBeyondKept - 1) {
                x.formats.append(own[i]);
                c = x.formatCodes.insert(own[i], quint16(x.formats.size()));
            }
            codeOf[t][size_t(i) + 1] = c != x.formatCodes.cend() ? *c : 0;  // beyond the kept ones: not read
        }
    }
    if (!match) {
        size_t rowsAt = 0;
        for (const Piece& p : pieces) {
            // Each piece's rows move to the end of those before it, never past their own start.
            std::memmove(x.rows.data() + rowsAt, x.rows.data() + p.first, p.rows * sizeof(TitleIndex::Row));
            for (const auto& [id, row] : p.folders)
                x.folders.insert(id, qsizetype(rowsAt + row));
            rowsAt += p.rows;
        }
        x.rows.resize(rowsAt);
        return true;
    }
    // The folders and the matched entries, a small share of the room, stay where their pieces put them: moved
    // together they came to pages of the room not touched yet (6 to 14 ms on the calling thread at a million
    // entries, 4 to 11 ms copied on every core into rows of their own).
    size_t matches = 0;
    for (const Piece& p : pieces)
        matches += p.matched.size();
    match->rows.reserve(matches);
    for (const Piece& p : pieces) {
        for (const auto& [id, row] : p.folders)
            x.folders.insert(id, qsizetype(p.first + row));
        const bool withFormats = !codeOf.empty() && p.formats.size() == p.matched.size();
        for (size_t i = 0; i < p.matched.size(); ++i) {
            match->rows.push_back({-1, quint32(p.first + p.matched[i])});
            if (withFormats)
                x.rows[p.first + p.matched[i]].format = codeOf[p.reader][p.formats[i]];
        }
    }
    match->done = true;
    return true;
}

qint32 LibrarySearch::searchPYCodeToLVW2(QString& key1, ListView& lvw, qint32& pid)
{
    initSearchListView(lvw, 6);
    if (pid == 0)
        pid = 1;
    if (!m_tables.isOpen())
        return 0;
    if (m_pinyinBusy)
        return 0;
    m_pinyinBusy = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_pinyinBusy};
    key1 = key1.toLower();
    ReadScope read(m_tables.db());
    SearchScan scan(*this, m_tables.db(), m_tables.treeTab(), m_tables.nrTab());
    // Pending window events run while the titles are compared: every few hundredths of a second rather than after
    // every entry, which would cost as much as the search itself.
    QElapsedTimer slice;
    slice.start();
    auto letEventsRun = [&slice] {
        if (slice.elapsed() >= 30) {
            QCoreApplication::processEvents();
            slice.restart();
        }
    };
    // A first search that reads the titles in pieces matches them there, while each is at hand.
    PieceMatch matched;
    matched.key = QStringView(key1);
    if (!titleIndex(scan, letEventsRun, &matched))
        return m_tables.isOpen() ? pinyinByWalk(key1, lvw, pid, scan) : 0;
    // Titles read now, in pieces, are those of the folders and the matched entries alone: the whole index is
    // read ahead for the searches after this one once its rows are listed, and what this search leaves of its
    // own (its titles and hits) is given back on the read's thread.
    TitleIndex& idx = matched.done ? matched.found : m_titles;
    const TitleIndex& x = idx;
    struct ReadAheadAfter {
        LibrarySearch& search;
        bool wanted;
        std::shared_ptr<void> leftovers;
        ~ReadAheadAfter()
        {
            if (wanted)
                search.readTitlesAhead(std::move(leftovers));
        }
    } readAhead{*this, matched.done, nullptr};
    // The folders below pid in the walk's order (sub-folders in id order, depth first; locked folders and what
    // lies below them left out): a folder's place in it orders its entries before those of the folders after it.
    TreeFetch fetch = [&](qint32 id, TreeFacts& f) {
        const auto it = x.folders.constFind(id);
        if (it == x.folders.cend())
            return scan.facts(id, f);
        const TitleIndex::Row& r = x.rows[size_t(*it)];
        f = TreeFacts{r.pid, r.attr, r.path, x.title(r)};
        return true;
    };
    QHash<qint32, QList<qint32>> subFolders;
    for (auto it = x.folders.cbegin(); it != x.folders.cend(); ++it)
        if (const TitleIndex::Row& r = x.rows[size_t(*it)]; r.id > 0 && r.id != r.pid)
            subFolders[r.pid].append(r.id);
    QHash<qint32, qint32> place;
    std::vector<qint32> folderAt;  // the folder of each place
    std::function<void(qint32)> walk = [&](qint32 f) {
        if (place.contains(f) || m_passwords.lockedFrom(f, fetch))
            return;
        place.insert(f, qint32(place.size()));
        folderAt.push_back(f);
        auto it = subFolders.find(f);
        if (it == subFolders.end())
            return;
        std::sort(it->begin(), it->end());
        const QList<qint32> subs = *it;
        for (qint32 sub : subs)
            walk(sub);
    };
    walk(pid);
    // The titles are compared on the pool's threads, each range writing its hits from its own first place on,
    // closed up after in the rows' order (the ids' order): room, touched only where written. This thread lets
    // pending events run between its ranges. Rows found matching as they were read are only placed, on this
    // thread: one look-up for each run of rows of one folder, less than waking the pool's threads (at a million
    // entries and 200,000 hits, under two spinning threads a core, 5 to 45 ms on every core), each over its
    // own row (fresh memory for the hits took 800 page faults more on this thread, 2 ms).
    const size_t compared = matched.done ? matched.rows.size() : x.rows.size();
    RoomVector<Hit> room;
    if (!matched.done)
        room.resize(compared);
    Hit* const placed = matched.done ? matched.rows.data() : room.data();
    std::vector<std::pair<size_t, size_t>> written;  // a range's first place and hits
    std::vector<size_t> unknown;                     // rows whose format is not known yet
    std::mutex hitsLock;
    // Whether the hits' ids and places ascend, known when one range placed them all (else asked below).
    std::optional<std::pair<bool, bool>> ascend;
    const QStringView key(key1);
    QThread* caller = QThread::currentThread();
    const auto compare = [&](size_t b, size_t e) {
        size_t n = b;
        std::vector<size_t> ownUnknown;
        qint32 lastPid = 0, lastPlace = -1;  // the place of the last row's folder (-1: outside the walk)
        bool any = false;
        bool idsUp = true, placesUp = true;
        for (size_t k = b; k < e; ++k) {
            const size_t i = matched.done ? size_t(matched.rows[k].row) : k;
            const TitleIndex::Row& r = x.rows[i];
            if (!matched.done) {
                if (r.path || r.id == r.pid)
                    continue;
                if (!containsPYCode(x.titleView(r), key))
                    continue;
            }
            if (!any || r.pid != lastPid) {
                const auto at = place.constFind(r.pid);
                lastPid = r.pid;
                lastPlace = at == place.cend() ? -1 : *at;
                any = true;
            }
            if (lastPlace < 0)
                continue;
            if (n > b) {
                idsUp = idsUp && x.rows[size_t(placed[n - 1].row)].id < r.id;
                placesUp = placesUp && placed[n - 1].place <= lastPlace;
            }
            placed[n++] = {lastPlace, quint32(i)};
            if (r.format == 0)
                ownUnknown.push_back(i);
        }
        {
            std::lock_guard<std::mutex> l(hitsLock);
            written.emplace_back(b, n - b);
            unknown.insert(unknown.end(), ownUnknown.begin(), ownUnknown.end());
            if (b == 0 && e == compared)
                ascend = std::make_pair(idsUp, placesUp);
        }
        if (QThread::currentThread() == caller)
            letEventsRun();
    };
    if (matched.done)
        compare(0, compared);
    else
        forLongRanges(compared, 16384, compare);
    if (!m_tables.isOpen())
        return 0;
    std::sort(written.begin(), written.end());
    size_t hitCount = 0;
    for (const auto& [first, n] : written) {
        if (first != hitCount)
            std::memmove(placed + hitCount, placed + first, n * sizeof(Hit));
        hitCount += n;
    }
    const std::span<Hit> hits(placed, hitCount);
    // The hits in the folder walk's order, each folder's in id order: the rows' order sorted by place alone,
    // unless the places already ascend with the ids (as in a library filled folder by folder). The sort by
    // place and id it stands for took 15 to 20 ms of every search at a million entries and 200,000 hits.
    const auto byPlace = [](const Hit& a, const Hit& b) { return a.place < b.place; };
    const auto byId = [&x](const Hit& a, const Hit& b) { return x.rows[size_t(a.row)].id < x.rows[size_t(b.row)].id; };
    if (!(ascend ? ascend->first : std::is_sorted(hits.begin(), hits.end(), byId)))
        std::sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
            return a.place != b.place ? a.place < b.place : byId(a, b);
        });
    else if (!(ascend ? ascend->second : std::is_sorted(hits.begin(), hits.end(), byPlace)))
        std::stable_sort(hits.begin(), hits.end(), byPlace);
    // Entries of one folder stand together and share its path: one look-up for each folder met, on this thread.
    std::vector<QString> paths;  // of the folders met, in order
    std::vector<qint32> pathOfPlace(folderAt.size(), -1);
    for (size_t i = 0; i < hits.size(); ++i) {
        qint32& at = pathOfPlace[size_t(hits[i].place)];
        if (at < 0) {
            at = qint32(paths.size());
            paths.push_back(pathOf(folderAt[size_t(hits[i].place)], fetch));
        }
    }
    // Media files kept on disk show their own size; only a library that keeps any needs the look-up.
    QHash<qint32, qint32> mediaSizes;  // by id
    if (keepsMediaFiles(m_tables))
        for (const Hit& h : hits)
            if (const TitleIndex::Row& r = x.rows[size_t(h.row)]; r.attr & 0x400)
                mediaSizes.insert(r.id, qint32(m_media.fileSize(r.id)));
    // The formats not known yet, in id order (neighbouring rows, neighbouring pages). A format is kept as its
    // place among the distinct ones; should there be too many, the rest are read for every search.
    const auto rowById = [&idx](size_t a, size_t b) { return idx.rows[a].id < idx.rows[b].id; };
    if (!std::is_sorted(unknown.begin(), unknown.end(), rowById))
        std::sort(unknown.begin(), unknown.end(), rowById);
    std::vector<QString> found;
    {
        std::vector<qint32> ids(unknown.size());
        for (size_t i = 0; i < unknown.size(); ++i)
            ids[i] = idx.rows[unknown[i]].id;
        scan.formatsOf(ids, found);
    }
    QHash<size_t, QString> extra;     // by row, only for formats beyond the kept ones
    const QChar* lastText = nullptr;  // formats read together share their text: one look-up for each run
    qsizetype lastSize = -1;
    quint16 lastCode = 0;
    for (size_t i = 0; i < unknown.size(); ++i) {
        const QString& gs = found[i];
        TitleIndex::Row& r = idx.rows[unknown[i]];
        if (lastCode != 0 && gs.constData() == lastText && gs.size() == lastSize) {
            r.format = lastCode;
            continue;
        }
        auto code = idx.formatCodes.constFind(gs);
        if (code == idx.formatCodes.cend() && idx.formats.size() < 0xFFFF) {
            idx.formats.append(gs);
            code = idx.formatCodes.insert(gs, quint16(idx.formats.size()));
        }
        if (code != idx.formatCodes.cend()) {
            r.format = lastCode = *code;
            lastText = gs.constData();
            lastSize = gs.size();
        } else {
            extra.insert(unknown[i], gs);
            lastCode = 0;
        }
    }
    // The rows are made on the pool's threads; each range goes into its own places, on copies of its own of the
    // shared paths and formats (no counter shared between threads). The list holds the same rows in the same
    // order as one made row by row.
    const qsizetype base = lvw.items.size();
    const qsizetype total = base + qsizetype(hits.size());
    // Fresh memory for the list, unless an earlier list left enough (its pages touched already): its pages are
    // first touched by every core at once, each range making its own rows there as it fills them, and the
    // list takes them as they stand (made by resize() on this thread, after their pages were touched on every
    // core, they took 4 to 5 ms of the first search at 200,000 hits; made in a run of their own before the
    // filling, 5 to 6 ms, 30 to 67 under two spinning threads a core).
    QArrayDataPointer<ListRow> fresh;
    if (lvw.items.capacity() >= total) {
        lvw.items.resize(total);
    } else {
        auto [header, rows] = QTypedArrayData<ListRow>::allocate(total);
        Q_CHECK_PTR(header);
        std::uninitialized_move(lvw.items.begin(), lvw.items.end(), rows);
        fresh = QArrayDataPointer<ListRow>(header, rows, base);
    }
    ListRow* out = (fresh.data() ? fresh.data() : lvw.items.data()) + base;
    const QStringList& formats = idx.formats;
    forLongRanges(hits.size(), 1024, [&](size_t b, size_t e) {
        QHash<qint32, QString> ownPaths;
        QHash<quint16, QString> ownFormats;
        qsizetype units = 0;
        for (size_t i = b; i < e; ++i)
            units += qsizetype(x.rows[size_t(hits[i].row)].len) + 1 + 3 * RowTexts::kNumberUnits + 2;
        RowTexts texts(units);
        for (size_t i = b; i < e; ++i) {
            const size_t at = size_t(hits[i].row);
            const TitleIndex::Row& r = x.rows[at];
            const qint32 pathAt = pathOfPlace[size_t(hits[i].place)];
            auto path = ownPaths.constFind(pathAt);
            if (path == ownPaths.cend()) {
                const QString& shared = paths[size_t(pathAt)];
                path = ownPaths.insert(pathAt, QString(shared.constData(), shared.size()));
            }
            QString format;
            if (r.format == 0) {
                format = extra.value(at).toLower();
            } else {
                auto gs = ownFormats.constFind(r.format);
                if (gs == ownFormats.cend()) {
                    const QString& shared = formats[r.format - 1];
                    gs = ownFormats.insert(r.format, QString(shared.constData(), shared.size()).toLower());
                }
                format = *gs;
            }
            QString tag = texts.number(r.id);
            // Made where it stays: fresh memory takes the row as it is made, with nothing written twice.
            auto row = [&] {
                return ListRow{
                    texts.text(tag, u"id"),
                    texts.text(x.titleView(r)),
                    std::move(tag),
                    *path,
                    texts.number(mediaSizes.isEmpty() || !(r.attr & 0x400) ? r.size : mediaSizes.value(r.id)),
                    format,
                    format,
                    format,
                    QString()};
            };
            if (fresh.data())
                new (out + i) ListRow(row());
            else
                out[i] = row();
        }
    });
    if (fresh.data()) {
        fresh.size = total;
        lvw.items = QList<ListRow>(std::move(fresh));
    }
    const auto listed = qint32(hits.size());
    if (readAhead.wanted) {
        struct Left {
            TitleIndex titles;
            std::vector<Hit> hits;
            RoomVector<Hit> room;
        };
        readAhead.leftovers =
            std::make_shared<Left>(Left{std::move(matched.found), std::move(matched.rows), std::move(room)});
    }
    return listed;
}

// The pinyin search of a library whose ids are not known to be unique: the entries below the folder as the
// entry collector finds them, with their titles and sizes read in the same pass.
qint32 LibrarySearch::pinyinByWalk(const QString& key1, ListView& lvw, qint32 pid, SearchScan& scan)
{
    QList<SearchScan::Place> entries;
    const QString key = key1;
    // Pending window events run while the titles are compared: every few hundredths of a second rather than after
    // every entry, which would cost as much as the search itself.
    QElapsedTimer slice;
    slice.start();
    quint32 titles = 0;
    scan.entriesBelow(pid, true, entries, [&key, &slice, &titles](const QString& title) {
        const bool hit = getPYCode(title).contains(key);
        if ((++titles & 255) == 0 && slice.elapsed() >= 30) {
            QCoreApplication::processEvents();
            slice.restart();
        }
        return hit;
    });
    qint32 n = 0;
    lvw.items.reserve(entries.size());
    // Media files kept on disk show their own size; only a library that keeps any needs the look-up.
    const bool anyMedia = keepsMediaFiles(m_tables);
    // Entries of one folder stand together and share its path.
    qint32 pathOf = -1;
    QString path;
    for (const SearchScan::Place& e : std::as_const(entries)) {
        ++n;
        if (e.folder != pathOf) {
            path = scan.path(e.folder);
            pathOf = e.folder;
        }
        const qint32 size = anyMedia && (m_tables.attr(e.id) & 0x400) ? m_media.fileSize(e.id) : e.size;
        addRow(lvw, e.id, e.title, path, size, scan.formatOf(e.id), false);
    }
    return n;
}

qint32 LibrarySearch::searchPYCodeToLVW(const QString& key1, ListView& lvw)
{
    initSearchListView(lvw, 6);
    if (!m_tables.isOpen() || !m_tables.noteOK())
        return 0;
    auto q = m_tables.db()->openQuery(
        QStringLiteral("SELECT id FROM %1 WHERE pycode LIKE ?1").arg(dao::quotedName(m_tables.noteTab())),
        {QStringLiteral("*") + key1 + QStringLiteral("*")});
    if (!q)
        return 0;
    QList<qint32> ids;
    while (q->next())
        ids.append(q->value(0).toInt());
    q.reset();
    qint32 n = 0;
    for (qint32 id : ids) {
        if (!m_tables.seekTree(id) || m_passwords.isLocked(m_tables.isFolder(id) ? m_tables.parent(id) : id))
            continue;
        ++n;
        addRow(lvw, id, m_tables.title(id), m_book.getPPathName(id, false), m_book.sizeByidNR(id), m_tables.format(id),
               m_tables.isFolder(id));
    }
    return n;
}

qint32 LibrarySearch::searchFileExtSizeToLVW(const QString& key, ListView& lvw, qint32 type)
{
    initSearchListView(lvw, type);
    if (!m_tables.isOpen())
        return 0;
    QString k = key.toLower().trimmed();
    QString sql = QStringLiteral("SELECT id, gs, size FROM %1 WHERE ").arg(dao::quotedName(m_tables.nrTab()));
    QVariant param;
    if (type == 7) {
        const int dot = k.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            k = k.mid(dot + 1);
        sql += QStringLiteral("lower(gs) = ?1");
        param = k;
    } else {
        bool ok = false;
        const double v = k.toDouble(&ok);
        if (!ok)
            return m_book.fail(kError, QStringLiteral("类型不匹配"));
        sql += type == 8 ? QStringLiteral("size > ?1") : QStringLiteral("size < ?1");
        param = v;
    }
    auto q = m_tables.db()->openQuery(sql, {param});
    if (!q)
        return m_book.fail(kError, m_tables.db()->lastError());
    QList<std::array<QVariant, 3>> rows;
    while (q->next())
        rows.append({q->value(0), q->value(1), q->value(2)});
    q.reset();
    qint32 n = 0;
    for (const auto& r : rows) {
        const qint32 id = r[0].toInt();
        if (!m_tables.seekTree(id) || m_tables.isFolder(id) || m_passwords.isLocked(id))
            continue;  // a folder's password row is no entry
        ++n;
        const QString gs = r[1].toString().trimmed().toLower();
        addRow(lvw, id, m_tables.title(id), m_book.getPPathName(m_tables.parent(id), true), r[2].toInt(), gs, false);
    }
    return n;
}

qint32 LibrarySearch::searchFileDateToLVW(const QString& key, ListView& lvw, qint32 type)
{
    initSearchListView(lvw, type);
    if (!m_tables.isOpen())
        return 0;
    const QDateTime dt = parseKeyDate(key);
    if (!dt.isValid())
        return m_book.fail(kError, QStringLiteral("类型不匹配"));
    auto q = m_tables.db()->openQuery(QStringLiteral("SELECT id, bt, pid FROM %1 WHERE path = 0 AND dt > ?1")
                                          .arg(dao::quotedName(m_tables.treeTab())),
                                      {dt});
    if (!q)
        return m_book.fail(kError, m_tables.db()->lastError());
    QList<std::array<QVariant, 3>> rows;
    while (q->next())
        rows.append({q->value(0), q->value(1), q->value(2)});
    q.reset();
    qint32 n = 0;
    for (const auto& r : rows) {
        const qint32 id = r[0].toInt();
        if (m_passwords.isLocked(id))
            continue;
        ++n;
        addRow(lvw, id, r[1].toString().trimmed(), m_book.getPPathName(r[2].toInt(), true), m_book.sizeByidNR(id),
               m_tables.format(id), false);
    }
    return n;
}

qint32 LibrarySearch::attrToLVWNR(qint32 pid, ListView& lvw)
{
    QList<qint32> ids;
    const qint32 n = m_book.getAllNRIDByAttr(pid, 0x10000, ids);
    initSearchListView(lvw, 1);
    for (qint32 i = 1; i <= n; ++i) {
        const qint32 id = ids[i];
        addRow(lvw, id, m_tables.title(id), m_book.getPPathName(id, false), m_book.sizeByidNR(id), m_tables.format(id),
               false);
    }
    return n;
}

QString LibrarySearch::pathOf(qint32 start, const TreeFetch& fetch)
{
    bool looped = false;
    const QString p = pathFrom(start, fetch, looped);
    if (looped)
        m_book.setMSG(QStringLiteral("父类关系出现循环"));
    return p;
}

}  // namespace coffrel::library
