// The titles the pinyin search compares: the index of the tree's records and titles, read in pieces of ids on
// the pool's threads over side connections straight into room made for it (or in one pass), matched as they
// are read when a search reads them, and read ahead on threads of their own once a large library opens, with
// the formats of its entries beside them.
#include "library/LibrarySearch.h"

#include <sqlite3.h>

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/PoolRanges.h"
#include "library/LibrarySearchParts.h"
#include "library/LibrarySearchScan.h"
#include "library/LibraryTables.h"
#include "library/MappedReads.h"
#include "library/PinyinCode.h"
#include "library/SideReads.h"

namespace coffrel::library {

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
    qint64 lo, hi;
    const qint64 span = rowIdRange(scan.idRange, lo, hi);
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

bool LibrarySearch::titlesInPieces(qint64 lo, qint64 hi, const std::function<void()>& letEventsRun, PieceMatch* match)
{
    // A search that matches as it reads leaves its connections open for the search to hand on: closing sixteen
    // took a millisecond of the first search at a million entries on the calling thread, several with every core
    // taken.
    auto reads = std::make_shared<SideReads>(m_tables.db());
    SideReads& side = *reads;
    if (match)
        match->reads = reads;
    // The matched entries' formats are left to the search, which reads those of the rows a list shows at once
    // and leaves the rest to the read ahead's thread.
    TitleIndex& into = match ? match->found : m_titles;
    if (readPieces(into, side, piecesSql(m_tables.treeTab()), lo, hi, letEventsRun, 0, match))
        return true;
    into = TitleIndex();
    return false;
}

bool LibrarySearch::readTitlesAhead(std::shared_ptr<void> leftovers, std::shared_ptr<LaterFormats> later)
{
    if (m_ahead.valid() || !m_tables.isOpen() || !m_tables.db())
        return false;
    SearchScan scan(*this, m_tables.db(), m_tables.treeTab(), m_tables.nrTab());
    if (!scan.treeIdsUnique())
        return false;
    qint64 lo, hi;
    const qint64 span = rowIdRange(scan.idRange, lo, hi);
    auto side = std::make_shared<SideReads>(m_tables.db());
    if (span < kIdsInPieces || span > kMostRoom || !side->usable())
        return false;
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
    // The formats of a list's rows that come after it are read first, on the formats' connection (else the
    // titles'), and sent to this thread; the content rows' ids must be their row ids for the reader's handle.
    // The call runs only while the receiver, and so this object, lives.
    QObject* receiver = m_laterReceiver.get();
    LibrarySearch* search = this;
    const bool laterByReader = later && scan.idsAreRowIds(m_tables.nrTab());
    auto readLater = [later, laterByReader, receiver, search, nrTab = m_tables.nrTab().toUtf8()](SideReads& reads) {
        if (!later)
            return;
        std::vector<QString> formats(later->rows.size());
        std::vector<size_t> missing;  // left to the searching thread
        bool read = laterByReader;
        if (read) {
            SideReads::Lease lease(reads);
            read = bool(lease);
            if (read) {
                QStringList names;
                FormatReads reader(lease.handle(), nrTab, storesUtf8(lease.handle()), names);
                // In runs of ids: a search that stops the read ahead stops this within a run.
                constexpr size_t kRun = 8192;
                std::vector<qint32> ids(kRun);
                std::vector<quint16> codes(kRun);
                for (size_t b = 0; read && b < later->rows.size(); b += kRun) {
                    const size_t n = qMin(kRun, later->rows.size() - b);
                    for (size_t i = 0; i < n; ++i)
                        ids[i] = later->rows[b + i].first;
                    read = !reads.failed() && reader.read(ids.data(), n, codes.data());
                    for (size_t i = 0; read && i < n; ++i) {
                        if (codes[i] == 0)
                            missing.push_back(b + i);  // beyond the reader's codes
                        else
                            formats[b + i] = names[codes[i] - 1];
                    }
                }
            }
        }
        if (!read) {
            formats.assign(later->rows.size(), QString());
            missing.resize(later->rows.size());
            for (size_t i = 0; i < missing.size(); ++i)
                missing[i] = i;
        }
        QMetaObject::invokeMethod(
            receiver,
            [search, later, formats = std::move(formats), missing = std::move(missing)]() mutable {
                search->giveLaterFormats(later, std::move(formats), missing);
            },
            Qt::QueuedConnection);
    };
    m_ahead = std::async(std::launch::async,
                         [this, side, formatSide, formatSql, sql = piecesSql(m_tables.treeTab()), lo, hi,
                          leftovers = std::move(leftovers), readLater = std::move(readLater)]() mutable {
                             leftovers.reset();
                             FormatCodes codes;
                             std::future<bool> formats;
                             if (formatSide)
                                 formats = std::async(std::launch::async, [&] {
                                     readLater(*formatSide);
                                     SideReads::Lease lease(*formatSide);
                                     sqlite3_stmt* st = lease.statement(formatSql);
                                     return st && readFormats(codes, *formatSide, st, lo, hi);
                                 });
                             else
                                 readLater(*side);
                             const bool read = readPieces(
                                 m_aheadTitles, *side, sql, lo, hi, [] {}, 2);
                             if (formats.valid() && formats.get() && read)
                                 takeFormats(m_aheadTitles, codes, lo);
                             return read;
                         });
    return true;
}

std::vector<QString> LibrarySearch::readLaterFormatsHere(const LaterFormats& later)
{
    std::vector<qint32> ids(later.rows.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = later.rows[i].first;
    std::vector<QString> formats;
    SearchScan scan(*this, m_tables.db(), m_tables.treeTab(), m_tables.nrTab());
    scan.formatsOf(ids, formats);
    return formats;
}

void LibrarySearch::giveLaterFormats(const std::shared_ptr<LaterFormats>& later, std::vector<QString> formats,
                                     const std::vector<size_t>& missing)
{
    // Formats of an earlier list, or of a library closed or opened again since, go nowhere.
    if (later->given || later->generation != m_listGeneration || !m_tables.isOpen() ||
        m_tables.openSerial() != m_laterListedAt.serial)
        return;
    qint64 version = -1;
    const qint64 changes = changeMark(version);
    if (changes != m_laterListedAt.changes || version != m_laterListedAt.dataVersion || version == -1 ||
        formats.size() != later->rows.size()) {
        formats = readLaterFormatsHere(*later);  // written meanwhile: read again as they are now
    } else if (!missing.empty()) {
        LaterFormats left;
        left.rows.reserve(missing.size());
        for (const size_t i : missing)
            left.rows.push_back(later->rows[i]);
        std::vector<QString> read = readLaterFormatsHere(left);
        for (size_t k = 0; k < missing.size(); ++k)
            formats[missing[k]] = std::move(read[k]);
    }
    later->formats = std::move(formats);
    later->given = true;
    for (const auto& told : later->onGiven)
        told(*later);
}

void LibrarySearch::takeLaterFormats(ListView& lvw)
{
    const std::shared_ptr<LaterFormats> later = std::move(lvw.later);
    lvw.later.reset();
    if (!later)
        return;
    if (!later->given) {
        if (!m_tables.isOpen())
            return;  // nothing to read them from: the rows stay as they are
        later->formats = readLaterFormatsHere(*later);
        later->given = true;
        // The list's other views (its rows shown in a window) are told too, unless a later list took them.
        if (later->generation == m_listGeneration)
            for (const auto& told : later->onGiven)
                told(*later);
    }
    for (size_t i = 0; i < later->rows.size() && i < later->formats.size(); ++i) {
        const auto& [id, place] = later->rows[i];
        if (place >= lvw.items.size())
            continue;
        ListRow& r = lvw.items[place];
        if (r.tag.toInt() != id)
            continue;  // not the row listed there
        r.sub3 = r.smallIcon = r.largeIcon = later->formats[i];
    }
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
                               const std::function<void()>& letEventsRun, int threads, PieceMatch* match)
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
    };
    // Short pieces: the last ones, which the calling thread may have to wait for when a helper holding one lost
    // its core, are short too. In 64 pieces at a million entries and load 20 the caller waited 15 to 45 ms
    // for the last of them.
    const size_t count = size_t(qMin<qint64>(256, qint64(span) / 4096));
    const size_t per = (span + count - 1) / count;
    std::vector<Piece> pieces(count);
    if (match) {
        match->pieces.clear();
        match->count = 0;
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
    // entries, 4 to 11 ms copied on every core into rows of their own). The pieces' lists of matched rows go to
    // the search as they are, which places the rows as it passes over them (gathered here into one list first,
    // they took another pass over 200,000 rows on the calling thread, 0.5 ms).
    match->pieces.reserve(pieces.size());
    for (Piece& p : pieces) {
        for (const auto& [id, row] : p.folders)
            x.folders.insert(id, qsizetype(p.first + row));
        match->count += p.matched.size();
        match->pieces.emplace_back(p.first, std::move(p.matched));
    }
    match->done = true;
    return true;
}

}  // namespace coffrel::library
