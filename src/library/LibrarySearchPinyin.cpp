// The pinyin search: the titles' initials compared with the key on the pool's threads over the title index
// (LibrarySearchTitles.cpp), the hits placed in the folder walk's order and their rows made on the pool's
// threads; the walk of the entry collector where the ids are not known to be unique; and the notes' own
// initials.
#include "library/LibrarySearch.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "common/PoolRanges.h"
#include "library/FolderPasswords.h"
#include "library/LibrarySearchParts.h"
#include "library/LibrarySearchScan.h"
#include "library/LibraryTables.h"
#include "library/MediaLock.h"
#include "library/PinyinCode.h"
#include "library/ctreebook.h"

namespace coffrel::library {

namespace {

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

// Whether the library keeps any media file on disk (whose own size a listed entry then shows).
bool keepsMediaFiles(LibraryTables& t)
{
    if (!t.fileOK())
        return false;
    auto q = t.db()->openQuery(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(dao::quotedName(t.fileTab())));
    return q && q->next();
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
    const size_t compared = matched.done ? matched.count : x.rows.size();
    RoomVector<Hit> room;
    if (matched.done)
        matched.rows.resize(compared);
    else
        room.resize(compared);
    Hit* const placed = matched.done ? matched.rows.data() : room.data();
    // The rows compared from b to e: those of the index, or (from 0 to all of them) those matched as their pieces
    // were read, piece by piece.
    const auto eachRow = [&matched](size_t b, size_t e, auto&& take) {
        if (!matched.done) {
            for (size_t k = b; k < e; ++k)
                take(k);
            return;
        }
        for (const auto& [first, rows] : matched.pieces)
            for (const size_t j : rows)
                take(first + j);
    };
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
        eachRow(b, e, [&](size_t i) {
            const TitleIndex::Row& r = x.rows[i];
            if (!matched.done) {
                if (r.path || r.id == r.pid)
                    return;
                if (!containsPYCode(x.titleView(r), key))
                    return;
            }
            if (!any || r.pid != lastPid) {
                const auto at = place.constFind(r.pid);
                lastPid = r.pid;
                lastPlace = at == place.cend() ? -1 : *at;
                any = true;
            }
            if (lastPlace < 0)
                return;
            if (n > b) {
                idsUp = idsUp && x.rows[size_t(placed[n - 1].row)].id < r.id;
                placesUp = placesUp && placed[n - 1].place <= lastPlace;
            }
            placed[n++] = {lastPlace, quint32(i)};
            if (r.format == 0 && !matched.done)
                ownUnknown.push_back(i);
        });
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
    // A first search, whose titles were read now, reads the formats of the rows a list shows at once alone
    // and returns: those of the others are read on the read ahead's thread and come to the list after (at a
    // million entries and 200,000 hits, their read was 120 to 130 ms of the search's 400 ms on the processors).
    const qsizetype base = lvw.items.size();
    std::shared_ptr<LaterFormats> later;
    if (matched.done) {
        const size_t now = qMin(hits.size(), size_t(kFirstPage));
        for (size_t i = 0; i < now; ++i)
            if (idx.rows[hits[i].row].format == 0)
                unknown.push_back(hits[i].row);
        if (hits.size() > now) {
            later = std::make_shared<LaterFormats>();
            later->generation = m_listGeneration;
            later->rows.reserve(hits.size() - now);
            for (size_t i = now; i < hits.size(); ++i)
                later->rows.emplace_back(idx.rows[hits[i].row].id, base + qsizetype(i));
            if (!std::is_sorted(later->rows.begin(), later->rows.end()))
                std::sort(later->rows.begin(), later->rows.end());
        }
    }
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
    if (later) {
        m_laterListedAt.serial = m_tables.openSerial();
        m_laterListedAt.changes = changeMark(m_laterListedAt.dataVersion);
        lvw.later = later;
    }
    if (readAhead.wanted) {
        struct Left {
            TitleIndex titles;
            std::vector<std::pair<size_t, std::vector<size_t>>> pieces;
            std::vector<Hit> hits;
            RoomVector<Hit> room;
            std::shared_ptr<SideReads> reads;
        };
        readAhead.leftovers =
            std::make_shared<Left>(Left{std::move(matched.found), std::move(matched.pieces), std::move(matched.rows),
                                        std::move(room), std::move(matched.reads)});
        readAhead.wanted = false;
        // A read ahead that cannot start leaves the formats to this thread, at once.
        if (!readTitlesAhead(std::move(readAhead.leftovers), later) && later)
            takeLaterFormats(lvw);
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

}  // namespace coffrel::library
