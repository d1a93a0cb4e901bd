// The content search: the content rows read straight through (a large table in pieces of ids on the pool's
// threads over the library's side connections) or looked up entry by entry, each decoded and searched for the
// key, its hits listed in the folder walk's order.
#include "library/LibrarySearch.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/PoolRanges.h"
#include "common/TextCodec.h"
#include "library/ContentCodec.h"
#include "library/ContentScramble.h"
#include "library/LibrarySearchParts.h"
#include "library/LibrarySearchScan.h"
#include "library/LibraryTables.h"
#include "library/MappedReads.h"
#include "library/MediaLock.h"
#include "library/SideReads.h"

namespace coffrel::library {

namespace {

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

}  // namespace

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
    qint64 lo, hi;
    const qint64 span = rowIdRange(scan.nrRange, lo, hi);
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

}  // namespace coffrel::library
